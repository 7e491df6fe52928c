#include "service/tests/ServiceTestSupport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/QuiventaVersion.h"
#include "platform/db/IBX.h"
#include "platform/runtime/IniFile.h"
#include "service/ServiceVersions.h"
#include "service/schema/LinkSchema.h"
#include "standins/erp/ErpStandin.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace fs = std::filesystem;

namespace qv::service::testing {

// Null until the first suite has set up, then the same folder for the later suites. The string is
// not deleted, so RemoveRoot can still read it at exit.
std::string* ServiceEnv::root_ = nullptr;
std::string* ServiceEnvRoot() { return ServiceEnv::root_; }

// A child already reaped by Wait has pid_ 0 and is left alone. SIGKILL cannot be caught, so the
// blocking waitpid does not hang on a stubborn program.
ProgramaServicio::~ProgramaServicio() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string ProgramaServicio::Program() {
  const std::string p = erpDir_ + "/QuiventaServerSvc";
#ifdef QV_SERVICE_PROGRAM
  // The ERP folder is shared by the tests of the process, and copy_file fails on an existing
  // target, so only the first call copies.
  if (!fs::exists(p)) fs::copy_file(QV_SERVICE_PROGRAM, p);
#endif
  return p;
}

bool ProgramaServicio::Start(std::vector<std::string> args, const std::string& salida) {
  // Done before the fork, so the copy is made in the parent; the path serves both as argv[0] and
  // as the file to execute.
  args.insert(args.begin(), Program());
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    if (!salida.empty()) {
      // dup2 clears the close-on-exec flag on descriptors 1 and 2, so they survive execv while the
      // original fd closes. A failure here shows up in Wait as exit code 126, a failed execv as
      // 127.
      const int fd = ::open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Tells only that the fork worked; whether the program could be executed is known from Wait.
  return true;
}

int ProgramaServicio::Wait(int timeoutMs) {
  int status = 0;
  // With WNOHANG waitpid gives 0 while the child runs, so the condition holds only once it has
  // been reaped and status filled. After a timeout pid_ is kept, and Wait can be called again.
  const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs);
  if (!ended) return -1;
  // The system may reuse a reaped pid, so forgetting it keeps Signal and the destructor from
  // hitting another process.
  pid_ = 0;
  // An exit with 75 gives 75; an end by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ProgramaServicio::Signal(int sig) {
  // kill with pid 0 would signal the whole process group, the test included.
  if (pid_ > 0) ::kill(pid_, sig);
}

std::string ReadFile(const std::string& path) {
  // A file that does not exist reads as an empty string, so a log can be polled before it is
  // created.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then reads back what it chose.
  a.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The condition is tried before the clock is looked at, so one that already holds succeeds even
// with a timeout of 0.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

FirebirdServer TestServer() {
  FirebirdServer s;
  const char* server = std::getenv("QV_FB_SERVER");
  if (!server || !*server) return s;
  const std::string text = server;
  const size_t slash = text.find('/');
  // "localhost/3051" gives host "localhost" and port "3051"; without a slash substr takes the
  // whole text and the port is 3050.
  s.host = text.substr(0, slash);
  s.port = slash == std::string::npos ? "3050" : text.substr(slash + 1);
  const char* user = std::getenv("QV_FB_USER");
  const char* password = std::getenv("QV_FB_PASSWORD");
  s.user = user && *user ? user : "SYSDBA";
  s.password = password ? password : "";
  return s;
}

namespace {
struct RemoveRoot {
  ~RemoveRoot() {
    if (ServiceEnvRoot()) fs::remove_all(*ServiceEnvRoot());
  }
};
}  // namespace

// One root for the whole test program: the folder object reads the common
// data folder once per process.
void ServiceEnv::SetUpTestSuite() {
  // GoogleTest calls this for each suite built on the fixture; only the first one makes the root.
  if (root_) return;
  qv::testing::UseEmbeddedEngine();
  char tmpl[] = "/tmp/qv_service_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = new std::string(tmpl);
  fs::permissions(*root_, fs::perms::all);  // the database server's account reaches the files
  setenv("QV_COMMON_APPDATA", (*root_ + "/common").c_str(), 1);
  setenv("QV_USER_APPDATA", (*root_ + "/user").c_str(), 1);
  setenv("QV_SERVICE_ROOT", (*root_ + "/run").c_str(), 1);
  setenv("QV_SERVICE_ACCOUNT", "", 1);
  qv::erp_standin::CreateOptions options;
  options.dir = *root_ + "/erp";
  options.demo = true;
  options.credentials.user = qv::testing::TestUser();
  const auto made = qv::erp_standin::CreateErp(options);
  // Built once the root exists and destroyed at process exit, so the folder outlives every suite
  // that uses it.
  static RemoveRoot remover;
  fs::permissions(options.dir, fs::perms::all);
  for (const std::string& f : {made.companyDatabase, made.systemDatabase})
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
}

void ServiceEnv::TearDownTestSuite() {}


void ServiceEnv::SetUp() {
  qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Service);
  static int counter = 0;
  // The counter is shared by all suites of the process, so folders t1, t2 and so on do not
  // collide.
  dir_ = *root_ + "/t" + std::to_string(++counter);
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::all);
  erpDir_ = *root_ + "/erp";
  dataDir_ = *root_ + "/common/Orvalde sistemas/Ordalis ERP";
  // This path is the same for each test; emptying it drops the settings and logs of the one
  // before.
  fs::remove_all(*root_ + "/common");
  fs::create_directories(dataDir_);
  company_ = dir_ + "/ORDALIS.FDB";
  companyConnection_.clear();
  fs::copy_file(erpDir_ + "/ORDALIS.FDB", company_);
  fs::permissions(company_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  // The ERP's ini names the system database in the stand-in folder.
  fs::copy_file(erpDir_ + "/TRVS.ini", dataDir_ + "/TRVS.ini");
}

void ServiceEnv::TearDown() { qv::core::LogFiles::Install(nullptr); }

void ServiceEnv::WriteSettings(const std::vector<std::tuple<std::string, std::string, std::string>>& values,
                               bool embedded) {
  qv::IniFile ini(dataDir_ + "/Quiventa.ini");
  ini.WriteBool("Base de datos", "Embebido", embedded);
  ini.WriteString("PrestaShop", "BD Ordalis ERP", company_);
  // Written last so that they win: a test passing an empty "BD Ordalis ERP" replaces the path set
  // above.
  for (const auto& [s, k, v] : values) ini.WriteString(s, k, v);
}

bool ServiceEnv::WriteServerSettings(const std::vector<std::tuple<std::string, std::string, std::string>>& values) {
  const FirebirdServer server = TestServer();
  if (!server.available()) return false;
  std::vector<std::tuple<std::string, std::string, std::string>> all = {
      {"PrestaShop", "IpEmpresa", server.host},      {"PrestaShop", "PuertoEmpresa", server.port},
      {"PrestaShop", "IpServidor", server.host},     {"PrestaShop", "PuertoServidor", server.port},
      {"Base de datos", "Usuario", server.user},     {"Base de datos", "Clave", server.password}};
  // The caller's values follow the server's, so a test can redirect a single one, such as
  // "PuertoServidor".
  all.insert(all.end(), values.begin(), values.end());
  WriteSettings(all, false);
  // Firebird's "host/port:path" form. Once it is set, ExecCompany and One leave the embedded
  // engine.
  companyConnection_ = server.host + "/" + server.port + ":" + company_;
  serverUser_ = server.user;
  serverPassword_ = server.password;
  return true;
}

std::vector<ScriptEsquema> ScriptsHasta(const std::vector<ScriptEsquema>& todos, const qv::core::TVersion& version) {
  std::vector<ScriptEsquema> hasta;
  for (const auto& s : todos)
    if (!VersionMenor(version, s.version)) hasta.push_back(s);
  return hasta;
}

OpcionesArranque ServiceEnv::Arranque() {
  OpcionesArranque o;
  o.datos.programFolder = erpDir_;
  o.migracion.panelEnEjecucion = [] { return false; };
  return o;
}

namespace {

// Runs `trabajo` on a query of its own over the company database (through
// the server when a connection is given, else through the embedded
// engine), in a transaction committed after it.
void EnEmpresa(const std::string& company, const std::string& connection, const std::string& user,
               const std::string& password, const std::function<void(qv::db::TIBQuery&)>& trabajo) {
  // The connection lasts for one call. If `trabajo` throws, the commit is skipped and the locals
  // go in reverse order: query, transaction, database.
  qv::db::TIBDatabase db;
  db.SetDatabaseName(connection.empty() ? company : connection);
  db.SetUser(connection.empty() ? qv::testing::TestUser() : user);
  if (!connection.empty()) db.SetPassword(password);
  db.Open();
  qv::db::TIBTransaction tr(&db);
  tr.StartTransaction();
  qv::db::TIBQuery q(&db, &tr);
  trabajo(q);
  tr.Commit();
  db.Close();
}

}  // namespace

void ServiceEnv::ExecCompany(const std::string& sql) {
  EnEmpresa(company_, companyConnection_, serverUser_, serverPassword_, [&](qv::db::TIBQuery& q) {
    q.SQL().Add(sql);
    q.ExecSQL();
  });
}

void ServiceEnv::InstallLinkTables() {
  qv::db::TIBDatabase db;
  db.SetDatabaseName(company_);
  db.SetUser(qv::testing::TestUser());
  db.Open();
  qv::db::TIBTransaction tr(&db);
  tr.StartTransaction();
  qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), db, tr);
  for (const auto& s : qv::schema::SchemaScripts()) qv::schema::RunSchemaScript(s, db, tr);
  // The scripts are handed the transaction and may have ended it, so it is committed only while
  // open.
  if (tr.InTransaction()) tr.Commit();
  db.Close();
}

std::string ServiceEnv::One(const std::string& sql) {
  std::string v;
  EnEmpresa(company_, companyConnection_, serverUser_, serverPassword_, [&](qv::db::TIBQuery& q) {
    q.SQL().Add(sql);
    q.Open();
    // The marker lets a test tell a query without rows from an empty value.
    v = q.Eof() ? "<none>" : q.Fields(0).AsString();
    q.Close();
  });
  return v;
}

std::string ServiceEnv::MainLog() const { return ReadFile(dataDir_ + "/Log/QXPV.log"); }
std::string ServiceEnv::UserLog() const { return ReadFile(dataDir_ + "/Log/user_QXPV.log"); }

}  // namespace qv::service::testing
