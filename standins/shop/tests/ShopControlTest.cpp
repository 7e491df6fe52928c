// The test side of the shop stand-in: request counters and journal, fault
// injection, connection reuse, state files, the in-process state access
// and the program itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "standins/shop/tests/ShopTestSupport.h"

extern char** environ;

namespace qv::shop::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class ShopControl : public ShopTest {};

// A folder of its own below the system's temporary folder, removed at the end.
struct TempDir {
  TempDir() {
    std::random_device random;
    // A random number together with the process id keeps test runs at the same time out of each
    // other's folders.
    path = fs::temp_directory_path() / ("qv-shop-" + std::to_string(random()) + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~TempDir() {
    // The overload with an error code reports a failure there instead of throwing, which would end
    // the program from within a destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Checks a control reply and parses it. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value; the early return keeps a missing reply from being dereferenced.
nlohmann::json ControlJson(const httplib::Result& res) {
  EXPECT_TRUE(res);
  if (!res) return {};
  EXPECT_EQ(res->status, 200) << res->body;
  return nlohmann::json::parse(res->body);
}

// Sends seven requests of known kinds, then compares the in-process counters, the control endpoint
// and the journal with them.
TEST_F(ShopControl, RequestsAreCountedByMethodAndResource) {
  Get("/api/products/1");
  Get("/api/products?display=full");
  const std::string row = Get("/api/stock_availables/1")->body;
  Put("/api/stock_availables/1", row);
  Get("/api/images/products/1/1");
  Get("/api/");
  Client(false).Get("/api/products/2");  // refused requests count too

  // Two reads with the key plus the refused one without it.
  EXPECT_EQ(Server().Count("GET", "products"), 3);
  EXPECT_EQ(Server().Count("GET", "stock_availables"), 1);
  EXPECT_EQ(Server().Count("PUT", "stock_availables"), 1);
  // Image requests are counted under two path parts, "images/products", not under "images" alone.
  EXPECT_EQ(Server().Count("GET", "images/products"), 1);
  EXPECT_EQ(Server().Count("GET", "/"), 1);
  EXPECT_EQ(Server().TotalCount(), 7);

  const nlohmann::json counts = ControlJson(Client().Get("/_control/counts"));
  // Still 7: control requests are not counted themselves, and the journal below likewise shows
  // only the requests to the shop.
  EXPECT_EQ(counts["total"], 7);
  EXPECT_EQ(counts["counts"]["PUT stock_availables"], 1);
  EXPECT_EQ(counts["counts"]["GET products"], 3);

  // The journal keeps the order, the status, how the key came, and masks it.
  Client(false).Get((std::string("/api/orders/1?ws_key=") + kKey).c_str());
  const std::vector<RequestRecord> journal = Server().Requests();
  // Seven from above and the one with ws_key. ASSERT stops here on a shorter journal, since the
  // next lines index into it up to 7.
  ASSERT_EQ(journal.size(), 8u);
  EXPECT_EQ(journal[3].method, "PUT");
  EXPECT_EQ(journal[3].status, 200);
  EXPECT_EQ(journal[3].keySource, "basic");
  EXPECT_EQ(journal[6].status, 401);
  EXPECT_EQ(journal[6].keySource, "none");
  EXPECT_EQ(journal[7].target, "/api/orders/1?ws_key=***");
  EXPECT_EQ(journal[7].keySource, "ws_key");
  EXPECT_TRUE(journal[7].keyValid);
  const nlohmann::json requests = ControlJson(Client().Get("/_control/requests"));
  ASSERT_EQ(requests.size(), 8u);
  EXPECT_EQ(requests[7]["target"], "/api/orders/1?ws_key=***");
  // Searches the whole dumped record, so the key may not show up in any member, not just the
  // target.
  for (const auto& r : requests) EXPECT_EQ(r.dump().find(kKey), std::string::npos);

  // A reset empties both the counters and the journal.
  ControlJson(Client().Post("/_control/reset", "", "application/json"));
  EXPECT_EQ(Server().TotalCount(), 0);
  EXPECT_TRUE(Server().Requests().empty());
  // The control requests need the key as well.
  EXPECT_EQ(Client(false).Get("/_control/counts")->status, 401);
}

// The faults are set one after another on the same server, so each must be used up or removed
// before the next part; one left over could hit a later request.
TEST_F(ShopControl, FaultsDelayFailOrDropChosenRequests) {
  // A status for the next PUT of stock rows, then the shop answers again.
  Fault status;
  status.method = "PUT";
  status.pathPrefix = "/api/stock_availables";
  status.status = 503;
  status.body = "busy";
  status.contentType = "text/plain";
  // No number of times is set, and the second PUT below succeeds: a fault hits one request by
  // default.
  Server().AddFault(status);
  const std::string row = Get("/api/stock_availables/1")->body;
  EXPECT_EQ(Get("/api/stock_availables/1")->status, 200);  // other methods are not hit
  const auto failed = Put("/api/stock_availables/1", row);
  EXPECT_EQ(failed->status, 503);
  EXPECT_EQ(failed->body, "busy");
  EXPECT_EQ(failed->get_header_value("PSWS-Version"), "8.2.1");  // the shop's own answer
  EXPECT_EQ(Put("/api/stock_availables/1", row)->status, 200);

  // The same answered by a server on the way: none of the shop's headers.
  ControlJson(Client().Post("/_control/fault",
                            R"({"method":"GET","path":"/api/images/products/1","status":404,"gateway":true,)"
                            R"("body":"<html>404 Not Found</html>","content_type":"text/html"})",
                            "application/json"));
  // With "gateway" set, the reply must carry the fault's status and body but neither of the shop's
  // own headers, unlike the 503 above.
  const auto gateway = Get("/api/images/products/1");
  EXPECT_EQ(gateway->status, 404);
  EXPECT_EQ(gateway->body, "<html>404 Not Found</html>");
  EXPECT_FALSE(gateway->has_header("PSWS-Version"));
  EXPECT_FALSE(gateway->has_header("X-Powered-By"));
  EXPECT_EQ(Get("/api/images/products/1")->status, 200);

  // A delay before the normal reply.
  Fault delay;
  // No method is given, so the fault applies to the GET below by its path alone.
  delay.pathPrefix = "/api/products";
  delay.delayMs = 300;
  Server().AddFault(delay);
  const Clock::time_point before = Clock::now();
  EXPECT_EQ(Get("/api/products/1")->status, 200);
  // Only a lower bound is checked; an upper one would depend on how busy the machine is.
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(300));

  // A dropped connection: no reply at all; the next request is served.
  Fault drop;
  drop.method = "GET";
  drop.pathPrefix = "/api/orders";
  drop.drop = true;
  Server().AddFault(drop);
  const auto dropped = Get("/api/orders/1");
  // Without a reply the httplib result is false, so nothing may be read from it here.
  EXPECT_FALSE(dropped);
  // Journalled by the time the client learns of the drop.
  ASSERT_FALSE(Server().Requests().empty());
  // Status 0 marks a request that got no reply.
  EXPECT_EQ(Server().Requests().back().status, 0);
  EXPECT_EQ(Get("/api/orders/1")->status, 200);
  const std::vector<RequestRecord> journal = Server().Requests();
  // The successful repeat is now the last entry, which puts the dropped request second to last.
  EXPECT_EQ(journal[journal.size() - 2].status, 0);

  // The same through the control endpoint, for two requests.
  ControlJson(Client().Post("/_control/fault", R"({"method":"GET","path":"/api/carriers","times":2,"status":500})",
                            "application/json"));
  // With "times" at 2 the first two requests fail and the third gets the shop's normal reply.
  EXPECT_EQ(Get("/api/carriers/1")->status, 500);
  EXPECT_EQ(Get("/api/carriers/1")->status, 500);
  EXPECT_EQ(Get("/api/carriers/1")->status, 200);

  // Unlimited until removed.
  ControlJson(Client().Post("/_control/fault", R"({"path":"/api/countries","times":0,"status":502})",
                            "application/json"));
  // More than one request must fail here to show that "times" 0 means no limit, not no hits; the
  // DELETE afterwards lifts it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/api/countries/6")->status, 502);
  ControlJson(Client().Delete("/_control/fault"));
  EXPECT_EQ(Get("/api/countries/6")->status, 200);
}

// One client sends all requests, because the client's port in the journal tells whether the
// connection was kept: equal ports mean the same connection.
TEST_F(ShopControl, KeepAliveConnectionsAreReused) {
  httplib::Client client = Client();
  client.set_keep_alive(true);
  // The unknown resource comes last, as the refusal closes the connection and a later request
  // would arrive from a new port.
  for (const char* path : {"/api/products/1", "/api/stock_availables/1", "/api/products/2", "/api/nosuchresource"}) {
    const auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
  }
  const std::vector<RequestRecord> journal = Server().Requests();
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[0].remotePort, journal[1].remotePort);
  EXPECT_EQ(journal[0].remotePort, journal[2].remotePort);
  // The shop closes the connection after a refusal, and so does the client.
  EXPECT_EQ(journal[3].status, 400);
}

// Makes one change of each kind (create, update, upload, delete), then starts a second server on
// the same file and expects to find all four.
TEST_F(ShopControl, StateIsSavedAfterChangesAndLoadedAgain) {
  TempDir dir;
  const std::string file = (dir.path / "shop.json").string();
  ShopOptions options;
  options.stateFile = file;
  StartServer(options);

  const auto made = Post("/api/manufacturers", Recorded("requests/manufacturers-post.xml"));
  ASSERT_EQ(made->status, 201);
  const std::string manufacturer = Xml(made->body).At("manufacturer/id");
  std::string row = Get("/api/stock_availables/3")->body;
  // Edits the row as text, so it relies on the demo data holding 15 for this row. With another
  // number nothing would be replaced and the check for 9 after the reload would fail.
  row = ReplaceAll(row, "<quantity><![CDATA[15]]></quantity>", "<quantity><![CDATA[9]]></quantity>");
  ASSERT_EQ(Put("/api/stock_availables/3", row)->status, 200);
  const std::string picture = Get("/api/images/products/1/2")->body;
  const auto uploaded =
      Client().Post("/api/images/products/5", httplib::MultipartFormDataItems{{"image", picture, "p.jpg", "image/jpeg"}});
  ASSERT_EQ(uploaded->status, 200);
  const std::string image = Xml(uploaded->body).At("image/id");
  // Read back from the first server, because the stored bytes need not equal the uploaded ones;
  // this is what the reload must reproduce.
  const std::string stored = Get("/api/images/products/5/" + image)->body;  // as the shop re-encoded it
  ASSERT_EQ(Delete("/api/orders/3")->status, 200);
  EXPECT_TRUE(fs::exists(file));

  // A new server over the same file, which it finds and loads.
  const std::string before = Get("/api/manufacturers/" + manufacturer)->body;
  // The new server may listen on another port, and replies contain links with the address, so the
  // old base is replaced before the bodies are compared.
  const std::string oldBase = Base();
  // The first server is destroyed before the second starts, so only one of them uses the state
  // file at a time.
  server_.reset();
  StartServer(options);
  EXPECT_EQ(Get("/api/manufacturers/" + manufacturer)->body, ReplaceAll(before, oldBase, Base()));
  EXPECT_EQ(Xml(Get("/api/stock_availables/3")->body).At("stock_available/quantity"), "9");
  EXPECT_EQ(Get("/api/images/products/5/" + image)->body, stored);
  EXPECT_EQ(Get("/api/orders/3")->status, 404);
  // Ids go on where they stopped.
  const auto next = Post("/api/manufacturers", Recorded("requests/manufacturers-post.xml"));
  EXPECT_EQ(std::stoll(Xml(next->body).At("manufacturer/id")), std::stoll(manufacturer) + 1);

  // The temporary stream is closed at the end of this statement, so the file is complete when
  // LoadState reads it. Its content is valid JSON, but "tables" is a number.
  std::ofstream(dir.path / "broken.json") << "{\"tables\": 3}";
  EXPECT_THROW(Server().LoadState((dir.path / "broken.json").string()), std::runtime_error);
}

TEST_F(ShopControl, StateCanBeReadAndSetInProcess) {
  // Changes the store directly, without a request, and the replies that follow must show the new
  // values.
  Server().WithStore([](Store& store) {
    store.SetValue("stock_availables", 7, "quantity", "3");
    store.SetValue("products", 1, "name", "Camiseta", 2);
  });
  EXPECT_EQ(Xml(Get("/api/stock_availables/7")->body).At("stock_available/quantity"), "3");
  // The product's own row follows its combinations.
  EXPECT_EQ(Xml(Get("/api/products/1")->body).At("product/quantity"), "19");
  EXPECT_NE(Get("/api/products/1")->body.find("<![CDATA[Camiseta]]>"), std::string::npos);

  // The "empty" data has no products but still holds countries and tax rule groups, as the next
  // checks show.
  Server().Reseed("empty");
  EXPECT_EQ(ListIds(Get("/api/products")->body), std::vector<long long>{});
  EXPECT_EQ(Xml(Get("/api/countries/6")->body).At("country/iso_code"), "ES");
  EXPECT_EQ(ListIds(Get("/api/tax_rule_groups")->body), (std::vector<long long>{1, 2, 3}));
  // With a "data" parameter the reset also loads that data set, which brings the six demo products
  // back.
  ControlJson(Client().Post("/_control/reset?data=demo", "", "application/json"));
  EXPECT_EQ(ListIds(Get("/api/products")->body).size(), 6u);
  EXPECT_THROW(Server().Reseed("other"), std::invalid_argument);
  EXPECT_THROW(ShopServer(ShopOptions{}), std::invalid_argument);
}

// Runs the real program as a child process: it passes the key by environment, learns the port from
// the first output line, sends one request and stops it by signal.
TEST(ShopProgram, ServesOnTheAnnouncedPortUntilStopped) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child writes its standard output into the pipe; the parent reads it from out[0].
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string("QV_SHOP_KEY=") + kKey);
  std::vector<char*> envp;
  // Pointers are taken only once env is complete, as a later push_back could move the strings and
  // leave them dangling. The same goes for args below. Both lists must end in a null pointer.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = QV_SHOP_STANDIN_PROGRAM;
  std::vector<std::string> args = {program, "--port", "0", "--seed", "empty"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its own write end: otherwise the read loop would never see the end
  // of the pipe, and would hang, if the child exited without printing a line.
  close(out[1]);

  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  // An early end of output leaves a short or empty line, which fails here before the port is
  // parsed from it.
  ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
  // Port 0 let the system choose, so the number after the last colon is the only source of the
  // real port. The line appears once the server has started, so no further waiting is needed.
  const int port = std::stoi(line.substr(line.rfind(':') + 1));

  httplib::Client client("127.0.0.1", port);
  client.set_basic_auth(kKey, "");
  const auto res = client.Get("/api/products");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(ListIds(res->body), std::vector<long long>{});

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The program blocks SIGTERM and waits for it with sigwait, so it must leave through main with
  // code 0; a child killed by the signal would fail this check.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qv::shop::testing
