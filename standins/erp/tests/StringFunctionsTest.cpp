// STRLEN and SUBSTR as the ERP database declares them, with the results of
// the classic external function library.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "standins/erp/testing/ErpTestDb.h"

namespace {

struct SubstrCase {
  std::optional<std::string> text;
  std::optional<int16_t> from;
  std::optional<int16_t> to;
  std::string expected;
};

class StringFunctionsTest : public ::testing::Test {
 protected:
  qv::testing::ErpTestDb db_;
};

TEST_F(StringFunctionsTest, StrlenCountsCharacters) {
  struct Case {
    std::optional<std::string> text;
    int expected;
  };
  const std::vector<Case> cases = {
      {std::string("ART0007"), 7}, {std::string(""), 0}, {std::nullopt, 0},
      {std::string("  a  "), 5},   {std::string("ñandú"), 5}, {std::string(300, 'x'), 300},
  };
  auto q = db_.NewQuery();
  q->SQL().Add("SELECT STRLEN(:S) AS N FROM RDB$DATABASE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("<null>"));
    q->Close();
    if (c.text) {
      q->ParamByName("S").SetString(*c.text);
    } else {
      q->ParamByName("S").SetNull();
    }
    q->Open();
    EXPECT_FALSE(q->FieldByName("N").IsNull());
    EXPECT_EQ(q->FieldByName("N").AsInteger(), c.expected);
  }
}

TEST_F(StringFunctionsTest, SubstrTakesFirstToLastPosition) {
  const std::vector<SubstrCase> cases = {
      {std::string("ART0007"), 4, 7, "0007"},   // from position 4 to position 7
      {std::string("ART0007"), 4, 4, "0"},      // the second number is a position, not a count
      {std::string("ART0007"), 1, 3, "ART"},
      {std::string("ART0007"), 5, 100, "007"},  // the end is cut at the text's end
      {std::string("ART0007"), 7, 7, "7"},
      {std::string("ART0007"), 8, 9, ""},       // starts past the end
      {std::string("ART0007"), 5, 4, ""},       // first above last
      {std::string("ART0007"), 0, 3, ""},       // positions count from 1
      {std::string("ART0007"), 2, 0, ""},
      {std::string("ART0007"), -1, 3, ""},
      {std::string(""), 1, 1, ""},
      {std::nullopt, 1, 3, ""},                 // a NULL text reads as empty
      {std::string("ABC"), std::nullopt, 2, ""},
      {std::string("ñandú"), 2, 4, "and"},      // characters, not bytes
      {std::string(" AB "), 1, 4, " AB "},      // blanks are kept
  };
  auto q = db_.NewQuery();
  q->SQL().Add("SELECT SUBSTR(:S, :M, :N) AS R FROM RDB$DATABASE");
  for (const SubstrCase& c : cases) {
    SCOPED_TRACE(c.text.value_or("<null>") + " " + (c.from ? std::to_string(*c.from) : "<null>") + " " +
                 (c.to ? std::to_string(*c.to) : "<null>"));
    q->Close();
    if (c.text) {
      q->ParamByName("S").SetString(*c.text);
    } else {
      q->ParamByName("S").SetNull();
    }
    if (c.from) {
      q->ParamByName("M").SetSmallInt(*c.from);
    } else {
      q->ParamByName("M").SetNull();
    }
    if (c.to) {
      q->ParamByName("N").SetSmallInt(*c.to);
    } else {
      q->ParamByName("N").SetNull();
    }
    q->Open();
    EXPECT_FALSE(q->FieldByName("R").IsNull());
    EXPECT_EQ(q->FieldByName("R").AsString(), c.expected);
  }
}

// The next-free-code scan of the business objects filters codes with both
// functions on trimmed key columns; the statement must run as written there.
TEST_F(StringFunctionsTest, PrefixedCodeScanSelectsCodesOfThePrefix) {
  for (const char* code : {"ART0001", "ART0002", "ART0004", "ART01", "ARTX001", "BRT0003", " ART0003"}) {
    db_.Exec(std::string("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('") + code + "', 'x')");
  }
  auto q = db_.NewQuery();
  q->SQL().Add(
      "SELECT TRIM(ARTICULO_) AS ARTICULO_ FROM ARTICULO WHERE TRIM(ARTICULO_) LIKE :CODPREFIXLIKE AND "
      "STRLEN(TRIM(ARTICULO_))=:LENCOD AND SUBSTR(TRIM(ARTICULO_),:START,:COUNT) SIMILAR TO '[0-9]*' AND "
      "TRIM(ARTICULO_)>:CODPREFIX ORDER BY 1 ASC");
  q->ParamByName("CODPREFIXLIKE").SetString("ART%");
  q->ParamByName("LENCOD").SetInteger(7);
  q->ParamByName("START").SetInteger(4);
  q->ParamByName("COUNT").SetInteger(4);
  q->ParamByName("CODPREFIX").SetString("ART");
  q->Open();
  std::vector<std::string> codes;
  for (; !q->Eof(); q->Next()) codes.push_back(q->FieldByName("ARTICULO_").AsString());
  EXPECT_EQ(codes, (std::vector<std::string>{"ART0001", "ART0002", "ART0003", "ART0004"}));
}

}  // namespace
