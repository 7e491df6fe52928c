// A new record stored under the next free code while another connection
// takes the same codes: the code refused as taken is replaced and the
// insert tried again, what a refused attempt wrote undone.
#include "business/framework/CodigoLibre.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/framework/tests/TestObjects.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

using qv::testing::ErpTestDb;

class CodigoLibreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CrearTabla(db, "CREATE TABLE T_MARCA (CODIGO VARCHAR(8) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(4))");
    CrearTabla(db, "CREATE TABLE T_ANEXO (CODIGO VARCHAR(8))");
    otra.SetDatabaseName(db.Path());
    otra.SetUser(qv::testing::TestUser());
    otra.SetPassword(qv::testing::TestPassword());
    otra.Open();
    otraTr.SetDefaultDatabase(&otra);
    otraTr.SetParams({"read_committed", "rec_version", "nowait"});
    otraTr.StartTransaction();
  }
  // An insert on the other connection, left uncommitted.
  void OtraInserta(const std::string& codigo) {
    qv::db::TIBSQL s(&otra, &otraTr);
    s.SQL().Add("INSERT INTO T_MARCA (CODIGO) VALUES ('" + codigo + "')");
    s.ExecQuery();
  }
  // The object's insert, which first writes a row of its own elsewhere
  // (undone with a refused attempt) and reports on its way.
  int32_t Guardar(TObjetoTexto& o, const std::string& nombre = "x") {
    qv::ReportError("Error", "intento " + o.Codigo);
    qv::db::TIBSQL anexo(&db.Db(), &db.Tr());
    anexo.SQL().Add("INSERT INTO T_ANEXO (CODIGO) VALUES ('" + o.Codigo + "')");
    anexo.ExecQuery();
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add("INSERT INTO T_MARCA (CODIGO, NOMBRE) VALUES (:CODIGO, :NOMBRE)");
    sql->ParamByName("CODIGO").SetString(o.Codigo);
    sql->ParamByName("NOMBRE").SetString(nombre);
    sql->ExecQuery();
    const int32_t filas = sql->RowsAffected();
    sql->Close();
    return filas;
  }
  std::string Uno(const std::string& select) {
    auto q = db.NewQuery();
    q->SQL().Add(select);
    q->Open();
    const std::string v = q->Fields(0).AsString();
    q->Close();
    return v;
  }

  ErpTestDb db;
  std::unique_ptr<qv::db::TIBQuery> query = db.NewQuery();
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  qv::db::TIBDatabase otra;
  qv::db::TIBTransaction otraTr;
  std::shared_ptr<qv::RecordingErrorSink> informes = std::make_shared<qv::RecordingErrorSink>();
  qv::ScopedErrorSink guard{informes};
};

// Both connections scan "1" taken and "2" free; the other one inserts 2
// and 3 and has not committed yet: this one's insert of 2 is refused, 3
// too, and 4 is stored. Both commit: no code lost, none twice.
TEST_F(CodigoLibreTest, ACodeTakenByAnotherConnectionIsReplacedByTheNextFreeOne) {
  db.Exec("INSERT INTO T_MARCA (CODIGO) VALUES ('1')");
  db.Tr().Commit();
  db.Tr().StartTransaction();
  TObjetoTexto o("T_MARCA");
  o.Codigo = o.NuevoCodigo(query.get()).ToString();
  ASSERT_EQ(o.Codigo, "2");
  OtraInserta("2");
  OtraInserta("3");
  int otros = 0;
  const int32_t filas = GuardarConCodigoLibre(
      *sql, [&] { return Guardar(o); },
      [&] {
        ++otros;
        SiguienteCodigoLibre(o, *query, o.Codigo);
      });
  EXPECT_EQ(filas, 1);
  EXPECT_EQ(o.Codigo, "4");
  EXPECT_EQ(otros, 2);
  // The refused attempts' own rows and reports are gone.
  EXPECT_EQ(Uno("SELECT LIST(CODIGO) FROM T_ANEXO"), "4");
  ASSERT_EQ(informes->Count(), 1u);
  EXPECT_EQ(informes->Entries()[0].text, "intento 4");
  otraTr.Commit();
  db.Tr().Commit();
  EXPECT_EQ(Uno("SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM T_MARCA ORDER BY CODIGO)"), "1,2,3,4");
}

// A reference refused as taken gives way to the first free number; a code
// refused at every try, and any other failure (not tried again), reach
// the caller with what their attempt wrote undone.
TEST_F(CodigoLibreTest, OtherFailuresAndTheLastRefusalReachTheCallerUndone) {
  db.Exec("INSERT INTO T_MARCA (CODIGO) VALUES ('REF-1')");
  db.Exec("INSERT INTO T_MARCA (CODIGO) VALUES ('1')");
  TObjetoTexto o("T_MARCA");
  o.Codigo = "REF-1";
  EXPECT_EQ(GuardarConCodigoLibre(*sql, [&] { return Guardar(o); }, [&] { SiguienteCodigoLibre(o, *query, o.Codigo); }),
            1);
  EXPECT_EQ(o.Codigo, "2");

  informes->Clear();
  o.Codigo = "1";
  int intentos = 0;
  try {
    GuardarConCodigoLibre(
        *sql,
        [&] {
          ++intentos;
          return Guardar(o);
        },
        [&] { o.Codigo = "1"; }, 3);
    ADD_FAILURE() << "no exception";
  } catch (const qv::db::EIBError& e) {
    EXPECT_TRUE(EsClaveDuplicada(e));
  }
  EXPECT_EQ(intentos, 3);
  EXPECT_EQ(informes->Count(), 1u);  // the last attempt's

  // Too long a name: refused, but not for its code.
  o.Codigo = "9";
  intentos = 0;
  try {
    GuardarConCodigoLibre(
        *sql,
        [&] {
          ++intentos;
          return Guardar(o, "demasiado largo");
        },
        [&] { ADD_FAILURE() << "tried again"; });
    ADD_FAILURE() << "no exception";
  } catch (const qv::db::EIBError& e) {
    EXPECT_FALSE(EsClaveDuplicada(e));
  }
  EXPECT_EQ(intentos, 1);
  EXPECT_EQ(Uno("SELECT LIST(CODIGO) FROM T_ANEXO"), "2");
  EXPECT_FALSE(EsClaveDuplicada(qv::Exception("violation of PRIMARY or UNIQUE KEY constraint")));
}

}  // namespace
}  // namespace qv::business::testing
