/*
 * Exercises the service's timed work on a real event loop: the timer class alone, the memory
 * watchdog from its decision rule up to its restarts, and the service that owns both. The lower
 * tests feed plain numbers, temporary files and a hand-moved clock. The upper ones write settings,
 * start the data module, build the service on it and then run the loop, in that order, because the
 * service's constructor already takes its timer intervals and states from the settings. Log
 * records are checked beside the state, since they are how a retry, a failure or a restart shows
 * to an operator.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <fstream>

#include "core/LogFiles.h"
#include "service/MemoryWatchdog.h"
#include "service/QuiventaService.h"
#include "service/ServiceTimers.h"
#include "service/tests/ServiceTestSupport.h"

namespace fs = std::filesystem;
using namespace qv::service;
using namespace std::chrono_literals;

namespace {

// Runs the loop for d of real time. The restart clears the stopped flag that a loop keeps once it
// has run out of work; with the flag set, run_for would return at once and no timer would fire.
void RunFor(boost::asio::io_context& io, std::chrono::milliseconds d) {
  io.restart();
  io.run_for(d);
}

}  // namespace

TEST(ServiceTimers, FireWhileOnAndNeverTwiceAtOnce) {
  boost::asio::io_context io;
  int a = 0, b = 0, zero = 0, reentered = 0;
  bool inside = false;
  TimerServicio ta(io, 20, true, [&] { ++a; });
  TimerServicio tb(io, 20, false, [&] { ++b; });
  // Interval 0 means never, even for a timer that is switched on: the count must still be 0 after
  // 300 ms.
  TimerServicio tz(io, 0, true, [&] { ++zero; });
  // A handler that switches its own timer off and on again, as the update
  // timers do, and runs longer than its interval while letting the loop run.
  TimerServicio* self = nullptr;
  int slow = 0;
  TimerServicio ts(io, 10, true, [&] {
    if (inside) ++reentered;
    inside = true;
    self->SetEnabled(false);
    ++slow;
    io.poll();  // the other timers' due handlers run here
    // 15 ms is longer than the 10 ms interval, so a timer still armed here would be due at the
    // next poll and enter this handler a second time. The handler re-arms only at its end, which
    // makes a round about 25 ms.
    std::this_thread::sleep_for(15ms);
    io.poll();
    self->SetEnabled(true);
    inside = false;
  });
  // Set after construction because the handler needs the timer's address. The null pointer is not
  // reached before this, as handlers run only while the loop does.
  self = &ts;
  RunFor(io, 300ms);
  // A lower bound far under the ideal 300 / 20 = 15, because the slow handler holds the loop for
  // much of the time and a loaded machine adds delays.
  EXPECT_GE(a, 5);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(zero, 0);
  EXPECT_GE(slow, 5);
  EXPECT_EQ(reentered, 0);
  tb.SetEnabled(true);
  ta.SetEnabled(false);
  // The count must stay exactly the same from here: switching a timer off also has to silence an
  // expiry that was already waiting.
  const int aBefore = a;
  RunFor(io, 100ms);
  EXPECT_GE(b, 2);
  EXPECT_EQ(a, aBefore);
}

TEST(MemoryWatchdog, Rules) {
  struct Case {
    uint32_t libre;
    uint64_t propia;
    DecisionMemoria expected;
  };
  // Both limits are strict: 500000 KB of own memory is allowed and 500001 is not. With less than
  // 100000 KB free, the service restarts from 250001 KB of its own, half the limit passed here. At
  // 99999 free and 600000 own both rules apply, and the low-memory reason wins.
  const std::vector<Case> cases = {
      {2000000, 500000, DecisionMemoria::Nada},
      {2000000, 500001, DecisionMemoria::ReiniciarPorLimite},
      {99999, 250001, DecisionMemoria::ReiniciarPorPocaMemoria},
      {99999, 250000, DecisionMemoria::Nada},
      {100000, 250001, DecisionMemoria::Nada},
      {99999, 600000, DecisionMemoria::ReiniciarPorPocaMemoria},
  };
  for (const auto& c : cases) {
    uint64_t ultima = c.propia;  // no report due
    // Starts as true so that the check below proves the function writes false, rather than leaving
    // the flag alone.
    bool informar = true;
    EXPECT_EQ(DecidirMemoria(c.libre, c.propia, 500000, 100000, ultima, informar), c.expected)
        << c.libre << " " << c.propia;
    EXPECT_FALSE(informar);
  }
  // A report is due when own memory is more than 10000 KB away from the last reported value. 60000
  // - 50000 is exactly 10000, so nothing is reported and the base stays; 60001 is reported and
  // becomes the new base. Keeping the base lets slow growth add up to a report.
  uint64_t ultima = 50000;
  bool informar = false;
  DecidirMemoria(2000000, 60000, 500000, 100000, ultima, informar);
  EXPECT_FALSE(informar);
  EXPECT_EQ(ultima, 50000u);
  DecidirMemoria(2000000, 60001, 500000, 100000, ultima, informar);
  EXPECT_TRUE(informar);
  EXPECT_EQ(ultima, 60001u);
}

TEST(MemoryWatchdog, ReadsProc) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/qv_mem_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  // MemFree is set to 1 so that a reader taking it instead of MemAvailable is caught. The unnamed
  // stream closes at the end of the statement, so the text is on disk before it is read.
  std::ofstream(dir + "/meminfo") << "MemTotal:       16314012 kB\nMemFree:  1 kB\nMemAvailable:   99999 kB\n";
  // Own memory is RssAnon plus VmSwap, 7000 + 500 = 7500. VmRSS is there as a figure that must not
  // be used.
  std::ofstream(dir + "/status") << "Name:\tQuiventaServerSvc\nVmRSS:\t  9000 kB\nRssAnon:\t    7000 kB\nVmSwap:\t 500 kB\n";
  std::ofstream(dir + "/broken") << "nothing here\n";
  const MemoriaSistema m = LeerMemoriaSistema(dir + "/meminfo");
  EXPECT_EQ(m.totalKb, 16314012u);
  EXPECT_EQ(m.libreKb, 99999u);
  EXPECT_EQ(LeerMemoriaPropia(dir + "/status"), 7500u);
  // Without the expected lines the readers do not fail: the system total falls back to 2000000 KB
  // and own memory to 0, which is under every limit.
  EXPECT_EQ(LeerMemoriaSistema(dir + "/broken").totalKb, 2000000u);
  EXPECT_EQ(LeerMemoriaPropia(dir + "/broken"), 0u);
  EXPECT_GT(LeerMemoriaPropia(), 0u);
  EXPECT_GT(LeerMemoriaSistema().totalKb, 0u);
  fs::remove_all(dir);
}

TEST(MemoryWatchdog, StoppedServiceRestartsRateLimitedAndNeverAfterAnAskedStop) {
  char tmpl[] = "/tmp/qv_wd_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  // The log files are installed for the whole process, so the test uninstalls them at its end,
  // before their folder is removed.
  qv::core::LogFiles::Install(std::make_shared<qv::core::LogFiles>(dir + "/m.log", dir + "/u.log", dir + "/s"));
  int estado = 1, reinicios = 0;
  // The clock moves only when the test moves it. It starts at the zero time point, so the first
  // restart must not depend on a minimum clock value.
  auto reloj = std::chrono::steady_clock::time_point{};
  OpcionesVigilante o;
  o.estadoServicio = [&] { return estado; };
  o.reiniciarServicio = [&] { ++reinicios; };
  o.memoriaPropia = [] { return uint64_t{20000}; };
  o.ahora = [&] { return reloj; };
  VigilanteMemoria w(o);
  // Three ticks at the same instant: each one counts the stopped service, but only one restart is
  // allowed.
  for (int i = 0; i < 3; ++i) w.Tick();
  EXPECT_EQ(w.TicksServicioDetenido(), 3);
  EXPECT_EQ(reinicios, 1);  // not every 200 ms
  reloj += 61s;
  w.Tick();
  EXPECT_EQ(reinicios, 2);
  auto log = qv::service::testing::ReadFile(dir + "/m.log");
  EXPECT_EQ(log.size(), 500u);
  EXPECT_NE(log.find("El servicio Quiventa está detenido. Intentando iniciarlo..."), std::string::npos);

  // Seen running: measured (the first report), the count back to 0.
  estado = 4;
  w.Tick();
  EXPECT_EQ(w.TicksServicioDetenido(), 0);
  EXPECT_EQ(w.UltimaMemoriaRegistrada(), 20000u);
  log = qv::service::testing::ReadFile(dir + "/m.log");
  EXPECT_NE(log.find("Memoria utilizada por Módulo PrestaShop (kb): 20000"), std::string::npos);
  // Paused: neither measured nor restarted.
  estado = 7;
  // Moves past the restart limit again, so that the missing restart is due to the pause and not to
  // the limit. The same holds for the stop below: the last restart was at 61 s and the clock now
  // reads 122 s.
  reloj += 61s;
  w.Tick();
  EXPECT_EQ(reinicios, 2);
  // An operator's stop is left alone.
  w.ParadaSolicitada();
  estado = 1;
  w.Tick();
  w.Tick();
  EXPECT_EQ(reinicios, 2);
  qv::core::LogFiles::Install(nullptr);
  fs::remove_all(dir);
}

namespace {
class TimerSettingsTest : public qv::service::testing::ServiceEnv {
 protected:
  // The ERP's ini names a folder without the system database; the module
  // starts without it. Returns the ini as it was.
  std::string StartWithoutSystemDatabase(ModuloServicio& modulo) {
    // Read before the file is overwritten; a test that wants the database back writes this text
    // again.
    const std::string erpIni = qv::service::testing::ReadFile(dataDir_ + "/TRVS.ini");
    {
      std::ofstream ini(dataDir_ + "/TRVS.ini");
      ini << "[Sistema]\r\nIPServidor=0.0.0.0\r\nRutaBD=" << dir_ << "/nada\r\n";
    }
    // A free port lets the remote server start later without a clash with another process. The
    // blank company database leaves the system database as the one under test.
    WriteSettings({{"DataSnap Server", "HttpPort", std::to_string(qv::service::testing::FreePort())},
                   {"PrestaShop", "BD Ordalis ERP", ""}});
    ArrancarModuloDatos(modulo, Arranque());
    EXPECT_TRUE(modulo.datos->Conexiones().BDSISTEMA.DatabaseName().empty());
    return erpIni;
  }

  // The service on that module, its timed work off and the start retried
  // every 30 ms.
  static std::unique_ptr<TQuiventa> RetryingService(boost::asio::io_context& io, ModuloServicio& modulo,
                                                    const OpcionesArranque& arranque) {
    OpcionesServicio o;
    o.arranque = arranque;
    // The service works on the caller's loop, so the caller declares the loop first and the
    // service is destroyed before it.
    auto svc = std::make_unique<TQuiventa>(io, modulo, o);
    svc->TimerActualizar().SetEnabled(false);
    svc->TimerActualizarPedidos().SetEnabled(false);
    svc->TimerStart().SetInterval(30);
    return svc;
  }
};
}  // namespace

TEST_F(TimerSettingsTest, IntervalsAndStatesFromTheSettings) {
  struct Case {
    std::vector<std::tuple<std::string, std::string, std::string>> settings;
    uint32_t productos;
    bool productosOn;
    uint32_t pedidos;
    bool pedidosOn;
    uint32_t mail;
    bool mailOn;
    bool noIp;
  };
  // Expected values are in milliseconds. The update intervals are set in minutes, so 5 gives 5 x
  // 60000 = 300000, and the default is 30 minutes; type 1 switches the timer off and leaves 1000.
  // For mail, quantity 3 with measure 2 counts days: 3 x 86400000 = 259200000. Measure 3 without a
  // quantity gives interval 0 with the timer still on, so state and interval have to be checked
  // apart.
  const std::vector<Case> cases = {
      {{}, 1800000, true, 1800000, true, 1000, false, false},
      {{{"PrestaShop", "Intervalo productos", "5"}, {"PrestaShop", "Intervalo pedidos", "2"}},
       300000, true, 120000, true, 1000, false, false},
      {{{"PrestaShop", "Tipo intervalo productos", "1"}, {"PrestaShop", "Tipo intervalo pedidos", "1"}},
       1000, false, 1000, false, 1000, false, false},
      {{{"Email avisos", "HabilitarEnvio", "1"}, {"Email avisos", "Cantidad", "3"}, {"Email avisos", "Medida", "2"}},
       1800000, true, 1800000, true, 259200000, true, false},
      {{{"Email avisos", "HabilitarEnvio", "1"}, {"Email avisos", "Medida", "3"}, {"No-Ip", "HabilitarNoIp", "1"}},
       1800000, true, 1800000, true, 0, true, true},
      {{{"Email avisos", "HabilitarEnvio", "0"}, {"Email avisos", "Cantidad", "3"}}, 1800000, true, 1800000, true,
       1000, false, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Each case starts without a settings file, so that no value of the case before it passes for
    // a default.
    std::filesystem::remove(dataDir_ + "/Quiventa.ini");
    auto settings = cases[i].settings;
    settings.push_back({"PrestaShop", "BD Ordalis ERP", ""});  // the timers need no company database
    WriteSettings(settings);
    ModuloServicio modulo;
    ArrancarModuloDatos(modulo, Arranque());
    boost::asio::io_context io;
    OpcionesServicio o;
    o.arranque = Arranque();
    TQuiventa svc(io, modulo, o);
    EXPECT_EQ(svc.TimerActualizar().Interval(), cases[i].productos);
    EXPECT_EQ(svc.TimerActualizar().Enabled(), cases[i].productosOn);
    EXPECT_EQ(svc.TimerActualizarPedidos().Interval(), cases[i].pedidos);
    EXPECT_EQ(svc.TimerActualizarPedidos().Enabled(), cases[i].pedidosOn);
    EXPECT_EQ(svc.TimerMail().Interval(), cases[i].mail);
    EXPECT_EQ(svc.TimerMail().Enabled(), cases[i].mailOn);
    EXPECT_EQ(svc.TimerNoIp().Enabled(), cases[i].noIp);
    EXPECT_EQ(svc.TimerNoIp().Interval(), 600000u);
    // Building the service does not start it; the retry timer comes on only when a start fails.
    EXPECT_FALSE(svc.TimerStart().Enabled());
  }
}

// A products tick that fails is logged and the timer goes on; the start
// retry gives up after five tries and stops the service.
TEST_F(TimerSettingsTest, FailingTickAndStartRetries) {
  WriteSettings();
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, Arranque());
  boost::asio::io_context io;
  OpcionesServicio o;
  o.arranque = Arranque();
  int productos = 0, combinaciones = 0;
  o.actualizarProductos = [&](ModuloServicio&) {
    ++productos;
    throw std::runtime_error("sin conexión con la tienda");
  };
  o.actualizarCombinaciones = [&](ModuloServicio&) { ++combinaciones; };
  TQuiventa svc(io, modulo, o);
  svc.TimerActualizar().SetInterval(20);
  svc.TimerActualizarPedidos().SetEnabled(false);
  io.run_for(130ms);
  EXPECT_GE(productos, 2);
  // The exception leaves the tick before its combinations step, so that step is not reached even
  // though the timer keeps firing.
  EXPECT_EQ(combinaciones, 0);
  EXPECT_TRUE(svc.TimerActualizar().Enabled());
  EXPECT_NE(MainLog().find(", 0, Sistema, -, Error en TimerActualizar: sin conexión con la tienda"), std::string::npos);
}

TEST_F(TimerSettingsTest, StartWithoutSystemDatabaseRetriesFiveTimesThenStops) {
  ModuloServicio modulo;
  StartWithoutSystemDatabase(modulo);
  boost::asio::io_context io;
  const std::unique_ptr<TQuiventa> servicio = RetryingService(io, modulo, Arranque());
  TQuiventa& svc = *servicio;
  svc.ServiceStart();
  EXPECT_TRUE(svc.TimerStart().Enabled());
  EXPECT_FALSE(svc.RestActivo());
  io.run_for(60s);  // ends when the service stops itself
  EXPECT_TRUE(svc.Detenido());
  // The counter ends one past the five tries. At 30 ms each the whole sequence takes a fraction of
  // a second, and the 60 s above is only a ceiling.
  EXPECT_EQ(svc.ReintentosArranque(), 6);
  const std::string log = MainLog();
  EXPECT_NE(log.find("Error conectando con base de datos de sistema. Reintentando..."), std::string::npos);
  EXPECT_NE(log.find(", 0, Sistema, -, Error. No se ha podido conectar con la base de datos de sistema."),
            std::string::npos);
  EXPECT_NE(log.find("Quiventa Server se ha detenido"), std::string::npos);
}

// A continue request while the start is retried does not start the remote
// server on the data module that the next retry replaces: the retry starts
// it once the system database opens.
TEST_F(TimerSettingsTest, AContinueDuringTheStartRetryLeavesTheServerToTheRetry) {
  ModuloServicio modulo;
  const std::string erpIni = StartWithoutSystemDatabase(modulo);
  boost::asio::io_context io;
  const std::unique_ptr<TQuiventa> servicio = RetryingService(io, modulo, Arranque());
  TQuiventa& svc = *servicio;
  svc.ServiceStart();
  svc.ServicePause();
  svc.ServiceContinue();
  EXPECT_FALSE(svc.RestActivo());
  // The retries fall due at about 30 and 60 ms, so 45 ms lets the first one fail and stops short
  // of the second.
  io.run_for(45ms);  // one failed retry
  svc.ServiceContinue();
  EXPECT_FALSE(svc.RestActivo());
  EXPECT_TRUE(svc.TimerStart().Enabled());

  {
    std::ofstream ini(dataDir_ + "/TRVS.ini", std::ios::binary);
    ini << erpIni;  // the system database is back
  }
  const auto limite = std::chrono::steady_clock::now() + 30s;
  // Short slices let the loop end as soon as the server is up. It also ends if the service gives
  // up, and the 30 s deadline keeps a failure from hanging the test.
  while (!svc.RestActivo() && !svc.Detenido() && std::chrono::steady_clock::now() < limite) {
    io.restart();
    io.run_for(20ms);
  }
  EXPECT_TRUE(svc.RestActivo());
  EXPECT_FALSE(svc.TimerStart().Enabled());
  EXPECT_NE(MainLog().find("Conectado. Servicio activo y configurado."), std::string::npos);
  svc.ServiceStop();
}

namespace {
// A service manager that counts what it is asked.
struct ContadorGestor : qv::ServiceManager {
  // Atomic, so that a query made from another thread would be counted as well.
  std::atomic<int> consultas{0};
  qv::ServiceState QueryState(const std::string&) override {
    // Answers Running, so a watchdog that did ask would see nothing wrong; only the count gives it
    // away.
    ++consultas;
    return qv::ServiceState::Running;
  }
  std::optional<qv::ServiceRegistration> QueryRegistration(const std::string&) override {
    ++consultas;
    return std::nullopt;
  }
  qv::ServiceResult Install(const qv::ServiceRegistration&) override { return {}; }
  qv::ServiceResult Uninstall(const std::string&) override { return {}; }
  qv::ServiceResult Start(const std::string&) override { return {}; }
  qv::ServiceResult Stop(const std::string&) override { return {}; }
  qv::ServiceResult Pause(const std::string&) override { return {}; }
  qv::ServiceResult Continue(const std::string&) override { return {}; }
};
}  // namespace

// The watchdog reads the service's own state: the service manager is not
// asked five times a second. Its restart ends the loop with the failure
// status that the service manager answers with a new start.
TEST_F(TimerSettingsTest, TheWatchdogAsksTheServiceManagerNothingAndRestartsByItsExitStatus) {
  // The test process itself uses far more than 1,000 KB, so the first measurement is already over
  // the limit.
  WriteSettings({{"PrestaShop", "BD Ordalis ERP", ""}, {"DataSnap Server", "MaxMem", "1"}});  // 1,000 KB
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, Arranque());
  boost::asio::io_context io;
  OpcionesServicio o;
  o.arranque = Arranque();
  auto gestor = std::make_shared<ContadorGestor>();
  o.gestor = gestor;
  // The restart callback has to be in the options before the service exists, so it captures this
  // pointer by reference and finds the service through it once it is set.
  TQuiventa* activo = nullptr;
  o.reiniciar = [&activo] { activo->Reiniciar(); };
  TQuiventa svc(io, modulo, o);
  activo = &svc;
  svc.TimerActualizar().SetEnabled(false);
  svc.TimerActualizarPedidos().SetEnabled(false);
  svc.ServicePause();  // paused: neither measured nor restarted
  // Several watchdog ticks at five a second, each of which would restart the service if the pause
  // were ignored.
  io.run_for(700ms);
  EXPECT_FALSE(svc.Detenido());
  EXPECT_EQ(svc.Vigilante().Reinicios(), 0);
  svc.ServiceContinue();
  io.restart();
  io.run_for(10s);  // ends when the watchdog restarts the service
  EXPECT_TRUE(svc.Detenido());
  EXPECT_EQ(svc.CodigoSalida(), kCodigoSalidaReinicio);
  EXPECT_EQ(svc.Vigilante().Reinicios(), 1);
  EXPECT_EQ(gestor->consultas.load(), 0);
  const std::string log = MainLog();
  EXPECT_NE(log.find("El servicio del Módulo PrestaShop se reiniciará para liberar memoria."), std::string::npos);
  EXPECT_NE(log.find("Quiventa Server se ha detenido"), std::string::npos);
}
