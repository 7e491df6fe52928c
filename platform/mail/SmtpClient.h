// SMTP client over libcurl for plain-text notices: one message per Send, to
// one or more recipients, over a plain connection, STARTTLS or implicit TLS,
// with authentication when a user name is set. The message goes out as UTF-8
// text with its MIME headers (Date, Message-ID, MIME-Version, Content-Type);
// a subject or display name beyond ASCII travels as RFC 2047 encoded words.
//
// Server certificates are always verified, against the machine's trusted
// authorities or the CA file given. Each Send opens its own connection; a
// client holds only settings and may be reused, by one thread at a time.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/http/TlsMethod.h"
#include "platform/runtime/Exception.h"

namespace qv::mail {

enum class SmtpSecurity {
  None,         // plain SMTP
  StartTls,     // plain connection upgraded with STARTTLS; the send fails without it
  ImplicitTls,  // TLS from the first byte (smtps)
};

struct MailAddress {
  std::string address;  // "avisos@example.com"
  std::string name;     // display name, may be empty
};

struct MailMessage {
  MailAddress from;
  std::vector<MailAddress> to;
  std::string subject;
  std::string body;  // UTF-8 text; LF, CR LF or CR line breaks
};

// A message that could not be handed over. The text is libcurl's, followed by
// the server's reply when the server refused something.
class ESmtpError : public qv::Exception {
 public:
  ESmtpError(const std::string& message, int curlCode, int smtpCode, std::string serverReply = {})
      : Exception(message), curlCode_(curlCode), smtpCode_(smtpCode),
        serverReply_(std::move(serverReply)) {}
  int CurlCode() const { return curlCode_; }     // libcurl's CURLcode, 0 for a refused input
  int SmtpCode() const { return smtpCode_; }     // the server's last reply code, 0 for none
  const std::string& ServerReply() const { return serverReply_; }  // its last reply's text

 private:
  int curlCode_;
  int smtpCode_;
  std::string serverReply_;
};

class SmtpClient {
 public:
  SmtpClient();

  void SetHost(std::string host);
  void SetPort(int port);  // default 25; 1 to 65535
  // Authenticates with these when the user name is not empty.
  void SetCredentials(std::string user, std::string password);
  void SetSecurity(SmtpSecurity security);
  // With a user name set, refuse to send when the server offers no login at
  // all, rather than sending without authenticating (default: off).
  void SetCheckAuthCapability(bool on);

  void SetTlsMethod(http::TlsMethod method);
  // A PEM file of certificate authorities to verify the server against.
  void SetCaFile(std::string path);
  // Zero keeps libcurl's default for the connection (which here includes the
  // greeting, STARTTLS and the login) and waits for ever for the rest.
  void SetConnectTimeout(std::chrono::milliseconds timeout);
  void SetReadTimeout(std::chrono::milliseconds timeout);
  // Where the client's notices go (default: standard error).
  void SetLogCallback(http::LogCallback log);

  // Connects, hands the message over and disconnects; ESmtpError on failure.
  void Send(const MailMessage& message);

 private:
  std::string host_;
  int port_ = 25;
  std::string user_;
  std::string password_;
  SmtpSecurity security_ = SmtpSecurity::None;
  bool checkAuthCapability_ = false;
  http::TlsMethod tlsMethod_ = http::TlsMethod::Default;
  std::string caFile_;
  std::chrono::milliseconds connectTimeout_{0};
  std::chrono::milliseconds readTimeout_{0};
  http::LogCallback log_;
  unsigned tlsNoticed_ = 0;
};

}  // namespace qv::mail
