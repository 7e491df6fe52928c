/*
 * Holds the libcurl helpers for TLS choice, notices and time-outs. The watch works from libcurl's
 * progress callback: Install starts the overall clock and hooks the callback, Arm starts the
 * silence clock once connected, and a non-zero return from the callback ends the transfer, with a
 * flag left behind to tell why.
 */
#include "platform/http/CurlSupport.h"

#include <cstdio>
#include <mutex>

namespace qv::http {

std::string TlsMethodName(TlsMethod method) {
  switch (method) {
    case TlsMethod::Default: return "default";
    case TlsMethod::SSLv2: return "sslvSSLv2";
    case TlsMethod::SSLv23: return "sslvSSLv23";
    case TlsMethod::SSLv3: return "sslvSSLv3";
    case TlsMethod::TLSv1: return "sslvTLSv1";
    case TlsMethod::TLSv1_1: return "sslvTLSv1_1";
    case TlsMethod::TLSv1_2: return "sslvTLSv1_2";
  }
  return "default";
}

}  // namespace qv::http

namespace qv::http::detail {

void EnsureCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TlsChoice ChooseTls(TlsMethod method) {
  switch (method) {
    case TlsMethod::Default:
    case TlsMethod::SSLv23: return {CURL_SSLVERSION_DEFAULT, false};
    case TlsMethod::SSLv2:
    case TlsMethod::SSLv3: return {CURL_SSLVERSION_TLSv1_2, true};
    case TlsMethod::TLSv1: return {CURL_SSLVERSION_TLSv1_0, false};
    case TlsMethod::TLSv1_1: return {CURL_SSLVERSION_TLSv1_1, false};
    case TlsMethod::TLSv1_2: return {CURL_SSLVERSION_TLSv1_2, false};
  }
  // Reached only by a value outside the enumerators; it gets libcurl's default.
  return {CURL_SSLVERSION_DEFAULT, false};
}

std::string TlsSubstitutionNotice(TlsMethod method) {
  return "El método TLS " + TlsMethodName(method) +
         " ya no está disponible; se negocia TLS 1.2 o superior";
}

void LogToStderr(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void NoticeTlsOnce(unsigned& reported, TlsMethod method, const LogCallback& log) {
  if (!ChooseTls(method).substituted) return;
  // One bit per method, so a client that changes method is told about each substituted one once;
  // value 2, for instance, uses mask 4.
  const unsigned bit = 1u << static_cast<unsigned>(method);
  if (reported & bit) return;
  reported |= bit;
  if (log) {
    log(TlsSubstitutionNotice(method));
  } else {
    LogToStderr(TlsSubstitutionNotice(method));
  }
}

// The flags are cleared first, even when no limit is set, so a reused watch does not report the
// previous transfer's time-out.
void ReadTimeoutWatch::Install(CURL* curl) {
  armed_ = false;
  fired_ = false;
  totalFired_ = false;
  start_ = std::chrono::steady_clock::now();
  if (timeout_.count() <= 0 && total_.count() <= 0) return;
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ReadTimeoutWatch::OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

void ReadTimeoutWatch::Arm() {
  armed_ = true;
  lastDown_ = 0;
  lastUp_ = 0;
  last_ = std::chrono::steady_clock::now();
}

void ReadTimeoutWatch::Activity() { last_ = std::chrono::steady_clock::now(); }

int ReadTimeoutWatch::OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t,
                                 curl_off_t ulnow) {
  auto* watch = static_cast<ReadTimeoutWatch*>(self);
  const auto now = std::chrono::steady_clock::now();
  // Checked before the armed test, so the overall limit also covers the time spent connecting.
  if (watch->total_.count() > 0 && now - watch->start_ > watch->total_) {
    watch->totalFired_ = true;
    return 1;
  }
  if (!watch->armed_ || watch->timeout_.count() <= 0) return 0;
  // Any change in either byte counter restarts the silence clock. With a 5000 ms time-out, bytes
  // seen at 4000 ms allow silence until 9000 ms.
  if (dlnow != watch->lastDown_ || ulnow != watch->lastUp_) {
    watch->lastDown_ = dlnow;
    watch->lastUp_ = ulnow;
    watch->last_ = now;
    return 0;
  }
  if (now - watch->last_ > watch->timeout_) {
    watch->fired_ = true;
    return 1;  // aborts the transfer
  }
  return 0;
}

}  // namespace qv::http::detail
