// Pushed orders whose import fails while their caller waits, over loopback
// HTTP to the service's REST server, with the shop stand-in and the
// company database on the test server behind a proxy the test cuts: each
// caller is answered 500, and every order is imported exactly once as soon
// as the database or the shop can serve it, without being pushed again.
// Serving in the service follows the settings file.
#include <httplib.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/http/tests/TricklingServer.h"
#include "platform/runtime/IniFile.h"
#include <iostream>
#include <set>
#include <vector>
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
  void ArrancarRest(bool deServicio = false) {
    rest_ = std::make_unique<ServidorRest>(
        MetodosServidor{nullptr, [this](const std::string& id) { RecibirPedido(modulo_, id); }});
    OpcionesServidorRest ro;
    // The service's own queue: fresh ids checked against the shop, refused
    // ones fetched from it.
    if (deServicio) ro.opcionesCola = std::make_shared<const OpcionesColaPedidos>(OpcionesColaServicio(modulo_));
    ro.direccion = "127.0.0.1";
    ro.puerto = 0;
    ro.hilos = 4;
    ro.pedidosEnEspera = 2;
    ro.colaPedidos = dir_ + "/Temp/PedidosRecibidos.txt";
    ASSERT_TRUE(rest_->Iniciar(ro));
  }
  // The company database reached through `proxy` (left null, the test
  // skipped, without a test server), orders `desde` to `hasta` in the shop
  // and the REST server up; then the proxy cuts the database off and each
  // order is pushed once, its caller answered 500.
  void PedidosEmpujadosConLaEmpresaCaida(std::unique_ptr<ProxyTcp>& proxy, long long desde, long long hasta) {
    const FirebirdServer fb = TestServer();
    if (!fb.available()) GTEST_SKIP() << "QV_FB_SERVER not set";
    auto p = std::make_unique<ProxyTcp>(fb.host, std::stoi(fb.port));
    PrepararPedidos(true, {{"PrestaShop", "IpEmpresa", "127.0.0.1"},
                           {"PrestaShop", "PuertoEmpresa", std::to_string(p->Puerto())}});
    if (IsSkipped() || HasFatalFailure()) return;
    for (long long id = desde; id <= hasta; ++id) PedidoEnTienda(id, 3);
    ArrancarRest();
    if (HasFatalFailure()) return;
    p->Cortar();
    for (long long id = desde; id <= hasta; ++id) EXPECT_EQ(Empujar(id), 500) << id;
    proxy = std::move(p);
  }
  int Empujar(long long id) {
    httplib::Client cli("127.0.0.1", rest_->Puerto());
    cli.set_read_timeout(120, 0);
    auto r = cli.Get(kRutaPedido + std::to_string(id));
    return r ? r->status : -1;
  }
  void Ajustar(const std::string& clave, const std::string& valor) {
    qv::IniFile ini(dataDir_ + "/Quiventa.ini");
    ini.WriteString("PrestaShop", clave, valor);
  }
  std::unique_ptr<ServidorRest> rest_;
};

// The ERP database out of reach while five orders are pushed one at a
// time, each caller waiting for its import: each is answered 500, with a
// record that names the order and says it is tried again; once the
// database is back the five are in the ERP, each with its note and its
// link row, once.
TEST_F(PushedRetryTest, OrdersPushedWhileTheDatabaseIsDownAreImportedOnceItIsBack) {
  std::unique_ptr<ProxyTcp> proxy;
  PedidosEmpujadosConLaEmpresaCaida(proxy, 201, 205);
  if (!proxy) return;
  for (long long id = 201; id <= 205; ++id)
    EXPECT_EQ(Registros(", 0, Sistema, -, Pedido " + std::to_string(id) +
                        " no importado, se intentará de nuevo en 5 s: No se puede abrir la base de datos de empresa"),
              1)
        << MainLog();
  proxy->Restaurar();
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

// A stop while a pushed order's import is held by a shop that answers a
// byte now and then: the stop ends at once, the import's id stays in the
// file, and the next start imports the order once.
TEST_F(PushedRetryTest, AStopDuringAnImportHeldByATricklingShopEndsAtOnce) {
  PrepararPedidos(false);
  if (IsSkipped()) return;
  PedidoEnTienda(240, 3);
  // A shop that answers a byte every 200 ms, 25 s for a whole reply.
  qv::http::test_support::TricklingServer goteo(125, std::chrono::milliseconds(200));
  Ajustar("URL PrestaShop", goteo.Base());
  ArrancarRest();
  auto empuje = std::async(std::launch::async, [&] { return Empujar(240); });
  ASSERT_TRUE(WaitFor([&] { return goteo.Sent() > 0; }, 30000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto antes = std::chrono::steady_clock::now();
  rest_->Detener();
  const auto parada = std::chrono::steady_clock::now() - antes;
  // About a second; room for a loaded machine, far below the import's own
  // limits (the shop trickles for 25 s).
  EXPECT_LT(parada, std::chrono::seconds(8)) << std::chrono::duration_cast<std::chrono::milliseconds>(parada).count();
  empuje.wait();
  EXPECT_EQ(Pedidos(), "0");
  EXPECT_NE(("\n" + ReadFile(dir_ + "/Temp/PedidosRecibidos.txt")).find("\n240\n"), std::string::npos);
  rest_.reset();
  Ajustar("URL PrestaShop", shop_->BaseUrl());
  ArrancarRest();
  EXPECT_TRUE(WaitFor([&] { return EnlacesDe(240) == "1"; }, 60000)) << MainLog();
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Albaranes(), "1");
}

// An outage of the ERP database with orders pushed: told once when it
// starts (naming the database and the orders waiting) and once when it
// ends (how long, how many then imported), each on one line, and not at
// every try.
TEST_F(PushedRetryTest, AnOutageIsToldOnceWhenItStartsAndOnceWhenItEnds) {
  std::unique_ptr<ProxyTcp> proxy;
  PedidosEmpujadosConLaEmpresaCaida(proxy, 251, 253);
  if (!proxy) return;
  // Tries go on meanwhile (one every wait of the retries).
  std::this_thread::sleep_for(std::chrono::seconds(12));
  proxy->Restaurar();
  EXPECT_TRUE(WaitFor([&] { return Enlaces() == "3"; }, 120000)) << MainLog();
  EXPECT_TRUE(WaitFor([&] { return Registros("vuelve a responder tras") == 1; })) << MainLog();
  EXPECT_EQ(Registros("sin conexión: 3 pedidos recibidos importados desde entonces"), 1) << MainLog();
  EXPECT_EQ(Registros(", 0, Sistema, -, No se puede abrir la base de datos de empresa 127.0.0.1/" +
                      std::to_string(proxy->Puerto()) + ":"),
            1)
      << MainLog();
  EXPECT_EQ(Registros("Error abriendo BD"), 0) << MainLog();
  EXPECT_EQ(Registros("No se puede abrir la base de datos de sistema"), 0) << MainLog();
  const std::string log = MainLog();
  for (size_t i = 0; i + 500 <= log.size(); i += 500)
    EXPECT_EQ(log.substr(i, 500).find_first_of("\r\n"), 498u) << log.substr(i, 500);
}

// 4,999 ids the shop does not know kept before a real order: they are
// checked against the shop many at a time and dropped with a record for
// the lot, and the real order pushed after them is imported at once (one
// shop request per id took about 100 s).
TEST_F(PushedRetryTest, AFloodOfUnknownIdsNeverHoldsARealOrderBack) {
  PrepararPedidos(false);
  if (IsSkipped()) return;
  PedidoEnTienda(500001, 3);
  {
    std::filesystem::create_directories(dir_ + "/Temp");
    std::ofstream f(dir_ + "/Temp/PedidosRecibidos.txt");
    for (int i = 0; i < 4999; ++i) f << std::to_string(600000 + i) + "\n";  // one place left
    ASSERT_TRUE(f.good());
  }
  ArrancarRest(true);
  const auto antes = std::chrono::steady_clock::now();
  EXPECT_EQ(Empujar(500001), 200) << MainLog();
  EXPECT_TRUE(WaitFor([&] { return EnlacesDe(500001) == "1"; }, 60000)) << MainLog();
  std::cout << "real order imported after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - antes).count()
            << " ms\n";
  EXPECT_TRUE(WaitFor([&] { return ReadFile(dir_ + "/Temp/PedidosRecibidos.txt").empty(); }, 60000));
  EXPECT_TRUE(WaitFor([&] { return Registros("pedidos recibidos no importados y no se volverán a intentar: la tienda "
                                             "no los tiene (pedidos 600000, 600001") >= 1; }))
      << MainLog();
  EXPECT_LE(Registros("la tienda no los tiene"), 3) << MainLog();
  // The shop's list names the real orders of a range, lowest first.
  PedidoEnTienda(500003, 3);
  EXPECT_EQ(PedidosDeTiendaEntre(modulo_, 500000, 500010, 10), (std::vector<std::string>{"500001", "500003"}));
  EXPECT_EQ(PedidosEnTienda(modulo_, {"500003", "7", "500001"}), (std::set<std::string>{"500001", "500003"}));
}

// The ERP database down while the service restarts (a STOP and START, or
// the service starting before Firebird): the service starts all the same,
// answers Conectado saying what it waits for, keeps the pushes, and once
// the database answers imports every id kept, each once.
TEST_F(PushedRetryTest, ARestartWhileTheErpIsDownWaitsForItAndImportsEveryIdOnce) {
  const FirebirdServer fb = TestServer();
  if (!fb.available()) GTEST_SKIP() << "QV_FB_SERVER not set";
  ProxyTcp proxy(fb.host, std::stoi(fb.port));
  const int puerto = FreePort();
  PrepararPedidos(true,
                  {{"PrestaShop", "IpEmpresa", "127.0.0.1"},
                   {"PrestaShop", "PuertoEmpresa", std::to_string(proxy.Puerto())},
                   {"PrestaShop", "IpServidor", "127.0.0.1"},
                   {"PrestaShop", "PuertoServidor", std::to_string(proxy.Puerto())},
                   {"DataSnap Server", "HttpPort", std::to_string(puerto)}},
                  false);
  if (IsSkipped()) return;
  for (long long id = 261; id <= 264; ++id) PedidoEnTienda(id, 3);
  {
    // Kept from an outage before the restart.
    std::filesystem::create_directories(dataDir_ + "/Temp");
    std::ofstream f(dataDir_ + "/Temp/PedidosRecibidos.txt");
    f << "261\n262\n";
    ASSERT_TRUE(f.good());
  }
  proxy.Cortar();
  ProgramaServicio programa(erpDir_);
  ASSERT_TRUE(programa.Start());
  const std::string base = "/datasnap/rest/TPrestaShopServerMethods/";
  std::string conectado;
  ASSERT_TRUE(WaitFor(
      [&] {
        auto r = httplib::Client("127.0.0.1", puerto).Get(base + "Conectado");
        if (r) conectado = r->body;
        return static_cast<bool>(r);
      },
      60000))
      << MainLog();
  EXPECT_EQ(programa.Wait(0), -1) << MainLog();  // still running
  EXPECT_NE(conectado.find("{\"result\":[true,\"Sin conexión con la base de datos de"), std::string::npos) << conectado;
  // Pushes during the wait are kept.
  {
    httplib::Client cli("127.0.0.1", puerto);
    cli.set_read_timeout(2, 0);
    cli.Get(base + "RecibirPedido/263");
    cli.Get(base + "RecibirPedido/264");
  }
  EXPECT_TRUE(WaitFor([&] {
    const std::string f = "\n" + ReadFile(dataDir_ + "/Temp/PedidosRecibidos.txt");
    return f.find("\n263\n") != std::string::npos && f.find("\n264\n") != std::string::npos;
  }));
  std::this_thread::sleep_for(std::chrono::seconds(15));
  EXPECT_EQ(Enlaces(), "0");
  proxy.Restaurar();
  EXPECT_TRUE(WaitFor([&] { return Enlaces() == "4"; }, 180000)) << MainLog();
  for (long long id = 261; id <= 264; ++id) EXPECT_EQ(EnlacesDe(id), "1") << id;
  EXPECT_EQ(Pedidos(), "4");
  auto r = httplib::Client("127.0.0.1", puerto).Get(base + "Conectado");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"result\":[true]}");
  EXPECT_EQ(Registros(", 0, Sistema, Servicio, Sin conexión con la base de datos de "), 1) << MainLog();
  EXPECT_EQ(Registros(" de espera: el servicio completa su inicio"), 1) << MainLog();
  EXPECT_EQ(Registros("Error abriendo BD"), 0) << MainLog();
  programa.Signal(SIGTERM);
  EXPECT_EQ(programa.Wait(), 0);
}

}  // namespace
}  // namespace qv::service::testing
