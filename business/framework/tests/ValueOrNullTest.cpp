/*
 * Runs the NULL binders and the statement-text helpers against a real table and checks what the
 * database hands back, rather than what a parameter holds. The tests share one fixture layout: sql
 * writes rows into T_VALORES and query reads them, both on the transaction that the database
 * object keeps open. The helpers are exercised in the order callers need: set the text, bind the
 * parameters, run, then read or set the next text. Two tests look at the statement objects
 * themselves, through their text, their open state and the counters of prepared and executed
 * statements.
 */
#include "business/framework/ValueOrNull.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/framework/Sentencia.h"
#include "business/framework/tests/TestObjects.h"

namespace qv::business::testing {
namespace {

using qv::testing::ErpTestDb;

// The member order matters: sql and query are declared after db, so they are destroyed before the
// database they were created from.
class ValueOrNullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CrearTabla(db,
               "CREATE TABLE T_VALORES (ID INTEGER NOT NULL PRIMARY KEY, ENTERO INTEGER, "
               "GRANDE BIGINT, REAL_ DOUBLE PRECISION, TEXTO VARCHAR(20), FECHA DATE, "
               "MOMENTO TIMESTAMP)");
    sql = db.NewSQL();
    query = db.NewQuery();
  }
  ErpTestDb db;
  std::unique_ptr<qv::db::TIBSQL> sql;
  std::unique_ptr<qv::db::TIBQuery> query;
};

// Each binder's rule, on the values at and around its edge: what the column
// holds afterwards ("NULL" or its text form).
TEST_F(ValueOrNullTest, EachBinderStoresNullExactlyWhereItsRuleSays) {
  using Bind = std::function<void(qv::db::TParam&)>;
  // One row of the table of cases: regla is printed when the check fails, columna goes into the
  // SQL text, bind applies the binder under test, and leido is the text expected back.
  struct Caso {
    const char* regla;
    const char* columna;
    Bind bind;
    const char* leido;
  };
  const qv::TDateTime dia = qv::EncodeDate(2024, 3, 9);
  // A TDateTime holds days with the time as a fraction, so adding the encoded time to the day
  // gives 09/03/2024 10:20:30.
  const qv::TDateTime momento = dia + qv::EncodeTime(10, 20, 30, 0);
  // The 64-bit case uses 5000000000 because it is above 2147483647, the largest 32-bit value, so a
  // binder that narrowed it would give another number. The blank-text cases tell the two text
  // rules apart: two spaces stay as text under BindNullIfEmpty and become NULL under
  // BindNullIfBlank.
  const std::vector<Caso> casos = {
      {"not above 0, 5", "ENTERO", [](auto& p) { BindNullIfNotAboveZero(p, 5); }, "5"},
      {"not above 0, 0", "ENTERO", [](auto& p) { BindNullIfNotAboveZero(p, 0); }, "NULL"},
      {"not above 0, -3", "ENTERO", [](auto& p) { BindNullIfNotAboveZero(p, -3); }, "NULL"},
      {"not above 0, 64-bit", "GRANDE",
       [](auto& p) { BindNullIfNotAboveZero(p, int64_t{5000000000}); }, "5000000000"},
      {"not above 0, 64-bit 0", "GRANDE", [](auto& p) { BindNullIfNotAboveZero(p, int64_t{0}); },
       "NULL"},
      {"zero, 7", "ENTERO", [](auto& p) { BindNullIfZero(p, 7); }, "7"},
      {"zero, -3", "ENTERO", [](auto& p) { BindNullIfZero(p, -3); }, "-3"},
      {"zero, 0", "ENTERO", [](auto& p) { BindNullIfZero(p, 0); }, "NULL"},
      {"zero, 64-bit -1", "GRANDE", [](auto& p) { BindNullIfZero(p, int64_t{-1}); }, "-1"},
      {"zero, 64-bit 0", "GRANDE", [](auto& p) { BindNullIfZero(p, int64_t{0}); }, "NULL"},
      {"zero, real 0.25", "REAL_", [](auto& p) { BindNullIfZero(p, 0.25); }, "0.25"},
      {"zero, real -1.5", "REAL_", [](auto& p) { BindNullIfZero(p, -1.5); }, "-1.5"},
      {"zero, real 0", "REAL_", [](auto& p) { BindNullIfZero(p, 0.0); }, "NULL"},
      {"empty, text", "TEXTO", [](auto& p) { BindNullIfEmpty(p, "A1"); }, "A1"},
      {"empty, blanks", "TEXTO", [](auto& p) { BindNullIfEmpty(p, "  "); }, "  "},
      {"empty, ''", "TEXTO", [](auto& p) { BindNullIfEmpty(p, ""); }, "NULL"},
      {"blank, text", "TEXTO", [](auto& p) { BindNullIfBlank(p, " A1"); }, " A1"},
      {"blank, blanks", "TEXTO", [](auto& p) { BindNullIfBlank(p, "  "); }, "NULL"},
      {"blank, ''", "TEXTO", [](auto& p) { BindNullIfBlank(p, ""); }, "NULL"},
      {"no date, day", "FECHA", [dia](auto& p) { BindNullIfNoDate(p, dia); }, "09/03/2024"},
      {"no date, 0", "FECHA", [](auto& p) { BindNullIfNoDate(p, 0); }, "NULL"},
      {"no date-time, moment", "MOMENTO", [momento](auto& p) { BindNullIfNoDateTime(p, momento); },
       "09/03/2024 10:20:30"},
      {"no date-time, 0", "MOMENTO", [](auto& p) { BindNullIfNoDateTime(p, 0); }, "NULL"},
  };
  // Each case gets a row of its own, so the read by ID cannot pick up the value of an earlier
  // case.
  int id = 0;
  for (const Caso& c : casos) {
    ++id;
    // The column name is joined into the text because SQL takes parameters for values, not for
    // identifiers.
    SetSQL(sql.get(), {"INSERT INTO T_VALORES (ID, " + std::string(c.columna) + ")",
                       "VALUES (:ID, :V)"});
    sql->ParamByName("ID").SetInteger(id);
    c.bind(sql->ParamByName("V"));
    sql->ExecQuery();
    SetSQL(query.get(), {"SELECT " + std::string(c.columna) + " FROM T_VALORES WHERE ID = :ID"});
    query->ParamByName("ID").SetInteger(id);
    query->Open();
    const qv::db::TField& f = query->Fields(0);
    // A NULL is turned into the word NULL so that one comparison covers both outcomes.
    EXPECT_EQ(f.IsNull() ? std::string("NULL") : f.AsString(), c.leido) << c.regla;
  }
}

// The query is still open on a parameterised text when the second text is set, which shows that
// SetSQL closes it and drops the old lines. The count is 0 because this test inserts nothing.
TEST_F(ValueOrNullTest, SetSQLStartsTheStatementAfreshWithItsLines) {
  SetSQL(query.get(), {"SELECT ID FROM T_VALORES", "WHERE ID = :A"});
  query->ParamByName("A").SetInteger(1);
  query->Open();
  SetSQL(query.get(), {"SELECT COUNT(*) FROM T_VALORES"});
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(query->SQL().Text(), "SELECT COUNT(*) FROM T_VALORES");
  query->Open();
  EXPECT_EQ(query->Fields(0).AsInteger(), 0);
  ResetSQL(query.get());
  EXPECT_EQ(query->SQL().Count(), 0u);
  EXPECT_FALSE(query->Active());
}

// A statement run once per line with the same lines is prepared once: the
// same lines only close it, other lines start it afresh.
TEST_F(ValueOrNullTest, AReusableStatementIsPreparedOnceForTheSameLines) {
  // Starts the counts at zero, so that the table creation in SetUp is not included in the figures
  // below.
  qv::db::ResetStatementCounters();
  for (int id = 1; id <= 3; ++id) {
    SetSQLReutilizable(sql.get(), {"INSERT INTO T_VALORES (ID, ENTERO)", "VALUES (:ID, :ENTERO)"});
    sql->ParamByName("ID").SetInteger(id);
    sql->ParamByName("ENTERO").SetInteger(id * 10);
    EXPECT_EQ(Ejecutar(sql.get()), 1);
  }
  EXPECT_EQ(qv::db::StatementCounters().Prepared, 1u);
  EXPECT_EQ(qv::db::StatementCounters().Executed, 3u);
  for (int vez = 0; vez < 2; ++vez) {
    SetSQLReutilizable(query.get(), {"SELECT ENTERO FROM T_VALORES", "WHERE ID = :ID"});
    query->ParamByName("ID").SetInteger(2 + vez);
    query->Open();
    // The rounds read IDs 2 and 3, stored above as 20 and 30, so the second round proves that the
    // new parameter value is used without a new prepare.
    EXPECT_EQ(query->Fields(0).AsInteger(), 20 + 10 * vez);
  }
  // One prepare belongs to the insert and one to the select, although they ran three times and
  // twice.
  EXPECT_EQ(qv::db::StatementCounters().Prepared, 2u);
  SetSQLReutilizable(sql.get(), {"DELETE FROM T_VALORES WHERE ID = :ID"});
  EXPECT_FALSE(sql->Prepared());
  sql->ParamByName("ID").SetInteger(1);
  EXPECT_EQ(Ejecutar(sql.get()), 1);
}

// Checks the generated names first, then uses them in a NOT IN: two values give ":K0, :K1", bound
// to T2 and T4, so T1 and T3 are deleted.
TEST_F(ValueOrNullTest, ParameterListsNameEachValueAndBindThemInOrder) {
  EXPECT_EQ(ParameterList("A", 0), "");
  EXPECT_EQ(ParameterList("A", 1), ":A0");
  EXPECT_EQ(ParameterList("C", 3), ":C0, :C1, :C2");

  for (int id = 1; id <= 4; ++id) {
    SetSQL(sql.get(), {"INSERT INTO T_VALORES (ID, TEXTO) VALUES (:ID, :T)"});
    sql->ParamByName("ID").SetInteger(id);
    sql->ParamByName("T").SetString("T" + std::to_string(id));
    sql->ExecQuery();
  }
  const std::vector<std::string> quedan = {"T2", "T4"};
  SetSQL(sql.get(), {"DELETE FROM T_VALORES WHERE TEXTO NOT IN (" +
                     ParameterList("K", quedan.size()) + ")"});
  BindParameterList(*sql, "K", quedan);
  sql->ExecQuery();
  EXPECT_EQ(sql->RowsAffected(), 2);
  // The inner select sorts by ID so that the joined text comes out as T2,T4.
  SetSQL(query.get(), {"SELECT LIST(TEXTO, ',') FROM (SELECT TEXTO FROM T_VALORES ORDER BY ID)"});
  query->Open();
  EXPECT_EQ(query->Fields(0).AsString(), "T2,T4");
}

}  // namespace
}  // namespace qv::business::testing
