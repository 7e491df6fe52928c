// The queue of pushed orders under a step of the system's clock (an NTP
// correction after boot, a clock set by hand): the program's own wall clock
// is moved here, for this test program alone, by answering the C library's
// clock_gettime for CLOCK_REALTIME with an offset. An id that fails for a
// moment must not be taken for one tried for seven days.
#include <dlfcn.h>
#include <time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/LogFiles.h"
#include "service/PushedOrder.h"
#include "service/tests/ServiceTestSupport.h"

namespace {
std::atomic<long long> g_saltoSegundos{0};
}  // namespace

extern "C" int clock_gettime(clockid_t reloj, struct timespec* ts) {
  using Real = int (*)(clockid_t, struct timespec*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "clock_gettime"));
  const int r = real(reloj, ts);
  if (r == 0 && (reloj == CLOCK_REALTIME || reloj == CLOCK_REALTIME_COARSE)) ts->tv_sec += g_saltoSegundos.load();
  return r;
}

namespace qv::service::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(QueueClockTest, AStepOfTheSystemClockDropsNoId) {
  char tmpl[] = "/tmp/qv_queue_clock_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  auto logs = std::make_shared<qv::core::LogFiles>(dir + "/main.log", dir + "/user.log", dir + "/spool.eml");
  qv::core::LogFiles::Install(logs);
  {
    const auto antes = std::chrono::system_clock::now();
    g_saltoSegundos = 3600;
    ASSERT_GE(std::chrono::system_clock::now() - antes, 3599s) << "the wall clock of this program cannot be moved";
    g_saltoSegundos = 0;

    std::atomic<int> intentos{0};
    std::atomic<bool> caida{true};
    ColaPedidosRecibidos::Opciones o;
    o.archivo = dir + "/PedidosRecibidos.txt";
    o.primeraEspera = 10ms;
    o.esperaMaxima = 20ms;  // the seven days of the defaults
    ColaPedidosRecibidos cola(o, [&](const std::string&) {
      ++intentos;
      if (caida) throw std::runtime_error("Unable to complete network request to host \"erp\"");
    });
    cola.Iniciar();
    ASSERT_TRUE(cola.Agregar("411", false));
    ASSERT_TRUE(WaitFor([&] { return intentos >= 2; }));
    // The system's clock steps eight days forward while the id waits.
    g_saltoSegundos = 8 * 24 * 3600;
    const int ahora = intentos;
    ASSERT_TRUE(WaitFor([&] { return intentos >= ahora + 3; }));
    EXPECT_EQ(cola.Pendientes(), 1u);
    caida = false;
    EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }));
    cola.Detener();
    const std::string log = ReadFile(dir + "/main.log");
    EXPECT_EQ(log.find("no se volverá a intentar"), std::string::npos) << log;
    g_saltoSegundos = 0;
  }
  qv::core::LogFiles::Install(nullptr);
  logs.reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qv::service::testing
