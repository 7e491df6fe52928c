// The program itself, run as a process: start-up with its migration, the
// remote methods over loopback, pause and continue, SIGTERM, and the
// registration switches with the service runner.
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/AppVersionInfo.h"
#include "platform/runtime/IniFile.h"
#include "platform/service/ServiceControl.h"
#include "service/tests/ServiceTestSupport.h"

namespace fs = std::filesystem;
using namespace qv::service::testing;

namespace {

class ProgramTest : public ServiceEnv {
 protected:
  void SetUp() override {
    ServiceEnv::SetUp();
    programa_ = std::make_unique<ProgramaServicio>(erpDir_);
  }
  void TearDown() override {
    programa_.reset();
    ServiceEnv::TearDown();
  }
  std::string Program() { return programa_->Program(); }
  void Start(std::vector<std::string> args = {}) { ASSERT_TRUE(programa_->Start(std::move(args))); }
  int Wait(int timeoutMs = 30000) { return programa_->Wait(timeoutMs); }
  std::unique_ptr<ProgramaServicio> programa_;
};

const std::string kBase = "/datasnap/rest/TPrestaShopServerMethods/";

}  // namespace

// The admin panel and the ERP's version checks read the program file, not
// the running process: the file itself must carry the values.
TEST(ProgramFile, CarriesItsVersionValues) {
  qv::core::TAppVersionInfo info;
  info.SetFileName(QV_SERVICE_PROGRAM);
  info.SetEnabled(true);
  ASSERT_TRUE(info.HasVersionInfo());
  EXPECT_EQ(info.FileVersionMajor(), 1u);
  EXPECT_EQ(info.FileVersionMinor(), 6u);
  EXPECT_EQ(info.FileVersionRelease(), 1u);
  EXPECT_EQ(info.FileVersionBuild(), 0u);
  EXPECT_EQ(info.ProductName(), "QXPV");
  EXPECT_EQ(info.FileVersion(), "1.6.1.0");
  EXPECT_EQ(info.QueryStringValue("DBVersion"), "1.6.6.0");
  EXPECT_EQ(info.QueryStringValue("DBVersionERP"), "7.5.0.0");
}

TEST_F(ProgramTest, MigratesServesPausesAndStopsOnSigterm) {
  const int port = FreePort();
  if (!WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(port)},
                            {"PrestaShop", "Serie PrestaShop", "1"},
                            {"PrestaShop", "Almacen PrestaShop", "1"}}))
    GTEST_SKIP() << "QV_FB_SERVER not set";
  Start();
  ASSERT_TRUE(WaitFor([&] { return MainLog().find("Módulo PrestaShop se ha iniciado en el puerto " + std::to_string(port)) != std::string::npos; }, 60000))
      << MainLog();
  EXPECT_NE(UserLog().find("Ejecutando script V_1_06_06_000"), std::string::npos);
  httplib::Client cli("127.0.0.1", port);
  auto r = cli.Get(kBase + "Conectado");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"result\":[true]}");
  r = cli.Get(kBase + "update");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"result\":[]}");
  r = cli.Get(kBase + "RecibirPedido/..%2Fcustomers");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  // An order already in PS_PEDIDO is left alone without a request to the shop.
  ExecCompany("INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_) VALUES (5, 1, 9)");
  ExecCompany("INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (77, 9, 1, 5)");
  r = cli.Get(kBase + "RecibirPedido/77");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"result\":[]}");

  programa_->Signal(SIGUSR1);
  ASSERT_TRUE(WaitFor([&] { return !httplib::Client("127.0.0.1", port).Get(kBase + "Conectado"); }));
  programa_->Signal(SIGUSR2);
  ASSERT_TRUE(WaitFor([&] { return static_cast<bool>(httplib::Client("127.0.0.1", port).Get(kBase + "Conectado")); }));
  programa_->Signal(SIGTERM);
  EXPECT_EQ(Wait(), 0);
  EXPECT_NE(MainLog().find("Quiventa Server se ha detenido"), std::string::npos);

  // Started again: nothing left to migrate.
  Start();
  ASSERT_TRUE(WaitFor([&] { return static_cast<bool>(httplib::Client("127.0.0.1", port).Get(kBase + "Conectado")); }, 60000));
  EXPECT_EQ(UserLog().find("Ejecutando script"), std::string::npos);
  programa_->Signal(SIGTERM);
  EXPECT_EQ(Wait(), 0);
}

TEST_F(ProgramTest, TooOldErpEndsTheProgram) {
  if (!WriteServerSettings()) GTEST_SKIP() << "QV_FB_SERVER not set";
  ExecCompany("UPDATE APP_VERSION SET V_MAYOR=7, V_MENOR=4, V_RELEASE=0, V_COMPILACION=1000");
  Start();
  EXPECT_EQ(Wait(), 1);
  EXPECT_NE(UserLog().find("No es posible iniciar el servicio. La versión mínima de la BD de ERP debe de ser: 7.5.0.0"),
            std::string::npos);
}

TEST_F(ProgramTest, InstallAndUninstallThroughTheServiceManager) {
  if (!WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(FreePort())}}))
    GTEST_SKIP() << "QV_FB_SERVER not set";
  qv::ServiceRunner runner;  // QV_SERVICE_ROOT of the fixture
  Start({"/INSTALL", "/SILENT"});
  ASSERT_EQ(Wait(), 0);
  auto reg = runner.QueryRegistration("Quiventa");
  ASSERT_TRUE(reg.has_value());
  EXPECT_EQ(reg->display_name, "Quiventa");
  EXPECT_EQ(reg->description, "Servicio de Orvalde Software para conexión PrestaShop - Ordalis ERP");
  EXPECT_EQ(reg->command, std::vector<std::string>{Program()});
  EXPECT_NE(MainLog().find("ServiceAfterInstall"), std::string::npos);
  // The installing run migrated the database before registering.
  EXPECT_NE(UserLog().find("Ejecutando script V_1_00_00_000"), std::string::npos);
  Start({"install", "silent"});
  EXPECT_EQ(Wait(), 1);  // already installed
  Start({"/UNINSTALL", "/SILENT"});
  ASSERT_EQ(Wait(), 0);
  EXPECT_FALSE(runner.QueryRegistration("Quiventa").has_value());
}

// A command typed in a terminal that fails says there why: an INSTALL
// whose start-up checks refuse the ERP database, and a START whose service
// ends at its start-up (the reason comes from the service's output as the
// service manager keeps it).
TEST_F(ProgramTest, AFailedInstallOrStartSaysWhyOnTheTerminal) {
  if (!WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(FreePort())}}))
    GTEST_SKIP() << "QV_FB_SERVER not set";
  const std::string salida = dir_ + "/terminal.txt";
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    std::string motivo;
  };
  const Caso casos[] = {
      {"an ERP database older than the program",
       [&] { ExecCompany("UPDATE APP_VERSION SET V_MAYOR=7, V_MENOR=4, V_RELEASE=0, V_COMPILACION=1000"); },
       "No es posible iniciar el servicio. La versión mínima de la BD de ERP debe de ser: 7.5.0.0"},
      {"a refused login",
       [&] {
         qv::IniFile ini(dataDir_ + "/Quiventa.ini");
         ini.WriteString("Base de datos", "Clave", "no-es-la-clave");
       },
       "Error al comprobar la versión de DB del ERP: "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ASSERT_TRUE(WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(FreePort())}}));
    ExecCompany("UPDATE APP_VERSION SET V_MAYOR=7, V_MENOR=5, V_RELEASE=0, V_COMPILACION=0");
    c.preparar();
    ASSERT_TRUE(programa_->Start({"INSTALL"}, salida));
    EXPECT_EQ(Wait(60000), 1);
    EXPECT_NE(ReadFile(salida).find(c.motivo), std::string::npos) << ReadFile(salida);

    // Installed with the database as it should be, then started with it
    // refused again.
    ASSERT_TRUE(WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(FreePort())}}));
    ExecCompany("UPDATE APP_VERSION SET V_MAYOR=7, V_MENOR=5, V_RELEASE=0, V_COMPILACION=0");
    ASSERT_TRUE(programa_->Start({"INSTALL", "SILENT"}));
    ASSERT_EQ(Wait(60000), 0);
    c.preparar();
    ASSERT_TRUE(programa_->Start({"START"}, salida));
    EXPECT_EQ(Wait(90000), 1);
    const std::string dicho = ReadFile(salida);
    EXPECT_NE(dicho.find("El servicio Quiventa no ha podido iniciarse:"), std::string::npos) << dicho;
    EXPECT_NE(dicho.find(c.motivo), std::string::npos) << dicho;
    // UNINSTALL runs the same checks first.
    ASSERT_TRUE(WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(FreePort())}}));
    ExecCompany("UPDATE APP_VERSION SET V_MAYOR=7, V_MENOR=5, V_RELEASE=0, V_COMPILACION=0");
    ASSERT_TRUE(programa_->Start({"UNINSTALL", "SILENT"}));
    ASSERT_EQ(Wait(60000), 0);
  }
}

// A start that cannot read its settings (a save by another account left
// the file root's and 0600) says so in the log and on the terminal.
TEST_F(ProgramTest, AStartThatCannotReadItsSettingsSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the service as another account needs root";
  if (!WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(FreePort())}}))
    GTEST_SKIP() << "QV_FB_SERVER not set";
  const std::string cuenta = "qvini" + std::to_string(::getpid() % 100000);
  struct Cuenta {
    std::string nombre;
    ~Cuenta() {
      ::setenv("QV_SERVICE_ACCOUNT", "", 1);
      if (std::system(("userdel " + nombre + " >/dev/null 2>&1").c_str()) != 0) {
      }
    }
  } borrar{cuenta};
  ::setenv("QV_SERVICE_ACCOUNT", cuenta.c_str(), 1);  // INSTALL makes it
  ASSERT_TRUE(programa_->Start({"INSTALL", "SILENT"}));
  ASSERT_EQ(Wait(60000), 0);
  const std::string ini = dataDir_ + "/Quiventa.ini";
  ASSERT_EQ(::chown(ini.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);
  const std::string salida = dir_ + "/terminal.txt";
  ASSERT_TRUE(programa_->Start({"START"}, salida));
  EXPECT_EQ(Wait(90000), 1);
  const std::string texto = "No se puede leer el archivo de configuración " + ini + ": ";
  EXPECT_NE(ReadFile(salida).find(texto), std::string::npos) << ReadFile(salida);
  EXPECT_NE(MainLog().find(", 0, Sistema, -, " + texto), std::string::npos) << MainLog();
  ASSERT_TRUE(programa_->Start({"UNINSTALL", "SILENT"}));
  ASSERT_EQ(Wait(60000), 0);
}

// UNINSTALL never depends on the databases: with the company database's
// server out of reach and the database path wrong, the service is removed
// all the same; the service runner says why in Spanish when it refuses.
TEST_F(ProgramTest, UninstallNeverDependsOnTheDatabase) {
  if (!WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(FreePort())}}))
    GTEST_SKIP() << "QV_FB_SERVER not set";
  qv::ServiceRunner runner;
  ASSERT_TRUE(programa_->Start({"INSTALL", "SILENT"}));
  ASSERT_EQ(Wait(60000), 0);
  ASSERT_TRUE(runner.QueryRegistration("Quiventa").has_value());
  {
    qv::IniFile ini(dataDir_ + "/Quiventa.ini");
    ini.WriteString("PrestaShop", "PuertoEmpresa", std::to_string(FreePort()));
    ini.WriteString("PrestaShop", "PuertoServidor", std::to_string(FreePort()));
    ini.WriteString("PrestaShop", "BD Ordalis ERP", "/no/existe/ERP.FDB");
  }
  const std::string salida = dir_ + "/terminal.txt";
  ASSERT_TRUE(programa_->Start({"UNINSTALL"}, salida));
  EXPECT_EQ(Wait(60000), 0) << ReadFile(salida);
  EXPECT_FALSE(runner.QueryRegistration("Quiventa").has_value());
  EXPECT_NE(ReadFile(salida).find("Servicio Quiventa desinstalado"), std::string::npos) << ReadFile(salida);
  ASSERT_TRUE(programa_->Start({"UNINSTALL"}, salida));
  EXPECT_EQ(Wait(60000), 1);
  EXPECT_NE(ReadFile(salida).find("El servicio Quiventa no está instalado"), std::string::npos) << ReadFile(salida);
  ASSERT_TRUE(programa_->Start({"STOP"}, salida));
  EXPECT_EQ(Wait(60000), 1);
  EXPECT_NE(ReadFile(salida).find("El servicio Quiventa no está instalado"), std::string::npos) << ReadFile(salida);
}
