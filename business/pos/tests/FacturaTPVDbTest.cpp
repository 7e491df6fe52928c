// Stored point-of-sale invoices against the stand-in database: numbering
// shared with the sales invoices, the header's columns, lines, payments and
// the due date stored and loaded back, the delete and its guard, totals and
// stock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Marca.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaVenta.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Localizador.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Variant.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// Stores point-of-sale invoices and reads the outcome back from the tables. Each test starts with
// customer 77, whose debit of 100 and credit of 40 give a balance of 60, and with payment method
// 1. Factura builds an unsaved invoice for that customer, Linea adds lines to it, and Valor
// fetches one number by SQL, so results are checked apart from the invoice's own reader. Business
// errors do not throw but land in a recording sink, which tests inspect. Amounts on account change
// the customer's figures, so many checks follow the debit through save, update and delete.
class FacturaTPVDbTest : public ::testing::Test {
 protected:
  // The recording sink takes the place of the current one, which is kept in previo so that the
  // destructor can put it back. Without that, later tests would report into this fixture's sink.
  FacturaTPVDbTest() {
    sink = std::make_shared<qv::RecordingErrorSink>();
    previo = qv::SetErrorSink(sink);
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, APELLIDO1, APELLIDO2, NIF, DEBE, HABER, SALDO) "
            "VALUES (77, 'Ana', 'Ruiz', 'Gil', '12345678Z', 100, 40, 60)");
    db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (1, 'Contado', '5700001')");
    q = db.NewQuery();
    sql = db.NewSQL();
  }
  ~FacturaTPVDbTest() override { qv::SetErrorSink(previo); }

  // Returns an invoice of series 1 and register 2 that is not yet in the database. The caller owns
  // it and picks the number; 0 serves when the number is still to be asked for.
  std::unique_ptr<TFacturaTPV> Factura(int32_t numero) {
    auto f = std::make_unique<TFacturaTPV>();
    f->Numero = numero;
    f->Turno->Caja->Codigo = 2;
    f->Turno->Caja->Serie->SERIE_ = 1;
    f->Turno->Caja->Almacen->SetCodigo("1");  // FACTURA.ALMACEN_ is numeric
    f->Cliente->CLIENTE_ = 77;
    f->Cliente->NOMBRE = "Ana";
    f->Cliente->APELLIDO1 = "Ruiz";
    f->Cliente->APELLIDO2 = "Gil";
    f->Cliente->NIF = "12345678Z";
    f->FECHACIERRE = qv::EncodeDateTime(2026, 3, 4, 12, 0, 0);
    // The shift opens at 8:00 on the day the invoice closes at 12:00.
    f->Turno->FechaApertura = qv::EncodeDateTime(2026, 3, 4, 8, 0, 0);
    return f;
  }

  // The invoice's list takes ownership of the line. The returned pointer is there to adjust the
  // line further and must not be deleted.
  static TLineaVenta* Linea(TFacturaTPV& f, const std::string& articulo, double cantidad, double precio) {
    auto* l = new TLineaVenta();
    l->DocumentoVenta = &f;
    l->Articulo->Codigo = articulo;
    l->CONCEPTO = articulo;
    l->CANTIDAD = cantidad;
    l->PRECIO = precio;
    // The line carries no VAT, so its total equals its base: 2 units at 1.5 give 3 for both.
    l->BASE = cantidad * precio;
    l->IMPORTETOTAL = l->BASE;
    f.Lineas->Add(l);
    return l;
  }

  // Expects a query that yields at least one row and reads the first column of it. It uses a query
  // of its own, so the shared q keeps its state.
  double Valor(const std::string& select) {
    auto c = db.NewQuery();
    c->SQL().Add(select);
    c->Open();
    c->First();
    // A null comes back as -999999, so it cannot pass for a genuine 0 in a comparison.
    return c->Fields(0).IsNull() ? -999999 : c->Fields(0).AsDouble();
  }

  // Declared before q and sql and therefore destroyed after them, since both are created from it.
  qv::testing::ErpTestDb db;
  std::shared_ptr<qv::RecordingErrorSink> sink;
  std::shared_ptr<qv::ErrorSink> previo;
  std::unique_ptr<qv::db::TIBQuery> q;
  std::unique_ptr<qv::db::TIBSQL> sql;
};

// NuevoNumero gives the lowest free number of the series, not the highest plus one. Series 1 holds
// 1, 2 and 4, so the answer is 3 and not 5.
TEST_F(FacturaTPVDbTest, NumbersAreSharedWithEveryInvoiceOfTheSeries) {
  // If this sales invoice did not count, 1 would be free and would be returned instead of 3.
  db.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, TIPO_FACTURA) VALUES (1, 1, 0)");  // a sales invoice
  db.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, TIPO_FACTURA, CAJA_) VALUES (1, 2, 1, 9)");
  db.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, TIPO_FACTURA) VALUES (1, 4, 1)");
  // Number 3 is taken only in series 2, which must not block it in series 1.
  db.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, TIPO_FACTURA) VALUES (2, 3, 1)");
  auto f = Factura(0);
  EXPECT_EQ(f->NuevoNumero(q.get()).ToInt(), 3);
  // A series without invoices starts at 1.
  f->Turno->Caja->Serie->SERIE_ = 5;
  EXPECT_EQ(f->NuevoNumero(q.get()).ToInt(), 1);
}

TEST_F(FacturaTPVDbTest, HeaderColumnsRoundTripThroughSaveAndUpdate) {
  auto f = Factura(125);
  using qv::Variant;
  // Turns a day of the month into a full date and time, so the two sample dates differ only in the
  // day.
  auto fecha = [](int d) { return Variant::FromDateTime(qv::EncodeDateTime(2026, 5, d, 9, 30, 0)); };
  // Some columns and fields have different names: BASE holds SUBTOTAL, IMPORTETOTAL holds TOTAL
  // and OTRASFP holds the total of ImportesFP. The two flags are stored as the letters S and N and
  // change in opposite directions between the samples.
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"CAJA_", 2, 3, {}, [&](const Variant& v) { f->Turno->Caja->Codigo = v.ToInt(); }},
      {"TURNO", 2, 3, {}, [&](const Variant& v) { f->Turno->Numero = v.ToInt(); }},
      {"VENDEDOR_", "V1", "V2", {}, [&](const Variant& v) { f->Vendedor->Vendedor = v.ToString(); }},
      {"NOMVENDEDOR", "Luis", "Eva", {}, [&](const Variant& v) { f->Vendedor->Nombre = v.ToString(); }},
      {"FECHACIERRE", fecha(5), fecha(6), {}, [&](const Variant& v) { f->FECHACIERRE = v.ToDateTime(); }},
      {"LOCALIZADOR", "M01", "M02", "", [&](const Variant& v) { f->Localizador->Codigo = v.ToString(); }},
      {"TIPOLOCALIZADOR", "MESA", "BARRA", "BARRA", [&](const Variant& v) { f->Localizador->Tipo = v.ToString(); }},
      {"NCOMENSALES", 4, 6, 6, [&](const Variant& v) { f->Localizador->NComensales = v.ToInt(); }},
      {"NOMCLI", "Ana", "Eva", {}, [&](const Variant& v) { f->Cliente->NOMBRE = v.ToString(); }},
      {"NIF", "1A", "2B", {}, [&](const Variant& v) { f->Cliente->NIF = v.ToString(); }},
      {"PORDTO", 1.5, 2.5, {}, [&](const Variant& v) { f->PORDTO = v.ToDouble(); }},
      {"IMPORTEDTO", 1.1, 1.2, {}, [&](const Variant& v) { f->IMPORTEDTO = v.ToDouble(); }},
      {"PORCOMI_VENDEDOR", 2.1, 2.2, {}, [&](const Variant& v) { f->PORCOMI_VENDEDOR = v.ToDouble(); }},
      {"BASE", 3.1, 3.2, {}, [&](const Variant& v) { f->SUBTOTAL = v.ToDouble(); }},
      {"CUANTIAIVA", 4.1, 4.2, {}, [&](const Variant& v) { f->CUANTIAIVA = v.ToDouble(); }},
      {"CUANTIARECARGO", 5.1, 5.2, {}, [&](const Variant& v) { f->CUANTIARECARGO = v.ToDouble(); }},
      {"IMPORTETOTAL", 6.1, 6.2, {}, [&](const Variant& v) { f->TOTAL = v.ToDouble(); }},
      {"CONTADO", 7.1, 7.2, {}, [&](const Variant& v) { f->CONTADO = v.ToDouble(); }},
      {"TARJETA", 8.1, 8.2, {}, [&](const Variant& v) { f->TARJETA = v.ToDouble(); }},
      {"VALE", 9.1, 9.2, {}, [&](const Variant& v) { f->VALE = v.ToDouble(); }},
      {"OTRASFP", 10.5, 11.5, {}, [&](const Variant& v) { f->ImportesFP->Total = v.ToDouble(); }},
      {"BASE1", 14.1, 14.2, {}, [&](const Variant& v) { f->BASE1 = v.ToDouble(); }},
      {"BASEEXENTA", 17.1, 17.2, {}, [&](const Variant& v) { f->BASEEXENTA = v.ToDouble(); }},
      {"IMPORTEIVA3", 20.1, 20.2, {}, [&](const Variant& v) { f->IMPORTEIVA3 = v.ToDouble(); }},
      {"RECARGO2", 22.1, 22.2, {}, [&](const Variant& v) { f->RECARGO2 = v.ToDouble(); }},
      {"CAMBIO", 24.1, 24.2, {}, [&](const Variant& v) { f->CAMBIO = v.ToDouble(); }},
      {"VALIDADO", "N", "S", {}, [&](const Variant& v) { f->VALIDADO = v.ToString() == "S"; }},
      {"BONIFICACION", 25.1, 25.2, {}, [&](const Variant& v) { f->BONIFICACION = v.ToDouble(); }},
      {"APAGAR", 26.1, 26.2, {}, [&](const Variant& v) { f->APAGAR = v.ToDouble(); }},
      {"SINCRONIZADO", "S", "N", {}, [&](const Variant& v) { f->SINCRONIZADO = v.ToString() == "S"; }},
      {"OBSERVACIONES", "nota 1", "nota 2", {}, [&](const Variant& v) { f->OBSERVACIONES = v.ToString(); }},
      {"NUMCOMANDA", 27, 28, {}, [&](const Variant& v) { f->NUMCOMANDA = v.ToInt(); }},
      {"REFERENCIA", "R1", "R2", {}, [&](const Variant& v) { f->REFERENCIA = v.ToString(); }},
      {"TFIDE_NUMERO_", "T1", "T2", " ", [&](const Variant& v) { f->TFIDE_NUMERO_ = v.ToString(); }},
      {"TFIDE_MOV_PUNTOS", 30, 31, 31, [&](const Variant& v) { f->TFIDE_MOV_PUNTOS = v.ToInt(); }},
      {"TPVPC_CECABANK", "C1", "C2", {}, [&](const Variant& v) { f->TPVPC_CECABANK = v.ToString(); }},
  };
  // The key is number and series together and must match what Factura(125) sets up.
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "FACTURA", {{"FACTURA_", 125}, {"SERIE_", 1}});
  trip.Run(columnas, [&] { EXPECT_EQ(f->Save(sql.get()), 1); }, [&] { EXPECT_EQ(f->Update(sql.get()), 1); });
  // Covers what the list cannot: the type that marks a point-of-sale invoice, and the surname
  // column, which joins two fields of the customer into 'Ruiz Gil'.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM FACTURA WHERE FACTURA_=125 AND TIPO_FACTURA=1 AND APELLIDOSCLI='Ruiz Gil'"), 1);
}

TEST_F(FacturaTPVDbTest, AnInvoiceIsStoredWithItsDueDateAndLoadedBack) {
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAFE', 'Café')");
  auto f = Factura(125);
  TLineaVenta* l = Linea(*f, "CAFE", 2, 1.5);
  // Only the first line is tied to a ticket, so loading must restore the link for that line and
  // leave the second without one.
  l->TieneTicket = true;
  l->SERIE_TICKET = 3;
  l->NUM_TICKET = 40;
  Linea(*f, "CAFE", 1, 1.5);
  auto* item = new TImporteFP();
  item->FormaPago->Codigo = 1;
  item->FormaPago->Descripcion = "Contado";
  item->Importe = 4.5;
  f->ImportesFP->Items.Add(item);
  // The total is set by hand next to the item: 2 and 1 units at 1.5 make 4.5.
  f->ImportesFP->Total = 4.5;
  f->CUENTA = 50;
  // Must come before Save, which stores the due date and books its amount on the customer: the
  // debit goes from 100 to 150 and the balance from 60 to 110.
  f->CrearVencimiento(50);
  // ASSERT, because nothing below makes sense without the stored row.
  ASSERT_EQ(f->Save(sql.get()), 1);
  EXPECT_FALSE(f->GetNuevo());
  EXPECT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), 150);
  EXPECT_DOUBLE_EQ(Valor("SELECT SALDO FROM CLIENTE WHERE CLIENTE_=77"), 110);

  // A second object loads the data, so the checks cannot be met by values left in the first.
  auto r = Factura(125);
  ASSERT_EQ(r->Consulta(q.get()), 1);
  // The message after << is built only when the check fails, that is when there is an entry;
  // front() is never called on an empty list.
  EXPECT_TRUE(sink->Entries().empty()) << sink->Entries().front().text;
  ASSERT_EQ(r->Lineas->Count(), 2);
  EXPECT_TRUE(r->GetLinea(0)->TieneTicket);
  EXPECT_EQ(r->GetLinea(0)->NUM_TICKET, 40);
  EXPECT_FALSE(r->GetLinea(1)->TieneTicket);
  ASSERT_EQ(r->ImportesFP->Items.Count(), 1);
  ASSERT_NE(r->Vencimiento, nullptr);
  // The text pads register, series and number with zeros to 3, 4 and 7 digits: 2, 1 and 125 become
  // 002/0001/0000125.
  EXPECT_EQ(r->Vencimiento->Concepto, "Vto. Fac TPV: 002/0001/0000125");
  EXPECT_DOUBLE_EQ(r->Vencimiento->Importe, 50);
  EXPECT_EQ(r->Cliente->NIF, "12345678Z");

  // An update without an amount on account keeps no due date and takes the
  // old one off the balance.
  r->CUENTA = 0;
  // Update removes the due date of 50 and takes it off the debit, 150 - 50 = 100.
  EXPECT_EQ(r->Update(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE FACTURA_=125"), 0);
  EXPECT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), 100);

  r->CONTADO = 9.5;
  r->CAMBIO = 0.5;
  r->OBSERVACIONES = "cambio";
  // These two calls write only part of the row. Between them they must store the cash amount, the
  // change and the remarks, which the single count below checks together.
  EXPECT_EQ(r->UpdateContado(sql.get()), 1);
  EXPECT_EQ(r->UpdateCambio(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM FACTURA WHERE FACTURA_=125 AND CONTADO=9.5 AND CAMBIO=0.5 AND "
                  "OBSERVACIONES='cambio'"),
            1);
}

// An update with an amount on account replaces the due date by one of the
// new amount and books it on the customer's balance as it then stands.
TEST_F(FacturaTPVDbTest, AnUpdateOnAccountReplacesTheDueDateAndItsBooking) {
  auto f = Factura(8);
  Linea(*f, "CAFE", 1, 2);
  f->CUENTA = 50;
  f->CrearVencimiento(50);
  f->Save(sql.get());
  EXPECT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), 150);
  Linea(*f, "CAFE", 2, 2);
  // Only CUENTA changes; CrearVencimiento is not called again, so Update itself has to make the
  // new due date from this amount.
  f->CUENTA = 30;
  EXPECT_EQ(f->Update(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE FACTURA_=8"), 1);
  // The amount is in VENCIMIENTO and the link to the invoice in VENCIMIENTOTPV, hence the join.
  EXPECT_DOUBLE_EQ(Valor("SELECT V.IMPORTE FROM VENCIMIENTO V JOIN VENCIMIENTOTPV T ON T.VENCIMIENTO_=V.VENCIMIENTO_ "
                         "WHERE T.FACTURA_=8"),
                   30);
  // The stored lines are replaced, not added to: one old line plus two written again would give 3.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAFACTURA WHERE FACTURA_=8"), 2);
  // The old 50 is taken off before the new 30 is added: 150 - 50 + 30 = 130, and less the credit
  // of 40 the balance is 90.
  EXPECT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), 130);
  EXPECT_DOUBLE_EQ(Valor("SELECT SALDO FROM CLIENTE WHERE CLIENTE_=77"), 90);
  // The customer object held by the invoice must follow the table, or later code would work with
  // the old debit.
  EXPECT_DOUBLE_EQ(f->Cliente->DEBE, 130);
  EXPECT_TRUE(sink->Entries().empty());
}

// The same invoice is first refused and later deleted, which also shows that the refusal left it
// whole.
TEST_F(FacturaTPVDbTest, DeleteTakesEverythingOrRefusesWithACollectedDueDate) {
  auto f = Factura(7);
  Linea(*f, "CAFE", 1, 2);
  auto* item = new TImporteFP();
  item->FormaPago->Codigo = 1;
  item->Importe = 2;
  f->ImportesFP->Items.Add(item);
  f->CrearVencimiento(20);
  f->Save(sql.get());
  const int32_t vto = static_cast<int32_t>(Valor("SELECT VENCIMIENTO_ FROM VENCIMIENTOTPV WHERE FACTURA_=7"));
  // This movement of 20 on the credit side makes the due date count as collected.
  db.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, HABER) VALUES (" +
          std::to_string(vto) + ", 2, 'C', 0, 20)");
  // The refusal is a return value of 0 plus one entry in the sink; no exception is thrown.
  EXPECT_EQ(f->Eliminar(sql.get()), 0);
  ASSERT_EQ(sink->Count(), 1u);
  EXPECT_EQ(sink->Entries()[0].caption, "Eliminar factura");
  EXPECT_EQ(sink->Entries()[0].text,
            "No se puede eliminar la factura 0001/0000007 ya que tiene vencimientos cobrados y/o remesados");
  f->CUENTA = 5;
  // Update has to replace the due date and is therefore refused for the same reason. The due date
  // and the line must still be there afterwards.
  EXPECT_EQ(f->Update(sql.get()), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE FACTURA_=7"), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAFACTURA WHERE FACTURA_=7"), 1);

  // Once the collection is gone, the same call succeeds.
  db.Exec("DELETE FROM MOVIMIENTOCARTERA WHERE NUMERO = 2");
  EXPECT_EQ(f->Eliminar(sql.get()), 1);
  // The tables are counted whole, without a filter, which works because this test stores a single
  // invoice.
  for (const char* tabla : {"FACTURA", "LINEAFACTURA", "FACTURA_FP", "VENCIMIENTOTPV", "VENCIMIENTO",
                            "MOVIMIENTOCARTERA"}) {
    EXPECT_EQ(Valor(std::string("SELECT COUNT(*) FROM ") + tabla), 0) << tabla;
  }
  // Deleting takes the 20 off again, so debit and balance return to the figures of the fixture.
  EXPECT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), 100);
  EXPECT_DOUBLE_EQ(Valor("SELECT SALDO FROM CLIENTE WHERE CLIENTE_=77"), 60);
}

TEST_F(FacturaTPVDbTest, TotalsFromTheLinesOrTheGroupedDocuments) {
  // The inputs come first and the expected results last, in the order percentage, discount, total,
  // base and VAT.
  struct Caso {
    std::vector<std::pair<double, double>> lineas;  // base, VAT
    double dtoCliente;
    std::vector<std::pair<double, double>> agrupados;  // base, discount amount
    double pordto, importedto, total, base, iva;
  };
  // In the second case the lines give 30 plus 6.30 VAT; 10 percent off leaves 27 and 5.67, in
  // total 32.67. The third rounds 10.006 to 10.01. In the fourth the grouped ticket supplies base
  // 40 and discount 10, and the percentage is that 10 against the lines' 50, so 20, not the
  // customer's. Without lines or documents the customer's 7 percent stays, with all amounts at
  // zero.
  const std::vector<Caso> casos = {
      {{}, 7, {}, 7, 0, 0, 0, 0},
      {{{10, 2.1}, {20, 4.2}}, 10, {}, 10, 3, 32.67, 27, 5.67},
      {{{10.006, 0}}, 0, {}, 0, 0, 10.01, 10.01, 0},
      {{{50, 0}}, 0, {{40, 10}}, 20, 10, 40, 40, 0},
      // Lines adding up to nothing give the grouped invoice no percentage.
      {{{5, 0}, {-5, 0}}, 0, {{40, 10}}, 0, 10, 40, 40, 0},
  };
  for (const Caso& c : casos) {
    TFacturaTPV f;
    f.Cliente->DTO = c.dtoCliente;
    f.BONIFICACION = 1;
    for (auto [base, iva] : c.lineas) {
      auto* l = new TLineaVenta();
      l->BASE = base;
      l->IMPORTEIVA = iva;
      l->IMPORTETOTAL = base;
      f.Lineas->Add(l);
    }
    // Owns the tickets, since the invoice keeps only plain pointers to them. They must exist until
    // the totals have been calculated.
    std::vector<std::unique_ptr<TTicket>> docs;
    for (auto [base, dto] : c.agrupados) {
      docs.push_back(std::make_unique<TTicket>());
      docs.back()->SUBTOTAL = base;
      docs.back()->IMPORTEDTO = dto;
      f.DocumentosAgrupados.push_back(docs.back().get());
    }
    f.CalcularTotales(nullptr);
    // In the last case the lines add up to 5 - 5 = 0, and dividing the discount by that would give
    // no finite percentage.
    EXPECT_TRUE(std::isfinite(f.PORDTO));
    EXPECT_NEAR(f.PORDTO, c.pordto, 1e-9);
    EXPECT_NEAR(f.IMPORTEDTO, c.importedto, 1e-9);
    EXPECT_NEAR(f.TOTAL, c.total, 1e-9);
    EXPECT_NEAR(f.SUBTOTAL, c.base, 1e-9);
    EXPECT_NEAR(f.CUANTIAIVA, c.iva, 1e-9);
    // The amount to pay is the total less the allowance of 1, without a floor at zero: the empty
    // invoice ends at -1.
    EXPECT_NEAR(f.APAGAR, c.total - 1, 1e-9);
  }
}

// A line moves its quantity times the article's factor, unless the article is counted in boxes;
// then only the quantity moves.
TEST_F(FacturaTPVDbTest, StockOfBoxesAndFactorsMovesAndComesBack) {
  for (const char* a : {"CAFE", "AGUA"}) {
    db.Exec(std::string("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('") + a + "', '" + a + "')");
    // The warehouse must be '1', the one Factura puts on the invoice, for the movement to find
    // this stock.
    db.Exec(std::string("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('") + a + "', '1', 100)");
  }
  auto f = Factura(8);
  Linea(*f, "CAFE", 3, 1)->Articulo->Factor = 2;
  TLineaVenta* agua = Linea(*f, "AGUA", 3, 1);
  agua->Articulo->Factor = 2;
  agua->Articulo->Magnitud->PorCajas = true;
  f->ActualizarStock(sql.get());
  f->ActualizarStock(sql.get());  // twice moves twice
  // CAFE moves 3 * 2 = 6 each time, so two calls take 100 to 88. AGUA goes by boxes and moves 3
  // each time, down to 94.
  EXPECT_DOUBLE_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_='CAFE'"), 88);
  EXPECT_DOUBLE_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_='AGUA'"), 94);
  // Undoing gives back a single movement, not both: 88 + 6 = 94 and 94 + 3 = 97. Callers must pair
  // each update with one undo.
  f->DeshacerStock(sql.get());
  EXPECT_DOUBLE_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_='CAFE'"), 94);
  EXPECT_DOUBLE_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_='AGUA'"), 97);
}

}  // namespace
}  // namespace qv::business::testing
