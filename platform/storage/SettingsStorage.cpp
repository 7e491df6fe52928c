/*
 * Turns typed settings into text and back, on top of the four Do... operations that each storage
 * supplies. A typed read fetches the text through DoRead and falls back to the caller's default
 * when there is none or it does not convert; a typed write formats the value and passes it to
 * DoWrite. Lists and subtree deletion are built from the same operations, with their paths first
 * normalised by ConcatPaths.
 */
#include "platform/storage/SettingsStorage.h"

#include "platform/runtime/Format.h"
#include "platform/runtime/StrUtils.h"
#include "platform/runtime/StringList.h"

namespace qv::storage {
namespace {

// Reads and writes of reals and dates share this one object, so that text written by one is parsed
// by the same separators in the other.
const TFormatSettings& PointSettings() {
  static const TFormatSettings fs;  // '.', '/', ':'
  return fs;
}

}  // namespace

// On a false return value is left as it was.
bool SettingsStorage::ParseBoolean(std::string_view text, bool& value) {
  const std::string t = Trim(text);
  for (const char* word : {"TRUE", "YES", "Y"}) {
    if (SameText(t, word)) {
      value = true;
      return true;
    }
  }
  for (const char* word : {"FALSE", "NO", "N"}) {
    if (SameText(t, word)) {
      value = false;
      return true;
    }
  }
  return false;
}

// Tests presence only: a text that would not convert to the wanted type still counts as existing.
bool SettingsStorage::ValueExists(const std::string& section, const std::string& name) {
  return DoRead(section, name).has_value();
}

std::string SettingsStorage::ReadString(const std::string& section, const std::string& name,
                                        const std::string& def) {
  const std::optional<std::string> v = DoRead(section, name);
  return v ? *v : def;
}

int32_t SettingsStorage::ReadInteger(const std::string& section, const std::string& name,
                                     int32_t def) {
  const std::optional<std::string> v = DoRead(section, name);
  return v ? StrToIntDef(Trim(*v), def) : def;
}

bool SettingsStorage::ReadBoolean(const std::string& section, const std::string& name, bool def) {
  const std::optional<std::string> v = DoRead(section, name);
  bool b = def;
  return (v && ParseBoolean(*v, b)) ? b : def;
}

double SettingsStorage::ReadFloat(const std::string& section, const std::string& name, double def) {
  const std::optional<std::string> v = DoRead(section, name);
  return v ? StrToFloatDef(*v, def, PointSettings()) : def;
}

TDateTime SettingsStorage::ReadDateTime(const std::string& section, const std::string& name,
                                        TDateTime def) {
  const std::optional<std::string> v = DoRead(section, name);
  if (!v) return def;
  TDateTime t = 0;
  if (TryStrToDateTime(*v, t, PointSettings())) return t;
  double d = 0;
  // Text that is not a date may still be a plain number, such as "36526.5", which is taken
  // directly as the TDateTime value.
  if (TryStrToFloat(*v, d, PointSettings())) return d;
  return def;
}

void SettingsStorage::WriteString(const std::string& section, const std::string& name,
                                  const std::string& value) {
  DoWrite(section, name, value);
}

void SettingsStorage::WriteInteger(const std::string& section, const std::string& name,
                                   int32_t value) {
  DoWrite(section, name, IntToStr(value));
}

void SettingsStorage::WriteBoolean(const std::string& section, const std::string& name, bool value) {
  DoWrite(section, name, value ? "TRUE" : "FALSE");
}

void SettingsStorage::WriteFloat(const std::string& section, const std::string& name, double value) {
  DoWrite(section, name, FloatToStr(value, PointSettings()));
}

void SettingsStorage::WriteDateTime(const std::string& section, const std::string& name,
                                    TDateTime value) {
  DoWrite(section, name, DateTimeToStr(value, PointSettings()));
}

void SettingsStorage::DeleteValue(const std::string& section, const std::string& name) {
  DoDelete(section, name);
}

void SettingsStorage::DeleteSubTree(const std::string& path) {
  // Normalising gives the section the form the list methods store under: "\Botonera\\T01\" becomes
  // "Botonera\T01".
  DoDeleteSubTree(ConcatPaths({path}));
}

void SettingsStorage::WriteStringList(const std::string& path, const TStringList& list,
                                      const std::string& itemName) {
  const std::string section = ConcatPaths({path});
  // The old count must be read before the next line overwrites it, as it tells which items are
  // left over. Going from 5 items to 3 writes Item0 to Item2, then deletes Item3 and Item4. With
  // no readable old count it is 0 and nothing is deleted.
  const int32_t previous = ReadInteger(section, "Count", 0);
  DoWrite(section, "Count", IntToStr(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    DoWrite(section, itemName + IntToStr(i), list.Strings(i));
  }
  for (int32_t i = list.Count(); i < previous; ++i) DoDelete(section, itemName + IntToStr(i));
}

void SettingsStorage::ReadStringList(const std::string& path, TStringList& list,
                                     const std::string& itemName) {
  const std::string section = ConcatPaths({path});
  list.Clear();
  const int32_t count = ReadInteger(section, "Count", 0);
  // A missing item is added as an empty string, so the later ones keep their index. A count of
  // zero or less adds nothing.
  for (int32_t i = 0; i < count; ++i) list.Add(ReadString(section, itemName + IntToStr(i), ""));
}

// A separator is written only before a stretch that follows another, so the result never starts or
// ends with a backslash or doubles one. The parts "Botonera\", "" and "\T01" give "Botonera\T01".
std::string SettingsStorage::ConcatPaths(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    // Each stretch between backslashes, empty ones dropped.
    size_t start = 0;
    while (start <= part.size()) {
      size_t end = part.find('\\', start);
      if (end == std::string_view::npos) end = part.size();
      if (end > start) {
        if (!out.empty()) out.push_back('\\');
        out.append(part.substr(start, end - start));
      }
      // Steps past the backslash, or past the end when none was found, which ends the loop.
      start = end + 1;
    }
  }
  return out;
}

// In "Botonera\T01\NumCol" the last backslash is at 12, so the section is the first 12 characters
// and the name starts at 13. An empty path leaves both results empty.
void SettingsStorage::SplitPath(std::string_view path, std::string& section, std::string& name) {
  const std::string clean = ConcatPaths({path});
  const size_t last = clean.rfind('\\');
  if (last == std::string::npos) {
    section.clear();
    name = clean;
  } else {
    section = clean.substr(0, last);
    name = clean.substr(last + 1);
  }
}

}  // namespace qv::storage
