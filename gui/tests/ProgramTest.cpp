// The program QuiventaServerGUI run as a process under an Xvfb of its own:
// one instance per session, the start without a tray, the automatic start of
// the service through the project's service runner, the ending signals and
// Qt's own texts on a Spanish desktop.
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <QtTest>
#include <filesystem>
#include <fstream>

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
  // The program started in the test's environment, or in another locale.
  QProcess* Start(const QString& locale = {}) {
    auto* p = new QProcess(this);
    QProcessEnvironment env = env_;
    if (!locale.isEmpty()) {
      env.insert("LANG", locale);
      env.insert("LC_ALL", locale);
    }
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(QV_GUI_PROGRAM), {});
    return p;
  }
  std::string UserLog() const {
    return std::filesystem::path(qv::guitest::DataModuleWorld::Get().dataDir).parent_path().string() +
           "/Log/user_QXPV.log";
  }
  std::string Socket() const { return dir_ + "/run/Quiventa_Server_GUI_" + std::to_string(::getuid()) + ".sock"; }
  std::string Lock() const { return dir_ + "/run/Quiventa_Server_GUI_" + std::to_string(::getuid()) + ".lock"; }
  // Up: it listens on its socket once its windows are made.
  bool Up(QProcess* p) {
    return p->waitForStarted(5000) &&
           WaitFor([&] { return p->state() == QProcess::Running && std::filesystem::exists(Socket()); }, 60000);
  }
  // Whether the main window is on the display (the program has made its
  // windows and watches its signals by then).
  bool MainWindowShown() const {
    QProcess xw;
    // xwininfo prints window names in its locale's charset: under the C
    // locale the UTF-8 title comes out as a conversion failure.
    QProcessEnvironment xwEnv = env_;
    xwEnv.insert("LC_ALL", "C.UTF-8");
    xw.setProcessEnvironment(xwEnv);
    xw.start("xwininfo", {"-root", "-tree"});
    if (!xw.waitForFinished(10000)) {
      xw.kill();
      xw.waitForFinished(2000);
      return false;
    }
    return QString::fromUtf8(xw.readAllStandardOutput()).contains(QString::fromUtf8("Módulo PrestaShop"));
  }
  // The files the process has mapped into its memory.
  static std::string Maps(QProcess* p) {
    return qv::guitest::ReadFile("/proc/" + std::to_string(p->processId()) + "/maps");
  }
  static void Finish(QProcess* p) {
    if (p->state() == QProcess::NotRunning) return;
    p->kill();
    p->waitForFinished(5000);
  }
  // Whether the X server of `display` answers a client (its socket is
  // there a moment before it listens, on a loaded machine).
  static bool Answers(const QString& display) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-len"), QStringLiteral("1")});
    if (!probe.waitForFinished(10000)) {
      probe.kill();
      probe.waitForFinished(2000);
      return false;
    }
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
  }

 private slots:
  void initTestCase() {
    dir_ = qv::guitest::TempDir("program");
    // A display of this program's own: the first whose lock is free and
    // whose server comes up and answers (-noreset: an X server resets when
    // its last client goes, the readiness probe among them, and refuses a
    // client meanwhile).
    for (int n = 91 + ::getpid() % 40, tries = 0; tries < 50 && display_.isEmpty(); ++n, ++tries) {
      if (n >= 140) n = 91;
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten",
                                           "tcp", "-noreset"});
      if (!xvfb_.waitForStarted(5000)) QSKIP("Xvfb cannot be started (scripts/setup.sh installs it)");
      const QString display = QStringLiteral(":%1").arg(n);
      // Ours once its lock names our server (another program may start one
      // on the same display at the same moment) and it answers.
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      auto ours = [&] {
        std::ifstream in(lock);
        long pid = 0;
        return (in >> pid) && pid == xvfb_.processId();
      };
      if (WaitFor([&] { return xvfb_.state() != QProcess::Running || (ours() && Answers(display)); }, 30000) &&
          xvfb_.state() == QProcess::Running && ours())
        display_ = display;
      else {
        xvfb_.kill();
        xvfb_.waitForFinished(3000);
      }
    }
    if (display_.isEmpty()) QFAIL("no X display of this test's own came up");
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
    // The program ends through its loop here (its ending signals): what the
    // desktop's message bus library keeps until the process goes is no leak
    // of ours. The run's own suppressions stay.
    QString lsan = env_.value("LSAN_OPTIONS");
    std::string supp;
    QStringList rest;
    for (const QString& o : lsan.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
      if (o.startsWith(QStringLiteral("suppressions="))) supp = qv::guitest::ReadFile(o.mid(13).toStdString());
      else rest << o;
    }
    const std::string mine = dir_ + "/lsan.supp";
    std::ofstream(mine) << supp << (supp.empty() || supp.back() == '\n' ? "" : "\n") << "leak:libdbus-1.so\n";
    rest << QStringLiteral("suppressions=") + QString::fromStdString(mine);
    env_.insert("LSAN_OPTIONS", rest.join(QLatin1Char(':')));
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
    QVERIFY(Up(first));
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
    QVERIFY2(MainWindowShown(), "the main window exists");

    first->terminate();
    if (!first->waitForFinished(30000)) Finish(first);
    QVERIFY(runner.Stop("Quiventa").ok());
    QVERIFY(runner.Uninstall("Quiventa").ok());
  }

  // SIGTERM (a `kill`, the desktop session ending) and SIGHUP end the
  // panel as "Salir" does: the program returns from its loop and ends
  // normally, letting go of its instance (lock and socket), so that the
  // next start is a first one again.
  void EndingSignalsEndItAsSalirDoes() {
    for (int senal : {SIGTERM, SIGHUP}) {
      const QByteArray nombre = senal == SIGTERM ? "SIGTERM" : "SIGHUP";
      QProcess* p = Start();
      QVERIFY2(Up(p), nombre.constData());
      QVERIFY2(WaitFor([&] { return MainWindowShown(); }, 60000), nombre.constData());
      QVERIFY(::kill(static_cast<pid_t>(p->processId()), senal) == 0);
      const bool ended = p->waitForFinished(60000);
      const QString estado = QString::fromUtf8("/proc status: ") +
                             QString::fromStdString(qv::guitest::ReadFile("/proc/" + std::to_string(p->processId()) + "/status"))
                                 .section(QStringLiteral("SigCgt:"), 1, 1).section(QLatin1Char('\n'), 0, 0);
      if (!ended) Finish(p);
      QVERIFY2(ended, qPrintable(QString::fromUtf8(nombre) + " did not end the panel; " + estado));
      QCOMPARE(p->exitStatus(), QProcess::NormalExit);
      QCOMPARE(p->exitCode(), 0);
      QVERIFY2(!std::filesystem::exists(Lock()), nombre.constData());
      QVERIFY2(!std::filesystem::exists(Socket()), nombre.constData());
    }
  }

  // On a Spanish desktop the program loads Qt's own Spanish texts (the
  // standard buttons of its boxes), on the C locale it does not.
  void QtSpanishTextsOnASpanishDesktop() {
    for (const char* locale : {"es_ES.UTF-8", "C"}) {
      QProcess* p = Start(QString::fromUtf8(locale));
      QVERIFY2(Up(p), locale);
      // Loaded before the program listens on its socket.
      const bool cargada = Maps(p).find("/qtbase_es.qm") != std::string::npos;
      p->terminate();
      if (!p->waitForFinished(30000)) Finish(p);
      QVERIFY2(cargada == (std::string(locale) != "C"), locale);
    }
  }
};

QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
