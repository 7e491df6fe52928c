// Benchmark of the timed product update (run by hand in a Release build):
// N linked articles of which 10 changed in the ERP, against the shop
// stand-in on loopback and the stand-in company database. The shop requests
// and database statements of a tick are those of the 10 changed articles
// plus one order listing, whatever N is; reported per tick and as the time
// per changed product.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/db/IBX.h"
#include "service/MemoryWatchdog.h"
#include "service/TimedUpdates.h"
#include "service/tests/UpdatesTestSupport.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace {

using namespace qv::service;
using namespace qv::service::testing;

// Also the divisor of the spacing in Cambiar, so the number of linked articles must be at least
// 10: with fewer the step becomes 0 and every update lands on the first article.
constexpr int kCambiados = 10;
constexpr long long kPrimerProducto = 100;

// Borrows the tests' fixture outside a test runner: the empty TestBody makes the class
// instantiable, and Preparar and Terminar make the set-up and tear-down calls a runner would make.
// Preparar must come first, since the other methods use what it sets up.
class BenchEnv : public UpdatesEnv {
 public:
  void TestBody() override {}

  void Preparar(int enlazados) {
    SetUpTestSuite();
    SetUp();
    shop_->WithStore([&](qv::shop::Store& s) {
      for (int i = 0; i < enlazados; ++i) {
        // The same index ties both sides together: i = 5 is product 105 in the shop and article
        // BEN10005 in the company, linked by the PS_ARTICULO row written below.
        const long long id = kPrimerProducto + i;
        const std::string n = "Bench " + std::to_string(i);
        s.Insert("products",
                 {{"id_category_default", "2"}, {"id_tax_rules_group", "1"}, {"type", "simple"},
                  {"product_type", "standard"}, {"price", "1"}, {"active", "1"}, {"state", "1"},
                  {"minimal_quantity", "1"}, {"name@1", n}, {"name@2", n}, {"link_rewrite@1", "bench"},
                  {"link_rewrite@2", "bench"}},
                 id);
        s.Insert("stock_availables", {{"id_product", std::to_string(id)}, {"id_product_attribute", "0"},
                                      {"id_shop", "1"}, {"id_shop_group", "0"}, {"quantity", "0"},
                                      {"depends_on_stock", "0"}, {"out_of_stock", "2"}});
      }
    });
    qv::db::TIBDatabase db;
    db.SetDatabaseName(company_);
    db.SetUser(qv::testing::TestUser());
    db.Open();
    qv::db::TIBTransaction tr(&db);
    tr.StartTransaction();
    qv::db::TIBQuery art(&db, &tr), enl(&db, &tr), alm(&db, &tr);
    art.SQL().Add("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, TARIFA1, ARTWEB) VALUES (:A, :N, 1, 'UD', 12.10, 1)");
    // Links start as 'S', which Pendientes does not count, so the seeded rows are not themselves
    // reported as left pending.
    enl.SQL().Add("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA, PS_SINC) VALUES (:ID, :A, '2020-01-01', 'S')");
    alm.SQL().Add("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES (:A, '001', 5)");
    for (int i = 0; i < enlazados; ++i) {
      const std::string a = Codigo(i);
      art.ParamByName("A").SetString(a);
      art.ParamByName("N").SetString("Artículo " + a);
      art.ExecSQL();
      enl.ParamByName("ID").SetInt64(kPrimerProducto + i);
      enl.ParamByName("A").SetString(a);
      enl.ExecSQL();
      alm.ParamByName("A").SetString(a);
      alm.ExecSQL();
    }
    // All the rows go in under one transaction, so other connections see them only from here on.
    tr.Commit();
    db.Close();
  }

  // Changes the rate of 10 articles spread over the linked ones.
  void Cambiar(int enlazados, int vuelta) {
    // With 1000 linked the step is 100, giving BEN10000, BEN10100 up to BEN10900; with 100 it is
    // 10. The rate is 14 in round 1 and 15 in round 2, so every round writes a value different
    // from the seeded 12.10 and from the round before.
    for (int k = 0; k < kCambiados; ++k)
      ExecCompany("UPDATE ARTICULO SET TARIFA1 = " + std::to_string(13 + vuelta) + " WHERE ARTICULO_ = '" +
                  Codigo(k * (enlazados / kCambiados)) + "'");
  }

  int Pendientes() { return std::stoi(One("SELECT COUNT(*) FROM PS_ARTICULO WHERE PS_SINC = 'N'")); }

  void Terminar() { TearDown(); }

  ModuloServicio& Modulo() { return modulo_; }
  qv::shop::ShopServer& Tienda() { return *shop_; }

  // Starting at 10000 keeps every code eight characters long for indexes up to 89999.
  static std::string Codigo(int i) { return "BEN" + std::to_string(10000 + i); }
};

void BM_TimedProductUpdate(benchmark::State& state) {
  const int enlazados = static_cast<int>(state.range(0));
  BenchEnv env;
  env.Preparar(enlazados);
  int vuelta = 0;
  double peticiones = 0, sentencias = 0, pendientes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The change comes before both resets, so its own statements stay out of the tick's figures.
    env.Cambiar(enlazados, ++vuelta);
    env.Tienda().ResetCounts();
    qv::db::ResetStatementCounters();
    state.ResumeTiming();
    ActualizarProductosProgramado(env.Modulo(), {});
    state.PauseTiming();
    peticiones += env.Tienda().TotalCount();
    // Read before Pendientes, whose SELECT would otherwise be able to add to the count.
    sentencias += static_cast<double>(qv::db::StatementCounters().Executed);
    pendientes += env.Pendientes();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["linked"] = enlazados;
  state.counters["changed"] = kCambiados;
  state.counters["requests_per_tick"] = peticiones / n;
  state.counters["statements_per_tick"] = sentencias / n;
  state.counters["left_pending"] = pendientes / n;
  // The rate is changed products per second and kInvert turns it into seconds per product: 5 ticks
  // taking 2 s in all give 2 / 50 = 0.04 s.
  state.counters["per_changed_product"] =
      benchmark::Counter(n * kCambiados, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  env.Terminar();
}
BENCHMARK(BM_TimedProductUpdate)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Update ticks with nothing to send (the products and the combinations
// update, as the timer runs them): the process's memory growth over the
// ticks after a warm-up.
void BM_UpdateTicksNothingPending(benchmark::State& state) {
  const int64_t ticks = state.range(0);
  BenchEnv env;
  env.Preparar(0);
  double growth = 0;
  for (auto _ : state) {
    // The timer is not paused here, so the reported time includes these 200 rounds; only the
    // memory figure leaves them out.
    for (int i = 0; i < 200; ++i) {
      ActualizarProductosProgramado(env.Modulo(), {});
      ActualizarCombinacionesProgramado(env.Modulo(), {});
    }
    const double before = static_cast<double>(LeerMemoriaPropia());
    for (int64_t i = 0; i < ticks; ++i) {
      ActualizarProductosProgramado(env.Modulo(), {});
      ActualizarCombinacionesProgramado(env.Modulo(), {});
    }
    // Subtracting as doubles lets a shrinking process show as a negative growth. The value is
    // overwritten, not summed, which fits the single iteration registered below.
    growth = static_cast<double>(LeerMemoriaPropia()) - before;
  }
  state.counters["ticks"] = static_cast<double>(ticks);
  state.counters["private_kb_growth"] = growth;
  env.Terminar();
}
BENCHMARK(BM_UpdateTicksNothingPending)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
