/*
 * Runs one shared set of checks against two settings storages, one kept in a database table and
 * one in an INI file, and then tests what is particular to each. The shared routine sees just the
 * common interface, so a failure in one fixture alone points at that storage. Each fixture builds
 * its own temporary folder before a test and removes it afterwards. The database tests share one
 * connection and one transaction between the storage and the helpers, so uncommitted rows are
 * visible to both, while a second transaction shows what was really committed. Path and boolean
 * parsing are tested on their own through static functions.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StringList.h"
#include "platform/storage/SettingsStorage.h"

namespace qv::storage {
namespace {

namespace fs = std::filesystem;
using qv::db::TIBDatabase;
using qv::db::TIBSQL;
using qv::db::TIBTransaction;

// Call this while a test runs: current_test_info() is null outside one. The process id keeps
// parallel runs apart, and the kind separates the two fixtures, which both have a test named
// TypedValuesThroughTheCommonInterface.
fs::path TestDir(const std::string& kind) {
  return fs::temp_directory_path() /
         ("qv-storage-" + kind + "-" + std::to_string(::getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// What both storages must do alike, seen through the common interface.
void CheckTypedValues(SettingsStorage& s) {
  // Non-ASCII letters, a space and quotes must come back unchanged from both storages.
  s.WriteString("General", "Texto", "ñandú 'x'");
  s.WriteInteger("General", "NDecimales", -3);
  s.WriteBoolean("General", "IvaIncPrecios", true);
  s.WriteBoolean("General", "RecIncPrecios", false);
  s.WriteFloat("Varios", "MaxCantidad", 0.1);
  s.WriteDateTime("Varios", "HoraInicialTS", EncodeDateTime(2024, 3, 5, 10, 30, 15));
  EXPECT_EQ(s.ReadString("General", "Texto", ""), "ñandú 'x'");
  // The defaults in these typed reads differ from the stored values, so a read that fell back to
  // its default would fail. Here that would give 2 instead of -3.
  EXPECT_EQ(s.ReadInteger("General", "NDecimales", 2), -3);
  EXPECT_TRUE(s.ReadBoolean("General", "IvaIncPrecios", false));
  EXPECT_FALSE(s.ReadBoolean("General", "RecIncPrecios", true));
  // Reading a typed value as text pins the stored form, which other readers of the same settings
  // would see.
  EXPECT_EQ(s.ReadString("General", "IvaIncPrecios", ""), "TRUE");
  EXPECT_EQ(s.ReadString("General", "RecIncPrecios", ""), "FALSE");
  // 0.1 has no exact binary form. The stored text must stay this short and still parse to the same
  // double, hence the exact comparison on the next line.
  EXPECT_EQ(s.ReadString("Varios", "MaxCantidad", ""), "0.1");
  EXPECT_EQ(s.ReadFloat("Varios", "MaxCantidad", 0), 0.1);
  // The day comes first: 5 March 2024 is stored as 05/03/2024.
  EXPECT_EQ(s.ReadString("Varios", "HoraInicialTS", ""), "05/03/2024 10:30:15");
  // The comparison allows a few units in the last place, since the time goes through text and
  // back.
  EXPECT_DOUBLE_EQ(s.ReadDateTime("Varios", "HoraInicialTS", 0), EncodeDateTime(2024, 3, 5, 10, 30, 15));
  // Texts that are not of the type asked for give the default.
  s.WriteString("General", "Raro", "S");
  EXPECT_EQ(s.ReadInteger("General", "Raro", 9), 9);
  // Both defaults are tried, because with one alone a wrong reading of "S" as true or false could
  // pass unnoticed.
  EXPECT_TRUE(s.ReadBoolean("General", "Raro", true));
  EXPECT_FALSE(s.ReadBoolean("General", "Raro", false));
  EXPECT_EQ(s.ReadFloat("General", "Raro", 1.5), 1.5);
  EXPECT_EQ(s.ReadDateTime("General", "Raro", 7), 7);
  // Missing values.
  EXPECT_FALSE(s.ValueExists("General", "Nada"));
  EXPECT_EQ(s.ReadString("General", "Nada", "def"), "def");
  EXPECT_EQ(s.ReadInteger("Nada", "Nada", 2), 2);
  // Delete.
  EXPECT_TRUE(s.ValueExists("General", "Texto"));
  s.DeleteValue("General", "Texto");
  EXPECT_FALSE(s.ValueExists("General", "Texto"));

  // Lists: a count and one value per item; a shorter list drops the rest.
  TStringList list;
  list.Add("Alta");
  // The comma and the empty item after it must survive, so items cannot be packed into one
  // delimited text.
  list.Add("Baja, con coma");
  list.Add("");
  s.WriteStringList("LogOper", list, "Oper");
  EXPECT_EQ(s.ReadInteger("LogOper", "Count", 0), 3);
  // Items are numbered from zero, so Oper1 is the second of the three.
  EXPECT_EQ(s.ReadString("LogOper", "Oper1", ""), "Baja, con coma");
  TStringList back;
  // Reading must replace the contents of the target list; if it appended, this item would still be
  // there.
  back.Add("stale");
  s.ReadStringList("LogOper", back, "Oper");
  EXPECT_EQ(back.ToVector(), list.ToVector());
  TStringList shorter;
  shorter.Add("Solo");
  s.WriteStringList("LogOper", shorter, "Oper");
  // Going from three items to one must delete Oper1 and Oper2, not merely lower the count, or old
  // items would stay in the store.
  EXPECT_FALSE(s.ValueExists("LogOper", "Oper1"));
  EXPECT_FALSE(s.ValueExists("LogOper", "Oper2"));
  s.ReadStringList("LogOper", back, "Oper");
  EXPECT_EQ(back.ToVector(), shorter.ToVector());
  // A list that was never written reads as empty, and the item left in the target from the
  // previous read is cleared.
  s.ReadStringList("NoList", back);
  EXPECT_EQ(back.Count(), 0);

  // Sub-trees: the section and the sections below it, nothing else.
  s.WriteString("Marvino_CliGasto", "17", "Hotel");
  s.WriteString("Marvino_CliGasto\\Sub", "1", "x");
  // This name begins with the deleted section's name but has no backslash after it, so a bare
  // prefix match would wrongly remove it.
  s.WriteString("Marvino_CliGastoOtro", "1", "keep");
  // The opposite case: a section whose name is itself a prefix of the deleted one.
  s.WriteString("Marvino", "RutaBD", "keep");
  s.DeleteSubTree("Marvino_CliGasto");
  EXPECT_FALSE(s.ValueExists("Marvino_CliGasto", "17"));
  EXPECT_FALSE(s.ValueExists("Marvino_CliGasto\\Sub", "1"));
  EXPECT_TRUE(s.ValueExists("Marvino_CliGastoOtro", "1"));
  EXPECT_TRUE(s.ValueExists("Marvino", "RutaBD"));
}

TEST(SettingsStoragePathTest, PathsJoinAndSplitAtBackslashes) {
  EXPECT_EQ(SettingsStorage::ConcatPaths({"Marvino_CliGasto", "17"}), "Marvino_CliGasto\\17");
  // Empty parts and surplus backslashes disappear: "\A\", "" and "B\\C\" join to A\B\C.
  EXPECT_EQ(SettingsStorage::ConcatPaths({"\\A\\", "", "B\\\\C\\"}), "A\\B\\C");
  EXPECT_EQ(SettingsStorage::ConcatPaths({}), "");
  struct Case {
    const char* path;
    const char* section;
    const char* name;
  };
  // The last component is the name and whatever precedes it is the section. Without a backslash
  // the section is empty, and extra backslashes are dropped as in joining.
  const Case cases[] = {{"General\\IvaIncPrecios", "General", "IvaIncPrecios"},
                        {"Botonera\\T01\\NumColBotonesArticulo", "Botonera\\T01", "NumColBotonesArticulo"},
                        {"Solo", "", "Solo"},
                        {"\\General\\\\X\\", "General", "X"}};
  for (const Case& c : cases) {
    std::string section, name;
    SettingsStorage::SplitPath(c.path, section, name);
    EXPECT_EQ(section, c.section) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(SettingsStoragePathTest, BooleanWords) {
  struct Case {
    const char* text;
    std::optional<bool> value;
  };
  // Case and surrounding blanks do not matter, but the whole word must match: TRUEX is refused.
  // Digits are not booleans either, so a stored 1 or 0 gives the caller's default.
  const Case cases[] = {{"TRUE", true},  {"yes", true},    {"Y", true},     {" y ", true},
                        {"FALSE", false}, {"No", false},   {"n", false},    {"S", std::nullopt},
                        {"1", std::nullopt}, {"0", std::nullopt}, {"", std::nullopt},
                        {"TRUEX", std::nullopt}};
  for (const Case& c : cases) {
    bool v = false;
    const bool ok = SettingsStorage::ParseBoolean(c.text, v);
    EXPECT_EQ(ok, c.value.has_value()) << c.text;
    // The output value is checked just when parsing succeeds; nothing is required of it after a
    // refusal.
    if (ok) {
      EXPECT_EQ(v, *c.value) << c.text;
    }
  }
}

// ---------------------------------------------------------------------------

class DbSettingsStorageTest : public ::testing::Test {
 protected:
  // Runs once, before the first SetUp of this fixture, so the variable is in place before these
  // tests create a database. A value already set in the environment is kept.
  static void SetUpTestSuite() {
    // The embedded engine keeps its lock files in a folder of our own, so
    // that it never clashes with a server on the same machine.
    if (std::getenv("FIREBIRD_LOCK") == nullptr) {
      static const std::string lockDir =
          (fs::temp_directory_path() / ("qv-storage-fblock-" + std::to_string(::getpid()))).string();
      fs::create_directories(lockDir);
      ::setenv("FIREBIRD_LOCK", lockDir.c_str(), 0);
    }
  }

  // Gives each test a new database holding an empty CONFIG table. The order matters: the file must
  // exist before db_ connects, and tr_ needs the open connection before it can run SQL.
  void SetUp() override {
    dir_ = TestDir("db");
    // Process ids get reused, so a folder left by an earlier run could still hold a database file
    // of this name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "empresa.fdb").string();
    TIBDatabase::CreateDatabase(path_, "SYSDBA", "masterkey");
    db_.SetDatabaseName(path_);
    db_.SetUser("SYSDBA");
    db_.SetPassword("masterkey");
    db_.Open();
    tr_.SetDefaultDatabase(&db_);
    // With read_committed and rec_version, a statement sees the latest committed rows even in a
    // long-running transaction, which ReadsSeeChangesOfOtherCommittedWork relies on. With nowait,
    // a lock conflict raises an error at once instead of hanging the test.
    tr_.SetParams({"read_committed", "rec_version", "nowait"});
    // The key allows one row per section and name, so writing a value twice has to update.
    // OPTIONVALUE may be NULL, which the tests of defaults need.
    Exec("CREATE TABLE CONFIG (SECTION VARCHAR(100) NOT NULL, OPTIONNAME VARCHAR(100) NOT NULL, "
         "OPTIONVALUE VARCHAR(2000), PRIMARY KEY (SECTION, OPTIONNAME))");
    // Makes the table visible to other transactions and leaves tr_ idle, as OpeningTheTable
    // requires at its start.
    tr_.Commit();
  }

  void TearDown() override {
    // Tests may end with uncommitted writes. The transaction is ended first, then the connection
    // closed, and the files are deleted last.
    if (tr_.InTransaction()) tr_.Rollback();
    if (db_.Connected()) db_.Close();
    fs::remove_all(dir_);
  }

  // Runs in tr_ and does not commit; the caller decides, as SetUp does after creating the table.
  void Exec(const std::string& sql) {
    TIBSQL q(&db_, &tr_);
    q.SQL().Add(sql);
    q.ExecQuery();
    q.Close();
  }

  // Inserts past the storage, so tests can hold texts the storage would not write itself. No value
  // means SQL NULL, as distinct from an empty text. The row stays uncommitted but is visible to a
  // storage sharing tr_.
  void Row(const std::string& section, const std::string& name, const std::optional<std::string>& value) {
    TIBSQL q(&db_, &tr_);
    q.SQL().Add("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES (:S, :N, :V)");
    q.ParamByName("S").SetString(section);
    q.ParamByName("N").SetString(name);
    if (value) {
      q.ParamByName("V").SetString(*value);
    } else {
      q.ParamByName("V").SetNull();
    }
    q.ExecQuery();
    q.Close();
  }

  // Rows of CONFIG as "SECTION|OPTIONNAME|OPTIONVALUE", read in a transaction
  // of their own (so only committed rows count).
  std::vector<std::string> CommittedRows() {
    TIBTransaction other(&db_);
    other.SetParams({"read_committed", "rec_version", "nowait"});
    TIBSQL q(&db_, &other);
    q.SQL().Add("SELECT SECTION, OPTIONNAME, OPTIONVALUE FROM CONFIG ORDER BY SECTION, OPTIONNAME");
    q.ExecQuery();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) {
      rows.push_back(q.FieldByName("SECTION").AsString() + "|" + q.FieldByName("OPTIONNAME").AsString() +
                     "|" + q.FieldByName("OPTIONVALUE").AsString());
    }
    q.Close();
    other.Commit();
    return rows;
  }

  fs::path dir_;
  std::string path_;
  TIBDatabase db_;
  // Declared after db_, so it is destroyed before the database it points to.
  TIBTransaction tr_;
};

TEST_F(DbSettingsStorageTest, OpeningTheTable) {
  DbSettingsStorage s(&db_, &tr_);
  EXPECT_EQ(s.TableName(), "CONFIG");
  EXPECT_FALSE(s.Active());
  // A closed storage raises instead of quietly returning the default, which would look like a
  // missing setting.
  EXPECT_THROW(s.ReadString("General", "X", ""), ESettingsStorageError);
  EXPECT_THROW(s.WriteString("General", "X", "1"), ESettingsStorageError);
  // Without this check, the later one could not show that Open started the transaction.
  ASSERT_FALSE(tr_.InTransaction());
  s.Open();
  EXPECT_TRUE(s.Active());
  EXPECT_TRUE(tr_.InTransaction()) << "opening starts the caller's transaction";
  // Opening twice must not raise.
  s.Open();
  s.SetActive(false);
  EXPECT_FALSE(s.Active());
  s.SetActive(true);
  EXPECT_TRUE(s.Active());

  // A missing table fails at Open with the database's own error.
  DbSettingsStorage other(&db_, &tr_, "NO_SUCH_TABLE");
  EXPECT_THROW(other.Open(), qv::db::EIBError);
  EXPECT_FALSE(other.Active());

  // No database, or one not connected.
  DbSettingsStorage none(nullptr, nullptr);
  EXPECT_THROW(none.Open(), ESettingsStorageError);
  TIBDatabase closed;
  TIBTransaction closedTr(&closed);
  DbSettingsStorage notConnected(&closed, &closedTr);
  EXPECT_THROW(notConnected.Open(), ESettingsStorageError);

  // Rebinding closes.
  s.SetDatabase(&db_, &tr_);
  // Rebinding closes the storage even though the same database and transaction were passed again.
  EXPECT_FALSE(s.Active());
}

// A table name cannot be passed as an SQL parameter, so the constructor has to check it. Lower
// case is refused along with blanks, quotes and punctuation; digits, underscore and $ are
// accepted.
TEST_F(DbSettingsStorageTest, TheTableNameMustBeAPlainIdentifier) {
  for (const char* bad : {"", "config", "CONFIG; DROP TABLE CONFIG", "A B", "CONFIG--", "\"CONFIG\"",
                          "CONFIG)"}) {
    EXPECT_THROW(DbSettingsStorage(&db_, &tr_, bad), ESettingsStorageError) << bad;
  }
  for (const char* good : {"CONFIG", "CONFIG_2", "CFG$X"}) {
    // Construction checks just the form of the name: CONFIG_2 and CFG$X do not exist, and that
    // would matter only at Open.
    EXPECT_NO_THROW(DbSettingsStorage(&db_, &tr_, good)) << good;
  }
}

TEST_F(DbSettingsStorageTest, ReadsStoredTextsWithDefaults) {
  Row("General", "NDecimales", "3");
  Row("Ventas", "NDecimales", " 4 ");
  Row("General", "IvaIncPrecios", "N");
  Row("General", "Null", std::nullopt);
  Row("General", "Vacio", "");
  Row("General", "Coma", "2,5");
  Row("General", "Punto", "2.5");
  DbSettingsStorage s(&db_, &tr_);
  s.Open();
  EXPECT_EQ(s.ReadInteger("General", "NDecimales", 2), 3);
  // Blanks around a number are ignored: " 4 " reads as 4.
  EXPECT_EQ(s.ReadInteger("Ventas", "NDecimales", 2), 4);
  EXPECT_EQ(s.ReadInteger("General", "Missing", 2), 2);
  EXPECT_EQ(s.ReadInteger("GENERAL", "NDecimales", 2), 2) << "names match exactly";
  EXPECT_FALSE(s.ReadBoolean("General", "IvaIncPrecios", true));
  // A row whose value is NULL or empty exists, reads as an empty text and
  // gives the default for any other type.
  EXPECT_TRUE(s.ValueExists("General", "Null"));
  // The text default applies to a missing row, not to an existing one without a value, so "def" is
  // not returned.
  EXPECT_EQ(s.ReadString("General", "Null", "def"), "");
  EXPECT_EQ(s.ReadString("General", "Vacio", "def"), "");
  EXPECT_TRUE(s.ReadBoolean("General", "Null", true));
  EXPECT_EQ(s.ReadInteger("General", "Vacio", 5), 5);
  // The decimal separator is a point. "2,5" is not a number here and gives the default 1, not 2 or
  // 2.5.
  EXPECT_EQ(s.ReadFloat("General", "Coma", 1), 1);
  EXPECT_EQ(s.ReadFloat("General", "Punto", 1), 2.5);
}

TEST_F(DbSettingsStorageTest, TypedValuesThroughTheCommonInterface) {
  DbSettingsStorage s(&db_, &tr_);
  s.Open();
  CheckTypedValues(s);
}

TEST_F(DbSettingsStorageTest, WritesUpsertAndAreTheCallersToCommit) {
  DbSettingsStorage s(&db_, &tr_);
  s.Open();
  s.WriteString("General", "IvaIncPrecios", "TRUE");
  s.WriteBoolean("General", "IvaIncPrecios", false);
  s.WriteInteger("General", "NDecimales", 3);
  // CommittedRows reads in another transaction, so it must not see the three writes still pending
  // in tr_.
  EXPECT_TRUE(CommittedRows().empty()) << "the storage never commits by itself";
  EXPECT_FALSE(s.ReadBoolean("General", "IvaIncPrecios", true)) << "its own transaction sees them";
  tr_.Rollback();
  // The storage remains usable after the caller ends the transaction, with no new Open.
  EXPECT_FALSE(s.ValueExists("General", "NDecimales")) << "rolled back with the caller's work";

  // The next write starts the transaction again.
  s.WriteInteger("General", "NDecimales", 3);
  s.WriteInteger("General", "NDecimales", 4);
  tr_.Commit();
  // The second write replaced the first, so one row remains, holding 4.
  EXPECT_EQ(CommittedRows(), (std::vector<std::string>{"General|NDecimales|4"}));
  EXPECT_EQ(s.ReadInteger("General", "NDecimales", 0), 4);
}

TEST_F(DbSettingsStorageTest, NamesAndValuesTravelAsParameters) {
  DbSettingsStorage s(&db_, &tr_);
  s.Open();
  // Spliced into SQL text, the quotes in these names would end the literal early; as parameters
  // they are plain data.
  const std::string section = "Sec'; DELETE FROM CONFIG; --";
  const std::string name = "O'Name\" OR 1=1";
  // A witness row: it must outlive the odd names and the deletions by "%".
  s.WriteString("General", "Guardia", "1");
  s.WriteString(section, name, "v'al");
  EXPECT_EQ(s.ReadString(section, name, ""), "v'al");
  EXPECT_TRUE(s.ValueExists("General", "Guardia"));
  s.DeleteSubTree("%");  // a wildcard is a plain character here
  s.DeleteValue("General", "%");
  EXPECT_TRUE(s.ValueExists("General", "Guardia"));
  EXPECT_TRUE(s.ValueExists(section, name));
}

TEST_F(DbSettingsStorageTest, ReadsSeeChangesOfOtherCommittedWork) {
  DbSettingsStorage s(&db_, &tr_);
  s.Open();
  // This read comes before the other transaction commits, so tr_ is already active. A snapshot
  // taken now would keep giving 2 where 5 is expected below.
  EXPECT_EQ(s.ReadInteger("General", "NDecimales", 2), 2);
  {
    TIBTransaction other(&db_);
    TIBSQL q(&db_, &other);
    q.SQL().Add("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'NDecimales', '5')");
    q.ExecQuery();
    q.Close();
    other.Commit();
  }
  EXPECT_EQ(s.ReadInteger("General", "NDecimales", 2), 5);
  // Deletes in tr_ itself without a commit. The next read falls back to 2, so the storage cannot
  // be answering from a remembered 5.
  Exec("DELETE FROM CONFIG");
  EXPECT_EQ(s.ReadInteger("General", "NDecimales", 2), 2);
}

// ---------------------------------------------------------------------------

class IniSettingsStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TestDir("ini");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "Quiventa_Config.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Binary mode keeps line endings as they are, so tests can compare the exact contents.
  std::string FileText() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(IniSettingsStorageTest, TypedValuesThroughTheCommonInterface) {
  IniSettingsStorage s(path_);
  // The INI storage is active from construction, and Close leaves it so, unlike the database
  // storage.
  EXPECT_TRUE(s.Active());
  s.Close();
  EXPECT_TRUE(s.Active());
  CheckTypedValues(s);
}

TEST_F(IniSettingsStorageTest, SectionsAndKeysOfTheFile) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before IniFile reads it.
  std::ofstream(path_) << "[FPrestaShopImportacion\\Productos]\ndbgPrestaShop.ID=0,64\nFlag=yes\n";
  IniFile ini(path_);
  IniSettingsStorage s(&ini);
  // Sections and keys ignore case here, whereas the database storage matches names exactly.
  EXPECT_EQ(s.ReadString("fprestashopimportacion\\productos", "DBGPRESTASHOP.ID", ""), "0,64");
  EXPECT_TRUE(s.ReadBoolean("FPrestaShopImportacion\\Productos", "Flag", false));
  s.WriteBoolean("FPrestaShopImportacion\\Productos", "Flag", false);
  // The file has no section of exactly this name, just one below it, and that one must still go.
  s.DeleteSubTree("FPrestaShopImportacion");
  s.WriteInteger("Otra", "K", 1);
  // The file is read while both objects are alive and without an explicit save, so the changes
  // must already be on disk.
  EXPECT_EQ(FileText(), "[Otra]\nK=1\n");
  // The storage works on the caller's IniFile, not on a copy.
  EXPECT_EQ(&s.Ini(), &ini);
  EXPECT_THROW(IniSettingsStorage(static_cast<IniFile*>(nullptr)), ESettingsStorageError);
}

}  // namespace
}  // namespace qv::storage
