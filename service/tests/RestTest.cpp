#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/LogFiles.h"
#include "service/RestRoutes.h"
#include "service/RestServer.h"
#include "service/tests/ServiceTestSupport.h"

namespace fs = std::filesystem;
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
  for (const char* ok : {"1", "12", "0012", "9999999999"}) EXPECT_TRUE(IdPedidoValido(ok)) << ok;
  for (const char* bad : {"", "0", "000", "12345678901", "-1", "+1", "1.0", "1 ", "12abc", "../1", "1;DROP", "１"})
    EXPECT_FALSE(IdPedidoValido(bad)) << bad;
  for (const char* lo : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"}) EXPECT_TRUE(EsDireccionLoopback(lo)) << lo;
  for (const char* no : {"10.0.0.1", "::ffff:10.0.0.1", "128.0.0.1", "fe80::1", "", "127.evil"})
    EXPECT_FALSE(EsDireccionLoopback(no)) << no;
  EXPECT_EQ(RespuestaBooleana(true), "{\"result\":[true]}");
  EXPECT_EQ(RespuestaVacia(), "{\"result\":[]}");
  EXPECT_EQ(RespuestaError("Fallo \"x\""), "{\"error\":\"Fallo \\\"x\\\"\"}");
}

namespace {

class RestServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_rest_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    logs_ = std::make_shared<qv::core::LogFiles>(dir_ + "/QXPV.log", dir_ + "/user_QXPV.log", dir_ + "/spool");
    qv::core::LogFiles::Install(logs_);
  }
  void TearDown() override {
    qv::core::LogFiles::Install(nullptr);
    fs::remove_all(dir_);
  }
  std::string MainLog() { return ReadFile(dir_ + "/QXPV.log"); }

  std::string dir_;
  std::shared_ptr<qv::core::LogFiles> logs_;
};

const std::string kBase = "/datasnap/rest/TPrestaShopServerMethods/";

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
  EXPECT_NE(MainLog().find(", 0, Sistema, -, Server Error: Error 404 obteniendo el pedido 13"), std::string::npos);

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
// with a level-0 record before any handler (and so any request) runs.
TEST_F(RestServerTest, OrderIdsThatAreNoPlainNumberAreRefused) {
  std::atomic<int> calls{0};
  ServidorRest srv({nullptr, [&](const std::string&) { ++calls; }});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  ASSERT_TRUE(srv.Iniciar(o));
  httplib::Client cli("127.0.0.1", srv.Puerto());
  const std::vector<std::string> bad = {"..%2F..%2Fcustomers", "12abc", "0", "12345678901", "1%3BDROP", "%2D1",
                                        "1%0Ax", ""};
  for (const auto& id : bad) {
    auto r = cli.Get(kBase + "RecibirPedido/" + id);
    ASSERT_TRUE(r) << id;
    EXPECT_EQ(r->status, 400) << id;
    EXPECT_NE(r->body.find("\"error\""), std::string::npos);
  }
  EXPECT_EQ(calls, 0);
  const std::string log = MainLog();
  EXPECT_EQ(log.size(), bad.size() * 500);
  EXPECT_NE(log.find(", 0, Sistema, -, Id de pedido no válido en RecibirPedido: '../../customers'"), std::string::npos);
  EXPECT_NE(log.find("'1?x'"), std::string::npos);  // a line break never reaches the log
  EXPECT_EQ(ReadFile(dir_ + "/user_QXPV.log").size(), bad.size() * 500);
}

TEST_F(RestServerTest, CallsServedAtOnceAreBounded) {
  std::atomic<int> now{0}, most{0};
  ServidorRest srv({nullptr, [&](const std::string&) {
                      const int n = ++now;
                      int prev = most.load();
                      while (n > prev && !most.compare_exchange_weak(prev, n)) {
                      }
                      std::this_thread::sleep_for(std::chrono::milliseconds(60));
                      --now;
                    }});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  o.hilos = 3;
  ASSERT_TRUE(srv.Iniciar(o));
  std::atomic<int> ok{0};
  std::vector<std::thread> th;
  for (int i = 0; i < 12; ++i)
    th.emplace_back([&, i] {
      httplib::Client cli("127.0.0.1", srv.Puerto());
      cli.set_read_timeout(20, 0);
      auto r = cli.Get(kBase + "RecibirPedido/" + std::to_string(i + 1));
      if (r && r->status == 200) ++ok;
    });
  for (auto& t : th) t.join();
  EXPECT_EQ(ok, 12);
  EXPECT_LE(most, 3);
  EXPECT_GE(most, 2);
}

TEST_F(RestServerTest, HttpsWithTheConfiguredCertificate) {
  const std::string key = dir_ + "/key.pem", cert = dir_ + "/cert.pem";
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 1 -keyout " + key +
                          " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ServidorRest srv({nullptr, nullptr});
  OpcionesServidorRest o;
  o.direccion = "127.0.0.1";
  o.puerto = 0;
  o.https = true;
  o.certificado = cert;
  o.clave = dir_ + "/missing.pem";
  std::string error;
  EXPECT_FALSE(srv.Iniciar(o, &error));
  EXPECT_FALSE(error.empty());
  o.clave = key;
  ASSERT_TRUE(srv.Iniciar(o, &error)) << error;
  httplib::SSLClient cli("127.0.0.1", srv.Puerto());
  cli.enable_server_certificate_verification(false);
  auto r = cli.Get(kBase + "Conectado");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"result\":[true]}");
  httplib::Client plain("127.0.0.1", srv.Puerto());
  EXPECT_FALSE(plain.Get(kBase + "Conectado"));
}
