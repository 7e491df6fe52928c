// The main window's parts: the folder watch of the log folder, the service
// control against the project's service runner, the pending shop orders
// against the shop stand-in and an ERP database, the base form's keyboard
// and export table, and the about box.
#include <signal.h>
#include <sys/stat.h>

#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <atomic>
#include <future>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "core/AppVersionInfo.h"
#include "core/LogFiles.h"
#include "core/PrestaShopServerData.h"
#include "core/QuiventaVersion.h"
#include "core/ServiceStatus.h"
#include "core/Settings.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/BaseForm.h"
#include "gui/shell/FolderWatcher.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/PanelDialogs.h"
#include "gui/shell/PendingOrders.h"
#include "gui/shell/PeticionCodigo.h"
#include "gui/shell/ServiceController.h"
#include "gui/shell/WindowPlacement.h"
#include "gui/tests/GuiTestSupport.h"
#include "platform/runtime/IniFile.h"
#include "standins/shop/ShopServer.h"

using namespace qv::gui;

namespace {

// A manager that refuses every command as the system does without rights.
class DeniedManager : public qv::ServiceManager {
 public:
  qv::ServiceState QueryState(const std::string&) override { return qv::ServiceState::Stopped; }
  std::optional<qv::ServiceRegistration> QueryRegistration(const std::string&) override { return std::nullopt; }
  qv::ServiceResult Install(const qv::ServiceRegistration&) override { return Denied(); }
  qv::ServiceResult Uninstall(const std::string&) override { return Denied(); }
  qv::ServiceResult Start(const std::string&) override { return Denied(); }
  qv::ServiceResult Stop(const std::string&) override { return Denied(); }
  qv::ServiceResult Pause(const std::string&) override { return Denied(); }
  qv::ServiceResult Continue(const std::string&) override { return Denied(); }
  static qv::ServiceResult Denied() { return {qv::ServiceError::AccessDenied, "denied"}; }
};

// A stopped service whose start hangs until released (or fails at once),
// counting the calls, how many run at a time and on how many threads.
class HangingManager : public qv::ServiceManager {
 public:
  qv::ServiceState QueryState(const std::string&) override { return qv::ServiceState::Stopped; }
  std::optional<qv::ServiceRegistration> QueryRegistration(const std::string&) override { return std::nullopt; }
  qv::ServiceResult Install(const qv::ServiceRegistration&) override { return {}; }
  qv::ServiceResult Uninstall(const std::string&) override { return {}; }
  qv::ServiceResult Start(const std::string&) override {
    std::unique_lock<std::mutex> l(m);
    ++calls;
    threads.insert(std::this_thread::get_id());
    maxAtOnce = std::max(maxAtOnce, ++atOnce);
    released.wait(l, [this] { return !hang; });
    --atOnce;
    return {qv::ServiceError::Failed, "no arranca"};
  }
  qv::ServiceResult Stop(const std::string&) override { return {}; }
  qv::ServiceResult Pause(const std::string&) override { return {}; }
  qv::ServiceResult Continue(const std::string&) override { return {}; }
  void Release() {
    {
      std::lock_guard<std::mutex> l(m);
      hang = false;
    }
    released.notify_all();
  }
  int Calls() {
    std::lock_guard<std::mutex> l(m);
    return calls;
  }
  std::mutex m;
  std::condition_variable released;
  bool hang = true;
  int calls = 0, atOnce = 0, maxAtOnce = 0;
  std::set<std::thread::id> threads;
};

// A service manager whose state question stalls until released (or until
// a safety net lets it go), then answers "running".
class StallingManager : public DeniedManager {
 public:
  qv::ServiceState QueryState(const std::string&) override {
    std::unique_lock<std::mutex> l(m);
    ++queries;
    released.wait_for(l, std::chrono::seconds(3), [this] { return !stall; });
    return qv::ServiceState::Running;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> l(m);
      stall = false;
    }
    released.notify_all();
  }
  bool Stalled() {
    std::lock_guard<std::mutex> l(m);
    return stall;
  }
  int Queries() {
    std::lock_guard<std::mutex> l(m);
    return queries;
  }
  std::mutex m;
  std::condition_variable released;
  bool stall = true;
  int queries = 0;
};

// Signals taken by a handler other than the panel's.
std::atomic<int> senalesAjenas{0};

// A service whose state the test sets; its commands do nothing.
class SetStateManager : public DeniedManager {
 public:
  qv::ServiceState QueryState(const std::string&) override { return state.load(); }
  qv::ServiceResult Start(const std::string&) override { return {}; }
  qv::ServiceResult Stop(const std::string&) override { return {}; }
  std::atomic<qv::ServiceState> state{qv::ServiceState::Running};
};

}  // namespace

class ShellTest : public QObject {
  Q_OBJECT
 private:
  std::string dir_ = qv::guitest::TempDir("shell");
  std::shared_ptr<qv::core::LogFiles> logs_;
  std::string UserLog() const { return logs_->UserLogPath(); }
  void FreshLogs() {
    std::filesystem::create_directories(dir_ + "/Log");
    logs_ = std::make_shared<qv::core::LogFiles>(dir_ + "/Log/QXPV.log", dir_ + "/Log/user_QXPV.log",
                                                 dir_ + "/spool.eml");
    qv::core::LogFiles::Install(logs_);
  }
  static bool WaitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QTest::qWait(50);
    return cond();
  }
  // A data module on a fresh data folder of the ERP stand-in.
  static std::unique_ptr<qv::core::TPrestaShopServerData> ModuloDatos() {
    auto& world = qv::guitest::DataModuleWorld::Get();
    world.Reset({});
    qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Admin);
    qv::core::TPrestaShopServerData::Options o;
    o.programFolder = world.programFolder;
    return std::make_unique<qv::core::TPrestaShopServerData>(o);
  }

 private slots:
  void init() { FreshLogs(); }
  void cleanupTestCase() {
    qv::core::LogFiles::Install(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Appends to a file already in the folder are seen.
  void FolderWatchSeesAppends() {
    const std::string folder = dir_ + "/watched";
    std::filesystem::create_directories(folder);
    { std::ofstream(folder + "/user_QXPV.log") << "x"; }
    FolderWatcher w;
    QVERIFY(w.SetFolder(QString::fromStdString(folder)));
    QSignalSpy spy(&w, &FolderWatcher::Changed);
    { std::ofstream(folder + "/user_QXPV.log", std::ios::app) << "more"; }
    QVERIFY(spy.wait(3000));
    w.SetActive(false);
    spy.clear();
    { std::ofstream(folder + "/user_QXPV.log", std::ios::app) << "more"; }
    QTest::qWait(300);
    QCOMPARE(spy.count(), 0);
  }

  void StatusTexts() {
    qv::IniFile ini(dir_ + "/status.ini");
    struct Case {
      int state;
      const char* text;
    };
    const Case cases[] = {{0, "El servicio Quiventa no está instalado."},
                          {1, "Estado del servicio: Detenido"},
                          {2, "Estado del servicio: Iniciando..."},
                          {3, "Estado del servicio: Deteniendo..."},
                          {4, "Estado del servicio: Activo en http://127.0.0.1:8085"},
                          {5, "Estado del servicio: Iniciando..."},
                          {6, "Estado del servicio: Deteniendo..."},
                          {7, "Estado del servicio: En pausa"},
                          {9, ""}};
    for (const auto& c : cases) QCOMPARE(TextoEstadoServicio(c.state, &ini), QString::fromUtf8(c.text));
    ini.WriteBool("DataSnap Server", "Habilitar https", true);
    ini.WriteInteger("DataSnap Server", "HttpPort", 8443);
    ini.WriteString("DataSnap Server", "HttpIp", "10.0.0.5");
    QCOMPARE(TextoEstadoServicio(4, &ini), QStringLiteral("Estado del servicio: Activo en https://10.0.0.5:8443"));
    // The link is always http.
    QCOMPARE(DireccionConectado(&ini), QStringLiteral("http://10.0.0.5:8443/datasnap/rest/TPrestaShopServermethods/conectado"));
    qv::IniFile none(dir_ + "/none.ini");
    QCOMPARE(DireccionConectado(&none), QStringLiteral("http://127.0.0.1:8085/datasnap/rest/TPrestaShopServermethods/conectado"));
  }

  // Against the project's runner: automatic start, stop, restart.
  void ServiceControlWithTheRunner() {
    qv::ServiceRunnerOptions o;
    o.root = dir_ + "/runner";
    o.stop_timeout = std::chrono::milliseconds(2000);
    auto runner = std::make_shared<qv::ServiceRunner>(o);
    const std::string name = "QuiventaPanelTest";
    qv::core::SettingsHolder settings;
    settings.Load(dir_ + "/svc.ini");
    ServiceController c(runner, settings, name);
    QSignalSpy spy(&c, &ServiceController::EstadoCambiado);
    c.Tick();
    QVERIFY(c.EsperarEstado());
    QCOMPARE(c.UltimoEstadoServicio(), 0);
    QCOMPARE(spy.takeLast().at(1).toString(), QString::fromUtf8("El servicio Quiventa no está instalado."));
    QVERIFY(!c.PuedeIniciar() && !c.PuedeParar());

    qv::ServiceRegistration reg;
    reg.name = name;
    reg.display_name = name;
    reg.command = {"/bin/sleep", "600"};
    QVERIFY(runner->Install(reg).ok());
    c.Tick();  // stopped with automatic start on: it starts the service
    QVERIFY(c.EsperarEstado());
    QCOMPARE(c.UltimoEstadoServicio(), 1);
    QCOMPARE(c.Timer().interval(), 10000);
    c.EsperarComandos();
    QVERIFY(WaitFor([&] { return qv::core::EstadoServicio(runner.get(), name) == 4; }, 5000));
    QVERIFY(settings.Get()->ValueExists("DataSnap Server", "HttpIp"));
    c.Tick();
    QVERIFY(c.EsperarEstado());
    QCOMPARE(c.UltimoEstadoServicio(), 4);
    QCOMPARE(c.Timer().interval(), 2000);
    QVERIFY(c.PuedeParar() && !c.PuedeConfigurar());
    QVERIFY(spy.takeLast().at(1).toString().startsWith(QStringLiteral("Estado del servicio: Activo en http://")));

    c.SetIntervaloSondeo(std::chrono::milliseconds(100));
    const int before = qv::core::EstadoServicio(runner.get(), name);
    QCOMPARE(before, 4);
    const int pid = runner->ProcessId(name);
    c.Reiniciar();
    c.EsperarComandos();
    QCOMPARE(qv::core::EstadoServicio(runner.get(), name), 4);
    QVERIFY(runner->ProcessId(name) != pid);

    c.Parar();  // the user's stop: no automatic start afterwards
    c.EsperarComandos();
    QVERIFY(!c.AutoArranque());
    c.Tick();
    QVERIFY(c.EsperarEstado());
    c.Tick();
    QVERIFY(c.EsperarEstado());
    c.EsperarComandos();
    QCOMPARE(qv::core::EstadoServicio(runner.get(), name), 1);
    // Started by other means: the next tick that sees it running turns it on again.
    QVERIFY(runner->Start(name).ok());
    c.Tick();
    QVERIFY(c.EsperarEstado());
    QVERIFY(c.AutoArranque());
    QVERIFY(runner->Uninstall(name).ok());

    const auto msgs = qv::guitest::LogMessages(UserLog());
    const auto count = [&](const std::string& m) { return std::count(msgs.begin(), msgs.end(), m); };
    QCOMPARE(count("El servicio Quiventa está detenido. Intentando iniciarlo..."), 1L);
    QCOMPARE(count("Reiniciando servicio..."), 1L);
  }

  // A service manager that stalls never holds the window: the tick returns
  // while the question is out, asks once at a time, reads as unknown once
  // the state time-out has passed, and takes the answer when it comes.
  void StatusTickNeverWaitsForAStalledManager() {
    qv::core::SettingsHolder settings;
    settings.Load(dir_ + "/stall.ini");
    auto manager = std::make_shared<StallingManager>();
    {
      ServiceController c(manager, settings, "Quiventa");
      c.SetLimiteEstado(std::chrono::milliseconds(300));
      QSignalSpy spy(&c, &ServiceController::EstadoCambiado);
      c.Tick();
      QVERIFY2(manager->Stalled(), "the tick waited for the service manager");
      QVERIFY(WaitFor([&] { return manager->Queries() == 1; }, 3000));
      QTest::qWait(400);
      for (int i = 0; i < 5; ++i) c.Tick();
      QCOMPARE(manager->Queries(), 1);
      QCOMPARE(c.UltimoEstadoServicio(), 0);
      QCOMPARE(spy.size(), 1);
      QCOMPARE(spy.takeLast().at(0).toInt(), 0);
      manager->Release();
      QVERIFY(c.EsperarEstado());
      QCOMPARE(c.UltimoEstadoServicio(), 4);
      QCOMPARE(spy.takeLast().at(0).toInt(), 4);
      c.Tick();
      QVERIFY(c.EsperarEstado());
      QCOMPARE(manager->Queries(), 2);
      // The controller goes while a question is out: its answer is dropped.
      {
        std::lock_guard<std::mutex> l(manager->m);
        manager->stall = true;
      }
      c.Tick();
      QVERIFY(WaitFor([&] { return manager->Queries() == 3; }, 3000));
    }
    manager->Release();
    QTest::qWait(100);
    QCOMPARE(manager->Queries(), 3);
  }

  // Automatic start at a service that will not start: one command at a
  // time on one reused thread, whatever the number of ticks.
  void AutomaticStartNeverPilesUp() {
    qv::core::SettingsHolder settings;
    settings.Load(dir_ + "/hang.ini");
    auto manager = std::make_shared<HangingManager>();
    {
      ServiceController c(manager, settings, "Quiventa");
      for (int i = 0; i < 40; ++i) {  // 400 seconds of a start that hangs
        c.Tick();
        QVERIFY(c.EsperarEstado());
      }
      QVERIFY(WaitFor([&] { return manager->Calls() == 1; }, 3000));
      QTest::qWait(100);
      QCOMPARE(manager->Calls(), 1);
      manager->Release();
      c.EsperarComandos();
      QCOMPARE(manager->Calls(), 2);  // the hanging one, then the last one given
      for (int i = 0; i < 40; ++i) {  // a start that fails at once, tick after tick
        c.Tick();
        QVERIFY(c.EsperarEstado());
        c.EsperarComandos();
      }
      QCOMPARE(manager->Calls(), 42);
      QCOMPARE(manager->maxAtOnce, 1);
      QCOMPARE(manager->threads.size(), size_t(1));
      {
        std::lock_guard<std::mutex> l(manager->m);
        manager->hang = true;
      }
      c.Tick();
      QVERIFY(c.EsperarEstado());
      QVERIFY(WaitFor([&] { return manager->Calls() == 43; }, 3000));
      manager->Release();  // the controller goes with a command running, which ends on its own
    }
    QCOMPARE(manager->Calls(), 43);
  }

  // Closing the panel never waits on the service: the controller goes at
  // once while a start hangs (the stop given meanwhile is dropped), and the
  // hanging command ends on its own later, touching nothing of it.
  void ClosingNeverWaitsForAHangingCommand() {
    qv::core::SettingsHolder settings;
    settings.Load(dir_ + "/hang-close.ini");
    auto manager = std::make_shared<HangingManager>();
    // Only a safety net for a controller that waits: the start is let go
    // after 5 s, or when the test leaves.
    struct Red {
      std::promise<void> checked;
      std::thread net;
      void Soltar() {
        if (!net.joinable()) return;
        checked.set_value();
        net.join();
      }
      ~Red() { Soltar(); }
    } red;
    red.net = std::thread([&manager, done = red.checked.get_future()] {
      done.wait_for(std::chrono::seconds(5));
      manager->Release();
    });
    QElapsedTimer t;
    {
      ServiceController c(manager, settings, "Quiventa");
      c.Tick();  // stopped with automatic start on: the start hangs
      QVERIFY(c.EsperarEstado());
      QVERIFY(WaitFor([&] { return manager->Calls() == 1; }, 3000));
      c.Parar();
      t.start();
    }
    const qint64 closing = t.elapsed();
    red.Soltar();
    QVERIFY2(closing < 1000, QByteArray::number(closing).constData());
    QVERIFY(WaitFor([&] {
      std::lock_guard<std::mutex> l(manager->m);
      return manager->atOnce == 0;
    }, 3000));
    QCOMPARE(manager->Calls(), 1);
  }

  // A settings file that cannot be read while the panel runs: the status
  // tick tells it once, in Spanish and naming the file, and once more when
  // it can be read again, however many ticks and start attempts come
  // between; a file that can be read but not written is told once as well.
  void AnUnreadableSettingsFileIsToldOnceEachWay() {
    const std::string path = dir_ + "/ilegible.ini";
    { std::ofstream(path) << "[DataSnap Server]\nHttpPort=8085\n"; }
    qv::core::SettingsHolder settings;
    settings.Load(path);
    auto manager = std::make_shared<SetStateManager>();
    ServiceController c(manager, settings, "Quiventa");
    QSignalSpy spy(&c, &ServiceController::EstadoCambiado);
    auto ticks = [&](int n) {
      for (int i = 0; i < n; ++i) {
        c.Tick();
        QVERIFY(c.EsperarEstado());
        c.EsperarComandos();
      }
    };
    ticks(1);
    const size_t before = qv::guitest::LogMessages(UserLog()).size();
    std::filesystem::rename(path, path + ".kept");
    std::filesystem::create_directories(path + "/x");  // there, and unreadable as a file
    ticks(5);
    const QString activo = spy.takeLast().at(1).toString();
    manager->state = qv::ServiceState::Stopped;  // stopped with automatic start on: a start at each tick
    ticks(3);
    std::filesystem::remove_all(path);
    std::filesystem::rename(path + ".kept", path);
    ticks(3);
    // Read-only: the address cannot be written at each start.
    ::chmod(path.c_str(), 0444);
    ticks(3);
    ::chmod(path.c_str(), 0644);
    const auto all = qv::guitest::LogMessages(UserLog());
    const std::vector<std::string> msgs(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    std::string dump;
    for (const auto& m : msgs) dump += m + "\n";
    auto count = [&](const std::function<bool(const std::string&)>& match) {
      return std::count_if(msgs.begin(), msgs.end(), match);
    };
    auto starts = [](const std::string& prefix) {
      return [prefix](const std::string& m) { return m.rfind(prefix, 0) == 0; };
    };
    QVERIFY2(count(starts("No se puede leer el fichero " + path + ": ")) == 1, dump.c_str());
    QVERIFY2(count(starts("El fichero de configuración " + path + " se puede leer de nuevo")) == 1, dump.c_str());
    QVERIFY2(count(starts("Error guardando HttpIp: No se puede escribir en el fichero " + path)) == 1, dump.c_str());
    QVERIFY2(count(starts("El servicio Quiventa está detenido. Intentando iniciarlo...")) == 9, dump.c_str());
    QCOMPARE(long(msgs.size()), 12L);
    QVERIFY2(count([](const std::string& m) { return m.find("TimerLogTimer") != std::string::npos; }) == 0,
             dump.c_str());
    // Running while the file cannot be read: the state is shown, without the address.
    QCOMPARE(activo, QStringLiteral("Estado del servicio: Activo"));
  }

  // A start that keeps failing (the service cannot read its settings) and
  // that the runner tries again: while the service is starting or tried
  // again, "Parar" stays usable and the status bar tells why the last try
  // failed, in the service's own words; once stopped, the configuration
  // opens and the service is not started again by itself.
  void AStartThatKeepsFailingCanBeStoppedAndTellsWhy() {
    qv::ServiceRunnerOptions o;
    o.root = dir_ + "/retry-runner";
    o.stop_timeout = std::chrono::milliseconds(2000);
    o.restart_delay = std::chrono::milliseconds(4000);
    auto runner = std::make_shared<qv::ServiceRunner>(o);
    qv::ServiceRegistration reg;
    reg.name = reg.display_name = qv::core::kServiceName;
    reg.command = {"/bin/sh", "-c",
                   "echo 'No se puede leer el archivo de configuración /datos/Quiventa.ini: Permiso denegado' >&2; "
                   "sleep 0.3; exit 1"};
    reg.restart_on_failure = true;
    QVERIFY(runner->Install(reg).ok());
    const auto data = ModuloDatos();
    TFPrestaShopInterface w(*data, runner);
    w.Servicio().Timer().stop();  // ticks by hand
    w.Servicio().SetAutoArranque(true);  // as with a company database configured
    auto tick = [&] {
      w.Servicio().Tick();
      QVERIFY(w.Servicio().EsperarEstado());
      w.Servicio().EsperarComandos();
    };
    QVERIFY(runner->Start(reg.name).ok());  // as the automatic start asks it
    QVERIFY(WaitFor([&] { return runner->QueryState(reg.name) == qv::ServiceState::StartPending; }, 20000));
    tick();
    QCOMPARE(w.Servicio().UltimoEstadoServicio(), 2);
    QVERIFY(w.acPararServer()->isEnabled());
    QVERIFY(!w.acPrestashopConfig()->isEnabled());
    QVERIFY(!w.acIniciarServer()->isEnabled());
    QVERIFY(!w.acReiniciarServer()->isEnabled());
    QCOMPARE(w.Estado()->text(),
             QString::fromUtf8("Estado del servicio: Iniciando... (el último intento de iniciarlo ha fallado: No se "
                               "puede leer el archivo de configuración /datos/Quiventa.ini: Permiso denegado "
                               "(terminó con el código 1))"));
    QVERIFY(w.Estado()->toolTip().contains(QString::fromUtf8("Permiso denegado")));
    QVERIFY(w.width() < 1000);  // the long state does not widen the window
    w.acPararServer()->trigger();
    w.Servicio().EsperarComandos();
    QVERIFY(WaitFor([&] { return runner->QueryState(reg.name) == qv::ServiceState::Stopped; }, 20000));
    tick();
    QCOMPARE(w.Servicio().UltimoEstadoServicio(), 1);
    QVERIFY(w.acPrestashopConfig()->isEnabled());
    QVERIFY(!w.acPararServer()->isEnabled());
    QCOMPARE(w.Estado()->text(), QString::fromUtf8("Estado del servicio: Detenido"));
    QVERIFY(w.Estado()->toolTip().isEmpty());
    // Not started again: neither by the runner (its try was stopped) nor by the panel.
    QTest::qWait(4500);
    tick();
    QCOMPARE(runner->QueryState(reg.name), qv::ServiceState::Stopped);
    QVERIFY(runner->Uninstall(reg.name).ok());
  }

  void MissingRightsAreReported() {
    qv::core::SettingsHolder settings;
    settings.Load(dir_ + "/denied.ini");
    ServiceController c(std::make_shared<DeniedManager>(), settings, "Quiventa");
    c.SetAutoArranque(false);
    c.Iniciar();
    c.Parar();
    c.EsperarComandos();
    const auto msgs = qv::guitest::LogMessages(UserLog());
    QCOMPARE(std::count(msgs.begin(), msgs.end(), std::string("Se requieren privilegios de Administrador.")), 2L);
  }

  void PendingOrdersListAndReceive() {
    qv::shop::ShopOptions so;
    so.key = "PANELKEY";
    qv::shop::ShopServer shop(so);
    shop.Start(0);
    qv::testing::ErpTestDb db;
    db.Exec("CREATE TABLE PS_PEDIDO (ID_ORDER INTEGER NOT NULL PRIMARY KEY)");
    db.Exec("CREATE TABLE PS_CONFIG (OPTION_NAME VARCHAR(50) NOT NULL, OPTION_VALUE VARCHAR(50))");
    db.Tr().Commit();
    db.Exec("INSERT INTO PS_PEDIDO VALUES (1)");
    db.Exec("INSERT INTO PS_CONFIG VALUES ('ESTADOSPEDIDOS', '10-Pago por transferencia')");
    qv::core::SettingsHolder settings;
    settings.Load(dir_ + "/orders.ini");
    auto ini = settings.Get();
    ini->WriteString("PrestaShop", "URL PrestaShop", shop.BaseUrl());
    ini->WriteString("PrestaShop", "Webservice API Key", "PANELKEY");
    ini->WriteString("PrestaShop", "Pedido minimo", "  1 ");
    ini->WriteString("PrestaShop", "Url webservice", "1");
    auto c1 = qv::core::CrearClientePreautenticado();
    auto c2 = qv::core::CrearClientePreautenticado();
    auto c3 = qv::core::CrearClienteRetado(settings);
    qv::core::ShopContext ctx{settings, "ua", c1, c2, c3, &qv::core::EscribirLog};
    auto query = db.NewQuery();
    auto client = qv::core::CrearClientePreautenticado();
    PendingOrders orders(ctx, client, *query, 30);
    auto r = orders.Refresh();
    QVERIFY(!r.failed);
    QCOMPARE(r.rows.size(), size_t(2));  // order 1 is in PS_PEDIDO
    QCOMPARE(r.rows[0].id, std::string("2"));
    QVERIFY(r.rows[0].estado.rfind("1 - ", 0) == 0);
    QCOMPARE(r.rows[0].total.find('.') + 3, r.rows[0].total.size());
    const auto requests = shop.Requests();
    QVERIFY(!requests.empty());
    QVERIFY(requests.front().target.find("filter[id]=[1,50000000]&ws_key=") != std::string::npos);
    QVERIFY(requests.front().target.find("PANELKEY") == std::string::npos);
    // Only accepted states when the check is on.
    ini->WriteString("PrestaShop", "Pedidos estado", "1");
    r = orders.Refresh();
    QCOMPARE(r.rows.size(), size_t(1));
    QCOMPARE(r.rows[0].id, std::string("3"));
    ini->WriteString("PrestaShop", "Pedidos estado", "0");
    r = orders.Refresh();

    // Receive: no series configured.
    orders.Receive(r.rows, [](const qv::XmlNode&, qv::db::TIBQuery&) { return std::make_pair(std::string("1"), 1); },
                   {});
    auto msgs = qv::guitest::LogMessages(UserLog());
    QVERIFY(msgs.back().find("la serie o almacén por defecto no están asignados") != std::string::npos);
    ini->WriteString("PrestaShop", "Serie PrestaShop", "3");
    ini->WriteString("PrestaShop", "Almacen PrestaShop", "ALM");
    int calls = 0;
    std::vector<int> progress;
    orders.Receive(
        r.rows,
        [&](const qv::XmlNode& order, qv::db::TIBQuery&) {
          if (++calls == 1) throw qv::Exception("El pedido " + order.FindNode("id").Text() + " falla");
          return std::make_pair(std::string("3"), 125);
        },
        [&](int i) { progress.push_back(i); });
    msgs = qv::guitest::LogMessages(UserLog());
    QCOMPARE(msgs[msgs.size() - 2], std::string("El pedido 2 falla"));
    QCOMPARE(msgs.back(), std::string("Pedido 3 importado correctamente a Ordalis ERP. (03/0000125)"));
    QCOMPARE(progress, (std::vector<int>{1, 2}));
    orders.Receive({}, {}, {});
    QCOMPARE(qv::guitest::LogMessages(UserLog()).back(),
             std::string("No hay pedidos pendientes en la lista de sincronización."));
    // A shop that fails: the address is logged with the key masked.
    shop.AddFault({"GET", "/api/orders", 1, 0, 500, "fallo", "text/plain", false});
    r = orders.Refresh();
    QVERIFY(r.failed);
    const std::string last = qv::guitest::LogMessages(UserLog()).back();
    QVERIFY(last.rfind("Error al obtener los pedidos de PrestaShop a la url: ", 0) == 0);
    QVERIFY(last.find("PANELKEY") == std::string::npos);
  }

  void BaseFormKeysAndResult() {
    TFBaseForm f;
    auto* a = new QLineEdit(f.pnBaseMain());
    a->setObjectName("edA");
    auto* b = new QLineEdit(f.pnBaseMain());
    auto* memo = new QPlainTextEdit(f.pnBaseMain());
    auto* lay = new QVBoxLayout(f.pnBaseMain());
    lay->addWidget(a);
    lay->addWidget(b);
    lay->addWidget(memo);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    QCOMPARE(f.focusWidget(), b);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(f.focusWidget(), memo);
    QCOMPARE(memo->toPlainText(), QStringLiteral("\n"));
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Escape);  // the first control: the dialog closes, cancelled
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Rejected));
    f.show();
    f.btnOk()->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.Resultado(), 1);
  }

  void BaseFormExportTables() {
    QTreeWidget lv;
    lv.setObjectName("lvPedidos");
    lv.setHeaderLabels({"Importe", "Importe", "", "Texto"});
    for (const auto& row : std::vector<QStringList>{{"12.5€", "1", "a", "x"}, {"3€", "2", "b", "7"}})
      new QTreeWidgetItem(&lv, row);
    (new QTreeWidgetItem(&lv, QStringList{"4", "no", "c", "y"}));
    auto t = TablaDeControl(&lv);
    QVERIFY(t);
    QCOMPARE(t->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Importe"));
    QCOMPARE(t->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Importe1"));
    QCOMPARE(t->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Campo"));
    QCOMPARE(t->item(0, 0)->data(Qt::DisplayRole).typeId(), int(QMetaType::Double));
    QCOMPARE(t->item(0, 1)->data(Qt::DisplayRole).typeId(), int(QMetaType::QString));
    QCOMPARE(NombreExportacion(&lv), QStringLiteral("pedidos"));
    lv.setObjectName("myListViewX");
    QCOMPARE(NombreExportacion(&lv), QString());
    QPlainTextEdit memo;
    memo.setObjectName("memNotas");
    QVERIFY(!TablaDeControl(&memo));
    memo.setPlainText("uno\ndos");
    QCOMPARE(TablaDeControl(&memo)->rowCount(), 2);
    QCOMPARE(NombreExportacion(&memo), QStringLiteral("notas"));
  }

  // The export command: the pop-up menu given to the grids and lists (or
  // appended to their own), its enabling by the focused control, the
  // progress while the table is built and the string grid's rows.
  void BaseFormExportMenuAndProgress() {
    struct Form : TFBaseForm {
      int filas = -1, maximo = -1;
      QString nombre, textoAlFinal;
      QStringList textos;
      void ExportarTabla(QStandardItemModel& t, const QString& n) override {
        filas = t.rowCount();
        maximo = pbProgreso()->maximum();
        nombre = n;
        textoAlFinal = PanelProgreso()->text();
      }
    } f;
    auto* lay = new QVBoxLayout(f.pnBaseMain());
    auto* vacia = new QTableView(f.pnBaseMain());
    QStandardItemModel modelo(0, 2);
    vacia->setModel(&modelo);
    auto* lv = new QTreeWidget(f.pnBaseMain());
    lv->setObjectName("lvArticulos");
    lv->setHeaderLabels({"Codigo", "Precio"});
    for (int i = 0; i < 5; ++i) new QTreeWidgetItem(lv, QStringList{QString("A%1").arg(i), QString("%1,5").arg(i)});
    auto* propia = new QAction("Ver", lv);
    lv->setContextMenuPolicy(Qt::ActionsContextMenu);
    lv->addAction(propia);
    lay->addWidget(vacia);
    lay->addWidget(lv);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    QCOMPARE(vacia->contextMenuPolicy(), Qt::CustomContextMenu);  // pmExport
    QCOMPARE(f.pmExport()->actions().size(), 1);
    QCOMPARE(lv->actions().size(), 3);  // its own, a separator, "Exportar"
    QVERIFY(lv->actions()[1]->isSeparator());
    QCOMPARE(lv->actions()[2], f.acExport());
    f.AsignarMenuExportar();
    QCOMPARE(lv->actions().size(), 3);  // once
    vacia->setFocus();
    QVERIFY(WaitFor([&] { return f.focusWidget() == vacia; }, 2000));
    QVERIFY(!f.acExport()->isEnabled());
    lv->setFocus();
    QVERIFY(WaitFor([&] { return f.acExport()->isEnabled(); }, 2000));
    QObject::connect(f.pbProgreso(), &QProgressBar::valueChanged, &f,
                     [&f] { f.textos << f.PanelProgreso()->text(); });
    f.acExport()->trigger();
    QCOMPARE(f.filas, 5);
    QCOMPARE(f.maximo, 5);
    QCOMPARE(f.nombre, QStringLiteral("articulos"));
    QVERIFY(f.textoAlFinal.isEmpty());
    QVERIFY(f.pbProgreso()->isVisible());
    QCOMPARE(f.pbProgreso()->value(), 0);
    QVERIFY(f.textos.size() >= 5);
    QCOMPARE(f.textos.front(), QStringLiteral("Recorriendo lista de datos ..."));

    // A string grid: titles in row 0, neither row 0 nor the last exported,
    // numbers in general format.
    QTableWidget sg(4, 2);
    sg.setObjectName("sgTotales");
    const char* celdas[4][2] = {{"Concepto", ""}, {"Base", "12.50€"}, {"Cuota", "x"}, {"Total", "15"}};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 2; ++c) sg.setItem(r, c, new QTableWidgetItem(celdas[r][c]));
    auto t = TablaDeControl(&sg);
    QVERIFY(t);
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(t->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Concepto"));
    QCOMPARE(t->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Campo"));
    QCOMPARE(t->item(0, 1)->text(), QStringLiteral("12.5"));
    QCOMPARE(t->item(1, 1)->text(), QStringLiteral("x"));
    QCOMPARE(NombreExportacion(&sg), QStringLiteral("totales"));
  }

  // The keys: the full stop types the decimal comma in a numeric edit
  // with decimals, the main keyboard's plus becomes the keypad's, letters
  // do nothing in a number cell of a grid.
  void BaseFormNumberKeys() {
    TFBaseForm f;
    auto* lay = new QVBoxLayout(f.pnBaseMain());
    auto* numero = new QDoubleSpinBox(f.pnBaseMain());
    QLocale coma(QLocale::Spanish, QLocale::Spain);
    coma.setNumberOptions(QLocale::OmitGroupSeparator);
    numero->setLocale(coma);
    numero->setDecimals(2);
    numero->setRange(0, 1000);
    auto* texto = new QLineEdit(f.pnBaseMain());
    auto* grid = new QTableView(f.pnBaseMain());
    QStandardItemModel m(1, 2);
    m.setData(m.index(0, 0), 3.5);
    m.setData(m.index(0, 1), QStringLiteral("texto"));
    grid->setModel(&m);
    for (QWidget* w : {static_cast<QWidget*>(numero), static_cast<QWidget*>(texto), static_cast<QWidget*>(grid)})
      lay->addWidget(w);
    struct Teclas : QObject {
      QList<QPair<int, bool>> vistas;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
          auto* k = static_cast<QKeyEvent*>(e);
          vistas << qMakePair(k->key(), bool(k->modifiers() & Qt::KeypadModifier));
        }
        return false;
      }
    } teclas;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    numero->setFocus();
    numero->selectAll();
    QTest::keyClicks(numero, "12");
    QTest::keyClick(numero, Qt::Key_Period);
    QTest::keyClick(numero, Qt::Key_5);
    QTest::keyClick(numero, Qt::Key_Period, Qt::KeypadModifier);
    QCOMPARE(numero->value(), 12.5);
    QVERIFY(numero->text().contains(QLatin1Char(',')));
    texto->installEventFilter(&teclas);
    texto->setFocus();
    QTest::keyClick(texto, Qt::Key_Plus);
    QVERIFY(teclas.vistas.contains(qMakePair(int(Qt::Key_Plus), true)));
    QVERIFY(!teclas.vistas.contains(qMakePair(int(Qt::Key_Plus), false)));
    teclas.vistas.clear();
    QTest::keyClick(texto, Qt::Key_Period);  // no number: the stop stays a stop
    QCOMPARE(texto->text(), QStringLiteral("+."));
    grid->installEventFilter(&teclas);
    grid->setFocus();
    teclas.vistas.clear();
    grid->setCurrentIndex(m.index(0, 0));
    QTest::keyClick(grid, Qt::Key_A);
    QVERIFY(teclas.vistas.isEmpty());
    grid->setCurrentIndex(m.index(0, 1));
    QTest::keyClick(grid, Qt::Key_A);
    QCOMPARE(teclas.vistas.size(), 1);
  }

  // The window's place, size and state under the form's name: the place of
  // the frame, the size inside it; opened, closed and opened again, the
  // window stands where it was left, whatever its frame.
  void BaseFormPlacementKept() {
    const QString ini = QString::fromStdString(dir_ + "/KestraMaestros.ini");
    QRect antes;
    QPoint marco;
    for (int vez = 0; vez < 3; ++vez) {
      {
      TFBaseForm f(nullptr, ini);
      f.show();
      QVERIFY(QTest::qWaitForWindowExposed(&f));
      if (vez == 0) {
        f.move(40, 50);
        f.resize(610, 470);
        QVERIFY(WaitFor([&] { return f.pos() == QPoint(40, 50) && f.size() == QSize(610, 470); }, 3000));
        antes = f.geometry();
        marco = f.pos();
      } else {
        QVERIFY(WaitFor([&] { return f.pos() == marco; }, 3000));
        QCOMPARE(f.pos(), marco);
        QCOMPARE(f.geometry(), antes);
      }
      f.close();
      }
      qv::IniFile file(ini.toStdString());
      QCOMPARE(file.ReadInteger("FBaseForm", "Width", 0), antes.width());
      QCOMPARE(file.ReadInteger("FBaseForm", "Height", 0), antes.height());
      QCOMPARE(file.ReadInteger("FBaseForm", "Left", -1), marco.x());
      QCOMPARE(file.ReadInteger("FBaseForm", "Top", -1), marco.y());
      QCOMPARE(file.ReadInteger("FBaseForm", "WindowState", -1), 0);
    }
    // The forms that keep their place through the hide of their close.
    const std::string layout = dir_ + "/Quiventa_Config.ini";
    QPoint dejado;
    for (int vez = 0; vez < 3; ++vez) {
      QWidget w;
      w.setObjectName(QStringLiteral("FRecordada"));
      RecordarVentana(&w, layout, "FRecordada");
      w.resize(300, 200);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      if (vez == 0) {
        w.move(70, 90);
        QVERIFY(WaitFor([&] { return w.pos() == QPoint(70, 90); }, 3000));
        dejado = w.pos();
      } else {
        QVERIFY(WaitFor([&] { return w.pos() == dejado; }, 3000));
        QCOMPARE(w.pos(), dejado);
      }
      w.hide();
      qv::IniFile file(layout);
      QCOMPARE(file.ReadInteger("FRecordada", "Left", -1), dejado.x());
      QCOMPARE(file.ReadInteger("FRecordada", "Top", -1), dejado.y());
      QCOMPARE(file.ReadInteger("FRecordada", "Width", -1), 300);
    }
  }

  // Serving a purchase order asks for a free supplier code in the panel's
  // input box: prefilled, the typed code back on OK, false on cancel, and
  // shown on the main thread when a worker asks.
  void SupplierCodePrompt() {
    auto prompt = std::make_shared<PeticionCodigoPanel>();
    QString titulo, texto, propuesto;
    bool cancelar = false;
    prompt->antesDeMostrar = [&](QInputDialog& box) {
      QTimer::singleShot(0, &box, [&box, &titulo, &texto, &propuesto, &cancelar] {
        titulo = box.windowTitle();
        texto = box.labelText();
        propuesto = box.textValue();
        if (cancelar) {
          box.reject();
          return;
        }
        box.setTextValue(QStringLiteral(" NUEVO "));
        box.accept();
      });
    };
    auto previo = qv::business::SetPeticionCodigoProveedor(prompt);
    const std::string pregunta =
        "El código del posible proveedor ya existe en la tabla proveedores. Introduzca un código válido:";
    std::string codigo = "TEXSUR";
    QVERIFY(qv::business::PedirCodigoProveedor("Quiventa Server", pregunta, codigo));
    QCOMPARE(codigo, std::string("NUEVO"));
    QCOMPARE(titulo, QStringLiteral("Quiventa Server"));
    QCOMPARE(texto, QString::fromStdString(pregunta));
    QCOMPARE(propuesto, QStringLiteral("TEXSUR"));
    cancelar = true;
    QVERIFY(!qv::business::PedirCodigoProveedor("Quiventa Server", pregunta, codigo));
    QCOMPARE(codigo, std::string("NUEVO"));
    cancelar = false;
    std::string desdeHilo = "X1";
    bool respuesta = false;
    std::thread hilo([&] { respuesta = qv::business::PedirCodigoProveedor("Quiventa Server", pregunta, desdeHilo); });
    QVERIFY(WaitFor([&] { return desdeHilo == "NUEVO"; }, 10000));
    hilo.join();
    QVERIFY(respuesta);
    qv::business::SetPeticionCodigoProveedor(previo);
  }

  // Qt's own texts follow the desktop: on a Spanish one the standard buttons
  // of a message box read in Spanish; on another (the C locale) nothing is
  // installed and they stay Qt's own English.
  void QtTextsFollowTheDesktop() {
    auto quitar = [] {
      for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
      }
    };
    quitar();
    const QMessageBox::StandardButton botones[] = {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes,
                                                   QMessageBox::No, QMessageBox::Close, QMessageBox::Save};
    auto textos = [&] {
      QMessageBox box(QMessageBox::Critical, QStringLiteral("Quiventa Server"), QStringLiteral("texto"),
                      QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No |
                          QMessageBox::Close | QMessageBox::Save);
      QStringList t;
      for (auto b : botones) t << box.button(b)->text().remove(QLatin1Char('&'));
      return t;
    };
    struct Caso {
      const char* locale;
      bool instalado;
      QStringList botones;
    };
    const Caso casos[] = {
        {"C", false, {"OK", "Cancel", "Yes", "No", "Close", "Save"}},
        {"en_US", false, {"OK", "Cancel", "Yes", "No", "Close", "Save"}},
        {"es_ES", true, {"Aceptar", "Cancelar", "Sí", "No", "Cerrar", "Guardar"}},
    };
    for (const Caso& c : casos) {
      QCOMPARE(InstalarTraduccionesQt(QLocale(QString::fromUtf8(c.locale))), c.instalado);
      QCOMPARE(textos(), c.botones);
      quitar();
    }
  }

  void AboutBoxLink() {
    qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Admin);
    qv::core::TAppVersionInfo info;
    TFSplash s(info, QString());
    QCOMPARE(s.lbSVCVersion()->text(), QStringLiteral("Servicio ver.: "));
    QVERIFY(s.lbGUIVersion()->text().startsWith(QStringLiteral("Interface ver.: ")));
    QVERIFY(s.windowTitle().endsWith(QStringLiteral(" -> Acerca")));
    QStringList opened;
    s.openUrl = [&](const QString& u) { opened << u; };
    s.show();
    QTest::mousePress(s.LabelWWW(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(s.LabelWWW(), Qt::LeftButton, {}, QPoint(-50, -50));
    QVERIFY(opened.isEmpty());
    QVERIFY(s.LabelWWW()->styleSheet().contains("blue"));
    QTest::mousePress(s.LabelWWW(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(s.LabelWWW(), Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(opened.size(), s.UrlSoporte().isEmpty() ? 0 : 1);
  }
  // (Last: it ends the application's loop.) SIGTERM, once the window
  // watches for it, ends the program as "Salir" does, with a dialog open:
  // the dialog's own loop and the program's end, the window closes and the
  // dialog, hidden as it goes, keeps its place as on any "Salir".
  void AnEndingSignalEndsItAsSalirDoes() {
    const auto data = ModuloDatos();
    TFPrestaShopInterface w(*data, std::make_shared<DeniedManager>());
    w.Servicio().SetAutoArranque(false);
    w.show();
    w.SalirConSenales();
    // A library that takes SIGTERM for itself afterwards is overruled.
    struct sigaction otro {};
    otro.sa_handler = [](int) { senalesAjenas.fetch_add(1); };
    sigemptyset(&otro.sa_mask);
    QCOMPARE(::sigaction(SIGTERM, &otro, nullptr), 0);
    const std::string layout = dir_ + "/salir.ini";
    bool dialogoTerminado = false;
    QTimer::singleShot(0, &w, [&] {
      QDialog d(&w);
      d.setObjectName(QStringLiteral("Abierto"));
      d.resize(333, 222);
      RecordarVentana(&d, layout, "Abierto");
      QTimer::singleShot(3000, &d, [] { ::raise(SIGTERM); });
      d.exec();  // until the signal ends the loops
      dialogoTerminado = true;
    });
    QTimer seguro;  // a signal that never came ends the loop all the same
    seguro.setSingleShot(true);
    connect(&seguro, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    seguro.start(30000);
    QApplication::exec();
    QVERIFY2(seguro.isActive(), "the signal did not end the program");
    seguro.stop();
    QVERIFY(dialogoTerminado);
    QCOMPARE(senalesAjenas.load(), 0);
    QVERIFY(!w.isVisible());
    qv::IniFile ini(layout);
    QCOMPARE(ini.ReadInteger("Abierto", "Width", 0), 333);
    QCOMPARE(ini.ReadInteger("Abierto", "Height", 0), 222);
  }
};

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
