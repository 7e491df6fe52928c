// Text helpers of the class library the business objects were written
// against, over UTF-8 std::string. Positions are 1-based where the library's
// are (Pos, Copy); lengths and positions count bytes.
//
// Case: UpperCase/LowerCase/SameText/CompareText fold ASCII letters only;
// the Ansi... forms also fold the Latin-1 letters of Western European texts
// (áéíóúüñç... and their capitals), written as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Blanks and control characters (every byte <= ' ') removed at the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Case-insensitive (ASCII) and case-sensitive comparisons; the Compare forms
// return <0, 0 or >0.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
bool SameStr(std::string_view a, std::string_view b);
// Case-insensitive with the Latin-1 letters folded as well.
bool AnsiSameText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);

struct ReplaceFlags {
  bool all = true;         // every occurrence (false: the first only)
  bool ignoreCase = false; // ASCII and Latin-1 letters
};
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          ReplaceFlags flags = {});

// 1-based position of sub in s at or after offset, 0 when absent (also for an
// empty sub).
size_t Pos(std::string_view sub, std::string_view s, size_t offset = 1);
// count bytes from the 1-based index; an index below 1 counts as 1, ranges
// past the end are clamped.
std::string Copy(std::string_view s, int64_t index, int64_t count);
std::string LeftStr(std::string_view s, int64_t count);
std::string RightStr(std::string_view s, int64_t count);
// Character forms of the cuts, for texts whose widths are given in
// characters (database columns, shop fields, fixed-width records): counts and
// 1-based positions are UTF-8 characters and a cut never splits one. A byte
// that cannot start a character (a stray continuation byte) stays with the
// character before it.
size_t Utf8Length(std::string_view s);
std::string Utf8Copy(std::string_view s, int64_t index, int64_t count);
std::string Utf8LeftStr(std::string_view s, int64_t count);
// The longest start of s of at most maxBytes bytes that ends on a character
// boundary (for byte-sized fields).
std::string Utf8LeftBytes(std::string_view s, size_t maxBytes);
// The text from the 1-based index to the end.
std::string StrRestOf(std::string_view s, int64_t index);
// The part of s before the first occurrence of sub (all of s when absent).
std::string StrBefore(std::string_view sub, std::string_view s);

bool StartsText(std::string_view prefix, std::string_view s);  // case-insensitive
bool EndsText(std::string_view suffix, std::string_view s);
bool StartsStr(std::string_view prefix, std::string_view s);   // case-sensitive
bool EndsStr(std::string_view suffix, std::string_view s);
bool ContainsText(std::string_view s, std::string_view sub);
bool ContainsStr(std::string_view s, std::string_view sub);

// Splits at every byte found in delimiters; empty parts are kept, so "a,,b"
// gives three parts and "" gives one empty part.
std::vector<std::string> SplitString(std::string_view s, std::string_view delimiters);

// Upper-case hexadecimal, zero-padded to at least digits characters; a
// negative value is written as its two's complement.
std::string IntToHex(int64_t value, int digits);

// The text in single quotes with inner quotes doubled, for messages and
// display. Never use it to put a value into SQL: values go as parameters.
std::string QuotedStr(std::string_view s);
std::string AnsiQuotedStr(std::string_view s, char quote);
// The reverse of AnsiQuotedStr: when s starts with quote, the text up to the
// closing quote with doubled quotes made single; otherwise s unchanged.
std::string AnsiDequotedStr(std::string_view s, char quote);

// A text for one log record: control characters (the line breaks of a page
// an error quotes among them) become blanks, runs of blanks one, and none
// is left at the end.
std::string TextoEnUnaLinea(std::string_view texto);

}  // namespace qv
