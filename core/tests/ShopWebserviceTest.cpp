// The shop webservice access: URL forms, ids, key masking, node helpers, and
// the requests of both client kinds as a loopback server sees them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ShopWebservice.h"
#include "core/StockUpdates.h"
#include "platform/http/tests/TricklingServer.h"

namespace qv::core {
namespace {

// A loopback server that records every request and answers "<prestashop/>",
// challenging requests without credentials when asked to.
class CaptureServer {
 public:
  struct Seen {
    std::string method, target, body;
    httplib::Headers headers;
    std::string Header(const std::string& name) const {
      auto it = headers.find(name);
      return it == headers.end() ? std::string("<none>") : it->second;
    }
  };

  // Returns only once the server reports that it is running, so a test may send its first request
  // straight after construction. The one handler serves GET, PUT, POST and DELETE on every path.
  explicit CaptureServer(bool challenge) : challenge_(challenge) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The handler runs on the server's threads while the test reads from its own, so seen_ is
        // touched only under the mutex. Recording comes before any decision about the reply, so
        // redirected and refused requests are counted too.
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({req.method, req.target, req.body, req.headers});
      }
      // Checked before the challenge: a redirecting server passes the request on even when it has
      // no credentials. The target keeps its path and query, so "/api/countries/6" arrives under
      // the same path at the other base.
      if (!redirectTo_.empty()) {
        res.set_redirect(redirectTo_ + req.target);
        return;
      }
      if (challenge_ && !req.has_header("Authorization")) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"shop\"");
        return;
      }
      res.set_content("<prestashop/>", "text/xml");
    };
    server_.Get(".*", handler);
    server_.Put(".*", handler);
    server_.Post(".*", handler);
    server_.Delete(".*", handler);
    // The port is fixed before the listening thread starts, so Base() never sees it change.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() has to come first: it makes listen_after_bind return, and without it join would wait
  // forever. Leaving the thread unjoined would end the process when thread_ is destroyed.
  ~CaptureServer() {
    server_.stop();
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Call this before the first request goes out, since the handler reads redirectTo_ without
  // taking the lock.
  void RedirectTo(std::string base) { redirectTo_ = std::move(base); }
  // Hands out a copy, so the caller can walk the list while the server goes on recording.
  std::vector<Seen> Seen_() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  bool challenge_;
  std::string redirectTo_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

constexpr const char* kKey = "K3Y&ZZ";  // a key that needs escaping in a URL
// The two client kinds are told apart by the password: the GET client leaves it empty, while the
// challenged client repeats the key as in the constant below.
constexpr const char* kBasicKeyEmpty = "Basic SzNZJlpaOg==";     // "K3Y&ZZ:"
constexpr const char* kBasicKeyKey = "Basic SzNZJlpaOkszWSZaWg==";  // "K3Y&ZZ:K3Y&ZZ"

// Gives each test its own settings file in its own directory, already holding the key. The shop's
// URL is left to the tests that need one.
class ShopWebserviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test processes running at the same time out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() /
           ("qv-shopws-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ini_ = std::make_shared<qv::IniFile>((dir_ / "Quiventa.ini").string());
    // The holder and the fixture share one IniFile, so a later Set() through ini_ is what code
    // reading settings_ finds.
    settings_.Replace(ini_);
    Set("Webservice API Key", kKey);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Set(const std::string& key, const std::string& value) { ini_->WriteString("PrestaShop", key, value); }

  std::filesystem::path dir_;
  std::shared_ptr<qv::IniFile> ini_;
  SettingsHolder settings_;
};

TEST_F(ShopWebserviceTest, UrlFormsPlaceTheKeyOnlyWhenAsked) {
  ShopSettings s;
  s.url = "http://shop.example/tienda/";
  s.key = "A&B C";
  // The caller picks keyPart to suit its path: "&ws_key=" after an existing query, "/?ws_key=" or
  // "?ws_key=" where there is none. The base ends in a slash and the path begins with one, and
  // both are kept, hence "tienda//api". Only the key is escaped, "A&B C" becoming "A%26B%20C"; the
  // brackets and commas of the filters stay as written.
  struct Case {
    bool keyInUrl;
    std::string path, keyPart, expected;
  } cases[] = {
      {false, "/api/stock_availables/?display=full&filter[id_product]=[5]", "&ws_key=",
       "http://shop.example/tienda//api/stock_availables/?display=full&filter[id_product]=[5]"},
      {true, "/api/stock_availables/?display=full&filter[id_product]=[5]", "&ws_key=",
       "http://shop.example/tienda//api/stock_availables/?display=full&filter[id_product]=[5]&ws_key=A%26B%20C"},
      {true, "/api/stock_availables/12", "/?ws_key=", "http://shop.example/tienda//api/stock_availables/12/?ws_key=A%26B%20C"},
      {true, "/api/orders/?display=full&filter[id]=[7,50000000]", "&ws_key=",
       "http://shop.example/tienda//api/orders/?display=full&filter[id]=[7,50000000]&ws_key=A%26B%20C"},
      {true, "/api/images/products/3/9", "?ws_key=", "http://shop.example/tienda//api/images/products/3/9?ws_key=A%26B%20C"},
  };
  for (const Case& c : cases) {
    s.keyInUrl = c.keyInUrl;
    const std::string url = ShopUrl(s, c.path, c.keyPart);
    EXPECT_EQ(url, c.expected);
    EXPECT_EQ(MaskWsKey(url).find("A%26B"), std::string::npos) << url;
  }
  // Masking ends at the next "&", so the parameters after the key remain readable. The six letters
  // of SECRET become eight asterisks, which does not give away the key's length.
  EXPECT_EQ(MaskWsKey("http://h/api/x/?a=1&ws_key=SECRET&b=2"), "http://h/api/x/?a=1&ws_key=********&b=2");
  EXPECT_EQ(MaskWsKey("http://h/api/x?ws_key=SECRET"), "http://h/api/x?ws_key=********");
  EXPECT_EQ(TextoEnviandoPeticion("http://h/api/x?ws_key=SECRET"),
            "Enviando petición al servicio web en la url: http://h/api/x?ws_key=********");
}

TEST_F(ShopWebserviceTest, IdsThatAreNotPlainNumbersAreRefused) {
  // An id is pasted into a path or a filter, so a slash, a question mark or a space would change
  // the request itself. The last entry is a full-width digit, several bytes in UTF-8 and not an
  // ASCII number.
  for (const char* bad : {"", "-1", "1/../2", "5?ws_key=x", "5 ", "1e3", "１"})
    EXPECT_THROW(ShopId(std::string(bad)), EShopRequestRefused) << bad;
  // An accepted text comes back unchanged, leading zeros included; it is not converted to a number
  // and printed again.
  EXPECT_EQ(ShopId(std::string("0042")), "0042");
  EXPECT_EQ(ShopId(int64_t{17}), "17");
  EXPECT_THROW(ShopId(int64_t{-3}), EShopRequestRefused);

  // Nothing reaches the shop for such an id.
  CaptureServer shop(false);
  Set("URL PrestaShop", shop.Base());
  qv::http::HttpClient get = CrearClientePreautenticado(), del = CrearClientePreautenticado();
  qv::http::HttpClient net = CrearClienteRetado(settings_);
  std::vector<std::string> logs;
  const ShopContext ctx{settings_, "UA", get, del, net,
                        [&](uint8_t, bool, const std::string&, const std::string&, const std::string& m) {
                          logs.push_back(m);
                        }};
  // The first id would close the filter's bracket and open a second filter. The two calls report
  // refusal differently: the update returns false, the read lets the exception through. Between
  // them they leave exactly one log message.
  EXPECT_FALSE(ActualizarStockProducto(ctx, "1]&filter[id]=[2", 3));
  EXPECT_THROW(LeerStockCombinacion(ctx, "1&display=full"), EShopRequestRefused);
  EXPECT_TRUE(shop.Seen_().empty());
  EXPECT_EQ(logs.size(), 1u);
}

TEST_F(ShopWebserviceTest, NodeHelpersWriteInvariantTextsAndLanguageEntries) {
  qv::XmlDocument doc = qv::XmlDocument::FromXml(
      "<prestashop><product><name><language id=\"1\">uno</language><language id=\"2\">dos</language>"
      "</name></product></prestashop>");
  const qv::XmlNode product = doc.DocumentElement().Child("product");

  // Up to fifteen significant digits with a point as separator, no grouping and no padding: 10
  // stays "10", and a third stops after fifteen threes.
  struct RealCase {
    double value;
    const char* text;
  } reals[] = {{12.5, "12.5"}, {10, "10"}, {-0.05, "-0.05"}, {1.0 / 3, "0.333333333333333"}, {1234567.25, "1234567.25"}};
  for (const RealCase& c : reals) {
    // The product starts without a price, so the first round has to create the node; the later
    // rounds show that a new value takes the place of the old one.
    AsignarValorNodoReal("price", product, c.value);
    EXPECT_EQ(product.FindNode("price").Text(), c.text);
  }
  AsignarValorNodoEntero("quantity", -7, product);
  EXPECT_EQ(product.FindNode("quantity").Text(), "-7");
  AsignarValorNodo("reference", "R&D <1>", product);
  EXPECT_EQ(product.FindNode("reference").Text(), "R&D <1>");
  EXPECT_EQ(TextoRealSimple(7.0f), "7");
  EXPECT_EQ(TextoRealSimple(0.0f), "0");
  EXPECT_EQ(TextoRealSimple(-3.0f), "-3");
  EXPECT_EQ(TextoRealSimple(2.5f), "2.5");

  Set("Id lang", "2");
  // With "Id lang" at 2 only that entry changes; the read below that names language 1 outright
  // still finds "uno".
  AsignarValorNodoIdioma(settings_, "name", "zwei", product);
  EXPECT_EQ(LeerValorNodoIdioma("1", "name", product), "uno");
  EXPECT_EQ(LeerValorNodoIdioma(settings_, "name", product), "zwei");
  Set("Id lang", "3");
  // No entry exists for language 3, and writing does not add one: the count stays at two and
  // reading gives an empty text.
  AsignarValorNodoIdioma(settings_, "name", "drei", product);
  EXPECT_EQ(product.FindNode("name").ChildNodes().Count(), 2);
  EXPECT_EQ(LeerValorNodoIdioma(settings_, "name", product), "");
  // Reading a field the node lacks leaves it behind empty.
  EXPECT_EQ(LeerValorNodoIdioma(settings_, "description", product), "");
  EXPECT_FALSE(product.FindNode("description").IsNull());
  // rfind with position 0 is a starts-with test: the body must open with the root element, with
  // nothing such as an XML declaration before it.
  EXPECT_EQ(CuerpoXml(doc).rfind("<prestashop>", 0), 0u);
  EXPECT_EQ(SinTabuladorInicial("\t<a/>"), "<a/>");
}

TEST_F(ShopWebserviceTest, AuthEventAnswersTheServerOnly) {
  // The key serves as both user and password, the pair behind kBasicKeyKey. A proxy asking gets no
  // value, so the key is not handed to it.
  const auto server = NetHTTPClient1AuthEvent(settings_, AuthTarget::Server);
  ASSERT_TRUE(server.has_value());
  EXPECT_EQ(server->user, kKey);
  EXPECT_EQ(server->password, kKey);
  EXPECT_FALSE(NetHTTPClient1AuthEvent(settings_, AuthTarget::Proxy).has_value());
}

TEST_F(ShopWebserviceTest, GetCarriesBasicCredentialsAndTheKeyInTheUrlOnlyWhenAsked) {
  CaptureServer shop(false);
  Set("URL PrestaShop", shop.Base());
  qv::http::HttpClient get = CrearClientePreautenticado();
  // One client serves both rounds. The settings are read again after each Set(), and the client is
  // prepared again before each send.
  for (int keyInUrl : {0, 1}) {
    Set("Url webservice", std::to_string(keyInUrl));
    const ShopSettings s = ShopSettings::Read(settings_);
    PrepararClienteGet(get, s, "Quiventa UA");
    EnviarGet(get, ShopUrl(s, "/api/countries/6", "/?ws_key="));
  }
  const auto seen = shop.Seen_();
  ASSERT_EQ(seen.size(), 2u);
  // With the setting at 0 the whole key part is dropped, separator included, yet the Authorization
  // header is still sent in both rounds.
  EXPECT_EQ(seen[0].target, "/api/countries/6");
  EXPECT_EQ(seen[1].target, "/api/countries/6/?ws_key=K3Y%26ZZ");
  for (const auto& r : seen) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.Header("Authorization"), kBasicKeyEmpty);
    EXPECT_EQ(r.Header("Accept"), "text/html, */*");
    EXPECT_EQ(r.Header("User-Agent"), "Quiventa UA");
  }
}

// The key goes with the first request (its authentication event asked at
// once): no request waits for the shop's 401.
TEST_F(ShopWebserviceTest, ChallengedPutCarriesTheKeyAsUserAndPasswordAtOnce) {
  CaptureServer shop(true);
  Set("URL PrestaShop", shop.Base());
  qv::http::HttpClient net = CrearClienteRetado(settings_);
  PrepararClienteRetado(net, "Quiventa UA");
  const ShopSettings s = ShopSettings::Read(settings_);
  const std::string body = "<prestashop><stock_available><quantity>7</quantity></stock_available></prestashop>";
  const auto reply = EnviarXml(net, "PUT", ShopUrl(s, "/api/stock_availables/4", "/?ws_key="), body);
  EXPECT_EQ(reply.statusCode, 200);
  const auto seen = shop.Seen_();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("Authorization"), kBasicKeyKey);
  for (const auto& r : seen) {
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.target, "/api/stock_availables/4");
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.Header("Content-Type"), "text/xml");
    // No space after the comma, unlike the Accept value of the GET client.
    EXPECT_EQ(r.Header("Accept"), "text/html,*/*");
    EXPECT_EQ(r.Header("User-Agent"), "Quiventa UA");
  }
}

TEST_F(ShopWebserviceTest, CredentialsDoNotFollowARedirectToAnotherHost) {
  CaptureServer other(false);
  CaptureServer shop(false);
  shop.RedirectTo(other.Base());
  Set("URL PrestaShop", shop.Base());
  qv::http::HttpClient get = CrearClientePreautenticado();
  const ShopSettings s = ShopSettings::Read(settings_);
  PrepararClienteGet(get, s, "UA");
  EnviarGet(get, ShopUrl(s, "/api/countries/6", "/?ws_key="));
  ASSERT_EQ(shop.Seen_().size(), 1u);
  EXPECT_EQ(shop.Seen_()[0].Header("Authorization"), kBasicKeyEmpty);
  // Shows that the redirect really was followed; otherwise the missing header would prove nothing.
  ASSERT_EQ(other.Seen_().size(), 1u);
  EXPECT_EQ(other.Seen_()[0].Header("Authorization"), "<none>");
}

// The challenged client's PUTs and picture posts follow "Timeout" and its
// overall limit, as the GETs do: a shop that trickles its reply (never
// silent for a second) holds the caller, and with it the data module's shop
// lock, for ten times "Timeout", not ten times a fixed minute.
TEST_F(ShopWebserviceTest, ChallengedRequestsFollowTheTimeoutSettingAndItsOverallLimit) {
  using namespace std::chrono_literals;
  using qv::http::test_support::TricklingServer;
  Set("Timeout", "1");  // 10 s in all
  // 400 bytes at one each 100 ms: 40 s of a reply.
  TricklingServer putShop(400, 100ms), postShop(400, 100ms);
  const std::string picture = (dir_ / "foto.jpg").string();
  {
    std::FILE* f = std::fopen(picture.c_str(), "wb");
    // A failed assertion returns from the test here, before any thread has been started that would
    // need joining.
    ASSERT_NE(f, nullptr);
    std::fputs("\xFF\xD8\xFF\xE0 not much of a picture", f);
    std::fclose(f);
  }
  // Each thread writes only its own Road, and the test reads them after the joins, so no lock is
  // needed.
  struct Road {
    const char* name;
    TricklingServer& shop;
    std::string outcome;
    std::chrono::steady_clock::duration took{};
  };
  Road roads[] = {{"PUT", putShop, {}}, {"picture POST", postShop, {}}};
  std::vector<std::thread> threads;
  for (Road& road : roads) {
    // Running both requests side by side makes the test last about one overall limit instead of
    // two. Each thread builds its own client.
    threads.emplace_back([this, &road, &picture] {
      qv::http::HttpClient net = CrearClienteRetado(settings_);
      PrepararClienteRetado(net, "UA");
      const auto start = std::chrono::steady_clock::now();
      try {
        if (std::string(road.name) == "PUT") {
          EnviarXml(net, "PUT", road.shop.Base() + "/api/products/7", "<prestashop><product/></prestashop>");
        } else {
          qv::http::MultipartForm form;
          form.AddFileFromPath("image", picture);
          net.Post(road.shop.Base() + "/api/images/products/7", form);
        }
        // Reached only if the whole reply came in, so this text makes the outcome check below
        // fail.
        road.outcome = "answered";
      } catch (const qv::http::EHttpReadTimeout& e) {
        road.outcome = e.what();
      }
      road.took = std::chrono::steady_clock::now() - start;
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    EXPECT_EQ(road.outcome, "Request timed out.");
    EXPECT_LT(road.took, 30s);  // 10 s and some; the old fixed minute let it run the 40 s
    // At one byte each 100 ms, a stop after 10 s leaves about 100 bytes sent; 300 would mean 30 s.
    // The wide margin allows for slow machines while still ruling out the full reply of 400.
    EXPECT_LT(road.shop.Sent(), 300);
  }
}

}  // namespace
}  // namespace qv::core
