// Cost of loading an article with variants: TArticulo::ConsultaCompleta and
// TConjuntoDesgloses::Cargar of an article with 3 properties (5 x 4 x 3
// values), its 60 variants and 4 warehouses, on a stand-in company database.
// Besides the time per call each benchmark reports the statements sent to
// the server per call ("statements") and the statements the load's
// algorithm sends ("expected"); the run fails when a load sends more.
#include <benchmark/benchmark.h>

#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/purchases/Proveedor.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace {

using namespace qv::business;
using qv::db::StatementCounters;
using qv::db::ResetStatementCounters;

constexpr const char* kArticulo = "BENCH60";
constexpr int kValores[3] = {5, 4, 3};
constexpr int kAlmacenes = 4;
// Has to stay the product of the kValores entries, 60, because the loops that insert the variants
// run over kValores while the load checks compare with this constant.
constexpr int kVariantes = 5 * 4 * 3;

// The test data shared by the benchmarks. It is built once, on the first Get(), which each
// benchmark calls before its timed loop, so filling the tables is not part of the measured time.
class Datos {
 public:
  static Datos& Get() {
    static Datos datos;
    return datos;
  }
  qv::testing::ErpTestDb db;

 private:
  Datos() {
    qv::testing::UseEmbeddedEngine();
    auto sql = db.NewSQL();
    // Runs one statement on the shared TIBSQL. The text goes in before bind is called, because the
    // parameters come from the text, and the closes before and after leave the object ready for
    // the next statement.
    auto run = [&](const std::string& text, auto&& bind) {
      sql->Close();
      sql->SQL().Clear();
      sql->SQL().Add(text);
      bind(*sql);
      sql->ExecQuery();
      sql->Close();
    };
    run("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, TARIFA1, ARTWEB) VALUES (:A, 'Camiseta', 12.5, 1)",
        [](auto& s) { s.ParamByName("A").SetString(kArticulo); });
    for (int w = 0; w < kAlmacenes; ++w) {
      const std::string alm = "A" + std::to_string(w + 1);
      run("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES (:W, :N)", [&](auto& s) {
        s.ParamByName("W").SetString(alm);
        s.ParamByName("N").SetString("Almacen " + alm);
      });
      run("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES (:A, :W, 0)", [&](auto& s) {
        s.ParamByName("A").SetString(kArticulo);
        s.ParamByName("W").SetString(alm);
      });
    }
    // The properties are P1 to P3, each with its code as name and description too. ORDEN counts
    // from 1, so the values display in the order they are inserted.
    for (int p = 0; p < 3; ++p) {
      const std::string prop = "P" + std::to_string(p + 1);
      run("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES (:P, :P, :P)",
          [&](auto& s) { s.ParamByName("P").SetString(prop); });
      run("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES (:A, :P)", [&](auto& s) {
        s.ParamByName("A").SetString(kArticulo);
        s.ParamByName("P").SetString(prop);
      });
      for (int v = 0; v < kValores[p]; ++v) {
        run("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES (:P, :V, :V, :O)",
            [&](auto& s) {
              s.ParamByName("P").SetString(prop);
              s.ParamByName("V").SetString(Valor(p, v));
              s.ParamByName("O").SetInteger(v + 1);
            });
      }
    }
    // Every combination of the three properties' values becomes a variant, numbered from 1 with
    // the last property moving fastest: (0,0,0) is 1, (0,0,1) is 2, (0,1,0) is 4 and (4,3,2) is
    // 60. The price follows the number, from 11 to 70.
    int numero = 0;
    for (int a = 0; a < kValores[0]; ++a) {
      for (int b = 0; b < kValores[1]; ++b) {
        for (int c = 0; c < kValores[2]; ++c) {
          ++numero;
          run("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (:D, :A, :T)", [&](auto& s) {
            s.ParamByName("D").SetInteger(numero);
            s.ParamByName("A").SetString(kArticulo);
            s.ParamByName("T").SetDouble(10 + numero);
          });
          const int valores[3] = {a, b, c};
          // One row per property ties the variant to its value, 180 rows in all. The text comes
          // from the same Valor() that filled VALOR_PROP, so the two tables match.
          for (int p = 0; p < 3; ++p) {
            run("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES (:P, :V, :D, :A)",
                [&](auto& s) {
                  s.ParamByName("P").SetString("P" + std::to_string(p + 1));
                  s.ParamByName("V").SetString(Valor(p, valores[p]));
                  s.ParamByName("D").SetInteger(numero);
                  s.ParamByName("A").SetString(kArticulo);
                });
          }
          // Each variant gets a row in each warehouse, 240 rows in all, with stock 1 in A1 up to 4
          // in A4.
          for (int w = 0; w < kAlmacenes; ++w) {
            run("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES (:W, :D, :A, :S)",
                [&](auto& s) {
                  s.ParamByName("W").SetString("A" + std::to_string(w + 1));
                  s.ParamByName("D").SetInteger(numero);
                  s.ParamByName("A").SetString(kArticulo);
                  s.ParamByName("S").SetDouble(w + 1);
                });
          }
        }
      }
    }
  }
  // Turns indexes from 0 into a text counted from 1, so Valor(1, 2) is "V2-3".
  static std::string Valor(int p, int v) { return "V" + std::to_string(p + 1) + "-" + std::to_string(v + 1); }
};

// An article with the five objects its owner attaches.
struct ArticuloConObjetos {
  // The article is declared last so that it is destroyed first, while the five objects its
  // pointers refer to still exist.
  TMagnitud magnitud;
  TIva iva;
  TFamilia familia;
  TSubFamilia subfamilia;
  TProveedor proveedor;
  TArticulo articulo;
  ArticuloConObjetos() {
    articulo.Magnitud = &magnitud;
    articulo.Iva = &iva;
    articulo.Familia = &familia;
    articulo.SubFamilia = &subfamilia;
    articulo.Proveedor = &proveedor;
    articulo.SetCodigo(kArticulo);
  }
};

// Statements of the load's algorithm: the article row, its properties, the
// variants' union, then (unless stored-only) each property reloaded with
// its values (two statements each) and the variants' barcodes.
constexpr int kPropiedades = 3;
// A stored-only load is the union alone, 1 statement; a full one is 1 + 2 * 3 + 1 = 8.
constexpr uint64_t EsperadasCargar(bool soloGuardados) { return soloGuardados ? 1 : 1 + 2 * kPropiedades + 1; }
// The article row and its properties add 2 to either load, giving 3 stored-only and 10 in full.
constexpr uint64_t EsperadasConsultaCompleta(bool soloGuardados) { return 2 + EsperadasCargar(soloGuardados); }

void Informar(benchmark::State& state, uint64_t sentencias, uint64_t esperadas) {
  const auto llamadas = static_cast<double>(state.iterations());
  // The total is divided here to report an average per call; the test for 0 covers a run that
  // completed no iteration.
  state.counters["statements"] = llamadas > 0 ? static_cast<double>(sentencias) / llamadas : 0;
  state.counters["expected"] = static_cast<double>(esperadas);
}

void BM_ConsultaCompleta(benchmark::State& state) {
  const bool soloGuardados = state.range(0) != 0;
  Datos& datos = Datos::Get();
  auto query = datos.db.NewQuery();
  // The same article is loaded again on each iteration, so from the second one on the load has to
  // replace what it holds; variants that piled up would fail the count of 60 below.
  ArticuloConObjetos a;
  uint64_t sentencias = 0;
  for (auto _ : state) {
    // Reset on each pass so that enviadas counts this load alone and can be held against the
    // limit, while sentencias keeps the sum for the average.
    ResetStatementCounters();
    const int32_t n = a.articulo.ConsultaCompleta(query.get(), soloGuardados);
    const uint64_t enviadas = StatementCounters().Executed;
    sentencias += enviadas;
    // Checked before the statement count, since a load that finds nothing could send few
    // statements and look fast.
    if (n != 1 || a.articulo.Desgloses->NumDesgloses() != kVariantes || a.articulo.Propiedades->NumElementos() != 3) {
      state.SkipWithError("the article did not load with its 3 properties and 60 variants");
      break;
    }
    // Only a higher count fails; a load that sends fewer statements passes and shows up as
    // "statements" below "expected".
    if (enviadas > EsperadasConsultaCompleta(soloGuardados)) {
      state.SkipWithError("the load sent more statements than its algorithm does");
      break;
    }
  }
  Informar(state, sentencias, EsperadasConsultaCompleta(soloGuardados));
}
// Registers two runs, the full load (0) and the stored-only one (1). CPU time is taken for the
// whole process, so work on threads other than the benchmark's own is counted.
BENCHMARK(BM_ConsultaCompleta)
    ->ArgName("stored_only")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_CargarDesgloses(benchmark::State& state) {
  const bool soloGuardados = state.range(0) != 0;
  Datos& datos = Datos::Get();
  auto query = datos.db.NewQuery();
  ArticuloConObjetos a;
  // The properties are loaded once, ahead of the loop and the counter reset, so neither their time
  // nor their statement counts towards Cargar. That is why the limit here is EsperadasCargar,
  // without the extra 2.
  a.articulo.CargarPropiedades(query.get());
  uint64_t sentencias = 0;
  for (auto _ : state) {
    ResetStatementCounters();
    a.articulo.Desgloses->Cargar(query.get(), soloGuardados);
    const uint64_t enviadas = StatementCounters().Executed;
    sentencias += enviadas;
    if (a.articulo.Desgloses->NumDesgloses() != kVariantes) {
      state.SkipWithError("the variants did not load");
      break;
    }
    if (enviadas > EsperadasCargar(soloGuardados)) {
      state.SkipWithError("the load sent more statements than its algorithm does");
      break;
    }
  }
  Informar(state, sentencias, EsperadasCargar(soloGuardados));
}
BENCHMARK(BM_CargarDesgloses)
    ->ArgName("stored_only")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
