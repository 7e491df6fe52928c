// Date-time values as the ERP stores them in memory: days since
// 30 December 1899, the fraction of a day being the time. 0 means no date.
#pragma once

#include <cstdint>

namespace qv {

using TDateTime = double;

struct DateParts {
  int year = 1899, month = 12, day = 30;
};
struct TimeParts {
  int hour = 0, minute = 0, second = 0, msec = 0;
};

// Raises EConvertError on an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
// Decoding rounds to the millisecond; raises EConvertError on a value that
// is not finite or lies beyond any calendar date.
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);

// The same checks as EncodeDate / EncodeTime, answering false in place of
// raising.
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// Whole days and time of day of a value (negative values count back from
// the epoch, the time being the absolute fraction, as the class library does).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Texts of dates and times (FormatDateTime, DateToStr, StrToDateTime...)
// are in platform/runtime/Format.h.

// The local clock.
TDateTime Now();
TDateTime Date();

// Days between 17 November 1858 (Firebird's day 0) and the epoch above.
constexpr int32_t kFirebirdDayOffset = 15018;

}  // namespace qv
