/*
 * Checks how an article's satellite lists (warehouses, properties, extra groups, extras, printers,
 * kitchen monitors) move between memory and their tables. Tests on the database fixture insert
 * rows as plain SQL, call a load, insert or delete method of the article, then compare the
 * returned row count, the list in memory and the rows left behind. The article's current code
 * selects the rows those methods touch, and a flag per loaded list in Cargados records whether its
 * last load finished. Variant stock and extras are tested on plain articles without a database.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/pos/DispositivoSalida.h"
#include "business/pos/MonitorCocina.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// googletest builds a new fixture for each test, so lists and load flags set on the shared article
// never carry over from one test to the next.
class SatelitesTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    // Two articles exist so that rows stored for A2 can show that a method working on A1 filters
    // by article code.
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Articulo uno')");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A2', 'Articulo dos')");
    // Only the code is set; nothing is loaded here. Each test decides which lists to load or fill
    // by hand.
    articulo.SetCodigo("A1");
  }

  // The rows of a one-column select, as text ("NULL" for NULL).
  std::vector<std::string> Filas(const std::string& sql) {
    // A query of its own keeps this check apart from the query object the test is exercising.
    auto q = db.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    std::vector<std::string> filas;
    for (q->First(); !q->Eof(); q->Next()) {
      std::string fila;
      // Despite the one-column wording, several columns work too: they are joined with "|", so a
      // row holding A1 and BARRA comes back as "A1|BARRA".
      for (int i = 0; i < q->FieldCount(); ++i) {
        if (i > 0) fila += "|";
        fila += q->Fields(i).IsNull() ? "NULL" : q->Fields(i).AsString();
      }
      filas.push_back(fila);
    }
    return filas;
  }

  TArticulo articulo;
};

// ---- Warehouses ----

TEST_F(SatelitesTest, CargarAlmacenesReadsTheStockRowsInWarehouseOrder) {
  // B is inserted before A, in both ALMACEN and ARTALMACEN, so finding A first proves that the
  // load sorts by warehouse code and does not follow insertion order.
  db.Exec(
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, DIRECCION, POBLACION, CPOSTAL, PROVINCIA, PAIS, "
      "TELEFONO1, TELEFONO2, FAX, EMAIL, PROVINCIA_, PAIS_, FIELDORA) VALUES ('B', 'Norte', "
      "'C/ Mayor 1', 'Vitoria', '01001', 'Alava', 'Espana', '945000001', '945000002', '945000003', "
      "'b@x.es', 1, 34, 'S')");
  db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A', 'Central')");
  db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('C', 'Sin stock de A1')");
  db.Exec(
      "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, EXMIN, EXMAX, SINCRONIZADO_ARTALM) "
      "VALUES ('A1', 'B', 7.5, 1, 20, 'S')");
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A1', 'A', 3)");
  // Warehouse C has stock only for A2, so it must not show up among A1's warehouses.
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A2', 'C', 9)");

  // A leftover entry in the list before the load: the count of 2 below, not 3, shows that loading
  // empties the list first.
  auto* viejo = new TAlmacen;
  viejo->SetCodigo("Z");
  articulo.Almacenes.Add(viejo);

  auto query = db.NewQuery();
  EXPECT_EQ(articulo.CargarAlmacenes(query.get()), 2);
  EXPECT_FALSE(query->Active());
  EXPECT_TRUE(articulo.Cargados.Almacenes);
  ASSERT_EQ(articulo.Almacenes.Count(), 2);
  EXPECT_EQ(articulo.Almacenes[0]->Codigo, "A");
  EXPECT_EQ(articulo.Almacenes[0]->Nombre, "Central");
  EXPECT_EQ(articulo.Almacenes[0]->Stock, 3);
  // Warehouse A was inserted without an address, and the missing value reads as an empty string.
  EXPECT_EQ(articulo.Almacenes[0]->Direccion, "");

  const TAlmacen& b = *articulo.Almacenes[1];
  EXPECT_EQ(b.Codigo, "B");
  EXPECT_EQ(b.Nombre, "Norte");
  EXPECT_EQ(b.Direccion, "C/ Mayor 1");
  EXPECT_EQ(b.Poblacion, "Vitoria");
  EXPECT_EQ(b.CPostal, "01001");
  EXPECT_EQ(b.Provincia, "Alava");
  EXPECT_EQ(b.Pais, "Espana");
  EXPECT_EQ(b.Telefono1, "945000001");
  EXPECT_EQ(b.Telefono2, "945000002");
  EXPECT_EQ(b.Fax, "945000003");
  EXPECT_EQ(b.Email, "b@x.es");
  EXPECT_EQ(b.Stock, 7.5);
  EXPECT_EQ(b.ExMin, 1);
  EXPECT_EQ(b.ExMax, 20);
  EXPECT_EQ(b.Articulo, &articulo);
  // Only those fields are taken.
  EXPECT_FALSE(b.Sincronizado);
  EXPECT_FALSE(b.VentaMovil);

  // An article without rows returns 0 but is still marked loaded. "Loaded and empty" has to differ
  // from "not loaded", because a full update may rewrite an empty list only in the first case.
  TArticulo sinFilas;
  sinFilas.SetCodigo("A9");
  EXPECT_EQ(sinFilas.CargarAlmacenes(query.get()), 0);
  EXPECT_EQ(sinFilas.Almacenes.Count(), 0);
  EXPECT_TRUE(sinFilas.Cargados.Almacenes);
}

TEST_F(SatelitesTest, ExisteEnAlmacenLooksForTheArticlesRowInThatWarehouse) {
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_) VALUES ('A1', 'A')");
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_) VALUES ('A2', 'B')");
  auto query = db.NewQuery();
  // B holds a row, but for A2; "a" shows that the code is matched case-sensitively; an empty code
  // finds nothing.
  const std::vector<std::pair<std::string, bool>> casos = {
      {"A", true}, {"B", false}, {"a", false}, {"", false}};
  for (const auto& [almacen, existe] : casos) {
    SCOPED_TRACE(almacen);
    EXPECT_EQ(articulo.ExisteEnAlmacen(query.get(), almacen), existe);
    // The query must come back closed whether or not the row was found, since the next case reuses
    // it.
    EXPECT_FALSE(query->Active());
  }
}

// A full update rewrites an empty list only when it is marked loaded: a load
// that fails must not leave its (emptied) list marked.
TEST_F(SatelitesTest, AFailedReloadLeavesItsListMarkedNotLoaded) {
  using Bandera = bool TArticulo::TSatelitesCargados::*;
  // Pointers to members let one loop run three different loads, each paired with the flag it must
  // maintain.
  struct Caso {
    const char* tabla;
    int32_t (TArticulo::*cargar)(TIBQuery*);
    Bandera marca;
  };
  const std::vector<Caso> casos = {
      {"ARTALMACEN", &TArticulo::CargarAlmacenes, &TArticulo::TSatelitesCargados::Almacenes},
      {"ART_PROP", &TArticulo::CargarPropiedades, &TArticulo::TSatelitesCargados::Propiedades},
      {"ARTGRUPOEXTRA", &TArticulo::CargarGruposExtra,
       &TArticulo::TSatelitesCargados::GruposExtra},
  };
  auto query = db.NewQuery();
  for (const Caso& c : casos) {
    // A first load that succeeds, with no rows stored, sets the flag to true. Without it, the
    // false expected after the failure could simply be the flag's initial value.
    EXPECT_EQ((articulo.*c.cargar)(query.get()), 0);
    EXPECT_TRUE(articulo.Cargados.*c.marca) << c.tabla;
  }
  // A reload on a connection that is not open fails before any row comes.
  qv::db::TIBDatabase cerrada;
  // The database object above is never opened, so each load throws on this query. The flag must
  // therefore be cleared before the statement runs, not only set after it.
  qv::db::TIBTransaction tr;
  tr.SetDefaultDatabase(&cerrada);
  qv::db::TIBQuery fallida(&cerrada, &tr);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabla);
    EXPECT_THROW((articulo.*c.cargar)(&fallida), qv::Exception);
    EXPECT_FALSE(articulo.Cargados.*c.marca);
  }
}

// ---- Variants' stock ----

TStock* NuevoStock(TDesglose& d, const std::string& almacen, double stock, double min = 0,
                   double max = 0) {
  // The stock entry is linked both ways: it points to its variant and is added to that variant's
  // list. Limits left out default to 0.
  auto* s = new TStock;
  s->Almacen->SetCodigo(almacen);
  s->SetStock(stock);
  s->SetExMin(min);
  s->SetExMax(max);
  s->Desglose = &d;
  d.Stocks.Add(s);
  return s;
}

TAlmacen* NuevoAlmacen(TArticulo& a, const std::string& codigo, double stock) {
  auto* al = new TAlmacen;
  al->SetCodigo(codigo);
  al->SetStock(stock);
  // The limits 100 and 200 differ from every limit the variants use, so a sum that overwrote them
  // would be noticed.
  al->SetExMin(100);
  al->SetExMax(200);
  al->Articulo = &a;
  a.Almacenes.Add(al);
  return al;
}

// Warehouse A ends at 3 + 4 = 7, replacing its 10 instead of adding to it. C has no variant entry
// and keeps 2. B is not in the article's list, so it is appended with stock 5, the variant's
// limits 2 and 8, and a link back to the article.
TEST(SumarStockDesglosesTest, VariantStockReplacesTheWarehouseStockPerWarehouse) {
  TArticulo a;
  NuevoAlmacen(a, "A", 10);
  NuevoAlmacen(a, "C", 2);
  auto* d1 = new TDesglose;
  auto* d2 = new TDesglose;
  auto* d3 = new TDesglose;
  a.Desgloses->Anadir(d1);
  a.Desgloses->Anadir(d2);
  a.Desgloses->Anadir(d3);
  NuevoStock(*d1, "A", 3, 1, 9);
  NuevoStock(*d2, "A", 4, 5, 50);
  NuevoStock(*d3, "B", 5, 2, 8);

  a.SumarStockDesgloses();
  ASSERT_EQ(a.Almacenes.Count(), 3);
  EXPECT_EQ(a.Almacenes[0]->Codigo, "A");
  EXPECT_EQ(a.Almacenes[0]->Stock, 7);
  EXPECT_EQ(a.Almacenes[0]->ExMin, 100);  // minimum and maximum stay
  EXPECT_EQ(a.Almacenes[0]->ExMax, 200);
  EXPECT_EQ(a.Almacenes[1]->Codigo, "C");
  EXPECT_EQ(a.Almacenes[1]->Stock, 2);
  const TAlmacen& b = *a.Almacenes[2];
  EXPECT_EQ(b.Codigo, "B");
  EXPECT_EQ(b.Stock, 5);
  EXPECT_EQ(b.ExMin, 2);
  EXPECT_EQ(b.ExMax, 8);
  EXPECT_EQ(b.Articulo, &a);
}

// Both variants hold stock in "A", which the article lacks. The first entry creates the warehouse
// with limits 3 and 30; the second only adds stock, 1 + 2 = 3, and its limits 4 and 40 are
// ignored.
TEST(SumarStockDesglosesTest, NewWarehouseTakesTheLimitsOfTheFirstEntryAndCodesAreExact) {
  TArticulo a;
  NuevoAlmacen(a, "a", 1);
  auto* d1 = new TDesglose;
  auto* d2 = new TDesglose;
  a.Desgloses->Anadir(d1);
  a.Desgloses->Anadir(d2);
  NuevoStock(*d1, "A", 1, 3, 30);
  NuevoStock(*d2, "A", 2, 4, 40);

  a.SumarStockDesgloses();
  ASSERT_EQ(a.Almacenes.Count(), 2);
  EXPECT_EQ(a.Almacenes[0]->Stock, 1);  // "a" is another warehouse
  EXPECT_EQ(a.Almacenes[1]->Codigo, "A");
  EXPECT_EQ(a.Almacenes[1]->Stock, 3);
  EXPECT_EQ(a.Almacenes[1]->ExMin, 3);
  EXPECT_EQ(a.Almacenes[1]->ExMax, 30);
}

// With no variants there is nothing to replace the warehouse figure with, so it must stay at 10
// and not drop to 0.
TEST(SumarStockDesglosesTest, WithoutVariantsTheStockStays) {
  TArticulo a;
  NuevoAlmacen(a, "A", 10);
  a.SumarStockDesgloses();
  ASSERT_EQ(a.Almacenes.Count(), 1);
  EXPECT_EQ(a.Almacenes[0]->Stock, 10);
}

// ---- Properties ----

TEST_F(SatelitesTest, PropertiesLoadInsertAndDelete) {
  db.Exec(
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESVARIABLES, "
      "VALORESDINAMICOS, MASCARA_GA, NUMDIGITCONTADOR) VALUES ('TALLA', 'Talla', 'Tallas', 1, 0, "
      "'T-', 3)");
  db.Exec(
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('COLOR', 'Color', 1)");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('PESO', 'Peso')");
  // TALLA is linked before COLOR, yet COLOR is expected first after the load, which shows that the
  // order comes from the property code.
  db.Exec("INSERT INTO ART_PROP VALUES ('A1', 'TALLA')");
  db.Exec("INSERT INTO ART_PROP VALUES ('A1', 'COLOR')");
  db.Exec("INSERT INTO ART_PROP VALUES ('A2', 'PESO')");

  auto query = db.NewQuery();
  EXPECT_EQ(articulo.CargarPropiedades(query.get()), 2);
  EXPECT_FALSE(query->Active());
  EXPECT_TRUE(articulo.Cargados.Propiedades);
  // This reference is read again after the later reload, so it relies on the reload refilling the
  // same container.
  auto& props = articulo.Propiedades->Elementos;
  ASSERT_EQ(props.Count(), 2);
  EXPECT_EQ(props[0]->Codigo, "COLOR");
  EXPECT_TRUE(props[0]->ValoresDinamicos);
  EXPECT_EQ(props[1]->Codigo, "TALLA");
  EXPECT_EQ(props[1]->Descripcion, "Tallas");
  EXPECT_TRUE(props[1]->ValoresVariables);
  EXPECT_EQ(props[1]->Mascara, "T-");
  EXPECT_EQ(props[1]->NumDigitContador, 3);
  // One matching property is enough for each answer: COLOR is the one with dynamic values and
  // TALLA the one with variable values.
  EXPECT_TRUE(articulo.TienePropiedadesDinamicas());
  EXPECT_FALSE(articulo.SinPropiedadesVariables());

  // Written for another article: one row per property, in order.
  auto sql = db.NewSQL();
  // Changing the code redirects the writes to A2 while the collection loaded from A1 stays in
  // memory. The delete removes A2's single PESO row, then the insert writes COLOR and TALLA.
  articulo.SetCodigo("A2");
  EXPECT_EQ(articulo.EliminarPropiedades(sql.get()), 1);
  EXPECT_EQ(articulo.InsertarPropiedades(sql.get()), 2);
  EXPECT_FALSE(sql->Open());
  EXPECT_EQ(Filas("SELECT PROPIEDAD_ FROM ART_PROP WHERE ARTICULO_ = 'A2' ORDER BY 1"),
            (std::vector<std::string>{"COLOR", "TALLA"}));

  // A reload replaces the collection.
  EXPECT_EQ(articulo.CargarPropiedades(query.get()), 2);
  EXPECT_EQ(props.Count(), 2);

  // This empties only the collection in memory. The two rows of A2 are still stored, so the first
  // delete below returns 2 and the second 0.
  articulo.Propiedades->Vaciar();
  EXPECT_EQ(articulo.InsertarPropiedades(sql.get()), 0);
  EXPECT_TRUE(articulo.SinPropiedadesVariables());
  EXPECT_FALSE(articulo.TienePropiedadesDinamicas());
  EXPECT_EQ(articulo.EliminarPropiedades(sql.get()), 2);
  EXPECT_EQ(articulo.EliminarPropiedades(sql.get()), 0);
  EXPECT_EQ(db.Count("ART_PROP"), 2);  // A1's rows stay
}

// ---- Extra groups and extras ----

TEST_F(SatelitesTest, ExtraGroupsRoundTripWithTheGroupsLimitsForNullOnes) {
  db.Exec("INSERT INTO GRUPOEXTRA VALUES ('SALSAS', 'Salsas', 1, 3)");
  db.Exec("INSERT INTO GRUPOEXTRA VALUES ('PAN', 'Pan', 2, 4)");
  db.Exec("INSERT INTO GRUPOEXTRA VALUES ('POSTRE', 'Postres', NULL, NULL)");

  auto Grupo = [](const std::string& codigo, int32_t orden, int32_t min, int32_t max) {
    auto* g = new TGrupoExtraArticulo;
    g->Codigo = codigo;
    g->Orden = orden;
    g->Minimo = min;
    g->Maximo = max;
    return g;
  };
  // A limit of 0 means "none set" and is stored as NULL. On loading, a NULL takes the group's own
  // limit, so PAN goes in with minimum 0 and comes back with 2, while its maximum 6 is kept.
  // POSTRE has no limit on either side and reads as 0.
  articulo.GruposExtra.Add(Grupo("PAN", 3, 0, 6));
  articulo.GruposExtra.Add(Grupo("SALSAS", 1, 2, 0));
  articulo.GruposExtra.Add(Grupo("POSTRE", 2, 0, 0));

  auto sql = db.NewSQL();
  EXPECT_EQ(articulo.InsertarGruposExtra(sql.get()), 3);
  EXPECT_EQ(Filas("SELECT GRUPOEXTRA_, ORDENEXTRA, MINEXTRAS, MAXEXTRAS FROM ARTGRUPOEXTRA "
                  "WHERE ARTICULO_ = 'A1' ORDER BY ORDENEXTRA"),
            (std::vector<std::string>{"SALSAS|1|2|NULL", "POSTRE|2|NULL|NULL", "PAN|3|NULL|6"}));

  auto query = db.NewQuery();
  // The three groups added by hand are still in the list, so a count of 3 and not 6 shows that the
  // load replaces them. They come back by ORDENEXTRA, not in the order they were added.
  EXPECT_EQ(articulo.CargarGruposExtra(query.get()), 3);
  EXPECT_FALSE(query->Active());
  EXPECT_TRUE(articulo.Cargados.GruposExtra);
  ASSERT_EQ(articulo.GruposExtra.Count(), 3);
  struct Esperado {
    const char* codigo;
    const char* descripcion;
    int32_t orden, min, max;
  };
  const std::vector<Esperado> esperados = {
      {"SALSAS", "Salsas", 1, 2, 3},  // the article's minimum, the group's maximum
      {"POSTRE", "Postres", 2, 0, 0},
      {"PAN", "Pan", 3, 2, 6},
  };
  for (size_t i = 0; i < esperados.size(); ++i) {
    SCOPED_TRACE(esperados[i].codigo);
    const TGrupoExtraArticulo& g = *articulo.GetGrupoExtra(static_cast<int32_t>(i));
    EXPECT_EQ(g.Codigo, esperados[i].codigo);
    EXPECT_EQ(g.Descripcion, esperados[i].descripcion);
    EXPECT_EQ(g.Orden, esperados[i].orden);
    EXPECT_EQ(g.Minimo, esperados[i].min);
    EXPECT_EQ(g.Maximo, esperados[i].max);
  }

  EXPECT_EQ(articulo.EliminarGruposExtra(sql.get()), 3);
  EXPECT_EQ(articulo.CargarGruposExtra(query.get()), 0);
  EXPECT_EQ(articulo.GruposExtra.Count(), 0);
}

// Article extras and comment extras share one numbering. Orden starts at 1 but GetExtra takes an
// index from 0, so GetExtra(1) is the extra whose Orden is 2.
TEST(ExtrasTest, ExtrasAreNumberedInTheOrderTheyAreAddedAndTheirAmountsSum) {
  TArticulo a;
  EXPECT_EQ(a.GetImporteExtras(), 0);
  TExtraArticulo* e1 = a.AnadirExtraArticulo();
  TExtraArticulo* e2 = a.AnadirExtraComentario();
  TExtraArticulo* e3 = a.AnadirExtraArticulo();
  EXPECT_EQ(e1->Orden, 1);
  EXPECT_EQ(e2->Orden, 2);
  EXPECT_EQ(e3->Orden, 3);
  EXPECT_EQ(a.GetExtra(1), e2);

  // An article extra comes with its own sub-objects; the subfamily has a
  // family of its own.
  TArticulo* art = e1->GetArticulo();
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(e1->Comentario, nullptr);
  ASSERT_NE(art->SubFamilia, nullptr);
  ASSERT_NE(art->Familia, nullptr);
  EXPECT_NE(art->Magnitud, nullptr);
  EXPECT_NE(art->Iva, nullptr);
  EXPECT_NE(art->Proveedor, nullptr);
  ASSERT_NE(art->SubFamilia->Familia, nullptr);
  // The subfamily's family must be a separate object from the article's family, so filling one
  // does not change the other.
  EXPECT_NE(art->SubFamilia->Familia, art->Familia);
  EXPECT_NE(e2->Comentario, nullptr);
  EXPECT_EQ(e2->GetArticulo(), nullptr);

  e1->Incremento = 1.5;
  e2->Incremento = 0.25;
  e3->Incremento = 2;
  EXPECT_DOUBLE_EQ(a.GetImporteExtras(), 3.75);
  // Clearing returns how many extras were removed, and numbering starts again at 1 for the next
  // one.
  EXPECT_EQ(a.LimpiarExtras(), 3);
  EXPECT_EQ(a.AnadirExtraComentario()->Orden, 1);
}

// ---- Printers and kitchen monitors ----

TEST_F(SatelitesTest, PrintersAndMonitorsAreRewrittenForTheArticle) {
  db.Exec("INSERT INTO ARTIMPRE VALUES ('A1', 'VIEJA')");
  db.Exec("INSERT INTO ARTIMPRE VALUES ('A2', 'BARRA')");
  db.Exec("INSERT INTO ARTMONITOR VALUES ('A1', 'M0')");
  for (const char* c : {"COCINA", "BARRA"}) {
    auto* i = new TImpresora;
    i->Codigo = c;
    articulo.Impresoras.Add(i);
  }
  for (const char* c : {"Plancha", "FRIOS", "HORNO"}) {
    auto* m = new TMonitorCocina;
    m->Codigo = c;
    articulo.Monitores.Add(m);
  }

  auto sql = db.NewSQL();
  // Deleting comes before inserting: the other way round, the delete would also take the rows just
  // written, as it removes every row of the article. VIEJA goes this way, while A2's BARRA stays.
  EXPECT_EQ(articulo.EliminarImpresoras(sql.get()), 1);
  EXPECT_EQ(articulo.InsertarImpresoras(sql.get()), 2);
  EXPECT_EQ(articulo.EliminarMonitores(sql.get()), 1);
  EXPECT_EQ(articulo.InsertarMonitores(sql.get()), 3);
  EXPECT_FALSE(sql->Open());
  EXPECT_EQ(Filas("SELECT ARTICULO_, CODIMPRE_ FROM ARTIMPRE ORDER BY 1, 2"),
            (std::vector<std::string>{"A1|BARRA", "A1|COCINA", "A2|BARRA"}));
  EXPECT_EQ(Filas("SELECT CODMON_ FROM ARTMONITOR WHERE ARTICULO_ = 'A1' ORDER BY 1"),
            (std::vector<std::string>{"FRIOS", "HORNO", "Plancha"}));
  // Deleting touches only the stored rows. The lists in memory keep their entries, which is why
  // HORNO is still found below although its row is gone.
  EXPECT_EQ(articulo.EliminarMonitores(sql.get()), 3);
  EXPECT_EQ(articulo.EliminarImpresoras(sql.get()), 2);
  EXPECT_EQ(db.Count("ARTIMPRE"), 1);

  // The lookup ignores surrounding spaces but is otherwise exact: case counts, and a prefix such
  // as "HORN" does not match.
  const std::vector<std::pair<std::string, bool>> casos = {
      {"Plancha", true}, {"HORNO", true}, {"plancha", false}, {"PLANCHA", false},
      {" HORNO ", true}, {"HORN", false}, {"", false}};
  for (const auto& [codigo, tiene] : casos) {
    SCOPED_TRACE(codigo);
    EXPECT_EQ(articulo.TieneMonitorCocina(codigo), tiene);
  }
  articulo.LimpiarMonitores();
  EXPECT_FALSE(articulo.TieneMonitorCocina("HORNO"));
}

}  // namespace
}  // namespace qv::business::testing
