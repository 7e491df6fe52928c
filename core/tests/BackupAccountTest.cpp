// The backup as the service makes it: run as the service's own account
// (a throwaway system account here), with the company database in a folder
// of the Firebird server's (firebird:firebird, the database 0660), and
// written by the server running as its own account; and as the panel makes
// it for a desktop user. The copy must end no more open than the database,
// or be told at level 0 with what to do.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "core/DatabaseBackup.h"
#include "core/LogFiles.h"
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

std::string LeerFichero(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// A throwaway system account, removed at the end.
struct CuentaDePrueba {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  explicit CuentaDePrueba(const std::string& n) : name(n) {
    if (std::system(("useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin " + name +
                     " >/dev/null 2>&1").c_str()) != 0)
      return;
    if (const passwd* pw = ::getpwnam(name.c_str())) {
      uid = pw->pw_uid;
      gid = pw->pw_gid;
    }
  }
  ~CuentaDePrueba() {
    if (std::system(("userdel " + name + " >/dev/null 2>&1").c_str()) != 0) {
    }
  }
  bool Existe() const { return uid != 0; }
};

}  // namespace

// The child: the backup itself, as the account it was started under, its
// records in the log folder it is given.
TEST(BackupAsServiceAccount, Child) {
  const std::string db = Env("QV_BACKUP_CHILD_DB");
  if (db.empty()) GTEST_SKIP() << "run by BackupAsServiceAccount.CopyIsNoMoreOpenThanTheDatabase";
  const std::string logs = Env("QV_BACKUP_CHILD_LOGS");
  qv::core::LogFiles::Install(
      std::make_shared<qv::core::LogFiles>(logs + "/m.log", logs + "/u.log", logs + "/spool.eml"));
  std::string hecho;
  const std::string server = Env("QV_FB_SERVER");
  ASSERT_TRUE(qv::core::RealizarBackup(server + ":" + db, {Env("QV_FB_USER"), Env("QV_FB_PASSWORD")},
                                       qv::core::NombreFicheroBackup(db, std::time(nullptr)), &hecho));
  qv::core::LogFiles::Install(nullptr);
  std::printf("\nHECHO=%s\n", hecho.c_str());
}

// In every layout the copy ends no more open than the database, or a
// level-0 record names it and says what to do: the demo's (the ERP's folder
// the server's and 0775), a folder of the server's that the service's
// account may not pass through (0770), and the backup of the panel run by
// a desktop user, for whom INSTALL made nothing.
TEST(BackupAsServiceAccount, CopyIsNoMoreOpenThanTheDatabase) {
  if (!Env("QV_BACKUP_CHILD_DB").empty()) GTEST_SKIP() << "the child";
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the service account needs root";
  const std::string server = Env("QV_FB_SERVER");
  if (server.rfind("127.0.0.1", 0) != 0) GTEST_SKIP() << "QV_FB_SERVER (a server on this machine) not set";
  const passwd* fb = ::getpwnam("firebird");
  if (!fb) GTEST_SKIP() << "no firebird account on this machine";
  const uid_t fbUid = fb->pw_uid;
  const gid_t fbGid = fb->pw_gid;
  const std::string sufijo = std::to_string(::getpid() % 100000);
  CuentaDePrueba servicio("qvbk" + sufijo), escritorio("qvdk" + sufijo);
  ASSERT_TRUE(servicio.Existe());
  ASSERT_TRUE(escritorio.Existe());

  struct Caso {
    const char* nombre;
    mode_t carpetaErp;
    const CuentaDePrueba& cuenta;  // who makes the backup
    bool cerradaSiempre;           // the copy must be closed (no record instead)
  };
  const Caso casos[] = {
      {"the demo's layout, the service", 0775, servicio, true},
      {"a server's folder closed to the service", 0770, servicio, false},
      {"the panel of a desktop user", 0775, escritorio, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    char tmpl[] = "/tmp/qv_bkacct_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    struct Borrar {
      std::string dir;
      ~Borrar() {
        std::error_code ec;
        fs::remove_all(dir, ec);
      }
    } borrar{tmpl};
    ::chmod(tmpl, 0755);
    const std::string erp = std::string(tmpl) + "/erp";
    fs::create_directories(erp);
    const std::string db = erp + "/ORDALIS.FDB";
    fs::copy_file(qv::testing::ErpTemplatePath(false), db);
    ASSERT_EQ(::chown(erp.c_str(), fbUid, fbGid), 0);
    ASSERT_EQ(::chmod(erp.c_str(), c.carpetaErp), 0);
    ASSERT_EQ(::chown(db.c_str(), fbUid, fbGid), 0);
    ASSERT_EQ(::chmod(db.c_str(), 0660), 0);
    const std::string logs = std::string(tmpl) + "/logs";
    fs::create_directories(logs);
    ASSERT_EQ(::chown(logs.c_str(), c.cuenta.uid, c.cuenta.gid), 0);

    // INSTALL's part, as root, for the service's account.
    std::string error;
    ASSERT_TRUE(qv::core::PrepararCarpetaBackupsPropia(db, servicio.uid, error)) << error;

    // The backup as that account (its own group only).
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string out =
        Ejecutar("QV_BACKUP_CHILD_DB=" + Quote(db) + " QV_BACKUP_CHILD_LOGS=" + Quote(logs) +
                 " setpriv --reuid=" + std::to_string(c.cuenta.uid) + " --regid=" + std::to_string(c.cuenta.gid) +
                 " --clear-groups " + Quote(self) + " --gtest_filter=BackupAsServiceAccount.Child 2>&1");
    const size_t p = out.find("\nHECHO=");
    ASSERT_NE(p, std::string::npos) << out;
    const std::string hecho = out.substr(p + 7, out.find('\n', p + 7) - p - 7);
    struct stat copia {};
    ASSERT_EQ(::stat(hecho.c_str(), &copia), 0) << hecho;
    EXPECT_GT(copia.st_size, 0);
    const std::string log = LeerFichero(logs + "/u.log");
    // The record of the success names the file and its folder.
    EXPECT_NE(log.find("Backup de la base de datos realizado correctamente en el archivo " +
                       fs::path(hecho).filename().string() + " de la carpeta " +
                       fs::path(hecho).parent_path().string() + "."),
              std::string::npos)
        << log;
    // No more open than the database (0660): nothing for others, no
    // execute; nobody else reaches it through its folder either.
    const bool cerrada = (copia.st_mode & 0777 & ~0660u) == 0 && copia.st_gid == fbGid;
    const size_t aviso = log.find(", 0, Sistema, -, ");
    if (c.cerradaSiempre || cerrada) {
      EXPECT_TRUE(cerrada) << std::oct << (copia.st_mode & 0777) << " " << hecho;
      EXPECT_EQ(aviso, std::string::npos) << log;
      struct stat carpeta {};
      ASSERT_EQ(::stat(fs::path(hecho).parent_path().c_str(), &carpeta), 0);
      if (fs::path(hecho).parent_path() != fs::path(erp)) {
        EXPECT_EQ(carpeta.st_mode & 07777, 02770u);
        EXPECT_EQ(carpeta.st_uid, servicio.uid);
        EXPECT_EQ(carpeta.st_gid, fbGid);
      }
    } else {
      // Left more open by the server: a level-0 record names the copy and
      // says what to do.
      ASSERT_NE(aviso, std::string::npos) << std::oct << (copia.st_mode & 0777) << " " << hecho << "\n" << log;
      const std::string registro = log.substr(aviso, log.find("\r\n", aviso) - aviso);
      EXPECT_NE(registro.find(hecho), std::string::npos) << registro;
      EXPECT_NE(registro.find("chmod 660"), std::string::npos) << registro;
      EXPECT_NE(registro.find("añada la cuenta " + c.cuenta.name + " al grupo firebird"), std::string::npos)
          << registro;
    }
  }
}
