// Ports of the settings file that are no port ("5a7"): the REST server's
// is told once and the server listens on its default 8085; a database's is
// told once as a fault of the settings, no server is asked for that
// database, the service answers and keeps the pushes meanwhile, and the
// start completes once the file holds a port.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "core/ErpConnections.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StrUtils.h"
#include "service/QuiventaService.h"
#include "service/tests/ServiceTestSupport.h"
#include "service/tests/SweepTestSupport.h"

namespace qv::service::testing {
namespace {

struct Registro {
  std::string nivel, origen, mensaje;
};

// The records of a log file: level, origin and message of each.
std::vector<Registro> Registros(const std::string& texto) {
  std::vector<Registro> out;
  for (size_t off = 0; off + 500 <= texto.size(); off += 500) {
    const std::string rec = texto.substr(off, 498);
    std::vector<size_t> comas;
    for (size_t p = rec.find(", "); p != std::string::npos && comas.size() < 4; p = rec.find(", ", p + 2))
      comas.push_back(p);
    if (comas.size() < 4) continue;
    out.push_back({rec.substr(comas[0] + 2, comas[1] - comas[0] - 2), rec.substr(comas[2] + 2, comas[3] - comas[2] - 2),
                   qv::TrimRight(rec.substr(comas[3] + 2))});
  }
  return out;
}

// How many records of the log hold `parte`, and how many of those are of level 0.
struct Cuenta {
  int todos = 0, errores = 0;
};
Cuenta Contar(const std::string& log, const std::string& parte) {
  Cuenta c;
  for (const auto& r : Registros(log))
    if (r.mensaje.find(parte) != std::string::npos) {
      ++c.todos;
      if (r.nivel == "0") ++c.errores;
    }
  return c;
}

// A loopback address of its own on which `puerto` is free now (the REST
// server of another test, or of a program of this machine, may hold
// 127.0.0.1's); empty when none is.
std::string DireccionLibre(int puerto) {
  for (const char* ip : {"127.0.58.1", "127.0.58.2", "127.0.58.3", "127.0.58.4", "127.0.58.5", "127.0.58.6"}) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return {};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(puerto));
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    const bool libre = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    if (libre) return ip;
  }
  return {};
}

std::string TextoPuerto(const std::string& valor, const std::string& seccion, const std::string& clave,
                        const std::string& fichero) {
  return "'" + valor + "' no es un puerto válido (de 1 a 65535): es el valor de \"" + clave + "\" (sección \"" +
         seccion + "\") en " + fichero;
}

const std::string kMetodos = "/datasnap/rest/TPrestaShopServerMethods/";

class StoredPortsTest : public ServiceEnv {
 protected:
  std::string Ini() const { return dataDir_ + "/Quiventa.ini"; }
  // Runs the loop for about `ms` milliseconds.
  static void Correr(boost::asio::io_context& io, int ms) {
    io.restart();
    io.run_for(std::chrono::milliseconds(ms));
  }
};

// "HttpPort=5a7": one level-0 record naming the key and the file, at the
// start and not again at a continue after a pause; the server listens on
// 8085 all the same (what the panel's status text names), so the pushes
// keep arriving.
TEST_F(StoredPortsTest, AnHttpPortThatIsNoPortIsToldOnceAndTheServerListensOn8085) {
  // Held on every address (a service of this machine on 0.0.0.0:8085): the
  // server is still asked for 8085, and the records are checked.
  const std::string libre = DireccionLibre(8085);
  const std::string ip = libre.empty() ? "127.0.58.1" : libre;
  WriteSettings({{"DataSnap Server", "HttpPort", "5a7"},
                 {"PrestaShop", "BD Ordalis ERP", ""},  // the server needs no company database
                 {"PrestaShop", "Tipo intervalo pedidos", "1"},
                 {"PrestaShop", "Tipo intervalo productos", "1"}});
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, Arranque());
  ASSERT_FALSE(modulo.datos->Conexiones().BDSISTEMA.DatabaseName().empty()) << MainLog();
  boost::asio::io_context io;
  OpcionesServicio o;
  o.arranque = Arranque();
  o.direccionRest = ip;
  TQuiventa svc(io, modulo, o);
  svc.ServiceStart();
  const std::string texto = TextoPuerto("5a7", "DataSnap Server", "HttpPort", Ini());
  const Cuenta c = Contar(MainLog(), texto);
  EXPECT_EQ(c.todos, 1) << MainLog();
  EXPECT_EQ(c.errores, 1) << MainLog();
  EXPECT_EQ(Contar(UserLog(), texto).errores, 1) << UserLog();
  EXPECT_EQ(Contar(MainLog(), "Iniciando servicio Módulo PrestaShop en el puerto 8085").todos, 1) << MainLog();
  if (libre.empty()) GTEST_SKIP() << "port 8085 is held on every loopback address: the server was not reached";
  ASSERT_TRUE(svc.RestActivo()) << MainLog();
  EXPECT_EQ(svc.PuertoRest(), 8085);
  const auto conectado = [&] {
    httplib::Client cli(ip, 8085);
    cli.set_connection_timeout(5, 0);
    auto r = cli.Get(kMetodos + "Conectado");
    return r ? r->body : std::string("<sin respuesta>");
  };
  EXPECT_EQ(conectado(), "{\"result\":[true]}");

  svc.ServicePause();
  EXPECT_FALSE(svc.RestActivo());
  svc.ServiceContinue();
  ASSERT_TRUE(svc.RestActivo()) << MainLog();
  EXPECT_EQ(svc.PuertoRest(), 8085);
  EXPECT_EQ(conectado(), "{\"result\":[true]}");
  EXPECT_EQ(Contar(MainLog(), texto).todos, 1) << MainLog();
  svc.ServiceStop();
}

// "PuertoEmpresa=5a7" or "PuertoServidor=5a7" with the databases on the
// test server (on 3050, the port the text would read as): the service does
// not take it for an outage nor opens a database on 3050; it tells the
// fault of the settings once, at level 0, naming the key and the file,
// answers and keeps the pushes, tries nothing that reaches a server while
// the file holds it, and completes its start once the file holds the
// server's port (the settings are read at the start, and the start is not
// complete until then).
TEST_F(StoredPortsTest, ADatabasePortThatIsNoPortIsASettingsFaultWaitedForUntilTheFileIsMended) {
  const FirebirdServer fb = TestServer();
  if (!fb.available()) GTEST_SKIP() << "QV_FB_SERVER not set";
  InstallLinkTables();
  for (const std::string clave : {"PuertoEmpresa", "PuertoServidor"}) {
    SCOPED_TRACE(clave);
    const int http = FreePort();
    ASSERT_TRUE(WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(http)},
                                     {"PrestaShop", "Tipo intervalo pedidos", "1"},
                                     {"PrestaShop", "Tipo intervalo productos", "1"},
                                     {"PrestaShop", clave, "5a7"}}));
    const std::string antes = MainLog();
    ModuloServicio modulo;
    ArrancarModuloDatos(modulo, Arranque());
    auto& cx = modulo.datos->Conexiones();
    EXPECT_TRUE(modulo.esperandoBD) << MainLog();
    EXPECT_FALSE(modulo.terminar) << modulo.motivoTerminar;
    qv::db::TIBDatabase& db = clave == "PuertoEmpresa" ? cx.AlmacenDB : cx.BDSISTEMA;
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.DatabaseName(), "") << "a name that reaches a server";

    boost::asio::io_context io;
    OpcionesServicio o;
    o.arranque = Arranque();
    o.reintentoEsperaBDMs = 20;
    TQuiventa svc(io, modulo, o);
    svc.ServiceStart();
    ASSERT_TRUE(svc.RestActivo()) << MainLog();
    Correr(io, 300);  // the wait tries again, many times
    EXPECT_GE(svc.TimerEsperaBD().Disparos(), 3u);
    EXPECT_TRUE(modulo.esperandoBD);
    EXPECT_EQ(db.DatabaseName(), "");
    const std::string log = MainLog().substr(antes.size());
    const std::string texto = TextoPuerto("5a7", "PrestaShop", clave, Ini());
    const Cuenta c = Contar(log, texto);
    EXPECT_EQ(c.todos, 1) << log;
    EXPECT_EQ(c.errores, 1) << log;
    EXPECT_EQ(Contar(log, "no se abre por un ajuste no válido").errores, 1) << log;
    // Not an outage, nor any other failure of an opening.
    EXPECT_EQ(Contar(log, "Sin conexión").todos, 0) << log;
    EXPECT_EQ(Contar(log, "Error abriendo BD").todos, 0) << log;
    EXPECT_EQ(Contar(log, "Error al comprobar").todos, 0) << log;
    {
      auto r = httplib::Client("127.0.0.1", http).Get(kMetodos + "Conectado");
      ASSERT_TRUE(r);
      EXPECT_EQ(r->body.rfind("{\"result\":[true,\"", 0), 0u) << r->body;
    }

    // The file mended: the next try opens the database and the start completes.
    {
      qv::IniFile ini(Ini());
      ini.WriteString("PrestaShop", clave, fb.port);
    }
    for (int i = 0; i < 200 && modulo.esperandoBD; ++i) Correr(io, 50);
    EXPECT_FALSE(modulo.esperandoBD) << MainLog();
    EXPECT_FALSE(modulo.terminar) << modulo.motivoTerminar;
    EXPECT_FALSE(db.DatabaseName().empty());
    EXPECT_TRUE(modulo.versionBD.has_value());
    const std::string despues = MainLog().substr(antes.size());
    EXPECT_EQ(Contar(despues, " de espera: el servicio completa su inicio").todos, 1) << despues;
    EXPECT_EQ(Contar(despues, texto).todos, 1) << despues;
    auto r = httplib::Client("127.0.0.1", http).Get(kMetodos + "Conectado");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "{\"result\":[true]}");
    svc.ServiceStop();
  }
}

// The start that waited for its database runs the migration before it
// counts as complete: what waits for it (the queue of pushed orders, whose
// readiness is the end of the wait) never reaches link tables a script is
// still changing. The company database holds no link tables yet, so every
// script runs; the last one looks at the wait while it runs.
TEST_F(StoredPortsTest, AStartThatWaitedIsCompleteOnlyOnceItsMigrationHasRun) {
  const FirebirdServer fb = TestServer();
  if (!fb.available()) GTEST_SKIP() << "QV_FB_SERVER not set";
  const int http = FreePort();
  ASSERT_TRUE(WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(http)},
                                   {"PrestaShop", "Tipo intervalo pedidos", "1"},
                                   {"PrestaShop", "Tipo intervalo productos", "1"},
                                   {"PrestaShop", "PuertoEmpresa", "5a7"}}));
  ModuloServicio modulo;
  OpcionesArranque arranque = Arranque();
  ASSERT_FALSE(arranque.scripts.empty());
  int corridas = 0;
  bool esperaDuranteElScript = false;
  auto& ultimo = arranque.scripts.back().ejecutar;
  ultimo = [&, script = ultimo](qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
    ++corridas;
    esperaDuranteElScript = modulo.esperandoBD.load();
    script(db, tr);
  };
  ArrancarModuloDatos(modulo, arranque);
  ASSERT_TRUE(modulo.esperandoBD) << MainLog();
  EXPECT_EQ(corridas, 0);

  boost::asio::io_context io;
  OpcionesServicio o;
  o.arranque = arranque;
  o.reintentoEsperaBDMs = 20;
  TQuiventa svc(io, modulo, o);
  svc.ServiceStart();
  ASSERT_TRUE(svc.RestActivo()) << MainLog();
  Correr(io, 100);
  {
    qv::IniFile ini(Ini());
    ini.WriteString("PrestaShop", "PuertoEmpresa", fb.port);
  }
  for (int i = 0; i < 200 && modulo.esperandoBD; ++i) Correr(io, 50);
  ASSERT_FALSE(modulo.esperandoBD) << MainLog();
  EXPECT_FALSE(modulo.terminar) << modulo.motivoTerminar;
  EXPECT_EQ(corridas, 1) << MainLog();
  EXPECT_TRUE(esperaDuranteElScript) << "the wait had ended while the migration ran";
  EXPECT_FALSE(modulo.esquemaAtrasado) << MainLog();
  svc.ServiceStop();
}

class StoredPortsProgramTest : public OrderEnv {};

// The program itself, as installed, with "PuertoEmpresa=5a7" and the
// panel's default settings (the orders timer off): it starts, answers
// Conectado saying what it waits for, keeps every id pushed meanwhile, tells
// the fault once, and once the file holds the server's port imports each id
// once, with no restart.
TEST_F(StoredPortsProgramTest, PushesWhileACompanyPortIsNoPortAreImportedOnceTheFileIsMended) {
  const FirebirdServer fb = TestServer();
  if (!fb.available()) GTEST_SKIP() << "QV_FB_SERVER not set";
  const int http = FreePort();
  PrepararPedidos(true,
                  {{"DataSnap Server", "HttpPort", std::to_string(http)},
                   {"PrestaShop", "Tipo intervalo pedidos", "1"},
                   {"PrestaShop", "Importar Pedidos Pendientes", "0"},
                   {"PrestaShop", "PuertoEmpresa", "5a7"}},
                  false);
  if (IsSkipped()) return;
  for (long long id = 271; id <= 272; ++id) PedidoEnTienda(id, 3);
  ProgramaServicio programa(erpDir_);
  ASSERT_TRUE(programa.Start());
  std::string conectado;
  ASSERT_TRUE(WaitFor(
      [&] {
        auto r = httplib::Client("127.0.0.1", http).Get(kMetodos + "Conectado");
        if (r) conectado = r->body;
        return static_cast<bool>(r);
      },
      60000))
      << MainLog();
  EXPECT_EQ(programa.Wait(0), -1) << MainLog();  // still running
  EXPECT_NE(conectado.find("no se abre por un ajuste no válido"), std::string::npos) << conectado;
  {
    httplib::Client cli("127.0.0.1", http);
    cli.set_read_timeout(5, 0);
    cli.Get(kMetodos + "RecibirPedido/271");
    cli.Get(kMetodos + "RecibirPedido/272");
  }
  EXPECT_TRUE(WaitFor([&] {
    const std::string f = "\n" + ReadFile(dataDir_ + "/Temp/PedidosRecibidos.txt");
    return f.find("\n271\n") != std::string::npos && f.find("\n272\n") != std::string::npos;
  }));
  EXPECT_EQ(Enlaces(), "0");
  const std::string texto = TextoPuerto("5a7", "PrestaShop", "PuertoEmpresa", dataDir_ + "/Quiventa.ini");
  {
    qv::IniFile ini(dataDir_ + "/Quiventa.ini");
    ini.WriteString("PrestaShop", "PuertoEmpresa", fb.port);
  }
  // The program tries again every 10 s.
  EXPECT_TRUE(WaitFor([&] { return Enlaces() == "2"; }, 120000)) << MainLog();
  for (long long id = 271; id <= 272; ++id) EXPECT_EQ(EnlacesDe(id), "1") << id;
  EXPECT_EQ(Pedidos(), "2");
  auto r = httplib::Client("127.0.0.1", http).Get(kMetodos + "Conectado");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"result\":[true]}");
  // The wait's end is recorded by the start's timer, beside the queue's imports.
  EXPECT_TRUE(WaitFor([&] { return Contar(MainLog(), " de espera: el servicio completa su inicio").todos == 1; }))
      << MainLog();
  const std::string log = MainLog();
  EXPECT_EQ(Contar(log, texto).todos, 1) << log;
  EXPECT_EQ(Contar(log, texto).errores, 1) << log;
  EXPECT_EQ(Contar(log, " de espera: el servicio completa su inicio").todos, 1) << log;
  EXPECT_EQ(Contar(log, "Sin conexión").todos, 0) << log;
  EXPECT_EQ(Contar(log, "Error abriendo BD").todos, 0) << log;
  programa.Signal(SIGTERM);
  EXPECT_EQ(programa.Wait(), 0);
}

}  // namespace
}  // namespace qv::service::testing
