// Transfer lines: the cost amount and the line total, and the exit and
// entry rows (with the variant's property values) stored under the owner's
// key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/dormant/LineaTransferencia.h"
#include "business/lines/Serie.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// Checks the transfer line in two ways: the arithmetic runs on plain objects with no database,
// while storage goes through a fixture that saves a line and reads its rows back with raw SQL. In
// the arithmetic cases an owner document and a box flag decide whether the quantity is multiplied
// by the article's factors. In the storage cases the owner supplies type, series and number, which
// become the key of both rows, so it has to be filled in and attached before Save is called.
TEST(LineaTransferenciaCalculoTest, CostAndTotalFollowTheUnitAndTheOwner) {
  struct Caso {
    const char* nombre;
    bool porCajas;
    bool primero;      // a first owner document
    int32_t tipoSegundo;  // 0: no second owner
    double total;
    double coste;
  };
  // With quantity 2, boxes give a total of 2 x 12 x 3 = 72 from Factor and a cost of 2 x 10 x 1.5
  // = 30 from FactorCompra. Without the factors the same line gives 2 x 3 = 6 and 2 x 1.5 = 3,
  // which is also what a lone second owner of type 21 yields even though the article goes by
  // boxes.
  const std::vector<Caso> casos = {
      {"boxes, first owner", true, true, 0, 72, 30},
      {"boxes, only a second owner of type 21", true, false, 21, 6, 3},
      {"boxes, only a second owner of type 5", true, false, 5, 72, 30},
      {"units", false, true, 0, 6, 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TLineaTransferencia l;
    TMagnitud magnitud;
    magnitud.PorCajas = c.porCajas;
    l.Articulo->Magnitud = &magnitud;
    l.Articulo->Factor = 12;
    l.Articulo->FactorCompra = 10;
    l.CANTIDAD = 2;
    l.PRECIO = 3;
    l.PrecioCosteTransferencia = 1.5;
    TAlbaranVenta primero;
    TSalidaAlmacen segundo;
    segundo.TIPO_ = c.tipoSegundo;
    if (c.primero) l.Documento1 = &primero;
    if (c.tipoSegundo != 0) l.Documento2 = &segundo;
    l.Calcular();
    EXPECT_DOUBLE_EQ(l.IMPORTETOTAL, c.total);
    EXPECT_DOUBLE_EQ(l.ImporteCoste, c.coste);
    // magnitud is declared after l and so is destroyed before it; clearing the pointer keeps the
    // article from holding a dead address while l is torn down.
    l.Articulo->Magnitud = nullptr;
  }
}

class LineaTransferenciaDbTest : public ::testing::Test {
 protected:
  LineaTransferenciaDbTest() : q_(db_.NewQuery()), sql_(db_.NewSQL()) {}
  // Answers -1 for no row or a NULL value, so a missing row can't pass for a stored 0.
  int Entero(const std::string& select) {
    qv::db::TIBQuery q(&db_.Db(), &db_.Tr());
    q.SQL().Add(select);
    q.Open();
    const int v = q.IsEmpty() || q.Fields(0).IsNull() ? -1 : q.Fields(0).AsInteger();
    q.Close();
    return v;
  }
  std::string Texto(const std::string& select) {
    qv::db::TIBQuery q(&db_.Db(), &db_.Tr());
    q.SQL().Add(select);
    q.Open();
    const std::string v = q.IsEmpty() ? "" : q.Fields(0).AsString();
    q.Close();
    return v;
  }

  // Must stay ahead of q_ and sql_: members are initialised in declaration order and both are
  // created from db_, which is then also destroyed last.
  qv::testing::ErpTestDb db_{true};
  std::unique_ptr<qv::db::TIBQuery> q_;
  std::unique_ptr<qv::db::TIBSQL> sql_;
};

TEST_F(LineaTransferenciaDbTest, TheLineIsStoredAsAnExitAndAnEntryRow) {
  TLineaTransferencia sinDueno;
  // A line with no owner has no key to be stored under, so Save answers 0. Counts can't be
  // negative, so a sum of 0 proves both tables are empty; this must run before the loop below adds
  // rows.
  EXPECT_EQ(sinDueno.Save(sql_.get()), 0);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA") + Entero("SELECT COUNT(*) FROM LINEAENTRADA"), 0);

  struct Caso {
    int32_t tipo;
    double salida;
  };
  // Quantity 10, second quantity 4: a document of type 5 takes 4 out; types
  // 2 and 3 take the whole quantity.
  const std::vector<Caso> casos = {{5, 4}, {2, 10}, {3, 10}};
  int32_t numero = 40;
  for (const Caso& c : casos) {
    SCOPED_TRACE("type " + std::to_string(c.tipo));
    TSalidaAlmacen documento;
    documento.TIPO_ = c.tipo;
    documento.Serie->SetSerie(2);
    // Incremented before use, so the three documents are numbered 41, 42 and 43 and each query
    // finds only its own case's rows.
    documento.Numero = ++numero;
    TLineaTransferencia l;
    l.Articulo->SetCodigo("GUI001");
    l.Articulo->Consulta(q_.get());
    l.NUM_LIN = 0;
    l.CONCEPTO = "Traspaso";
    l.CANTIDAD = 10;
    l.Cantidad2 = 4;
    l.PRECIO = 24;
    l.PrecioCosteTransferencia = 11.5;
    l.AlmacenOrigen->Codigo = "001";
    l.AlmacenDestino->Codigo = "002";
    l.Documento2 = &documento;
    EXPECT_EQ(l.Save(sql_.get()), 1);
    const std::string clave = " WHERE TIPO_ = " + std::to_string(c.tipo) + " AND SERIE_ = 2 AND NUMERO_ = " +
                              std::to_string(numero) + " AND NUM_LIN = 0";
    EXPECT_EQ(Entero("SELECT CAST(CANTIDAD AS INTEGER) FROM LINEASALIDA" + clave), static_cast<int>(c.salida));
    EXPECT_EQ(Entero("SELECT CAST(CANTIDAD AS INTEGER) FROM LINEAENTRADA" + clave), 10);
    EXPECT_EQ(Texto("SELECT ALMACEN_ FROM LINEASALIDA" + clave), "001");
    EXPECT_EQ(Texto("SELECT ALMACEN_ FROM LINEAENTRADA" + clave), "002");
    // The cost is scaled by ten before the integer cast so that its decimal survives: 11.5 becomes
    // 115.
    EXPECT_EQ(Entero("SELECT CAST(PRECIOCOSTE * 10 AS INTEGER) FROM LINEAENTRADA" + clave), 115);
    EXPECT_EQ(Texto("SELECT ARTICULO_ FROM LINEAENTRADA" + clave), "GUI001");
  }
}

TEST_F(LineaTransferenciaDbTest, TheSelectedVariantsValuesGoWithBothRows) {
  TSalidaAlmacen documento;
  documento.TIPO_ = 2;
  documento.Serie->SetSerie(1);
  documento.Numero = 9;
  TLineaTransferencia l;
  l.Articulo->SetCodigo("PAN001");
  l.Articulo->Consulta(q_.get());
  l.Articulo->CargarPropiedades(q_.get());
  // The article is read first, then its properties, then its variants; the assertion that follows
  // guards Items(0), which needs at least one variant.
  l.Articulo->Desgloses->Cargar(q_.get(), true);
  ASSERT_GT(l.Articulo->Desgloses->NumDesgloses(), 0);
  TDesglose* d = l.Articulo->Desgloses->Desgloses.Items(0);
  // Save picks up the variant through this flag; nothing else in the test tells the line which one
  // is being moved.
  d->Seleccionado = true;
  const int valores = d->Valores.Count();
  ASSERT_GT(valores, 0);
  l.AlmacenOrigen->Codigo = "001";
  l.AlmacenDestino->Codigo = "002";
  l.Documento1 = &documento;
  EXPECT_EQ(l.Save(sql_.get()), 1);
  // One row is expected for each value of the variant, in the exit table and again in the entry
  // table.
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 2 AND SERIE_ = 1 AND NUMERO_ = 9"), valores);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM VAL_PROP_LIN_ENT WHERE TIPO_ = 2 AND SERIE_ = 1 AND NUMERO_ = 9"), valores);
  // The rows carry the variant's own code only when it has no variable values; otherwise they
  // carry 0.
  EXPECT_EQ(Entero("SELECT MIN(DESGLOSE_) FROM VAL_PROP_LIN_ENT WHERE NUMERO_ = 9"),
            d->SinValoresVariables() ? d->Codigo : 0);
}

}  // namespace
}  // namespace qv::business::testing
