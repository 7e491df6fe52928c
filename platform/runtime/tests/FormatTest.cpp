/*
 * Checks the conversions between text and dates, reals and integers, in both directions. Most
 * tests run a table of cases through one function and print the failing input. Calls without
 * settings use the process-wide ones, expected to have '.' for decimals, a space for thousands,
 * day/month/year order and Spanish names; other conventions are passed as a private
 * TFormatSettings. One test changes the process-wide settings and has to restore them, since the
 * others depend on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Format.h"

namespace qv {
namespace {

TEST(FormatTest, FormatDateTimeSpecifiers) {
  // Month 3, minute 7 and day 5 differ, so a mix-up of month and minutes shows, and their single
  // digits show the padding. Hour 14 tells the 12-hour clock from the 24-hour one.
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  const TDateTime midnight = EncodeDate(2024, 3, 5);
  struct Case {
    const char* format;
    TDateTime value;
    const char* expected;
  };
  // Letter case does not matter for the specifiers: mm or MM is minutes after an hour and the
  // month elsewhere, so "_yyyymmdd.HHmmss" gives 03 first and 07 later. An am/pm mark switches h
  // to the 12-hour clock, where 14 becomes 2 and 0 becomes 12. An empty format acts as "c", which
  // leaves out the time at midnight.
  const Case cases[] = {
      {"dd/mm/yyyy hh:nn:ss", v, "05/03/2024 14:07:09"},
      {"dd/mm/yyyy hh:mm:ss", v, "05/03/2024 14:07:09"},  // m right after h is minutes
      {"yyyy/mm/dd", v, "2024/03/05"},
      {"yyyy-mm-dd", v, "2024-03-05"},
      {"hh:nn:ss", v, "14:07:09"},
      {"hh:MM:ss", v, "14:07:09"},
      {"_yyyymmdd.HHmmss", v, "_20240305.140709"},
      {".yyyymmdd.HHmmss", v, ".20240305.140709"},
      {"d/m/yy h:n:s", v, "5/3/24 14:7:9"},
      {"yyyy", v, "2024"},
      {"nn", v, "07"},
      {"z zzz", v, "45 045"},
      {"h:nn am/pm", v, "2:07 pm"},
      {"hh:nn AM/PM", midnight, "12:00 AM"},
      {"h a/p", v, "2 p"},
      {"h ampm", EncodeTime(9, 0, 0), "9 a. m."},
      {"ddd dddd", v, "mar martes"},
      {"mmm mmmm", v, "mar marzo"},
      {"'hoy:' dd \"de\" mmmm", v, "hoy: 05 de marzo"},
      {"ddddd", v, "05/03/2024"},
      {"t|tt", v, "14:07|14:07:09"},
      {"c", v, "05/03/2024 14:07:09"},
      {"c", midnight, "05/03/2024"},
      {"", v, "05/03/2024 14:07:09"},
      {"dd/mm/yyyy", EncodeDateTime(1899, 12, 29, 6, 0, 0), "29/12/1899"},
      {"hh:nn", EncodeDateTime(1899, 12, 29, 6, 0, 0), "06:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format;
  }
}

TEST(FormatTest, FormatDateTimeFollowsTheGivenSeparators) {
  TFormatSettings fs;
  fs.DateSeparator = '-';
  fs.TimeSeparator = '.';
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  // '/' and ':' in a format stand for the separators of the settings and are not copied as they
  // are.
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", v, fs), "2024-03-05 14.07");
  // In quotes the slash is plain text and stays, although DateSeparator is '-'.
  EXPECT_EQ(FormatDateTime("yyyy'/'mm", v, fs), "2024/03");
  // These calls get no settings, so the changes made to fs must not reach them.
  EXPECT_EQ(DateToStr(v), "05/03/2024");
  EXPECT_EQ(TimeToStr(v), "14:07:09");
  EXPECT_EQ(DateTimeToStr(v), "05/03/2024 14:07:09");
}

// At 15 significant digits 0.1 + 0.2, stored as 0.30000000000000004, becomes "0.3". The table also
// fixes where exponents start, at 1E15 upwards and below 0.0001, and that negative zero loses its
// sign.
TEST(FormatTest, FloatToStrWritesTheShortestFifteenDigitText) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {100, "100"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {1234567890123456789.0, "1.23456789012346E18"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-1.5e-7, "-1.5E-7"},
      {21.0, "21"},
      {19.99, "19.99"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.expected;
}

TEST(FormatTest, FormatFloatPatterns) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  };
  // '0' forces a digit and '#' shows one only if needed, so 0.5 is ".5" under "#.##". A comma asks
  // for grouping, and '%' is plain text: 21 gives "21%", not 2100%. Sections split by ';' serve
  // positive, negative and zero values; 0.001 rounds to zero under "0.00" and so takes the third,
  // "cero". "E+" writes the exponent's sign in both cases, "E-" only when it is negative.
  const Case cases[] = {
      {"0.00", 2.675, "2.68"},  // 15 significant digits, then halves away from zero
      {"0.00", 1.005, "1.01"},
      {"0.00", 0, "0.00"},
      {"0.00", -1.5, "-1.50"},
      {"0.00", -0.001, "0.00"},  // no sign on a value that rounds to zero
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0", 0.5, "1"},
      {"#0.00", 3, "3.00"},
      {"#0.##%", 21, "21%"},
      {"#0.##%", 10.5, "10.5%"},
      {"#0.##%", 0, "0%"},
      {"#0.##%", 4.25, "4.25%"},
      {"0.###", 1.5, "1.5"},
      {"0.###", 2, "2"},
      {"0.###", 1.23456, "1.235"},
      {"#,##0.00", 1234567.891, "1 234 567.89"},
      {"#,##0.00", 999.999, "1 000.00"},
      {"#,##0.00", 12.5, "12.50"},
      {",0.00;-,0.00", 1234.5, "1 234.50"},
      {",0.00;-,0.00", -1234.5, "-1 234.50"},
      {",0.;-,0.", 1234.4, "1 234"},
      {"0.00;(0.00);'cero'", -3, "(3.00)"},
      {"0.00;(0.00);'cero'", 0.001, "cero"},
      {"0.00;(0.00);'cero'", 5, "5.00"},
      {"000", 7, "007"},
      {"#.##", 0.5, ".5"},
      {"\"$\"#,##0.00", 5, "$5.00"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E+00", 0.00012, "1.20E-04"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.00", 1e20, "100000000000000000000.00"},
      {"", 2.5, "2.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
  }
  TFormatSettings fs;
  fs.ThousandSeparator = ',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, fs), "1,234,567.89");
}

TEST(FormatTest, ProcessSettingsChangeSafelyWhileOthersFormat) {
  // A copy taken before any change, so the test can restore the settings that the other tests
  // expect.
  const TFormatSettings saved = FormatSettings();
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([] {
      for (int i = 0; i < 300; ++i) {
        const std::string s = FormatFloat("#,##0.0", 1234.5);
        // Either separator is right, depending on the moment; anything else would mean that a
        // reader saw settings half changed.
        ASSERT_TRUE(s == "1 234.5" || s == "1,234.5") << s;
      }
    });
  }
  for (int i = 0; i < 300; ++i) SetThousandSeparator(i % 2 ? ',' : ' ');
  for (std::thread& t : readers) t.join();
  // The readers have ended by now, so from here on the result depends on this thread alone.
  SetThousandSeparator(',');
  EXPECT_EQ(FormatFloat("#,##0", 1234), "1,234");
  SetFormatSettings(saved);
  EXPECT_EQ(FormatFloat("#,##0", 1234), "1 234");
  SetDecimalSeparator('.');
  EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
}

TEST(FormatTest, IntegersFromText) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // '$' and "0x" introduce hexadecimal, which may fill all 32 bits: "$FFFFFFFF" is -1, while the
  // decimal 2147483648 is refused. Blanks are accepted before the number but not after it.
  const Case good[] = {{"42", 42},   {" 42", 42},        {"-17", -17},
                       {"+5", 5},    {"$FF", 255},       {"0x10", 16},
                       {"007", 7},   {"2147483647", 2147483647},
                       {"-2147483648", INT32_MIN},       {"$FFFFFFFF", -1}};
  for (const Case& c : good) {
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    int32_t v = 0;
    EXPECT_TRUE(TryStrToInt(c.text, v));
    EXPECT_EQ(StrToIntDef(c.text, -99), c.value);
  }
  const char* bad[] = {"", " ", "abc", "42 ", "1.5", "2147483648", "-2147483649", "0x", "$",
                       "1e3", "--1", "12a"};
  for (const char* text : bad) {
    EXPECT_THROW(StrToInt(text), EConvertError) << text;
    EXPECT_EQ(StrToIntDef(text, -99), -99) << text;
  }
  try {
    StrToInt("abc");
    // Reached only if nothing was raised; without it a missing exception would pass unnoticed.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' no es un valor entero válido");
  }
  // The two ends of the 64-bit range still read; one step above the upper end raises instead of
  // wrapping.
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64Def("x", 5), 5);
  EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
}

TEST(FormatTest, RealsFromText) {
  struct Case {
    const char* text;
    double value;
  };
  // Blanks are accepted on both sides here, unlike for integers. A value too small for a double,
  // 1e-400, reads as 0, whereas one too large, 1e999, is an error.
  const Case good[] = {{"2.5", 2.5},  {" 2.5 ", 2.5}, {"-0.5", -0.5}, {"+3", 3},
                       {"1e3", 1000}, {"1.5E-2", 0.015}, {".5", 0.5}, {"5.", 5},
                       {"1e-400", 0}};
  for (const Case& c : good) EXPECT_EQ(StrToFloat(c.text), c.value) << c.text;
  // "inf", "nan" and "0x10" are forms that the C library's strtod accepts, so they have to be
  // refused separately.
  const char* bad[] = {"", "abc", "1,5", "1.2.3", "1e", "--1", "inf", "nan", "0x10",
                       "1 000", "1e999", "."};
  for (const char* text : bad) {
    EXPECT_THROW(StrToFloat(text), EConvertError) << text;
    EXPECT_EQ(StrToFloatDef(text, 7.5), 7.5) << text;
  }
  try {
    StrToFloat("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' no es un valor de coma flotante válido");
  }
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("1,5", comma), 1.5);
  // The separator of the settings replaces '.', it does not join it.
  EXPECT_THROW(StrToFloat("1.5", comma), EConvertError);
  // Texts written by FloatToStr read back to the same value.
  for (double v : {0.1, 1.0 / 3, 123456.789, -2.5e-9, 6.02214076e23}) {
    // 15 digits do not always restore the last bits of a double, hence a relative tolerance: 1.0 /
    // 3 comes back about 3.3e-16 off, where 3.3e-15 is allowed.
    EXPECT_NEAR(StrToFloat(FloatToStr(v)), v, std::fabs(v) * 1e-14);
  }
}

TEST(FormatTest, DatesFromText) {
  const TDateTime d = EncodeDate(2024, 3, 5);
  struct Case {
    const char* text;
    TDateTime value;
  };
  // Two-digit years fall in either century: 24 is 2024 and 99 is 1999. A time alone reads as a
  // fraction on day 0, and 12:30 am is half past midnight.
  const Case good[] = {
      {"05/03/2024", d},
      {" 5/3/2024 ", d},
      {"05/03/24", d},
      {"05/03/99", EncodeDate(1999, 3, 5)},
      {"05/03/2024 14:07", EncodeDateTime(2024, 3, 5, 14, 7, 0)},
      {"05/03/2024 14:07:09", EncodeDateTime(2024, 3, 5, 14, 7, 9)},
      {"05/03/2024  14:07:09.045", EncodeDateTime(2024, 3, 5, 14, 7, 9, 45)},
      {"05/03/2024 2:07 PM", EncodeDateTime(2024, 3, 5, 14, 7, 0)},
      {"05/03/2024 12:30 am", EncodeDateTime(2024, 3, 5, 0, 30, 0)},
      {"29/12/1899 06:00", -1.25},
      {"14:07", EncodeTime(14, 7, 0)},
  };
  for (const Case& c : good) EXPECT_DOUBLE_EQ(StrToDateTime(c.text), c.value) << c.text;
  // A time needs its minutes, the separator must be the one in the settings, and nothing may
  // follow the text. An hour of 13 cannot go with PM.
  const char* bad[] = {"", "abc", "31/02/2024", "05/03/2024 25:00", "05/03/2024x",
                       "05/03/2024 14", "05-03-2024", "05/03/2024 14:07 13", "13:00 PM"};
  for (const char* text : bad) EXPECT_THROW(StrToDateTime(text), EConvertError) << text;
  try {
    StrToDate("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' no es una fecha válida");
  }
  EXPECT_EQ(StrToDate("05/03/2024"), d);
  EXPECT_THROW(StrToDate("05/03/2024 10:00"), EConvertError);
  EXPECT_DOUBLE_EQ(StrToTime("10:30:15"), EncodeTime(10, 30, 15));
  // A date without a year takes the current one, so the expected year is read from the clock as
  // well.
  EXPECT_EQ(DecodeDate(StrToDate("05/03")).year, DecodeDate(Now()).year);
  EXPECT_EQ(StrToDateDef("x", 7), 7);
  EXPECT_EQ(StrToDateTimeDef("05/03/2024", 7), d);
  // What DateTimeToStr writes reads back.
  for (TDateTime v : {d, EncodeDateTime(2024, 12, 31, 23, 59, 59), EncodeDateTime(1850, 1, 2, 3, 4, 5)}) {
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(v)), v);
  }
}

TEST(FormatTest, DatesWithPrivateSettings) {
  // The shop's date_add: "yyyy-mm-dd hh:MM:ss".
  TFormatSettings fs;
  fs.DateSeparator = '-';
  fs.TimeSeparator = ':';
  fs.ShortDateFormat = "yyyy-mm-dd";
  fs.LongTimeFormat = "hh:MM:ss";
  EXPECT_DOUBLE_EQ(StrToDateTime("2024-03-05 14:07:09", fs), EncodeDateTime(2024, 3, 5, 14, 7, 9));
  // A text in the default day/month/year form must fail under these settings instead of being read
  // by guesswork.
  EXPECT_THROW(StrToDateTime("05/03/2024 14:07:09", fs), EConvertError);
  fs.ShortDateFormat = "yyyy/mm/dd";  // the order is what matters
  EXPECT_DOUBLE_EQ(StrToDateTime("2024-03-05 00:00:01", fs), EncodeDateTime(2024, 3, 5, 0, 0, 1));
  TFormatSettings us;
  us.ShortDateFormat = "mm/dd/yyyy";
  // The same text under the default day-first order would be 3 May.
  EXPECT_EQ(StrToDate("03/05/2024", us), EncodeDate(2024, 3, 5));
}

}  // namespace
}  // namespace qv
