// The advance movement that a stored advance of a stock document gets, on
// both sides: the sales documents (received advances, customer concept,
// salesperson copied) and the purchase documents (paid advances, supplier
// concept, no salesperson). Each column of the movement is read back by
// name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business {
namespace {

constexpr int32_t kTipoPedido = 9;
constexpr int32_t kTipoAlbaran = 10;

class MovimientoAnticipoTest : public ::testing::Test {
 protected:
  MovimientoAnticipoTest()
      : db(true), sql(db.NewSQL()), informes(std::make_shared<qv::RecordingErrorSink>()),
        sink(informes) {
    db.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('TEXSUR', 'Textiles')");
    // One concept of each side, on opposite sides of the ledger.
    db.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) "
            "VALUES (4, 'C', 'Anticipos clientes', 'H', '4380000')");
    db.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) "
            "VALUES (6, 'P', 'Anticipos proveedores', 'D', '4070000')");
  }

  // Uses of the advance by other documents of the side: one by invoice 7,
  // one whose invoice reference is 0 (no invoice) and one without any. Only
  // the first is a use by an invoice.
  void Usos(int32_t vencimiento, const char* es) {
    for (const char* fila : {"7, 4", "0, 6", "NULL, 3"}) {
      db.Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, "
              "NUMDOC_REF, FACTURA_REF, IMPORTE_REF, ES) VALUES (" +
              std::to_string(vencimiento) + ", 3, 70, 10, 10, 3, 70, " + fila + ", '" + es + "')");
    }
  }

  // An advance of the document, on the portfolio concept.
  template <typename Anticipo, typename Doc>
  Anticipo* Nuevo(Doc& doc, int32_t codigo, qv::TDateTime fecha, double importe, int32_t concepto) {
    auto* a = new Anticipo();
    a->Codigo = codigo;
    a->Fecha = fecha;
    a->Importe = importe;
    a->ConceptoCartera = concepto;
    a->Documento = &doc;
    doc.Anticipos.Add(a);
    return a;
  }

  // Stores the document's advances as a document's store does, twice: the
  // second store finds the uses written after the first.
  template <typename Doc>
  void Guardar(Doc& doc, int32_t vencimiento, const char* es) {
    doc.EliminarAnticipos(sql.get());
    doc.GuardarAnticipos(sql.get());
    ASSERT_EQ(doc.Anticipos[0]->Codigo, vencimiento);
    Usos(vencimiento, es);
    doc.EliminarAnticipos(sql.get());
    doc.GuardarAnticipos(sql.get());
    ASSERT_EQ(doc.Anticipos[0]->Codigo, vencimiento);
  }

  // Movement 2 of the due date against the values by column name.
  void Movimiento(int32_t vencimiento, const std::vector<std::pair<std::string, qv::Variant>>& valores) {
    qv::testing::ColumnRoundTrip fila(db.Db(), db.Tr(), "MOVIMIENTOCARTERA",
                                      {{"VENCIMIENTO_", vencimiento}, {"NUMERO", 2}});
    fila.Expect(valores, "advance movement");
    // Beside the initial movement, no other.
    qv::db::TIBQuery otros(&db.Db(), &db.Tr());
    otros.SQL().Add("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE NUMERO<>2 AND VENCIMIENTO_=" +
                    std::to_string(vencimiento));
    otros.Open();
    EXPECT_EQ(otros.Fields(0).AsInteger(), 1);
  }

  qv::testing::ErpTestDb db;
  std::unique_ptr<qv::db::TIBSQL> sql;
  std::shared_ptr<qv::RecordingErrorSink> informes;
  qv::ScopedErrorSink sink;
};

TEST_F(MovimientoAnticipoTest, ASalesAdvanceMovementCarriesItsColumns) {
  TSalidaAlmacen doc;
  doc.TIPO_ = kTipoPedido;
  doc.Serie->SetSerie(3);
  doc.Numero = 25;
  doc.Cliente->SetCliente(2);
  Nuevo<TVtoAnticipoCobro>(doc, 710, qv::EncodeDate(2026, 3, 2), 20, 4)->Vendedor->Vendedor = "V07";
  Guardar(doc, 710, "S");
  Movimiento(710, {{"TIPO_", "C"},
                   {"FECHA", qv::Variant::FromDateTime(qv::EncodeDate(2026, 3, 2))},
                   {"CONCEPTO_", 4},
                   {"CONCEPTO", "Anticipo Pedido 0003/0000025"},
                   {"DEBE", 0.0},
                   {"HABER", 20.0},
                   {"CONTRAPARTIDA", "4380000"},
                   {"SUBTIPO", "A"},
                   {"USADO", 4.0},
                   {"VENDEDOR_", "V07"},
                   {"CONTABILIZADO", "N"}});
  EXPECT_TRUE(informes->Entries().empty());
}

TEST_F(MovimientoAnticipoTest, APurchaseAdvanceMovementCarriesItsColumns) {
  TEntradaAlmacen doc;
  doc.SetTipo(kTipoAlbaran);
  doc.Serie->SetSerie(2);
  doc.Numero = 40;
  doc.Proveedor->SetCodigo("TEXSUR");
  Nuevo<TVtoAnticipoPago>(doc, 720, qv::EncodeDate(2026, 4, 9), 30, 6);
  Guardar(doc, 720, "E");
  Movimiento(720, {{"TIPO_", "P"},
                   {"FECHA", qv::Variant::FromDateTime(qv::EncodeDate(2026, 4, 9))},
                   {"CONCEPTO_", 6},
                   {"CONCEPTO", "Anticipo Albarán 0002/0000040"},
                   {"DEBE", 30.0},
                   {"HABER", 0.0},
                   {"CONTRAPARTIDA", "4070000"},
                   {"SUBTIPO", "A"},
                   {"USADO", 4.0},
                   {"VENDEDOR_", qv::Variant()},
                   {"CONTABILIZADO", "N"}});
  EXPECT_TRUE(informes->Entries().empty());
}

// The reference rows of the advances applied to a purchase document: each
// column read back by name; one with no amount writes none.
TEST_F(MovimientoAnticipoTest, APurchaseDocumentsAppliedAdvancesGetTheirReferenceRows) {
  TEntradaAlmacen doc;
  doc.SetTipo(kTipoAlbaran);
  doc.Serie->SetSerie(2);
  doc.Numero = 40;
  doc.Proveedor->SetCodigo("TEXSUR");
  TEntradaAlmacen pedido;  // the document that paid the advance
  pedido.SetTipo(kTipoPedido);
  pedido.Serie->SetSerie(3);
  pedido.Numero = 5;
  // Advance 900 applied to delivery note 40 of series 2 for the amount.
  auto aplicado = [&](double importe, int32_t factura, TEntradaAlmacen* propio) {
    auto* r = new TVtoAnticipoPago();
    r->Codigo = 900;
    r->SetTipoRef(kTipoAlbaran);
    r->SetSerieRef(2);
    r->SetNumDocRef(40);
    r->SetImporteRef(importe);
    r->SetFacturaRef(factura);
    r->Documento = propio;
    doc.AnticiposAplicados.Add(r);
  };
  aplicado(20.5, 31, &pedido);
  aplicado(0, 31, &pedido);
  EXPECT_EQ(doc.InsertarReferenciasVto(sql.get()), 1);
  qv::testing::ColumnRoundTrip fila(db.Db(), db.Tr(), "REFERENCIASVTO", {{"VENCIMIENTO_", 900}});
  fila.Expect({{"SERIE_", 3},
               {"NUMERODOC_", 5},
               {"TIPODOC_", kTipoPedido},
               {"TIPO_REF", kTipoAlbaran},
               {"SERIE_REF", 2},
               {"NUMDOC_REF", 40},
               {"FACTURA_REF", 31},
               {"IMPORTE_REF", 20.5},
               {"ES", "E"}},
              "reference");
  // Without a document of its own the advance stands on this one, and an
  // invoice reference of 0 is none.
  doc.AnticiposAplicados.Clear();
  db.Exec("DELETE FROM REFERENCIASVTO");
  aplicado(7, 0, nullptr);
  EXPECT_EQ(doc.InsertarReferenciasVto(sql.get()), 1);
  fila.Expect({{"SERIE_", 2}, {"NUMERODOC_", 40}, {"TIPODOC_", kTipoAlbaran}, {"FACTURA_REF", qv::Variant()}},
              "reference on this document");
  doc.AnticiposAplicados.Clear();
}

// A sales delivery note loads its own advances and those of its order applied
// to it; each applied advance stands on the order that received it, so that
// storing the note again keeps the order in the reference row.
TEST_F(MovimientoAnticipoTest, ASalesDeliveryNoteLoadsItsAdvancesAndKeepsTheOrderOfAnAppliedOne) {
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (900, 'A', 50)");
  db.Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES "
          "(900, 2, 3, 5, 9, 1)");
  db.Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
          "FACTURA_REF, IMPORTE_REF, ES) VALUES (900, 3, 5, 9, 10, 3, 40, NULL, 20, 'S')");
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (910, 'A', 30)");
  db.Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES "
          "(910, 2, 3, 40, 10, 1)");
  db.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, CONCEPTO_, VENDEDOR_) VALUES "
          "(910, 2, 'C', 4, 'V07')");
  TSalidaAlmacen doc;
  doc.TIPO_ = kTipoAlbaran;
  doc.Serie->SetSerie(3);
  doc.Numero = 40;
  doc.Cliente->SetCliente(2);
  auto q = db.NewQuery();
  doc.CargarAnticipos(q.get());
  ASSERT_EQ(doc.Anticipos.Count(), 1);
  EXPECT_EQ(doc.Anticipos[0]->Codigo, 910);
  EXPECT_EQ(doc.Anticipos[0]->Importe, 30);
  EXPECT_EQ(doc.Anticipos[0]->ConceptoCartera, 4);
  EXPECT_EQ(doc.Anticipos[0]->Documento, &doc);
  ASSERT_EQ(doc.AnticiposAplicados.Count(), 1);
  const TVtoAnticipoCobro* ap = doc.AnticiposAplicados[0];
  EXPECT_EQ(ap->Codigo, 900);
  EXPECT_EQ(ap->ImporteRef, 20);
  EXPECT_EQ(ap->TipoRef, kTipoAlbaran);
  EXPECT_EQ(ap->NumDocRef, 40);
  ASSERT_NE(ap->Documento, nullptr);
  EXPECT_EQ(ap->Documento->TIPO_, kTipoPedido);
  EXPECT_EQ(ap->Documento->Serie->SERIE_, 3);
  EXPECT_EQ(ap->Documento->Numero, 5);
  EXPECT_EQ(ap->Documento->Cliente->CLIENTE_, 2);
  EXPECT_TRUE(ap->DocumentoPedido);

  doc.EliminarReferenciasVto(sql.get());
  EXPECT_EQ(doc.InsertarReferenciasVto(sql.get()), 1);
  qv::testing::ColumnRoundTrip fila(db.Db(), db.Tr(), "REFERENCIASVTO", {{"VENCIMIENTO_", 900}});
  fila.Expect({{"SERIE_", 3}, {"NUMERODOC_", 5}, {"TIPODOC_", kTipoPedido}, {"NUMDOC_REF", 40}, {"ES", "S"}},
              "reference stored again");
}

}  // namespace
}  // namespace qv::business
