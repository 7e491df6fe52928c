/*
 * Hands each fixture its own database by copying a template file that is built from SQL scripts at
 * first use. ErpTemplatePath picks the template's place, shared folder or private one, and
 * EnsureTemplate builds it there if it is missing; the ErpTestDb constructor then copies it into a
 * new folder, attaches and starts a transaction. The template paths are process-wide state behind
 * a mutex, and a file lock keeps processes with the same shared folder from building at once. The
 * engine must be set up before the first attach, which ErpTemplatePath sees to.
 */
#include "standins/erp/testing/ErpTestDb.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "standins/erp/ErpStandin.h"

namespace fs = std::filesystem;

namespace qv::testing {
namespace {

// A folder that this process made and removes when it ends.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // mkdtemp overwrites the six X in place with a unique suffix, so the text must be a modifiable
    // string and holds the real path afterwards.
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw qv::erp_standin::EErpStandinError("cannot create a temporary folder in " + base.string());
    }
    path_ = pattern;
  }
  ~PrivateFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The scripts' names and contents, so that a shared template built from
// older scripts is never taken for a current one.
std::string Fingerprint(const std::vector<std::string>& scripts) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const std::string& s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
    // Marks the end of each text, so that "ab" followed by "c" does not feed the same bytes as "a"
    // followed by "bc".
    h ^= 0xFF;
    h *= 1099511628211ull;
  };
  for (const std::string& file : scripts) {
    // Only the file name counts, not its folder: the same scripts in another directory give the
    // same fingerprint.
    mix(fs::path(file).filename().string());
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    mix(text.str());
  }
  // Sixteen hex digits and the terminating zero.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Holds an exclusive lock on a file for its lifetime.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, and with it the
    // lock.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw qv::erp_standin::EErpStandinError("cannot open lock file " + path);
    // Waits until the lock is free; a signal only interrupts the wait, so EINTR tries again. On
    // another error the descriptor is closed by hand, since the destructor does not run when the
    // constructor throws.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        throw qv::erp_standin::EErpStandinError("cannot lock " + path);
      }
    }
  }
  ~FileLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Builds the template at `path` unless it is there already: into a file of
// its own first, renamed into place once complete, so that a reader never
// sees half a database.
void EnsureTemplate(const std::string& path, const std::vector<std::string>& scripts) {
  if (fs::exists(path)) return;
  // The process id keeps builders in different processes apart; a leftover under the same name is
  // removed before the build. The file stays in the target's folder, so the rename does not cross
  // file systems.
  const std::string building = path + ".building." + std::to_string(static_cast<long>(::getpid()));
  std::error_code ec;
  fs::remove(building, ec);
  qv::erp_standin::Credentials credentials;
  credentials.user = TestUser();
  credentials.password = TestPassword();
  // Templates and their copies are thrown away: no forced writes.
  qv::erp_standin::CreateDatabaseFromScripts(building, scripts, credentials, false);
  fs::rename(building, path, ec);
  if (ec) {
    fs::remove(building, ec);
    throw qv::erp_standin::EErpStandinError("cannot move the template into " + path);
  }
}

// paths[0] is the template with the schema only, paths[1] the one with demo rows; an empty path
// means not yet made ready in this process. The mutex guards both paths and the private folder.
struct Templates {
  std::mutex mutex;
  std::unique_ptr<PrivateFolder> privateFolder;
  std::string paths[2];
};

Templates& TheTemplates() {
  // Lives until the process ends; its destruction then removes the private folder with the
  // templates in it.
  static Templates t;
  return t;
}

}  // namespace

void UseEmbeddedEngine() { qv::erp_standin::UseEmbeddedEngine(); }

const std::string& TestUser() {
  static const std::string user = "SYSDBA";
  return user;
}

const std::string& TestPassword() {
  static const std::string password;
  return password;
}

const std::string& ErpTemplatePath(bool withDemoData) {
  UseEmbeddedEngine();
  Templates& t = TheTemplates();
  // Held through the whole build, so a second thread waits and then finds the path filled in.
  std::lock_guard<std::mutex> guard(t.mutex);
  std::string& path = t.paths[withDemoData ? 1 : 0];
  if (!path.empty()) return path;

  const std::vector<std::string> scripts = qv::erp_standin::CompanyScripts(withDemoData);
  const std::string name =
      std::string(withDemoData ? "erp_demo_" : "erp_schema_") + Fingerprint(scripts) + ".fdb";
  const char* shared = std::getenv("QV_ERP_TEMPLATE_DIR");
  if (shared != nullptr && *shared != '\0') {
    // An error here is not looked at: if the folder cannot be used, opening the lock file in it
    // throws.
    std::error_code ec;
    fs::create_directories(shared, ec);
    const std::string candidate = (fs::path(shared) / name).string();
    FileLock lock((fs::path(shared) / "erp_templates.lock").string());
    EnsureTemplate(candidate, scripts);
    // Set only after the template is in place. When the build throws, the path stays empty and the
    // next call tries again.
    path = candidate;
  } else {
    if (!t.privateFolder) t.privateFolder = std::make_unique<PrivateFolder>("qv-erp-templates-");
    const std::string candidate = (fs::path(t.privateFolder->Path()) / name).string();
    EnsureTemplate(candidate, scripts);
    path = candidate;
  }
  return path;
}

ErpTestDb::ErpTestDb(bool withDemoData) {
  const std::string& source = ErpTemplatePath(withDemoData);
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "qv-erp-db-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw qv::erp_standin::EErpStandinError("cannot create a temporary folder in " + base.string());
  }
  dir_ = pattern;
  path_ = (fs::path(dir_) / qv::erp_standin::kCompanyDatabaseFile).string();
  try {
    fs::copy_file(source, path_);
    db_ = std::make_unique<qv::db::TIBDatabase>();
    db_->SetDatabaseName(path_);
    db_->SetUser(TestUser());
    db_->SetPassword(TestPassword());
    db_->Open();
    tr_ = std::make_unique<qv::db::TIBTransaction>(db_.get());
    tr_->SetParams({"read_committed", "rec_version", "nowait"});
    tr_->StartTransaction();
  } catch (...) {
    // The destructor does not run after a throw in the constructor, so the folder must be removed
    // here. The transaction goes before the database it is bound to, and both before the file.
    tr_.reset();
    db_.reset();
    fs::remove_all(dir_, ec);
    throw;
  }
}

ErpTestDb::~ErpTestDb() {
  try {
    if (tr_ && tr_->InTransaction()) tr_->Rollback();
    if (db_ && db_->Connected()) db_->Close();
  } catch (const std::exception&) {
    // The copy is thrown away whatever state it is in.
  }
  tr_.reset();
  db_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::unique_ptr<qv::db::TIBQuery> ErpTestDb::NewQuery() {
  return std::make_unique<qv::db::TIBQuery>(db_.get(), tr_.get());
}

std::unique_ptr<qv::db::TIBSQL> ErpTestDb::NewSQL() {
  return std::make_unique<qv::db::TIBSQL>(db_.get(), tr_.get());
}

void ErpTestDb::Exec(const std::string& sql) {
  if (!tr_->InTransaction()) tr_->StartTransaction();
  auto s = NewSQL();
  s->SQL().SetText(sql);
  s->ExecQuery();
  s->Close();
}

int ErpTestDb::Count(const std::string& table) {
  // A digit may not come first, and the characters are limited to letters, digits, '_' and '$':
  // MON$DATABASE passes, "IVA I" and 1IVA do not.
  bool plain = !table.empty() && !std::isdigit(static_cast<unsigned char>(table[0]));
  for (char c : table) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$')) plain = false;
  }
  if (!plain) throw qv::erp_standin::EErpStandinError("not a table name: " + table);
  if (!tr_->InTransaction()) tr_->StartTransaction();
  auto q = NewQuery();
  q->SQL().SetText("SELECT COUNT(*) FROM " + table);
  q->Open();
  const int n = q->Fields(0).AsInteger();
  q->Close();
  return n;
}

}  // namespace qv::testing
