// The requests the REST server refuses before any method: a body framed by
// a transfer coding it does not decode (whose bytes would otherwise be read
// as the next request), heads too long, and the records of every refusal,
// written at most once a second per kind with the count of those left out,
// however fast the refusals come.
#include <httplib.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "service/RestServer.h"
#include "service/tests/LoopbackSocket.h"
#include "service/tests/RestTestSupport.h"

namespace qv::service::testing {
namespace {

using Reloj = std::chrono::steady_clock;

const std::string kBase = "/datasnap/rest/TPrestaShopServerMethods/";

class RestRefusalTest : public RestLogTest {
 protected:
  static OpcionesServidorRest Local() {
    OpcionesServidorRest o;
    o.direccion = "127.0.0.1";
    o.puerto = 0;
    return o;
  }
  int Registros(const std::string& texto) { return MainLogRecordsWith(texto); }
};

// How many replies `visto` holds.
int Respuestas(const std::string& visto) {
  int n = 0;
  for (size_t p = visto.find("HTTP/1.1 "); p != std::string::npos; p = visto.find("HTTP/1.1 ", p + 1)) ++n;
  return n;
}

// A POST to Conectado whose body is framed as `Transfer-Encoding: gzip`
// says and holds a request for update: the server does not decode gzip, so
// it cannot tell where that body ends. One 400, the connection closed, and
// the request in the body never served.
TEST_F(RestRefusalTest, ARequestHiddenInABodyOfACodingTheServerDoesNotDecodeIsNeverServed) {
  std::atomic<int> updates{0};
  ServidorRest srv({[&] {
                      ++updates;
                      return std::string();
                    },
                    nullptr});
  ASSERT_TRUE(srv.Iniciar(Local()));
  const int s = ConectarLoopback(srv.Puerto());
  ASSERT_GE(s, 0);
  ASSERT_TRUE(EnviarTodo(s, "POST " + kBase + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n\r\n" +
                                "GET " + kBase + "update HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  bool cerrada = false;
  const std::string visto = LeerHasta(s, "", 8000, &cerrada);
  ::close(s);
  EXPECT_EQ(visto.substr(0, 12), "HTTP/1.1 400") << visto;
  EXPECT_EQ(Respuestas(visto), 1) << visto;
  EXPECT_TRUE(cerrada);
  srv.Detener();
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(Registros("Petición rechazada desde 127.0.0.1 (HTTP 400): '" + kBase.substr(0, 40) + "'"), 1)
      << MainLog();
}

// Every framing of a request body but chunked alone (the one transfer
// coding the server decodes) is refused with one 400 and the connection
// closed, the request sent after it never answered; chunked alone is served
// and so is the request after it.
TEST_F(RestRefusalTest, OnlyAChunkedBodyIsReadAndEveryOtherTransferCodingRefused) {
  ServidorRest srv({nullptr, nullptr});
  ASSERT_TRUE(srv.Iniciar(Local()));
  const std::string troceado = "5\r\nhola!\r\n0\r\n\r\n";
  struct Caso {
    std::string nombre, version, cabeceras, cuerpo;
    bool servida;
  };
  const std::vector<Caso> casos = {
      {"gzip", "1.1", "Transfer-Encoding: gzip\r\n", "", false},
      {"chunked, gzip", "1.1", "Transfer-Encoding: chunked, gzip\r\n", troceado, false},
      {"identity", "1.1", "Transfer-Encoding: identity\r\n", "", false},
      {"gzip, chunked", "1.1", "Transfer-Encoding: gzip, chunked\r\n", troceado, false},
      {"chunked, chunked", "1.1", "Transfer-Encoding: chunked, chunked\r\n", troceado, false},
      {"unknown", "1.1", "Transfer-Encoding: x-quiventa\r\n", "", false},
      {"chunked with a parameter", "1.1", "Transfer-Encoding: chunked;q=1\r\n", troceado, false},
      {"two fields", "1.1", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", troceado, false},
      {"gzip, then a length", "1.1", "Transfer-Encoding: gzip\r\nContent-Length: 5\r\n", "hola!", false},
      {"a length, then gzip", "1.1", "Content-Length: 5\r\nTransfer-Encoding: gzip\r\n", "hola!", false},
      {"chunked, then a length", "1.1", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", troceado, false},
      {"chunked in HTTP/1.0", "1.0", "Transfer-Encoding: chunked\r\n", troceado, false},
      {"chunked", "1.1", "Transfer-Encoding: chunked\r\n", troceado, true},
      {"Chunked, blanks around", "1.1", "Transfer-Encoding:  Chunked \r\n", troceado, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const int s = ConectarLoopback(srv.Puerto());
    ASSERT_GE(s, 0);
    ASSERT_TRUE(EnviarTodo(s, "POST " + kBase + "Conectado HTTP/" + c.version + "\r\nHost: 127.0.0.1\r\n" + c.cabeceras +
                                  "\r\n" + c.cuerpo + "GET " + kBase +
                                  "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    bool cerrada = false;
    const std::string visto = LeerHasta(s, "", 8000, &cerrada);
    ::close(s);
    EXPECT_TRUE(cerrada);
    if (c.servida) {
      EXPECT_EQ(Respuestas(visto), 2) << visto;
      EXPECT_EQ(visto.substr(0, 12), "HTTP/1.1 200") << visto;
      EXPECT_NE(visto.find("HTTP/1.1 200", 12), std::string::npos) << visto;
    } else {
      EXPECT_EQ(Respuestas(visto), 1) << visto;
      EXPECT_EQ(visto.substr(0, 12), "HTTP/1.1 400") << visto;
    }
  }
  srv.Detener();
}

// Beast's parser tells which part of a head is too long: a request line
// that does not fit (its target) is 414, any other head too long (one long
// field, or many) is 431; a head within the limit is served. A declared
// length past the longest body is 413, and its record names the route.
TEST_F(RestRefusalTest, HeadsTooLongAre431AndOnlyATargetTooLongIs414) {
  ServidorRest srv({nullptr, [](const std::string&) {}});
  ASSERT_TRUE(srv.Iniciar(Local()));
  std::string campos;
  for (int i = 0; i < 300; ++i) campos += "X-Campo-" + std::to_string(i) + ": " + std::string(48, 'v') + "\r\n";
  const std::string conectado = "GET " + kBase + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  struct Caso {
    std::string nombre, texto, estado;
  };
  const std::vector<Caso> casos = {
      {"a 20 KB field", conectado + "X-Relleno: " + std::string(20000, 'a') + "\r\n\r\n", "431"},
      {"300 fields", conectado + campos + "\r\n", "431"},
      {"a 20 KB target", "GET " + kBase + "RecibirPedido/" + std::string(20000, '1') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       "414"},
      {"a 10 KB field", conectado + "X-Relleno: " + std::string(10000, 'a') + "\r\n\r\n", "200"},
      {"a declared length past 64 KB", "POST " + kBase + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n",
       "413"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const int s = ConectarLoopback(srv.Puerto());
    ASSERT_GE(s, 0);
    EnviarTodo(s, c.texto);
    const std::string visto = LeerHasta(s, "\r\n\r\n");
    ::close(s);
    EXPECT_EQ(visto.substr(0, 12), "HTTP/1.1 " + c.estado) << visto;
  }
  srv.Detener();
  const std::string ruta = "'" + kBase.substr(0, 40) + "'";
  EXPECT_EQ(Registros("Petición rechazada desde 127.0.0.1 (HTTP 414): dirección demasiado larga"), 1) << MainLog();
  EXPECT_EQ(Registros("(HTTP 414)"), 1) << MainLog();
  EXPECT_GE(Registros("Petición rechazada desde 127.0.0.1 (HTTP 431): " + ruta), 1) << MainLog();
  EXPECT_EQ(Registros("Petición rechazada desde 127.0.0.1 (HTTP 413): " + ruta), 1) << MainLog();
  EXPECT_EQ(Registros("''"), 0) << MainLog();
}

// Many keep-alive connections pipelining refused requests of two kinds (an
// unknown method, 404; a bad order id, 400) and callers of a target too
// long (414), for three seconds, with Conectado probed beside them: each
// kind leaves at most a record and a count a second, the count telling how
// many were left out, so that the records and their counts add up to the
// refusals the callers read; every probe is answered.
TEST_F(RestRefusalTest, AFloodOfRefusalsLeavesAtMostARecordAndACountASecondPerKind) {
  ServidorRest srv({nullptr, [](const std::string&) {}});
  ASSERT_TRUE(srv.Iniciar(Local()));
  const int puerto = srv.Puerto();
  struct Tipo {
    std::string peticion, estado, registro;
    bool mantiene;  // the connection stays open after the refusal
  };
  const std::vector<Tipo> tipos = {
      {"GET /nada HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "404", "Método no encontrado desde 127.0.0.1: '/nada'", true},
      {"GET " + kBase + "RecibirPedido/abc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "400",
       "Id de pedido no válido en RecibirPedido: 'abc'", true},
      {"GET " + kBase + std::string(20000, 'x') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "414",
       "Petición rechazada desde 127.0.0.1 (HTTP 414): dirección demasiado larga", false},
  };
  std::vector<std::atomic<long long>> leidas(tipos.size());
  std::atomic<bool> fin{false};
  std::vector<std::thread> llamantes;
  for (size_t t = 0; t < tipos.size(); ++t)
    for (int c = 0; c < (tipos[t].mantiene ? 8 : 2); ++c)
      llamantes.emplace_back([&, t] {
        const Tipo& tipo = tipos[t];
        const std::string estado = "HTTP/1.1 " + tipo.estado;
        std::string lote;
        for (int k = 0; k < (tipo.mantiene ? 20 : 1); ++k) lote += tipo.peticion;
        while (!fin) {
          const int s = ConectarLoopback(puerto);
          if (s < 0) continue;
          // Batch after batch on the connection, until the server closes it.
          while (!fin && EnviarTodo(s, lote)) {
            std::string visto;
            int vistas = 0;
            bool cerrada = false;
            const auto hasta = Reloj::now() + std::chrono::seconds(10);
            while (vistas < (tipo.mantiene ? 20 : 1) && !cerrada && Reloj::now() < hasta) {
              visto += LeerHasta(s, tipo.mantiene ? "}" : "\r\n\r\n", 1000, &cerrada);
              vistas = 0;
              for (size_t p = visto.find(estado); p != std::string::npos; p = visto.find(estado, p + 1)) ++vistas;
            }
            leidas[t] += vistas;
            if (cerrada || !tipo.mantiene) break;
          }
          ::close(s);
        }
      });
  std::atomic<int> sondas{0}, fallidas{0};
  std::thread sonda([&] {
    while (!fin) {
      httplib::Client cli("127.0.0.1", puerto);
      cli.set_connection_timeout(5, 0);
      cli.set_read_timeout(5, 0);
      auto r = cli.Get(kBase + "Conectado");
      ++sondas;
      if (!r || r->body != "{\"result\":[true]}") ++fallidas;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto inicio = Reloj::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  fin = true;
  for (auto& t : llamantes) t.join();
  sonda.join();
  const double segundos = std::chrono::duration<double>(Reloj::now() - inicio).count();
  srv.Detener();
  EXPECT_GE(sondas, 1);
  EXPECT_EQ(fallidas, 0) << sondas;
  for (size_t t = 0; t < tipos.size(); ++t) {
    SCOPED_TRACE(tipos[t].estado);
    EXPECT_GT(leidas[t], 10);
    const long long propios = Registros(tipos[t].registro);
    int resumenes = 0;
    const long long contados = RefusalsCounted(tipos[t].estado, false, &resumenes);
    EXPECT_EQ(propios + contados, leidas[t]) << propios << " records, " << contados << " counted";
    // A record and a count a second at most (and the count written at the stop).
    EXPECT_LE(propios, static_cast<long long>(segundos) + 2);
    EXPECT_LE(resumenes, static_cast<long long>(segundos) + 2);
  }
}

}  // namespace
}  // namespace qv::service::testing
