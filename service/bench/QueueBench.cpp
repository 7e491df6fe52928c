// Benchmark of the queue of pushed orders (run by hand in a Release build):
// a real order pushed behind 5,000 ids the shop does not know. The service's
// REST server and queue as the service sets them up (its queue file, fresh
// ids checked against the shop, refused ones fetched from it), real imports
// on the order tests' fixture (the shop stand-in on loopback, the stand-in
// company database, the panel's default settings: no orders timer, no sweep
// after a push). Two floods: 5,000 unknown ids pushed over 20 connections
// kept alive by pushers that hang up after 100 ms rather than wait for an
// import (the shop's way), then the real order once;
// or 4,999 unknown ids kept in the queue file from before the start (a
// restart after a flood), the real order pushed as the server starts.
// Reported: when the real order reached the ERP, counted from its push and
// from the flood's first push (goal: under 10 s from its push), how long
// the flood's pushes took and how they were answered (202 kept, 200 or 500
// the outcome waited for, 503 no room, hung up, other), whether the real order
// was imported once, and when the queue file was empty again.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/PushedOrder.h"
#include "service/RestServer.h"
#include "service/tests/SweepTestSupport.h"

namespace {

using namespace qv::service;

// The order-import fixture of the tests, driven by hand.
class QueueEnv : public qv::service::testing::OrderEnv {
 public:
  void TestBody() override {}
  void Preparar() {
    SetUpTestSuite();
    SetUp();
    PrepararPedidos(false);  // the panel's defaults
  }
  void Terminar() { TearDown(); }
  void Pedido(long long id) { PedidoEnTienda(id, 3); }
  int Enlaces(long long id) { return std::stoi(EnlacesDe(id)); }
  ModuloServicio& Modulo() { return modulo_; }
  std::string Carpeta() const { return dir_; }
};

double MsDesde(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// `kept`: the unknown ids are in the queue file from before the start
// (4,999 of them, one place left) instead of pushed over the port.
void RealOrderBehindUnknownIds(benchmark::State& state, bool kept) {
  const int unknown = kept ? 4999 : 5000;
  constexpr int kConexiones = 20;
  QueueEnv env;
  env.Preparar();
  const std::string archivo = env.Carpeta() + "/Temp/PedidosRecibidos.txt";
  std::filesystem::create_directories(env.Carpeta() + "/Temp");
  const std::string base = "/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/";
  long long real = 500001, desconocido = 6000000;
  double fromPush = 0, fromFlood = 0, floodMs = 0, emptyMs = 0;
  int64_t kept202 = 0, done200 = 0, told500 = 0, refused503 = 0, hungUp = 0, other = 0, realLost = 0, realTwice = 0;
  int64_t realStatus = 0;
  for (auto _ : state) {
    state.PauseTiming();
    env.Pedido(real);
    const long long primero = desconocido;
    desconocido += unknown;
    if (kept) {
      std::ofstream f(archivo, std::ios::trunc);
      for (int i = 0; i < unknown; ++i) f << std::to_string(primero + i) << '\n';
    }
    ServidorRest srv({nullptr, [&](const std::string& id) { RecibirPedido(env.Modulo(), id); }});
    OpcionesServidorRest o;  // the service's own threads and waiting places
    o.direccion = "127.0.0.1";
    o.puerto = 0;
    o.colaPedidos = archivo;
    o.opcionesCola = std::make_shared<const OpcionesColaPedidos>(OpcionesColaServicio(env.Modulo()));
    if (!kept && !srv.Iniciar(o)) {
      state.SkipWithError("the server does not start");
      break;
    }
    state.ResumeTiming();
    const auto flood = std::chrono::steady_clock::now();
    if (kept && !srv.Iniciar(o)) {
      state.SkipWithError("the server does not start");
      break;
    }
    std::mutex m;
    std::vector<std::thread> callers;
    for (int c = 0; c < (kept ? 0 : kConexiones); ++c)
      callers.emplace_back([&, c] {
        httplib::Client cli("127.0.0.1", srv.Puerto());
        cli.set_keep_alive(true);
        cli.set_connection_timeout(30, 0);
        // A pusher that does not wait for an import: it hangs up after
        // 100 ms (the server has the id by then) and pushes the next one.
        cli.set_read_timeout(0, 100000);
        int64_t a = 0, b = 0, d = 0, e = 0, h = 0, x = 0;
        for (int k = c; k < unknown; k += kConexiones) {
          auto r = cli.Get(base + std::to_string(primero + k));
          const int st = r ? r->status : r.error() == httplib::Error::Read ? 0 : -1;
          (st == 202 ? a : st == 200 ? b : st == 500 ? d : st == 503 ? e : st == 0 ? h : x)++;
        }
        std::lock_guard<std::mutex> l(m);
        kept202 += a, done200 += b, told500 += d, refused503 += e, hungUp += h, other += x;
      });
    for (auto& t : callers) t.join();
    floodMs += MsDesde(flood);
    // The real order, once, by a caller that never comes again.
    const auto push = std::chrono::steady_clock::now();
    {
      httplib::Client cli("127.0.0.1", srv.Puerto());
      cli.set_read_timeout(300, 0);
      auto r = cli.Get(base + std::to_string(real));
      realStatus = r ? r->status : -1;
    }
    const auto limite = push + std::chrono::minutes(10);
    while (env.Enlaces(real) == 0 && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fromPush += MsDesde(push);
    fromFlood += MsDesde(flood);
    state.PauseTiming();
    // The queue done with the flood: its file emptied.
    const auto vacia = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (std::chrono::steady_clock::now() < vacia) {
      std::ifstream f(archivo);
      if (!f || f.peek() == std::ifstream::traits_type::eof()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    emptyMs += MsDesde(flood);
    const int enlaces = env.Enlaces(real);
    if (enlaces == 0) ++realLost;
    if (enlaces > 1) ++realTwice;
    srv.Detener();
    ++real;
    state.ResumeTiming();
  }
  const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
  state.counters["unknown_ids"] = unknown;
  state.counters["real_imported_after_its_push_ms"] = avg(fromPush);
  state.counters["real_imported_after_flood_start_ms"] = avg(fromFlood);
  state.counters["queue_empty_after_flood_start_ms"] = avg(emptyMs);
  if (!kept) {
    state.counters["flood_pushes_ms"] = avg(floodMs);
    state.counters["flood_202_kept"] = avg(static_cast<double>(kept202));
    state.counters["flood_200_waited"] = avg(static_cast<double>(done200));
    state.counters["flood_500_told_unknown"] = avg(static_cast<double>(told500));
    state.counters["flood_503"] = avg(static_cast<double>(refused503));
    state.counters["flood_hung_up"] = avg(static_cast<double>(hungUp));
    state.counters["flood_other"] = avg(static_cast<double>(other));
  }
  state.counters["real_push_status"] = static_cast<double>(realStatus);
  state.counters["real_lost"] = static_cast<double>(realLost);
  state.counters["real_twice"] = static_cast<double>(realTwice);
  env.Terminar();
}

void BM_RealOrderBehindPushedUnknownIds(benchmark::State& state) { RealOrderBehindUnknownIds(state, false); }
BENCHMARK(BM_RealOrderBehindPushedUnknownIds)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->MeasureProcessCPUTime();

void BM_RealOrderBehindKeptUnknownIds(benchmark::State& state) { RealOrderBehindUnknownIds(state, true); }
BENCHMARK(BM_RealOrderBehindKeptUnknownIds)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
