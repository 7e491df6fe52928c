// The HTTP client against real loopback servers (cpp-httplib, port 0).

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/http/HttpClient.h"
#include "platform/http/Url.h"
#include "platform/http/tests/TestCertificate.h"

namespace qv::http {
namespace {

using namespace std::chrono_literals;

// The Basic challenge below sends this text as its realm, and the auth event test expects the
// client to hand it on unchanged, comma and full stop included.
constexpr const char* kRealm =
    "Welcome to PrestaShop Webservice, please enter the authentication key as the login. No "
    "password required.";
constexpr const char* kKeyNoPassword = "Basic S0VZOg==";  // KEY:
constexpr const char* kKeyAsBoth = "Basic S0VZOktFWQ==";  // KEY:KEY

// What a server saw of one request.
struct Seen {
  std::string method;
  std::string path;
  std::string target;
  std::string body;
  httplib::Headers headers;
  // The client's end of the TCP connection. Two requests with the same value came over the same
  // connection, which is how connection reuse is measured.
  int remotePort = 0;
  // The number SSL_version gives, such as TLS1_2_VERSION; it stays 0 for a request over plain
  // HTTP.
  int tlsVersion = 0;

  // Gives the first value stored under the name, and an empty string both for an absent header and
  // for one sent empty. Use HasHeader where that difference matters.
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  bool HasHeader(const std::string& name) const { return headers.count(name) > 0; }
};

// A cpp-httplib server on a free loopback port, on a thread of its own.
class Loopback {
 public:
  // Takes ownership of the server, so a caller can pass an SSLServer together with the "https"
  // scheme that Url() then puts in front. The scheme is text for URLs and doesn't switch TLS on.
  explicit Loopback(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                    std::string scheme = "http")
      : server_(std::move(server)), scheme_(std::move(scheme)) {
    // The server closes a connection once it has served this many requests. The reuse test sends
    // up to 21 over one connection, so a cap below that would show a second client port and fail
    // it.
    server_->set_keep_alive_max_count(1000);
    server_->set_tcp_nodelay(true);
  }
  // Destroying a std::thread that is still joinable ends the process, so the listener has to be
  // stopped and joined before the members go.
  ~Loopback() { Stop(); }

  httplib::Server& Server() { return *server_; }

  // Binding happens on the calling thread, so the port is known before the listener thread exists,
  // and Url() gives usable addresses once this returns. The wait for is_running() keeps a later
  // Stop() from coming before the listen loop has begun. The function returns void because
  // ASSERT_GT needs that to leave it.
  void Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(1ms);
  }
  // May be called repeatedly, and on a server that was never started: after the join, or without a
  // Start, the thread isn't joinable and nothing happens. The fixture's TearDown followed by the
  // destructor relies on this.
  void Stop() {
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }
  int Port() const { return port_; }
  // The host can be swapped while the port stays, so "localhost" reaches the same server under
  // another name. The path must begin with a slash and may carry a query. Before Start() the port
  // would still read 0.
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return scheme_ + "://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  // Held by pointer to the base class because an SSLServer may be behind it.
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
};

// Handlers run on the server's worker threads while the test body reads the results, so the list
// is reached through the mutex and leaves the class as a copy.
class Recorder {
 public:
  // Stores one request and also returns it, so that a handler can decide its reply from the same
  // data. The initialiser follows the field order of Seen: a field added in the middle there
  // shifts the values here.
  Seen Record(const httplib::Request& req) {
    Seen seen{req.method, req.path, req.target, req.body, req.headers, req.remote_port, 0};
    if (req.ssl != nullptr) seen.tlsVersion = SSL_version(req.ssl);
    std::lock_guard lock(mutex_);
    seen_.push_back(seen);
    return seen;
  }
  // Returns a snapshot. Requests arriving later don't show in it, so tests fetch it again after
  // each round.
  std::vector<Seen> All() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

// Binds a socket to a free loopback port; the address bound, port included.
sockaddr_in BindLoopback(int fd) {
  // Zeroing leaves sin_port at 0, which asks the kernel to choose a free port; getsockname then
  // overwrites the address with the one chosen. The port comes back in network byte order, so
  // callers apply ntohs.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  return addr;
}

// The whole refusal in one place: status, Basic challenge and a fixed body. Tests compare the body
// text literally, so a change here has to be matched in their expectations.
void Challenge(httplib::Response& res) {
  res.status = 401;
  res.set_header("WWW-Authenticate", std::string("Basic realm=\"") + kRealm + "\"");
  res.set_content("401 Unauthorized", "text/html; charset=utf-8");
}

class HttpClientTest : public ::testing::Test {
 protected:
  // The order matters: the slow handler is released first, then the servers are stopped. Stopping
  // joins the listener thread, which waits for running handlers, so a handler still asleep would
  // hold up the end of the test until its own 10 s limit.
  void TearDown() override {
    {
      // The flag is changed under the mutex so that a handler between testing the flag and going
      // to sleep can't miss the notification.
      std::lock_guard lock(slowMutex_);
      releaseSlow_ = true;
    }
    slowCv_.notify_all();
    other_.Stop();
    server_.Stop();
  }

  // Handler that keeps the reply back until the test ends.
  void ReplyNever(const httplib::Request&, httplib::Response& res) {
    // The wait gives up the lock while sleeping, so TearDown can take it. The predicate covers
    // spurious wake-ups and a release that came before the wait; the 10 s limit keeps a test that
    // never gets to the release from hanging.
    std::unique_lock lock(slowMutex_);
    slowCv_.wait_for(lock, 10s, [&] { return releaseSlow_; });
    res.set_content("late", "text/plain");
  }

  // Declared ahead of the servers, so it is destroyed after them and a handler that is still
  // running finds it alive.
  Recorder recorder_;
  Loopback server_;
  Loopback other_;
  std::mutex slowMutex_;
  std::condition_variable slowCv_;
  bool releaseSlow_ = false;
};

TEST_F(HttpClientTest, PreAuthenticatingClientSendsCredentialsWithTheFirstRequest) {
  // Handlers are added before Start(), so the listener thread doesn't read the routing table while
  // it is being filled.
  server_.Server().Get("/api/products/1", [&](const httplib::Request& req, httplib::Response& res) {
    const Seen seen = recorder_.Record(req);
    if (seen.Header("Authorization") != kKeyNoPassword) return Challenge(res);
    res.set_content("<prestashop><product><id>1</id></product></prestashop>",
                    "text/xml;charset=utf-8");
  });
  server_.Start();

  HttpClient client(ClientKind::PreAuthenticating);
  // An empty password still leaves the colon in the encoded pair, "KEY:", which is the exact
  // header value the handler compares with.
  client.SetCredentials("KEY", "");
  const HttpResponse response = client.Get(server_.Url("/api/products/1"));
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(response.statusText, "HTTP/1.1 200 OK");
  EXPECT_EQ(response.headers.Get("content-type"), "text/xml;charset=utf-8");
  EXPECT_NE(response.body.find("<id>1</id>"), std::string::npos);
  auto seen = recorder_.All();
  // One request in total shows that the key went along unasked. A client that waited for the 401
  // would have left two records here.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("Authorization"), kKeyNoPassword);

  // A refused key is an error carrying the reply, and the client does not retry.
  recorder_.Clear();
  // The new pair replaces the old one on a client that has already been used, so the handler sees
  // a header other than the expected one and challenges.
  client.SetCredentials("WRONG", "");
  try {
    client.Get(server_.Url("/api/products/1"));
    FAIL() << "no error for 401";
  } catch (const EHttpProtocolError& e) {
    EXPECT_EQ(e.StatusCode(), 401);
    EXPECT_STREQ(e.what(), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(e.Body(), "401 Unauthorized");
    EXPECT_NE(e.Headers().Get("www-authenticate").find("Basic realm="), std::string::npos);
  }
  // The 401 carried a Basic challenge, yet a single record means this kind of client didn't answer
  // it with a second request.
  EXPECT_EQ(recorder_.All().size(), 1u);
}

TEST_F(HttpClientTest, ChallengedClientAsksTheAuthEventOnlyWhenChallenged) {
  enum class Event { Answer, Decline, None };
  // One row is one client and one PUT. The fields up to storedCredentials set the situation up,
  // the rest say what must come of it. An empty lastAuthorization means that the last request
  // carried no such header.
  struct Case {
    const char* name;
    bool challengeHeader;  // does the 401 carry WWW-Authenticate?
    Event event;
    bool storedCredentials;
    int status;
    size_t requests;
    int eventCalls;
    const char* lastAuthorization;
  };
  // The second row shows that a declining event outranks stored credentials: KEY is set, but the
  // count stays at 1 and the 401 is returned. In the third row no event is installed, so the
  // stored pair answers: request 1 goes bare and gets 401, request 2 carries "KEY:" and gets 200.
  const std::vector<Case> cases = {
      {"event answers", true, Event::Answer, false, 200, 2, 1, kKeyAsBoth},
      {"event declines", true, Event::Decline, true, 401, 1, 1, ""},
      {"no event, stored credentials", true, Event::None, true, 200, 2, 0, kKeyNoPassword},
      {"no event, no credentials", true, Event::None, false, 401, 1, 0, ""},
      {"401 without a challenge", false, Event::Answer, false, 401, 1, 0, ""},
  };
  bool challengeHeader = true;
  server_.Server().Put(R"(/api/stock_availables/(\d+))",
                       [&](const httplib::Request& req, httplib::Response& res) {
                         const Seen seen = recorder_.Record(req);
                         const std::string auth = seen.Header("Authorization");
                         if (auth == kKeyAsBoth || auth == kKeyNoPassword) {
                           res.set_content("<prestashop>" + req.body + "</prestashop>", "text/xml");
                           return;
                         }
                         Challenge(res);
                         // Challenge() has just set the header, so it is taken out again for the
                         // row that needs a 401 with nothing to answer.
                         if (!challengeHeader) res.headers.erase("WWW-Authenticate");
                       });
  server_.Start();
  const std::string url = server_.Url("/api/stock_availables/7");
  const std::string body = "<stock_available><quantity>3</quantity></stock_available>";

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    challengeHeader = c.challengeHeader;
    // A new client for each row, because an answer accepted in one row would otherwise be sent
    // ahead of the challenge in the next.
    HttpClient client(ClientKind::Challenged);
    if (c.storedCredentials) client.SetCredentials("KEY", "");
    int calls = 0;
    AuthChallenge asked;
    if (c.event != Event::None) {
      // The answer flag is computed now and kept by value, while calls and asked are references,
      // so the counts and the copied challenge are still there after the request.
      client.SetAuthEvent([&, answer = c.event == Event::Answer](const AuthChallenge& challenge)
                              -> std::optional<Credentials> {
        ++calls;
        asked = challenge;
        if (!answer) return std::nullopt;
        return Credentials{"KEY", "KEY"};
      });
    }
    const HttpResponse response = client.Put(url, body, "text/xml");
    EXPECT_EQ(response.statusCode, c.status);
    EXPECT_EQ(calls, c.eventCalls);
    const auto seen = recorder_.All();
    ASSERT_EQ(seen.size(), c.requests);
    // Stored credentials or not, this kind sends its first request bare. In rows with a single
    // request, front() and back() are the same record.
    EXPECT_FALSE(seen.front().HasHeader("Authorization"));
    EXPECT_EQ(seen.back().Header("Authorization"), c.lastAuthorization);
    // The body and its type must be in the bare request and again in the answered one. A client
    // that used the body up on the first try would send an empty PUT on the second.
    for (const auto& s : seen) {
      EXPECT_EQ(s.body, body);
      EXPECT_EQ(s.Header("Content-Type"), "text/xml");
    }
    if (c.status == 200) {
      EXPECT_EQ(response.body, "<prestashop>" + body + "</prestashop>");
    } else {
      EXPECT_EQ(response.statusText, "HTTP/1.1 401 Unauthorized");
      EXPECT_EQ(response.body, "401 Unauthorized");
    }
    if (calls > 0) {
      EXPECT_EQ(asked.scheme, "Basic");
      EXPECT_EQ(asked.realm, kRealm);
      EXPECT_EQ(asked.url, url);
    }
  }
}

TEST_F(HttpClientTest, ChallengedClientReusesAnAcceptedAnswerUntilItIsRefused) {
  // The handler holds this by reference, so assigning to it between requests changes what the
  // running server accepts.
  std::string accepted = kKeyNoPassword;
  server_.Server().Get(R"(/api/products/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    const Seen seen = recorder_.Record(req);
    if (seen.Header("Authorization") == accepted) {
      res.set_content("<prestashop/>", "text/xml");
      return;
    }
    Challenge(res);
  });
  server_.Start();
  HttpClient client(ClientKind::Challenged);
  client.SetCredentials("KEY", "");

  // The first request is challenged; the next ones to the same origin carry
  // the answer straight away.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Get(server_.Url("/api/products/1")).statusCode, 200);
  auto seen = recorder_.All();
  // Three calls make four requests: the bare one that is challenged, its answered repeat, and one
  // each for the second and third call.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].HasHeader("Authorization"));
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].Header("Authorization"), kKeyNoPassword);

  // The server stops taking it: the answer is dropped and the challenge
  // answered afresh with the new credentials.
  recorder_.Clear();
  accepted = kKeyAsBoth;
  std::string password = "KEY";
  // The password is captured by reference, so clearing it further down changes the next answer
  // without installing a new event.
  client.SetAuthEvent([&](const AuthChallenge&) -> std::optional<Credentials> {
    return Credentials{"KEY", password};
  });
  EXPECT_EQ(client.Get(server_.Url("/api/products/2")).statusCode, 200);
  EXPECT_EQ(client.Get(server_.Url("/api/products/3")).statusCode, 200);
  seen = recorder_.All();
  // Two calls, three requests: bare, answered, reused. As the first is bare, the answer held from
  // before must already be gone when it is sent, so installing the event has to discard it;
  // otherwise it would carry the old "KEY:" value.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].HasHeader("Authorization"));
  EXPECT_EQ(seen[1].Header("Authorization"), kKeyAsBoth);
  EXPECT_EQ(seen[2].Header("Authorization"), kKeyAsBoth);

  // A refused reused answer falls back to the challenge within the same call.
  recorder_.Clear();
  accepted = kKeyNoPassword;
  password.clear();
  EXPECT_EQ(client.Get(server_.Url("/api/products/4")).statusCode, 200);
  seen = recorder_.All();
  // The refused request doubles as the challenge: its 401 brings the realm, and the next request
  // already carries the new answer. A bare request in between would make it three.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Header("Authorization"), kKeyAsBoth);
  EXPECT_EQ(seen[1].Header("Authorization"), kKeyNoPassword);
}

TEST_F(HttpClientTest, OnlyThePreAuthenticatingKindTurnsStatusesIntoErrors) {
  struct Case {
    int status;
    const char* statusText;
  };
  // The 302 row has no Location header, so there is nothing to follow and the status itself
  // reaches the caller, though redirects aren't switched off here.
  const std::vector<Case> cases = {
      {200, "HTTP/1.1 200 OK"},          {201, "HTTP/1.1 201 Created"},
      {204, "HTTP/1.1 204 No Content"},  {302, "HTTP/1.1 302 Found"},
      {400, "HTTP/1.1 400 Bad Request"}, {404, "HTTP/1.1 404 Not Found"},
      {500, "HTTP/1.1 500 Internal Server Error"},
      {503, "HTTP/1.1 503 Service Unavailable"},
  };
  server_.Server().Get(R"(/status/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    // A 204 reply has no body by definition, which is why the expected body below is empty for it
    // as well.
    if (res.status != 204) res.set_content("body-" + std::string(req.matches[1]), "text/plain");
  });
  server_.Start();

  HttpClient preAuth(ClientKind::PreAuthenticating);
  HttpClient challenged(ClientKind::Challenged);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string url = server_.Url("/status/" + std::to_string(c.status));
    const std::string body = c.status == 204 ? "" : "body-" + std::to_string(c.status);

    const HttpResponse plain = challenged.Get(url);
    EXPECT_EQ(plain.statusCode, c.status);
    EXPECT_EQ(plain.statusText, c.statusText);
    EXPECT_EQ(plain.body, body);

    // Success is the whole 2xx range, not just 200: 201 and 204 return normally, while 302 and
    // upwards in the table must throw.
    if (c.status >= 200 && c.status <= 299) {
      EXPECT_EQ(preAuth.Get(url).statusCode, c.status);
      continue;
    }
    try {
      preAuth.Get(url);
      // Records the failure without leaving the function, so the remaining statuses are still
      // checked; FAIL() would end the test here.
      ADD_FAILURE() << "no error";
    } catch (const EHttpProtocolError& e) {
      EXPECT_EQ(e.StatusCode(), c.status);
      EXPECT_EQ(e.StatusText(), c.statusText);
      EXPECT_EQ(e.Message(), c.statusText);
      EXPECT_EQ(e.Body(), body);
    }
  }
}

TEST_F(HttpClientTest, RequestsCarryTheirMethodBodyAndHeaders) {
  struct Case {
    const char* method;
    std::string body;
    std::string contentType;
  };
  // The GET row has a content type but no body, and the type must still be sent. The last POST is
  // the opposite: libcurl adds a form content type of its own to such a request unless told
  // otherwise, and that must not show.
  const std::vector<Case> cases = {
      {"GET", "", "application/x-www-form-urlencoded"},
      {"POST", "<prestashop><manufacturer/></prestashop>", "text/xml"},
      {"PUT", "<prestashop><product/></prestashop>", "text/xml"},
      {"DELETE", "", ""},
      {"HEAD", "", ""},
      {"POST", "a=1&b=2", ""},  // no content type given: none is made up
  };
  auto echo = [&](const httplib::Request& req, httplib::Response& res) {
    recorder_.Record(req);
    res.set_header("X-Reply", "yes");
    res.set_content("reply:" + req.method, "text/plain");
  };
  // There is no separate HEAD route, since cpp-httplib answers HEAD through the GET handler and
  // leaves the body out. That is why the HEAD row is recorded and expects an empty body.
  server_.Server().Get("/echo", echo);
  server_.Server().Post("/echo", echo);
  server_.Server().Put("/echo", echo);
  server_.Server().Delete("/echo", echo);
  server_.Start();

  HttpClient client(ClientKind::Challenged);
  client.SetUserAgent("Embarcadero URI Client/1.0");
  client.RequestHeaders().Set("Accept", "text/html,*/*");
  client.RequestHeaders().Set("X-Test", "1");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.contentType);
    recorder_.Clear();
    const HttpResponse response = client.Send(c.method, server_.Url("/echo"), c.body, c.contentType);
    EXPECT_EQ(response.statusCode, 200);
    // Read twice in different case, neither being the spelling the server set, because header
    // lookup has to ignore case.
    EXPECT_EQ(response.headers.Get("x-reply"), "yes");
    EXPECT_EQ(response.headers.Get("X-REPLY"), "yes");
    EXPECT_EQ(response.body, std::string(c.method) == "HEAD" ? "" : std::string("reply:") + c.method);
    const auto seen = recorder_.All();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.method);
    EXPECT_EQ(seen[0].body, c.body);
    EXPECT_EQ(seen[0].HasHeader("Content-Type"), !c.contentType.empty());
    EXPECT_EQ(seen[0].Header("Content-Type"), c.contentType);
    EXPECT_EQ(seen[0].Header("User-Agent"), "Embarcadero URI Client/1.0");
    EXPECT_EQ(seen[0].Header("Accept"), "text/html,*/*");
    EXPECT_EQ(seen[0].Header("X-Test"), "1");
    // libcurl can add "Expect: 100-continue" to a request with a body by itself, which makes it
    // wait for an interim reply before sending the body.
    EXPECT_FALSE(seen[0].HasHeader("Expect"));
  }

  // An empty user agent sends no User-Agent header at all.
  recorder_.Clear();
  client.SetUserAgent("");
  client.Get(server_.Url("/echo"));
  EXPECT_FALSE(recorder_.All().at(0).HasHeader("User-Agent"));

  // A header value that would break the header block is refused unsent.
  recorder_.Clear();
  client.SetUserAgent("agent\r\nX-Injected: 1");
  EXPECT_THROW(client.Get(server_.Url("/echo")), EHttpError);
  // Puts the agent back to a harmless value, so that the next refusal comes from the extra header
  // and not from the agent.
  client.SetUserAgent("");
  client.RequestHeaders().Set("X-Test", "1\r\nX-Injected: 1");
  EXPECT_THROW(client.Get(server_.Url("/echo")), EHttpError);
  EXPECT_THROW(client.Send("GET /x HTTP/1.1\r\n", server_.Url("/echo")), EHttpError);
  // Looking at the server's side shows that the refusals came before anything was sent.
  EXPECT_TRUE(recorder_.All().empty());
}

// One client's handle serves request after request: nothing of one request
// (its method, body, content type, credentials or extra fields) goes with the
// next, and a changed setting reaches the next request.
TEST_F(HttpClientTest, NothingOfOneRequestGoesWithTheNext) {
  auto echo = [&](const httplib::Request& req, httplib::Response& res) {
    recorder_.Record(req);
    res.set_content("reply:" + req.method, "text/plain");
  };
  server_.Server().Get("/echo", echo);
  server_.Server().Post("/echo", echo);
  server_.Server().Put("/echo", echo);
  server_.Server().Delete("/echo", echo);
  server_.Server().Patch("/echo", echo);
  server_.Start();

  // One request on the shared client. A null extra means that the header has to be absent, not
  // sent empty.
  struct Step {
    const char* method;
    std::string body;
    std::string contentType;
    bool credentials;
    const char* extra;  // value of X-Extra, or none
  };
  // The order is the test: neighbours differ in what a reused handle could carry over. HEAD before
  // GET would show a lost body, PUT before GET a leftover body and type, and a row with
  // credentials before one without a leftover key.
  const std::vector<Step> steps = {
      {"HEAD", "", "", true, "a"},
      {"GET", "", "", false, nullptr},
      {"PUT", "<prestashop><stock_available/></prestashop>", "text/xml", true, "b"},
      {"GET", "", "", true, nullptr},
      {"POST", "<prestashop/>", "text/xml", false, "c"},
      {"DELETE", "", "", false, nullptr},
      {"PATCH", "<prestashop/>", "text/xml", true, nullptr},
      {"HEAD", "", "", false, nullptr},
      {"POST", "x=1", "", true, "d"},
      {"GET", "", "application/x-www-form-urlencoded", false, nullptr},
  };
  HttpClient client(ClientKind::PreAuthenticating);
  // The client lives outside this loop on purpose; a new one for each step would have no earlier
  // request to leak from.
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(std::to_string(i) + ": " + step.method);
    if (step.credentials) {
      client.SetCredentials("KEY", "");
    } else {
      client.ClearCredentials();
    }
    if (step.extra) {
      client.RequestHeaders().Set("X-Extra", step.extra);
    } else {
      client.RequestHeaders().Remove("X-Extra");
    }
    // A different agent for each step, so a setting that stuck from the step before is seen by its
    // number.
    client.SetUserAgent("agent " + std::to_string(i));
    recorder_.Clear();
    const HttpResponse response = client.Send(step.method, server_.Url("/echo"), step.body, step.contentType);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, std::string(step.method) == "HEAD" ? "" : std::string("reply:") + step.method);
    const auto seen = recorder_.All();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, step.method);
    EXPECT_EQ(seen[0].body, step.body);
    // POST and PUT announce a length even for an empty body; other methods do so when they have
    // one. The PATCH row, with its 13-byte body, has the header, while the DELETE and GET rows
    // must not show the length of the request before them.
    EXPECT_EQ(seen[0].HasHeader("Content-Length"), !step.body.empty() || std::string(step.method) == "POST" ||
                                                       std::string(step.method) == "PUT");
    EXPECT_EQ(seen[0].Header("Content-Type"), step.contentType);
    EXPECT_EQ(seen[0].Header("Authorization"), step.credentials ? kKeyNoPassword : "");
    EXPECT_EQ(seen[0].Header("X-Extra"), step.extra ? step.extra : "");
    EXPECT_EQ(seen[0].Header("User-Agent"), "agent " + std::to_string(i));
  }
}

TEST_F(HttpClientTest, ShopQueryFormsArriveAsComposed) {
  server_.Server().Get("/api/stock_availables/", [&](const httplib::Request& req, httplib::Response& res) {
    recorder_.Record(req);
    res.set_content("<prestashop/>", "text/xml");
  });
  server_.Start();
  // Only the two values passed through UrlEncode are escaped. The brackets, commas, pipe and
  // percent signs around them are typed as they are and must get to the server in that form, not
  // escaped or tidied on the way.
  const std::string query = "?display=[id,quantity]&filter[id_product_attribute]=[1,5]"
                            "&filter[id]=[1|5]&filter[name]=%[" + UrlEncode("a b&c=[d]") +
                            "]%&sort=[id_ASC]&ws_key=" + UrlEncode("K+Y/1");
  HttpClient client(ClientKind::PreAuthenticating);
  client.Get(server_.Url("/api/stock_availables/" + query));
  const auto seen = recorder_.All();
  ASSERT_EQ(seen.size(), 1u);
  // The target is the request line's path and query before decoding, so it shows the exact bytes
  // sent; path or the parsed parameters would hide a difference in escaping.
  EXPECT_EQ(seen[0].target, "/api/stock_availables/" + query);
  // Inside the value the ampersand became %26 and the equals sign %3D, so they can't be taken for
  // the start of another parameter.
  EXPECT_EQ(seen[0].target.substr(seen[0].target.find("filter[name]")),
            "filter[name]=%[a%20b%26c%3D%5Bd%5D]%&sort=[id_ASC]&ws_key=K%2BY%2F1");
}

TEST_F(HttpClientTest, ASilentServerIsAReadTimeOutAndASlowOneIsNot) {
  server_.Server().Get("/silent", [&](const httplib::Request& req, httplib::Response& res) {
    ReplyNever(req, res);
  });
  server_.Server().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    // The offset is the number of bytes sent so far. The provider runs for offsets 0 to 3, one
    // byte after 250 ms each time, and at 4 it ends the chunked body.
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 4) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(250ms);
      sink.write("x", 1);
      return true;
    });
  });
  server_.Start();

  for (const ClientKind kind : {ClientKind::PreAuthenticating, ClientKind::Challenged}) {
    HttpClient client(kind);
    client.SetReadTimeout(300ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Get(server_.Url("/silent")), EHttpReadTimeout);
    // The handler would hold the reply for up to 10 s, so being back within 3 s means the client's
    // own 300 ms limit ended the wait, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }

  // Every byte restarts the clock: 1 s of trickling under a 0.6 s time-out.
  HttpClient client(ClientKind::Challenged);
  client.SetReadTimeout(600ms);
  EXPECT_EQ(client.Get(server_.Url("/trickle")).body, "xxxx");

  // A refused connection is a plain transport error, not a time-out.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in addr = BindLoopback(fd);
  close(fd);
  const std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
  try {
    client.Get(closed);
    FAIL() << "no error";
  } catch (const EHttpReadTimeout&) {
    FAIL() << "refused connection taken for a read time-out";
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.CurlCode(), CURLE_COULDNT_CONNECT);
  }
}

TEST_F(HttpClientTest, AConnectTimeOutIsNotAReadTimeOut) {
  // A listening socket whose accept queue is full drops further handshakes.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  // The port is needed in two forms: the address goes to connect() for the fillers, and the number
  // into the client's URL.
  const sockaddr_in addr = BindLoopback(listener);
  const socklen_t len = sizeof(addr);
  ASSERT_EQ(listen(listener, 0), 0);
  std::vector<int> fillers;
  // A backlog of 0 still admits a connection on Linux, so several are opened to fill the queue.
  // They are non-blocking because connect() would otherwise hang here on those that don't get in.
  for (int i = 0; i < 3; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(fd, reinterpret_cast<const sockaddr*>(&addr), len);
    fillers.push_back(fd);
  }
  // Gives the kernel a moment to complete the handshakes that fit, so the queue is full before the
  // client tries.
  std::this_thread::sleep_for(50ms);

  HttpClient client(ClientKind::PreAuthenticating);
  // The two limits are far apart so the elapsed time tells which one fired: near 0.3 s for
  // connecting, 5 s for reading, with the check set at 3 s.
  client.SetConnectTimeout(300ms);
  client.SetReadTimeout(5000ms);
  const auto start = std::chrono::steady_clock::now();
  try {
    client.Get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    ADD_FAILURE() << "connected";
  } catch (const EHttpReadTimeout&) {
    ADD_FAILURE() << "a connect time-out taken for a read time-out";
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.CurlCode(), CURLE_OPERATION_TIMEDOUT);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  for (const int fd : fillers) close(fd);
  close(listener);
}

TEST_F(HttpClientTest, RedirectsKeepCredentialsOnTheSameHostOnly) {
  // The query says where to go, so one route serves each case. The server decodes the parameter,
  // which is why the callers encode the target they put in it.
  auto redirect = [&](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect(req.get_param_value("to"));
  };
  auto landing = [&](const httplib::Request& req, httplib::Response& res) {
    recorder_.Record(req);
    res.set_content("landed", "text/plain");
  };
  server_.Server().Get("/start", redirect);
  server_.Server().Get("/landing", landing);
  server_.Server().Get("/loop", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/loop");
  });
  other_.Server().Get("/landing", landing);
  other_.Server().Get("/challenge", [&](const httplib::Request& req, httplib::Response& res) {
    recorder_.Record(req);
    Challenge(res);
  });
  // Both servers must be up before the table is built, because its URLs contain their ports.
  server_.Start();
  other_.Start();

  struct Case {
    const char* name;
    std::string target;
    bool credentialsExpected;
  };
  // The second target has the same address but another port, and the third reaches the very same
  // server under another name. Both count as a different place, and the key must stay behind.
  const std::vector<Case> cases = {
      {"same host", server_.Url("/landing"), true},
      {"other port", other_.Url("/landing"), false},
      {"other host name", server_.Url("/landing", "localhost"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    HttpClient client(ClientKind::PreAuthenticating);
    client.SetCredentials("KEY", "");
    const HttpResponse response = client.Get(server_.Url("/start?to=" + UrlEncode(c.target)));
    EXPECT_EQ(response.body, "landed");
    EXPECT_EQ(response.url, c.target);
    const auto seen = recorder_.All();
    // /start doesn't record, so the one entry is the request after the redirect and its headers
    // are the ones in question.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].HasHeader("Authorization"), c.credentialsExpected);
  }

  // A challenge from the host a redirect led to is not answered.
  recorder_.Clear();
  HttpClient challenged(ClientKind::Challenged);
  int calls = 0;
  // The event would give a valid answer if asked. A count of 0 therefore shows that it wasn't
  // consulted, not that it declined.
  challenged.SetAuthEvent([&](const AuthChallenge&) -> std::optional<Credentials> {
    ++calls;
    return Credentials{"KEY", "KEY"};
  });
  const auto refused = challenged.Get(server_.Url("/start?to=" + UrlEncode(other_.Url("/challenge"))));
  EXPECT_EQ(refused.statusCode, 401);
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(recorder_.All().size(), 1u);
  EXPECT_FALSE(recorder_.All()[0].HasHeader("Authorization"));

  // Redirects switched off: the 3xx itself is the final reply.
  HttpClient noFollow(ClientKind::Challenged);
  noFollow.SetFollowRedirects(false);
  const auto stopped = noFollow.Get(server_.Url("/start?to=%2Flanding"));
  EXPECT_EQ(stopped.statusCode, 302);
  EXPECT_EQ(stopped.headers.Get("location"), "/landing");
  HttpClient noFollowPreAuth(ClientKind::PreAuthenticating);
  noFollowPreAuth.SetFollowRedirects(false);
  // With following off, 302 is the final status, and for this kind a final status outside 2xx is
  // an error.
  EXPECT_THROW(noFollowPreAuth.Get(server_.Url("/start?to=%2Flanding")), EHttpProtocolError);

  // A redirect loop ends at the maximum.
  HttpClient looping(ClientKind::Challenged);
  // The route points to itself, so the limit is what ends the chain, and it ends as an error, not
  // as a last 302 handed back.
  looping.SetMaxRedirects(3);
  try {
    looping.Get(server_.Url("/loop"));
    FAIL() << "no error";
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.CurlCode(), CURLE_TOO_MANY_REDIRECTS);
  }
}

TEST_F(HttpClientTest, CookiesStayWithTheClientThatGotThem) {
  server_.Server().Get("/set", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "PrestaShop-1=abc; Path=/; HttpOnly");
    res.set_content("set", "text/plain");
  });
  // Sends the received Cookie header back as the body, so an empty body means that no cookie was
  // sent.
  server_.Server().Get("/check", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Cookie"), "text/plain");
  });
  server_.Start();

  HttpClient first(ClientKind::Challenged);
  HttpClient second(ClientKind::Challenged);
  first.Get(server_.Url("/set"));
  EXPECT_EQ(first.Get(server_.Url("/check")).body, "PrestaShop-1=abc");
  // Asked twice because a cookie has to stay after use and not go out just once.
  EXPECT_EQ(first.Get(server_.Url("/check")).body, "PrestaShop-1=abc");
  EXPECT_EQ(second.Get(server_.Url("/check")).body, "");
  first.ClearCookies();
  EXPECT_EQ(first.Get(server_.Url("/check")).body, "");
  // Clearing removes what was stored but must not switch cookies off: one set afterwards is kept
  // again.
  first.Get(server_.Url("/set"));
  EXPECT_EQ(first.Get(server_.Url("/check")).body, "PrestaShop-1=abc");
}

TEST_F(HttpClientTest, MultipartFormCarriesTheImageFileAndFields) {
  // What the handler took from one accepted upload. hasImage is separate so that a missing part
  // can be told from an empty file.
  struct Received {
    bool hasImage = false;
    httplib::MultipartFormData image;
    std::string legend;
    std::string contentType;
    std::string authorization;
  };
  std::vector<Received> received;
  std::mutex mutex;
  server_.Server().Post(R"(/api/images/products/(\d+))",
                        [&](const httplib::Request& req, httplib::Response& res) {
                          // Refused tries return before anything is stored, so the list holds
                          // accepted uploads only. The first form goes out bare, is refused and
                          // has to be sent again in full.
                          if (req.get_header_value("Authorization") != kKeyAsBoth) return Challenge(res);
                          Received r;
                          r.hasImage = req.has_file("image");
                          if (r.hasImage) r.image = req.get_file_value("image");
                          if (req.has_file("legend")) r.legend = req.get_file_value("legend").content;
                          r.contentType = req.get_header_value("Content-Type");
                          {
                            std::lock_guard lock(mutex);
                            received.push_back(r);
                          }
                          res.set_content("<prestashop><image><id>31</id></image></prestashop>",
                                          "text/xml");
                        });
  server_.Start();

  // Bytes that would trip a careless encoder: NULs, CR LF and a fake boundary.
  std::string jpeg("\xFF\xD8\xFF\xE0", 4);
  // The length is given because the text starts with a NUL, at which a plain C string would end.
  // The 17 are the 16 characters written plus the literal's own terminator, so two NULs stand
  // before "end". Adjust the number when the literal changes.
  jpeg += std::string("\0\r\n--boundary\r\n\0", 17) + "end";
  qv::testing::TempDir dir;
  // The upper-case extension is deliberate: the type must still come out as image/png, and the
  // file name must keep its spelling.
  const std::string pngPath = (dir.Path() / "foto.PNG").string();
  const std::string png("\x89PNG\r\n\x1A\n-data-", 14);
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the form reads it.
  std::ofstream(pngPath, std::ios::binary) << png;

  HttpClient client(ClientKind::Challenged);
  client.SetAuthEvent([](const AuthChallenge&) { return std::optional(Credentials{"KEY", "KEY"}); });

  MultipartForm form;
  form.AddFile("image", "foto.jpg", jpeg);
  form.AddField("legend", "Portada");
  const HttpResponse response = client.Post(server_.Url("/api/images/products/24"), form);
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_NE(response.body.find("<id>31</id>"), std::string::npos);

  MultipartForm fromDisk;
  fromDisk.AddFileFromPath("image", pngPath);
  client.Post(server_.Url("/api/images/products/24"), fromDisk);

  ASSERT_EQ(received.size(), 2u);  // the challenged tries carried the form too
  EXPECT_TRUE(received[0].hasImage);
  EXPECT_EQ(received[0].image.filename, "foto.jpg");
  EXPECT_EQ(received[0].image.content_type, "image/jpeg");
  // A byte-for-byte comparison, which fails if the content was cut at a NUL, had its line ends
  // changed or was split at the fake boundary.
  EXPECT_EQ(received[0].image.content, jpeg);
  EXPECT_EQ(received[0].legend, "Portada");
  EXPECT_TRUE(received[0].contentType.starts_with("multipart/form-data; boundary="));
  EXPECT_EQ(received[1].image.filename, "foto.PNG");
  EXPECT_EQ(received[1].image.content_type, "image/png");
  EXPECT_EQ(received[1].image.content, png);

  MultipartForm missing;
  // A missing file is reported when it is added to the form, before any request is involved.
  EXPECT_THROW(missing.AddFileFromPath("image", (dir.Path() / "none.jpg").string()),
               qv::EFileError);
}

TEST_F(HttpClientTest, OneClientKeepsOneConnectionAcrossRequests) {
  server_.Server().Get("/api/orders", [&](const httplib::Request& req, httplib::Response& res) {
    recorder_.Record(req);
    if (req.get_header_value("Authorization").empty()) return Challenge(res);
    res.set_content("<prestashop><orders/></prestashop>", "text/xml");
  });
  server_.Start();

  for (const ClientKind kind : {ClientKind::PreAuthenticating, ClientKind::Challenged}) {
    recorder_.Clear();
    // One client per kind, kept for the whole inner loop; the connection belongs to its lifetime.
    HttpClient client(kind);
    client.SetCredentials("KEY", "");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(client.Get(server_.Url("/api/orders")).statusCode, 200);
    std::set<int> ports;
    for (const auto& seen : recorder_.All()) ports.insert(seen.remotePort);
    // The challenged kind is challenged once, then sends the accepted answer.
    EXPECT_EQ(recorder_.All().size(), kind == ClientKind::Challenged ? 21u : 20u);
    // The set drops repeats, so 20 or 21 requests from one client port leave one entry, and a
    // reconnect at any point leaves two.
    EXPECT_EQ(ports.size(), 1u);
  }
}

// HTTPS against a server with a throwaway self-signed certificate.
class HttpsTest : public ::testing::Test {
 protected:
  // One certificate serves the whole suite. It is created before the first SetUp, which needs its
  // files, and removed after the last test.
  static void SetUpTestSuite() { certificate_ = new qv::testing::TestCertificate(); }
  static void TearDownTestSuite() {
    delete certificate_;
    certificate_ = nullptr;
  }

  void SetUp() override {
    // The callback loads certificate and key into the server's context. If either fails it returns
    // false, which the is_valid() check below turns into a failed set-up before a server is
    // started.
    auto server = std::make_unique<httplib::SSLServer>([](SSL_CTX& ctx) {
      return SSL_CTX_use_certificate_file(&ctx, certificate_->CertFile().c_str(), SSL_FILETYPE_PEM) == 1 &&
             SSL_CTX_use_PrivateKey_file(&ctx, certificate_->KeyFile().c_str(), SSL_FILETYPE_PEM) == 1;
    });
    ASSERT_TRUE(server->is_valid());
    server_ = std::make_unique<Loopback>(std::move(server), "https");
    server_->Server().Get("/tls", [&](const httplib::Request& req, httplib::Response& res) {
      recorder_.Record(req);
      res.set_content("secure", "text/plain");
    });
    server_->Start();
  }

  static qv::testing::TestCertificate* certificate_;
  // Comes before server_ so that it outlives it: members are destroyed in reverse order, and the
  // destructor of Loopback joins the thread whose handler writes here. The fixture has no TearDown
  // and depends on this.
  Recorder recorder_;
  std::unique_ptr<Loopback> server_;
};

qv::testing::TestCertificate* HttpsTest::certificate_ = nullptr;

TEST_F(HttpsTest, ASelfSignedServerIsRefusedUnlessItsCaFileIsGiven) {
  for (const ClientKind kind : {ClientKind::PreAuthenticating, ClientKind::Challenged}) {
    HttpClient client(kind);
    try {
      client.Get(server_->Url("/tls"));
      ADD_FAILURE() << "an unverified server was accepted";
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.CurlCode(), CURLE_PEER_FAILED_VERIFICATION);
    }
    // Set on the client that has just failed, so the new CA file must take effect on the next
    // request.
    client.SetCaFile(certificate_->CaFile());
    EXPECT_EQ(client.Get(server_->Url("/tls")).body, "secure");
    // The same server under its other name: the host is checked against the certificate too, so
    // the certificate has to cover both.
    EXPECT_EQ(client.Get(server_->Url("/tls", "localhost")).body, "secure");
  }
  // Two kinds with two accepted requests each make 4. The refused tries end in the handshake and
  // never become requests.
  EXPECT_EQ(recorder_.All().size(), 4u);
}

TEST_F(HttpsTest, EveryTlsMethodConnectsWithModernTlsAndRetiredOnesAreLoggedOnce) {
  const std::vector<TlsMethod> methods = {TlsMethod::Default, TlsMethod::SSLv2, TlsMethod::SSLv23,
                                          TlsMethod::SSLv3,   TlsMethod::TLSv1, TlsMethod::TLSv1_1,
                                          TlsMethod::TLSv1_2};
  for (const TlsMethod method : methods) {
    SCOPED_TRACE(TlsMethodName(method));
    recorder_.Clear();
    std::vector<std::string> logged;
    HttpClient client(ClientKind::PreAuthenticating);
    client.SetCaFile(certificate_->CaFile());
    client.SetTlsMethod(method);
    // Set before the first request, so a line logged while connecting is caught.
    client.SetLogCallback([&](const std::string& line) { logged.push_back(line); });
    EXPECT_EQ(client.Get(server_->Url("/tls")).body, "secure");
    // The repeat is what tests "once": a retired method that logged on each request would leave
    // two lines.
    EXPECT_EQ(client.Get(server_->Url("/tls")).body, "secure");
    // The protocol numbers grow with the version from SSLv3 to TLS 1.3, so one comparison accepts
    // 1.2 and anything newer.
    for (const auto& seen : recorder_.All()) EXPECT_GE(seen.tlsVersion, TLS1_2_VERSION);

    // SSLv23 isn't in this list: in OpenSSL that name stands for negotiating the best common
    // version, not for one old protocol.
    const bool retired = method == TlsMethod::SSLv2 || method == TlsMethod::SSLv3;
    ASSERT_EQ(logged.size(), retired ? 1u : 0u);
    if (retired) {
      EXPECT_NE(logged[0].find(TlsMethodName(method)), std::string::npos);
      EXPECT_NE(logged[0].find("TLS 1.2"), std::string::npos);
    }
  }
}

// A bare HTTP/1.1 server on raw sockets, one thread per connection, that
// keeps its connections alive and answers "ok" to every request but one: the
// request numbered `drop` (counted from 1 across all connections) is read
// whole, counted, and its connection closed without a byte of reply.
class DroppingServer {
 public:
  struct Request {
    std::string method;
    // Number of the accepted connection, counted from 1. Equal numbers mean the requests shared a
    // socket.
    int connection = 0;
  };

  // The socket listens before the accepting thread starts, so a client may connect as soon as the
  // constructor returns and waits in the backlog. Counting begins at 1, so a drop of 0 would drop
  // nothing.
  explicit DroppingServer(int drop) : drop_(drop) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    port_ = ntohs(BindLoopback(listener_).sin_port);
    EXPECT_EQ(listen(listener_, 8), 0);
    acceptor_ = std::thread([this] { Accept(); });
  }
  // The order is what makes this end. Shutting the listener down wakes accept(), and joining the
  // acceptor means no more connections are added. Shutting the open sockets down then wakes their
  // recv() calls, so the connection threads can be joined.
  ~DroppingServer() {
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      // Shut down but not closed: each descriptor is closed by its own thread in Close(). Closing
      // it here would free the number while that thread still uses it.
      for (const int fd : open_) shutdown(fd, SHUT_RDWR);
    }
    // Runs after the lock is released, because a thread on its way out takes the same mutex in
    // Close(); holding it here would deadlock.
    for (auto& thread : connections_) thread.join();
    close(listener_);
  }
  DroppingServer(const DroppingServer&) = delete;
  DroppingServer& operator=(const DroppingServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/products"; }
  std::vector<Request> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Accept() {
    for (int id = 1;; ++id) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      // Held across both steps, so the descriptor is in open_ before its thread can remove it. A
      // thread that ended first would otherwise leave a closed number in the set.
      std::lock_guard lock(mutex_);
      open_.insert(fd);
      connections_.emplace_back([this, fd, id] { Serve(fd, id); });
    }
  }

  void Serve(int fd, int id) {
    // Lives as long as the connection, so bytes read beyond one request are kept for the next.
    std::string buffer;
    char chunk[4096];
    for (;;) {
      size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        // Zero means the client closed and a negative value is an error. The destructor's shutdown
        // also ends the wait this way, and then the thread finishes.
        if (n <= 0) return Close(fd);
        buffer.append(chunk, static_cast<size_t>(n));
      }
      // Lower-cased because header names may come in any case. This is a copy, so the method taken
      // from the buffer below keeps its spelling.
      const std::string head = Lower(buffer.substr(0, end));
      size_t length = 0;
      if (const size_t at = head.find("\r\ncontent-length:"); at != std::string::npos) {
        // 17 is the length of the text searched for: 2 for the line break and 15 for
        // "content-length:". stoul skips the space after it. Without the header the length stays 0
        // and the body loop isn't entered.
        length = std::stoul(head.substr(at + 17));
      }
      // The 4 is the blank line's CR LF CR LF. With the headers ending at 100 and a body of 4
      // bytes such as "<x/>", reading goes on until the buffer holds 108.
      while (buffer.size() < end + 4 + length) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return Close(fd);
        buffer.append(chunk, static_cast<size_t>(n));
      }
      const std::string method = buffer.substr(0, buffer.find(' '));
      buffer.erase(0, end + 4 + length);
      bool dropIt = false;
      {
        // Adding and counting under one lock gives each request its own number, even with several
        // connections at once, so exactly one can match drop_.
        std::lock_guard lock(mutex_);
        requests_.push_back(Request{method, id});
        dropIt = static_cast<int>(requests_.size()) == drop_;
      }
      // The request has been read whole by now. Closing with unread data would make the kernel
      // reset the connection, a different failure from a reply that is lost.
      if (dropIt) return Close(fd);
      // HEAD gets the same length header but no "ok" after it, as the protocol asks. Two stray
      // bytes would be read as the start of the next reply on this connection.
      const std::string reply =
          "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\n" +
          std::string(method == "HEAD" ? "" : "ok");
      // MSG_NOSIGNAL turns a write to a closed peer into an error code; without it SIGPIPE could
      // end the whole test program.
      if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) {
        return Close(fd);
      }
    }
  }

  // Removing and closing happen under one lock, so the destructor can't shut down a number that
  // the system has already given to something else.
  void Close(int fd) {
    std::lock_guard lock(mutex_);
    open_.erase(fd);
    close(fd);
  }

  static std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  int drop_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  // Descriptors whose threads haven't closed them yet; guarded by mutex_, like the request list.
  std::set<int> open_;
  std::vector<std::thread> connections_;
  std::vector<Request> requests_;
};

// A creation whose reply is lost must not be sent again by the transport: the
// element would be created twice in one call. The caller gets the error and
// finds out on its own whether the creation went through. A read may be sent
// again, and reads and updates keep sharing one connection.
TEST(HttpClientConnectionTest, ARequestThatIsNotIdempotentIsNeverSentTwice) {
  struct Case {
    const char* name;
    // "FORM" isn't an HTTP method but marks a multipart upload, which goes over the wire as POST.
    std::vector<std::string> methods;  // the last one's reply is lost
    bool fails;
  };
  const std::vector<Case> cases = {
      {"POST after a GET", {"GET", "POST"}, true},
      {"form POST after a PUT", {"PUT", "FORM"}, true},
      {"POST after a POST", {"POST", "POST"}, true},
      {"PATCH after a GET", {"GET", "PATCH"}, true},
      {"GET after reads and updates", {"GET", "PUT", "HEAD", "DELETE", "GET"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drop number is the length of the list, so it hits the last request provided that each
    // earlier one arrives just once. A resent request gets the next number and is answered
    // normally.
    DroppingServer server(static_cast<int>(c.methods.size()));
    HttpClient client(ClientKind::PreAuthenticating);
    client.SetCredentials("KEY", "");
    client.SetReadTimeout(5s);
    const auto send = [&](const std::string& method) {
      if (method == "FORM") {
        MultipartForm form;
        form.AddFile("image", "a.jpg", "jpeg");
        return client.Post(server.Url(), form);
      }
      return client.Send(method, server.Url(), method == "GET" || method == "HEAD" ? "" : "<x/>",
                         "text/xml");
    };
    // Runs all but the last method. These leave an open connection for the last one to reuse, and
    // a reused connection that closes without a reply is the case in which libcurl may resend by
    // itself.
    for (size_t i = 0; i + 1 < c.methods.size(); ++i) {
      EXPECT_EQ(send(c.methods[i]).statusCode, 200);
    }
    const std::string last = c.methods.back();
    if (c.fails) {
      EXPECT_THROW(send(last), EHttpError);
    } else {
      EXPECT_EQ(send(last).body, "ok");
    }

    const auto requests = server.Requests();
    const std::string wire = last == "FORM" ? "POST" : last;
    // Each request before the lost one arrived once; the lost one once when
    // it is not idempotent, once or twice otherwise.
    ASSERT_GE(requests.size(), c.methods.size());
    // With GET and POST the lost POST must leave 2 records. With the five reads and updates the
    // lost GET is request 5 and its repeat request 6, whose "ok" the caller gets.
    EXPECT_EQ(requests.size(), c.methods.size() + (c.fails ? 0 : 1));
    EXPECT_EQ(requests[c.methods.size() - 1].method, wire);
    if (!c.fails) {
      std::set<int> connections;
      // Stops before the repeat, which needs a new connection because the server has closed the
      // shared one.
      for (size_t i = 0; i < c.methods.size(); ++i) connections.insert(requests[i].connection);
      EXPECT_EQ(connections.size(), 1u) << "reads and updates share one connection";
    }
  }
}

}  // namespace
}  // namespace qv::http
