/*
 * Pins down the numeric and text helpers with tables of inputs and exact results: decimal
 * rounding, percentage increases, zero padding, character stripping, capitalizing and a checksum.
 * Each test is independent and keeps no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/StringsUtils.h"
#include "core/TicketBaiUtils.h"

using namespace qv::core;

TEST(RedondearDecimales, HalfAwayFromZeroInDoubleSteps) {
  struct Case {
    int n;
    double x, expected;
  };
  // The products are formed in double: 2.675 * 100 gives 267.5 and rounds up to 2.68, while 1.005
  // * 100 falls just below 100.5 and gives 1.0. A negative n rounds left of the point, so -1 takes
  // 125 to 130.
  const std::vector<Case> cases = {
      {2, 2.675, 2.68},  {2, 1.005, 1.0},  {2, 0.125, 0.13},   {2, -0.125, -0.13},
      {0, 2.5, 3.0},     {0, -2.5, -3.0},  {3, 0.0005, 0.001}, {2, 1.234, 1.23},
      {-1, 125.0, 130.0}, {0, 0.0, 0.0},   {4, 12.34565, 12.3456},
  };
  for (const auto& c : cases) EXPECT_EQ(RedondearDecimales(c.n, c.x), c.expected) << c.n << " " << c.x;
  // Negative zero equals 0.0 in a comparison, so only signbit shows that the sign survives.
  const double negZero = RedondearDecimales(2, -0.004);
  EXPECT_EQ(negZero, 0.0);
  EXPECT_TRUE(std::signbit(negZero));
  EXPECT_TRUE(std::isnan(RedondearDecimales(2, std::nan(""))));
}

TEST(IncrementarPorcentaje, PercentRoundingAndFive) {
  struct Case {
    bool toFive;
    int16_t n;
    double value, pct, expected;
  };
  // With toFive the last kept decimal becomes 0 or 5: for n = 2, 1.22 gives 1.20 and 1.23 gives
  // 1.25; for n = 1, 10.2 gives 10.0. Negative input comes out positive, as -10 gives 10.
  const std::vector<Case> cases = {
      {false, 2, 100, 21, 121.0}, {false, 2, -10, 0, 10.0},  {false, 2, 10, 10, 11.0},
      {true, 2, 1.22, 0, 1.20},   {true, 2, 1.23, 0, 1.25},  {true, 2, 1.27, 0, 1.25},
      {true, 2, 1.28, 0, 1.30},   {true, 1, 20.99, 0, 21.0}, {true, 1, 10.2, 0, 10.0},
      {false, 0, 2.5, 0, 3.0},    {false, 0, -2.5, 0, 3.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(IncrementarPorcentaje(c.toFive, c.n, c.value, c.pct), c.expected, 1e-9)
        << c.value << " " << c.pct << " " << c.toFive;
}

TEST(StringHelpers, ZeroPaddingAndStripping) {
  struct Case {
    std::string in;
    int width;
    std::string expected;
  };
  // Whitespace goes first, inside the text too, then leading zeros, then padding: "\t00 0 7\r\n"
  // becomes "0007", "7" and, at width 3, "007". Longer text is not cut, and "000" at width 0 ends
  // up empty.
  const std::vector<Case> cases = {
      {"  0012 ", 7, "0000012"}, {"0", 7, "0000000"},  {"12345678", 7, "12345678"},
      {"1 2", 4, "0012"},        {"", 2, "00"},         {"000", 0, ""},
      {"\t00 0 7\r\n", 3, "007"}, {"A1", 4, "00A1"},    {"5", -1, "5"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatearNumeroConCeros(c.in, c.width), c.expected) << c.in;

  EXPECT_EQ(QuitarCaracter("a-b--c-", '-'), "abc");
  EXPECT_EQ(QuitarCaracter("", '-'), "");
  // Whitespace is dropped along with the leading x's, but the x after the y stays.
  EXPECT_EQ(QuitarCaracterInicial("xx x\tyx", 'x'), "yx");
  EXPECT_EQ(QuitarEspacios("  a b  c \n"), "abc");
  EXPECT_EQ(RellenarConCeros("123", 5), "00123");
  EXPECT_EQ(RellenarConCeros("123", 2), "123");
}

TEST(StringHelpers, Capitalize) {
  EXPECT_EQ(Capitalize("hOLA MUNDO"), "Hola mundo");
  EXPECT_EQ(Capitalize("ÁRBOL ÑANDÚ"), "Árbol ñandú");
  EXPECT_EQ(Capitalize("éxito"), "Éxito");
  EXPECT_EQ(Capitalize("1abc"), "1abc");
  EXPECT_THROW(Capitalize(""), ERangeError);
}

TEST(Crc8, KnownValues) {
  struct Case {
    std::string text, expected;
  };
  // The result is decimal text padded to three digits, even for empty input.
  const std::vector<Case> cases = {
      {"", "000"}, {"abc", "095"}, {"123456789", "244"}, {"\x01", "007"},
  };
  for (const auto& c : cases) EXPECT_EQ(Calculate_CRC8(c.text), c.expected) << c.text;
  // Text is taken as its UTF-8 bytes: ñ is C3 B1.
  EXPECT_EQ(Calculate_CRC8("ñ"), Calculate_CRC8(std::string("\xC3\xB1")));
}
