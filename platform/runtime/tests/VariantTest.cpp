/*
 * Checks Variant, a value that carries its own type: which type each C++ argument becomes, how it
 * reads as text, number, boolean or date, and how two values compare. Conversions go through the
 * To... methods and raise EVariantError when the content does not fit. Empty and Null are kept
 * apart throughout: both give an empty text, but Empty converts to 0 where Null raises, and they
 * are not equal. Arrays hold further Variants and serve as composite keys.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Variant.h"

namespace qv {
namespace {

TEST(VariantTest, KindsAndTextForms) {
  struct Case {
    Variant value;
    VarType type;
    std::string text;
  };
  // Unsigned values go to a signed type wide enough for them: 65535 to Int32, 4000000000 to Int64.
  // The integer 9007199254740993 is 2^53 + 1, which would lose its last digit on the way through a
  // double. The sum 0.1 + 0.2 shows that the text is rounded and not the shortest exact form. A
  // date at midnight is written without a time.
  const std::vector<Case> cases = {
      {Variant(), VarType::Empty, ""},
      {Variant::Null(), VarType::Null, ""},
      {Variant(int16_t{-5}), VarType::Int16, "-5"},
      {Variant(int32_t{123456}), VarType::Int32, "123456"},
      {Variant(int64_t{9007199254740993}), VarType::Int64, "9007199254740993"},
      {Variant(uint16_t{65535}), VarType::Int32, "65535"},
      {Variant(4000000000u), VarType::Int64, "4000000000"},
      {Variant(static_cast<long long>(-7)), VarType::Int64, "-7"},
      {Variant(size_t{12}), VarType::Int64, "12"},
      {Variant(2.5), VarType::Double, "2.5"},
      {Variant(0.1 + 0.2), VarType::Double, "0.3"},
      {Variant(1e20), VarType::Double, "1E20"},
      {Variant(-0.00001), VarType::Double, "-1E-5"},
      {Variant(true), VarType::Bool, "True"},
      {Variant(false), VarType::Bool, "False"},
      {Variant("abc"), VarType::String, "abc"},
      {Variant(std::string("ñandú")), VarType::String, "ñandú"},
      {Variant::FromDateTime(EncodeDate(2024, 3, 5)), VarType::DateTime, "05/03/2024"},
      {Variant::FromDateTime(EncodeDateTime(2024, 3, 5, 14, 7, 9)), VarType::DateTime,
       "05/03/2024 14:07:09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value.Type(), c.type);
    EXPECT_EQ(c.value.ToString(), c.text);
  }
  // 2^63 is one more than the largest int64_t, so it is refused instead of turning negative.
  EXPECT_THROW(Variant(uint64_t{1} << 63), EVariantError);
}

TEST(VariantTest, NumericConversions) {
  EXPECT_EQ(Variant("42").ToInt(), 42);
  EXPECT_EQ(Variant(" 42 ").ToInt(), 42);
  EXPECT_EQ(Variant("-9000000000").ToInt64(), -9000000000LL);
  EXPECT_EQ(Variant("2.5").ToDouble(), 2.5);
  EXPECT_EQ(Variant(int16_t{7}).ToDouble(), 7.0);
  EXPECT_EQ(Variant().ToInt(), 0);
  EXPECT_EQ(Variant().ToDouble(), 0.0);
  // Reals become integers with the library's rounding (halves to even).
  EXPECT_EQ(Variant(2.5).ToInt(), 2);
  EXPECT_EQ(Variant(3.5).ToInt(), 4);
  // A text with decimals is read as a real and then rounded, not cut at the point.
  EXPECT_EQ(Variant("2.7").ToInt(), 3);
  EXPECT_TRUE(Variant("TRUE").ToBool());
  EXPECT_FALSE(Variant("false").ToBool());
  EXPECT_TRUE(Variant("2").ToBool());
  EXPECT_FALSE(Variant(int32_t{0}).ToBool());

  // "3000000000" is a valid number but exceeds the 32-bit maximum of 2147483647; ToInt64 takes it
  // below. The comma in "1,5" is not a decimal separator here.
  const Variant failing[] = {Variant("abc"), Variant("1,5"), Variant::Null(),
                             Variant(std::vector<Variant>{Variant(int32_t{1})}),
                             Variant("3000000000")};
  for (const Variant& v : failing) EXPECT_THROW(v.ToInt(), EVariantError) << Variant::TypeName(v.Type());
  EXPECT_EQ(Variant("3000000000").ToInt64(), 3000000000LL);
  EXPECT_THROW(Variant("x").ToBool(), EVariantError);
  EXPECT_THROW(Variant(std::vector<Variant>{}).ToString(), EVariantError);
}

TEST(VariantTest, DateTimeConversions) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 10, 30, 0);
  EXPECT_EQ(Variant::FromDateTime(t).ToDateTime(), t);
  // The time of day is a fraction of a day, so the parsed value is compared with a small
  // tolerance.
  EXPECT_DOUBLE_EQ(Variant("05/03/2024 10:30").ToDateTime(), t);
  // A text that is a plain number is taken as the date value itself, the same as the integer
  // below.
  EXPECT_EQ(Variant("45356").ToDateTime(), 45356);
  EXPECT_EQ(Variant(int32_t{45356}).ToDateTime(), 45356);
  EXPECT_THROW(Variant("mañana").ToDateTime(), EVariantError);
}

TEST(VariantTest, EqualityComparesValuesAcrossIntegerWidths) {
  EXPECT_EQ(Variant(int16_t{5}), Variant(int64_t{5}));
  EXPECT_EQ(Variant(int32_t{2}), Variant(2.0));
  EXPECT_NE(Variant(int32_t{2}), Variant(2.5));
  // Comparison does not convert between text and number, although ToInt would read "5" as 5.
  EXPECT_NE(Variant("5"), Variant(int32_t{5}));
  EXPECT_EQ(Variant::Null(), Variant::Null());
  EXPECT_NE(Variant(), Variant::Null());
  EXPECT_EQ(Variant("a"), Variant(std::string("a")));
  EXPECT_NE(Variant("a"), Variant("A"));
  const Variant key1(std::vector<Variant>{Variant(int32_t{1}), Variant("A")});
  const Variant key2(std::vector<Variant>{Variant(int64_t{1}), Variant("A")});
  const Variant key3(std::vector<Variant>{Variant(int32_t{1}), Variant("B")});
  // Arrays are compared item by item with the same rules, so a key matches even if one side holds
  // its number in a wider integer type.
  EXPECT_EQ(key1, key2);
  EXPECT_NE(key1, key3);
}

TEST(VariantTest, ArraysHoldCompositeKeys) {
  const Variant key(std::vector<Variant>{Variant(int32_t{3}), Variant("0001"), Variant::Null()});
  EXPECT_TRUE(key.IsArray());
  // An ASSERT, because the lines below index the items.
  ASSERT_EQ(key.Count(), 3u);
  EXPECT_EQ(key[0].ToInt(), 3);
  EXPECT_EQ(key[1].ToString(), "0001");
  EXPECT_TRUE(key[2].IsNull());
  EXPECT_THROW(key[3], EListError);
  // Asking a single value for its items gives an empty list instead of raising.
  EXPECT_TRUE(Variant(int32_t{1}).Items().empty());
  EXPECT_TRUE(Variant().IsEmptyOrNull());
  EXPECT_TRUE(Variant::Null().IsEmptyOrNull());
  // An empty text is still a value, so it counts as neither Empty nor Null.
  EXPECT_FALSE(Variant("").IsEmptyOrNull());
}

}  // namespace
}  // namespace qv
