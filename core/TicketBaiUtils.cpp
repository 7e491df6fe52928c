/*
 * Computes a CRC-8 (polynomial 0x07, initial value 0, high bit first) over the text's bytes, one
 * table lookup each, the table being built at compile time.
 */
#include "core/TicketBaiUtils.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace qv::core {

namespace {

constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint8_t crc = static_cast<uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    t[i] = crc;
  }
  return t;
}

constexpr std::array<uint8_t, 256> kTable = MakeTable();

}  // namespace

std::string Calculate_CRC8(std::string_view textoUtf8) {
  uint8_t crc = 0;
  for (char c : textoUtf8) crc = kTable[crc ^ static_cast<uint8_t>(c)];
  char buf[8];
  // Precision 3 pads with zeros: 7 gives "007", empty text "000".
  std::snprintf(buf, sizeof buf, "%.*d", 3, crc);
  return buf;
}

}  // namespace qv::core
