/*
 * Converts numbers, dates and times to text and back, following a TFormatSettings. Reals become a
 * string of decimal digits with an exponent, so rounding works on decimal digits; FormatFloat then
 * parses a pattern, renders the digits for it and walks the pattern again to write them. Dates are
 * written by walking a pattern and read by scanners that move their position only on success.
 * Overloads without settings use a snapshot of the process-wide ones. The Try functions answer
 * false, and the plain and Def readers are built on them.
 */
#include "platform/runtime/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv {
namespace {

// ---------------------------------------------------------------------------
// Process-wide settings, swapped whole so that readers keep a consistent copy.

std::mutex& SettingsMutex() {
  static std::mutex m;
  return m;
}

// Use the returned reference only while holding SettingsMutex. The settings behind it are never
// edited in place: a change installs a new object, so a reader's copy stays as it was.
std::shared_ptr<const TFormatSettings>& SettingsSlot() {
  static std::shared_ptr<const TFormatSettings> slot = std::make_shared<TFormatSettings>();
  return slot;
}

std::shared_ptr<const TFormatSettings> Current() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return SettingsSlot();
}

// The cast matters where char is signed: bytes from 0x80 up, as in accented UTF-8 letters, would
// otherwise be negative and count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// ---------------------------------------------------------------------------
// Decimal digits of a real: value = 0.d1d2d3... x 10^exp, no trailing zeros
// in d; zero has no digits.

struct Digits {
  // 1234.5 is "12345" with exp 4, and 0.05 is "5" with exp -1.
  std::string d;
  int exp = 0;
};

// Drops the sign, which callers write themselves. The value must be finite, since the code relies
// on finding an 'e' in the text; FloatToStr and FormatFloat sort out the other values first.
Digits ToDigits(double v, int significant) {
  Digits r;
  v = std::fabs(v);
  if (v == 0) return r;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific,
                                 significant - 1);
  const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = text.find('e');
  for (size_t i = 0; i < e; ++i) {
    if (IsDigit(text[i])) r.d.push_back(text[i]);
  }
  int exp10 = 0;
  // std::from_chars refuses a leading plus sign, so it is stepped over; a minus sign is accepted.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exp10);
  // Scientific text has one digit before the point while Digits has none, hence the extra one:
  // 1.2345e+03 becomes 0.12345 x 10^4.
  r.exp = exp10 + 1;
  while (!r.d.empty() && r.d.back() == '0') r.d.pop_back();
  if (r.d.empty()) r.exp = 0;
  return r;
}

// Keeps `decimals` digits after the decimal point, rounding half away from zero.
void RoundToDecimals(Digits& x, int decimals) {
  if (x.d.empty()) return;
  // The number of digits of d that survive. Since d was already cut to 15 significant digits,
  // 1.005 arrives as "1005" and rounds to 1.01 at two decimals, although the nearest double lies
  // slightly below 1.005.
  const int keep = x.exp + decimals;
  if (keep >= static_cast<int>(x.d.size())) return;
  // The first digit lies beyond the place after the last kept one, so the value is under half a
  // unit and becomes zero. With keep equal to 0 the first digit still decides: 0.5 at no decimals
  // becomes 1.
  if (keep < 0) {
    x = Digits();
    return;
  }
  const bool up = x.d[static_cast<size_t>(keep)] >= '5';
  x.d.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    // Carries through nines. 9.99 at one decimal keeps "99", which turns into "00"; the '1' put in
    // front and the raised exponent make it 10.
    while (i >= 0 && x.d[static_cast<size_t>(i)] == '9') {
      x.d[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      x.d.insert(x.d.begin(), '1');
      x.exp += 1;
    } else {
      ++x.d[static_cast<size_t>(i)];
    }
  }
  while (!x.d.empty() && x.d.back() == '0') x.d.pop_back();
  if (x.d.empty()) x.exp = 0;
}

// Passing significant - exp makes keep come out as significant. 1234.5 to three digits asks for -1
// decimals and leaves "123" with exp 4, which is 1230.
void RoundToSignificant(Digits& x, int significant) {
  if (x.d.empty()) return;
  RoundToDecimals(x, significant - x.exp);
}

// Empty for values below 1. Zeros stripped from d are put back: "12" with exp 4 gives "1200".
std::string IntegerDigits(const Digits& x) {
  if (x.exp <= 0) return std::string();
  std::string out = x.d.substr(0, std::min<size_t>(x.d.size(), static_cast<size_t>(x.exp)));
  if (static_cast<int>(out.size()) < x.exp) out.append(static_cast<size_t>(x.exp) - out.size(), '0');
  return out;
}

// A negative exponent stands for zeros right after the point: "5" with exp -1 gives "05".
std::string FractionDigits(const Digits& x) {
  if (x.d.empty()) return std::string();
  if (x.exp >= 0) {
    return static_cast<size_t>(x.exp) < x.d.size() ? x.d.substr(static_cast<size_t>(x.exp))
                                                   : std::string();
  }
  return std::string(static_cast<size_t>(-x.exp), '0') + x.d;
}

// ---------------------------------------------------------------------------
// Format patterns of FormatFloat.

std::vector<std::string_view> SplitSections(std::string_view format) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

struct Pattern {
  int intPlaces = 0;    // '0' and '#' before the decimal point
  int fracPlaces = 0;   // after it
  int minInt = 0;       // integer digits always written
  // Counts up to the last '0', so "0.0#" asks for one digit and "0.#0" for two.
  int minFrac = 0;      // fraction digits always written
  bool thousands = false;
  bool decimalPoint = false;
  bool scientific = false;
  // Minimum number of exponent digits, counted from the '0' and '#' after the sign.
  int expDigits = 0;
};

// An E without a sign after it is ordinary text.
bool IsExponentAt(std::string_view s, size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// Measures a section without writing anything; Emit must recognise the same tokens, or the digits
// would not line up with their places. "#,##0.00" gives intPlaces 4, minInt 1, fracPlaces 2,
// minFrac 2 and thousands set.
Pattern ParsePattern(std::string_view s) {
  Pattern p;
  int firstIntZero = -1;
  bool afterPoint = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      const size_t close = s.find(c, i + 1);
      // An unclosed quote takes the rest of the section as text.
      i = close == std::string_view::npos ? s.size() : close;
    } else if (c == '0' || c == '#') {
      if (!afterPoint) {
        if (c == '0' && firstIntZero < 0) firstIntZero = p.intPlaces;
        ++p.intPlaces;
      } else {
        ++p.fracPlaces;
        if (c == '0') p.minFrac = p.fracPlaces;
      }
    } else if (c == '.') {
      if (!afterPoint) {
        afterPoint = true;
        p.decimalPoint = true;
      }
    } else if (c == ',') {
      p.thousands = true;
    } else if (!p.scientific && IsExponentAt(s, i)) {
      p.scientific = true;
      i += 2;
      while (i < s.size() && (s[i] == '0' || s[i] == '#')) {
        ++p.expDigits;
        ++i;
      }
      // Steps back because the loop's own increment follows.
      --i;
    }
  }
  // The first '0' makes every later integer place compulsory: "#00" has its first zero at index 1,
  // so 3 - 1 = 2 digits are always written.
  p.minInt = firstIntZero < 0 ? 0 : p.intPlaces - firstIntZero;
  return p;
}

struct Rendered {
  std::string intDigits;
  std::string fracDigits;
  int exponent = 0;
  // Whether the value is zero after rounding, not before; FormatFloat chooses the section and the
  // sign by it.
  bool zero = true;
};

// Turns the magnitude of value into the digits the pattern asks for. For 12345 with "0.00E+00" it
// keeps three significant digits, "123" with exp 5, and yields "1", "23" and exponent 5 - 1 = 4.
Rendered Render(const Pattern& p, double value) {
  Rendered r;
  Digits x = ToDigits(value, 15);
  if (p.scientific) {
    // At least one digit goes before the point, even when the pattern has no place for it.
    const int intCount = std::max(1, p.intPlaces);
    RoundToSignificant(x, intCount + p.fracPlaces);
    r.zero = x.d.empty();
    if (!r.zero) r.exponent = x.exp - intCount;
    std::string all = x.d;
    if (static_cast<int>(all.size()) < intCount + p.fracPlaces) {
      all.append(static_cast<size_t>(intCount + p.fracPlaces) - all.size(), '0');
    }
    r.intDigits = all.substr(0, static_cast<size_t>(intCount));
    if (p.intPlaces == 0 && r.intDigits == "0") r.intDigits.clear();
    r.fracDigits = all.substr(static_cast<size_t>(intCount), static_cast<size_t>(p.fracPlaces));
  } else {
    RoundToDecimals(x, p.fracPlaces);
    r.zero = x.d.empty();
    r.intDigits = IntegerDigits(x);
    r.fracDigits = FractionDigits(x);
    // After rounding there are never more than fracPlaces digits, so this only pads with zeros.
    r.fracDigits.resize(static_cast<size_t>(p.fracPlaces), '0');
  }
  // Removes zeros that fall on optional places: 1.5 with "0.0#" goes from "50" to "5".
  while (static_cast<int>(r.fracDigits.size()) > p.minFrac && r.fracDigits.back() == '0') {
    r.fracDigits.pop_back();
  }
  // Fills compulsory places from the left: 7 with "000" becomes "007", and a zero value with "0"
  // gets its single digit here.
  if (static_cast<int>(r.intDigits.size()) < p.minInt) {
    r.intDigits.insert(0, static_cast<size_t>(p.minInt) - r.intDigits.size(), '0');
  }
  return r;
}

std::string Emit(std::string_view s, const Pattern& p, const Rendered& r, bool negative,
                 const TFormatSettings& fs) {
  std::string out;
  if (negative) out.push_back('-');
  const int digits = static_cast<int>(r.intDigits.size());
  // Positions count from the units digit, 0. The separator follows a digit whose position is a
  // multiple of three, so 1234567 gets one after position 6 and one after position 3.
  auto putIntDigit = [&](int posFromRight) {
    out.push_back(r.intDigits[static_cast<size_t>(digits - 1 - posFromRight)]);
    if (p.thousands && posFromRight > 0 && posFromRight % 3 == 0) out.push_back(fs.ThousandSeparator);
  };
  auto putAllIntDigits = [&]() {
    for (int pos = digits - 1; pos >= 0; --pos) putIntDigit(pos);
  };
  int intIndex = 0, fracIndex = 0;
  bool afterPoint = false;
  bool exponentDone = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      const size_t close = s.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? s.size() : close;
      out.append(s.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '0' || c == '#') {
      if (!afterPoint) {
        // The first integer place also writes the digits that exceed the places, so 123 with "0"
        // comes out whole instead of losing its leading digits.
        if (intIndex == 0) {
          for (int pos = digits - 1; pos >= p.intPlaces; --pos) putIntDigit(pos);
        }
        const int pos = p.intPlaces - 1 - intIndex;
        // A place to the left of the number's first digit writes nothing: 5 with "#,##0" skips
        // three places and gets no separator.
        if (pos < digits) putIntDigit(pos);
        ++intIndex;
      } else {
        if (fracIndex < static_cast<int>(r.fracDigits.size())) {
          out.push_back(r.fracDigits[static_cast<size_t>(fracIndex)]);
        }
        ++fracIndex;
      }
    } else if (c == '.') {
      if (!afterPoint) {
        afterPoint = true;
        // With no integer place in the pattern, the integer digits go in just before the point:
        // 12.5 with ".00" gives 12.50.
        if (p.intPlaces == 0) putAllIntDigits();
        // The separator disappears with the last fraction digit: 3 with "0.##" is written as 3.
        if (!r.fracDigits.empty()) out.push_back(fs.DecimalSeparator);
      }
    } else if (c == ',') {
      // asks for thousand separators; written with the digits
    } else if (p.scientific && !exponentDone && IsExponentAt(s, i)) {
      exponentDone = true;
      out.push_back(c);
      const int e = r.exponent;
      // A negative exponent always shows its sign; a positive one shows a plus only if the pattern
      // has "E+".
      if (e < 0) {
        out.push_back('-');
      } else if (s[i + 1] == '+') {
        out.push_back('+');
      }
      std::string ed = std::to_string(e < 0 ? -e : e);
      if (static_cast<int>(ed.size()) < p.expDigits) ed.insert(0, static_cast<size_t>(p.expDigits) - ed.size(), '0');
      out.append(ed);
      i += 2;
      while (i < s.size() && (s[i] == '0' || s[i] == '#')) ++i;
      --i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Integers.

bool ParseInteger(std::string_view s, bool allowHexWrap32, int64_t lo, int64_t hi, int64_t& out) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  // Decimal input may reach hi + 1 at this stage, because that is the magnitude of lo; the sign
  // settles later whether it is accepted.
  const uint64_t limit = hex ? (allowHexWrap32 ? 0xFFFFFFFFull : std::numeric_limits<uint64_t>::max())
                             : static_cast<uint64_t>(hi) + 1;  // |lo| == hi + 1
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned digit;
    if (IsDigit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    const uint64_t base = hex ? 16 : 10;
    // Tests before multiplying, so v never passes the limit and the unsigned arithmetic cannot
    // wrap.
    if (v > (limit - digit) / base) return false;
    v = v * base + digit;
  }
  if (hex) {
    // Hexadecimal gives the bit pattern, as the library reads "$FFFFFFFF" as -1.
    const int64_t bits = allowHexWrap32 ? static_cast<int32_t>(static_cast<uint32_t>(v))
                                        : static_cast<int64_t>(v);
    // Negates as unsigned because negating the smallest int64_t would overflow.
    out = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(bits)) : bits;
    return true;
  }
  if (negative) {
    // The magnitude hi + 1 maps straight to lo; for 64 bits it would not fit a positive int64_t to
    // be negated.
    out = v == static_cast<uint64_t>(hi) + 1 ? lo : -static_cast<int64_t>(v);
  } else {
    if (v > static_cast<uint64_t>(hi)) return false;
    out = static_cast<int64_t>(v);
  }
  return out >= lo && out <= hi;
}

[[noreturn]] void NotAnInteger(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' no es un valor entero válido");
}

// ---------------------------------------------------------------------------
// Dates.

int CurrentYear() { return DecodeDate(Now()).year; }

int DayOfWeekIndex(TDateTime value) { return DayOfWeek(value) - 1; }  // 0 = Sunday

// Pads with zeros on the left; a number wider than width is written whole.
std::string Pad(int64_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// i must not exceed s.size(), since the subtraction is unsigned.
bool MatchesAt(std::string_view s, size_t i, std::string_view word) {
  return s.size() - i >= word.size() && SameText(s.substr(i, word.size()), word);
}

// Whether an am/pm marker follows in the format: the hour is then 12-hour.
bool UsesTwelveHours(std::string_view f, size_t from) {
  for (size_t i = from; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'' || c == '"') {
      const size_t close = f.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (c == 'a' || c == 'A') {
      if (MatchesAt(f, i, "am/pm") || MatchesAt(f, i, "a/p") || MatchesAt(f, i, "ampm")) return true;
    }
  }
  return false;
}

// Appends value to out as pattern f directs. Some tokens stand for a whole pattern from the
// settings and are handled by calling this function again with a greater depth.
void AppendFormatted(std::string& out, std::string_view f, TDateTime value,
                     const TFormatSettings& fs, int depth) {
  // A pattern in the settings may itself contain such a token, even one naming itself. The limit
  // ends that recursion, and a level beyond it writes nothing.
  if (depth > 2) return;
  const DateParts dp = DecodeDate(value);
  const TimeParts tp = DecodeTime(value);
  char lastToken = ' ';
  bool twelveHours = false;
  bool twelveChecked = false;
  size_t i = 0;
  while (i < f.size()) {
    const char starter = f[i];
    char token = UpperAscii(starter);
    if (token >= 'A' && token <= 'Z') {
      // An M whose last preceding token letter was H means minutes. In "dd/mm hh:mm" the first
      // "mm" is the month and the second the minutes. Separators do not alter lastToken, so the
      // colon between them does no harm.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    size_t count = 1;
    // Compares with the exact character, so a change of case starts a new run.
    auto countRun = [&]() {
      while (i + count < f.size() && f[i + count] == starter) ++count;
    };
    switch (token) {
      case 'Y':
        countRun();
        // One or two letters give the last two digits of the year, more give at least four.
        out += count <= 2 ? Pad(dp.year % 100, 2) : Pad(dp.year, 4);
        break;
      case 'M':
        countRun();
        if (count <= 2) {
          out += Pad(dp.month, static_cast<int>(count));
        } else if (count == 3) {
          out += fs.ShortMonthNames[static_cast<size_t>(dp.month - 1)];
        } else {
          out += fs.LongMonthNames[static_cast<size_t>(dp.month - 1)];
        }
        break;
      case 'D':
        countRun();
        if (count <= 2) {
          out += Pad(dp.day, static_cast<int>(count));
        } else if (count == 3) {
          // The day name comes from the same rounded split as dp, so it matches the day number
          // next to it.
          out += fs.ShortDayNames[static_cast<size_t>(DayOfWeekIndex(value))];
        } else if (count == 4) {
          out += fs.LongDayNames[static_cast<size_t>(DayOfWeekIndex(value))];
        } else if (count == 5) {
          AppendFormatted(out, fs.ShortDateFormat, value, fs, depth + 1);
        } else {
          AppendFormatted(out, fs.LongDateFormat, value, fs, depth + 1);
        }
        break;
      case 'H': {
        countRun();
        // Looked up once, from the first hour token onward, and then kept for the other hours of
        // this pattern.
        if (!twelveChecked) {
          twelveHours = UsesTwelveHours(f, i);
          twelveChecked = true;
        }
        int h = tp.hour;
        if (twelveHours) {
          // Hours 0 and 12 are both written as 12, and 13 becomes 1.
          h %= 12;
          if (h == 0) h = 12;
        }
        out += Pad(h, count >= 2 ? 2 : 1);
        break;
      }
      case 'N':
        countRun();
        out += Pad(tp.minute, count >= 2 ? 2 : 1);
        break;
      case 'S':
        countRun();
        out += Pad(tp.second, count >= 2 ? 2 : 1);
        break;
      case 'Z':
        countRun();
        // Only three or more letters pad: 7 ms is "7" with "z" and "007" with "zzz".
        out += Pad(tp.msec, count >= 3 ? 3 : 1);
        break;
      case 'T':
        countRun();
        AppendFormatted(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs,
                        depth + 1);
        break;
      case 'C':
        countRun();
        AppendFormatted(out, fs.ShortDateFormat, value, fs, depth + 1);
        // At exactly midnight only the date is written.
        if (tp.hour != 0 || tp.minute != 0 || tp.second != 0 || tp.msec != 0) {
          out.push_back(' ');
          AppendFormatted(out, fs.LongTimeFormat, value, fs, depth + 1);
        }
        break;
      case 'A':
        if (MatchesAt(f, i, "am/pm")) {
          // Copies the chosen half from the pattern itself, which keeps its case: offset 0 is the
          // "am" and offset 3 the "pm". The "ampm" form takes its words from the settings instead.
          out.append(f.substr(i + (tp.hour >= 12 ? 3 : 0), 2));
          count = 5;
        } else if (MatchesAt(f, i, "a/p")) {
          out.push_back(f[i + (tp.hour >= 12 ? 2 : 0)]);
          count = 3;
        } else if (MatchesAt(f, i, "ampm")) {
          out += tp.hour >= 12 ? fs.TimePMString : fs.TimeAMString;
          count = 4;
        } else {
          out.push_back(starter);
        }
        break;
      case '/':
        out.push_back(fs.DateSeparator);
        break;
      case ':':
        out.push_back(fs.TimeSeparator);
        break;
      case '\'':
      case '"': {
        const size_t close = f.find(starter, i + 1);
        const size_t end = close == std::string_view::npos ? f.size() : close;
        out.append(f.substr(i + 1, end - i - 1));
        // Counts the opening quote, the text and, if there is one, the closing quote.
        count = end - i + (close == std::string_view::npos ? 0 : 1);
        break;
      }
      default:
        out.push_back(starter);
        break;
    }
    // Each case leaves in count the number of pattern characters it used up.
    i += count;
  }
}

enum class DateOrder { DMY, MDY, YMD };

// The first D, M or Y in the short date format settles the order in which typed dates are read:
// "dd/mm/yyyy" gives DMY. A format with none of them counts as DMY.
DateOrder OrderOf(std::string_view shortDateFormat) {
  for (char c : shortDateFormat) {
    const char u = UpperAscii(c);
    if (u == 'D') return DateOrder::DMY;
    if (u == 'M') return DateOrder::MDY;
    if (u == 'Y') return DateOrder::YMD;
  }
  return DateOrder::DMY;
}

void SkipBlanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
}

// Takes at most nine digits, so v cannot overflow an int; a longer run fails as a whole instead of
// being cut. The digit count goes back to the caller, which needs it for short years and fractions
// of a second.
bool ScanNumber(std::string_view s, size_t& pos, int& value, int& digits) {
  size_t p = pos;
  int v = 0;
  while (p < s.size() && IsDigit(s[p]) && p - pos < 9) {
    v = v * 10 + (s[p] - '0');
    ++p;
  }
  if (p == pos || (p < s.size() && IsDigit(s[p]))) return false;
  digits = static_cast<int>(p - pos);
  value = v;
  pos = p;
  return true;
}

bool ScanChar(std::string_view s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// Reads two or three numbers joined by the date separator. A separator after the second number
// commits to a third, so a text that ends in a separator fails.
bool ScanDate(std::string_view s, size_t& pos, const TFormatSettings& fs, TDateTime& date) {
  size_t p = pos;
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
  if (!ScanNumber(s, p, n1, l1) || !ScanChar(s, p, fs.DateSeparator) ||
      !ScanNumber(s, p, n2, l2)) {
    return false;
  }
  bool hasThird = false;
  {
    size_t q = p;
    if (ScanChar(s, q, fs.DateSeparator)) {
      if (!ScanNumber(s, q, n3, l3)) return false;
      hasThird = true;
      p = q;
    }
  }
  int y = 0, m = 0, d = 0, yearDigits = 4;
  const DateOrder order = OrderOf(fs.ShortDateFormat);
  if (!hasThird) {
    // Two numbers are a day and a month of the current year. YMD order reads them month first, as
    // MDY does.
    y = CurrentYear();
    if (order == DateOrder::DMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  } else {
    switch (order) {
      case DateOrder::DMY: d = n1; m = n2; y = n3; yearDigits = l3; break;
      case DateOrder::MDY: m = n1; d = n2; y = n3; yearDigits = l3; break;
      case DateOrder::YMD: y = n1; m = n2; d = n3; yearDigits = l1; break;
    }
    // Goes by the digits typed, not the value, so "0024" stays the year 24. For two digits the
    // window sets the earliest year: with current year 2024 and a window of 50, base is 1974, so
    // 80 becomes 1980, while 30 gives 1930, falls below base and becomes 2030. A window of 0 uses
    // the current century.
    if (yearDigits <= 2) {
      const int current = CurrentYear();
      const int base = current - fs.TwoDigitYearCenturyWindow;
      y += (base / 100) * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
    }
  }
  // EncodeDate does the range checks, such as 31 April, and its exception becomes a plain false.
  try {
    date = EncodeDate(y, m, d);
  } catch (const EConvertError&) {
    return false;
  }
  pos = p;
  return true;
}

// Reads hours, then optional minutes, seconds, fraction and am/pm marker. On failure pos stays
// put, so the caller may try another reading.
bool ScanTime(std::string_view s, size_t& pos, const TFormatSettings& fs, TDateTime& time) {
  size_t p = pos;
  int h = 0, m = 0, sec = 0, ms = 0, len = 0;
  if (!ScanNumber(s, p, h, len)) return false;
  bool hasMinutes = false;
  if (ScanChar(s, p, fs.TimeSeparator)) {
    if (!ScanNumber(s, p, m, len)) return false;
    hasMinutes = true;
    if (ScanChar(s, p, fs.TimeSeparator)) {
      if (!ScanNumber(s, p, sec, len)) return false;
      if (ScanChar(s, p, '.') || ScanChar(s, p, fs.DecimalSeparator)) {
        if (!ScanNumber(s, p, ms, len)) return false;
        // Scales the fraction to milliseconds by its digit count: "5" becomes 500 and "1234"
        // becomes 123.
        while (len > 3) { ms /= 10; --len; }
        while (len < 3) { ms *= 10; ++len; }
      }
    }
  }
  // Looks past blanks with a separate position, so that without a marker the blanks remain unread.
  size_t q = p;
  SkipBlanks(s, q);
  int half = -1;  // 0 am, 1 pm
  for (const auto& [word, value] : {std::pair<std::string_view, int>{"AM", 0}, {"PM", 1},
                                    {fs.TimeAMString, 0}, {fs.TimePMString, 1}}) {
    if (!word.empty() && MatchesAt(s, q, word)) {
      half = value;
      q += word.size();
      break;
    }
  }
  // A lone letter counts only at the end or before a blank, so the start of some other word is not
  // taken for a marker.
  if (half < 0 && q < s.size() && (s[q] == 'A' || s[q] == 'a' || s[q] == 'P' || s[q] == 'p') &&
      (q + 1 == s.size() || IsBlank(s[q + 1]))) {
    half = (s[q] == 'P' || s[q] == 'p') ? 1 : 0;
    ++q;
  }
  if (half >= 0) {
    if (h < 1 || h > 12) return false;
    // The remainder turns 12 into 0 first, so 12 am is hour 0 and 12 pm is hour 12.
    h = h % 12 + (half == 1 ? 12 : 0);
    p = q;
  } else if (!hasMinutes) {
    // A bare number is not a time: "5" fails, while "5 pm" and "5:00" pass.
    return false;
  }
  try {
    time = EncodeTime(h, m, sec, ms);
  } catch (const EConvertError&) {
    return false;
  }
  pos = p;
  return true;
}

// The sign rule of EncodeDateTime: before the epoch the time is subtracted, so that decoding finds
// it as a positive fraction.
TDateTime Combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

}  // namespace

// ---------------------------------------------------------------------------

TFormatSettings FormatSettings() { return *Current(); }

void SetFormatSettings(const TFormatSettings& settings) {
  // The copy is made before taking the lock, which then covers only the pointer exchange.
  auto next = std::make_shared<const TFormatSettings>(settings);
  std::lock_guard<std::mutex> lock(SettingsMutex());
  SettingsSlot() = std::move(next);
}

void SetDecimalSeparator(char c) {
  // The lock spans the read, the copy and the exchange; otherwise two threads changing different
  // separators could undo each other's change.
  std::lock_guard<std::mutex> lock(SettingsMutex());
  if (SettingsSlot()->DecimalSeparator == c) return;
  auto next = std::make_shared<TFormatSettings>(*SettingsSlot());
  next->DecimalSeparator = c;
  SettingsSlot() = std::move(next);
}

void SetThousandSeparator(char c) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  if (SettingsSlot()->ThousandSeparator == c) return;
  auto next = std::make_shared<TFormatSettings>(*SettingsSlot());
  next->ThousandSeparator = c;
  SettingsSlot() = std::move(next);
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToInt64(std::string_view s, int64_t& value) {
  return ParseInteger(s, false, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max(), value);
}

bool TryStrToInt(std::string_view s, int32_t& value) {
  // Parsing into a local leaves value untouched on failure.
  int64_t v = 0;
  if (!ParseInteger(s, true, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max(), v)) {
    return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(std::string_view s) {
  int32_t v = 0;
  if (!TryStrToInt(s, v)) NotAnInteger(s);
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v = 0;
  if (!TryStrToInt64(s, v)) NotAnInteger(s);
  return v;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

// The temporary pointer lives until the whole expression ends, so the settings stay valid
// throughout the call even if they are replaced meanwhile. The other overloads that pass
// *Current() rely on this too.
std::string FloatToStr(double value) { return FloatToStr(value, *Current()); }

std::string FloatToStr(double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Fifteen digits hide binary noise: 0.1 + 0.2 is written as 0.3.
  const Digits x = ToDigits(value, 15);
  if (x.d.empty()) return "0";
  std::string out = value < 0 ? "-" : "";
  // 0.0001 has exp -3 and stays in plain form, while 0.00001 has exp -4 and becomes 1E-5. At the
  // upper end fifteen integer digits are still plain, and 1E15 is the first power of ten written
  // with an exponent.
  if (x.exp > 15 || x.exp < -3) {
    out.push_back(x.d[0]);
    if (x.d.size() > 1) {
      out.push_back(fs.DecimalSeparator);
      out.append(x.d, 1, std::string::npos);
    }
    out.push_back('E');
    out += std::to_string(x.exp - 1);
    return out;
  }
  const std::string i = IntegerDigits(x);
  const std::string f = FractionDigits(x);
  out += i.empty() ? "0" : i;
  if (!f.empty()) {
    out.push_back(fs.DecimalSeparator);
    out += f;
  }
  return out;
}

std::string FormatFloat(std::string_view format, double value) {
  return FormatFloat(format, value, *Current());
}

// Sections serve positive, negative and zero values in that order; a missing or empty second or
// third one falls back. With "0.00;(0.00);nil", -5 gives (5.00) and -0.001, which rounds to zero,
// gives nil.
std::string FormatFloat(std::string_view format, double value, const TFormatSettings& fs) {
  if (format.empty() || !std::isfinite(value)) return FloatToStr(value, fs);
  const std::vector<std::string_view> sections = SplitSections(format);
  auto has = [&](size_t k) { return sections.size() > k && !sections[k].empty(); };
  size_t index = 0;
  if (value < 0 && has(1)) index = 1;
  Pattern p = ParsePattern(sections[index]);
  Rendered r = Render(p, value);
  if (r.zero && has(2)) {
    index = 2;
    p = ParsePattern(sections[index]);
    r = Render(p, 0.0);
  }
  // A negative section supplies its own marks, so the minus is added only with the first section,
  // and not to a value that rounded to zero.
  const bool sign = index == 0 && value < 0 && !r.zero;
  return Emit(sections[index], p, r, sign, fs);
}

bool TryStrToFloat(std::string_view s, double& value) { return TryStrToFloat(s, value, *Current()); }

// Checks the text and rebuilds it in norm with '.' as the decimal point and no plus sign, the form
// std::from_chars reads whatever the locale. Surrounding blanks are allowed; thousand separators
// are not.
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs) {
  const std::string_view t = TrimView(s);
  std::string norm;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') norm.push_back('-');
    ++i;
  }
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) {
    norm.push_back(t[i++]);
    ++digits;
  }
  if (i < t.size() && t[i] == fs.DecimalSeparator) {
    norm.push_back('.');
    ++i;
    while (i < t.size() && IsDigit(t[i])) {
      norm.push_back(t[i++]);
      ++digits;
    }
  }
  // Digits on either side of the separator are enough, so ".5" passes, but a lone sign or
  // separator fails.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm.push_back(t[i++]);
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) {
      norm.push_back(t[i++]);
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  double v = 0;
  const auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  // std::from_chars leaves v unchanged on this error, so the sign of the exponent has to tell the
  // two cases apart: 1e-400 gives 0 and 1e400 fails.
  if (res.ec == std::errc::result_out_of_range) {
    // Too small rounds to zero; too large is no value.
    const size_t e = norm.find('e');
    if (e != std::string::npos && norm.find('-', e) != std::string::npos) {
      value = 0;
      return true;
    }
    return false;
  }
  if (res.ec != std::errc() || res.ptr != norm.data() + norm.size() || !std::isfinite(v)) {
    return false;
  }
  value = v;
  return true;
}

double StrToFloat(std::string_view s) { return StrToFloat(s, *Current()); }

double StrToFloat(std::string_view s, const TFormatSettings& fs) {
  double v = 0;
  if (!TryStrToFloat(s, v, fs)) {
    throw EConvertError("'" + std::string(s) + "' no es un valor de coma flotante válido");
  }
  return v;
}

double StrToFloatDef(std::string_view s, double def) { return StrToFloatDef(s, def, *Current()); }

double StrToFloatDef(std::string_view s, double def, const TFormatSettings& fs) {
  double v = 0;
  return TryStrToFloat(s, v, fs) ? v : def;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, *Current());
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs) {
  std::string out;
  if (format.empty()) {
    AppendFormatted(out, "c", value, fs, 0);
  } else {
    AppendFormatted(out, format, value, fs, 0);
  }
  return out;
}

std::string DateToStr(TDateTime value) { return DateToStr(value, *Current()); }
std::string TimeToStr(TDateTime value) { return TimeToStr(value, *Current()); }
std::string DateTimeToStr(TDateTime value) { return DateTimeToStr(value, *Current()); }

std::string DateToStr(TDateTime value, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, value, fs);
}
std::string TimeToStr(TDateTime value, const TFormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, value, fs);
}
std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs) {
  return FormatDateTime("c", value, fs);
}

// Blanks may surround the date, but anything else after it makes the whole text fail, and value is
// then left as it was.
bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& fs) {
  size_t pos = 0;
  SkipBlanks(s, pos);
  TDateTime d = 0;
  if (!ScanDate(s, pos, fs, d)) return false;
  SkipBlanks(s, pos);
  if (pos != s.size()) return false;
  value = d;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& fs) {
  size_t pos = 0;
  SkipBlanks(s, pos);
  TDateTime t = 0;
  if (!ScanTime(s, pos, fs, t)) return false;
  SkipBlanks(s, pos);
  if (pos != s.size()) return false;
  value = t;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs) {
  size_t pos = 0;
  SkipBlanks(s, pos);
  TDateTime d = 0, t = 0;
  // Without a date at the start the whole text is tried as a time alone, which yields a value on
  // day 0.
  if (!ScanDate(s, pos, fs, d)) return TryStrToTime(s, value, fs);
  const size_t afterDate = pos;
  SkipBlanks(s, pos);
  if (pos != s.size()) {
    // At least one blank must part the date from the time, and whatever follows the date must be a
    // complete time.
    if (pos == afterDate || !ScanTime(s, pos, fs, t)) return false;
    SkipBlanks(s, pos);
    if (pos != s.size()) return false;
  }
  value = Combine(d, t);
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value) {
  return TryStrToDateTime(s, value, *Current());
}

TDateTime StrToDate(std::string_view s) { return StrToDate(s, *Current()); }
TDateTime StrToTime(std::string_view s) { return StrToTime(s, *Current()); }
TDateTime StrToDateTime(std::string_view s) { return StrToDateTime(s, *Current()); }

TDateTime StrToDate(std::string_view s, const TFormatSettings& fs) {
  TDateTime v = 0;
  if (!TryStrToDate(s, v, fs)) throw EConvertError("'" + std::string(s) + "' no es una fecha válida");
  return v;
}

TDateTime StrToTime(std::string_view s, const TFormatSettings& fs) {
  TDateTime v = 0;
  if (!TryStrToTime(s, v, fs)) throw EConvertError("'" + std::string(s) + "' no es una hora válida");
  return v;
}

TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs) {
  TDateTime v = 0;
  if (!TryStrToDateTime(s, v, fs)) {
    throw EConvertError("'" + std::string(s) + "' no es una fecha y hora válida");
  }
  return v;
}

// Reads into a local, so a failed attempt returns def unaltered.
TDateTime StrToDateDef(std::string_view s, TDateTime def) {
  TDateTime v = 0;
  return TryStrToDate(s, v, *Current()) ? v : def;
}

TDateTime StrToDateTimeDef(std::string_view s, TDateTime def) {
  TDateTime v = 0;
  return TryStrToDateTime(s, v, *Current()) ? v : def;
}

}  // namespace qv
