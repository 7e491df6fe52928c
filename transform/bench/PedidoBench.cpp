// The order import of an order of 5, 20 or 100 rows (the benchmark's
// argument; every other row a combination of the demo T-shirt, the others
// products of their own) for a linked customer, on the stand-in's demo company database with the
// link-table schema and a shop stand-in for the delivery address and the
// carriage VAT: reading and checks alone, then the whole import (order,
// lines, delivery note, link row, commit); the time per order and the
// statements, prepares and shop requests it sends. The company connection is
// set up as the service's sessions set theirs up: the same transaction
// parameters and the same number of prepared statements kept
// (TErpConexiones::kSentenciasServicio), so that the import prepares each
// text once, as it does in the service.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/MedianRatios.h"
#include "core/ErpConnections.h"
#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "service/schema/LinkSchema.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopServer.h"
#include "business/documents/PedidoCliente.h"
#include "transform/PedidoImport.h"
#include "transform/PedidoTienda.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kKey = "QVBENCH0123456789QVBENCH01234567";
constexpr int kFilasMax = 100;
constexpr int kVariantes = 12;  // of the demo T-shirt CAM001

// The shop's combination of row i (odd rows): the T-shirt's variants in turn.
int Combinacion(int i) { return 500 + (i / 2) % kVariantes + 1; }

std::string Pedido(int id, long long direccion, int numFilas) {
  std::string filas;
  for (int i = 0; i < numFilas; ++i) {
    const bool combinacion = i % 2 == 1;
    filas += "<order_row><product_id>" + std::to_string(combinacion ? 200 : 100 + i) + "</product_id><product_attribute_id>" +
             std::to_string(combinacion ? Combinacion(i) : 0) +
             "</product_attribute_id><product_quantity>2</product_quantity><product_name>Fila " +
             std::to_string(i) +
             "</product_name><product_price>10</product_price><unit_price_tax_incl>12.1</unit_price_tax_incl>"
             "<unit_price_tax_excl>10"
             "</unit_price_tax_excl></order_row>";
  }
  return "<prestashop><order><id>" + std::to_string(id) +
         "</id><id_customer>3</id_customer><id_carrier>2</id_carrier><id_address_delivery>" +
         std::to_string(direccion) + "</id_address_delivery><module>ps_wirepayment</module><reference>BENCH</reference>"
         "<date_add>2099-01-01 10:00:00</date_add><total_paid_tax_incl>490</total_paid_tax_incl>"
         "<total_paid_tax_excl>405</total_paid_tax_excl><total_shipping_tax_incl>5</total_shipping_tax_incl>"
         "<total_shipping_tax_excl>4.13</total_shipping_tax_excl>"
         "<total_discounts_tax_incl>0</total_discounts_tax_incl><gift_message></gift_message>"
         "<associations><order_rows>" +
         filas + "</order_rows></associations></order></prestashop>";
}

// The database, the shop and the settings both benchmarks run on.
struct Banco {
  qv::testing::ErpTestDb db{true};
  std::unique_ptr<qv::shop::ShopServer> server;
  fs::path dir = fs::temp_directory_path() / ("qv-transform-bench-" + std::to_string(::getpid()));
  std::shared_ptr<qv::IniFile> ini;
  std::unique_ptr<qv::core::SettingsHolder> settings;
  long long direccion = 0;

  Banco() {
    db.Db().SetStatementCache(qv::core::TErpConexiones::kSentenciasServicio);
    db.Tr().Commit();
    qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), db.Db(), db.Tr());
    for (const auto& s : qv::schema::SchemaScripts()) qv::schema::RunSchemaScript(s, db.Db(), db.Tr());
    db.Exec("INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1)");
    db.Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (3, 2, 'S')");
    // Product rows on plain articles of their own, combination rows on the
    // demo T-shirt's variants.
    db.Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (200, 'CAM001', "
            "TIMESTAMP '2020-01-01 00:00:00')");
    for (int v = 1; v <= kVariantes; ++v) {
      db.Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (" +
              std::to_string(500 + v) + ", " + std::to_string(v) + ", 'CAM001')");
    }
    for (int i = 0; i < kFilasMax; ++i) {
      if (i % 2 == 1) continue;
      const std::string art = "'A" + std::to_string(i) + "'";
      db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, MAGNITUD_, FAMILIA_, SUBFAMILIA_) VALUES (" +
              art + ", 'Articulo', 1, 1, 'UD', 'ACC', 'GORR')");
      db.Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (" + std::to_string(100 + i) + ", " +
              art + ", TIMESTAMP '2020-01-01 00:00:00')");
    }
    db.Tr().Commit();

    qv::shop::ShopOptions options;
    options.key = kKey;
    options.dataSet = "empty";
    server = std::make_unique<qv::shop::ShopServer>(options);
    server->Start(0);
    server->WithStore([&](qv::shop::Store& s) {
      direccion = s.Insert("addresses", {{"id_customer", "3"}, {"id_country", "6"}, {"alias", "Casa"},
                                         {"firstname", "A"}, {"lastname", "B"}, {"address1", "Calle Mayor 1"},
                                         {"postcode", "28013"}, {"city", "Madrid"}});
    });
    fs::create_directories(dir);
    ini = std::make_shared<qv::IniFile>((dir / "Quiventa.ini").string());
    ini->WriteString("PrestaShop", "URL PrestaShop", server->BaseUrl());
    ini->WriteString("PrestaShop", "Webservice API Key", kKey);
    ini->WriteString("PrestaShop", "Serie PrestaShop", "2");
    ini->WriteString("PrestaShop", "Almacen PrestaShop", "001");
    const auto escrito = std::chrono::steady_clock::now();
    settings = std::make_unique<qv::core::SettingsHolder>(ini);
    // A settings file changed in the last few seconds is read again from
    // disk at every read (file times are coarse); the service's file has
    // settled long before its orders come, so the runs wait until this one
    // has too.
    std::this_thread::sleep_until(escrito + std::chrono::milliseconds(3500));
  }
  ~Banco() {
    server->Stop();
    fs::remove_all(dir);
  }
  void Contadores(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    const double enviadas = static_cast<double>(qv::db::StatementCounters().Executed) / n;
    state.counters["statements/order"] = enviadas;
    state.counters["statements/row"] = enviadas / static_cast<double>(state.range(0));
    state.counters["prepares/order"] = static_cast<double>(qv::db::StatementCounters().Prepared) / n;
    state.counters["requests/order"] = static_cast<double>(server->TotalCount()) / n;
  }
};

void BM_LeerYComprobarPedido(benchmark::State& state) {
  qv::testing::UseEmbeddedEngine();
  Banco b;
  qv::http::HttpClient cliente = qv::core::CrearClientePreautenticado();
  const std::string xml = Pedido(77, b.direccion, static_cast<int>(state.range(0)));
  auto q = b.db.NewQuery();
  b.server->ResetCounts();
  qv::db::ResetStatementCounters();
  for (auto _ : state) {
    const qv::XmlDocument doc = qv::core::LeerRespuestaXml(xml);
    const qv::transform::TPedidoTienda pedido = qv::transform::LeerPedidoTienda(doc.DocumentElement().FindNode("order"));
    qv::transform::ComprobarPedidoTienda(pedido, *q, *b.settings);
    benchmark::DoNotOptimize(qv::transform::DescuentoPedido(pedido, 0));
    benchmark::DoNotOptimize(qv::transform::IvaPortesPedido(pedido, cliente, *q, *b.settings));
  }
  b.Contadores(state);
  cliente = qv::core::CrearClientePreautenticado();
}
BENCHMARK(BM_LeerYComprobarPedido)
    ->Arg(5)
    ->Arg(20)
    ->Arg(100)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_ImportarPedido(benchmark::State& state) {
  qv::testing::UseEmbeddedEngine();
  Banco b;
  qv::http::HttpClient get = qv::core::CrearClientePreautenticado();
  qv::http::HttpClient del = qv::core::CrearClientePreautenticado();
  qv::http::HttpClient net = qv::core::CrearClienteRetado(*b.settings);
  const qv::core::ShopContext tienda{*b.settings, "QuiventaBench/1.0", get, del, net, nullptr};
  qv::transform::TContextoTransform ctx{*b.settings};
  auto q = b.db.NewQuery();
  int id = 1000;
  b.server->ResetCounts();
  qv::db::ResetStatementCounters();
  // With QV_BENCH_TRACE set, the texts the last import sent, each with how
  // often and the wall time from each of its sendings to the next text sent
  // (its execution and fetch with the work that follows it) and how often it
  // was prepared, in the order of their first use; the traced import runs
  // slower than an untraced one.
  struct Texto {
    std::string texto;
    int veces = 0;
    double ms = 0;
    uint64_t preparadas = 0;  // prepared for this text (not found among the kept statements)
  };
  std::vector<Texto> traza;
  const char* modo = std::getenv("QV_BENCH_TRACE");
  const bool trazar = modo != nullptr;
  // QV_BENCH_TRACE=seq: each sending on its own line, in the order sent.
  const bool enOrden = trazar && std::string(modo) == "seq";
  using Reloj = std::chrono::steady_clock;
  Reloj::time_point anterior{};
  Texto* ultimo = nullptr;
  double antesDelPrimero = 0;
  uint64_t preparadasAntes = 0;
  const auto apuntar = [&](Reloj::time_point ahora) {
    const double ms = std::chrono::duration<double, std::milli>(ahora - anterior).count();
    if (ultimo) {
      ultimo->ms += ms;
    } else {
      antesDelPrimero += ms;
    }
    anterior = ahora;
  };
  for (auto _ : state) {
    const qv::XmlDocument doc = qv::core::LeerRespuestaXml(Pedido(++id, b.direccion, static_cast<int>(state.range(0))));
    qv::business::TPedidoCliente pedido;
    if (trazar) {
      traza.clear();
      traza.reserve(enOrden ? 8192 : 256);  // `ultimo` points into it
      ultimo = nullptr;
      antesDelPrimero = 0;
      preparadasAntes = qv::db::StatementCounters().Prepared;
      anterior = Reloj::now();
      qv::db::SetStatementObserver([&](const std::string& texto, const auto&) {
        apuntar(Reloj::now());
        auto it = enOrden ? traza.end()
                          : std::find_if(traza.begin(), traza.end(), [&](const Texto& t) { return t.texto == texto; });
        if (it == traza.end()) {
          traza.push_back(Texto{texto, 0, 0, 0});
          it = traza.end() - 1;
        }
        ++it->veces;
        // A statement is prepared, when it is, just before it is sent.
        const uint64_t preparadas = qv::db::StatementCounters().Prepared;
        it->preparadas += preparadas - preparadasAntes;
        preparadasAntes = preparadas;
        ultimo = &*it;
      });
    }
    qv::transform::ImportarPedidoXML(doc.DocumentElement().FindNode("order"), *q, pedido, tienda, ctx);
    if (trazar) {
      apuntar(Reloj::now());
      qv::db::SetStatementObserver(nullptr);
    }
  }
  b.Contadores(state);
  if (trazar) std::fprintf(stderr, "      %7.2f ms  before the first statement\n", antesDelPrimero);
  for (auto& t : traza) {
    for (char& c : t.texto) c = c == '\n' ? ' ' : c;
    std::fprintf(stderr, "%4d  %7.2f ms  %2llu prep.  %.150s\n", t.veces, t.ms,
                 static_cast<unsigned long long>(t.preparadas), t.texto.c_str());
  }
}
BENCHMARK(BM_ImportarPedido)
    ->Arg(5)
    ->Arg(20)
    ->Arg(100)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::RunWithMedians(argc, argv, [](const qv::bench::MedianReporter& r) {
    for (int n : {5, 20, 100}) {
      const std::string name = "BM_ImportarPedido/rows:" + std::to_string(n);
      const auto t = r.Median(name);
      const auto st = r.Counter(name, "statements/order");
      const auto pr = r.Counter(name, "prepares/order");
      if (!t || !st || !pr) continue;
      std::printf("import of %d rows: %.2f ms (median of %zu), %.1f statements (%.2f per row), %.2f prepares\n", n,
                  *t, r.Repetitions(name), *st, *st / n, *pr);
    }
  });
}
