// Pushed orders whose import fails while their caller waits, over loopback
// HTTP to the service's REST server, with the shop stand-in and the
// company database on the test server behind a proxy the test cuts: each
// caller is answered 500, and every order is imported exactly once as soon
// as the database or the shop can serve it, without being pushed again.
// Serving in the service follows the settings file.
#include <httplib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/runtime/IniFile.h"
#include "service/PendingSweep.h"
#include "service/PushedOrder.h"
#include "service/RestServer.h"
#include "service/tests/ExactlyOnceProxy.h"
#include "service/tests/SweepTestSupport.h"

namespace qv::service::testing {
namespace {

const std::string kRutaPedido = "/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/";

class PushedRetryTest : public OrderEnv {
 protected:
  void TearDown() override {
    if (rest_) rest_->Detener();
    rest_.reset();
    OrderEnv::TearDown();
  }
  void ArrancarRest() {
    rest_ = std::make_unique<ServidorRest>(
        MetodosServidor{nullptr, [this](const std::string& id) { RecibirPedido(modulo_, id); }});
    OpcionesServidorRest ro;
    ro.direccion = "127.0.0.1";
    ro.puerto = 0;
    ro.hilos = 4;
    ro.pedidosEnEspera = 2;
    ro.colaPedidos = dir_ + "/Temp/PedidosRecibidos.txt";
    ASSERT_TRUE(rest_->Iniciar(ro));
  }
  int Empujar(long long id) {
    httplib::Client cli("127.0.0.1", rest_->Puerto());
    cli.set_read_timeout(120, 0);
    auto r = cli.Get(kRutaPedido + std::to_string(id));
    return r ? r->status : -1;
  }
  std::unique_ptr<ServidorRest> rest_;
};

// The ERP database out of reach while five orders are pushed one at a
// time, each caller waiting for its import: each is answered 500, with a
// record that names the order and says it is tried again; once the
// database is back the five are in the ERP, each with its note and its
// link row, once.
TEST_F(PushedRetryTest, OrdersPushedWhileTheDatabaseIsDownAreImportedOnceItIsBack) {
  const FirebirdServer fb = TestServer();
  if (!fb.available()) GTEST_SKIP() << "QV_FB_SERVER not set";
  ProxyTcp proxy(fb.host, std::stoi(fb.port));
  PrepararPedidos(true, {{"PrestaShop", "IpEmpresa", "127.0.0.1"},
                         {"PrestaShop", "PuertoEmpresa", std::to_string(proxy.Puerto())}});
  if (IsSkipped()) return;
  for (long long id = 201; id <= 205; ++id) PedidoEnTienda(id, 3);
  ArrancarRest();
  proxy.Cortar();
  for (long long id = 201; id <= 205; ++id) EXPECT_EQ(Empujar(id), 500) << id;
  for (long long id = 201; id <= 205; ++id)
    EXPECT_EQ(Registros(", 0, Sistema, -, Pedido " + std::to_string(id) +
                        " no importado, se intentará de nuevo en 5 s: No se puede abrir la base de datos de empresa"),
              1)
        << MainLog();
  proxy.Restaurar();
  EXPECT_TRUE(WaitFor([&] { return Enlaces() == "5"; }, 120000)) << MainLog();
  for (long long id = 201; id <= 205; ++id) EXPECT_EQ(EnlacesDe(id), "1") << id;
  EXPECT_EQ(Pedidos(), "5");
  EXPECT_EQ(Albaranes(), "5");
  // A push again later changes nothing.
  EXPECT_EQ(Empujar(203), 200);
  EXPECT_EQ(Pedidos(), "5");
}

// The shop answering 500 for the order, then 200: the caller is told the
// failure, and the order is imported by the next try without a push.
TEST_F(PushedRetryTest, AShopThatAnswers500ThenServesHasTheOrderImported) {
  PrepararPedidos(false);
  PedidoEnTienda(210, 3);
  ArrancarRest();
  qv::shop::Fault f;
  f.method = "GET";
  f.pathPrefix = "/api/orders/210";
  f.times = 2;
  f.status = 500;
  f.body = "<html>\r\n<body>Internal Server Error</body>\r\n</html>";
  shop_->AddFault(f);
  EXPECT_EQ(Empujar(210), 500);
  EXPECT_TRUE(WaitFor([&] { return EnlacesDe(210) == "1"; }, 60000)) << MainLog();
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Albaranes(), "1");
  EXPECT_EQ(Registros(", 0, Sistema, -, Pedido 210 no importado, se intentará de nuevo en 5 s: Error al importar el "
                      "pedido 210 (/api/orders/210): "),
            1)
      << MainLog();
}

// The shop's own answer that it has no such order: one record that names
// the order and what to do, and the id is not kept.
TEST_F(PushedRetryTest, AnOrderTheShopDoesNotKnowIsRefusedOnce) {
  PrepararPedidos(false);
  ArrancarRest();
  EXPECT_EQ(Empujar(9999), 500);
  EXPECT_EQ(Registros(", 0, Sistema, -, Pedido 9999 no importado y no se volverá a intentar (la tienda no tiene el "
                      "pedido 9999: compruebe el número del pedido en la tienda): Error al importar el pedido 9999 "
                      "(/api/orders/9999): "),
            1)
      << MainLog();
  // Not kept: the file holds nothing.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(dir_ + "/Temp/PedidosRecibidos.txt").empty(); }));
}

// With "Importar Pedidos Pendientes" on, the sweep after the order fails
// (the shop refuses its listing): the caller is told, the record says the
// order is imported and the sweep failed, and the id is not tried again.
TEST_F(PushedRetryTest, ASweepFailingAfterThePushedOrderLeavesTheOrderDone) {
  PrepararPedidos(false, {{"PrestaShop", "Importar Pedidos Pendientes", "1"}});
  PedidoEnTienda(230, 3);
  ArrancarRest();
  qv::shop::Fault pedido;
  pedido.method = "GET";
  pedido.pathPrefix = "/api/orders/230";  // served as it is
  shop_->AddFault(pedido);
  qv::shop::Fault listado;
  listado.method = "GET";
  listado.pathPrefix = "/api/orders/";
  listado.status = 500;
  shop_->AddFault(listado);
  EXPECT_EQ(Empujar(230), 500);
  EXPECT_EQ(EnlacesDe(230), "1");
  EXPECT_TRUE(WaitFor([&] { return ReadFile(dir_ + "/Temp/PedidosRecibidos.txt").empty(); }));
  EXPECT_EQ(Registros(", 0, Sistema, -, Pedido 230 importado, pero el barrido de los pedidos pendientes que le sigue "
                      "ha fallado: "),
            1)
      << MainLog();
  EXPECT_EQ(Registros("Pedido 230 no importado"), 0) << MainLog();
}

// "Pedidos propiedades dinamicas" 0 in the settings file: an order with a
// line out of stock of an article with dynamic properties is served in
// part by the service, pushed or swept, as the panel serves it.
TEST_F(PushedRetryTest, TheServiceServesAsTheSettingsFileSays) {
  PrepararPedidos(false, {{"PrestaShop", "Pedidos propiedades dinamicas", "0"}, {"PrestaShop", "Pedido minimo", "221"}});
  ExecCompany("UPDATE PROPIEDAD SET VALORESDINAMICOS = 1 WHERE PROPIEDAD_ = 'TALLA'");
  ExecCompany("UPDATE DESG_ALMACEN SET STOCK = 0 WHERE ARTICULO_ = 'CAM001'");
  PedidoEnTienda(220, 3);
  ArrancarRest();
  EXPECT_EQ(Empujar(220), 200) << MainLog();
  EXPECT_EQ(EnlacesDe(220), "1");
  EXPECT_EQ(Albaranes(), "1");
  // The note holds the line that could be served.
  EXPECT_EQ(One("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 10"), "1");
  PedidoEnTienda(221, 3);
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(EnlacesDe(221), "1") << MainLog();
  EXPECT_EQ(Albaranes(), "2");
}

}  // namespace
}  // namespace qv::service::testing
