// Helpers for composing request URLs by hand. The shop's query forms carry
// literal brackets, commas and pipes ("filter[id]=[1,5]", "display=[id,name]"):
// the caller writes those itself and passes only the values through UrlEncode.
#pragma once

#include <string>
#include <string_view>

namespace qv::http {

// Percent-encodes every byte of `value` except the unreserved characters
// A-Z a-z 0-9 - . _ ~ (a blank becomes %20), so that the value cannot end
// the parameter, start another one or change the path.
std::string UrlEncode(std::string_view value);

// True when `text` is a plain decimal id fit to be put into a URL as it
// stands: 1 to 18 ASCII digits, nothing else (no sign, no blanks).
bool IsDecimalId(std::string_view text);

}  // namespace qv::http
