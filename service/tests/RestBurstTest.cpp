// The REST server under bursts of pushes, callers that keep their
// connections alive and callers slow to send their requests: the probe
// Conectado is answered all along, every pushed order is imported once,
// whatever the caller does after its answer, and a restart loses none.
#include <httplib.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/LogFiles.h"
#include "service/PushedOrder.h"
#include "service/RestServer.h"
#include "service/ShopOrderImport.h"
#include "service/tests/LoopbackSocket.h"
#include "service/tests/RestTestSupport.h"
#include "service/tests/ServiceTestSupport.h"
#include "service/tests/SweepTestSupport.h"

namespace fs = std::filesystem;

namespace qv::service::testing {
namespace {

using Reloj = std::chrono::steady_clock;

const std::string kRutaMetodos = "/datasnap/rest/TPrestaShopServerMethods/";

OpcionesServidorRest PorDefecto() {
  OpcionesServidorRest o;  // the service's threads and places
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  return o;
}

std::string Peticion(const std::string& ruta) {
  return "GET " + kRutaMetodos + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
}

// Probes Conectado one after another while `seguir` holds; counts those not
// answered true within `ceilingMs` (a generous ceiling: the goal's times
// are the benchmark's).
class Sonda {
 public:
  Sonda(int puerto, int ceilingMs) {
    hilo_ = std::thread([this, puerto, ceilingMs] {
      while (!parar_) {
        httplib::Client cli("127.0.0.1", puerto);
        cli.set_connection_timeout(ceilingMs / 1000, (ceilingMs % 1000) * 1000);
        cli.set_read_timeout(ceilingMs / 1000, (ceilingMs % 1000) * 1000);
        auto r = cli.Get(kRutaMetodos + "Conectado");
        ++sondas_;
        if (!r || r->status != 200 || r->body != "{\"result\":[true]}") ++fallidas_;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~Sonda() { Parar(); }
  void Parar() {
    parar_ = true;
    if (hilo_.joinable()) hilo_.join();
  }
  int Sondas() const { return sondas_; }
  int Fallidas() const { return fallidas_; }

 private:
  std::atomic<bool> parar_{false};
  std::atomic<int> sondas_{0}, fallidas_{0};
  std::thread hilo_;
};

class RestBurstTest : public OrderEnv {
 protected:
  void SetUp() override {
    OrderEnv::SetUp();
    PrepararPedidos(false);
  }
};

// The panel's default settings: no orders timer, no sweep after a push.
// Twenty new orders pushed five times each, all at once, by callers that
// never call again: each ends in the ERP once, with the record of its
// import, and the probe is answered all along.
TEST_F(RestBurstTest, TwentyOrdersPushedFiveTimesEachAtOnceAreEachImportedOnce) {
  constexpr int kPedidos = 20, kVeces = 5;
  const long long primero = 101;
  for (int i = 0; i < kPedidos; ++i) PedidoEnTienda(primero + i, 3);
  ServidorRest srv(MetodosServidor{nullptr, [this](const std::string& id) { RecibirPedido(modulo_, id); }});
  ASSERT_TRUE(srv.Iniciar(PorDefecto()));
  Sonda sonda(srv.Puerto(), 10000);
  std::mutex m;
  std::condition_variable cv;
  bool salida = false;
  std::atomic<int> bien{0}, otras{0};
  std::vector<std::thread> empujes;
  for (int i = 0; i < kPedidos * kVeces; ++i)
    empujes.emplace_back([&, i] {
      {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return salida; });
      }
      httplib::Client cli("127.0.0.1", srv.Puerto());
      cli.set_read_timeout(120, 0);
      auto r = cli.Get(kRutaMetodos + "RecibirPedido/" + std::to_string(primero + i % kPedidos));
      // Served (200) or kept for its import (202): nothing asks it to come again.
      if (r && (r->status == 200 || r->status == 202) && r->get_header_value("Retry-After").empty())
        ++bien;
      else
        ++otras;
    });
  {
    std::lock_guard<std::mutex> l(m);
    salida = true;
  }
  cv.notify_all();
  for (auto& t : empujes) t.join();
  EXPECT_EQ(otras, 0);
  EXPECT_EQ(bien, kPedidos * kVeces);
  EXPECT_TRUE(WaitFor([&] { return Enlaces() == std::to_string(kPedidos); }, 180000)) << Enlaces();
  sonda.Parar();
  EXPECT_EQ(sonda.Fallidas(), 0) << sonda.Sondas();
  srv.Detener();
  for (int i = 0; i < kPedidos; ++i) {
    const std::string id = std::to_string(primero + i);
    EXPECT_EQ(EnlacesDe(primero + i), "1") << id;
    EXPECT_EQ(Registros(", 3, Sistema, -, Pedido " + id + " añadido a la tabla de enlace correctamente. ("), 1) << id;
  }
  EXPECT_EQ(Pedidos(), std::to_string(kPedidos));
  EXPECT_EQ(Albaranes(), std::to_string(kPedidos));
  EXPECT_EQ(Registros(", 0, "), 0) << MainLog();
}

// Callers that keep their connections alive after their answers (pushes
// and probes alike), more of them than the server has threads: the next
// probe is answered at once, and a connection kept alive is still served
// when it asks again.
TEST_F(RestBurstTest, IdleKeptAliveConnectionsNeverKeepTheProbeWaiting) {
  ServidorRest srv(MetodosServidor{nullptr, [](const std::string&) {}});
  ASSERT_TRUE(srv.Iniciar(PorDefecto()));
  // Forty callers ask at once and keep their connections afterwards.
  std::vector<int> conexiones;
  for (int i = 0; i < 40; ++i) {
    const int s = ConectarLoopback(srv.Puerto());
    ASSERT_GE(s, 0);
    conexiones.push_back(s);
    ASSERT_TRUE(EnviarTodo(s, Peticion(i % 2 ? "Conectado" : "RecibirPedido/" + std::to_string(200 + i))));
  }
  // The probe, and each of the forty, is answered well within the 5 seconds
  // that a connection may stay idle (the ceiling).
  httplib::Client cli("127.0.0.1", srv.Puerto());
  cli.set_read_timeout(4, 0);
  auto r = cli.Get(kRutaMetodos + "Conectado");
  EXPECT_TRUE(r && r->body == "{\"result\":[true]}") << "the probe waited for the idle connections";
  const auto inicio = Reloj::now();
  for (size_t i = 0; i < conexiones.size(); ++i) {
    const auto queda = 4000 - std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now() - inicio).count();
    const std::string respuesta = LeerRespuesta(conexiones[i], static_cast<int>(std::max<long long>(queda, 1)));
    // A push may be answered 202, kept for its import, as the imports run one at a time.
    const bool servida = respuesta.rfind("HTTP/1.1 200", 0) == 0 || (i % 2 == 0 && respuesta.rfind("HTTP/1.1 202", 0) == 0);
    EXPECT_TRUE(servida) << i << ": " << respuesta;
  }
  r = cli.Get(kRutaMetodos + "Conectado");
  EXPECT_TRUE(r && r->body == "{\"result\":[true]}") << "the probe waited for the idle connections";
  // Kept alive: the same connection is served again.
  ASSERT_TRUE(EnviarTodo(conexiones.back(), Peticion("Conectado")));
  EXPECT_NE(LeerRespuesta(conexiones.back(), 3000).find("{\"result\":[true]}"), std::string::npos);
  for (int s : conexiones) ::close(s);
  srv.Detener();
}

// Callers that send their request one byte every 2 seconds, 20 or 100 of
// them: the probe and a push are answered meanwhile, a caller that sends
// its request in pieces within the limit is served, and every trickling
// connection is closed by the server after a few seconds.
TEST_F(RestBurstTest, SlowCallersAreCutOffAndNeverTakeTheThreads) {
  for (const int lentos : {20, 100}) {
    SCOPED_TRACE(lentos);
    std::atomic<int> empujados{0};
    ServidorRest srv(MetodosServidor{nullptr, [&](const std::string&) { ++empujados; }});
    ASSERT_TRUE(srv.Iniciar(PorDefecto()));
    const std::string texto = Peticion("Conectado");
    std::vector<int> conexiones;
    for (int i = 0; i < lentos; ++i) {
      const int s = ConectarLoopback(srv.Puerto());
      ASSERT_GE(s, 0);
      conexiones.push_back(s);
    }
    std::atomic<bool> parar{false};
    std::atomic<int> cerradas{0};
    std::atomic<long long> ultimaCerradaMs{0};
    const auto inicio = Reloj::now();
    // One byte every 2 s on each, until the server closes it (20 s at most).
    std::thread goteo([&] {
      std::vector<bool> cerrada(conexiones.size(), false);
      size_t pos = 0;
      while (!parar && cerradas < static_cast<int>(conexiones.size()) && Reloj::now() - inicio < std::chrono::seconds(20)) {
        for (size_t i = 0; i < conexiones.size(); ++i) {
          if (cerrada[i]) continue;
          if (CerradaPorElServidor(conexiones[i]) || !EnviarTodo(conexiones[i], texto.substr(pos % texto.size(), 1))) {
            cerrada[i] = true;
            ++cerradas;
            ultimaCerradaMs = std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now() - inicio).count();
          }
        }
        ++pos;
        for (int k = 0; k < 20 && !parar; ++k) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          for (size_t i = 0; i < conexiones.size(); ++i)
            if (!cerrada[i] && CerradaPorElServidor(conexiones[i])) {
              cerrada[i] = true;
              ++cerradas;
              ultimaCerradaMs =
                  std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now() - inicio).count();
            }
        }
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
      Sonda sonda(srv.Puerto(), 5000);
      // A push, and a caller that sends its request in three pieces.
      httplib::Client cli("127.0.0.1", srv.Puerto());
      cli.set_read_timeout(5, 0);
      auto r = cli.Get(kRutaMetodos + "RecibirPedido/7");
      EXPECT_EQ(r ? r->status : 0, 200);
      const int s = ConectarLoopback(srv.Puerto());
      ASSERT_GE(s, 0);
      for (size_t i = 0; i < texto.size(); i += texto.size() / 3 + 1) {
        EXPECT_TRUE(EnviarTodo(s, texto.substr(i, texto.size() / 3 + 1)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      EXPECT_NE(LeerRespuesta(s, 5000).find("{\"result\":[true]}"), std::string::npos);
      ::close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(3000));
      sonda.Parar();
      EXPECT_GE(sonda.Sondas(), 1);
      EXPECT_EQ(sonda.Fallidas(), 0) << sonda.Sondas();
    }
    EXPECT_EQ(empujados, 1);
    goteo.join();
    EXPECT_EQ(cerradas, lentos) << "trickling connections left open";
    EXPECT_LT(ultimaCerradaMs, 15000);
    for (int s : conexiones) ::close(s);
    srv.Detener();
  }
}

// The ids of the pushes answered before their import are kept in the
// queue's file: a service stopped at that moment (here its file copied
// while an import is held, as a killed service leaves it) imports them at
// its next start without any call, each once, with the record of its
// import; the file is empty afterwards.
TEST_F(RestBurstTest, PushedOrdersKeptOverARestartAreImportedOnce) {
  const long long primero = 131;
  for (int i = 0; i < 3; ++i) PedidoEnTienda(primero + i, 3);
  const std::string archivo = modulo_.datos->CarpetaTemp() + "/PedidosRecibidos.txt";
  std::mutex m;
  std::condition_variable cv;
  bool soltar = false;
  std::atomic<int> dentro{0};
  OpcionesServidorRest o = PorDefecto();
  o.hilos = 4;
  o.pedidosEnEspera = 1;
  o.colaPedidos = archivo;
  std::string guardado;
  {
    ServidorRest antes(MetodosServidor{nullptr, [&](const std::string&) {
                                         ++dentro;
                                         std::unique_lock<std::mutex> l(m);
                                         cv.wait(l, [&] { return soltar; });
                                       }});
    ASSERT_TRUE(antes.Iniciar(o));
    std::thread primera([&] {
      httplib::Client cli("127.0.0.1", antes.Puerto());
      cli.set_read_timeout(30, 0);
      cli.Get(kRutaMetodos + "RecibirPedido/" + std::to_string(primero));
    });
    EXPECT_TRUE(WaitFor([&] { return dentro == 1; }));
    for (const long long id : {primero + 1, primero + 2, primero + 1, primero}) {
      httplib::Client cli("127.0.0.1", antes.Puerto());
      cli.set_read_timeout(5, 0);
      auto r = cli.Get(kRutaMetodos + "RecibirPedido/" + std::to_string(id));
      EXPECT_EQ(r ? r->status : 0, 202) << id;
    }
    guardado = ReadFile(archivo);
    {
      std::lock_guard<std::mutex> l(m);
      soltar = true;
    }
    cv.notify_all();
    primera.join();
    antes.Detener();
  }
  EXPECT_EQ(guardado, std::to_string(primero) + "\n" + std::to_string(primero + 1) + "\n" +
                          std::to_string(primero + 2) + "\n");
  EXPECT_EQ(Enlaces(), "0");
  {
    std::ofstream(archivo, std::ios::binary | std::ios::trunc) << guardado;
  }
  ServidorRest despues(MetodosServidor{nullptr, [this](const std::string& id) { RecibirPedido(modulo_, id); }});
  ASSERT_TRUE(despues.Iniciar(o));
  EXPECT_TRUE(WaitFor([&] { return Enlaces() == "3"; }, 120000)) << MainLog();
  EXPECT_TRUE(WaitFor([&] { return ReadFile(archivo).empty(); }));
  despues.Detener();
  for (int i = 0; i < 3; ++i) {
    const std::string id = std::to_string(primero + i);
    EXPECT_EQ(EnlacesDe(primero + i), "1") << id;
    EXPECT_EQ(Registros(", 3, Sistema, -, Pedido " + id + " añadido a la tabla de enlace correctamente. ("), 1) << id;
  }
  EXPECT_EQ(Pedidos(), "3");
  EXPECT_EQ(Albaranes(), "3");
  EXPECT_EQ(Registros(", 0, "), 0) << MainLog();
}

// The service program killed while its pushes wait for their imports (the
// first held by the shop), with the panel's default settings, so that no
// timer or sweep would import them: at its next start it imports every one
// of them without any call, each once.
// A push answered at once whose import then fails (the shop answers 500
// once) is tried again by the service, with the record of the failure,
// and imported once; no call comes again.
TEST_F(RestBurstTest, AKeptPushWhoseImportFailsIsTriedAgain) {
  PedidoEnTienda(151, 3);
  PedidoEnTienda(152, 3);
  ServidorRest srv(MetodosServidor{nullptr, [this](const std::string& id) { RecibirPedido(modulo_, id); }});
  OpcionesServidorRest o = PorDefecto();
  o.hilos = 3;
  o.pedidosEnEspera = 1;
  ASSERT_TRUE(srv.Iniciar(o));
  qv::shop::Fault f;
  f.method = "GET";
  f.pathPrefix = "/api/orders/152";
  f.status = 500;
  f.body = "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>";
  shop_->AddFault(f);
  std::unique_lock<std::mutex> importaciones(CerrojoImportacionPedidos());
  std::thread primera([&] {
    httplib::Client cli("127.0.0.1", srv.Puerto());
    cli.set_read_timeout(60, 0);
    auto r = cli.Get(kRutaMetodos + "RecibirPedido/151");
    EXPECT_EQ(r ? r->status : 0, 200);
  });
  EXPECT_TRUE(WaitFor([&] { return srv.PedidosEsperando() == 1; }));
  {
    httplib::Client cli("127.0.0.1", srv.Puerto());
    cli.set_read_timeout(5, 0);
    auto r = cli.Get(kRutaMetodos + "RecibirPedido/152");
    EXPECT_EQ(r ? r->status : 0, 202);
  }
  importaciones.unlock();
  primera.join();
  EXPECT_TRUE(WaitFor([&] { return EnlacesDe(152) == "1"; }, 60000)) << MainLog();
  srv.Detener();
  EXPECT_EQ(EnlacesDe(151), "1");
  EXPECT_EQ(Pedidos(), "2");
  EXPECT_EQ(Registros(", 0, Sistema, -, Pedido 152 no importado, se intentará de nuevo en 5 s: Error al importar el pedido 152 (/api/orders/152): "), 1)
      << MainLog();
  EXPECT_EQ(Registros(", 3, Sistema, -, Pedido 152 añadido a la tabla de enlace correctamente. ("), 1);
}

class RestProgramTest : public OrderEnv {};

TEST_F(RestProgramTest, TheProgramKilledWithPushesWaitingImportsThemAtItsNextStart) {
  const int puerto = FreePort();
  PrepararPedidos(true, AjustesDelPanelEnPuerto(puerto), false);
  if (IsSkipped()) return;
  const long long primero = 141;
  for (int i = 0; i < 3; ++i) PedidoEnTienda(primero + i, 3);
  qv::shop::Fault f;
  f.method = "GET";
  f.pathPrefix = "/api/orders/" + std::to_string(primero);
  f.delayMs = 10000;
  shop_->AddFault(f);
  shop_->ResetCounts();

  ProgramaServicio programa(erpDir_);
  const std::string iniciado = "Módulo PrestaShop se ha iniciado en el puerto " + std::to_string(puerto);
  ASSERT_TRUE(programa.Start());
  ASSERT_TRUE(WaitFor([&] { return MainLog().find(iniciado) != std::string::npos; }, 60000)) << MainLog();
  std::vector<std::thread> llamadas;
  const auto empujar = [&](long long id) {
    llamadas.emplace_back([&, id] {
      httplib::Client cli("127.0.0.1", puerto);
      cli.set_read_timeout(30, 0);
      cli.Get(kRutaMetodos + "RecibirPedido/" + std::to_string(id));
    });
  };
  empujar(primero);
  ASSERT_TRUE(WaitFor([&] { return shop_->Count("GET", "orders") >= 1; }, 60000)) << MainLog();
  empujar(primero + 1);
  empujar(primero + 2);
  // Killed once the three are kept (5 s at most), the first import still
  // held by the shop.
  const std::string archivo = dataDir_ + "/Temp/PedidosRecibidos.txt";
  const auto guardados = [&] {
    const std::string guardado = ReadFile(archivo);
    for (int i = 0; i < 3; ++i)
      if (guardado.find(std::to_string(primero + i) + "\n") == std::string::npos) return false;
    return true;
  };
  EXPECT_TRUE(WaitFor(guardados, 5000)) << ReadFile(archivo);
  programa.Signal(SIGKILL);
  EXPECT_EQ(programa.Wait(), 128 + SIGKILL);
  for (auto& t : llamadas) t.join();
  shop_->ClearFaults();
  EXPECT_EQ(Enlaces(), "0");

  ASSERT_TRUE(programa.Start());
  EXPECT_TRUE(WaitFor([&] { return Enlaces() == "3"; }, 60000)) << MainLog();
  programa.Signal(SIGTERM);
  EXPECT_EQ(programa.Wait(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(EnlacesDe(primero + i), "1") << primero + i;
  EXPECT_EQ(Pedidos(), "3");
  EXPECT_EQ(Albaranes(), "3");
  EXPECT_EQ(ReadFile(archivo), "");
}

}  // namespace
}  // namespace qv::service::testing
