// The pushed import of one order through RecibirPedido, over loopback HTTP:
// the service's REST server, the shop stand-in and the stand-in company
// database with the link tables. Many calls for one order import it once;
// a shop failure on the way leaves nothing of the order in the ERP.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/LogFiles.h"
#include "platform/db/IBX.h"
#include "platform/runtime/IniFile.h"
#include "service/PushedOrder.h"
#include "service/RestServer.h"
#include "service/ServiceStartup.h"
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
  EXPECT_EQ(One("SELECT REFERENCIA FROM SALIDAALMACEN WHERE TIPO_ = 9"), "XKBKNABJK-12");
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
    EXPECT_NE(MainLog().find(", 0, Sistema, -, Server Error: "), std::string::npos);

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
// accept is left alone without a record; once accepted it is imported.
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
  EXPECT_EQ(MainLog().size(), registros);
  ExecCompany("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '6')");
  r = Llamar("30");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Enlaces(), "1");
}

}  // namespace
}  // namespace qv::service::testing
