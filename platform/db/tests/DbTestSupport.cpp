#include "platform/db/tests/DbTestSupport.h"

#include <firebird/Interface.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qv::db::test {

namespace fs = std::filesystem;

void UseOwnLockFolder() {
  if (std::getenv("FIREBIRD_LOCK")) return;
  const fs::path dir = fs::temp_directory_path() / "qv-firebird-embedded-lock";
  std::error_code ec;
  fs::create_directories(dir, ec);
  setenv("FIREBIRD_LOCK", dir.c_str(), 0);
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "qv-db-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::OpenToAll() const { chmod(path_.c_str(), 0777); }

namespace {

// Test databases need no synchronous writes (with them every commit waits
// for the disk) and no large page cache (the engine allocates and frees it
// for each database it opens). Both are set once on the template through an
// attach that asks for them; the database keeps them.
void TuneForTests(const std::string& path) {
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  Firebird::ThrowStatusWrapper st(master->getStatus());
  Firebird::IXpbBuilder* dpb =
      master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
  dpb->insertInt(&st, isc_dpb_force_write, 0);
  dpb->insertInt(&st, isc_dpb_set_page_buffers, 128);
  Firebird::IAttachment* att = master->getDispatcher()->attachDatabase(
      &st, path.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
  att->detach(&st);
  dpb->dispose();
  st.dispose();
}

// An empty database made once per test program with CreateDatabase; each
// test works on a fresh copy of it.
const std::string& TemplatePath() {
  static TempDir dir;
  static const std::string path = [] {
    const std::string p = dir.File("template.fdb");
    TIBDatabase::CreateDatabase(p, "SYSDBA", "");
    TuneForTests(p);
    return p;
  }();
  return path;
}

}  // namespace

void DbTest::SetUp() {
  UseOwnLockFolder();
  path_ = dir_.File("test.fdb");
  fs::copy_file(TemplatePath(), path_);
  db_.SetDatabaseName(path_);
  db_.SetUser("SYSDBA");
  db_.Open();
  tr_.SetDefaultDatabase(&db_);
  tr_.SetParams({"read_committed", "rec_version", "nowait"});
}

void DbTest::TearDown() { db_.Close(); }

void DbTest::Exec(const std::string& sql) {
  TIBTransaction tr(&db_);
  TIBScript script(&db_, &tr);
  script.ExecuteScript(sql);
}

int DbTest::Count(const std::string& table) {
  TIBTransaction tr(&db_);
  TIBQuery q(&db_, &tr);
  q.SQL().Add("SELECT COUNT(*) AS N FROM " + table);
  q.Open();
  const int n = q.FieldByName("N").AsInteger();
  tr.Commit();
  return n;
}

}  // namespace qv::db::test
