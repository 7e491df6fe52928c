// The TLS protocol choices a connection may be configured with, named after
// the method values the settings store (sslvSSLv2 ... sslvTLSv1_2). Both the
// HTTP and the SMTP clients take one.
#pragma once

#include <functional>
#include <string>

namespace qv::http {

enum class TlsMethod {
  Default,  // nothing selected: the TLS library negotiates as it sees fit
  SSLv2,    // sslvSSLv2
  SSLv23,   // sslvSSLv23: negotiate the best version both sides speak
  SSLv3,    // sslvSSLv3
  TLSv1,    // sslvTLSv1
  TLSv1_1,  // sslvTLSv1_1
  TLSv1_2,  // sslvTLSv1_2
};

// Receives the notices of a client (one line each).
using LogCallback = std::function<void(const std::string&)>;

// The setting's name of a method ("sslvTLSv1_2"; "default" for Default).
std::string TlsMethodName(TlsMethod method);

}  // namespace qv::http
