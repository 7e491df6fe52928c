/*
 * Encodes and checks URL values byte by byte with explicit ASCII ranges, so the locale plays no
 * part.
 */
#include "platform/http/Url.h"

namespace qv::http {

std::string UrlEncode(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (const char ch : value) {
    // Where char is signed, bytes from 0x80 up would index kHex negatively; 0xE9 gives 14 and 9,
    // hence "%E9".
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

bool IsDecimalId(std::string_view text) {
  // Eighteen digits always fit a signed 64-bit integer; nineteen may not.
  if (text.empty() || text.size() > 18) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace qv::http
