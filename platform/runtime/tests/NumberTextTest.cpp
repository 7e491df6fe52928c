// Numbers as text under a Spanish desktop's locale (',' as the decimal
// separator): the machine texts and the class library's own conversions keep
// '.'.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/runtime/Exception.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/Variant.h"
#include "platform/runtime/testing/ScopedLocale.h"

namespace qv {
namespace {

TEST(NumberTextTest, WritesAndReadsWithThePointUnderASpanishLocale) {
  QV_UNDER_SPANISH_LOCALE();
  // The guard is in force: the C library now writes a comma.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  // This is an ASSERT, not an EXPECT: if the comma were not in force, the expectations below could
  // pass without proving anything, so the test stops here.
  ASSERT_STREQ(probe, "1,5");

  struct Written {
    double value;
    std::chars_format format;
    int precision;
    const char* text;
  };
  // A null text means that only the length is checked. The value -0.125 is an exact tie in binary
  // and goes to the even digit, giving -0.12. The general format drops trailing zeros and turns to
  // an exponent once the value outgrows its 15 digits, as 1e20 does.
  const Written written[] = {
      {15.5, std::chars_format::fixed, 6, "15.500000"},
      {2.675, std::chars_format::fixed, 2, "2.67"},  // the double lies below 2.675, as printf
      {-0.125, std::chars_format::fixed, 2, "-0.12"},
      {1234567.891, std::chars_format::fixed, 2, "1234567.89"},
      {0.1, std::chars_format::general, 15, "0.1"},
      {1.0 / 3, std::chars_format::general, 15, "0.333333333333333"},
      {1e20, std::chars_format::general, 15, "1e+20"},
      {2.5e-7, std::chars_format::scientific, 2, "2.50e-07"},
      {1e300, std::chars_format::fixed, 0, nullptr},  // 301 digits, no cut
  };
  for (const Written& w : written) {
    const std::string text = RealToText(w.value, w.format, w.precision);
    if (w.text) {
      EXPECT_EQ(text, w.text) << w.value;
    } else {
      EXPECT_EQ(text.size(), 301u);
    }
  }
  EXPECT_EQ(RealToText(15.5), "15.5");
  EXPECT_EQ(RealToText(-3.0), "-3");
  EXPECT_EQ(RealToText(0.1), "0.1");
  // The default form must give back the very same double. One third needs more than 15 digits for
  // that, and 1e-310 is subnormal, a range where a C library reader may report an error although
  // it has a value.
  for (double v : {0.1, 1.0 / 3, 123456.789, -2.5e-9, 6.02214076e23, 1e-310}) {
    EXPECT_EQ(TextToReal(RealToText(v)), v) << RealToText(v);
  }

  struct Read {
    const char* text;
    double value;
  };
  // Outer blanks, a leading plus and a missing integer part are accepted. A number too small for a
  // double reads as 0, while one too large (1e999 below) is refused.
  const Read good[] = {{"15.500000", 15.5}, {" 1.25 ", 1.25}, {"-0.5", -0.5}, {"+3", 3},
                       {"1.5E-2", 0.015},   {".5", 0.5},      {"7", 7},       {"1e-400", 0}};
  for (const Read& r : good) {
    double v = -1;
    EXPECT_TRUE(TextToReal(r.text, v)) << r.text;
    EXPECT_EQ(v, r.value) << r.text;
    EXPECT_EQ(TextToReal(r.text), r.value) << r.text;
  }
  // The whole text must be a number: a reader that stopped at the comma would turn "1,25" into 1
  // without a word. The forms "inf" and "0x10", which strtod takes, are refused too.
  for (const char* text : {"1,25", "15,500000", "1.234,5", "", "abc", "1e999", "inf", "0x10",
                           "15.5 EUR"}) {
    // The 42 shows that a failed read leaves the caller's variable as it was.
    double v = 42;
    EXPECT_FALSE(TextToReal(text, v)) << text;
    EXPECT_EQ(v, 42) << text;
    EXPECT_THROW(TextToReal(text), EConvertError) << text;
  }
  try {
    TextToReal("1,25");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1,25' no es un valor de coma flotante válido");
  }
}

TEST(NumberTextTest, TheClassLibraryConversionsIgnoreTheLocale) {
  QV_UNDER_SPANISH_LOCALE();
  EXPECT_EQ(FloatToStr(1.25), "1.25");
  EXPECT_EQ(FormatFloat("0.00", 15.5), "15.50");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1 234.50");
  EXPECT_EQ(StrToFloat("1.25"), 1.25);
  EXPECT_THROW(StrToFloat("1,25"), EConvertError);
  // The ERP's own settings for what a person reads still apply.
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  // The ',' and '.' in the pattern only mark grouping and decimals; the characters written come
  // from the settings, so the same pattern gives "1 234.50" above and "1.234,50" here.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, comma), "1.234,50");
  EXPECT_EQ(StrToFloat("1,25", comma), 1.25);

  EXPECT_EQ(Variant(2.5).ToString(), "2.5");
  EXPECT_EQ(Variant("2.5").ToDouble(), 2.5);

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("qv_numbertext_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".ini");
  {
    // The inner block ends the IniFile's life before the file is removed.
    IniFile ini(file.string());
    ini.WriteFloat("Pedidos", "Importe minimo", 15.5);
    EXPECT_EQ(ini.ReadString("Pedidos", "Importe minimo", ""), "15.5");
    ini.WriteString("Pedidos", "Con coma", "15,5");
    EXPECT_EQ(ini.ReadFloat("Pedidos", "Importe minimo", 0), 15.5);
    // A stored text that is not a number yields the caller's default instead of raising.
    EXPECT_EQ(ini.ReadFloat("Pedidos", "Con coma", -1), -1);
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace qv
