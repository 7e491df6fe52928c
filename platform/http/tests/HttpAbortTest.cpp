// The abort switch of the HTTP client, against a loopback server that takes
// the request and never answers: the request in flight ends at once with
// its connection closed, and the client sends nothing after that.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/http/HttpClient.h"

namespace qv::http {
namespace {

using namespace std::chrono_literals;

// Accepts connections, reads what comes and answers nothing; counts the
// connections and notes when a client closes its side.
class SilentServer {
 public:
  SilentServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 8);
    socklen_t n = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SilentServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/slow"; }
  std::atomic<int> accepted{0};
  std::atomic<bool> requestRead{false};
  std::atomic<bool> clientClosed{false};

 private:
  void Serve() {
    int conn = -1;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      pollfd fds[2] = {{listen_, POLLIN, 0}, {conn, POLLIN, 0}};
      if (::poll(fds, conn >= 0 ? 2 : 1, 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int c = ::accept(listen_, nullptr, nullptr);
        if (c >= 0) {
          ++accepted;
          if (conn >= 0) ::close(conn);
          conn = c;
        }
      }
      if (conn >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
        char buf[4096];
        const ssize_t r = ::recv(conn, buf, sizeof buf, 0);
        if (r > 0) {
          requestRead = true;
        } else {
          clientClosed = true;
          ::close(conn);
          conn = -1;
        }
      }
    }
    if (conn >= 0) ::close(conn);
  }
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(HttpAbortTest, EndsTheRequestInFlightAndRefusesLaterOnes) {
  SilentServer server;
  auto abort = std::make_shared<HttpAbort>();
  HttpClient client(ClientKind::PreAuthenticating);
  client.SetAbort(abort);
  client.SetReadTimeout(60s);
  auto result = std::async(std::launch::async, [&] {
    try {
      client.Get(server.Url());
      return std::string("answered");
    } catch (const EHttpError& e) {
      return std::string(e.what());
    }
  });
  for (int i = 0; i < 400 && !server.requestRead; ++i) std::this_thread::sleep_for(25ms);
  ASSERT_TRUE(server.requestRead);
  EXPECT_FALSE(abort->Aborted());
  abort->Abort();
  EXPECT_TRUE(abort->Aborted());
  // The request ends long before its read time-out.
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(result.get(), "Request aborted");
  for (int i = 0; i < 400 && !server.clientClosed; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_TRUE(server.clientClosed);
  // Nothing more goes out.
  EXPECT_THROW(client.Get(server.Url()), EHttpError);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.accepted, 1);
}

TEST(HttpAbortTest, ASwitchNeverThrownChangesNothing) {
  SilentServer server;
  auto abort = std::make_shared<HttpAbort>();
  HttpClient client(ClientKind::PreAuthenticating);
  client.SetAbort(abort);
  client.SetReadTimeout(1s);
  EXPECT_THROW(client.Get(server.Url()), EHttpReadTimeout);
  // Thrown once the client is gone: nothing to close.
  { HttpClient other(ClientKind::PreAuthenticating); other.SetAbort(abort); }
  abort->Abort();
  EXPECT_TRUE(abort->Aborted());
}

// A switch given to the work a thread runs, not to its clients: a client
// made inside that work, with no switch of its own, is cut all the same;
// outside the scope a new client has none.
TEST(HttpAbortTest, AScopeCutsTheClientsMadeInsideTheWorkOfItsThread) {
  SilentServer server;
  auto abort = std::make_shared<HttpAbort>();
  auto result = std::async(std::launch::async, [&] {
    HttpAbortScope scope(abort);
    HttpClient inner(ClientKind::Challenged);  // made deep inside the work
    inner.SetReadTimeout(60s);
    try {
      inner.Get(server.Url());
      return std::string("answered");
    } catch (const EHttpError& e) {
      return std::string(e.what());
    }
  });
  for (int i = 0; i < 400 && !server.requestRead; ++i) std::this_thread::sleep_for(25ms);
  ASSERT_TRUE(server.requestRead);
  abort->Abort();
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(result.get(), "Request aborted");
  EXPECT_EQ(HttpAbortScope::Current(), nullptr);
  {
    HttpAbortScope scope(abort);
    EXPECT_EQ(HttpAbortScope::Current(), abort);
  }
  EXPECT_EQ(HttpAbortScope::Current(), nullptr);
}

}  // namespace
}  // namespace qv::http
