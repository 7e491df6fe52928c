#include "business/catalogue/Marca.h"

#include <gtest/gtest.h>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/db/IBX.h"

namespace qv::business::testing {
namespace {

void Ensuciar(TObjetoGestion& o) {
  o.Dato1 = 7;
  o.Dato2 = -3;
  o.SetNuevo(0);
  o.SetModificado(1);
  o.SetActualizado(1);
}

TEST(MarcaTest, NewBrandIsEmptyAndLimpiarRestoresIt) {
  TMarca m;
  EXPECT_EQ(m.Codigo, "");
  EXPECT_EQ(m.Nombre, "");
  EXPECT_EQ(m.Descripcion, "");

  m.SetCodigo("12");
  m.SetNombre("Acme");
  m.SetDescripcion("Herramientas");
  Ensuciar(m);
  m.Limpiar();
  EXPECT_EQ(m.Codigo, "");
  EXPECT_EQ(m.Nombre, "");
  EXPECT_EQ(m.Descripcion, "");
  EXPECT_EQ(m.Dato1, 0u);
  EXPECT_EQ(m.Dato2, 0);
  EXPECT_EQ(m.Nuevo, 1);
  EXPECT_EQ(m.Modificado, 0);
  EXPECT_EQ(m.Actualizado, 0);
}

TEST(MarcaTest, KeyAndDescriptionAreTheCodeAndTheDescriptionNotTheName) {
  TMarca m;
  m.SetClave(Variant("0042"));
  m.SetNombre("Acme");
  EXPECT_EQ(m.Codigo, "0042");
  EXPECT_TRUE(m.GetClave().IsString());
  EXPECT_EQ(m.GetClave().ToString(), "0042");
  EXPECT_EQ(m.GetDescripcion(), "");
  m.SetDescripcion("Herramientas de taller");
  EXPECT_EQ(m.GetDescripcion(), "Herramientas de taller");
}

TEST(MarcaTest, CopyCarriesTheFieldsAndSpareValuesButNotTheFlags) {
  TMarca a;
  a.SetCodigo("5");
  a.SetNombre("Acme");
  a.SetDescripcion("d");
  Ensuciar(a);
  TMarca b;
  b = a;
  EXPECT_EQ(b.Codigo, "5");
  EXPECT_EQ(b.Nombre, "Acme");
  EXPECT_EQ(b.Descripcion, "d");
  EXPECT_EQ(b.Dato1, 7u);
  EXPECT_EQ(b.Dato2, -3);
  EXPECT_EQ(b.Nuevo, 1);
  EXPECT_EQ(b.Modificado, 0);
  EXPECT_EQ(b.Actualizado, 0);
}

TEST(MagnitudTest, NewUnitIsEmptyAndLimpiarLeavesTheSpareValues) {
  TMagnitud u;
  EXPECT_EQ(u.Codigo, "");
  EXPECT_EQ(u.Descripcion, "");
  EXPECT_FALSE(u.Sexagesimal);
  EXPECT_FALSE(u.PorCajas);

  u.SetCodigo("KG");
  u.Descripcion = "Kilos";
  u.Sexagesimal = true;
  u.SetPorCajas(true);
  Ensuciar(u);
  u.Limpiar();
  EXPECT_EQ(u.Codigo, "");
  EXPECT_EQ(u.Descripcion, "");
  EXPECT_FALSE(u.Sexagesimal);
  EXPECT_FALSE(u.PorCajas);
  EXPECT_EQ(u.Nuevo, 1);
  EXPECT_EQ(u.Modificado, 0);
  EXPECT_EQ(u.Actualizado, 0);
  EXPECT_EQ(u.Dato1, 7u);
  EXPECT_EQ(u.Dato2, -3);
}

TEST(MagnitudTest, CopyCarriesTheFieldsAndFlagsButNothingOfTheBase) {
  TMagnitud a;
  a.SetCodigo("HR");
  a.Descripcion = "Horas";
  a.Sexagesimal = true;
  a.SetPorCajas(true);
  Ensuciar(a);
  TMagnitud b;
  b = a;
  EXPECT_EQ(b.Codigo, "HR");
  EXPECT_EQ(b.Descripcion, "Horas");
  EXPECT_TRUE(b.Sexagesimal);
  EXPECT_TRUE(b.PorCajas);
  EXPECT_EQ(b.GetClave().ToString(), "HR");
  EXPECT_EQ(b.GetDescripcion(), "Horas");
  EXPECT_EQ(b.Dato1, 0u);
  EXPECT_EQ(b.Dato2, 0);
  EXPECT_EQ(b.Nuevo, 1);
  EXPECT_EQ(b.Modificado, 0);
}

using MarcaDbTest = CatalogueDbTest;

TEST_F(MarcaDbTest, LeerCamposReadsTheRowAndNeedsAllThreeColumns) {
  db.Exec("INSERT INTO MARCA VALUES ('7', 'Acme', NULL)");
  TMarca m;
  m.SetDescripcion("vieja");
  m.LeerCampos(&Abrir("SELECT * FROM MARCA"));
  EXPECT_EQ(m.Codigo, "7");
  EXPECT_EQ(m.Nombre, "Acme");
  EXPECT_EQ(m.Descripcion, "");  // NULL reads as empty
  EXPECT_EQ(m.Nuevo, 0);
  EXPECT_EQ(m.Modificado, 0);
  EXPECT_EQ(m.Actualizado, 1);

  TMarca parcial;
  EXPECT_THROW(parcial.LeerCampos(&Abrir("SELECT MARCA_, MARCA FROM MARCA")), qv::Exception);
}

TEST_F(MarcaDbTest, MagnitudFlagsAreTrueExactlyForS) {
  struct Caso {
    const char* codigo;
    const char* valores;  // DESCRIPCION, SEXAGESIMAL, PORCAJAS
    bool sexagesimal;
    bool porCajas;
  };
  const std::vector<Caso> casos = {
      {"A", "'Cajas', 'N', 'S'", false, true},
      {"B", "'Horas', 'S', 'N'", true, false},
      {"C", "'Minus', 's', 's'", false, false},
      {"D", "NULL, NULL, NULL", false, false},
  };
  for (const auto& c : casos) {
    db.Exec(std::string("INSERT INTO MAGNITUD VALUES ('") + c.codigo + "', " + c.valores + ")");
  }
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    TMagnitud u;
    u.Sexagesimal = !c.sexagesimal;
    u.PorCajas = !c.porCajas;
    u.Descripcion = "vieja";
    u.LeerCampos(&Abrir(std::string("SELECT * FROM MAGNITUD WHERE MAGNITUD_ = '") + c.codigo + "'"));
    EXPECT_EQ(u.Codigo, c.codigo);
    EXPECT_EQ(u.Sexagesimal, c.sexagesimal);
    EXPECT_EQ(u.PorCajas, c.porCajas);
    EXPECT_EQ(u.Actualizado, 1);
    EXPECT_EQ(u.Nuevo, 0);
  }
  TMagnitud d;
  d.LeerCampos(&Abrir("SELECT * FROM MAGNITUD WHERE MAGNITUD_ = 'A'"));
  EXPECT_EQ(d.Descripcion, "Cajas");
}

TEST_F(MarcaDbTest, MagnitudReadsOnlyTheColumnsTheRowHas) {
  db.Exec("INSERT INTO MAGNITUD VALUES ('KG', 'Kilos', 'N', 'N')");
  TMagnitud u;
  u.Sexagesimal = true;
  u.PorCajas = true;
  u.LeerCampos(&Abrir("SELECT magnitud_, descripcion FROM MAGNITUD"));
  EXPECT_EQ(u.Codigo, "KG");
  EXPECT_EQ(u.Descripcion, "Kilos");
  EXPECT_TRUE(u.Sexagesimal);
  EXPECT_TRUE(u.PorCajas);

  TMagnitud solo;
  solo.Descripcion = "sin tocar";
  solo.LeerCampos(&Abrir("SELECT MAGNITUD_ FROM MAGNITUD"));
  EXPECT_EQ(solo.Codigo, "KG");
  EXPECT_EQ(solo.Descripcion, "sin tocar");

  TMagnitud sinCodigo;
  EXPECT_THROW(sinCodigo.LeerCampos(&Abrir("SELECT DESCRIPCION FROM MAGNITUD")), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
