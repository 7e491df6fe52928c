// The class library's string list: an ordered list of texts, each with an
// optional object pointer (not owned), with name=value access, delimited
// and comma texts, optional sorting, and loading from and saving to files.
// Texts compare without regard to case unless CaseSensitive is set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class TDuplicates { Ignore, Accept, Error };

class TStringList {
 public:
  TStringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }

  // Appends (or, when sorted, inserts at its place) and returns the index.
  // A sorted list with Duplicates Ignore returns the index of the existing
  // equal item instead; with Duplicates Error it raises EListError.
  int Add(const std::string& s);
  int AddObject(const std::string& s, void* object);
  void AddStrings(const TStringList& other);
  // Raises EListError on a sorted list or an index outside 0..Count().
  void Insert(int index, const std::string& s);
  void InsertObject(int index, const std::string& s, void* object);
  void Delete(int index);
  void Clear() { items_.clear(); }
  void Exchange(int a, int b);

  // Raise EListError ("List index out of bounds (n)") outside 0..Count()-1.
  const std::string& Strings(int index) const;
  void SetStrings(int index, const std::string& s);
  const std::string& operator[](int index) const { return Strings(index); }
  void* Objects(int index) const;
  void SetObjects(int index, void* object);

  int IndexOf(std::string_view s) const;
  int IndexOfObject(const void* object) const;

  // name=value lines (NameValueSeparator '=' unless changed). Names() of a
  // line without a separator is empty; Values() of a missing name is empty;
  // SetValues with an empty value deletes the line, with a missing name
  // appends "name=value".
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;
  void SetValues(std::string_view name, const std::string& value);
  int IndexOfName(std::string_view name) const;
  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }

  // Every line followed by LineBreak ("\n" unless changed). Setting the text
  // splits at "\r\n", "\n" or "\r"; a final line break adds no empty line.
  std::string Text() const;
  void SetText(std::string_view text);
  const std::string& LineBreak() const { return lineBreak_; }
  void SetLineBreak(std::string lb) { lineBreak_ = std::move(lb); }

  // Items joined by the delimiter. An item holding the delimiter or the
  // quote character (or, unless StrictDelimiter, a blank or a control
  // character) is quoted, inner quotes doubled; a single empty item is
  // written as two quotes. Reading splits at the delimiter (and, unless
  // StrictDelimiter, at runs of blanks), keeping quoted parts whole.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  bool StrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool v) { strictDelimiter_ = v; }
  // The delimited text with ',' and '"', whatever Delimiter and QuoteChar are.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);  // sorts the list when turned on
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool v);
  void Sort();
  // Binary search of a sorted list: true when found; index is the match or
  // the place where s would go.
  bool Find(std::string_view s, int& index) const;

  // UTF-8 text files; a byte-order mark is skipped. Raise EFileError.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  std::vector<std::string> ToVector() const;

 private:
  struct Item {
    std::string text;
    void* object = nullptr;
  };
  int Compare(std::string_view a, std::string_view b) const;
  void CheckIndex(int index) const;
  void InsertItem(int index, const std::string& s, void* object);

  std::vector<Item> items_;
  char delimiter_ = ',';
  char quoteChar_ = '"';
  char nameValueSeparator_ = '=';
  bool strictDelimiter_ = false;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::Ignore;
  std::string lineBreak_ = "\n";
};

}  // namespace qv
