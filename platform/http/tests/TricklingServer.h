// A loopback server that trickles its reply, for the tests of the overall
// limit of a request.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace qv::http::test_support {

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
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Url() const { return Base() + "/api/orders"; }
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

}  // namespace qv::http::test_support
