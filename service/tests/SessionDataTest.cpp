// The per-call session: its ini files written and read back, its own
// system and company connections, and its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "business/framework/ConfigAlmacen.h"
#include "core/PrestaShopServerData.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"
#include "platform/storage/SettingsStorage.h"
#include "service/SessionData.h"
#include "service/tests/ExactlyOnceProxy.h"
#include "service/tests/SweepTestSupport.h"

namespace qv::service::testing {
namespace {

namespace fs = std::filesystem;

// Each test starts with the data module ready in modulo_ and builds its own sessions on it, after
// changing the ini files if it needs to.
class SessionDataTest : public OrderEnv {
 protected:
  void SetUp() override {
    OrderEnv::SetUp();
    PrepararPedidos(false);
    ASSERT_TRUE(modulo_.datos);
    erpIni_ = dataDir_ + "/TRVS.ini";
    // dataDir_ ends in "Orvalde sistemas/Ordalis ERP", so two parents up is the common root. This
    // is a second TRVS.ini, apart from the ERP's own.
    datosIni_ = fs::path(dataDir_).parent_path().parent_path().string() + "/TRVS.ini";
    // Read now because SinConexion deletes the key, and the tests need the real folder to write
    // entries that can be opened.
    carpetaSistema_ = qv::IniFile(erpIni_).ReadString("Sistema", "RutaBD", "");
    ASSERT_FALSE(carpetaSistema_.empty());
  }
  // Leaves the ERP ini file without the connection values of a first run.
  void SinConexion() {
    // Host and folder of both databases go, and the "DATOS" list with them, so a session has
    // nothing left to derive a connection from unless the test adds it. Only this test's copy of
    // the file changes.
    qv::IniFile ini(erpIni_);
    ini.DeleteKey("Sistema", "IPServidor");
    ini.DeleteKey("Sistema", "RutaBD");
    ini.DeleteKey("General", "IPServidorBD");
    ini.DeleteKey("General", "RutaBDAlmacen");
    ini.EraseSection("DATOS");
  }
  std::string erpIni_, datosIni_, carpetaSistema_;
};

TEST_F(SessionDataTest, OpensBothDatabasesAndNamesItsIniFiles) {
  // Taken before the session exists, to show below that its constructor did not rewrite the value.
  const std::string rutaAlmacen = qv::IniFile(erpIni_).ReadString("General", "RutaBDAlmacen", "");
  TQuiventaSessionData s(*modulo_.datos);
  EXPECT_EQ(s.IniERP(), erpIni_);
  EXPECT_EQ(s.IniDatos(), datosIni_);
  EXPECT_EQ(s.CarpetaComun(), dataDir_);
  EXPECT_EQ(s.ConfigAlmacen().NombreIniDatos, datosIni_);
  EXPECT_TRUE(s.BDSISTEMA.Connected()) << MainLog();
  EXPECT_EQ(s.ConfigAlmacen().StorageSistema, &s.APPStorage);
  EXPECT_EQ(s.ConfigAlmacen().StorageEmpresa, &s.DBStorage);
  // The company's ini names stay empty until AbrirBDEmpresa, since they depend on the prefix given
  // there.
  EXPECT_TRUE(s.IniEmpresa().empty());
  // An existing "RutaBDAlmacen" is kept.
  EXPECT_EQ(qv::IniFile(erpIni_).ReadString("General", "RutaBDAlmacen", ""), rutaAlmacen);

  // The prefix goes in front of the product name in both ini files, the one in the common folder
  // and the one in the user's.
  s.AbrirBDEmpresa("0.0.0.0", company_, "EMP1_");
  ASSERT_TRUE(s.AlmacenDB.Connected()) << MainLog();
  const std::string producto = modulo_.datos->VersionInfo.ProductName();
  EXPECT_EQ(s.IniEmpresa(), dataDir_ + "/EMP1_" + producto + ".ini");
  EXPECT_EQ(s.IniEmpresaUsuario(), s.CarpetaUsuario() + "/EMP1_" + producto + ".ini");
  // Fatal on null, because the next lines dereference it.
  ASSERT_NE(s.ConfigAlmacen().IniEmpresa, nullptr);
  EXPECT_EQ(s.ConfigAlmacen().IniEmpresa->FileName(), s.IniEmpresa());
  EXPECT_EQ(s.ConfigAlmacen().IniEmpresaUsuario->FileName(), s.IniEmpresaUsuario());
  // The ERP settings were read from the company's CONFIG table.
  EXPECT_EQ(s.ConfigAlmacen().NDecimales, s.ConfigAlmacen().GetNDecimales());
  // The session's company connection is its own.
  s.IBQuery.SQL().SetText("SELECT COUNT(*) FROM RDB$DATABASE");
  // RDB$DATABASE holds exactly one row in any Firebird database, so a count of 1 proves that the
  // query ran on an open connection.
  s.IBTransaction.StartTransaction();
  s.IBQuery.Open();
  EXPECT_EQ(s.IBQuery.Fields(0).AsInteger(), 1);
  s.IBQuery.Close();
  s.IBTransaction.Commit();
}

// The ERP's ini names the system database's host only; the port is the
// deployment's, so a server on another port than Firebird's default is
// reached through it (a proxy on a port of its own stands for that server).
class SessionServerPortTest : public OrderEnv {};

TEST_F(SessionServerPortTest, TheSystemDatabaseIsReachedOnTheDeploymentsPort) {
  const char* server = std::getenv("QV_FB_SERVER");
  if (!server) GTEST_SKIP() << "QV_FB_SERVER not set";
  const std::string s(server);
  const auto slash = s.find('/');
  const std::string host = slash == std::string::npos ? s : s.substr(0, slash);
  const int port = slash == std::string::npos ? 3050 : std::stoi(s.substr(slash + 1));
  // The proxy listens on a port of its own and passes connections to the real server, so a
  // connection it counts was made with the configured port and not with the default.
  ProxyTcp proxy(host, port);
  PrepararPedidos(true, {{"PrestaShop", "IpServidor", host},
                         {"PrestaShop", "PuertoServidor", std::to_string(proxy.Puerto())}});
  // A fatal failure or a skip inside a helper returns from the helper only, so the test has to
  // stop itself here.
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(modulo_.datos);
  const std::string erpIni = dataDir_ + "/TRVS.ini";
  qv::IniFile(erpIni).WriteString("Sistema", "IPServidor", host);
  // Counted after the preparation, which may already have connected through the proxy; a rise from
  // here on belongs to the session.
  const int antes = proxy.Aceptadas();
  TQuiventaSessionData sesion(*modulo_.datos);
  EXPECT_TRUE(sesion.BDSISTEMA.Connected()) << MainLog();
  EXPECT_GT(proxy.Aceptadas(), antes);
}

TEST_F(SessionDataTest, FirstRunWritesTheDefaultConnectionFromTheDatosList) {
  SinConexion();
  {
    qv::IniFile ini(erpIni_);
    // An entry is a quoted "number,host,path". "ConexionDefecto" 1 has to pick "Local" by its
    // number, although "Prueba" comes first in the list; its path would not open here.
    ini.WriteString("DATOS", "Prueba", "\"0,SRV01,C:\\ERP\\DATA\\ORDALIS.GDB\"");
    ini.WriteString("DATOS", "Local", "\"1,0.0.0.0," + carpetaSistema_ + "/ORDALIS.GDB\"");
    qv::IniFile(datosIni_).WriteInteger("DATOS", "ConexionDefecto", 1);
  }
  TQuiventaSessionData s(*modulo_.datos);
  qv::IniFile ini(erpIni_);
  // The "?" default tells a key that was not written from one written empty.
  EXPECT_EQ(ini.ReadString("Sistema", "IPServidor", "?"), "0.0.0.0");
  // The session stores the folder of the entry's path with a closing slash: "/x/erp/ORDALIS.GDB"
  // gives "/x/erp/".
  const std::string carpeta = carpetaSistema_.back() == '/' ? carpetaSistema_ : carpetaSistema_ + "/";
  EXPECT_EQ(ini.ReadString("Sistema", "RutaBD", "?"), carpeta);
  EXPECT_TRUE(s.BDSISTEMA.Connected()) << MainLog();
  // Without "RutaBDAlmacen", the default in the common folder, its folder made.
  EXPECT_EQ(ini.ReadString("General", "RutaBDAlmacen", "?"), dataDir_ + "/Data/ORDALIS.GDB");
  EXPECT_TRUE(fs::is_directory(dataDir_ + "/Data"));
  // The entries of section "DATOS" stay as they were.
  EXPECT_EQ(ini.ReadString("DATOS", "Prueba", ""), "\"0,SRV01,C:\\ERP\\DATA\\ORDALIS.GDB\"");
}

TEST_F(SessionDataTest, WithoutAnyConnectionTheSystemDatabaseIsMissingAndSettingsCannotBeRead) {
  SinConexion();
  TQuiventaSessionData s(*modulo_.datos);
  qv::IniFile ini(erpIni_);
  // With no list to choose from, the host is written but empty, and the folder falls back to
  // "data" under the common folder, where no system database lies.
  EXPECT_EQ(ini.ReadString("Sistema", "IPServidor", "?"), "");
  EXPECT_EQ(ini.ReadString("Sistema", "RutaBD", "?"), dataDir_ + "/data");
  EXPECT_FALSE(s.BDSISTEMA.Connected());
  EXPECT_NE(MainLog().find("No existe la base de datos de sistema"), std::string::npos) << MainLog();
  // Without the system database the company storage is not set either, which is why the opening
  // below ends in an exception.
  EXPECT_EQ(s.ConfigAlmacen().StorageEmpresa, nullptr);
  // The company database opens, its settings cannot be read.
  EXPECT_THROW(s.AbrirBDEmpresa("0.0.0.0", company_), qv::Exception);
}

TEST_F(SessionDataTest, BadEntriesAndBadPrefixesAreRefused) {
  {
    qv::IniFile ini(erpIni_);
    // "RutaBD" stays, so the missing host alone sends the session to the list, whose one entry has
    // two fields where three are needed.
    ini.DeleteKey("Sistema", "IPServidor");
    ini.EraseSection("DATOS");
    ini.WriteString("DATOS", "Corta", "\"0,SRV01\"");
  }
  EXPECT_THROW(TQuiventaSessionData s(*modulo_.datos), qv::Exception);
  // With the host back the list is no longer needed, and the next session can be built despite the
  // short entry.
  qv::IniFile(erpIni_).WriteString("Sistema", "IPServidor", "0.0.0.0");

  TQuiventaSessionData s(*modulo_.datos);
  // The prefix becomes part of a file name, so a separator or ".." could place the ini file
  // outside its folder.
  for (const char* prefijo : {"../", "..", "a/b", "a\\b", "/etc/x"}) {
    SCOPED_TRACE(prefijo);
    EXPECT_THROW(s.AbrirBDEmpresa("0.0.0.0", company_, prefijo), qv::Exception);
    // The refusal has to come before anything is opened. The same session serves for each prefix,
    // so a leftover from one would show in the next.
    EXPECT_FALSE(s.AlmacenDB.Connected());
    EXPECT_EQ(s.ConfigAlmacen().IniEmpresa, nullptr);
  }
}

TEST_F(SessionDataTest, AMissingCompanyDatabaseIsLoggedAndLeftClosed) {
  TQuiventaSessionData s(*modulo_.datos);
  // Unlike a bad prefix, a missing file does not throw; the caller learns of it from Connected()
  // and the log.
  s.AbrirBDEmpresa("0.0.0.0", dir_ + "/NOEXISTE.FDB");
  EXPECT_FALSE(s.AlmacenDB.Connected());
  EXPECT_NE(MainLog().find("Error abriendo BD: "), std::string::npos) << MainLog();
}

TEST_F(SessionDataTest, ConcurrentFirstRunsLoseNoValueOfTheErpIniFile) {
  SinConexion();
  qv::IniFile(erpIni_).WriteString("DATOS", "Local", "\"0,0.0.0.0," + carpetaSistema_ + "/ORDALIS.GDB\"");
  std::vector<std::thread> hilos;
  // Atomic because the six threads add to it at the same time.
  std::atomic<int> abiertas{0};
  for (int i = 0; i < 6; ++i)
    hilos.emplace_back([&] {
      // Each thread builds its own session and finds the ini file without a connection, so several
      // may fill in the same keys at once. A write based on an old copy of the file would drop
      // another's value.
      TQuiventaSessionData s(*modulo_.datos);
      if (s.BDSISTEMA.Connected()) ++abiertas;
    });
  // The ini file is read only after the last session has finished with it.
  for (auto& h : hilos) h.join();
  EXPECT_EQ(abiertas, 6) << MainLog();
  qv::IniFile ini(erpIni_);
  // The outcome must be that of a single first run: host, system folder and company path all
  // present.
  EXPECT_EQ(ini.ReadString("Sistema", "IPServidor", "?"), "0.0.0.0");
  EXPECT_FALSE(ini.ReadString("Sistema", "RutaBD", "").empty());
  EXPECT_EQ(ini.ReadString("General", "RutaBDAlmacen", "?"), dataDir_ + "/Data/ORDALIS.GDB");
}

}  // namespace
}  // namespace qv::service::testing
