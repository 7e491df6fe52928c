// Cost of the shop order road through the sales documents: a 20-line
// customer order stored (totals, header, lines), read back and served into
// a delivery note (header, lines, links, served quantities, stock), beside
// the statements such a road needs written by hand through the data layer:
// the two counter writes, the two header inserts, the lines of both
// documents, the link rows, the served quantities, the stock rows and the
// order's served state. Each iteration runs in a transaction that is rolled
// back. Besides the time per iteration each benchmark reports the
// statements it sends ("statements"); the document road also reports the
// statements its algorithm sends per line ("per_line").
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

constexpr int kLineas = 20;
const char* const kArticulos[] = {"GUI001", "MOC001", "BAR001", "GOR001"};

struct Datos {
  static Datos& Get() {
    static Datos d;
    return d;
  }
  qv::testing::ErpTestDb db{true};

 private:
  Datos() { qv::testing::UseEmbeddedEngine(); }
};

void PedidoYAlbaran(benchmark::State& state) {
  Datos& d = Datos::Get();
  qv::ScopedErrorSink silencio(std::make_shared<qv::RecordingErrorSink>());
  auto q = d.db.NewQuery();
  auto sql = d.db.NewSQL();
  uint64_t enviados = 0;
  uint64_t preparados = 0;
  uint64_t guardar = 0;
  uint64_t leer = 0;
  for (auto _ : state) {
    // The order as the import fills it (customer and articles loaded) is
    // not part of the measure.
    state.PauseTiming();
    if (!d.db.Tr().InTransaction()) d.db.Tr().StartTransaction();
    TPedidoCliente p;
    p.Serie->SetSerie(1);
    p.Cliente->SetCliente(2);
    p.Cliente->Consulta(q.get());
    p.Almacen->Codigo = "001";
    for (int i = 0; i < kLineas; ++i) {
      auto* l = new TLineaAlmacen();
      l->SalidaAlmacen = &p;
      l->DocumentoVenta = &p;
      l->Articulo->SetCodigo(kArticulos[static_cast<size_t>(i) % 4]);
      l->Articulo->Consulta(q.get());
      l->CONCEPTO = l->Articulo->Nombre;
      l->CANTIDAD = 1 + i % 3;
      l->PRECIO = 10 + i;
      l->DTO = i % 2 ? 5 : 0;
      p.Lineas.Add(l);
    }
    ResetStatementCounters();
    state.ResumeTiming();
    p.CalcularTotales(q.get());
    p.Save(sql.get());
    guardar = StatementCounters().Executed;
    TPedidoCliente leido;
    leido.Serie->SetSerie(1);
    leido.Numero = p.Numero;
    leido.Consulta(q.get());
    leer = StatementCounters().Executed - guardar;
    leido.GenerarAlbaran(q.get(), sql.get());
    enviados = StatementCounters().Executed;
    preparados = StatementCounters().Prepared;
    state.PauseTiming();
    d.db.Tr().Rollback();
    state.ResumeTiming();
  }
  state.counters["statements"] = static_cast<double>(enviados);
  state.counters["per_line"] = static_cast<double>(enviados) / kLineas;
  state.counters["prepares"] = static_cast<double>(preparados);
  // The three steps: the order stored, read back, served into the note.
  state.counters["store"] = static_cast<double>(guardar);
  state.counters["load"] = static_cast<double>(leer);
  state.counters["serve"] = static_cast<double>(enviados - guardar - leer);
}
BENCHMARK(PedidoYAlbaran)->Unit(benchmark::kMillisecond);

void ASentencias(benchmark::State& state) {
  Datos& d = Datos::Get();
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
               s.ParamByName("L").SetInteger(kLineas);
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
    for (int i = 0; i < kLineas; ++i) linea(9, 1, i);
    ejecutar("UPDATE SERIE SET SIGALBARANVENTA = 2 WHERE SERIE_ = 1", [](qv::db::TIBSQL&) {});
    cabecera(10, 1);
    for (int i = 0; i < kLineas; ++i) {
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
BENCHMARK(ASentencias)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
