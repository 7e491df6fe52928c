// Benchmarks of the service program (run by hand in a Release build):
// - 1,000 concurrent Conectado calls over loopback: errors (any answer but
//   the method's, 503 included), time-outs, and the process's memory after
//   them (goal: 0 errors, 0 time-outs, memory that does not grow from one
//   iteration to the next);
// - a burst of 100 concurrent RecibirPedido calls of distinct orders (real
//   imports: the shop stand-in on loopback, the stand-in company database)
//   with Conectado probes beside them: the probes' median, 99th percentile
//   and worst time (goal: worst under 100 ms), the pushes answered 503 (each
//   comes again after its Retry-After and a share of a second of its own), the pushes' errors (any other
//   answer) and the orders lost or imported twice (goal: none);
// - timer cycles on the event loop: the process's memory growth over 10,000
//   cycles (goal: under 1 MB).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "service/MemoryWatchdog.h"
#include "service/PushedOrder.h"
#include "service/RestServer.h"
#include "service/ServiceTimers.h"
#include "service/tests/SweepTestSupport.h"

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

// The order-import fixture of the tests, driven by hand.
class BurstEnv : public qv::service::testing::OrderEnv {
 public:
  void TestBody() override {}
  void Preparar() {
    SetUpTestSuite();
    SetUp();
    PrepararPedidos(false);
  }
  void Terminar() { TearDown(); }
  void Pedido(long long id) { PedidoEnTienda(id, 3); }
  int Enlaces(long long id) { return std::stoi(EnlacesDe(id)); }
  ModuloServicio& Modulo() { return modulo_; }
};

void BM_PushBurstWithProbes(benchmark::State& state) {
  const int pushes = static_cast<int>(state.range(0));
  BurstEnv env;
  env.Preparar();
  ServidorRest srv({nullptr, [&](const std::string& id) { RecibirPedido(env.Modulo(), id); }});
  OpcionesServidorRest o;  // the service's own threads and waiting places
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  srv.Iniciar(o);
  const std::string base = "/datasnap/rest/TPrestaShopServerMethods/";
  long long next = 1000;
  std::vector<double> probes;
  double worstAt = 0, worst = 0;  // when the worst probe started, in ms from its burst's start
  int64_t busy = 0, errors = 0, lost = 0, twice = 0, probeErrors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long long first = next;
    for (int i = 0; i < pushes; ++i) env.Pedido(next++);
    state.ResumeTiming();
    std::atomic<int> left{pushes};
    std::atomic<int64_t> busyNow{0}, errorsNow{0}, probeErrorsNow{0};
    std::mutex m;
    const auto burst = std::chrono::steady_clock::now();
    std::vector<std::thread> callers;
    callers.reserve(static_cast<size_t>(pushes));
    for (int i = 0; i < pushes; ++i)
      callers.emplace_back([&, i] {
        std::minstd_rand rng(static_cast<unsigned>(first + i));
        std::uniform_int_distribution<int> jitter(0, 999);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        for (;;) {
          httplib::Client cli("127.0.0.1", srv.Puerto());
          cli.set_connection_timeout(30, 0);
          cli.set_read_timeout(300, 0);
          auto r = cli.Get(base + "RecibirPedido/" + std::to_string(first + i));
          if (r && r->status == 503 && std::chrono::steady_clock::now() < deadline) {
            ++busyNow;
            // At least the time asked for, plus a share of a second of its
            // own, as callers spread their retries.
            const int wait = std::max(1, std::atoi(r->get_header_value("Retry-After").c_str()));
            std::this_thread::sleep_for(std::chrono::seconds(wait) + std::chrono::milliseconds(jitter(rng)));
            continue;
          }
          if (!r || r->status != 200) ++errorsNow;
          break;
        }
        --left;
      });
    // One probe after another for as long as the burst lasts.
    std::thread prober([&] {
      while (left > 0) {
        httplib::Client cli("127.0.0.1", srv.Puerto());
        cli.set_connection_timeout(30, 0);
        cli.set_read_timeout(300, 0);
        const auto start = std::chrono::steady_clock::now();
        auto r = cli.Get(base + "Conectado");
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!r || r->status != 200 || r->body != "{\"result\":[true]}") ++probeErrorsNow;
        {
          std::lock_guard<std::mutex> l(m);
          probes.push_back(ms);
          if (ms > worst) {
            worst = ms;
            worstAt = std::chrono::duration<double, std::milli>(start - burst).count();
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    for (auto& t : callers) t.join();
    prober.join();
    state.PauseTiming();
    busy += busyNow;
    errors += errorsNow;
    probeErrors += probeErrorsNow;
    for (int i = 0; i < pushes; ++i) {
      const int n = env.Enlaces(first + i);
      if (n == 0) ++lost;
      if (n > 1) ++twice;
    }
    state.ResumeTiming();
  }
  srv.Detener();
  std::sort(probes.begin(), probes.end());
  state.counters["pushes_per_iteration"] = pushes;
  state.counters["probes"] = static_cast<double>(probes.size());
  state.counters["probe_median_ms"] = probes.empty() ? 0 : probes[probes.size() / 2];
  state.counters["probe_p99_ms"] = probes.empty() ? 0 : probes[probes.size() * 99 / 100];
  state.counters["probe_worst_ms"] = probes.empty() ? 0 : probes.back();
  state.counters["probe_worst_started_at_ms"] = worstAt;
  state.counters["probe_errors"] = static_cast<double>(probeErrors);
  state.counters["push_503_retried"] = static_cast<double>(busy);
  state.counters["push_errors"] = static_cast<double>(errors);
  state.counters["orders_lost"] = static_cast<double>(lost);
  state.counters["orders_twice"] = static_cast<double>(twice);
  env.Terminar();
}
BENCHMARK(BM_PushBurstWithProbes)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
