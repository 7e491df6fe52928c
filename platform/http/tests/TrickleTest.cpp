// A reply that trickles in: a byte every 100 ms keeps the silence watch
// quiet, so only the request's overall limit ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/http/HttpClient.h"
#include "platform/http/tests/TricklingServer.h"

namespace qv::http {
namespace {

using namespace std::chrono_literals;
using test_support::TricklingServer;

// How a GET ended: the reply's body, or the text of the time-out.
std::string Outcome(HttpClient& client, const std::string& url) {
  try {
    return "body " + client.Get(url).body;
  } catch (const EHttpReadTimeout& e) {
    return std::string("timeout ") + e.what();
  }
}

TEST(TricklingReply, EndsAtTheOverallLimit) {
  // total: the overall limit set, or none (ten times the read time-out).
  struct Case {
    ClientKind kind;
    std::chrono::milliseconds read;
    std::optional<std::chrono::milliseconds> total;
  };
  const Case cases[] = {
      {ClientKind::PreAuthenticating, 1s, std::nullopt},  // "Timeout" 1: 10 s in all
      {ClientKind::Challenged, 1s, std::nullopt},
      {ClientKind::PreAuthenticating, 5s, 2s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    SCOPED_TRACE(c.read.count());
    // 300 bytes at one each 100 ms: 30 s of a reply that is never silent
    // for a second.
    TricklingServer server(300, 100ms);
    HttpClient client(c.kind);
    client.SetConnectTimeout(1s);
    client.SetReadTimeout(c.read);
    if (c.total) client.SetTotalTimeout(*c.total);
    EXPECT_EQ(Outcome(client, server.Url()), "timeout Request timed out.");
    EXPECT_LT(server.Sent(), 300);
  }
}

TEST(TricklingReply, AReplyWithinTheLimitIsWhole) {
  // 20 bytes at one each 100 ms: 2 s, within the 30 s of a 3 s "Timeout".
  TricklingServer server(20, 100ms);
  HttpClient client(ClientKind::PreAuthenticating);
  client.SetReadTimeout(3s);
  EXPECT_EQ(Outcome(client, server.Url()), "body " + std::string(20, 'x'));
}

}  // namespace
}  // namespace qv::http
