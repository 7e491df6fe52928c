/*
 * Runs two background jobs: mailing the collected notice lines, and looking up the public IP
 * address, optionally followed by a dynamic-DNS update. The starters put a job on the thread pool
 * through a single-flight guard, while the methods of the same names run it in the calling thread.
 * Both ways share one State, whose mutexes keep mail runs and DNS updates from overlapping. The
 * jobs swallow their exceptions, so failures show up in the log, in the error flag or as an
 * unchanged address.
 */
#include "core/BackgroundTasks.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/http/HttpClient.h"
#include "platform/http/Url.h"
#include "platform/mail/SmtpClient.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"
#include "platform/runtime/UUE.h"

namespace qv::core {

namespace {

constexpr const char* kSeccionCorreo = "Email avisos";
constexpr const char* kSeccionNoIp = "No-Ip";
// These two are the keys under which the single-flight guard tells the jobs apart, so they must
// stay different from each other.
constexpr const char* kTareaCorreo = "notice-mail";
constexpr const char* kTareaIp = "public-address";
// User agent of the public-address lookup.
constexpr const char* kAgenteConsultaIp = "Quiventa Server/4.8 (+https://www.orvalde.com)";

// Any stat failure counts as absent, including a path that may not be accessed.
bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

void Registrar(uint8_t nivel, const std::string& mensaje) {
  EscribirLog(nivel, true, "Sistema", "-", mensaje);
}

// The search resumes at the point of removal, so repeated pieces standing side by side all go. The
// piece must not be empty: an empty one is found again at the same place and the loop would never
// end.
std::string QuitarTodos(std::string text, const std::string& what) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
  return text;
}

// The provider's replies that sending again cannot change: a refused
// login, an unknown host, a blocked or non-paying account, a refused agent,
// and its own outage, after which it asks for no retry within 30 minutes.
// They wait as a refused login does, so that the account is not blocked
// for a request every ten minutes.
bool EsRespuestaFinalNoIp(const std::string& reply) {
  // The code must stand at the very start of the reply, which is why the caller trims it first.
  // The same word later in the text does not count.
  for (const char* final : {"badauth", "nohost", "abuse", "!donator", "badagent", "911"}) {
    if (reply.rfind(final, 0) == 0) return true;
  }
  return false;
}

// Takes the byte as unsigned so that values from 0x80 up fail the upper bound instead of turning
// negative. Blanks, control characters, quotes and angle brackets are refused because the result
// is handed to the browser callback.
bool EsCaracterDeDireccion(unsigned char c) {
  return c > ' ' && c < 0x7f && c != '"' && c != '\'' && c != '<' && c != '>' && c != '\\' &&
         c != '`';
}

}  // namespace

// Extracts the sign-in address that a mail server's refusal carries between angle brackets. With
// prefix "P/" and the message "5 <P/x> please", the bracket is at 2, the text starts at 3, the end
// is found at 6, and "P/x" is returned. One unsuitable character rejects the whole address, and an
// empty prefix turns the search off.
std::optional<std::string> DireccionLoginGmail(const std::string& smtpHost,
                                               const std::string& message,
                                               const std::string& prefix) {
  if (prefix.empty() || smtpHost.find(".gmail.") == std::string::npos) return std::nullopt;
  const size_t open = message.find("<" + prefix);
  if (open == std::string::npos) return std::nullopt;
  const size_t start = open + 1;
  size_t end = message.find("> please", start);
  if (end == std::string::npos) end = message.find('>', start);
  if (end == std::string::npos) return std::nullopt;
  std::string address = message.substr(start, end - start);
  for (unsigned char c : address) {
    if (!EsCaracterDeDireccion(c)) return std::nullopt;
  }
  return address;
}

// inet_pton takes a bare literal only, so host names, ports and surrounding blanks fail. The
// buffer has the size of the longer IPv6 form and serves both calls.
bool EsDireccionIp(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Everything the jobs need, held by shared pointer: each queued task keeps its own reference, so
// the data outlives the BackgroundTasks object while a task is still running.
struct BackgroundTasks::State {
  // mailTls is initialised from options, and members are initialised in the order of declaration,
  // so options has to stay declared before it.
  State(qv::ThreadPool& p, const SettingsHolder& s, std::shared_ptr<LogFiles> l,
        BackgroundTaskOptions o)
      : settings(s), logs(std::move(l)), options(std::move(o)), flight(p), mailTls(options.mailTlsMethod) {}

  // Only a reference, so the holder must outlive this object and also any task that still keeps
  // the State alive.
  const SettingsHolder& settings;
  std::shared_ptr<LogFiles> logs;
  const BackgroundTaskOptions options;
  qv::SingleFlight flight;

  std::mutex mailRun;      // one notice e-mail at a time, also for direct calls
  std::mutex mailStarts;   // guards mailQueued
  int mailQueued = 0;      // runs started and not finished (at most two)
  // Nonzero after a failed mail. While it is set, further attempts log neither their start nor
  // their failure, so a lasting fault is reported once until a mail gets through.
  std::atomic<int> errorFlag{0};
  std::atomic<qv::http::TlsMethod> mailTls;

  // Guards ip and lastIp and is held just for copying them, never during a request. ActualizarNoIp
  // takes it while holding noIpRun, so the opposite order must not be introduced.
  mutable std::mutex addressMutex;
  std::string ip;
  // The last address the DNS service confirmed, whereas ip is the latest one known. A difference
  // between them is what triggers an update.
  std::string lastIp;
  std::mutex noIpRun;      // one dynamic-DNS update at a time
  // The last refused login (under noIpRun): a digest of account, password
  // and host, until when nothing is sent with them, and the next wait.
  std::size_t refusedLogin = 0;
  std::chrono::steady_clock::time_point refusedUntil{};
  std::chrono::milliseconds nextBackoff{0};

  std::chrono::steady_clock::time_point Now() const {
    return options.now ? options.now() : std::chrono::steady_clock::now();
  }

  std::string Ip() const {
    std::lock_guard<std::mutex> lock(addressMutex);
    return ip;
  }
  void SetIp(std::string value) {
    std::lock_guard<std::mutex> lock(addressMutex);
    ip = std::move(value);
  }

  void EnviarCorreo();
  void InformarFalloCorreo(const std::string& host, const std::string& message);
  void ConsultarIpExterna(const std::function<void()>& callback);
  void ActualizarNoIp();
};

void BackgroundTasks::State::InformarFalloCorreo(const std::string& host,
                                                  const std::string& message) {
  const auto address = DireccionLoginGmail(host, message, options.gmailSignInPrefix);
  if (!address) {
    Registrar(kLogError, "Error enviando mensaje: " + message);
    return;
  }
  Registrar(kLogError, "Debe loguearse con su cuenta de Gmail");
  // Without a browser callback the two hints below are left out too. An exception from the
  // callback is dropped, and the hints are still logged.
  if (!options.openBrowser) return;
  try {
    options.openBrowser(*address);
  } catch (...) {
  }
  Registrar(kLogError, "Accesa al apartado de 'Inicio de sesión y seguridad'");
  Registrar(kLogError, "y habilite la opción 'Permitir el acceso de aplicaciones menos seguras'");
}

void BackgroundTasks::State::EnviarCorreo() {
  std::lock_guard<std::mutex> run(mailRun);
  try {
    // The cheap checks come before the spool is taken over, so with no lines, no settings or
    // sending switched off the spool stays as it was.
    const std::shared_ptr<LogFiles> files = logs ? logs : LogFiles::Current();
    if (!files) return;
    // Lines kept from a failed send count as a spool too.
    if (!FileExists(files->SpoolPath()) && !FileExists(files->SendingSpoolPath())) return;
    const std::shared_ptr<qv::IniFile> ini = settings.Get();
    if (!ini || !ini->ReadBool(kSeccionCorreo, "HabilitarEnvio", false)) return;

    // From here on the lines belong to this run: what the imports append
    // meanwhile goes to a new spool and waits for the next run.
    std::optional<LogFiles::SpoolBatch> batch = files->TakeOverSpool();
    if (!batch) return;

    if (errorFlag == 0) Registrar(kLogInfo, "Enviando mail");

    const std::string host = ini->ReadString(kSeccionCorreo, "SMTP", "");
    bool sent = false;
    std::string failure;
    // This inner block turns a failure into text instead of letting it escape. Otherwise the outer
    // handler would swallow it, and neither the error flag nor the return of the batch would be
    // reached.
    try {
      qv::mail::MailMessage message;
      message.body = "Se han recibido los siguientes datos desde PrestaShop:\r\n \r\n" + batch->content;
      const std::string recipient = ini->ReadString(kSeccionCorreo, "Destinatarios", "");
      message.to.push_back({recipient, recipient});
      message.from = {ini->ReadString(kSeccionCorreo, "DirRemitente", ""), "Módulo PrestaShop"};
      message.subject = "Nuevos datos procedentes del módulo de PrestaShop";

      qv::mail::SmtpClient client;
      client.SetLogCallback(EscribirAvisoUnaVez);
      client.SetHost(host);
      client.SetPort(ini->ReadInteger(kSeccionCorreo, "SMTPPort", 0));
      client.SetCredentials(ini->ReadString(kSeccionCorreo, "Usuario", ""),
                            qv::UUDecode(ini->ReadString(kSeccionCorreo, "Password", "")));
      if (ini->ReadBool(kSeccionCorreo, "TLS", false)) {
        client.SetSecurity(qv::mail::SmtpSecurity::StartTls);
        // The method is read once per mail, so a change through SetMetodoTlsCorreo during a run
        // applies from the next one.
        client.SetTlsMethod(mailTls.load());
      } else {
        client.SetSecurity(qv::mail::SmtpSecurity::None);
      }
      client.SetCheckAuthCapability(ini->ReadBool(kSeccionCorreo, "Autenticacion", false));
      if (!options.caFile.empty()) client.SetCaFile(options.caFile);
      client.SetConnectTimeout(options.timeout);
      client.SetReadTimeout(options.timeout);
      client.Send(message);
      sent = true;
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "Unknown exception";
    }

    if (!sent) {
      // Reported before the flag is set, since the test relies on the flag still showing the
      // outcome of the previous run.
      if (errorFlag == 0) InformarFalloCorreo(host, failure);
      errorFlag = 1;
      batch->Finish(false);  // the lines lead the next run
      return;
    }
    // The mail has already left at this point, so trouble in closing the batch or in logging is
    // not treated as a failed send, and the error flag is cleared all the same.
    try {
      batch->Finish(true);
      Registrar(kLogInfo, "Mensaje de aviso enviado");
    } catch (...) {
    }
    errorFlag = 0;
  } catch (...) {
  }
}

// Stores the first element of "result" in the JSON reply as the current address and then runs the
// callback in the same thread. A status other than 200 empties the stored address, while a failed
// connection, unreadable JSON or a text that is no IP address keeps the previous one. In all these
// cases the callback is not called.
void BackgroundTasks::State::ConsultarIpExterna(const std::function<void()>& callback) {
  bool found = false;
  try {
    qv::http::HttpClient client(qv::http::ClientKind::PreAuthenticating);
    client.SetLogCallback(EscribirAvisoUnaVez);
    client.SetTlsMethod(qv::http::TlsMethod::SSLv23);
    if (!options.caFile.empty()) client.SetCaFile(options.caFile);
    client.SetConnectTimeout(options.timeout);
    client.SetReadTimeout(options.timeout);
    client.SetUserAgent(kAgenteConsultaIp);
    client.RequestHeaders().Set("Accept", "text/html, */*");
    const qv::http::HttpResponse reply = client.Get(options.publicAddressUrl);
    if (reply.statusCode != 200) {
      SetIp({});
      return;
    }
    const nlohmann::json document = nlohmann::json::parse(reply.body);
    const nlohmann::json& first = document.at("result").at(0);
    // An element that is not a string is taken as its JSON text, so a number such as 12 becomes
    // "12" and is then refused by the address check instead of throwing.
    const std::string address = first.is_string() ? first.get<std::string>() : first.dump();
    // Only a literal address is taken: it goes into the update request.
    if (!EsDireccionIp(address)) return;
    SetIp(address);
    found = true;
  } catch (...) {
    return;
  }
  // Runs in its own try block after the address is stored, so a failing callback cannot undo the
  // lookup.
  if (found && callback) {
    try {
      callback();
    } catch (...) {
    }
  }
}

// Sends the current address to the DNS service when it differs from the last confirmed one. lastIp
// changes only after a confirmed update, so a failed attempt is made again on the next call,
// subject to the wait after a final reply.
void BackgroundTasks::State::ActualizarNoIp() {
  std::lock_guard<std::mutex> run(noIpRun);
  try {
    std::string last;
    {
      // The inner scope releases the mutex before Ip() locks it again; std::mutex is not
      // recursive, so holding on to it would deadlock.
      std::lock_guard<std::mutex> lock(addressMutex);
      last = lastIp;
    }
    const std::string address = Ip();
    // Set only when the service took the address ("good" or "nochg").
    std::optional<std::string> sent;
    if (address != last) {
      try {
        const std::shared_ptr<qv::IniFile> ini = settings.Get();
        if (!ini) throw qv::Exception("No settings");
        const std::string user = ini->ReadString(kSeccionNoIp, "Usuario", "");
        const std::string password = qv::UUDecode(ini->ReadString(kSeccionNoIp, "Password", ""));
        const std::string host = ini->ReadString(kSeccionNoIp, "Host", "");
        // The line breaks keep the parts apart, so "ab" with "c" and "a" with "bc" give different
        // inputs. Keeping the hash lets a later call recognise the same login without storing the
        // password here.
        const std::size_t login = std::hash<std::string>{}(user + '\n' + password + '\n' + host);
        // A refused login (or another final reply) is not tried again with
        // the same values before its wait is over: a wrong password must
        // not hammer the provider.
        if (nextBackoff.count() > 0 && login == refusedLogin && Now() < refusedUntil) return;
        // The credentials travel only in the Authorization header.
        const std::string url = options.noIpBaseUrl + "/nic/update?hostname=" +
                                qv::http::UrlEncode(host) + "&myip=" + qv::http::UrlEncode(address);

        qv::http::HttpClient client(qv::http::ClientKind::Challenged);
        client.SetLogCallback(EscribirAvisoUnaVez);
        client.SetCredentials(user, password);
        client.SetPreemptiveAuthentication(true);
        client.RequestHeaders().Set("Accept", "text/html, */*");
        client.SetUserAgent(options.userAgent);
        client.SetFollowRedirects(true);
        if (!options.caFile.empty()) client.SetCaFile(options.caFile);
        client.SetConnectTimeout(options.timeout);
        client.SetReadTimeout(options.timeout);
        const qv::http::HttpResponse reply =
            client.Send("GET", url, {}, "application/x-www-form-urlencoded");
        const std::string& text = reply.body;
        // Only a literal IP address after "nochg" or "good" is taken; any
        // other text is a reply that updated nothing.
        const bool nochg = text.find("nochg") != std::string::npos;
        const bool good = !nochg && text.find("good") != std::string::npos;
        // The reply is reduced to its address: "good " or "nochg " is removed and the line end
        // trimmed. If neither word is present nothing matches, and the whole reply goes to the
        // warning below.
        const std::string dada = qv::Trim(QuitarTodos(text, nochg ? "nochg " : "good "));
        const bool refused = reply.statusCode == 200 && EsRespuestaFinalNoIp(qv::Trim(text));
        if (reply.statusCode == 200) {
          if (nochg && EsDireccionIp(dada)) {
            // The address named in the reply replaces the stored one, so ip and lastIp agree
            // afterwards even if the service names another address than the one sent.
            SetIp(dada);
            sent = dada;
          } else if (good && EsDireccionIp(dada)) {
            SetIp(dada);
            sent = dada;
            Registrar(kLogInfo, "Servidor No-ip actualizado: La IP ha cambiado a " + dada);
          } else {
            Registrar(kLogWarning, "Servidor No-ip no actualizado.  Error " + text);
          }
        } else {
          Registrar(kLogWarning, "No se ha podido actualizar la IP. Error: " + text);
        }
        if (refused) {
          // The wait doubles while the same login keeps being refused. With a first wait of 10
          // minutes and a maximum of 30, the waits are 10, 20, 30 and then 30 each time, as
          // min(40, 30) limits the next one. Another login starts again at noIpBackoff.
          const auto wait = login == refusedLogin && nextBackoff.count() > 0 ? nextBackoff : options.noIpBackoff;
          refusedLogin = login;
          refusedUntil = Now() + wait;
          nextBackoff = std::min<std::chrono::milliseconds>(wait * 2, options.noIpMaxBackoff);
        } else if (sent) {
          nextBackoff = std::chrono::milliseconds(0);
        }
      } catch (const std::exception& e) {
        Registrar(kLogWarning, std::string("Error actualizando ip: ") + e.what());
      }
    }
    if (!sent) return;
    std::lock_guard<std::mutex> lock(addressMutex);
    lastIp = *sent;
  } catch (...) {
  }
}

BackgroundTasks::BackgroundTasks(qv::ThreadPool& pool, const SettingsHolder& settings,
                                 std::shared_ptr<LogFiles> logs, BackgroundTaskOptions options)
    : state_(std::make_shared<State>(pool, settings, std::move(logs), std::move(options))) {}

BackgroundTasks::~BackgroundTasks() = default;

// Allows one run in progress and one waiting. The waiting run picks up lines added after the first
// took over the spool, so a third would add nothing and gets an empty handle.
qv::TaskHandle BackgroundTasks::IniciarTareaCorreo() {
  std::lock_guard<std::mutex> lock(state_->mailStarts);
  if (state_->mailQueued >= 2) return {};
  ++state_->mailQueued;
  std::shared_ptr<State> state = state_;
  qv::TaskHandle handle = state_->flight.RunOrQueue(kTareaCorreo, [state] {
    state->EnviarCorreo();
    // Reached after failed mails as well, because EnviarCorreo does not pass on their exceptions;
    // otherwise the count would stay up and block later starts.
    std::lock_guard<std::mutex> done(state->mailStarts);
    --state->mailQueued;
  });
  // A cancelled task never runs the lambda that lowers the count, so it is lowered here, still
  // under the lock taken at the top.
  if (handle.Status() == qv::TaskStatus::Cancelled) --state_->mailQueued;
  return handle;
}

// In contrast to the mail job, a start during a running lookup is skipped and not queued, since
// the running one already fetches the address. Kind 2 adds the DNS update, kind 1 passes a
// callback that does nothing, and other values pass none.
qv::TaskHandle BackgroundTasks::IniciarTareaIPExterna(int kind) {
  std::shared_ptr<State> state = state_;
  return state_->flight.RunOrSkip(kTareaIp, [state, kind] {
    std::function<void()> callback;
    if (kind == 2) {
      callback = [state] { state->ActualizarNoIp(); };
    } else if (kind == 1) {
      callback = [] {};
    }
    state->ConsultarIpExterna(callback);
  });
}

void BackgroundTasks::EnviarCorreo() { state_->EnviarCorreo(); }

void BackgroundTasks::ConsultarIpExterna(const std::function<void()>& callback) {
  state_->ConsultarIpExterna(callback);
}

void BackgroundTasks::ActualizarNoIp() { state_->ActualizarNoIp(); }

std::string BackgroundTasks::IpExterna() const { return state_->Ip(); }

// Leaves lastIp alone, so after a new value the next ActualizarNoIp sees a difference and contacts
// the service.
void BackgroundTasks::SetIpExterna(std::string ip) { state_->SetIp(std::move(ip)); }

std::string BackgroundTasks::UltimaIpExterna() const {
  std::lock_guard<std::mutex> lock(state_->addressMutex);
  return state_->lastIp;
}

int BackgroundTasks::ErrorEnvioCorreo() const { return state_->errorFlag; }

// Setting 0 makes the next mail run log its start and any failure again; another value silences
// them until a mail succeeds.
void BackgroundTasks::SetErrorEnvioCorreo(int value) { state_->errorFlag = value; }

qv::http::TlsMethod BackgroundTasks::MetodoTlsCorreo() const { return state_->mailTls.load(); }

void BackgroundTasks::SetMetodoTlsCorreo(qv::http::TlsMethod method) { state_->mailTls = method; }

}  // namespace qv::core
