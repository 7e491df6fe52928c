/*
 * Tests the version arithmetic, the splitting of connection strings, the backup names, real
 * backups and the version checks made when the service starts. The first two tests are tables of
 * inputs and expected results that need no database. Those on StartupChecksTest use the database
 * and folder of ServiceEnv and judge the outcome by return values, files and log text. Backups run
 * through the embedded engine first, and through a database server only where TestServer reports
 * one.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/LogFiles.h"
#include "core/DatabaseBackup.h"
#include "service/ServiceVersions.h"
#include "service/tests/ServiceTestSupport.h"

namespace fs = std::filesystem;
using namespace qv::service;
using namespace qv::core;
using qv::core::TVersion;

TEST(Versions, ComparedAsFourNumbers) {
  struct Case {
    TVersion a, b;
    bool less;
  };
  const std::vector<Case> cases = {
      {{7, 4, 0, 1000}, {7, 5, 0, 0}, true},  // the joined digits would say 7.4.0.1000 is newer
      {{7, 4, 9, 999}, {7, 5, 0, 0}, true},
      {{7, 5, 0, 0}, {7, 5, 0, 0}, false},
      {{7, 6, 1, 0}, {7, 5, 0, 0}, false},
      {{1, 10, 0, 0}, {1, 9, 99, 999}, false},
      {{0, 0, 0, 0}, {1, 0, 0, 0}, true},
      {{1, 2, 1, 1}, {1, 2, 1, 2}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionMenor(c.a, c.b), c.less) << c.a.Texto() << " < " << c.b.Texto();
  EXPECT_EQ(ParsearVersion("1.6.1.0")->Texto(), "1.6.1.0");
  EXPECT_EQ(ParsearVersion("7.4.0.1000")->Build, 1000);
  // Exactly four plain numbers are accepted: too few or too many parts, a gap, letters, a sign, a
  // trailing blank and a number beyond 32 bits all give no value.
  for (const char* bad : {"", "1.6.1", "1.6.1.0.0", "1..1.0", "a.b.c.d", "1.6.1.-1", "1.6.1.0 ", "9999999999.0.0.0"})
    EXPECT_FALSE(ParsearVersion(bad).has_value()) << bad;
}

TEST(Backup, ConnectionStringAndFileName) {
  struct Case {
    std::string conexion, servidor, puerto, ruta;
  };
  // A colon ends the server part, except after a lone drive letter, as in C:\Datos, or inside the
  // brackets of an IPv6 address. A slash before that colon splits off the port, while slashes
  // after it belong to the path.
  const std::vector<Case> cases = {
      {"127.0.0.1/3050:C:\\Datos\\EMPRESA.FDB", "127.0.0.1", "3050", "C:\\Datos\\EMPRESA.FDB"},
      {"127.0.0.1/3051:/srv/erp/EMPRESA.FDB", "127.0.0.1", "3051", "/srv/erp/EMPRESA.FDB"},
      {"servidor:C:\\Datos\\EMPRESA.FDB", "servidor", "", "C:\\Datos\\EMPRESA.FDB"},
      {"servidor:/datos/empresa.fdb", "servidor", "", "/datos/empresa.fdb"},
      {"C:\\Datos\\EMPRESA.FDB", "", "", "C:\\Datos\\EMPRESA.FDB"},
      {"/srv/erp/EMPRESA.FDB", "", "", "/srv/erp/EMPRESA.FDB"},
      {"[::1]/3050:/srv/x.fdb", "[::1]", "3050", "/srv/x.fdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conexion);
    const PartesConexion p = DividirCadenaConexion(c.conexion);
    EXPECT_EQ(p.servidor, c.servidor);
    EXPECT_EQ(p.puerto, c.puerto);
    EXPECT_EQ(p.ruta, c.ruta);
  }
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and the name shows 0316.
  // mktime reads the fields as local time, with -1 leaving daylight saving for it to settle; the
  // expected 090507 therefore holds in any time zone if the name is built in local time too.
  tm.tm_year = 2022 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 16;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  EXPECT_EQ(NombreFicheroBackup("C:\\Datos\\EMPRESA.FDB", t), "C:\\Datos\\EMPRESA.20220316.090507.FBK");
  // Only the final extension goes: the same text earlier in the name stays.
  EXPECT_EQ(NombreFicheroBackup("/srv/erp.FDB/EMPRESA.FDB.FDB", t), "/srv/erp.FDB/EMPRESA.FDB.20220316.090507.FBK");
  // Without an extension nothing is cut: the dot in the folder d.x does not count.
  EXPECT_EQ(NombreFicheroBackup("/srv/d.x/EMPRESA", t), "/srv/d.x/EMPRESA.20220316.090507.FBK");
}

namespace {
class StartupChecksTest : public qv::service::testing::ServiceEnv {};
}  // namespace

TEST_F(StartupChecksTest, BackupWaitsForTheServerAndReportsFailures) {
  // Through the embedded engine's services.
  const std::string fbk = dir_ + "/copia.FBK";
  // Installed before the backups because their outcome is checked in m.log.
  qv::core::LogFiles::Install(std::make_shared<qv::core::LogFiles>(dir_ + "/m.log", dir_ + "/u.log", dir_ + "/s"));
  ASSERT_TRUE(RealizarBackup(company_, {"SYSDBA", ""}, fbk));
  ASSERT_TRUE(fs::exists(fbk));
  // Existence alone would also hold for a backup that had only just begun, so the size is checked
  // as well.
  EXPECT_GT(fs::file_size(fbk), 10000u);
  std::string log = qv::service::testing::ReadFile(dir_ + "/m.log");
  EXPECT_NE(log.find(", 2, Sistema, -, Backup de la base de datos realizado correctamente en el archivo copia.FBK "
                     "de la carpeta " + dir_ + "."),
            std::string::npos);
  // A target the server cannot write: no success record, false.
  EXPECT_FALSE(RealizarBackup(company_, {"SYSDBA", ""}, dir_ + "/falta/copia.FBK"));
  log = qv::service::testing::ReadFile(dir_ + "/m.log");
  // The success and the failure record are both in the file by now; a further record would break
  // this exact size.
  EXPECT_EQ(log.size(), 1000u);
  EXPECT_NE(log.find(", 0, Sistema, -, Excepción haciendo backup: "), std::string::npos);

  const auto server = qv::service::testing::TestServer();
  // Skipping returns from the test here, after the embedded checks above have run.
  if (!server.available()) GTEST_SKIP() << "QV_FB_SERVER not set";
  const std::string fbk2 = dir_ + "/servidor.FBK";
  // The embedded engine of this process lets the database file go a moment
  // after its backups have ended (on a loaded machine, a long moment); until
  // then the server cannot lock it. Only that refusal is waited out.
  bool hecho = false;
  // At most 60 tries with half a second between them, so about 30 seconds of waiting besides the
  // backups themselves.
  for (int intento = 0; intento < 60 && !hecho; ++intento) {
    // The log's size before the try marks where its new text begins, so a refusal logged by an
    // earlier try is not taken for this one's.
    const size_t antes = qv::service::testing::ReadFile(dir_ + "/m.log").size();
    hecho = RealizarBackup(server.host + "/" + server.port + ":" + company_, {server.user, server.password}, fbk2);
    const std::string nuevo = qv::service::testing::ReadFile(dir_ + "/m.log").substr(antes);
    if (hecho || nuevo.find("opened with engine instance, incompatible") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(hecho) << qv::service::testing::ReadFile(dir_ + "/m.log");
  EXPECT_GT(fs::file_size(fbk2), 10000u);
}

// The copy of the whole company database is no more open than the database
// file, whether this process or the database server's account writes it.
TEST_F(StartupChecksTest, TheBackupIsNoMoreOpenThanTheDatabaseFile) {
  qv::core::LogFiles::Install(std::make_shared<qv::core::LogFiles>(dir_ + "/m.log", dir_ + "/u.log", dir_ + "/s"));
  // Under this mask a file created with 0666 comes out as 0644, more open than the database's
  // 0640, so the check below fails if the backup keeps the default mode. The mask belongs to the
  // whole process, hence the saved value put back at the end.
  const mode_t umaskAntes = ::umask(022);
  auto modo = [](const std::string& f) {
    // Zeroed first, so a failed stat yields mode 0, which matches neither expected mode.
    struct stat st {};
    ::stat(f.c_str(), &st);
    return static_cast<unsigned>(st.st_mode & 0777);
  };
  ASSERT_EQ(::chmod(company_.c_str(), 0640), 0);
  const std::string local = dir_ + "/local.FBK";
  EXPECT_TRUE(RealizarBackup(company_, {"SYSDBA", ""}, local));
  EXPECT_EQ(modo(local), 0640u);

  const auto server = qv::service::testing::TestServer();
  const passwd* fb = ::getpwnam("firebird");
  // Giving the database to another account takes root, and the account has to exist on this
  // machine.
  if (server.available() && fb && ::geteuid() == 0) {
    // The server's own account owns the database, 0660 beside it.
    ASSERT_EQ(::chown(company_.c_str(), fb->pw_uid, fb->pw_gid), 0);
    ASSERT_EQ(::chmod(company_.c_str(), 0660), 0);
    const std::string remoto = dir_ + "/servidor.FBK";
    EXPECT_TRUE(RealizarBackup(server.host + "/" + server.port + ":" + company_, {server.user, server.password}, remoto));
    EXPECT_GT(fs::file_size(remoto), 10000u);
    EXPECT_EQ(modo(remoto), 0660u);
    struct stat st {};
    ASSERT_EQ(::stat(remoto.c_str(), &st), 0);
    // This process runs as root here, so the owner shows that the backup belongs to the server's
    // account and not to the test's.
    EXPECT_EQ(st.st_uid, fb->pw_uid);
  }
  ::umask(umaskAntes);
  EXPECT_EQ(qv::service::testing::ReadFile(dir_ + "/m.log").find("más abiertos"), std::string::npos);
}

TEST_F(StartupChecksTest, VersionTableCreatedAndErpVersionChecked) {
  WriteSettings();
  {
    // On this first start the table is not there yet: the log shows the check without the "existe"
    // line, and the version read afterwards is 1.6.6.0.
    ModuloServicio modulo;
    OpcionesArranque o = Arranque();
    o.scripts.clear();  // no migration in this test
    ArrancarModuloDatos(modulo, o);
    EXPECT_FALSE(modulo.terminar);
    ASSERT_TRUE(modulo.versionBD.has_value());
    EXPECT_EQ(modulo.versionBD->Texto(), "1.6.6.0");
    const std::string log = MainLog();
    EXPECT_NE(log.find("Comprobando PS_APP_VERSION."), std::string::npos);
    EXPECT_EQ(log.find("PS_APP_VERSION existe."), std::string::npos);
    EXPECT_NE(log.find("VersionERPDB: 7.6.1.0"), std::string::npos);
    EXPECT_NE(log.find("La versión de la bbdd : 1.6.6.0"), std::string::npos);
    EXPECT_NE(log.find("Version pq no hay: 0.0.0.0"), std::string::npos);
  }
  {
    // A second start on the same database now finds the table; the first block has shown that the
    // line was absent before.
    ModuloServicio modulo;
    OpcionesArranque o = Arranque();
    o.scripts.clear();
    ArrancarModuloDatos(modulo, o);
    EXPECT_NE(MainLog().find("PS_APP_VERSION existe."), std::string::npos);
  }
  struct Case {
    std::string sql;
    bool terminar;
  };
  const std::vector<Case> cases = {
      {"UPDATE APP_VERSION SET V_MAYOR=7, V_MENOR=5, V_RELEASE=0, V_COMPILACION=0", false},
      {"UPDATE APP_VERSION SET V_MAYOR=7, V_MENOR=4, V_RELEASE=0, V_COMPILACION=1000", true},
      {"UPDATE APP_VERSION SET V_MAYOR=7, V_MENOR=4, V_RELEASE=9, V_COMPILACION=999", true},
      {"DELETE FROM APP_VERSION", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    ExecCompany(c.sql);
    ModuloServicio modulo;
    OpcionesArranque o = Arranque();
    o.scripts.clear();
    ArrancarModuloDatos(modulo, o);
    EXPECT_EQ(modulo.terminar, c.terminar);
    const bool message = UserLog().find("No es posible iniciar el servicio. La versión mínima de la BD de ERP debe de ser: 7.5.0.0") !=
                         std::string::npos;
    EXPECT_EQ(message, c.terminar);
    // A refused start leaves versionBD without a value, so it must be tested before use.
    EXPECT_EQ(modulo.versionBD.has_value(), !c.terminar);
  }
}

// Contrasts two starts that end without a database version: the first leaves terminar false and
// never reaches the PS_APP_VERSION check, while the second, on a file that does not exist, must
// stop the service.
TEST_F(StartupChecksTest, EmptyOrUnreachableCompanyDatabase) {
  WriteSettings({{"PrestaShop", "BD Ordalis ERP", ""}});
  {
    ModuloServicio modulo;
    ArrancarModuloDatos(modulo, Arranque());
    EXPECT_FALSE(modulo.terminar);
    EXPECT_FALSE(modulo.versionBD.has_value());
    EXPECT_EQ(MainLog().find("Comprobando PS_APP_VERSION."), std::string::npos);
  }
  WriteSettings({{"PrestaShop", "BD Ordalis ERP", dir_ + "/no-existe.fdb"}});
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, Arranque());
  EXPECT_TRUE(modulo.terminar);
  // The failure leaves two messages for the user, one from opening the database and one from the
  // version check.
  EXPECT_NE(UserLog().find(", 0, Sistema, -, Error abriendo BD: "), std::string::npos);
  EXPECT_NE(UserLog().find("Error al comprobar la versión de DB del ERP: "), std::string::npos);
}
