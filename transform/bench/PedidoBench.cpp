// The order import's reading and checks of a 20-row order (10 product rows,
// 10 combination rows) for a linked customer, on a stand-in company
// database with the link-table schema and a shop stand-in for the carriage
// VAT: the time per order and the statements and shop requests it sends.
// The ERP writes of the import (order, lines, delivery note) are not built
// yet, so they are not measured here.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "service/schema/LinkSchema.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopServer.h"
#include "transform/PedidoTienda.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kKey = "QVBENCH0123456789QVBENCH01234567";
constexpr int kFilas = 20;

std::string Pedido() {
  std::string filas;
  for (int i = 0; i < kFilas; ++i) {
    const bool combinacion = i % 2 == 1;
    filas += "<order_row><product_id>" + std::to_string(100 + i) + "</product_id><product_attribute_id>" +
             std::to_string(combinacion ? 500 + i : 0) +
             "</product_attribute_id><product_quantity>2</product_quantity><product_name>Fila " +
             std::to_string(i) +
             "</product_name><unit_price_tax_incl>12.1</unit_price_tax_incl><unit_price_tax_excl>10"
             "</unit_price_tax_excl></order_row>";
  }
  return "<prestashop><order><id>77</id><id_customer>3</id_customer><id_carrier>2</id_carrier>"
         "<id_address_delivery>5</id_address_delivery><module>ps_wirepayment</module><reference>BENCH</reference>"
         "<date_add>2099-01-01 10:00:00</date_add><total_paid_tax_incl>490</total_paid_tax_incl>"
         "<total_paid_tax_excl>405</total_paid_tax_excl><total_shipping_tax_incl>5</total_shipping_tax_incl>"
         "<total_shipping_tax_excl>4.13</total_shipping_tax_excl>"
         "<total_discounts_tax_incl>0</total_discounts_tax_incl><gift_message></gift_message>"
         "<associations><order_rows>" +
         filas + "</order_rows></associations></order></prestashop>";
}

void BM_LeerYComprobarPedido(benchmark::State& state) {
  qv::testing::UseEmbeddedEngine();
  qv::testing::ErpTestDb db;
  db.Tr().Commit();
  qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), db.Db(), db.Tr());
  for (const auto& s : qv::schema::SchemaScripts()) qv::schema::RunSchemaScript(s, db.Db(), db.Tr());
  db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
  db.Exec("INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1)");
  for (int i = 0; i < kFilas; ++i) {
    const std::string art = "'A" + std::to_string(i) + "'";
    db.Exec("INSERT INTO ARTICULO (ARTICULO_) VALUES (" + art + ")");
    db.Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (" + std::to_string(100 + i) + ", " + art +
            ", TIMESTAMP '2020-01-01 00:00:00')");
    if (i % 2 == 1) {
      db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, " + art + ")");
      db.Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (" + std::to_string(500 + i) +
              ", 1, " + art + ")");
    }
  }
  db.Tr().Commit();

  qv::shop::ShopOptions options;
  options.key = kKey;
  options.dataSet = "empty";
  qv::shop::ShopServer server(options);
  server.Start(0);
  const fs::path dir = fs::temp_directory_path() / ("qv-transform-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto ini = std::make_shared<qv::IniFile>((dir / "Quiventa.ini").string());
  ini->WriteString("PrestaShop", "URL PrestaShop", server.BaseUrl());
  ini->WriteString("PrestaShop", "Webservice API Key", kKey);
  ini->WriteString("PrestaShop", "Serie PrestaShop", "1");
  ini->WriteString("PrestaShop", "Almacen PrestaShop", "WEB");
  qv::core::SettingsHolder settings(ini);
  qv::http::HttpClient cliente = qv::core::CrearClientePreautenticado();
  const std::string xml = Pedido();
  auto q = db.NewQuery();

  server.ResetCounts();
  qv::db::ResetStatementCounters();
  for (auto _ : state) {
    const qv::XmlDocument doc = qv::core::LeerRespuestaXml(xml);
    const qv::transform::TPedidoTienda pedido = qv::transform::LeerPedidoTienda(doc.DocumentElement().FindNode("order"));
    qv::transform::ComprobarPedidoTienda(pedido, *q, settings);
    benchmark::DoNotOptimize(qv::transform::DescuentoPedido(pedido, 0));
    benchmark::DoNotOptimize(qv::transform::IvaPortesPedido(pedido, cliente, *q, settings));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["statements/order"] = static_cast<double>(qv::db::StatementCounters().Executed) / n;
  state.counters["requests/order"] = static_cast<double>(server.TotalCount()) / n;
  cliente = qv::core::CrearClientePreautenticado();
  server.Stop();
  fs::remove_all(dir);
}
BENCHMARK(BM_LeerYComprobarPedido)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
