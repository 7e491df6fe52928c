// The series' insert, update, load and counter write-backs against the
// stand-in, and the counters under concurrent numbering.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/lines/Serie.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

using qv::testing::RoundTripColumn;

class SerieGuardarTest : public ::testing::Test {
 protected:
  SerieGuardarTest() : sink_(std::make_shared<qv::RecordingErrorSink>()), scope_(sink_) {}

  // One value of column col of series serie, as text ("<NULL>" for NULL).
  std::string Columna(int32_t serie, const std::string& col) {
    auto q = db.NewQuery();
    q->SQL().Add("SELECT " + col + " FROM SERIE WHERE SERIE_ = " + std::to_string(serie));
    q->Open();
    if (q->IsEmpty()) return "<no row>";
    q->First();
    const auto& f = q->FieldByName(col);
    return f.IsNull() ? "<NULL>" : f.AsString();
  }

  qv::testing::ErpTestDb db;
  std::shared_ptr<qv::RecordingErrorSink> sink_;
  qv::ScopedErrorSink scope_;
};

// Every column the long insert and the long update write, each with a
// distinct value for the insert and another for the update.
std::vector<RoundTripColumn> ColumnasSerie(TSerie& s) {
  std::vector<RoundTripColumn> c;
  int n = 0;
  auto texto = [&](const char* col, std::string TSerie::*campo) {
    ++n;
    c.push_back({col, "a" + std::to_string(n), "b" + std::to_string(n), {},
                 [&s, campo](const Variant& v) { s.*campo = v.ToString(); }});
  };
  auto entero = [&](const char* col, int32_t TSerie::*campo) {
    ++n;
    c.push_back({col, 1000 + n, 2000 + n, {}, [&s, campo](const Variant& v) { s.*campo = v.ToInt(); }});
  };
  // A flag alternates: "S" on insert and "N" on update, or the other way.
  auto marca = [&](const char* col, bool TSerie::*campo) {
    ++n;
    const bool primero = n % 2 == 0;
    c.push_back({col, primero ? "S" : "N", primero ? "N" : "S", {},
                 [&s, campo](const Variant& v) { s.*campo = v.ToString() == "S"; }});
  };
  for (auto [col, campo] : std::vector<std::pair<const char*, std::string TSerie::*>>{
           {"PREFIJO", &TSerie::PREFIJO}, {"SUFIJO", &TSerie::SUFIJO},
           {"DESCRIPCION", &TSerie::DESCRIPCION}, {"NIF", &TSerie::NIF},
           {"NOMBRE_FISCAL", &TSerie::NOMBRE_FISCAL}, {"NOMBRE_COMERCIAL", &TSerie::NOMBRE_COMERCIAL},
           {"DIRECCION", &TSerie::DIRECCION}, {"POBLACION", &TSerie::POBLACION},
           {"CPOSTAL", &TSerie::CPOSTAL}, {"EMAIL", &TSerie::EMAIL}, {"WWW", &TSerie::WWW},
           {"TELEFONO1", &TSerie::TELEFONO1}, {"TELEFONO2", &TSerie::TELEFONO2}, {"FAX", &TSerie::FAX},
           {"CTACON_VENTAS", &TSerie::CTACON_VENTAS}, {"CTACON_IVA_REP", &TSerie::CTACON_IVA_REP},
           {"CTACON_RETENCIONES", &TSerie::CTACON_RETENCIONES},
           {"CTACON_COMPRAS", &TSerie::CTACON_COMPRAS}, {"CTACON_IVA_SOP", &TSerie::CTACON_IVA_SOP},
           {"CTACON_RETEN_COMPRAS", &TSerie::CTACON_RETEN_COMPRAS},
           {"REG_MERCANTIL", &TSerie::REG_MERCANTIL}, {"EAN13", &TSerie::EAN13},
           {"IDDISPOSITIVO", &TSerie::IDDISPOSITIVO}, {"TEXTORGPD", &TSerie::TEXTORGPD},
           {"FmtAlbaranVenta", &TSerie::FmtAlbaranVenta}, {"FmtAlbaranCompra", &TSerie::FmtAlbaranCompra},
           {"FmtFacturaVenta", &TSerie::FmtFacturaVenta}, {"FmtFacturaCompra", &TSerie::FmtFacturaCompra},
           {"FmtParteInventario", &TSerie::FmtParteInventario}, {"FmtParteSalida", &TSerie::FmtParteSalida},
           {"FmtParteEntrada", &TSerie::FmtParteEntrada}, {"FmtPedidoProveedor", &TSerie::FmtPedidoProveedor},
           {"FmtPedidoCliente", &TSerie::FmtPedidoCliente},
           {"FmtPresupuestoVenta", &TSerie::FmtPresupuestoVenta},
           {"FmtPropuestaCompra", &TSerie::FmtPropuestaCompra},
           {"FmtParteTransferencia", &TSerie::FmtParteTransferencia},
           {"FmtFormulaFabricacion", &TSerie::FmtFormulaFabricacion},
           {"FmtParteFabricacion", &TSerie::FmtParteFabricacion},
           {"FmtOrdenReparacion", &TSerie::FmtOrdenReparacion},
           {"FmtUdsClienteArticulo", &TSerie::FmtUdsClienteArticulo},
           {"PrinterFmtAlbaranVenta", &TSerie::PrinterFmtAlbaranVenta},
           {"PrinterFmtAlbaranCompra", &TSerie::PrinterFmtAlbaranCompra},
           {"PrinterFmtFacturaVenta", &TSerie::PrinterFmtFacturaVenta},
           {"PrinterFmtFacturaCompra", &TSerie::PrinterFmtFacturaCompra},
           {"PrinterFmtParteInventario", &TSerie::PrinterFmtParteInventario},
           {"PrinterFmtParteSalida", &TSerie::PrinterFmtParteSalida},
           {"PrinterFmtParteEntrada", &TSerie::PrinterFmtParteEntrada},
           {"PrinterFmtPedidoProveedor", &TSerie::PrinterFmtPedidoProveedor},
           {"PrinterFmtPedidoCliente", &TSerie::PrinterFmtPedidoCliente},
           {"PrinterFmtPresupuestoVenta", &TSerie::PrinterFmtPresupuestoVenta},
           {"PrinterFmtPropuestaCompra", &TSerie::PrinterFmtPropuestaCompra},
           {"PrinterFmtParteTransferencia", &TSerie::PrinterFmtParteTransferencia},
           {"PrinterFmtFormulaFabricacion", &TSerie::PrinterFmtFormulaFabricacion},
           {"PrinterFmtParteFabricacion", &TSerie::PrinterFmtParteFabricacion},
           {"PrinterFmtOrdenReparacion", &TSerie::PrinterFmtOrdenReparacion},
           {"PrinterFmtUdsClienteArticulo", &TSerie::PrinterFmtUdsClienteArticulo},
           {"FmtRecibo", &TSerie::FmtRecibo}, {"FmtPagare", &TSerie::FmtPagare},
           {"PrinterFmtRecibo", &TSerie::PrinterFmtRecibo}, {"PrinterFmtPagare", &TSerie::PrinterFmtPagare}}) {
    texto(col, campo);
  }
  for (auto [col, campo] : std::vector<std::pair<const char*, int32_t TSerie::*>>{
           {"SIGUIENTETICKET", &TSerie::SIGUIENTETICKET}, {"SIGUIENTEFACTURA", &TSerie::SIGUIENTEFACTURA},
           {"SIGFACTURACOMPRA", &TSerie::SIGFACTURACOMPRA}, {"SIGALBARANVENTA", &TSerie::SIGALBARANVENTA},
           {"SIGALBARANCOMPRA", &TSerie::SIGALBARANCOMPRA}, {"SIGPEDIDOVENTA", &TSerie::SIGPEDIDOVENTA},
           {"SIGPEDIDOCOMPRA", &TSerie::SIGPEDIDOCOMPRA},
           {"SIGPRESUPUESTOVENTA", &TSerie::SIGPRESUPUESTOVENTA},
           {"SIGPRESUPUESTOCOMPRA", &TSerie::SIGPRESUPUESTOCOMPRA},
           {"SIGPARTEENTRADA", &TSerie::SIGPARTEENTRADA}, {"SIGPARTESALIDA", &TSerie::SIGPARTESALIDA},
           {"SIGPARTETRANSFERENCIA", &TSerie::SIGPARTETRANSFERENCIA},
           {"SIGPARTEINVENTARIO", &TSerie::SIGPARTEINVENTARIO},
           {"SIGPARTEFABRICACION", &TSerie::SIGPARTEFABRICACION},
           {"SIGORDENREPARACION", &TSerie::SIGORDENREPARACION}, {"SIGNUMCOMANDA", &TSerie::SIGNUMCOMANDA},
           {"INIFACTURAVENTA", &TSerie::INIFACTURAVENTA}, {"INIFACTURACOMPRA", &TSerie::INIFACTURACOMPRA},
           {"INIALBARANVENTA", &TSerie::INIALBARANVENTA}, {"INIALBARANCOMPRA", &TSerie::INIALBARANCOMPRA},
           {"INIPEDIDOCLI", &TSerie::INIPEDIDOCLI}, {"INIPEDIDOCOM", &TSerie::INIPEDIDOCOM},
           {"INIOFERTACLI", &TSerie::INIOFERTACLI}, {"INIOFERTACOM", &TSerie::INIOFERTACOM}}) {
    entero(col, campo);
  }
  for (auto [col, campo] : std::vector<std::pair<const char*, bool TSerie::*>>{
           {"RECTIFICATIVA", &TSerie::RECTIFICATIVA}, {"RETENCIONES", &TSerie::RETENCIONES},
           {"TASAS", &TSerie::TASAS}, {"IMPESPECIALES", &TSerie::IMPESPECIALES},
           {"FIELDORA", &TSerie::FIELDORA}, {"RetSobreTotal", &TSerie::RetSobreTotal}}) {
    marca(col, campo);
  }
  // The province's name, not the PROVINCIA field, is what goes to PROVINCIA.
  c.push_back({"PROVINCIA", "Madrid", "Lugo", {}, [&s](const Variant& v) {
                 s.Provincia->Nombre = v.ToString();
                 s.PROVINCIA = "not written";
               }});
  c.push_back({"PROVINCIA_", 28, 27, 0, [&s](const Variant& v) { s.Provincia->Codigo = v.ToInt(); }});
  c.push_back({"PAIS_", 250, 380, 0, [&s](const Variant& v) { s.Pais->Codigo = v.ToInt(); }});
  c.push_back({"CRITERIOCAJA", "S", "X", {}, [&s](const Variant& v) { s.CRITERIOCAJA = v.ToString()[0]; }});
  return c;
}

TEST_F(SerieGuardarTest, InsertAndUpdateWriteEveryColumnWithNullForNoProvinceOrCountry) {
  TSerie s;
  s.SERIE_ = 42;
  s.SIGMOVIMIENTOCAJA = 77;
  auto sql = db.NewSQL();
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "SERIE", {{"SERIE_", 42}});
  trip.Run(
      ColumnasSerie(s),
      [&] {
        EXPECT_EQ(s.Save(sql.get()), 1);
        EXPECT_EQ(s.Nuevo, 0);
        EXPECT_EQ(s.Actualizado, 0);
      },
      [&] {
        EXPECT_EQ(s.Update(sql.get()), 1);
        EXPECT_EQ(s.Nuevo, 0);
        EXPECT_EQ(s.Actualizado, 1);
      });
  // Only its own write-back stores the cash-movement counter.
  EXPECT_EQ(Columna(42, "SIGMOVIMIENTOCAJA"), "1");
  EXPECT_EQ(sink_->Count(), 0u);
}

TEST_F(SerieGuardarTest, FreshSeriesWritesNoProvinceAndSpain) {
  TSerie s;
  s.SERIE_ = 5;
  auto sql = db.NewSQL();
  ASSERT_EQ(s.Save(sql.get()), 1);
  EXPECT_EQ(Columna(5, "PROVINCIA_"), "<NULL>");
  EXPECT_EQ(Columna(5, "PAIS_"), "724");
  EXPECT_EQ(Columna(5, "CRITERIOCAJA"), "N");
  EXPECT_EQ(Columna(5, "RECTIFICATIVA"), "N");
  EXPECT_EQ(Columna(5, "SIGALBARANVENTA"), "1");
}

TEST_F(SerieGuardarTest, TablesWithoutTheOptionalColumnsTakeTheShortStatements) {
  db.Exec("ALTER TABLE SERIE DROP INIOFERTACOM");
  db.Tr().Commit();
  TSerie s;
  s.SERIE_ = 6;
  s.DESCRIPCION = "Corta";
  s.SIGALBARANVENTA = 40;
  s.TEXTORGPD = "rgpd";
  s.CRITERIOCAJA = 'S';
  s.FmtRecibo = "recibo";
  auto sql = db.NewSQL();
  ASSERT_EQ(s.Save(sql.get()), 1);
  EXPECT_EQ(Columna(6, "DESCRIPCION"), "Corta");
  EXPECT_EQ(Columna(6, "CRITERIOCAJA"), "S");
  // The guarded groups and the notice text are not in the short insert.
  EXPECT_EQ(Columna(6, "SIGALBARANVENTA"), "1");
  EXPECT_EQ(Columna(6, "TEXTORGPD"), "<NULL>");
  EXPECT_EQ(Columna(6, "FMTRECIBO"), "<NULL>");

  s.DESCRIPCION = "Corta 2";
  s.CRITERIOCAJA = 'X';
  ASSERT_EQ(s.Update(sql.get()), 1);
  EXPECT_EQ(Columna(6, "DESCRIPCION"), "Corta 2");
  EXPECT_EQ(Columna(6, "CRITERIOCAJA"), "S");  // not in the short update
  EXPECT_EQ(sink_->Count(), 0u);
}

TEST_F(SerieGuardarTest, LoadFindsTheCountryOrFallsBackToSpain) {
  db.Exec("INSERT INTO PAIS (PAIS_, PAIS) VALUES (250, 'Francia')");
  db.Exec("INSERT INTO SERIE (SERIE_, DESCRIPCION, PAIS_) VALUES (1, 'Con país', 250)");
  db.Exec("INSERT INTO SERIE (SERIE_, DESCRIPCION, PAIS_) VALUES (2, 'Sin país', NULL)");
  auto q = db.NewQuery();
  TSerie a;
  a.SERIE_ = 1;
  EXPECT_EQ(a.Consulta(q.get()), 1);
  EXPECT_EQ(a.Pais->Codigo, 250);
  EXPECT_EQ(a.Pais->Nombre, "Francia");

  TSerie b;
  b.SERIE_ = 2;
  EXPECT_EQ(b.Consulta(q.get()), 1);
  EXPECT_EQ(b.Pais->Codigo, 724);
  EXPECT_EQ(b.Pais->Nombre, "España");
  auto sql = db.NewSQL();
  EXPECT_EQ(b.Update(sql.get()), 1);
  EXPECT_EQ(Columna(2, "PAIS_"), "724");

  TSerie c;
  c.SERIE_ = 3;
  EXPECT_EQ(c.Consulta(q.get()), 0);
}

// A load followed by an update gives back what the row held: the province's
// name and the first numbers of the offers too, which the load used to skip
// (the update then wrote an empty province and the cleared first numbers).
TEST_F(SerieGuardarTest, LoadThenUpdateKeepsTheProvinceNameAndTheOffersFirstNumbers) {
  db.Exec("INSERT INTO SERIE (SERIE_, DESCRIPCION, PROVINCIA, PROVINCIA_, INIOFERTACLI, "
          "INIOFERTACOM, SIGPEDIDOVENTA) VALUES (7, 'Serie', 'Madrid', 28, 55, 66, 12)");
  auto q = db.NewQuery();
  TSerie s;
  s.SERIE_ = 7;
  ASSERT_EQ(s.Consulta(q.get()), 1);
  s.DESCRIPCION = "Serie cambiada";
  auto sql = db.NewSQL();
  ASSERT_EQ(s.Update(sql.get()), 1);
  EXPECT_EQ(Columna(7, "DESCRIPCION"), "Serie cambiada");
  EXPECT_EQ(Columna(7, "PROVINCIA"), "Madrid");
  EXPECT_EQ(Columna(7, "PROVINCIA_"), "28");
  EXPECT_EQ(Columna(7, "INIOFERTACLI"), "55");
  EXPECT_EQ(Columna(7, "INIOFERTACOM"), "66");
  EXPECT_EQ(Columna(7, "SIGPEDIDOVENTA"), "12");
}

// A failing insert or update reaches the caller, with the series' own text
// in front; nothing is shown and nothing claims success.
TEST_F(SerieGuardarTest, FailuresReachTheCallerWithTheSeriesText) {
  auto sql = db.NewSQL();
  TSerie s;
  s.SERIE_ = 8;
  ASSERT_EQ(s.Save(sql.get()), 1);

  TSerie otra;
  otra.SERIE_ = 8;  // the key is taken
  try {
    otra.Save(sql.get());
    ADD_FAILURE() << "a duplicate series was stored";
  } catch (const qv::db::EIBError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Save - Series de facturación: \n\n", 0), 0u) << e.what();
  }
  EXPECT_EQ(otra.Nuevo, 1);  // still counts as new

  s.DESCRIPCION = std::string(200, 'x');  // longer than the column
  try {
    s.Update(sql.get());
    ADD_FAILURE() << "an impossible update was reported as done";
  } catch (const qv::Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Update - Series de facturación: \n\n", 0), 0u) << e.what();
  }
  EXPECT_EQ(sink_->Count(), 0u);
}

struct Contador {
  const char* columna;
  int32_t (TSerie::*escribir)(TIBSQL*, int32_t);
  int32_t TSerie::*campo;
};

const std::vector<Contador>& Contadores() {
  static const std::vector<Contador> t = {
      {"SIGUIENTEFACTURA", &TSerie::UpdateSiguienteFactura, &TSerie::SIGUIENTEFACTURA},
      {"SIGFACTURACOMPRA", &TSerie::UpdateSigFacturaCompra, &TSerie::SIGFACTURACOMPRA},
      {"SIGALBARANVENTA", &TSerie::UpdateSigAlbaranVenta, &TSerie::SIGALBARANVENTA},
      {"SIGALBARANCOMPRA", &TSerie::UpdateSigAlbaranCompra, &TSerie::SIGALBARANCOMPRA},
      {"SIGPEDIDOCOMPRA", &TSerie::UpdateSigPedidoCompra, &TSerie::SIGPEDIDOCOMPRA},
      {"SIGMOVIMIENTOCAJA", &TSerie::UpdateSigMovimientoCaja, &TSerie::SIGMOVIMIENTOCAJA},
      {"SIGPEDIDOVENTA", &TSerie::UpdateSigPedidoVenta, &TSerie::SIGPEDIDOVENTA},
      {"SIGPRESUPUESTOVENTA", &TSerie::UpdateSigPresupuestoVenta, &TSerie::SIGPRESUPUESTOVENTA},
      {"SIGPRESUPUESTOCOMPRA", &TSerie::UpdateSigPresupuestoCompra, &TSerie::SIGPRESUPUESTOCOMPRA},
  };
  return t;
}

TEST_F(SerieGuardarTest, EachCounterWritesItsOwnColumnOnly) {
  db.Exec("INSERT INTO SERIE (SERIE_) VALUES (1)");
  auto sql = db.NewSQL();
  int32_t valor = 50;
  for (const auto& c : Contadores()) {
    TSerie s;
    s.SERIE_ = 1;
    ++valor;
    EXPECT_EQ((s.*c.escribir)(sql.get(), valor), 1) << c.columna;
    EXPECT_EQ(s.*c.campo, valor) << c.columna;
    EXPECT_EQ(Columna(1, c.columna), std::to_string(valor)) << c.columna;
    // A series code without a row changes nothing, the field neither.
    TSerie sinFila;
    sinFila.SERIE_ = 99;
    EXPECT_EQ((sinFila.*c.escribir)(sql.get(), 500), 0) << c.columna;
    EXPECT_EQ(sinFila.*c.campo, 1) << c.columna;
  }
  // Each write left the columns written before it alone.
  valor = 50;
  for (const auto& c : Contadores()) EXPECT_EQ(Columna(1, c.columna), std::to_string(++valor)) << c.columna;
}

// Numbering as the documents do it: the first number of type 9 at or above
// the counter that no header of the series holds, the counter written back
// as that number plus one, then the header.
int32_t NumerarPedido(qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr, int32_t serie) {
  TIBQuery q(&db, &tr);
  TSerie s;
  s.SERIE_ = serie;
  s.Consulta(&q);
  q.SQL().Clear();
  q.SQL().Add("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = :S AND "
              "NUMEROSALIDA_ >= :N ORDER BY NUMEROSALIDA_");
  q.ParamByName("S").SetInteger(serie);
  q.ParamByName("N").SetInteger(s.SIGPEDIDOVENTA);
  q.Open();
  int32_t numero = s.SIGPEDIDOVENTA;
  for (q.First(); !q.Eof() && q.FieldByName("NUMEROSALIDA_").AsInteger() == numero; q.Next()) ++numero;
  q.Close();
  TIBSQL sql(&db, &tr);
  s.UpdateSigPedidoVenta(&sql, numero + 1);
  sql.SQL().Clear();
  sql.SQL().Add("INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_) VALUES (:N, :S, 9)");
  sql.ParamByName("N").SetInteger(numero);
  sql.ParamByName("S").SetInteger(serie);
  sql.ExecQuery();
  sql.Close();
  return numero;
}

struct Conexion {
  explicit Conexion(const std::string& path, std::vector<std::string> params) : tr(&db) {
    db.SetDatabaseName(path);
    db.SetUser(qv::testing::TestUser());
    db.SetPassword(qv::testing::TestPassword());
    db.Open();
    tr.SetParams(std::move(params));
  }
  qv::db::TIBDatabase db;
  qv::db::TIBTransaction tr;
};

// While one transaction holds a counter it has written, another one that
// writes the same counter fails at once with a clear error instead of taking
// the same number; after a rollback it numbers the next document freely.
TEST_F(SerieGuardarTest, ACounterHeldByAnotherTransactionRaisesAClearError) {
  db.Exec("INSERT INTO SERIE (SERIE_, SIGPEDIDOVENTA) VALUES (1, 10)");
  db.Tr().Commit();
  Conexion a(db.Path(), {"read_committed", "rec_version", "nowait"});
  Conexion b(db.Path(), {"read_committed", "rec_version", "nowait"});
  a.tr.StartTransaction();
  b.tr.StartTransaction();
  EXPECT_EQ(NumerarPedido(a.db, a.tr, 1), 10);
  try {
    NumerarPedido(b.db, b.tr, 1);
    ADD_FAILURE() << "two transactions took a number of the same series at once";
  } catch (const ESerieBloqueada& e) {
    EXPECT_NE(std::string(e.what()).find("SIGPEDIDOVENTA"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("serie 1"), std::string::npos) << e.what();
  }
  b.tr.Rollback();
  a.tr.Commit();
  b.tr.StartTransaction();
  EXPECT_EQ(NumerarPedido(b.db, b.tr, 1), 11);
  b.tr.Commit();
}

// Several threads, each with its own connection, number orders of one
// series at once; a thread whose counter write or header collides rolls back
// and tries again. Every stored order has its own number, no half-written
// document remains and the counter ends past the last number.
TEST_F(SerieGuardarTest, ConcurrentNumberingNeverStoresANumberTwice) {
  db.Exec("INSERT INTO SERIE (SERIE_, SIGPEDIDOVENTA) VALUES (1, 1)");
  db.Tr().Commit();
  constexpr int kHilos = 4;
  constexpr int kPorHilo = 6;
  std::mutex m;
  std::vector<int32_t> numeros;
  std::atomic<int> fallos{0};
  std::atomic<int> otrosErrores{0};
  std::latch salida(kHilos);
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h) {
    hilos.emplace_back([&, h] {
      // Half the threads wait for the holder, half fail at once.
      Conexion c(db.Path(), h % 2 == 0 ? std::vector<std::string>{"read_committed", "rec_version", "nowait"}
                                       : std::vector<std::string>{"concurrency", "wait", "lock_timeout=5"});
      int hechos = 0;
      salida.arrive_and_wait();  // all connected: start together
      for (int intento = 0; hechos < kPorHilo && intento < 400; ++intento) {
        c.tr.StartTransaction();
        try {
          const int32_t n = NumerarPedido(c.db, c.tr, 1);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          c.tr.Commit();
          std::lock_guard<std::mutex> l(m);
          numeros.push_back(n);
          ++hechos;
        } catch (const ESerieBloqueada&) {
          c.tr.Rollback();
          ++fallos;
        } catch (const qv::db::EIBError& e) {
          // A header that another transaction stored first.
          c.tr.Rollback();
          if (std::string(e.what()).find("PRIMARY") == std::string::npos) ++otrosErrores;
        }
      }
    });
  }
  for (auto& t : hilos) t.join();
  EXPECT_EQ(otrosErrores.load(), 0);
  ASSERT_EQ(numeros.size(), static_cast<size_t>(kHilos * kPorHilo));
  const std::set<int32_t> distintos(numeros.begin(), numeros.end());
  EXPECT_EQ(distintos.size(), numeros.size());
  EXPECT_EQ(db.Count("SALIDAALMACEN"), kHilos * kPorHilo);
  EXPECT_EQ(Columna(1, "SIGPEDIDOVENTA"), std::to_string(*distintos.rbegin() + 1));
  // How often they met on the counter (the test above makes them meet for sure).
  RecordProperty("conflicts", fallos.load());
}

}  // namespace
}  // namespace qv::business::testing
