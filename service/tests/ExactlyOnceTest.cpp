// Every shop order reaches the ERP exactly once: concurrent pushes of one
// order while the sweep runs, the company database taken away in the middle
// of an import, the shop failing for one order of a sweep, and the service
// program killed in the middle of a sweep. Nothing half-written stays, and
// the order is imported once later.
#include <httplib.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/runtime/IniFile.h"
#include "service/PendingSweep.h"
#include "service/PushedOrder.h"
#include "service/tests/ExactlyOnceProxy.h"
#include "service/tests/SweepTestSupport.h"

namespace qv::service::testing {
namespace {

const std::string kBase = "/datasnap/rest/TPrestaShopServerMethods/";

class ExactlyOnceTest : public OrderEnv {
 protected:
  // Sweeps until the order is linked (a sweep that finds the database
  // still busy with a dead connection's rows fails and is tried again).
  bool BarrerHasta(long long id) {
    return WaitFor(
        [&] {
          try {
            RecibirPedidosPendientes(modulo_);
          } catch (const std::exception&) {
          }
          return EnlacesDe(id) == "1";
        },
        30000);
  }
  std::string ClientesEnlazados(long long cliente) {
    return One("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(cliente));
  }
  // The fault that holds or fails the request for one delivery address:
  // it comes after the customer of a new shop customer was written.
  void FalloDireccion(long long direccion, int status, bool drop, int delayMs) {
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = "/api/addresses/" + std::to_string(direccion);
    f.times = 1;
    f.status = status;
    f.drop = drop;
    f.delayMs = delayMs;
    if (status != 0) f.body = "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>";
    shop_->AddFault(f);
  }
};

TEST_F(ExactlyOnceTest, SixteenPushesOfOneOrderWhileTheSweepRuns) {
  PrepararPedidos(false);
  const long long cliente = ClienteTienda();
  PedidoEnTienda(12, cliente);
  PedidoEnTienda(13, 3);
  const std::string clientes = Clientes();

  std::atomic<bool> fin{false};
  std::atomic<int> barridos{0}, fallosBarrido{0};
  std::thread barrido([&] {
    while (!fin) {
      try {
        RecibirPedidosPendientes(modulo_);
      } catch (const std::exception&) {
        ++fallosBarrido;
      }
      ++barridos;
    }
  });
  std::atomic<int> fallos{0};
  std::vector<std::thread> llamadas;
  for (int i = 0; i < 16; ++i)
    llamadas.emplace_back([&] {
      try {
        RecibirPedido(modulo_, "12");
      } catch (const std::exception&) {
        ++fallos;
      }
    });
  for (auto& t : llamadas) t.join();
  const int vistos = barridos;
  ASSERT_TRUE(WaitFor([&] { return barridos > vistos + 1; }, 60000));
  fin = true;
  barrido.join();

  EXPECT_EQ(fallos, 0) << MainLog();
  EXPECT_EQ(fallosBarrido, 0) << MainLog();
  EXPECT_EQ(EnlacesDe(12), "1");
  EXPECT_EQ(EnlacesDe(13), "1");
  EXPECT_EQ(Pedidos(), "2");
  EXPECT_EQ(Albaranes(), "2");
  EXPECT_EQ(Enlaces(), "2");
  EXPECT_EQ(Clientes(), std::to_string(std::stoi(clientes) + 1));
  EXPECT_EQ(ClientesEnlazados(cliente), "1");
  EXPECT_EQ(Registros(", 0, "), 0) << MainLog();
}

// The company database reached through a proxy that cuts every connection
// while an import waits for the shop, after its new customer was written.
TEST_F(ExactlyOnceTest, TheDatabaseGoingAwayInTheMiddleLeavesNoHalfOrder) {
  const FirebirdServer fb = TestServer();
  if (!fb.available()) GTEST_SKIP() << "QV_FB_SERVER not set";
  ProxyTcp proxy(fb.host, std::stoi(fb.port));
  PrepararPedidos(true, {{"PrestaShop", "IpEmpresa", "127.0.0.1"},
                         {"PrestaShop", "PuertoEmpresa", std::to_string(proxy.Puerto())}});
  if (IsSkipped()) return;
  const long long cliente = ClienteTienda();
  long long direccion = 0;
  PedidoEnTienda(120, cliente, "2", &direccion);
  const std::string clientes = Clientes();
  FalloDireccion(direccion, 0, false, 1500);
  shop_->ResetCounts();
  const int conexiones = proxy.Aceptadas();

  std::thread barrido([&] {
    try {
      RecibirPedidosPendientes(modulo_);
    } catch (const std::exception&) {
    }
  });
  // The customer's addresses were read, the delivery address is on its way.
  ASSERT_TRUE(WaitFor([&] { return shop_->Count("GET", "addresses") >= 2; }, 60000));
  proxy.Cortar();
  barrido.join();
  EXPECT_GT(proxy.Aceptadas(), conexiones);  // the sweep's own connection went through it

  EXPECT_EQ(Pedidos(), "0");
  EXPECT_EQ(Albaranes(), "0");
  EXPECT_EQ(Enlaces(), "0");
  EXPECT_EQ(Clientes(), clientes);
  EXPECT_EQ(ClientesEnlazados(cliente), "0");
  EXPECT_GE(Registros(", 0, RecibirPedidosPendientes, -, "), 1) << MainLog();

  // While it is away a sweep fails before any order.
  EXPECT_THROW(RecibirPedidosPendientes(modulo_), std::exception);

  proxy.Restaurar();
  ASSERT_TRUE(BarrerHasta(120)) << MainLog();
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Albaranes(), "1");
  EXPECT_EQ(Enlaces(), "1");
  EXPECT_EQ(Clientes(), std::to_string(std::stoi(clientes) + 1));
  EXPECT_EQ(ClientesEnlazados(cliente), "1");
}

// The shop failing for the middle one of three orders (an error status, a
// dropped connection, no reply within "Timeout"): the other two are
// imported, that one at the next sweep, and each exactly once.
TEST_F(ExactlyOnceTest, AShopFailureForOneOrderLetsTheOthersImport) {
  PrepararPedidos(false, {{"PrestaShop", "Timeout", "1"}});
  struct Case {
    std::string nombre;
    int status;
    bool drop;
    int delayMs;
  };
  const std::vector<Case> cases = {
      {"error status", 500, false, 0},
      {"dropped connection", 0, true, 0},
      {"time-out", 0, false, 3000},
  };
  long long base = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nombre);
    long long direccion = 0;
    PedidoEnTienda(base, 3);
    PedidoEnTienda(base + 1, 3, "2", &direccion);
    PedidoEnTienda(base + 2, 3);
    const int pedidos = std::stoi(Pedidos()), albaranes = std::stoi(Albaranes());
    const int fallos = Registros(", 0, RecibirPedidosPendientes, -, ");
    FalloDireccion(direccion, c.status, c.drop, c.delayMs);

    RecibirPedidosPendientes(modulo_);
    EXPECT_EQ(EnlacesDe(base), "1");
    EXPECT_EQ(EnlacesDe(base + 1), "0");
    EXPECT_EQ(EnlacesDe(base + 2), "1");
    EXPECT_EQ(std::stoi(Pedidos()), pedidos + 2);
    EXPECT_EQ(Registros(", 0, RecibirPedidosPendientes, -, "), fallos + 1) << MainLog();

    RecibirPedidosPendientes(modulo_);
    RecibirPedidosPendientes(modulo_);
    for (long long id = base; id < base + 3; ++id) EXPECT_EQ(EnlacesDe(id), "1") << id;
    EXPECT_EQ(std::stoi(Pedidos()), pedidos + 3);
    EXPECT_EQ(std::stoi(Albaranes()), albaranes + 3);
    EXPECT_EQ(Registros(", 0, RecibirPedidosPendientes, -, "), fallos + 1);
    base += 10;
  }
}

// The program killed with SIGKILL while its sweep (run by a pushed call)
// waits for the shop in the middle of an order: after a restart the sweep
// imports what was left, and nothing twice.
TEST_F(ExactlyOnceTest, TheProgramKilledInTheMiddleOfASweepLosesNothing) {
  const int puerto = FreePort();
  PrepararPedidos(true,
                  {{"DataSnap Server", "HttpPort", std::to_string(puerto)},
                   {"PrestaShop", "Importar Pedidos Pendientes", "1"}},
                  false);
  if (IsSkipped()) return;
  PedidoEnTienda(120, 3);
  const long long cliente = ClienteTienda();
  long long direccion = 0;
  PedidoEnTienda(121, cliente, "2", &direccion);
  PedidoEnTienda(122, 3);
  const std::string clientes = Clientes();
  FalloDireccion(direccion, 0, false, 8000);
  shop_->ResetCounts();

  ProgramaServicio programa(erpDir_);
  const std::string iniciado = "Módulo PrestaShop se ha iniciado en el puerto " + std::to_string(puerto);
  ASSERT_TRUE(programa.Start());
  ASSERT_TRUE(WaitFor([&] { return MainLog().find(iniciado) != std::string::npos; }, 60000)) << MainLog();
  auto empujar = [&] {
    httplib::Client cli("127.0.0.1", puerto);
    cli.set_read_timeout(60, 0);
    return cli.Get(kBase + "RecibirPedido/120");
  };
  std::thread llamada([&] { empujar(); });
  // 120's delivery address, then 121's customer addresses and its delivery
  // address, held by the shop.
  ASSERT_TRUE(WaitFor([&] { return shop_->Count("GET", "addresses") >= 3; }, 60000)) << MainLog();
  programa.Signal(SIGKILL);
  EXPECT_EQ(programa.Wait(), 128 + SIGKILL);
  llamada.join();
  shop_->ClearFaults();

  EXPECT_EQ(EnlacesDe(120), "1");
  EXPECT_EQ(EnlacesDe(121), "0");
  EXPECT_EQ(EnlacesDe(122), "0");
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Clientes(), clientes);
  EXPECT_EQ(ClientesEnlazados(cliente), "0");

  const size_t antes = MainLog().size();
  ASSERT_TRUE(programa.Start());
  ASSERT_TRUE(WaitFor([&] { return MainLog().find(iniciado, antes) != std::string::npos; }, 60000)) << MainLog();
  ASSERT_TRUE(WaitFor(
      [&] {
        empujar();
        return EnlacesDe(121) == "1" && EnlacesDe(122) == "1";
      },
      30000))
      << MainLog();
  auto r = empujar();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  programa.Signal(SIGTERM);
  EXPECT_EQ(programa.Wait(), 0);

  for (long long id = 120; id <= 122; ++id) EXPECT_EQ(EnlacesDe(id), "1") << id;
  EXPECT_EQ(Pedidos(), "3");
  EXPECT_EQ(Albaranes(), "3");
  EXPECT_EQ(Enlaces(), "3");
  EXPECT_EQ(Clientes(), std::to_string(std::stoi(clientes) + 1));
  EXPECT_EQ(ClientesEnlazados(cliente), "1");
}

}  // namespace
}  // namespace qv::service::testing
