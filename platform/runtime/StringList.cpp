/*
 * Keeps an ordered vector of texts with object pointers and converts it to and from line,
 * delimited and file form. Texts read in bulk by SetText and SetDelimitedText go through Add one
 * by one, so on a sorted list they land in order and obey the duplicates setting. Compare is the
 * one place that decides equality and order: Sort arranges by it and Find searches by it, so the
 * two must keep sharing it. File loading and saving are thin layers over SetText and Text.
 */
#include "platform/runtime/StringList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv {
namespace {

// The cast matters where char is signed: bytes of a multi-byte UTF-8 character, such as 0xC3,
// would be negative there and count as blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
// NUL is left out because the parser's lookup returns it past the end of the text; counting it as
// skippable would keep the skipping loops running forever.
bool IsSkippable(char c) { return c != '\0' && IsBlankOrControl(c); }

}  // namespace

int TStringList::Compare(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? CompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

// Does no checks of its own: callers pass an index in 0..Count(), and on a sorted list the place
// that Find gave.
void TStringList::InsertItem(int index, const std::string& s, void* object) {
  items_.insert(items_.begin() + index, Item{s, object});
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, void* object) {
  // Count() is the append position for an unsorted list; on a sorted one Find overwrites it with
  // the match or the insertion place.
  int index = Count();
  if (sorted_) {
    if (Find(s, index)) {
      if (duplicates_ == TDuplicates::Ignore) return index;
      if (duplicates_ == TDuplicates::Error) {
        throw EListError("String list does not allow duplicates");
      }
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::AddStrings(const TStringList& other) {
  for (const Item& item : other.items_) AddObject(item.text, item.object);
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, void* object) {
  // A caller-chosen position could break the order that Find's binary search relies on, so sorted
  // lists grow through Add only.
  if (sorted_) throw EListError("Operation not allowed on sorted list");
  if (index < 0 || index > Count()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::SetStrings(int index, const std::string& s) {
  // Replacing a text in place could leave it out of order; SetValues therefore deletes and adds
  // again on a sorted list.
  if (sorted_) throw EListError("Operation not allowed on sorted list");
  CheckIndex(index);
  items_[static_cast<size_t>(index)].text = s;
}

void* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].object;
}

// Allowed on sorted lists too, since the pointer plays no part in the ordering.
void TStringList::SetObjects(int index, void* object) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)].object = object;
}

int TStringList::IndexOf(std::string_view s) const {
  // The binary search applies only while the list is sorted; otherwise the scan returns the first
  // equal item.
  if (sorted_) {
    int index = 0;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (Compare(items_[static_cast<size_t>(i)].text, s) == 0) return i;
  }
  return -1;
}

int TStringList::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<size_t>(i)].object == object) return i;
  }
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  // The first separator splits the line, so "a=b=c" has the name "a" and, in ValueFromIndex, the
  // value "b=c".
  const size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& s = Strings(index);
  const size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  // Scans in sequence even when the list is sorted, because the order is that of whole lines and
  // not of names. Lines without a separator are passed over, even for an empty name.
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[static_cast<size_t>(i)].text;
    const size_t p = s.find(nameValueSeparator_);
    if (p != std::string::npos && Compare(std::string_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  // A missing name and a name with nothing after its separator both give an empty text;
  // IndexOfName tells them apart.
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, const std::string& value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const std::string line = std::string(name) + nameValueSeparator_ + value;
  if (i < 0) {
    Add(line);
  } else if (sorted_) {
    Delete(i);
    Add(line);
  } else {
    SetStrings(i, line);
  }
}

std::string TStringList::Text() const {
  std::string out;
  for (const Item& item : items_) {
    out += item.text;
    out += lineBreak_;
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  Clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      Add(std::string(text.substr(start, i - start)));
      // Takes "\r\n" as one break. For "a\r\nb\n", the '\r' at 1 adds "a" and moves start to 3,
      // the '\n' at 4 adds "b" and moves start to 5, the size, so nothing more is added.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) Add(std::string(text.substr(start)));
}

std::string TStringList::DelimitedText() const {
  // Without the two quotes, a list with one empty item would give the same text as an empty list.
  if (Count() == 1 && items_[0].text.empty()) return std::string(2, quoteChar_);
  std::string out;
  for (size_t i = 0; i < items_.size(); ++i) {
    const std::string& s = items_[i].text;
    bool quote = false;
    for (char c : s) {
      if (c == '\0') break;
      if (c == quoteChar_ || c == delimiter_ || (!strictDelimiter_ && IsBlankOrControl(c))) {
        quote = true;
        break;
      }
    }
    if (i > 0) out.push_back(delimiter_);
    out += quote ? AnsiQuotedStr(s, quoteChar_) : s;
  }
  return out;
}

void TStringList::SetDelimitedText(std::string_view text) {
  Clear();
  size_t p = 0;
  const size_t n = text.size();
  // Reads past the end yield NUL, so the code can look at the next character without a bounds
  // check; a NUL inside the text ends the parsing as well.
  auto at = [&](size_t i) { return i < n ? text[i] : '\0'; };
  if (!strictDelimiter_) {
    while (IsSkippable(at(p))) ++p;
  }
  while (p < n && at(p) != '\0') {
    std::string item;
    if (at(p) == quoteChar_) {
      // A quoted part: up to the closing quote, doubled quotes made single.
      ++p;
      while (p < n && at(p) != '\0') {
        if (at(p) == quoteChar_) {
          ++p;
          // A quote after a quote falls through and is stored once; anything else closes the part.
          // So "a""b" in quotes is read as a"b.
          if (at(p) != quoteChar_) break;
        }
        item.push_back(at(p));
        ++p;
      }
    } else {
      const size_t start = p;
      while (p < n && at(p) != '\0' && at(p) != delimiter_ &&
             (strictDelimiter_ || !IsBlankOrControl(at(p)))) {
        ++p;
      }
      item.assign(text.substr(start, p - start));
    }
    Add(item);
    // An item may end at a blank or right after a closing quote, with no delimiter: a b gives two
    // items when StrictDelimiter is off.
    if (!strictDelimiter_) {
      while (IsSkippable(at(p))) ++p;
    }
    // The p < n test keeps the NUL returned past the end from being taken for a delimiter.
    if (at(p) == delimiter_ && p < n) {
      // A delimiter at the very end stands before one more, empty item, which the outer loop would
      // not reach: "a," gives "a" and "".
      if (p + 1 >= n || at(p + 1) == '\0') Add(std::string());
      do {
        ++p;
      } while (!strictDelimiter_ && IsSkippable(at(p)));
    }
  }
}

std::string TStringList::CommaText() const {
  // Works on a copy because this method is const and DelimitedText reads its settings from the
  // object. The copy stays unsorted, so the items keep their present order.
  TStringList copy;
  copy.items_ = items_;
  copy.delimiter_ = ',';
  copy.quoteChar_ = '"';
  copy.strictDelimiter_ = false;
  return copy.DelimitedText();
}

void TStringList::SetCommaText(std::string_view text) {
  const char d = delimiter_, q = quoteChar_;
  const bool strict = strictDelimiter_;
  delimiter_ = ',';
  quoteChar_ = '"';
  strictDelimiter_ = false;
  // Add raises EListError on a repeated item when the list is sorted with Duplicates Error; the
  // caller's settings are put back on that path too.
  try {
    SetDelimitedText(text);
  } catch (...) {
    delimiter_ = d;
    quoteChar_ = q;
    strictDelimiter_ = strict;
    throw;
  }
  delimiter_ = d;
  quoteChar_ = q;
  strictDelimiter_ = strict;
}

void TStringList::SetSorted(bool v) {
  // Sorting comes before the flag is set, and a list already sorted is not sorted again. Turning
  // the flag off leaves the items where they are.
  if (v && !sorted_) Sort();
  sorted_ = v;
}

void TStringList::SetCaseSensitive(bool v) {
  caseSensitive_ = v;
  // The change alters what Compare returns, so the old order may no longer suit Find.
  if (sorted_) Sort();
}

void TStringList::Sort() {
  // Stable, so items that compare equal keep their relative order. Calling Sort directly does not
  // turn the sorted flag on.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
}

bool TStringList::Find(std::string_view s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = Compare(items_[static_cast<size_t>(mid)].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Unless duplicates are accepted, lo = mid with hi = mid - 1 ends the loop on the match.
        // With Accept the search goes on to the left and ends at the first of the equal items.
        // When nothing matches, lo is the insertion place: "d" in a, c, e gives 2.
        if (duplicates_ != TDuplicates::Accept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    throw EFileError("No se puede abrir el fichero \"" + fileName + "\". " + std::strerror(errno));
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // Removed before the split, or the mark would become part of the first line's text.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  SetText(text);
}

void TStringList::SaveToFile(const std::string& fileName) const {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw EFileError("No se puede crear el fichero \"" + fileName + "\". " + std::strerror(errno));
  }
  out << Text();
  // Writes are buffered, so a failure such as a full disk may show only after the flush; the test
  // below depends on it.
  out.flush();
  if (!out) throw EFileError("No se puede escribir el fichero \"" + fileName + "\"");
}

std::vector<std::string> TStringList::ToVector() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const Item& item : items_) out.push_back(item.text);
  return out;
}

}  // namespace qv
