/*
 * Converts between calendar dates or clock times and a TDateTime. Encoding computes a day number
 * relative to 1970, shifts it to the 1899 epoch and adds the time as a fraction. Decoding starts
 * in Split, which rounds once to the millisecond, and then reverses those steps. Below zero the
 * time is subtracted from the day, so the code that builds a value and the code that splits it
 * must keep the same sign rule.
 */
#include "platform/runtime/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "platform/runtime/Exception.h"

namespace qv {
namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

// Days from 0001-01-01 (day 1) in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count as the last months of the previous year, which puts the leap day at
  // the very end of a year.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years, so yoe stays within 0
  // to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365; otherwise the last days of the era would land
  // in a later year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// This is -25569, so 1 January 1970 encodes as 25569.
const int64_t kEpochFrom1970 = DaysFromCivil(1899, 12, 30);

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  // The month is tested before DaysInMonth runs, because that function indexes its table with it.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    throw EConvertError("Argumento no válido para codificar una fecha");
  }
  return static_cast<double>(DaysFromCivil(year, month, day) - kEpochFrom1970);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999) {
    throw EConvertError("Argumento no válido para codificar una hora");
  }
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec) {
  const TDateTime d = EncodeDate(year, month, day);
  const TDateTime t = EncodeTime(hour, minute, second, msec);
  // Day -1 with 06:00 gives -1 - 0.25 = -1.25, the form Split reads back.
  return d >= 0 ? d + t : d - t;
}

namespace {

constexpr int64_t kMsPerDay = 86400000;

// A value as its calendar day and the milliseconds of that day. The time is
// rounded to the millisecond, and a time that rounds up to 24:00 is midnight
// of the next day, so that the date and the time of one value agree.
// Negative values count days back from the epoch with the time as a
// positive fraction (-1.25 is 29 December 1899, 06:00).
void Split(TDateTime value, int64_t& days, int64_t& ms) {
  // The limit also keeps the day count and the resulting year within their integer types.
  if (!std::isfinite(value) || std::fabs(value) > 1e7) {
    throw EConvertError("Valor de fecha y hora no válido");
  }
  const double whole = std::trunc(value);
  days = static_cast<int64_t>(whole);
  ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
  // The carry moves forward for negative days too: -1 becomes 0, the day after 29 December 1899.
  if (ms >= kMsPerDay) {
    ++days;
    ms = 0;
  }
}

}  // namespace

DateParts DecodeDate(TDateTime value) {
  DateParts p;
  int64_t days = 0, ms = 0;
  Split(value, days, ms);
  CivilFromDays(days + kEpochFrom1970, p.year, p.month, p.day);
  return p;
}

TimeParts DecodeTime(TDateTime value) {
  TimeParts t;
  int64_t days = 0, ms = 0;
  Split(value, days, ms);
  t.msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.second = static_cast<int>(ms % 60);
  ms /= 60;
  t.minute = static_cast<int>(ms % 60);
  t.hour = static_cast<int>(ms / 60);
  return t;
}

bool IsLeapYear(int year) { return IsLeap(year); }

int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) throw EConvertError("Argumento no válido para codificar una fecha");
  return DaysInMonth(year, month);
}

// Leaves value untouched when it answers false.
bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  value = EncodeDate(year, month, day);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999) {
    return false;
  }
  value = EncodeTime(hour, minute, second, msec);
  return true;
}

// Day 0 gives 6 + 1 = 7. Adding 7 after the first remainder keeps days before the epoch in range:
// day -10 gives -4, then 3, then 4, a Wednesday.
int DayOfWeek(TDateTime value) {
  int64_t days = 0, ms = 0;
  Split(value, days, ms);
  // 30 December 1899 was a Saturday (7).
  return static_cast<int>((((days + 6) % 7) + 7) % 7) + 1;
}

// Truncates toward zero, without the millisecond rounding of Split.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }
TDateTime TimeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

TDateTime Now() {
  using namespace std::chrono;
  // The seconds and the milliseconds come from this single reading, so they belong to the same
  // instant.
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&secs, &tm);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec, ms);
}

TDateTime Date() { return DateOf(Now()); }

}  // namespace qv
