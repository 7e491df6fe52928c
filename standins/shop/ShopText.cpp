/*
 * Turns text and bytes from one form into another: Base64, SHA-1 hex, slugs, numbers, XML and
 * query strings, plus two ways of comparing strings. The functions keep no state between calls and
 * work on bytes rather than characters, so anything beyond ASCII is handled only where UTF-8 is
 * dealt with explicitly. Parsers report unusable input as an empty optional instead of throwing,
 * and small file-local helpers do the trimming, hex digits and accent folding for them.
 */
#include "standins/shop/ShopText.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace qv::shop {

namespace {
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The result is a view into the caller's buffer, so it must not outlive that buffer.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n' || t.front() == '\r'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
    t.remove_suffix(1);
  return t;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char stop bytes from 0x80 up being sign-extended, which would
    // overwrite the neighbouring bits of the group.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  // One leftover byte gives two letters and "==", two give three letters and "=". For example "M"
  // (0x4D) becomes "TQ==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kB64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Padding and whitespace are skipped wherever they stand; any other character outside the alphabet
// refuses the whole text. Up to six bits left over at the end are dropped.
std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const char* p = std::find(kB64, kB64 + 64, c);
    if (p == kB64 + 64) return std::nullopt;
    // The accumulator is never cleared: old bits shift out at the top, and only the lowest `bits`
    // bits, at most 12 here, are still pending.
    acc = (acc << 6) | static_cast<unsigned>(p - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::string Sha1Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1)
    throw std::runtime_error("SHA-1 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so C3 A9 counts once.
// Malformed text is not detected.
size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

// The plain letters of an accented Latin letter written as C3 xx in UTF-8
// (empty for anything else).
const char* PlainLetters(unsigned char second) {
  static const char* const kLetters[64] = {
      "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   // 80-8F
      "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "", "ss",     // 90-9F
      "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   // A0-AF
      "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "", "y"};     // B0-BF
  return second >= 0x80 && second <= 0xBF ? kLetters[second - 0x80] : "";
}

}  // namespace

// A separator is only remembered and gets written before the next letter or digit. Runs therefore
// collapse to one dash, and none appears at either end: " Été & Co " becomes "ete-co".
std::string Slug(std::string_view name) {
  std::string out;
  bool dash = false;
  const auto add = [&](char c) {
    if (dash && !out.empty()) out += '-';
    out += c;
    dash = false;
  };
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < name.size()) {
      // Consumes the second byte too, so that it is not seen again as a separator.
      const char* plain = PlainLetters(static_cast<unsigned char>(name[++i]));
      if (*plain) {
        for (; *plain; ++plain) add(*plain);
      } else {
        dash = true;
      }
      continue;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) add(c);
    else dash = true;
  }
  return out;
}

std::optional<double> ParseNumber(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  // from_chars accepts no leading plus sign, so it is removed first.
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up, so "1,5" and "12abc" are refused, as are "inf" and "nan",
  // which from_chars itself accepts.
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Stricter than ParseNumber: "+5" and "12.0" are refused, and so is a value that overflows long
// long.
std::optional<long long> ParseInteger(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  long long v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

// Rounds halves away from zero before printing, since to_chars alone would print 2.5 with no
// decimals as "2" rather than "3". A result longer than the buffer comes back as "0".
std::string FormatFixed(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  if (rounded == 0) rounded = 0;  // no "-0.000000"
  std::array<char, 64> buf{};
  const auto [p, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), rounded, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  return std::string(buf.data(), p);
}

std::string XmlAttr(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>", which a parser reads back as the original text.
std::string CData(std::string_view text) {
  std::string out = "<![CDATA[";
  for (size_t pos = 0;;) {
    const size_t end = text.find("]]>", pos);
    if (end == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    // Split the terminator over two sections.
    out.append(text.substr(pos, end - pos + 2));
    out += "]]><![CDATA[";
    pos = end + 2;
  }
  out += "]]>";
  return out;
}

// A percent sign without two hex digits after it stays as it is, so "100%" passes unchanged.
std::string DecodeQueryPart(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Levenshtein distance in bytes, keeping two rows of the table: prev[j] is the cost of turning the
// first i-1 bytes of `a` into the first j of `b`.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    // The finished row is now in prev, which is why the result is read there, also when `a` is
    // empty.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// Runs over the longer length without stopping at the first difference, so the time taken does not
// show where the strings differ.
bool SecretEquals(std::string_view a, std::string_view b) {
  // The length check must feed into diff because missing bytes count as 0 below; otherwise a
  // string would equal itself with a zero byte appended.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

}  // namespace qv::shop
