// Number and date texts as the class library writes and reads them, with the
// format settings the programs run with: '.' as decimal separator, '/' as
// date separator and ':' as time separator (the ERP's Spanish settings with
// the decimal point the programs force). Nothing here depends on the C
// locale of the machine.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/DateTime.h"

namespace qv {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ' ';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "a. m.";
  std::string TimePMString = "p. m.";
  std::array<std::string, 12> ShortMonthNames{"ene", "feb", "mar", "abr", "may", "jun",
                                              "jul", "ago", "sep", "oct", "nov", "dic"};
  std::array<std::string, 12> LongMonthNames{"enero", "febrero", "marzo", "abril",
                                             "mayo", "junio", "julio", "agosto",
                                             "septiembre", "octubre", "noviembre",
                                             "diciembre"};
  // Sunday first, as the library numbers week days.
  std::array<std::string, 7> ShortDayNames{"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
  std::array<std::string, 7> LongDayNames{"domingo", "lunes", "martes", "miércoles",
                                          "jueves", "viernes", "sábado"};
  // Two-digit years read as the year within this many years before the
  // current one and the years after it (the library's century window).
  int TwoDigitYearCenturyWindow = 50;
};

// The process's settings, used by every function below without a settings
// argument. Reads and changes are thread-safe; the programs change only the
// separators at start (and the service at each remote call).
TFormatSettings FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
void SetDecimalSeparator(char c);
void SetThousandSeparator(char c);

// ---- Integers ----

std::string IntToStr(int64_t value);
// Decimal digits with an optional sign and leading blanks, or '$' / "0x"
// followed by hexadecimal digits. Raises EConvertError
// ("'abc' no es un valor entero válido") on anything else or out of range.
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt(std::string_view s, int32_t& value);
bool TryStrToInt64(std::string_view s, int64_t& value);

// ---- Reals ----

// The shortest text of at most 15 significant digits: fixed notation for
// magnitudes from 1E-4 to below 1E15, otherwise "1.5E-6" / "1E20";
// "INF", "-INF", "NAN".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& fs);

// A number after a format pattern: '0' a digit always shown, '#' a digit
// shown when significant, '.' the decimal separator, ',' anywhere before it
// asks for thousand separators, "E+00"/"E-00" scientific notation, text in
// '...' or "..." and any other character copied as they are; up to three
// sections separated by ';' for positive, negative and zero values (the
// negative section carries its own sign). The value is taken at 15
// significant digits and rounded half away from zero, so 2.675 with "0.00"
// gives "2.68". An empty pattern gives FloatToStr.
std::string FormatFloat(std::string_view format, double value);
std::string FormatFloat(std::string_view format, double value, const TFormatSettings& fs);

// Reads a real written with the decimal separator (optional sign, digits,
// optional fraction and exponent; blanks around it allowed; no thousand
// separators). Raises EConvertError ("'abc' no es un valor de coma flotante
// válido").
double StrToFloat(std::string_view s);
double StrToFloat(std::string_view s, const TFormatSettings& fs);
double StrToFloatDef(std::string_view s, double def);
double StrToFloatDef(std::string_view s, double def, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view s, double& value);
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs);

// ---- Dates ----

// The library's date format specifiers, letters in either case:
//   d dd ddd dddd ddddd (short date) dddddd (long date)
//   m mm mmm mmmm (minutes when right after an hour specifier)
//   yy yyyy, h hh, n nn, s ss, z zzz, t (short time) tt (long time),
//   c (short date, and the long time when there is one),
//   am/pm a/p ampm (12-hour clock), '/' the date separator, ':' the time
//   separator, text in '...' or "..." copied, anything else copied.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs);

// The short date; the long time; both (the time left out at midnight).
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);
std::string DateToStr(TDateTime value, const TFormatSettings& fs);
std::string TimeToStr(TDateTime value, const TFormatSettings& fs);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs);

// Read a date as day, month and year in the order of ShortDateFormat,
// separated by the date separator (a missing year is the current one; a
// two-digit year falls in the century window), and a time as hours and
// minutes with optional seconds and milliseconds separated by the time
// separator (and '.' before the milliseconds), optionally followed by
// AM/PM. A date-time is a date, blanks and a time. Raise EConvertError
// ("'x' no es una fecha válida", "... una hora válida", "... una fecha y
// hora válida").
TDateTime StrToDate(std::string_view s);
TDateTime StrToTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s);
TDateTime StrToDate(std::string_view s, const TFormatSettings& fs);
TDateTime StrToTime(std::string_view s, const TFormatSettings& fs);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs);
bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDateTime(std::string_view s, TDateTime& value);
TDateTime StrToDateDef(std::string_view s, TDateTime def);
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def);

}  // namespace qv
