// The SQL text of the components: lines, named parameters, script splitting.
// None of these needs a database.
#include "platform/db/tests/DbTestSupport.h"

namespace qv::db::test {
namespace {

TEST(SqlText, LinesJoinAndVersion) {
  TSQLText t;
  EXPECT_EQ(t.Count(), 0u);
  const uint64_t v0 = t.Version();
  t.Add("SELECT *");
  t.Add("FROM T");
  EXPECT_EQ(t.Text(), "SELECT *\nFROM T");
  EXPECT_EQ(t[1], "FROM T");
  EXPECT_THROW(t[2], EListError);
  EXPECT_GT(t.Version(), v0);
  t.SetText("A\r\nB\n");
  EXPECT_EQ(t.Count(), 2u);
  EXPECT_EQ(t.Text(), "A\nB");
  t.SetText("");
  EXPECT_EQ(t.Count(), 0u);
  const uint64_t v1 = t.Version();
  t.Clear();
  EXPECT_GT(t.Version(), v1);
}

TEST(SqlParams, NamesAndProcessedText) {
  struct Case {
    std::string sql;
    std::string processed;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"SELECT * FROM T WHERE A = :a AND B = :B_2", "SELECT * FROM T WHERE A = ? AND B = ?",
       {"A", "B_2"}},
      {"UPDATE T SET X = :Id WHERE Y = :ID OR Z = :id", "UPDATE T SET X = ? WHERE Y = ? OR Z = ?",
       {"ID"}},
      {"SELECT ':no' FROM T WHERE C = 'it''s :not' AND D = :yes",
       "SELECT ':no' FROM T WHERE C = 'it''s :not' AND D = ?", {"YES"}},
      {"SELECT \"col:x\" FROM T WHERE A = :P", "SELECT \"col:x\" FROM T WHERE A = ?", {"P"}},
      {"SELECT A -- :line comment\nFROM T WHERE B = :B", "SELECT A -- :line comment\nFROM T WHERE B = ?",
       {"B"}},
      {"SELECT /* :block\n :comment */ A FROM T WHERE B = :B",
       "SELECT /* :block\n :comment */ A FROM T WHERE B = ?", {"B"}},
      {"SELECT q'{:q}' FROM T WHERE B = :B", "SELECT q'{:q}' FROM T WHERE B = ?", {"B"}},
      {"SELECT CAST('10:30' AS TIME) FROM T", "SELECT CAST('10:30' AS TIME) FROM T", {}},
      {"SELECT SUBSTRING(C FROM :START FOR :COUNT) FROM T",
       "SELECT SUBSTRING(C FROM ? FOR ?) FROM T", {"START", "COUNT"}},
      {"INSERT INTO T VALUES (:a,:b)", "INSERT INTO T VALUES (?,?)", {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TIBSQL s;
    s.SQL().Add(c.sql);
    EXPECT_EQ(s.ProcessedSQL(), c.processed);
    EXPECT_EQ(s.ParamNames(), c.names);
    EXPECT_EQ(s.ParamCount(), static_cast<int>(c.names.size()));
  }
}

TEST(SqlParams, LookupIgnoresCaseAndUnknownNamesRaise) {
  TIBQuery q;
  q.SQL().Add("SELECT * FROM T WHERE A = :Codigo AND B = :CODIGO");
  TParam& p = q.ParamByName("codigo");
  EXPECT_EQ(&p, &q.ParamByName("CODIGO"));
  EXPECT_EQ(p.Name(), "CODIGO");
  EXPECT_EQ(q.FindParam("nothing"), nullptr);
  EXPECT_THROW(q.ParamByName("nothing"), EIBParamNotFound);
  EXPECT_THROW(q.ParamByName("nothing"), EIBClientError);

  p.SetInteger(7);
  EXPECT_FALSE(p.IsNull());
  EXPECT_EQ(p.Value(), Variant(int32_t{7}));
  p.Clear();
  EXPECT_TRUE(p.IsNull());
  EXPECT_TRUE(p.Value().IsNull());

  // New text, new parameters.
  q.SQL().Clear();
  q.SQL().Add("SELECT * FROM T WHERE X = :OTHER");
  EXPECT_EQ(q.FindParam("CODIGO"), nullptr);
  EXPECT_NE(q.FindParam("other"), nullptr);
}

TEST(SqlParams, ParamCheckOffLeavesTheTextAlone) {
  TIBSQL s;
  s.SetParamCheck(false);
  s.SQL().Add("CREATE PROCEDURE P (X INTEGER) AS BEGIN X = :X + 1; END");
  EXPECT_EQ(s.ParamCount(), 0);
  EXPECT_EQ(s.ProcessedSQL(), s.SQL().Text());
}

TEST(ScriptSplit, StatementsTerminatorsAndComments) {
  struct Case {
    std::string name;
    std::string script;
    std::vector<std::string> statements;
  };
  const std::vector<Case> cases = {
      {"plain", "CREATE TABLE A (X INTEGER);\n\nINSERT INTO A VALUES (1);\n",
       {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"}},
      {"commit kept", "INSERT INTO A VALUES (1);\nCOMMIT;\ncommit work;",
       {"INSERT INTO A VALUES (1)", "COMMIT", "commit work"}},
      {"set term",
       "SET TERM ^ ;\nCREATE TRIGGER T1 FOR A BEFORE INSERT AS BEGIN NEW.X = 1; END^\n"
       "SET TERM ; ^\nCOMMIT;",
       {"CREATE TRIGGER T1 FOR A BEFORE INSERT AS BEGIN NEW.X = 1; END", "COMMIT"}},
      {"set term any case, two characters",
       "set   term !! ;\nSELECT 1 FROM RDB$DATABASE; SELECT 2 FROM RDB$DATABASE!!\nset term ; !!\nX;",
       {"SELECT 1 FROM RDB$DATABASE; SELECT 2 FROM RDB$DATABASE", "X"}},
      {"comments skipped",
       "-- leading; comment\n/* block; comment */\nSELECT 1 FROM RDB$DATABASE;\n-- trailing only\n",
       {"SELECT 1 FROM RDB$DATABASE"}},
      {"terminators inside literals",
       "INSERT INTO A VALUES ('a;b', 'it''s; fine');INSERT INTO \"W;X\" VALUES (1);",
       {"INSERT INTO A VALUES ('a;b', 'it''s; fine')", "INSERT INTO \"W;X\" VALUES (1)"}},
      {"last statement without terminator", "SELECT 1 FROM RDB$DATABASE;\nSELECT 2 FROM RDB$DATABASE",
       {"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE"}},
      {"empty statements", ";;\n;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TIBScript::Split(c.script), c.statements);
  }
}

}  // namespace
}  // namespace qv::db::test
