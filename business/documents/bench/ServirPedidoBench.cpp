// Cost of the shop order road through the sales documents: a customer order
// of 5, 20 or 100 lines (the first argument of each benchmark) stored (totals, header, lines), read back and served into
// a delivery note (header, lines, links, served quantities, stock), beside
// the same statements run by hand through the data layer:
// - LasMismasSentencias: the very statements the road sends (texts and
//   values as it sent them, recorded once from a run of the road), each text
//   prepared once, every row of every select read column by column. The
//   ratio of PedidoYAlbaran to this one is what the business objects cost.
// - ASentencias: the narrowest statements such a road needs, written by hand
//   (two counter writes, two header inserts, the lines of both documents,
//   the link rows, the served quantities, the stock rows and the order's
//   served state): what the ERP's own algorithm sends beyond the bare
//   minimum shows as the difference between the two by-hand figures.
// The connection keeps its prepared statements as the service's company
// connections do; every benchmark here runs on it, and PedidoYAlbaran/0 shows
// the road of an order that finds none kept. Each iteration runs in a
// transaction that is rolled back. Besides the time
// per iteration each benchmark reports the statements it sends
// ("statements") and prepares ("prepares"); the document road also reports
// the statements per line ("per_line") and each step's share. After the
// table come the ratios of the medians of each benchmark to its baseline in
// the same run; with QV_BENCH_TRACE set, the texts the road sends and how
// often, for each line count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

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
    ->Unit(benchmark::kMillisecond);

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
BENCHMARK(LasMismasSentencias)->Arg(5)->Arg(20)->Arg(100)->ArgName("lines")->Unit(benchmark::kMillisecond);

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
      for (int sentido = 0; sentido < 2; ++sentido) {
        ejecutar("INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
                 "NUM_LIN, ES, ES_REF) VALUES (:TR, 1, 1, :I, :T, 1, 1, :I, 'S', 'S')",
                 [&](qv::db::TIBSQL& s) {
                   s.ParamByName("TR").SetInteger(sentido ? 9 : 10);
                   s.ParamByName("T").SetInteger(sentido ? 10 : 9);
                   s.ParamByName("I").SetInteger(i);
                 });
      }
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
BENCHMARK(ASentencias)->Arg(5)->Arg(20)->Arg(100)->ArgName("lines")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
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
    if (std::getenv("QV_BENCH_TRACE")) {
      for (int n : kLineasPedido) Traza(n);
    }
  });
}
