// The pushed import of one order through RecibirPedido, over loopback HTTP:
// the service's REST server, the shop stand-in and the stand-in company
// database with the link tables. Many calls for one order import it once;
// a shop failure on the way leaves nothing of the order in the ERP.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

#include "core/LogFiles.h"
#include "platform/db/IBX.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/NumberText.h"
#include "service/PushedOrder.h"
#include "service/RestServer.h"
#include "service/ServiceStartup.h"
#include "service/ShopOrderImport.h"
#include "service/schema/LinkSchema.h"
#include "service/tests/ServiceTestSupport.h"
#include "service/tests/SweepTestSupport.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopServer.h"

namespace qv::service::testing {
namespace {

const std::string kBase = "/datasnap/rest/TPrestaShopServerMethods/";

class PushedOrderTest : public OrderEnv {
 protected:
  void SetUp() override {
    OrderEnv::SetUp();
    PrepararPedidos(false);
    ASSERT_TRUE(modulo_.datos);
    rest_ = std::make_unique<ServidorRest>(
        MetodosServidor{nullptr, [this](const std::string& id) { RecibirPedido(modulo_, id); }});
    OpcionesServidorRest ro;
    ro.direccion = "127.0.0.1";
    ro.puerto = 0;
    // Room for the sixteen pushes of one order at once below.
    ro.hilos = 20;
    ro.pedidosEnEspera = 16;
    ASSERT_TRUE(rest_->Iniciar(ro));
  }

  void TearDown() override {
    if (rest_) rest_->Detener();
    rest_.reset();
    OrderEnv::TearDown();
  }

  httplib::Result Llamar(const std::string& id) {
    httplib::Client cli("127.0.0.1", rest_->Puerto());
    cli.set_read_timeout(60, 0);
    return cli.Get(kBase + "RecibirPedido/" + id);
  }

  std::unique_ptr<ServidorRest> rest_;
};

TEST_F(PushedOrderTest, OneOrderPushedSixteenTimesAtOnceIsImportedOnce) {
  PedidoEnTienda(12, 3);
  shop_->ResetCounts();
  std::atomic<int> ok{0};
  std::vector<std::thread> calls;
  for (int i = 0; i < 16; ++i)
    calls.emplace_back([&] {
      auto r = Llamar("12");
      if (r && r->status == 200 && r->body == "{\"result\":[]}") ++ok;
    });
  for (auto& t : calls) t.join();
  EXPECT_EQ(ok, 16) << MainLog();
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Albaranes(), "1");
  EXPECT_EQ(Enlaces(), "1");
  EXPECT_EQ(One("SELECT ID_ORDER FROM PS_PEDIDO"), "12");
  EXPECT_EQ(One("SELECT REFERENCIA FROM SALIDAALMACEN WHERE TIPO_ = 9"), "XKBKNABJK");  // the reference alone
  EXPECT_EQ(One("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), "2");
  // PS_PEDIDO is tested first: the shop was asked for the order once.
  EXPECT_EQ(shop_->Count("GET", "orders"), 1);
  const std::string numero = One("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 9");
  const std::string fin = "(02/" + std::string(7 - numero.size(), '0') + numero + ")";
  EXPECT_NE(MainLog().find(", 3, Sistema, -, Pedido 12 añadido a la tabla de enlace correctamente. " + fin),
            std::string::npos)
      << MainLog();
  EXPECT_NE(UserLog().find("Pedido 12 añadido a la tabla de enlace correctamente. " + fin), std::string::npos);
  EXPECT_EQ(MainLog().find(", 0, "), std::string::npos) << MainLog();
  // One notice line for the mail.
  EXPECT_EQ(ReadFile(modulo_.datos->Logs()->SpoolPath()),
            "Pedido 12 importado y añadido a la tabla de enlace correctamente " + fin + "\r\n");
  // A later call: success, nothing asked or written.
  auto r = Llamar("12");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(shop_->Count("GET", "orders"), 1);
  EXPECT_EQ(Pedidos(), "1");
}

// A burst while the imports are held (a sweep holds the import lock): the
// pushes fill their waiting places, one more is answered 202 at once, its
// order kept, and a probe and a refusal of a bad id find a free thread
// meanwhile. Once the imports go on, every push is imported exactly once,
// the one answered at once too, without its caller coming again.
TEST_F(PushedOrderTest, PushesWaitForTheirTurnWithoutHoldingEveryThread) {
  constexpr int kHilos = 4, kPlazas = 3;
  const long long primero = 61;
  for (int i = 0; i <= kPlazas; ++i) PedidoEnTienda(primero + i, 3);
  std::atomic<int> dentro{0};
  ServidorRest srv(MetodosServidor{nullptr, [&](const std::string& id) {
                                     ++dentro;
                                     RecibirPedido(modulo_, id);
                                   }});
  OpcionesServidorRest ro;
  ro.direccion = "127.0.0.1";
  ro.puerto = 0;
  ro.hilos = kHilos;
  ro.pedidosEnEspera = kPlazas;
  ASSERT_TRUE(srv.Iniciar(ro));
  const auto llamar = [&](const std::string& ruta, int segundos) {
    httplib::Client cli("127.0.0.1", srv.Puerto());
    cli.set_read_timeout(segundos, 0);
    return cli.Get(kBase + ruta);
  };

  std::unique_lock<std::mutex> barrido(CerrojoImportacionPedidos());
  std::vector<int> estados(kPlazas, 0);
  std::vector<std::thread> empujes;
  for (int i = 0; i < kPlazas; ++i)
    empujes.emplace_back([&, i] {
      auto r = llamar("RecibirPedido/" + std::to_string(primero + i), 60);
      estados[static_cast<size_t>(i)] = r ? r->status : -1;
    });
  // One import under way (held), the other pushes waiting for theirs.
  EXPECT_TRUE(WaitFor([&] { return dentro == 1 && srv.PedidosEsperando() == kPlazas; }));

  const std::string otro = std::to_string(primero + kPlazas);
  // Answered within the client's time-out, or not at all (a failure).
  auto r = llamar("RecibirPedido/" + otro, 5);
  EXPECT_TRUE(r) << "the push beyond the waiting places was not answered";
  EXPECT_EQ(r ? r->status : 0, 202);
  EXPECT_EQ(r ? r->get_header_value("Retry-After") : "x", "");
  r = llamar("Conectado", 5);
  EXPECT_EQ(r ? r->body : "<no answer>", "{\"result\":[true]}");
  r = llamar("RecibirPedido/12abc", 5);
  EXPECT_EQ(r ? r->status : 0, 400);
  // All of it while every push still waited.
  EXPECT_EQ(dentro, 1);
  EXPECT_EQ(Enlaces(), "0");

  barrido.unlock();
  for (auto& t : empujes) t.join();
  for (int i = 0; i < kPlazas; ++i) {
    EXPECT_EQ(estados[static_cast<size_t>(i)], 200) << i;
    EXPECT_EQ(EnlacesDe(primero + i), "1") << i;
  }
  EXPECT_TRUE(WaitFor([&] { return EnlacesDe(primero + kPlazas) == "1"; }, 60000));
  EXPECT_EQ(Registros(" rechazado desde "), 0) << MainLog();
  r = llamar("RecibirPedido/" + otro, 60);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(EnlacesDe(primero + kPlazas), "1");
  EXPECT_EQ(Pedidos(), std::to_string(kPlazas + 1));
  EXPECT_GE(dentro, kPlazas + 1);
  srv.Detener();
}

// A shop failure at any request of the import, before or after a customer
// was imported for the order, leaves nothing of it; the next call imports
// it once.
TEST_F(PushedOrderTest, AShopFailureLeavesNothingAndTheNextCallImportsOnce) {
  struct Case {
    std::string nombre;
    std::string ruta;  // the request that fails
    bool clienteNuevo;
  };
  const std::vector<Case> cases = {
      {"order", "/api/orders/", false},
      {"customer", "/api/customers/", true},
      {"address after the customer", "/api/addresses/", true},
  };
  long long id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nombre);
    ++id;
    const long long cliente = c.clienteNuevo ? ClienteTienda() : 3;
    PedidoEnTienda(id, cliente);
    const std::string clientes = Clientes(), enlazados = One("SELECT COUNT(*) FROM PS_CLIENTE");
    const std::string pedidos = Pedidos(), albaranes = Albaranes(), enlaces = Enlaces();
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = c.ruta;
    f.times = 1;
    f.status = 500;
    f.body = "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>";
    shop_->AddFault(f);
    auto r = Llamar(std::to_string(id));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(Clientes(), clientes);
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_CLIENTE"), enlazados);
    EXPECT_EQ(Pedidos(), pedidos);
    EXPECT_EQ(Albaranes(), albaranes);
    EXPECT_EQ(Enlaces(), enlaces);
    // The record names the order, says it is tried again and names the request that failed.
    const std::string recurso = c.ruta == "/api/orders/" ? "/api/orders/" + std::to_string(id)
                                : c.ruta == "/api/customers/"
                                    ? "/api/customers/" + std::to_string(cliente)
                                    : "/api/addresses/?display=full&filter[id_customer]=" + std::to_string(cliente);
    EXPECT_EQ(Registros(", 0, Sistema, -, Pedido " + std::to_string(id) +
                        " no importado, se intentará de nuevo en 5 s: Error al importar el pedido " +
                        std::to_string(id) + " (" + recurso + "): "),
              1)
        << MainLog();

    r = Llamar(std::to_string(id));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    r = Llamar(std::to_string(id));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(Clientes(), std::to_string(std::stoi(clientes) + (c.clienteNuevo ? 1 : 0)));
    EXPECT_EQ(Pedidos(), std::to_string(std::stoi(pedidos) + 1));
    EXPECT_EQ(Albaranes(), std::to_string(std::stoi(albaranes) + 1));
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_PEDIDO WHERE ID_ORDER = " + std::to_string(id)), "1");
  }
}

// With "Pedidos estado" on, an order in a state that PS_CONFIG does not
// accept is left alone, with one record that says what to do; once
// accepted it is imported.
TEST_F(PushedOrderTest, AnOrderInAStateNotAcceptedIsLeftAlone) {
  qv::IniFile(dataDir_ + "/Quiventa.ini").WriteString("PrestaShop", "Pedidos estado", "1");
  modulo_.datos->RecargarIni();
  PedidoEnTienda(30, 3, "6");
  ExecCompany("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '2-Pago aceptado')");
  const size_t registros = MainLog().size();
  auto r = Llamar("30");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(Pedidos(), "0");
  EXPECT_EQ(Enlaces(), "0");
  EXPECT_EQ(MainLog().size(), registros + 500) << MainLog();
  EXPECT_EQ(Registros(", 2, Sistema, -, Pedido 30 no importado: su estado (6) no está entre los aceptados (\"Pedidos "
                      "estado\"). Cuando la tienda lo cambie a un estado aceptado, recíbalo desde los pedidos "
                      "pendientes del panel o vuelva a enviarlo"),
            1)
      << MainLog();
  ExecCompany("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '6')");
  r = Llamar("30");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Enlaces(), "1");
}

// A pushed order is stored as the sweep stores it, from the same readers:
// the payment form of its module, the shipping method of its carrier, the
// gift message, each row at the shop's unit_price_tax_excl (not the price
// before reductions, not the price with VAT divided back). What its own
// road keeps: the reference alone, the discount as a share of the goods,
// the carriage without VAT whatever the discount, the whole row name.
TEST_F(PushedOrderTest, TheStoredOrderIsTheSweepsWithThePushedRoadsOwnValues) {
  ExecCompany("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (7, 'Transferencia')");
  ExecCompany("INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('ps_wirepayment', 7)");
  ExecCompany("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajero')");
  ExecCompany("INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (1, 'MRW')");
  PedidoEnTienda(40, 3);
  const std::string largo(120, 'x');
  shop_->WithStore([&](qv::shop::Store& s) {
    s.SetValue("orders", 40, "gift_message", "Envolver para regalo");
    s.SetValue("orders", 40, "total_paid_tax_incl", "40");
    s.SetValue("orders", 40, "total_discounts_tax_incl", "10");
    s.SetValue("orders", 40, "total_shipping_tax_incl", "5");
    s.SetValue("orders", 40, "total_shipping_tax_excl", "5");
    for (const auto* d : s.List("order_details"))
      if (d->values.count("id_order") && d->values.at("id_order") == "40" && d->values.count("product_id") &&
          d->values.at("product_id") == "31") {
        s.SetValue("order_details", d->id, "product_price", "10.5");  // before a reduction
        s.SetValue("order_details", d->id, "product_name", largo);
      }
  });
  auto r = Llamar("40");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body << MainLog();
  const std::string cabecera = " FROM SALIDAALMACEN WHERE TIPO_ = 9";
  EXPECT_EQ(One("SELECT REFERENCIA" + cabecera), "XKBKNABJK");
  EXPECT_EQ(One("SELECT OBSERVACIONES" + cabecera), "\n\nObservaciones del pedido: Envolver para regalo");
  EXPECT_EQ(One("SELECT FORMAPAGO_" + cabecera), "7");
  EXPECT_EQ(One("SELECT TRIM(FORMAENVIO_)" + cabecera), "MRW");
  EXPECT_NEAR(qv::TextToReal(One("SELECT PORDTO" + cabecera)), 10.0 * 100 / (40 + 10 - 5), 1e-6);
  EXPECT_NEAR(qv::TextToReal(One("SELECT PORTES" + cabecera)), 5, 1e-9);
  EXPECT_EQ(One("SELECT PRECIO FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'GOR001'"), "10");
  EXPECT_EQ(One("SELECT CONCEPTO FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'GOR001'"), largo);
  EXPECT_EQ(One("SELECT PRECIO FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'CAM001'"), "16.49");
  EXPECT_EQ(Albaranes(), "1");
  EXPECT_EQ(EnlacesDe(40), "1");
}

// An order that cannot be imported as it stands is refused with its level-0
// record (a row not linked also goes to the mail notices) and the call
// succeeds; a discount that cannot be shared out is an error. Nothing of
// the order is kept in either case.
TEST_F(PushedOrderTest, AnOrderThatCannotBeImportedIsRefusedWithNothingKept) {
  struct Case {
    std::string nombre;
    std::function<void(qv::shop::Store&, long long)> cambiar;
    int estado;
    std::string registro;  // level-0 record, "" for none
    bool aviso;
    std::string error = "";  // in the error reply
  };
  const auto fila = [](qv::shop::Store& s, long long id, const char* campo, const char* valor) {
    for (const auto* d : s.List("order_details"))
      if (d->values.count("id_order") && d->values.at("id_order") == std::to_string(id) &&
          d->values.count("product_id") && d->values.at("product_id") == "32")
        s.SetValue("order_details", d->id, campo, valor);
  };
  const std::vector<Case> cases = {
      {"product not linked", [&](qv::shop::Store& s, long long id) { fila(s, id, "product_id", "77"); }, 200,
       ". Contiene artículos no enlazados a Ordalis ERP.", true},
      {"combination not linked", [&](qv::shop::Store& s, long long id) { fila(s, id, "product_attribute_id", "46"); },
       200, ". Contiene artículos no enlazados a Ordalis ERP.", true},
      {"carrier VAT not linked",
       [](qv::shop::Store& s, long long id) {
         const long long carrier = s.Insert("carriers", {{"deleted", "0"}, {"is_module", "0"},
                                                         {"id_tax_rules_group", "9"}, {"name", "Sin IVA enlazado"}});
         s.SetValue("orders", id, "id_carrier", std::to_string(carrier));
         s.SetValue("orders", id, "total_shipping_tax_incl", "6.05");
         s.SetValue("orders", id, "total_shipping_tax_excl", "5");
       },
       200, "No se puede insertar el pedido : el IVA del tranportista no está enlazado en Ordalis ERP.", false},
      {"carrier the shop does not answer for",
       [](qv::shop::Store& s, long long id) {
         s.SetValue("orders", id, "id_carrier", "777");
         s.SetValue("orders", id, "total_shipping_tax_incl", "6.05");
         s.SetValue("orders", id, "total_shipping_tax_excl", "5");
       },
       500, "", false, "no se ha podido leer el transportista 777 de la tienda (/api/carriers/777)"},
      {"discount over goods worth nothing",
       [](qv::shop::Store& s, long long id) {
         s.SetValue("orders", id, "total_paid_tax_incl", "0");
         s.SetValue("orders", id, "total_discounts_tax_incl", "10");
         s.SetValue("orders", id, "total_shipping_tax_incl", "10");
         s.SetValue("orders", id, "total_shipping_tax_excl", "10");
       },
       500, "", false},
  };
  long long id = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nombre);
    ++id;
    PedidoEnTienda(id, 3);
    shop_->WithStore([&](qv::shop::Store& s) { c.cambiar(s, id); });
    const std::string spool = modulo_.datos->Logs()->SpoolPath();
    const std::string avisos = ReadFile(spool);
    const size_t desde = MainLog().size();
    auto r = Llamar(std::to_string(id));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.estado) << r->body;
    EXPECT_NE(r->body.find(c.error), std::string::npos) << r->body;
    EXPECT_EQ(Pedidos(), "0");
    EXPECT_EQ(Albaranes(), "0");
    EXPECT_EQ(EnlacesDe(id), "0");
    if (!c.registro.empty()) {
      const std::string texto = c.aviso ? "Error al importar el pedido " + std::to_string(id) + c.registro : c.registro;
      EXPECT_EQ(Registros(", 0, Sistema, -, " + texto, desde), 1) << MainLog();
      EXPECT_EQ(ReadFile(spool), c.aviso ? avisos + texto + "\r\n" : avisos);
    }
  }
}

}  // namespace
}  // namespace qv::service::testing
