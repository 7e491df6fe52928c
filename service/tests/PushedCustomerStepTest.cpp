// What the failure of a pushed order's customer step says: the order and
// what failed, the shop request the step was making (the customer, its
// addresses or a country) or the ERP database, never the first request of
// the step for all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/IniFile.h"
#include "service/PushedOrder.h"
#include "service/tests/ServiceTestSupport.h"
#include "service/tests/SweepTestSupport.h"
#include "standins/shop/ShopServer.h"

namespace qv::service::testing {
namespace {

class PushedCustomerStepTest : public OrderEnv {
 protected:
  void SetUp() override {
    OrderEnv::SetUp();
    PrepararPedidos(false);
  }
  // The failure of the pushed import of the order, as the REST server
  // records it after "Server Error: "; empty when it went through.
  std::string Fallo(long long id) {
    try {
      RecibirPedido(modulo_, std::to_string(id));
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(PushedCustomerStepTest, AFailureNamesTheRequestThatFailedOrTheErpDatabase) {
  struct Caso {
    const char* nombre;
    const char* ruta;  // the request that fails (a prefix of its path)
    bool baseDeDatos;  // the ERP database fails while that request is on its way
    std::string nombrado;  // what the record names, after the order
  };
  const std::vector<Caso> casos = {
      {"the customer", "/api/customers/", false, "/api/customers/"},
      {"the customer's addresses", "/api/addresses/", false, "/api/addresses/?display=full&filter[id_customer]="},
      {"a country of the customer's addresses", "/api/countries/6", false, "/api/countries/6"},
      {"the ERP database", "/api/addresses/", true, "base de datos de Ordalis ERP"},
  };
  long long id = 70;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ++id;
    long long cliente = ClienteTienda();
    if (cliente == 3) cliente = ClienteTienda();  // 3 is linked already
    PedidoEnTienda(id, cliente);
    const std::string clientes = Clientes();
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = c.ruta;
    f.times = 1;
    if (c.baseDeDatos) {
      // The import's own connection to the company database is lost (the
      // newest one: the call opens it for itself).
      f.hold = [this] {
        ExecCompany(
            "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = (SELECT MAX(MON$ATTACHMENT_ID) FROM "
            "MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0)");
      };
    } else {
      f.status = 500;
      f.body = "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>";
    }
    shop_->AddFault(f);
    std::string nombrado = c.nombrado;
    if (nombrado.back() == '/' || nombrado.back() == '=') nombrado += std::to_string(cliente);
    const std::string fallo = Fallo(id);
    EXPECT_EQ(fallo.rfind("Error al importar el pedido " + std::to_string(id) + " (" + nombrado + "): ", 0), 0u)
        << fallo;
    if (std::string(c.ruta) != "/api/customers/") {
      EXPECT_EQ(fallo.find("/api/customers/"), std::string::npos) << fallo;
    }
    EXPECT_EQ(Clientes(), clientes);
    EXPECT_EQ(EnlacesDe(id), "0");
    shop_->ClearFaults();
    // The next call imports it.
    EXPECT_EQ(Fallo(id), "");
    EXPECT_EQ(EnlacesDe(id), "1") << MainLog();
  }
}

// With the key in the URL too ("Url webservice" 1), the request named
// carries no key.
TEST_F(PushedCustomerStepTest, TheRequestNamedCarriesNoKey) {
  qv::IniFile(dataDir_ + "/Quiventa.ini").WriteString("PrestaShop", "Url webservice", "1");
  modulo_.datos->RecargarIni();
  long long cliente = ClienteTienda();
  if (cliente == 3) cliente = ClienteTienda();
  PedidoEnTienda(90, cliente);
  qv::shop::Fault f;
  f.method = "GET";
  f.pathPrefix = "/api/addresses/";
  f.times = 1;
  f.status = 500;
  f.body = "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>";
  shop_->AddFault(f);
  const std::string fallo = Fallo(90);
  EXPECT_EQ(fallo.rfind("Error al importar el pedido 90 (/api/addresses/?display=full&filter[id_customer]=" +
                            std::to_string(cliente) + "): ",
                        0),
            0u)
      << fallo;
  EXPECT_EQ(fallo.find(kOrderShopKey), std::string::npos) << fallo;
  EXPECT_EQ(fallo.find("ws_key"), std::string::npos) << fallo;
}

}  // namespace
}  // namespace qv::service::testing
