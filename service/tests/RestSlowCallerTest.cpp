// The REST server against callers that hold their connections (trickling a
// request head, a chunked or a long body, a TLS handshake), against bodies
// past their limit, and started and stopped at any moment on a loaded
// machine: Conectado is answered at once all along, every slow connection
// is closed by its deadline, and no stop ever hangs.
#include <httplib.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include "core/LogFiles.h"
#include "service/RestServer.h"
#include "service/tests/LoopbackSocket.h"
#include "service/tests/RestTestSupport.h"
#include "service/tests/ServiceTestSupport.h"


namespace qv::service::testing {
namespace {

using RelojLento = std::chrono::steady_clock;

const std::string kRutaLentos = "/datasnap/rest/TPrestaShopServerMethods/";

// The time nine in ten Conectado probes beside the slow callers stay
// under: the goal (more in a build under the sanitizers, which slow every
// step); the benchmark measures the worst on a quiet machine. On a loaded
// one a probe may wait for a core now and then, but never for a slow
// caller's deadline: the worst stays under half of it.
#if defined(QV_TEST_SANITIZED)
constexpr long long kConectadoMs = 400;
#else
constexpr long long kConectadoMs = 100;
#endif
constexpr long long kConectadoPeorMs = 1500;

// How late a thread of this process that only sleeps wakes, at the most,
// while it watches: what the machine itself takes from the test (a core
// lent to other programs for a second or two on a loaded two-core
// machine), added to the bounds of the worst probe and of the last close,
// so that only a wait caused by the server fails them.
class Retraso {
 public:
  Retraso()
      : hilo_([this] {
          while (!fin_) {
            const auto antes = RelojLento::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const long long tarde = MsDesde(antes) - 10;
            if (tarde > peorMs_) peorMs_ = tarde;
          }
        }) {}
  ~Retraso() {
    fin_ = true;
    hilo_.join();
  }
  long long PeorMs() const { return peorMs_; }

 private:
  std::atomic<bool> fin_{false};
  std::atomic<long long> peorMs_{0};
  std::thread hilo_;
};

class RestSlowCallerTest : public RestLogTest {
 protected:
  OpcionesServidorRest Opciones(bool https) {
    OpcionesServidorRest o;
    o.direccion = "127.0.0.1";
    o.puerto = 0;
    if (https) {
      EXPECT_TRUE(CrearCertificado(dir_, "lentos"));
      o.https = true;
      o.certificado = dir_ + "/lentos-cert.pem";
      o.clave = dir_ + "/lentos-key.pem";
    }
    return o;
  }
};

// What Conectado answers on a new connection, and how long it took (-1:
// no answer within 5 s).
long long ConectadoMs(int puerto, bool https) {
  const auto inicio = RelojLento::now();
  const std::string url = (https ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(puerto);
  httplib::Client cli(url);
  cli.enable_server_certificate_verification(false);
  cli.set_connection_timeout(5, 0);
  cli.set_read_timeout(5, 0);
  auto r = cli.Get(kRutaLentos + "Conectado");
  if (!r || r->status != 200 || r->body != "{\"result\":[true]}") return -1;
  return MsDesde(inicio);
}

// 20 and 100 callers of each kind, a byte every 300 ms (never idle long
// enough for a read to wait): Conectado is answered at once meanwhile,
// and each slow connection is closed by the server once its request (or
// handshake) limit from its connection has passed, not much later.
TEST_F(RestSlowCallerTest, SlowCallersOfEveryKindNeverKeepConectadoWaiting) {
  constexpr int kLimiteMs = 3000;
  for (const CallerLento& tipo : CallersLentos(kRutaLentos)) {
    for (const int lentos : {20, 100}) {
      SCOPED_TRACE(tipo.nombre + " x" + std::to_string(lentos));
      OpcionesServidorRest o = Opciones(tipo.tls);
      o.limitePeticionMs = kLimiteMs;
      ServidorRest srv({nullptr, [](const std::string&) {}});
      ASSERT_TRUE(srv.Iniciar(o));
      std::vector<int> conexiones;
      std::vector<RelojLento::time_point> abiertas;
      for (int i = 0; i < lentos; ++i) {
        const int s = ConectarLoopback(srv.Puerto());
        ASSERT_GE(s, 0);
        abiertas.push_back(RelojLento::now());
        conexiones.push_back(s);
        EXPECT_TRUE(EnviarTodo(s, tipo.deUnaVez));
      }
      // Written by the trickle's thread, read by the test's.
      std::vector<std::atomic<long long>> cerradaMs(conexiones.size());
      for (auto& ms : cerradaMs) ms = -1;
      std::atomic<bool> fin{false};
      std::thread goteo([&] {
        size_t pos = 0;
        auto ultima = RelojLento::now();
        while (!fin) {
          const bool gota = MsDesde(ultima) >= 300;
          if (gota) ultima = RelojLento::now();
          bool todas = true;
          for (size_t i = 0; i < conexiones.size(); ++i) {
            if (cerradaMs[i] >= 0) continue;
            if (CerradaPorElServidor(conexiones[i]) ||
                (gota && !EnviarTodo(conexiones[i], tipo.gota.substr(pos % tipo.gota.size(), 1)))) {
              cerradaMs[i] = std::chrono::duration_cast<std::chrono::milliseconds>(RelojLento::now() - abiertas[i]).count();
              continue;
            }
            todas = false;
          }
          if (gota) ++pos;
          if (todas) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      });
      std::vector<long long> tiempos;
      int fallidas = 0;
      const Retraso retraso;
      const auto inicio = RelojLento::now();
      while (MsDesde(inicio) < kLimiteMs + 500) {
        const long long ms = ConectadoMs(srv.Puerto(), tipo.tls);
        if (ms < 0) ++fallidas;
        tiempos.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      std::sort(tiempos.begin(), tiempos.end());
      const size_t sondas = tiempos.size();
      const auto hasta = RelojLento::now() + std::chrono::milliseconds(kLimiteMs + 8000);
      while (RelojLento::now() < hasta &&
             std::any_of(cerradaMs.begin(), cerradaMs.end(), [](const std::atomic<long long>& ms) { return ms < 0; }))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      fin = true;
      goteo.join();
      EXPECT_EQ(fallidas, 0) << sondas;
      ASSERT_FALSE(tiempos.empty());
      EXPECT_LT(tiempos[sondas * 9 / 10], kConectadoMs) << sondas << " probes";
      EXPECT_LT(tiempos.back(), kConectadoPeorMs + retraso.PeorMs())
          << sondas << " probes; the test's own threads woke up to " << retraso.PeorMs() << " ms late";
      long long ultima = 0;
      int abiertasAun = 0;
      for (const auto& cerrada : cerradaMs) {
        const long long ms = cerrada;
        if (ms < 0) ++abiertasAun;
        ultima = std::max(ultima, ms);
      }
      EXPECT_EQ(abiertasAun, 0);
      // Closed by the deadline (and one round of the trickle), never by the caller's end.
      EXPECT_LT(ultima, kLimiteMs + 3000 + retraso.PeorMs())
          << "the test's own threads woke up to " << retraso.PeorMs() << " ms late";
      for (int s : conexiones) ::close(s);
      const auto parada = RelojLento::now();
      srv.Detener();
      EXPECT_LT(MsDesde(parada), 1000);
    }
  }
}

// A connection kept alive after its answer is closed once it has stayed
// idle for the keep-alive wait; one that asks again within it is served.
TEST_F(RestSlowCallerTest, AnIdleKeptAliveConnectionIsClosedAfterTheKeepAliveWait) {
  OpcionesServidorRest o = Opciones(false);
  o.esperaKeepAliveMs = 1000;
  ServidorRest srv({nullptr, nullptr});
  ASSERT_TRUE(srv.Iniciar(o));
  const int s = ConectarLoopback(srv.Puerto());
  ASSERT_GE(s, 0);
  const std::string peticion = "GET " + kRutaLentos + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::string visto;
  for (int vez = 0; vez < 2; ++vez) {
    ASSERT_TRUE(EnviarTodo(s, peticion));
    visto = LeerHasta(s, "{\"result\":[true]}");
    EXPECT_NE(visto.find("{\"result\":[true]}"), std::string::npos) << vez;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  const auto idle = RelojLento::now();
  while (!CerradaPorElServidor(s) && MsDesde(idle) < 6000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const long long ms = MsDesde(idle);
  EXPECT_GE(ms, 500);
  EXPECT_LT(ms, 3000);
  ::close(s);
  srv.Detener();
}

// More connections than the process's descriptors allow the server (its
// file limit less those kept for files, the databases and the shop): the
// connections idle or waiting longest for their request go first, so that
// Conectado is still answered at once.
TEST_F(RestSlowCallerTest, ConnectionsBeyondTheLimitCloseTheIdleOnesFirst) {
  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &antes), 0);
  rlimit bajo = antes;
  bajo.rlim_cur = std::min<rlim_t>(antes.rlim_cur, 1024);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &bajo), 0);
  const long long maximo = static_cast<long long>(bajo.rlim_cur) - 256;
  ServidorRest srv({nullptr, nullptr});
  const bool iniciado = srv.Iniciar(Opciones(false));
  // The test's own ends of the connections need descriptors too.
  ::setrlimit(RLIMIT_NOFILE, &antes);
  ASSERT_TRUE(iniciado);
  std::vector<int> ociosas;
  for (long long i = 0; i < maximo + 50; ++i) {
    const int s = ConectarLoopback(srv.Puerto());
    ASSERT_GE(s, 0) << i;
    ociosas.push_back(s);
  }
  std::vector<long long> tiempos;
  for (int i = 0; i < 20; ++i) tiempos.push_back(ConectadoMs(srv.Puerto(), false));
  std::sort(tiempos.begin(), tiempos.end());
  EXPECT_GE(tiempos.front(), 0);
  EXPECT_LT(tiempos[tiempos.size() * 9 / 10], kConectadoMs);
  // The first ones came first and went first.
  EXPECT_TRUE(WaitFor([&] { return CerradaPorElServidor(ociosas.front()); }, 2000));
  EXPECT_FALSE(CerradaPorElServidor(ociosas.back()));
  for (int s : ociosas) ::close(s);
  srv.Detener();
}

// A body past the limit of its method is answered 413 at once (with a
// record), the caller reading the answer; a body within it is served (a
// caller that waits for leave to send it is told to go on); a request that
// cannot be read is answered 400, another verb 404.
TEST_F(RestSlowCallerTest, RequestsPastTheirLimitsAreRefusedAtOnce) {
  ServidorRest srv({nullptr, [](const std::string&) {}});
  ASSERT_TRUE(srv.Iniciar(Opciones(false)));
  struct Caso {
    std::string texto;
    std::string estado;
  };
  const std::string post = "POST " + kRutaLentos + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string get = "GET " + kRutaLentos + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  std::string trozos;
  for (int i = 0; i < 80; ++i) trozos += "400\r\n" + std::string(1024, 'x') + "\r\n";
  const std::vector<Caso> casos = {
      {post + "Content-Length: 70000\r\n\r\n" + std::string(70000, 'x'), "413"},
      {post + "Content-Length: 1000000000\r\n\r\n", "413"},
      {post + "Transfer-Encoding: chunked\r\n\r\n" + trozos + "0\r\n\r\n", "413"},
      {get + "Content-Length: 20000\r\n\r\n" + std::string(20000, 'x'), "413"},
      {post + "Content-Length: 40000\r\n\r\n" + std::string(40000, 'x'), "200"},
      {post + "Transfer-Encoding: chunked\r\n\r\n5\r\nhola!\r\n0\r\n\r\n", "200"},
      {post + "Content-Length: x1\r\n\r\n", "400"},
      {post + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\n", "100"},
      {"DELETE " + kRutaLentos + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "404"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto.substr(0, 80));
    const int s = ConectarLoopback(srv.Puerto());
    ASSERT_GE(s, 0);
    const auto inicio = RelojLento::now();
    EnviarTodo(s, c.texto);
    const std::string visto = LeerHasta(s, "\r\n\r\n");
    EXPECT_EQ(visto.substr(0, 12), "HTTP/1.1 " + c.estado) << visto;
    EXPECT_LT(MsDesde(inicio), 2000);
    ::close(s);
  }
  srv.Detener();
  const std::string log = MainLog();
  EXPECT_NE(log.find("Petición rechazada desde 127.0.0.1 (HTTP 413): '" + kRutaLentos.substr(0, 40) + "'"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(HTTP 404)"), std::string::npos) << log;
  EXPECT_NE(log.find("(HTTP 400)"), std::string::npos) << log;
}

// The first flight of a TLS client (its ClientHello), as an OpenSSL client
// writes it: each connection that sends it makes the server do a
// handshake's work (its key exchange and its signature), while the caller
// does nothing more. `grupos`: the key exchange groups it offers (empty:
// the library's own).
std::string SaludoTls(const char* grupos = nullptr) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(ctx);
  if (grupos) SSL_set1_groups_list(ssl, grupos);
  BIO* entrada = BIO_new(BIO_s_mem());
  BIO* salida = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl, entrada, salida);
  SSL_set_connect_state(ssl);
  SSL_do_handshake(ssl);
  char* datos = nullptr;
  const long n = BIO_get_mem_data(salida, &datos);
  std::string saludo(datos, static_cast<size_t>(std::max(0L, n)));
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  return saludo;
}

// Started and stopped at random moments with every core loaded and callers
// on the port all along, 200 times in plain HTTP (Conectado, pushes, a
// caller that only connects) and 60 over TLS (Conectado, callers that send
// a ClientHello and go, a caller that only connects): every start serves,
// and every stop ends within a second, whatever moment it comes at.
TEST_F(RestSlowCallerTest, StartAndStopAtRandomMomentsNeverHang) {
  Carga carga(240);
  if (!carga.Activa()) GTEST_SKIP() << "stress-ng is not installed: the start and stop under load are not tried";
  const std::string saludo = SaludoTls();
  ASSERT_FALSE(saludo.empty());
  // The TLS clients write to connections a stop closes: their broken pipe
  // is an error of the call, not a signal that ends the test.
  struct sigaction ignorar{}, antes{};
  ignorar.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignorar, &antes), 0);
  struct Restaurar {
    struct sigaction a;
    ~Restaurar() { ::sigaction(SIGPIPE, &a, nullptr); }
  } restaurar{antes};
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    const int vueltas = https ? 60 : 200;
    std::atomic<int> puerto{0};
    std::atomic<bool> fin{false};
    std::vector<std::thread> llamantes;
    for (int k = 0; k < 3; ++k)
      llamantes.emplace_back([&, k] {
        while (!fin) {
          const int p = puerto.load();
          if (p == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
          }
          if (k == 2 || (https && k == 1)) {
            const int s = ConectarLoopback(p);
            if (s < 0) continue;
            if (k == 1 && EnviarTodo(s, saludo)) LeerHasta(s, "", 20);
            ::close(s);
            continue;
          }
          httplib::Client cli((https ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(p));
          cli.enable_server_certificate_verification(false);
          cli.set_connection_timeout(1, 0);
          cli.set_read_timeout(2, 0);
          cli.Get(kRutaLentos + (k == 0 ? std::string("Conectado") : "RecibirPedido/7"));
        }
      });
    std::mt19937 azar(20261219);
    std::uniform_int_distribution<int> espera(0, 3000);  // microseconds
    ServidorRest srv({nullptr, [](const std::string&) {}});
    OpcionesServidorRest o = Opciones(https);
    long long peorParadaMs = 0;
    int servidas = 0;
    for (int vez = 0; vez < vueltas; ++vez) {
      ASSERT_TRUE(srv.Iniciar(o)) << vez;
      puerto = srv.Puerto();
      if (vez % 10 == 0 && ConectadoMs(srv.Puerto(), https) >= 0) ++servidas;
      std::this_thread::sleep_for(std::chrono::microseconds(espera(azar)));
      const auto parada = RelojLento::now();
      srv.Detener();
      peorParadaMs = std::max(peorParadaMs, MsDesde(parada));
    }
    fin = true;
    for (auto& t : llamantes) t.join();
    EXPECT_EQ(servidas, vueltas / 10);
    // A stop ends within a second on a machine that gives it a core; the
    // bound leaves room for a scheduler that starves the test, and still
    // tells a stop that hangs.
    EXPECT_LT(peorParadaMs, 3000);
  }
}

// A burst of TLS handshakes (16 callers sending at once a ClientHello that
// offers only the largest finite-field group, each a tenth of a second or
// more of the server's work) never holds the threads that answer
// the requests of connections already open: a request sent right after
// the burst on a connection whose handshake is done is answered in less
// than half the time the burst takes for one of its handshakes.
TEST_F(RestSlowCallerTest, ABurstOfTlsHandshakesNeverHoldsTheAnswersOfOpenConnections) {
  OpcionesServidorRest o = Opciones(true);
  ServidorRest srv({nullptr, nullptr});
  ASSERT_TRUE(srv.Iniciar(o));
  httplib::Client abierta("https://127.0.0.1:" + std::to_string(srv.Puerto()));
  abierta.enable_server_certificate_verification(false);
  abierta.set_keep_alive(true);
  abierta.set_read_timeout(20, 0);
  ASSERT_TRUE(abierta.Get(kRutaLentos + "Conectado"));  // its handshake, done
  const std::string saludo = SaludoTls("ffdhe8192");
  ASSERT_FALSE(saludo.empty());
  constexpr int kSaludos = 16;
  std::vector<int> saludos;
  for (int i = 0; i < kSaludos; ++i) {
    const int s = ConectarLoopback(srv.Puerto());
    ASSERT_GE(s, 0);
    saludos.push_back(s);
  }
  // When each ClientHello was answered (the server's first flight came).
  std::vector<RelojLento::time_point> respondidos(saludos.size(), RelojLento::time_point::max());
  std::atomic<bool> todos{false};
  std::thread vigia([&] {
    std::vector<pollfd> fds;
    for (int s : saludos) fds.push_back({s, POLLIN, 0});
    size_t quedan = fds.size();
    const auto hasta = RelojLento::now() + std::chrono::seconds(60);
    while (quedan > 0 && RelojLento::now() < hasta) {
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      const auto ahora = RelojLento::now();
      for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].fd >= 0 && fds[i].revents) {
          respondidos[i] = ahora;
          fds[i].fd = -1;
          --quedan;
        }
    }
    todos = quedan == 0;
  });
  const auto enviados = RelojLento::now();
  for (int s : saludos) EXPECT_TRUE(EnviarTodo(s, saludo));
  // The server is deep in the burst's handshakes by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto pedida = RelojLento::now();
  auto r = abierta.Get(kRutaLentos + "Conectado");
  const auto contestada = RelojLento::now();
  vigia.join();
  for (int s : saludos) ::close(s);
  srv.Detener();
  ASSERT_TRUE(r && r->body == "{\"result\":[true]}");
  ASSERT_TRUE(todos) << "the server did not answer every ClientHello";
  // The burst's handshakes take their time (the server's threads for them
  // share it): a request that waited for one of them would take at least a
  // handshake's share of it, one answered at once takes much less.
  const auto ultimo = *std::max_element(respondidos.begin(), respondidos.end());
  const double rafagaMs = std::chrono::duration<double, std::milli>(ultimo - enviados).count();
  const double peticionMs = std::chrono::duration<double, std::milli>(contestada - pedida).count();
  const double porSaludoMs = rafagaMs / kSaludos;
  RecordProperty("request_ms", std::to_string(peticionMs));
  RecordProperty("handshake_share_ms", std::to_string(porSaludoMs));
  if (porSaludoMs < 5) GTEST_SKIP() << "the ClientHellos cost the server nothing (a library that refuses the group?)";
  EXPECT_LT(peticionMs, porSaludoMs / 2) << "the request on the open connection took " << peticionMs
                                         << " ms; the burst's handshakes " << rafagaMs << " ms";
}

// 2,000 connections kept alive after one request each and idle since (the
// descriptors the machine allows, at least 200): each holds of the server's
// heap only what its socket, strand and timers need (under 3 KB), none of
// its last request's parser, reply or buffers, nor a buffer prepared for
// the next.
TEST_F(RestSlowCallerTest, IdleKeptAliveConnectionsHoldNothingOfTheirLastRequest) {
  rlimit lim{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
  lim.rlim_cur = lim.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &lim);
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
  const long long cuantas = std::min<long long>(2000, (static_cast<long long>(lim.rlim_cur) - 512) / 2);
  if (cuantas < 200) GTEST_SKIP() << "too few descriptors: " << lim.rlim_cur;
  OpcionesServidorRest o = Opciones(false);
  o.esperaKeepAliveMs = 120000;
  ServidorRest srv({nullptr, nullptr});
  ASSERT_TRUE(srv.Iniciar(o));
  const std::string peticion =
      "GET " + kRutaLentos + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Quiventa\r\nAccept: */*\r\n\r\n";
  const auto abrir = [&](long long n, std::vector<int>& conexiones) {
    for (long long i = 0; i < n; ++i) {
      const int s = ConectarLoopback(srv.Puerto());
      ASSERT_GE(s, 0) << i;
      conexiones.push_back(s);
      ASSERT_TRUE(EnviarTodo(s, peticion));
    }
    for (int s : conexiones) ASSERT_NE(LeerRespuesta(s, 10000).find("{\"result\":[true]}"), std::string::npos);
  };
  // A few first, so that what the server keeps for any number of them is
  // there before the count.
  std::vector<int> primeras, conexiones;
  abrir(50, primeras);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const size_t antes = BytesDeMemoriaEnUso();
  abrir(cuantas, conexiones);
  // Each has its reply; the server has gone on to wait on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const size_t despues = BytesDeMemoriaEnUso();
  const double porConexion = (static_cast<double>(despues) - static_cast<double>(antes)) / static_cast<double>(cuantas);
  RecordProperty("bytes_per_idle_connection", std::to_string(static_cast<long long>(porConexion)));
  EXPECT_LT(porConexion, 3000) << cuantas << " connections";
  // Still served when they ask again.
  for (size_t i = 0; i < conexiones.size(); i += 97) {
    ASSERT_TRUE(EnviarTodo(conexiones[i], peticion));
    EXPECT_NE(LeerRespuesta(conexiones[i], 10000).find("{\"result\":[true]}"), std::string::npos) << i;
  }
  for (int s : primeras) ::close(s);
  for (int s : conexiones) ::close(s);
  srv.Detener();
}

}  // namespace
}  // namespace qv::service::testing
