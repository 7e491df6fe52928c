// The queue of pushed orders on its own, with an import of the test's: a
// failure that can pass keeps the id whoever waited for it, for days of a
// fast clock; a refusal that waiting will not change drops it with one
// record; the journal file survives its writer, tells what it cannot read
// and imports nothing nobody pushed; the queue is bounded, fresh ids go
// before retries, and a file that cannot be written refuses only the
// pushes that nobody waits for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/LogFiles.h"
#include "service/PushedOrder.h"
#include "transform/PedidoTienda.h"
#include "service/tests/ServiceTestSupport.h"

namespace qv::service::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OrderQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_queue_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    logs_ = std::make_shared<qv::core::LogFiles>(dir_ + "/main.log", dir_ + "/user.log", dir_ + "/spool.eml");
    qv::core::LogFiles::Install(logs_);
  }
  void TearDown() override {
    qv::core::LogFiles::Install(nullptr);
    logs_.reset();
    fs::remove_all(dir_);
  }
  std::string Archivo() const { return dir_ + "/PedidosRecibidos.txt"; }
  std::string Log() const { return ReadFile(dir_ + "/main.log"); }
  int Registros(const std::string& texto) const {
    const std::string log = Log();
    int n = 0;
    for (size_t p = log.find(texto); p != std::string::npos; p = log.find(texto, p + texto.size())) ++n;
    return n;
  }

  // The imports the queue made, and a switch that makes them fail.
  struct Importaciones {
    std::mutex m;
    std::vector<std::string> hechas;  // successful, in order
    std::vector<std::string> intentos;
    std::function<void(const std::string&)> fallo;  // raises for an id that fails now
    void operator()(const std::string& id) {
      std::function<void(const std::string&)> f;
      {
        std::lock_guard<std::mutex> l(m);
        intentos.push_back(id);
        f = fallo;
      }
      if (f) f(id);
      std::lock_guard<std::mutex> l(m);
      hechas.push_back(id);
    }
    int Veces(const std::string& id) {
      std::lock_guard<std::mutex> l(m);
      return static_cast<int>(std::count(hechas.begin(), hechas.end(), id));
    }
    size_t Hechas() {
      std::lock_guard<std::mutex> l(m);
      return hechas.size();
    }
    void Fallar(std::function<void(const std::string&)> f) {
      std::lock_guard<std::mutex> l(m);
      fallo = std::move(f);
    }
  };

  ColaPedidosRecibidos::Opciones Rapida() const {
    ColaPedidosRecibidos::Opciones o;
    o.archivo = Archivo();
    o.primeraEspera = 10ms;
    o.esperaMaxima = 40ms;
    return o;
  }

  // A queue that keeps `ids` in its file, every import failing, then ends.
  void GuardarSinImportar(const std::vector<std::string>& ids) {
    Importaciones imp;
    imp.Fallar([](const std::string&) { throw std::runtime_error("caída"); });
    auto o = Rapida();
    o.primeraEspera = o.esperaMaxima = 1h;
    ColaPedidosRecibidos cola(o, std::ref(imp));
    cola.Iniciar();
    for (const std::string& id : ids) {
      ASSERT_TRUE(cola.Agregar(id, false));
      // In the file once the push is answered.
      EXPECT_NE(("\n" + ReadFile(Archivo())).find("\n" + id + "\n"), std::string::npos) << id;
    }
    EXPECT_TRUE(WaitFor([&] { return cola.EnReintento() == cola.Pendientes(); }));
  }

  std::string dir_;
  std::shared_ptr<qv::core::LogFiles> logs_;
};

// The database out of reach: the pushes whose callers waited are told the
// failure, the one nobody waited for is not, and all are kept and imported
// once the database is back; the records name the order and say it is
// tried again.
TEST_F(OrderQueueTest, AFailureThatCanPassKeepsTheIdWhetherItsCallerWaitedOrNot) {
  Importaciones imp;
  imp.Fallar([](const std::string&) { throw std::runtime_error("No se puede abrir la base de datos de empresa"); });
  ColaPedidosRecibidos cola(Rapida(), std::ref(imp));
  cola.Iniciar();
  for (const std::string id : {"101", "102", "103"}) {
    auto turno = cola.Agregar(id, true);
    ASSERT_TRUE(turno);
    try {
      cola.Esperar(turno);
      ADD_FAILURE() << "the failure of " << id << " did not reach its caller";
    } catch (const EPedidoRegistrado& e) {
      EXPECT_EQ(std::string(e.what()), "No se puede abrir la base de datos de empresa");
      EXPECT_TRUE(e.seReintenta);
    }
  }
  ASSERT_TRUE(cola.Agregar("104", false));
  EXPECT_TRUE(WaitFor([&] { return cola.EnReintento() == 4; }));
  EXPECT_EQ(cola.Pendientes(), 4u);
  EXPECT_EQ(Registros(", 0, Sistema, -, Pedido 101 no importado, se intentará de nuevo en 1 s: No se puede abrir la "
                      "base de datos de empresa"),
            1)
      << Log();
  EXPECT_EQ(Registros("Server Error"), 0);
  imp.Fallar(nullptr);
  EXPECT_TRUE(WaitFor([&] { return imp.Hechas() == 4; }));
  EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }));
  for (const std::string id : {"101", "102", "103", "104"}) EXPECT_EQ(imp.Veces(id), 1) << id;
  // A push after its import: imported (the import finds it done) and gone.
  auto turno = cola.Agregar("101", true);
  ASSERT_TRUE(turno);
  EXPECT_TRUE(cola.Esperar(turno));
  cola.Detener();
  // Nothing left for the next start.
  Importaciones otra;
  ColaPedidosRecibidos siguiente(Rapida(), std::ref(otra));
  siguiente.Iniciar();
  EXPECT_EQ(siguiente.Pendientes(), 0u);
}

// While the service's start waits for its databases, a caller that would
// wait for its push's import is let go at once (the push is answered as
// kept) instead of waiting for a database that may be hours away; its id
// is imported, once, when the start is done.
TEST_F(OrderQueueTest, APushWhileTheStartWaitsForItsDatabasesIsAnsweredAtOnceAndImportedLater) {
  Importaciones imp;
  std::atomic<bool> listo{false};
  auto o = Rapida();
  o.listo = [&] { return listo.load(); };
  o.sondeoListo = 10ms;
  ColaPedidosRecibidos cola(o, std::ref(imp));
  cola.Iniciar();
  auto turno = cola.Agregar("301", true);
  ASSERT_TRUE(turno);
  std::atomic<bool> soltado{false};
  bool importado = true;
  std::thread llamante([&] {
    importado = cola.Esperar(turno);
    soltado = true;
  });
  const bool pronto = WaitFor([&] { return soltado.load(); }, 5000);
  EXPECT_TRUE(pronto) << "the caller waits for a database the start has not reached";
  if (!pronto) listo = true;  // let the caller go, so that the test ends
  llamante.join();
  EXPECT_FALSE(importado);
  EXPECT_EQ(imp.Hechas(), 0u);
  EXPECT_EQ(cola.Pendientes(), 1u);
  listo = true;
  EXPECT_TRUE(WaitFor([&] { return imp.Veces("301") == 1; }));
  EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }));
  cola.Detener();
  EXPECT_EQ(imp.Veces("301"), 1);
}

// A two-hour outage of a clock that runs an hour a second: the id is still
// tried and imported after it; past the longest time an id is tried, it
// goes with one level-0 record naming it and a line of the notice e-mail.
TEST_F(OrderQueueTest, ALongOutageKeepsTheIdForDaysThenTellsOnce) {
  const auto inicio = std::chrono::steady_clock::now();
  const auto real = std::chrono::steady_clock::now();
  std::atomic<int> factor{3600};
  auto opciones = Rapida();
  opciones.reloj = [&] { return inicio + (std::chrono::steady_clock::now() - real) * factor.load(); };
  Importaciones imp;
  std::atomic<bool> caida{true};
  imp.Fallar([&](const std::string&) {
    if (caida) throw std::runtime_error("Unable to complete network request to host \"erp\"");
  });
  ColaPedidosRecibidos cola(opciones, std::ref(imp));
  cola.Iniciar();
  ASSERT_TRUE(cola.Agregar("311", false));
  // Two hours of the queue's clock.
  EXPECT_TRUE(WaitFor([&] { return opciones.reloj() - inicio >= 2h; }));
  EXPECT_EQ(cola.Pendientes(), 1u);
  caida = false;
  EXPECT_TRUE(WaitFor([&] { return imp.Veces("311") == 1; }));
  EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }));
  EXPECT_EQ(Registros(", 0, Sistema, -, Pedido 311 no importado, se intentará de nuevo"), 1) << Log();
  EXPECT_EQ(Registros("no se volverá a intentar"), 0) << Log();

  // Now an outage longer than the seven days.
  factor = 3600 * 24 * 2;  // two days a second
  caida = true;
  ASSERT_TRUE(cola.Agregar("312", false));
  EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }, 20000));
  const std::string fin =
      "Pedido 312 no importado tras 7 días de intentos: no se volverá a intentar. Recíbalo desde los pedidos "
      "pendientes del panel cuando se resuelva el fallo: Unable to complete network request to host \"erp\"";
  EXPECT_EQ(Registros(", 0, Sistema, -, " + fin), 1) << Log();
  EXPECT_NE(ReadFile(logs_->UserLogPath()).find(fin), std::string::npos);
  EXPECT_EQ(ReadFile(logs_->SpoolPath()), fin + "\r\n");
  EXPECT_EQ(imp.Veces("312"), 0);
}

// A refusal that waiting will not change (the shop does not know the id):
// one record naming the order and what to do, the caller told, the id
// gone; the record of a failure quoting a page keeps to one record.
TEST_F(OrderQueueTest, ALastingRefusalIsRecordedOnceAndTheIdGoes) {
  Importaciones imp;
  imp.Fallar([](const std::string& id) {
    if (id == "77")
      throw EPedidoRechazadoDefinitivo("Error al importar el pedido 77 (/api/orders/77): HTTP/1.1 404 Not Found",
                                       "la tienda no tiene el pedido 77: compruebe el número del pedido en la tienda");
    throw std::runtime_error("Error 502 <html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>" +
                             std::string(600, 'x') + "</body></html>\r\n");
  });
  ColaPedidosRecibidos cola(Rapida(), std::ref(imp));
  cola.Iniciar();
  auto turno = cola.Agregar("77", true);
  ASSERT_TRUE(turno);
  try {
    cola.Esperar(turno);
    ADD_FAILURE() << "no failure";
  } catch (const EPedidoRegistrado& e) {
    EXPECT_FALSE(e.seReintenta);
  }
  EXPECT_EQ(cola.Pendientes(), 0u);
  EXPECT_EQ(Registros(", 0, Sistema, -, Pedido 77 no importado y no se volverá a intentar (la tienda no tiene el "
                      "pedido 77: compruebe el número del pedido en la tienda): Error al importar el pedido 77"),
            1)
      << Log();

  ASSERT_TRUE(cola.Agregar("78", false));
  EXPECT_TRUE(WaitFor([&] { return cola.EnReintento() == 1; }));
  cola.Detener();
  const std::string log = Log();
  EXPECT_EQ(log.size() % qv::core::kLogRecordSize, 0u);
  for (size_t i = 0; i < log.size(); i += qv::core::kLogRecordSize) {
    const std::string r = log.substr(i, qv::core::kLogRecordSize);
    EXPECT_EQ(r.find_first_of("\r\n"), qv::core::kLogRecordSize - 2) << r;
  }
  EXPECT_EQ(Registros("Pedido 78 no importado, se intentará de nuevo en 1 s: Error 502 <html> <head><title>502"), 1)
      << log;
}

// The ids kept survive the queue (a stop, or a program that ends), and a
// torn or garbled file imports nothing nobody pushed: every line it cannot
// read is recorded at start.
TEST_F(OrderQueueTest, TheFileKeepsWhatWasAnsweredAndReadsNothingNobodyPushed) {
  GuardarSinImportar({"5", "6", "7"});
  {
    Importaciones imp;
    ColaPedidosRecibidos cola(Rapida(), std::ref(imp));
    cola.Iniciar();
    EXPECT_TRUE(WaitFor([&] { return imp.Hechas() == 3; }));
    EXPECT_EQ(imp.hechas, (std::vector<std::string>{"5", "6", "7"}));
  }

  struct Caso {
    std::string nombre, contenido;
    std::vector<std::string> importados;
    int ilegibles;
  };
  const std::vector<Caso> casos = {
      {"torn", "161\n16", {"161"}, 1},
      {"garbled", "161\r\nabc\n0\n162\n163\n-161\n+5\n", {"162", "163"}, 3},
      {"written by a queue, then its last line cut short", "", {"31"}, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::string contenido = c.contenido;
    if (contenido.empty()) {
      // Written by a queue: 31 and 32 kept, the line of 32 then cut short.
      GuardarSinImportar({"31", "32"});
      contenido = ReadFile(Archivo());
      ASSERT_EQ(contenido.back(), '\n');
      ASSERT_EQ(contenido, "31\n32\n");
      contenido.resize(contenido.size() - 2);
    }
    std::ofstream(Archivo(), std::ios::binary | std::ios::trunc) << contenido;
    const int antes = Registros("Cola de pedidos recibidos " + Archivo() + ": línea ");
    Importaciones imp;
    {
      ColaPedidosRecibidos cola(Rapida(), std::ref(imp));
      cola.Iniciar();
      EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }));
    }
    EXPECT_EQ(imp.intentos, c.importados);
    EXPECT_EQ(Registros("Cola de pedidos recibidos " + Archivo() + ": línea "), antes + c.ilegibles) << Log();
  }
  // A line kept after a torn one starts a line of its own.
  std::ofstream(Archivo(), std::ios::binary | std::ios::trunc) << "161\n16";
  GuardarSinImportar({"7"});
  EXPECT_EQ(ReadFile(Archivo()), "161\n7\n");
}

// Beyond the most ids kept a push is refused (the caller comes again);
// fresh ids are tried before those waiting for a retry; with thousands kept
// the file is appended to, not written whole at every change.
TEST_F(OrderQueueTest, TheQueueIsBoundedFreshIdsGoFirstAndTheFileIsNotRewrittenWhole) {
  Importaciones imp;
  std::mutex m;
  std::condition_variable cv;
  bool abierto = false;
  imp.Fallar([&](const std::string& id) {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return abierto; });
    if (id == "1") throw std::runtime_error("la tienda no responde");
  });
  auto o = Rapida();
  o.primeraEspera = o.esperaMaxima = 300ms;
  o.maximoIds = 3000;
  ColaPedidosRecibidos cola(o, std::ref(imp));
  cola.Iniciar();
  ASSERT_TRUE(cola.Agregar("1", false));
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> l(imp.m);
    return imp.intentos.size() == 1;
  }));
  struct stat st{};
  ASSERT_EQ(::stat(Archivo().c_str(), &st), 0);
  const ino_t nodo = st.st_ino;
  for (int i = 2; i <= 3000; ++i) ASSERT_TRUE(cola.Agregar(std::to_string(i), false)) << i;
  EXPECT_FALSE(cola.Agregar("3001", false));
  EXPECT_FALSE(cola.Agregar("3002", true));
  ASSERT_EQ(::stat(Archivo().c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, nodo);  // the same file, appended to
  {
    std::lock_guard<std::mutex> l(m);
    abierto = true;
  }
  cv.notify_all();
  EXPECT_TRUE(WaitFor([&] { return imp.Hechas() == 2999; }, 60000));
  // 1 failed first and waited for its retry while the 2,999 fresh ones went.
  {
    std::lock_guard<std::mutex> l(imp.m);
    ASSERT_GE(imp.intentos.size(), 3000u);
    EXPECT_EQ(imp.intentos[1], "2");
    EXPECT_EQ(std::count(imp.intentos.begin(), imp.intentos.begin() + 3000, "1"), 1);
  }
  imp.Fallar(nullptr);
  EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }, 10000));
  // Written anew once it grew well past what it holds: small again.
  EXPECT_LT(fs::file_size(Archivo()), 30000u);
}

// A file that cannot be written (its folder is a file, like a full disk or
// another account's folder): a push whose caller waits is imported at
// once; one that nobody waits for is refused, being neither kept nor
// imported.
TEST_F(OrderQueueTest, AnUnwritableFileRefusesOnlyThePushesNobodyWaitsFor) {
  std::ofstream(dir_ + "/noescribible") << "x";
  auto o = Rapida();
  o.archivo = dir_ + "/noescribible/PedidosRecibidos.txt";
  Importaciones imp;
  ColaPedidosRecibidos cola(o, std::ref(imp));
  cola.Iniciar();
  auto turno = cola.Agregar("41", true);
  ASSERT_TRUE(turno);
  EXPECT_TRUE(cola.Esperar(turno));
  EXPECT_EQ(imp.Veces("41"), 1);
  EXPECT_FALSE(cola.Agregar("42", false));
  EXPECT_EQ(imp.Veces("42"), 0);
}

// The queue full: the pushes refused for lack of room are fetched once
// there is room, the range of their ids listed by the shop in one request
// (only the orders it has come in, each imported once), and the range
// outlives a stop before there was room.
TEST_F(OrderQueueTest, PushesRefusedForLackOfRoomAreFetchedOnceThereIsRoom) {
  std::mutex m;
  std::vector<std::tuple<int64_t, int64_t, size_t>> listados;
  auto o = Rapida();
  o.maximoIds = 2;
  o.listar = [&](int64_t desde, int64_t hasta, size_t maximo) {
    std::lock_guard<std::mutex> l(m);
    listados.emplace_back(desde, hasta, maximo);
    std::vector<std::string> tienda;  // the shop has 104 and 105, not 106; 107 is beyond the range
    for (const char* id : {"104", "105", "107"})
      if (std::stoll(id) >= desde && std::stoll(id) <= hasta && tienda.size() < maximo) tienda.push_back(id);
    return tienda;
  };
  {
    // The database out of reach: the two kept wait, the others are refused.
    Importaciones caida;
    caida.Fallar([](const std::string&) { throw std::runtime_error("caída"); });
    auto oc = o;
    oc.primeraEspera = oc.esperaMaxima = 1h;
    ColaPedidosRecibidos cola(oc, std::ref(caida));
    cola.Iniciar();
    ASSERT_TRUE(cola.Agregar("101", false));
    ASSERT_TRUE(cola.Agregar("102", false));
    EXPECT_TRUE(WaitFor([&] { return cola.EnReintento() == 2; }));
    EXPECT_FALSE(cola.Agregar("106", false));
    EXPECT_FALSE(cola.Agregar("104", false));
    cola.Detener();  // a restart before there was room
  }
  Importaciones imp;
  // The two kept wait for their import until 105 has been refused: the
  // queue is still full when it comes, however the threads are scheduled.
  std::atomic<bool> empujado{false};
  imp.Fallar([&](const std::string&) { WaitFor([&] { return empujado.load(); }); });
  ColaPedidosRecibidos cola(o, std::ref(imp));
  cola.Iniciar();
  EXPECT_FALSE(cola.Agregar("105", false));  // still full: its range joins the one kept
  empujado = true;
  EXPECT_TRUE(WaitFor([&] { return imp.Veces("104") == 1 && imp.Veces("105") == 1; })) << Log();
  EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }));
  EXPECT_EQ(imp.Veces("101"), 1);
  EXPECT_EQ(imp.Veces("102"), 1);
  EXPECT_EQ(imp.Veces("106"), 0);
  EXPECT_EQ(imp.Veces("107"), 0);
  std::lock_guard<std::mutex> l(m);
  ASSERT_FALSE(listados.empty());
  EXPECT_EQ(std::get<0>(listados.front()), 104);
  EXPECT_EQ(std::get<1>(listados.front()), 106);
  EXPECT_EQ(Registros("pedidos que la cola rechazó por estar llena (del 104 al 106) se han pedido a la tienda"), 1)
      << Log();
}

// Fresh ids checked against the shop many at a time: those it does not
// have go with one record for the lot and the real order behind them is
// imported; a check that cannot be made drops nothing.
TEST_F(OrderQueueTest, FreshIdsAreCheckedManyAtATimeAndOnlyTheShopsAnswerDropsThem) {
  std::vector<size_t> lotes;
  std::atomic<bool> tiendaCaida{false};
  auto o = Rapida();
  o.idsPorComprobacion = 100;
  std::mutex m;
  o.comprobar = [&](const std::vector<std::string>& ids) {
    {
      std::lock_guard<std::mutex> l(m);
      lotes.push_back(ids.size());
    }
    if (tiendaCaida) throw std::runtime_error("Connection refused");
    std::set<std::string> conocidas;
    for (const auto& id : ids)
      if (id == "9000" || id == "9001") conocidas.insert(id);
    return conocidas;
  };
  std::vector<std::string> ids;
  for (int i = 1; i <= 1000; ++i) ids.push_back(std::to_string(i));
  {
    std::ofstream f(Archivo());
    for (const auto& id : ids) f << id << "\n";
    f << "9000\n";
  }
  Importaciones imp;
  ColaPedidosRecibidos cola(o, std::ref(imp));
  cola.Iniciar();
  EXPECT_TRUE(WaitFor([&] { return imp.Veces("9000") == 1; }));
  EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }));
  EXPECT_EQ(imp.Hechas(), 1u);  // nothing but the real order was imported
  {
    std::lock_guard<std::mutex> l(m);
    EXPECT_LE(lotes.size(), 11u);
  }
  EXPECT_TRUE(WaitFor([&] { return Registros("1000 pedidos recibidos no importados y no se volverán a intentar: la "
                                             "tienda no los tiene (pedidos 1, 2, 3,") == 1; }))
      << Log();
  // The shop out of reach: nothing is dropped, each id is imported on its own.
  tiendaCaida = true;
  ASSERT_TRUE(cola.Agregar("555", false));
  ASSERT_TRUE(cola.Agregar("9001", false));
  EXPECT_TRUE(WaitFor([&] { return imp.Veces("555") == 1 && imp.Veces("9001") == 1; })) << Log();
}

// An outage of the ERP database: one record when it starts, naming the
// database and the orders waiting, and one when it ends, with how long and
// how many orders were then imported; each one line.
TEST_F(OrderQueueTest, AnOutageIsToldWhenItStartsAndWhenItEnds) {
  std::atomic<bool> caida{true};
  Importaciones imp;
  imp.Fallar([&](const std::string&) {
    if (caida)
      throw EBaseDatosSinConexion("No se puede abrir la base de datos de empresa erp/3050:/datos/ERP.FDB: Sin "
                                  "conexión con la base de datos: Unable to complete network request to host \"erp\".",
                                  "de empresa erp/3050:/datos/ERP.FDB");
  });
  ColaPedidosRecibidos cola(Rapida(), std::ref(imp));
  cola.Iniciar();
  ASSERT_TRUE(cola.Agregar("61", false));
  ASSERT_TRUE(cola.Agregar("62", false));
  EXPECT_TRUE(WaitFor([&] { return cola.EnReintento() == 2; }));
  std::this_thread::sleep_for(200ms);
  caida = false;
  EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }));
  EXPECT_TRUE(WaitFor([&] { return Registros("vuelve a responder") == 1; })) << Log();
  EXPECT_EQ(Registros(", 0, Sistema, -, No se puede abrir la base de datos de empresa erp/3050:/datos/ERP.FDB: Sin "
                      "conexión con la base de datos: Unable to complete network request to host \"erp\".. "),
            1)
      << Log();
  EXPECT_EQ(Registros("pedidos recibidos en espera (61"), 1) << Log();
  EXPECT_EQ(Registros(", 3, Sistema, -, La base de datos de empresa erp/3050:/datos/ERP.FDB vuelve a responder tras "),
            1)
      << Log();
  EXPECT_EQ(Registros("sin conexión: 2 pedidos recibidos importados desde entonces"), 1) << Log();
}

// A refusal of the order's own content (an article linked after the
// order's date) waits for nothing: one record, the id goes, no retry.
TEST_F(OrderQueueTest, ARefusalOfTheOrdersContentIsRecordedOnceAndTheIdGoes) {
  Importaciones imp;
  imp.Fallar([](const std::string&) {
    throw qv::transform::EPedidoRechazado(qv::transform::EPedidoRechazado::Motivo::FechaEnlacePosterior,
                                          "Error al importar el pedido 88. Contiene artículos cuya fecha de "
                                          "importación a Ordalis ERP es posterior a la fecha del pedido.");
  });
  ColaPedidosRecibidos cola(Rapida(), std::ref(imp));
  cola.Iniciar();
  ASSERT_TRUE(cola.Agregar("88", false));
  EXPECT_TRUE(WaitFor([&] { return cola.Pendientes() == 0; }));
  std::this_thread::sleep_for(100ms);
  std::lock_guard<std::mutex> l(imp.m);
  EXPECT_EQ(imp.intentos.size(), 1u);
  EXPECT_EQ(Registros("Pedido 88 no importado y no se volverá a intentar: Error al importar el pedido 88. Contiene "
                      "artículos cuya fecha"),
            1)
      << Log();
}

// A stop during an import that does not end (a database that does not
// answer) returns within about a second; the id stays in the file.
TEST_F(OrderQueueTest, AStopNeverWaitsForAnImportThatDoesNotEnd) {
  std::atomic<bool> soltar{false}, dentro{false};
  auto o = Rapida();
  o.esperaParada = 200ms;
  {
    ColaPedidosRecibidos cola(o, [&](const std::string&) {
      dentro = true;
      while (!soltar) std::this_thread::sleep_for(10ms);
    });
    cola.Iniciar();
    ASSERT_TRUE(cola.Agregar("71", false));
    ASSERT_TRUE(WaitFor([&] { return dentro.load(); }));
    const auto antes = std::chrono::steady_clock::now();
    cola.Detener();
    EXPECT_LT(std::chrono::steady_clock::now() - antes, 5s);
    EXPECT_EQ(ColaPedidosRecibidos::LlamadasAbandonadas(), 1);
  }
  EXPECT_NE(("\n" + ReadFile(Archivo())).find("\n71\n"), std::string::npos);
  soltar = true;
  EXPECT_TRUE(WaitFor([&] { return ColaPedidosRecibidos::LlamadasAbandonadas() == 0; }));
}

}  // namespace
}  // namespace qv::service::testing
