/*
 * Turns a four-part version into one integer for comparing and into dotted text for showing; both
 * comparison operators go through ValorNumerico with a build width of 3.
 */
#include "core/Version.h"

#include <charconv>
#include <cstdlib>

namespace qv::core {

namespace {

// At least `digits` digits, the sign in front of them.
std::string Padded(int32_t value, int digits) {
  const int64_t v = value;
  std::string text = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  if (v < 0) text.insert(0, "-");
  return text;
}

}  // namespace

int32_t TVersion::ValorNumerico(int anchoBuild) const {
  const std::string text =
      Padded(Major, 2) + Padded(Minor, 2) + Padded(Release, 2) + Padded(Build, anchoBuild);
  int32_t result = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (ec != std::errc() || end != text.data() + text.size()) return -1;
  return result;
}

bool TVersion::operator>(const TVersion& other) const {
  return ValorNumerico(3) > other.ValorNumerico(3);
}

bool TVersion::operator>=(const TVersion& other) const {
  return ValorNumerico(3) >= other.ValorNumerico(3);
}

std::string TVersion::Texto() const {
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Release) +
         "." + std::to_string(Build);
}

}  // namespace qv::core
