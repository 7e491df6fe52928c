/*
 * Trims, compares, searches, slices, splits and quotes text held as bytes, with no state kept
 * between calls and no use of the locale. Case-blind functions come in two strengths: one folds
 * ASCII letters only, the other also folds the accented Latin-1 letters in UTF-8 through
 * FoldLatin, which never changes a text's byte length. Searching and slicing count from 1 and in
 * bytes, with 0 for "not found"; the Utf8 functions count characters by stepping over continuation
 * bytes instead. Several functions are thin layers over Pos, Copy or the folding, so a change to
 * one of those reaches them too.
 */
#include "platform/runtime/StrUtils.h"

#include <algorithm>

namespace qv {
namespace {

// The cast matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for
// blanks. Control characters, NUL included, count as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Latin-1 letters in UTF-8 are two bytes: C3 80..C3 BF for U+00C0..U+00FF,
// small letters 0x20 above their capitals (× and ÷ excepted); ÿ's capital
// Ÿ is U+0178 (C5 B8). Every mapping keeps the byte length.
std::string FoldLatin(std::string_view s, bool upper) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      out[i] = upper ? AsciiUpper(out[i]) : AsciiLower(out[i]);
      continue;
    }
    // A lead byte that ends the text has no second byte to look at and stays as it is.
    if (i + 1 >= out.size()) break;
    const unsigned char n = static_cast<unsigned char>(out[i + 1]);
    if (c == 0xC3) {
      // For example ñ (C3 B1) becomes Ñ (C3 91). ß (C3 9F) lies outside both ranges, so neither
      // direction changes it.
      if (upper && n >= 0xA0 && n <= 0xBE && n != 0xB7) {
        out[i + 1] = static_cast<char>(n - 0x20);
      } else if (upper && n == 0xBF) {
        out[i] = static_cast<char>(0xC5);
        out[i + 1] = static_cast<char>(0xB8);
      } else if (!upper && n >= 0x80 && n <= 0x9E && n != 0x97) {
        out[i + 1] = static_cast<char>(n + 0x20);
      }
      // Steps over the second byte. After other lead bytes the loop moves one byte at a time,
      // which is harmless because a continuation byte (80..BF) can be neither C3 nor C5.
      ++i;
    } else if (c == 0xC5 && n == 0xB8 && !upper) {
      out[i] = static_cast<char>(0xC3);
      out[i + 1] = static_cast<char>(0xBF);
      ++i;
    }
  }
  return out;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Bytes compare as unsigned, so valid UTF-8 sorts by code point, not by a language's alphabet: "Z"
// comes before "Ñ".
int CompareBytes(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }

}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AnsiUpperCase(std::string_view s) { return FoldLatin(s, true); }
std::string AnsiLowerCase(std::string_view s) { return FoldLatin(s, false); }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Folding to capitals decides where the signs between the two cases sort: '_' (5F) comes after 'B'
// (42), so "a_" is greater than "ab".
int CompareText(std::string_view a, std::string_view b) {
  return CompareBytes(UpperCase(a), UpperCase(b));
}

int CompareStr(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
bool SameStr(std::string_view a, std::string_view b) { return a == b; }

// Folding keeps the length, so texts of different sizes cannot match and are turned down before
// any copy is made.
bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  return CompareBytes(AnsiUpperCase(a), AnsiUpperCase(b));
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          ReplaceFlags flags) {
  if (from.empty()) return std::string(s);
  // Folding keeps byte lengths, so positions found in the folded copies are
  // positions in the original.
  const std::string hayFolded = flags.ignoreCase ? AnsiUpperCase(s) : std::string();
  const std::string needleFolded = flags.ignoreCase ? AnsiUpperCase(from) : std::string();
  // These views point into the folded copies above, which must live as long as the loop. The
  // output is cut from s, so untouched text keeps its case.
  const std::string_view hay = flags.ignoreCase ? std::string_view(hayFolded) : s;
  const std::string_view needle = flags.ignoreCase ? std::string_view(needleFolded) : from;
  std::string out;
  size_t start = 0;
  while (start <= s.size()) {
    const size_t p = hay.find(needle, start);
    if (p == std::string_view::npos) break;
    out.append(s.substr(start, p - start));
    out.append(to);
    // The search goes on after the match in the source, so inserted text is never searched again
    // and matches don't overlap: "aa" to "b" in "aaa" gives "ba".
    start = p + from.size();
    if (!flags.all) break;
  }
  if (start < s.size()) out.append(s.substr(start));
  return out;
}

// Both offset and result count from 1: "b" in "abc" is found at index 1 and returned as 2. An
// empty sub or an offset outside the text gives 0.
size_t Pos(std::string_view sub, std::string_view s, size_t offset) {
  if (sub.empty() || offset < 1 || offset > s.size()) return 0;
  const size_t p = s.find(sub, offset - 1);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string Copy(std::string_view s, int64_t index, int64_t count) {
  // Raising the index leaves count alone: Copy("abc", -1, 2) is "ab".
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<int64_t>(s.size())) return std::string();
  const size_t from = static_cast<size_t>(index - 1);
  // Limiting count to what is left, rather than adding it to from, keeps a huge count from
  // overflowing.
  const size_t n = std::min<size_t>(static_cast<size_t>(count), s.size() - from);
  return std::string(s.substr(from, n));
}

std::string LeftStr(std::string_view s, int64_t count) { return Copy(s, 1, count); }

namespace {

bool Continuacion(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the start of the character after the first `chars`
// characters (s.size() when s has no more).
size_t Utf8Offset(std::string_view s, int64_t chars) {
  size_t pos = 0;
  for (int64_t n = 0; pos < s.size() && n < chars; ++n) {
    // At least one byte is taken per character, so a stray continuation byte at the start counts
    // as one, as in Utf8Length.
    ++pos;
    while (pos < s.size() && Continuacion(s[pos])) ++pos;
  }
  return pos;
}

}  // namespace

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 0 || !Continuacion(s[i])) ++n;
  }
  return n;
}

std::string Utf8Copy(std::string_view s, int64_t index, int64_t count) {
  if (index < 1) index = 1;
  if (count <= 0) return std::string();
  // With "año" (61 C3 B1 6F), index 2 and count 1, from is 1 and the second call measures 2 bytes
  // of the rest, giving "ñ".
  const size_t from = Utf8Offset(s, index - 1);
  const std::string_view rest = s.substr(from);
  return std::string(rest.substr(0, Utf8Offset(rest, count)));
}

std::string Utf8LeftStr(std::string_view s, int64_t count) { return Utf8Copy(s, 1, count); }

std::string Utf8LeftBytes(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return std::string(s);
  // s[end] is the first byte left out, and exists because s is longer than maxBytes. While it is a
  // continuation byte the cut would split a character, so it moves back: "año" at 2 bytes gives
  // "a".
  size_t end = maxBytes;
  while (end > 0 && Continuacion(s[end])) --end;
  return std::string(s.substr(0, end));
}

std::string RightStr(std::string_view s, int64_t count) {
  if (count <= 0) return std::string();
  const size_t n = std::min<size_t>(static_cast<size_t>(count), s.size());
  return std::string(s.substr(s.size() - n));
}

std::string StrRestOf(std::string_view s, int64_t index) {
  return Copy(s, index, static_cast<int64_t>(s.size()));
}

// Without sub in s, or with an empty sub, the whole of s comes back.
std::string StrBefore(std::string_view sub, std::string_view s) {
  const size_t p = Pos(sub, s);
  return p == 0 ? std::string(s) : std::string(s.substr(0, p - 1));
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && AnsiSameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && AnsiSameText(s.substr(s.size() - suffix.size()), suffix);
}

bool StartsStr(std::string_view prefix, std::string_view s) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsStr(std::string_view suffix, std::string_view s) {
  // The size check must come first, since the unsigned subtraction would wrap for a longer suffix.
  // StartsStr needs none because substr shortens its count.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool ContainsText(std::string_view s, std::string_view sub) {
  return AnsiUpperCase(s).find(AnsiUpperCase(sub)) != std::string::npos;
}

bool ContainsStr(std::string_view s, std::string_view sub) {
  return s.find(sub) != std::string_view::npos;
}

// Each character of delimiters splits on its own, and empty parts are kept: "a,,b" on "," gives
// "a", "" and "b". An empty text gives one empty part.
std::vector<std::string> SplitString(std::string_view s, std::string_view delimiters) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (delimiters.find(s[i]) != std::string_view::npos) {
      parts.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.emplace_back(s.substr(start));
  return parts;
}

std::string IntToHex(int64_t value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  // Unsigned, so that the shift brings in zeros and the loop ends for negatives: -1 gives sixteen
  // F's. Digits come out lowest first and are reversed at the end; 255 with 4 digits is "00FF".
  uint64_t v = static_cast<uint64_t>(value);
  std::string out;
  do {
    out.push_back(kHex[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  while (static_cast<int>(out.size()) < digits) out.push_back('0');
  std::reverse(out.begin(), out.end());
  return out;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out.push_back(c);
    if (c == quote) out.push_back(quote);
  }
  out.push_back(quote);
  return out;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return std::string(s);
  std::string out;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == quote) {
      // A doubled quote stands for one inside the text; a single one closes it, and whatever
      // follows is dropped.
      if (i + 1 < s.size() && s[i + 1] == quote) {
        out.push_back(quote);
        ++i;
        continue;
      }
      return out;
    }
    out.push_back(s[i]);
  }
  // No closing quote: the text is not a quoted string after all.
  return std::string(s);
}

std::string TextoEnUnaLinea(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (char c : texto) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ') {
      // A run of blanks and control characters becomes one space, and none is added at the start:
      // "a\r\n\tb" gives "a b".
      if (!r.empty() && r.back() != ' ') r += ' ';
    } else {
      r += c;
    }
  }
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

}  // namespace qv
