// Set menus: the menu article's defaults, the reset, the deep copy of the
// courses and the two row readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/pos/MenuTPV.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Exercises set menus first in memory and then against the catalogue test database.
// ExpectArticuloMenu is the common check for the article held by a fresh or reset menu, and
// NuevoGrupo builds courses whose dish codes derive from the course name and position, so a copied
// or reloaded dish can be recognised by its code. The database tests either hand an opened row to
// LeerCampos or LeerCabecera, or take one menu through Save, Consulta, Update and Eliminar.
void ExpectArticuloMenu(const TMenuTPV& m) {
  TArticulo* a = m.GetArticulo();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Codigo, "");
  EXPECT_EQ(a->Nombre, "");
  ASSERT_NE(a->Familia, nullptr);
  EXPECT_EQ(a->Familia->Codigo, "MEN");
  ASSERT_NE(a->SubFamilia, nullptr);
  EXPECT_EQ(a->SubFamilia->Codigo, "MENU");
  ASSERT_NE(a->Iva, nullptr);
  EXPECT_EQ(a->Iva->Codigo, 10);
  EXPECT_EQ(a->IvaCompra->Codigo, 10);
  ASSERT_NE(a->Magnitud, nullptr);
  EXPECT_EQ(a->Magnitud->Codigo, "U");
}

// Adds a course to the menu, which owns it from then on; the returned pointer is good until the
// menu clears its courses.
TGrupo* NuevoGrupo(TMenuTPV& m, const std::string& nombre, int platos) {
  auto* g = new TGrupo();
  m.Grupos.Add(g);
  g->Menu = &m;
  g->SetNombre(nombre);
  // The course is already in the list, so Count() - 1 is its own position: 0 for the first, 1 for
  // the second.
  g->SetNumero(m.Grupos.Count() - 1);
  g->MinPlatos = 1;
  g->MaxPlatos = 2;
  for (int i = 0; i < platos; ++i) {
    // Nuevo creates the dish inside the course's list. Two dishes in Primero get the codes
    // Primero0 and Primero1.
    TArticulo* a = g->Articulos.Nuevo();
    a->Codigo = nombre + std::to_string(i);
    a->Grupo = g;
  }
  return g;
}

TEST(MenuTPVTest, NewMenuHasItsIdentityAndTheMenuArticleDefaults) {
  TMenuTPV m;
  EXPECT_EQ(m.Tabla, "MENU");
  EXPECT_EQ(m.CamposClave, "MENU_");
  EXPECT_EQ(m.ClaveNumerica, 0);
  EXPECT_EQ(m.LongitudCodigo, 14);
  EXPECT_EQ(m.NombreObjeto, "Menú");
  EXPECT_EQ(m.CodigoObjeto, "MENU");
  EXPECT_EQ(m.Codigo, "");
  EXPECT_EQ(m.Nombre, "");
  EXPECT_EQ(m.Precio, 0);
  EXPECT_EQ(m.NPlatos, 0);
  EXPECT_EQ(m.Grupos.Count(), 0);
  EXPECT_EQ(m.Nuevo, 1);
  ExpectArticuloMenu(m);
  EXPECT_STREQ(kModosServicioTPV[3], "Modo Comanda con Orden");
}

TEST(MenuTPVTest, LimpiarFreesTheCoursesAndRestoresTheMenuArticle) {
  TMenuTPV m;
  m.SetCodigo("MD1");
  m.SetNombre("Menú del día");
  m.SetPrecio(12.5);
  m.SetNumPlatos(2);
  // Changes objects nested in the article, so the reset has to restore their codes as well: OTR
  // back to MEN, and 21 back to 10.
  m.GetArticulo()->Familia->SetCodigo("OTR");
  m.GetArticulo()->Iva->SetCodigo(21);
  m.GetArticulo()->Tarifa2 = 3;
  NuevoGrupo(m, "Primero", 2);
  NuevoGrupo(m, "Segundo", 1);
  m.SetNuevo(0);
  m.SetActualizado(1);
  m.Limpiar();
  EXPECT_EQ(m.Codigo, "");
  EXPECT_EQ(m.Nombre, "");
  EXPECT_EQ(m.Precio, 0);
  EXPECT_EQ(m.NPlatos, 0);
  EXPECT_EQ(m.Grupos.Count(), 0);
  EXPECT_EQ(m.Nuevo, 1);
  EXPECT_EQ(m.Actualizado, 0);
  ExpectArticuloMenu(m);
  EXPECT_EQ(m.GetArticulo()->Tarifa2, 0);
}

TEST(MenuTPVTest, CopyIsDeepAndTheCopiedCoursesBelongToTheCopy) {
  TMenuTPV origen;
  origen.SetCodigo("MD1");
  origen.SetNombre("Menú del día");
  origen.SetPrecio(12.5);
  origen.SetNumPlatos(2);
  origen.GetArticulo()->PrecioCoste = 4;
  NuevoGrupo(origen, "Primero", 2);
  NuevoGrupo(origen, "Segundo", 1);

  TMenuTPV copia;
  // The target starts with a course of its own, so a copy that appended instead of replacing would
  // end with three courses rather than two.
  NuevoGrupo(copia, "Viejo", 3);
  copia = origen;
  EXPECT_EQ(copia.Codigo, "MD1");
  EXPECT_EQ(copia.Nombre, "Menú del día");
  EXPECT_EQ(copia.Precio, 12.5);
  EXPECT_EQ(copia.NPlatos, 2);
  EXPECT_EQ(copia.GetArticulo()->Codigo, "MD1");
  EXPECT_EQ(copia.GetArticulo()->PrecioCoste, 4);
  EXPECT_NE(copia.GetArticulo(), origen.GetArticulo());
  ASSERT_EQ(copia.Grupos.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    TGrupo* g = copia.GetGrupo(i);
    TGrupo* o = origen.GetGrupo(i);
    EXPECT_NE(g, o);
    // The back pointer must name the copy; a plain member copy would leave it on the original
    // menu.
    EXPECT_EQ(g->Menu, &copia);
    EXPECT_EQ(g->Nombre, o->Nombre);
    EXPECT_EQ(g->Numero, o->Numero);
    ASSERT_EQ(g->Articulos.Count(), o->Articulos.Count());
    for (int j = 0; j < g->Articulos.Count(); ++j) {
      EXPECT_NE(g->GetArticulo(j), o->GetArticulo(j));
      EXPECT_EQ(g->GetArticulo(j)->Codigo, o->GetArticulo(j)->Codigo);
    }
  }
  // Frees the original's courses before reading the copy again, which would fail if the dishes
  // were shared.
  origen.LimpiarGrupos();
  EXPECT_EQ(copia.GetGrupo(1)->GetArticulo(0)->Codigo, "Segundo0");
  EXPECT_THROW(copia.GetGrupo(2), EListError);
  EXPECT_THROW(copia.GetGrupo(-1), EListError);
}

class MenuTPVDbTest : public CatalogueDbTest {};

TEST_F(MenuTPVDbTest, LeerCamposPrefersTheAliasesAndNamesTheMenuArticle) {
  db.Exec("INSERT INTO MENU VALUES ('MD1', 'Menú del día', 3)");
  db.Exec("INSERT INTO MENU VALUES ('MD2', 'Menú noche', 2)");
  TMenuTPV m;
  // The O.* part carries the plain columns of MD2 beside the aliases of MD1, so a reader that took
  // the plain names would give MD2 with 2 courses instead of MD1 with 3.
  m.LeerCampos(&Abrir(
      "SELECT M.MENU_ AS MMENU_, M.NOMBRE AS MNOMBRE, M.NPLATOS AS MNPLATOS, O.* FROM MENU M "
      "JOIN MENU O ON O.MENU_ = 'MD2' WHERE M.MENU_ = 'MD1'"));
  EXPECT_EQ(m.Codigo, "MD1");
  EXPECT_EQ(m.Nombre, "Menú del día");
  EXPECT_EQ(m.NPlatos, 3);
  EXPECT_EQ(m.GetArticulo()->Codigo, "MD1");
  EXPECT_EQ(m.GetArticulo()->Nombre, "Menú del día");
  EXPECT_EQ(m.Actualizado, 1);
  EXPECT_EQ(m.Nuevo, 0);

  // Without aliases the reader falls back to the plain column names.
  m.LeerCampos(&Abrir("SELECT * FROM MENU WHERE MENU_ = 'MD2'"));
  EXPECT_EQ(m.Codigo, "MD2");
  EXPECT_EQ(m.NPlatos, 2);
  EXPECT_EQ(m.GetArticulo()->Nombre, "Menú noche");
}

TEST_F(MenuTPVDbTest, LeerCabeceraLeavesTheMenuArticleAlone) {
  db.Exec("INSERT INTO MENU VALUES ('MD3', 'Menú infantil', NULL)");
  TMenuTPV m;
  // A nonzero start shows that the NULL in NPLATOS is read as 0 and does not leave the old value.
  m.SetNumPlatos(5);
  m.LeerCabecera(&Abrir("SELECT * FROM MENU"));
  EXPECT_EQ(m.Codigo, "MD3");
  EXPECT_EQ(m.Nombre, "Menú infantil");
  EXPECT_EQ(m.NPlatos, 0);
  EXPECT_EQ(m.GetArticulo()->Codigo, "");
  EXPECT_EQ(m.GetArticulo()->Nombre, "");
  EXPECT_EQ(m.Actualizado, 1);
}


// The cost formula divides the running total at each course, the earlier
// courses included: the figures the ERP's menus are priced with.
TEST(MenuTPVTest, TheCostDividesTheRunningTotalAtEachCourse) {
  struct Caso {
    std::vector<std::vector<double>> cursos;
    double coste;
  };
  // Worked through: 4 + 6 over two dishes is 5; a second course with one dish of 3 gives (5 + 3) /
  // 1 = 8; a second course of 2 and 4 gives (5 + 6) / 2 = 5.5. A menu without courses costs 0 and
  // must not divide by zero.
  for (const Caso& c : std::vector<Caso>{{{{4, 6}}, 5}, {{{4, 6}, {3}}, 8}, {{{4, 6}, {2, 4}}, 5.5}, {{}, 0}}) {
    TMenuTPV m;
    for (size_t i = 0; i < c.cursos.size(); ++i) {
      TGrupo* g = NuevoGrupo(m, "C" + std::to_string(i), static_cast<int>(c.cursos[i].size()));
      for (size_t j = 0; j < c.cursos[i].size(); ++j) {
        g->GetArticulo(static_cast<int32_t>(j))->PrecioCoste = c.cursos[i][j];
        g->GetArticulo(static_cast<int32_t>(j))->Factor = 1;
      }
    }
    EXPECT_DOUBLE_EQ(m.CalcularPrecioCoste(), c.coste);
    // The method also leaves its result in the menu article, not just in the return value.
    EXPECT_DOUBLE_EQ(m.GetArticulo()->PrecioCoste, c.coste);
  }
}

TEST_F(MenuTPVDbTest, AMenuIsStoredWithItsCoursesAndLoadedBack) {
  for (const char* a : {"MD1", "Primero0", "Primero1", "Segundo0"}) {
    // MD1 gets no row here, so the count of 1 checked after Save proves that Save added it.
    if (std::string(a) != "MD1") db.Exec(std::string("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('") + a + "', '" + a + "')");
  }
  TMenuTPV m;
  m.SetCodigo("MD1");
  m.SetNombre("Menú del día");
  m.SetNumPlatos(2);
  NuevoGrupo(m, "Primero", 2);
  NuevoGrupo(m, "Segundo", 1);
  m.GetGrupo(0)->SetNumero(7);  // stored again as its position
  m.GetGrupo(1)->GetArticulo(0)->IncPrecio = 1.5;
  auto sql = db.NewSQL();
  EXPECT_EQ(m.Save(sql.get()), 1);
  // One row per dish, not per course: 2 + 1.
  EXPECT_EQ(db.Count("ARTMENU"), 3);
  auto& stored = Abrir("SELECT COUNT(*) FROM ARTICULO WHERE ARTICULO_ = 'MD1'");
  EXPECT_EQ(stored.Fields(0).AsInteger(), 1);  // the menu article was missing

  TMenuTPV r;
  r.SetCodigo("MD1");
  auto q = db.NewQuery();
  // The result counts the dishes loaded, not the menus found.
  EXPECT_EQ(r.Consulta(q.get()), 3);
  EXPECT_EQ(r.Nombre, "Menú del día");
  EXPECT_EQ(r.NPlatos, 2);
  ASSERT_EQ(r.Grupos.Count(), 2);
  EXPECT_EQ(r.GetGrupo(0)->Numero, 0);
  EXPECT_EQ(r.GetGrupo(0)->Nombre, "Primero");
  EXPECT_EQ(r.GetGrupo(0)->Articulos.Count(), 2);
  EXPECT_EQ(r.GetGrupo(1)->GetArticulo(0)->Codigo, "Segundo0");
  EXPECT_DOUBLE_EQ(r.GetGrupo(1)->GetArticulo(0)->IncPrecio, 1.5);
  EXPECT_EQ(r.GetGrupo(1)->GetArticulo(0)->Grupo, r.GetGrupo(1));

  // A withdrawn option is not loaded; the rewrite replaces the courses.
  db.Exec("UPDATE ARTICULO SET FECHABAJA = '2026-01-01' WHERE ARTICULO_ = 'Primero1'");
  // Loading again into the same object rebuilds the courses, so Primero ends with one dish instead
  // of gaining more.
  EXPECT_EQ(r.Consulta(q.get()), 2);
  EXPECT_EQ(r.GetGrupo(0)->Articulos.Count(), 1);
  r.SetNombre("Menú de noche");
  // Update writes the courses held in memory. Since the load skipped Primero1, its ARTMENU row
  // disappears, and 3 rows become 2.
  EXPECT_EQ(r.Update(sql.get()), 1);
  EXPECT_EQ(db.Count("ARTMENU"), 2);
  EXPECT_TRUE(r.Existe(q.get()));
  // Deleting takes the ARTMENU rows with it and also empties the courses in memory.
  EXPECT_EQ(r.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("ARTMENU"), 0);
  EXPECT_FALSE(r.Existe(q.get()));
  EXPECT_EQ(r.Grupos.Count(), 0);
}

}  // namespace
}  // namespace qv::business::testing
