// Settings storages: named values kept under a section and an option name,
// read with a default for a missing value. One storage lies over a table of
// the ERP's CONFIG layout (SECTION, OPTIONNAME, OPTIONVALUE), the other over
// an ini file; the ERP settings object holds either through SettingsStorage.
//
// Values are texts. Integers are decimal text; reals use '.'; date-times
// are written as "dd/mm/yyyy hh:nn:ss"; booleans are written "TRUE" or
// "FALSE" and read true for "TRUE", "YES", "Y" and false for "FALSE", "NO",
// "N" (any case, blanks around ignored). A stored text that does not read as
// the type asked for gives the default, as a missing value does.
//
// Paths, where an operation takes one, join sections and the option name
// with backslashes: "General\IvaIncPrecios" is option IvaIncPrecios of
// section General, "Botonera\T01\NumCol" option NumCol of section
// "Botonera\T01".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv {
class IniFile;
class TStringList;
namespace db {
class TIBDatabase;
class TIBTransaction;
}  // namespace db
}  // namespace qv

namespace qv::storage {

// Misuse of a storage: used while closed, no database, a bad table name.
class ESettingsStorageError : public qv::Exception {
 public:
  using Exception::Exception;
};

class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;

  // "Opening the table": a storage must be open before it is read or
  // written; Open on an open storage does nothing.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool Active() const = 0;
  void SetActive(bool active) { active ? Open() : Close(); }

  bool ValueExists(const std::string& section, const std::string& name);
  std::string ReadString(const std::string& section, const std::string& name,
                         const std::string& def);
  int32_t ReadInteger(const std::string& section, const std::string& name, int32_t def);
  bool ReadBoolean(const std::string& section, const std::string& name, bool def);
  double ReadFloat(const std::string& section, const std::string& name, double def);
  TDateTime ReadDateTime(const std::string& section, const std::string& name, TDateTime def);

  void WriteString(const std::string& section, const std::string& name, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& name, int32_t value);
  void WriteBoolean(const std::string& section, const std::string& name, bool value);
  void WriteFloat(const std::string& section, const std::string& name, double value);
  void WriteDateTime(const std::string& section, const std::string& name, TDateTime value);

  void DeleteValue(const std::string& section, const std::string& name);
  // Removes every value of the section named by the path and of the
  // sections below it ("Marvino_CliGasto" takes "Marvino_CliGasto\..." too).
  void DeleteSubTree(const std::string& path);

  // A list under a path: "Count" and one value per item named itemName
  // followed by its index from 0; items left from a longer list are removed.
  void WriteStringList(const std::string& path, const TStringList& list,
                       const std::string& itemName = "Item");
  // Replaces the list's items with those stored (none when nothing is).
  void ReadStringList(const std::string& path, TStringList& list,
                      const std::string& itemName = "Item");

  // Joins parts with single backslashes, ignoring empty parts and the
  // backslashes at their ends.
  static std::string ConcatPaths(std::initializer_list<std::string_view> parts);
  // The part before the last backslash is the section, the rest the name;
  // a path without a backslash has an empty section.
  static void SplitPath(std::string_view path, std::string& section, std::string& name);

  // The boolean words; false when the text is neither.
  static bool ParseBoolean(std::string_view text, bool& value);

 protected:
  // The stored text, or nothing when the value is absent. Implementations
  // check that the storage is open.
  virtual std::optional<std::string> DoRead(const std::string& section, const std::string& name) = 0;
  virtual void DoWrite(const std::string& section, const std::string& name,
                       const std::string& value) = 0;
  virtual void DoDelete(const std::string& section, const std::string& name) = 0;
  virtual void DoDeleteSubTree(const std::string& section) = 0;
};

// Over a table of the CONFIG layout, through the caller's connection and
// transaction. The storage starts the transaction when it is not active (on
// Open and at every read or write) and never commits or rolls it back: its
// writes are the owner's to commit, together with whatever else the
// transaction holds. Reads see what that transaction sees.
//
// Names are matched exactly (the table's own comparison); writes are
// "UPDATE OR INSERT ... MATCHING (SECTION, OPTIONNAME)"; every value goes as
// a parameter. The table name is fixed at construction and must be a plain
// upper-case identifier ([A-Z0-9_$]+).
class DbSettingsStorage : public SettingsStorage {
 public:
  DbSettingsStorage(qv::db::TIBDatabase* database, qv::db::TIBTransaction* transaction,
                    const std::string& tableName = "CONFIG");
  ~DbSettingsStorage() override;

  // Rebinding closes the storage.
  void SetDatabase(qv::db::TIBDatabase* database, qv::db::TIBTransaction* transaction);
  qv::db::TIBDatabase* Database() const { return db_; }
  qv::db::TIBTransaction* Transaction() const { return tr_; }
  const std::string& TableName() const { return table_; }

  // Raises ESettingsStorageError without a database or transaction or when
  // the database is not connected, and the database's error when the table
  // cannot be read.
  void Open() override;
  void Close() override;
  bool Active() const override;

 protected:
  std::optional<std::string> DoRead(const std::string& section, const std::string& name) override;
  void DoWrite(const std::string& section, const std::string& name,
               const std::string& value) override;
  void DoDelete(const std::string& section, const std::string& name) override;
  void DoDeleteSubTree(const std::string& section) override;

 private:
  void CheckOpen() const;

  mutable std::mutex mutex_;
  qv::db::TIBDatabase* db_;
  qv::db::TIBTransaction* tr_;
  std::string table_;
  bool active_ = false;
};

// Over an ini file: the section of the path is the ini section, the name
// its key. The file is always at hand: the storage is open from the start
// and Open and Close change nothing. Every write reaches the file at once.
class IniSettingsStorage : public SettingsStorage {
 public:
  explicit IniSettingsStorage(const std::string& fileName);
  // Over an ini object of the caller's, which must outlive the storage.
  explicit IniSettingsStorage(qv::IniFile* ini);
  ~IniSettingsStorage() override;

  qv::IniFile& Ini() { return *ini_; }

  void Open() override {}
  void Close() override {}
  bool Active() const override { return true; }

 protected:
  std::optional<std::string> DoRead(const std::string& section, const std::string& name) override;
  void DoWrite(const std::string& section, const std::string& name,
               const std::string& value) override;
  void DoDelete(const std::string& section, const std::string& name) override;
  void DoDeleteSubTree(const std::string& section) override;

 private:
  std::unique_ptr<qv::IniFile> owned_;
  qv::IniFile* ini_;
};

}  // namespace qv::storage
