// Raw loopback connections for the tests and benchmarks that write and read
// a request by hand (callers that trickle or keep their connections), and
// what the slow callers send.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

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
// `frase` when it is not empty) as `dir`/`nombre`-cert.pem and -key.pem;
// false when openssl cannot make them.
inline bool CrearCertificado(const std::string& dir, const std::string& nombre, const std::string& frase = "") {
  const std::string key = dir + "/" + nombre + "-key.pem", cert = dir + "/" + nombre + "-cert.pem";
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 " +
                          (frase.empty() ? std::string("-nodes") : "-passout pass:" + frase) +
                          " -subj /CN=localhost -days 1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace qv::service::testing
