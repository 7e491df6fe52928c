// The SMTP client against a real SMTP server on loopback: aiosmtpd, started
// by the fixture as a child process (testing/smtp_test_server.py).

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/http/tests/TestCertificate.h"
#include "platform/mail/SmtpClient.h"
#include "platform/mail/testing/SmtpTestServer.h"


namespace qv::mail {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using SmtpServer = qv::testing::SmtpTestServer;

// One certificate is made for the whole suite and shared by the tests, while each test starts a
// server of its own and so begins with an empty message folder.
class SmtpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certificate_ = new qv::testing::TestCertificate(); }
  static void TearDownTestSuite() {
    delete certificate_;
    certificate_ = nullptr;
  }

  // The options carry a bare pointer to the shared certificate, which stays valid until the suite
  // is torn down.
  static SmtpServer::Options Tls(const std::string& mode) {
    SmtpServer::Options options;
    options.tls = mode;
    options.certificate = certificate_;
    return options;
  }

  // The connect limit makes a server that never greets fail the test after 10 seconds. No
  // authority file is set, so a test that expects TLS to succeed must add the certificate's own.
  static SmtpClient ClientFor(const SmtpServer& server, SmtpSecurity security) {
    SmtpClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(server.Port());
    client.SetSecurity(security);
    client.SetConnectTimeout(10s);
    return client;
  }

  // The default notice has text beyond ASCII in its subject and sender name, and a body line
  // holding a single blank, so even tests about other matters send encoded headers.
  static MailMessage Notice(std::string subject = "Nuevos datos procedentes del módulo de PrestaShop") {
    MailMessage message;
    message.from = {"avisos@quiventa.test", "Módulo PrestaShop"};
    message.to = {{"pedidos@tienda.test", "pedidos@tienda.test"}};
    message.subject = std::move(subject);
    message.body = "Se han recibido los siguientes datos desde PrestaShop:\r\n \r\nPedido 7\r\n";
    return message;
  }

  static qv::testing::TestCertificate* certificate_;
};

qv::testing::TestCertificate* SmtpClientTest::certificate_ = nullptr;

// Sends three messages through one client and checks each one twice: as the receiving parser
// decodes it, and as raw bytes on the wire. Reusing the client also shows that nothing of one
// message leaks into the next.
TEST_F(SmtpClientTest, DeliversWellFormedUtf8Messages) {
  SmtpServer server({});
  struct Case {
    const char* name;
    MailMessage message;
    std::string expectedBody;      // as the receiving parser decodes it
    std::string rawEncoding;       // Content-Transfer-Encoding on the wire
  };
  // 1200 characters exceed the 998 that a mail line may hold, so this pure ASCII body still needs
  // quoted-printable, whose soft breaks vanish on decoding.
  const std::string longLine(1200, 'x');
  std::vector<Case> cases;
  {
    MailMessage m;
    m.from = {"avisos@quiventa.test", ""};
    m.to = {{"a@tienda.test", ""}};
    m.subject = "Prueba";
    // SMTP ends a message with a line holding a lone dot, so leading dots are doubled in transit
    // and undone by the receiver. One and two leading dots must both arrive as written.
    m.body = "Una linea\n.empieza con punto\n..y otra\n";
    cases.push_back({"ascii", m, "Una linea\n.empieza con punto\n..y otra\n", "7bit"});
  }
  {
    // Encoded, this subject is longer than the 75 characters RFC 2047 allows one encoded word, so
    // it has to be split and still decode to the same text.
    MailMessage m = Notice("Nuevos datos procedentes del módulo de PrestaShop — pedido nº 7 añadido €");
    // The quotes inside the name must be escaped or encoded, or the address header would no longer
    // parse to this name.
    m.to.push_back({"b@tienda.test", "Almacén \"Central\""});
    // Mixes CR LF, a lone CR and a lone LF; the expected text has one plain line break for each of
    // them.
    m.body = "Se han recibido los siguientes datos desde PrestaShop:\r\n \r\nImporte: 12.50 €\rÚltima\n";
    cases.push_back({"utf-8", m,
                     "Se han recibido los siguientes datos desde PrestaShop:\n \nImporte: 12.50 €\nÚltima\n",
                     "quoted-printable"});
  }
  {
    MailMessage m = Notice("Línea larga");
    // An equals sign is quoted-printable's escape character and a blank at the end of a line may
    // be lost in transit, so both have to be encoded to survive.
    m.body = longLine + "\n= fin \n";
    cases.push_back({"long line", m, longLine + "\n= fin \n", "quoted-printable"});
  }

  SmtpClient client = ClientFor(server, SmtpSecurity::None);
  for (const auto& c : cases) client.Send(c.message);

  const auto received = server.Messages();
  // Stops the test on a mismatch, since the loop below pairs received[i] with cases[i].
  ASSERT_EQ(received.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto& r = received[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r["mail_from"], c.message.from.address);
    std::vector<std::string> to;
    for (const auto& t : c.message.to) to.push_back(t.address);
    // The envelope recipients and those of the To header are compared separately, because a server
    // delivers by the first and a reader sees the second.
    EXPECT_EQ(r["rcpt_tos"].get<std::vector<std::string>>(), to);
    EXPECT_EQ(r["to_addrs"].get<std::vector<std::string>>(), to);
    EXPECT_EQ(r["from_addr"], c.message.from.address);
    EXPECT_EQ(r["from_name"], c.message.from.name);
    for (size_t t = 0; t < c.message.to.size(); ++t) EXPECT_EQ(r["to_names"][t], c.message.to[t].name);
    EXPECT_EQ(r["headers"]["Subject"], c.message.subject);
    EXPECT_TRUE(r["date_ok"].get<bool>());
    const std::string id = r["headers"]["Message-ID"];
    // One bracket, 32 hex digits and the 15 characters of "@quiventa.test>" make 48. The digits
    // fill positions 1 to 32, so the first character that is not one must be the @ at 33.
    EXPECT_EQ(id.size(), 1 + 32 + std::string("@quiventa.test>").size()) << id;
    EXPECT_TRUE(id.starts_with("<") && id.ends_with("@quiventa.test>")) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 1), 33u) << id;
    EXPECT_EQ(r["headers"]["MIME-Version"], "1.0");
    EXPECT_EQ(r["content_type"], "text/plain");
    EXPECT_EQ(r["charset"], "utf-8");
    EXPECT_EQ(r["headers"]["Content-Transfer-Encoding"], c.rawEncoding);
    EXPECT_EQ(r["body"], c.expectedBody);
    EXPECT_TRUE(r["defects"].empty()) << r["defects"].dump();
    EXPECT_FALSE(r["tls"].get<bool>());
    EXPECT_TRUE(r["login"].is_null());

    // On the wire: CR LF lines, none longer than SMTP allows, only ASCII.
    const std::string raw = server.Raw(i);
    size_t start = 0;
    for (size_t end; (end = raw.find("\r\n", start)) != std::string::npos; start = end + 2) {
      // The distance leaves out the CR LF itself, as the limit of 998 does.
      EXPECT_LE(end - start, 998u);
    }
    EXPECT_TRUE(std::all_of(raw.begin(), raw.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }));
  }
  // A plain ASCII subject travels readable, not as an encoded word; the leading CR LF ties the
  // match to the start of a header line.
  EXPECT_NE(server.Raw(0).find("\r\nSubject: Prueba\r\n"), std::string::npos);
}

// Line breaks in a subject or display name must not start a header of their own. CR and LF each
// turn into a blank, hence the two blanks in the expected subject, and the Bcc text adds no
// envelope recipient.
TEST_F(SmtpClientTest, HeaderTextCannotAddHeaders) {
  SmtpServer server({});
  MailMessage message = Notice("Hola\r\nBcc: oculto@tienda.test");
  message.from.name = "Módulo\r\nX-Injected: 1";
  ClientFor(server, SmtpSecurity::None).Send(message);
  const auto received = server.Messages();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_FALSE(received[0]["headers"].contains("Bcc"));
  EXPECT_FALSE(received[0]["headers"].contains("X-Injected"));
  EXPECT_EQ(received[0]["rcpt_tos"].size(), 1u);
  EXPECT_EQ(received[0]["headers"]["Subject"], "Hola  Bcc: oculto@tienda.test");
}

// Each case spoils one setting of an otherwise deliverable message. The server is running and
// reachable, so a message that slipped through would show up in its folder.
TEST_F(SmtpClientTest, UnsafeOrMissingSettingsAreRefusedBeforeConnecting) {
  SmtpServer server({});
  struct Case {
    const char* name;
    std::string host;
    int port;
    std::string from;
    std::vector<std::string> to;
  };
  const int port = server.Port();
  const std::vector<Case> cases = {
      {"command in the sender", "127.0.0.1", port, "a@b.test>\r\nRCPT TO:<x@y.test", {"c@d.test"}},
      {"bracket in a recipient", "127.0.0.1", port, "a@b.test", {"c@d.test> NOTIFY=NEVER"}},
      {"blank in a recipient", "127.0.0.1", port, "a@b.test", {"c @d.test"}},
      {"no recipient", "127.0.0.1", port, "a@b.test", {}},
      {"empty sender", "127.0.0.1", port, "", {"c@d.test"}},
      {"path in the host", "127.0.0.1/x", port, "a@b.test", {"c@d.test"}},
      {"empty host", "", port, "a@b.test", {"c@d.test"}},
      {"port 0", "127.0.0.1", 0, "a@b.test", {"c@d.test"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpClient client;
    client.SetHost(c.host);
    client.SetPort(c.port);
    MailMessage message = Notice();
    message.from.address = c.from;
    message.to.clear();
    for (const auto& t : c.to) message.to.push_back({t, ""});
    try {
      client.Send(message);
      ADD_FAILURE() << "sent";
    } catch (const ESmtpError& e) {
      // Code 0 marks an input the client refused itself; a failure met while connecting would
      // carry libcurl's code.
      EXPECT_EQ(e.CurlCode(), 0);
    }
  }
  EXPECT_TRUE(server.Messages().empty());
}

// Covers three clients against one STARTTLS server: one that trusts its certificate, one that does
// not, and one that never asks for TLS. Only the first may deliver, so the count stays at two to
// the end.
TEST_F(SmtpClientTest, StartTlsVerifiesTheServerAndIsRequiredWhenAsked) {
  SmtpServer server(Tls("starttls"));

  std::vector<std::string> logged;
  SmtpClient client = ClientFor(server, SmtpSecurity::StartTls);
  client.SetCaFile(certificate_->CaFile());
  client.SetTlsMethod(http::TlsMethod::SSLv2);  // retired: negotiated as modern TLS, told once
  client.SetLogCallback([&](const std::string& line) { logged.push_back(line); });
  client.Send(Notice());
  // The second send shows that the notice about the retired method is given once per client, not
  // once per message.
  client.Send(Notice());
  ASSERT_EQ(server.Messages().size(), 2u);
  EXPECT_TRUE(server.Messages()[0]["tls"].get<bool>());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("sslvSSLv2"), std::string::npos);

  // No authority file here: the machine's own authorities do not know the test certificate, so
  // verification must fail.
  SmtpClient untrusting = ClientFor(server, SmtpSecurity::StartTls);
  try {
    untrusting.Send(Notice());
    ADD_FAILURE() << "an unverified server was accepted";
  } catch (const ESmtpError& e) {
    EXPECT_EQ(e.CurlCode(), CURLE_PEER_FAILED_VERIFICATION);
  }

  SmtpClient plain = ClientFor(server, SmtpSecurity::None);
  try {
    plain.Send(Notice());
    ADD_FAILURE() << "the server took mail without STARTTLS";
  } catch (const ESmtpError& e) {
    // 530 is the server's own refusal, and its wording has to reach the exception's message.
    EXPECT_EQ(e.SmtpCode(), 530);
    EXPECT_NE(e.Message().find("STARTTLS"), std::string::npos) << e.what() << " / " << e.ServerReply();
  }
  EXPECT_EQ(server.Messages().size(), 2u);
}

TEST_F(SmtpClientTest, ImplicitTlsDelivers) {
  SmtpServer server(Tls("implicit"));
  SmtpClient client = ClientFor(server, SmtpSecurity::ImplicitTls);
  client.SetCaFile(certificate_->CaFile());
  client.Send(Notice());
  const auto received = server.Messages();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0]["tls"].get<bool>());
}

TEST_F(SmtpClientTest, AuthenticatesWithTheConfiguredLogin) {
  SmtpServer::Options options = Tls("starttls");
  options.user = "avisos";
  options.password = "s3creto";
  SmtpServer server(options);
  // Builds a fresh client for each login, so no credentials carry over between the attempts.
  auto client = [&](const std::string& user, const std::string& password) {
    SmtpClient c = ClientFor(server, SmtpSecurity::StartTls);
    c.SetCaFile(certificate_->CaFile());
    c.SetCredentials(user, password);
    return c;
  };

  client("avisos", "s3creto").Send(Notice());
  SmtpClient checking = client("avisos", "s3creto");
  checking.SetCheckAuthCapability(true);  // the login is offered and taken: the check lets it through
  checking.Send(Notice());
  ASSERT_EQ(server.Messages().size(), 2u);
  EXPECT_EQ(server.Messages()[0]["login"], "avisos");
  EXPECT_EQ(server.Messages()[1]["login"], "avisos");

  try {
    client("avisos", "wrong").Send(Notice());
    ADD_FAILURE() << "a wrong password was accepted";
  } catch (const ESmtpError& e) {
    EXPECT_EQ(e.CurlCode(), CURLE_LOGIN_DENIED);
    EXPECT_EQ(e.SmtpCode(), 535);
    EXPECT_NE(e.Message().find("Authentication credentials invalid"), std::string::npos) << e.what();
    // The rejected password must not appear in the error text, which may end up in logs.
    EXPECT_EQ(e.Message().find("wrong"), std::string::npos);
  }

  // An empty user name means that no login is attempted, so here the server refuses the mail (530)
  // rather than the login (535).
  try {
    client("", "").Send(Notice());
    ADD_FAILURE() << "sent without the required login";
  } catch (const ESmtpError& e) {
    EXPECT_EQ(e.SmtpCode(), 530);
  }
  EXPECT_EQ(server.Messages().size(), 2u);
}

// The same credentials meet a server without AUTH twice. With the check on, the send fails and
// nothing arrives; with it off, the message is delivered and the server records no login.
TEST_F(SmtpClientTest, CheckingTheLoginCapabilityStopsAnUnauthenticatedSend) {
  SmtpServer server({});  // offers no AUTH on its plain connection
  SmtpClient checking = ClientFor(server, SmtpSecurity::None);
  checking.SetCredentials("avisos", "s3creto");
  checking.SetCheckAuthCapability(true);
  EXPECT_THROW(checking.Send(Notice()), ESmtpError);
  EXPECT_TRUE(server.Messages().empty());

  SmtpClient trusting = ClientFor(server, SmtpSecurity::None);
  trusting.SetCredentials("avisos", "s3creto");
  trusting.Send(Notice());
  ASSERT_EQ(server.Messages().size(), 1u);
  EXPECT_TRUE(server.Messages()[0]["login"].is_null());
}

// The server answers this message late, after the connection is up, so the read limit has to end
// the wait. Staying below 4 seconds shows that it was the 500 ms limit and not the 10 second
// connect limit.
TEST_F(SmtpClientTest, ASilentServerIsAReadTimeOut) {
  SmtpServer server({});
  SmtpClient client = ClientFor(server, SmtpSecurity::None);
  client.SetReadTimeout(500ms);
  const auto start = std::chrono::steady_clock::now();
  try {
    client.Send(Notice("Respuesta lenta [stall]"));
    FAIL() << "no time-out";
  } catch (const ESmtpError& e) {
    EXPECT_EQ(e.CurlCode(), CURLE_OPERATION_TIMEDOUT);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

}  // namespace
}  // namespace qv::mail
