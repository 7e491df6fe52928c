// Departments store, load, rewrite and delete their rows.
#include <gtest/gtest.h>

#include <vector>

#include "business/pos/Departamento.h"
#include "platform/runtime/Variant.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// Takes one department through insert, update, load and delete against a test database, checking
// the row count and the state flags as it goes. The statement and the query are both made from the
// database object, which is declared first so that it is built before them and destroyed after
// them.
class DepartamentoDbTest : public ::testing::Test {
 protected:
  qv::testing::ErpTestDb db;
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
};

TEST_F(DepartamentoDbTest, RowRoundTripsAndTheFlagsFollowEachStep) {
  TDepartamento d;
  d.SetCodigo("COC");
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"DESCRIPCION", "Cocina", "Sala", {}, [&](const qv::Variant& v) { d.SetDescripcion(v.ToString()); }},
      {"OBSERVACIONES", "turno de mañana", "turno de tarde", {},
       [&](const qv::Variant& v) { d.SetObservaciones(v.ToString()); }},
  };
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "DEPARTAMENTO", {{"DEPARTAMENTO_", "COC"}});
  trip.Run(columnas, [&] {
    ASSERT_EQ(d.Save(sql.get()), 1);
    // The sum checks in one go that the insert left all three flags at 0.
    EXPECT_EQ(d.Nuevo + d.Modificado + d.Actualizado, 0);
  }, [&] {
    ASSERT_EQ(d.Update(sql.get()), 1);
    EXPECT_EQ(d.Actualizado, 1);
  });

  // A second object does the loading, so the values checked come from the row and not from what d
  // still holds.
  TDepartamento leido;
  leido.SetCodigo("COC");
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Descripcion, "Sala");
  EXPECT_EQ(leido.Observaciones, "turno de tarde");
  EXPECT_EQ(leido.Nuevo, 0);
  EXPECT_EQ(leido.Actualizado, 1);

  ASSERT_EQ(leido.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("DEPARTAMENTO"), 0);
  // Nothing found: fields and flags stay as they were.
  TDepartamento ausente;
  // The same code was deleted just above, so this lookup must miss.
  ausente.SetCodigo("COC");
  ausente.SetDescripcion("previa");
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(ausente.Descripcion, "previa");
  EXPECT_EQ(ausente.Nuevo, 1);
}

}  // namespace
}  // namespace qv::business::testing
