#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <thread>
#include <vector>

#include "core/LogFiles.h"
#include "service/RestRoutes.h"
#include "service/RestServer.h"
#include "service/tests/LoopbackSocket.h"
#include "service/tests/RestTestSupport.h"
#include "service/tests/ServiceTestSupport.h"

using namespace qv::service;
using qv::service::testing::ReadFile;

TEST(RestRoutes, PathsAndArguments) {
  struct Case {
    std::string path;
    bool ok;
    MetodoRemoto metodo;
    std::string argumento;
  };
  const std::vector<Case> cases = {
      {"/datasnap/rest/TPrestaShopServerMethods/Conectado", true, MetodoRemoto::Conectado, ""},
      {"/datasnap/rest/TPrestaShopServermethods/conectado", true, MetodoRemoto::Conectado, ""},
      {"/DATASNAP/REST/tprestashopservermethods/CONECTADO/", true, MetodoRemoto::Conectado, ""},
      {"/datasnap/rest/TPrestaShopServerMethods/update", true, MetodoRemoto::Update, ""},
      {"/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/12", true, MetodoRemoto::RecibirPedido, "12"},
      {"/datasnap/rest/TPrestaShopServerMethods/recibirpedido/12?x=1", true, MetodoRemoto::RecibirPedido, "12"},
      {"/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/%31%32", true, MetodoRemoto::RecibirPedido, "12"},
      {"/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/..%2Fx", true, MetodoRemoto::RecibirPedido, "../x"},
      {"/datasnap/rest/TPrestaShopServerMethods/RecibirPedido", true, MetodoRemoto::RecibirPedido, ""},
      {"/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/1/2", false, MetodoRemoto::Conectado, ""},
      {"/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/%4", false, MetodoRemoto::Conectado, ""},
      {"/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/%zz", false, MetodoRemoto::Conectado, ""},
      {"/datasnap/rest/TPrestaShopServerMethods/Conectado/1", false, MetodoRemoto::Conectado, ""},
      {"/datasnap/rest/TOtherMethods/Conectado", false, MetodoRemoto::Conectado, ""},
      {"/datasnap/rest/TPrestaShopServerMethods/Borrar", false, MetodoRemoto::Conectado, ""},
      {"/rest/TPrestaShopServerMethods/Conectado", false, MetodoRemoto::Conectado, ""},
      {"datasnap/rest/TPrestaShopServerMethods/Conectado", false, MetodoRemoto::Conectado, ""},
      {"", false, MetodoRemoto::Conectado, ""},
      {"/", false, MetodoRemoto::Conectado, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = ParsearRuta(c.path);
    ASSERT_EQ(r.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(r->metodo, c.metodo);
    EXPECT_EQ(r->argumento, c.argumento);
  }
}

TEST(RestRoutes, OrderIdsAndAddresses) {
  for (const char* ok : {"1", "12", "0012", "2147483647"}) EXPECT_TRUE(IdPedidoValido(ok)) << ok;
  // Above 2147483647 as every other bad id: PS_PEDIDO holds 32-bit ids.
  for (const char* bad : {"", "0", "000", "12345678901", "2147483648", "9999999999", "-1", "+1", "1.0", "1 ",
                          "12abc", "../1", "1;DROP", "１"})
    EXPECT_FALSE(IdPedidoValido(bad)) << bad;
  for (const char* lo : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"}) EXPECT_TRUE(EsDireccionLoopback(lo)) << lo;
  for (const char* no : {"10.0.0.1", "::ffff:10.0.0.1", "128.0.0.1", "fe80::1", "", "127.evil"})
    EXPECT_FALSE(EsDireccionLoopback(no)) << no;
  EXPECT_EQ(RespuestaBooleana(true), "{\"result\":[true]}");
  EXPECT_EQ(RespuestaConectado(""), "{\"result\":[true]}");
  EXPECT_EQ(RespuestaConectado("Sin \"BD\""), "{\"result\":[true,\"Sin \\\"BD\\\"\"]}");
  EXPECT_EQ(RespuestaVacia(), "{\"result\":[]}");
  EXPECT_EQ(RespuestaError("Fallo \"x\""), "{\"error\":\"Fallo \\\"x\\\"\"}");
}

namespace {

class RestServerTest : public qv::service::testing::RestLogTest {};

const std::string kBase = "/datasnap/rest/TPrestaShopServerMethods/";

// A server on a free loopback port with `hilos` threads, of which pushed
// imports may hold `plazas`.
OpcionesServidorRest Local(int hilos, int plazas) {
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  o.hilos = hilos;
  o.pedidosEnEspera = plazas;
  return o;
}

}  // namespace

TEST_F(RestServerTest, MethodsAnswerInDataSnapForm) {
  std::atomic<int> updates{0};
  std::vector<std::string> pedidos;
  std::mutex m;
  bool fallarUpdate = false;
  ServidorRest srv({[&] {
                      ++updates;
                      return fallarUpdate ? std::string("Ha habido un problema: script V_1_06_01_000") : std::string();
                    },
                    [&](const std::string& id) {
                      std::lock_guard<std::mutex> l(m);
                      pedidos.push_back(id);
                      if (id == "13") throw std::runtime_error("Error 404 obteniendo el pedido 13");
                    }});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  ASSERT_TRUE(srv.Iniciar(o));
  httplib::Client cli("127.0.0.1", srv.Puerto());
  auto r = cli.Get("/datasnap/rest/TPrestaShopServermethods/conectado");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "{\"result\":[true]}");

  r = cli.Get(kBase + "update");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"result\":[]}");
  EXPECT_EQ(updates, 1);
  fallarUpdate = true;
  r = cli.Get(kBase + "update");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, "{\"error\":\"Ha habido un problema: script V_1_06_01_000\"}");

  r = cli.Get(kBase + "RecibirPedido/12");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"result\":[]}");
  r = cli.Post(kBase + "RecibirPedido/13", "", "text/plain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_NE(r->body.find("Error 404 obteniendo el pedido 13"), std::string::npos);
  // The queue's record names the order and says it is tried again; the
  // server writes no second one.
  EXPECT_NE(MainLog().find(", 0, Sistema, -, Pedido 13 no importado, se intentará de nuevo en 5 s: Error 404 obteniendo el pedido 13"),
            std::string::npos)
      << MainLog();
  EXPECT_EQ(MainLog().find("Server Error: Error 404 obteniendo el pedido 13"), std::string::npos) << MainLog();

  r = cli.Get(kBase + "Desconocido");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(pedidos, (std::vector<std::string>{"12", "13"}));

  srv.Detener();
  EXPECT_FALSE(srv.Activo());
  EXPECT_FALSE(cli.Get(kBase + "Conectado"));
  ASSERT_TRUE(srv.Iniciar(o));  // continue: served again
  httplib::Client again("127.0.0.1", srv.Puerto());
  EXPECT_TRUE(again.Get(kBase + "Conectado"));
}

// The id reaches a shop address: anything but a plain number is refused
// with a level-0 record before any handler (and so any request) runs; the
// refusals of a second beyond its first are counted in one record. (The
// ids whose records are read come each in a second of its own.)
TEST_F(RestServerTest, OrderIdsThatAreNoPlainNumberAreRefused) {
  std::atomic<int> calls{0};
  ServidorRest srv({nullptr, [&](const std::string&) { ++calls; }});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  ASSERT_TRUE(srv.Iniciar(o));
  httplib::Client cli("127.0.0.1", srv.Puerto());
  const std::vector<std::string> bad = {"..%2F..%2Fcustomers", "12abc", "0", "12345678901", "1%3BDROP", "%2D1",
                                        "1%0Ax", "", "9999999999", "2147483648"};
  for (const auto& id : bad) {
    if (id == "1%0Ax" || id == "9999999999") std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    auto r = cli.Get(kBase + "RecibirPedido/" + id);
    ASSERT_TRUE(r) << id;
    EXPECT_EQ(r->status, 400) << id;
    EXPECT_NE(r->body.find("\"error\""), std::string::npos);
  }
  // Refused before the methods too, each with its record: an address of
  // 1 MB, a method that does not exist.
  auto largo = cli.Get(kBase + "RecibirPedido/" + std::string(1 << 20, '1'));
  ASSERT_TRUE(largo);
  EXPECT_EQ(largo->status, 414);
  auto ninguno = cli.Get(kBase + "Borrar/1");
  ASSERT_TRUE(ninguno);
  EXPECT_EQ(ninguno->status, 404);
  EXPECT_EQ(calls, 0);
  // The records are written off the I/O threads; the server's stop writes
  // what is left, the counts too.
  srv.Detener();
  const std::string log = MainLog();
  EXPECT_EQ(MainLogRecordsWith("Petición rechazada desde 127.0.0.1 (HTTP 414): dirección demasiado larga"), 1) << log;
  EXPECT_EQ(MainLogRecordsWith("Método no encontrado desde 127.0.0.1: '/datasnap/rest/TPrestaShopServerMeth"), 1) << log;
  EXPECT_NE(log.find(", 0, Sistema, -, Id de pedido no válido en RecibirPedido: '../../customers'"), std::string::npos);
  EXPECT_NE(log.find("Id de pedido no válido en RecibirPedido: '1?x'"), std::string::npos);  // a line break never reaches the log
  EXPECT_NE(log.find("Id de pedido no válido en RecibirPedido: '9999999999'"), std::string::npos);
  // Every refusal accounted for: its own record or a count.
  const int propios = MainLogRecordsWith("Id de pedido no válido en RecibirPedido: '");
  EXPECT_EQ(propios, 3) << log;
  EXPECT_EQ(propios + RefusalsCounted("400"), static_cast<long long>(bad.size())) << log;
  EXPECT_EQ(ReadFile(dir_ + "/user_QXPV.log").size(), log.size());
}

// Pushed imports run one at a time; the calls waiting for theirs hold at
// most their waiting places, fewer than the threads, and the others are
// answered 202 at once: every order is imported all the same, without the
// caller coming again.
TEST_F(RestServerTest, CallsServedAtOnceAreBounded) {
  std::atomic<int> now{0}, most{0};
  std::mutex m;
  std::vector<std::string> importados;
  ServidorRest srv({nullptr, [&](const std::string& id) {
                      const int n = ++now;
                      int prev = most.load();
                      while (n > prev && !most.compare_exchange_weak(prev, n)) {
                      }
                      std::this_thread::sleep_for(std::chrono::milliseconds(60));
                      {
                        std::lock_guard<std::mutex> l(m);
                        importados.push_back(id);
                      }
                      --now;
                    }});
  ASSERT_TRUE(srv.Iniciar(Local(3, 2)));
  std::atomic<int> ok{0}, aceptado{0}, otros{0};
  std::vector<std::thread> th;
  for (int i = 0; i < 12; ++i)
    th.emplace_back([&, i] {
      httplib::Client cli("127.0.0.1", srv.Puerto());
      cli.set_read_timeout(20, 0);
      auto r = cli.Get(kBase + "RecibirPedido/" + std::to_string(i + 1));
      if (r && r->status == 200) {
        ++ok;
      } else if (r && r->status == 202 && r->body == "{\"result\":[]}" && r->get_header_value("Retry-After").empty()) {
        ++aceptado;
      } else {
        ++otros;
      }
    });
  for (auto& t : th) t.join();
  EXPECT_EQ(otros, 0);
  EXPECT_EQ(ok + aceptado, 12);
  EXPECT_GE(aceptado, 1);
  EXPECT_LE(ok, 12 - aceptado);
  EXPECT_TRUE(qv::service::testing::WaitFor([&] {
    std::lock_guard<std::mutex> l(m);
    return importados.size() == 12;
  }));
  srv.Detener();
  EXPECT_EQ(most, 1);
  std::sort(importados.begin(), importados.end());
  EXPECT_EQ(std::unique(importados.begin(), importados.end()), importados.end());
}

// The listening socket takes the kernel's backlog, not the library's 5:
// a burst of callers waits in it instead of timing out.
TEST_F(RestServerTest, TheServerListensWithTheKernelsBacklog) {
  ServidorRest srv({nullptr, nullptr});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  ASSERT_TRUE(srv.Iniciar(o));
  const std::string cmd = "ss -ltnH 'sport = :" + std::to_string(srv.Puerto()) + "' 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512] = {};
  const bool leido = std::fgets(line, sizeof line, p) != nullptr;
  ::pclose(p);
  if (!leido) GTEST_SKIP() << "ss cannot list the socket";
  // State, Recv-Q, Send-Q (the backlog of a listening socket), ...
  char estado[32] = {};
  unsigned long recv = 0, backlog = 0;
  ASSERT_EQ(std::sscanf(line, "%31s %lu %lu", estado, &recv, &backlog), 3) << line;
  EXPECT_EQ(backlog, static_cast<unsigned long>(SOMAXCONN) < 4096 ? SOMAXCONN : 4096ul) << line;
}

// Calls beyond the threads and the waiting room are answered 503 at once,
// each with its record or counted in one; the others are all served.
// (Slow migrations fill the threads here: pushed imports never take them
// all.)
TEST_F(RestServerTest, AFullQueueAnswers503AtOnce) {
  ServidorRest srv({[&] {
                      std::this_thread::sleep_for(std::chrono::milliseconds(700));
                      return std::string();
                    },
                    nullptr});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  o.hilos = 1;
  o.enEspera = 1;
  ASSERT_TRUE(srv.Iniciar(o));
  std::atomic<int> ok{0}, ocupado{0}, otros{0}, lentos503{0};
  std::vector<std::thread> th;
  for (int i = 0; i < 6; ++i)
    th.emplace_back([&, i] {
      std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 0 : 100));
      httplib::Client cli("127.0.0.1", srv.Puerto());
      cli.set_read_timeout(20, 0);
      const auto inicio = std::chrono::steady_clock::now();
      auto r = cli.Get(kBase + "update");
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
      if (r && r->status == 200) {
        ++ok;
      } else if (r && r->status == 503) {
        ++ocupado;
        if (ms.count() > 500) ++lentos503;
        EXPECT_EQ(r->get_header_value("Retry-After"), "1");
      } else {
        ++otros;
      }
    });
  for (auto& t : th) t.join();
  EXPECT_EQ(otros, 0);
  EXPECT_GE(ok, 2);        // one served and one more
  EXPECT_GE(ocupado, 1);   // the rest at once
  EXPECT_EQ(lentos503, 0);
  EXPECT_EQ(ok + ocupado, 6);
  // Each refusal has its record, or is counted in the record of refusals
  // left out in its second.
  srv.Detener();
  const long long registros = MainLogRecordsWith("el servidor está ocupado (HTTP 503)");
  EXPECT_GE(registros, 1);
  EXPECT_EQ(registros + RefusalsCounted("503"), ocupado.load()) << MainLog();
}

// Pushes whose ids cannot be kept (the queue's file cannot be written) are
// answered 503 with Retry-After and leave one record a second at most; those
// left out meanwhile are counted in a record of that second, written once
// it has passed, and never in the record of a later refusal.
TEST_F(RestServerTest, RefusedPushesOfABurstAreRecordedOnceASecond) {
  // A push whose caller waits is imported even where its id cannot be
  // kept: the two waiting places are taken first, by pushes whose import
  // is held, so that the pushes of the burst are those refused.
  std::atomic<int> importados{0};
  std::mutex m;
  std::condition_variable cv;
  bool soltar = false;
  ASSERT_TRUE(std::ofstream(dir_ + "/archivo").good());
  ServidorRest srv({nullptr, [&](const std::string& id) {
                      if (id == "100") {
                        std::unique_lock<std::mutex> l(m);
                        cv.wait(l, [&] { return soltar; });
                        return;
                      }
                      ++importados;
                    }});
  OpcionesServidorRest o = Local(4, 2);
  o.colaPedidos = dir_ + "/archivo/cola.txt";  // below a file: never written
  ASSERT_TRUE(srv.Iniciar(o));
  std::vector<std::thread> esperando;
  for (int k = 0; k < 2; ++k)
    esperando.emplace_back([&] {
      httplib::Client cli("127.0.0.1", srv.Puerto());
      cli.set_read_timeout(60, 0);
      auto r = cli.Get(kBase + "RecibirPedido/100");
      EXPECT_EQ(r ? r->status : 0, 200);
    });
  ASSERT_TRUE(qv::service::testing::WaitFor([&] { return srv.PedidosEsperando() == 2; }));
  const auto rechazar = [&](int id) {
    httplib::Client cli("127.0.0.1", srv.Puerto());
    auto r = cli.Get(kBase + "RecibirPedido/" + std::to_string(id));
    EXPECT_EQ(r ? r->status : 0, 503) << id;
    EXPECT_EQ(r ? r->get_header_value("Retry-After") : "", "1") << id;
  };
  const auto primero = std::chrono::steady_clock::now();
  for (int id = 2; id <= 4; ++id) rechazar(id);
  const bool dentroDelSegundo = std::chrono::steady_clock::now() - primero < std::chrono::milliseconds(900);
  const std::string resumen = ", 0, Sistema, -, 2 pedidos más rechazados en el mismo segundo por la misma causa (HTTP 503)";
  // Written once the second has passed, without another refusal.
  if (dentroDelSegundo) {
    EXPECT_TRUE(qv::service::testing::WaitFor([&] { return MainLog().find(resumen) != std::string::npos; }))
        << MainLog();
  }
  while (std::chrono::steady_clock::now() - primero < std::chrono::milliseconds(1100))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  rechazar(5);
  {
    std::lock_guard<std::mutex> l(m);
    soltar = true;
  }
  cv.notify_all();
  for (auto& t : esperando) t.join();
  srv.Detener();
  EXPECT_EQ(importados, 0);
  const std::string log = MainLog();
  EXPECT_NE(log.find(", 0, Sistema, -, Pedido 2 rechazado desde 127.0.0.1: no se puede guardar para su importación "
                     "(HTTP 503)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(", 0, Sistema, -, Pedido 5 rechazado desde 127.0.0.1: no se puede guardar para su importación "
                     "(HTTP 503)"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("más rechazados antes"), std::string::npos) << log;
  // (A machine too slow to refuse three calls within the second records more.)
  if (!dentroDelSegundo) return;
  EXPECT_EQ(log.size(), 3 * 500u) << log;
  EXPECT_LT(log.find(resumen), log.find("Pedido 5 rechazado")) << log;
}

// https options on a new self-signed certificate and its key file (under
// the pass phrase `frase` when it is not empty), in `dir`.
static OpcionesServidorRest Https(const std::string& dir, const std::string& nombre, const std::string& frase = "") {
  const std::string key = dir + "/" + nombre + "-key.pem", cert = dir + "/" + nombre + "-cert.pem";
  EXPECT_TRUE(qv::service::testing::CrearCertificado(dir, nombre, frase));
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  o.https = true;
  o.certificado = cert;
  o.clave = key;
  return o;
}

// What Conectado answers over https (empty without an answer).
static std::string ConectadoHttps(int puerto) {
  httplib::SSLClient cli("127.0.0.1", puerto);
  cli.enable_server_certificate_verification(false);
  auto r = cli.Get(kBase + "Conectado");
  return r ? r->body : std::string();
}

// A key file with a pass phrase: the phrase comes from the settings and is
// never written to the log.
TEST_F(RestServerTest, HttpsWithAKeyFileUnderAPassPhrase) {
  const std::string frase = "abc.def.ghi.jkl";
  OpcionesServidorRest o = Https(dir_, "frase", frase);
  ServidorRest srv({nullptr, nullptr});
  o.fraseClave = "otra.frase.mal.aaa";
  std::string error;
  EXPECT_FALSE(srv.Iniciar(o, &error));
  o.fraseClave = frase;
  ASSERT_TRUE(srv.Iniciar(o, &error)) << error;
  EXPECT_EQ(ConectadoHttps(srv.Puerto()), "{\"result\":[true]}");
  srv.Detener();
  EXPECT_EQ(MainLog().find(frase), std::string::npos);
  EXPECT_EQ(error.find(frase), std::string::npos);
}

TEST_F(RestServerTest, HttpsWithTheConfiguredCertificate) {
  OpcionesServidorRest o = Https(dir_, "simple");
  const std::string key = o.clave;
  ServidorRest srv({nullptr, nullptr});
  o.clave = dir_ + "/missing.pem";
  std::string error;
  EXPECT_FALSE(srv.Iniciar(o, &error));
  EXPECT_FALSE(error.empty());
  o.clave = key;
  ASSERT_TRUE(srv.Iniciar(o, &error)) << error;
  EXPECT_EQ(ConectadoHttps(srv.Puerto()), "{\"result\":[true]}");
  httplib::Client plain("127.0.0.1", srv.Puerto());
  EXPECT_FALSE(plain.Get(kBase + "Conectado"));
}
