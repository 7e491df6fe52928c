// The check value that goes with the fiscal-ticket records.
#pragma once

#include <string>
#include <string_view>

namespace qv::core {

// CRC-8 (polynomial 0x07, most significant bit first, initial value 0, no
// final xor) of the UTF-8 bytes of the text, as at least three decimal
// digits ("abc" gives "095").
std::string Calculate_CRC8(std::string_view textoUtf8);

}  // namespace qv::core
