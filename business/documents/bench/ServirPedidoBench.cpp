// Cost of the shop order road through the sales documents: a customer order
// of 5, 20 or 100 lines (the first argument of each benchmark) stored (totals, header, lines), read back and served into
// a delivery note (header, lines, links, served quantities, stock), beside
// the same statements run by hand through the data layer:
// - LasMismasSentencias: the very statements the road sends (texts and
//   values as it sent them, recorded once from a run of the road), each text
//   prepared once, every row of every select read column by column. The
//   ratio of PedidoYAlbaran to this one is what the business objects cost.
// - ASentencias: the writes of such a road alone, written by hand (two
//   counter writes, two header inserts, the lines of both documents, each
//   line's pair of link rows in one insert as the road writes them, the
//   served quantities, the stock rows and the order's served state), with
//   none of the reads and checks the road makes (series, customer,
//   warehouse, articles, stock and served state read back, the order loaded
//   again): 105 statements at 20 lines (125 when each link row is a
//   statement of its own). What the ERP's own algorithm sends beyond these
//   writes shows as the difference between the two by-hand figures.
// The connection keeps its prepared statements as the service's company
// connections do; every benchmark here runs on it, and PedidoYAlbaran/0 shows
// the road of an order that finds none kept. PrimerPedido measures the first
// order as the service meets it after a start: each iteration runs this
// program again as a fresh process, which opens the database, then times its
// first order of 20 lines and a later one; the iteration's time is the
// first order's, and its counters give the later one's and the ratios (real
// and CPU time of the child process). Each iteration runs in a
// transaction that is rolled back. Besides the time
// per iteration each benchmark reports the statements it sends
// ("statements") and prepares ("prepares"); the document road also reports
// the statements per line ("per_line") and each step's share. After the
// table come the ratios of the medians of each benchmark to its baseline in
// the same run; with QV_BENCH_TRACE set, the texts the road sends and how
// often, for each line count.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/MedianRatios.h"
#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/customers/Cliente.h"
#include "business/documents/PedidoCliente.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "platform/runtime/ErrorReport.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace {

using namespace qv::business;
using qv::db::ResetStatementCounters;
using qv::db::StatementCounters;

constexpr int kLineasPedido[] = {5, 20, 100};
const char* const kArticulos[] = {"GUI001", "MOC001", "BAR001", "GOR001"};

struct Datos {
  static Datos& Get() {
    static Datos d;
    return d;
  }
  qv::testing::ErpTestDb db{true};

 private:
  Datos() {
    qv::testing::UseEmbeddedEngine();
    // The prepared statements kept as on the service's company connections
    // (TErpConexiones::kSentenciasServicio).
    db.Db().SetStatementCache(64);
  }
};

// One statement as the road sent it.
struct Enviada {
  std::string Sql;
  std::vector<std::pair<std::string, qv::Variant>> Params;
};

// The order as the import fills it (series, customer and articles loaded):
// not part of the measure.
std::unique_ptr<TPedidoCliente> PedidoDeLaTienda(qv::db::TIBQuery* q, int lineas) {
  auto p = std::make_unique<TPedidoCliente>();
  p->Serie->SetSerie(1);
  p->Serie->Consulta(q);
  p->Cliente->SetCliente(2);
  p->Cliente->Consulta(q);
  p->Almacen->Codigo = "001";
  for (int i = 0; i < lineas; ++i) {
    auto* l = new TLineaAlmacen();
    l->SalidaAlmacen = p.get();
    l->DocumentoVenta = p.get();
    l->Articulo->SetCodigo(kArticulos[static_cast<size_t>(i) % 4]);
    l->Articulo->Consulta(q);
    l->CONCEPTO = l->Articulo->Nombre;
    l->CANTIDAD = 1 + i % 3;
    l->PRECIO = 10 + i;
    l->DTO = i % 2 ? 5 : 0;
    p->Lineas.Add(l);
  }
  return p;
}

struct Pasos {
  uint64_t Guardar = 0;
  uint64_t Leer = 0;
};

// The measured road: the order stored, read back, served into the note.
Pasos Recorrido(TPedidoCliente& p, qv::db::TIBQuery* q, qv::db::TIBSQL* sql) {
  Pasos pasos;
  p.CalcularTotales(q);
  p.Save(sql);
  pasos.Guardar = StatementCounters().Executed;
  // Read back into the same order, its customer kept, as the import does.
  p.ClienteCargado = true;
  p.Consulta(q);
  pasos.Leer = StatementCounters().Executed - pasos.Guardar;
  p.GenerarAlbaran(q, sql);
  return pasos;
}

// The statements of one run of the road, recorded once for each line count
// (and rolled back).
const std::vector<Enviada>& SentenciasDelRecorrido(int lineas) {
  static std::map<int, std::vector<Enviada>> porLineas;
  auto& enviadas = porLineas[lineas];
  if (enviadas.empty()) enviadas = [lineas] {
    Datos& d = Datos::Get();
    qv::ScopedErrorSink silencio(std::make_shared<qv::RecordingErrorSink>());
    auto q = d.db.NewQuery();
    auto sql = d.db.NewSQL();
    if (!d.db.Tr().InTransaction()) d.db.Tr().StartTransaction();
    auto p = PedidoDeLaTienda(q.get(), lineas);
    std::vector<Enviada> grabadas;
    qv::db::SetStatementObserver([&](const std::string& texto, const auto& valores) {
      grabadas.push_back({texto, valores});
    });
    Recorrido(*p, q.get(), sql.get());
    qv::db::SetStatementObserver(nullptr);
    d.db.Tr().Rollback();
    return grabadas;
  }();
  return enviadas;
}

// Runs one recorded statement on `s` (prepared on its first use): its
// values set, executed, every row of a select read column by column, closed.
// Returns the rows read.
size_t Repetir(qv::db::TIBSQL& s, const Enviada& e) {
  for (const auto& [nombre, valor] : e.Params) s.ParamByName(nombre).SetVariant(valor);
  s.ExecQuery();
  size_t leidos = 0;
  if (s.Open()) {
    for (; !s.Eof(); s.Next()) {
      for (int c = 0; c < s.FieldCount(); ++c) benchmark::DoNotOptimize(s.Fields(c).AsVariant());
      ++leidos;
    }
  }
  s.Close();
  return leidos;
}

double Microsegundos(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// The texts the road sends, each with how often, in the order of their first
// use, and what each costs in the replay of the road's statements: its
// executions with their fetches (median of the runs, per road), the rows they
// read, and its prepare on a connection that keeps none (median of the runs).
void Traza(int lineas) {
  struct Texto {
    std::string Sql;
    int Veces = 0;
    size_t Filas = 0;
    std::vector<double> Ejecucion;  // µs per road, one per run
    std::vector<double> Preparacion;
  };
  std::vector<Texto> textos;
  std::map<std::string, size_t> donde;
  const std::vector<Enviada>& enviadas = SentenciasDelRecorrido(lineas);
  std::vector<size_t> indice;
  for (const Enviada& e : enviadas) {
    auto [it, nuevo] = donde.emplace(e.Sql, textos.size());
    if (nuevo) {
      textos.emplace_back();
      textos.back().Sql = e.Sql;
    }
    ++textos[it->second].Veces;
    indice.push_back(it->second);
  }
  Datos& d = Datos::Get();
  constexpr int kRuns = 15;
  using Reloj = std::chrono::steady_clock;
  for (int run = 0; run < kRuns; ++run) {
    // Prepares on a connection that keeps none, as for the first order.
    d.db.Db().SetStatementCache(0);
    d.db.Db().SetStatementCache(64);
    if (!d.db.Tr().InTransaction()) d.db.Tr().StartTransaction();
    std::vector<std::unique_ptr<qv::db::TIBSQL>> sentencias;
    for (Texto& t : textos) {
      sentencias.push_back(std::make_unique<qv::db::TIBSQL>(&d.db.Db(), &d.db.Tr()));
      sentencias.back()->SQL().SetText(t.Sql);
      const auto a = Reloj::now();
      sentencias.back()->Prepare();
      t.Preparacion.push_back(Microsegundos(Reloj::now() - a));
    }
    // The road's statements in their order, each text prepared already.
    std::vector<double> ejecucion(textos.size(), 0.0);
    for (size_t i = 0; i < enviadas.size(); ++i) {
      const auto a = Reloj::now();
      const size_t filas = Repetir(*sentencias[indice[i]], enviadas[i]);
      ejecucion[indice[i]] += Microsegundos(Reloj::now() - a);
      if (run == 0) textos[indice[i]].Filas += filas;
    }
    for (size_t t = 0; t < textos.size(); ++t) textos[t].Ejecucion.push_back(ejecucion[t]);
    sentencias.clear();
    d.db.Tr().Rollback();
  }
  auto mediana = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  double totalEjecucion = 0;
  double totalPreparacion = 0;
  std::printf("\n== %d lines: %zu statements, %zu texts (replayed; median of %d runs)\n", lineas, enviadas.size(),
              textos.size(), kRuns);
  std::printf("times   rows  exec+fetch us  prepare us  text\n");
  for (Texto& t : textos) {
    const double ej = mediana(t.Ejecucion);
    const double pr = mediana(t.Preparacion);
    totalEjecucion += ej;
    totalPreparacion += pr;
    for (char& c : t.Sql) c = c == '\n' ? ' ' : c;
    std::printf("%5d %6zu %14.1f %11.1f  %.200s\n", t.Veces, t.Filas, ej, pr, t.Sql.c_str());
  }
  std::printf("total: exec+fetch %.1f us, prepare %.1f us\n", totalEjecucion, totalPreparacion);
}

// state.range(0): the order's lines; state.range(1) 1: the connection keeps its prepared statements from one
// order to the next, as the service's do; 0: each order finds none kept
// (the first order after the service starts).
void PedidoYAlbaran(benchmark::State& state) {
  const int lineas = static_cast<int>(state.range(0));
  const bool guardadas = state.range(1) != 0;
  Datos& d = Datos::Get();
  qv::ScopedErrorSink silencio(std::make_shared<qv::RecordingErrorSink>());
  auto q = d.db.NewQuery();
  auto sql = d.db.NewSQL();
  uint64_t enviados = 0;
  uint64_t preparados = 0;
  Pasos pasos;
  for (auto _ : state) {
    state.PauseTiming();
    if (!d.db.Tr().InTransaction()) d.db.Tr().StartTransaction();
    auto p = PedidoDeLaTienda(q.get(), lineas);
    if (!guardadas) {
      d.db.Db().SetStatementCache(0);
      d.db.Db().SetStatementCache(64);
    }
    ResetStatementCounters();
    state.ResumeTiming();
    pasos = Recorrido(*p, q.get(), sql.get());
    enviados = StatementCounters().Executed;
    preparados = StatementCounters().Prepared;
    state.PauseTiming();
    d.db.Tr().Rollback();
    p.reset();
    state.ResumeTiming();
  }
  state.counters["statements"] = static_cast<double>(enviados);
  state.counters["per_line"] = static_cast<double>(enviados) / lineas;
  state.counters["prepares"] = static_cast<double>(preparados);
  state.counters["store"] = static_cast<double>(pasos.Guardar);
  state.counters["load"] = static_cast<double>(pasos.Leer);
  state.counters["serve"] = static_cast<double>(enviados - pasos.Guardar - pasos.Leer);
}
BENCHMARK(PedidoYAlbaran)
    ->ArgsProduct({{5, 20, 100}, {1, 0}})
    ->ArgNames({"lines", "kept"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void LasMismasSentencias(benchmark::State& state) {
  Datos& d = Datos::Get();
  const std::vector<Enviada>& enviadas = SentenciasDelRecorrido(static_cast<int>(state.range(0)));
  // One statement per text, prepared on its first use and kept from one run
  // to the next, as the road's connection keeps its prepared statements.
  std::map<std::string, std::unique_ptr<qv::db::TIBSQL>> porTexto;
  uint64_t enviados = 0;
  uint64_t preparados = 0;
  size_t leidos = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!d.db.Tr().InTransaction()) d.db.Tr().StartTransaction();
    ResetStatementCounters();
    state.ResumeTiming();
    for (size_t i = 0; i < enviadas.size(); ++i) {
      auto& sentencia = porTexto[enviadas[i].Sql];
      if (!sentencia) {
        sentencia = std::make_unique<qv::db::TIBSQL>(&d.db.Db(), &d.db.Tr());
        sentencia->SQL().SetText(enviadas[i].Sql);
      }
      leidos += Repetir(*sentencia, enviadas[i]);
    }
    enviados = StatementCounters().Executed;
    preparados = StatementCounters().Prepared;
    state.PauseTiming();
    d.db.Tr().Rollback();
    state.ResumeTiming();
  }
  state.counters["statements"] = static_cast<double>(enviados);
  state.counters["prepares"] = static_cast<double>(preparados);
  state.counters["rows_read"] = static_cast<double>(leidos) / static_cast<double>(state.iterations());
}
BENCHMARK(LasMismasSentencias)
    ->Arg(5)
    ->Arg(20)
    ->Arg(100)
    ->ArgName("lines")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void ASentencias(benchmark::State& state) {
  Datos& d = Datos::Get();
  const int lineas = static_cast<int>(state.range(0));
  qv::db::TIBSQL sql(&d.db.Db(), &d.db.Tr());
  uint64_t enviados = 0;
  uint64_t preparados = 0;
  auto ejecutar = [&](const std::string& texto, auto&& asignar) {
    SetSQL(&sql, {texto});
    asignar(sql);
    Ejecutar(&sql);
  };
  auto cabecera = [&](int tipo, int numero) {
    ejecutar("INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_, CLIENTE_, ALMACEN_, FECHA, NUMLINEAS, NOMCLI, "
             "TOTALBASE, TOTALIVA, TOTAL, REFERENCIA, SERVIDO, STOCK) VALUES (:N, 1, :T, 2, '001', CURRENT_TIMESTAMP, "
             ":L, 'Cliente', 100, 21, 121, 'REF', 0, 'N')",
             [&](qv::db::TIBSQL& s) {
               s.ParamByName("N").SetInteger(numero);
               s.ParamByName("T").SetInteger(tipo);
               s.ParamByName("L").SetInteger(lineas);
             });
  };
  auto linea = [&](int tipo, int numero, int i) {
    ejecutar("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, DTO, "
             "BASE, IMPORTEIVA, IMPORTETOTAL, ALMACEN_) VALUES (:T, 1, :N, :I, :A, 'Concepto', :C, :P, 0, 10, 2.1, "
             "10, '001')",
             [&](qv::db::TIBSQL& s) {
               s.ParamByName("T").SetInteger(tipo);
               s.ParamByName("N").SetInteger(numero);
               s.ParamByName("I").SetInteger(i);
               s.ParamByName("A").SetString(kArticulos[static_cast<size_t>(i) % 4]);
               s.ParamByName("C").SetDouble(1 + i % 3);
               s.ParamByName("P").SetDouble(10 + i);
             });
  };
  for (auto _ : state) {
    if (!d.db.Tr().InTransaction()) d.db.Tr().StartTransaction();
    ResetStatementCounters();
    ejecutar("UPDATE SERIE SET SIGPEDIDOVENTA = 2 WHERE SERIE_ = 1", [](qv::db::TIBSQL&) {});
    cabecera(9, 1);
    for (int i = 0; i < lineas; ++i) linea(9, 1, i);
    ejecutar("UPDATE SERIE SET SIGALBARANVENTA = 2 WHERE SERIE_ = 1", [](qv::db::TIBSQL&) {});
    cabecera(10, 1);
    for (int i = 0; i < lineas; ++i) {
      linea(10, 1, i);
      // Both link rows in one statement, as the road writes them.
      ejecutar("INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
               "NUM_LIN, ES, ES_REF) SELECT 10, 1, 1, CAST(:I AS INTEGER), 9, 1, 1, CAST(:I AS INTEGER), 'S', 'S' "
               "FROM RDB$DATABASE UNION ALL SELECT 9, 1, 1, CAST(:I AS INTEGER), 10, 1, 1, CAST(:I AS INTEGER), "
               "'S', 'S' FROM RDB$DATABASE",
               [&](qv::db::TIBSQL& s) { s.ParamByName("I").SetInteger(i); });
      ejecutar("UPDATE LINEASALIDA SET CANT_SERVIDA = CANT_SERVIDA + :C WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = 1 "
               "AND NUM_LIN = :I",
               [&](qv::db::TIBSQL& s) {
                 s.ParamByName("C").SetDouble(1 + i % 3);
                 s.ParamByName("I").SetInteger(i);
               });
      ejecutar("UPDATE ARTALMACEN SET STOCK = STOCK - :C WHERE ARTICULO_ = :A AND ALMACEN_ = '001'",
               [&](qv::db::TIBSQL& s) {
                 s.ParamByName("C").SetDouble(1 + i % 3);
                 s.ParamByName("A").SetString(kArticulos[static_cast<size_t>(i) % 4]);
               });
    }
    ejecutar("UPDATE SALIDAALMACEN SET SERVIDO = 1, FINALIZADO = 'S' WHERE TIPO_ = 9 AND SERIE_ = 1 AND "
             "NUMEROSALIDA_ = 1",
             [](qv::db::TIBSQL&) {});
    enviados = StatementCounters().Executed;
    preparados = StatementCounters().Prepared;
    state.PauseTiming();
    d.db.Tr().Rollback();
    state.ResumeTiming();
  }
  state.counters["statements"] = static_cast<double>(enviados);
  state.counters["prepares"] = static_cast<double>(preparados);
}
BENCHMARK(ASentencias)
    ->Arg(5)
    ->Arg(20)
    ->Arg(100)
    ->ArgName("lines")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The first order of a fresh process and a later one.
constexpr const char* kHijo = "--qv_first_order_child=";
constexpr int kLineasPrimerPedido = 20;

double CpuProcesoMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The child: the database opened as the service opens its company's, then
// two orders of `lineas` lines, each rolled back; prints "first later
// first_cpu later_cpu" in ms.
int PrimerPedidoHijo(int lineas) {
  Datos& d = Datos::Get();
  qv::ScopedErrorSink silencio(std::make_shared<qv::RecordingErrorSink>());
  auto q = d.db.NewQuery();
  auto sql = d.db.NewSQL();
  double real[2] = {0, 0}, cpu[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    if (!d.db.Tr().InTransaction()) d.db.Tr().StartTransaction();
    auto p = PedidoDeLaTienda(q.get(), lineas);
    const auto a = std::chrono::steady_clock::now();
    const double c = CpuProcesoMs();
    Recorrido(*p, q.get(), sql.get());
    cpu[i] = CpuProcesoMs() - c;
    real[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
    d.db.Tr().Rollback();
  }
  std::printf("%.6f %.6f %.6f %.6f\n", real[0], real[1], cpu[0], cpu[1]);
  return 0;
}

// Runs this program as a child for one fresh-process measure; false when it
// could not be run or gave no figures.
bool MedirEnHijo(int lineas, double (&cifras)[4]) {
  char programa[4096];
  const ssize_t n = readlink("/proc/self/exe", programa, sizeof programa - 1);
  if (n <= 0) return false;
  programa[n] = '\0';
  const std::string arg = std::string(kHijo) + std::to_string(lineas);
  int tubo[2];
  if (pipe(tubo) != 0) return false;
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&acciones, tubo[0]);
  posix_spawn_file_actions_addclose(&acciones, tubo[1]);
  std::vector<char> a0(programa, programa + n + 1), a1(arg.begin(), arg.end());
  a1.push_back('\0');
  char* argv[] = {a0.data(), a1.data(), nullptr};
  pid_t pid = 0;
  const int r = posix_spawn(&pid, programa, &acciones, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&acciones);
  close(tubo[1]);
  std::string salida;
  if (r == 0) {
    char buf[256];
    for (ssize_t k; (k = read(tubo[0], buf, sizeof buf)) > 0;) salida.append(buf, static_cast<size_t>(k));
  }
  close(tubo[0]);
  if (r != 0) return false;
  int estado = 0;
  waitpid(pid, &estado, 0);
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return false;
  return std::sscanf(salida.c_str(), "%lf %lf %lf %lf", &cifras[0], &cifras[1], &cifras[2], &cifras[3]) == 4;
}

void PrimerPedido(benchmark::State& state) {
  const int lineas = static_cast<int>(state.range(0));
  std::vector<double> despues, primeraCpu, despuesCpu;
  for (auto _ : state) {
    double c[4];
    if (!MedirEnHijo(lineas, c)) {
      state.SkipWithError("the child process gave no figures");
      return;
    }
    state.SetIterationTime(c[0] / 1e3);
    despues.push_back(c[1]);
    primeraCpu.push_back(c[2]);
    despuesCpu.push_back(c[3]);
  }
  auto mediana = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["later_ms"] = mediana(despues);
  state.counters["first_cpu_ms"] = mediana(primeraCpu);
  state.counters["later_cpu_ms"] = mediana(despuesCpu);
}
BENCHMARK(PrimerPedido)
    ->Arg(kLineasPrimerPedido)
    ->ArgName("lines")
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Run again as the fresh process of one first-order measure.
  const size_t hijo = std::strlen(kHijo);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kHijo, hijo) == 0) return PrimerPedidoHijo(std::atoi(argv[i] + hijo));
  }
  return qv::bench::RunWithMedians(argc, argv, [](const qv::bench::MedianReporter& r) {
    for (int n : kLineasPedido) {
      const std::string l = "lines:" + std::to_string(n);
      const std::string road = "PedidoYAlbaran/" + l + "/kept:1";
      const std::string first = "PedidoYAlbaran/" + l + "/kept:0";
      r.PrintRatio(std::to_string(n) + " lines, road / hand-written (ms)", road, "ASentencias/" + l);
      r.PrintRatio(std::to_string(n) + " lines, road / its own statements replayed (ms)", road,
                   "LasMismasSentencias/" + l);
      r.PrintRatio(std::to_string(n) + " lines, nothing prepared / kept (ms)", first, road);
      const auto a = r.Counter(road, "statements");
      const auto b = r.Counter("ASentencias/" + l, "statements");
      if (a && b && *b > 0) {
        std::printf("%d lines, statements: road %.0f, hand-written %.0f, ratio %.2f\n", n, *a, *b, *a / *b);
      }
    }
    const std::string primero = "PrimerPedido/lines:" + std::to_string(kLineasPrimerPedido);
    const auto pr = r.Median(primero);
    const auto de = r.Counter(primero, "later_ms");
    const auto pc = r.Counter(primero, "first_cpu_ms");
    const auto dc = r.Counter(primero, "later_cpu_ms");
    if (pr && de && pc && dc && *de > 0 && *dc > 0) {
      std::printf("%d lines, first order in a fresh process / a later one (ms): %.3f / %.3f, ratio %.2f (CPU %.3f / "
                  "%.3f, ratio %.2f)\n",
                  kLineasPrimerPedido, *pr, *de, *pr / *de, *pc, *dc, *pc / *dc);
    }
    if (std::getenv("QV_BENCH_TRACE")) {
      for (int n : kLineasPedido) Traza(n);
    }
  });
}
