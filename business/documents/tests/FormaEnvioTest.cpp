// The shipping method: base settings, Limpiar, its copy and the row reader
// over FORMAENVIO.
#include "business/documents/FormaEnvio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/tests/CatalogueTestDb.h"

namespace qv::business {
namespace {

using FormaEnvioDbTest = testing::CatalogueDbTest;

// Both flags and texts are first moved away from their starting values, so the checks after
// Limpiar can fail if it skips one of them.
TEST(FormaEnvioTest, NewObjectSetsTheBaseAndLimpiarRestoresIt) {
  TFormaEnvio f;
  EXPECT_EQ(f.Tabla, "FORMAENVIO");
  EXPECT_EQ(f.CamposClave, "FORMAENVIO_");
  EXPECT_EQ(f.ClaveNumerica, 0);
  EXPECT_EQ(f.LongitudCodigo, 3);
  EXPECT_EQ(f.NombreObjeto, "Forma Envío");
  EXPECT_EQ(f.CodigoObjeto, "FRMENV");
  EXPECT_EQ(f.Nuevo, 1);
  EXPECT_TRUE(f.FORMAENVIO_.empty() && f.DESCRIPCION.empty());

  f.SetFormaEnvio("MRW");
  f.DESCRIPCION = "Mensajería";
  f.Nuevo = 0;
  f.Modificado = 1;
  f.Actualizado = 1;
  EXPECT_EQ(f.GetClave().ToString(), "MRW");
  EXPECT_EQ(f.GetDescripcion(), "Mensajería");
  f.Limpiar();
  EXPECT_TRUE(f.FORMAENVIO_.empty() && f.DESCRIPCION.empty());
  EXPECT_EQ(f.Nuevo, 1);
  EXPECT_EQ(f.Modificado, 0);
  EXPECT_EQ(f.Actualizado, 0);
  // The generic key setter takes a Variant and must land in the same field that SetFormaEnvio
  // fills.
  f.SetClave(Variant(std::string("SEU")));
  EXPECT_EQ(f.FORMAENVIO_, "SEU");
}

TEST(FormaEnvioTest, CopyTakesCodeAndDescriptionOnly) {
  TFormaEnvio o;
  o.FORMAENVIO_ = "AGE";
  o.DESCRIPCION = "Agencia";
  // The source gets flags and a Dato1 that differ from a new object's, so a copy that carried them
  // over would show up in the target: Nuevo would read 0 instead of 1, and Dato1 7 instead of 0.
  o.Nuevo = 0;
  o.Modificado = 1;
  o.Dato1 = 7;
  TFormaEnvio d;
  d = o;
  EXPECT_EQ(d.FORMAENVIO_, "AGE");
  EXPECT_EQ(d.DESCRIPCION, "Agencia");
  EXPECT_EQ(d.Nuevo, 1);
  EXPECT_EQ(d.Modificado, 0);
  EXPECT_EQ(d.Dato1, 0u);
}

TEST_F(FormaEnvioDbTest, LeerCamposReadsTheRowAndItsNulls) {
  db.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajería urgente')");
  db.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('NUL', NULL)");
  struct Caso {
    std::string sql, codigo, descripcion;
  };
  // The last case selects typed nulls from RDB$DATABASE, the system table with a single row, so
  // even the code column arrives null without storing such a row.
  const std::vector<Caso> casos = {
      {"SELECT FORMAENVIO_, DESCRIPCION FROM FORMAENVIO WHERE FORMAENVIO_='MRW'", "MRW",
       "Mensajería urgente"},
      // Column names match whatever their case.
      {"SELECT formaenvio_ AS \"formaenvio_\", descripcion AS \"Descripcion\" FROM FORMAENVIO "
       "WHERE FORMAENVIO_='MRW'",
       "MRW", "Mensajería urgente"},
      {"SELECT * FROM FORMAENVIO WHERE FORMAENVIO_='NUL'", "NUL", ""},
      {"SELECT CAST(NULL AS VARCHAR(3)) AS FORMAENVIO_, CAST(NULL AS VARCHAR(60)) AS DESCRIPCION "
       "FROM RDB$DATABASE",
       "", ""},
  };
  for (const auto& c : casos) {
    TFormaEnvio f;
    // Stale text and a set Modificado make the null cases meaningful: a null column has to
    // overwrite "antes" with an empty string, not leave it there.
    f.DESCRIPCION = "antes";
    f.Modificado = 1;
    f.LeerCampos(&Abrir(c.sql));
    EXPECT_EQ(f.FORMAENVIO_, c.codigo) << c.sql;
    EXPECT_EQ(f.DESCRIPCION, c.descripcion) << c.sql;
    EXPECT_EQ(f.Actualizado, 1);
    EXPECT_EQ(f.Nuevo, 0);
    EXPECT_EQ(f.Modificado, 0);
  }
}

TEST_F(FormaEnvioDbTest, LeerCamposRaisesWhenAColumnIsMissing) {
  TFormaEnvio f;
  // The code column is present, so the error can only come from looking up DESCRIPCION.
  EXPECT_ANY_THROW(f.LeerCampos(&Abrir("SELECT 'X' AS FORMAENVIO_ FROM RDB$DATABASE")));
}

// Insert, load, update (of the description only) and delete by code; a code
// without a row loads nothing and leaves the object as it was.
TEST_F(FormaEnvioDbTest, TheMethodStoresLoadsUpdatesAndDeletesItsRow) {
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  TFormaEnvio f;
  f.FORMAENVIO_ = "SEU";
  f.DESCRIPCION = "Seur";
  EXPECT_EQ(f.Save(sql.get()), 1);
  // Save leaves all three flags at 0, whereas Update below ends with Actualizado at 1.
  EXPECT_EQ(f.Nuevo + f.Modificado + f.Actualizado, 0);
  TFormaEnvio c;
  c.FORMAENVIO_ = "SEU";
  EXPECT_EQ(c.Consulta(q.get()), 1);
  EXPECT_EQ(c.DESCRIPCION, "Seur");
  c.DESCRIPCION = "Seur 24h";
  EXPECT_EQ(c.Update(sql.get()), 1);
  EXPECT_EQ(c.Actualizado, 1);
  TFormaEnvio falta;
  falta.FORMAENVIO_ = "ZZZ";
  falta.DESCRIPCION = "antes";
  falta.Modificado = 1;
  EXPECT_EQ(falta.Consulta(q.get()), 0);
  EXPECT_EQ(falta.DESCRIPCION, "antes");
  EXPECT_EQ(falta.Modificado, 1);
  // With no row for the code, Update returns 0 but Actualizado still reads 1, so only the return
  // value tells whether a row was changed.
  EXPECT_EQ(falta.Update(sql.get()), 0);
  EXPECT_EQ(falta.Actualizado, 1);
  // A fresh object rereads the row, which proves the new description came from the table and not
  // from the memory of the object that updated it.
  TFormaEnvio l;
  l.FORMAENVIO_ = "SEU";
  ASSERT_EQ(l.Consulta(q.get()), 1);
  EXPECT_EQ(l.DESCRIPCION, "Seur 24h");
  EXPECT_EQ(l.Eliminar(sql.get()), 1);
  // Zero rows also shows that the failed Update for the unknown code inserted nothing.
  EXPECT_EQ(db.Count("FORMAENVIO"), 0);
}

}  // namespace
}  // namespace qv::business
