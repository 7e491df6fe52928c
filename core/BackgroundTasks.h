// The data module's background work on the thread pool: the notice e-mail
// (the notice spool sent as one message), the public-address lookup and the
// dynamic-DNS (No-IP) update that follows it. An address counts as sent
// only after the service's "good" or "nochg": any other outcome sends it
// again at the next update (a refused login after a wait, see
// BackgroundTaskOptions).
//
// BackgroundTasks keeps the state these tasks share (the mail failure flag,
// the public address as last learned and as last sent) behind locks, reads
// the settings through a snapshot of the SettingsHolder at every run and
// gives every run its own SMTP or HTTP client. One notice e-mail runs at a
// time; a start while one runs lines up one more run behind it (further
// starts meanwhile are dropped: that run sends whatever the spool holds then).
//
// The starters return at once; the bodies never raise. The object may be
// destroyed while a task still runs (the task keeps the shared state alive);
// the pool must outlive the tasks started on it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/LogFiles.h"
#include "core/Settings.h"
#include "platform/http/TlsMethod.h"
#include "platform/tasks/ThreadPool.h"

namespace qv::core {

// The maker's public-address endpoint: answers {"result": ["<address>"]}.
inline constexpr const char* kDireccionConsultaIp = "https://ip.orvalde.com/api/ip";
// The No-IP update service; the request goes to <base>/nic/update?...
inline constexpr const char* kDireccionNoIp = "https://dynupdate.no-ip.com";
// Start of the sign-in address that Gmail names when it refuses a login.
inline constexpr const char* kDireccionLoginGmail = "https://accounts.google.com/signin/";

struct BackgroundTaskOptions {
  // TLS method of the mail connection ("Version SSL" of the data module).
  qv::http::TlsMethod mailTlsMethod = qv::http::TlsMethod::Default;
  // User agent of the dynamic-DNS request (the data module's UserAgent).
  std::string userAgent;
  std::string publicAddressUrl = kDireccionConsultaIp;
  std::string noIpBaseUrl = kDireccionNoIp;
  std::string gmailSignInPrefix = kDireccionLoginGmail;
  // Certificate authorities to verify the servers against; empty: the
  // machine's trusted ones.
  std::string caFile;
  // Time allowed for connecting and for each silence of a reply.
  std::chrono::milliseconds timeout{60000};
  // After a "badauth" reply (or "nohost", "abuse", "!donator", "badagent",
  // "911", as final) the update is not sent again with the same account and
  // host for this long, doubled at each further refusal up to
  // `noIpMaxBackoff`; a change of account, password or host lifts it.
  std::chrono::milliseconds noIpBackoff{std::chrono::minutes(30)};
  std::chrono::milliseconds noIpMaxBackoff{std::chrono::hours(24)};
  // The clock of that wait (tests give their own).
  std::function<std::chrono::steady_clock::time_point()> now;
  // Opens an address in the user's browser (the administration program).
  // Empty (the service): a Gmail refusal is only logged.
  std::function<void(const std::string&)> openBrowser;
};

// The sign-in address that a Gmail server's refusal names: the text from
// "<" + prefix up to "> please" (or up to ">"). Nothing when the host is not
// a Gmail one, the message carries no such address or the address holds a
// blank, a control character, a quote or an angle bracket.
std::optional<std::string> DireccionLoginGmail(const std::string& smtpHost,
                                               const std::string& message,
                                               const std::string& prefix = kDireccionLoginGmail);

// True when text is one literal IPv4 or IPv6 address and nothing else.
bool EsDireccionIp(const std::string& text);

class BackgroundTasks {
 public:
  // settings: the data module's settings holder, which must outlive this
  // object and its tasks. logs: whose notice spool the mail task sends (null:
  // the installed LogFiles at each run). Records go through EscribirLog.
  BackgroundTasks(qv::ThreadPool& pool, const SettingsHolder& settings,
                  std::shared_ptr<LogFiles> logs, BackgroundTaskOptions options = {});
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  // Starts the notice e-mail on the pool. The handle is not Valid() when the
  // start was dropped because one run is already lined up.
  qv::TaskHandle IniciarTareaCorreo();
  // Starts the public-address lookup: kind 2 runs ActualizarNoIp after a
  // successful lookup, kind 1 a callback that does nothing, other kinds none.
  // Not Valid() when a lookup is already waiting or running.
  qv::TaskHandle IniciarTareaIPExterna(int kind);

  // The bodies, run on the caller's thread.
  void EnviarCorreo();
  void ConsultarIpExterna(const std::function<void()>& callback);
  void ActualizarNoIp();

  std::string IpExterna() const;
  void SetIpExterna(std::string ip);
  std::string UltimaIpExterna() const;
  int ErrorEnvioCorreo() const;
  // The configuration form's test clears it so that a test always logs.
  void SetErrorEnvioCorreo(int value);
  // The TLS method of the mail connection: the options' at first, then the
  // one the configuration form's test chose (for the runs started after it).
  qv::http::TlsMethod MetodoTlsCorreo() const;
  void SetMetodoTlsCorreo(qv::http::TlsMethod method);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv::core
