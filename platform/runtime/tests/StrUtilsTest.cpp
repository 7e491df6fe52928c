/*
 * Checks the string helpers against fixed inputs: trimming, case folding, replacing, searching,
 * cutting, splitting, hex, quoting and folding a text to one line. The tests call free functions
 * and share no state, so they can run in any order. The thread through them is the difference
 * between helpers that work on bytes or ASCII letters and those that understand UTF-8, since the
 * same Spanish text gives different results in each. Positions count from 1, and out-of-range
 * arguments give a clipped or empty result, not an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/StrUtils.h"

namespace qv {
namespace {

TEST(StrUtilsTest, TrimRemovesBlanksAndControlCharacters) {
  // The blank after \x01 also ends the hex escape; without it the letters a and b would be read as
  // more hex digits.
  const std::string s = " \t\r\n\x01 ab c \x1f\n";
  EXPECT_EQ(Trim(s), "ab c");
  EXPECT_EQ(TrimLeft(s), "ab c \x1f\n");
  EXPECT_EQ(TrimRight(s), " \t\r\n\x01 ab c");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim("ñ "), "ñ");  // UTF-8 bytes are above the blank
}

TEST(StrUtilsTest, CaseFolding) {
  // UpperCase and LowerCase change ASCII letters only, so the ñ keeps its case here, while the
  // Ansi pair below folds it.
  EXPECT_EQ(UpperCase("abc ñ"), "ABC ñ");
  EXPECT_EQ(LowerCase("ABC Ñ"), "abc Ñ");
  // The signs ÷ and × sit among the accented letters, exactly a case distance apart, and must not
  // turn into each other. The capital of ÿ lies outside the Latin-1 block, and ß has no one-letter
  // capital there, so it stays.
  EXPECT_EQ(AnsiUpperCase("lote7 áéíóú üñç àèç ÿ ß ÷"), "LOTE7 ÁÉÍÓÚ ÜÑÇ ÀÈÇ Ÿ ß ÷");
  EXPECT_EQ(AnsiLowerCase("LOTE7 ÁÉÍÓÚ ÜÑÇ Ÿ ×"), "lote7 áéíóú üñç ÿ ×");
  EXPECT_EQ(AnsiUpperCase("€ 中"), "€ 中");  // other scripts pass through
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Ñu", "ñu"));
  EXPECT_TRUE(AnsiSameText("Ñandú", "ñANDÚ"));
  EXPECT_FALSE(AnsiSameText("abc", "abcd"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  // CompareStr respects case, and 'a' (97) sorts after 'A' (65).
  EXPECT_GT(CompareStr("abc", "ABC"), 0);
  EXPECT_EQ(AnsiCompareText("Árbol", "árbol"), 0);
  EXPECT_TRUE(SameStr("a", "a"));
}

TEST(StrUtilsTest, StringReplace) {
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    ReplaceFlags flags;
    const char* expected;
  };
  // The first flag replaces every match instead of the first one; the second ignores case,
  // accented letters included. The scan goes on after the replaced part, so "aaa" becomes "b" plus
  // the left-over "a". An empty search text changes nothing.
  const Case cases[] = {
      {"a-b-c", "-", "+", {true, false}, "a+b+c"},
      {"a-b-c", "-", "+", {false, false}, "a+b-c"},
      {"Año año AÑO", "año", "x", {true, true}, "x x x"},
      {"Año año AÑO", "año", "x", {true, false}, "Año x AÑO"},
      {"aaa", "aa", "b", {true, false}, "ba"},
      {"abc", "", "x", {true, false}, "abc"},
      {"<MIN>:<min>", "<MIN>", "07", {true, false}, "07:<min>"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s;
}

TEST(StrUtilsTest, PositionsAndParts) {
  // A result of 0 means not found, which also covers an empty search text and a start beyond the
  // end. The returned position counts from the start of the text, not from the offset: searching
  // from 3 finds the second b at 4.
  EXPECT_EQ(Pos("b", "abcb"), 2u);
  EXPECT_EQ(Pos("b", "abcb", 3), 4u);
  EXPECT_EQ(Pos("x", "abc"), 0u);
  EXPECT_EQ(Pos("", "abc"), 0u);
  EXPECT_EQ(Pos("a", "abc", 9), 0u);
  struct CopyCase {
    int64_t index, count;
    const char* expected;
  };
  // An index below 1 is taken as 1 without shortening the count, so -5 with 3 still gives "hel". A
  // count that runs past the end is clipped.
  const CopyCase copies[] = {{1, 2, "he"}, {0, 2, "he"}, {-5, 3, "hel"}, {4, 10, "lo"},
                             {6, 1, ""},   {2, -1, ""},  {2, 0, ""},     {5, 1, "o"}};
  for (const CopyCase& c : copies) EXPECT_EQ(Copy("hello", c.index, c.count), c.expected);
  EXPECT_EQ(LeftStr("hello", 3), "hel");
  EXPECT_EQ(LeftStr("hi", 9), "hi");
  EXPECT_EQ(RightStr("hello", 3), "llo");
  EXPECT_EQ(RightStr("hi", 9), "hi");
  EXPECT_EQ(RightStr("hi", -1), "");
  // The 3 is a start position, not a length; it matches RightStr above only because the word has
  // five letters.
  EXPECT_EQ(StrRestOf("hello", 3), "llo");
  // The cut is at the first separator, and a text without one comes back whole.
  EXPECT_EQ(StrBefore("-", "12-Pagado-ya"), "12");
  EXPECT_EQ(StrBefore("-", "12"), "12");
  EXPECT_EQ(StrBefore("@", "ana@example.com"), "ana");
}

TEST(StrUtilsTest, PrefixesAndContainment) {
  EXPECT_TRUE(StartsText("http", "HTTPS://x"));
  // The first argument is the prefix, here longer than the text, which must give false and not a
  // read past the end.
  EXPECT_FALSE(StartsText("https://x/long", "https"));
  EXPECT_TRUE(EndsText(".JPG", "foto.jpg"));
  EXPECT_FALSE(EndsStr(".JPG", "foto.jpg"));
  EXPECT_TRUE(StartsStr("ab", "abc"));
  EXPECT_TRUE(ContainsText("Validando Materia Prima Parte", "MATERIA PRIMA"));
  EXPECT_FALSE(ContainsStr("anticipo", "Anticipo"));
  EXPECT_TRUE(ContainsStr("un anticipo", "anticipo"));
}

TEST(StrUtilsTest, SplitHexAndQuoting) {
  // Each character of the second argument separates on its own, and the number of parts is one
  // more than the number of separators: three here, so four parts. An empty text therefore gives
  // one empty part, not none.
  EXPECT_EQ(SplitString("a,,b;c", ",;"), (std::vector<std::string>{"a", "", "b", "c"}));
  EXPECT_EQ(SplitString("", ","), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitString("a,", ","), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x0C0A04B0, 8), "0C0A04B0");
  EXPECT_EQ(IntToHex(0, 0), "0");
  // The width is a minimum, never a cut, and a negative number is written as its 64-bit two's
  // complement, 16 digits.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(AnsiDequotedStr("\"a\"\"b\"", '"'), "a\"b");
  EXPECT_EQ(AnsiDequotedStr("plain", '"'), "plain");
  // Without a closing quote the text counts as unquoted and comes back unchanged, opening quote
  // included.
  EXPECT_EQ(AnsiDequotedStr("\"open", '"'), "\"open");
}

// Cuts by character: Spanish texts hold two-byte letters, and a cut that
// splits one is no UTF-8 (the database refuses it as a malformed string).
TEST(StrUtilsTest, Utf8CutsCountCharactersAndNeverSplitOne) {
  struct Caso {
    std::string texto;
    int64_t indice, cuenta;
    std::string copia;
  };
  const std::vector<Caso> casos = {
      {"Año", 1, 2, "Añ"},
      {"Año", 2, 1, "ñ"},
      {"Año", 3, 5, "o"},
      {"Año", 4, 1, ""},
      {"Año", 0, 1, "A"},
      {"Año", 1, 0, ""},
      {"€uro", 1, 1, "€"},
      {"", 1, 3, ""},
      {"ab", 1, 10, "ab"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Utf8Copy(c.texto, c.indice, c.cuenta), c.copia) << c.texto << " " << c.indice;
  }
  EXPECT_EQ(Utf8Length("Año €"), 5u);
  EXPECT_EQ(Utf8Length(""), 0u);
  // 59 ASCII letters and an "ñ" across byte 60: the byte cut splits it.
  const std::string nombre = std::string(59, 'a') + "ñandú";
  // The 60 bytes are the 59 letters and the first half of the ñ. Utf8LeftStr keeps 60 characters,
  // which here take 61 bytes, so its limit does not bound the size in bytes.
  EXPECT_EQ(LeftStr(nombre, 60).size(), 60u);
  EXPECT_EQ(Utf8LeftStr(nombre, 60), std::string(59, 'a') + "ñ");
  EXPECT_EQ(Utf8Length(Utf8LeftStr(nombre, 60)), 60u);
  EXPECT_EQ(Utf8LeftStr("áéíóú", 60), "áéíóú");
}

TEST(StrUtilsTest, Utf8LeftBytesEndsOnACharacterBoundary) {
  // Here the limit is in bytes, and a character that does not fit whole is dropped: "a€" takes 1 +
  // 3 bytes, so a limit of 3 leaves only "a".
  EXPECT_EQ(Utf8LeftBytes("abc", 5), "abc");
  EXPECT_EQ(Utf8LeftBytes("abñ", 3), "ab");   // ñ is bytes 3 and 4
  EXPECT_EQ(Utf8LeftBytes("abñ", 4), "abñ");
  EXPECT_EQ(Utf8LeftBytes("a€", 3), "a");     // € takes 3 bytes
  EXPECT_EQ(Utf8LeftBytes("€", 0), "");
}

// A Firebird error or a shop's page quoted in a record: one line, its
// letters (UTF-8 among them) untouched.
TEST(StrUtilsTest, TextoEnUnaLineaKeepsARecordOnOneLine) {
  // A run of blanks and control characters, \x7f included, becomes one blank, and the ends are
  // trimmed. The "b" stands in a literal of its own so that it is not read as part of the hex
  // escape.
  const struct {
    const char* in;
    const char* out;
  } casos[] = {
      {"", ""},
      {"  \r\n\t", ""},
      {"Unable to complete network request to host \"x\".\n-Failed to establish a connection.",
       "Unable to complete network request to host \"x\". -Failed to establish a connection."},
      {"<html>\r\n  <body>502</body>\r\n</html>\r\n", "<html> <body>502</body> </html>"},
      {"a\x7f\x01" "b", "a b"},
      {"  conexión   perdida ", "conexión perdida"},
  };
  for (const auto& c : casos) EXPECT_EQ(TextoEnUnaLinea(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qv
