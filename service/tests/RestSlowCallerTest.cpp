// The REST server against callers that hold their connections (trickling a
// request head, a chunked or a long body, a TLS handshake), against bodies
// past their limit, and started and stopped at any moment on a loaded
// machine: Conectado is answered at once all along, every slow connection
// is closed by its deadline, and no stop ever hangs.
#include <httplib.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

#include "core/LogFiles.h"
#include "service/RestServer.h"
#include "service/tests/LoopbackSocket.h"
#include "service/tests/RestTestSupport.h"
#include "service/tests/ServiceTestSupport.h"
#include "service/tests/SweepTestSupport.h"


namespace qv::service::testing {
namespace {

using RelojLento = std::chrono::steady_clock;

const std::string kRutaLentos = "/datasnap/rest/TPrestaShopServerMethods/";

// The time nine in ten Conectado probes beside the slow callers stay
// under: the goal (more in a build under the sanitizers, which slow every
// step); the benchmark measures the worst on a quiet machine. On a loaded
// one a probe may wait for a core now and then, but never for a slow
// caller's deadline: the worst stays under half of it.
#if defined(__SANITIZE_ADDRESS__)
constexpr long long kConectadoMs = 400;
#else
constexpr long long kConectadoMs = 100;
#endif
constexpr long long kConectadoPeorMs = 1500;

long long MsDesde(RelojLento::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(RelojLento::now() - t).count();
}

// True once the server has closed `s` (its end reads as finished or reset).
bool CerradaPorElOtroLado(int s) {
  pollfd p{s, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char buf[256];
  const ssize_t n = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// What `s` reads until `fin` has come, the connection ends or 5 s pass.
std::string LeerHasta(int s, const std::string& fin) {
  std::string visto;
  const auto inicio = RelojLento::now();
  while (visto.find(fin) == std::string::npos && MsDesde(inicio) < 5000) {
    pollfd p{s, POLLIN, 0};
    char buf[4096];
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    visto.append(buf, static_cast<size_t>(n));
  }
  return visto;
}

// A load on every core beside the test while it lives (Debian's
// stress-ng); none when the program is missing.
class Carga {
 public:
  explicit Carga(int segundos) {
    if (std::system("command -v stress-ng >/dev/null 2>&1") != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      const std::string t = std::to_string(segundos) + "s";
      ::execlp("stress-ng", "stress-ng", "--cpu", "0", "--timeout", t.c_str(), "--quiet", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Carga() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Carga(const Carga&) = delete;
  Carga& operator=(const Carga&) = delete;
  bool Activa() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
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
      std::vector<long long> cerradaMs(conexiones.size(), -1);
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
            if (CerradaPorElOtroLado(conexiones[i]) ||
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
             std::any_of(cerradaMs.begin(), cerradaMs.end(), [](long long ms) { return ms < 0; }))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      fin = true;
      goteo.join();
      EXPECT_EQ(fallidas, 0) << sondas;
      ASSERT_FALSE(tiempos.empty());
      EXPECT_LT(tiempos[sondas * 9 / 10], kConectadoMs) << sondas << " probes";
      EXPECT_LT(tiempos.back(), kConectadoPeorMs) << sondas << " probes";
      long long ultima = 0;
      int abiertasAun = 0;
      for (long long ms : cerradaMs) {
        if (ms < 0) ++abiertasAun;
        ultima = std::max(ultima, ms);
      }
      EXPECT_EQ(abiertasAun, 0);
      // Closed by the deadline (and one round of the trickle), never by the caller's end.
      EXPECT_LT(ultima, kLimiteMs + 3000);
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
  while (!CerradaPorElOtroLado(s) && MsDesde(idle) < 6000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
  EXPECT_TRUE(WaitFor([&] { return CerradaPorElOtroLado(ociosas.front()); }, 2000));
  EXPECT_FALSE(CerradaPorElOtroLado(ociosas.back()));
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

// Started and stopped 200 times at random moments with every core loaded
// and callers on the port all along (Conectado, pushes, a caller that
// only connects): every start serves, and every stop ends within a second,
// whatever moment it comes at.
TEST_F(RestSlowCallerTest, StartAndStopAtRandomMomentsNeverHang) {
  Carga carga(240);
  if (!carga.Activa()) GTEST_SKIP() << "stress-ng is not installed: the start and stop under load are not tried";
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
        if (k == 2) {
          const int s = ConectarLoopback(p);
          if (s >= 0) ::close(s);
          continue;
        }
        httplib::Client cli("127.0.0.1", p);
        cli.set_connection_timeout(1, 0);
        cli.set_read_timeout(2, 0);
        cli.Get(kRutaLentos + (k == 0 ? std::string("Conectado") : "RecibirPedido/7"));
      }
    });
  std::mt19937 azar(20261219);
  std::uniform_int_distribution<int> espera(0, 3000);  // microseconds
  ServidorRest srv({nullptr, [](const std::string&) {}});
  OpcionesServidorRest o = Opciones(false);
  long long peorParadaMs = 0;
  int servidas = 0;
  for (int vez = 0; vez < 200; ++vez) {
    ASSERT_TRUE(srv.Iniciar(o)) << vez;
    puerto = srv.Puerto();
    if (vez % 10 == 0 && ConectadoMs(srv.Puerto(), false) >= 0) ++servidas;
    std::this_thread::sleep_for(std::chrono::microseconds(espera(azar)));
    const auto parada = RelojLento::now();
    srv.Detener();
    peorParadaMs = std::max(peorParadaMs, MsDesde(parada));
  }
  fin = true;
  for (auto& t : llamantes) t.join();
  EXPECT_EQ(servidas, 20);
  // A stop ends within a second on a machine that gives it a core; the
  // bound leaves room for a scheduler that starves the test, and still
  // tells a stop that hangs.
  EXPECT_LT(peorParadaMs, 3000);
}

class RestSignalTest : public OrderEnv {};

// The program sent SIGTERM at moments around its server's start (just
// before, as it starts, just after): it always ends, at once, with 0 (or
// the signal's own end when it came before the program listened for it).
TEST_F(RestSignalTest, SigtermDuringTheStartEndsTheProgram) {
  const int puerto = FreePort();
  PrepararPedidos(true, AjustesDelPanelEnPuerto(puerto), false);
  if (IsSkipped()) return;
  Carga carga(120);
  const std::string iniciando = "Iniciando servicio Módulo PrestaShop en el puerto " + std::to_string(puerto);
  const std::string iniciado = "Módulo PrestaShop se ha iniciado en el puerto " + std::to_string(puerto);
  for (int vez = 0; vez < 6; ++vez) {
    SCOPED_TRACE(vez);
    ProgramaServicio programa(erpDir_);
    const int antes = Registros(iniciando);
    ASSERT_TRUE(programa.Start());
    // Sent as soon as the start of the server is logged, after a few
    // hundred microseconds more at each try.
    const auto lanzado = RelojLento::now();
    while (Registros(iniciando) <= antes && MsDesde(lanzado) < 60000)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_GT(Registros(iniciando), antes) << MainLog();
    std::this_thread::sleep_for(std::chrono::microseconds(300 * vez));
    programa.Signal(SIGTERM);
    const auto senal = RelojLento::now();
    const int codigo = programa.Wait(20000);
    EXPECT_TRUE(codigo == 0 || codigo == 128 + SIGTERM) << codigo;
    EXPECT_LT(MsDesde(senal), 10000);
    if (codigo < 0) {
      programa.Signal(SIGKILL);
      programa.Wait();
    }
  }
  EXPECT_GE(Registros(iniciado), 1) << MainLog();
}

}  // namespace
}  // namespace qv::service::testing
