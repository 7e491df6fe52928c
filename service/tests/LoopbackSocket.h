// Raw loopback connections for the tests and benchmarks that write and read
// a request by hand (callers that trickle or keep their connections), what
// they read back, and what the slow callers send.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace qv::service::testing {

// A connection to 127.0.0.1:`puerto`, with no delay on small writes; -1
// when it cannot be made.
inline int ConectarLoopback(int puerto) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(static_cast<uint16_t>(puerto));
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) {
    ::close(s);
    return -1;
  }
  int si = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &si, sizeof si);
  return s;
}

// Sends all of `texto`; false when the connection refuses it.
inline bool EnviarTodo(int s, const std::string& texto) {
  return ::send(s, texto.data(), texto.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(texto.size());
}

// True once the server has closed `s` (its end reads as finished or reset);
// what it had sent is read and dropped.
inline bool CerradaPorElServidor(int s) {
  pollfd p{s, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char buf[256];
  const ssize_t n = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// What `s` reads until `fin` has come (empty: until the connection ends) or
// `ms` pass; `cerrada`, when given, tells whether the connection ended.
inline std::string LeerHasta(int s, const std::string& fin, int ms = 5000, bool* cerrada = nullptr) {
  std::string visto;
  if (cerrada) *cerrada = false;
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while ((fin.empty() || visto.find(fin) == std::string::npos) && std::chrono::steady_clock::now() < hasta) {
    pollfd p{s, POLLIN, 0};
    char buf[4096];
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) {
      if (cerrada) *cerrada = true;
      break;
    }
    visto.append(buf, static_cast<size_t>(n));
  }
  return visto;
}

// One whole reply (head and Content-Length body) read from `s` within
// `ms`; empty when none came.
inline std::string LeerRespuesta(int s, int ms) {
  std::string r;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const size_t cabeza = r.find("\r\n\r\n");
    if (cabeza != std::string::npos) {
      const size_t cl = r.find("Content-Length: ");
      const size_t largo = cl == std::string::npos ? 0 : std::stoul(r.substr(cl + 16));
      if (r.size() >= cabeza + 4 + largo) return r;
    }
    const auto queda =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now()).count();
    if (queda <= 0) return {};
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(queda)) <= 0) return {};
    char buf[4096];
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) return {};
    r.append(buf, static_cast<size_t>(n));
  }
}

// A slow caller: it sends `deUnaVez` at once, then `gota` one byte at a
// time (over and over), over TLS when `tls` (the bytes of a handshake that
// never ends).
struct CallerLento {
  std::string nombre;
  std::string deUnaVez;
  std::string gota;
  bool tls = false;
};

// The slow callers of Conectado below `ruta` (the methods' path): a
// request head, a chunked body, a long body (past 32 KB, under the limit of
// a POST) and a TLS handshake.
inline std::vector<CallerLento> CallersLentos(const std::string& ruta) {
  const std::string post = "POST " + ruta + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  return {
      {"cabeza", "", "GET " + ruta + "Conectado HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false},
      {"cuerpo troceado", post + "Transfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n", false},
      {"cuerpo largo", post + "Content-Length: 40000\r\n\r\n" + std::string(33000, 'x'), "x", false},
      {"saludo TLS", "", std::string("\x16\x03\x01\x00\xc8\x01\x00\x00\xc4\x03\x03", 11) + std::string(189, 'q'), true},
  };
}

// A new self-signed certificate and its key file (under the pass phrase
// `frase` when it is not empty) as `dir`/`nombre`-cert.pem and -key.pem, on
// an RSA key of `bits`; false when openssl cannot make them.
inline bool CrearCertificado(const std::string& dir, const std::string& nombre, const std::string& frase = "",
                             int bits = 2048) {
  const std::string key = dir + "/" + nombre + "-key.pem", cert = dir + "/" + nombre + "-cert.pem";
  const std::string cmd = "openssl req -x509 -newkey rsa:" + std::to_string(bits) + " " +
                          (frase.empty() ? std::string("-nodes") : "-passout pass:" + frase) +
                          " -subj /CN=localhost -days 1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace qv::service::testing
