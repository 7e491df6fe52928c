// The backup as the service makes it: run as the service's own account
// (a throwaway system account here), with the company database in the
// Firebird server's own folder (firebird:firebird 0775, the database 0660)
// as the demo lays it out, and written by the server running as its own
// account. The copy must end no more open than the database.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/DatabaseBackup.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Ejecutar(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// The child: the backup itself, as the account it was started under.
TEST(BackupAsServiceAccount, Child) {
  const std::string db = Env("QV_BACKUP_CHILD_DB");
  if (db.empty()) GTEST_SKIP() << "run by BackupAsServiceAccount.CopyIsNoMoreOpenThanTheDatabase";
  std::string hecho;
  const std::string server = Env("QV_FB_SERVER");
  ASSERT_TRUE(qv::core::RealizarBackup(server + ":" + db, {Env("QV_FB_USER"), Env("QV_FB_PASSWORD")},
                                       qv::core::NombreFicheroBackup(db, std::time(nullptr)), &hecho));
  std::printf("\nHECHO=%s\n", hecho.c_str());
}

TEST(BackupAsServiceAccount, CopyIsNoMoreOpenThanTheDatabase) {
  if (!Env("QV_BACKUP_CHILD_DB").empty()) GTEST_SKIP() << "the child";
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the service account needs root";
  const std::string server = Env("QV_FB_SERVER");
  if (server.rfind("127.0.0.1", 0) != 0) GTEST_SKIP() << "QV_FB_SERVER (a server on this machine) not set";
  const passwd* fb = ::getpwnam("firebird");
  if (!fb) GTEST_SKIP() << "no firebird account on this machine";
  const uid_t fbUid = fb->pw_uid;
  const gid_t fbGid = fb->pw_gid;
  const std::string account = "qvbk" + std::to_string(::getpid() % 100000);
  ASSERT_EQ(std::system(("useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin " +
                         account + " >/dev/null 2>&1").c_str()),
            0);
  struct Cleanup {
    std::string account, dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
      if (std::system(("userdel " + account + " >/dev/null 2>&1").c_str()) != 0) {
      }
    }
  } cleanup{account, ""};
  const passwd* svc = ::getpwnam(account.c_str());
  ASSERT_NE(svc, nullptr);
  const uid_t svcUid = svc->pw_uid;
  const gid_t svcGid = svc->pw_gid;

  // The demo's layout: a folder everyone passes through, the ERP's folder
  // the server's, the database the server's and 0660.
  char tmpl[] = "/tmp/qv_bkacct_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  cleanup.dir = tmpl;
  ::chmod(tmpl, 0755);
  const std::string erp = std::string(tmpl) + "/erp";
  fs::create_directories(erp);
  const std::string db = erp + "/ORDALIS.FDB";
  fs::copy_file(qv::testing::ErpTemplatePath(false), db);
  ASSERT_EQ(::chown(erp.c_str(), fbUid, fbGid), 0);
  ASSERT_EQ(::chmod(erp.c_str(), 0775), 0);
  ASSERT_EQ(::chown(db.c_str(), fbUid, fbGid), 0);
  ASSERT_EQ(::chmod(db.c_str(), 0660), 0);

  // INSTALL's part, as root.
  std::string error;
  ASSERT_TRUE(qv::core::PrepararCarpetaBackupsPropia(db, svcUid, error)) << error;

  // The backup as the service account (its own group only).
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string out = Ejecutar("QV_BACKUP_CHILD_DB=" + Quote(db) + " setpriv --reuid=" + std::to_string(svcUid) +
                              " --regid=" + std::to_string(svcGid) + " --clear-groups " + Quote(self) +
                              " --gtest_filter=BackupAsServiceAccount.Child 2>&1");
  const size_t p = out.find("\nHECHO=");
  ASSERT_NE(p, std::string::npos) << out;
  const std::string hecho = out.substr(p + 7, out.find('\n', p + 7) - p - 7);
  struct stat copia {};
  ASSERT_EQ(::stat(hecho.c_str(), &copia), 0) << hecho;
  EXPECT_GT(copia.st_size, 0);
  // No more open than the database (0660): nothing for others, no execute.
  EXPECT_EQ(copia.st_mode & 0777 & ~0660u, 0u) << std::oct << (copia.st_mode & 0777) << " " << hecho;
  EXPECT_EQ(copia.st_gid, fbGid);
  // Nobody else reaches it through its folder either.
  struct stat carpeta {};
  ASSERT_EQ(::stat(fs::path(hecho).parent_path().c_str(), &carpeta), 0);
  if (fs::path(hecho).parent_path() != fs::path(erp)) {
    EXPECT_EQ(carpeta.st_mode & 07777, 02770u);
    EXPECT_EQ(carpeta.st_uid, svcUid);
    EXPECT_EQ(carpeta.st_gid, fbGid);
  }
}
