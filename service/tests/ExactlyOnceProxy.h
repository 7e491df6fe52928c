// A loopback TCP proxy of the tests' own, put between the service and a
// server (the test Firebird server) so that a test can take the server away
// from the service without stopping it: every connection through it cut at
// once and new ones refused, then served again.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv::service::testing {

class ProxyTcp {
 public:
  // Forwards 127.0.0.1:<Puerto()> to host:port (a dotted IPv4 address).
  ProxyTcp(const std::string& host, int port) {
    destino_.sin_family = AF_INET;
    destino_.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &destino_.sin_addr) != 1)
      throw std::runtime_error("proxy: not an IPv4 address: " + host);
    escucha_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int si = 1;
    ::setsockopt(escucha_, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(escucha_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escucha_, 64) != 0)
      throw std::runtime_error("proxy: cannot listen");
    socklen_t n = sizeof a;
    ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&a), &n);
    puerto_ = ntohs(a.sin_port);
    aceptador_ = std::thread([this] { Aceptar(); });
  }
  ~ProxyTcp() {
    fin_ = true;
    Cortar();
    aceptador_.join();
    for (auto& t : bombas_) t.join();
    ::close(escucha_);
  }
  ProxyTcp(const ProxyTcp&) = delete;
  ProxyTcp& operator=(const ProxyTcp&) = delete;

  int Puerto() const { return puerto_; }
  // Every live connection is cut (both ends) and new ones are closed at once.
  void Cortar() {
    cortado_ = true;
    std::lock_guard<std::mutex> l(m_);
    for (int fd : vivos_) ::shutdown(fd, SHUT_RDWR);
  }
  void Restaurar() { cortado_ = false; }
  // The next `veces` replies of the server that begin with `comienzo` (a
  // status line, "HTTP/1.1 201") go no further than their status line: the
  // connection is cut there, the server having done its work.
  void CortarRespuestas(const std::string& comienzo, int veces) {
    std::lock_guard<std::mutex> l(m_);
    respuestaCortada_ = comienzo;
    cortes_ = veces;
  }
  int Cortes() const { return cortesHechos_; }
  int Aceptadas() const { return aceptadas_; }

 private:
  void Aceptar() {
    while (!fin_) {
      pollfd p{escucha_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int cliente = ::accept(escucha_, nullptr, nullptr);
      if (cliente < 0) continue;
      if (cortado_) {
        ::close(cliente);
        continue;
      }
      const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
      if (::connect(servidor, reinterpret_cast<const sockaddr*>(&destino_), sizeof destino_) != 0) {
        ::close(servidor);
        ::close(cliente);
        continue;
      }
      ++aceptadas_;
      {
        std::lock_guard<std::mutex> l(m_);
        vivos_.insert(cliente);
        vivos_.insert(servidor);
      }
      bombas_.emplace_back([this, cliente, servidor] { Bombear(cliente, servidor); });
    }
  }
  // Copies both ways until one side ends or the proxy cuts them.
  void Bombear(int a, int b) {
    char buf[65536];
    pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    bool vivo = true;
    while (vivo && !fin_) {
      if (::poll(p, 2, 100) < 0) break;
      for (int i = 0; i < 2 && vivo; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
        if (n <= 0 || cortado_) {
          vivo = false;
          break;
        }
        if (i == 1 && CortarAqui(std::string_view(buf, static_cast<size_t>(n)))) {
          const std::string_view recibido(buf, static_cast<size_t>(n));
          const size_t linea = recibido.find("\r\n");  // the status line goes, nothing after it
          ::send(p[0].fd, buf, linea == std::string_view::npos ? recibido.size() : linea + 2, MSG_NOSIGNAL);
          vivo = false;
          break;
        }
        for (ssize_t hecho = 0; hecho < n;) {
          const ssize_t w = ::send(p[1 - i].fd, buf + hecho, static_cast<size_t>(n - hecho), MSG_NOSIGNAL);
          if (w <= 0) {
            vivo = false;
            break;
          }
          hecho += w;
        }
      }
    }
    std::lock_guard<std::mutex> l(m_);
    vivos_.erase(a);
    vivos_.erase(b);
    ::shutdown(a, SHUT_RDWR);
    ::shutdown(b, SHUT_RDWR);
    ::close(a);
    ::close(b);
  }

  bool CortarAqui(std::string_view datos) {
    std::lock_guard<std::mutex> l(m_);
    if (cortes_ <= 0 || respuestaCortada_.empty() || datos.substr(0, respuestaCortada_.size()) != respuestaCortada_)
      return false;
    --cortes_;
    ++cortesHechos_;
    return true;
  }

  std::string respuestaCortada_;
  int cortes_ = 0;
  std::atomic<int> cortesHechos_{0};
  sockaddr_in destino_{};
  int escucha_ = -1;
  int puerto_ = 0;
  std::atomic<bool> fin_{false}, cortado_{false};
  std::atomic<int> aceptadas_{0};
  std::mutex m_;
  std::set<int> vivos_;
  std::thread aceptador_;
  std::vector<std::thread> bombas_;  // touched by the accepting thread only, then by the destructor
};

}  // namespace qv::service::testing
