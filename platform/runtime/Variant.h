// The key variant of the business objects: unassigned, null, integers of the
// widths the database uses, real, date-time, text, boolean, or an array of
// variants (composite keys). An integer's text form is its decimal digits.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/runtime/DateTime.h"

namespace qv {

enum class VarType { Empty, Null, Bool, Int16, Int32, Int64, Double, DateTime, String, Array };

class Variant {
 public:
  Variant() = default;  // unassigned
  Variant(bool v) : type_(VarType::Bool), int_(v ? 1 : 0) {}
  Variant(int16_t v) : type_(VarType::Int16), int_(v) {}
  Variant(int32_t v) : type_(VarType::Int32), int_(v) {}
  Variant(int64_t v) : type_(VarType::Int64), int_(v) {}
  Variant(uint16_t v) : type_(VarType::Int32), int_(v) {}
  // Any other integer type (unsigned, long long, size_t...): 32-bit when the
  // type's values all fit, else 64-bit; an unsigned value above the 64-bit
  // range raises EVariantError.
  template <typename T,
            typename = std::enable_if_t<
                std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> &&
                !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
                !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
                !std::is_same_v<T, int16_t> && !std::is_same_v<T, int32_t> &&
                !std::is_same_v<T, int64_t> && !std::is_same_v<T, uint16_t>>>
  Variant(T v) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
      if (v > static_cast<T>(std::numeric_limits<int64_t>::max())) OutOfRange();
    }
    constexpr bool fits32 = std::is_signed_v<T> ? sizeof(T) <= 4 : sizeof(T) < 4;
    type_ = fits32 ? VarType::Int32 : VarType::Int64;
    int_ = static_cast<int64_t>(v);
  }
  Variant(double v) : type_(VarType::Double), real_(v) {}
  Variant(const char* v) : type_(VarType::String), text_(v ? v : "") {}
  Variant(std::string v) : type_(VarType::String), text_(std::move(v)) {}
  Variant(std::vector<Variant> items) : type_(VarType::Array), items_(std::move(items)) {}

  static Variant Null() {
    Variant v;
    v.type_ = VarType::Null;
    return v;
  }
  static Variant FromDateTime(TDateTime value) {
    Variant v;
    v.type_ = VarType::DateTime;
    v.real_ = value;
    return v;
  }

  VarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == VarType::Empty; }
  bool IsNull() const { return type_ == VarType::Null; }
  // Unassigned or null: no value at all.
  bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
  bool IsArray() const { return type_ == VarType::Array; }
  bool IsInteger() const {
    return type_ == VarType::Int16 || type_ == VarType::Int32 || type_ == VarType::Int64;
  }
  bool IsNumeric() const { return IsInteger() || type_ == VarType::Double || type_ == VarType::Bool; }
  bool IsString() const { return type_ == VarType::String; }

  // Conversions as the class library makes them. Unassigned converts to 0 or
  // an empty text; null converts to an empty text but raises EVariantError
  // when a number is asked for; a text converts to a number only when it
  // reads as one (with '.' as decimal separator), and to a date-time when it
  // reads as a number or as a date text ("dd/mm/yyyy[ hh:nn[:ss]]").
  // A real's text is FloatToStr's with '.'; a date-time's is DateTimeToStr's;
  // a boolean's "True" or "False".
  std::string ToString() const;
  int32_t ToInt() const;
  int64_t ToInt64() const;
  double ToDouble() const;
  bool ToBool() const;
  TDateTime ToDateTime() const;

  // Elements of an array variant (empty for any other kind).
  const std::vector<Variant>& Items() const { return items_; }
  size_t Count() const { return items_.size(); }
  const Variant& operator[](size_t i) const;

  // Same kind of value and the same value; integers of different widths
  // compare by value, as do an integer and a real.
  bool operator==(const Variant& other) const;
  bool operator!=(const Variant& other) const { return !(*this == other); }

  // Name of the type, for error texts ("Integer", "String"...).
  static const char* TypeName(VarType t);

 private:
  [[noreturn]] static void OutOfRange();
  VarType type_ = VarType::Empty;
  int64_t int_ = 0;
  double real_ = 0;
  std::string text_;
  std::vector<Variant> items_;
};

}  // namespace qv
