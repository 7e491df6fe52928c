// What the failure of a pushed order's customer step says: the order and
// what failed, the shop request the step was making (the customer, its
// addresses or a country) or the ERP database, never the first request of
// the step for all of them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/db/IBX.h"

#include "platform/runtime/IniFile.h"
#include "service/PushedOrder.h"
#include "service/tests/ServiceTestSupport.h"
#include "service/tests/ClientesOcupados.h"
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
  // The queue of pushed orders as the REST server keeps it, with short
  // waits between the tries of an order that failed.
  std::unique_ptr<ColaPedidosRecibidos> Cola() {
    ColaPedidosRecibidos::Opciones o;
    o.archivo = dir_ + "/PedidosRecibidos.txt";
    o.primeraEspera = std::chrono::milliseconds(200);
    o.esperaMaxima = std::chrono::milliseconds(400);
    auto cola = std::make_unique<ColaPedidosRecibidos>(o, [this](const std::string& id) { RecibirPedido(modulo_, id); });
    cola->Iniciar();
    return cola;
  }
  // Every customer code from 1 to 9999 taken.
  void CodigosDeClienteOcupados() {
    ExecCompany(kOcuparCodigosDeCliente);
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

// A customer that cannot be saved for a cause that passes (here another
// connection holds a row its insert writes, as a lock conflict does; a lost
// connection is another such cause): the failure reaches the queue, which
// keeps the order's id and tries it again, and the order is imported, with
// its customer once, as soon as the other connection lets go. Nothing of the
// customer stays meanwhile, and the order is not refused.
TEST_F(PushedCustomerStepTest, ACustomerNotSavedForACauseThatPassesKeepsTheOrder) {
  long long cliente = ClienteTienda();
  if (cliente == 3) cliente = ClienteTienda();  // 3 is linked already
  PedidoEnTienda(80, cliente);
  const std::string clientes = Clientes();
  ClientesRetenidos retenidos(*this);
  auto cola = Cola();
  const auto turno = cola->Agregar("80", true);
  EXPECT_THROW(cola->Esperar(turno), EPedidoRegistrado);
  EXPECT_EQ(cola->Pendientes(), 1u);
  EXPECT_EQ(Registros(", 0, Sistema, -, Pedido 80 no importado, se intentará de nuevo en 1 s: Error al importar el "
                      "pedido 80 (base de datos de Ordalis ERP): "),
            1)
      << MainLog();
  EXPECT_EQ(Clientes(), clientes);
  EXPECT_EQ(EnlacesDe(80), "0");
  retenidos.Soltar();
  EXPECT_TRUE(WaitFor([&] { return EnlacesDe(80) == "1"; }, 60000)) << MainLog();
  EXPECT_EQ(std::stoi(Clientes()), std::stoi(clientes) + 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(cliente)), "1");
  EXPECT_TRUE(WaitFor([&] { return cola->Pendientes() == 0; }));
  cola->Detener();
  EXPECT_EQ(Registros("el cliente no se ha importado correctamente"), 0) << MainLog();
  EXPECT_EQ(Registros("Error al importar el cliente"), 0) << MainLog();
}

// A refusal that waiting will not change (no customer code from 1 to 9999
// is free): the order is refused with one record that names the order and
// its shop customer, says why and what the user does; its id is not kept
// and nothing of it is written.
TEST_F(PushedCustomerStepTest, ACustomerThatCannotBeSavedForALastingCauseRefusesTheOrderOnce) {
  long long cliente = ClienteTienda();
  if (cliente == 3) cliente = ClienteTienda();
  PedidoEnTienda(81, cliente);
  CodigosDeClienteOcupados();
  const std::string clientes = Clientes();
  auto cola = Cola();
  const auto turno = cola->Agregar("81", true);
  EXPECT_NO_THROW(cola->Esperar(turno));
  EXPECT_TRUE(WaitFor([&] { return cola->Pendientes() == 0; }));
  cola->Detener();
  EXPECT_EQ(Registros(", 0, Sistema, -, Error al importar pedido, el cliente no se ha importado correctamente (pedido "
                      "81, cliente " + std::to_string(cliente) +
                      " de la tienda): No hay ningún código de cliente libre en el rango 1-9999. Recíbalo desde los "
                      "pedidos pendientes del panel cuando se resuelva."),
            1)
      << MainLog();
  EXPECT_EQ(Registros("no se ha importado correctamente"), 1) << MainLog();
  EXPECT_EQ(Registros("Pedido 81 no importado"), 0) << MainLog();
  EXPECT_EQ(Clientes(), clientes);
  EXPECT_EQ(EnlacesDe(81), "0");
  EXPECT_EQ(ReadFile(dir_ + "/PedidosRecibidos.txt"), "");
}

}  // namespace
}  // namespace qv::service::testing
