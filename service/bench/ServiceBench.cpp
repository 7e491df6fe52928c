// Benchmarks of the service program (run by hand in a Release build):
// - 1,000 concurrent Conectado calls over loopback: errors (any answer but
//   the method's, 503 included), time-outs, and the process's memory after
//   them (goal: 0 errors, 0 time-outs, memory that does not grow from one
//   iteration to the next);
// - timer cycles on the event loop: the process's memory growth over 10,000
//   cycles (goal: under 1 MB).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <thread>
#include <vector>

#include "service/MemoryWatchdog.h"
#include "service/RestServer.h"
#include "service/ServiceTimers.h"

namespace {

using namespace qv::service;

double RssKb() {
  // Private memory, as the watchdog measures it.
  return static_cast<double>(LeerMemoriaPropia());
}

void BM_ConectadoConcurrent(benchmark::State& state) {
  ServidorRest srv({nullptr, nullptr});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  srv.Iniciar(o);
  const int calls = static_cast<int>(state.range(0));
  int64_t errors = 0, timeouts = 0;
  double first = 0;
  for (auto _ : state) {
    std::atomic<int> failed{0}, timedOut{0};
    std::vector<std::thread> clients;
    clients.reserve(static_cast<size_t>(calls));
    for (int i = 0; i < calls; ++i)
      clients.emplace_back([&] {
        httplib::Client cli("127.0.0.1", srv.Puerto());
        cli.set_connection_timeout(30, 0);
        cli.set_read_timeout(30, 0);
        auto r = cli.Get("/datasnap/rest/TPrestaShopServerMethods/Conectado");
        if (!r && (r.error() == httplib::Error::Read || r.error() == httplib::Error::ConnectionTimeout))
          ++timedOut;
        else if (!r || r->status != 200 || r->body != "{\"result\":[true]}")
          ++failed;
      });
    for (auto& t : clients) t.join();
    errors += failed;
    timeouts += timedOut;
    if (first == 0) first = RssKb();
  }
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["timeouts"] = static_cast<double>(timeouts);
  state.counters["private_kb_after_first"] = first;
  state.counters["private_kb_after"] = RssKb();
  state.counters["calls_per_iteration"] = calls;
}
BENCHMARK(BM_ConectadoConcurrent)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->MeasureProcessCPUTime();

// Runs `cycles` cycles of one timer that is switched off for its handler and
// on again after it, as the update timers are.
void CiclosDeTimer(int64_t cycles) {
  boost::asio::io_context io;
  int64_t fired = 0;
  TimerServicio* self = nullptr;
  TimerServicio t(io, 1, true, [&] {
    self->SetEnabled(false);
    ++fired;
    if (fired >= cycles) {
      io.stop();
      return;
    }
    self->SetEnabled(true);
  });
  self = &t;
  io.run();
  benchmark::DoNotOptimize(fired);
}

void BM_TimerCycles(benchmark::State& state) {
  const int64_t cycles = state.range(0);
  double growth = 0;
  for (auto _ : state) {
    // Warm-up cycles first (allocator pools, the loop's own structures),
    // then the measured ones.
    CiclosDeTimer(1000);
    const double before = RssKb();
    CiclosDeTimer(cycles);
    growth = RssKb() - before;
  }
  state.counters["cycles"] = static_cast<double>(cycles);
  state.counters["private_kb_growth"] = growth;
}
BENCHMARK(BM_TimerCycles)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
