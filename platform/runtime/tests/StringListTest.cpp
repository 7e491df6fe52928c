/*
 * Exercises TStringList, a list of texts that can carry an object pointer beside each one, through
 * editing, lookup, sorting, its text forms and files. Settings such as sorting, duplicates,
 * delimiter and quote character stay with the list and change what later calls do, so the order of
 * calls within a test matters. The written forms are checked in both directions, because a list
 * must come back from its own text unchanged. Each test builds its own lists; only the file test
 * touches the disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime/Exception.h"
#include "platform/runtime/StringList.h"

namespace qv {
namespace {

using Items = std::vector<std::string>;

// Adds to a fresh, unsorted list, so the items keep the order given and duplicates stay.
TStringList ListOf(const Items& items) {
  TStringList l;
  for (const std::string& s : items) l.Add(s);
  return l;
}

TEST(StringListTest, EditingAndBounds) {
  TStringList l;
  EXPECT_EQ(l.Add("b"), 0);
  EXPECT_EQ(l.Add("d"), 1);
  l.Insert(0, "a");
  l.Insert(2, "c");
  // An index equal to the count is allowed and appends: the list holds four items here.
  l.Insert(4, "e");
  EXPECT_EQ(l.ToVector(), (Items{"a", "b", "c", "d", "e"}));
  l.Delete(1);
  // After the delete the list is a, c, d, e, so this swaps the first and the last.
  l.Exchange(0, 3);
  EXPECT_EQ(l.ToVector(), (Items{"e", "c", "d", "a"}));
  l.SetStrings(1, "C");
  EXPECT_EQ(l[1], "C");
  EXPECT_EQ(l.Count(), 4);
  try {
    l.Strings(4);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (4)");
  }
  EXPECT_THROW(l.Strings(-1), EListError);
  EXPECT_THROW(l.Delete(4), EListError);
  EXPECT_THROW(l.Insert(6, "x"), EListError);
  EXPECT_THROW(l.SetStrings(9, "x"), EListError);
  l.Clear();
  EXPECT_TRUE(l.IsEmpty());
}

TEST(StringListTest, IndexOfIgnoresCaseUnlessAsked) {
  TStringList l = ListOf({"Alpha", "ÑANDÚ", "beta"});
  EXPECT_EQ(l.IndexOf("BETA"), 2);
  EXPECT_EQ(l.IndexOf("ñandú"), 1);
  EXPECT_EQ(l.IndexOf("gamma"), -1);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("BETA"), -1);
  EXPECT_EQ(l.IndexOf("beta"), 2);
}

TEST(StringListTest, ObjectsTravelWithTheirTexts) {
  // The objects are addresses of locals: the list may hold them but must not free them.
  int a = 1, b = 2;
  TStringList l;
  l.SetSorted(true);
  l.AddObject("zeta", &a);
  l.AddObject("alfa", &b);
  // "alfa" was added second but sorts first, and its pointer has to move with it.
  EXPECT_EQ(l.Objects(0), &b);
  EXPECT_EQ(l.IndexOfObject(&a), 1);
  l.SetObjects(1, nullptr);
  EXPECT_EQ(l.Objects(1), nullptr);
  EXPECT_THROW(l.Objects(2), EListError);
}

TEST(StringListTest, TextReadsAnyLineBreak) {
  TStringList l;
  // The pair \r\n counts as one break, not two, and a final break closes the last line without
  // opening an empty one.
  l.SetText("a\r\nb\nc\rd\n");
  EXPECT_EQ(l.ToVector(), (Items{"a", "b", "c", "d"}));
  EXPECT_EQ(l.Text(), "a\nb\nc\nd\n");
  l.SetText("");
  EXPECT_EQ(l.Count(), 0);
  // Leading breaks do make empty items, unlike the final one.
  l.SetText("\n\nx");
  EXPECT_EQ(l.ToVector(), (Items{"", "", "x"}));
  l.SetLineBreak("\r\n");
  EXPECT_EQ(l.Text(), "\r\n\r\nx\r\n");
}

TEST(StringListTest, CommaTextWriting) {
  struct Case {
    Items items;
    const char* expected;
  };
  // Items holding a comma, a quote, a blank or a tab are quoted, with inner quotes doubled. One
  // empty item is written as "" so that it differs from an empty list; two empty items need no
  // quotes, since the comma already shows them.
  const Case cases[] = {
      {{"a", "b"}, "a,b"},
      {{"por Código", "COD"}, "\"por Código\",COD"},
      {{"a,b", "c\"d", ""}, "\"a,b\",\"c\"\"d\","},
      {{""}, "\"\""},
      {{"", ""}, ","},
      {{"tab\there"}, "\"tab\there\""},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ListOf(c.items).CommaText(), c.expected) << c.expected;
}

TEST(StringListTest, CommaTextReading) {
  struct Case {
    const char* text;
    Items expected;
  };
  // Blanks around a part are dropped, and a blank between two words separates them. A comma at
  // either end yields an empty part. An unclosed quote runs to the end of the text, and whatever
  // follows a closing quote starts a new part.
  const Case cases[] = {
      {"a,b", {"a", "b"}},
      {"\"por Código\",COD", {"por Código", "COD"}},
      {"a b,c", {"a", "b", "c"}},
      {"  a , b  ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"\"open", {"open"}},
      {"\"a\"b", {"a", "b"}},
      {"\"\"", {""}},
      {"", {}},
      {"\"0\",\"SRV01\",\"C:\\ERP\\DATA\\ORDALIS.GDB\"", {"0", "SRV01", "C:\\ERP\\DATA\\ORDALIS.GDB"}},
      // An unquoted blank splits the part, as the ERP's connection entries show.
      {"0,SRV01,C:\\Mis Datos\\x.GDB", {"0", "SRV01", "C:\\Mis", "Datos\\x.GDB"}},
  };
  for (const Case& c : cases) {
    TStringList l;
    // The old item must disappear: setting the text replaces the content.
    l.Add("old");
    l.SetCommaText(c.text);
    EXPECT_EQ(l.ToVector(), c.expected) << c.text;
  }
  // Written and read back, any items survive.
  const Items tricky{"", " lead", "trail ", "a,b", "q\"q", "x", "ñ y"};
  TStringList back;
  back.SetCommaText(ListOf(tricky).CommaText());
  EXPECT_EQ(back.ToVector(), tricky);
}

TEST(StringListTest, DelimitedTextWithOtherDelimiters) {
  TStringList l;
  l.SetDelimiter(';');
  // In strict mode only the delimiter separates, so "a b" stays one part and is written without
  // quotes. Once strict mode is off, the same item has to be quoted to survive reading.
  l.SetStrictDelimiter(true);
  l.SetDelimitedText("a b;c;;\"d;e\"");
  EXPECT_EQ(l.ToVector(), (Items{"a b", "c", "", "d;e"}));
  EXPECT_EQ(l.DelimitedText(), "a b;c;;\"d;e\"");
  l.SetStrictDelimiter(false);
  EXPECT_EQ(l.DelimitedText(), "\"a b\";c;;\"d;e\"");
  l.SetQuoteChar('\'');
  l.SetDelimitedText("'x;y' z");
  EXPECT_EQ(l.ToVector(), (Items{"x;y", "z"}));
  // CommaText keeps to ',' and '"' whatever the list's own choice.
  EXPECT_EQ(l.CommaText(), "x;y,z");
  l.SetCommaText("\"1 2\",3");
  EXPECT_EQ(l.ToVector(), (Items{"1 2", "3"}));
  // Using CommaText must not change the delimiter and quote character set on the list.
  EXPECT_EQ(l.Delimiter(), ';');
  EXPECT_EQ(l.QuoteChar(), '\'');
}

TEST(StringListTest, NamesAndValues) {
  // The value is all that follows the first '=', so "d=x=y" holds "x=y". An item without '=' has
  // no name and cannot be found by one.
  TStringList l = ListOf({"A=1", "b=2", "noeq", "c=", "d=x=y"});
  EXPECT_EQ(l.Names(0), "A");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.ValueFromIndex(1), "2");
  EXPECT_EQ(l.ValueFromIndex(2), "");
  EXPECT_EQ(l.ValueFromIndex(4), "x=y");
  EXPECT_EQ(l.Values("a"), "1");
  EXPECT_EQ(l.Values("noeq"), "");
  EXPECT_EQ(l.Values("missing"), "");
  EXPECT_EQ(l.IndexOfName("C"), 3);
  EXPECT_EQ(l.IndexOfName("noeq"), -1);
  // SetValues changes an existing entry, appends a missing one and deletes the entry when the
  // value is empty. That is why "A=1" goes, while "c=", added as plain text, stays.
  l.SetValues("b", "3");
  l.SetValues("e", "4");
  l.SetValues("A", "");
  EXPECT_EQ(l.ToVector(), (Items{"b=3", "noeq", "c=", "d=x=y", "e=4"}));
  l.SetNameValueSeparator(':');
  l.Add("k:v");
  EXPECT_EQ(l.Values("K"), "v");
}

TEST(StringListTest, SortedListsAndDuplicates) {
  TStringList l = ListOf({"b", "A", "c"});
  l.SetSorted(true);
  EXPECT_EQ(l.ToVector(), (Items{"A", "b", "c"}));
  // The return value is the position of the equal item already there, not a new one, so a caller
  // can't tell from it whether the text was added.
  EXPECT_EQ(l.Add("B"), 1);  // an equal text is ignored by default
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Add("aa"), 1);
  EXPECT_EQ(l.IndexOf("C"), 3);
  int at = -1;
  EXPECT_FALSE(l.Find("bb", at));
  // On a miss, Find still sets the position where the text would go: after A, aa and b, so 3.
  EXPECT_EQ(at, 3);
  // Placing or overwriting a text by index could break the sort order that lookups rely on, so a
  // sorted list refuses both.
  EXPECT_THROW(l.Insert(0, "x"), EListError);
  EXPECT_THROW(l.SetStrings(0, "x"), EListError);
  l.SetDuplicates(TDuplicates::Error);
  EXPECT_THROW(l.Add("a"), EListError);
  l.SetDuplicates(TDuplicates::Accept);
  l.Add("a");
  EXPECT_EQ(l.ToVector(), (Items{"a", "A", "aa", "b", "c"}));  // before its equal
  // Values of a sorted list keep the order.
  TStringList v;
  v.SetSorted(true);
  v.SetValues("z", "1");
  v.SetValues("m", "2");
  // Changing a value works on a sorted list although SetStrings is refused there.
  v.SetValues("z", "3");
  EXPECT_EQ(v.ToVector(), (Items{"m=2", "z=3"}));
}

TEST(StringListTest, FilesRoundTrip) {
  // The process id keeps runs at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qv-sl-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "list.txt").string();
  // The last, empty item survives because every item is written with its own line break.
  TStringList l = ListOf({"uno", "dos ñ", ""});
  l.SaveToFile(file);
  TStringList back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.ToVector(), l.ToVector());
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // load. The UTF-8 byte order mark must not end up in the first item.
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFprimera\r\nsegunda";
  back.LoadFromFile(file);
  EXPECT_EQ(back.ToVector(), (Items{"primera", "segunda"}));
  EXPECT_THROW(back.LoadFromFile((dir / "missing.txt").string()), EFileError);
  EXPECT_THROW(l.SaveToFile((dir / "no" / "such" / "dir.txt").string()), EFileError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
