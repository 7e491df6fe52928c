// Raw loopback connections for the tests and benchmarks that write and read
// a request by hand (callers that trickle or keep their connections).
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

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

}  // namespace qv::service::testing
