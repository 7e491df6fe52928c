// The program QuiventaServerGUI run as a process under an Xvfb of its own:
// one instance per session, the start without a tray, and the automatic
// start of the service through the project's service runner.
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <QtTest>
#include <filesystem>

#include "gui/tests/GuiTestSupport.h"
#include "platform/service/ServiceControl.h"

class ProgramTest : public QObject {
  Q_OBJECT
 private:
  std::string dir_;
  QProcess xvfb_;
  QString display_;
  QProcessEnvironment env_;

  static bool WaitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QTest::qWait(50);
    return cond();
  }
  QProcess* Start() {
    auto* p = new QProcess(this);
    p->setProcessEnvironment(env_);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(QV_GUI_PROGRAM), {});
    return p;
  }
  std::string UserLog() const {
    return std::filesystem::path(qv::guitest::DataModuleWorld::Get().dataDir).parent_path().string() +
           "/Log/user_QXPV.log";
  }

 private slots:
  void initTestCase() {
    dir_ = qv::guitest::TempDir("program");
    for (int n = 91; n < 140 && display_.isEmpty(); ++n) {
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
      if (!xvfb_.waitForStarted(3000)) QSKIP("Xvfb cannot be started");
      if (WaitFor([n] { return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); }, 5000))
        display_ = QStringLiteral(":%1").arg(n);
      else {
        xvfb_.kill();
        xvfb_.waitForFinished(2000);
      }
    }
    if (display_.isEmpty()) QSKIP("no free display");
    auto& w = qv::guitest::DataModuleWorld::Get();
    w.Reset({{"PrestaShop", "BD Ordalis ERP", w.erp.companyDatabase}});
    // Without the ERP program beside the panel its data folder has no ERP
    // name in it: the same files go there too.
    namespace fs = std::filesystem;
    const fs::path parent = fs::path(w.dataDir).parent_path();
    for (const char* f : {"Quiventa.ini", "TRVS.ini"})
      fs::copy_file(fs::path(w.dataDir) / f, parent / f, fs::copy_options::overwrite_existing);
    std::filesystem::create_directories(dir_ + "/run");
    ::chmod((dir_ + "/run").c_str(), 0700);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("DISPLAY", display_);
    env_.insert("QT_QPA_PLATFORM", "xcb");
    env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir_ + "/run"));
    env_.insert("QV_SERVICE_ROOT", QString::fromStdString(dir_ + "/runner"));
    // libxkbcommon-x11 reads X replies with strndup past their end, which
    // the strict string checks report; that library's habit, not ours.
    QString asan = env_.value("ASAN_OPTIONS");
    asan.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
    env_.insert("ASAN_OPTIONS", asan);
  }
  void cleanupTestCase() {
    if (xvfb_.state() != QProcess::NotRunning) {
      xvfb_.terminate();
      if (!xvfb_.waitForFinished(3000)) xvfb_.kill();
    }
    std::filesystem::remove_all(dir_);
  }

  void SingleInstanceTrayAndServiceStart() {
    qv::ServiceRunnerOptions o;
    o.root = dir_ + "/runner";
    qv::ServiceRunner runner(o);
    qv::ServiceRegistration reg;
    reg.name = "Quiventa";
    reg.display_name = "Quiventa";
    reg.command = {"/bin/sleep", "600"};
    QVERIFY(runner.Install(reg).ok());

    QProcess* first = Start();
    QVERIFY(first->waitForStarted(5000));
    // The running instance listens on its socket once it is up.
    const std::string socket = dir_ + "/run/Quiventa_Server_GUI_" + std::to_string(::getuid()) + ".sock";
    QVERIFY(WaitFor([&] { return std::filesystem::exists(socket); }, 20000));
    // The service is found stopped and started (the company database is configured).
    const bool running = WaitFor([&] { return runner.QueryState("Quiventa") == qv::ServiceState::Running; }, 20000);
    const auto msgs = qv::guitest::LogMessages(UserLog());
    std::string all;
    for (const auto& m : msgs) all += m + "\n";
    QVERIFY2(running, all.c_str());
    QVERIFY(std::find(msgs.begin(), msgs.end(), "El servicio Quiventa está detenido. Intentando iniciarlo...") !=
            msgs.end());

    // A second start ends at once and leaves the first one running.
    QProcess* second = Start();
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    // Without a tray the window starts minimised (iconic) and stays mapped.
    QProcess xw;
    // xwininfo prints window names in its locale's charset: under the C
    // locale the UTF-8 title comes out as a conversion failure.
    QProcessEnvironment xwEnv = env_;
    xwEnv.insert("LC_ALL", "C.UTF-8");
    xw.setProcessEnvironment(xwEnv);
    xw.start("xwininfo", {"-root", "-tree"});
    QVERIFY(xw.waitForFinished(5000));
    QVERIFY2(QString::fromUtf8(xw.readAllStandardOutput()).contains(QString::fromUtf8("Módulo PrestaShop")),
             "the main window exists");

    first->terminate();
    if (!first->waitForFinished(10000)) {
      first->kill();
      first->waitForFinished(3000);
    }
    QVERIFY(runner.Stop("Quiventa").ok());
    QVERIFY(runner.Uninstall("Quiventa").ok());
  }
};

QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
