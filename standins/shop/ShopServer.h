// The shop stand-in as a server: the webservice of a PrestaShop 8 shop on a
// loopback port, over the in-memory state of a Store, with request counters,
// a request journal and injectable faults for tests. Tests run it in-process;
// the program shop_standin runs it on its own.
//
// Webservice: /api/... as the shop answers it (key as basic-authentication
// user name or as the ws_key query parameter).
// Control, outside the webservice, with the same key:
//   GET    /_control/counts     {"total": n, "counts": {"GET products": 2, ...}}
//   GET    /_control/requests   the journal, oldest first
//   POST   /_control/reset      counters, journal and faults cleared;
//                               ?data=demo|empty also reloads a data set
//   POST   /_control/fault      a fault as JSON: {"method": "PUT", "path": "/api/stock_availables",
//                               "times": 1, "delay_ms": 0, "status": 500, "body": "...",
//                               "content_type": "...", "drop": false, "drop_after": false,
//                               "gateway": false}
//   DELETE /_control/fault      all faults removed
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "standins/shop/ShopStore.h"

namespace qv::shop {

struct ShopOptions {
  std::string key;                // the webservice key; required
  std::string dataSet = "demo";   // "demo" or "empty"
  std::string stateFile;          // loaded at start when it exists, written after every change
  std::string shopName = "Quiventa test shop";
  int threads = 16;               // connections served at the same time
  // The largest picture an image upload takes (the shop's
  // PS_PRODUCT_PICTURE_MAX_SIZE); a larger one is refused with error 72.
  size_t imageMaxBytes = 8388608;
};

// A failure to inject into the requests whose method and decoded path match.
struct Fault {
  std::string method;        // "GET", "PUT" ...; empty or "*": any
  std::string pathPrefix;    // "/api/stock_availables"; empty: any
  int times = 1;             // how many requests it hits; 0 or less: all
  int delayMs = 0;           // waited before anything else
  int status = 0;            // answered instead of the shop's reply; 0: the shop answers
  std::string body;          // the body of that answer
  std::string contentType = "text/xml;charset=utf-8";
  bool drop = false;         // the connection is closed without a reply
  // The shop serves the request (its change is made), then the connection
  // is closed without the reply: an answer lost on its way back.
  bool dropAfter = false;
  // The answer of `status` comes from a server on the way (a gateway's
  // page): without the webservice's own headers.
  bool gateway = false;
  // In-process tests only: run on the request's thread before anything
  // else, the request held until it returns (a change made while the
  // client waits for its reply).
  std::function<void()> hold = {};
};

// One webservice request as the journal keeps it.
struct RequestRecord {
  std::string method;
  std::string target;        // path and query, the ws_key value masked
  std::string resource;      // "products", "images/products", "/" for the API root
  int status = 0;            // 0: dropped
  std::string keySource;     // "ws_key" (also beside a basic user), "basic" or "none"
  bool keyValid = false;     // the key that decides (the basic user's when both come) is the shop's
  std::string contentType;   // of the request
  size_t bodySize = 0;
  int remotePort = 0;        // the client's port: equal ports, one reused connection
};

class ShopServer {
 public:
  explicit ShopServer(ShopOptions options);  // throws std::invalid_argument without a key
  ~ShopServer();
  ShopServer(const ShopServer&) = delete;
  ShopServer& operator=(const ShopServer&) = delete;

  // Binds 127.0.0.1 on `port` (0: a free one) and serves on threads of its
  // own; returns the port. Throws std::runtime_error when it cannot bind.
  int Start(int port = 0);
  void Stop();
  int Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:PORT"

  // Webservice requests counted by method and resource ("GET products").
  std::map<std::string, int> Counts() const;
  int Count(const std::string& method, const std::string& resource) const;
  int TotalCount() const;
  std::vector<RequestRecord> Requests() const;
  void ResetCounts();  // counters and journal

  void AddFault(Fault fault);
  void ClearFaults();

  // Runs `fn` on the state while no request is served (the state file, if
  // any, is written afterwards).
  void WithStore(const std::function<void(Store&)>& fn);
  void Reseed(const std::string& dataSet);
  void SaveState(const std::string& path);
  void LoadState(const std::string& path);  // throws std::runtime_error

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv::shop
