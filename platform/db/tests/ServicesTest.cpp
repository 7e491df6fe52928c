// Connection strings, backup and restore, and the forms that go through a
// real Firebird server (skipped unless QV_FB_SERVER names one).
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/db/IBServices.h"
#include "platform/db/tests/DbTestSupport.h"

namespace qv::db::test {
namespace {

TEST(ConnectionString, SplitsServerAndPath) {
  struct Case {
    std::string connection, server, path;
  };
  // A colon doesn't always end the server part: after a single drive letter it belongs to the
  // path, and inside the brackets of an IPv6 address it belongs to the host. So
  // "C:\\Datos\\EMPRESA.FDB" has no server, while "localhost:C:\\Datos\\EMPRESA.FDB" splits at its
  // first colon.
  const std::vector<Case> cases = {
      {"127.0.0.1/3050:C:\\Datos\\EMPRESA.FDB", "127.0.0.1/3050", "C:\\Datos\\EMPRESA.FDB"},
      {"localhost:C:\\Datos\\EMPRESA.FDB", "localhost", "C:\\Datos\\EMPRESA.FDB"},
      {"C:\\Datos\\EMPRESA.FDB", "", "C:\\Datos\\EMPRESA.FDB"},
      {"dbhost:/var/lib/erp/empresa.fdb", "dbhost", "/var/lib/erp/empresa.fdb"},
      {"10.0.0.5/3051:/srv/x.fdb", "10.0.0.5/3051", "/srv/x.fdb"},
      {"[::1]/3050:/srv/x.fdb", "[::1]/3050", "/srv/x.fdb"},
      {"/srv/x.fdb", "", "/srv/x.fdb"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connection);
    // Both outputs start with a wrong value, so a split that leaves one unwritten when a part is
    // empty fails the comparison.
    std::string server = "stale", path = "stale";
    SplitConnectionString(c.connection, server, path);
    EXPECT_EQ(server, c.server);
    EXPECT_EQ(path, c.path);
  }
}

class BackupTest : public DbTest {
 protected:
  // The base SetUp has to come first because Exec works on the database it prepares.
  void SetUp() override {
    DbTest::SetUp();
    Exec("CREATE TABLE T (ID INTEGER, NOTE VARCHAR(20)); INSERT INTO T VALUES (1, 'uno');"
         "INSERT INTO T VALUES (2, 'dos');");
  }
  // Opens the named file through a connection of its own, so the count comes from that file and
  // not from the fixture's database. The locals are destroyed in reverse order: query, then
  // transaction, then database.
  int CountIn(const std::string& path) {
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetUser("SYSDBA");
    db.Open();
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr);
    q.SQL().Add("SELECT COUNT(*) AS N FROM T");
    q.Open();
    return q.FieldByName("N").AsInteger();
  }
};

TEST_F(BackupTest, EmbeddedBackupAndRestoreRoundTrip) {
  // The empty server name selects the local, embedded way, which the test needs in order to run
  // without a Firebird server.
  const ServiceConnection local{"", "SYSDBA", ""};
  const std::string fbk = dir_.File("copy.fbk");
  std::vector<std::string> log;
  BackupDatabase(local, path_, fbk, &log);
  EXPECT_TRUE(std::filesystem::exists(fbk));
  EXPECT_FALSE(log.empty());

  const std::string restored = dir_.File("restored.fdb");
  // The last argument tells whether an existing target may be replaced. With false the first
  // restore works because the file is new, and the same call below raises.
  RestoreDatabase(local, fbk, restored, false);
  EXPECT_EQ(CountIn(restored), 2);
  EXPECT_THROW(RestoreDatabase(local, fbk, restored, false), EIBError);  // exists already
  // The third row is added after the first backup. A count of 3 at the end therefore shows both
  // that the second backup renewed copy.fbk and that the restore replaced the two-row database.
  Exec("INSERT INTO T VALUES (3, 'tres');");
  BackupDatabase(local, path_, fbk);
  RestoreDatabase(local, fbk, restored, true);
  EXPECT_EQ(CountIn(restored), 3);
}

TEST_F(BackupTest, BackupOfAMissingDatabaseRaises) {
  const ServiceConnection local{"", "SYSDBA", ""};
  EXPECT_THROW(BackupDatabase(local, dir_.File("absent.fdb"), dir_.File("x.fbk")), EIBError);
}

// A real server: QV_FB_SERVER ("127.0.0.1/3050"), QV_FB_USER, QV_FB_PASSWORD.
class ServerTest : public ::testing::Test {
 protected:
  // Prepares an empty database on the server for each test. GTEST_SKIP returns from SetUp and
  // keeps the test body from running, so the bodies can rely on the members being filled.
  void SetUp() override {
    const char* server = std::getenv("QV_FB_SERVER");
    // An empty variable counts as unset, as it does for the user below.
    if (!server || !*server) {
      GTEST_SKIP() << "QV_FB_SERVER is not set: no Firebird server to test against "
                      "(start one with scripts/firebird-server.sh start)";
    }
    server_ = server;
    const char* user = std::getenv("QV_FB_USER");
    const char* password = std::getenv("QV_FB_PASSWORD");
    user_ = user && *user ? user : "SYSDBA";
    password_ = password ? password : "";
    const size_t slash = server_.find('/');
    host_ = server_.substr(0, slash);
    port_ = slash == std::string::npos ? "3050" : server_.substr(slash + 1);
    UseOwnLockFolder();
    dir_.OpenToAll();  // the server's account writes the files
    path_ = dir_.File("server.fdb");
    // The path is chosen here but opened by the server, so both have to see the same file system.
    TIBDatabase::CreateDatabase(server_ + ":" + path_, user_, password_);
  }

  std::string server_, host_, port_, user_, password_, path_;
  TempDir dir_;
};

TEST_F(ServerTest, ConnectsThroughBothServerForms) {
  std::vector<std::string> forms = {host_ + "/" + port_ + ":" + path_};
  // A name without a port reaches the server only if it listens on Firebird's default, so the
  // second form is tried just in that case.
  if (port_ == "3050") forms.push_back(host_ + ":" + path_);  // the default port
  for (const std::string& name : forms) {
    SCOPED_TRACE(name);
    TIBDatabase db;
    db.SetDatabaseName(name);
    db.SetUser(user_);
    db.SetPassword(password_);
    db.Open();
    TIBTransaction tr(&db);
    tr.SetParams({"read_committed", "rec_version", "nowait"});
    TIBQuery q(&db, &tr);
    // The protocol of the current attachment shows how it was made: a network one reads TCPv4 or
    // TCPv6, while an embedded one has none. Comparing four characters accepts both IP versions
    // and still catches a silent fall back to embedded access.
    q.SQL().Add("SELECT MON$REMOTE_PROTOCOL AS PROTO FROM MON$ATTACHMENTS");
    q.SQL().Add("WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.Open();
    EXPECT_EQ(q.FieldByName("PROTO").AsString().substr(0, 4), "TCPv");
  }
  if (port_ != "3050") std::printf("(host-only form skipped: the server is not on port 3050)\n");
}

TEST_F(ServerTest, WrongPasswordIsRefused) {
  TIBDatabase db;
  db.SetDatabaseName(server_ + ":" + path_);
  db.SetUser(user_);
  db.SetPassword(password_ + "-wrong");
  // A try block instead of EXPECT_THROW, because the error code matters too: an unreachable server
  // would also raise, but with another code.
  try {
    db.Open();
    FAIL() << "attach with a wrong password succeeded";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.ErrorCode(), 335544472) << e.Message();  // login refused
  }
}

TEST_F(ServerTest, BackupAndRestoreOverTheServer) {
  {
    // The inner scope closes this connection before the backup starts. The script has no COMMIT of
    // its own, so finding the 7 after the restore also shows that ExecuteScript commits what is
    // left at its end.
    TIBDatabase db;
    db.SetDatabaseName(server_ + ":" + path_);
    db.SetUser(user_);
    db.SetPassword(password_);
    db.Open();
    TIBTransaction tr(&db);
    TIBScript(&db, &tr).ExecuteScript("CREATE TABLE T (ID INTEGER); INSERT INTO T VALUES (7);");
  }
  // The server goes into the connection and the path is passed bare, unlike the database names
  // here, which join both with a colon.
  const ServiceConnection conn{server_, user_, password_};
  const std::string fbk = dir_.File("server.fbk");
  std::vector<std::string> log;
  BackupDatabase(conn, path_, fbk, &log);
  EXPECT_FALSE(log.empty());
  const std::string restored = dir_.File("restored.fdb");
  RestoreDatabase(conn, fbk, restored, false);

  TIBDatabase db;
  db.SetDatabaseName(server_ + ":" + restored);
  db.SetUser(user_);
  db.SetPassword(password_);
  db.Open();
  TIBTransaction tr(&db);
  TIBQuery q(&db, &tr);
  q.SQL().Add("SELECT ID FROM T");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 7);
  // The service attaches with its own login, separate from the database's, so its refusal is
  // checked separately.
  const ServiceConnection wrong{server_, user_, password_ + "-wrong"};
  EXPECT_THROW(BackupDatabase(wrong, path_, fbk), EIBError);
}

// A connection that the server cuts, or that cannot be made, is told as
// one in Spanish, Firebird's own text and code after it; other errors keep
// Firebird's text as it is.
TEST_F(ServerTest, ALostConnectionIsToldInSpanish) {
  // Returns the connection as a unique_ptr so that the caller decides how long it lives. If Open
  // raises, the object is destroyed and the error passes on to the caller.
  auto open = [&](const std::string& name) {
    auto db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(name);
    db->SetUser(user_);
    db->SetPassword(password_);
    db->Open();
    return db;
  };
  const std::string prefix = "Sin conexión con la base de datos: ";
  auto victim = open(server_ + ":" + path_);
  std::string id;
  {
    TIBTransaction tr(victim.get());
    TIBQuery q(victim.get(), &tr);
    q.SQL().Add("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
    q.Open();
    id = q.FieldByName("ID").AsString();
    q.Close();
    // Ending the transaction before the cut leaves the victim idle, so the loss shows up in the
    // next piece of work, inside the try block below.
    tr.Commit();
  }
  {
    auto admin = open(server_ + ":" + path_);
    TIBTransaction tr(admin.get());
    TIBQuery q(admin.get(), &tr);
    // In Firebird, deleting a row of MON$ATTACHMENTS closes that attachment. The admin needs a
    // second connection, since the victim's has to be the one that is cut.
    q.SQL().Add("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
    q.ParamByName("ID").SetString(id);
    q.ExecSQL();
    tr.Commit();
  }
  try {
    TIBTransaction tr(victim.get());
    TIBQuery q(victim.get(), &tr);
    q.SQL().Add("SELECT 1 AS UNO FROM RDB$DATABASE");
    q.Open();
    FAIL() << "a cut connection still answers";
  } catch (const EIBError& e) {
    const std::string text = e.Message();
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the prefix.
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size()) << "Firebird's text follows";
    EXPECT_NE(e.ErrorCode(), 0);
  }
  try {
    (void)open(host_ + "/1:" + path_);  // nothing listens on port 1
    FAIL() << "attached through a port where nothing listens";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message().rfind(prefix, 0), 0u) << e.Message();
    EXPECT_EQ(e.ErrorCode(), 335544721) << e.Message();  // network request failed
  }
  try {
    // The victim's connection is gone, so the ordinary error needs a new one.
    auto db = open(server_ + ":" + path_);
    TIBTransaction tr(db.get());
    TIBQuery q(db.get(), &tr);
    q.SQL().Add("SELECT * FROM NO_SUCH_TABLE");
    q.Open();
    FAIL() << "an unknown table was read";
  } catch (const EIBError& e) {
    // Searched through the whole message: an error on a working connection must not be reported as
    // a lost one.
    EXPECT_EQ(e.Message().find(prefix), std::string::npos) << e.Message();
  }
}

}  // namespace
}  // namespace qv::db::test
