#include "platform/runtime/Variant.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/runtime/Exception.h"
#include "platform/runtime/Format.h"

namespace qv {
namespace {

// Being [[noreturn]], it may end a switch case without a break: control cannot run on into the
// next case.
[[noreturn]] void CannotConvert(VarType from, const char* to) {
  throw EVariantError(std::string("No se puede convertir una variante de tipo (") +
                      Variant::TypeName(from) + ") en el tipo (" + to + ")");
}

const TFormatSettings& PointSettings() {
  static const TFormatSettings fs;  // '.' decimal separator
  return fs;
}

std::string FormatReal(double v) { return FloatToStr(v, PointSettings()); }

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// The trim lets "42 " be read as 42, since the integer readers accept blanks before the digits
// but, as StrToInt's tests show, not after them.
bool ParseInt64(const std::string& s, int64_t& out) { return TryStrToInt64(TrimBlanks(s), out); }

bool ParseReal(const std::string& s, double& out) {
  return TryStrToFloat(s, out, PointSettings());
}

std::string DateText(TDateTime v) { return DateTimeToStr(v); }

}  // namespace

const char* Variant::TypeName(VarType t) {
  switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Bool: return "Boolean";
    case VarType::Int16: return "SmallInt";
    case VarType::Int32: return "Integer";
    case VarType::Int64: return "Int64";
    case VarType::Double: return "Double";
    case VarType::DateTime: return "Date";
    case VarType::String: return "String";
    case VarType::Array: return "Array";
  }
  return "Unknown";
}

std::string Variant::ToString() const {
  switch (type_) {
    case VarType::Empty:
    case VarType::Null: return std::string();
    case VarType::Bool: return int_ ? "True" : "False";
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64: return std::to_string(int_);
    case VarType::Double: return FormatReal(real_);
    case VarType::DateTime: return DateText(real_);
    case VarType::String: return text_;
    case VarType::Array: CannotConvert(type_, "String");
  }
  return std::string();
}

int64_t Variant::ToInt64() const {
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Bool:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64: return int_;
    case VarType::Double:
    case VarType::DateTime: {
      // nearbyint follows the thread's rounding direction; with the default one 2.5 gives 2 and
      // 3.5 gives 4.
      const double r = std::nearbyint(real_);  // banker's rounding, as the library rounds
      // The bounds are -2^63, which fits, and 2^63, which does not, hence >= and <. The test is
      // negated so that a NaN, for which both comparisons are false, raises too; casting such
      // values would be undefined.
      if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) CannotConvert(type_, "Int64");
      return static_cast<int64_t>(r);
    }
    case VarType::String: {
      int64_t v = 0;
      // The integer reading goes first because a double holds only 53 bits: "9007199254740993"
      // read as a real would come back ending in 2. Texts such as "2.5" or "1e3" take the second
      // way and give 2 and 1000.
      if (ParseInt64(text_, v)) return v;
      double d = 0;
      if (ParseReal(text_, d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18) {
        return static_cast<int64_t>(std::nearbyint(d));
      }
      CannotConvert(type_, "Int64");
    }
    case VarType::Null:
    case VarType::Array: CannotConvert(type_, "Int64");
  }
  return 0;
}

// Raises for 2147483648 instead of wrapping round. A text that is no number fails earlier, in
// ToInt64, so its message names "Int64".
int32_t Variant::ToInt() const {
  const int64_t v = ToInt64();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    CannotConvert(type_, "Integer");
  }
  return static_cast<int32_t>(v);
}

double Variant::ToDouble() const {
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Bool:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64: return static_cast<double>(int_);
    case VarType::Double:
    case VarType::DateTime: return real_;
    case VarType::String: {
      double d = 0;
      if (ParseReal(text_, d)) return d;
      CannotConvert(type_, "Double");
    }
    case VarType::Null:
    case VarType::Array: CannotConvert(type_, "Double");
  }
  return 0;
}

bool Variant::ToBool() const {
  if (type_ == VarType::String) {
    std::string u;
    // toupper is undefined for negative values, which a plain char above 127 may have, hence the
    // cast.
    for (char c : text_) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u == "TRUE") return true;
    if (u == "FALSE") return false;
  }
  // Any other text must read as a number: "0" is false, "2.5" is true, "yes" raises.
  return ToDouble() != 0;
}

TDateTime Variant::ToDateTime() const {
  if (type_ == VarType::String) {
    double d = 0;
    // A number is tried before a date text, so "45356" is taken as a day number, 5 March 2024.
    if (ParseReal(text_, d)) return d;
    TDateTime t = 0;
    if (TryStrToDateTime(text_, t)) return t;
    CannotConvert(type_, "Date");
  }
  return ToDouble();
}

void Variant::OutOfRange() { throw EVariantError("Valor entero fuera del rango de una variante"); }

const Variant& Variant::operator[](size_t i) const {
  if (i >= items_.size()) throw EListError("Variant array index out of bounds");
  return items_[i];
}

bool Variant::operator==(const Variant& other) const {
  // Booleans count as numeric here, so True equals 1. Two values without a Double compare through
  // int_, which keeps large 64-bit keys apart that would meet once rounded to a double.
  if (IsNumeric() && other.IsNumeric()) {
    if (type_ != VarType::Double && other.type_ != VarType::Double) return int_ == other.int_;
    return ToDouble() == other.ToDouble();
  }
  // A date-time is not numeric, so it differs from a Double holding the same number.
  if (type_ != other.type_) return false;
  switch (type_) {
    case VarType::Empty:
    case VarType::Null: return true;
    case VarType::DateTime: return real_ == other.real_;
    case VarType::String: return text_ == other.text_;
    // Elements compare through this same operator, so composite keys match even when their
    // integers have different widths.
    case VarType::Array: return items_ == other.items_;
    default: return false;
  }
}

}  // namespace qv
