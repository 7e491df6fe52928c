// Test support for the shop stand-in: a fixture with a server on a free
// loopback port, clients for it, the recorded shop replies and XML helpers.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "standins/shop/ShopServer.h"

namespace qv::shop::testing {

inline constexpr const char* kKey = "QVTESTKEY0123456789QVTESTKEY0123";

// A file of tests/recorded: replies and request bodies of a real shop.
inline std::string Recorded(const std::string& name) {
  std::ifstream in(std::string(QV_SHOP_RECORDED_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing recorded file " << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

// A recorded text with the recorded shop's address replaced by `base`.
inline std::string RecordedAt(const std::string& name, const std::string& base) {
  return ReplaceAll(Recorded(name), "http://127.0.0.1:8090/", base);
}

struct Xml {
  explicit Xml(const std::string& text) {
    ok = static_cast<bool>(doc.load_string(text.c_str()));
  }
  pugi::xml_node Root() const { return doc.child("prestashop"); }
  // The text of the node at a path below <prestashop> ("product/id").
  std::string At(const std::string& path) const {
    return Root().first_element_by_path(path.c_str()).text().get();
  }
  pugi::xml_document doc;
  bool ok = false;
};

// The ids of a list reply: attribute id, or child <id> with display=full.
inline std::vector<long long> ListIds(const std::string& text) {
  Xml xml(text);
  std::vector<long long> ids;
  for (const pugi::xml_node& e : xml.Root().first_child().children()) {
    const std::string id = e.attribute("id") ? e.attribute("id").value() : e.child("id").text().get();
    ids.push_back(std::stoll(id));
  }
  return ids;
}

// Where two XML trees differ in element names or attribute names, each run
// of same-named siblings taken once; below <associations> an empty
// association matches a filled one. Empty: the same shape.
inline void CompareShape(const pugi::xml_node& a, const pugi::xml_node& b, const std::string& path,
                         bool inAssociations, std::vector<std::string>& diffs) {
  const std::string here = path + "/" + a.name();
  if (std::string(a.name()) != b.name()) {
    diffs.push_back(here + ": element " + b.name() + " expected");
    return;
  }
  std::vector<std::string> aa, ba;
  for (const auto& x : a.attributes()) aa.push_back(x.name());
  for (const auto& x : b.attributes()) ba.push_back(x.name());
  std::sort(aa.begin(), aa.end());
  std::sort(ba.begin(), ba.end());
  if (aa != ba) diffs.push_back(here + ": attributes differ");
  const auto runs = [](const pugi::xml_node& n) {
    std::vector<pugi::xml_node> out;
    for (const pugi::xml_node& c : n.children())
      if (c.type() == pugi::node_element && (out.empty() || std::string(out.back().name()) != c.name()))
        out.push_back(c);
    return out;
  };
  const auto ac = runs(a), bc = runs(b);
  if (inAssociations && (ac.empty() || bc.empty())) return;
  if (ac.size() != bc.size()) {
    diffs.push_back(here + ": " + std::to_string(ac.size()) + " kinds of children, " + std::to_string(bc.size()) +
                    " expected");
    return;
  }
  const bool below = inAssociations || std::string(a.name()) == "associations";
  for (size_t i = 0; i < ac.size(); ++i) CompareShape(ac[i], bc[i], here, below, diffs);
}

inline std::vector<std::string> ShapeDiffs(const std::string& ours, const std::string& recorded) {
  Xml a(ours), b(recorded);
  if (!a.ok || !b.ok) return {"not XML"};
  std::vector<std::string> diffs;
  CompareShape(a.Root(), b.Root(), "", false, diffs);
  return diffs;
}

class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override { StartServer({}); }

  void StartServer(ShopOptions options) {
    server_.reset();
    if (options.key.empty()) options.key = kKey;
    server_ = std::make_unique<ShopServer>(options);
    server_->Start(0);
  }

  // A client that sends the key as basic-authentication user name.
  httplib::Client Client(bool withKey = true) const {
    httplib::Client c("127.0.0.1", server_->Port());
    if (withKey) c.set_basic_auth(kKey, "");
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    return c;
  }

  httplib::Result Get(const std::string& path) const { return Client().Get(path.c_str()); }
  httplib::Result Post(const std::string& path, const std::string& body) const {
    return Client().Post(path.c_str(), body, "text/xml");
  }
  httplib::Result Put(const std::string& path, const std::string& body) const {
    return Client().Put(path.c_str(), body, "text/xml");
  }
  httplib::Result Delete(const std::string& path) const { return Client().Delete(path.c_str()); }

  // "http://127.0.0.1:PORT/", as links in replies begin.
  std::string Base() const { return server_->BaseUrl() + "/"; }

  ShopServer& Server() { return *server_; }

  std::unique_ptr<ShopServer> server_;
};

}  // namespace qv::shop::testing
