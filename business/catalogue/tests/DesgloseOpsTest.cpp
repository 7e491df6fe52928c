/*
 * Tests how the variants of an article are loaded, generated, searched, stored, described and
 * compared, and how stock is taken from them or spread over batches. The fixture builds article
 * ART1 twice, as rows in the test database and as objects in memory, because the code under test
 * combines the two. A typical test puts rows in with the "Guardado" helpers or builds variants by
 * hand, calls one operation, and then reads the tables back through Fila, Cuenta and StockDe. A
 * derived fixture adds dated batches for the tests that spread a quantity. The literal SQL and the
 * expected numbers depend on each other, so a change to the rows of a fixture means tracing the
 * sums again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ArticuloPropio.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/lines/LineaVenta.h"
#include "platform/calc/CalcExpress.h"
#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/NumberText.h"

namespace qv::business::testing {
namespace {

using Valores = std::vector<std::pair<std::string, std::string>>;  // property, value

// The stand-in holds article ART1 with the properties A_TALLA (S, M) and
// B_COLOR (R, A), in this code order, and the warehouses A01 and A02.
class DesgloseOpsTest : public CatalogueDbTest {
 protected:
  // The rows and the objects must describe the same two properties in the same order: the loads
  // read the stored variants from the tables, but take the article's properties from memory.
  void SetUp() override {
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MARGENT1) VALUES ('ART1', 'Camiseta', 12)");
    db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('A_TALLA', 'Talla')");
    db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('B_COLOR', 'Color')");
    db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('A_TALLA', 'S', 'Pequena', 1)");
    db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('A_TALLA', 'M', 'Mediana', 2)");
    db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('B_COLOR', 'R', 'Rojo', 1)");
    db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('B_COLOR', 'A', 'Azul', 2)");
    db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('ART1', 'A_TALLA')");
    db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('ART1', 'B_COLOR')");
    db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central')");
    db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A02', 'Tienda')");
    art = propio.Articulo();
    art->SetCodigo("ART1");
    // Insertar stores nothing while the article is marked new, so the flag is cleared here for the
    // write tests.
    art->SetNuevo(0);
    AnadirPropiedad(*art, "A_TALLA", "Talla", {{"S", "Pequena"}, {"M", "Mediana"}});
    AnadirPropiedad(*art, "B_COLOR", "Color", {{"R", "Rojo"}, {"A", "Azul"}});
    q = db.NewQuery();
    sql = db.NewSQL();
  }

  // Builds a property with its values and hangs it on the article. The order of the calls and of
  // the values matters, since the combinations are generated in that order. The property is
  // returned so that a test can still change it, for instance to give it variable values.
  static TPropiedad* AnadirPropiedad(TArticulo& a, const std::string& codigo,
                                     const std::string& nombre, const Valores& valores) {
    auto* p = new TPropiedad();
    p->SetCodigo(codigo);
    p->SetNombre(nombre);
    for (const auto& [valor, descripcion] : valores) {
      auto* v = new TValorPropiedad();
      v->SetValor(valor);
      v->SetDescripcion(descripcion);
      // The value points back to its property; TextosValores reads the property code through this
      // link.
      v->Propiedad = p;
      p->Valores.Add(v);
    }
    a.Propiedades->Elementos.Add(p);
    return p;
  }

  // A stored variant of ART1 with its values (and their VALOR_PROP rows).
  void Guardado(int n, const Valores& valores, const std::string& fechacad = "NULL") {
    // TARIFA1 is ten times the number, so variant 4 is stored with 40, and MARGENT2 is 7. MARGENT1
    // is left out and stays NULL, which lets a load show the fallback to the article's 12. The
    // expiry date goes into the statement as it is, so a caller passes the SQL quotes too, as in
    // "'2025-01-15'".
    db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1, MARGENT2, FECHACAD) VALUES (" +
            std::to_string(n) + ", 'ART1', " + std::to_string(n * 10) + ", 7, " + fechacad + ")");
    for (const auto& [propiedad, valor] : valores) {
      // Only the value codes are written here; their descriptions come from the VALOR_PROP rows of
      // SetUp. An empty list leaves a variant without values, which a load skips.
      db.Exec("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('" +
              propiedad + "', '" + valor + "', " + std::to_string(n) + ", 'ART1')");
    }
  }

  // The limits are fixed at 1 and 9, so a test can tell stored limits from those it sets itself.
  // As with the expiry date above, the date is raw SQL text.
  void StockGuardado(int n, const std::string& almacen, double stock,
                     const std::string& alta = "NULL") {
    db.Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX, "
            "DESGFECHAALTA) VALUES ('" + almacen + "', " + std::to_string(n) + ", 'ART1', " +
            qv::RealToText(stock) + ", 1, 9, " + alta + ")");
  }

  // The article is a parameter so that a test can let another article hold the barcode. The same
  // code may be inserted twice.
  void CodigoGuardado(const std::string& codigo, const std::string& articulo, int n) {
    db.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_, TIPO) VALUES ('" + codigo +
            "', '" + articulo + "', " + std::to_string(n) + ", 'EAN')");
  }

  // The first row of a query with text parameters :p0, :p1...
  qv::db::TIBQuery& Fila(const std::string& texto, const std::vector<std::string>& valores) {
    // The query is kept in filas_ because the caller gets a reference to it. When the vector grows
    // it moves the pointers, not the queries, so a row fetched earlier in a test stays usable
    // after further calls.
    filas_.push_back(db.NewQuery());
    auto& f = *filas_.back();
    f.SQL().Add(texto);
    for (size_t i = 0; i < valores.size(); ++i) {
      // Parameters are matched by position, the first value going to :p0. They are bound as text
      // even for numeric columns, which is why StockDe passes the variant number through
      // to_string.
      f.ParamByName("p" + std::to_string(i)).SetString(valores[i]);
    }
    f.Open();
    f.First();
    return f;
  }

  // The text goes straight after FROM, so it can hold a table name alone or a table with its
  // condition. COUNT gives one row even when nothing matches, so this is the way to check that a
  // row is absent.
  int Cuenta(const std::string& tabla_y_condicion, const std::vector<std::string>& valores = {}) {
    return Fila("SELECT COUNT(*) AS N FROM " + tabla_y_condicion, valores)
        .FieldByName("N")
        .AsInteger();
  }

  // Meant for a row the test expects to be there; use Cuenta to check for absence.
  double StockDe(const std::string& almacen, int n) {
    return Fila("SELECT STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'ART1' AND ALMACEN_ = :p0 AND "
                "DESGLOSE_ = :p1",
                {almacen, std::to_string(n)})
        .FieldByName("STOCK")
        .AsFloat();
  }

  // A variant of ART1 in memory with values (property objects of its own).
  TDesglose* Nuevo(int n, const Valores& valores = {}, bool variables = false) {
    // The fixture keeps the variant and deletes it at the end of the test. Do not hand it to a
    // collection that takes ownership, or it would be deleted twice; Suelto is for that.
    TDesglose* d = Suelto(n, valores, variables);
    propios_.emplace_back(d);
    return d;
  }

  // The same, for whoever takes it over (a collection).
  TDesglose* Suelto(int n, const Valores& valores = {}, bool variables = false) {
    auto* d = new TDesglose();
    d->SetCodigo(n);
    d->Articulo = art;
    for (const auto& [propiedad, valor] : valores) {
      auto* v = new TValorPropiedad();
      v->SetValor(valor);
      // The description repeats the value. The stock formula reads descriptions, so a variant
      // built with the values "2" and "1.5" gives the formula those numbers.
      v->SetDescripcion(valor);
      // Each value gets a property object of its own, with a code but no name. A label such as
      // "Talla" in a description can therefore only have come from the article's property.
      v->Propiedad = new TPropiedad();
      v->Propiedad->SetCodigo(propiedad);
      v->Propiedad->SetValoresVariables(variables);
      v->Desglose = d;
      d->Valores.Add(v);
    }
    return d;
  }

  // Adds the entry without looking for one of the same warehouse, which a later test uses to
  // provoke a failing insert. The entry is returned so that its limits can be set.
  static TStock* AnadirStock(TDesglose& d, const std::string& almacen, double stock) {
    auto* s = new TStock();
    s->Almacen->SetCodigo(almacen);
    s->SetStock(stock);
    s->Desglose = &d;
    d.Stocks.Add(s);
    return s;
  }

  static void AnadirCodigo(TDesglose& d, const std::string& codigo) {
    auto* cb = new TCodigoBarras();
    cb->SetCodigo(codigo);
    // The link back to the variant is set by hand, as for the stock entries.
    cb->Desglose = &d;
    d.CodigosBarras.Add(cb);
  }

  // Members are destroyed in reverse order, so the variants in propios_ and the queries go before
  // the article that the variants point to. Keep this object declared ahead of them.
  TArticuloPropio propio;
  TArticulo* art = nullptr;
  std::unique_ptr<qv::db::TIBQuery> q;
  std::unique_ptr<qv::db::TIBSQL> sql;

 private:
  // Holds the queries behind the references that Fila returns until the test ends.
  std::vector<std::unique_ptr<qv::db::TIBQuery>> filas_;
  std::vector<std::unique_ptr<TDesglose>> propios_;
};

// Gives the values as "property=value" in list order, so one comparison checks both content and
// order. A value without a property shows as "?" instead of failing on a null pointer.
std::vector<std::string> TextosValores(const TDesglose& d) {
  std::vector<std::string> r;
  for (const TValorPropiedad* v : d.Valores) {
    r.push_back((v->Propiedad != nullptr ? v->Propiedad->Codigo : std::string("?")) + "=" +
                v->Valor);
  }
  return r;
}

// ---- Loads ----

TEST_F(DesgloseOpsTest, StoredOnlyLoadReadsValuesInPropertyOrderAndStockPerWarehouse) {
  // The colour is inserted before the size on purpose: the order expected below must come from the
  // load and not from the order of the inserts.
  Guardado(1, {{"B_COLOR", "R"}, {"A_TALLA", "S"}});
  StockGuardado(1, "A01", 5);
  StockGuardado(1, "A02", 3);
  Guardado(2, {{"A_TALLA", "M"}, {"B_COLOR", "A"}});  // no stock rows
  Guardado(5, {});                                    // no values: not loaded
  CodigoGuardado("8400001", "ART1", 1);

  // With true the load brings only what is stored and generates no combinations.
  art->Desgloses->Cargar(q.get(), true);

  ASSERT_EQ(art->Desgloses->NumDesgloses(), 2);
  TDesglose* d1 = art->Desgloses->GetDesglose(0);
  EXPECT_EQ(d1->Codigo, 1);
  EXPECT_EQ(d1->Tarifa1, 10);
  EXPECT_EQ(d1->MargenT1, 12);  // the article's, the variant's being NULL
  EXPECT_EQ(d1->MargenT2, 7);
  EXPECT_EQ(d1->Articulo, art);
  EXPECT_EQ(TextosValores(*d1), (std::vector<std::string>{"A_TALLA=S", "B_COLOR=R"}));
  // The row holds just the code R; the description is looked up in VALOR_PROP.
  EXPECT_EQ(d1->GetValorPropiedad(1)->Descripcion, "Rojo");
  ASSERT_EQ(d1->Stocks.Count(), 2);
  EXPECT_EQ(d1->GetStock(0)->Almacen->Codigo, "A01");
  EXPECT_EQ(d1->GetStock(0)->Stock, 5);
  EXPECT_EQ(d1->GetStock(0)->ExMax, 9);
  EXPECT_EQ(d1->GetStock(1)->Almacen->Codigo, "A02");
  EXPECT_EQ(d1->GetStock(1)->Desglose, d1);
  EXPECT_EQ(d1->CodigosBarras.Count(), 0);  // stored-only loads no barcodes
  EXPECT_EQ(d1->Actualizado, 1);
  EXPECT_EQ(d1->Nuevo, 0);

  TDesglose* d2 = art->Desgloses->GetDesglose(1);
  EXPECT_EQ(d2->Codigo, 2);
  EXPECT_EQ(TextosValores(*d2), (std::vector<std::string>{"A_TALLA=M", "B_COLOR=A"}));
  EXPECT_EQ(d2->Stocks.Count(), 0);
  // Nothing was generated, so the article does not count as changed. The next test shows the
  // opposite.
  EXPECT_EQ(art->Modificado, 0);
}

TEST_F(DesgloseOpsTest, LoadAddsTheMissingCombinationsUnderTheFirstFreeNumbers) {
  // Numbers 1 and 3 are taken, so of the four combinations the two missing ones, S with A and M
  // with A, must get 2 and 4.
  Guardado(1, {{"A_TALLA", "S"}, {"B_COLOR", "R"}});
  Guardado(3, {{"A_TALLA", "M"}, {"B_COLOR", "R"}});
  StockGuardado(3, "A01", 2);
  CodigoGuardado("8400003", "ART1", 3);

  art->Desgloses->Cargar(q.get(), false);

  ASSERT_EQ(art->Desgloses->NumDesgloses(), 4);
  // The expected order by number is also the order of generation, with the size changing slowest.
  const std::vector<std::vector<std::string>> esperado = {{"A_TALLA=S", "B_COLOR=R"},
                                                          {"A_TALLA=S", "B_COLOR=A"},
                                                          {"A_TALLA=M", "B_COLOR=R"},
                                                          {"A_TALLA=M", "B_COLOR=A"}};
  for (int i = 0; i < 4; ++i) {
    TDesglose* d = art->Desgloses->GetDesglose(i);
    EXPECT_EQ(d->Codigo, i + 1);
    EXPECT_EQ(TextosValores(*d), esperado[static_cast<size_t>(i)]) << i;
    // Positions 1 and 3 hold the variants numbered 2 and 4, the ones that had no row. They must be
    // flagged as generated and new, so that a later save can tell them from the stored ones.
    const bool generado = i == 1 || i == 3;
    EXPECT_EQ(d->Generado, generado) << i;
    EXPECT_EQ(d->Nuevo, generado ? 1 : 0) << i;
  }
  EXPECT_EQ(art->Desgloses->GetDesglose(1)->GetValorPropiedad(0)->Propiedad->Nombre, "Talla");
  // Adding combinations marks the article as changed, as they are not stored yet.
  EXPECT_EQ(art->Modificado, 1);
  // The barcode belongs to number 3, which is at position 2. The full load fetches barcodes,
  // unlike the stored-only one.
  ASSERT_EQ(art->Desgloses->GetDesglose(2)->CodigosBarras.Count(), 1);
  EXPECT_EQ(art->Desgloses->GetDesglose(2)->CodigosBarras[0]->Codigo, "8400003");
  EXPECT_EQ(art->Desgloses->GetDesglose(0)->CodigosBarras.Count(), 0);
}

TEST_F(DesgloseOpsTest, LoadSendsOnlyTheUnionThePropertyReloadsAndTheBarcodes) {
  Guardado(1, {{"A_TALLA", "S"}, {"B_COLOR", "R"}});
  // Two stock rows for one variant check that the union neither repeats the variant nor needs
  // another statement per warehouse.
  StockGuardado(1, "A01", 5);
  StockGuardado(1, "A02", 3);
  Guardado(2, {{"A_TALLA", "S"}, {"B_COLOR", "A"}});
  CodigoGuardado("B1", "ART1", 1);

  // Resetting the counters here leaves the inserts above out of the count.
  qv::db::ResetStatementCounters();
  art->Desgloses->Cargar(q.get(), true);
  EXPECT_EQ(qv::db::StatementCounters().Executed, 1u);
  EXPECT_EQ(art->Desgloses->NumDesgloses(), 2);

  // The union, each of the two properties reloaded (its row, then its
  // values) and the barcodes: nothing per variant.
  qv::db::ResetStatementCounters();
  // The same collection is loaded again without being emptied first. The load has to replace the
  // list: four variants are expected, not the two from before plus four more.
  art->Desgloses->Cargar(q.get(), false);
  // One for the union, two for each of two properties and one for the barcodes, six in total. A
  // query added inside the loop over variants would break this count.
  EXPECT_EQ(qv::db::StatementCounters().Executed, 1u + 2u * 2u + 1u);
  EXPECT_EQ(art->Desgloses->NumDesgloses(), 4);
  EXPECT_EQ(art->Desgloses->GetDesglose(0)->CodigosBarras.Count(), 1);
}

TEST_F(DesgloseOpsTest, LoadGivesTheArticlesFactorsOnlyWithDynamicProperties) {
  // Written by hand because Guardado does not fill the factor columns. One value is enough for a
  // stored-only load to include the variant.
  db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (1, 'ART1', 5, 6)");
  db.Exec("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('A_TALLA', 'S', 1, 'ART1')");
  art->SetFactor(3);
  art->SetFactorCompra(4);
  struct Caso {
    bool dinamicas;
    double factor, factorCompra;
  };
  // The row holds 5 and 6 and the article 3 and 4. Without dynamic values the row's factors stay;
  // with them the article's replace both.
  for (const Caso& c : std::vector<Caso>{{false, 5, 6}, {true, 3, 4}}) {
    // Only the first property is switched, so one dynamic property is enough to change the source
    // of the factors.
    art->Propiedades->GetPropiedad(0)->ValoresDinamicos = c.dinamicas;
    art->Desgloses->Cargar(q.get(), true);
    ASSERT_EQ(art->Desgloses->NumDesgloses(), 1);
    EXPECT_EQ(art->Desgloses->GetDesglose(0)->Factor, c.factor) << c.dinamicas;
    EXPECT_EQ(art->Desgloses->GetDesglose(0)->FactorCompra, c.factorCompra) << c.dinamicas;
  }
}

TEST_F(DesgloseOpsTest, LoadWithoutPropertiesOrArticleLoadsNothing) {
  Guardado(1, {{"A_TALLA", "S"}, {"B_COLOR", "R"}});
  // Only the list in memory is emptied; the ART_PROP rows remain. The load goes by the list, so
  // the stored variant is not loaded either.
  art->Propiedades->Vaciar();
  art->Desgloses->Cargar(q.get(), false);
  EXPECT_EQ(art->Desgloses->NumDesgloses(), 0);

  // A collection that belongs to no article must return with an empty list or 0, not fail.
  TConjuntoDesgloses sinArticulo;
  sinArticulo.Cargar(q.get(), false);
  EXPECT_EQ(sinArticulo.NumDesgloses(), 0);
  EXPECT_EQ(sinArticulo.CargarCodigosBarras(q.get()), 0);
}

// Variant numbers may have gaps (a variant deleted in the ERP): barcodes go
// to the variant of their number, not to the position number - 1.
TEST_F(DesgloseOpsTest, BarcodesGoToTheVariantOfTheirNumberWhenNumbersHaveGaps) {
  // The numbers 2 and 3 end up at positions 0 and 1. Using number - 1 as the position would give
  // B2 to variant 3 and look for B3 past the end of the list.
  Guardado(2, {{"A_TALLA", "S"}, {"B_COLOR", "R"}});
  Guardado(3, {{"A_TALLA", "S"}, {"B_COLOR", "A"}});
  CodigoGuardado("B2", "ART1", 2);
  CodigoGuardado("B3", "ART1", 3);
  Guardado(9, {});  // no values: not in the list, its barcode goes nowhere
  CodigoGuardado("B9", "ART1", 9);

  art->Desgloses->Cargar(q.get(), true);
  ASSERT_EQ(art->Desgloses->NumDesgloses(), 2);
  // The result counts the barcode rows read, B9 included, although only two of them find a
  // variant.
  EXPECT_EQ(art->Desgloses->CargarCodigosBarras(q.get()), 3);

  TDesglose* d2 = art->Desgloses->GetDesglose(0);
  TDesglose* d3 = art->Desgloses->GetDesglose(1);
  ASSERT_EQ(d2->Codigo, 2);
  ASSERT_EQ(d2->CodigosBarras.Count(), 1);
  EXPECT_EQ(d2->CodigosBarras[0]->Codigo, "B2");
  EXPECT_EQ(d2->CodigosBarras[0]->Desglose, d2);
  EXPECT_EQ(d2->CodigosBarras[0]->Tipo, "EAN");
  ASSERT_EQ(d3->CodigosBarras.Count(), 1);
  EXPECT_EQ(d3->CodigosBarras[0]->Codigo, "B3");
}

TEST_F(DesgloseOpsTest, SmallReadsAndPriceUpdate) {
  TDesglose* d = Nuevo(1);
  // With no rows for the article the next number is 1.
  EXPECT_EQ(d->GetMaxCodigo(q.get()), 1);
  EXPECT_FALSE(d->Existe(q.get()));
  for (int n : {1, 2, 7}) Guardado(n, {});
  EXPECT_EQ(d->GetMaxCodigo(q.get()), 8);  // the highest plus one, not the gap
  EXPECT_TRUE(d->Existe(q.get()));

  StockGuardado(1, "A02", 4);
  TAlmacen a01;
  a01.SetCodigo("A01");
  TAlmacen a02;
  a02.SetCodigo("A02");
  // The check is for a row in that warehouse, so the stock in A02 does not count for A01.
  EXPECT_FALSE(d->ExisteEnAlmacen(q.get(), &a01));
  EXPECT_TRUE(d->ExisteEnAlmacen(q.get(), &a02));
  // This entry exists only in memory. CargarStock must drop it, leaving the single stored row of
  // A02; otherwise the count below would be 2.
  AnadirStock(*d, "A01", 99);
  EXPECT_EQ(d->CargarStock(q.get()), 1);
  ASSERT_EQ(d->Stocks.Count(), 1);
  EXPECT_EQ(d->GetStock(0)->Almacen->Codigo, "A02");
  EXPECT_EQ(d->GetStock(0)->Stock, 4);
  // The result is a position in the list, so 0 means found and -1 means not found.
  EXPECT_EQ(d->BuscarStock(&a02), 0);
  EXPECT_EQ(d->BuscarStock(&a01), -1);

  d->SetTarifa1(1.5);
  d->SetTarifa3s(9.25);
  EXPECT_EQ(d->ModificarPrecios(sql.get()), 1);
  EXPECT_EQ(d->Actualizado, 1);
  auto& fila = Fila("SELECT TARIFA1, TARIFA3S FROM DESGLOSE WHERE ARTICULO_ = 'ART1' AND DESGLOSE_ = 1", {});
  EXPECT_EQ(fila.FieldByName("TARIFA1").AsFloat(), 1.5);
  EXPECT_EQ(fila.FieldByName("TARIFA3S").AsFloat(), 9.25);

  // Eliminar returns 0 and deletes nothing: the three rows are still there.
  EXPECT_EQ(d->Eliminar(sql.get()), 0);
  EXPECT_EQ(Cuenta("DESGLOSE WHERE ARTICULO_ = 'ART1'"), 3);
}

// ---- Writes ----

TEST_F(DesgloseOpsTest, SaveWritesTheRowWithItsValuesStocksAndBarcodes) {
  TDesglose* d = Nuevo(1, {{"A_TALLA", "S"}, {"B_COLOR", "R"}});
  d->SetTarifa2s(3.5);
  d->SetFechaCaducidad(qv::EncodeDate(2025, 3, 31));
  // Set so that the check below shows that Save clears the flag.
  d->SetModificado(1);
  AnadirStock(*d, "A01", 4)->SetExMax(8);
  AnadirStock(*d, "A02", 1);
  AnadirCodigo(*d, "8400009");

  EXPECT_EQ(d->Save(sql.get()), 1);
  EXPECT_EQ(d->Nuevo, 0);
  EXPECT_EQ(d->Modificado, 0);
  // Save leaves this flag at 0, while a load and Update set it to 1.
  EXPECT_EQ(d->Actualizado, 0);

  auto& fila = Fila("SELECT * FROM DESGLOSE WHERE ARTICULO_ = 'ART1' AND DESGLOSE_ = 1", {});
  EXPECT_EQ(fila.FieldByName("TARIFA2S").AsFloat(), 3.5);
  EXPECT_EQ(fila.FieldByName("FECHACAD").AsDateTime(), qv::EncodeDate(2025, 3, 31));
  // The condition names the two exact pairs, so a count of 2 proves that each value was stored
  // under its own property.
  EXPECT_EQ(Cuenta("DESG_PROP_VAL WHERE ARTICULO_ = 'ART1' AND DESGLOSE_ = 1 AND "
                   "((PROPIEDAD_ = 'A_TALLA' AND VALOR_ = 'S') OR (PROPIEDAD_ = 'B_COLOR' AND VALOR_ = 'R'))"),
            2);
  EXPECT_EQ(StockDe("A01", 1), 4);
  // Saving a whole variant writes its stock rows without a date. This differs from Update and from
  // saving a stock entry by itself, which both date a new row.
  EXPECT_EQ(Cuenta("DESG_ALMACEN WHERE ARTICULO_ = 'ART1' AND DESGFECHAALTA IS NULL"), 2);
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE CODIGO_ = '8400009' AND ARTICULO_ = 'ART1' AND DESGLOSE_ = 1"),
            1);
}

TEST_F(DesgloseOpsTest, SaveWritesOnlyTheArticlesKindOfExtraTax) {
  struct Caso {
    double impArticulo, porArticulo, impEsperado, porEsperado;
  };
  // The variant carries 2 and 5 each time, and the article's fields decide which is written. With
  // 3 and 0 the row gets 2 and 0, with 0 and 4 it gets 0 and 5. When the article has both, PORTASA
  // wins and IMPTASA is written as 0; when it has neither, both are 0.
  const std::vector<Caso> casos = {{3, 0, 2, 0}, {0, 4, 0, 5}, {3, 4, 0, 5}, {0, 0, 0, 0}};
  int n = 0;
  for (const Caso& c : casos) {
    ++n;
    art->SetImpTasa(c.impArticulo);
    art->SetPorTasa(c.porArticulo);
    // A new number for each case, since each save inserts a row of its own.
    TDesglose* d = Nuevo(n);
    d->SetImpTasa(2);
    d->SetPorTasa(5);
    ASSERT_EQ(d->Save(sql.get()), 1);
    auto& fila = Fila("SELECT IMPTASA, PORTASA, FECHACAD FROM DESGLOSE WHERE ARTICULO_ = 'ART1' "
                      "AND DESGLOSE_ = :p0",
                      {std::to_string(n)});
    EXPECT_EQ(fila.FieldByName("IMPTASA").AsFloat(), c.impEsperado) << n;
    EXPECT_EQ(fila.FieldByName("PORTASA").AsFloat(), c.porEsperado) << n;
    // No expiry date was set, and this is stored as NULL, not as day zero.
    EXPECT_TRUE(fila.FieldByName("FECHACAD").IsNull()) << n;
  }
}

TEST_F(DesgloseOpsTest, SaveOfAVariantWithVariableValuesWritesNothing) {
  TDesglose* d = Nuevo(1, {{"A_TALLA", "S"}}, true);
  AnadirStock(*d, "A01", 4);
  d->SetModificado(1);
  EXPECT_FALSE(d->SinValoresVariables());
  // The result 0 is the only sign that nothing was stored: the flags below are cleared just as
  // after a real save.
  EXPECT_EQ(d->Save(sql.get()), 0);
  EXPECT_EQ(d->Nuevo, 0);
  EXPECT_EQ(d->Modificado, 0);
  EXPECT_EQ(db.Count("DESGLOSE"), 0);
  EXPECT_EQ(db.Count("DESG_ALMACEN"), 0);
}

TEST_F(DesgloseOpsTest, UpdateRewritesTheRowStocksAndBarcodesButNotTheValues) {
  Guardado(1, {{"A_TALLA", "S"}});
  StockGuardado(1, "A01", 10);
  StockGuardado(1, "A02", 2);
  CodigoGuardado("OLD", "ART1", 1);
  CodigoGuardado("KEEP", "ART1", 1);

  // The values in memory differ from the stored S, so that the last checks can show which of them
  // survive an update.
  TDesglose* d = Nuevo(1, {{"A_TALLA", "M"}, {"B_COLOR", "R"}});
  d->SetTarifa1(99);
  // The 77 must not reach the row, which already has 10; only the limits are taken from this
  // entry.
  TStock* a01 = AnadirStock(*d, "A01", 77);
  a01->SetExMin(2);
  a01->SetExMax(20);
  // A03 has no stock row yet, so this is the insert case of the update. It has no ALMACEN row
  // either, which the test database accepts.
  AnadirStock(*d, "A03", 6);
  AnadirCodigo(*d, "KEEP");
  AnadirCodigo(*d, "NEW");

  EXPECT_EQ(d->Update(sql.get()), 1);
  EXPECT_EQ(d->Actualizado, 1);
  EXPECT_EQ(d->Nuevo, 0);
  EXPECT_EQ(Fila("SELECT TARIFA1 FROM DESGLOSE WHERE DESGLOSE_ = 1", {}).FieldByName("TARIFA1").AsFloat(),
            99);
  auto& fa01 = Fila("SELECT * FROM DESG_ALMACEN WHERE ALMACEN_ = 'A01' AND DESGLOSE_ = 1", {});
  EXPECT_EQ(fa01.FieldByName("STOCK").AsFloat(), 10);  // stock is left to the movements
  EXPECT_EQ(fa01.FieldByName("EXMIN").AsFloat(), 2);
  EXPECT_EQ(fa01.FieldByName("EXMAX").AsFloat(), 20);
  // A stored warehouse that is missing from the list in memory loses its row.
  EXPECT_EQ(Cuenta("DESG_ALMACEN WHERE ALMACEN_ = 'A02'"), 0);
  // A new row does take the stock from memory, because there is no earlier figure to protect, and
  // it gets a date of entry.
  EXPECT_EQ(StockDe("A03", 1), 6);
  EXPECT_EQ(Cuenta("DESG_ALMACEN WHERE ALMACEN_ = 'A03' AND DESGFECHAALTA IS NOT NULL"), 1);
  // Barcodes follow the list: OLD is gone from it and is deleted, KEEP stays as a single row, NEW
  // is added.
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE CODIGO_ = 'OLD'"), 0);
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE CODIGO_ = 'KEEP'"), 1);
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE CODIGO_ = 'NEW' AND DESGLOSE_ = 1"), 1);
  // The stored value S is still the only one; neither M nor the colour was written.
  EXPECT_EQ(Cuenta("DESG_PROP_VAL WHERE DESGLOSE_ = 1 AND VALOR_ = 'S'"), 1);
  EXPECT_EQ(Cuenta("DESG_PROP_VAL WHERE DESGLOSE_ = 1"), 1);

  // Emptied lists are a request to delete, so the update removes the remaining rows of the
  // variant. The next test has the exception for barcodes that were never loaded.
  d->LimpiarStocks();
  d->LimpiarCodigosBarras();
  d->Update(sql.get());
  EXPECT_EQ(Cuenta("DESG_ALMACEN WHERE DESGLOSE_ = 1"), 0);
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE DESGLOSE_ = 1"), 0);
}

TEST_F(DesgloseOpsTest, UpdateOfAVariantLoadedWithoutItsBarcodesKeepsThem) {
  Guardado(1, {{"A_TALLA", "S"}});
  CodigoGuardado("B1", "ART1", 1);

  // A stored-only load brings no barcodes: the update must not take the
  // empty list for the variant's barcodes.
  art->Desgloses->Cargar(q.get(), true);
  ASSERT_EQ(art->Desgloses->NumDesgloses(), 1);
  TDesglose* d = art->Desgloses->GetDesglose(0);
  // This flag is what separates "has no barcodes" from "barcodes not read".
  EXPECT_FALSE(d->CodigosBarrasCargados);
  d->SetTarifa1(5);
  d->Update(sql.get());
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE CODIGO_ = 'B1' AND DESGLOSE_ = 1"), 1);

  // Once the barcodes were loaded, emptying the list removes them.
  art->Desgloses->CargarCodigosBarras(q.get());
  ASSERT_EQ(d->CodigosBarras.Count(), 1);
  EXPECT_TRUE(d->CodigosBarrasCargados);
  d->LimpiarCodigosBarras();
  d->Update(sql.get());
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE DESGLOSE_ = 1"), 0);
  // Clearing the variant also resets the flag, or a reused object would claim to know the barcodes
  // of its next contents.
  d->Limpiar();
  EXPECT_FALSE(d->CodigosBarrasCargados);
}

TEST_F(DesgloseOpsTest, GuardarSavesNewAndModifiedUpdatesModifiedAndSkipsTheRest) {
  // These rows are stored with the prices 20 and 40, and the objects below all carry 5, so the
  // price shows which rows were written.
  Guardado(2, {});
  Guardado(4, {});
  struct Caso {
    int numero;
    uint8_t nuevo, modificado;
  };
  // Number 1 is new and modified and is inserted; number 2 is only modified and is updated. Number
  // 3 is new but unmodified and number 4 has neither flag, so both are skipped.
  for (const Caso& c : std::vector<Caso>{{1, 1, 1}, {2, 0, 1}, {3, 1, 0}, {4, 0, 0}}) {
    auto* d = new TDesglose();
    d->SetCodigo(c.numero);
    d->SetTarifa1(5);
    d->SetNuevo(c.nuevo);
    d->SetModificado(c.modificado);
    art->Desgloses->Anadir(d);
  }
  // The result counts the variants written, here 1 and 2.
  EXPECT_EQ(art->Desgloses->Guardar(sql.get()), 2);
  EXPECT_EQ(Cuenta("DESGLOSE WHERE DESGLOSE_ = 1 AND TARIFA1 = 5"), 1);
  EXPECT_EQ(Cuenta("DESGLOSE WHERE DESGLOSE_ = 2 AND TARIFA1 = 5"), 1);
  EXPECT_EQ(Cuenta("DESGLOSE WHERE DESGLOSE_ = 3"), 0);
  EXPECT_EQ(Cuenta("DESGLOSE WHERE DESGLOSE_ = 4 AND TARIFA1 = 40"), 1);

  // Insertar stores every variant, but not while the article is new.
  db.Exec("DELETE FROM DESGLOSE");
  art->SetNuevo(1);
  EXPECT_EQ(art->Desgloses->Insertar(sql.get()), 0);
  EXPECT_EQ(db.Count("DESGLOSE"), 0);
  art->SetNuevo(0);
  // Unlike Guardar, this ignores the flags: all four variants are stored, 3 and 4 too.
  EXPECT_EQ(art->Desgloses->Insertar(sql.get()), 4);
  TConjuntoDesgloses sinArticulo;
  EXPECT_EQ(sinArticulo.Guardar(sql.get()), 0);
}

TEST_F(DesgloseOpsTest, AFailureInTheMiddleOfAWriteReachesTheCaller) {
  // Created with new because the collection takes it over.
  TDesglose* d = new TDesglose();
  d->SetNuevo(1);
  d->SetModificado(1);
  AnadirStock(*d, "A01", 1);
  AnadirStock(*d, "A01", 2);  // the same warehouse twice: the second insert fails
  art->Desgloses->Anadir(d);
  EXPECT_THROW(art->Desgloses->Guardar(sql.get()), qv::db::EIBError);
  // The flag is cleared only once the writes have succeeded, so after an error the variant still
  // counts as new.
  EXPECT_EQ(d->Nuevo, 1);  // not reported as stored

  TDesglose* u = Nuevo(9);
  AnadirStock(*u, "TOOLONG", 1);  // longer than the warehouse column
  EXPECT_THROW(u->Update(sql.get()), qv::db::EIBError);
}

TEST_F(DesgloseOpsTest, BarcodeHeldByAnyRowIsNotRegisteredAgain) {
  // DUP is held by two rows, so the check for an existing barcode has to cope with more than one
  // match.
  CodigoGuardado("DUP", "ART2", 0);
  CodigoGuardado("DUP", "ART3", 0);
  CodigoGuardado("ONE", "ART2", 0);
  TDesglose* d = Nuevo(1);
  EXPECT_EQ(d->GuardarCodigosBarras(sql.get()), 0);  // empty list
  AnadirCodigo(*d, "DUP");
  AnadirCodigo(*d, "ONE");
  // Barcodes that are already held are skipped without an error, and they do not count in the
  // result.
  EXPECT_EQ(d->GuardarCodigosBarras(sql.get()), 0);
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE CODIGO_ = 'DUP'"), 2);
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE ARTICULO_ = 'ART1'"), 0);
  AnadirCodigo(*d, "FRESH");
  // Three barcodes are in the list but one is registered, so the result is 1.
  EXPECT_EQ(d->GuardarCodigosBarras(sql.get()), 1);
  EXPECT_EQ(Cuenta("CODIGOBARRAS WHERE CODIGO_ = 'FRESH' AND ARTICULO_ = 'ART1' AND DESGLOSE_ = 1"),
            1);
}

// ---- Variant stock entries ----

TEST_F(DesgloseOpsTest, StockEntryWritesItsRow) {
  TDesglose* d = Nuevo(1);
  // The entry is used by itself here, in no variant's list. Until it has a variant there is no key
  // to write under, and the three operations return 0.
  TStock s;
  s.Almacen->SetCodigo("A01");
  s.SetStock(10);
  s.SetExMin(1);
  s.SetExMax(5);
  EXPECT_EQ(s.Save(sql.get()), 0);  // no variant yet
  EXPECT_EQ(s.RestarStock(sql.get(), 1), 0);
  EXPECT_EQ(s.ModificarLimites(sql.get()), 0);
  EXPECT_EQ(db.Count("DESG_ALMACEN"), 0);

  s.Desglose = d;
  // Dates count in days, so 1.0 / 24 is one hour. The margin allows for the clock moving on and
  // for rounding when the date is stored.
  const qv::TDateTime antes = qv::Now() - 1.0 / 24;
  EXPECT_EQ(s.Save(sql.get()), 1);
  // The current time is written to the row only; the entry in memory keeps its 0.
  EXPECT_EQ(s.FechaAlta, 0);
  auto& fila = Fila("SELECT DESGFECHAALTA FROM DESG_ALMACEN WHERE ALMACEN_ = 'A01'", {});
  EXPECT_GT(fila.FieldByName("DESGFECHAALTA").AsDateTime(), antes);

  // The subtraction is done on the row, 10 - 2.5 = 7.5, and the entry in memory stays at 10.
  EXPECT_EQ(s.RestarStock(sql.get(), 2.5), 1);
  EXPECT_EQ(StockDe("A01", 1), 7.5);
  EXPECT_EQ(s.Stock, 10);
  // A negative quantity puts stock back: 7.5 + 1 = 8.5.
  s.RestarStock(sql.get(), -1);
  EXPECT_EQ(StockDe("A01", 1), 8.5);

  s.SetExMin(3);
  s.SetExMax(30);
  // The 0 is there to prove that changing the limits does not write the stock: the row must still
  // have 8.5.
  s.SetStock(0);
  EXPECT_EQ(s.ModificarLimites(sql.get()), 1);
  auto& limites = Fila("SELECT STOCK, EXMIN, EXMAX FROM DESG_ALMACEN WHERE ALMACEN_ = 'A01'", {});
  EXPECT_EQ(limites.FieldByName("STOCK").AsFloat(), 8.5);
  EXPECT_EQ(limites.FieldByName("EXMIN").AsFloat(), 3);
  EXPECT_EQ(limites.FieldByName("EXMAX").AsFloat(), 30);

  TStock fechado;
  fechado.Almacen->SetCodigo("A02");
  fechado.Desglose = d;
  // A date that was set is stored as given, down to the second, instead of the current time.
  fechado.SetFechaAlta(qv::EncodeDateTime(2024, 5, 6, 7, 8, 9));
  fechado.Save(sql.get());
  EXPECT_EQ(Fila("SELECT DESGFECHAALTA FROM DESG_ALMACEN WHERE ALMACEN_ = 'A02'", {})
                .FieldByName("DESGFECHAALTA")
                .AsDateTime(),
            qv::EncodeDateTime(2024, 5, 6, 7, 8, 9));
}

// ---- Stock subtraction and the stock formula ----

TEST_F(DesgloseOpsTest, RestarStockTakesFromTheVariantOrTheArticleRow) {
  StockGuardado(1, "A01", 10);
  // The article has its own stock row beside the variant's, with a different figure, so a
  // subtraction from the wrong table would show.
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('ART1', 'A01', 20)");
  TAlmacen a01;
  a01.SetCodigo("A01");
  TAlmacen a02;
  a02.SetCodigo("A02");
  // Queries again on each call, so it gives the stock as it is after the latest subtraction.
  auto stockArticulo = [&] {
    return Fila("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'ART1' AND ALMACEN_ = 'A01'", {})
        .FieldByName("STOCK")
        .AsFloat();
  };

  // Fixed values: the variant's own DESG_ALMACEN row.
  TDesglose* fijo = Nuevo(1, {{"A_TALLA", "S"}});
  AnadirStock(*fijo, "A01", 10);
  EXPECT_TRUE(fijo->RestarStock(sql.get(), &a01, 2.5));
  EXPECT_EQ(StockDe("A01", 1), 7.5);
  // There is no row for A02, so nothing could be subtracted and the result is false.
  EXPECT_FALSE(fijo->RestarStock(sql.get(), &a02, 1));
  // When the article does not affect stock, the result is true although the row is left alone.
  // True therefore means "no problem", not "stock taken".
  art->SetAfectaStock(false);
  EXPECT_TRUE(fijo->RestarStock(sql.get(), &a01, 1));
  EXPECT_EQ(StockDe("A01", 1), 7.5);
  art->SetAfectaStock(true);

  // Variable values: the article's row, in article units (p1*p2 = 2*1.5).
  art->FormulaStock = "p1*p2";
  TDesglose* variable = Nuevo(2, {{"A_TALLA", "2"}, {"B_COLOR", "1.5"}}, true);
  // Each unit counts as 2 * 1.5 = 3 article units, so two units take 6 and the article's row goes
  // from 20 to 14.
  EXPECT_TRUE(variable->RestarStock(sql.get(), &a01, 2));
  EXPECT_EQ(stockArticulo(), 14);
  // The caller's warehouse must come back without an article attached. This is checked again after
  // the error below, so it has to hold on that path too.
  EXPECT_EQ(a01.Articulo, nullptr);
  EXPECT_FALSE(variable->RestarStock(sql.get(), &a02, 2));
  art->SetAfectaStock(false);
  EXPECT_TRUE(variable->RestarStock(sql.get(), &a01, 2));
  EXPECT_EQ(stockArticulo(), 14);
  art->SetAfectaStock(true);

  // A formula that cannot be read stops the subtraction with an error.
  art->FormulaStock = "p1*(";
  EXPECT_THROW(variable->RestarStock(sql.get(), &a01, 2), qv::calc::ECalcExpressError);
  EXPECT_EQ(stockArticulo(), 14);
  EXPECT_EQ(a01.Articulo, nullptr);
}

TEST_F(DesgloseOpsTest, StockFormulaFactor) {
  struct Caso {
    std::string formula;
    std::vector<std::string> descripciones;
    double esperado;
  };
  // An empty formula gives 1, so quantities pass unchanged. A description that is not a number
  // counts as 0: "abc" + 4 gives 4, and "1,5" with a comma gives 0 + 1 = 1. With one value p2 is 0
  // too, so the product is 0.
  const std::vector<Caso> casos = {
      {"", {"2", "1.5"}, 1},        {"p1*p2", {"2", "1.5"}, 3},
      {"p1+p2", {"abc", "4"}, 4},   {"p1", {"2.50"}, 2.5},
      {"p1*p2", {"2"}, 0},          {"p1 + 1", {"1,5"}, 1},
  };
  for (const Caso& c : casos) {
    TDesglose* d = Nuevo(1);
    for (const std::string& texto : c.descripciones) {
      auto* v = new TValorPropiedad();
      // Only the description is set, with no property and no value, because that is what p1 and p2
      // read.
      v->SetDescripcion(texto);
      d->Valores.Add(v);
    }
    art->FormulaStock = c.formula;
    EXPECT_DOUBLE_EQ(d->CalcularFormulaStock(), c.esperado) << c.formula;
  }
  TDesglose* d = Nuevo(1);
  // An incomplete formula, an unknown parameter and two operators in a row must raise an error,
  // not quietly give a factor of 0 or 1.
  for (const char* malformada : {"p1*", "p3", "2+*3"}) {
    art->FormulaStock = malformada;
    EXPECT_THROW(d->CalcularFormulaStock(), qv::calc::ECalcExpressError) << malformada;
  }
}

// ---- Generation and search ----

TEST_F(DesgloseOpsTest, GenerationMakesEveryCombinationFirstPropertySlowest) {
  art->Propiedades->Vaciar();
  AnadirPropiedad(*art, "A_TALLA", "Talla", {{"S", "S"}, {"M", "M"}});
  // Three colours against two sizes make the nesting visible: with the loops swapped, the second
  // combination would be "M, R" instead of "S, A".
  AnadirPropiedad(*art, "B_COLOR", "Color", {{"R", "R"}, {"A", "A"}, {"V", "V"}});
  art->SetFactor(2);
  TConjuntoDesgloses& c = *art->Desgloses;
  ASSERT_EQ(c.GenerarCombinaciones(), 6);
  EXPECT_TRUE(c.Generado);
  const std::vector<std::string> esperado = {"S, R", "S, A", "S, V", "M, R", "M, A", "M, V"};
  for (int i = 0; i < 6; ++i) {
    TDesglose* d = c.GetDesglose(i);
    EXPECT_EQ(d->Codigo, i + 1);
    EXPECT_EQ(d->GetTextoValores(), esperado[static_cast<size_t>(i)]);
    EXPECT_TRUE(d->Generado);
    EXPECT_EQ(d->Nuevo, 1);
    // Generated variants take the factor of the article.
    EXPECT_EQ(d->Factor, 2);
    EXPECT_EQ(d->GetValorPropiedad(1)->Propiedad->Nombre, "Color");
    // The value has a copy of the property, with the same name but another object, so the variant
    // does not depend on the article's list.
    EXPECT_NE(d->GetValorPropiedad(1)->Propiedad, art->Propiedades->GetPropiedad(1));
  }

  // No subfamily: nothing happens to the list.
  TSubFamilia* subfamilia = art->SubFamilia;
  art->SubFamilia = nullptr;
  EXPECT_EQ(c.GenerarCombinaciones(), 0);
  EXPECT_EQ(c.NumDesgloses(), 6);
  art->SubFamilia = subfamilia;

  // A property without values: no combination.
  AnadirPropiedad(*art, "C_VACIA", "Vacia", {});
  // An empty property makes the product 2 * 3 * 0 = 0. Here the old list is cleared, while without
  // a subfamily it was left as it was.
  EXPECT_EQ(c.GenerarCombinaciones(), 0);
  EXPECT_EQ(c.NumDesgloses(), 0);

  // A property with variable values: none, but marked generated.
  art->Propiedades->Vaciar();
  AnadirPropiedad(*art, "A_TALLA", "Talla", {{"S", "S"}})->SetValoresVariables(true);
  // The flag is still true from the first generation, so it is reset to make the last check mean
  // something.
  c.Generado = false;
  EXPECT_EQ(c.GenerarCombinaciones(), 0);
  EXPECT_EQ(c.NumDesgloses(), 0);
  EXPECT_TRUE(c.Generado);
}

TEST_F(DesgloseOpsTest, SearchByValuesAndByNumber) {
  TConjuntoDesgloses& c = *art->Desgloses;
  // The numbers are out of order on purpose, so that a position can never be mistaken for a
  // number.
  c.Anadir(Suelto(4, {{"A_TALLA", "S"}, {"B_COLOR", "R"}}));
  c.Anadir(Suelto(2, {{"A_TALLA", "S"}, {"B_COLOR", "A"}}));
  c.Anadir(Suelto(7, {{"A_TALLA", "M"}}));
  c.Anadir(Suelto(8, {{"A_TALLA", "M"}, {"B_COLOR", "A"}}));

  // The search goes by values and not by number, hence the 0. Blanks around a value are ignored,
  // so " S " matches S at position 1.
  EXPECT_EQ(c.BuscarDesglose(Nuevo(0, {{"A_TALLA", " S "}, {"B_COLOR", "A"}})), 1);
  // The property code has to match as well as the value.
  EXPECT_EQ(c.BuscarDesglose(Nuevo(0, {{"A_TALLA", "S"}, {"B_OTRA", "A"}})), -1);
  // The walk stops at the variant with one value only.
  EXPECT_EQ(c.BuscarDesglose(Nuevo(0, {{"A_TALLA", "M"}, {"B_COLOR", "A"}})), -1);
  EXPECT_EQ(c.BuscarDesglose(nullptr), -1);

  EXPECT_EQ(c.BuscarCodigo(7), 2);
  EXPECT_EQ(c.BuscarCodigo(1), -1);
  // The comparison goes by number: position 1 holds 2 and position 0 holds 4, so the first sorts
  // before the second.
  EXPECT_EQ(TConjuntoDesgloses::CompararDesgloses(c.GetDesglose(1), c.GetDesglose(0)), -1);
  EXPECT_EQ(TConjuntoDesgloses::CompararDesgloses(c.GetDesglose(0), c.GetDesglose(1)), 1);
  EXPECT_EQ(TConjuntoDesgloses::CompararDesgloses(c.GetDesglose(0), c.GetDesglose(0)), 0);

  // Selection helpers.
  EXPECT_EQ(c.GetPrimerSeleccionado(), nullptr);
  EXPECT_EQ(c.GetCodigoSeleccionado(), 0);
  // Takes a variant number, not a position: 7 is at position 2.
  c.Seleccionar(7);
  EXPECT_EQ(c.GetPrimerSeleccionado(), c.GetDesglose(2));
  EXPECT_EQ(c.GetCodigoSeleccionado(), 7);
  c.GetDesglose(2)->CantidadSeleccionada = 3;
  c.GetDesglose(0)->CantidadSeleccionada = 5;  // not selected: not counted
  EXPECT_EQ(c.GetCantidadSeleccionada(), 3);
  // Selecting another variant drops the earlier selection.
  c.Seleccionar(2);
  EXPECT_FALSE(c.GetDesglose(2)->Seleccionado);
  EXPECT_TRUE(c.GetDesglose(1)->Seleccionado);
  // With false only the selection goes and the quantity stays; with true the quantity is set to 0
  // as well.
  c.Deseleccionar(false);
  EXPECT_EQ(c.GetPrimerSeleccionado(), nullptr);
  EXPECT_EQ(c.GetDesglose(2)->CantidadSeleccionada, 3);
  c.Deseleccionar(true);
  EXPECT_EQ(c.GetDesglose(2)->CantidadSeleccionada, 0);
}

// ---- Spreading a quantity over batches ----

class AsignarCantidadTest : public DesgloseOpsTest {
 protected:
  // In A01 batch 1 has 4 units, batch 2 has 8 and batch 3 none, 12 in total. Batches 3 and 4
  // expire first and would come first if they were not excluded: 3 has stock only in A02, and 4
  // has no values, so it is not in the list in spite of its 50 units.
  void SetUp() override {
    DesgloseOpsTest::SetUp();
    Guardado(1, {{"A_TALLA", "S"}}, "'2025-01-15'");  // January batch
    Guardado(2, {{"A_TALLA", "M"}}, "'2025-03-15'");  // March batch
    Guardado(3, {{"A_TALLA", "S"}, {"B_COLOR", "R"}}, "'2024-12-01'");
    Guardado(4, {}, "'2024-11-01'");  // no values
    StockGuardado(1, "A01", 4);
    StockGuardado(2, "A01", 8);
    StockGuardado(3, "A01", 0);
    StockGuardado(4, "A01", 50);
    StockGuardado(3, "A02", 9);
    art->Desgloses->Cargar(q.get(), true);
    ASSERT_EQ(art->Desgloses->NumDesgloses(), 3);
    almacen.SetCodigo("A01");
  }

  // Returns -1 for a batch that is not selected, which keeps it apart from one selected with a
  // quantity of 0. The number must be in the list.
  double Cantidad(int numero) {
    TConjuntoDesgloses& c = *art->Desgloses;
    TDesglose* d = c.GetDesglose(c.BuscarCodigo(numero));
    return d->Seleccionado ? d->CantidadSeleccionada : -1;
  }

  TAlmacen almacen;
};

TEST_F(AsignarCantidadTest, OldestOrNewestFirstAndShortStock) {
  TConjuntoDesgloses& c = *art->Desgloses;
  // Mode 1 starts with the earliest expiry date: 4 from January, then the remaining 6 from March.
  EXPECT_EQ(c.AsignarCantidadStock(q.get(), &almacen, 10, 1, nullptr), 10);
  EXPECT_EQ(Cantidad(1), 4);
  EXPECT_EQ(Cantidad(2), 6);
  EXPECT_EQ(Cantidad(3), -1);  // no stock in A01

  // Clears the quantities of the run before, so that each check sees one spread only.
  c.Deseleccionar(true);
  // Mode 2 starts with the latest date: 8 from March, then 2 from January.
  EXPECT_EQ(c.AsignarCantidadStock(q.get(), &almacen, 10, 2, nullptr), 10);
  EXPECT_EQ(Cantidad(2), 8);
  EXPECT_EQ(Cantidad(1), 2);

  c.Deseleccionar(true);
  // When the stock falls short the result is what could be assigned, 4 + 8 = 12 out of 20, without
  // an error.
  EXPECT_EQ(c.AsignarCantidadStock(q.get(), &almacen, 20, 1, nullptr), 12);
  EXPECT_EQ(Cantidad(1), 4);
  EXPECT_EQ(Cantidad(2), 8);

  c.Deseleccionar(true);
  TAlmacen sinCodigo;
  // A warehouse without a code or a quantity of 0 assigns nothing and selects no batch.
  EXPECT_EQ(c.AsignarCantidadStock(q.get(), &sinCodigo, 10, 1, nullptr), 0);
  EXPECT_EQ(c.AsignarCantidadStock(q.get(), &almacen, 0, 1, nullptr), 0);
  EXPECT_EQ(c.GetPrimerSeleccionado(), nullptr);
}

TEST_F(AsignarCantidadTest, DocumentLinesConsumeTheStockOfTheirBatch) {
  TObjectList<TLineaVenta> lineas;
  auto* linea = new TLineaVenta();
  lineas.Add(linea);
  linea->Articulo->SetCodigo("ART1");
  linea->SetCantidad(3);
  auto* elegido = new TDesglose();
  elegido->SetCodigo(1);
  // The batch a line uses is the one selected in its own article, and the line's quantity, 3, is
  // what it takes from that batch.
  elegido->Seleccionado = true;
  linea->Articulo->Desgloses->Anadir(elegido);
  auto* otra = new TLineaVenta();  // another article: takes nothing
  lineas.Add(otra);
  otra->Articulo->SetCodigo("ART9");
  otra->SetCantidad(100);
  auto* otroElegido = new TDesglose();
  // The number matches batch 2 of ART1, so only the article code keeps these 100 units from using
  // up its stock.
  otroElegido->SetCodigo(2);
  otroElegido->Seleccionado = true;
  otra->Articulo->Desgloses->Anadir(otroElegido);

  TConjuntoDesgloses& c = *art->Desgloses;
  // The line leaves 4 - 3 = 1 unit in batch 1, and batch 2 gives its 8, so 9 of the 10 are
  // assigned.
  EXPECT_EQ(c.AsignarCantidadStock(q.get(), &almacen, 10, 1, &lineas), 9);
  EXPECT_EQ(Cantidad(1), 1);
  EXPECT_EQ(Cantidad(2), 8);
}

// ---- Texts and comparison ----

TEST_F(DesgloseOpsTest, DescriptionsLabelValuesAndAddTheExpiryDate) {
  TDesglose* d = Nuevo(1, {{"A_TALLA", "M"}, {"B_COLOR", "Rojo"}});
  d->SetFechaCaducidad(qv::EncodeDate(2025, 3, 31));
  // The labels come from the article's properties, as those of the variant have no name. The date
  // follows after a blank, not a comma.
  EXPECT_EQ(d->GetDescripcionValores(), "Talla: M, Color: Rojo 2025/03/31");
  EXPECT_EQ(d->GetTextoValores(), "M, Rojo 2025/03/31");
  d->SetFechaCaducidad(0);
  EXPECT_EQ(d->GetDescripcionValores(), "Talla: M, Color: Rojo");

  // A value beyond the article's properties takes its own property's name.
  TDesglose* e = Nuevo(2, {{"A_TALLA", "M"}, {"B_COLOR", "R"}, {"C_LOTE", "L1"}});
  e->GetValorPropiedad(2)->Propiedad->SetNombre("Lote");
  EXPECT_EQ(e->GetDescripcionValores(), "Talla: M, Color: R, Lote: L1");
  // Without a name there is no label and no colon, just the value.
  e->GetValorPropiedad(2)->Propiedad->SetNombre("");
  EXPECT_EQ(e->GetDescripcionValores(), "Talla: M, Color: R, L1");

  TDesglose* vacio = Nuevo(3);
  // A variant without values gives an empty text even when it has an expiry date.
  vacio->SetFechaCaducidad(qv::EncodeDate(2025, 3, 31));
  EXPECT_EQ(vacio->GetDescripcionValores(), "");
  EXPECT_EQ(vacio->GetTextoValores(), "");
}

TEST_F(DesgloseOpsTest, ComparisonIgnoresPurchaseFactorMarginsExpiryAndStock) {
  // Both have the number 1, because the number does take part in the comparison. The blanks around
  // the second M do not.
  TDesglose* a = Nuevo(1, {{"A_TALLA", "M"}});
  TDesglose* b = Nuevo(1, {{"A_TALLA", " M "}});
  b->SetFactorCompra(3);
  b->MargenT1 = 4;
  b->SetFechaCaducidad(45000);
  AnadirStock(*b, "A01", 5);
  EXPECT_TRUE(*a == *b);
  EXPECT_FALSE(*a != *b);
  // Comparing with a null pointer is allowed and counts as different.
  EXPECT_TRUE(*a != nullptr);

  using Cambio = void (*)(TDesglose&);
  // Each entry changes one thing that must make two variants differ. A field added to the
  // comparison needs an entry here.
  const std::vector<Cambio> cambios = {
      [](TDesglose& d) { d.SetCodigo(2); },
      [](TDesglose& d) { d.SetTarifa3s(1); },
      [](TDesglose& d) { d.SetFactor(2); },
      [](TDesglose& d) { d.Imagen = "x.png"; },
      [](TDesglose& d) { d.PrecioCoste = 1; },
      [](TDesglose& d) { d.SetPorTasa(1); },
      [](TDesglose& d) { d.SetImpTasa(1); },
      [](TDesglose& d) { d.GetValorPropiedad(0)->SetValor("L"); },
      [](TDesglose& d) { d.Valores.Add(new TValorPropiedad()); },
      [](TDesglose& d) { d.SetCosteBruto(1); },
      [](TDesglose& d) { d.SetDtoCompra(1); },
  };
  for (size_t i = 0; i < cambios.size(); ++i) {
    // A fresh variant for each change, so that an earlier difference cannot hide a field that is
    // not compared.
    TDesglose* c = Nuevo(1, {{"A_TALLA", "M"}});
    cambios[i](*c);
    EXPECT_TRUE(*a != *c) << i;
    EXPECT_FALSE(*a == *c) << i;
  }
}

}  // namespace
}  // namespace qv::business::testing
