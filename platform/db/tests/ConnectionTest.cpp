// Connections, transactions and the lifetimes of the components.
#include <filesystem>

#include "platform/db/tests/DbTestSupport.h"

namespace qv::db::test {
namespace {

// A plain TEST has no DbTest::SetUp to set the lock folder, so it does so itself before the first
// attach.
TEST(Connection, MissingFileCarriesFirebirdsErrorCode) {
  UseOwnLockFolder();
  // The folder exists and only the file in it does not, so the error can come from nothing but the
  // missing database.
  TempDir dir;
  TIBDatabase db;
  db.SetDatabaseName(dir.File("absent.fdb"));
  db.SetUser("SYSDBA");
  try {
    db.Open();
    FAIL() << "attach to a missing file succeeded";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.ErrorCode(), 335544344);  // I/O error on the database file
    EXPECT_EQ(e.SQLCode(), -902);
    // Only the file name is searched for, because the folder part of the path is made anew on each
    // run.
    EXPECT_NE(e.Message().find("absent.fdb"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(db.Connected());
}

// db never gets a name, so nothing here can attach and the lock folder need not be set. Each step
// supplies one more part of what Open needs, and each must still end in EIBClientError.
TEST(Connection, MisuseIsAClientError) {
  TIBDatabase db;
  EXPECT_THROW(db.Open(), EIBClientError);  // no name
  TIBTransaction tr(&db);
  EXPECT_THROW(tr.StartTransaction(), EIBClientError);  // database not open
  TIBQuery q;
  q.SQL().Add("SELECT 1 FROM RDB$DATABASE");
  EXPECT_THROW(q.Open(), EIBClientError);  // no database
  q.SetDatabase(&db);
  EXPECT_THROW(q.Open(), EIBClientError);  // database not open
}

TEST_F(DbTest, OpenCloseAndConnectedState) {
  EXPECT_TRUE(db_.Connected());
  EXPECT_EQ(db_.DatabaseName(), path_);
  EXPECT_EQ(db_.Charset(), "UTF8");
  // The name is fixed while the connection is open. After the refusal path_ must still be in
  // force, because SetConnected(true) below attaches with it again.
  EXPECT_THROW(db_.SetDatabaseName(dir_.File("other.fdb")), EIBClientError);
  db_.Open();  // already open: nothing happens
  db_.SetConnected(false);
  EXPECT_FALSE(db_.Connected());
  db_.Close();  // already closed: nothing happens
  db_.SetConnected(true);
  EXPECT_TRUE(db_.Connected());
}

TEST_F(DbTest, CreateDatabaseRefusesAnExistingFile) {
  // path_ is the copy that SetUp made and attached, so the file is sure to exist.
  EXPECT_THROW(TIBDatabase::CreateDatabase(path_, "SYSDBA", ""), EIBError);
}

// The fixture's file is a copy of the template that CreateDatabase made, so these values are the
// ones CreateDatabase chose. TuneForTests alters only forced writes and the page cache.
TEST_F(DbTest, CreatedDatabaseIsUtf8WithDialect3) {
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT TRIM(RDB$CHARACTER_SET_NAME) AS CS, MON$SQL_DIALECT AS DIALECT,");
  // RDB$DATABASE and MON$DATABASE hold one row each, so the cross join gives exactly one row.
  q.SQL().Add("MON$PAGE_SIZE AS PAGE_SIZE FROM RDB$DATABASE CROSS JOIN MON$DATABASE");
  q.Open();
  EXPECT_EQ(q.FieldByName("CS").AsString(), "UTF8");
  EXPECT_EQ(q.FieldByName("DIALECT").AsInteger(), 3);
  EXPECT_EQ(q.FieldByName("PAGE_SIZE").AsInteger(), 8192);
}

TEST_F(DbTest, DropDatabaseDeletesTheFile) {
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT 1 AS ONE FROM RDB$DATABASE");
  // The open query has started tr_ and holds a result, so the drop has to end both before the file
  // can go. TearDown then closes a database that is already closed, which does nothing.
  q.Open();
  db_.DropDatabase();
  EXPECT_FALSE(db_.Connected());
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(tr_.InTransaction());
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(DbTest, GetTableNamesListsUserTablesOnly) {
  Exec(
      "CREATE TABLE ZETA (ID INTEGER);"
      "CREATE TABLE ALPHA (ID INTEGER);"
      "CREATE TABLE \"mixed\" (ID INTEGER);"
      "CREATE VIEW V_ALPHA AS SELECT ID FROM ALPHA;"
      "CREATE GLOBAL TEMPORARY TABLE TEMPO (ID INTEGER);");
  // The view is left out and the global temporary table is listed. Unquoted names are stored in
  // capitals, and capitals sort before small letters, so the quoted "mixed" comes last.
  const std::vector<std::string> expected = {"ALPHA", "TEMPO", "ZETA", "mixed"};
  EXPECT_EQ(db_.GetTableNames(), expected);
}

// Count reads in a transaction of its own, so it stands for another user: it sees what tr_ has
// committed and nothing else.
TEST_F(DbTest, CommitMakesWorkVisibleAndRollbackDiscardsIt) {
  Exec("CREATE TABLE T (ID INTEGER);");
  TIBSQL ins(&db_, &tr_);
  ins.SQL().Add("INSERT INTO T (ID) VALUES (:ID)");

  ins.ParamByName("ID").SetInteger(1);
  ins.ExecQuery();
  EXPECT_TRUE(tr_.InTransaction());  // the statement started it
  EXPECT_EQ(Count("T"), 0);          // not visible to others yet
  tr_.Commit();
  EXPECT_FALSE(tr_.InTransaction());
  EXPECT_EQ(Count("T"), 1);

  ins.ParamByName("ID").SetInteger(2);
  ins.ExecQuery();
  tr_.Rollback();
  EXPECT_EQ(Count("T"), 1);

  // No new value is set, so the insert runs with the parameter it still holds. T has no key, so a
  // repeated ID would be accepted as well.
  ins.ExecQuery();
  tr_.CommitRetaining();
  EXPECT_TRUE(tr_.InTransaction());
  // The retaining calls end the work but leave the transaction running: the first makes the second
  // row visible, the next insert is undone, and the count stays at 2 both times.
  EXPECT_EQ(Count("T"), 2);
  ins.ExecQuery();
  tr_.RollbackRetaining();
  EXPECT_TRUE(tr_.InTransaction());
  EXPECT_EQ(Count("T"), 2);
  tr_.Commit();
}

TEST_F(DbTest, TransactionStateErrors) {
  EXPECT_THROW(tr_.Commit(), EIBClientError);
  EXPECT_THROW(tr_.Rollback(), EIBClientError);
  tr_.StartTransaction();
  EXPECT_THROW(tr_.StartTransaction(), EIBClientError);
  // A running transaction cannot be moved to another database, nor unbound from its own.
  EXPECT_THROW(tr_.SetDefaultDatabase(nullptr), EIBClientError);
  tr_.Rollback();

  TIBTransaction bad(&db_);
  // SetParams stands outside the EXPECT_THROW: it takes an unknown name without complaint, and the
  // error comes when the transaction starts. The failed start leaves the object free to take other
  // parameters and try again.
  bad.SetParams({"read_committed", "no_such_thing"});
  EXPECT_THROW(bad.StartTransaction(), EIBClientError);
  bad.SetParams({"lock_timeout=abc"});
  EXPECT_THROW(bad.StartTransaction(), EIBClientError);
}

// Which committed rows a transaction sees, and how it meets a locked row,
// depend on its parameters.
TEST_F(DbTest, TransactionParametersTakeEffect) {
  Exec("CREATE TABLE T (ID INTEGER, V INTEGER); INSERT INTO T VALUES (1, 0);");
  struct Case {
    std::vector<std::string> params;
    bool seesLaterCommit;
  };
  // The second case repeats the first with the isc_tpb_ prefix, so both spellings must give the
  // same behaviour.
  const std::vector<Case> cases = {
      {{"read_committed", "rec_version", "nowait"}, true},
      {{"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"}, true},
      {{"concurrency", "nowait"}, false},
      {{}, false},  // the server's default: a snapshot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.empty() ? std::string("(none)") : c.params[0]);
    TIBTransaction reader(&db_);
    reader.SetParams(c.params);
    TIBQuery q(&db_, &reader);
    q.SQL().Add("SELECT COUNT(*) AS N FROM T");
    q.Open();
    const int before = q.FieldByName("N").AsInteger();
    q.Close();
    // Exec commits this row between two openings of q. Closing q does not end reader, so both
    // counts are taken inside one transaction.
    Exec("INSERT INTO T VALUES (2, 0);");
    q.Open();
    // One row is there at first. A read_committed reader counts 1 and then 2, a snapshot counts 1
    // both times.
    EXPECT_EQ(q.FieldByName("N").AsInteger(), before + (c.seesLaterCommit ? 1 : 0));
    reader.Commit();
    // Takes the added row away again, so that each case starts from the single row with ID 1.
    Exec("DELETE FROM T WHERE ID = 2;");
  }

  // nowait: a row locked by another transaction fails at once.
  TIBTransaction holder(&db_);
  TIBSQL lock(&db_, &holder);
  lock.SQL().Add("UPDATE T SET V = 1 WHERE ID = 1");
  lock.ExecQuery();
  // tr_ has nowait from SetUp. A waiting transaction would block here for good, since holder is
  // ended further down in this same thread.
  TIBSQL second(&db_, &tr_);
  second.SQL().Add("UPDATE T SET V = 2 WHERE ID = 1");
  try {
    second.ExecQuery();
    FAIL() << "update of a locked row succeeded";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.ErrorCode(), 335544336) << e.Message();  // update conflict, at once
  }
  // Rollback throws when no transaction runs, so this line also shows that the failed update left
  // tr_ started.
  tr_.Rollback();
  holder.Rollback();

  // read: no writes.
  TIBTransaction readOnly(&db_);
  readOnly.SetParams({"read_committed", "rec_version", "read"});
  TIBSQL write(&db_, &readOnly);
  write.SQL().Add("UPDATE T SET V = 3");
  EXPECT_THROW(write.ExecQuery(), EIBError);
  readOnly.Rollback();
}

TEST_F(DbTest, EndingATransactionClosesItsResults) {
  Exec("CREATE TABLE T (ID INTEGER); INSERT INTO T VALUES (1); INSERT INTO T VALUES (2);");
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT ID FROM T");
  q.Open();
  TIBSQL s(&db_, &tr_);
  s.SQL().Add("SELECT ID FROM T");
  s.ExecQuery();
  // Both results must be open before the commit, or finding them closed afterwards would prove
  // nothing.
  ASSERT_TRUE(q.Active());
  ASSERT_TRUE(s.Open());
  tr_.Commit();
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(s.Open());
  EXPECT_TRUE(q.Prepared());  // the preparation survives the transaction
  // Opening again starts a new transaction on tr_, which the retaining commit below then keeps
  // alive.
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  tr_.CommitRetaining();
  EXPECT_TRUE(q.Active());  // retaining keeps them
}

TEST_F(DbTest, DefaultTransactionServesStatementsWithoutOne) {
  EXPECT_EQ(db_.DefaultTransaction(), nullptr);
  TIBTransaction own;
  db_.SetDefaultTransaction(&own);
  // own was built without a database; becoming the default transaction of db_ also binds it to
  // db_.
  EXPECT_EQ(own.DefaultDatabase(), &db_);
  TIBQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("SELECT 1 AS ONE FROM RDB$DATABASE");
  q.Open();
  EXPECT_TRUE(own.InTransaction());
  EXPECT_EQ(q.FieldByName("ONE").AsInteger(), 1);

  TIBDatabase other;
  // foreign already belongs to another database, so db_ must refuse it and keep own.
  TIBTransaction foreign(&other);
  EXPECT_THROW(db_.SetDefaultTransaction(&foreign), EIBClientError);
  own.Commit();
}

// Components may die in any order; the survivors stay usable and safe.
TEST_F(DbTest, ComponentsOutliveEachOther) {
  // This query stays open through the whole test as a witness: the deaths of the other components
  // must not touch db_, tr_ or their results.
  auto q = std::make_unique<TIBQuery>(&db_, &tr_);
  q->SQL().Add("SELECT 1 AS ONE FROM RDB$DATABASE");
  q->Open();
  {
    auto tr = std::make_unique<TIBTransaction>(&db_);
    TIBSQL s(&db_, tr.get());
    s.SQL().Add("SELECT 1 AS ONE FROM RDB$DATABASE");
    s.ExecQuery();
    tr.reset();  // rolls back, closes the result and unbinds the statement
    EXPECT_FALSE(s.Open());
    EXPECT_EQ(s.Transaction(), nullptr);
    EXPECT_THROW(s.ExecQuery(), EIBClientError);
  }
  auto db = std::make_unique<TIBDatabase>();
  // A second connection to the same file, so that destroying it leaves the fixture's own
  // connection in place.
  db->SetDatabaseName(path_);
  db->SetUser("SYSDBA");
  db->Open();
  TIBTransaction tr(db.get());
  TIBQuery q2(db.get(), &tr);
  q2.SQL().Add("SELECT 1 AS ONE FROM RDB$DATABASE");
  q2.Open();
  db.reset();  // detaches, frees the statement, forgets the bindings
  EXPECT_FALSE(q2.Active());
  EXPECT_FALSE(q2.Prepared());
  EXPECT_EQ(q2.Database(), nullptr);
  EXPECT_EQ(tr.DefaultDatabase(), nullptr);
  EXPECT_FALSE(tr.InTransaction());
  EXPECT_TRUE(q->Active());  // the first connection is untouched
}

}  // namespace
}  // namespace qv::db::test
