/*
 * Checks how TErpConexiones turns settings from an ini file into Firebird connection strings and
 * opens the system and company databases with them. The fixture creates one ERP for the suite on
 * the embedded engine and gives each test its own folder, Quiventa.ini and installed logs. A test
 * writes settings to disk, loads them again, opens a database, and then judges the result by the
 * connection state, the database name and the records left in the logs. The server tests skip
 * unless the environment names a Firebird server. The stored-port test counts the connections that
 * arrive at a loopback listener, which shows whether a setting led to the network at all.
 */
#include "core/ErpConnections.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "business/framework/ConfigAlmacen.h"
#include "core/LogFiles.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StrUtils.h"
#include "standins/erp/ErpStandin.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace fs = std::filesystem;
using qv::core::TErpConexiones;

namespace {

// A file that cannot be opened reads as an empty string, so a check that some text is absent also
// passes when there is no log.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The message fields of every record of a log file.
std::vector<std::string> Messages(const std::string& path) {
  // Records are split by their fixed size of 500 bytes and not by lines, because a message may
  // hold line breaks of its own. A shorter piece at the end is ignored.
  const std::string text = ReadFile(path);
  std::vector<std::string> out;
  for (size_t off = 0; off + 500 <= text.size(); off += 500) {
    // 498 bytes leave out the closing CR LF.
    std::string rec = text.substr(off, 498);
    size_t p = 0;
    // Skips four separators, those after the timestamp, level, category and origin. The message is
    // whatever follows, so commas of its own stay in it: "05/03/2024 07:08:09, 2, Sistema, -, a,
    // b" gives "a, b". The record must have all four separators.
    for (int i = 0; i < 4; ++i) p = rec.find(", ", p) + 2;
    // Takes off the spaces that pad a record to its fixed length.
    out.push_back(qv::TrimRight(rec.substr(p)));
  }
  return out;
}

}  // namespace

// Only builds names and opens nothing, so neither an engine nor the fixture is needed.
TEST(ErpConnectionNames, AddressesPortsAndServerPaths) {
  struct Case {
    std::string ipServidor, ipEmpresa;
    int puerto;
    std::string rutaBD, sistema, empresaRuta, empresa;
  };
  const std::vector<Case> cases = {
      {"0.0.0.0", "0.0.0.0", 3050, "C:\\Datos", "127.0.0.1/3050:C:\\Datos\\ORDALISERP.SISTEMA.FDB",
       "C:\\Datos\\EMP.FDB", "127.0.0.1/3050:C:\\Datos\\EMP.FDB"},
      {"", "", 3050, "C:\\Datos\\", "127.0.0.1/3050:C:\\Datos\\ORDALISERP.SISTEMA.FDB", "/srv/e.fdb",
       "127.0.0.1/3050:/srv/e.fdb"},
      {"127.0.0.1", "10.1.2.3", 3051, "/srv/erp", "127.0.0.1/3051:/srv/erp/ORDALISERP.SISTEMA.FDB",
       "D:\\E.FDB", "10.1.2.3/3051:D:\\E.FDB"},
      {"servidor", "servidor", 3050, "", "servidor/3050:\\ORDALISERP.SISTEMA.FDB", "", "servidor/3050:"},
  };
  for (const auto& c : cases) {
    char tmpl[] = "/tmp/qv_names_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string ini = std::string(tmpl) + "/Quiventa.ini";
    {
      // The writer ends with this block, so the values are on disk before Load reads the file
      // below.
      qv::IniFile f(ini);
      f.WriteString("PrestaShop", "IpServidor", c.ipServidor);
      f.WriteString("PrestaShop", "IpEmpresa", c.ipEmpresa);
      f.WriteInteger("PrestaShop", "PuertoServidor", c.puerto);
      f.WriteInteger("PrestaShop", "PuertoEmpresa", c.puerto);
      f.UpdateFile();
    }
    qv::core::SettingsHolder settings;
    settings.Load(ini);
    // The folder and the company path are passed in by the calls below, so no ERP configuration is
    // needed here. The object works on the settings through a pointer, so they have to outlive it.
    TErpConexiones con(&settings, nullptr);
    EXPECT_EQ(con.NombreBDSistema(c.rutaBD), c.sistema);
    EXPECT_EQ(con.NombreBDEmpresa(c.empresaRuta), c.empresa);
    // The checks above are EXPECTs, so a wrong name still lets the folder be removed and the next
    // case run.
    fs::remove_all(tmpl);
  }
}

namespace {

// State comes in two lifetimes: the ERP is created once and shared by the tests of the suite,
// while the folder, settings and logs are new for each test. A test that changes the shared
// databases must undo it or work on a copy.
class ErpConnectionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The engine is chosen before CreateErp, which already needs it to create the databases.
    qv::testing::UseEmbeddedEngine();
    char tmpl[] = "/tmp/qv_erpcon_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    erpDir_ = new std::string(tmpl);
    qv::erp_standin::CreateOptions options;
    options.dir = *erpDir_ + "/erp";
    options.credentials.user = qv::testing::TestUser();
    options.credentials.password = qv::testing::TestPassword();
    erp_ = new qv::erp_standin::CreatedErp(qv::erp_standin::CreateErp(options));
  }
  // The folder goes first, because its path is read from the string that is deleted afterwards.
  static void TearDownTestSuite() {
    fs::remove_all(*erpDir_);
    delete erp_;
    delete erpDir_;
  }
  // The order matters: the ini file is written, then loaded, and the logs are installed last, so
  // that whatever a test opens afterwards leaves its records in this test's folder.
  void SetUp() override {
    char tmpl[] = "/tmp/qv_erpcon_case_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    iniPath_ = dir_ + "/Quiventa.ini";
    {
      qv::IniFile ini(iniPath_);
      ini.WriteBool("Base de datos", "Embebido", true);
      ini.WriteString("PrestaShop", "BD Ordalis ERP", erp_->companyDatabase);
      ini.UpdateFile();
    }
    // Load takes what the file holds at this moment. A later change to the file has no effect
    // until the settings are loaded again.
    settings_.Load(iniPath_);
    logs_ = std::make_shared<qv::core::LogFiles>(dir_ + "/QXPV.log", dir_ + "/user_QXPV.log",
                                                 dir_ + "/temp_ps_mail.eml");
    qv::core::LogFiles::Install(logs_);
  }
  // Uninstalls the logs before their folder is removed, so nothing later in the process writes
  // through them.
  void TearDown() override {
    qv::core::LogFiles::Install(nullptr);
    fs::remove_all(dir_);
  }
  // Changes one key of the "PrestaShop" section on disk and loads the settings again. A
  // TErpConexiones made before the call uses the new value at its next opening, since it points at
  // settings_.
  void SetSetting(const std::string& key, const std::string& value) {
    qv::IniFile ini(iniPath_);
    ini.WriteString("PrestaShop", key, value);
    ini.UpdateFile();
    settings_.Load(iniPath_);
  }

  // Static because SetUpTestSuite runs before any fixture object exists.
  static std::string* erpDir_;
  static qv::erp_standin::CreatedErp* erp_;
  std::string dir_, iniPath_;
  qv::core::SettingsHolder settings_;
  std::shared_ptr<qv::core::LogFiles> logs_;
};

std::string* ErpConnectionsTest::erpDir_ = nullptr;
qv::erp_standin::CreatedErp* ErpConnectionsTest::erp_ = nullptr;

}  // namespace

TEST_F(ErpConnectionsTest, OpensBothDatabasesAndAttachesStorages) {
  // The ERP's own ini file tells where the system database is. The company database comes from
  // settings_ instead.
  qv::business::TConfigAlmacen config(erp_->iniFile, nullptr, nullptr);
  // Once the system database is open, config points at storages that are members of con, so
  // config's storages must not be used after con is gone.
  TErpConexiones con(&settings_, &config);
  con.AbrirBDSistema();
  ASSERT_TRUE(con.BDSISTEMA.Connected());
  EXPECT_EQ(con.BDSISTEMA.DatabaseName(), erp_->systemDatabase);
  // Opening the system database attaches both storages, the company's too, although the company
  // database is only opened further down.
  EXPECT_EQ(config.StorageSistema, &con.APPStorage);
  EXPECT_EQ(config.StorageEmpresa, &con.DBStorage);
  con.APPStorage.Open();
  EXPECT_TRUE(con.APPStorage.Active());

  ASSERT_TRUE(con.AbrirBDEmpresa());
  EXPECT_TRUE(con.AlmacenDB.Connected());
  con.DBStorage.Open();
  con.DBStorage.WriteString("Prueba", "Clave", "valor");
  EXPECT_EQ(con.DBStorage.ReadString("Prueba", "Clave", ""), "valor");
  // The rollback keeps the probe value out of the company database, which the other tests share.
  con.TranCfgBD.Rollback();

  // A second call reconnects from the current setting.
  const std::string other = dir_ + "/OTRA.FDB";
  // A copy under another name lets DatabaseName tell the new connection from the first one.
  fs::copy_file(qv::testing::ErpTemplatePath(false), other);
  SetSetting("BD Ordalis ERP", other);
  ASSERT_TRUE(con.AbrirBDEmpresa());
  EXPECT_EQ(con.AlmacenDB.DatabaseName(), other);
  EXPECT_TRUE(con.AlmacenDB.Connected());
  // Two good openings leave no record in the main log.
  EXPECT_TRUE(Messages(logs_->MainLogPath()).empty());
  EXPECT_EQ(ReadFile(logs_->MainLogPath()).find("quillbrok"), std::string::npos);
}

TEST_F(ErpConnectionsTest, MissingSystemDatabaseLogsOneRecord) {
  const std::string ini = dir_ + "/TRVS.ini";
  {
    qv::IniFile f(ini);
    // The folder is never created, so there is no system database file to find.
    f.WriteString("Sistema", "RutaBD", dir_ + "/vacia");
    f.UpdateFile();
  }
  qv::business::TConfigAlmacen config(ini, nullptr, nullptr);
  TErpConexiones con(&settings_, &config);
  con.AbrirBDSistema();
  EXPECT_FALSE(con.BDSISTEMA.Connected());
  // The component keeps no name and the storages stay unattached, so nothing can mistake this for
  // a database that is ready.
  EXPECT_EQ(con.BDSISTEMA.DatabaseName(), "");
  EXPECT_EQ(config.StorageSistema, nullptr);
  EXPECT_EQ(config.StorageEmpresa, nullptr);
  // Comparing whole vectors checks the text and also that there is exactly one record, in the main
  // log and in the user log alike.
  const std::vector<std::string> expected = {
      "Error abriendo BD de sistema: No existe la base de datos de sistema"};
  EXPECT_EQ(Messages(logs_->MainLogPath()), expected);
  EXPECT_EQ(Messages(logs_->UserLogPath()), expected);
}

// Unlike the missing file, this one exists, so the failure comes from the engine and the record
// carries its error code and text.
TEST_F(ErpConnectionsTest, DamagedSystemDatabaseLogsCodeAndMessage) {
  fs::create_directories(dir_ + "/rota");
  // 20000 bytes of 'x' under the expected file name: present, but no Firebird database.
  std::ofstream(dir_ + "/rota/ORDALISERP.SISTEMA.FDB") << std::string(20000, 'x');
  const std::string ini = dir_ + "/TRVS.ini";
  {
    qv::IniFile f(ini);
    f.WriteString("Sistema", "RutaBD", dir_ + "/rota");
    f.UpdateFile();
  }
  qv::business::TConfigAlmacen config(ini, nullptr, nullptr);
  TErpConexiones con(&settings_, &config);
  con.AbrirBDSistema();
  EXPECT_FALSE(con.BDSISTEMA.Connected());
  EXPECT_EQ(config.StorageSistema, nullptr);
  const auto messages = Messages(logs_->UserLogPath());
  ASSERT_EQ(messages.size(), 1u);
  // rfind with position 0 is a test for "starts with". The record names the file without its
  // folder. The code and the error text belong to the engine, so only their labels are checked.
  EXPECT_EQ(messages[0].rfind("Error abriendo BD de sistema: BDSistema: ORDALISERP.SISTEMA.FDB;\nErrorCode: ", 0), 0u)
      << messages[0];
  EXPECT_NE(messages[0].find(";\nError: "), std::string::npos);
}

TEST_F(ErpConnectionsTest, CompanyDatabaseErrorLoggedWithoutCommas) {
  TErpConexiones con(&settings_, nullptr);
  // The path holds commas on purpose, as the engine's error repeats it. The comma separates the
  // fields of a record, so the logged message must have spaces instead: "no,existe,en
  // absoluto.fdb" becomes "no existe en absoluto.fdb".
  SetSetting("BD Ordalis ERP", dir_ + "/no,existe,en absoluto.fdb");
  EXPECT_FALSE(con.AbrirBDEmpresa());
  EXPECT_FALSE(con.AlmacenDB.Connected());
  const auto messages = Messages(logs_->UserLogPath());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Error abriendo BD: ", 0), 0u) << messages[0];
  EXPECT_EQ(messages[0].find(','), std::string::npos);
  EXPECT_NE(messages[0].find("no existe en absoluto.fdb"), std::string::npos) << messages[0];
  EXPECT_EQ(ReadFile(logs_->MainLogPath()).find("quillbrok"), std::string::npos);
}

// Against a Firebird server (scripts/firebird-server.sh) when the
// environment names one: QV_FB_SERVER ("127.0.0.1/3050"), QV_FB_USER,
// QV_FB_PASSWORD.
TEST_F(ErpConnectionsTest, ServerWithWrongPasswordFailsAndKeepsItOutOfLogs) {
  const char* server = std::getenv("QV_FB_SERVER");
  if (!server || !*server) GTEST_SKIP() << "no Firebird server configured";
  const std::string s = server;
  const size_t slash = s.find('/');
  {
    qv::IniFile ini(iniPath_);
    ini.WriteBool("Base de datos", "Embebido", false);
    ini.WriteString("Base de datos", "Usuario", std::getenv("QV_FB_USER") ? std::getenv("QV_FB_USER") : "SYSDBA");
    // The comma matters: a message whose commas became spaces would no longer hold the whole
    // password, so the check below looks for the part after it.
    ini.WriteString("Base de datos", "Clave", "clave,incorrecta");
    ini.WriteString("PrestaShop", "IpEmpresa", s.substr(0, slash));
    ini.WriteString("PrestaShop", "PuertoEmpresa", slash == std::string::npos ? "3050" : s.substr(slash + 1));
    ini.UpdateFile();
  }
  settings_.Load(iniPath_);
  TErpConexiones con(&settings_, nullptr);
  EXPECT_FALSE(con.AbrirBDEmpresa());
  const std::string log = ReadFile(logs_->MainLogPath());
  // Makes sure the failure was logged, without which the next check would pass on an empty log.
  EXPECT_NE(log.find("Error abriendo BD: "), std::string::npos);
  EXPECT_EQ(log.find("incorrecta"), std::string::npos);
}

TEST_F(ErpConnectionsTest, ServerConnectionStrings) {
  const char* server = std::getenv("QV_FB_SERVER");
  const char* password = std::getenv("QV_FB_PASSWORD");
  if (!server || !*server || !password) GTEST_SKIP() << "no Firebird server configured";
  const std::string s = server;
  const size_t slash = s.find('/');
  // The server runs as its own user: the files must be open to it.
  const std::string shared = dir_ + "/servidor";
  fs::create_directories(shared);
  fs::copy_file(qv::testing::ErpTemplatePath(false), shared + "/EMPRESA.FDB");
  fs::copy_file(erp_->systemDatabase, shared + "/ORDALISERP.SISTEMA.FDB");
  // mkdtemp creates the folder for its owner alone, so the server's account could not pass through
  // it to the databases.
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(shared, fs::perms::all);
  // All permissions less the three execute bits, which is 0666: the server can read and write the
  // files.
  for (const char* f : {"/EMPRESA.FDB", "/ORDALISERP.SISTEMA.FDB"})
    fs::permissions(shared + f, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  const std::string erpIni = dir_ + "/TRVS.ini";
  {
    qv::IniFile f(erpIni);
    f.WriteString("Sistema", "RutaBD", shared);
    // Two files are written: erpIni gives the ERP's folder to config, and iniPath_ gives the
    // address, port and account to settings_. Both writers end with this block, before either file
    // is read.
    qv::IniFile ini(iniPath_);
    ini.WriteBool("Base de datos", "Embebido", false);
    ini.WriteString("Base de datos", "Usuario", std::getenv("QV_FB_USER") ? std::getenv("QV_FB_USER") : "SYSDBA");
    ini.WriteString("Base de datos", "Clave", password);
    ini.WriteString("PrestaShop", "IpServidor", "0.0.0.0");
    ini.WriteString("PrestaShop", "IpEmpresa", s.substr(0, slash));
    const std::string port = slash == std::string::npos ? "3050" : s.substr(slash + 1);
    ini.WriteString("PrestaShop", "PuertoServidor", port);
    ini.WriteString("PrestaShop", "PuertoEmpresa", port);
    ini.WriteString("PrestaShop", "BD Ordalis ERP", shared + "/EMPRESA.FDB");
  }
  settings_.Load(iniPath_);
  qv::business::TConfigAlmacen config(erpIni, nullptr, nullptr);
  TErpConexiones con(&settings_, &config);
  con.AbrirBDSistema();
  EXPECT_TRUE(con.BDSISTEMA.Connected()) << ReadFile(logs_->MainLogPath());
  EXPECT_EQ(con.BDSISTEMA.DatabaseName().rfind("127.0.0.1/", 0), 0u);
  EXPECT_TRUE(con.AbrirBDEmpresa()) << ReadFile(logs_->MainLogPath());
  EXPECT_EQ(con.AlmacenDB.DatabaseName(), s.substr(0, slash) + "/" + std::to_string(con.PuertoEmpresa()) + ":" + shared + "/EMPRESA.FDB");
  EXPECT_EQ(ReadFile(logs_->MainLogPath()).find(password), std::string::npos);
}

namespace {

// A listener on port 3050 of a loopback address of its own (the test
// Firebird server holds 127.0.0.1's): it counts the connections it is
// asked for and closes each at once. What a connection string with the
// default port 3050 reaches on that address.
class Escucha3050 {
 public:
  // Tries the addresses in turn and keeps the first on which both bind and listen succeed. If none
  // is free, fd_ stays -1, no thread starts, and Activa tells the test to skip.
  Escucha3050() {
    for (const char* ip : {"127.0.57.1", "127.0.57.2", "127.0.57.3", "127.0.57.4", "127.0.57.5", "127.0.57.6"}) {
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      if (s < 0) return;
      // SO_REUSEADDR lets the bind succeed although closed connections of an earlier run still
      // linger on the address.
      const int si = 1;
      ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(3050);
      ::inet_pton(AF_INET, ip, &a.sin_addr);
      if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s, 16) == 0) {
        fd_ = s;
        ip_ = ip;
        break;
      }
      ::close(s);
    }
    // Started last, since the thread reads fd_ without a lock; after this point only the
    // destructor changes anything the thread depends on.
    if (fd_ >= 0) hilo_ = std::thread([this] { Aceptar(); });
  }
  // The order is flag, join, close. Closing first would leave the thread polling a descriptor that
  // is gone or already reused for something else.
  ~Escucha3050() {
    fin_ = true;
    if (hilo_.joinable()) hilo_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  // The thread holds this object's address and the destructor closes fd_, so a copy would have no
  // thread and would close the same descriptor twice.
  Escucha3050(const Escucha3050&) = delete;
  Escucha3050& operator=(const Escucha3050&) = delete;

  bool Activa() const { return fd_ >= 0; }
  const std::string& Ip() const { return ip_; }
  int Conexiones() const { return conexiones_; }

 private:
  void Aceptar() {
    while (!fin_) {
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 20 ms at a time, so the thread soon notices fin_. A timeout and an error
      // both go back to that check.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      // Counted before the close: the client's opening ends when its connection is closed, and by
      // then the count must already include it.
      ++conexiones_;
      ::close(c);
    }
  }

  int fd_ = -1;
  std::string ip_;
  // Raised by the listening thread and read by the test's thread, hence atomic.
  std::atomic<int> conexiones_{0};
  std::atomic<bool> fin_{false};
  std::thread hilo_;
};

}  // namespace

// A stored port that is no port ("5a7", "0", "65536") is told, naming its
// key, its section and the file, and no server is asked for that database:
// a listener where the default port 3050 would lead is never connected
// (while a missing or empty key, or "3050" itself, leads there, as the
// default stands for them). Once the file holds a port, the next opening
// takes it.
TEST_F(ErpConnectionsTest, AStoredPortThatIsNoPortAsksNoServer) {
  Escucha3050 escucha;
  if (!escucha.Activa()) GTEST_SKIP() << "no loopback address free on port 3050";
  {
    qv::IniFile ini(iniPath_);
    // The embedded engine would ignore address and port, and the listener would count nothing in
    // any case.
    ini.WriteBool("Base de datos", "Embebido", false);
    ini.WriteString("PrestaShop", "IpServidor", escucha.Ip());
    ini.WriteString("PrestaShop", "IpEmpresa", escucha.Ip());
    ini.UpdateFile();
  }
  // The exact message expected for a bad port, quoting the stored value as it was written.
  const auto texto = [&](const std::string& valor, const std::string& clave) {
    return "'" + valor + "' no es un puerto válido (de 1 a 65535): es el valor de \"" + clave +
           "\" (sección \"PrestaShop\") en " + iniPath_;
  };
  // The records of a log from the n-th on.
  const auto Desde = [](const std::string& path, size_t n) {
    auto m = Messages(path);
    // The clamp to the size of m gives an empty result when the log has fewer than n records,
    // instead of an iterator past the end.
    m.erase(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(std::min(n, m.size())));
    return m;
  };
  struct Caso {
    std::optional<std::string> valor;  // nothing: the key is missing
    bool esPuerto;
  };
  for (const char* clave : {"PuertoEmpresa", "PuertoServidor"}) {
    const bool empresa = std::string(clave) == "PuertoEmpresa";
    // Blanks around a number do not spoil it: " 3050 " counts as a port. "0" and "65536" lie just
    // outside the range on either side.
    for (const Caso& c : {Caso{std::nullopt, true}, Caso{"", true}, Caso{"3050", true}, Caso{" 3050 ", true},
                          Caso{"5a7", false}, Caso{"0", false}, Caso{"65536", false}, Caso{"-3050", false}}) {
      const std::string nombre = std::string(clave) + "=" + c.valor.value_or("<ninguno>");
      {
        qv::IniFile ini(iniPath_);
        // Without a value the key must really be gone, not left from the test's earlier writes.
        if (c.valor) ini.WriteString("PrestaShop", clave, *c.valor);
        else ini.DeleteKey("PrestaShop", clave);
        ini.UpdateFile();
      }
      settings_.Load(iniPath_);
      // The logs grow through the whole loop, so each case remembers how many records were there
      // before it and looks only at the later ones.
      const size_t u0 = Messages(logs_->UserLogPath()).size(), m0 = Messages(logs_->MainLogPath()).size();
      const int antes = escucha.Conexiones();
      TErpConexiones con(&settings_, nullptr);
      if (empresa) {
        // The opening fails even with a good port, since the listener closes the connection at
        // once. What tells the cases apart is the count of connections and the text of the record.
        EXPECT_FALSE(con.AbrirBDEmpresa()) << nombre;
      } else {
        con.AbrirBDSistema();
        EXPECT_FALSE(con.BDSISTEMA.Connected()) << nombre;
      }
      // The listener sees a connection only once the client has given up
      // on it: the opening above has returned.
      EXPECT_EQ(escucha.Conexiones() - antes, c.esPuerto ? 1 : 0) << nombre;
      const auto mensajes = Desde(logs_->UserLogPath(), u0);
      // A good port leaves one record too, that of the lost connection, but it must not blame the
      // port. The checks after this block are for bad ports only.
      if (c.esPuerto) {
        ASSERT_EQ(mensajes.size(), 1u) << nombre;
        EXPECT_EQ(mensajes[0].find("no es un puerto"), std::string::npos) << mensajes[0];
        continue;
      }
      // c.valor holds a value here: the case without one counts as a port and has already gone on
      // to the next.
      const std::string esperado = (empresa ? "Error abriendo BD: " : "Error abriendo BD de sistema: ") +
                                   texto(*c.valor, clave);
      EXPECT_EQ(mensajes, std::vector<std::string>{esperado}) << nombre;
      EXPECT_EQ(Desde(logs_->MainLogPath(), m0), std::vector<std::string>{esperado}) << nombre;
      EXPECT_EQ(empresa ? con.PuertoNoValidoEmpresa() : con.PuertoNoValidoSistema(), texto(*c.valor, clave));
      // Nothing opens that database afterwards on another port either: not
      // its component, nor a connection of its own named by the names and
      // ports given here (the service's per-call sessions).
      for (const auto& dar : std::vector<std::function<void()>>{
               [&] { (void)(empresa ? con.NombreBDEmpresa("/srv/e.fdb") : con.NombreBDSistema("/srv")); },
               [&] { (void)(empresa ? con.PuertoEmpresa() : con.PuertoServidor()); }}) {
        // ADD_FAILURE is reached only if the call returned. An exception of another type is not
        // caught here and fails the test as well.
        try {
          dar();
          ADD_FAILURE() << nombre << ": a name or a port was given";
        } catch (const qv::db::EIBError& e) {
          EXPECT_EQ(e.what(), texto(*c.valor, clave));
        }
      }
      // The refused opening left the component without a name, so opening it directly throws and
      // still reaches no listener.
      qv::db::TIBDatabase& db = empresa ? con.AlmacenDB : con.BDSISTEMA;
      EXPECT_EQ(db.DatabaseName(), "") << nombre;
      EXPECT_ANY_THROW(db.Open()) << nombre;
      EXPECT_EQ(escucha.Conexiones() - antes, 0) << nombre;
      // One bad value is enough to follow through the mending of the file.
      if (*c.valor != "5a7") continue;
      // The file mended (the panel's form saves, and reloads the settings):
      // the next opening asks the port it now holds, and tells nothing more
      // of the old one.
      {
        qv::IniFile ini(iniPath_);
        ini.WriteString("PrestaShop", clave, "3050");
        ini.UpdateFile();
      }
      settings_.Load(iniPath_);
      const size_t u1 = Messages(logs_->UserLogPath()).size();
      if (empresa) {
        // The same con is used again, which shows that the refusal is not remembered once the
        // settings hold a port. The opening still fails, because only the listener answers.
        EXPECT_FALSE(con.AbrirBDEmpresa());
      } else {
        con.AbrirBDSistema();
      }
      // Counted from before the first opening: the refused attempts added 0, so this one makes
      // exactly 1.
      EXPECT_EQ(escucha.Conexiones() - antes, 1) << nombre;
      const auto despues = Desde(logs_->UserLogPath(), u1);
      ASSERT_EQ(despues.size(), 1u);
      EXPECT_EQ(despues[0].find("no es un puerto"), std::string::npos) << despues[0];
    }
    // The last case left "-3050" under this key; it is removed before the other key has its turn.
    qv::IniFile ini(iniPath_);
    ini.DeleteKey("PrestaShop", clave);
    ini.UpdateFile();
  }
  // On the embedded engine no port plays a part: one that is no port stops nothing.
  {
    qv::IniFile ini(iniPath_);
    ini.WriteBool("Base de datos", "Embebido", true);
    // The same "5a7" that stopped the opening on a server. Here the database name is the bare file
    // path, with no address or port in it.
    ini.WriteString("PrestaShop", "PuertoEmpresa", "5a7");
    ini.UpdateFile();
  }
  settings_.Load(iniPath_);
  TErpConexiones con(&settings_, nullptr);
  EXPECT_EQ(con.PuertoNoValidoEmpresa(), "");
  EXPECT_TRUE(con.AbrirBDEmpresa()) << ReadFile(logs_->MainLogPath());
  EXPECT_EQ(con.AlmacenDB.DatabaseName(), erp_->companyDatabase);
}
