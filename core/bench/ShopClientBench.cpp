// The connector's webservice client against bare libcurl, on the in-process
// shop stand-in: 1,000 GETs of one product (pre-authenticating client) and
// 1,000 PUTs of one stock row (challenged client, as the stock update sends
// them). Each benchmark checks on the stand-in's journal that its requests
// went over one reused connection.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/MedianRatios.h"
#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/IniFile.h"
#include "standins/shop/ShopServer.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::core;

constexpr int kRequests = 1000;
constexpr const char* kKey = "BENCHKEY0123456789ABCDEFGHIJKLMN";
constexpr const char* kUserAgent = "Quiventa bench";
constexpr const char* kProductPath = "/api/products/1";
constexpr const char* kStockPath = "/api/stock_availables/1";

// The stand-in shop and the settings the connector reads, shared by all runs.
struct Shop {
  qv::shop::ShopServer server{Options()};
  fs::path dir;
  SettingsHolder settings;
  std::string stockBody;  // the stock row as a PUT sends it back

  static qv::shop::ShopOptions Options() {
    qv::shop::ShopOptions options;
    options.key = kKey;
    return options;
  }

  Shop() {
    server.Start(0);
    dir = fs::temp_directory_path() / ("qv_core_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto ini = std::make_shared<qv::IniFile>((dir / "Quiventa.ini").string());
    ini->WriteString(kSeccionPrestaShop, "URL PrestaShop", server.BaseUrl());
    ini->WriteString(kSeccionPrestaShop, "Webservice API Key", kKey);
    settings.Replace(ini);
    const auto written = std::chrono::steady_clock::now();

    qv::http::HttpClient get = CrearClientePreautenticado();
    const ShopSettings s = ShopSettings::Read(settings);
    PrepararClienteGet(get, s, kUserAgent);
    EnviarGet(get, ShopUrl(s, kProductPath, "/?ws_key="));  // raises when the product is missing
    qv::XmlDocument doc = LeerRespuestaXml(EnviarGet(get, ShopUrl(s, kStockPath, "/?ws_key=")).body);
    stockBody = CuerpoXml(doc);
    // A settings file changed in the last few seconds is read again from disk
    // at every read (file times are coarse); the service's file has settled
    // long before its requests, so the runs wait until this one has too.
    std::this_thread::sleep_until(written + std::chrono::milliseconds(3500));
  }
  ~Shop() {
    server.Stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Url(const char* path) const { return server.BaseUrl() + path; }
};

Shop& TheShop() {
  static Shop shop;
  return shop;
}

// Watches the connections the stand-in saw: its journal keeps only the
// latest requests, so it is read (timing paused) every few hundred requests.
class ConnectionWatch {
 public:
  ConnectionWatch(benchmark::State& state, qv::shop::ShopServer& server) : state_(state), server_(server) {
    server_.ResetCounts();
  }
  // Call once per iteration, inside the timed loop.
  void Tick() {
    if (++sinceRead_ < 250) return;
    state_.PauseTiming();
    Read();
    state_.ResumeTiming();
  }
  // Fails the run unless every request came over one connection.
  void Finish() {
    Read();
    state_.counters["connections"] = static_cast<double>(ports_.size());
    state_.counters["server_requests"] = static_cast<double>(requests_);
    if (ports_.size() > 1)
      state_.SkipWithError(("connection reuse lost: " + std::to_string(ports_.size()) + " connections").c_str());
  }

 private:
  void Read() {
    requests_ += server_.TotalCount();
    for (const auto& r : server_.Requests()) ports_.insert(r.remotePort);
    server_.ResetCounts();
    sinceRead_ = 0;
  }

  benchmark::State& state_;
  qv::shop::ShopServer& server_;
  std::set<int> ports_;
  long requests_ = 0;
  int sinceRead_ = 0;
};

void ConnectorGet(benchmark::State& state) {
  Shop& shop = TheShop();
  qv::http::HttpClient client = CrearClientePreautenticado();
  ConnectionWatch watch(state, shop.server);
  for (auto _ : state) {
    watch.Tick();
    const ShopSettings s = ShopSettings::Read(shop.settings);
    PrepararClienteGet(client, s, kUserAgent);
    benchmark::DoNotOptimize(EnviarGet(client, ShopUrl(s, kProductPath, "/?ws_key=")).body.size());
  }
  watch.Finish();
}

void ConnectorPut(benchmark::State& state) {
  Shop& shop = TheShop();
  qv::http::HttpClient client = CrearClienteRetado(shop.settings);
  ConnectionWatch watch(state, shop.server);
  for (auto _ : state) {
    watch.Tick();
    const ShopSettings s = ShopSettings::Read(shop.settings);
    PrepararClienteRetado(client, kUserAgent);
    const auto reply = EnviarXml(client, "PUT", ShopUrl(s, kStockPath, "/?ws_key="), shop.stockBody);
    if (reply.statusCode != 200) {
      state.SkipWithError(("PUT answered " + std::to_string(reply.statusCode)).c_str());
      break;
    }
  }
  watch.Finish();
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

struct Upload {
  const std::string* body;
  size_t offset = 0;
};

size_t Feed(char* buffer, size_t size, size_t count, void* in) {
  auto* up = static_cast<Upload*>(in);
  const size_t n = std::min(size * count, up->body->size() - up->offset);
  std::copy_n(up->body->data() + up->offset, n, buffer);
  up->offset += n;
  return n;
}

int Rewind(void* in, curl_off_t offset, int origin) {
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  static_cast<Upload*>(in)->offset = static_cast<size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

struct CurlHandle {
  CURL* handle = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
  }
};

// The timed loop of the bare benchmarks: one perform per iteration on the
// reused handle (before() readies the next), each answered 200, all over one
// connection.
template <typename BeforeEach>
void PerformEach(benchmark::State& state, Shop& shop, CurlHandle& curl, std::string& body, const char* failure,
                 BeforeEach before) {
  ConnectionWatch watch(state, shop.server);
  for (auto _ : state) {
    watch.Tick();
    body.clear();
    before();
    long status = 0;
    if (curl_easy_perform(curl.handle) != CURLE_OK ||
        curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
      state.SkipWithError(failure);
      break;
    }
    benchmark::DoNotOptimize(body.size());
  }
  watch.Finish();
}

// What a bare request sends: its address, its headers, the user agent, the
// key as user (and password) in the given authentication, the reply kept.
void SetUpRequest(CurlHandle& curl, const std::string& url, std::string& body,
                  std::initializer_list<const char*> headers, long auth, const char* password) {
  for (const char* h : headers) curl.headers = curl_slist_append(curl.headers, h);
  curl_easy_setopt(curl.handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.handle, CURLOPT_HTTPHEADER, curl.headers);
  curl_easy_setopt(curl.handle, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl.handle, CURLOPT_HTTPAUTH, auth);
  curl_easy_setopt(curl.handle, CURLOPT_USERNAME, kKey);
  curl_easy_setopt(curl.handle, CURLOPT_PASSWORD, password);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &body);
}

// What both bare PUTs send alike: the stock row's address, the connector's
// headers, the key as user and password once challenged, the reply kept.
void SetUpPut(CurlHandle& curl, const std::string& url, std::string& body) {
  SetUpRequest(curl, url, body, {"Accept: text/html,*/*", "Content-Type: text/xml", "Expect:"},
               static_cast<long>(CURLAUTH_ANY), kKey);
}

// The same GET on one reused easy handle: basic credentials sent at once.
void CurlGet(benchmark::State& state) {
  Shop& shop = TheShop();
  CurlHandle curl;
  std::string body;
  const std::string url = shop.Url(kProductPath);
  SetUpRequest(curl, url, body, {"Accept: text/html, */*", "Content-Type: application/x-www-form-urlencoded"},
               static_cast<long>(CURLAUTH_BASIC), "");
  PerformEach(state, shop, curl, body, "GET failed", [] {});
}

// The same PUT on one reused easy handle: no credentials until the 401
// challenge, then the key as user and password, as the challenged client does.
void CurlPut(benchmark::State& state) {
  Shop& shop = TheShop();
  CurlHandle curl;
  std::string body;
  Upload upload{&shop.stockBody};
  const std::string url = shop.Url(kStockPath);
  SetUpPut(curl, url, body);
  curl_easy_setopt(curl.handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl.handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(shop.stockBody.size()));
  curl_easy_setopt(curl.handle, CURLOPT_READFUNCTION, Feed);
  curl_easy_setopt(curl.handle, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl.handle, CURLOPT_SEEKFUNCTION, Rewind);
  curl_easy_setopt(curl.handle, CURLOPT_SEEKDATA, &upload);
  PerformEach(state, shop, curl, body, "PUT failed", [&] { upload.offset = 0; });
}

// The same PUT with the body handed over from memory and the method named,
// the form the connector's client sends it in (the read callback above makes
// libcurl write the head and the body apart).
void CurlPutFromMemory(benchmark::State& state) {
  Shop& shop = TheShop();
  CurlHandle curl;
  std::string body;
  const std::string url = shop.Url(kStockPath);
  SetUpPut(curl, url, body);
  curl_easy_setopt(curl.handle, CURLOPT_CUSTOMREQUEST, "PUT");
  curl_easy_setopt(curl.handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(shop.stockBody.size()));
  curl_easy_setopt(curl.handle, CURLOPT_POSTFIELDS, shop.stockBody.data());
  PerformEach(state, shop, curl, body, "PUT failed", [] {});
}

BENCHMARK(ConnectorGet)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(CurlGet)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(ConnectorPut)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(CurlPut)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(CurlPutFromMemory)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

// After the usual table, how much slower the connector's client is than bare
// libcurl for each request kind, from the medians of the repetitions.
int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int rc = qv::bench::RunWithMedians(argc, argv, [](const qv::bench::MedianReporter& r) {
    for (const char* kind : {"Get", "Put"}) {
      r.PrintRatio(std::string(kind) + " per request (us)", std::string("Connector") + kind, std::string("Curl") + kind);
    }
    r.PrintRatio("Put per request, bare body from memory (us)", "ConnectorPut", "CurlPutFromMemory");
  });
  curl_global_cleanup();
  return rc;
}
