// An ini file read and written as the Windows profile functions do: each
// read sees the file as it is on disk now (another program may have changed
// it), each write reaches the file at once (the whole file rewritten to a
// temporary and renamed over it), and a missing file is no error (reads give
// their defaults; the first write creates it). Only a file that is not
// there is missing: one that cannot be read or even looked at (its
// permissions, or a folder on its way that may not be searched) is an
// error: reads and writes raise EFileError, and the file is never written
// over. A rewrite keeps the file's owner, group and mode; a file that this
// account may not write, or that is read-only to everyone, is refused with
// EFileError and left as it is. A name that is a symbolic link is written
// through it: the file it points to gets the new text and the link stays.
// A write that fails (a full disk) leaves the file with the whole of its old
// text, or the whole of the new one, never part of either. The error texts
// are Spanish, with the system's message after them.
//
// Sections ("[name]") and keys match without regard to case; the first of
// repeated sections or keys counts. Keys and values are read trimmed of
// blanks; lines starting with ';' are comments. Writes keep every other
// line, comments and order included, and the file's line breaks. Texts are
// UTF-8 (a byte-order mark is kept). One object may be shared by threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/DateTime.h"

namespace qv {

class TStringList;

// One key's value for IniFile::WriteStrings.
struct IniEntry {
  std::string section;
  std::string ident;
  std::string value;
};

class IniFile {
 public:
  explicit IniFile(std::string fileName);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // The value as stored (an empty value is returned as empty), or def when
  // the key is absent.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& def) const;
  // Decimal, or hexadecimal written "0x..." or "$..."; def when absent or
  // not an integer.
  int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t def) const;
  // An integer, true when not 0; def when absent or not an integer.
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  // A real with '.'; def when absent or not a number.
  double ReadFloat(const std::string& section, const std::string& ident, double def) const;
  // The short date / date and time texts of the format settings; def when
  // absent or not a date.
  TDateTime ReadDate(const std::string& section, const std::string& ident, TDateTime def) const;
  TDateTime ReadDateTime(const std::string& section, const std::string& ident,
                         TDateTime def) const;

  // Raise EFileError when the file cannot be written, or when the section,
  // key or value would not read back as one entry (a line break anywhere, a
  // '=' in the key, a ']' in the section, a key starting with ';' or '[').
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  void WriteBool(const std::string& section, const std::string& ident, bool value);  // "1"/"0"
  void WriteFloat(const std::string& section, const std::string& ident, double value);
  void WriteDate(const std::string& section, const std::string& ident, TDateTime value);
  void WriteDateTime(const std::string& section, const std::string& ident, TDateTime value);
  // Every entry in its order as WriteString would write it, in one write of
  // the whole file: when one entry is refused or the file cannot be
  // written, nothing of them is.
  void WriteStrings(const std::vector<IniEntry>& entries);

  // A section exists when it holds at least one key.
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  // Keys of a section in file order; names of the sections; "key=value"
  // lines of a section.
  std::vector<std::string> ReadSection(const std::string& section) const;
  void ReadSection(const std::string& section, TStringList& keys) const;
  std::vector<std::string> ReadSections() const;
  void ReadSections(TStringList& sections) const;
  void ReadSectionValues(const std::string& section, TStringList& values) const;

  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

  // Writes are immediate; kept for callers written against buffered ini files.
  void UpdateFile() {}

 private:
  struct Impl;
  std::string fileName_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv
