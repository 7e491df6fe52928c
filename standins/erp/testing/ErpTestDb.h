// Test fixtures over the ERP stand-in: a fresh company database for each test
// that needs one, copied from a template that is built once.
#pragma once

#include <memory>
#include <string>

#include "platform/db/IBX.h"

namespace qv::testing {

// Points the embedded engine at a private lock directory (FIREBIRD_LOCK),
// unless the variable is set already, so that an embedded attach run as
// root does not clash with the lock files of a Firebird server on the same
// machine. Call it before the first attach; repeated calls do nothing.
void UseEmbeddedEngine();

// SYSDBA, the user the fixtures attach with (the embedded engine does not
// check passwords).
const std::string& TestUser();
const std::string& TestPassword();

// Path of the template company database (schema only, or schema plus demo
// rows), built on first use by running the stand-in's SQL scripts. When the
// environment variable QV_ERP_TEMPLATE_DIR is set, the templates live there
// and are shared by every test binary of the run (built once, under a file
// lock); otherwise they live in a private temporary folder of this process.
const std::string& ErpTemplatePath(bool withDemoData);

// A fresh copy of the ERP company database (schema, no demo rows unless
// asked), attached through the embedded engine as TestUser(), with a started
// transaction (read_committed, rec_version, nowait). Nothing is committed by
// the fixture; the copy is rolled back, detached and removed when the object
// dies. Sanitizer builds of test programs link the data-access layer's
// sanitizer defaults (the engine's own allocations are not ours).
class ErpTestDb {
 public:
  explicit ErpTestDb(bool withDemoData = false);
  ~ErpTestDb();
  ErpTestDb(const ErpTestDb&) = delete;
  ErpTestDb& operator=(const ErpTestDb&) = delete;

  const std::string& Path() const { return path_; }
  qv::db::TIBDatabase& Db() { return *db_; }
  qv::db::TIBTransaction& Tr() { return *tr_; }

  // Bound to Db() and Tr().
  std::unique_ptr<qv::db::TIBQuery> NewQuery();
  std::unique_ptr<qv::db::TIBSQL> NewSQL();

  // Runs one statement without values (fixture set-up only) in Tr(),
  // starting it again first when the test has committed or rolled it back.
  void Exec(const std::string& sql);
  // SELECT COUNT(*) FROM table, in Tr() (started again when needed). The
  // table name must be a plain identifier; anything else raises qv::Exception.
  int Count(const std::string& table);

 private:
  std::string dir_;
  std::string path_;
  std::unique_ptr<qv::db::TIBDatabase> db_;
  std::unique_ptr<qv::db::TIBTransaction> tr_;
};

}  // namespace qv::testing
