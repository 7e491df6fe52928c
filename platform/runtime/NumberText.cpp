#include "platform/runtime/NumberText.h"

#include "platform/runtime/Format.h"

namespace qv {
namespace {

// The reading rules are the class library's, with the point fixed.
const TFormatSettings& MachineSettings() {
  static const TFormatSettings fs;
  return fs;
}

std::string Written(char* buf, std::to_chars_result res) {
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

}  // namespace

std::string RealToText(double value) {
  char buf[64];
  return Written(buf, std::to_chars(buf, buf + sizeof buf, value));
}

std::string RealToText(double value, std::chars_format format, int precision) {
  // A fixed text of a huge value has up to 309 integer digits.
  char buf[400];
  if (precision < 0) precision = 0;
  if (precision > 60) precision = 60;
  return Written(buf, std::to_chars(buf, buf + sizeof buf, value, format, precision));
}

bool TextToReal(std::string_view text, double& value) {
  return TryStrToFloat(text, value, MachineSettings());
}

double TextToReal(std::string_view text) { return StrToFloat(text, MachineSettings()); }

}  // namespace qv
