// A real SMTP server on a free loopback port for tests: aiosmtpd run as a
// child process (smtp_test_server.py beside this file) for the life of the
// object. Every message it accepts is kept in a folder as NNNN.eml (the bytes
// received) and NNNN.json (envelope, session and the parsed message).
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/http/tests/TestCertificate.h"

namespace qv::testing {

class SmtpTestServer {
 public:
  struct Options {
    std::string tls = "none";  // none, starttls, implicit
    const TestCertificate* certificate = nullptr;
    std::string user;      // login required when set
    std::string password;
    std::string holdFile;  // replies wait while this file exists
    std::string refusal;   // the reply to a refused login; login offered without TLS
  };

  // Raises std::runtime_error when the server does not start.
  explicit SmtpTestServer(const Options& options);
  ~SmtpTestServer();
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  int Port() const { return port_; }
  // The messages received so far, oldest first.
  std::vector<nlohmann::json> Messages() const;
  // The bytes of message index (from 0) as received.
  std::string Raw(size_t index) const;

 private:
  void Stop();

  TempDir dir_;
  pid_t pid_ = -1;
  int input_ = -1;
  int port_ = 0;
};

}  // namespace qv::testing
