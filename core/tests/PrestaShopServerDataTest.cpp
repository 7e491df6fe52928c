#include "core/PrestaShopServerData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <atomic>
#include <thread>
#include <vector>

#include "business/framework/ConfigAlmacen.h"
#include "core/QuiventaVersion.h"
#include "core/VistaPaths.h"
#include "platform/peversion/VersionBlock.h"
#include "platform/runtime/IniFile.h"
#include "standins/erp/ErpStandin.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopServer.h"

namespace fs = std::filesystem;
using qv::core::TPrestaShopServerData;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The whole process shares one common application-data folder (the folder
// object reads it once); each test gets its own program folder.
class DataModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qv::testing::UseEmbeddedEngine();
    char tmpl[] = "/tmp/qv_datamodule_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = new std::string(tmpl);
    // Both variables must be set before the first module is built, because the folder is read once
    // per process. The path therefore stays fixed for the suite, and SetUp clears its content
    // instead of choosing a new one.
    setenv("QV_COMMON_APPDATA", (*root_ + "/common").c_str(), 1);
    setenv("QV_USER_APPDATA", (*root_ + "/user").c_str(), 1);
    qv::erp_standin::CreateOptions options;
    options.dir = *root_ + "/erp";
    options.credentials.user = qv::testing::TestUser();
    erp_ = new qv::erp_standin::CreatedErp(qv::erp_standin::CreateErp(options));
  }
  static void TearDownTestSuite() {
    // The folder goes first because its name is held in root_, which is freed last.
    fs::remove_all(*root_);
    delete erp_;
    delete root_;
  }
  void SetUp() override {
    qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Admin);
    dataDir_ = *root_ + "/common/Orvalde sistemas/Ordalis ERP";
    // Settings and logs of the previous test would otherwise be picked up by the next module.
    fs::remove_all(*root_ + "/common");
    fs::create_directories(dataDir_);
    fs::copy_file(erp_->iniFile, dataDir_ + "/TRVS.ini");
  }
  // The version registered in SetUp belongs to the whole process; an empty block takes it away
  // again.
  void TearDown() override { qv::peversion::RegisterModuleVersionBlock({}); }
  // Takes triples of section, key and value. The embedded engine is switched on every time, so a
  // test lists only the settings it cares about.
  void WriteSettings(const std::vector<std::tuple<std::string, std::string, std::string>>& values) {
    qv::IniFile ini(dataDir_ + "/Quiventa.ini");
    ini.WriteBool("Base de datos", "Embebido", true);
    for (const auto& [s, k, v] : values) ini.WriteString(s, k, v);
  }
  TPrestaShopServerData::Options WithErp() {
    TPrestaShopServerData::Options o;
    o.programFolder = *root_ + "/erp";
    return o;
  }

  static std::string* root_;
  static qv::erp_standin::CreatedErp* erp_;
  std::string dataDir_;
};

std::string* DataModuleTest::root_ = nullptr;
qv::erp_standin::CreatedErp* DataModuleTest::erp_ = nullptr;

}  // namespace

TEST_F(DataModuleTest, StartUpWithErpAndDatabases) {
  WriteSettings({{"PrestaShop", "BD Ordalis ERP", erp_->companyDatabase},
                 {"DataSnap Server", "MaxMem", "2"},
                 {"PrestaShop", "ProtocoloSSL", "6"},
                 {"Email avisos", "Version SSL", "0"}});
  EXPECT_EQ(qv::core::PrestaShopServerData(), nullptr);
  {
    TPrestaShopServerData dm(WithErp());
    EXPECT_EQ(qv::core::PrestaShopServerData(), &dm);
    // The failed second construction must also leave the registered pointer on the first module,
    // as the next line checks.
    EXPECT_THROW(TPrestaShopServerData second(WithErp()), qv::Exception);
    EXPECT_EQ(qv::core::PrestaShopServerData(), &dm);

    EXPECT_EQ(dm.CodigoAplicacion(), "QXPV");
    EXPECT_EQ(dm.CodigoERP(), "TRVS");
    EXPECT_EQ(dm.NombreERP(), "Ordalis ERP");
    const auto& v = qv::erp_standin::kProgramVersion;
    // Three numbers come from the ERP program; the fourth is expected to be 0 whatever the program
    // carries.
    EXPECT_EQ(dm.VersionERP().Texto(),
              std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + ".0");
    EXPECT_EQ(dm.VersionPrograma().Texto(), "1.6.1.0");
    EXPECT_EQ(dm.VersionInfo.QueryStringValue("DBVersionERP"), "7.5.0.0");
    EXPECT_EQ(dm.CarpetaDatos(), dataDir_);
    EXPECT_EQ(dm.RutaIniERP(), dataDir_ + "/TRVS.ini");
    EXPECT_EQ(dm.Logs()->MainLogPath(), dataDir_ + "/Log/QXPV.log");
    EXPECT_EQ(dm.Logs()->UserLogPath(), dataDir_ + "/Log/user_QXPV.log");
    EXPECT_EQ(dm.Logs()->SpoolPath(), dataDir_ + "/Temp/temp_ps_mail.eml");
    // No UserAgent was written to the settings, so this is the default; the reload further down
    // replaces it.
    EXPECT_EQ(dm.UserAgent(), "Embarcadero URI Client/1.0");
    // The setting counts in thousands: MaxMem 2 gives 2 * 1000. Without it the limit is 500000, as
    // the test without an ERP shows.
    EXPECT_EQ(dm.MemoriaMaxima(), 2000);
    // The two settings number the methods differently: 6 is TLSv1_2 for ProtocoloSSL, while 0 is
    // SSLv2 for the mail setting.
    EXPECT_EQ(dm.MetodoSSL(), qv::http::TlsMethod::TLSv1_2);
    EXPECT_EQ(dm.MetodoSSLCorreo(), qv::http::TlsMethod::SSLv2);
    EXPECT_TRUE(dm.Conexiones().BDSISTEMA.Connected());
    EXPECT_TRUE(dm.Conexiones().AlmacenDB.Connected());
    EXPECT_EQ(dm.ConfigAlmacen()->StorageEmpresa, &dm.Conexiones().DBStorage);
    EXPECT_EQ(dm.NumeroDecimales, 2);  // no NDecimales option in this ERP
    EXPECT_EQ(dm.IpExterna(), "");
    // With notices off the notice task finds nothing to do and leaves the spool.
    qv::core::AgregarAvisoCorreo("Pedido 12 importado");
    qv::TaskHandle correo = dm.IniciarTareaCorreo();
    // Stops here if no task was started, since waiting on an invalid handle would prove nothing.
    ASSERT_TRUE(correo.Valid());
    correo.Wait();
    EXPECT_EQ(correo.Status(), qv::TaskStatus::Completed);
    EXPECT_EQ(ReadFile(dm.Logs()->SpoolPath()), "Pedido 12 importado\r\n");
    EXPECT_FALSE(dm.QueryQuiventa->Active());
    // The module's queries stand on the company database, each with its transaction.
    EXPECT_EQ(dm.Query->Transaction(), &dm.Conexiones().TranSIS);
    EXPECT_EQ(dm.QueryArticulos->Transaction(), &dm.Conexiones().TranArt);
    EXPECT_EQ(dm.QueryPedidos->Transaction(), &dm.Conexiones().TranPed);
    EXPECT_EQ(dm.UltimaMemoriaRegistrada, 0u);
    EXPECT_EQ(dm.TicksServicioDetenido, 0);

    qv::core::EscribirLog(2, true, "Sistema", "-", "arranque");
    // A log record has a fixed length of 500 bytes, so this size means exactly one record:
    // start-up and the notice task added none to the user log.
    EXPECT_EQ(ReadFile(dm.Logs()->UserLogPath()).size(), 500u);

    // A reload gives readers a new object and leaves the old one to its holders.
    auto before = dm.Ini();
    {
      qv::IniFile ini(dataDir_ + "/Quiventa.ini");
      ini.WriteString("PrestaShop", "UserAgent", "Otro/2.0");
    }
    dm.RecargarIni();
    // The old object is still held by before, so its address cannot be reused and a different
    // pointer really means a new object.
    EXPECT_NE(dm.Ini(), before);
    EXPECT_EQ(dm.Ini()->ReadString("PrestaShop", "UserAgent", ""), "Otro/2.0");
  }
  EXPECT_EQ(qv::core::PrestaShopServerData(), nullptr);
  EXPECT_EQ(qv::core::LogFiles::Current(), nullptr);

  // The next start empties the user log and keeps the main log.
  TPrestaShopServerData again(WithErp());
  EXPECT_EQ(ReadFile(again.Logs()->UserLogPath()).size(), 0u);
  EXPECT_EQ(ReadFile(again.Logs()->MainLogPath()).size(), 500u);
}

TEST_F(DataModuleTest, MissingErpProgramAndNoCompanyDatabase) {
  // An empty program folder is what makes the module find no ERP, hence the empty code and name
  // and the zero version below.
  fs::create_directories(*root_ + "/sin_erp");
  fs::create_directories(*root_ + "/common/Orvalde sistemas");
  {
    // Without an ERP name the data folder is the parent one, so the settings are written there and
    // not in dataDir_.
    qv::IniFile ini(*root_ + "/common/Orvalde sistemas/Quiventa.ini");
    ini.WriteString("PrestaShop", "ProtocoloSSL", "7");
    ini.WriteBool("Base de datos", "Embebido", true);
  }
  TPrestaShopServerData::Options sinErp;
  sinErp.programFolder = *root_ + "/sin_erp";
  TPrestaShopServerData dm(sinErp);
  EXPECT_EQ(dm.CodigoERP(), "");
  EXPECT_EQ(dm.NombreERP(), "");
  EXPECT_EQ(dm.VersionERP().Texto(), "0.0.0.0");
  EXPECT_EQ(dm.CarpetaDatos(), *root_ + "/common/Orvalde sistemas/");
  // The path is built from an empty code: the folder already ends in a slash, then come another
  // slash and the bare extension.
  EXPECT_EQ(dm.RutaIniERP(), *root_ + "/common/Orvalde sistemas//.ini");
  EXPECT_EQ(dm.MemoriaMaxima(), 500000);
  // 7 lies outside the table of protocols, so the method stays at its default.
  EXPECT_EQ(dm.MetodoSSL(), qv::http::TlsMethod::Default);
  EXPECT_FALSE(dm.Conexiones().AlmacenDB.Connected());
  EXPECT_FALSE(dm.Conexiones().BDSISTEMA.Connected());
  EXPECT_EQ(dm.ConfigAlmacen()->StorageEmpresa, nullptr);
  // The system database's failure is the one record.
  EXPECT_EQ(ReadFile(dm.Logs()->MainLogPath()).size(), 500u);
}

// The ERP's code counts characters: an accented letter is one of the four.
TEST(ErpCode, FirstFourCharactersInUpperCase) {
  // The letter ñ takes two bytes in UTF-8, so cutting Añadir at four bytes would give three
  // letters instead of AÑAD. Upper case must reach ñ as well, and a name shorter than four is used
  // whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Ordalis ERP", "ORDA"}, {"tr", "TR"}, {"", ""}, {"Añadir", "AÑAD"}, {"ñoñería", "ÑOÑE"}};
  for (const auto& [name, code] : cases) EXPECT_EQ(TPrestaShopServerData::CodigoDeProducto(name), code) << name;
}

TEST(TlsMethodSettings, Tables) {
  using M = qv::http::TlsMethod;
  // Handed in as the method to fall back on, and expected for numbers outside each table. The
  // second table runs one lower than the first: TLSv1_2 is 6 there and 5 here.
  const M keep = M::SSLv23;
  const std::vector<std::pair<int, M>> protocolo = {{0, keep}, {1, M::SSLv2}, {2, M::SSLv23}, {3, M::SSLv3},
                                                    {4, M::TLSv1}, {5, M::TLSv1_1}, {6, M::TLSv1_2}, {7, keep}};
  for (const auto& [v, m] : protocolo) EXPECT_EQ(TPrestaShopServerData::MetodoDeProtocoloSSL(v, keep), m) << v;
  const std::vector<std::pair<int, M>> version = {{-1, keep}, {0, M::SSLv2}, {1, M::SSLv23}, {2, M::SSLv3},
                                                  {3, M::TLSv1}, {4, M::TLSv1_1}, {5, M::TLSv1_2}, {6, keep}};
  for (const auto& [v, m] : version) EXPECT_EQ(TPrestaShopServerData::MetodoDeVersionSSL(v, keep), m) << v;
}

TEST_F(DataModuleTest, ShopOperationsGoThroughTheModulesClients) {
  qv::shop::ShopOptions shopOptions;
  shopOptions.key = "MODULEKEY0123456789ABCDEFGHIJKLM";
  shopOptions.dataSet = "empty";
  qv::shop::ShopServer shop(shopOptions);
  // The address is asked for only after this call, because port 0 leaves the choice of port to the
  // system.
  shop.Start(0);
  long long row = 0;
  shop.WithStore([&](qv::shop::Store& s) {
    // Attribute 0 marks the row of the product as a whole, the one the update of product 10 has to
    // change; the row of product 12 belongs to combination 5.
    row = s.Insert("stock_availables", {{"id_product", "10"}, {"id_product_attribute", "0"},
                                        {"id_shop", "1"}, {"quantity", "1"}});
    s.Insert("stock_availables", {{"id_product", "12"}, {"id_product_attribute", "5"},
                                  {"id_shop", "1"}, {"quantity", "4"}});
  });
  WriteSettings({{"PrestaShop", "URL PrestaShop", shop.BaseUrl()},
                 {"PrestaShop", "Webservice API Key", shopOptions.key}});
  {
    TPrestaShopServerData dm(WithErp());
    EXPECT_TRUE(dm.ActualizarStockProducto("10", 7));
    EXPECT_FALSE(dm.ActualizarStockProducto("11", 3));  // no stock row: nothing is put
    EXPECT_EQ(dm.LeerStockCombinacion("5"), "4");
    // Several threads may share the module's clients: each operation takes its lock.
    std::vector<std::thread> threads;
    std::atomic<int> leidos{0};
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&] {
        // Adds 1 for each correct read, so four threads of five reads must reach 20.
        for (int j = 0; j < 5; ++j) leidos += dm.LeerStockCombinacion("5") == "4";
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(leidos.load(), 20);
    // Fresh clients let the kept-alive connections go before the shop stops.
    dm.IdHTTP = qv::core::CrearClientePreautenticado();
    dm.NetHTTPClient1 = qv::core::CrearClienteRetado(dm.Settings());
  }
  std::string quantity;
  // Asks the store directly, after the module has gone, so the value is what the shop kept and not
  // what a client reports.
  shop.WithStore([&](qv::shop::Store& s) { quantity = s.Find("stock_availables", row)->values.at("quantity"); });
  EXPECT_EQ(quantity, "7");
  // Product 10 accounts for the only PUT; the update of product 11 found no row and sent none.
  EXPECT_EQ(shop.Count("PUT", "stock_availables"), 1);  // the key with the first request, no challenge
  const std::string log = ReadFile(dataDir_ + "/Log/QXPV.log");
  // A length that is a multiple of 500 shows that only whole records were written.
  EXPECT_EQ(log.size() % 500, 0u);
  EXPECT_EQ(log.find(shopOptions.key), std::string::npos);  // the key is never logged
  shop.Stop();
}
