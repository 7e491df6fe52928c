/*
 * Exercises kits, meaning TCombinado and TBono, and the articles they hold: construction, setters,
 * reset, deep copy, reading from a query, cost calculation, loading and deletion. The plain tests
 * work in memory, while the fixtures derived from CatalogueDbTest insert rows and hand queries to
 * the kit under test. One helper holds a new kit and a reset kit to the same article defaults.
 * Part of the ownership checking has no assertion of its own: objects are copied, unlinked and
 * destroyed so that the sanitizer can report a leak or a double free.
 */
#include "business/catalogue/Kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ArticuloPropio.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// The ASSERT needs a void function and, on failure, leaves only this helper; the calling test goes
// on with its next line.
void ExpectDefectosArticuloCombinado(TCombinado& c) {
  TArticulo* a = c.GetArticulo();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Codigo, "");
  EXPECT_EQ(a->Nombre, "");
  EXPECT_EQ(a->Familia->Codigo, "COM");
  EXPECT_EQ(a->SubFamilia->Codigo, "COMB");
  EXPECT_EQ(a->Iva->Codigo, 10);
  EXPECT_EQ(a->IvaCompra->Codigo, 10);
  EXPECT_EQ(a->Magnitud->Codigo, "U");
  EXPECT_EQ(a->Ptp, 0);
  EXPECT_EQ(a->Tarifa1, 0);
  EXPECT_EQ(a->Tarifa2, 0);
  EXPECT_EQ(a->Tarifa3, 0);
  EXPECT_EQ(a->PuntoVerde, 0);
}

// The mode decides where the subfamily's family points: at the article's own family (Compartida),
// at a separate one (Propia) or nowhere (Ninguna).
TEST(ArticuloPropioTest, EachModeAttachesFiveObjectsOfItsOwn) {
  using Modo = TArticuloPropio::TFamiliaSubfamilia;
  struct Caso {
    Modo modo;
    bool compartida;
    bool ninguna;
  };
  for (const Caso& caso : std::vector<Caso>{{Modo::Compartida, true, false},
                                            {Modo::Propia, false, false},
                                            {Modo::Ninguna, false, true}}) {
    TArticuloPropio p(caso.modo);
    TArticulo* a = p.Articulo();
    ASSERT_NE(a->SubFamilia, nullptr);
    // Needed for the comparison below: with a null Familia, the Ninguna case would compare null
    // with null and look shared.
    ASSERT_NE(a->Familia, nullptr);
    EXPECT_NE(a->Magnitud, nullptr);
    EXPECT_NE(a->Iva, nullptr);
    EXPECT_NE(a->Proveedor, nullptr);
    // Propia must fail both this comparison and the next, which proves a family that exists but is
    // not the article's.
    EXPECT_EQ(a->SubFamilia->Familia == a->Familia, caso.compartida);
    EXPECT_EQ(a->SubFamilia->Familia == nullptr, caso.ninguna);
  }
}

TEST(ArticuloPropioTest, ListFreesWhatItOwnsEvenWhenACopyDropsTheLinks) {
  TListaArticulosPropios lista;
  EXPECT_TRUE(lista.Empty());
  // The address is kept to show further down that adding a second article does not move the first.
  TArticulo* a = lista.Nuevo();
  a->SetCodigo("A1");
  // A copy from an article without references empties this one's links; the
  // holder still frees the objects it created (the sanitizer checks it).
  TArticulo sinReferencias;
  *lista.Nuevo() = sinReferencias;
  // The assignment emptied the link of the article in the list, so the holder cannot depend on the
  // article's pointers to find what it must free.
  EXPECT_EQ(lista[1]->SubFamilia, nullptr);
  EXPECT_EQ(lista.Count(), 2);
  EXPECT_EQ(lista.Items(0), a);
  // With two articles the valid indexes are 0 and 1, so 2 is the first one past the end.
  EXPECT_THROW(lista.Items(2), EListError);
  EXPECT_THROW(lista.Items(-1), EListError);
  // Clear returns how many articles it removed.
  EXPECT_EQ(lista.Clear(), 2);
  EXPECT_EQ(lista.Count(), 0);
}

// Copying an article fills the family behind the subfamily by content. Where the target has none,
// the copy creates one, and later copies must write into that same object instead of creating
// another.
TEST(ArticuloPropioTest, ACopyGivesASubfamilyWithoutFamilyOneOfItsOwnThatIsFreed) {
  using Modo = TArticuloPropio::TFamiliaSubfamilia;
  TArticuloPropio origen(Modo::Compartida);
  origen.Articulo()->Familia->SetCodigo("FAM");
  for (Modo modo : {Modo::Ninguna, Modo::Propia, Modo::Compartida}) {
    TArticuloPropio p(modo);
    TArticulo* a = p.Articulo();
    *a = *origen.Articulo();
    ASSERT_NE(a->SubFamilia->Familia, nullptr);
    EXPECT_EQ(a->SubFamilia->Familia->Codigo, "FAM");
    // For Ninguna the family created by the copy is separate from the article's; for Compartida
    // the copy must leave the shared link in place.
    EXPECT_EQ(a->SubFamilia->Familia == a->Familia, modo == Modo::Compartida);
    // A second copy reuses the family the first one created.
    TFamilia* creada = a->SubFamilia->Familia;
    *a = *origen.Articulo();
    EXPECT_EQ(a->SubFamilia->Familia, creada);
  }  // the sanitizer checks that each family is freed exactly once
}

TEST(KitTest, NewCombinadoHasTheBaseSettingsAndArticleDefaults) {
  TCombinado c;
  EXPECT_EQ(c.Tabla, "COMBINADO");
  EXPECT_EQ(c.CamposClave, "COMBINADO_");
  EXPECT_EQ(c.ClaveNumerica, 0);
  EXPECT_EQ(c.LongitudCodigo, 14);
  EXPECT_EQ(c.NombreObjeto, "Combinado");
  EXPECT_EQ(c.CodigoObjeto, "COMBI");
  // A new object starts with Nuevo at 1 and the other two flags at 0; Limpiar has to bring back
  // this same state.
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Modificado, 0);
  EXPECT_EQ(c.Actualizado, 0);
  EXPECT_EQ(c.Codigo, "");
  EXPECT_EQ(c.Nombre, "");
  EXPECT_EQ(c.Precio, 0);
  EXPECT_EQ(c.NumComponentes(), 0);
  // Index 0 is already out of range while the list is empty.
  EXPECT_THROW(c.GetComponente(0), EListError);
  ExpectDefectosArticuloCombinado(c);
  // The kit's article owns its five objects: the subfamily's family is the
  // article's family.
  EXPECT_EQ(c.GetArticulo()->SubFamilia->Familia, c.GetArticulo()->Familia);
  EXPECT_EQ(c.ValorPropiedad.Valor, "");
  // The value points at the property inside the same kit, so a reset or a copy must never leave it
  // pointing elsewhere.
  EXPECT_EQ(c.ValorPropiedad.Propiedad, &c.Propiedad);
  EXPECT_EQ(c.Propiedad.Codigo, "");
}

// SetCodigo and SetNombre write to the kit and its article alike, whereas SetClave changes only
// the kit's code. After SetClave("K2") the article therefore still reads K1.
TEST(KitTest, CodeNamePriceAndKeyReachTheArticleAsDocumented) {
  TCombinado c;
  c.SetCodigo("K1");
  c.SetNombre("Kit uno");
  EXPECT_EQ(c.GetArticulo()->Codigo, "K1");
  EXPECT_EQ(c.GetArticulo()->Nombre, "Kit uno");
  EXPECT_EQ(c.GetClave().ToString(), "K1");
  EXPECT_EQ(c.GetDescripcion(), "Kit uno");

  c.SetClave(Variant("K2"));
  EXPECT_EQ(c.Codigo, "K2");
  EXPECT_EQ(c.GetArticulo()->Codigo, "K1");

  // GetPrecio follows the article's Tarifa1 and not the Precio field: once Tarifa1 is 7 it returns
  // 7, while Precio keeps 12.5.
  c.SetPrecio(12.5);
  EXPECT_EQ(c.Precio, 12.5);
  EXPECT_EQ(c.GetPrecio(), 12.5);
  c.GetArticulo()->SetTarifa1(7);
  EXPECT_EQ(c.GetPrecio(), 7);
  EXPECT_EQ(c.Precio, 12.5);
}

TEST(KitTest, LimpiarRestoresKitArticlePropertyAndComponents) {
  TCombinado c;
  c.SetCodigo("K1");
  c.SetNombre("Kit");
  c.SetPrecio(3);
  // Kept to check that Limpiar resets the article in place, so that pointers obtained earlier stay
  // valid.
  TArticulo* a = c.GetArticulo();
  // Each code differs from the default the helper expects, for example XXX against COM and 21
  // against 10, so a field that the reset skipped would show.
  a->Familia->SetCodigo("XXX");
  a->SubFamilia->SetCodigo("YYYY");
  a->Iva->SetCodigo(21);
  a->IvaCompra->SetCodigo(4);
  a->Magnitud->SetCodigo("KG");
  a->SetPtp(9);
  a->SetPrecioCoste(2);
  c.NuevoComponente()->SetCodigo("C1");
  c.NuevoComponente()->SetCodigo("C2");
  c.Propiedad.SetCodigo("TALLA");
  c.ValorPropiedad.SetValor("XL");
  // The three flags are set to the opposite of what Limpiar must leave.
  c.SetNuevo(0);
  c.SetActualizado(1);
  c.SetModificado(1);

  c.Limpiar();
  EXPECT_EQ(c.Codigo, "");
  EXPECT_EQ(c.Nombre, "");
  EXPECT_EQ(c.Precio, 0);
  EXPECT_EQ(c.NumComponentes(), 0);
  EXPECT_EQ(c.Propiedad.Codigo, "");
  EXPECT_EQ(c.ValorPropiedad.Valor, "");
  EXPECT_EQ(c.ValorPropiedad.Propiedad, &c.Propiedad);
  EXPECT_EQ(c.GetArticulo(), a);
  EXPECT_EQ(a->PrecioCoste, 0);
  ExpectDefectosArticuloCombinado(c);
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Modificado, 0);
  EXPECT_EQ(c.Actualizado, 0);
}

TEST(KitTest, LimpiarComponentesAndLiberarSubobjetosArticulo) {
  TCombinado c;
  // Clearing an empty list is allowed and leaves it empty.
  c.LimpiarComponentes();
  EXPECT_EQ(c.NumComponentes(), 0);
  c.NuevoComponente();
  c.NuevoComponente();
  EXPECT_EQ(c.NumComponentes(), 2);
  c.LimpiarComponentes();
  EXPECT_EQ(c.NumComponentes(), 0);
  // From here on the kit has no article and GetArticulo returns null, so the methods called below
  // must cope with that.
  c.LiberarSubobjetosArticulo();
  EXPECT_EQ(c.GetArticulo(), nullptr);
  // Without an article the kit still takes its own code and name.
  c.SetCodigo("K");
  c.SetNombre("N");
  EXPECT_EQ(c.Codigo, "K");
  // Without an article to read the price from, the result is 0.
  EXPECT_EQ(c.GetPrecio(), 0);
  // Nor do the reset and the copy need it, in both directions.
  c.Limpiar();
  EXPECT_EQ(c.Codigo, "");
  TCombinado conArticulo;
  conArticulo.SetCodigo("K2");
  conArticulo.NuevoComponente()->SetCodigo("C1");
  // The target has no article to fill, yet it still takes the code and the components.
  c.Copiar(conArticulo);
  EXPECT_EQ(c.Codigo, "K2");
  EXPECT_EQ(c.NumComponentes(), 1);
  // In this direction the source has no article. The target's article already read K2 and must
  // still do so.
  conArticulo.Copiar(c);
  EXPECT_EQ(conArticulo.GetArticulo()->Codigo, "K2");

  // The bono follows the same rule: Limpiar works without an article and does not create a new
  // one.
  TBono b;
  b.LiberarSubobjetosArticulo();
  b.Limpiar();
  EXPECT_EQ(b.GetArticulo(), nullptr);
  TBono otro;
  otro.SetCodigo("B1");
  b = otro;
  EXPECT_EQ(b.Codigo, "B1");
}

// The source lives in an inner block and is destroyed before the final checks, so a pointer shared
// with it would be left dangling when the copy is read.
TEST(KitTest, CopiarIsDeepAndSurvivesTheSource) {
  TCombinado copia;
  // An earlier component that the copy must replace: the count afterwards has to be 3, not 4.
  copia.NuevoComponente()->SetCodigo("VIEJO");
  {
    TCombinado o;
    o.SetCodigo("K9");
    o.SetNombre("Nueve");
    o.SetPrecio(4.5);
    o.GetArticulo()->SetPrecioCoste(1.25);
    o.GetArticulo()->Familia->SetCodigo("FAM");
    for (const char* cod : {"C1", "C2", "C3"}) {
      TArticulo* comp = o.NuevoComponente();
      comp->SetCodigo(cod);
      comp->SetFactor(2);
      comp->SubFamilia->SetCodigo("S" + std::string(cod));
    }
    o.Propiedad.SetCodigo("COLOR");
    o.Propiedad.SetNombre("Color");
    o.ValorPropiedad.SetValor("ROJO");
    o.ValorPropiedad.SetDescripcion("Rojo");

    // Copiar returns its own object, not the source.
    EXPECT_EQ(copia.Copiar(o), &copia);
    ASSERT_EQ(copia.NumComponentes(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NE(copia.GetComponente(i), o.GetComponente(i));
      EXPECT_NE(copia.GetComponente(i)->SubFamilia, o.GetComponente(i)->SubFamilia);
    }
    EXPECT_NE(copia.GetArticulo(), o.GetArticulo());
  }
  EXPECT_EQ(copia.Codigo, "K9");
  EXPECT_EQ(copia.Nombre, "Nueve");
  EXPECT_EQ(copia.GetPrecio(), 4.5);
  EXPECT_EQ(copia.GetArticulo()->Codigo, "K9");
  EXPECT_EQ(copia.GetArticulo()->PrecioCoste, 1.25);
  EXPECT_EQ(copia.GetArticulo()->Familia->Codigo, "FAM");
  EXPECT_EQ(copia.GetComponente(0)->Codigo, "C1");
  EXPECT_EQ(copia.GetComponente(2)->Codigo, "C3");
  EXPECT_EQ(copia.GetComponente(1)->Factor, 2);
  EXPECT_EQ(copia.GetComponente(1)->SubFamilia->Codigo, "SC2");
  EXPECT_EQ(copia.Propiedad.Codigo, "COLOR");
  EXPECT_EQ(copia.Propiedad.Nombre, "Color");
  EXPECT_EQ(copia.ValorPropiedad.Valor, "ROJO");
  EXPECT_EQ(copia.ValorPropiedad.Descripcion, "Rojo");
  // Copying this pointer as it stands would leave it aimed at the property of the destroyed
  // source.
  EXPECT_EQ(copia.ValorPropiedad.Propiedad, &copia.Propiedad);
}

class CombinadoDbTest : public CatalogueDbTest {};

TEST_F(CombinadoDbTest, LeerCamposPrefersTheAliasedColumns) {
  db.Exec(
      "INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE, PROPIEDAD_, VALOR_PROP) "
      "VALUES ('CB1', 'ART9', 'Menu combinado', 'TALLA', 'XL')");
  db.Exec("INSERT INTO COMBINADO (COMBINADO_, NOMBRE) VALUES ('CB2', 'Sin articulo')");

  struct Caso {
    std::string sql;
    std::string codigo, nombre, articulo, propiedad, valor;
  };
  // In the first case CCOMBINADO_ and CNOMBRE must win over plain columns that hold 'otro', and
  // CODARTBASE gives the article its code ART9. The lower-case column names must be found as well.
  const std::vector<Caso> casos = {
      // The full load's header columns: code, name and base article aliased.
      {"SELECT C.ARTICULO_ AS CODARTBASE, C.COMBINADO_ AS CCOMBINADO_, C.NOMBRE AS CNOMBRE, "
       "'otro' AS COMBINADO_, 'otro' AS NOMBRE, c.propiedad_, C.valor_prop "
       "FROM COMBINADO C WHERE C.COMBINADO_ = 'CB1'",
       "CB1", "Menu combinado", "ART9", "TALLA", "XL"},
      // A plain row: the article takes the kit's code.
      {"SELECT combinado_, nombre FROM COMBINADO WHERE COMBINADO_ = 'CB1'", "CB1",
       "Menu combinado", "CB1", "PREV", "prev"},
      // NULL columns read as empty texts.
      {"SELECT * FROM COMBINADO WHERE COMBINADO_ = 'CB2'", "CB2", "Sin articulo", "CB2", "", ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.sql);
    TCombinado c;
    // Set beforehand to tell two situations apart: a column absent from the query leaves PREV in
    // place, while a NULL column empties it.
    c.Propiedad.SetCodigo("PREV");
    c.ValorPropiedad.SetValor("prev");
    c.LeerCampos(&Abrir(caso.sql));
    EXPECT_EQ(c.Codigo, caso.codigo);
    EXPECT_EQ(c.Nombre, caso.nombre);
    EXPECT_EQ(c.GetArticulo()->Nombre, caso.nombre);
    EXPECT_EQ(c.GetArticulo()->Codigo, caso.articulo);
    EXPECT_EQ(c.Propiedad.Codigo, caso.propiedad);
    EXPECT_EQ(c.ValorPropiedad.Valor, caso.valor);
    // A row that was read is no longer new: Nuevo drops to 0 and Actualizado rises to 1.
    EXPECT_EQ(c.Nuevo, 0);
    EXPECT_EQ(c.Modificado, 0);
    EXPECT_EQ(c.Actualizado, 1);
  }
}

// Unlike LeerCampos, LeerCabecera leaves the article alone, so the code and name given to it
// before the call must survive.
TEST_F(CombinadoDbTest, LeerCabeceraReadsTheKitsOwnCodeAndNameOnly) {
  db.Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('CB1', 'ART9', 'Menu')");
  db.Exec("INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('B1', 'Bono sol', 60)");
  TCombinado combinado;
  TBono bono;
  // The calls go through TKit pointers, yet the outcome depends on the real type: the combinado
  // ends with Actualizado 1 and Nuevo 0, the bono with 0 and 1.
  struct Caso {
    TKit* kit;
    std::string sql, codigo, nombre;
    uint8_t actualizado;
  };
  const std::vector<Caso> casos = {
      {&combinado, "SELECT * FROM COMBINADO", "CB1", "Menu", 1},
      {&bono, "SELECT * FROM BONO", "B1", "Bono sol", 0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.sql);
    caso.kit->GetArticulo()->SetCodigo("ANTES");
    caso.kit->GetArticulo()->SetNombre("antes");
    caso.kit->LeerCabecera(&Abrir(caso.sql));
    EXPECT_EQ(caso.kit->Codigo, caso.codigo);
    EXPECT_EQ(caso.kit->Nombre, caso.nombre);
    EXPECT_EQ(caso.kit->GetArticulo()->Codigo, "ANTES");
    EXPECT_EQ(caso.kit->GetArticulo()->Nombre, "antes");
    EXPECT_EQ(caso.kit->Actualizado, caso.actualizado);
  }
  // Read by the same call through the base pointer, so the bono's own column is handled too.
  EXPECT_EQ(bono.DiasCaducidad, 60);
  EXPECT_EQ(combinado.Nuevo, 0);
  EXPECT_EQ(bono.Nuevo, 1);
}

// The code column is mandatory, whereas missing property columns are tolerated.
TEST_F(CombinadoDbTest, LeerCamposWithoutTheCodeColumnRaises) {
  TCombinado c;
  EXPECT_THROW(c.LeerCampos(&Abrir("SELECT NOMBRE FROM COMBINADO")), qv::Exception);
}

TEST(KitTest, CalcularPrecioCosteSumsCostTimesFactorIntoTheArticle) {
  struct Componente {
    double coste, factor;
  };
  struct Caso {
    std::vector<Componente> componentes;
    double esperado;
  };
  // The first case gives 1.5 * 2 + 3 * 1 = 6. In the third, the factor 0 cancels the cost of 2,
  // leaving 0.3 + 0 + 2.
  const std::vector<Caso> casos = {
      {{{1.5, 2}, {3, 1}}, 6},
      {{}, 0},
      {{{0.1, 3}, {2, 0}, {4, 0.5}}, 0.1 * 3 + 2},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.esperado);
    TCombinado c;
    // A previous cost that must be overwritten, even by 0 when there are no components.
    c.GetArticulo()->SetPrecioCoste(99);
    for (const Componente& comp : caso.componentes) {
      TArticulo* a = c.NuevoComponente();
      a->SetPrecioCoste(comp.coste);
      a->SetFactor(comp.factor);
    }
    EXPECT_DOUBLE_EQ(c.CalcularPrecioCoste(), caso.esperado);
    EXPECT_DOUBLE_EQ(c.GetArticulo()->PrecioCoste, caso.esperado);
  }
  TCombinado sinArticulo;
  // No factor is set, so the result of 2 also shows that a new component counts once.
  sinArticulo.NuevoComponente()->SetPrecioCoste(2);
  sinArticulo.LiberarSubobjetosArticulo();
  // The sum is still returned when there is no article to store it in.
  EXPECT_EQ(sinArticulo.CalcularPrecioCoste(), 2);
}

// The rows cover the awkward combinations: CB1 has a header and three components, CB2 a header
// without components, and CB3 a component without a header.
class CombinadoOpsTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    for (const char* art : {"ART1", "ART2", "ART3"}) {
      db.Exec(std::string("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('") + art + "', 'x')");
    }
    // ART1 keeps the column's default, so the two flags can be told apart after loading.
    db.Exec("UPDATE ARTICULO SET AFECTA_STOCK = 'N' WHERE ARTICULO_ = 'ART2'");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CB1', 'Menu')");
    db.Exec(
        "INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('CB1', 'CB1', 'Menu')");
    db.Exec("INSERT INTO COMBINADO (COMBINADO_, NOMBRE) VALUES ('CB2', 'Vacio')");
    // Inserted out of order; ART9 has no article row.
    db.Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CB1', 'ART2', 3)");
    db.Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CB1', 'ART1', 2)");
    db.Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CB1', 'ART9', 1)");
    db.Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CB3', 'ART3', 1)");
    query = db.NewQuery();
    sql = db.NewSQL();
  }
  std::unique_ptr<qv::db::TIBQuery> query;
  std::unique_ptr<qv::db::TIBSQL> sql;
};

// The search is by header row and exact case: cb1 is not found, nor is CB3, which has only a
// component row.
TEST_F(CombinadoOpsTest, ExisteLooksForTheKitsCode) {
  struct Caso {
    std::string codigo;
    bool existe;
  };
  for (const Caso& caso : std::vector<Caso>{{"CB1", true}, {"CB2", true}, {"cb1", false},
                                            {"CB3", false}, {"", false}}) {
    SCOPED_TRACE(caso.codigo);
    TCombinado c;
    c.SetCodigo(caso.codigo);
    EXPECT_EQ(c.Existe(query.get()), caso.existe);
    // The query must come back closed, ready for the next use.
    EXPECT_FALSE(query->Active());
  }
}

TEST_F(CombinadoOpsTest, EliminarDeletesHeaderAndComponentsButNotTheArticle) {
  TCombinado c;
  c.SetCodigo("CB1");
  c.NuevoComponente();
  // The result counts header rows, not the three component rows deleted with it.
  EXPECT_EQ(c.Eliminar(sql.get()), 1);
  EXPECT_EQ(c.NumComponentes(), 0);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Modificado, 0);
  EXPECT_EQ(c.Actualizado, 1);
  // CB2 is the header that remains.
  EXPECT_EQ(db.Count("COMBINADO"), 1);
  EXPECT_EQ(db.Count("ARTCOMBINADO"), 1);  // CB3's row
  // ART1, ART2, ART3 and the article CB1, which shares the deleted kit's code.
  EXPECT_EQ(db.Count("ARTICULO"), 4);

  // No header row: 0, and the components of another kit stay.
  TCombinado otro;
  otro.SetCodigo("CB3");
  otro.NuevoComponente();
  EXPECT_EQ(otro.Eliminar(sql.get()), 0);
  EXPECT_EQ(otro.NumComponentes(), 0);
  EXPECT_EQ(otro.Actualizado, 1);
  // The return value 0 does not mean that nothing was deleted: CB3's own component row is gone,
  // taking the count from 1 to 0.
  EXPECT_EQ(db.Count("ARTCOMBINADO"), 0);
}

TEST_F(CombinadoOpsTest, CargarComponentesLoadsCodeFactorAndStockFlagInOrder) {
  TCombinado c;
  c.SetCodigo("CB1");
  // This code and the VIEJO component are stale data that loading must replace.
  c.GetArticulo()->SetCodigo("OTRO");
  c.NuevoComponente()->SetCodigo("VIEJO");
  c.CargarComponentes(query.get());
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(c.GetArticulo()->Codigo, "CB1");
  EXPECT_EQ(c.Nombre, "Menu");
  EXPECT_EQ(c.GetArticulo()->Nombre, "Menu");
  // CB1 has three component rows, but the one for ART9 is left out because it has no article row.
  // The other two come back as ART1, ART2, although ART2 was inserted first.
  ASSERT_EQ(c.NumComponentes(), 2);
  EXPECT_EQ(c.GetComponente(0)->Codigo, "ART1");
  EXPECT_EQ(c.GetComponente(0)->Factor, 2);
  EXPECT_TRUE(c.GetComponente(0)->AfectaStock);
  EXPECT_EQ(c.GetComponente(1)->Codigo, "ART2");
  EXPECT_EQ(c.GetComponente(1)->Factor, 3);
  EXPECT_FALSE(c.GetComponente(1)->AfectaStock);
  // A light component keeps the article defaults beyond those three.
  EXPECT_EQ(c.GetComponente(1)->Nombre, "");
  // Loaded components share one family between article and subfamily.
  EXPECT_EQ(c.GetComponente(1)->SubFamilia->Familia, c.GetComponente(1)->Familia);

  // Without components: the list empties, article code and name stay.
  TCombinado vacio;
  // The CB2 header is named Vacio, yet the kit keeps Propio: with no components to load, the name
  // is not taken from the database.
  vacio.SetCodigo("CB2");
  vacio.SetNombre("Propio");
  vacio.NuevoComponente();
  vacio.CargarComponentes(query.get());
  EXPECT_EQ(vacio.NumComponentes(), 0);
  EXPECT_EQ(vacio.Nombre, "Propio");
  EXPECT_EQ(vacio.GetArticulo()->Codigo, "CB2");
}

}  // namespace
}  // namespace qv::business::testing
