// A warehouse line's storage against the stand-in: the line row and the rows
// stored with it, the load, the links and the single-column updates.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/OfertaDto.h"
#include "business/customers/Cliente.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Texto.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PropuestaCompra.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

using qv::testing::RoundTripColumn;

// Gives the tests a database, an error recorder and three owner documents whose keys come back in
// the expected rows: (9, 1, 100) for the order, (10, 1, 300) for the sales delivery note and (9,
// 2, 200) for the purchase order. A test that changes a series, as the link tests do, changes
// these keys for its own run alone.
class LineaAlmacenGuardarTest : public ::testing::Test {
 protected:
  // scope_ is built from sink_, and members are initialised in the order of their declaration, so
  // sink_ has to stay declared ahead of scope_.
  LineaAlmacenGuardarTest() : sink_(std::make_shared<qv::RecordingErrorSink>()), scope_(sink_) {
    pedido.Serie->SetSerie(1);
    pedido.Numero = 100;
    albaran.Serie->SetSerie(1);
    albaran.Numero = 300;
    // Series 2 on the purchase side keeps its keys apart from the sales order's. Both documents
    // have TIPO_ 9, so a row written with the wrong owner shows in SERIE_ and NUMERO_.
    compra.Serie->SetSerie(2);
    compra.Numero = 200;
  }

  // A line of the order (or another owner), numbered.
  std::unique_ptr<TLineaAlmacen> Linea(int32_t numLin, TSalidaAlmacen* venta) {
    auto l = std::make_unique<TLineaAlmacen>();
    // The line borrows its owner: the pointer refers to a document of the fixture or of the test,
    // which has to outlive the line. Setting SalidaAlmacen is what puts the line on the sales
    // side.
    l->SalidaAlmacen = venta;
    l->NUM_LIN = numLin;
    return l;
  }
  // The purchase counterpart of Linea, with the fixture's purchase order as owner. It sets
  // EntradaAlmacen instead of SalidaAlmacen, which sends the line to the purchase tables.
  std::unique_ptr<TLineaAlmacen> LineaCompra(int32_t numLin) {
    auto l = std::make_unique<TLineaAlmacen>();
    l->EntradaAlmacen = &compra;
    l->NUM_LIN = numLin;
    return l;
  }

  // One value of a row, as text ("<NULL>" for NULL, "<no row>" without one).
  std::string Valor(const std::string& sql, const std::string& col) {
    // A new query per call, so a check does not disturb a query the test is still using. Just the
    // first row is read, so the SQL has to single out the row wanted.
    auto q = db.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    if (q->IsEmpty()) return "<no row>";
    q->First();
    const auto& f = q->FieldByName(col);
    return f.IsNull() ? "<NULL>" : f.AsString();
  }
  // Every column of the rows a query returns, as "NAME=value" texts, but
  // the moment of the last write.
  std::vector<std::string> Filas(const std::string& sql, bool todas) {
    // Columns appear in the order of the SELECT and each is followed by a space, the last one too.
    // Expected texts therefore end in a space, as in "SERVIDO=32767 PEDIDO=-32768 COMPRADO=2 ".
    auto q = db.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    std::vector<std::string> filas;
    for (q->First(); !q->Eof(); q->Next()) {
      std::string fila;
      for (int i = 0; i < q->FieldCount(); ++i) {
        const auto& f = q->Fields(i);
        // Save and Update stamp HORA with the current time, so a comparison of rows before and
        // after an update would fail on it. Passing todas as true keeps the column in.
        if (!todas && f.FieldName() == "HORA") continue;
        fila += f.FieldName() + "=" + (f.IsNull() ? "<NULL>" : f.AsString()) + " ";
      }
      filas.push_back(fila);
    }
    return filas;
  }
  // The overload without the flag gives the number of rows. The tests use it to show that a row
  // exists, is missing or was not duplicated.
  int Filas(const std::string& sql) {
    auto q = db.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    return q->RecordCount();
  }

  // Declared ahead of the documents and the sink, so it is destroyed after them.
  qv::testing::ErpTestDb db;
  // Records the errors reported while scope_ is in force. A count of 0 at the end of a test shows
  // that a failure reached the caller as an exception, or did not happen, and was not just
  // reported on the side.
  std::shared_ptr<qv::RecordingErrorSink> sink_;
  qv::ScopedErrorSink scope_;
  TPedidoCliente pedido;  // TIPO_ 9
  TAlbaranVenta albaran;  // TIPO_ 10
  TPedidoCompra compra;   // TIPO_ 9, purchase side
};

// The columns both tables share, with a distinct value for the insert and
// another for the update; the NULL rules where a column has one.
std::vector<RoundTripColumn> ColumnasComunes(TLineaAlmacen& l) {
  // Builds the setter for a plain double field from a pointer to that member. The setter keeps a
  // reference to the line, so the line has to outlive the column list; campo is copied because it
  // is a parameter that ends with the call.
  auto d = [](double TLineaAlmacen::*campo, TLineaAlmacen& linea) {
    return [campo, &linea](const Variant& v) { linea.*campo = v.ToDouble(); };
  };
  // The article belongs to the line, and several setters write through this reference. Replacing
  // the line's article after the list is built would leave them pointing at the old one.
  TArticulo& a = *l.Articulo;
  // An entry holds the column name, the value for the insert, the value for the update, the value
  // that must be stored as NULL, and the setter. An empty fourth value means the column has no
  // such rule. For TASA_ it is 0, for CODBARRAS and LSIMG the empty string.
  return {
      {"ARTICULO_", "ARTA", "ARTB", {}, [&a](const Variant& v) { a.Codigo = v.ToString(); }},
      {"MAGNITUD_", "U1", "U2", {}, [&a](const Variant& v) { a.Magnitud->Codigo = v.ToString(); }},
      {"SUBFAMILIA_", "SF1", "SF2", {}, [&a](const Variant& v) { a.SubFamilia->Codigo = v.ToString(); }},
      {"FAMILIA_", "FA1", "FA2", {}, [&a](const Variant& v) { a.Familia->Codigo = v.ToString(); }},
      {"PROVEEDOR_", "PRV1", "PRV2", {}, [&a](const Variant& v) { a.Proveedor->PROVEEDOR_ = v.ToString(); }},
      {"ALMACEN_", "AL1", "AL2", {}, [&l](const Variant& v) { l.Almacen->Codigo = v.ToString(); }},
      {"COMENTARIO", "comentario a", "comentario b", {}, [&l](const Variant& v) { l.COMENTARIO = v.ToString(); }},
      {"CONCEPTO", "Camiseta ñ", "Pantalón", {}, [&l](const Variant& v) { l.CONCEPTO = v.ToString(); }},
      {"CANTIDAD", 5.0, 6.0, {}, [&l](const Variant& v) { l.CANTIDAD = v.ToDouble(); }},
      // Above CANTIDAD, so that the update keeps the line's SERVIDO.
      {"CANT_SERVIDA", 7.0, 8.0, {}, d(&TLineaAlmacen::CANT_SERVIDA, l)},
      {"CANT_PEDIDA", 1.5, 2.5, {}, d(&TLineaAlmacen::CANT_PEDIDA, l)},
      {"PRECIO", 10.25, 11.25, {}, [&l](const Variant& v) { l.PRECIO = v.ToDouble(); }},
      {"DTO", 13.0, 14.0, {}, [&l](const Variant& v) { l.DTO = v.ToDouble(); }},
      {"IMPDTO", 0.5, 0.75, {}, [&l](const Variant& v) { l.IMPDTO = v.ToDouble(); }},
      {"IMPORTEDTO", 1.5, 1.75, {}, [&l](const Variant& v) { l.IMPORTEDTO = v.ToDouble(); }},
      {"DTO2", 2.1, 2.2, {}, d(&TLineaAlmacen::DTO2, l)},
      {"IMPDTO2", 2.3, 2.4, {}, d(&TLineaAlmacen::IMPDTO2, l)},
      {"DTO3", 3.1, 3.2, {}, d(&TLineaAlmacen::DTO3, l)},
      {"IMPDTO3", 3.3, 3.4, {}, d(&TLineaAlmacen::IMPDTO3, l)},
      {"DTO4", 4.1, 4.2, {}, d(&TLineaAlmacen::DTO4, l)},
      {"IMPDTO4", 4.3, 4.4, {}, d(&TLineaAlmacen::IMPDTO4, l)},
      {"PRECIOCOSTE", 4.5, 5.5, {}, [&a](const Variant& v) { a.PrecioCoste = v.ToDouble(); }},
      {"BASE", 100.0, 200.0, {}, [&l](const Variant& v) { l.BASE = v.ToDouble(); }},
      {"IVA", 21.0, 10.0, {}, [&l](const Variant& v) { l.IVA = v.ToDouble(); }},
      {"IMPORTEIVA", 21.5, 22.5, {}, [&l](const Variant& v) { l.IMPORTEIVA = v.ToDouble(); }},
      {"RECARGO", 5.2, 1.4, {}, [&l](const Variant& v) { l.RECARGO = v.ToDouble(); }},
      {"IMPORTERECARGO", 0.52, 0.14, {}, [&l](const Variant& v) { l.IMPORTERECARGO = v.ToDouble(); }},
      {"IMPORTETOTAL", 99.5, 199.5, {}, [&l](const Variant& v) { l.IMPORTETOTAL = v.ToDouble(); }},
      {"SERVIDO", 1, 2, {}, [&l](const Variant& v) { l.SERVIDO = v.ToInt(); }},
      {"PEDIDO", 2, 1, {}, [&l](const Variant& v) { l.PEDIDO = v.ToInt(); }},
      {"COMPRADO", 1, 2, {}, [&l](const Variant& v) { l.COMPRADO = v.ToInt(); }},
      {"PORRETENCION", 15.0, 7.0, {}, d(&TLineaAlmacen::PORRETENCION, l)},
      {"IMPRETENCION", 1.15, 1.07, {}, d(&TLineaAlmacen::IMPRETENCION, l)},
      {"IMPORTETASAS", 2.5, 3.5, {}, d(&TLineaAlmacen::IMPORTETASAS, l)},
      {"CODBARRAS", "8400001", "8400002", "", [&l](const Variant& v) { l.CODBARRAS = v.ToString(); }},
      {"CAJAS", 3.0, 4.0, {}, d(&TLineaAlmacen::CAJAS, l)},
      {"IVA_TASAS", 21.1, 10.1, {}, d(&TLineaAlmacen::IVA_TASAS, l)},
      {"IMPIVA_TASAS", 0.21, 0.31, {}, d(&TLineaAlmacen::IMPIVA_TASAS, l)},
      {"RECARGO_TASAS", 5.3, 1.5, {}, d(&TLineaAlmacen::RECARGO_TASAS, l)},
      {"IMPRECARGO_TASAS", 0.053, 0.015, {}, d(&TLineaAlmacen::IMPRECARGO_TASAS, l)},
      {"TASA_", 61, 62, 0,
       [&l](const Variant& v) {
         // Dropped first, so that 0 leaves the line without a tax object, the state that is stored
         // as NULL. With 61 or 62 a new object carries the code.
         l.Tasa.reset();
         if (v.ToInt() != 0) {
           l.Tasa = std::make_unique<TTasa>();
           l.Tasa->SetCodigo(v.ToInt());
         }
       }},
      {"DESCRIPCION_TASA", "Eco a", "Eco b", {}, [&l](const Variant& v) { l.descripcion_tasa = v.ToString(); }},
      {"PORCENTAJE_TASA", 1.1, 1.2, {}, d(&TLineaAlmacen::porcentaje_tasa, l)},
      {"IMPORTE_TASA", 0.11, 0.12, {}, d(&TLineaAlmacen::importe_tasa, l)},
      {"BULTOSLIN", 71, 72, {}, [&l](const Variant& v) { l.BULTOSLIN = v.ToInt(); }},
      {"LSIMG", "imagen A", "imagen B", "", [&l](const Variant& v) { l.LSIMG = v.ToString(); }},
  };
}

// Sends the shared columns and the sales-only ones through an insert and an update of the same
// row. The column list writes into the line, and the two callbacks store it, so a column swapped
// or forgotten in either statement shows up under its own name.
TEST_F(LineaAlmacenGuardarTest, SalesLineInsertAndUpdateWriteEveryColumn) {
  auto l = Linea(0, &pedido);
  auto columnas = ColumnasComunes(*l);
  TArticulo& a = *l->Articulo;
  TLineaAlmacen& r = *l;
  // The commission can be worked out from the shared list: BASE 100 with PORCOMI 3 gives 3 on the
  // insert, and BASE 200 with PORCOMI 5 gives 10 on the update. The 999 put into the field must
  // not reach the row.
  const std::vector<RoundTripColumn> propias = {
      {"IVA_", 1, 2, {}, [&a](const Variant& v) { a.Iva->Codigo = v.ToInt(); }},
      {"PORCOMI", 3.0, 5.0, {}, [&r](const Variant& v) { r.PORCOMI = v.ToDouble(); }},
      // BASE x PORCOMI / 100 at the moment of the write, whatever the field held.
      {"IMPCOMI", 3.0, 10.0, {}, [&r](const Variant&) { r.IMPCOMI = 999; }},
      {"ES_MANO_OBRA", "S", "S", "", [&r](const Variant& v) { r.es_mano_obra = v.ToString() == "S"; }},
      // Written only for a labour line.
      {"VENDEDOR_", "V1", "V2", "", [&r](const Variant& v) { r.vendedor_ = v.ToString(); }},
      {"OFERTA_", 31, 32, 0,
       [&r](const Variant& v) {
         // As with the tax, 0 stands for a line without an offer object, and that is stored as
         // NULL.
         r.Oferta.reset();
         if (v.ToInt() != 0) {
           r.Oferta = std::make_unique<TOfertaDto>();
           r.Oferta->SetCodigo(v.ToInt());
         }
       }},
      {"TFIDE_PUNTOS_CANJEADOS", 41, 42, {}, [&r](const Variant& v) { r.TFIDE_PUNTOS_CANJEADOS = v.ToInt(); }},
      {"FACTORV", 6.0, 12.0, {}, [&a](const Variant& v) { a.Factor = v.ToDouble(); }},
      {"TARIFA", "TAR1", "TAR2", {}, [&r](const Variant& v) { r.TARIFA = v.ToString(); }},
  };
  // Both lists go through one run, because the expected commission depends on BASE from the shared
  // list and PORCOMI from this one.
  columnas.insert(columnas.end(), propias.begin(), propias.end());
  auto sql = db.NewSQL();
  // The key has to match what the line is stored under: the order's TIPO_, series and number, and
  // the line number given to Linea above.
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "LINEASALIDA",
                                    {{"TIPO_", 9}, {"SERIE_", 1}, {"NUMERO_", 100}, {"NUM_LIN", 0}});
  // Taken before the first write, as the lower bound for the HORA check at the end.
  const qv::TDateTime antes = qv::Now();
  trip.Run(
      columnas, [&] { EXPECT_EQ(l->Save(sql.get()), 1); },
      [&] { EXPECT_EQ(l->Update(sql.get()), 1); });
  EXPECT_EQ(l->IMPCOMI, 10.0);  // the line holds what was written
  // HORA is the moment of the write, not the line's HORA field.
  auto q = db.NewQuery();
  q->SQL().Add("SELECT HORA FROM LINEASALIDA");
  q->Open();
  q->First();
  // A TDateTime counts in days, so 1.0 / 86400 is one second of slack, given on both sides of the
  // interval.
  EXPECT_GE(q->FieldByName("HORA").AsDateTime(), antes - 1.0 / 86400);
  EXPECT_LE(q->FieldByName("HORA").AsDateTime(), qv::Now() + 1.0 / 86400);
  EXPECT_EQ(sink_->Count(), 0u);
}

// The same round trip on the purchase side: the shared columns, plus the VAT type and the factor,
// which a purchase row takes from the article's purchase fields.
TEST_F(LineaAlmacenGuardarTest, PurchaseLineInsertAndUpdateWriteEveryColumn) {
  auto l = LineaCompra(3);
  auto columnas = ColumnasComunes(*l);
  TArticulo& a = *l->Articulo;
  a.Iva->Codigo = 77;  // the sales VAT type is not the purchase row's
  // A decoy like the VAT type above. FACTORC is expected to be 24 and then 48, so a 99 in the row
  // would mean that the sales factor had been written.
  a.Factor = 99;
  columnas.push_back({"IVA_", 4, 5, {}, [&a](const Variant& v) { a.IvaCompra->Codigo = v.ToInt(); }});
  columnas.push_back({"FACTORC", 24.0, 48.0, {}, [&a](const Variant& v) { a.FactorCompra = v.ToDouble(); }});
  auto sql = db.NewSQL();
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "LINEAENTRADA",
                                    {{"TIPO_", 9}, {"SERIE_", 2}, {"NUMERO_", 200}, {"NUM_LIN", 3}});
  trip.Run(
      columnas, [&] { EXPECT_EQ(l->Save(sql.get()), 1); },
      [&] { EXPECT_EQ(l->Update(sql.get()), 1); });
  // A purchase line must leave the sales table and the e-invoice table empty, both after its
  // insert and after its update.
  EXPECT_EQ(Filas("SELECT * FROM LINEASALIDA"), 0);
  EXPECT_EQ(Filas("SELECT * FROM FACE_AMP_LIN_FAC"), 0);
}

// Every field the storage writes and the load reads, compared between the
// stored line and a fresh line loaded from its row.
void ExpectMismaLinea(const TLineaAlmacen& e, const TLineaAlmacen& r, const std::string& caso) {
  // Pairs a field's name with a pointer to the member, so that one loop compares the whole table
  // and a failure still names the field. A new double field needs one more entry in the list
  // below.
  struct D {
    const char* n;
    double TLineaAlmacen::*c;
  };
  for (const D& d : std::initializer_list<D>{
           {"CANT_SERVIDA", &TLineaAlmacen::CANT_SERVIDA}, {"CANT_PEDIDA", &TLineaAlmacen::CANT_PEDIDA},
           {"DTO2", &TLineaAlmacen::DTO2}, {"IMPDTO2", &TLineaAlmacen::IMPDTO2}, {"DTO3", &TLineaAlmacen::DTO3},
           {"IMPDTO3", &TLineaAlmacen::IMPDTO3}, {"DTO4", &TLineaAlmacen::DTO4},
           {"IMPDTO4", &TLineaAlmacen::IMPDTO4}, {"PORRETENCION", &TLineaAlmacen::PORRETENCION},
           {"IMPRETENCION", &TLineaAlmacen::IMPRETENCION}, {"CAJAS", &TLineaAlmacen::CAJAS},
           {"IMPORTETASAS", &TLineaAlmacen::IMPORTETASAS}, {"IVA_TASAS", &TLineaAlmacen::IVA_TASAS},
           {"IMPIVA_TASAS", &TLineaAlmacen::IMPIVA_TASAS}, {"RECARGO_TASAS", &TLineaAlmacen::RECARGO_TASAS},
           {"IMPRECARGO_TASAS", &TLineaAlmacen::IMPRECARGO_TASAS},
           {"porcentaje_tasa", &TLineaAlmacen::porcentaje_tasa}, {"importe_tasa", &TLineaAlmacen::importe_tasa},
           {"num_lin_pedido", &TLineaAlmacen::num_lin_pedido},
           {"FECHA_CONTRATO_EMI", &TLineaAlmacen::FECHA_CONTRATO_EMI},
           {"FECHA_OPE_EMI", &TLineaAlmacen::FECHA_OPE_EMI},
           {"FECHA_CONTRATO_REC", &TLineaAlmacen::FECHA_CONTRATO_REC},
           {"FECHA_OPE_REC", &TLineaAlmacen::FECHA_OPE_REC},
           {"FECHA_EXPEDIENTE", &TLineaAlmacen::FECHA_EXPEDIENTE}}) {
    // Compares with the few units of rounding that EXPECT_DOUBLE_EQ allows, since the amounts go
    // through a database column and back. The dates are compared here too, as they are held as
    // doubles.
    EXPECT_DOUBLE_EQ(r.*(d.c), e.*(d.c)) << caso << ": " << d.n;
  }
  // These fields are declared in the base TLineaVenta, so their member pointers have that type;
  // they can be applied to a TLineaAlmacen because it derives from that class.
  struct B {
    const char* n;
    double TLineaVenta::*c;
  };
  for (const B& b : std::initializer_list<B>{
           {"CANTIDAD", &TLineaVenta::CANTIDAD}, {"PRECIO", &TLineaVenta::PRECIO}, {"BASE", &TLineaVenta::BASE},
           {"IMPORTETOTAL", &TLineaVenta::IMPORTETOTAL}, {"DTO", &TLineaVenta::DTO},
           {"IMPDTO", &TLineaVenta::IMPDTO}, {"IMPORTEDTO", &TLineaVenta::IMPORTEDTO},
           {"IVA", &TLineaVenta::IVA}, {"IMPORTEIVA", &TLineaVenta::IMPORTEIVA},
           {"RECARGO", &TLineaVenta::RECARGO}, {"IMPORTERECARGO", &TLineaVenta::IMPORTERECARGO},
           {"PORCOMI", &TLineaVenta::PORCOMI}, {"IMPCOMI", &TLineaVenta::IMPCOMI}}) {
    EXPECT_DOUBLE_EQ(r.*(b.c), e.*(b.c)) << caso << ": " << b.n;
  }
  // The same scheme for the text fields, which are compared exactly. LSIMG is among them, so the
  // bytes of a picture have to come back unchanged.
  struct T {
    const char* n;
    std::string TLineaAlmacen::*c;
  };
  for (const T& t : std::initializer_list<T>{
           {"CODBARRAS", &TLineaAlmacen::CODBARRAS}, {"vendedor_", &TLineaAlmacen::vendedor_},
           {"descripcion_tasa", &TLineaAlmacen::descripcion_tasa}, {"LSIMG", &TLineaAlmacen::LSIMG},
           {"TARIFA", &TLineaAlmacen::TARIFA}, {"REF_CONTRATO_EMI", &TLineaAlmacen::REF_CONTRATO_EMI},
           {"REF_OPE_EMI", &TLineaAlmacen::REF_OPE_EMI}, {"REF_CONTRATO_REC", &TLineaAlmacen::REF_CONTRATO_REC},
           {"REF_OPE_REC", &TLineaAlmacen::REF_OPE_REC}, {"REF_EXPEDIENTE", &TLineaAlmacen::REF_EXPEDIENTE},
           {"INFO_ADICIONAL", &TLineaAlmacen::INFO_ADICIONAL}}) {
    EXPECT_EQ(r.*(t.c), e.*(t.c)) << caso << ": " << t.n;
  }
  EXPECT_EQ(r.CONCEPTO, e.CONCEPTO) << caso;
  EXPECT_EQ(r.COMENTARIO, e.COMENTARIO) << caso;
  EXPECT_EQ(r.NUM_LIN, e.NUM_LIN) << caso;
  EXPECT_EQ(r.BULTOSLIN, e.BULTOSLIN) << caso;
  EXPECT_EQ(r.TFIDE_PUNTOS_CANJEADOS, e.TFIDE_PUNTOS_CANJEADOS) << caso;
  EXPECT_EQ(r.SERVIDO, e.SERVIDO) << caso;
  EXPECT_EQ(r.PEDIDO, e.PEDIDO) << caso;
  EXPECT_EQ(r.COMPRADO, e.COMPRADO) << caso;
  EXPECT_EQ(r.es_mano_obra, e.es_mano_obra) << caso;
  EXPECT_EQ(r.indicar_sernum_alb, e.indicar_sernum_alb) << caso;
  EXPECT_EQ(r.indicar_num_alb, e.indicar_num_alb) << caso;
  EXPECT_EQ(r.indicar_ref_alb, e.indicar_ref_alb) << caso;
  // The article's data is compared through the copies kept in the line's row, such as its code,
  // unit, families, supplier and cost price.
  const TArticulo& ea = *e.Articulo;
  const TArticulo& ra = *r.Articulo;
  EXPECT_EQ(ra.Codigo, ea.Codigo) << caso;
  EXPECT_EQ(ra.Magnitud->Codigo, ea.Magnitud->Codigo) << caso;
  EXPECT_EQ(ra.Iva->Codigo, ea.Iva->Codigo) << caso;
  EXPECT_EQ(ra.SubFamilia->Codigo, ea.SubFamilia->Codigo) << caso;
  EXPECT_EQ(ra.Familia->Codigo, ea.Familia->Codigo) << caso;
  EXPECT_EQ(ra.Proveedor->PROVEEDOR_, ea.Proveedor->PROVEEDOR_) << caso;
  EXPECT_DOUBLE_EQ(ra.PrecioCoste, ea.PrecioCoste) << caso;
  EXPECT_EQ(r.Almacen->Codigo, e.Almacen->Codigo) << caso;
  // Presence is compared first and the code just when both lines have a tax, so a missing object
  // is reported as a failure instead of being dereferenced.
  EXPECT_EQ(r.Tasa != nullptr, e.Tasa != nullptr) << caso;
  if (r.Tasa && e.Tasa) {
    EXPECT_EQ(r.Tasa->Codigo, e.Tasa->Codigo) << caso;
  }
  // The offer follows the same pattern, with its kind compared as well.
  EXPECT_EQ(r.Oferta != nullptr, e.Oferta != nullptr) << caso;
  if (r.Oferta && e.Oferta) {
    EXPECT_EQ(r.Oferta->Codigo, e.Oferta->Codigo) << caso;
    EXPECT_EQ(r.Oferta->Tipo, e.Oferta->Tipo) << caso;
  }
  // ASSERT leaves this function when the counts differ, so the loop below cannot index past the
  // end of the shorter list. The calling test goes on after it.
  ASSERT_EQ(r.Textos->Lista.Count(), e.Textos->Lista.Count()) << caso;
  for (int i = 0; i < e.Textos->Lista.Count(); ++i) {
    EXPECT_EQ(r.Textos->Lista[i]->TEXTO, e.Textos->Lista[i]->TEXTO) << caso;
    // A loaded text has to point at the set of the line it was loaded into. Pointing at the stored
    // line's set would pass a comparison of contents alone.
    EXPECT_EQ(r.Textos->Lista[i]->Conjunto, r.Textos.get()) << caso;
  }
  // Variants are compared by the code of the selected one, not value by value.
  EXPECT_EQ(ra.Desgloses->GetCodigoSeleccionado(), ea.Desgloses->GetCodigoSeleccionado()) << caso;
}

// Builds a text the way CargarTextosLinea does: it fills TEXTO, points Conjunto at the line's own
// set and hands the raw pointer to the list. The order of the calls becomes the LIN order in the
// table.
void AnadirTexto(TLineaAlmacen& l, const std::string& texto) {
  auto* t = new TTexto();
  t->TEXTO = texto;
  t->Conjunto = l.Textos.get();
  l.Textos->Lista.Add(t);
}

// The article CAM with the properties COLOR and TALLA and two variants.
void CrearCamiseta(qv::testing::ErpTestDb& db) {
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM', 'Camiseta')");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
  db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'COLOR')");
  db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'TALLA')");
  // The description differs from the code, "ROJO claro" against "ROJO", so the two cannot be
  // mistaken for each other when a value is read back.
  for (const char* v : {"ROJO", "AZUL"}) {
    db.Exec(std::string("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('COLOR', '") + v +
            "', '" + v + " claro')");
  }
  for (const char* v : {"M", "L"}) {
    db.Exec(std::string("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('TALLA', '") + v +
            "', 'Talla " + v + "')");
  }
  // An entry gives the variant's code, its colour and its size. It produces one DESGLOSE row and
  // two DESG_PROP_VAL rows, so the article ends with two variants and four values.
  const char* variantes[][3] = {{"1", "ROJO", "M"}, {"2", "AZUL", "L"}};
  for (const auto& d : variantes) {
    db.Exec(std::string("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (") + d[0] + ", 'CAM', 2)");
    db.Exec(std::string("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', '") +
            d[1] + "', " + d[0] + ", 'CAM')");
    db.Exec(std::string("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', '") +
            d[2] + "', " + d[0] + ", 'CAM')");
  }
}

// Takes lines of different make-up through the whole cycle: save, load into a fresh line, compare
// the fields, then update the loaded line and compare the raw rows. The last step catches a column
// that the update writes but the load leaves out, because its value would change in the table.
TEST_F(LineaAlmacenGuardarTest, LinesOfEveryKindReloadFieldByField) {
  CrearCamiseta(db);
  // The "offer and states" case refers to offer 5. Without a row in OFERTA the load would leave
  // the line with no offer, and the comparison would fail.
  db.Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (5, 1)");
  // Describes one kind of line: a label for failures, the row count the load must return, and a
  // function that fills the line. The function gets a query because the variant case reads the
  // article's properties from the database.
  struct Caso {
    const char* nombre;
    int filas;  // one per property value of the line's variant, at least 1
    std::function<void(TLineaAlmacen&, TIBQuery*)> preparar;
  };
  const std::vector<Caso> casos = {
      {"plain", 1,
       [](TLineaAlmacen& l, TIBQuery*) {
         l.Articulo->Codigo = "ART1";
         l.CONCEPTO = "Balón";
         l.CANTIDAD = 3;
         // 3 units at 12.5 make the 37.5 of BASE and IMPORTETOTAL.
         l.PRECIO = 12.5;
         l.BASE = 37.5;
         l.IMPORTETOTAL = 37.5;
         l.Almacen->Codigo = "A01";
         l.COMENTARIO = "Entregar por la tarde";
       }},
      {"discounted", 1,
       [](TLineaAlmacen& l, TIBQuery*) {
         l.Articulo->Codigo = "ART2";
         l.CANTIDAD = 10;
         l.PRECIO = 10;
         l.DTO = 10;
         l.DTO2 = 10;
         l.DTO4 = 50;
         // The discounts apply one after the other on 10 x 10 = 100. 10% takes 10 and leaves 90,
         // 10% of that takes 9 and leaves 81, and 50% takes 40.5 and leaves 40.5. The sum taken is
         // 59.5, and 15% retention on the base of 40.5 is 6.075.
         l.IMPDTO = 10;
         l.IMPDTO2 = 9;
         l.IMPDTO4 = 40.5;
         l.IMPORTEDTO = 59.5;
         l.BASE = 40.5;
         l.PORRETENCION = 15;
         l.IMPRETENCION = 6.075;
         l.PORCOMI = 4;
       }},
      {"box-sold", 1,
       [](TLineaAlmacen& l, TIBQuery*) {
         l.Articulo->Codigo = "CAJA";
         l.Articulo->Magnitud->Codigo = "CJ";
         l.Articulo->Magnitud->PorCajas = true;
         l.Articulo->Factor = 12;
         l.CANTIDAD = 2;
         l.CAJAS = 2;
         l.BULTOSLIN = 2;
       }},
      {"variant with properties", 2,
       [](TLineaAlmacen& l, TIBQuery* q) {
         l.Articulo->Codigo = "CAM";
         // The properties are loaded before the variants, and the selection comes last because it
         // needs the variants in the list. Code 2 is the blue one in size L.
         l.Articulo->CargarPropiedades(q);
         l.Articulo->Desgloses->Cargar(q, true);
         l.Articulo->Desgloses->Seleccionar(2);
         l.CONCEPTO = "Camiseta azul L";
       }},
      {"texts, picture and extra tax", 1,
       [](TLineaAlmacen& l, TIBQuery*) {
         l.Articulo->Codigo = "ECO";
         AnadirTexto(l, "primer texto");
         AnadirTexto(l, "segundo texto");
         // An empty text still counts as one: the reloaded line must have three texts, not two.
         AnadirTexto(l, "");
         // The length of 10 is given because the data contains a zero byte. Built from the bare
         // literal, the string would end there, and the test would not show that a picture with
         // zero bytes survives storage.
         l.LSIMG = std::string("\x89PNG\r\n\x1a\n\0\x01", 10);
         l.Tasa = std::make_unique<TTasa>();
         l.Tasa->SetCodigo(3);
         l.descripcion_tasa = "Ecotasa";
         l.porcentaje_tasa = 2;
         l.IMPORTETASAS = 0.4;
         l.IVA_TASAS = 21;
       }},
      {"references and labour", 1,
       [](TLineaAlmacen& l, TIBQuery*) {
         l.Articulo->Codigo = "MO";
         l.es_mano_obra = true;
         // The row keeps this code because the line is marked as labour; the update does not write
         // it for other lines.
         l.vendedor_ = "V07";
         l.CODBARRAS = "8412345678905";
         l.TARIFA = "MAYOR";
         l.TFIDE_PUNTOS_CANJEADOS = 30;
         l.REF_CONTRATO_EMI = "C-1";
         l.FECHA_CONTRATO_EMI = qv::EncodeDate(2026, 3, 1);
         l.REF_OPE_EMI = "O-1";
         l.REF_CONTRATO_REC = "C-2";
         // Some dates are set and others left at 0, FECHA_OPE_EMI among them, so the reload is
         // checked for present and absent dates in one row.
         l.FECHA_OPE_REC = qv::EncodeDate(2026, 4, 2);
         l.REF_OPE_REC = "O-2";
         l.REF_EXPEDIENTE = "EXP";
         l.FECHA_EXPEDIENTE = qv::EncodeDate(2026, 5, 3);
         l.INFO_ADICIONAL = "info";
         l.num_lin_pedido = 4;
         // indicar_num_alb stays false while the other two flags are set, so a load that mixed up
         // the flags would be noticed.
         l.indicar_sernum_alb = true;
         l.indicar_ref_alb = true;
       }},
      {"offer and states", 1,
       [](TLineaAlmacen& l, TIBQuery*) {
         l.Articulo->Codigo = "OF";
         l.Oferta = std::make_unique<TOfertaDto>();
         l.Oferta->SetCodigo(5);
         l.CANTIDAD = 3;
         l.CANT_SERVIDA = 1;
         l.CANT_PEDIDA = 2;
         // 1 of 3 units served is a partial delivery, and 2 is the state the update derives for
         // that. With another state here the update of the reloaded line would change the row.
         l.SERVIDO = 2;
         l.PEDIDO = 1;
         l.COMPRADO = 2;
       }},
  };
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  int32_t numLin = 0;
  for (const auto& c : casos) {
    auto l = Linea(numLin++, &pedido);
    c.preparar(*l, q.get());
    // The write stores BASE x PORCOMI / 100, so the line should hold its commission before it is
    // compared. For the discounted case that is 40.5 x 4 / 100 = 1.62.
    l->CalcularComision();
    ASSERT_EQ(l->Save(sql.get()), 1) << c.nombre;
    auto r = Linea(l->NUM_LIN, &pedido);
    r->NUM_LIN = l->NUM_LIN;
    ASSERT_EQ(r->Consulta(q.get(), false), c.filas) << c.nombre;
    ExpectMismaLinea(*l, *r, c.nombre);
    ASSERT_TRUE(r->Existe(q.get())) << c.nombre;

    // Updated as loaded, every row of the line holds what it held.
    const std::string clave = " WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = 100 AND NUM_LIN = " +
                              std::to_string(l->NUM_LIN) + " ORDER BY 1, 2, 3, 4, 5";
    // Rows of the four tables a sales line writes here, taken before the update. They are read
    // without HORA, and the filter sorts by the first five columns by position, so the same text
    // fits tables with different column names.
    std::vector<std::string> antes;
    for (const char* t : {"LINEASALIDA", "VAL_PROP_LIN_SAL", "TEXTOS_SALIDA", "FACE_AMP_LIN_FAC"}) {
      for (const auto& f : Filas(std::string("SELECT * FROM ") + t + clave, false)) antes.push_back(f);
    }
    // r has been loaded and not touched since, so whatever this update changes in the rows is data
    // that the load missed or altered.
    ASSERT_EQ(r->Update(sql.get()), 1) << c.nombre;
    std::vector<std::string> despues;
    for (const char* t : {"LINEASALIDA", "VAL_PROP_LIN_SAL", "TEXTOS_SALIDA", "FACE_AMP_LIN_FAC"}) {
      for (const auto& f : Filas(std::string("SELECT * FROM ") + t + clave, false)) despues.push_back(f);
    }
    // Compares row by row and in order, so a lost row, an extra row or a changed column fails the
    // case.
    EXPECT_EQ(despues, antes) << c.nombre;
  }
  // The variant's values came back into the article's own variant.
  auto r = Linea(3, &pedido);
  ASSERT_EQ(r->Consulta(q.get(), false), 2);  // one row per property value
  // The load brings in both variants of the article, not just the one the line uses, and then
  // marks the line's own as selected.
  ASSERT_EQ(r->Articulo->Desgloses->NumDesgloses(), 2);
  EXPECT_EQ(r->Articulo->Desgloses->GetPrimerSeleccionado()->Codigo, 2);
  // A key with no row loads nothing but the (empty) texts.
  auto nada = Linea(50, &pedido);
  EXPECT_EQ(nada->Consulta(q.get(), true), 0);
  // 1 is the quantity the unsaved line already had. A load that finds no row must leave it alone
  // and not overwrite it with 0.
  EXPECT_EQ(nada->CANTIDAD, 1);
  EXPECT_FALSE(nada->Existe(q.get()));
}

// Follows the selected variant through its tables: inserted when it is marked as new, left out of
// DESGLOSE for a paired line, stored under code 0 when a property has variable values, and removed
// by an update once nothing is selected.
TEST_F(LineaAlmacenGuardarTest, VariantValuesAreStoredPerPropertyAndAMissingVariantIsInserted) {
  CrearCamiseta(db);
  auto sql = db.NewSQL();
  auto q = db.NewQuery();

  // A new variant that DESGLOSE lacks is stored first.
  auto l = Linea(0, &pedido);
  l->Articulo->Codigo = "CAM";
  l->Articulo->CargarPropiedades(q.get());
  l->Articulo->Desgloses->Cargar(q.get(), true);
  auto* nuevo = new TDesglose();
  // CrearCamiseta has already stored codes 1 and 2, so 3 is free.
  nuevo->Codigo = 3;
  // One value per property, pointing back at its variant through Desglose. A description is given
  // as well, because it has a column of its own in the line's rows.
  for (int i = 0; i < 2; ++i) {
    auto* v = new TValorPropiedad();
    v->Propiedad = new TPropiedad();
    v->Propiedad->Codigo = i == 0 ? "COLOR" : "TALLA";
    v->Valor = i == 0 ? "ROJO" : "L";
    v->Descripcion = i == 0 ? "Rojo claro" : "Talla L";
    v->Desglose = nuevo;
    nuevo->Valores.Add(v);
  }
  l->Articulo->Desgloses->Anadir(nuevo);
  l->Articulo->Desgloses->Seleccionar(3);
  // Marks the variant as missing from DESGLOSE. Save has to insert it and set the mark back to 0,
  // otherwise a later save would try to insert it again.
  nuevo->SetNuevo(1);
  ASSERT_EQ(l->Save(sql.get()), 1);
  EXPECT_EQ(Filas("SELECT * FROM DESGLOSE WHERE ARTICULO_='CAM' AND DESGLOSE_=3"), 1);
  EXPECT_EQ(nuevo->Nuevo, 0);
  // The variant has two values, so the line gets two rows, both with the new code 3.
  EXPECT_EQ(Filas("SELECT * FROM VAL_PROP_LIN_SAL WHERE NUM_LIN=0 AND DESGLOSE_=3 AND ARTICULO_='CAM'"), 2);
  // VALOR_LIN holds the description of the value, "Talla L", and not its code "L".
  EXPECT_EQ(Valor("SELECT VALOR_LIN FROM VAL_PROP_LIN_SAL WHERE NUM_LIN=0 AND PROPIEDAD_='TALLA'", "VALOR_LIN"),
            "Talla L");

  // A paired line takes its variant as stored and never inserts it.
  TLineaAlmacen origen;
  // origen is declared before p, so it is still there when p, which points to it, is destroyed.
  auto p = Linea(1, &pedido);
  p->Articulo->Codigo = "CAM";
  auto* otro = new TDesglose();
  otro->Codigo = 4;
  p->Articulo->Desgloses->Anadir(otro);
  otro->Seleccionado = true;
  // Marked as new just like variant 3 above. The one thing that matters for the different outcome
  // is LineaVinculada: no DESGLOSE row is written, but the mark is still cleared.
  otro->SetNuevo(1);
  p->LineaVinculada = &origen;
  ASSERT_EQ(p->Save(sql.get()), 1);
  EXPECT_EQ(Filas("SELECT * FROM DESGLOSE WHERE ARTICULO_='CAM' AND DESGLOSE_=4"), 0);
  EXPECT_EQ(otro->Nuevo, 0);

  // A value of a property with variable values writes DESGLOSE_ 0 in every row.
  auto v = Linea(2, &pedido);
  v->Articulo->Codigo = "CAM";
  v->Articulo->CargarPropiedades(q.get());
  v->Articulo->Desgloses->Cargar(q.get(), true);
  v->Articulo->Desgloses->Seleccionar(1);
  // One of the two values is enough. The row of the other property gets DESGLOSE_ 0 as well,
  // although variant 1 is selected.
  v->Articulo->Desgloses->GetPrimerSeleccionado()->GetValorPropiedad(1)->Propiedad->ValoresVariables = true;
  ASSERT_EQ(v->Save(sql.get()), 1);
  EXPECT_EQ(Filas("SELECT * FROM VAL_PROP_LIN_SAL WHERE NUM_LIN=2 AND DESGLOSE_=0"), 2);

  // The update rewrites the values; without a variant it leaves none.
  v->Articulo->Desgloses->GetPrimerSeleccionado()->Seleccionado = false;
  ASSERT_EQ(v->Update(sql.get()), 1);
  EXPECT_EQ(Filas("SELECT * FROM VAL_PROP_LIN_SAL WHERE NUM_LIN=2"), 0);
  EXPECT_EQ(Filas("SELECT * FROM VAL_PROP_LIN_SAL WHERE NUM_LIN=0"), 2);
}

// A line gets an Intrastat row when its party belongs to the community and its article has a code.
// The first group of cases checks that condition and the source of the values; the second plants
// an old row by hand and checks which operation removes it.
TEST_F(LineaAlmacenGuardarTest, IntrastatRowFollowsTheCommunityPartyAndTheArticleCode) {
  // cee is the party's community flag, 'S' or 'N', and a cn8 of 0 stands for an article without a
  // code. conFila says whether the row has to exist after the save and still after the update.
  struct Caso {
    const char* nombre;
    bool venta;
    char cee;
    int32_t cn8;
    bool conFila;
  };
  const std::vector<Caso> casos = {
      {"sales, community, coded", true, 'S', 61091000, true},
      {"sales, not community", true, 'N', 61091000, false},
      {"sales, no code", true, 'S', 0, false},
      {"purchase, community, coded", false, 'S', 62034200, true},
      {"purchase, community, no code", false, 'S', 0, false},
      {"purchase, not community", false, 'N', 62034200, false},
  };
  // Customer and supplier get different terms, "EXW" and 11 against "FOB" and 21, so the stored
  // values show which party they were taken from.
  pedido.Cliente->INTST_CONDICIONES_ = "EXW";
  pedido.Cliente->INTST_NATURALEZA_ = 11;
  pedido.Cliente->INTST_TRANSPORTE_ = 3;
  pedido.Cliente->INTST_PUERTO_ = 4;
  pedido.Cliente->INTST_REG_ = 5;
  compra.Proveedor->INTST_CONDICIONES_ = "FOB";
  compra.Proveedor->INTST_NATURALEZA_ = 21;
  auto sql = db.NewSQL();
  const std::string fila = "SELECT * FROM INTST_DECLARACION";
  for (const auto& c : casos) {
    // The cases reuse line number 0 under the same documents, so the rows of the previous case
    // have to go first.
    db.Exec("DELETE FROM INTST_DECLARACION");
    db.Exec("DELETE FROM LINEASALIDA");
    db.Exec("DELETE FROM LINEAENTRADA");
    // Both parties get the flag, so a case does not have to say which one its line depends on.
    pedido.Cliente->CEE = c.cee;
    compra.Proveedor->CEE = c.cee;
    auto l = c.venta ? Linea(0, &pedido) : LineaCompra(0);
    l->Articulo->IntstCn8 = c.cn8;
    ASSERT_EQ(l->Save(sql.get()), 1) << c.nombre;
    ASSERT_EQ(Filas(fila), c.conFila ? 1 : 0) << c.nombre;
    if (c.conFila) {
      // ES holds 'S' for a sales line and 'E' for a purchase line. TIPO_ is 9 for both, so without
      // ES the side could not be told from the document type.
      EXPECT_EQ(Valor(fila, "ES"), c.venta ? "S" : "E") << c.nombre;
      EXPECT_EQ(Valor(fila, "TIPO_"), "9") << c.nombre;
      EXPECT_EQ(Valor(fila, "NUMERO_"), c.venta ? "100" : "200") << c.nombre;
      EXPECT_EQ(Valor(fila, "CN8_"), std::to_string(c.cn8)) << c.nombre;
      EXPECT_EQ(Valor(fila, "CONDICIONES_"), c.venta ? "EXW" : "FOB") << c.nombre;
      EXPECT_EQ(Valor(fila, "NATURALEZA_"), c.venta ? "11" : "21") << c.nombre;
      // The test gives this value to the customer alone, so there is nothing to compare on the
      // purchase side.
      if (c.venta) {
        EXPECT_EQ(Valor(fila, "REG_"), "5") << c.nombre;
      }
    }
    ASSERT_EQ(l->Update(sql.get()), 1) << c.nombre;
    // Still one row and not two: the update replaces the row that the save wrote.
    EXPECT_EQ(Filas(fila), c.conFila ? 1 : 0) << c.nombre;
  }

  // What Save deletes first: on the purchase side the row of a community
  // supplier's line; on the sales side nothing (Update does).
  struct Viejo {
    const char* nombre;
    bool venta;
    char cee;
    int trasSave;
    int trasUpdate;
  };
  // The articles here get no code, so no new row is inserted and the counts show the deletions
  // alone. Save removes the planted row in the first case and leaves it in the other two; Update
  // has removed it in all three.
  for (const Viejo& v : std::vector<Viejo>{{"purchase, community", false, 'S', 0, 0},
                                            {"purchase, not community", false, 'N', 1, 0},
                                            {"sales, not community", true, 'N', 1, 0}}) {
    db.Exec("DELETE FROM INTST_DECLARACION");
    db.Exec("DELETE FROM LINEASALIDA");
    db.Exec("DELETE FROM LINEAENTRADA");
    // The planted key has to equal the key of the line built below, (9, 1, 100, 0) in sales or (9,
    // 2, 200, 0) in purchases, or no delete would find it.
    db.Exec(std::string("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES ('") +
            (v.venta ? "S', 9, 1, 100, 0)" : "E', 9, 2, 200, 0)"));
    pedido.Cliente->CEE = v.cee;
    compra.Proveedor->CEE = v.cee;
    auto l = v.venta ? Linea(0, &pedido) : LineaCompra(0);
    ASSERT_EQ(l->Save(sql.get()), 1) << v.nombre;
    EXPECT_EQ(Filas(fila), v.trasSave) << v.nombre;
    ASSERT_EQ(l->Update(sql.get()), 1) << v.nombre;
    EXPECT_EQ(Filas(fila), v.trasUpdate) << v.nombre;
  }
}

// Sends the columns of the e-invoice row through insert and update, with the value that has to be
// stored as NULL for each kind of field: the empty text, the date 0, the number 0 and the cleared
// flag.
TEST_F(LineaAlmacenGuardarTest, EInvoiceRowWritesEveryColumnWithItsNullRules) {
  auto l = Linea(0, &pedido);
  TLineaAlmacen& r = *l;
  // The three helpers make setters for text, date and flag fields. The member pointer is captured
  // by value, since it is a parameter that ends with the call, and the line by reference, so that
  // the setter changes the real line.
  auto texto = [&r](std::string TLineaAlmacen::*c) { return [&r, c](const Variant& v) { r.*c = v.ToString(); }; };
  auto fecha = [&r](qv::TDateTime TLineaAlmacen::*c) { return [&r, c](const Variant& v) { r.*c = v.ToDouble(); }; };
  // "S" sets the flag and anything else clears it. The flag columns have "S" for both insert and
  // update, because a cleared flag is stored as NULL and leaves no second value to try.
  auto marca = [&r](bool TLineaAlmacen::*c) { return [&r, c](const Variant& v) { r.*c = v.ToString() == "S"; }; };
  // Each date column gets its own days in January, so two date columns exchanged in a statement
  // would be noticed.
  auto dia = [](int d) { return Variant::FromDateTime(qv::EncodeDate(2026, 1, d)); };
  // Day 0 is how a line holds "no date", and the column has to be NULL then.
  const Variant sinFecha = Variant::FromDateTime(0);
  const std::vector<RoundTripColumn> columnas = {
      {"REF_CONTRATO_EMI", "CE-a", "CE-b", "", texto(&TLineaAlmacen::REF_CONTRATO_EMI)},
      {"FECHA_CONTRATO_EMI", dia(1), dia(2), sinFecha, fecha(&TLineaAlmacen::FECHA_CONTRATO_EMI)},
      {"REF_OPE_EMI", "OE-a", "OE-b", "", texto(&TLineaAlmacen::REF_OPE_EMI)},
      {"FECHA_OPE_EMI", dia(3), dia(4), sinFecha, fecha(&TLineaAlmacen::FECHA_OPE_EMI)},
      {"REF_CONTRATO_REC", "CR-a", "CR-b", "", texto(&TLineaAlmacen::REF_CONTRATO_REC)},
      {"FECHA_CONTRATO_REC", dia(5), dia(6), sinFecha, fecha(&TLineaAlmacen::FECHA_CONTRATO_REC)},
      {"REF_OPE_REC", "OR-a", "OR-b", "", texto(&TLineaAlmacen::REF_OPE_REC)},
      {"FECHA_OPE_REC", dia(7), dia(8), sinFecha, fecha(&TLineaAlmacen::FECHA_OPE_REC)},
      {"REF_EXPEDIENTE", "EX-a", "EX-b", "", texto(&TLineaAlmacen::REF_EXPEDIENTE)},
      {"FECHA_EXPEDIENTE", dia(9), dia(10), sinFecha, fecha(&TLineaAlmacen::FECHA_EXPEDIENTE)},
      // No NULL rule here, so that the row still has data in the last step.
      {"INFO_ADICIONAL", "info a", "info b", {}, texto(&TLineaAlmacen::INFO_ADICIONAL)},
      {"NUM_LIN_PEDIDO", 3.0, 4.0, 0.0, [&r](const Variant& v) { r.num_lin_pedido = v.ToDouble(); }},
      {"INDICAR_SERNUM_ALB", "S", "S", "", marca(&TLineaAlmacen::indicar_sernum_alb)},
      {"INDICAR_NUM_ALB", "S", "S", "", marca(&TLineaAlmacen::indicar_num_alb)},
      {"INDICAR_REF_ALB", "S", "S", "", marca(&TLineaAlmacen::indicar_ref_alb)},
  };
  auto sql = db.NewSQL();
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "FACE_AMP_LIN_FAC",
                                    {{"TIPO_", 9}, {"SERIE_", 1}, {"NUMERO_", 100}, {"NUM_LIN", 0}});
  trip.Run(
      columnas, [&] { EXPECT_EQ(l->Save(sql.get()), 1); }, [&] { EXPECT_EQ(l->Update(sql.get()), 1); });
  // The load reads every one of them back.
  l->INFO_ADICIONAL = "info c";
  l->FECHA_OPE_EMI = qv::EncodeDate(2026, 2, 1);
  l->REF_EXPEDIENTE = "EX-c";
  l->num_lin_pedido = 5;
  l->indicar_num_alb = true;
  ASSERT_EQ(l->Update(sql.get()), 1);
  auto cargada = Linea(0, &pedido);
  auto q = db.NewQuery();
  // Loaded into a separate line, so a field that the load skips keeps its initial value and
  // differs from l.
  ASSERT_EQ(cargada->Consulta(q.get(), false), 1);
  ExpectMismaLinea(*l, *cargada, "e-invoice");
}

// Two round trips for tables that depend on other objects than the line itself: the Intrastat row
// on the customer and the article, the property rows on the variant.
TEST_F(LineaAlmacenGuardarTest, IntrastatAndPropertyValueRowsWriteEveryColumn) {
  auto sql = db.NewSQL();
  {
    // Without the community flag the line would get no Intrastat row, and the trip would have
    // nothing to read.
    pedido.Cliente->CEE = 'S';
    auto l = Linea(0, &pedido);
    TCliente& cli = *pedido.Cliente;
    TArticulo& a = *l->Articulo;
    // The terms come from the customer and the code from the article. Both codes differ from 0,
    // since 0 would keep the row from being written.
    const std::vector<RoundTripColumn> columnas = {
        {"CONDICIONES_", "EXW", "FOB", {}, [&cli](const Variant& v) { cli.INTST_CONDICIONES_ = v.ToString(); }},
        {"NATURALEZA_", 11, 12, {}, [&cli](const Variant& v) { cli.INTST_NATURALEZA_ = v.ToInt(); }},
        {"TRANSPORTE_", 21, 22, {}, [&cli](const Variant& v) { cli.INTST_TRANSPORTE_ = v.ToInt(); }},
        {"PUERTO_", 31, 32, {}, [&cli](const Variant& v) { cli.INTST_PUERTO_ = v.ToInt(); }},
        {"REG_", 41, 42, {}, [&cli](const Variant& v) { cli.INTST_REG_ = v.ToInt(); }},
        {"CN8_", 61091000, 62034200, {}, [&a](const Variant& v) { a.IntstCn8 = v.ToInt(); }},
    };
    // ES is part of the key in this table, besides the four columns that identify the line.
    qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "INTST_DECLARACION",
                                      {{"ES", "S"}, {"TIPO_", 9}, {"SERIE_", 1}, {"NUMERO_", 100}, {"NUM_LIN", 0}});
    trip.Run(
        columnas, [&] { EXPECT_EQ(l->Save(sql.get()), 1); }, [&] { EXPECT_EQ(l->Update(sql.get()), 1); });
  }
  {
    auto l = Linea(1, &pedido);
    TArticulo& a = *l->Articulo;
    // The variant is put together in memory and not loaded. Article, property and variant do not
    // exist in the database, which works because the line's rows take their values from these
    // objects.
    auto* d = new TDesglose();
    d->Codigo = 7;
    auto* v = new TValorPropiedad();
    v->Propiedad = new TPropiedad();
    v->Propiedad->Codigo = "COLOR";
    v->Desglose = d;
    d->Valores.Add(v);
    d->Seleccionado = true;
    // Without the cleared mark, Save would first try to insert the variant into DESGLOSE.
    d->SetNuevo(0);  // taken as stored
    a.Desgloses->Anadir(d);
    const std::vector<RoundTripColumn> columnas = {
        {"DESGLOSE_", 7, 8, {}, [d](const Variant& x) { d->Codigo = x.ToInt(); }},
        {"ARTICULO_", "CAM1", "CAM2", {}, [&a](const Variant& x) { a.Codigo = x.ToString(); }},
        {"VALOR_", "ROJO", "AZUL", {}, [v](const Variant& x) { v->Valor = x.ToString(); }},
        {"VALOR_LIN", "Rojo claro", "Azul marino", {}, [v](const Variant& x) { v->Descripcion = x.ToString(); }},
    };
    // PROPIEDAD_ is in the key and not in the column list, because a line has one row per property
    // and the trip follows a single one of them.
    qv::testing::ColumnRoundTrip trip(
        db.Db(), db.Tr(), "VAL_PROP_LIN_SAL",
        {{"TIPO_", 9}, {"SERIE_", 1}, {"NUMERO_", 100}, {"NUM_LIN", 1}, {"PROPIEDAD_", "COLOR"}});
    trip.Run(
        columnas, [&] { EXPECT_EQ(l->Save(sql.get()), 1); }, [&] { EXPECT_EQ(l->Update(sql.get()), 1); });
  }
}

// The e-invoice row comes and goes with its data: nothing after a save without data, a row as soon
// as one flag is set, nothing again once the flag is cleared.
TEST_F(LineaAlmacenGuardarTest, EInvoiceRowOnlyForSalesLinesWithData) {
  auto sql = db.NewSQL();
  const std::string fila = "SELECT * FROM FACE_AMP_LIN_FAC WHERE NUM_LIN = 0";
  auto l = Linea(0, &pedido);
  // The whole part of a TDateTime is the day, so 0.5 is just a time of day. It must neither create
  // the row nor be written as a date.
  l->FECHA_OPE_EMI = 0.5;  // less than a day: no date
  l->num_lin_pedido = 0;
  ASSERT_EQ(l->Save(sql.get()), 1);
  EXPECT_EQ(Filas(fila), 0);

  // One flag alone counts as data and is enough to create the row.
  l->indicar_num_alb = true;
  ASSERT_EQ(l->Update(sql.get()), 1);
  ASSERT_EQ(Filas(fila), 1);
  EXPECT_EQ(Valor(fila, "INDICAR_NUM_ALB"), "S");
  // The remaining columns have to be NULL rather than empty or 0. FECHA_OPE_EMI is among them
  // although the line still holds 0.5 in it.
  for (const char* col : {"REF_CONTRATO_EMI", "FECHA_CONTRATO_EMI", "REF_OPE_EMI", "FECHA_OPE_EMI",
                          "REF_CONTRATO_REC", "FECHA_CONTRATO_REC", "REF_OPE_REC", "FECHA_OPE_REC",
                          "REF_EXPEDIENTE", "FECHA_EXPEDIENTE", "INFO_ADICIONAL", "NUM_LIN_PEDIDO",
                          "INDICAR_SERNUM_ALB", "INDICAR_REF_ALB"}) {
    EXPECT_EQ(Valor(fila, col), "<NULL>") << col;
  }
  // Back to no data: the row goes.
  l->indicar_num_alb = false;
  ASSERT_EQ(l->Update(sql.get()), 1);
  EXPECT_EQ(Filas(fila), 0);

  // The load takes any stored flag as set.
  db.Exec("INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, INDICAR_REF_ALB, NUM_LIN_PEDIDO) "
          "VALUES (9, 1, 100, 0, 'N', 7)");
  auto r = Linea(0, &pedido);
  auto q = db.NewQuery();
  ASSERT_EQ(r->Consulta(q.get(), false), 1);
  // The column holds 'N' and still loads as true, while the flag with NULL loads as false: what
  // counts is whether a value is stored.
  EXPECT_TRUE(r->indicar_ref_alb);
  EXPECT_FALSE(r->indicar_num_alb);
  EXPECT_EQ(r->num_lin_pedido, 7);
}

// Update sets SERVIDO from the quantities, Save does not. Served nothing gives 0, less than the
// quantity gives 2, exactly the quantity gives 1, and more than the quantity leaves the state as
// it was.
TEST_F(LineaAlmacenGuardarTest, UpdateDerivesTheServedStateFromTheServedQuantity) {
  struct Caso {
    double servida;
    int32_t antes;
    int32_t despues;
  };
  // With a quantity of 5: 0 served turns 1 into 0, 3 served gives 2, and 5 served gives 1. With 6
  // served the state stays, so 2 remains 2 and 1 remains 1.
  const std::vector<Caso> casos = {{0, 1, 0}, {3, 0, 2}, {5, 0, 1}, {6, 2, 2}, {6, 1, 1}};
  auto sql = db.NewSQL();
  auto l = Linea(0, &pedido);
  l->CANTIDAD = 5;
  l->SERVIDO = 1;
  l->CANT_SERVIDA = 5;
  ASSERT_EQ(l->Save(sql.get()), 1);
  for (const auto& c : casos) {
    l->CANT_SERVIDA = c.servida;
    // Set before every update, so a result does not depend on the case before it.
    l->SERVIDO = c.antes;
    ASSERT_EQ(l->Update(sql.get()), 1);
    // The derived state has to be in the line as well as in the row, or the line would contradict
    // what was just stored.
    EXPECT_EQ(l->SERVIDO, c.despues) << c.servida;
    EXPECT_EQ(Valor("SELECT SERVIDO FROM LINEASALIDA", "SERVIDO"), std::to_string(c.despues)) << c.servida;
  }
  // Save writes the state as the line holds it.
  auto s = Linea(1, &pedido);
  s->CANTIDAD = 5;
  s->CANT_SERVIDA = 5;
  // Everything is served, for which Update would derive 1. Save has to write the 0 it finds.
  s->SERVIDO = 0;
  ASSERT_EQ(s->Save(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT SERVIDO FROM LINEASALIDA WHERE NUM_LIN = 1", "SERVIDO"), "0");
}

// An update that fails reaches the caller with the line's text instead of
// being shown and passed off as done.
TEST_F(LineaAlmacenGuardarTest, AFailedUpdateReachesTheCaller) {
  auto sql = db.NewSQL();
  auto l = Linea(0, &pedido);
  ASSERT_EQ(l->Save(sql.get()), 1);
  l->CONCEPTO = std::string(400, 'x');  // longer than the column
  try {
    l->Update(sql.get());
    // Reached when Update returns normally, which is the behaviour this test rules out.
    ADD_FAILURE() << "the failed update was reported as done";
  } catch (const qv::db::EIBError& e) {
    // rfind with start position 0 can match at the very beginning alone, so this checks that the
    // message starts with the heading, whatever the database adds after it.
    EXPECT_EQ(std::string(e.what()).rfind("Update - Línea: \n\n", 0), 0u) << e.what();
  }
  // A line without an owner names no table.
  TLineaAlmacen huerfana;
  // With neither owner pointer set, the line has no key and belongs to neither side. Update and
  // Save throw here, unlike the functions for the line's texts, which return quietly in that case.
  EXPECT_THROW(huerfana.Update(sql.get()), qv::Exception);
  EXPECT_THROW(huerfana.Save(sql.get()), qv::Exception);
  EXPECT_EQ(sink_->Count(), 0u);
}

// The line's states go into their SMALLINT columns whole at both ends of
// the range; one beyond it is refused by the database, not cut.
TEST_F(LineaAlmacenGuardarTest, TheLinesStatesFillTheirColumnsRangeAndNoMore) {
  auto sql = db.NewSQL();
  auto l = Linea(0, &pedido);
  l->SERVIDO = 32767;
  l->PEDIDO = -32768;
  l->COMPRADO = 2;
  ASSERT_EQ(l->Save(sql.get()), 1);
  EXPECT_EQ(Filas("SELECT SERVIDO, PEDIDO, COMPRADO FROM LINEASALIDA", true),
            std::vector<std::string>{"SERVIDO=32767 PEDIDO=-32768 COMPRADO=2 "});
  auto fuera = Linea(1, &pedido);
  // Cut to 16 bits, 32768 would turn into -32768 and be stored without complaint. The exception
  // shows that the full value reaches the database.
  fuera->COMPRADO = 32768;
  EXPECT_THROW(fuera->Save(sql.get()), qv::Exception);
  // The refused insert must not leave a line row behind.
  EXPECT_EQ(Filas("SELECT NUM_LIN FROM LINEASALIDA WHERE NUM_LIN = 1"), 0);
}

// A load followed by an update keeps what the row held in the columns the
// update writes: the packages, the picture, the factor and a purchase row's
// VAT type used to be lost.
TEST_F(LineaAlmacenGuardarTest, LoadThenUpdateKeepsThePackagesPictureFactorAndPurchaseVat) {
  auto sql = db.NewSQL();
  auto l = Linea(0, &pedido);
  l->BULTOSLIN = 7;
  l->LSIMG = "picture bytes";
  ASSERT_EQ(l->Save(sql.get()), 1);

  auto r = Linea(0, &pedido);
  auto q = db.NewQuery();
  ASSERT_EQ(r->Consulta(q.get(), false), 1);
  // Something has to change, so that the later check of CANTIDAD proves that the update really
  // wrote the row while the other columns kept their values.
  r->CANTIDAD = 4;
  ASSERT_EQ(r->Update(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT BULTOSLIN FROM LINEASALIDA", "BULTOSLIN"), "7");
  EXPECT_EQ(Valor("SELECT LSIMG FROM LINEASALIDA", "LSIMG"), "picture bytes");
  EXPECT_EQ(Valor("SELECT CANTIDAD FROM LINEASALIDA", "CANTIDAD"), "4");

  // The factor and, on the purchase side, the VAT type of the row too.
  auto caja = Linea(1, &pedido);
  // The factor is a field of the article but is stored in the line's row, so the load has to put
  // it back into the article of the fresh line.
  caja->Articulo->Factor = 12;
  ASSERT_EQ(caja->Save(sql.get()), 1);
  auto compraLinea = LineaCompra(0);
  // The purchase row takes its VAT type and factor from IvaCompra and FactorCompra, so the load
  // has to return them to those fields and not to the sales ones.
  compraLinea->Articulo->IvaCompra->Codigo = 4;
  compraLinea->Articulo->FactorCompra = 6;
  ASSERT_EQ(compraLinea->Save(sql.get()), 1);
  // The elements of an initializer list are const, so a unique_ptr could not be moved out of it.
  // The list therefore holds raw pointers, and each pass puts its own back into a unique_ptr.
  for (auto* cargada : {Linea(1, &pedido).release(), LineaCompra(0).release()}) {
    std::unique_ptr<TLineaAlmacen> guarda(cargada);
    ASSERT_EQ(cargada->Consulta(q.get(), false), 1);
    ASSERT_EQ(cargada->Update(sql.get()), 1);
  }
  EXPECT_EQ(Valor("SELECT FACTORV FROM LINEASALIDA WHERE NUM_LIN = 1", "FACTORV"), "12");
  EXPECT_EQ(Valor("SELECT FACTORC FROM LINEAENTRADA", "FACTORC"), "6");
  EXPECT_EQ(Valor("SELECT IVA_ FROM LINEAENTRADA", "IVA_"), "4");
}

// Stored texts may have gaps in their numbers. The load sorts them by LIN, and the update deletes
// them and writes them again from 0.
TEST_F(LineaAlmacenGuardarTest, TextsAreRenumberedAndRewrittenByTheUpdate) {
  auto sql = db.NewSQL();
  auto l = Linea(0, &pedido);
  ASSERT_EQ(l->Save(sql.get()), 1);
  // The rows are inserted as 9, 3 and 7, out of order and with gaps, so that reading in insertion
  // order would give c first.
  db.Exec("INSERT INTO TEXTOS_SALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, LIN, TEXTO) VALUES (9, 1, 100, 0, 9, 'c')");
  db.Exec("INSERT INTO TEXTOS_SALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, LIN, TEXTO) VALUES (9, 1, 100, 0, 3, 'a')");
  db.Exec("INSERT INTO TEXTOS_SALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, LIN, TEXTO) VALUES (9, 1, 100, 0, 7, NULL)");
  auto r = Linea(0, &pedido);
  auto q = db.NewQuery();
  ASSERT_EQ(r->Consulta(q.get(), false), 1);
  ASSERT_EQ(r->Textos->Lista.Count(), 3);
  EXPECT_EQ(r->Textos->Lista[0]->TEXTO, "a");
  // The text stored as NULL under LIN 7 comes back as an empty text and keeps its place between
  // the other two.
  EXPECT_EQ(r->Textos->Lista[1]->TEXTO, "");
  EXPECT_EQ(r->Textos->Lista[2]->TEXTO, "c");
  ASSERT_EQ(r->Update(sql.get()), 1);
  // 3, 7 and 9 have become 0, 1 and 2, so "c", the third text, is now found under LIN 2.
  EXPECT_EQ(Valor("SELECT TEXTO FROM TEXTOS_SALIDA WHERE LIN = 2", "TEXTO"), "c");
  // Still three rows: the old numbers are gone, not kept beside the new ones.
  EXPECT_EQ(Filas("SELECT * FROM TEXTOS_SALIDA"), 3);
  r->Textos->Limpiar();
  // With an empty list nothing is inserted again, so the update's delete is what empties the
  // table.
  ASSERT_EQ(r->Update(sql.get()), 1);
  EXPECT_EQ(Filas("SELECT * FROM TEXTOS_SALIDA"), 0);
}

// One order line is linked with two sales delivery notes and a purchase order. The test checks the
// stored rows, the list that the load builds from them, and the rewriting of the rows from that
// list.
TEST_F(LineaAlmacenGuardarTest, LinksAreWrittenBothWaysAndLoadWithShellDocuments) {
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  // An order line served into two delivery notes.
  auto dePedido = Linea(0, &pedido);
  dePedido->Articulo->Codigo = "ART";
  dePedido->CANTIDAD = 5;
  ASSERT_EQ(dePedido->Save(sql.get()), 1);
  // Declared before a2, which points to it, so it is destroyed after the line.
  TAlbaranVenta otroAlbaran;
  otroAlbaran.Serie->SetSerie(1);
  otroAlbaran.Numero = 301;
  auto a1 = Linea(2, &albaran);
  a1->CONCEPTO = "primera entrega";
  a1->CANTIDAD = 3;
  a1->CANT_SERVIDA = 3;
  auto a2 = Linea(1, &otroAlbaran);
  a2->CONCEPTO = "segunda entrega";
  // Two calls per delivery with the arguments exchanged, because one call writes the row of one
  // direction: first delivery to order, then order to delivery.
  for (auto* a : {a1.get(), a2.get()}) {
    ASSERT_EQ(a->Save(sql.get()), 1);
    dePedido->InsertarReferencias(sql.get(), a, dePedido.get());
    dePedido->InsertarReferencias(sql.get(), dePedido.get(), a);
  }
  // The delivery's row names the order (TIPO_REF 9), and the next check finds the order's row
  // naming the delivery (TIPO_REF 10).
  EXPECT_EQ(Valor("SELECT * FROM REFERENCIASSALIDA WHERE TIPO_ = 10 AND NUMERO_ = 300", "TIPO_REF"), "9");
  EXPECT_EQ(Valor("SELECT * FROM REFERENCIASSALIDA WHERE TIPO_ = 9 AND NUMERO_REF = 300", "TIPO_REF"), "10");
  EXPECT_EQ(Valor("SELECT * FROM REFERENCIASSALIDA WHERE TIPO_ = 9 AND NUMERO_REF = 300", "ES_REF"), "S");
  // A purchase order linked with the order line.
  auto deCompra = LineaCompra(4);
  ASSERT_EQ(deCompra->Save(sql.get()), 1);
  deCompra->InsertarReferencias(sql.get(), deCompra.get(), dePedido.get());
  // A missing line is accepted and ignored, so callers need not test for it.
  deCompra->InsertarReferencias(sql.get(), deCompra.get(), nullptr);  // nothing

  auto r = Linea(0, &pedido);
  // The second argument asks for the links as well as the line.
  ASSERT_EQ(r->Consulta(q.get(), true), 1);
  // Two deliveries and one purchase line. The purchase link was written in one direction, from the
  // purchase side, so the load must find links whose rows name this line as the linked one. The
  // deliveries, stored both ways, still appear once each.
  ASSERT_EQ(r->Referencias.Count(), 3);
  // Ordered by the linked line's number: the purchase line 4 last.
  const TLineaAlmacen* e0 = r->Referencias[0];
  const TLineaAlmacen* e1 = r->Referencias[1];
  const TLineaAlmacen* e2 = r->Referencias[2];
  ASSERT_NE(e0->SalidaAlmacen, nullptr);
  // The shell's class has to follow the stored type: 10 on the sales side gives a sales delivery
  // note, and further down 9 on the purchase side gives a purchase order.
  EXPECT_NE(dynamic_cast<TAlbaranVenta*>(e0->SalidaAlmacen), nullptr);
  EXPECT_EQ(e0->SalidaAlmacen->Numero, 301);
  EXPECT_EQ(e0->NUM_LIN, 1);
  // The linked line is not just a key: its own row is read too, which brings its text, its
  // quantity and the quantity served.
  EXPECT_EQ(e0->CONCEPTO, "segunda entrega");
  EXPECT_EQ(e1->SalidaAlmacen->Numero, 300);
  EXPECT_EQ(e1->SalidaAlmacen->Serie->SERIE_, 1);
  EXPECT_EQ(e1->CANTIDAD, 3);
  EXPECT_EQ(e1->CANT_SERVIDA, 3);
  ASSERT_NE(e2->EntradaAlmacen, nullptr);
  EXPECT_NE(dynamic_cast<TPedidoCompra*>(e2->EntradaAlmacen), nullptr);
  EXPECT_EQ(e2->EntradaAlmacen->Numero, 200);
  // The last entry of the list is the one taken as the paired line, here the purchase line.
  EXPECT_EQ(r->LineaVinculada, e2);

  // Rewriting the links from the list: two entries, two rows.
  delete r->Referencias[2]->EntradaAlmacen;
  r->Referencias[2]->EntradaAlmacen = nullptr;
  r->Referencias[2]->SalidaAlmacen = nullptr;
  r->Referencias.Delete(2);
  r->ActualizarReferencias(sql.get());
  // Two rows and not four: the order line's old rows were replaced by those of the two remaining
  // entries.
  EXPECT_EQ(Filas("SELECT * FROM REFERENCIASSALIDA WHERE TIPO_ = 9 AND NUMERO_ = 100"), 2);
  // The paired line moves to the new last entry, so it no longer refers to the entry removed
  // above.
  EXPECT_EQ(r->LineaVinculada, r->Referencias[1]);
  // An empty list keeps the stored rows.
  EXPECT_EQ(r->LimpiarReferencias(), 2);
  r->ActualizarReferencias(sql.get());
  EXPECT_EQ(Filas("SELECT * FROM REFERENCIASSALIDA WHERE TIPO_ = 9 AND NUMERO_ = 100"), 2);
}

// Links seen from a purchase line. The rows are inserted directly, with the purchase line as the
// linked one, to cover the document types and a type that matches none.
TEST_F(LineaAlmacenGuardarTest, PurchaseLinksLoadShellsOfTheirOwnSide) {
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  auto base = LineaCompra(0);
  ASSERT_EQ(base->Save(sql.get()), 1);
  // tabla is the link table the row goes into, es its side ('S' sales, 'E' purchase), and tipo the
  // type of the document that owns the other line.
  struct Caso {
    const char* tabla;
    int32_t tipo;
    const char* es;
    int32_t numLin;
  };
  // Rows linking other lines with the purchase line (9, 2, 200, 0).
  const std::vector<Caso> casos = {{"REFERENCIASENTRADA", 8, "E", 1}, {"REFERENCIASENTRADA", 10, "E", 2},
                                   {"REFERENCIASSALIDA", 9, "S", 3}, {"REFERENCIASENTRADA", 21, "E", 4}};
  for (const auto& c : casos) {
    const std::string lado = c.es;
    // The other line needs a row in the table of its own side, since the load reads its CONCEPTO,
    // "l1" to "l4", from there.
    const std::string tablaLinea = lado == "S" ? "LINEASALIDA" : "LINEAENTRADA";
    db.Exec("INSERT INTO " + tablaLinea + " (TIPO_, SERIE_, NUMERO_, NUM_LIN, CONCEPTO) VALUES (" +
            std::to_string(c.tipo) + ", 5, 50, " + std::to_string(c.numLin) + ", 'l" + std::to_string(c.numLin) +
            "')");
    db.Exec(std::string("INSERT INTO ") + c.tabla +
            " (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, ES, ES_REF) VALUES (" +
            std::to_string(c.tipo) + ", 5, 50, " + std::to_string(c.numLin) + ", 9, 2, 200, 0, '" + lado + "', 'E')");
  }
  auto r = LineaCompra(0);
  // The links are read directly, without loading the line first; its key is all that is needed.
  ASSERT_EQ(r->ConsultaReferencias(q.get()), 4);
  ASSERT_EQ(r->Referencias.Count(), 4);
  EXPECT_NE(dynamic_cast<TPropuestaCompra*>(r->Referencias[0]->EntradaAlmacen), nullptr);
  EXPECT_NE(dynamic_cast<TAlbaranCompra*>(r->Referencias[1]->EntradaAlmacen), nullptr);
  EXPECT_NE(dynamic_cast<TPedidoCliente*>(r->Referencias[2]->SalidaAlmacen), nullptr);
  EXPECT_EQ(r->Referencias[2]->SalidaAlmacen->Numero, 50);
  EXPECT_EQ(r->Referencias[2]->CONCEPTO, "l3");
  // A type of no document kind gives an entry without a shell.
  EXPECT_EQ(r->Referencias[3]->EntradaAlmacen, nullptr);
  EXPECT_EQ(r->Referencias[3]->SalidaAlmacen, nullptr);
  // "l4" is stored, but without an owner document the entry cannot be looked up, so the text stays
  // empty.
  EXPECT_EQ(r->Referencias[3]->CONCEPTO, "");
}

// Reads the discount columns and totals of a line on their own. The values are all different
// within each group, so an amount read into the wrong level would be noticed.
TEST_F(LineaAlmacenGuardarTest, StoredDiscountsReadBack) {
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  auto l = Linea(0, &pedido);
  l->DTO = 10;
  l->IMPDTO = 1;
  l->DTO2 = 20;
  l->IMPDTO2 = 2;
  l->DTO3 = 30;
  l->IMPDTO3 = 3;
  l->DTO4 = 40;
  l->IMPDTO4 = 4;
  l->IMPORTEDTO = 10;
  l->IMPORTETOTAL = 90;
  ASSERT_EQ(l->Save(sql.get()), 1);
  auto r = Linea(0, &pedido);
  // r has just its key, so whatever it holds afterwards came from this read.
  EXPECT_EQ(r->ConsultaDescuentos(q.get()), 1);
  EXPECT_EQ(r->DTO, 10);
  EXPECT_EQ(r->IMPDTO, 1);
  EXPECT_EQ(r->DTO2, 20);
  EXPECT_EQ(r->IMPDTO2, 2);
  EXPECT_EQ(r->DTO3, 30);
  EXPECT_EQ(r->IMPDTO3, 3);
  EXPECT_EQ(r->DTO4, 40);
  EXPECT_EQ(r->IMPDTO4, 4);
  EXPECT_EQ(r->IMPORTEDTO, 10);
  EXPECT_EQ(r->IMPORTETOTAL, 90);
  // No stored row: 0 and nothing changes.
  auto sinFila = Linea(5, &pedido);
  // 7 is a marker: if the read reset the discounts before looking for the row, it would be gone.
  sinFila->DTO = 7;
  EXPECT_EQ(sinFila->ConsultaDescuentos(q.get()), 0);
  EXPECT_EQ(sinFila->DTO, 7);
  // A failure (a query without a database) is swallowed: 0, nothing shown.
  qv::db::TIBQuery sinBase;
  r->DTO = 7;
  EXPECT_EQ(r->ConsultaDescuentos(&sinBase), 0);
  // The marker from before the failed read is still there, so a failure does not leave the line
  // half filled.
  EXPECT_EQ(r->DTO, 7);
  EXPECT_EQ(sink_->Count(), 0u);
}

// Covers the updates that touch one or two columns without rewriting the line, and the separate
// load of the picture. Their result is the number of rows they reached.
TEST_F(LineaAlmacenGuardarTest, SingleColumnUpdatesAndThePicture) {
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  auto l = Linea(0, &pedido);
  l->CANT_SERVIDA = 5;
  l->CANT_PEDIDA = 1;
  l->COMPRADO = 2;
  ASSERT_EQ(l->Save(sql.get()), 1);
  const std::string fila = "SELECT * FROM LINEASALIDA WHERE NUM_LIN = 0";
  // The argument is a difference and not a new value: 5 stored plus -3 gives 2.
  EXPECT_EQ(l->ActualizarCantServida(sql.get(), -3), 1);
  EXPECT_EQ(Valor(fila, "CANT_SERVIDA"), "2");
  // The line's own field keeps its 5, so the caller has to bring it up to date if it goes on using
  // the line.
  EXPECT_EQ(l->CANT_SERVIDA, 5);
  // A difference again: 1 + 2.5 = 3.5.
  EXPECT_EQ(l->ActualizarCantPedida(sql.get(), 2.5), 1);
  EXPECT_EQ(Valor(fila, "CANT_PEDIDA"), "3.5");
  EXPECT_EQ(l->ActualizarComprado(sql.get(), 4), 1);
  // Unlike the two quantities above, this one is also set in the line. The state COMPRADO, 2 since
  // the save, is left alone.
  EXPECT_EQ(l->CANT_COMPRADA, 4);
  EXPECT_EQ(Valor(fila, "CANT_COMPRADA"), "4");
  EXPECT_EQ(Valor(fila, "COMPRADO"), "2");
  l->RAPEL_GENERADO = 1.5;
  // Code 0 stands for "no rebate code" and is stored as NULL; the 8 further down is stored as it
  // is.
  l->RAPEL_CODIGO = 0;
  EXPECT_EQ(l->ActualizarRapel(sql.get()), 1);
  EXPECT_EQ(Valor(fila, "RAPEL_GENERADO"), "1.5");
  EXPECT_EQ(Valor(fila, "RAPEL_CODIGO"), "<NULL>");
  l->RAPEL_CODIGO = 8;
  EXPECT_EQ(l->ActualizarRapel(sql.get()), 1);
  EXPECT_EQ(Valor(fila, "RAPEL_CODIGO"), "8");
  // A NULL served quantity stays NULL.
  db.Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = NULL");
  // In SQL, NULL plus 2 is NULL. The result is still 1, because the row was found and updated.
  EXPECT_EQ(l->ActualizarCantServida(sql.get(), 2), 1);
  EXPECT_EQ(Valor(fila, "CANT_SERVIDA"), "<NULL>");

  // Purchase lines carry no bought quantity nor rebate.
  auto c = LineaCompra(0);
  ASSERT_EQ(c->Save(sql.get()), 1);
  // The result 0 tells the caller that nothing was written. The served quantity below does exist
  // on the purchase side, and its update returns 1.
  EXPECT_EQ(c->ActualizarComprado(sql.get(), 4), 0);
  EXPECT_EQ(c->ActualizarRapel(sql.get()), 0);
  EXPECT_EQ(c->ActualizarCantServida(sql.get(), 1), 1);

  // The picture: a NULL one leaves the line's, a stored one replaces it.
  auto r = Linea(0, &pedido);
  r->LSIMG = "mine";
  // 1 means that the row was found, not that it had a picture. The line keeps "mine" because the
  // column is NULL.
  EXPECT_EQ(r->ConsultaImagen(q.get()), 1);
  EXPECT_EQ(r->LSIMG, "mine");
  db.Exec("UPDATE LINEASALIDA SET LSIMG = 'stored'");
  EXPECT_EQ(r->ConsultaImagen(q.get()), 1);
  EXPECT_EQ(r->LSIMG, "stored");
  auto sinFila = Linea(9, &pedido);
  // Without a row the result is 0, which separates this case from a row whose picture is NULL.
  EXPECT_EQ(sinFila->ConsultaImagen(q.get()), 0);
}

// Whether a loaded line has an offer depends on the offer's row in OFERTA and its kind. Whether it
// has a labour code depends on ES_MANO_OBRA being stored at all.
TEST_F(LineaAlmacenGuardarTest, LoadedOfferFollowsItsKindAndLabourNeedsItsFlag) {
  db.Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (5, 2)");
  db.Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (6, 4)");
  // sql changes the stored row, and the other fields say what the load has to make of it. tipo is
  // compared when an offer is expected.
  struct Caso {
    const char* sql;
    bool conOferta;
    int32_t tipo;
    bool manoObra;
    const char* vendedor;
  };
  // Offer 5 of kind 2 is loaded; offer 6 of kind 4 is not, and offer 9 has no row. With
  // ES_MANO_OBRA NULL the seller is not read, with 'N' the seller is read but the flag stays
  // false, and with 'S' both are set.
  const std::vector<Caso> casos = {
      {"UPDATE LINEASALIDA SET OFERTA_ = 5, ES_MANO_OBRA = NULL, VENDEDOR_ = 'V1'", true, 2, false, ""},
      {"UPDATE LINEASALIDA SET OFERTA_ = 6, ES_MANO_OBRA = 'N', VENDEDOR_ = 'V1'", false, 0, false, "V1"},
      {"UPDATE LINEASALIDA SET OFERTA_ = 9, ES_MANO_OBRA = 'S', VENDEDOR_ = 'V2'", false, 0, true, "V2"},
  };
  auto sql = db.NewSQL();
  auto l = Linea(0, &pedido);
  ASSERT_EQ(l->Save(sql.get()), 1);
  auto q = db.NewQuery();
  for (const auto& c : casos) {
    db.Exec(c.sql);
    // A fresh line for each case, so the seller or flag of one case cannot pass for the result of
    // the next.
    auto r = Linea(0, &pedido);
    r->Oferta = std::make_unique<TOfertaDto>();  // replaced by the load
    ASSERT_EQ(r->Consulta(q.get(), false), 1) << c.sql;
    EXPECT_EQ(r->Oferta != nullptr, c.conOferta) << c.sql;
    if (r->Oferta) {
      EXPECT_EQ(r->Oferta->Tipo, c.tipo) << c.sql;
    }
    EXPECT_EQ(r->es_mano_obra, c.manoObra) << c.sql;
    EXPECT_EQ(r->vendedor_, c.vendedor) << c.sql;
  }
}

// The two rows of a pair of linked lines, every column read back by name:
// on each side's own table, and across the two sides.
TEST_F(LineaAlmacenGuardarTest, APairOfLinksWritesBothRowsWithEveryColumn) {
  // The columns are named in a fixed order, so the expected texts do not depend on how the tables
  // were created.
  const std::string columnas =
      "SELECT TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, ES, ES_REF FROM ";
  auto sql = db.NewSQL();
  // Sales: a delivery-note line (10, 3, 300, 2) from an order line (9, 4, 100, 5).
  albaran.Serie->SetSerie(3);
  pedido.Serie->SetSerie(4);
  auto deAlbaran = Linea(2, &albaran);
  auto dePedido = Linea(5, &pedido);
  // One call writes both directions, where InsertarReferencias needs two calls with the lines
  // exchanged.
  deAlbaran->InsertarReferenciasMutuas(sql.get(), deAlbaran.get(), dePedido.get());
  // Sorted by TIPO_, so the order's row comes first. It has the delivery's key in its _REF
  // columns, and the second row has the reverse.
  EXPECT_EQ(Filas(columnas + "REFERENCIASSALIDA ORDER BY TIPO_", true),
            (std::vector<std::string>{
                "TIPO_=9 SERIE_=4 NUMERO_=100 NUM_LIN=5 TIPO_REF=10 SERIE_REF=3 NUMERO_REF=300 NUM_LIN_REF=2 ES=S "
                "ES_REF=S ",
                "TIPO_=10 SERIE_=3 NUMERO_=300 NUM_LIN=2 TIPO_REF=9 SERIE_REF=4 NUMERO_REF=100 NUM_LIN_REF=5 ES=S "
                "ES_REF=S "}));

  // Purchases: a delivery-note line (10, 6, 600, 7) from a purchase-order line (9, 2, 200, 8).
  TAlbaranCompra albaranCompra;
  albaranCompra.Serie->SetSerie(6);
  albaranCompra.Numero = 600;
  // Built by hand, because LineaCompra ties its lines to the fixture's purchase order and this one
  // needs the delivery note as owner.
  auto deAlbaranCompra = std::make_unique<TLineaAlmacen>();
  deAlbaranCompra->EntradaAlmacen = &albaranCompra;
  deAlbaranCompra->NUM_LIN = 7;
  auto deCompra = LineaCompra(8);
  deAlbaranCompra->InsertarReferenciasMutuas(sql.get(), deAlbaranCompra.get(), deCompra.get());
  EXPECT_EQ(Filas(columnas + "REFERENCIASENTRADA ORDER BY TIPO_", true),
            (std::vector<std::string>{
                "TIPO_=9 SERIE_=2 NUMERO_=200 NUM_LIN=8 TIPO_REF=10 SERIE_REF=6 NUMERO_REF=600 NUM_LIN_REF=7 ES=E "
                "ES_REF=E ",
                "TIPO_=10 SERIE_=6 NUMERO_=600 NUM_LIN=7 TIPO_REF=9 SERIE_REF=2 NUMERO_REF=200 NUM_LIN_REF=8 ES=E "
                "ES_REF=E "}));

  // Across the sides: each row in its own line's table.
  deCompra->InsertarReferenciasMutuas(sql.get(), deCompra.get(), dePedido.get());
  // The filter leaves out the two purchase-only rows written before. ES is the side of the row's
  // own line and ES_REF the side of the linked one.
  EXPECT_EQ(Filas(columnas + "REFERENCIASENTRADA WHERE ES_REF='S'", true),
            (std::vector<std::string>{
                "TIPO_=9 SERIE_=2 NUMERO_=200 NUM_LIN=8 TIPO_REF=9 SERIE_REF=4 NUMERO_REF=100 NUM_LIN_REF=5 ES=E "
                "ES_REF=S "}));
  // The mirror of the row above, in the sales table: the order line's key comes first and the
  // purchase line's key is in the _REF columns.
  EXPECT_EQ(Filas(columnas + "REFERENCIASSALIDA WHERE ES_REF='E'", true),
            (std::vector<std::string>{
                "TIPO_=9 SERIE_=4 NUMERO_=100 NUM_LIN=5 TIPO_REF=9 SERIE_REF=2 NUMERO_REF=200 NUM_LIN_REF=8 ES=S "
                "ES_REF=E "}));

  // A missing line writes nothing.
  deAlbaran->InsertarReferenciasMutuas(sql.get(), deAlbaran.get(), nullptr);
  deAlbaran->InsertarReferenciasMutuas(sql.get(), nullptr, dePedido.get());
  // Two rows from the pair on this side plus one from the pair across the sides. The calls with a
  // missing line added nothing, not even the half they could have written.
  EXPECT_EQ(Filas("SELECT * FROM REFERENCIASSALIDA"), 3);
  EXPECT_EQ(Filas("SELECT * FROM REFERENCIASENTRADA"), 3);
}

// When one row of the pair cannot be written, the other is not written either.
TEST_F(LineaAlmacenGuardarTest, APairOfLinksIsWrittenWholeOrNotAtAll) {
  auto sql = db.NewSQL();
  struct Caso {
    const char* nombre;
    const char* tabla;
    bool venta;
  };
  for (const Caso& c : {Caso{"sales", "REFERENCIASSALIDA", true}, Caso{"purchases", "REFERENCIASENTRADA", false}}) {
    // Has the same type, series and number as the sales delivery note, (10, 1, 300), so one INSERT
    // text below serves both sides for the part that names it.
    TAlbaranCompra albaranCompra;
    albaranCompra.Serie->SetSerie(1);
    albaranCompra.Numero = 300;
    auto a = c.venta ? Linea(2, &albaran) : std::make_unique<TLineaAlmacen>();
    if (!c.venta) {
      a->EntradaAlmacen = &albaranCompra;
      a->NUM_LIN = 2;
    }
    auto b = c.venta ? Linea(5, &pedido) : LineaCompra(5);
    const std::string es = c.venta ? "'S'" : "'E'";
    // The second line's owner differs by side: (1, 100) for the sales order and (2, 200) for the
    // purchase order.
    const std::string serieB = c.venta ? "1" : "2";
    const std::string numeroB = c.venta ? "100" : "200";
    // The mirror row (b linked with a) is there already: the pair fails.
    db.Exec(std::string("INSERT INTO ") + c.tabla +
            " (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, ES, ES_REF) VALUES (9, " +
            serieB + ", " + numeroB + ", 5, 10, 1, 300, 2, " + es + ", " + es + ")");
    EXPECT_THROW(a->InsertarReferenciasMutuas(sql.get(), a.get(), b.get()), qv::db::EIBError) << c.nombre;
    // TIPO_ 10 is the row of the first line, the one that nothing stands in the way of. If it were
    // there, the pair would have been written by half.
    EXPECT_EQ(Filas(std::string("SELECT * FROM ") + c.tabla + " WHERE TIPO_=10"), 0) << c.nombre;
    // What remains is the row put in beforehand.
    EXPECT_EQ(Filas(std::string("SELECT * FROM ") + c.tabla), 1) << c.nombre;
    // The statement is usable again afterwards.
    db.Exec(std::string("DELETE FROM ") + c.tabla);
    a->InsertarReferenciasMutuas(sql.get(), a.get(), b.get());
    // The same statement object that failed now writes both rows, so the failure has left nothing
    // open in it.
    EXPECT_EQ(Filas(std::string("SELECT * FROM ") + c.tabla), 2) << c.nombre;
  }
}

// A line's variant with 0, 1, 2 or more property values: one row per value,
// every column read back by name, after the insert and after the update, on
// both sides.
TEST_F(LineaAlmacenGuardarTest, PropertyValueRowsOfEveryCountWriteEveryColumn) {
  auto sql = db.NewSQL();
  const char* columnas = "SELECT TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN FROM ";
  // The number rises with every case and is what the filter selects by, so rows left from earlier
  // cases do not interfere.
  int32_t numLin = 10;
  for (const bool venta : {true, false}) {
    // No value, one, two, and five as a larger count. With 0 both expected lists are empty, so the
    // save has to succeed without writing a property row.
    for (const size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{5}}) {
      const std::string caso = std::string(venta ? "sales" : "purchases") + ", " + std::to_string(n) + " values";
      auto l = venta ? Linea(numLin, &pedido) : LineaCompra(numLin);
      // The article's code carries the count, so it differs between the cases on one side: "CAM0",
      // "CAM1", "CAM2" and "CAM5".
      l->Articulo->Codigo = "CAM" + std::to_string(n);
      auto* d = new TDesglose();
      d->Codigo = 40 + static_cast<int32_t>(n);
      for (size_t i = 0; i < n; ++i) {
        auto* v = new TValorPropiedad();
        v->Propiedad = new TPropiedad();
        // "P0" to "P4" sort in the order in which they are added, so the expected rows can be
        // built in the order of the loop.
        v->Propiedad->Codigo = "P" + std::to_string(i);
        v->Valor = "Valor ñ " + std::to_string(i);
        v->Descripcion = "Descripción " + std::to_string(i);
        v->Desglose = d;
        d->Valores.Add(v);
      }
      d->Seleccionado = true;
      d->SetNuevo(0);  // taken as stored
      l->Articulo->Desgloses->Anadir(d);
      const std::string tabla = venta ? "VAL_PROP_LIN_SAL" : "VAL_PROP_LIN_ENT";
      const std::string filtro = " WHERE NUM_LIN=" + std::to_string(numLin) + " ORDER BY PROPIEDAD_";
      // Builds the expected rows from the line's number and article and from two arguments that
      // change between insert and update: the text put before value and description, and the
      // variant's code.
      auto esperadas = [&](const std::string& prefijo, int32_t desglose) {
        std::vector<std::string> f;
        for (size_t i = 0; i < n; ++i) {
          const std::string k = std::to_string(i);
          f.push_back(std::string("TIPO_=9 SERIE_=") + (venta ? "1 NUMERO_=100" : "2 NUMERO_=200") +
                      " NUM_LIN=" + std::to_string(numLin) + " PROPIEDAD_=P" + k + " DESGLOSE_=" +
                      std::to_string(desglose) + " ARTICULO_=" + l->Articulo->Codigo + " VALOR_=" + prefijo +
                      "Valor ñ " + k + " VALOR_LIN=" + prefijo + "Descripción " + k + " ");
        }
        return f;
      };
      ASSERT_EQ(l->Save(sql.get()), 1) << caso;
      EXPECT_EQ(Filas(columnas + tabla + filtro, true), esperadas("", d->Codigo)) << caso;

      // The update writes the rows again from the values it holds then.
      d->Codigo += 100;
      // All the values are changed along with the code, so that rows left over from the insert
      // cannot pass for rows of the update. With two values the code goes from 42 to 142 and
      // "Valor ñ 0" becomes "B Valor ñ 0".
      for (TValorPropiedad* v : d->Valores) {
        v->Valor = "B " + v->Valor;
        v->Descripcion = "B " + v->Descripcion;
      }
      ASSERT_EQ(l->Update(sql.get()), 1) << caso;
      EXPECT_EQ(Filas(columnas + tabla + filtro, true), esperadas("B ", d->Codigo)) << caso;
      ++numLin;
    }
  }
}

// A value that its column cannot hold, or a property given twice, fails the
// insert of the line's values: none of them is written.
TEST_F(LineaAlmacenGuardarTest, PropertyValueRowsAreWrittenWholeOrNotAtAll) {
  auto sql = db.NewSQL();
  // Describes the second value of the variant, its property and its text; the first and third are
  // the same in all the cases.
  struct Caso {
    const char* nombre;
    const char* segundaPropiedad;
    std::string segundoValor;
  };
  // Two cases exceed the width of a column, and the third repeats the property of the first value,
  // so that two rows would have the same key.
  const std::vector<Caso> casos = {
      {"a value longer than its column", "TALLA", std::string(41, 'x')},
      {"a property code longer than its column", "TALLA_LARGA", "L"},
      {"the same property twice", "COLOR", "L"},
  };
  int32_t numLin = 0;
  for (const auto& c : casos) {
    for (const bool venta : {true, false}) {
      auto l = venta ? Linea(numLin, &pedido) : LineaCompra(numLin);
      l->Articulo->Codigo = "CAM";
      auto* d = new TDesglose();
      d->Codigo = 1;
      // The faulty value stands between two good ones. Written one row at a time without undoing,
      // the first would remain in the table, which is what the count below looks for.
      for (int i = 0; i < 3; ++i) {
        auto* v = new TValorPropiedad();
        v->Propiedad = new TPropiedad();
        v->Propiedad->Codigo = i == 0 ? "COLOR" : (i == 1 ? c.segundaPropiedad : "MANGA");
        v->Valor = i == 1 ? c.segundoValor : "ROJO";
        v->Desglose = d;
        d->Valores.Add(v);
      }
      d->Seleccionado = true;
      // With the mark cleared, Save does not insert the variant into DESGLOSE, so the exception
      // expected below comes from the line's own rows.
      d->SetNuevo(0);
      l->Articulo->Desgloses->Anadir(d);
      const std::string tabla = venta ? "VAL_PROP_LIN_SAL" : "VAL_PROP_LIN_ENT";
      EXPECT_THROW(l->Save(sql.get()), qv::db::EIBError) << c.nombre;
      EXPECT_EQ(Filas("SELECT * FROM " + tabla + " WHERE NUM_LIN=" + std::to_string(numLin)), 0) << c.nombre;
      // A new number after each attempt, so the count concerns the rows of that attempt alone.
      ++numLin;
    }
  }
}

}  // namespace
}  // namespace qv::business::testing
