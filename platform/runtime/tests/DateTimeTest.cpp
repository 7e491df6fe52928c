/*
 * Checks date-time values kept as a double: the whole part counts days from 30 December 1899 and
 * the fraction is the time of day. Encoding and decoding are tested against each other, first on
 * known dates and long runs of days and milliseconds, then where they go wrong most easily: before
 * the epoch, just before midnight, and on input that is no date at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv {
namespace {

// Each row is checked in both directions. The rows for year 1 and year 9999 are the two ends of
// the accepted range, and the 1858 row ties kFirebirdDayOffset to the same day count. Whole day
// numbers are exact in a double, so plain equality is enough.
TEST(DateTimeTest, DayNumbersOfKnownDates) {
  struct Case {
    int y, m, d;
    double days;
  };
  const Case cases[] = {
      {1899, 12, 30, 0},      {1899, 12, 31, 1},     {1900, 1, 1, 2},      {1899, 12, 29, -1},
      {1800, 1, 1, -36522},   {2000, 2, 29, 36585},  {2024, 3, 5, 45356},  {9999, 12, 31, 2958465},
      {1, 1, 1, -693593},     {1858, 11, 17, -kFirebirdDayOffset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days);
    const DateParts p = DecodeDate(c.days);
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.m);
    EXPECT_EQ(p.day, c.d);
  }
}

TEST(DateTimeTest, EveryDayOfALeapCenturyRoundTrips) {
  // 1896..2104 spans the leap rules of 1900 (no), 2000 (yes) and 2100 (no).
  double expected = EncodeDate(1896, 1, 1);
  for (int y = 1896; y <= 2104; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInAMonth(y, m); ++d) {
        // expected grows by one per calendar day, so a skipped or repeated day shows at once.
        // ASSERT stops there, as the days after it would fail as well.
        ASSERT_EQ(EncodeDate(y, m, d), expected) << y << "-" << m << "-" << d;
        const DateParts p = DecodeDate(expected);
        ASSERT_TRUE(p.year == y && p.month == m && p.day == d);
        expected += 1;
      }
    }
  }
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_TRUE(IsLeapYear(2024));
}

TEST(DateTimeTest, ImpossibleDatesAndTimesRaise) {
  struct DateCase {
    int y, m, d;
  };
  const DateCase dates[] = {{1900, 2, 29}, {2023, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
                            {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const DateCase& c : dates) {
    EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError) << c.y << "-" << c.m << "-" << c.d;
    // 123 is a marker: a failed TryEncodeDate must leave the caller's variable untouched.
    TDateTime v = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v));
    EXPECT_EQ(v, 123);
  }
  struct TimeCase {
    int h, n, s, ms;
  };
  const TimeCase times[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const TimeCase& c : times) {
    EXPECT_THROW(EncodeTime(c.h, c.n, c.s, c.ms), EConvertError);
    TDateTime v = 0;
    EXPECT_FALSE(TryEncodeTime(c.h, c.n, c.s, c.ms, v));
  }
  EXPECT_THROW(EncodeDateTime(2023, 2, 29, 10, 0, 0), EConvertError);
}

TEST(DateTimeTest, TimesRoundTripToTheMillisecond) {
  // 997 shares no factor with 1000, so the 86660 samples pass through all millisecond values from
  // 0 to 999.
  for (int ms = 0; ms < 86400000; ms += 997) {
    // For example 3661001 ms splits into 1 h, 1 min, 1 s and 1 ms.
    const int h = ms / 3600000, n = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
    const TDateTime v = EncodeDateTime(2024, 3, 5, h, n, s, z);
    // Most milliseconds have no exact binary fraction of a day, so decoding has to round to the
    // nearest one; cutting off would lose a millisecond on some samples.
    const TimeParts t = DecodeTime(v);
    ASSERT_TRUE(t.hour == h && t.minute == n && t.second == s && t.msec == z) << ms;
    const DateParts d = DecodeDate(v);
    ASSERT_TRUE(d.year == 2024 && d.month == 3 && d.day == 5) << ms;
  }
}

TEST(DateTimeTest, NegativeValuesCountDaysBackWithAPositiveTime) {
  // 29 December 1899, 06:00 is -1.25: the day counts back, the time forward.
  const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0);
  EXPECT_DOUBLE_EQ(v, -1.25);
  const DateParts d = DecodeDate(v);
  EXPECT_EQ(d.day, 29);
  const TimeParts t = DecodeTime(v);
  EXPECT_EQ(t.hour, 6);
  // The day is the value cut towards zero; rounding -1.25 down would give -2, the day before.
  EXPECT_EQ(DateOf(v), -1);
  EXPECT_DOUBLE_EQ(TimeOf(v), 0.25);
  // -0.5 is noon of the epoch day itself.
  EXPECT_EQ(DecodeDate(-0.5).day, 30);
  EXPECT_EQ(DecodeTime(-0.5).hour, 12);
}

TEST(DateTimeTest, DateAndTimeOfOneValueAgreeWhenTheTimeRoundsUp) {
  // 0.4 ms before midnight rounds to midnight: the date must move with it.
  const TDateTime v = EncodeDate(2024, 12, 31) + (86400000.0 - 0.4) / 86400000.0;
  const DateParts d = DecodeDate(v);
  const TimeParts t = DecodeTime(v);
  EXPECT_EQ(d.year, 2025);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(t.hour + t.minute + t.second + t.msec, 0);
  // Before the epoch too: 29 December 1899 just before midnight.
  const TDateTime early = -1 - (86400000.0 - 0.4) / 86400000.0;
  // The time rounds up to a full day, so the date moves forward from day -1 to day 0, not back to
  // -2.
  EXPECT_EQ(DecodeDate(early).day, 30);
  EXPECT_EQ(DecodeTime(early).hour, 0);
  // 0.999 of a day is 23:58:33.6, too far from midnight to move the date.
  EXPECT_EQ(DecodeDate(-1 - 0.999).day, 29);
  EXPECT_EQ(DecodeTime(-1 - 0.999).hour, 23);
}

// Days are numbered from 1 for Sunday to 7 for Saturday. 24 December 1899 is day -6, which covers
// the remainder of a negative number.
TEST(DateTimeTest, DayOfWeekAndClock) {
  EXPECT_EQ(DayOfWeek(0), 7);                       // a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 15)), 6);  // a Friday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1); // a Sunday, before the epoch
  const TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_EQ(Date(), DateOf(now)) << "unless the test ran across midnight";
}

// Converting a NaN, an infinity or 1e300 to an integer is undefined in C++, so the range has to be
// checked before the conversion.
TEST(DateTimeTest, ValuesBeyondAnyCalendarRaiseInsteadOfMisbehaving) {
  EXPECT_THROW(DecodeDate(std::numeric_limits<double>::quiet_NaN()), EConvertError);
  EXPECT_THROW(DecodeTime(std::numeric_limits<double>::infinity()), EConvertError);
  EXPECT_THROW(DecodeDate(1e300), EConvertError);
}

}  // namespace
}  // namespace qv
