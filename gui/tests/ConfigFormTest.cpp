// The configuration form on a real data module: defaults, the save that
// checks every field first, the database lists, the shop write test against
// the shop stand-in, the accepted order states, the dynamic-DNS test and the
// SMTP autoconfiguration against loopback servers.
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <filesystem>
#include <thread>

#include "core/PrestaShopServerData.h"
#include "core/QuiventaVersion.h"
#include "gui/config/ConfigForm.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/PanelDialogs.h"
#include "platform/service/ServiceControl.h"
#include "service/tests/ExactlyOnceProxy.h"
#include "gui/tests/GuiTestSupport.h"
#include "platform/runtime/UUE.h"
#include "standins/shop/ShopServer.h"

using namespace qv::gui;

namespace {

struct Recorder : PanelDialogs {
  QStringList texts;
  void Error(QWidget*, const QString& t) override { texts << t; }
  void Warning(QWidget*, const QString&, const QString& t) override { texts << t; }
  void Information(QWidget*, const QString& t) override { texts << t; }
};

// A loopback HTTP server on a thread of its own.
struct LocalServer {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  void Start() {
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    for (int i = 0; i < 200 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~LocalServer() {
    server.stop();
    if (thread.joinable()) thread.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// A service that is installed and stopped, and is never started.
class StoppedService : public qv::ServiceManager {
 public:
  qv::ServiceState QueryState(const std::string&) override { return qv::ServiceState::Stopped; }
  std::optional<qv::ServiceRegistration> QueryRegistration(const std::string&) override { return std::nullopt; }
  qv::ServiceResult Install(const qv::ServiceRegistration&) override { return {}; }
  qv::ServiceResult Uninstall(const std::string&) override { return {}; }
  qv::ServiceResult Start(const std::string&) override { return {qv::ServiceError::Failed, "no"}; }
  qv::ServiceResult Stop(const std::string&) override { return {}; }
  qv::ServiceResult Pause(const std::string&) override { return {}; }
  qv::ServiceResult Continue(const std::string&) override { return {}; }
};

// Puts a folder where the settings file was (the file then exists and cannot
// be read as one), and the file back when it goes.
struct UnreadableSettings {
  std::string path, kept;
  explicit UnreadableSettings(std::string p) : path(std::move(p)), kept(path + ".kept") {
    std::filesystem::rename(path, kept);
    std::filesystem::create_directories(path + "/x");
  }
  ~UnreadableSettings() {
    std::filesystem::remove_all(path);
    std::filesystem::rename(kept, path);
  }
};

// Runs a command as a slot would; an exception that leaves it fails the test.
void NoEscapa(const char* what, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    QFAIL(qPrintable(QString::fromUtf8(what) + ": " + QString::fromUtf8(e.what())));
  }
}

// A TCP port of the loopback on which nothing listens.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

size_t Products(qv::shop::ShopServer& shop) {
  size_t n = 0;
  shop.WithStore([&](qv::shop::Store& s) { n = s.List("products").size(); });
  return n;
}

// The shared test Firebird server (QV_FB_SERVER) with a company database
// of its own in a folder that the server can reach; settings to reach it on
// a given port.
struct ServidorPrueba {
  std::string host, folder, company;
  int port = 3050;
  bool hay = false;
  explicit ServidorPrueba(const char* tag) {
    const char* server = std::getenv("QV_FB_SERVER");
    if (!server || !*server) return;
    hay = true;
    const std::string text = server;
    host = text.substr(0, text.find('/'));
    port = text.find('/') == std::string::npos ? 3050 : std::stoi(text.substr(text.find('/') + 1));
    folder = qv::guitest::TempDir(tag);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    company = folder + "/EMPRESA.FDB";
    std::filesystem::copy_file(qv::testing::ErpTemplatePath(true), company);
    std::filesystem::permissions(company, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                              std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                                              std::filesystem::perms::others_read |
                                              std::filesystem::perms::others_write);
  }
  ~ServidorPrueba() {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::vector<std::tuple<std::string, std::string, std::string>> Ajustes(const std::string& puerto) const {
    const char* user = std::getenv("QV_FB_USER");
    const char* password = std::getenv("QV_FB_PASSWORD");
    return {{"Base de datos", "Embebido", "0"},
            {"Base de datos", "Usuario", user && *user ? user : "SYSDBA"},
            {"Base de datos", "Clave", password ? password : ""},
            {"PrestaShop", "IpEmpresa", host},
            {"PrestaShop", "PuertoEmpresa", puerto},
            {"PrestaShop", "BD Ordalis ERP", company}};
  }
};

}  // namespace

class ConfigFormTest : public QObject {
  Q_OBJECT
 private:
  std::shared_ptr<Recorder> rec_ = std::make_shared<Recorder>();
  std::unique_ptr<qv::core::TPrestaShopServerData> data_;
  std::unique_ptr<qv::shop::ShopServer> shop_;
  const qv::guitest::DataModuleWorld& W() { return qv::guitest::DataModuleWorld::Get(); }

  void Start(const std::vector<std::tuple<std::string, std::string, std::string>>& values) {
    data_.reset();
    W().Reset(values);
    qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Admin);
    qv::core::TPrestaShopServerData::Options o;
    o.programFolder = W().programFolder;
    data_ = std::make_unique<qv::core::TPrestaShopServerData>(o);
  }
  std::string IniPath() const { return qv::guitest::DataModuleWorld::Get().dataDir + "/Quiventa.ini"; }
  QString TextoNoSePuedeLeer() const {
    return QString::fromUtf8("No se puede leer el fichero ") + QString::fromStdString(IniPath());
  }

 private slots:
  void initTestCase() {
    SetDialogs(rec_);
    qv::shop::ShopOptions so;
    so.key = "CFGKEY";
    shop_ = std::make_unique<qv::shop::ShopServer>(so);
    shop_->Start(0);
  }
  void init() { rec_->texts.clear(); }
  void cleanupTestCase() {
    data_.reset();
    shop_.reset();
    SetDialogs(nullptr);
  }

  void EmptySettingsShowDefaults() {
    Start({});
    TFPrestaShopConfig f(*data_);
    QCOMPARE(f.Control<QLineEdit>("edTimeout")->text(), QStringLiteral("30"));
    QCOMPARE(f.Control<QComboBox>("cbIntervaloPedidos")->currentText(), QStringLiteral("Desactivado"));
    QVERIFY(!f.Control<QLineEdit>("edIntervaloPedidos")->isEnabled());
    f.Control<QComboBox>("cbIntervaloPedidos")->setCurrentIndex(0);
    QVERIFY(f.Control<QLineEdit>("edIntervaloPedidos")->isEnabled());
    QCOMPARE(f.Control<QLineEdit>("edRepeticionMail")->text(), QStringLiteral("10"));
    QCOMPARE(f.Control<QComboBox>("cbAlmacenPs")->count(), 0);
    QVERIFY(rec_->texts.isEmpty());
  }

  // The up-down arrows of the number edits, within their ranges; the Up
  // and Down keys in the edit do the same; disabled with their edit.
  void UpDownArrowsKeepTheirRanges() {
    Start({});
    TFPrestaShopConfig f(*data_);
    struct Caso {
      const char* edit;
      const char* ud;
      int min, max;
    };
    for (const Caso& c : {Caso{"edIntervaloPedidos", "udIntervaloPedidos", 0, 60},
                          Caso{"edIntervaloActualizarProductos", "udIntervaloProductos", 0, 100},
                          Caso{"edTimeout", "udTimeout", 0, 60},
                          Caso{"edRepeticionMail", "udCantidadRepeticion", 1, 60}}) {
      auto* e = f.Control<QLineEdit>(c.edit);
      auto* ud = f.Control<UpDown>(c.ud);
      QVERIFY2(ud, c.ud);
      e->setEnabled(true);
      ud->setEnabled(true);
      QCOMPARE(ud->Minimo(), c.min);
      QCOMPARE(ud->Maximo(), c.max);
      e->setText(QString::number(c.max - 1));
      QTest::mouseClick(ud->Arriba(), Qt::LeftButton);
      QCOMPARE(e->text(), QString::number(c.max));
      QTest::mouseClick(ud->Arriba(), Qt::LeftButton);
      QCOMPARE(e->text(), QString::number(c.max));
      e->setText(QString::number(c.min + 1));
      QTest::mouseClick(ud->Abajo(), Qt::LeftButton);
      QTest::mouseClick(ud->Abajo(), Qt::LeftButton);
      QCOMPARE(e->text(), QString::number(c.min));
      e->setText(QString::number(c.max + 40));  // typed beyond: an arrow brings it back
      QTest::keyClick(e, Qt::Key_Down);
      QCOMPARE(e->text(), QString::number(c.max));
      QTest::keyClick(e, Qt::Key_Up);
      QCOMPARE(e->text(), QString::number(c.max));
      e->setText(QStringLiteral("mucho"));
      QTest::mouseClick(ud->Arriba(), Qt::LeftButton);
      QCOMPARE(e->text(), QString::number(c.min));
    }
    // The order interval's arrows follow its edit, which the "Desactivado" choice disables.
    f.Control<QComboBox>("cbIntervaloPedidos")->setCurrentIndex(1);
    f.ActualizarIntervalos();
    QVERIFY(!f.Control<QLineEdit>("edIntervaloPedidos")->isEnabled());
    QVERIFY(!f.Control<UpDown>("udIntervaloPedidos")->isEnabled());
    f.Control<QComboBox>("cbIntervaloPedidos")->setCurrentIndex(0);
    f.ActualizarIntervalos();
    QVERIFY(f.Control<UpDown>("udIntervaloPedidos")->isEnabled());
  }

  // A bad number: nothing is written, the dialog stays open on the field.
  void BadNumberKeepsTheDialogOpen() {
    Start({{"PrestaShop", "URL PrestaShop", "https://old.example"}});
    TFPrestaShopConfig f(*data_);
    f.show();
    const std::string before = qv::guitest::ReadFile(IniPath());
    f.Control<QLineEdit>("edURLPrestaShop")->setText("https://new.example");
    f.Control<QLineEdit>("edMaxMem")->setText("mucho");
    f.btnAceptarClick();
    QVERIFY(f.isVisible());
    QVERIFY(!f.Guardado());
    QCOMPARE(qv::guitest::ReadFile(IniPath()), before);
    QCOMPARE(rec_->texts.size(), 1);
    QCOMPARE(f.focusWidget(), f.Control<QLineEdit>("edMaxMem"));
    QCOMPARE(f.Control<QLineEdit>("edURLPrestaShop")->text(), QStringLiteral("https://new.example"));
    f.Control<QLineEdit>("edMaxMem")->setText("600");
    f.btnAceptarClick();
    QVERIFY(f.Guardado());
    qv::IniFile ini(IniPath());
    QCOMPARE(ini.ReadString("PrestaShop", "URL PrestaShop", ""), std::string("https://new.example"));
    QCOMPARE(ini.ReadInteger("DataSnap Server", "MaxMem", 0), 600);
    struct stat st {};
    QCOMPARE(::stat(IniPath().c_str(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0640);
  }

  void DatabaseListsAndStockChoices() {
    Start({{"PrestaShop", "BD Ordalis ERP", W().erp.companyDatabase}, {"Base de datos", "Usuario", "SYSDBA"}});
    TFPrestaShopConfig f(*data_);
    QVERIFY(f.BDConectada());
    auto* alm = f.Control<QComboBox>("cbAlmacenPs");
    QVERIFY(alm->count() > 0);
    QCOMPARE(alm->currentIndex(), -1);
    QVERIFY(f.Control<QComboBox>("cbSeriePrestaShop")->count() > 0);
    alm->setCurrentIndex(0);
    auto* stock = f.Control<QComboBox>("cbStockExportar");
    QCOMPARE(stock->count(), 2);
    QCOMPARE(stock->itemText(0), QStringLiteral("Suma de todos"));
    QCOMPARE(stock->itemText(1), alm->itemText(0));
    QCOMPARE(stock->currentIndex(), -1);
    // No PS_APP_VERSION: no list and no message when opening, the gate message when saving.
    QVERIFY(rec_->texts.isEmpty());
    f.btnAceptarClick();
    QVERIFY(f.Guardado());
    QCOMPARE(rec_->texts, QStringList{QString::fromUtf8(kMensajeVersionEstados)});
    qv::IniFile ini(IniPath());
    QCOMPARE(ini.ReadString("PrestaShop", "Almacen PrestaShop", ""), alm->itemText(0).toStdString());
  }

  void ChosenStatesIgnoreNoChoiceAndDuplicates() {
    Start({});
    TFPrestaShopConfig f(*data_);
    f.AgregarEstado(-1, QString());
    f.AgregarEstado(0, QString());  // a shop without order states gives 0
    QCOMPARE(f.lvEstadosPedidos()->topLevelItemCount(), 0);
    f.AgregarEstado(2, QStringLiteral("Pago aceptado"));
    f.AgregarEstado(2, QStringLiteral("Pago aceptado"));
    QCOMPARE(f.lvEstadosPedidos()->topLevelItemCount(), 1);
    QCOMPARE(rec_->texts.size(), 1);
  }

  // Passwords of any length the fields take are saved, read back by the
  // form and by what the service reads them with; "Probar" saves them too.
  void LongPasswordsAreSavedAndReadBack() {
    Start({{"PrestaShop", "URL PrestaShop", "https://old.example"}});
    const QString apiKey = QStringLiteral("SG.") + QString(66, QChar('k'));  // 69 characters
    const QString noIp = QString::fromUtf8("contraseña-€-") + QString(120, QChar('x'));
    {
      TFPrestaShopConfig f(*data_);
      f.show();
      f.Control<QLineEdit>("edURLPrestaShop")->setText("https://new.example");
      f.Control<QLineEdit>("edSMTP")->setText("smtp.sendgrid.net");
      f.Control<QLineEdit>("edPassword")->setText(apiKey);
      f.Control<QLineEdit>("ednoipPassword")->setText(noIp);
      f.btnAceptarClick();
      QVERIFY2(rec_->texts.isEmpty(), qPrintable(rec_->texts.join("|")));
      QVERIFY(f.Guardado());
      QVERIFY(!f.isVisible());
    }
    qv::IniFile ini(IniPath());
    QCOMPARE(ini.ReadString("PrestaShop", "URL PrestaShop", ""), std::string("https://new.example"));
    QCOMPARE(qv::UUDecode(ini.ReadString("Email avisos", "Password", "")), apiKey.toStdString());
    QCOMPARE(qv::UUDecode(ini.ReadString("No-Ip", "Password", "")), noIp.toStdString());
    {
      TFPrestaShopConfig g(*data_);
      QCOMPARE(g.Control<QLineEdit>("edPassword")->text(), apiKey);
      QCOMPARE(g.Control<QLineEdit>("ednoipPassword")->text(), noIp);
      const QString other = QString(200, QChar('z'));
      g.Control<QLineEdit>("edPassword")->setText(other);
      g.btProbarClick();
      QVERIFY2(rec_->texts.isEmpty(), qPrintable(rec_->texts.join("|")));
      QCOMPARE(qv::UUDecode(qv::IniFile(IniPath()).ReadString("Email avisos", "Password", "")), other.toStdString());
    }
  }

  // A save the file refuses writes nothing at all, and the dialog stays open.
  void AFailedSaveWritesNothing() {
    Start({{"PrestaShop", "URL PrestaShop", "https://old.example"}, {"Email avisos", "SMTP", "smtp.old"}});
    TFPrestaShopConfig f(*data_);
    f.show();
    const std::string before = qv::guitest::ReadFile(IniPath());
    f.Control<QLineEdit>("edURLPrestaShop")->setText("https://new.example");
    f.Control<QLineEdit>("edSMTP")->setText("smtp.new");
    f.Control<QLineEdit>("edDestinatarios")->setText(QStringLiteral("a@x.es\nb@x.es"));
    QVERIFY(f.Control<QLineEdit>("edDestinatarios")->text().contains(QChar('\n')));
    f.btnAceptarClick();
    QVERIFY(!f.Guardado());
    QVERIFY(f.isVisible());
    QCOMPARE(rec_->texts.size(), 1);
    QCOMPARE(qv::guitest::ReadFile(IniPath()), before);
    f.btProbarClick();
    QCOMPARE(qv::guitest::ReadFile(IniPath()), before);
  }

  // The lists could not be loaded (the company database did not open): a
  // save keeps the warehouse, series and stock choice as stored.
  void ChoicesNotLoadedAreKeptAsStored() {
    Start({{"PrestaShop", "BD Ordalis ERP", W().root + "/no-such-company.fdb"},
           {"PrestaShop", "Id Almacen PrestaShop", "2"},
           {"PrestaShop", "Almacen PrestaShop", "ALM2"},
           {"PrestaShop", "Id Serie PrestaShop", "1"},
           {"PrestaShop", "Serie PrestaShop", "B"},
           {"PrestaShop", "Stock a Exportar", "1"}});
    TFPrestaShopConfig f(*data_);
    f.show();
    QVERIFY(!f.BDConectada());
    QCOMPARE(f.Control<QComboBox>("cbAlmacenPs")->count(), 0);
    rec_->texts.clear();
    f.Control<QLineEdit>("edSMTP")->setText("smtp.otro");
    f.btnAceptarClick();
    QVERIFY(f.Guardado());
    qv::IniFile ini(IniPath());
    QCOMPARE(ini.ReadString("Email avisos", "SMTP", ""), std::string("smtp.otro"));
    QCOMPARE(ini.ReadString("PrestaShop", "Id Almacen PrestaShop", ""), std::string("2"));
    QCOMPARE(ini.ReadString("PrestaShop", "Almacen PrestaShop", ""), std::string("ALM2"));
    QCOMPARE(ini.ReadString("PrestaShop", "Id Serie PrestaShop", ""), std::string("1"));
    QCOMPARE(ini.ReadString("PrestaShop", "Serie PrestaShop", ""), std::string("B"));
    QCOMPARE(ini.ReadString("PrestaShop", "Stock a Exportar", ""), std::string("1"));
  }

  // The port edits take digits only; a save with an empty or out-of-range
  // port is refused with a message and writes nothing.
  void PortsAreDigitsInRange() {
    Start({});
    TFPrestaShopConfig f(*data_);
    f.show();
    for (const char* name : {"edPuerto", "edPuertoEmpresa", "edPuertoSistema", "edHttpPort"}) {
      auto* e = f.Control<QLineEdit>(name);
      e->clear();
      QTest::keyClicks(e, "5a7-");
      QCOMPARE(e->text(), QStringLiteral("57"));
      e->selectAll();
      QTest::keyClicks(e, "x");
      QCOMPARE(e->text(), QStringLiteral("57"));
    }
    f.Control<QLineEdit>("edPuerto")->setText("587");
    f.Control<QLineEdit>("edPuertoEmpresa")->setText("3050");
    f.Control<QLineEdit>("edPuertoSistema")->setText("3050");
    f.Control<QLineEdit>("edHttpPort")->setText("8085");
    const std::string before = qv::guitest::ReadFile(IniPath());
    struct Caso {
      const char* edit;
      const char* text;
      bool probar;
    };
    for (const Caso& c : {Caso{"edPuerto", "", false}, Caso{"edPuerto", "70000", false}, Caso{"edPuerto", "0", true},
                          Caso{"edPuerto", "", true}, Caso{"edPuertoEmpresa", "", false},
                          Caso{"edPuertoEmpresa", "65536", false}, Caso{"edPuertoSistema", "", false},
                          Caso{"edPuertoSistema", "70000", false}, Caso{"edPuertoSistema", "0", false},
                          Caso{"edHttpPort", "70000", false}, Caso{"edHttpPort", "0", false},
                          Caso{"edHttpPort", "70000", true}}) {
      rec_->texts.clear();
      auto* e = f.Control<QLineEdit>(c.edit);
      const QString good = e->text();
      e->setText(QString::fromUtf8(c.text));
      if (c.probar) f.btProbarClick();
      else f.btnAceptarClick();
      QVERIFY2(!f.Guardado(), c.edit);
      QCOMPARE(rec_->texts.size(), 1);
      QVERIFY2(rec_->texts.front().contains(QString::fromUtf8("puerto")), qPrintable(rec_->texts.front()));
      QCOMPARE(f.focusWidget(), e);
      QCOMPARE(qv::guitest::ReadFile(IniPath()), before);
      e->setText(good);
    }
    f.Control<QLineEdit>("edPuerto")->setText("65535");
    f.Control<QLineEdit>("edPuertoEmpresa")->setText("1");
    f.Control<QLineEdit>("edPuertoSistema")->setText("3051");
    f.Control<QLineEdit>("edHttpPort")->setText("65535");
    f.btnAceptarClick();
    QVERIFY(f.Guardado());
    qv::IniFile ini(IniPath());
    QCOMPARE(ini.ReadString("Email avisos", "SMTPPort", ""), std::string("65535"));
    QCOMPARE(ini.ReadString("PrestaShop", "PuertoEmpresa", ""), std::string("1"));
    QCOMPARE(ini.ReadString("PrestaShop", "PuertoServidor", ""), std::string("3051"));
    QCOMPARE(ini.ReadString("DataSnap Server", "HttpPort", ""), std::string("65535"));
  }

  // A settings file that exists but cannot be read is said to be so, and
  // nothing replaces it: neither the reload nor the save nor the test mail.
  void AnUnreadableSettingsFileIsReportedAndKept() {
    Start({{"PrestaShop", "URL PrestaShop", "https://old.example"}});
    TFPrestaShopConfig f(*data_);
    f.show();
    const std::string keep = IniPath() + ".kept";
    std::filesystem::rename(IniPath(), keep);
    std::filesystem::create_directories(IniPath() + "/x");  // there, and unreadable as a file
    f.btnRefreshClick();
    QCOMPARE(rec_->texts.size(), 1);
    QVERIFY2(rec_->texts.front().startsWith(TextoNoSePuedeLeer() + ": "), qPrintable(rec_->texts.front()));
    QCOMPARE(f.Control<QLineEdit>("edURLPrestaShop")->text(), QStringLiteral("https://old.example"));
    rec_->texts.clear();
    f.btnAceptarClick();
    QVERIFY(!f.Guardado());
    QVERIFY(f.isVisible());
    QCOMPARE(rec_->texts.size(), 1);
    f.btProbarClick();
    QVERIFY(std::filesystem::is_directory(IniPath() + "/x"));
    QVERIFY_THROWS_EXCEPTION(qv::EFileError, TFPrestaShopConfig g(*data_));
    f.reject();
    std::filesystem::remove_all(IniPath());
    std::filesystem::rename(keep, IniPath());
  }

  // A settings file that becomes unreadable while the dialog is open: each
  // command tells it and the dialog goes on, usable; no exception leaves a
  // slot.
  void AnUnreadableSettingsFileNeverEndsTheDialog() {
    Start({{"PrestaShop", "URL PrestaShop", "https://old.example"}});
    const QString leer = TextoNoSePuedeLeer();
    {
      TFPrestaShopConfig f(*data_);
      f.show();
      UnreadableSettings gone(IniPath());
      rec_->texts.clear();
      NoEscapa("BitBtn1", [&] { QTest::mouseClick(f.Control<QPushButton>("BitBtn1"), Qt::LeftButton); });
      QCOMPARE(rec_->texts.size(), 1);
      QVERIFY2(rec_->texts.front().startsWith(leer), qPrintable(rec_->texts.front()));
      QVERIFY(!f.Ocupado());
      QVERIFY(f.Control<QPushButton>("BitBtn1")->isEnabled());
      QVERIFY(QApplication::overrideCursor() == nullptr);
      rec_->texts.clear();
      NoEscapa("bTestWeb", [&] { QTest::mouseClick(f.Control<QPushButton>("bTestWeb"), Qt::LeftButton); });
      QCOMPARE(rec_->texts.size(), 1);
      QVERIFY(!f.Ocupado());
      rec_->texts.clear();
      NoEscapa("btnRefresh", [&] { QTest::mouseClick(f.Control<QPushButton>("btnRefresh"), Qt::LeftButton); });
      QCOMPARE(rec_->texts.size(), 1);
      f.reject();
    }
  }

  // The configuration command of the main window with a settings file that
  // cannot be read before it, or becomes unreadable while its dialog is
  // open: told once, and the reopening of the company database after it
  // throws nothing at Qt.
  void TheConfigurationCommandGoesOnWithUnreadableSettings() {
    Start({{"PrestaShop", "URL PrestaShop", "https://old.example"}});
    const QString leer = TextoNoSePuedeLeer();
    TFPrestaShopInterface w(*data_, std::make_shared<StoppedService>());
    // Unreadable before the command: one box, and the panel goes on.
    {
      UnreadableSettings gone(IniPath());
      rec_->texts.clear();
      NoEscapa("Configuración", [&] { w.acPrestashopConfigExecute(); });
      QCOMPARE(rec_->texts.size(), 1);
      QVERIFY2(rec_->texts.front().startsWith(leer), qPrintable(rec_->texts.front()));
    }
    // Unreadable while the dialog is open: closing it tells it once.
    rec_->texts.clear();
    std::unique_ptr<UnreadableSettings> gone;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* dlg = qobject_cast<TFPrestaShopConfig*>(QApplication::activeModalWidget());
      if (!dlg) return;
      poll.stop();
      gone = std::make_unique<UnreadableSettings>(IniPath());
      dlg->reject();
    });
    poll.start();
    NoEscapa("Configuración abierta", [&] { w.acPrestashopConfigExecute(); });
    QVERIFY(gone);
    QCOMPARE(rec_->texts.size(), 1);
    QVERIFY2(rec_->texts.front().startsWith(leer), qPrintable(rec_->texts.front()));
    gone.reset();
    rec_->texts.clear();
    NoEscapa("Configuración otra vez", [&] {
      QTimer::singleShot(0, this, [] {
        if (auto* dlg = qobject_cast<TFPrestaShopConfig*>(QApplication::activeModalWidget())) dlg->reject();
      });
      w.acPrestashopConfigExecute();
    });
    QVERIFY2(rec_->texts.isEmpty(), qPrintable(rec_->texts.join("|")));
  }

  // A read-only settings file is not replaced: the save says so, the file
  // and its mode stay as they were.
  void AReadOnlySettingsFileIsRefused() {
    Start({{"PrestaShop", "URL PrestaShop", "https://old.example"}});
    ::chmod(IniPath().c_str(), 0444);
    const std::string before = qv::guitest::ReadFile(IniPath());
    TFPrestaShopConfig f(*data_);
    f.show();
    f.Control<QLineEdit>("edURLPrestaShop")->setText("https://new.example");
    f.btnAceptarClick();
    QVERIFY(!f.Guardado());
    QVERIFY(f.isVisible());
    QCOMPARE(rec_->texts.size(), 1);
    QVERIFY2(rec_->texts.front().startsWith(QString::fromUtf8("No se puede escribir en el fichero ")) &&
                 rec_->texts.front().contains(QString::fromUtf8("solo lectura")),
             qPrintable(rec_->texts.front()));
    rec_->texts.clear();
    f.btProbarClick();
    QCOMPARE(rec_->texts.size(), 1);
    QCOMPARE(qv::guitest::ReadFile(IniPath()), before);
    struct stat st {};
    QCOMPARE(::stat(IniPath().c_str(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0444);
    ::chmod(IniPath().c_str(), 0644);
  }

  // A save by root keeps the service account's file its own.
  void ASaveKeepsTheFilesOwner() {
    if (::geteuid() != 0) QSKIP("needs root to give the file another owner");
    Start({{"PrestaShop", "URL PrestaShop", "https://old.example"}});
    QCOMPARE(::chown(IniPath().c_str(), 65534, 65534), 0);
    ::chmod(IniPath().c_str(), 0600);
    TFPrestaShopConfig f(*data_);
    f.Control<QLineEdit>("edURLPrestaShop")->setText("https://new.example");
    f.btnAceptarClick();
    QVERIFY2(f.Guardado(), qPrintable(rec_->texts.join("|")));
    struct stat st {};
    QCOMPARE(::stat(IniPath().c_str(), &st), 0);
    QCOMPARE(int(st.st_uid), 65534);
    QCOMPARE(qv::IniFile(IniPath()).ReadString("PrestaShop", "URL PrestaShop", ""), std::string("https://new.example"));
  }

  // The form's own connection to the company database goes to the port the
  // settings hold, not to 3050: through a relay on another port it opens and
  // fills its lists; on a port where nothing listens it does not open,
  // though a server listens on 3050 (the lost connection told in Spanish).
  void TheCompanyDatabaseIsOpenedOnTheStoredPort() {
    const ServidorPrueba servidor("port");
    if (!servidor.hay) QSKIP("no Firebird server (QV_FB_SERVER)");
    qv::service::testing::ProxyTcp relay(servidor.host, servidor.port);
    auto settings = [&](int puerto) { return servidor.Ajustes(std::to_string(puerto)); };
    {
      Start(settings(relay.Puerto()));
      const int before = relay.Aceptadas();
      rec_->texts.clear();
      TFPrestaShopConfig f(*data_);
      QVERIFY2(f.BDConectada(), qPrintable(rec_->texts.join("|")));
      QVERIFY(relay.Aceptadas() > before);
      QVERIFY(f.Control<QComboBox>("cbAlmacenPs")->count() > 0);
      QVERIFY(f.Control<QComboBox>("cbSeriePrestaShop")->count() > 0);
      QCOMPARE(f.Control<QLineEdit>("edPuertoEmpresa")->text(), QString::number(relay.Puerto()));
      QVERIFY2(rec_->texts.isEmpty(), qPrintable(rec_->texts.join("|")));
    }
    {
      Start(settings(FreePort()));
      rec_->texts.clear();
      TFPrestaShopConfig f(*data_);
      QVERIFY(!f.BDConectada());
      QCOMPARE(f.Control<QComboBox>("cbAlmacenPs")->count(), 0);
      QCOMPARE(rec_->texts, QStringList{QString::fromUtf8("La base de datos no está conectada")});
      const auto log = qv::guitest::LogMessages(data_->Logs()->UserLogPath());
      QVERIFY(!log.empty());
      QVERIFY2(log.back().rfind("Error abriendo BD: Sin conexión con la base de datos: ", 0) == 0, log.back().c_str());
    }
    data_.reset();
  }

  // A stored port that is no port ("PuertoEmpresa=5a7") is told, naming
  // its key, when the form opens and when it reloads; the form's connection
  // then asks no server at all, though one answers on 3050 (the port the
  // text would read as); the edits show what is stored and the save refuses
  // each with the one text of the port edits. A port typed in the form that
  // is no port connects nowhere either.
  void AStoredPortThatIsNoPortIsTold() {
    const ServidorPrueba servidor("badport");
    if (!servidor.hay) QSKIP("no Firebird server (QV_FB_SERVER)");
    if (servidor.port != 3050) QSKIP("the test server does not listen on 3050, the port a bad text reads as");
    const int port = servidor.port;
    const std::string& company = servidor.company;
    auto ajustes = servidor.Ajustes("5a7");
    ajustes.emplace_back("DataSnap Server", "HttpPort", "80a");
    Start(ajustes);
    const std::string before = qv::guitest::ReadFile(IniPath());
    rec_->texts.clear();
    {
      TFPrestaShopConfig f(*data_);
      f.show();
      QVERIFY2(!f.BDConectada(), "a server was asked on another port than the stored one");
      QVERIFY(!rec_->texts.isEmpty());
      const QString told = rec_->texts.front();
      for (const char* part : {"'5a7' no es un puerto válido (de 1 a 65535)", "\"PuertoEmpresa\"",
                               "'80a' no es un puerto válido (de 1 a 65535)", "\"HttpPort\""})
        QVERIFY2(told.contains(QString::fromUtf8(part)), qPrintable(told));
      QVERIFY2(told.contains(QString::fromStdString(IniPath())), qPrintable(told));
      QCOMPARE(f.Control<QLineEdit>("edPuertoEmpresa")->text(), QStringLiteral("5a7"));
      QCOMPARE(f.Control<QLineEdit>("edHttpPort")->text(), QStringLiteral("80a"));
      // The save refuses each, first the company's, then the service's, in the one text.
      rec_->texts.clear();
      f.btnAceptarClick();
      QVERIFY(!f.Guardado());
      QCOMPARE(rec_->texts, QStringList{QString::fromUtf8("'5a7' no es un puerto válido (de 1 a 65535)")});
      QCOMPARE(f.focusWidget(), f.Control<QLineEdit>("edPuertoEmpresa"));
      f.Control<QLineEdit>("edPuertoEmpresa")->setText(QString::number(port));
      rec_->texts.clear();
      f.btnAceptarClick();
      QVERIFY(!f.Guardado());
      QCOMPARE(rec_->texts, QStringList{QString::fromUtf8("'80a' no es un puerto válido (de 1 a 65535)")});
      QCOMPARE(f.focusWidget(), f.Control<QLineEdit>("edHttpPort"));
      QCOMPARE(qv::guitest::ReadFile(IniPath()), before);
      // The reload tells them again.
      rec_->texts.clear();
      f.btnRefreshClick();
      QVERIFY(!rec_->texts.isEmpty());
      QVERIFY2(rec_->texts.front().contains(QStringLiteral("\"PuertoEmpresa\"")), qPrintable(rec_->texts.join("|")));
      // A typed port that is no port: another path connects nowhere, and says why.
      f.Control<QLineEdit>("edPuertoEmpresa")->setText(QStringLiteral("70000"));
      rec_->texts.clear();
      f.Control<QLineEdit>("edRutaBDOrdalisERPPrestaShop")->setText(QString::fromStdString("\"" + company + "\""));
      QVERIFY(!f.BDConectada());
      QVERIFY(!rec_->texts.isEmpty());
      QCOMPARE(rec_->texts.front(), QString::fromUtf8("'70000' no es un puerto válido (de 1 a 65535)"));
      // The right port connects.
      f.Control<QLineEdit>("edPuertoEmpresa")->setText(QString::number(port));
      f.Control<QLineEdit>("edRutaBDOrdalisERPPrestaShop")->setText(QString::fromStdString("\"" + company));
      QVERIFY2(f.BDConectada(), qPrintable(rec_->texts.join("|")));
      f.reject();
    }
    data_.reset();
  }

  void ShopWriteTest() {
    Start({});
    TFPrestaShopConfig f(*data_);
    f.Control<QLineEdit>("edURLPrestaShop")->setText(QString::fromStdString(shop_->BaseUrl()));
    f.Control<QLineEdit>("edWebserviceAPIKey")->setText("CFGKEY");
    auto* memo = f.Control<QPlainTextEdit>("mTestWeb");
    const size_t products = Products(*shop_);
    f.bTestWebClick();
    QVERIFY2(memo->toPlainText().endsWith("Total errores: 0"), qPrintable(memo->toPlainText()));
    QCOMPARE(Products(*shop_), products);
    // An edited language: the check fails and counts, the product is still deleted.
    f.Control<QLineEdit>("edIdLang")->setText("2");
    f.bTestWebClick();
    QVERIFY2(memo->toPlainText().endsWith("Total errores: 1"), qPrintable(memo->toPlainText()));
    QCOMPARE(Products(*shop_), products);
    f.Control<QLineEdit>("edIdLang")->setText("1");
    // The check request fails: one error, and the product does not stay in the shop.
    shop_->AddFault({"GET", "/api/products/", 2, 0, 500, "fallo", "text/plain", false});
    f.bTestWebClick();
    shop_->ClearFaults();
    QVERIFY2(memo->toPlainText().contains("Total errores: "), qPrintable(memo->toPlainText()));
    QVERIFY2(!memo->toPlainText().endsWith("Total errores: 0"), qPrintable(memo->toPlainText()));
    QCOMPARE(Products(*shop_), products);
    // The change is refused: the product is deleted all the same.
    shop_->AddFault({"PUT", "/api/products/", 1, 0, 500, "fallo", "text/plain", false});
    f.bTestWebClick();
    shop_->ClearFaults();
    QVERIFY(memo->toPlainText().contains("Ha ocurrido un error actualizando el producto"));
    QVERIFY(memo->toPlainText().contains("ha sido eliminado correctamente."));
    QCOMPARE(Products(*shop_), products);
    // A wrong key: the template fails with its status.
    f.Control<QLineEdit>("edWebserviceAPIKey")->setText("WRONG");
    f.bTestWebClick();
    QVERIFY(memo->toPlainText().contains("Error al obtener la plantilla para insertar producto. (401)"));
    QVERIFY(memo->toPlainText().endsWith("Total errores: 1"));
    QVERIFY(f.Control<QPushButton>("bTestWeb")->isEnabled());
  }

  // The update test: credentials only in the Authorization header, values encoded.
  void DynamicDnsTest() {
    Start({});
    LocalServer srv;
    std::string auth, target;
    srv.server.Get("/nic/update", [&](const httplib::Request& req, httplib::Response& res) {
      auth = req.get_header_value("Authorization");
      target = req.target;
      res.set_content("nochg 81.2.3.4", "text/plain");
    });
    srv.Start();
    TFPrestaShopConfig f(*data_);
    f.noIpBaseUrl = srv.Url();
    f.Control<QLineEdit>("ednoipUsuario")->setText("usu");
    f.Control<QLineEdit>("ednoipPassword")->setText("p@ss:w");
    f.Control<QLineEdit>("ednoipHost")->setText("mi host.ddns.net&x=1");
    f.btnoipClick();
    QCOMPARE(auth, std::string("Basic ") + QByteArray("usu:p@ss:w").toBase64().toStdString());
    QVERIFY2(target.find("hostname=mi%20host.ddns.net%26x%3D1&myip=") != std::string::npos, target.c_str());
    QVERIFY(target.find("usu") == std::string::npos && target.find("p%40ss") == std::string::npos);
    QCOMPARE(data_->IpExterna(), std::string("81.2.3.4"));
    QCOMPARE(rec_->texts.back(), QString::fromUtf8("Servidor No-ip actualizado: La IP no ha cambiado."));
    QVERIFY(std::string(qv::core::kDireccionNoIp).rfind("https://", 0) == 0);
  }

  void SmtpAutoconfiguration() {
    Start({});
    LocalServer srv;
    srv.server.Get("/isp/v1.1/ejemplo.com", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<clientConfig version=\"1.1\"><emailProvider id=\"ejemplo.com\"><outgoingServer type=\"smtp\">"
          "<hostname>smtp.ejemplo.com</hostname><port>465</port><socketType>SSL</socketType>"
          "<username>%EMAILLOCALPART%</username></outgoingServer></emailProvider></clientConfig>",
          "text/xml");
    });
    srv.Start();
    TFPrestaShopConfig f(*data_);
    f.autoconfigBaseUrl = srv.Url();
    auto* status = f.Control<QLabel>("lbSMTPEstado");
    f.Control<QLineEdit>("edDirRemitente")->setText("sinarroba");
    f.FAutoConfigSMTP();
    QCOMPARE(status->text(), QString::fromUtf8("Dominio incorrecto.\r\nRevise dirección remitente."));
    f.Control<QLineEdit>("edDirRemitente")->setText("avisos@ejemplo.com");
    f.FAutoConfigSMTP();
    QCOMPARE(f.Control<QLineEdit>("edSMTP")->text(), QStringLiteral("smtp.ejemplo.com"));
    QCOMPARE(f.Control<QLineEdit>("edPuerto")->text(), QStringLiteral("465"));
    QVERIFY(f.Control<QCheckBox>("cbTLS")->isChecked());
    QCOMPARE(f.Control<QLineEdit>("edUsuario")->text(), QStringLiteral("avisos"));
    f.Control<QLineEdit>("edDirRemitente")->setText("x@desconocido.org");
    f.FAutoConfigSMTP();
    QCOMPARE(status->text(), QStringLiteral("Dominio no encontrado"));
  }

  // The test mail goes out with the TLS version chosen in the form, not
  // with the one read when the panel started.
  void TestMailSavesAndSpools() {
    Start({{"Email avisos", "Version SSL", "5"}});
    QCOMPARE(data_->Tareas().MetodoTlsCorreo(), qv::http::TlsMethod::TLSv1_2);
    TFPrestaShopConfig f(*data_);
    f.Control<QLineEdit>("edSMTP")->setText("smtp.local");
    f.Control<QCheckBox>("cbTLS")->setChecked(true);
    f.Control<QComboBox>("cbVersionSSL")->setCurrentIndex(4);  // TLSv1_1
    f.btProbarClick();
    qv::IniFile ini(IniPath());
    QCOMPARE(ini.ReadString("Email avisos", "SMTP", ""), std::string("smtp.local"));
    QVERIFY(!ini.ValueExists("PrestaShop", "URL PrestaShop"));  // only the service sections
    QCOMPARE(data_->Tareas().MetodoTlsCorreo(), qv::http::TlsMethod::TLSv1_1);
    QCOMPARE(data_->MetodoSSLCorreo(), qv::http::TlsMethod::TLSv1_1);
    // Without TLS the choice is left alone.
    f.Control<QCheckBox>("cbTLS")->setChecked(false);
    f.Control<QComboBox>("cbVersionSSL")->setCurrentIndex(3);
    f.btProbarClick();
    QCOMPARE(data_->Tareas().MetodoTlsCorreo(), qv::http::TlsMethod::TLSv1_1);
  }
};

QTEST_MAIN(ConfigFormTest)
#include "ConfigFormTest.moc"
