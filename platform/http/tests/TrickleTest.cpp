// A reply that trickles in: a byte every 100 ms keeps the silence watch
// quiet, so only the request's overall limit ends it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/http/HttpClient.h"

namespace qv::http {
namespace {

using namespace std::chrono_literals;

// A loopback server that answers every request with a body of `bytes`
// bytes, one every `gap`, until the client hangs up or it is stopped.
class TricklingServer {
 public:
  TricklingServer(int bytes, std::chrono::milliseconds gap) : bytes_(bytes), gap_(gap) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TricklingServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/orders"; }
  int Sent() const { return sent_; }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // The request's head, then the reply's, then the body byte by byte.
      std::string head;
      char buf[1024];
      while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                std::to_string(bytes_) + "\r\n\r\n";
      bool open = ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL) > 0;
      for (int i = 0; open && i < bytes_ && !stop_; ++i) {
        std::this_thread::sleep_for(gap_);
        open = ::send(c, "x", 1, MSG_NOSIGNAL) == 1;
        if (open) ++sent_;
      }
      ::close(c);
    }
  }

  int bytes_;
  std::chrono::milliseconds gap_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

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
