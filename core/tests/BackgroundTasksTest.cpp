// The background tasks against real servers on loopback: aiosmtpd for the
// notice e-mail (a child process, see platform/mail/testing)
// and cpp-httplib HTTPS servers with a throwaway certificate for the
// public-address lookup and the dynamic-DNS update.
#include "core/BackgroundTasks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/http/tests/TestCertificate.h"
#include "platform/mail/testing/SmtpTestServer.h"
#include "platform/runtime/UUE.h"


namespace qv::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// A file that cannot be opened gives an empty string, so a log that was never written reads as one
// without records. Binary mode keeps the "\r\n" line ends that the spool check compares.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Builds the expected Authorization value without help from the code under test. Three bytes make
// a 24-bit number that is cut into four 6-bit indexes: "Man" is 0x4D616E, whose top six bits are
// 19, 'T', and the whole gives "TWFu".
std::string Base64(const std::string& in) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                       (static_cast<unsigned char>(in[i + 1]) << 8) | static_cast<unsigned char>(in[i + 2]);
    out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], abc[v & 63]};
  }
  // The tail: one byte left fills two characters and takes "==" ("M" gives "TQ=="), two bytes fill
  // three and take "=" ("Ma" gives "TWE="). When the length is a multiple of three, i equals the
  // size and neither branch runs.
  if (i + 1 == in.size()) {
    const unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += {abc[v >> 18], abc[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], '='};
  }
  return out;
}

using SmtpServer = qv::testing::SmtpTestServer;

// An HTTPS server on a free loopback port that records each request and
// answers through the handler given.
class HttpsServer {
 public:
  struct Seen {
    std::string method, path, target;
    httplib::Headers headers;
    std::string Header(const std::string& name) const {
      auto it = headers.find(name);
      return it == headers.end() ? std::string("<none>") : it->second;
    }
  };
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  HttpsServer(const qv::testing::TestCertificate& certificate, Handler handler)
      : server_(certificate.CertFile().c_str(), certificate.KeyFile().c_str()), handler_(std::move(handler)) {
    // The request is recorded before the handler fills in the answer, so once a client has its
    // reply, Requests() already contains that request. The lambda keeps `this`, so the object must
    // stay at one address while the server runs.
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The lock ends before the handler is called, so a handler does not hold up Requests() or
        // other connections.
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({req.method, req.path, req.target, req.headers});
      }
      handler_(req, res);
    };
    server_.Get(".*", record);
    // Binding happens here and not in the thread, so port_ is set before listening starts and
    // before a test can ask for Url().
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The constructor returns after the server reports that it is running, so tests can connect at
    // once and the destructor's stop() meets a running server.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~HttpsServer() {
    // stop() makes listen_after_bind() return, and the join then waits for it. Both must come
    // before the members go away, since the serving thread uses handler_, mutex_ and seen_.
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path = "") const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<Seen> Requests() {
    // Returns a copy made under the lock, because server threads may append to seen_ while the
    // test looks at the result.
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  httplib::SSLServer server_;
  Handler handler_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

// A loopback port with nobody listening.
int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the kernel to pick a free one, and getsockname reads back which it was.
  // The socket never listens, so a connection to that port is refused quickly and does not run
  // into the timeout.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(s, reinterpret_cast<sockaddr*>(&addr), len);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

struct Record {
  int level;
  std::string message;
  bool operator==(const Record& other) const { return level == other.level && message == other.message; }
};

// Lets gtest print a record as text when a comparison of record lists fails.
std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "(" << r.level << ", \"" << r.message << "\")";
}

class BackgroundTasksTest : public ::testing::Test {
 protected:
  // The certificate is made once per suite. NoIpTest inherits these functions and the same static
  // pointer, so it gets its own certificate after the earlier suite has deleted and reset its one.
  static void SetUpTestSuite() { certificate_ = new qv::testing::TestCertificate(); }
  static void TearDownTestSuite() {
    delete certificate_;
    certificate_ = nullptr;
  }

  void SetUp() override {
    // AgregarAvisoCorreo is called without a log object, so the installed instance is what leads
    // its lines to this fixture's spool. The same instance is handed to BackgroundTasks, which
    // must read the spool that is being written.
    logs_ = std::make_shared<LogFiles>(Path("QXPV.log"), Path("user_QXPV.log"), Path("temp_ps_mail.eml"));
    LogFiles::Install(logs_);
  }
  // Runs before the fixture's members are destroyed, so the global no longer refers to logs in
  // this test's directory when that goes away.
  void TearDown() override { LogFiles::Install(nullptr); }

  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

  void WriteIni(const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // Load reads it.
    std::ofstream(Path("Quiventa.ini"), std::ios::binary) << text;
    settings_.Load(Path("Quiventa.ini"));
  }

  // `extra` follows the last key of the [Email avisos] section, so it must consist of whole
  // "Key=value\n" lines that belong to that section.
  std::string MailIni(int port, const std::string& extra = "") {
    return "[Email avisos]\nHabilitarEnvio=1\nDestinatarios=pedidos@tienda.test\n"
           "DirRemitente=avisos@quiventa.test\nSMTP=127.0.0.1\nSMTPPort=" +
           std::to_string(port) + "\n" + extra;
  }

  BackgroundTaskOptions Options() const {
    BackgroundTaskOptions options;
    // Makes the throwaway certificate acceptable to the clients under test. The addresses of the
    // lookup and update services are left for the single tests to set.
    options.caFile = certificate_->CertFile();
    options.timeout = 10s;
    options.userAgent = "Quiventa-Test/1.0";
    return options;
  }

  // The user log's records, level and message.
  std::vector<Record> UserRecords() const {
    // The log is read as fixed-size records, not by line ends. From each block the last two bytes
    // are dropped, the level is the digit at index 21 ('2' gives 2), and the message is what
    // follows the head up to its padding.
    const std::string text = ReadFile(Path("user_QXPV.log"));
    std::vector<Record> records;
    // A partial block at the end of the file is left out.
    for (size_t at = 0; at + kLogRecordSize <= text.size(); at += kLogRecordSize) {
      const std::string record = text.substr(at, kLogRecordSize - 2);
      const std::string head = ", Sistema, -, ";
      const size_t m = record.find(head);
      // Records without this head are skipped, so the counts the tests compare refer to records
      // with "Sistema" and "-" in those fields.
      if (m == std::string::npos) continue;
      std::string message = record.substr(m + head.size());
      // Strips the padding. For a message of blanks alone the search gives npos, and npos + 1 is
      // 0, so the whole text is erased.
      message.erase(message.find_last_not_of(' ') + 1);
      records.push_back({record[21] - '0', message});
    }
    return records;
  }

  std::string AllLogs() const { return ReadFile(Path("QXPV.log")) + ReadFile(Path("user_QXPV.log")); }

  // The body expected of a notice: the fixed heading, a line holding a single space, then each
  // spool line ended by "\n", although the spool itself ends its lines with "\r\n".
  static std::string Body(const std::vector<std::string>& lines) {
    std::string body = "Se han recibido los siguientes datos desde PrestaShop:\n \n";
    for (const auto& line : lines) body += line + "\n";
    return body;
  }

  static qv::testing::TestCertificate* certificate_;
  // Declared before the logs, settings and pool. Members are destroyed in reverse order, so the
  // pool's threads end first and the directory goes last.
  qv::testing::TempDir dir_{"qv-tasks-"};
  std::shared_ptr<LogFiles> logs_;
  SettingsHolder settings_;
  // Two workers, so one is free while a mail task is running. A second mail task that still waits
  // is then held back by BackgroundTasks and not by a full pool.
  qv::ThreadPool pool_{2};
};

qv::testing::TestCertificate* BackgroundTasksTest::certificate_ = nullptr;

TEST_F(BackgroundTasksTest, NoticeMailSendsTheSpoolAsOneMessageAndDeletesIt) {
  SmtpServer server({});
  WriteIni(MailIni(server.Port()));
  // Two lines in the spool must become one message. The "ñ", like the accents in subject and
  // sender name, shows that non-ASCII text survives the mail encoding and the server's decoding.
  AgregarAvisoCorreo("Pedido 7 importado");
  AgregarAvisoCorreo("Pedido 8 importado: cliente Muñoz");
  BackgroundTasks tasks(pool_, settings_, logs_, Options());

  tasks.EnviarCorreo();

  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["body"], Body({"Pedido 7 importado", "Pedido 8 importado: cliente Muñoz"}));
  EXPECT_EQ(messages[0]["subject"], "Nuevos datos procedentes del módulo de PrestaShop");
  EXPECT_EQ(messages[0]["from_name"], "Módulo PrestaShop");
  EXPECT_EQ(messages[0]["from_addr"], "avisos@quiventa.test");
  EXPECT_EQ(messages[0]["to_addrs"], json::array({"pedidos@tienda.test"}));
  EXPECT_EQ(messages[0]["to_names"], json::array({"pedidos@tienda.test"}));
  // New lines go to the first file, and a send works from the second. Both must be gone, or lines
  // already delivered would go out again with the next run.
  EXPECT_FALSE(fs::exists(logs_->SpoolPath()));
  EXPECT_FALSE(fs::exists(logs_->SendingSpoolPath()));
  EXPECT_EQ(UserRecords(), (std::vector<Record>{{2, "Enviando mail"}, {2, "Mensaje de aviso enviado"}}));
  EXPECT_EQ(tasks.ErrorEnvioCorreo(), 0);

  // Nothing left: the next run sends and logs nothing.
  tasks.EnviarCorreo();
  EXPECT_EQ(server.Messages().size(), 1u);
  EXPECT_EQ(UserRecords().size(), 2u);
}

TEST_F(BackgroundTasksTest, NoticeMailDoesNothingWhenOffOrWithoutSpool) {
  SmtpServer server({});
  struct Case {
    const char* name;
    bool enabled;
    bool spool;
  };
  for (const Case& c : {Case{"notices off", false, true}, Case{"no spool", true, false}}) {
    SCOPED_TRACE(c.name);
    // The first case leaves its spool behind on purpose. Without this removal the "no spool" case
    // would find lines to send.
    std::filesystem::remove(logs_->SpoolPath());
    if (c.enabled) {
      WriteIni(MailIni(server.Port()));
    } else {
      WriteIni("[Email avisos]\nHabilitarEnvio=0\nSMTP=127.0.0.1\nSMTPPort=" + std::to_string(server.Port()) + "\n");
    }
    if (c.spool) AgregarAvisoCorreo("Pedido 7 importado");
    BackgroundTasks tasks(pool_, settings_, logs_, Options());
    tasks.EnviarCorreo();
    EXPECT_TRUE(server.Messages().empty());
    // A run with nothing to do does not even log "Enviando mail".
    EXPECT_TRUE(UserRecords().empty());
    EXPECT_FALSE(fs::exists(logs_->SendingSpoolPath()));
    if (c.spool) {
      // The spool stays where it was and still takes lines.
      AgregarAvisoCorreo("Pedido 8 importado");
      EXPECT_EQ(ReadFile(logs_->SpoolPath()), "Pedido 7 importado\r\nPedido 8 importado\r\n");
    }
  }
}

TEST_F(BackgroundTasksTest, RefusedLoginOverStartTlsIsLoggedOnceAndKeepsTheSpool) {
  const std::string rightPassword = "S3cr3t-Avisos!";
  const std::string wrongPassword = "Wr0ng-Avisos?";
  SmtpServer server({"starttls", certificate_, "avisos", rightPassword, "", ""});
  // The ini file holds the password in its UUEncode form. Reading the port inside the lambda keeps
  // both versions of the file pointed at the same server, so they differ in the password alone.
  const auto ini = [&](const std::string& password) {
    return MailIni(server.Port(), "Usuario=avisos\nPassword=" + qv::UUEncode(password) +
                                      "\nTLS=1\nAutenticacion=1\n");
  };
  WriteIni(ini(wrongPassword));
  AgregarAvisoCorreo("Pedido 7 importado");
  BackgroundTasks tasks(pool_, settings_, logs_, Options());

  tasks.EnviarCorreo();
  auto records = UserRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (Record{2, "Enviando mail"}));
  EXPECT_EQ(records[1].level, 0);
  // rfind with position 0 is a test for a prefix. The text after it comes from the mail library
  // and the server, so the test asks only that there is some.
  EXPECT_EQ(records[1].message.rfind("Error enviando mensaje: ", 0), 0u) << records[1].message;
  EXPECT_GT(records[1].message.size(), std::string("Error enviando mensaje: ").size());
  EXPECT_EQ(tasks.ErrorEnvioCorreo(), 1);

  // A second refusal in a row logs nothing; the lines wait, joined by new ones.
  AgregarAvisoCorreo("Pedido 8 importado");
  tasks.EnviarCorreo();
  // Still two records: after a failure, the next run drops the opening "Enviando mail" as well as
  // the repeated error.
  EXPECT_EQ(UserRecords().size(), 2u);
  EXPECT_TRUE(server.Messages().empty());

  // The same BackgroundTasks object goes on. It has to pick up the reloaded settings by itself,
  // because the memory of the earlier failure lives in that object.
  WriteIni(ini(rightPassword));
  tasks.EnviarCorreo();
  records = UserRecords();
  // One record more, not two: this run began while the error was still noted, so its "Enviando
  // mail" was left out and just the success is logged.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2], (Record{2, "Mensaje de aviso enviado"}));
  auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  // Lines kept from the failed runs come out as one message, in the order in which they were
  // appended.
  EXPECT_EQ(messages[0]["body"], Body({"Pedido 7 importado", "Pedido 8 importado"}));
  EXPECT_EQ(messages[0]["tls"], true);
  EXPECT_EQ(messages[0]["login"], "avisos");
  EXPECT_EQ(tasks.ErrorEnvioCorreo(), 0);

  AgregarAvisoCorreo("Pedido 9 importado");
  tasks.EnviarCorreo();
  records = UserRecords();
  // The success cleared the error, so a run logs both its records again: 3 + 2 = 5.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[3], (Record{2, "Enviando mail"}));
  EXPECT_EQ(server.Messages().size(), 2u);

  const std::string logs = AllLogs();
  // The encoded form is searched for too, since it can be turned back into the password and must
  // not reach the logs either.
  for (const std::string& secret : {rightPassword, wrongPassword, qv::UUEncode(rightPassword)}) {
    EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
  }
}

TEST_F(BackgroundTasksTest, LinesAppendedDuringASendWaitAndSendsNeverOverlap) {
  const std::string hold = Path("hold");
  // While this file exists the server holds the message it is receiving, so it must be there
  // before the first send starts.
  std::ofstream(hold).put('x');
  SmtpServer server({"none", nullptr, "", "", hold, ""});
  WriteIni(MailIni(server.Port()));
  AgregarAvisoCorreo("Pedido 7 importado");
  BackgroundTasks tasks(pool_, settings_, logs_, Options());

  const TaskHandle first = tasks.IniciarTareaCorreo();
  ASSERT_TRUE(first.Valid());
  // Waits up to 500 × 20 ms = 10 s for the server's marker that a message has arrived. From then
  // on the first run is known to be in the middle of its send.
  for (int i = 0; i < 500 && !fs::exists(hold + ".receiving"); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(hold + ".receiving"));

  // While the server holds the message: one more run lines up, further
  // starts are dropped, and a new line goes to a fresh spool.
  const TaskHandle second = tasks.IniciarTareaCorreo();
  const TaskHandle third = tasks.IniciarTareaCorreo();
  EXPECT_TRUE(second.Valid());
  EXPECT_EQ(second.Status(), TaskStatus::Waiting);
  EXPECT_FALSE(third.Valid());
  AgregarAvisoCorreo("Pedido 8 importado");

  fs::remove(hold);
  ASSERT_TRUE(first.WaitFor(20s));
  ASSERT_TRUE(second.WaitFor(20s));
  EXPECT_EQ(first.Status(), TaskStatus::Completed);
  EXPECT_EQ(second.Status(), TaskStatus::Completed);

  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["body"], Body({"Pedido 7 importado"}));
  EXPECT_EQ(messages[1]["body"], Body({"Pedido 8 importado"}));
  EXPECT_FALSE(fs::exists(logs_->SpoolPath()));
  EXPECT_FALSE(fs::exists(logs_->SendingSpoolPath()));

  // Once both are done, a start runs again.
  EXPECT_TRUE(tasks.IniciarTareaCorreo().WaitFor(20s));
}

TEST_F(BackgroundTasksTest, AGmailRefusalNamesTheSignInPage) {
  const std::string signIn = "https://accounts.google.com/signin/continue?sarp=1&scc=1";
  // The last field is the reply with which the server refuses the login. It carries the sign-in
  // address in angle brackets, the form DireccionLoginGmail looks for.
  SmtpServer server({"none", nullptr, "avisos", "right", "", "534 5.7.14 <" + signIn + "> Please log in"});
  // libcurl takes every name below "localhost" for the loopback address.
  WriteIni("[Email avisos]\nHabilitarEnvio=1\nDestinatarios=pedidos@tienda.test\n"
           "DirRemitente=avisos@quiventa.test\nSMTP=smtp.gmail.localhost\nSMTPPort=" +
           std::to_string(server.Port()) + "\nUsuario=avisos\nPassword=" + qv::UUEncode("wrong") + "\n");
  struct Case {
    bool withBrowser;  // the administration program opens the page
    std::vector<Record> records;
  };
  const std::vector<Case> cases = {
      {false, {{0, "Debe loguearse con su cuenta de Gmail"}}},
      {true,
       {{0, "Debe loguearse con su cuenta de Gmail"},
        {0, "Accesa al apartado de 'Inicio de sesión y seguridad'"},
        {0, "y habilite la opción 'Permitir el acceso de aplicaciones menos seguras'"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.withBrowser);
    // A new LogFiles on the same paths starts the user log afresh, which the exact comparison of
    // the second case relies on.
    logs_ = std::make_shared<LogFiles>(Path("QXPV.log"), Path("user_QXPV.log"), Path("temp_ps_mail.eml"));
    LogFiles::Install(logs_);
    AgregarAvisoCorreo("Pedido 7 importado");
    std::vector<std::string> opened;
    BackgroundTaskOptions options = Options();
    // Without a callback there is no page to open, and the two lines that explain what to do on
    // that page are not logged either.
    if (c.withBrowser) options.openBrowser = [&](const std::string& url) { opened.push_back(url); };
    BackgroundTasks tasks(pool_, settings_, logs_, options);
    tasks.EnviarCorreo();
    auto records = UserRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0], (Record{2, "Enviando mail"}));
    // The opening record is common to both cases and already checked, so it is taken off before
    // the comparison.
    records.erase(records.begin());
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(opened, c.withBrowser ? std::vector<std::string>{signIn} : std::vector<std::string>{});
    // A refused message stays in the file of lines being sent, from where a later run can take it.
    EXPECT_TRUE(fs::exists(logs_->SendingSpoolPath()));
  }
}

// True while process `pid` waits for a file lock (a "->" line of /proc/locks).
bool WaitsForAFileLock(pid_t pid) {
  // Linux lists a blocked request as, for example, "1: -> POSIX ADVISORY WRITE 1234 ...". If the
  // file cannot be read the loop does not run and the answer is false.
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") == std::string::npos) continue;
    std::istringstream words(line);
    // Compares whole words, so that process 123 is not taken for 1234.
    for (std::string word; words >> word;)
      if (word == std::to_string(pid)) return true;
  }
  return false;
}

// The service's mail timer and the panel's test button send the one spool
// from two programs (here the other program is a child process with its own
// writer, settings and task). While this program's message is on its way,
// the other's run waits for it, then takes only the line appended
// meanwhile; a send of the other program that fails keeps that line for
// the next run. Every line goes out exactly once.
TEST_F(BackgroundTasksTest, TwoProgramsSendingTheOneSpoolSendEachLineOnce) {
  for (const bool otherFails : {false, true}) {
    SCOPED_TRACE(otherFails ? "the other program's send fails" : "both sends go out");
    // A name of its own for each round, so a marker file left by the first server cannot be
    // mistaken for one of the second.
    const std::string hold = Path(otherFails ? "hold-b" : "hold-a");
    std::ofstream(hold).put('x');
    SmtpServer server({"none", nullptr, "", "", hold, ""});
    WriteIni(MailIni(server.Port()));
    const std::string otherIni = Path("Otro.ini");
    // With a port where nobody listens the other program cannot connect, so its send fails after
    // it has had its turn at the spool.
    std::ofstream(otherIni, std::ios::binary) << MailIni(otherFails ? ClosedPort() : server.Port());
    AgregarAvisoCorreo("Pedido 1 importado");
    BackgroundTasks tasks(pool_, settings_, logs_, Options());
    const TaskHandle first = tasks.IniciarTareaCorreo();
    for (int i = 0; i < 500 && !fs::exists(hold + ".receiving"); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(hold + ".receiving"));
    // The marker of the first message is removed so that its return can only mean a second message
    // has reached the server.
    fs::remove(hold + ".receiving");
    AgregarAvisoCorreo("Pedido 2 importado");

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // After fork the child has just the calling thread; the workers of pool_ do not exist in it.
      // It therefore builds its own pool, settings and logs, sharing the spool path with the
      // parent but writing a separate user log.
      SettingsHolder otherSettings;
      otherSettings.Load(otherIni);
      auto files = std::make_shared<LogFiles>(Path("QXPV.log"), Path("user_panel.log"), Path("temp_ps_mail.eml"));
      qv::ThreadPool pool{1};
      BackgroundTasks panel(pool, otherSettings, files, Options());
      // Called directly, so the send is over when the child leaves. The child then ends with
      // _exit, which skips destructors and exit handlers: the fixture, the server object and gtest
      // belong to the parent.
      panel.EnviarCorreo();
      ::_exit(0);
    }
    // The other program's run has ended, has its message at the server,
    // or waits for this one's send.
    int status = 0;
    // Remembers that the child has been collected already, because a second waitpid for it would
    // fail.
    bool ended = false;
    for (int i = 0; i < 1000; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      // Stops as soon as the child is seen at the server or blocked on the lock; otherwise the
      // loop gives up after 1000 × 10 ms = 10 s. The hold must last until then, or the two runs
      // might not meet.
      if (fs::exists(hold + ".receiving") || WaitsForAFileLock(pid)) break;
      std::this_thread::sleep_for(10ms);
    }
    fs::remove(hold);
    ASSERT_TRUE(first.WaitFor(20s));
    if (!ended) {
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    ASSERT_TRUE(WIFEXITED(status));
    tasks.EnviarCorreo();  // what is left, if anything

    // Counts deliveries over all messages: a line sent twice would show 2, and a lost one would be
    // missing. How the lines are spread over messages is left open, and the heading is skipped
    // because it does not start with "Pedido ".
    std::map<std::string, int> sent;
    for (const auto& m : server.Messages()) {
      std::istringstream lines(m["body"].get<std::string>());
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("Pedido ", 0) == 0) ++sent[line];
    }
    EXPECT_EQ(sent, (std::map<std::string, int>{{"Pedido 1 importado", 1}, {"Pedido 2 importado", 1}}));
    EXPECT_FALSE(fs::exists(logs_->SpoolPath()));
    EXPECT_FALSE(fs::exists(logs_->SendingSpoolPath()));
  }
}

TEST(GmailSignIn, TheAddressIsTakenOnlyFromAGmailRefusal) {
  const std::string refusal =
      "Login denied (535): 5.7.14 <https://accounts.google.com/signin/continue?sarp=1&scc=1> please "
      "log in via your web browser";
  // An address is expected when the host is Gmail's and the text has a closed <...> holding an
  // https address under accounts.google.com/signin/. Another host, another site, a blank or a
  // quote inside, or a missing ">" gives nullopt. The strictness matters because the result is
  // what gets handed to openBrowser.
  struct Case {
    const char* host;
    std::string message;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"smtp.gmail.com", refusal, "https://accounts.google.com/signin/continue?sarp=1&scc=1"},
      {"smtp.gmail.com", "534 <https://accounts.google.com/signin/x>", "https://accounts.google.com/signin/x"},
      {"smtp.example.com", refusal, std::nullopt},
      {"smtp.gmail.com", "535 Authentication failed", std::nullopt},
      {"smtp.gmail.com", "535 <https://evil.test/signin/x> please", std::nullopt},
      {"smtp.gmail.com", "535 <https://accounts.google.com/signin/a b> please", std::nullopt},
      {"smtp.gmail.com", "535 <https://accounts.google.com/signin/a\"&calc> please", std::nullopt},
      {"smtp.gmail.com", "535 <https://accounts.google.com/signin/never-closed", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DireccionLoginGmail(c.host, c.message), c.expected) << c.host << " " << c.message;
  }
}

TEST(PublicAddressText, OnlyLiteralAddressesPass) {
  for (const char* ok : {"203.0.113.7", "2001:db8::5", "::1"}) EXPECT_TRUE(EsDireccionIp(ok)) << ok;
  for (const char* bad : {"", " 203.0.113.7", "203.0.113.7 ", "203.0.113", "203.0.113.7&myip=1.1.1.1",
                          "host.example", "2001:db8::5/64", "1.2.3.4\r\nX: y"}) {
    EXPECT_FALSE(EsDireccionIp(bad)) << bad;
  }
}

TEST_F(BackgroundTasksTest, PublicAddressLookup) {
  // One path for each kind of answer. "/v6" has a second element that is no address: the first is
  // taken and the rest ignored.
  HttpsServer server(*certificate_, [](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/v4") res.set_content(R"({"result":["203.0.113.7"]})", "application/json");
    if (req.path == "/v6") res.set_content(R"({"result":["2001:db8::5","x"]})", "application/json");
    if (req.path == "/none") res.status = 204;
    if (req.path == "/notip") res.set_content(R"({"result":["1.2.3.4&myip=9.9.9.9"]})", "application/json");
    if (req.path == "/shape") res.set_content(R"({"ip":"203.0.113.7"})", "application/json");
    if (req.path == "/error") res.status = 500;
  });
  struct Case {
    std::string url;
    bool trusted;
    std::string expected;  // IpExterna afterwards
    int callbacks;
  };
  // An address that no reply contains, so it is visible whether a lookup replaced, cleared or kept
  // it. Status 204 clears it; an error, an unexpected shape or a text that is no address keeps it.
  // The callback runs only when an address was found.
  const std::string before = "198.51.100.1";
  const std::vector<Case> cases = {
      {server.Url("/v4"), true, "203.0.113.7", 1},
      {server.Url("/v6"), true, "2001:db8::5", 1},
      {server.Url("/none"), true, "", 0},
      {server.Url("/notip"), true, before, 0},
      {server.Url("/shape"), true, before, 0},
      {server.Url("/error"), true, before, 0},
      {server.Url("/v4"), false, before, 0},  // the certificate is checked
      {"https://127.0.0.1:" + std::to_string(ClosedPort()) + "/v4", true, before, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    BackgroundTaskOptions options = Options();
    options.publicAddressUrl = c.url;
    // Without the CA file the test certificate is unknown to the client, so the same "/v4" that
    // worked above must now fail.
    if (!c.trusted) options.caFile.clear();
    BackgroundTasks tasks(pool_, settings_, logs_, options);
    tasks.SetIpExterna(before);
    int callbacks = 0;
    tasks.ConsultarIpExterna([&] { ++callbacks; });
    EXPECT_EQ(tasks.IpExterna(), c.expected);
    EXPECT_EQ(callbacks, c.callbacks);
  }
  for (const auto& seen : server.Requests()) EXPECT_EQ(seen.method, "GET");
  // Failed lookups are silent in the user log, unlike failed updates.
  EXPECT_TRUE(UserRecords().empty());
}

class NoIpTest : public BackgroundTasksTest {
 protected:
  static constexpr const char* kUser = "cuenta@correo.test";
  // Blank, colon and ampersand are there to be awkward. Basic authentication splits at the first
  // colon, so one in the password is allowed, and an "&" would break a query string if the
  // password were put there.
  static constexpr const char* kPassword = "n0-ip Pass:&";

  void SetUp() override {
    // The base part comes first, since it installs the logs for this test.
    BackgroundTasksTest::SetUp();
    WriteIni(std::string("[No-Ip]\nHost=casa.ddns.net\nUsuario=") + kUser + "\nPassword=" +
             qv::UUEncode(kPassword) + "\n");
  }

  void CheckUpdateRequest(const HttpsServer::Seen& seen, const std::string& ip) {
    EXPECT_EQ(seen.method, "GET");
    // target is the raw request line with its query, unlike path, so this also shows that there
    // are no further parameters.
    EXPECT_EQ(seen.target, "/nic/update?hostname=casa.ddns.net&myip=" + ip);
    EXPECT_EQ(seen.Header("Authorization"), "Basic " + Base64(std::string(kUser) + ":" + kPassword));
    EXPECT_EQ(seen.Header("Accept"), "text/html, */*");
    EXPECT_EQ(seen.Header("User-Agent"), "Quiventa-Test/1.0");
    EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.target.find("cuenta"), std::string::npos);
    EXPECT_EQ(seen.target.find("n0-ip"), std::string::npos);
  }
};

TEST_F(NoIpTest, UpdateSendsCredentialsOnlyInTheHeaderAndLogsTheOutcome) {
  // sentAfter: the address kept as sent ("" when the service did not take
  // it); resends: the requests of a second update without an address change.
  struct Case {
    int status;
    std::string reply;
    std::string ipAfter;
    std::string sentAfter;
    size_t resends;
    std::vector<Record> records;
  };
  const std::vector<Case> cases = {
      {200, "good 203.0.113.9", "203.0.113.9", "203.0.113.9", 0,
       {{2, "Servidor No-ip actualizado: La IP ha cambiado a 203.0.113.9"}}},
      {200, "nochg 203.0.113.7\r\n", "203.0.113.7", "203.0.113.7", 0, {}},
      // A refused login waits before it is tried again.
      {200, "badauth", "203.0.113.7", "", 0, {{1, "Servidor No-ip no actualizado.  Error badauth"}}},
      // So do the other final replies: sent again every ten minutes they
      // may get the account blocked.
      {200, "nohost", "203.0.113.7", "", 0, {{1, "Servidor No-ip no actualizado.  Error nohost"}}},
      {200, "abuse", "203.0.113.7", "", 0, {{1, "Servidor No-ip no actualizado.  Error abuse"}}},
      {200, "!donator", "203.0.113.7", "", 0, {{1, "Servidor No-ip no actualizado.  Error !donator"}}},
      {200, "badagent", "203.0.113.7", "", 0, {{1, "Servidor No-ip no actualizado.  Error badagent"}}},
      {200, "911", "203.0.113.7", "", 0, {{1, "Servidor No-ip no actualizado.  Error 911"}}},
      // A passing failure is tried again at the next update.
      {500, "911", "203.0.113.7", "", 1, {{1, "No se ha podido actualizar la IP. Error: 911"}}},
      // Only a literal IP address is taken from a "good" or "nochg" reply.
      {200, "good <script>", "203.0.113.7", "", 1, {{1, "Servidor No-ip no actualizado.  Error good <script>"}}},
      {200, "nochg evil.example.com", "203.0.113.7", "", 1,
       {{1, "Servidor No-ip no actualizado.  Error nochg evil.example.com"}}},
      {200, "good 2001:db8::5", "2001:db8::5", "2001:db8::5", 0,
       {{2, "Servidor No-ip actualizado: La IP ha cambiado a 2001:db8::5"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    logs_ = std::make_shared<LogFiles>(Path("QXPV.log"), Path("user_QXPV.log"), Path("temp_ps_mail.eml"));
    LogFiles::Install(logs_);
    // A new server for each case, so the request counts below start from zero.
    HttpsServer server(*certificate_, [&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.reply, "text/plain");
    });
    BackgroundTaskOptions options = Options();
    options.noIpBaseUrl = server.Url();
    BackgroundTasks tasks(pool_, settings_, logs_, options);
    tasks.SetIpExterna("203.0.113.7");

    tasks.ActualizarNoIp();
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    CheckUpdateRequest(requests[0], "203.0.113.7");
    EXPECT_EQ(tasks.IpExterna(), c.ipAfter);
    EXPECT_EQ(tasks.UltimaIpExterna(), c.sentAfter);
    EXPECT_EQ(UserRecords(), c.records);

    // Without a change of address an address the service took is not sent
    // again; one it did not take is.
    tasks.ActualizarNoIp();
    requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u + c.resends);
    if (c.resends) CheckUpdateRequest(requests[1], "203.0.113.7");
    // A held update logs nothing more, while a resent one fails in the same way and repeats its
    // records.
    std::vector<Record> twice = c.records;
    if (c.resends) twice.insert(twice.end(), c.records.begin(), c.records.end());
    EXPECT_EQ(UserRecords(), twice);
    EXPECT_EQ(AllLogs().find(kPassword), std::string::npos);
  }
}

TEST_F(NoIpTest, AnUnreachableServiceIsLoggedAsAWarning) {
  BackgroundTaskOptions options = Options();
  options.noIpBaseUrl = "https://127.0.0.1:" + std::to_string(ClosedPort());
  BackgroundTasks tasks(pool_, settings_, logs_, options);
  tasks.SetIpExterna("203.0.113.7");
  tasks.ActualizarNoIp();
  const auto records = UserRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, 1);
  // Only the prefix is compared, because the rest is the connection error's own wording.
  EXPECT_EQ(records[0].message.rfind("Error actualizando ip: ", 0), 0u) << records[0].message;
  // Not sent: the next update tries again.
  EXPECT_EQ(tasks.UltimaIpExterna(), "");
  tasks.ActualizarNoIp();
  // Each failed attempt logs its warning again; there is no muting of repeats as there is for the
  // notice mail.
  EXPECT_EQ(UserRecords().size(), 2u);
  EXPECT_EQ(AllLogs().find(kPassword), std::string::npos);
}

// A refused login waits, doubling, before the same account is tried again;
// a changed password is tried at once; a success ends the waiting.
TEST_F(NoIpTest, ARefusedLoginBacksOffUntilTheAccountChanges) {
  // Atomic because the server's threads read it while the test thread changes it.
  std::atomic<bool> accept{false};
  HttpsServer server(*certificate_, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(accept ? "good 203.0.113.7" : "badauth", "text/plain");
  });
  auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  BackgroundTaskOptions options = Options();
  options.noIpBaseUrl = server.Url();
  options.noIpBackoff = std::chrono::minutes(30);
  options.noIpMaxBackoff = std::chrono::minutes(90);
  // The waiting is measured with this clock, so the test moves through hours without sleeping.
  options.now = [now] { return *now; };
  BackgroundTasks tasks(pool_, settings_, logs_, options);
  tasks.SetIpExterna("203.0.113.7");
  // Moves the clock, runs one update and returns the total of requests so far. An unchanged total
  // means the update was held back.
  auto tick = [&](std::chrono::minutes later) {
    *now += later;
    tasks.ActualizarNoIp();
    return server.Requests().size();
  };
  EXPECT_EQ(tick(0min), 1u);
  // Every ten minutes (the service's timer): held for 30, then 60, then 90
  // (the ceiling), then 90 again.
  EXPECT_EQ(tick(10min), 1u);
  EXPECT_EQ(tick(10min), 1u);
  // A tick that falls exactly on the end of the wait is sent. Counting minutes from the start,
  // requests go out at 0, 30, 90, 180 and 270; doubling 60 would give 120, which the ceiling cuts
  // to 90.
  EXPECT_EQ(tick(10min), 2u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(10min), 2u) << i;
  EXPECT_EQ(tick(10min), 3u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tick(10min), 3u) << i;
  EXPECT_EQ(tick(10min), 4u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tick(10min), 4u) << i;
  EXPECT_EQ(tick(10min), 5u);
  // The user mends the password: the next update goes out at once.
  WriteIni(std::string("[No-Ip]\nHost=casa.ddns.net\nUsuario=") + kUser + "\nPassword=" + qv::UUEncode("otra") + "\n");
  accept = true;
  // One minute after the last refusal, far inside the 90 minute wait, so it is the changed
  // password that lets this request through.
  EXPECT_EQ(tick(1min), 6u);
  EXPECT_EQ(tasks.UltimaIpExterna(), "203.0.113.7");
  // No request here for a different reason: the service has taken the address and it has not
  // changed.
  EXPECT_EQ(tick(10min), 6u);
  const auto records = UserRecords();
  // Five refusals and one success. The updates that were held back left no record.
  ASSERT_EQ(records.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(records[i], (Record{1, "Servidor No-ip no actualizado.  Error badauth"}));
  EXPECT_EQ(records[5], (Record{2, "Servidor No-ip actualizado: La IP ha cambiado a 203.0.113.7"}));
}

TEST_F(NoIpTest, TheLookupTaskRunsTheUpdateOnlyForKindTwo) {
  HttpsServer server(*certificate_, [](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/ip") res.set_content(R"({"result":["203.0.113.7"]})", "application/json");
    if (req.path == "/nic/update") res.set_content("good 203.0.113.7", "text/plain");
  });
  BackgroundTaskOptions options = Options();
  options.publicAddressUrl = server.Url("/ip");
  options.noIpBaseUrl = server.Url();
  BackgroundTasks tasks(pool_, settings_, logs_, options);

  for (int kind : {1, 0}) {
    const TaskHandle handle = tasks.IniciarTareaIPExterna(kind);
    ASSERT_TRUE(handle.WaitFor(20s));
    EXPECT_EQ(tasks.IpExterna(), "203.0.113.7");
    // Still empty, which shows that kinds 1 and 0 stored the address without sending it to the
    // update service.
    EXPECT_EQ(tasks.UltimaIpExterna(), "");
  }
  ASSERT_TRUE(tasks.IniciarTareaIPExterna(2).WaitFor(20s));
  const auto requests = server.Requests();
  // Three lookups, one for each kind, and a single update. The update comes last and carries the
  // address that the lookup before it has just found.
  ASSERT_EQ(requests.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(requests[i].path, "/ip");
  CheckUpdateRequest(requests[3], "203.0.113.7");
  EXPECT_EQ(tasks.UltimaIpExterna(), "203.0.113.7");
  EXPECT_EQ(UserRecords(),
            (std::vector<Record>{{2, "Servidor No-ip actualizado: La IP ha cambiado a 203.0.113.7"}}));
}

}  // namespace
}  // namespace qv::core
