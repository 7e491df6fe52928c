/*
 * Pins down a product variant, its collection and its row reader: what a new variant holds, what
 * clearing keeps, what copying duplicates and how joined rows become objects. Rellenar and
 * Margenes supply a fully set variant for the in-memory tests, so a field forgotten by a copy or a
 * clear shows up as a wrong value. The database tests seed one article with two variants, build a
 * join in Consulta and let LeerCampos take rows from the open dataset. That reader moves the
 * dataset forward itself, so the loop here tests Eof and does not call Next.
 */
#include "business/catalogue/Desglose.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// The order matters: the reader test expects position i to hold i + 1, and the margin columns of
// variant 1 are inserted as 1 to 12 in this same sequence. The pointers reach into d, so they are
// usable only while d lives.
std::vector<double*> Margenes(TDesglose& d) {
  return {&d.MargenT1,    &d.MargenT2,    &d.MargenT3,    &d.MargenT1s,
          &d.MargenT2s,   &d.MargenT3s,   &d.MargenComT1, &d.MargenComT2,
          &d.MargenComT3, &d.MargenComT1s, &d.MargenComT2s, &d.MargenComT3s};
}

// A variant with every field set, two values (each with its property), one
// stock entry and one barcode.
void Rellenar(TDesglose& d, TArticulo* articulo) {
  // The numbers avoid the defaults, which are 1 for the code and both factors and 0 for the other
  // numbers, so a field that was not copied or was wrongly reset cannot pass by chance.
  d.SetCodigo(4);
  d.SetTarifa1(1);
  d.SetTarifa2(2);
  d.SetTarifa3(3);
  d.SetTarifa1s(1.1);
  d.SetTarifa2s(2.2);
  d.SetTarifa3s(3.3);
  for (double* m : Margenes(d)) *m = 9;
  d.SetFactor(2);
  d.SetFactorCompra(3);
  d.Generado = true;
  // Only a pointer is stored: callers pass the address of a local article, or null, so the variant
  // must not delete it.
  d.Articulo = articulo;
  d.Seleccionado = true;
  d.Imagen = "v.png";
  d.CantidadSeleccionada = 2.5;
  d.PrecioCoste = 4;
  d.SetImpTasa(0.5);
  d.SetPorTasa(1.5);
  d.SetDtoCompra(5);
  d.SetCosteBruto(6);
  d.SetFechaCaducidad(45000);
  for (const char* valor : {"M", "ROJO"}) {
    auto* v = new TValorPropiedad();
    v->SetValor(valor);
    v->SetDescripcion(std::string("desc ") + valor);
    // A separate property per value lets the tests tell the two copies apart: assigning a variant
    // leaves this pointer null in the copy, while assigning a collection duplicates the property.
    v->Propiedad = new TPropiedad();
    v->Propiedad->SetCodigo(std::string("P") + valor);
    v->Propiedad->SetNombre(std::string("Nombre ") + valor);
    v->Propiedad->SetDescripcion(std::string("Desc ") + valor);
    v->Propiedad->SetValoresVariables(true);
    // The back pointer is set by hand before adding. After a copy it has to name the destination
    // variant, which the copy test checks.
    v->Desglose = &d;
    d.Valores.Add(v);
  }
  auto* s = new TStock();
  // A new stock entry already has its warehouse object, so the code can be set through it at once.
  s->Almacen->SetCodigo("001");
  s->SetStock(7);
  s->Desglose = &d;
  d.Stocks.Add(s);
  d.CodigosBarras.Add(new TCodigoBarras());
}

// Takes one variant through three stages: freshly built, filled and cleared, then emptied list by
// list. Limpiar is a partial reset, so code that reuses a variant still finds the old prices,
// article, values and stocks in it.
TEST(DesgloseTest, NewVariantDefaultsAndLimpiarClearsOnlyBarcodesMarginsAndExpiry) {
  TDesglose d;
  EXPECT_EQ(d.Tabla, "");
  EXPECT_EQ(d.CamposClave, "");
  EXPECT_EQ(d.Codigo, 1);
  EXPECT_EQ(d.Factor, 1);
  EXPECT_EQ(d.FactorCompra, 1);
  for (double v : {d.Tarifa1, d.Tarifa2, d.Tarifa3, d.Tarifa1s, d.Tarifa2s, d.Tarifa3s,
                   d.CantidadSeleccionada, d.PrecioCoste, d.ImpTasa, d.PorTasa, d.DtoCompra,
                   d.CosteBruto, d.FechaCaducidad}) {
    EXPECT_EQ(v, 0);
  }
  for (double* m : Margenes(d)) EXPECT_EQ(*m, 0);
  EXPECT_FALSE(d.Generado);
  EXPECT_FALSE(d.Seleccionado);
  EXPECT_EQ(d.Articulo, nullptr);
  EXPECT_EQ(d.Imagen, "");
  EXPECT_EQ(d.Valores.Count(), 0);
  EXPECT_EQ(d.Stocks.Count(), 0);
  EXPECT_EQ(d.CodigosBarras.Count(), 0);
  EXPECT_EQ(d.Nuevo, 1);

  TArticulo articulo;
  Rellenar(d, &articulo);
  // Moves both flags away from the state Limpiar should restore: 0 has to become 1 again for
  // Nuevo, and 1 has to become 0 for Actualizado.
  d.SetNuevo(0);
  d.SetActualizado(1);
  d.Limpiar();
  EXPECT_EQ(d.CodigosBarras.Count(), 0);
  for (double* m : Margenes(d)) EXPECT_EQ(*m, 0);
  EXPECT_EQ(d.FechaCaducidad, 0);
  EXPECT_EQ(d.Nuevo, 1);
  EXPECT_EQ(d.Actualizado, 0);
  // Kept.
  EXPECT_EQ(d.Codigo, 4);
  // Exact comparison of a fraction works here because the same literal is stored and read back
  // with no arithmetic in between.
  EXPECT_EQ(d.Tarifa3s, 3.3);
  EXPECT_EQ(d.Factor, 2);
  EXPECT_EQ(d.PrecioCoste, 4);
  EXPECT_EQ(d.Imagen, "v.png");
  EXPECT_TRUE(d.Generado);
  EXPECT_EQ(d.Articulo, &articulo);
  // Limpiar leaves both of these lists alone; emptying them takes LimpiarValores and
  // LimpiarStocks, called further down.
  EXPECT_EQ(d.Valores.Count(), 2);
  EXPECT_EQ(d.Stocks.Count(), 1);

  EXPECT_EQ(d.GetValorPropiedad(1)->Valor, "ROJO");
  EXPECT_EQ(d.GetStock(0)->Stock, 7);
  // With two values the valid indexes are 0 and 1, so 2 is the first one past the end. A bad index
  // raises an exception rather than giving null.
  EXPECT_THROW(d.GetValorPropiedad(2), EListError);
  EXPECT_THROW(d.GetStock(-1), EListError);
  // The three calls return how many entries they removed. The barcodes give 0 because Limpiar has
  // already emptied that list.
  EXPECT_EQ(d.LimpiarValores(), 2);
  EXPECT_EQ(d.LimpiarStocks(), 1);
  EXPECT_EQ(d.LimpiarCodigosBarras(), 0);
}

// Assignment between variants carries the scalar fields and the state flags, duplicates values and
// stocks, and leaves the barcodes of the destination untouched.
TEST(DesgloseTest, CopyTakesFieldsAndFlagsAndCopiesValuesAndStocksButNotBarcodes) {
  TArticulo articulo;
  TDesglose src;
  Rellenar(src, &articulo);
  // These flags differ from those of a new object, so finding them in dst proves they travel with
  // the copy. TFamilia behaves otherwise: its copy stays marked as new.
  src.SetNuevo(0);
  src.SetModificado(1);
  src.SetActualizado(1);

  TDesglose dst;
  // Source and destination each hold one barcode. Ending with a count of 1 and this same pointer
  // shows that the assignment neither appends the source's barcode nor replaces the existing one.
  auto* cb = new TCodigoBarras();
  dst.CodigosBarras.Add(cb);
  dst = src;
  EXPECT_EQ(dst.Codigo, 4);
  EXPECT_EQ(dst.Tarifa1s, 1.1);
  EXPECT_EQ(dst.MargenComT3s, 9);
  EXPECT_EQ(dst.FactorCompra, 3);
  EXPECT_EQ(dst.Imagen, "v.png");
  EXPECT_TRUE(dst.Generado);
  EXPECT_TRUE(dst.Seleccionado);
  EXPECT_EQ(dst.CantidadSeleccionada, 2.5);
  EXPECT_EQ(dst.ImpTasa, 0.5);
  EXPECT_EQ(dst.PorTasa, 1.5);
  EXPECT_EQ(dst.DtoCompra, 5);
  EXPECT_EQ(dst.CosteBruto, 6);
  EXPECT_EQ(dst.FechaCaducidad, 45000);
  EXPECT_EQ(dst.Articulo, &articulo);
  EXPECT_EQ(dst.Nuevo, 0);
  EXPECT_EQ(dst.Modificado, 1);
  EXPECT_EQ(dst.Actualizado, 1);
  ASSERT_EQ(dst.Valores.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TValorPropiedad* v = dst.GetValorPropiedad(i);
    // The objects must be distinct so that each variant can free its own list without touching the
    // other's.
    EXPECT_NE(v, src.GetValorPropiedad(i));
    EXPECT_EQ(v->Valor, src.GetValorPropiedad(i)->Valor);
    EXPECT_EQ(v->Descripcion, src.GetValorPropiedad(i)->Descripcion);
    // The source value has a property, but a plain variant copy does not bring it. Code that reads
    // Propiedad after such an assignment has to allow for null.
    EXPECT_EQ(v->Propiedad, nullptr);
    EXPECT_EQ(v->Desglose, &dst);
  }
  ASSERT_EQ(dst.Stocks.Count(), 1);
  EXPECT_NE(dst.GetStock(0), src.GetStock(0));
  // The duplication goes one level deeper for stocks: the warehouse object is also separate, with
  // the same code.
  EXPECT_NE(dst.GetStock(0)->Almacen.get(), src.GetStock(0)->Almacen.get());
  EXPECT_EQ(dst.GetStock(0)->Almacen->Codigo, "001");
  EXPECT_EQ(dst.GetStock(0)->Stock, 7);
  EXPECT_EQ(dst.GetStock(0)->Desglose, &dst);
  ASSERT_EQ(dst.CodigosBarras.Count(), 1);
  EXPECT_EQ(dst.CodigosBarras[0], cb);
}

// Covers adding to a collection, copying it and emptying it. Unlike a plain variant assignment,
// the collection copy also duplicates the property behind each value.
TEST(ConjuntoDesglosesTest, CollectionDefaultsAnadirLimpiarAndDeepCopy) {
  TConjuntoDesgloses c;
  EXPECT_EQ(c.NumDesgloses(), 0);
  EXPECT_EQ(c.Articulo, nullptr);
  EXPECT_FALSE(c.Generado);

  TArticulo articulo;
  TConjuntoDesgloses src;
  src.Articulo = &articulo;
  auto* d = new TDesglose();
  // Filled with a null article on purpose, so that the pointer checked after Anadir can only have
  // come from the collection.
  Rellenar(*d, nullptr);
  src.Anadir(d);
  EXPECT_EQ(d->Articulo, &articulo);
  src.Anadir(new TDesglose());
  EXPECT_EQ(src.GetDesglose(1)->Articulo, &articulo);
  EXPECT_THROW(src.GetDesglose(2), EListError);
  EXPECT_THROW(src.GetDesglose(-1), EListError);
  src.Generado = true;

  // The destination starts with one variant and Generado set. Ending with 2 variants rather than 3
  // shows that assignment replaces the contents, and Generado ends false although it is true in
  // the source.
  c.Anadir(new TDesglose());
  c.Generado = true;
  c = src;
  EXPECT_FALSE(c.Generado);
  EXPECT_EQ(c.Articulo, &articulo);
  ASSERT_EQ(c.NumDesgloses(), 2);
  TDesglose* copia = c.GetDesglose(0);
  EXPECT_NE(copia, d);
  EXPECT_EQ(copia->Codigo, 4);
  ASSERT_EQ(copia->Valores.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TPropiedad* p = copia->GetValorPropiedad(i)->Propiedad;
    const TPropiedad* po = d->GetValorPropiedad(i)->Propiedad;
    // Asserted before any field is read, since a null property would crash the comparisons below.
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, po);
    EXPECT_EQ(p->Codigo, po->Codigo);
    EXPECT_EQ(p->Nombre, po->Nombre);
    EXPECT_EQ(p->Descripcion, po->Descripcion);
    EXPECT_TRUE(p->ValoresVariables);
  }

  src.Generado = true;
  // Returns the number of variants removed and drops the Generado mark, but keeps the article, so
  // the collection can be filled again for the same one.
  EXPECT_EQ(src.Limpiar(), 2);
  EXPECT_EQ(src.NumDesgloses(), 0);
  EXPECT_FALSE(src.Generado);
  EXPECT_EQ(src.Articulo, &articulo);
  // The copy is independent of the source it came from.
  EXPECT_EQ(c.GetDesglose(0)->GetValorPropiedad(0)->Propiedad->Codigo, "PM");
}

// ---- the row-group reader ----

class DesgloseDbTest : public CatalogueDbTest {
 protected:
  // The two variants exercise both halves of the union in Consulta: variant 1 has stock rows and
  // variant 2 has none.
  void SetUp() override {
    for (const char* p : {"ACABADO", "COLOR", "TALLA"}) {
      db.Exec(std::string("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('") + p + "', '" + p +
              "')");
    }
    db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE) "
            "VALUES ('ACABADO', 'MATE', 'Mate', 3, 1)");
    db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) "
            "VALUES ('COLOR', 'ROJO', 'Rojo', 2)");
    db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) "
            "VALUES ('TALLA', 'M', 'Mediana', 1)");
    db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) "
            "VALUES ('TALLA', 'L', 'Grande', 2)");
    // Only two margins are set on the article. Variant 2 has none of its own, so it should read 11
    // and 33 from here and 0 where the article is empty too.
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MARGENT1, MARGENCOMT3S) "
            "VALUES ('CAM', 'Camiseta', 11, 33)");
    // Variant 1: three values, stock in two warehouses, margins of its own.
    db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1, TARIFA1S, TARIFA2, TARIFA2S, "
            "TARIFA3, TARIFA3S, FACTOR, FACTORCOMPRA, IMAGEN, PRECIOCOSTE, PORTASA, IMPTASA, "
            "DTO_COMPRA, COSTE_BRUTO, MARGENT1, MARGENT2, MARGENT3, MARGENT1S, MARGENT2S, "
            "MARGENT3S, MARGENCOMT1, MARGENCOMT2, MARGENCOMT3, MARGENCOMT1S, MARGENCOMT2S, "
            "MARGENCOMT3S, FECHACAD) VALUES (1, 'CAM', 10, 12.1, 9, 10.89, 8, 9.68, 2, 3, "
            "'v1.png', 5, 1.5, 0.5, 4, 6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, '2025-03-31')");
    // Three values joined with the two warehouses below give six rows for variant 1, which the
    // reader must fold back into three values and two stocks.
    for (const char* pv : {"'ACABADO', 'MATE'", "'COLOR', 'ROJO'", "'TALLA', 'M'"}) {
      db.Exec(std::string("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) "
                          "VALUES (") + pv + ", 1, 'CAM')");
    }
    // Warehouse 002 goes in before 001, so finding 001 first in the result depends on the sorting
    // of the query and not on insertion order.
    db.Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX) "
            "VALUES ('002', 1, 'CAM', 4, 1, 10)");
    db.Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX) "
            "VALUES ('001', 1, 'CAM', 3, 0, 5)");
    // Variant 2: no stock row, margins of the article, no expiry date.
    db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (2, 'CAM', 7)");
    for (const char* pv : {"'COLOR', 'ROJO'", "'TALLA', 'L'"}) {
      db.Exec(std::string("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) "
                          "VALUES (") + pv + ", 2, 'CAM')");
    }
  }

  // The variants of CAM, one row per value and warehouse, ordered by
  // number, warehouse and property.
  static std::string Consulta(bool conFechaCad) {
    // A margin of the variant wins; when it is NULL, the article's margin is returned under the
    // same column name, so the reader needs no special case.
    const std::string margenes =
        "COALESCE(D.MARGENT1, A.MARGENT1) AS MARGENT1, COALESCE(D.MARGENT2, A.MARGENT2) AS "
        "MARGENT2, COALESCE(D.MARGENT3, A.MARGENT3) AS MARGENT3, COALESCE(D.MARGENT1S, "
        "A.MARGENT1S) AS MARGENT1S, COALESCE(D.MARGENT2S, A.MARGENT2S) AS MARGENT2S, "
        "COALESCE(D.MARGENT3S, A.MARGENT3S) AS MARGENT3S, COALESCE(D.MARGENCOMT1, A.MARGENCOMT1) "
        "AS MARGENCOMT1, COALESCE(D.MARGENCOMT2, A.MARGENCOMT2) AS MARGENCOMT2, "
        "COALESCE(D.MARGENCOMT3, A.MARGENCOMT3) AS MARGENCOMT3, COALESCE(D.MARGENCOMT1S, "
        "A.MARGENCOMT1S) AS MARGENCOMT1S, COALESCE(D.MARGENCOMT2S, A.MARGENCOMT2S) AS "
        "MARGENCOMT2S, COALESCE(D.MARGENCOMT3S, A.MARGENCOMT3S) AS MARGENCOMT3S";
    const std::string cabeza =
        "SELECT D.DESGLOSE_, D.ARTICULO_, D.TARIFA1, D.TARIFA1S, D.TARIFA2, D.TARIFA2S, D.TARIFA3, "
        "D.TARIFA3S, D.FACTOR, D.FACTORCOMPRA, D.IMAGEN, " +
        margenes + ", DPV.PROPIEDAD_, DPV.VALOR_, VP.VALOR, VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE, ";
    // The expiry column is appended last and only on request, so leaving it out does not shift the
    // positions used by ORDER BY.
    const std::string cola = std::string(", D.PRECIOCOSTE, D.PORTASA, D.IMPTASA, D.DTO_COMPRA, ") +
                             "D.COSTE_BRUTO" + (conFechaCad ? ", D.FECHACAD" : "") +
                             " FROM DESGLOSE D JOIN DESG_PROP_VAL DPV ON (D.DESGLOSE_=DPV.DESGLOSE_ "
                             "AND D.ARTICULO_ = DPV.ARTICULO_) JOIN VALOR_PROP VP ON "
                             "(VP.PROPIEDAD_ = DPV.PROPIEDAD_ AND VP.VALOR = DPV.VALOR_) ";
    // The first half gives a row per value and warehouse; the second gives variants without stock,
    // with typed NULLs so that its columns line up with the first. ORDER BY uses positions: 1 is
    // DESGLOSE_, 30 is ALMACEN_ and 24 is DPV.PROPIEDAD_. A column added before any of these needs
    // the numbers changed. For the seeded data the result has 6 + 2 = 8 rows.
    return cabeza +
           "DA.ALMACEN_, CAST(DA.STOCK AS DOUBLE PRECISION) AS STOCK, DA.EXMIN, DA.EXMAX" + cola +
           "JOIN DESG_ALMACEN DA ON (D.DESGLOSE_=DA.DESGLOSE_ AND D.ARTICULO_ = DA.ARTICULO_) "
           "JOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_ WHERE D.ARTICULO_ = 'CAM' UNION " +
           cabeza +
           "CAST(NULL AS VARCHAR(3)), CAST(NULL AS DOUBLE PRECISION), CAST(NULL AS DOUBLE "
           "PRECISION), CAST(NULL AS DOUBLE PRECISION)" +
           cola +
           "JOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_ WHERE D.ARTICULO_ = 'CAM' AND D.DESGLOSE_ "
           "NOT IN (SELECT DG.DESGLOSE_ FROM DESGLOSE DG JOIN DESG_ALMACEN DAL ON "
           "(DG.DESGLOSE_=DAL.DESGLOSE_ AND DG.ARTICULO_ = DAL.ARTICULO_) WHERE "
           "DG.ARTICULO_='CAM') ORDER BY 1 ASC, 30 ASC, 24";
  }
};

// Eight rows must yield two variants, so the reader has to find the end of each group by itself
// and drop the repeats caused by the join.
TEST_F(DesgloseDbTest, LeerCamposReadsOneVariantPerRowGroup) {
  auto& q = Abrir(Consulta(true));
  TObjectList<TDesglose> leidos;
  while (!q.Eof()) {
    auto* d = new TDesglose();
    leidos.Add(d);
    // A marker date, so that the read must overwrite it: with the stored date for variant 1, and
    // with 0 for variant 2, whose date is NULL.
    d->SetFechaCaducidad(123);
    // Consumes every row of the current variant and stops at the next one or at the end. The loop
    // ends only because of this advance.
    d->LeerCampos(&q);
  }
  ASSERT_EQ(leidos.Count(), 2);

  TDesglose& d1 = *leidos[0];
  EXPECT_EQ(d1.Codigo, 1);
  EXPECT_EQ(d1.Tarifa1, 10);
  EXPECT_EQ(d1.Tarifa1s, 12.1);
  EXPECT_EQ(d1.Tarifa2, 9);
  EXPECT_EQ(d1.Tarifa2s, 10.89);
  EXPECT_EQ(d1.Tarifa3, 8);
  EXPECT_EQ(d1.Tarifa3s, 9.68);
  EXPECT_EQ(d1.Factor, 2);
  EXPECT_EQ(d1.FactorCompra, 3);
  EXPECT_EQ(d1.Imagen, "v1.png");
  EXPECT_EQ(d1.PrecioCoste, 5);
  EXPECT_EQ(d1.PorTasa, 1.5);
  EXPECT_EQ(d1.ImpTasa, 0.5);
  EXPECT_EQ(d1.DtoCompra, 4);
  EXPECT_EQ(d1.CosteBruto, 6);
  const std::vector<double*> m1 = Margenes(d1);
  for (size_t i = 0; i < m1.size(); ++i) EXPECT_EQ(*m1[i], static_cast<double>(i + 1)) << i;
  EXPECT_DOUBLE_EQ(d1.FechaCaducidad, qv::EncodeDate(2025, 3, 31));
  // Three values (not six), in property order, each with its own property.
  ASSERT_EQ(d1.Valores.Count(), 3);
  const std::vector<std::pair<std::string, std::string>> valores = {
      {"ACABADO", "MATE"}, {"COLOR", "ROJO"}, {"TALLA", "M"}};
  for (int i = 0; i < 3; ++i) {
    const TValorPropiedad* v = d1.GetValorPropiedad(i);
    ASSERT_NE(v->Propiedad, nullptr);
    EXPECT_EQ(v->Propiedad->Codigo, valores[static_cast<size_t>(i)].first);
    EXPECT_EQ(v->Valor, valores[static_cast<size_t>(i)].second);
    EXPECT_EQ(v->Desglose, &d1);
  }
  EXPECT_EQ(d1.GetValorPropiedad(0)->Descripcion, "Mate");
  // MATE has the highest ORDEN of the three values and still comes first, since the list follows
  // the property code of the rows and not ORDEN.
  EXPECT_EQ(d1.GetValorPropiedad(0)->Orden, 3);
  EXPECT_TRUE(d1.GetValorPropiedad(0)->ValCombinable);
  // Two stock entries in warehouse order.
  ASSERT_EQ(d1.Stocks.Count(), 2);
  EXPECT_EQ(d1.GetStock(0)->Almacen->Codigo, "001");
  EXPECT_EQ(d1.GetStock(0)->Stock, 3);
  EXPECT_EQ(d1.GetStock(0)->ExMax, 5);
  EXPECT_EQ(d1.GetStock(1)->Almacen->Codigo, "002");
  EXPECT_EQ(d1.GetStock(1)->Stock, 4);
  EXPECT_EQ(d1.GetStock(1)->ExMin, 1);
  EXPECT_EQ(d1.GetStock(1)->ExMax, 10);
  EXPECT_EQ(d1.GetStock(1)->Desglose, &d1);
  EXPECT_EQ(d1.Actualizado, 1);
  EXPECT_EQ(d1.Nuevo, 0);

  // No stock row: every value and no stock; margins of the article; a NULL
  // expiry date reads as 0.
  TDesglose& d2 = *leidos[1];
  EXPECT_EQ(d2.Codigo, 2);
  EXPECT_EQ(d2.Tarifa1, 7);
  EXPECT_EQ(d2.MargenT1, 11);
  EXPECT_EQ(d2.MargenComT3s, 33);
  // Neither the variant nor the article has this margin, so COALESCE gives NULL and the reader
  // turns it into 0.
  EXPECT_EQ(d2.MargenT2, 0);
  EXPECT_EQ(d2.FechaCaducidad, 0);
  ASSERT_EQ(d2.Valores.Count(), 2);
  EXPECT_EQ(d2.GetValorPropiedad(1)->Valor, "L");
  EXPECT_EQ(d2.Stocks.Count(), 0);
}

// The expiry column is optional for the reader. Without it the marker 123 survives, even though
// the table holds a date for this variant.
TEST_F(DesgloseDbTest, WithoutTheExpiryColumnTheDateStays) {
  auto& q = Abrir(Consulta(false));
  TDesglose d;
  d.SetFechaCaducidad(123);
  d.LeerCampos(&q);
  EXPECT_EQ(d.Codigo, 1);
  EXPECT_EQ(d.FechaCaducidad, 123);
  // The dataset stands on the next variant's first row.
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("DESGLOSE_").AsInteger(), 2);
}

}  // namespace
}  // namespace qv::business::testing
