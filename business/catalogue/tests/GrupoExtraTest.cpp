#include "business/catalogue/GrupoExtra.h"

#include <gtest/gtest.h>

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

TEST(ExtraArticuloTest, CopyIsDeepAndReplacesWhatTheTargetHeld) {
  TExtraArticulo destino;
  destino.CrearArticulo()->SetCodigo("VIEJO");
  destino.CrearComentario("viejo");
  {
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
  destino = conArticulo;
  EXPECT_EQ(destino.Comentario, nullptr);
  ASSERT_NE(destino.GetArticulo(), nullptr);
  EXPECT_NE(destino.GetArticulo(), conArticulo.GetArticulo());
  EXPECT_EQ(destino.GetArticulo()->Codigo, "BACON");
  EXPECT_EQ(destino.GetArticulo()->SubFamilia->Codigo, "SF");
}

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
  EXPECT_THROW(g.GetExtra(2), EListError);
  EXPECT_THROW(g.GetExtra(-1), EListError);
  EXPECT_EQ(g.GetArticulo(0)->Codigo, "A1");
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

TEST(GrupoExtraArticuloTest, CopyIsDeepAndSurvivesTheSource) {
  TGrupoExtraArticulo copia;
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
  EXPECT_EQ(copia.Orden, 9);
  ASSERT_EQ(copia.Extras.Count(), 2);
  EXPECT_EQ(copia.GetExtra(0)->GetArticulo()->Codigo, "KETCHUP");
  EXPECT_EQ(copia.GetExtra(1)->GetDescripcion(), "aparte");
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
  copia.Menu = &menu;
  copia.Articulos.Nuevo();
  {
    TGrupo o;
    o.SetNumero(2);
    o.SetNombre("Segundos");
    o.MinPlatos = 1;
    o.MaxPlatos = 3;
    for (const char* cod : {"CARNE", "PESCADO"}) {
      TArticulo* a = o.Articulos.Nuevo();
      a->SetCodigo(cod);
      a->IncPrecio = 1.5;
      a->SetFactor(2);
      a->SetOrdArt(7);
      a->SetOrdenEnviado(true);
      a->Grupo = &o;
    }
    copia = o;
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

class GrupoExtraDbTest : public CatalogueDbTest {};

TEST_F(GrupoExtraDbTest, LeerCamposTakesTheArticleLimitsLast) {
  db.Exec(
      "INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA, MINIMO, MAXIMO) "
      "VALUES ('G1', 'Salsas', 1, 4)");
  db.Exec("INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA) VALUES ('G2', 'Libre')");
  struct Caso {
    std::string sql;
    std::string codigo;
    int32_t orden, minimo, maximo;
  };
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
  EXPECT_THROW(g.LeerCampos(&Abrir("SELECT GRUPOEXTRA_ FROM GRUPOEXTRA")), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
