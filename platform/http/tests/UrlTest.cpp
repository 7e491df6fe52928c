/*
 * Table tests for two URL helpers: percent-encoding of a value byte by byte, and the test that a
 * text is a plain decimal id.
 */
#include <gtest/gtest.h>

#include "platform/http/Url.h"

namespace qv::http {
namespace {

TEST(UrlEncodeTest, KeepsUnreservedAndEncodesEverythingElse) {
  struct Case {
    std::string value;
    std::string encoded;
  };
  // The letter ñ is two bytes in UTF-8, hence %C3%B1. The explicit length 3 keeps the leading zero
  // byte in the string.
  const std::vector<Case> cases = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"[1,5]|&=?#/%+", "%5B1%2C5%5D%7C%26%3D%3F%23%2F%25%2B"},
      {"camiseta ñ", "camiseta%20%C3%B1"},
      {std::string("\0\r\n", 3), "%00%0D%0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.value), c.encoded) << c.value;
}

TEST(IsDecimalIdTest, AcceptsPlainDigitsOnly) {
  struct Case {
    std::string text;
    bool id;
  };
  // Eighteen nines still fit a signed 64-bit integer, nineteen do not.
  const std::vector<Case> cases = {
      {"1", true},        {"0", true},           {"50000000", true},
      {"007", true},      {std::string(18, '9'), true},
      {"", false},        {std::string(19, '9'), false},
      {"-1", false},      {"+1", false},         {" 1", false},
      {"1 ", false},      {"1.0", false},        {"12a", false},
      {"1/../2", false},  {"1?ws_key=x", false}, {"١", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDecimalId(c.text), c.id) << "'" << c.text << "'";
}

}  // namespace
}  // namespace qv::http
