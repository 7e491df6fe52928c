/*
 * Exercises the common behaviour of business objects against real tables: loading, existence test,
 * deletion and navigation by key. Small test classes supply the table and key, and the tests
 * follow the state flags Nuevo, Modificado and Actualizado through success, no match and database
 * failure. Errors go to a recording sink, so a test can tell a reported failure from a plain "not
 * found". Navigation runs over a separate open dataset that the test assigns to the object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "business/framework/tests/TestObjects.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business::testing {
namespace {

using qv::testing::ErpTestDb;

class ObjetoGestionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // There is no primary key, so tests can store duplicate codes, and CHAR(8) pads each code with
    // blanks to eight characters.
    CrearTabla(db, "CREATE TABLE T_TEXTO (CODIGO CHAR(8), NOMBRE VARCHAR(40))");
    CrearTabla(db, "CREATE TABLE T_NUM (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40))");
    query = db.NewQuery();
    sql = db.NewSQL();
  }
  ErpTestDb db;
  std::unique_ptr<qv::db::TIBQuery> query;
  std::unique_ptr<qv::db::TIBSQL> sql;
  std::shared_ptr<qv::RecordingErrorSink> errores = std::make_shared<qv::RecordingErrorSink>();
  // Must stay declared after "errores": members are initialised in order of declaration, and the
  // guard takes the sink that the line above creates.
  qv::ScopedErrorSink guard{errores};
};

TEST_F(ObjetoGestionTest, NewObjectHasTheBaseDefaults) {
  TObjetoBase o;
  TObjetoBase vacio;
  EXPECT_EQ(vacio.Nuevo, 1);
  EXPECT_EQ(vacio.Modificado, 0);
  EXPECT_EQ(vacio.Actualizado, 0);
  EXPECT_EQ(vacio.Dato1, 0u);
  EXPECT_EQ(vacio.Dato2, 0);
  EXPECT_EQ(vacio.ClaveNumerica, 0);
  EXPECT_EQ(vacio.LongitudCodigo, 0);
  EXPECT_EQ(vacio.DataSetNavegacion, nullptr);
  EXPECT_TRUE(vacio.GetClave().IsEmpty());
  EXPECT_EQ(vacio.GetDescripcion(), "");
  EXPECT_EQ(vacio.GetImagen(), "");
  // The base writes nothing.
  EXPECT_EQ(o.Save(sql.get()), 0);
  EXPECT_EQ(o.Update(sql.get()), 0);
  EXPECT_EQ(db.Count("T_TEXTO"), 0);
}

TEST_F(ObjetoGestionTest, ConsultaLoadsTheRowOrLeavesTheObjectAlone) {
  db.Exec("INSERT INTO T_TEXTO VALUES ('AB', 'Primera')");
  db.Exec("INSERT INTO T_TEXTO VALUES ('AB', 'Segunda')");
  db.Exec("INSERT INTO T_TEXTO VALUES ('CD', 'Otra')");

  TObjetoTexto ausente;
  ausente.Codigo = "ZZ";
  ausente.Nombre = "sin tocar";
  // Set to a value other than the default, so that a load without a match which cleared the flag
  // would be noticed.
  ausente.SetModificado(1);
  EXPECT_EQ(ausente.Consulta(query.get()), 0);
  EXPECT_EQ(ausente.Lecturas, 0);
  EXPECT_EQ(ausente.Nombre, "sin tocar");
  EXPECT_EQ(ausente.Nuevo, 1);
  EXPECT_EQ(ausente.Modificado, 1);
  EXPECT_FALSE(query->Active());

  // Duplicate keys: the first row delivered is read, the count tells both.
  // The key is compared with the database's rules: CHAR padding does not count.
  TObjetoTexto dup;
  dup.Codigo = "AB";
  dup.SetModificado(1);
  // The result is the number of matching rows, not a yes or no. Both rows are counted, but only
  // one is read into the object.
  EXPECT_EQ(dup.Consulta(query.get()), 2);
  EXPECT_EQ(dup.Lecturas, 1);
  EXPECT_TRUE(dup.Nombre == "Primera" || dup.Nombre == "Segunda");
  EXPECT_EQ(dup.Nuevo, 0);
  // A successful load clears the pending change and marks the object as up to date.
  EXPECT_EQ(dup.Modificado, 0);
  EXPECT_EQ(dup.Actualizado, 1);
  EXPECT_FALSE(query->Active());
  EXPECT_TRUE(errores->Entries().empty());
}

TEST_F(ObjetoGestionTest, ExisteTakesTheKeyAsStored) {
  db.Exec("INSERT INTO T_NUM VALUES (7, 'siete')");
  TObjetoNumerico n;
  n.Id = 7;
  EXPECT_TRUE(n.Existe(query.get()));
  // The key comes back with the type of its column, an integer, and not as text.
  EXPECT_TRUE(n.UltimaClave.IsInteger());
  EXPECT_EQ(n.UltimaClave.ToInt(), 7);
  n.Id = 8;
  EXPECT_FALSE(n.Existe(query.get()));
  EXPECT_FALSE(query->Active());

  db.Exec("INSERT INTO T_TEXTO VALUES ('AB', 'x')");
  TObjetoTexto t;
  t.Codigo = "AB";
  EXPECT_TRUE(t.Existe(query.get()));
  EXPECT_EQ(t.Codigo, "AB      ");  // the CHAR(8) value as the database holds it
}

TEST_F(ObjetoGestionTest, BaseKeyAddressesTheEmptyText) {
  TObjetoBase o;
  EXPECT_FALSE(o.Existe(query.get()));
  db.Exec("INSERT INTO T_TEXTO VALUES ('', 'vacio')");
  // The base key is an empty variant, yet it finds the row stored with ''. It must therefore reach
  // the database as empty text, since a comparison with NULL matches nothing. The blanks that
  // CHAR(8) adds don't matter in the comparison.
  EXPECT_TRUE(o.Existe(query.get()));
  EXPECT_EQ(o.Consulta(query.get()), 1);
  EXPECT_EQ(o.Lecturas, 1);
}

TEST_F(ObjetoGestionTest, EliminarDeletesByKeyAndClearsTheFlags) {
  db.Exec("INSERT INTO T_NUM VALUES (1, 'uno')");
  db.Exec("INSERT INTO T_NUM VALUES (2, 'dos')");
  TObjetoNumerico n;
  n.Id = 1;
  n.SetModificado(1);
  n.SetActualizado(1);
  EXPECT_EQ(n.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("T_NUM"), 1);
  // Nuevo was 1 from construction, so the deletion clears this flag too and not just the two set
  // above.
  EXPECT_EQ(n.Nuevo, 0);
  EXPECT_EQ(n.Modificado, 0);
  EXPECT_EQ(n.Actualizado, 0);

  TObjetoNumerico ausente;
  ausente.Id = 99;
  ausente.SetActualizado(1);
  // No row matched, but the statement ran without error, so the flags are cleared just as after a
  // real deletion.
  EXPECT_EQ(ausente.Eliminar(sql.get()), 0);
  EXPECT_EQ(ausente.Nuevo, 0);
  EXPECT_EQ(ausente.Actualizado, 0);
  EXPECT_EQ(db.Count("T_NUM"), 1);
}

// A failed existence test or load is reported and then reaches the caller:
// answering "absent" would let a caller create a duplicate.
TEST_F(ObjetoGestionTest, FailuresAreReportedAndLoadFailuresReachTheCaller) {
  TObjetoTexto o("NO_EXISTE");
  o.Codigo = "A";
  o.SetModificado(1);
  o.SetActualizado(1);
  EXPECT_THROW(o.Consulta(query.get()), qv::db::EIBError);
  EXPECT_THROW(o.Existe(query.get()), qv::db::EIBError);
  // Unlike the two calls above, a failed delete doesn't throw. It returns 0, the same as for a
  // missing row, so the caller can tell them apart only by the unchanged flags or the report.
  EXPECT_EQ(o.Eliminar(sql.get()), 0);
  // After a failed delete the flags are as they were.
  EXPECT_EQ(o.Nuevo, 1);
  EXPECT_EQ(o.Modificado, 1);
  EXPECT_EQ(o.Actualizado, 1);

  const auto reports = errores->Entries();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].caption, "Error");
  // The report of a failed load ends after the heading, because this comparison is exact; the
  // exception itself carries the database error to the caller.
  EXPECT_EQ(reports[0].text, "Consulta - Objeto de prueba\n\n");
  EXPECT_EQ(reports[1].text, "Existe - Objeto de prueba\n\n");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the text is the database message, which no exception delivers here.
  EXPECT_EQ(reports[2].text.rfind("Eliminar - Objeto de prueba\n\n", 0), 0u);
  EXPECT_NE(reports[2].text.find("NO_EXISTE"), std::string::npos);  // Firebird's message follows
  EXPECT_FALSE(query->Active());
  EXPECT_FALSE(sql->Open());
}

TEST_F(ObjetoGestionTest, NavigationMovesOverTheBrowseDataset) {
  for (const char* c : {"A1", "B2", "C3"}) {
    db.Exec(std::string("INSERT INTO T_TEXTO VALUES ('") + c + "', 'n" + c + "')");
  }
  TObjetoTexto o;
  EXPECT_FALSE(o.Primero());  // no browse dataset yet
  EXPECT_FALSE(o.BuscarPrimero());

  auto browse = db.NewQuery();
  // Without TRIM the key would arrive as "C3" followed by six blanks, and the comparisons below
  // would fail.
  browse->SQL().Add("SELECT TRIM(CODIGO) AS CODIGO, NOMBRE FROM T_TEXTO ORDER BY CODIGO");
  browse->Open();
  // The object gets a plain pointer; the query stays owned by the test and must remain alive while
  // the object navigates.
  o.DataSetNavegacion = browse.get();

  EXPECT_TRUE(o.Ultimo());
  EXPECT_EQ(o.Codigo, "C3");
  EXPECT_TRUE(o.Siguiente());  // at the last row the same key is set again
  EXPECT_EQ(o.Codigo, "C3");
  EXPECT_TRUE(o.Anterior());
  EXPECT_EQ(o.Codigo, "B2");
  EXPECT_TRUE(o.Anterior());
  // The step before already reached A1. Moving back from the first row stays there and still
  // answers true, as Siguiente does at the last row.
  EXPECT_TRUE(o.Anterior());
  EXPECT_EQ(o.Codigo, "A1");
  EXPECT_TRUE(o.Siguiente());
  EXPECT_EQ(o.Codigo, "B2");
  EXPECT_EQ(o.Nombre, "");  // navigation changes only the key
  EXPECT_TRUE(o.Primero());
  EXPECT_EQ(o.Codigo, "A1");
  // Unlike Primero, this call also loads the row, so Nombre is filled now.
  EXPECT_TRUE(o.BuscarPrimero());
  EXPECT_EQ(o.Nombre, "nA1");

  auto vacio = db.NewQuery();
  vacio->SQL().Add("SELECT CODIGO, NOMBRE FROM T_TEXTO WHERE 1 = 0");
  vacio->Open();
  // The dataset is open but has no rows, which gives false just as a missing dataset does.
  o.DataSetNavegacion = vacio.get();
  EXPECT_FALSE(o.Primero());
  EXPECT_FALSE(o.Ultimo());
  EXPECT_FALSE(o.BuscarPrimero());
}

}  // namespace
}  // namespace qv::business::testing
