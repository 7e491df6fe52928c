// What the HTTP and SMTP clients share over libcurl: the one-time global
// initialisation, the mapping of a TLS method onto what OpenSSL 3 offers and
// the watch that turns a silent connection into a read time-out.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/http/TlsMethod.h"

namespace qv::http::detail {

// Runs curl_global_init once per process, whichever thread comes first.
void EnsureCurlGlobalInit();

// The CURLOPT_SSLVERSION value for a method. SSL 2 and SSL 3 are gone from
// OpenSSL 3: they negotiate TLS 1.2 or later and set `substituted`. The TLS
// 1.x methods give the lowest version accepted; higher ones stay allowed.
struct TlsChoice {
  long sslVersion = CURL_SSLVERSION_DEFAULT;
  bool substituted = false;
};
TlsChoice ChooseTls(TlsMethod method);

// The log line that tells a substituted method once.
std::string TlsSubstitutionNotice(TlsMethod method);

// Where the clients' notices go when the caller set no log callback.
void LogToStderr(const std::string& line);

// Logs the notice of a substituted method the first time a client uses it
// on a TLS connection; `reported` is the client's memory of what it told.
void NoticeTlsOnce(unsigned& reported, TlsMethod method, const LogCallback& log);

// Watches a transfer once its connection is up: when neither a byte arrives
// nor one leaves for longer than the time-out, the transfer is aborted and
// Fired() tells the abort from any other failure. The caller arms it from its
// CURLOPT_PREREQFUNCTION (connection established, request not sent yet) and
// reports activity from its data callbacks.
//
// It also holds the transfer's overall limit: counted from Install (the
// start of the request), a transfer still running after it is aborted too
// and TotalFired() tells so, however steadily its bytes trickle in.
class ReadTimeoutWatch {
 public:
  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  // Zero: no overall limit.
  void SetTotalTimeout(std::chrono::milliseconds total) { total_ = total; }
  // Installs the progress callback on the handle; nothing when there is
  // neither a time-out nor an overall limit.
  void Install(CURL* curl);
  void Arm();
  void Activity();
  bool Fired() const { return fired_ || totalFired_; }
  bool TotalFired() const { return totalFired_; }

 private:
  static int OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                        curl_off_t ulnow);

  std::chrono::milliseconds timeout_{0};
  std::chrono::milliseconds total_{0};
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point last_{};
  curl_off_t lastDown_ = 0;
  curl_off_t lastUp_ = 0;
  bool armed_ = false;
  bool fired_ = false;
  bool totalFired_ = false;
};

}  // namespace qv::http::detail
