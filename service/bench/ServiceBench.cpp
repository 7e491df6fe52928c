// Benchmarks of the service program (run by hand in a Release build):
// - 1,000 concurrent Conectado calls over loopback: errors (any answer but
//   the method's, 503 included), time-outs, and the process's memory after
//   them (goal: 0 errors, 0 time-outs, memory that does not grow from one
//   iteration to the next);
// - bursts of concurrent RecibirPedido calls (real imports: the shop
//   stand-in on loopback, the stand-in company database, the panel's default
//   settings) with Conectado probes beside them until every order is in the
//   ERP: 100 distinct orders, or 20 orders pushed 5 times each; the same over
//   20 or 100 connections kept alive; the same beside 20 or 100 slow
//   callers that send, a byte every 2 s, a request head, a chunked body, a
//   long body (past 32 KB) or a TLS handshake (the server on https, the
//   pushes and probes too); the same beside 10,000 idle connections (held
//   by a child process). Reported: the probes' median, 99th percentile and
//   worst time (goal: worst under 100 ms), the pushes answered 202 (kept
//   for their import), 503 or otherwise (callers never come again), the
//   orders lost or imported twice and the sales orders and delivery notes
//   not one per order (goal: none), the process's CPU time per request
//   (pushes and probes), and how soon the slow or idle callers were closed;
// - a flood of refusals: 20 or 100 connections kept alive that pipeline
//   requests of an unknown method (404) as fast as they are answered, with
//   Conectado probes beside them, the log on real files: the probes'
//   median, 99th percentile and worst (goal: worst under 10 ms, p99 under
//   5 ms), the refusals a second and the log records they left (goal: a
//   few a second, whatever the flood);
// - 10,000 connections kept alive after one request each, then idle (held
//   by a process of their own), and 1,000 such connections over TLS: the
//   process's private memory with them (goal: under 50 MB for the 10,000),
//   what each takes, and Conectado probes meanwhile;
// - timer cycles on the event loop: the process's memory growth over 10,000
//   cycles (goal: under 1 MB).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <malloc.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/LogFiles.h"
#include "service/MemoryWatchdog.h"
#include "service/PushedOrder.h"
#include "service/RestServer.h"
#include "service/ServiceTimers.h"
#include "service/tests/LoopbackSocket.h"
#include "service/tests/SweepTestSupport.h"

namespace {

using namespace qv::service;

double RssKb() {
  // Private memory, as the watchdog measures it.
  return static_cast<double>(LeerMemoriaPropia());
}

// The heap the process holds in use now (what its allocations hold, whatever
// the allocator keeps besides for later).
double HeapEnUso() {
  const struct mallinfo2 m = ::mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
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
    PrepararPedidos(false);  // the panel's defaults: no orders timer, no sweep after a push
  }
  void Terminar() { TearDown(); }
  void Pedido(long long id) { PedidoEnTienda(id, 3); }
  int Enlaces(long long id) { return std::stoi(EnlacesDe(id)); }
  int PedidosErp() { return std::stoi(Pedidos()); }
  int AlbaranesErp() { return std::stoi(Albaranes()); }
  ModuloServicio& Modulo() { return modulo_; }
};

// A burst of pushes of distinct orders, each pushed `times` times, all at
// once, with Conectado probes one after another until every order is in
// the ERP (5 minutes at most). Pushers that never come again (the shop's
// way): a 503 is counted, not retried. With `keepAlive` > 0 the pushes go
// over that many connections kept alive, each idle after its last push
// until the burst ends; with `trickle` > 0 that many callers send a request
// head one byte every 2 s from the burst's start until the server closes
// them.
double CpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A child process that holds `count` connections to the server, idle from
// their start, until the server closes them or `end` is readable; it
// reports through `report` how many were closed and when the last was,
// in ms from their opening. Only system calls in the child (the parent
// has threads): the poll array comes from the parent.
struct IdleHolder {
  pid_t pid = -1;
  int end[2] = {-1, -1}, report[2] = {-1, -1};
  std::vector<pollfd> fds;

  void Start(int port, int count) {
    fds.assign(static_cast<size_t>(count) + 1, pollfd{-1, POLLIN, 0});
    if (::pipe(end) != 0 || ::pipe(report) != 0) return;
    pid = ::fork();
    if (pid != 0) return;
    for (int i = 0; i < count; ++i) fds[static_cast<size_t>(i)].fd = qv::service::testing::ConectarLoopback(port);
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    fds[static_cast<size_t>(count)].fd = end[0];
    long long closed = 0, lastMs = 0;
    for (int i = 0; i < count; ++i)
      if (fds[static_cast<size_t>(i)].fd < 0) ++closed;
    char ready = 1;
    if (::write(report[1], &ready, 1) != 1) ::_exit(1);
    while (closed < count) {
      if (::poll(fds.data(), fds.size(), 100) < 0) break;
      if (fds[static_cast<size_t>(count)].revents) break;
      for (int i = 0; i < count; ++i) {
        pollfd& p = fds[static_cast<size_t>(i)];
        if (p.fd < 0 || !p.revents) continue;
        char c;
        if (::recv(p.fd, &c, 1, MSG_DONTWAIT) > 0) continue;
        ::close(p.fd);
        p.fd = -1;
        ++closed;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        lastMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      }
    }
    const long long out[2] = {closed, lastMs};
    if (::write(report[1], out, sizeof out) != static_cast<ssize_t>(sizeof out)) ::_exit(1);
    ::_exit(0);
  }
  // Waits until the child holds its connections.
  void Ready() {
    char c;
    if (pid > 0 && ::read(report[0], &c, 1) != 1) pid = -1;
  }
  // Ends the child once the server has closed every connection (or 15 s
  // at most); the connections it saw closed and when the last was.
  std::pair<long long, long long> Finish() {
    long long in[2] = {0, 0};
    if (pid > 0) {
      pollfd p{report[0], POLLIN, 0};
      char c = 1;
      if (::poll(&p, 1, 15000) <= 0 && ::write(end[1], &c, 1) != 1) ::kill(pid, SIGKILL);
      if (::read(report[0], in, sizeof in) != static_cast<ssize_t>(sizeof in)) in[0] = in[1] = 0;
      ::waitpid(pid, nullptr, 0);
    }
    for (int f : {end[0], end[1], report[0], report[1]})
      if (f >= 0) ::close(f);
    return {in[0], in[1]};
  }
};

// The probes' times, sorted, as the counters of a row.
void Sondas(benchmark::State& state, std::vector<double> probes, int64_t errors) {
  std::sort(probes.begin(), probes.end());
  state.counters["probes"] = static_cast<double>(probes.size());
  state.counters["probe_median_ms"] = probes.empty() ? 0 : probes[probes.size() / 2];
  state.counters["probe_p99_ms"] = probes.empty() ? 0 : probes[probes.size() * 99 / 100];
  state.counters["probe_worst_ms"] = probes.empty() ? 0 : probes.back();
  state.counters["probe_errors"] = static_cast<double>(errors);
}

// `kind`: the slow callers' kind (tests/LoopbackSocket.h: 0 head, 1 chunked body, 2 long
// body, 3 TLS handshake); `idle`: connections held idle beside the burst.
void PushBurst(benchmark::State& state, int orders, int times, int keepAlive, int trickle, int kind = 0,
               int idle = 0) {
  BurstEnv env;
  env.Preparar();
  const std::string base = "/datasnap/rest/TPrestaShopServerMethods/";
  const auto slowKinds = qv::service::testing::CallersLentos(base);
  const qv::service::testing::CallerLento slow = slowKinds[static_cast<size_t>(kind)];
  ServidorRest srv({nullptr, [&](const std::string& id) { RecibirPedido(env.Modulo(), id); }});
  OpcionesServidorRest o;  // the service's own threads and waiting places
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  const std::string certDir = std::filesystem::temp_directory_path().string();
  if (trickle > 0 && slow.tls) {
    qv::service::testing::CrearCertificado(certDir, "qv-bench");
    o.https = true;
    o.certificado = certDir + "/qv-bench-cert.pem";
    o.clave = certDir + "/qv-bench-key.pem";
  }
  if (!srv.Iniciar(o)) {
    state.SkipWithError("the server does not start");
    env.Terminar();
    return;
  }
  const std::string url = (o.https ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(srv.Puerto());
  const auto client = [&url] {
    auto cli = std::make_unique<httplib::Client>(url);
    cli->enable_server_certificate_verification(false);
    return cli;
  };
  int64_t requests = 0, idleClosed = 0;
  double cpuMs = 0, idleLastClosed = 0;
  long long next = 1000;
  std::vector<double> probes;
  double worstAt = 0, worst = 0;  // when the worst probe started, in ms from its burst's start
  int64_t accepted = 0, refused = 0, errors = 0, lost = 0, twice = 0, probeErrors = 0, extraErp = 0;
  int64_t trickleClosed = 0, trickleLeft = 0;
  double trickleWorstOpen = 0, importedAfter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long long first = next;
    for (int i = 0; i < orders; ++i) env.Pedido(next++);
    const int pedidosAntes = env.PedidosErp(), albaranesAntes = env.AlbaranesErp();
    IdleHolder holder;
    if (idle > 0) {
      holder.Start(srv.Puerto(), idle);
      holder.Ready();
    }
    const double cpuBefore = CpuMs();
    state.ResumeTiming();
    const int pushes = orders * times;
    std::atomic<int> answered{0};
    std::atomic<bool> done{false};
    std::atomic<int64_t> acceptedNow{0}, refusedNow{0}, errorsNow{0}, probeErrorsNow{0}, requestsNow{0};
    std::mutex m;
    const auto burst = std::chrono::steady_clock::now();
    const auto push = [&](httplib::Client& cli, int k) {
      ++requestsNow;
      auto r = cli.Get(base + "RecibirPedido/" + std::to_string(first + k % orders));
      if (r && r->status == 202)
        ++acceptedNow;
      else if (r && r->status == 503)
        ++refusedNow;
      else if (!r || r->status != 200)
        ++errorsNow;
      ++answered;
    };
    std::vector<std::thread> callers;
    if (keepAlive > 0) {
      for (int c = 0; c < keepAlive; ++c)
        callers.emplace_back([&, c] {
          auto cli = client();
          cli->set_keep_alive(true);
          cli->set_connection_timeout(30, 0);
          cli->set_read_timeout(300, 0);
          for (int k = c; k < pushes; k += keepAlive) push(*cli, k);
          // Idle, its connection kept, until the burst ends.
          while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
    } else {
      for (int k = 0; k < pushes; ++k)
        callers.emplace_back([&, k] {
          auto cli = client();
          cli->set_connection_timeout(30, 0);
          cli->set_read_timeout(300, 0);
          push(*cli, k);
        });
    }
    std::thread trickler;
    if (trickle > 0)
      trickler = std::thread([&] {
        const std::string& head = slow.gota;
        std::vector<int> socks;
        for (int i = 0; i < trickle; ++i) {
          socks.push_back(qv::service::testing::ConectarLoopback(srv.Puerto()));
          if (socks.back() >= 0 && !qv::service::testing::EnviarTodo(socks.back(), slow.deUnaVez)) {
            ::close(socks.back());
            socks.back() = -1;
          }
        }
        std::vector<bool> open(socks.size(), true);
        size_t pos = 0;
        auto lastByte = std::chrono::steady_clock::now() - std::chrono::seconds(2);
        for (int left = trickle; left > 0 && std::chrono::steady_clock::now() - burst < std::chrono::seconds(60);) {
          const bool send = std::chrono::steady_clock::now() - lastByte >= std::chrono::seconds(2);
          if (send) lastByte = std::chrono::steady_clock::now();
          for (size_t i = 0; i < socks.size(); ++i) {
            if (!open[i]) continue;
            pollfd p{socks[i], POLLIN, 0};
            char c;
            bool closed = socks[i] < 0 ||
                          (::poll(&p, 1, 0) > 0 && ::recv(socks[i], &c, 1, MSG_DONTWAIT) <= 0);
            if (!closed && send)
              closed = ::send(socks[i], head.data() + pos % head.size(), 1, MSG_NOSIGNAL) != 1;
            if (closed) {
              open[i] = false;
              --left;
              const double ms =
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - burst).count();
              std::lock_guard<std::mutex> l(m);
              ++trickleClosed;
              trickleWorstOpen = std::max(trickleWorstOpen, ms);
            }
          }
          if (send) ++pos;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (size_t i = 0; i < socks.size(); ++i) {
          if (open[i]) {
            std::lock_guard<std::mutex> l(m);
            ++trickleLeft;
          }
          if (socks[i] >= 0) ::close(socks[i]);
        }
      });
    // One probe after another for as long as the burst lasts.
    std::thread prober([&] {
      while (!done) {
        auto cli = client();
        cli->set_connection_timeout(30, 0);
        cli->set_read_timeout(300, 0);
        const auto start = std::chrono::steady_clock::now();
        auto r = cli->Get(base + "Conectado");
        ++requestsNow;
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
    // Every push answered, then every order in the ERP (or 5 minutes).
    while (answered < pushes && std::chrono::steady_clock::now() - burst < std::chrono::minutes(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (;;) {
      int in = 0;
      for (int i = 0; i < orders; ++i) in += env.Enlaces(first + i) > 0 ? 1 : 0;
      if (in == orders || std::chrono::steady_clock::now() - burst > std::chrono::minutes(5)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    importedAfter = std::max(
        importedAfter, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - burst).count());
    done = true;
    for (auto& t : callers) t.join();
    prober.join();
    if (trickler.joinable()) trickler.join();
    cpuMs += CpuMs() - cpuBefore;
    requests += requestsNow;
    if (idle > 0) {
      const auto [closed, lastMs] = holder.Finish();
      idleClosed += closed;
      idleLastClosed = std::max(idleLastClosed, static_cast<double>(lastMs));
    }
    state.PauseTiming();
    accepted += acceptedNow;
    refused += refusedNow;
    errors += errorsNow;
    probeErrors += probeErrorsNow;
    for (int i = 0; i < orders; ++i) {
      const int n = env.Enlaces(first + i);
      if (n == 0) ++lost;
      if (n > 1) ++twice;
    }
    extraErp += std::abs(env.PedidosErp() - pedidosAntes - orders) + std::abs(env.AlbaranesErp() - albaranesAntes - orders);
    state.ResumeTiming();
  }
  srv.Detener();
  state.counters["orders_per_iteration"] = orders;
  state.counters["pushes_per_order"] = times;
  state.counters["keep_alive_pushers"] = keepAlive;
  state.counters["trickling_callers"] = trickle;
  Sondas(state, std::move(probes), probeErrors);
  state.counters["probe_worst_started_at_ms"] = worstAt;
  state.counters["push_202_kept"] = static_cast<double>(accepted);
  state.counters["push_503"] = static_cast<double>(refused);
  state.counters["push_errors"] = static_cast<double>(errors);
  state.counters["orders_lost"] = static_cast<double>(lost);
  state.counters["orders_twice"] = static_cast<double>(twice);
  state.counters["erp_documents_off"] = static_cast<double>(extraErp);  // sales orders and notes not one per order
  state.counters["all_imported_after_ms_worst"] = importedAfter;
  state.counters["cpu_ms_per_request"] = requests > 0 ? cpuMs / static_cast<double>(requests) : 0;
  if (idle > 0) {
    state.counters["idle_connections"] = idle;
    state.counters["idle_closed"] = static_cast<double>(idleClosed);
    state.counters["idle_last_closed_ms"] = idleLastClosed;
  }
  if (trickle > 0) {
    state.counters["trickling_kind"] = kind;  // 0 head, 1 chunked body, 2 long body, 3 TLS handshake
    state.counters["trickling_closed"] = static_cast<double>(trickleClosed);
    state.counters["trickling_left_open"] = static_cast<double>(trickleLeft);
    state.counters["trickling_last_closed_ms"] = trickleWorstOpen;
  }
  env.Terminar();
}

// Distinct orders pushed once each, or 20 orders pushed 5 times each.
void BM_PushBurstWithProbes(benchmark::State& state) {
  PushBurst(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0, 0);
}
BENCHMARK(BM_PushBurstWithProbes)->Args({100, 1})->Args({20, 5})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->MeasureProcessCPUTime();

// 20 orders pushed 5 times each over 20 or 100 connections kept alive.
void BM_PushBurstKeepAlive(benchmark::State& state) {
  PushBurst(state, 20, 5, static_cast<int>(state.range(0)), 0);
}
BENCHMARK(BM_PushBurstKeepAlive)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->MeasureProcessCPUTime();

// 20 orders pushed 5 times each beside 20 or 100 callers that trickle
// their request heads.
void BM_PushBurstTrickle(benchmark::State& state) {
  PushBurst(state, 20, 5, 0, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PushBurstTrickle)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->MeasureProcessCPUTime();

// The same beside 20 or 100 callers that trickle a chunked body (kind 1),
// a long body (2) or a TLS handshake (3; the server, pushes and probes on
// https).
void BM_PushBurstSlowCallers(benchmark::State& state) {
  PushBurst(state, 20, 5, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_PushBurstSlowCallers)
    ->ArgsProduct({{20, 100}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The same beside 10,000 connections that never send a byte.
void BM_PushBurstIdleConnections(benchmark::State& state) {
  PushBurst(state, 20, 5, 0, 0, 0, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PushBurstIdleConnections)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();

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

// One Conectado probe on a new connection: its time in ms, -1 when it
// failed.
double SondaConectado(const std::string& url) {
  httplib::Client cli(url);
  cli.enable_server_certificate_verification(false);
  cli.set_connection_timeout(30, 0);
  cli.set_read_timeout(30, 0);
  const auto start = std::chrono::steady_clock::now();
  auto r = cli.Get("/datasnap/rest/TPrestaShopServerMethods/Conectado");
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return r && r->status == 200 && r->body == "{\"result\":[true]}" ? ms : -1;
}

// The log files of a folder of their own, installed while it lives.
struct LogsPropios {
  std::string dir;
  LogsPropios() {
    char tmpl[] = "/tmp/qv_bench_logs_XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    qv::core::LogFiles::Install(
        std::make_shared<qv::core::LogFiles>(dir + "/QXPV.log", dir + "/user_QXPV.log", dir + "/spool"));
  }
  ~LogsPropios() {
    qv::core::LogFiles::Install(nullptr);
    std::filesystem::remove_all(dir);
  }
  uint64_t Registros() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(dir + "/QXPV.log", ec);
    return ec ? 0 : size / qv::core::kLogRecordSize;
  }
};

// `callers` connections kept alive, each pipelining batches of 20 requests
// of an unknown method (404) and reading their answers before the next
// batch (a new connection once the server closes one after its 100
// requests), for 5 s, with Conectado probes one after another beside them.
void BM_RefusalFlood(benchmark::State& state) {
  const int callers = static_cast<int>(state.range(0));
  LogsPropios logs;
  ServidorRest srv({nullptr, nullptr});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  if (!srv.Iniciar(o)) {
    state.SkipWithError("the server does not start");
    return;
  }
  const int port = srv.Puerto();
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  constexpr int kLote = 20;
  std::string lote;
  for (int i = 0; i < kLote; ++i) lote += "GET /nada HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<double> probes;
  int64_t probeErrors = 0, refused = 0;
  double seconds = 0;
  uint64_t records = 0;
  for (auto _ : state) {
    const uint64_t recordsBefore = logs.Registros();
    std::atomic<bool> done{false};
    std::atomic<int64_t> answered{0};
    // Four threads drive the connections, each a share of them.
    std::vector<std::thread> flood;
    for (int t = 0; t < 4; ++t)
      flood.emplace_back([&, t] {
        std::vector<int> socks;
        for (int c = t; c < callers; c += 4) socks.push_back(-1);
        std::vector<int> left(socks.size(), 0);
        std::vector<std::string> seen(socks.size());
        while (!done) {
          for (size_t i = 0; i < socks.size(); ++i) {
            if (left[i] > 0) continue;
            if (socks[i] < 0) socks[i] = qv::service::testing::ConectarLoopback(port);
            if (socks[i] < 0) continue;
            if (!qv::service::testing::EnviarTodo(socks[i], lote)) {
              ::close(socks[i]);
              socks[i] = -1;
              continue;
            }
            left[i] = kLote;
          }
          std::vector<pollfd> fds;
          for (int sock : socks) fds.push_back({sock, POLLIN, 0});
          if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
          for (size_t i = 0; i < socks.size(); ++i) {
            if (socks[i] < 0 || !fds[i].revents) continue;
            char buf[16384];
            const ssize_t n = ::recv(socks[i], buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) {
              ::close(socks[i]);
              socks[i] = -1;
              left[i] = 0;
              seen[i].clear();
              continue;
            }
            seen[i].append(buf, static_cast<size_t>(n));
            size_t p = 0;
            for (size_t q; (q = seen[i].find("HTTP/1.1 404", p)) != std::string::npos; p = q + 12) {
              --left[i];
              ++answered;
            }
            seen[i].erase(0, p == 0 ? (seen[i].size() > 16 ? seen[i].size() - 16 : 0) : p);
          }
        }
        for (int sock : socks)
          if (sock >= 0) ::close(sock);
      });
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      const double ms = SondaConectado(url);
      if (ms < 0)
        ++probeErrors;
      else
        probes.push_back(ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done = true;
    for (auto& t : flood) t.join();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    refused += answered;
    state.PauseTiming();
    srv.Detener();  // what is left to record is written
    records += logs.Registros() - recordsBefore;
    srv.Iniciar(o);
    state.ResumeTiming();
  }
  srv.Detener();
  state.counters["flooding_connections"] = callers;
  state.counters["refusals_per_s"] = seconds > 0 ? static_cast<double>(refused) / seconds : 0;
  state.counters["log_records"] = static_cast<double>(records);
  state.counters["log_records_per_s"] = seconds > 0 ? static_cast<double>(records) / seconds : 0;
  Sondas(state, std::move(probes), probeErrors);
}
BENCHMARK(BM_RefusalFlood)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();

// Holds `count` connections to 127.0.0.1:`port` (over TLS when `tls`), each
// sending one Conectado request and reading its answer, then idle: this
// program run again, so that none of the callers' memory is the server's.
// It writes how many it holds once it holds them, and ends when its input
// ends.
int SostenerConexiones(int port, int count, bool tls) {
  SSL_CTX* ctx = tls ? SSL_CTX_new(TLS_client_method()) : nullptr;
  const std::string request =
      "GET /datasnap/rest/TPrestaShopServerMethods/Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<int> socks;
  std::vector<SSL*> ssls;
  int held = 0;
  for (int i = 0; i < count; ++i) {
    const int s = qv::service::testing::ConectarLoopback(port);
    if (s < 0) break;
    socks.push_back(s);
    if (!tls) {
      if (qv::service::testing::EnviarTodo(s, request)) ++held;
      continue;
    }
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, s);
    ssls.push_back(ssl);
    char buf[1024];
    if (SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0 &&
        SSL_read(ssl, buf, sizeof buf) > 0)
      ++held;
  }
  // The plain answers, read once every request has gone.
  if (!tls)
    for (int s : socks) qv::service::testing::LeerRespuesta(s, 30000);
  std::printf("%d\n", held);
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  for (SSL* ssl : ssls) SSL_free(ssl);
  for (int s : socks) ::close(s);
  if (ctx) SSL_CTX_free(ctx);
  return 0;
}

// This program run again as a holder of connections.
struct Sostenedor {
  pid_t pid = -1;
  int in = -1;   // its input: closed, it ends
  FILE* out = nullptr;

  // How many connections it holds once it holds them (0: it failed).
  int Start(int port, int count, bool tls) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return 0;
    const std::string p = std::to_string(port), n = std::to_string(count);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::execl("/proc/self/exe", "service_bench", "--qv-sostener", p.c_str(), n.c_str(), tls ? "tls" : "plain",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in = toChild[1];
    out = ::fdopen(fromChild[0], "r");
    int held = 0;
    if (pid < 0 || !out || std::fscanf(out, "%d", &held) != 1) return 0;
    return held;
  }
  ~Sostenedor() {
    if (in >= 0) ::close(in);
    if (out) std::fclose(out);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
};

// `count` connections kept alive after one request each, plain or (second
// argument 1) over TLS, idle while the process's memory is read and 200
// Conectado probes go beside them.
void BM_IdleKeepAlive(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool tls = state.range(1) != 0;
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
  ServidorRest srv({nullptr, nullptr});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  o.esperaKeepAliveMs = 300000;  // idle all through the row
  o.limitePeticionMs = 60000;    // a caller that waits for a core still sends its request
  const std::string certDir = std::filesystem::temp_directory_path().string();
  if (tls) {
    qv::service::testing::CrearCertificado(certDir, "qv-bench-idle");
    o.https = true;
    o.certificado = certDir + "/qv-bench-idle-cert.pem";
    o.clave = certDir + "/qv-bench-idle-key.pem";
  }
  if (!srv.Iniciar(o)) {
    state.SkipWithError("the server does not start");
    return;
  }
  const std::string url = (tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(srv.Puerto());
  // What the server holds with no connection, once it has served some.
  for (int i = 0; i < 20; ++i) SondaConectado(url);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  double before = 0, with = 0, heapBefore = 0, heapWith = 0;
  int held = 0;
  std::vector<double> probes;
  int64_t probeErrors = 0;
  for (auto _ : state) {
    before = RssKb();
    heapBefore = HeapEnUso();
    Sostenedor holder;
    held = holder.Start(srv.Puerto(), count, tls);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    with = RssKb();
    heapWith = HeapEnUso();
    for (int i = 0; i < 200; ++i) {
      const double ms = SondaConectado(url);
      if (ms < 0)
        ++probeErrors;
      else
        probes.push_back(ms);
    }
  }
  srv.Detener();
  state.counters["idle_connections"] = count;
  state.counters["tls"] = tls ? 1 : 0;
  state.counters["held"] = held;
  state.counters["private_kb_before"] = before;
  state.counters["private_kb_with_idle"] = with;
  // The private memory grows by what the allocator takes from the system
  // (less when an earlier row left it memory to reuse); the heap in use by
  // what the connections hold.
  state.counters["private_bytes_per_idle_connection"] = held > 0 ? (with - before) * 1024.0 / held : 0;
  state.counters["heap_bytes_per_idle_connection"] = held > 0 ? (heapWith - heapBefore) / held : 0;
  Sondas(state, std::move(probes), probeErrors);
}
BENCHMARK(BM_IdleKeepAlive)->Args({10000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--qv-sostener")
    return SostenerConexiones(std::atoi(argv[2]), std::atoi(argv[3]), std::string(argv[4]) == "tls");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
