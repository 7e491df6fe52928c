/*
 * Checks the extras groups, their extras and the menu courses of the catalogue, first as plain
 * objects and then against a test database. The in-memory tests fix the starting values, what a
 * reset clears and that assignment copies deeply, often by letting the source die before the copy
 * is read. The database tests write with the class under test and look at the table directly, or
 * insert rows and let the class read them. Flags and fields are often set to unlikely values
 * beforehand, so that a value that was read or reset can be told from one left alone.
 */
#include "business/catalogue/GrupoExtra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/pos/MenuTPV.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

TEST(ExtraArticuloTest, NewExtraDescriptionAndOwnedObjects) {
  TExtraArticulo e;
  EXPECT_EQ(e.Factor, 1);
  EXPECT_EQ(e.Incremento, 0);
  EXPECT_EQ(e.Orden, 1);
  EXPECT_EQ(e.GrupoExtra, "");
  EXPECT_EQ(e.GetArticulo(), nullptr);
  EXPECT_EQ(e.Comentario, nullptr);
  EXPECT_EQ(e.GetDescripcion(), "");

  // The description follows what the extra holds: empty with neither object, the comment's text
  // while there is only a comment, and the article's name once an article exists.
  e.CrearComentario("sin sal");
  EXPECT_EQ(e.GetDescripcion(), "sin sal");
  TArticulo* a = e.CrearArticulo();
  a->SetNombre("Queso");
  EXPECT_EQ(e.GetDescripcion(), "Queso");  // the article wins over the comment
  // The extra's article has a subfamily with a family of its own, apart from
  // the article's family.
  ASSERT_NE(a->SubFamilia->Familia, nullptr);
  EXPECT_NE(a->SubFamilia->Familia, a->Familia);
  e.SetOrden(4);
  EXPECT_EQ(e.Orden, 4);
}

// An extra holds an article, a comment or neither, and assignment has to reproduce that state
// exactly. It therefore also removes from the target whatever the source lacks.
TEST(ExtraArticuloTest, CopyIsDeepAndReplacesWhatTheTargetHeld) {
  TExtraArticulo destino;
  // The target starts with both objects, so the first assignment has to drop the article as well
  // as replace the comment text.
  destino.CrearArticulo()->SetCodigo("VIEJO");
  destino.CrearComentario("viejo");
  {
    // This source is destroyed at the end of the block. Had the assignment only shared its comment
    // pointer, the checks below would read freed memory.
    TExtraArticulo conComentario;
    conComentario.Factor = 2;
    conComentario.Incremento = 0.5;
    conComentario.Orden = 3;
    conComentario.GrupoExtra = "G1";
    conComentario.CrearComentario("poco hecho");
    destino = conComentario;
  }
  EXPECT_EQ(destino.Factor, 2);
  EXPECT_EQ(destino.Incremento, 0.5);
  EXPECT_EQ(destino.Orden, 3);
  EXPECT_EQ(destino.GrupoExtra, "G1");
  EXPECT_EQ(destino.GetArticulo(), nullptr);
  ASSERT_NE(destino.Comentario, nullptr);
  EXPECT_EQ(destino.Comentario->Texto, "poco hecho");

  TExtraArticulo conArticulo;
  conArticulo.CrearArticulo()->SetCodigo("BACON");
  conArticulo.GetArticulo()->SubFamilia->SetCodigo("SF");
  // The opposite change: the target now holds a comment and no article, and must end with its own
  // article and no comment. The subfamily's code has to come along too, so the copy reaches below
  // the article itself.
  destino = conArticulo;
  EXPECT_EQ(destino.Comentario, nullptr);
  ASSERT_NE(destino.GetArticulo(), nullptr);
  EXPECT_NE(destino.GetArticulo(), conArticulo.GetArticulo());
  EXPECT_EQ(destino.GetArticulo()->Codigo, "BACON");
  EXPECT_EQ(destino.GetArticulo()->SubFamilia->Codigo, "SF");
}

// Fills a group with values that differ from those of a new one, so that both a reset and a copy
// can be noticed. It holds an article extra, then a comment extra, and one entry in the separate
// article list. The extras are handed to the list as raw pointers and are not deleted here.
void LlenarGrupo(TGrupoExtraArticulo& g) {
  g.Codigo = "SALSAS";
  g.Descripcion = "Salsas";
  g.Orden = 3;
  g.Minimo = 1;
  g.Maximo = 2;
  auto* e1 = new TExtraArticulo();
  e1->CrearArticulo()->SetCodigo("KETCHUP");
  g.Extras.Add(e1);
  auto* e2 = new TExtraArticulo();
  e2->CrearComentario("aparte");
  // The first extra keeps the default order 1, so an order of 2 identifies this one when it is
  // fetched by index.
  e2->Orden = 2;
  g.Extras.Add(e2);
  g.Articulos.Nuevo()->SetCodigo("A1");
}

TEST(GrupoExtraArticuloTest, NewGroupLimpiarAndAccessors) {
  TGrupoExtraArticulo g;
  EXPECT_EQ(g.Tabla, "GRUPOEXTRA");
  EXPECT_EQ(g.CamposClave, "GRUPOEXTRA_");
  EXPECT_EQ(g.ClaveNumerica, 0);
  EXPECT_EQ(g.LongitudCodigo, 8);
  EXPECT_EQ(g.NombreObjeto, "Grupo Extras");
  EXPECT_EQ(g.CodigoObjeto, "GREXTR");
  EXPECT_EQ(g.Codigo, "");
  EXPECT_EQ(g.Orden, 1);
  EXPECT_EQ(g.Minimo, 0);
  EXPECT_EQ(g.Maximo, 0);
  EXPECT_EQ(g.Extras.Count(), 0);

  LlenarGrupo(g);
  EXPECT_EQ(g.GetClave().ToString(), "SALSAS");
  EXPECT_EQ(g.GetDescripcion(), "Salsas");
  EXPECT_EQ(g.GetExtra(1)->Orden, 2);
  // With two extras the valid indexes are 0 and 1. An index just past either end throws instead of
  // giving a null pointer.
  EXPECT_THROW(g.GetExtra(2), EListError);
  EXPECT_THROW(g.GetExtra(-1), EListError);
  EXPECT_EQ(g.GetArticulo(0)->Codigo, "A1");
  // Cleared first, so that the 1 found after the reset can only come from Limpiar.
  g.SetNuevo(0);
  g.Limpiar();
  EXPECT_EQ(g.Codigo, "");
  EXPECT_EQ(g.Descripcion, "");
  EXPECT_EQ(g.Orden, 1);
  EXPECT_EQ(g.Minimo, 0);
  EXPECT_EQ(g.Maximo, 0);
  EXPECT_EQ(g.Extras.Count(), 0);
  EXPECT_EQ(g.Articulos.Count(), 1);  // Limpiar leaves the article list
  EXPECT_EQ(g.Nuevo, 1);
  g.LimpiarArticulos();
  EXPECT_EQ(g.Articulos.Count(), 0);
}

// Assignment replaces code, texts, limits and extras, but not everything: the target keeps its own
// order and does not receive the source's article list.
TEST(GrupoExtraArticuloTest, CopyIsDeepAndSurvivesTheSource) {
  TGrupoExtraArticulo copia;
  // This extra must disappear. If assignment appended instead of replacing, the count below would
  // be 3 and not 2.
  copia.Extras.Add(new TExtraArticulo());
  copia.Orden = 9;
  {
    TGrupoExtraArticulo o;
    LlenarGrupo(o);
    copia = o;
  }
  EXPECT_EQ(copia.Codigo, "SALSAS");
  EXPECT_EQ(copia.Descripcion, "Salsas");
  EXPECT_EQ(copia.Minimo, 1);
  EXPECT_EQ(copia.Maximo, 2);
  // The source had order 3, so the 9 shows that the order is left out of the copy.
  EXPECT_EQ(copia.Orden, 9);
  ASSERT_EQ(copia.Extras.Count(), 2);
  EXPECT_EQ(copia.GetExtra(0)->GetArticulo()->Codigo, "KETCHUP");
  EXPECT_EQ(copia.GetExtra(1)->GetDescripcion(), "aparte");
  // The source held one article, A1, which is deliberately absent here.
  EXPECT_EQ(copia.Articulos.Count(), 0);
}

TEST(GrupoTest, NewCourseAndDeepCopy) {
  TGrupo g;
  EXPECT_EQ(g.Numero, 0);
  EXPECT_EQ(g.Nombre, "");
  EXPECT_EQ(g.MinPlatos, 0);
  EXPECT_EQ(g.MaxPlatos, 1);
  EXPECT_EQ(g.Menu, nullptr);
  EXPECT_EQ(g.Articulos.Count(), 0);

  TGrupo copia;
  TMenuTPV menu;
  // The source below has no menu, so a copy that included this pointer would leave it null. A
  // course stays attached to the menu it already belongs to.
  copia.Menu = &menu;
  copia.Articulos.Nuevo();
  {
    TGrupo o;
    o.SetNumero(2);
    o.SetNombre("Segundos");
    o.MinPlatos = 1;
    o.MaxPlatos = 3;
    // The values set on each article are those it carries as part of a course. They differ from
    // the defaults so that a copy which dropped one of them would fail below.
    for (const char* cod : {"CARNE", "PESCADO"}) {
      TArticulo* a = o.Articulos.Nuevo();
      a->SetCodigo(cod);
      a->IncPrecio = 1.5;
      a->SetFactor(2);
      a->SetOrdArt(7);
      a->SetOrdenEnviado(true);
      // The back pointer names the source course, which is about to be destroyed. The copy must
      // redirect it to the receiving course, or it would dangle once the block ends.
      a->Grupo = &o;
    }
    copia = o;
    // Compared inside the block because the source and its articles exist only here.
    EXPECT_NE(copia.GetArticulo(0), o.GetArticulo(0));
  }
  EXPECT_EQ(copia.Numero, 2);
  EXPECT_EQ(copia.Nombre, "Segundos");
  EXPECT_EQ(copia.MinPlatos, 1);
  EXPECT_EQ(copia.MaxPlatos, 3);
  EXPECT_EQ(copia.Menu, &menu);
  ASSERT_EQ(copia.Articulos.Count(), 2);
  TArticulo* a = copia.GetArticulo(1);
  EXPECT_EQ(a->Codigo, "PESCADO");
  EXPECT_EQ(a->IncPrecio, 1.5);
  EXPECT_EQ(a->Factor, 2);
  EXPECT_EQ(a->OrdArt, 7);
  EXPECT_TRUE(a->OrdenEnviado);
  EXPECT_EQ(a->Grupo, &copia);
  EXPECT_THROW(copia.GetArticulo(2), EListError);
  copia.LimpiarArticulos();
  EXPECT_EQ(copia.Articulos.Count(), 0);
}

// Adds nothing to the base fixture and only gives the group's reading tests a suite name of their
// own.
class GrupoExtraDbTest : public CatalogueDbTest {};

TEST_F(GrupoExtraDbTest, LeerCamposTakesTheArticleLimitsLast) {
  db.Exec(
      "INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA, MINIMO, MAXIMO) "
      "VALUES ('G1', 'Salsas', 1, 4)");
  db.Exec("INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA) VALUES ('G2', 'Libre')");
  // One query and the state expected after reading its row into a group that starts with order 5,
  // minimum 8 and maximum 9.
  struct Caso {
    std::string sql;
    std::string codigo;
    int32_t orden, minimo, maximo;
  };
  // The cases separate a missing column from a NULL one. In the last query the limit columns are
  // absent, so 8 and 9 stay, while G2 has them as NULL and gets 0 and 0. Only the third query has
  // ORDENEXTRA, so the order changes to 2 there and remains 5 elsewhere.
  const std::vector<Caso> casos = {
      {"SELECT * FROM GRUPOEXTRA WHERE GRUPOEXTRA_ = 'G1'", "G1", 5, 1, 4},
      // NULL limits read as 0 ("not set").
      {"SELECT * FROM GRUPOEXTRA WHERE GRUPOEXTRA_ = 'G2'", "G2", 5, 0, 0},
      // An article's own limits (MINEXTRAS, MAXEXTRAS) win over the group's.
      {"SELECT G.*, 2 AS ORDENEXTRA, 3 AS MINEXTRAS, 6 AS MAXEXTRAS FROM GRUPOEXTRA G "
       "WHERE GRUPOEXTRA_ = 'G1'",
       "G1", 2, 3, 6},
      {"SELECT GRUPOEXTRA_, DESCGRUPOEXTRA FROM GRUPOEXTRA WHERE GRUPOEXTRA_ = 'G1'", "G1", 5, 8,
       9},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.sql);
    TGrupoExtraArticulo g;
    g.Orden = 5;
    g.Minimo = 8;
    g.Maximo = 9;
    g.LeerCampos(&Abrir(caso.sql));
    EXPECT_EQ(g.Codigo, caso.codigo);
    EXPECT_EQ(g.Orden, caso.orden);
    EXPECT_EQ(g.Minimo, caso.minimo);
    EXPECT_EQ(g.Maximo, caso.maximo);
    EXPECT_EQ(g.Actualizado, 1);
    EXPECT_EQ(g.Nuevo, 0);
  }
  TGrupoExtraArticulo g;
  // The limits may be missing, as the last case above shows, but the description may not: a row
  // with the code alone throws.
  EXPECT_THROW(g.LeerCampos(&Abrir("SELECT GRUPOEXTRA_ FROM GRUPOEXTRA")), qv::Exception);
}

// A group with an article extra, a comment extra, an extra whose article
// code is blank, one whose comment is blank and one with neither, given out
// of order.
class GrupoExtraOpsTest : public CatalogueDbTest {
 protected:
  // The extras go in with orders 3, 1, 2, 4, 5, so a correct read-back cannot come from insertion
  // order. The QUESO row supplies a name that the extra itself never sets.
  GrupoExtraOpsTest() {
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('QUESO', 'Queso rallado')");
    g.Codigo = "G1";
    g.Descripcion = "Salsas";
    Anadir(3, 1.5, 0.25, "QUESO", nullptr);
    Anadir(1, 1, 0, nullptr, "sin sal ");
    Anadir(2, 1, 0, "   ", nullptr);
    Anadir(4, 1, 0, nullptr, "  ");
    Anadir(5, 2, 1, nullptr, nullptr);
  }

  // A null pointer means that the object is not created at all, while a blank text creates it with
  // blank content. The two differ in memory but are expected to be stored alike, as NULL.
  void Anadir(int32_t orden, double factor, double inc, const char* art, const char* com) {
    auto* e = new TExtraArticulo();
    e->SetOrden(orden);
    e->Factor = factor;
    e->Incremento = inc;
    if (art != nullptr) e->CrearArticulo()->SetCodigo(art);
    if (com != nullptr) e->CrearComentario(com);
    g.Extras.Add(e);
  }

  // One stored item as found in the table. The null flags stand beside the texts so that a test
  // can tell NULL from blank text.
  struct Extra {
    int orden;
    bool articuloNulo, comentarioNulo;
    std::string articulo, comentario;
  };
  // Reads the table with its own query instead of through the group class, so a mistake shared by
  // saving and loading cannot hide. Rows come sorted by order, which makes position 0 the item
  // with order 1.
  std::vector<Extra> Extras(const std::string& grupo) {
    auto q = db.NewQuery();
    q->SQL().Add("SELECT * FROM EXTRAART WHERE GRUPOEXTRA_ = :G ORDER BY ORDENEXTRA");
    q->ParamByName("G").SetString(grupo);
    q->Open();
    std::vector<Extra> v;
    for (q->First(); !q->Eof(); q->Next()) {
      v.push_back({q->FieldByName("ORDENEXTRA").AsInteger(), q->FieldByName("ARTICULO_").IsNull(),
                   q->FieldByName("COMENTARIO").IsNull(), q->FieldByName("ARTICULO_").AsString(),
                   q->FieldByName("COMENTARIO").AsString()});
    }
    return v;
  }

  // The initialisers below use db, which is ready by then because base classes are constructed
  // before members.
  TGrupoExtraArticulo g;
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> query = db.NewQuery();
};

TEST_F(GrupoExtraOpsTest, SaveWritesGroupAndExtrasWithNullsAndConsultaReadsThemBackInOrder) {
  // Raised so that the 0 expected after saving proves that Save cleared it.
  g.SetModificado(1);
  EXPECT_EQ(g.Save(sql.get()), 1);
  EXPECT_EQ(g.Nuevo, 0);
  EXPECT_EQ(g.Modificado, 0);
  EXPECT_EQ(g.Actualizado, 0);
  // The group never set its limits, so both are 0 in memory and must be stored as NULL, the
  // counterpart of NULL being read as 0.
  EXPECT_EQ(Abrir("SELECT COUNT(*) FROM GRUPOEXTRA WHERE MINIMO IS NULL AND MAXIMO IS NULL")
                .Fields(0)
                .AsInteger(),
            1);
  const std::vector<Extra> filas = Extras("G1");
  ASSERT_EQ(filas.size(), 5u);
  EXPECT_EQ(filas[0].comentario, "sin sal ");  // written untrimmed
  EXPECT_TRUE(filas[0].articuloNulo);
  EXPECT_TRUE(filas[1].articuloNulo && filas[1].comentarioNulo);  // blank article code
  EXPECT_EQ(filas[2].articulo, "QUESO");
  EXPECT_TRUE(filas[2].comentarioNulo);
  EXPECT_TRUE(filas[3].articuloNulo && filas[3].comentarioNulo);  // blank comment
  EXPECT_TRUE(filas[4].articuloNulo && filas[4].comentarioNulo);

  TGrupoExtraArticulo l;
  l.Codigo = "G1";
  // A leftover value that has to become 0, since the stored NULL is read and not skipped.
  l.Minimo = 7;
  EXPECT_EQ(l.Consulta(query.get()), 1);
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(l.Descripcion, "Salsas");
  EXPECT_EQ(l.Minimo, 0);
  EXPECT_EQ(l.Maximo, 0);
  EXPECT_EQ(l.Nuevo, 0);
  EXPECT_EQ(l.Actualizado, 1);
  ASSERT_EQ(l.Extras.Count(), 5);
  EXPECT_EQ(l.GetExtra(0)->GetDescripcion(), "sin sal ");
  EXPECT_EQ(l.GetExtra(0)->GetArticulo(), nullptr);
  // Saved with a blank article code, which became NULL, so the extra returns without a
  // description.
  EXPECT_EQ(l.GetExtra(1)->GetDescripcion(), "");
  const TExtraArticulo* queso = l.GetExtra(2);
  ASSERT_NE(queso->GetArticulo(), nullptr);
  EXPECT_EQ(queso->GetArticulo()->Codigo, "QUESO");
  // The group saved only the code, so this name comes from the article table when the group is
  // loaded.
  EXPECT_EQ(queso->GetDescripcion(), "Queso rallado");
  EXPECT_EQ(queso->Orden, 3);
  EXPECT_EQ(queso->Factor, 1.5);
  EXPECT_EQ(queso->Incremento, 0.25);
  EXPECT_EQ(queso->Comentario, nullptr);
  // Neither article nor comment.
  EXPECT_EQ(l.GetExtra(4)->GetArticulo(), nullptr);
  EXPECT_EQ(l.GetExtra(4)->Comentario, nullptr);
  EXPECT_EQ(l.GetExtra(4)->Factor, 2);

  // A group that does not exist: 0 and nothing read.
  TGrupoExtraArticulo nada;
  nada.Codigo = "NO";
  nada.Descripcion = "keep";
  EXPECT_EQ(nada.Consulta(query.get()), 0);
  EXPECT_EQ(nada.Descripcion, "keep");
  EXPECT_EQ(nada.Nuevo, 1);
}

TEST_F(GrupoExtraOpsTest, UpdateReplacesTheExtrasAndEliminarLeavesThem) {
  ASSERT_EQ(g.Save(sql.get()), 1);
  g.Descripcion = "Salsas frias";
  g.Minimo = 1;
  g.Maximo = 3;
  // Five items are stored at this point. Replacing them in memory with a single one shows that
  // Update rewrites the whole set and does not merge.
  g.LimpiarExtras();
  Anadir(9, 1, 0, nullptr, "nuevo");
  EXPECT_EQ(g.Update(sql.get()), 1);
  // Save left this flag at 0 in the previous test, whereas Update leaves it at 1.
  EXPECT_EQ(g.Actualizado, 1);
  EXPECT_EQ(g.Nuevo, 0);
  std::vector<Extra> filas = Extras("G1");
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0].orden, 9);
  EXPECT_EQ(filas[0].comentario, "nuevo");
  auto& fila = Abrir("SELECT * FROM GRUPOEXTRA WHERE GRUPOEXTRA_ = 'G1'");
  EXPECT_EQ(fila.FieldByName("DESCGRUPOEXTRA").AsString(), "Salsas frias");
  EXPECT_EQ(fila.FieldByName("MINIMO").AsInteger(), 1);
  EXPECT_EQ(fila.FieldByName("MAXIMO").AsInteger(), 3);

  // With no extras the update deletes every item and writes none.
  g.LimpiarExtras();
  EXPECT_EQ(g.Update(sql.get()), 1);
  EXPECT_TRUE(Extras("G1").empty());

  // Another group's items stay; deleting a group leaves its items.
  TGrupoExtraArticulo otro;
  otro.Codigo = "G2";
  // An extra with neither article nor comment still takes a row, so G2 has exactly one item.
  otro.Extras.Add(new TExtraArticulo());
  ASSERT_EQ(otro.Save(sql.get()), 1);
  // Raised so that the reset to 0 made by Eliminar can be seen.
  otro.SetActualizado(1);
  EXPECT_EQ(otro.Eliminar(sql.get()), 1);
  EXPECT_EQ(otro.Actualizado, 0);
  EXPECT_EQ(Extras("G2").size(), 1u);
  EXPECT_EQ(db.Count("GRUPOEXTRA"), 1);
  // Removing the items is a separate call, so code that deletes a group and wants its items gone
  // has to make both.
  EXPECT_EQ(otro.EliminarExtras(sql.get()), 1);
  EXPECT_TRUE(Extras("G2").empty());

  TGrupoExtraArticulo nada;
  nada.Codigo = "NO";
  EXPECT_EQ(nada.Update(sql.get()), 0);
  EXPECT_EQ(nada.Eliminar(sql.get()), 0);
}

// Errors from the write are not turned into a 0 result. The first case repeats a stored code; the
// second uses 14 characters where the class gives a code length of 8.
TEST_F(GrupoExtraOpsTest, DatabaseErrorsReachTheCaller) {
  ASSERT_EQ(g.Save(sql.get()), 1);
  TGrupoExtraArticulo dup;
  dup.Codigo = "G1";
  EXPECT_THROW(dup.Save(sql.get()), qv::Exception);
  TGrupoExtraArticulo largo;
  largo.Codigo = "DEMASIADOLARGO";
  EXPECT_THROW(largo.Save(sql.get()), qv::Exception);
}

TEST_F(GrupoExtraOpsTest, NavigationTakesTheCodeOfTheRowReached) {
  db.Exec("INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA) VALUES ('A', 'a')");
  db.Exec("INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA) VALUES ('B', 'b')");
  db.Exec("INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA) VALUES ('C', 'c')");
  TGrupoExtraArticulo n;
  // Without a dataset the moves differ: Primero reports failure, Siguiente reports success, and
  // the code is left alone.
  EXPECT_FALSE(n.Primero());
  EXPECT_TRUE(n.Siguiente());
  EXPECT_EQ(n.Codigo, "");
  n.DataSetNavegacion = &Abrir("SELECT * FROM GRUPOEXTRA ORDER BY GRUPOEXTRA_");
  EXPECT_TRUE(n.Primero());
  EXPECT_EQ(n.Codigo, "A");
  EXPECT_TRUE(n.Siguiente());
  EXPECT_EQ(n.Codigo, "B");
  EXPECT_TRUE(n.Ultimo());
  EXPECT_EQ(n.Codigo, "C");
  EXPECT_TRUE(n.Anterior());
  EXPECT_EQ(n.Codigo, "B");
  // Unlike the plain moves, this one also loads the rest of the row, hence the description.
  EXPECT_TRUE(n.BuscarPrimero());
  EXPECT_EQ(n.Descripcion, "a");
  n.DataSetNavegacion = &Abrir("SELECT * FROM GRUPOEXTRA WHERE 1 = 0");
  EXPECT_FALSE(n.Primero());
  EXPECT_FALSE(n.Ultimo());
}

// Two menus that both have a course number 2, so a course can be found only by menu and number
// together. Menu M1 has two articles in it and M2 has one.
class GrupoCargarTest : public CatalogueDbTest {
 protected:
  GrupoCargarTest() {
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('SOPA', 'Sopa')");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('PESCADO', 'Pescado')");
    db.Exec(
        "INSERT INTO ARTMENU (MENU_, ORDGRUPO, ARTICULO_, CANTIDAD, DESCRIPCION, MINPLATOS, "
        "MAXPLATOS, INCPRECIO, MORDART) VALUES ('M1', 2, 'SOPA', 1, 'Primeros', 1, 2, 0, 1)");
    db.Exec(
        "INSERT INTO ARTMENU (MENU_, ORDGRUPO, ARTICULO_, CANTIDAD, DESCRIPCION, MINPLATOS, "
        "MAXPLATOS, INCPRECIO, MORDART) VALUES ('M1', 2, 'PESCADO', 2, 'Primeros', 1, 2, 1.5, 3)");
    db.Exec(
        "INSERT INTO ARTMENU (MENU_, ORDGRUPO, ARTICULO_, CANTIDAD, DESCRIPCION, MINPLATOS, "
        "MAXPLATOS, INCPRECIO, MORDART) VALUES ('M2', 2, 'SOPA', 1, 'Otro', 0, 1, 0, 1)");
    menu.SetCodigo("M1");
  }
  TMenuTPV menu;
  std::unique_ptr<qv::db::TIBQuery> query = db.NewQuery();
};

// Loading clears the article list before anything else is decided, so old articles vanish even
// when the result is 0. Otherwise the result is the number of articles read.
TEST_F(GrupoCargarTest, CargarReadsTheCourseOfItsMenuAndNumber) {
  TGrupo c;
  c.SetNumero(2);
  c.Articulos.Nuevo();
  EXPECT_EQ(c.Cargar(query.get()), 0);  // no menu
  EXPECT_EQ(c.Articulos.Count(), 0);

  c.Menu = &menu;
  // Filtering by course number alone would give 3, because the row of M2 would be included.
  EXPECT_EQ(c.Cargar(query.get()), 2);
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(c.Nombre, "Primeros");
  EXPECT_EQ(c.MinPlatos, 1);
  EXPECT_EQ(c.MaxPlatos, 2);
  ASSERT_EQ(c.Articulos.Count(), 2);
  std::vector<std::string> codigos;
  for (int32_t i = 0; i < 2; ++i) codigos.push_back(c.GetArticulo(i)->Codigo);
  // Sorted before comparing, so the test does not depend on the order in which the articles are
  // loaded. The loop below looks for PESCADO by its code for the same reason.
  std::sort(codigos.begin(), codigos.end());
  EXPECT_EQ(codigos, (std::vector<std::string>{"PESCADO", "SOPA"}));
  for (int32_t i = 0; i < 2; ++i) {
    TArticulo* a = c.GetArticulo(i);
    if (a->Codigo != "PESCADO") continue;
    EXPECT_EQ(a->Nombre, "Pescado");
    // Factor comes from CANTIDAD, the price increment from INCPRECIO and the article order from
    // MORDART, here 2, 1.5 and 3.
    EXPECT_EQ(a->Factor, 2);
    EXPECT_EQ(a->IncPrecio, 1.5);
    EXPECT_EQ(a->OrdArt, 3);
    ASSERT_NE(a->SubFamilia, nullptr);
    EXPECT_EQ(a->SubFamilia->Familia, a->Familia);  // one shared family object
  }

  // A number with no rows: 0, no articles, name and limits as they were.
  TGrupo vacio;
  vacio.Menu = &menu;
  vacio.SetNumero(7);
  vacio.SetNombre("keep");
  vacio.Articulos.Nuevo();
  EXPECT_EQ(vacio.Cargar(query.get()), 0);
  EXPECT_EQ(vacio.Nombre, "keep");
  EXPECT_EQ(vacio.MaxPlatos, 1);
  EXPECT_EQ(vacio.Articulos.Count(), 0);
}

}  // namespace
}  // namespace qv::business::testing
