// The purchase invoice against the stand-in database: totals summed over
// the receipts, numbering, the wide FACTURACOMPRA row, payables with the
// supplier's balance, receipts invoiced and released, and deletion.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/FacturaComun.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/tests/FacturaTestComun.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/VencimientoFactura.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business {
namespace {

// GoogleTest builds a new fixture for each test, so each one starts with the same supplier row.
// Tests act through q_ and sql_ and then look at the stored rows through Valor and its typed
// wrappers, while messages the business code reports are collected in informes_ and can be
// examined there.
class FacturaEntradaDbTest : public ::testing::Test {
 protected:
  FacturaEntradaDbTest()
      : q_(db_.NewQuery()), sql_(db_.NewSQL()), informes_(std::make_shared<qv::RecordingErrorSink>()),
        sink_(informes_) {
    // The opening balance is consistent, 40 of credit less 10 of debit giving 30. The balance
    // checks below add to these figures, so changing them means changing those checks.
    db_.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, DEBE, HABER, SALDO) VALUES ('P1', 'Suministros', 10, 40, 30)");
  }

  // Returns the first column of the first row, or an empty Variant when the select finds nothing.
  // It opens a query of its own, so a check does not disturb the state of q_ or sql_.
  qv::Variant Valor(const std::string& select) {
    qv::db::TIBQuery q(&db_.Db(), &db_.Tr());
    q.SQL().Add(select);
    q.Open();
    qv::Variant v = q.IsEmpty() ? qv::Variant() : q.Fields(0).AsVariant();
    q.Close();
    return v;
  }
  // A missing row and a NULL column both read as "<null>". Tests that expect this text count on
  // the row being there.
  std::string Texto(const std::string& s) {
    const qv::Variant v = Valor(s);
    return v.IsEmptyOrNull() ? "<null>" : v.ToString();
  }
  // Here a missing row and a NULL both become 0, as they do in Entero.
  double Real(const std::string& s) {
    const qv::Variant v = Valor(s);
    return v.IsEmptyOrNull() ? 0 : v.ToDouble();
  }
  int Entero(const std::string& s) {
    const qv::Variant v = Valor(s);
    return v.IsEmptyOrNull() ? 0 : v.ToInt();
  }
  // The receipts' table comes with the incoming stock documents.
  bool HayRecepciones() {
    // RDB$RELATIONS is Firebird's catalogue of tables, which holds unquoted names in upper case.
    // The count is 1 when the table exists.
    return Entero("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='ENTRADAALMACEN'") == 1;
  }

  // A receipt of supplier P1 in memory with lines of the given amounts.
  static std::unique_ptr<TEntradaAlmacen> Recepcion(int32_t numero, const std::vector<std::pair<double, double>>& lineas) {
    // The caller owns the receipt until it calls release. Only the lines carry amounts; discount
    // and carriage stay as constructed unless the test sets them.
    auto r = std::make_unique<TEntradaAlmacen>();
    r->SetTipo(10);
    r->Serie->SERIE_ = 1;
    r->Numero = numero;
    r->Proveedor->PROVEEDOR_ = "P1";
    r->Proveedor->NOMBRE = "Suministros";
    for (const auto& [importe, iva] : lineas) {
      auto* l = new TLineaAlmacen();
      // The line keeps a plain pointer to its receipt. It stays valid when the unique_ptr is
      // returned or released, because the receipt itself does not move.
      l->EntradaAlmacen = r.get();
      l->IMPORTETOTAL = importe;
      l->IMPORTEIVA = iva;
      r->Lineas.Add(l);
    }
    return r;
  }
  // Its ENTRADAALMACEN row.
  void GuardarRecepcion(const TEntradaAlmacen& r, bool pagado = false) {
    // Only the number comes from the receipt. Series 1, type 10 and supplier P1 are written out
    // and must agree with Recepcion. The paid flag is a separate argument, so a test wanting a
    // paid receipt must also set COBRADO on the object.
    db_.Exec("INSERT INTO ENTRADAALMACEN (NUMEROENTRADA_, SERIE_, TIPO_, PROVEEDOR_, PAGADO) VALUES (" +
             std::to_string(r.Numero) + ", 1, 10, 'P1', '" + (pagado ? "S" : "N") + "')");
  }
  // The invoice's list takes the due date over and the returned pointer is only for further
  // adjustment. The number also serves as the day of April 2026, so it must lie between 1 and 30.
  static TVencimientoPago* Vencimiento(TFacturaEntradaAlmacen& f, double importe, uint16_t numero) {
    auto* v = new TVencimientoPago();
    v->Importe = importe;
    v->Numero = numero;
    v->Fecha = qv::EncodeDate(2026, 4, numero);
    v->Concepto = "Pago " + std::to_string(numero);
    f.Vencimientos.Add(v);
    return v;
  }

  // Declaration order matters: the constructor creates q_ and sql_ from db_ and sink_ from
  // informes_, and members are built in this order and destroyed in reverse.
  qv::testing::ErpTestDb db_{true};
  std::unique_ptr<qv::db::TIBQuery> q_;
  std::unique_ptr<qv::db::TIBSQL> sql_;
  std::shared_ptr<qv::RecordingErrorSink> informes_;
  qv::ScopedErrorSink sink_;
};

// The invoice's totals against amounts worked out by hand.
TEST_F(FacturaEntradaDbTest, TotalsAreTheReceiptsSumsRoundedToTheCent) {
  struct Caso {
    const char* nombre;
    char cee;
    const char* tipooper;
    // These are inputs for the receipt. The discount is given both as a rate and as an amount, and
    // the two must agree: 10 % of 30.00 is 3.
    double pordto, importedto, portes, ivaPortes, retencion, tasas;
    double subtotal, base, iva, total;
  };
  // Lines of 10.00 and 20.00 with 2.10 and 4.20 of VAT.
  const std::vector<Caso> casos = {
      {"discount of 10 %", 'N', "01", 10, 3, 0, 0, 0, 0, 27.00, 27.00, 5.67, 32.67},
      {"community supplier", 'S', "01", 10, 3, 0, 0, 0, 0, 27.00, 27.00, 0, 27.00},
      {"operation without VAT", 'N', "04", 0, 0, 0, 0, 0, 0, 30.00, 30.00, 0, 30.00},
      {"carriage not discounted", 'N', "01", 10, 3, 5, 1.05, 0, 0, 27.00, 32.00, 6.72, 38.72},
      {"withholding added back, taxes taken out", 'N', "01", 0, 0, 0, 0, 1, 0.5, 30.50, 30.50, 6.30, 36.80},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A new invoice for each case keeps the sums of one case out of the next.
    TFacturaEntradaAlmacen f;
    f.Proveedor->CEE = c.cee;
    f.Proveedor->TIPOOPER = c.tipooper;
    auto r = Recepcion(1, {{10, 2.10}, {20, 4.20}});
    r->PORDTO = c.pordto;
    r->IMPORTEDTO = c.importedto;
    r->PORTES = c.portes;
    r->IVAPORTES = c.ivaPortes;
    r->Lineas[0]->IMPRETENCION = c.retencion;
    r->Lineas[1]->IMPORTETASAS = c.tasas;
    f.Albaranes.Add(r.release());
    // The rounding mode is state shared by all later arithmetic of the thread. It is set to a
    // known value first, so the check after the call shows that CalcularTotales leaves it as it
    // was.
    std::fesetround(FE_TONEAREST);
    f.CalcularTotales(q_.get());
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    // Cents such as 5.67 have no exact binary form, hence the tolerance. At 1e-9 it is far below a
    // cent, so an amount left unrounded would still show.
    EXPECT_NEAR(f.SUBTOTAL, c.subtotal, 1e-9);
    EXPECT_NEAR(f.TOTALBASE, c.base, 1e-9);
    EXPECT_NEAR(f.TOTALIVA, c.iva, 1e-9);
    EXPECT_NEAR(f.TOTAL, c.total, 1e-9);
    EXPECT_NEAR(f.IMPORTEDTO, c.importedto, 1e-9);
    // Withholding and taxes enter the subtotal, but the invoice's own two fields stay at 0, even
    // in the last case where the lines carry 1 and 0.5.
    EXPECT_EQ(f.IMPRETENCION, 0);
    EXPECT_EQ(f.TOTALTASAS, 0);
  }
  TFacturaEntradaAlmacen vacia;
  // A leftover total must be replaced by 0 when there are no receipts to sum, not kept.
  vacia.TOTAL = 3;
  vacia.CalcularTotales(q_.get());
  EXPECT_EQ(vacia.TOTAL, 0);
}

TEST_F(FacturaEntradaDbTest, NewNumbersTakeTheFirstGapAndRefuseAFullSeries) {
  struct Caso {
    const char* nombre;
    int32_t siguiente, inicial;
    std::vector<int32_t> usados;
    int32_t esperado;  // 0: no free number
  };
  // The search starts at the larger of the counter and the first number, 10 for 3 and 10, and goes
  // up to the first number not in use. With 10, 11 and 13 taken it gives 12. With a counter of 20
  // it gives 20 and ignores the free numbers below, such as 6.
  const std::vector<Caso> casos = {
      {"start at the first number", 3, 10, {}, 10},
      {"gap after the start", 3, 10, {10, 11, 13}, 12},
      {"counter above the first number", 20, 10, {5, 21}, 20},
      {"full up to the largest integer", 1, INT_MAX, {INT_MAX}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Rows of the previous case would otherwise count as used numbers.
    db_.Exec("DELETE FROM FACTURACOMPRA");
    for (int32_t u : c.usados) {
      db_.Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_) VALUES (1, " + std::to_string(u) + ")");
    }
    TFacturaEntradaAlmacen f;
    f.Serie->SERIE_ = 1;
    f.Serie->SIGFACTURACOMPRA = c.siguiente;
    f.Serie->INIFACTURACOMPRA = c.inicial;
    // No case expects 42, so it shows whether a refused request left the number alone.
    f.Numero = 42;
    if (c.esperado == 0) {
      // INT_MAX is taken and has no successor in an int, so the search must end in the exception
      // instead of wrapping round to a negative number.
      EXPECT_THROW(f.NuevoNumero(q_.get()), ESinNumeroFactura);
      EXPECT_EQ(f.Numero, 42);
    } else {
      // The number is both returned and stored in the invoice, and the two must agree.
      EXPECT_EQ(f.NuevoNumero(q_.get()).ToInt(), c.esperado);
      EXPECT_EQ(f.Numero, c.esperado);
    }
  }
}

// Every FACTURACOMPRA column the insert and the update write.
TEST_F(FacturaEntradaDbTest, TheInvoiceRowRoundTripsEveryColumn) {
  if (!HayRecepciones()) GTEST_SKIP() << "no ENTRADAALMACEN table in the stand-in yet";
  TFacturaEntradaAlmacen f;
  f.Serie->SERIE_ = 1;
  f.Numero = 800;
  // Dates go through this shorthand as well, since the date fields are doubles.
  auto d = [](const qv::Variant& v) { return v.ToDouble(); };
  using Col = qv::testing::RoundTripColumn;
  // Each row gives a column, two different values for it and the lambda that puts a value into the
  // invoice. No two amount columns share a value, so a swapped pair of columns shows up.
  // CUENTA_PAGO sets the field 0.9 higher than the value expected back: 987.9 must be stored as
  // 987, so the fraction is cut off, not rounded. A new column in the insert or the update needs a
  // row here.
  std::vector<Col> columnas = {
      {"PROVEEDOR_", "P1", "P2", {}, [&](const qv::Variant& v) { f.Proveedor->PROVEEDOR_ = v.ToString(); }},
      {"VENDEDOR_", "V1", "V2", {}, [&](const qv::Variant& v) { f.Vendedor->Vendedor = v.ToString(); }},
      {"NOMVENDEDOR", "Ana", "Luis", {}, [&](const qv::Variant& v) { f.Vendedor->Nombre = v.ToString(); }},
      {"FECHA", qv::Variant::FromDateTime(qv::EncodeDateTime(2026, 1, 2, 8, 0, 0)),
       qv::Variant::FromDateTime(qv::EncodeDateTime(2026, 2, 3, 9, 0, 0)), {}, [&](const qv::Variant& v) { f.FECHA = d(v); }},
      {"NOMPROVEEDOR", "Prov A", "Prov B", {}, [&](const qv::Variant& v) { f.Proveedor->NOMBRE = v.ToString(); }},
      {"PORDTO", 1.5, 2.5, {}, [&](const qv::Variant& v) { f.PORDTO = d(v); }},
      {"IMPORTEDTO", 3.5, 4.5, {}, [&](const qv::Variant& v) { f.IMPORTEDTO = d(v); }},
      {"PORRECFINANCIERO", 5.5, 6.5, {}, [&](const qv::Variant& v) { f.PORRECFINANCIERO = d(v); }},
      {"IMPORTERECFINANCIERO", 7.5, 8.5, {}, [&](const qv::Variant& v) { f.IMPORTERECFINANCIERO = d(v); }},
      {"BASE1", 11.0, 12.0, {}, [&](const qv::Variant& v) { f.BASE1 = d(v); }},
      {"BASE2", 13.0, 14.0, {}, [&](const qv::Variant& v) { f.BASE2 = d(v); }},
      {"BASE3", 15.0, 16.0, {}, [&](const qv::Variant& v) { f.BASE3 = d(v); }},
      {"BASEEXENTA", 17.0, 18.0, {}, [&](const qv::Variant& v) { f.BASEEXENTA = d(v); }},
      {"IVA1", 21.0, 22.0, {}, [&](const qv::Variant& v) { f.IVA1 = d(v); }},
      {"IVA2", 23.0, 24.0, {}, [&](const qv::Variant& v) { f.IVA2 = d(v); }},
      {"IVA3", 25.0, 26.0, {}, [&](const qv::Variant& v) { f.IVA3 = d(v); }},
      {"RECARGO1", 31.0, 32.0, {}, [&](const qv::Variant& v) { f.RECARGO1 = d(v); }},
      {"RECARGO2", 33.0, 34.0, {}, [&](const qv::Variant& v) { f.RECARGO2 = d(v); }},
      {"RECARGO3", 35.0, 36.0, {}, [&](const qv::Variant& v) { f.RECARGO3 = d(v); }},
      {"TOTALBASE", 41.0, 42.0, {}, [&](const qv::Variant& v) { f.TOTALBASE = d(v); }},
      {"TOTALIVA", 43.0, 44.0, {}, [&](const qv::Variant& v) { f.TOTALIVA = d(v); }},
      {"TOTALRECARGO", 45.0, 46.0, {}, [&](const qv::Variant& v) { f.TOTALRECARGO = d(v); }},
      {"TOTAL", 47.0, 48.0, {}, [&](const qv::Variant& v) { f.TOTAL = d(v); }},
      {"REFERENCIA", "R-1", "R-2", {}, [&](const qv::Variant& v) { f.REFERENCIA = v.ToString(); }},
      {"VALIDADO", "S", "N", {}, [&](const qv::Variant& v) { f.VALIDADO = v.ToString() == "S"; }},
      {"SUBTOTAL", 51.0, 52.0, {}, [&](const qv::Variant& v) { f.SUBTOTAL = d(v); }},
      {"PORTES", 53.0, 54.0, {}, [&](const qv::Variant& v) { f.PORTES = d(v); }},
      {"CODIVAPORTES", 1, 2, {}, [&](const qv::Variant& v) { f.IvaPortes->Codigo = v.ToInt(); }},
      {"ENTIDAD_PAGO", 2100, 2101, 0, [&](const qv::Variant& v) { f.BancoPago->Entidad = v.ToInt(); }},
      {"SUCURSAL_PAGO", 25, 26, 0, [&](const qv::Variant& v) { f.BancoPago->Sucursal = v.ToInt(); }},
      {"CUENTA_PAGO", int64_t{987}, int64_t{1234567890}, 0,
       [&](const qv::Variant& v) { f.CuentaPago->Cuenta = v.ToDouble() + 0.9; }},
      {"PORIVAIMPESPECIAL", 1, 3, {}, [&](const qv::Variant& v) { f.IvaImpEspecial->Codigo = v.ToInt(); }},
      {"IMPIVAIMPESPECIAL", 55.0, 56.0, {}, [&](const qv::Variant& v) { f.IMPIVAIMPESPECIAL = d(v); }},
      {"RECIMPESPECIAL", 57.0, 58.0, {}, [&](const qv::Variant& v) { f.RECIMPESPECIAL = d(v); }},
      {"TOTALIMPESPECIAL", 59.0, 60.0, {}, [&](const qv::Variant& v) { f.TOTALIMPESPECIAL = d(v); }},
      {"OBSERVACIONES", "Nota 1", "Nota 2", {}, [&](const qv::Variant& v) { f.OBSERVACIONES = v.ToString(); }},
      {"IMPRETENCION", 61.0, 62.0, {}, [&](const qv::Variant& v) { f.IMPRETENCION = d(v); }},
      {"TOTALTASAS", 63.0, 64.0, {}, [&](const qv::Variant& v) { f.TOTALTASAS = d(v); }},
      {"ANTICIPOFAC", 65.0, 66.0, {}, [&](const qv::Variant& v) { f.ANTICIPOFAC = d(v); }},
      {"CCARTANTICIPO", "7", "8", {}, [&](const qv::Variant& v) { f.CCARTANTICIPO = v.ToInt(); }},
      {"TOTALIVA_TASAS", 67.0, 68.0, {}, [&](const qv::Variant& v) { f.TOTALIVA_TASAS = d(v); }},
      {"TOTALRECARGO_TASAS", 69.0, 70.0, {}, [&](const qv::Variant& v) { f.TOTALRECARGO_TASAS = d(v); }},
      {"CRITERIOCAJA", "S", "N", {}, [&](const qv::Variant& v) { f.CRITERIOCAJA = v.ToString()[0]; }},
      {"FECHA_CONTABLE", qv::Variant::FromDateTime(qv::EncodeDate(2026, 3, 4)),
       qv::Variant::FromDateTime(qv::EncodeDate(2026, 5, 6)), {}, [&](const qv::Variant& v) { f.FECHA_CONTABLE = d(v); }},
  };
  // The key must match the series and number given to f above, since it picks the row to be
  // compared.
  qv::testing::ColumnRoundTrip trip(db_.Db(), db_.Tr(), "FACTURACOMPRA", {{"SERIEFAC_", 1}, {"FACTURA_", 800}});
  f.PORRETENCION = 9;  // kept as read, stored as 0
  f.FDIRECTA = 1;
  // Both lambdas work on the same f that the column lambdas fill, so the insert and the update
  // each write what was last put there.
  trip.Run(columnas, [&] { f.Save(sql_.get()); }, [&] { f.Update(sql_.get()); });
  EXPECT_EQ(Real("SELECT PORRETENCION FROM FACTURACOMPRA WHERE FACTURA_=800"), 0);
  EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURACOMPRA WHERE FACTURA_=800"), 1);
  // No receipt was added, so the stored count of lines is 0.
  EXPECT_EQ(Entero("SELECT NUMLINEAS FROM FACTURACOMPRA WHERE FACTURA_=800"), 0);
}

// A stored header comes back column by column: every amount, text and flag
// of the row lands in the invoice's field of its own.
TEST_F(FacturaEntradaDbTest, TheHeaderIsReadBackColumnByColumn) {
  if (!HayRecepciones()) GTEST_SKIP() << "no ENTRADAALMACEN table in the stand-in yet";
  using F = TFacturaEntradaAlmacen;
  // Pointers to members let the shared check reach the field that belongs to each column by name.
  const std::vector<std::pair<const char*, double F::*>> propios = {
      {"IVA1", &F::IVA1},
      {"IVA2", &F::IVA2},
      {"IVA3", &F::IVA3},
      {"TOTALBASE", &F::TOTALBASE},
      {"TOTALIVA", &F::TOTALIVA},
      {"TOTALRECARGO", &F::TOTALRECARGO},
      {"TOTAL", &F::TOTAL},
      {"TOTALIMPESPECIAL", &F::TOTALIMPESPECIAL},
      {"IMPIVAIMPESPECIAL", &F::IMPIVAIMPESPECIAL},
      {"RECIMPESPECIAL", &F::RECIMPESPECIAL},
  };
  F f;
  f.Serie->SERIE_ = 1;
  f.Numero = 805;
  // The literal key 1, 805 must match the series and number set on f, or the row written for the
  // check would not be the one read. P1 is the supplier inserted by the fixture.
  ComprobarCabeceraLeida(db_, q_.get(), f, "FACTURACOMPRA", "SERIEFAC_, FACTURA_, PROVEEDOR_", "1, 805, 'P1'", "PAGADO",
                         propios);
  EXPECT_EQ(f.Proveedor->NOMBRE, "Suministros");
}

// Validating writes the stored flag of the invoice's own row, and only
// of that row.
TEST_F(FacturaEntradaDbTest, ValidatingWritesTheFlagOfItsOwnRow) {
  ComprobarValidacion<TFacturaEntradaAlmacen>(db_, sql_.get(), "FACTURACOMPRA", "SERIEFAC_", 810);
}

// The receipts stored with the invoice come back in type, series and number
// order, each pointing at the invoice: a delivery note read in full, a
// document of another type as a plain one holding its key.
TEST_F(FacturaEntradaDbTest, StoredReceiptsAreLoadedInOrder) {
  if (!HayRecepciones()) GTEST_SKIP() << "no ENTRADAALMACEN table in the stand-in yet";
  // The values are number, series, type, invoice series and invoice number. Receipt 7 goes in
  // before 5 and 3, so insertion order would not pass. Receipt 6 belongs to invoice 41 and receipt
  // 8 to invoice series 2, which leaves three for invoice 40 of series 1.
  for (const char* fila : {"7, 1, 10, 1, 40", "5, 1, 10, 1, 40", "3, 1, 9, 1, 40", "6, 1, 10, 1, 41", "8, 1, 10, 2, 40"}) {
    db_.Exec(std::string("INSERT INTO ENTRADAALMACEN (NUMEROENTRADA_, SERIE_, TIPO_, SERIEFAC_, FACTURA_, PROVEEDOR_) "
                         "VALUES (") + fila + ", 'P1')");
  }
  TFacturaEntradaAlmacen f;
  f.Serie->SERIE_ = 1;
  f.Numero = 40;
  EXPECT_EQ(f.CargarLineas(q_.get()), 3);
  // The load must close the query it was lent, so that the caller can use it again.
  EXPECT_FALSE(q_->Active());
  ASSERT_EQ(f.Albaranes.Count(), 3);
  // Type and number of each receipt, in the order expected. Type comes first, so the one of type 9
  // leads.
  const std::vector<std::pair<int32_t, int32_t>> claves = {{9, 3}, {10, 5}, {10, 7}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TEntradaAlmacen* a = f.Albaranes[i];
    EXPECT_EQ(a->GetTipo(), claves[i].first);
    EXPECT_EQ(a->Serie->SERIE_, 1);
    EXPECT_EQ(a->Numero, claves[i].second);
    EXPECT_EQ(a->Factura, &f);
    // The type decides the class: 10 gives a TAlbaranCompra and 9 a plain TEntradaAlmacen.
    const bool nota = dynamic_cast<TAlbaranCompra*>(a) != nullptr;
    EXPECT_EQ(nota, claves[i].first == 10);
    // Only the delivery note reads its row.
    EXPECT_EQ(a->Proveedor->PROVEEDOR_, nota ? "P1" : "");
  }
  TFacturaEntradaAlmacen vacia;
  vacia.Serie->SERIE_ = 1;
  vacia.Numero = 42;
  // A receipt already in memory must go even when the table has none for this invoice, so loading
  // replaces the list and does not add to it.
  vacia.Albaranes.Add(new TEntradaAlmacen());
  EXPECT_EQ(vacia.CargarLineas(q_.get()), 0);
  EXPECT_TRUE(vacia.Albaranes.Empty());
}

// The invoiced receipts take the invoice's date as their invoice date,
// through an update too; the release clears it.
TEST_F(FacturaEntradaDbTest, InvoicedReceiptsCarryTheInvoiceDate) {
  if (!HayRecepciones()) GTEST_SKIP() << "no ENTRADAALMACEN table in the stand-in yet";
  auto r = Recepcion(4, {{10, 2.1}});
  GuardarRecepcion(*r);
  TFacturaEntradaAlmacen f;
  ASSERT_EQ(f.AgregarAlbaran(r.get()), 1);
  f.Numero = 44;
  f.FECHA = qv::EncodeDateTime(2026, 3, 4, 12, 30, 0);
  const std::string de = " FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=4";
  // Month and day are joined without leading zeros, as in 3/4. In SQL a NULL part makes the whole
  // concatenation NULL.
  auto fecha = [&] { return Texto("SELECT EXTRACT(MONTH FROM FECHAFAC) || '/' || EXTRACT(DAY FROM FECHAFAC)" + de); };
  f.Save(sql_.get());
  EXPECT_EQ(fecha(), "3/4");
  // A different day is needed to tell the update's effect from that of the save.
  f.FECHA = qv::EncodeDateTime(2026, 3, 5, 9, 0, 0);
  f.Update(sql_.get());
  EXPECT_EQ(fecha(), "3/5");
  EXPECT_EQ(f.Eliminar(sql_.get()), 1);
  EXPECT_EQ(Texto("SELECT FECHAFAC" + de), "<null>");
}

// Payables are stored with the invoice and its supplier and raise the
// supplier's credit; the balance is credit less debit.
TEST_F(FacturaEntradaDbTest, PayablesAreStoredWithTheInvoiceAndMoveTheBalance) {
  TFacturaEntradaAlmacen f;
  f.Serie->SERIE_ = 1;
  f.Numero = 31;
  f.Proveedor->PROVEEDOR_ = "P1";
  // The supplier's stored figures are read before the save, which has to build on HABER 40 and
  // DEBE 10.
  f.Proveedor->Consulta(q_.get());
  Vencimiento(f, 60, 1);
  Vencimiento(f, 0, 2);  // stored too while no advance applies
  Vencimiento(f, 40.5, 3);
  f.Save(sql_.get());
  // The filter is itself a check: a due date stored without the right series, number or supplier
  // would drop out of the count.
  const std::string de = " FROM VENCIMIENTOPAGO WHERE SERIE_=1 AND FACTURA_=31 AND PROVEEDOR_='P1'";
  EXPECT_EQ(Entero("SELECT COUNT(*)" + de), 3);
  // The amounts 60, 0 and 40.5 add 100.5 to the 40 already there, giving 140.5. With DEBE still at
  // 10 the balance comes to 130.5.
  EXPECT_NEAR(Real("SELECT HABER FROM PROVEEDOR WHERE PROVEEDOR_='P1'"), 40 + 100.5, 1e-9);
  EXPECT_NEAR(Real("SELECT DEBE FROM PROVEEDOR WHERE PROVEEDOR_='P1'"), 10, 1e-9);
  EXPECT_NEAR(Real("SELECT SALDO FROM PROVEEDOR WHERE PROVEEDOR_='P1'"), 140.5 - 10, 1e-9);
  EXPECT_EQ(Texto("SELECT PAGADO FROM FACTURACOMPRA WHERE FACTURA_=31"), "S");  // no receipts
  // A plain return, not a skip, because the checks above have already run without the receipts'
  // table. Only the part that follows needs it.
  if (!HayRecepciones()) return;

  // A second invoice object makes sure the values come from the database and not from what f still
  // holds in memory.
  TFacturaEntradaAlmacen leida;
  leida.Serie->SERIE_ = 1;
  leida.Numero = 31;
  ASSERT_EQ(leida.Consulta(q_.get()), 1);
  ASSERT_EQ(leida.Vencimientos.Count(), 3);
  EXPECT_EQ(leida.Vencimientos[2]->Importe, 40.5);
  EXPECT_EQ(leida.Vencimientos[0]->Factura, &leida);
  EXPECT_EQ(leida.Proveedor->NOMBRE, "Suministros");
  // A loaded invoice no longer counts as new.
  EXPECT_FALSE(leida.Nuevo);

  // A paid due date forbids the deletion, before anything changes.
  db_.Exec("UPDATE VENCIMIENTOPAGO SET PAGADO='S' WHERE NUMERO=3");
  // Emptying the sink first means the count below covers this refusal alone.
  informes_->Clear();
  // The refusal is a return of 0 with a reported message, not an exception, so callers have to
  // look at the result.
  EXPECT_EQ(leida.Eliminar(sql_.get()), 0);
  ASSERT_EQ(informes_->Count(), 1u);
  EXPECT_EQ(informes_->Entries()[0].caption, "Eliminar factura");
  EXPECT_EQ(informes_->Entries()[0].text,
            "No se puede eliminar la factura 0001/0000031 ya que tiene vencimientos pagados y/o remesados");
  EXPECT_EQ(Entero("SELECT COUNT(*)" + de), 3);

  // Otherwise the due dates go, and a settling movement gives back what it
  // used of its advance.
  db_.Exec("UPDATE VENCIMIENTOPAGO SET PAGADO='N'");
  // Due date 700 plays the advance. Its movement 2 has 100 of credit, and USADO says that all of
  // it has been spent.
  db_.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (700, 'B', 100)");
  db_.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, DEBE, HABER, SUBTIPO, USADO) VALUES (700, 2, 0, 100, "
           "'A', 100)");
  // The code is taken now because the deletion removes the due date it belongs to.
  const int vto = leida.Vencimientos[0]->Codigo;
  // VTO_REF and NUM_REF point this movement of 40 at movement 2 of due date 700. Deleting the
  // invoice must take those 40 off what was used, 100 - 40 = 60.
  db_.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, DEBE, HABER, SUBTIPO, VTO_REF, NUM_REF) VALUES (" +
           std::to_string(vto) + ", 2, 40, 0, 'F', 700, 2)");
  EXPECT_EQ(leida.Eliminar(sql_.get()), 1);
  // Due date 700 has no VENCIMIENTOPAGO row, so the join leaves it out and the expected count is
  // 0.
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM VENCIMIENTO V JOIN VENCIMIENTOPAGO P ON P.VENCIMIENTO_=V.VENCIMIENTO_"), 0);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURACOMPRA WHERE FACTURA_=31"), 0);
  EXPECT_NEAR(Real("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=700 AND NUMERO=2"), 60, 1e-9);
  // The supplier's balance stays as the invoice left it.
  EXPECT_NEAR(Real("SELECT HABER FROM PROVEEDOR WHERE PROVEEDOR_='P1'"), 140.5, 1e-9);
}

// What the update writes back is read by the load: a stored invoice loaded
// and updated keeps its advance amount and advance code.
TEST_F(FacturaEntradaDbTest, LoadingAndUpdatingKeepsWhatTheUpdateWrites) {
  if (!HayRecepciones()) GTEST_SKIP() << "no ENTRADAALMACEN table in the stand-in yet";
  TFacturaEntradaAlmacen f;
  f.Serie->SERIE_ = 1;
  f.Numero = 33;
  f.Proveedor->PROVEEDOR_ = "P1";
  f.ANTICIPOFAC = 12.5;
  f.CCARTANTICIPO = 31;
  f.Save(sql_.get());
  TFacturaEntradaAlmacen g;
  g.Serie->SERIE_ = 1;
  g.Numero = 33;
  ASSERT_EQ(g.Consulta(q_.get()), 1);
  EXPECT_EQ(g.ANTICIPOFAC, 12.5);
  EXPECT_EQ(g.CCARTANTICIPO, 31);
  // The update writes these columns from memory. Had the load passed over them, the stored 12.5
  // and 31 would be overwritten here with the defaults of a new invoice.
  g.Update(sql_.get());
  EXPECT_EQ(Real("SELECT ANTICIPOFAC FROM FACTURACOMPRA WHERE FACTURA_=33"), 12.5);
  EXPECT_EQ(Texto("SELECT CCARTANTICIPO FROM FACTURACOMPRA WHERE FACTURA_=33"), "31");
}

// With an advance total the last due date is stored first, one whose amount
// rounds to 0 is left out, and every stored one carries the invoice and
// its supplier.
TEST_F(FacturaEntradaDbTest, DueDatesOfAnInvoiceWithAdvancesCarryTheInvoice) {
  TFacturaEntradaAlmacen f;
  f.Serie->SERIE_ = 1;
  f.Numero = 34;
  f.Proveedor->PROVEEDOR_ = "P1";
  f.Proveedor->Consulta(q_.get());
  // Any due dates added below are stored under the rules for advances, which the previous tests
  // leave out by keeping this total at 0.
  f.SetAnticipoTotal(5);
  Vencimiento(f, 30, 1);
  // 0.004 rounds to 0.00 at two decimals, so only the due dates of 30 and 20 are stored.
  Vencimiento(f, 0.004, 2);
  Vencimiento(f, 20, 3);
  f.Save(sql_.get());
  const std::string de = " FROM VENCIMIENTOPAGO WHERE SERIE_=1 AND FACTURA_=34 AND PROVEEDOR_='P1'";
  EXPECT_EQ(Entero("SELECT COUNT(*)" + de), 2);
  // The lowest VENCIMIENTO_ marks the one stored first, and it must be number 3, the last in the
  // list.
  EXPECT_EQ(Entero("SELECT FIRST 1 NUMERO" + de + " ORDER BY VENCIMIENTO_"), 3);
  // Only 30 + 20 reaches the credit, 40 + 50 = 90. The tolerance is tight enough to catch the
  // 0.004 if it were added.
  EXPECT_NEAR(Real("SELECT HABER FROM PROVEEDOR WHERE PROVEEDOR_='P1'"), 40 + 50, 1e-9);
}

// An advance total without a due date is refused before anything is
// written.
TEST_F(FacturaEntradaDbTest, AnAdvanceTotalWithoutDueDatesIsRefusedBeforeWriting) {
  TFacturaEntradaAlmacen f;
  f.Serie->SERIE_ = 1;
  f.Numero = 32;
  f.Proveedor->PROVEEDOR_ = "P1";
  f.SetAnticipoTotal(15);
  EXPECT_THROW(f.Save(sql_.get()), qv::Exception);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURACOMPRA"), 0);
  // The invoice must still count as new after the refusal, so that a later save with a due date
  // inserts it.
  EXPECT_TRUE(f.Nuevo);
}

// Receipts taken into an invoice are linked when it is stored, with the
// paid state each one has unless the invoice is paid; a receipt dropped
// before an update is released; deleting the invoice releases the rest.
TEST_F(FacturaEntradaDbTest, ReceiptsAreInvoicedAndReleased) {
  if (!HayRecepciones()) GTEST_SKIP() << "no ENTRADAALMACEN table in the stand-in yet";
  auto pagada = Recepcion(1, {{10, 2.1}});
  // The object and its row must tell the same story, so COBRADO is set here and the paid flag is
  // passed again when the row is written.
  pagada->COBRADO = true;
  auto pendiente = Recepcion(2, {{20, 4.2}});
  GuardarRecepcion(*pagada, true);
  GuardarRecepcion(*pendiente);
  // This receipt exists only in memory, which is enough because it is meant to be refused before
  // anything is stored.
  auto otra = Recepcion(3, {});
  otra->Proveedor->PROVEEDOR_ = "P2";

  TFacturaEntradaAlmacen f;
  EXPECT_EQ(f.AgregarAlbaran(pagada.get()), 1);
  EXPECT_EQ(f.AgregarAlbaran(pendiente.get()), 1);
  // The test gives the invoice no supplier of its own. The receipts already accepted make P2 a
  // different one.
  EXPECT_EQ(f.AgregarAlbaran(otra.get()), 0);         // another supplier
  EXPECT_EQ(f.AgregarAlbaran(pendiente.get()), 0);    // already invoiced
  EXPECT_EQ(f.Albaranes.Count(), 2);
  EXPECT_EQ(pagada->Factura, &f);
  // The series must be read before a number is asked for, because NuevoNumero starts from the
  // counters held in it.
  f.Serie->Consulta(q_.get());
  f.NuevoNumero(q_.get());
  // The same call serves both states: here it inserts the new invoice, and further down it updates
  // the stored one.
  f.Guardar(sql_.get());
  const std::string n = std::to_string(f.Numero);
  // One receipt still unpaid is enough to store the invoice as unpaid.
  EXPECT_EQ(Texto("SELECT PAGADO FROM FACTURACOMPRA WHERE FACTURA_=" + n), "N");
  EXPECT_EQ(Entero("SELECT NUMLINEAS FROM FACTURACOMPRA WHERE FACTURA_=" + n), 2);
  // 10 + 20 of goods and 2.1 + 4.2 of VAT make 36.30, although the test never asks for the totals
  // itself.
  EXPECT_NEAR(Real("SELECT TOTAL FROM FACTURACOMPRA WHERE FACTURA_=" + n), 36.3, 1e-9);
  EXPECT_EQ(Texto("SELECT PAGADO FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=1"), "S");
  EXPECT_EQ(Texto("SELECT PAGADO FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=2"), "N");
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM ENTRADAALMACEN WHERE FACTURADO='S' AND FACTURA_=" + n), 2);

  // Dropping the second receipt and updating releases it.
  delete f.Albaranes.Extract(1);
  f.Guardar(sql_.get());
  // A released receipt gets NULL as its invoice number, not 0, and FACTURADO goes back to 'N'.
  EXPECT_EQ(Texto("SELECT FACTURA_ FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=2"), "<null>");
  EXPECT_EQ(Texto("SELECT FACTURADO FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=2"), "N");
  EXPECT_EQ(Entero("SELECT FACTURA_ FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=1"), f.Numero);

  EXPECT_EQ(f.Eliminar(sql_.get()), 1);
  EXPECT_EQ(Texto("SELECT FACTURADO FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=1"), "N");
  // Release undoes the link to the invoice but leaves the receipt's own payment state as it was.
  EXPECT_EQ(Texto("SELECT PAGADO FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=1"), "S");
  // The receipt stays in the invoice's list after the deletion, and its copy of the invoice number
  // in memory is cleared along with the row.
  EXPECT_EQ(f.Albaranes[0]->FACTURA_, 0);
}

}  // namespace
}  // namespace qv::business
