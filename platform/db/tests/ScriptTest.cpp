// Running scripts: terminators, PSQL bodies, commits, data definition.
#include "platform/db/tests/DbTestSupport.h"

namespace qv::db::test {
namespace {

using ScriptTest = DbTest;

// SET TERM hands the statement end to ^, so the semicolons inside the function and trigger bodies
// don't cut them, and the script's end restores the semicolon. The quoted text with its semicolon
// and dashes has to reach the table unchanged.
TEST_F(ScriptTest, RunsPsqlBodiesUnderAnotherTerminator) {
  const std::string script =
      "/* link table and its helpers */\n"
      "CREATE TABLE PS_T (ID INTEGER NOT NULL, NOTE VARCHAR(40), SINC CHAR(1));\n"
      "COMMIT;\n"
      "SET TERM ^ ;\n"
      "CREATE FUNCTION ADD_ONE (X INTEGER) RETURNS INTEGER AS\n"
      "BEGIN\n"
      "  RETURN :X + 1; -- ':X' is PSQL, not a parameter\n"
      "END^\n"
      "CREATE TRIGGER PS_T_BI FOR PS_T BEFORE INSERT AS\n"
      "BEGIN\n"
      "  NEW.SINC = 'N';\n"
      "END^\n"
      "SET TERM ; ^\n"
      "INSERT INTO PS_T (ID, NOTE) VALUES (ADD_ONE(1), 'a;b -- not a comment');\n"
      "COMMIT WORK;\n";
  TIBScript run(&db_, &tr_);
  run.ExecuteScript(script);
  // Two CREATEs with PSQL bodies, one CREATE TABLE, one INSERT and two commits make six. The two
  // SET TERM lines steer the splitter and are not counted.
  EXPECT_EQ(run.StatementsRun(), 6);
  EXPECT_FALSE(tr_.InTransaction());  // committed at the end

  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT ID, NOTE, SINC, ADD_ONE(41) AS ANSWER FROM PS_T");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // ADD_ONE(1) in the INSERT gives 2, so the function was already usable when the later statement
  // ran.
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(q.FieldByName("NOTE").AsString(), "a;b -- not a comment");
  EXPECT_EQ(q.FieldByName("SINC").AsString(), "N");
  EXPECT_EQ(q.FieldByName("ANSWER").AsInteger(), 42);
}

TEST_F(ScriptTest, DataDefinitionCommitsOneByOneAndAFailureRollsBackTheRest) {
  const std::string script =
      "CREATE TABLE A (ID INTEGER);\n"
      "INSERT INTO A VALUES (1);\n"
      "CREATE TABLE B (ID INTEGR);\n"  // fails
      "INSERT INTO A VALUES (2);\n";
  TIBScript run(&db_, &tr_);
  EXPECT_THROW(run.ExecuteScript(script), EIBError);
  // CREATE TABLE A and the first INSERT succeed, the misspelt type stops the third statement, and
  // the fourth is not reached.
  EXPECT_EQ(run.StatementsRun(), 2);
  EXPECT_FALSE(tr_.InTransaction());
  EXPECT_EQ(db_.GetTableNames(), std::vector<std::string>{"A"});  // committed at once
  // The first INSERT ran after the commit that made table A permanent, so it belongs to the
  // transaction that the failure undoes.
  EXPECT_EQ(Count("A"), 0);                                      // the data was rolled back
}

TEST_F(ScriptTest, CommitStatementMakesEarlierWorkPermanent) {
  Exec("CREATE TABLE A (ID INTEGER);");
  TIBScript run(&db_, &tr_);
  // Converting 'x' to INTEGER fails after the COMMIT, so the rollback can reach back only to that
  // point and row 1 stays.
  EXPECT_THROW(run.ExecuteScript("INSERT INTO A VALUES (1);\nCOMMIT;\nINSERT INTO A VALUES ('x');"),
               EIBError);
  EXPECT_EQ(Count("A"), 1);
}

TEST_F(ScriptTest, VersionTableScriptOfTheDataModule) {
  // The script gets no transaction, and the default is set after it is built, so to run in own it
  // must look the default up during ExecuteScript.
  TIBScript run(&db_, nullptr);
  TIBTransaction own;
  db_.SetDefaultTransaction(&own);
  run.ExecuteScript(
      "CREATE TABLE PS_APP_VERSION (V_MAYOR SMALLINT, V_MENOR SMALLINT, V_RELEASE SMALLINT,"
      " V_COMPILACION SMALLINT);\nCOMMIT;");
  EXPECT_EQ(db_.GetTableNames(), std::vector<std::string>{"PS_APP_VERSION"});
  EXPECT_FALSE(own.InTransaction());
}

}  // namespace
}  // namespace qv::db::test
