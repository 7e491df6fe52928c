/*
 * Manages services through systemd: a registration becomes a unit file in the configured folder,
 * and changes are carried out by running systemctl and turning its outcome into a ServiceResult.
 * The unit file is also the store, as QueryRegistration parses back the lines that UnitText
 * writes, so the two and their escaping helpers have to change together. After a unit file is
 * written or removed, a daemon-reload makes systemd take note of it. The live state is asked of
 * systemctl at each query and not kept between calls.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/service/ServiceControl.h"
#include "platform/service/ServiceProcess.h"

namespace qv {

using service_detail::CommandResult;
using service_detail::ReadFileText;
using service_detail::RunCommand;

namespace {

ServiceResult Error(ServiceError e, std::string message) { return {e, std::move(message)}; }

// Unit files expand '%' specifiers (and '$' variables on command lines).
std::string EscapeSpecifiers(const std::string& s) {
  // "50% load" is stored as "50%% load". '$' stays as it is, because these values go to lines
  // where systemd doesn't expand variables; QuoteWord handles the command line.
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::string UnescapeSpecifiers(const std::string& s) {
  // Skips the second '%' of a pair, so "50%%" gives "50%" again; a single '%' is kept.
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
  }
  return out;
}

// One command-line word, quoted so that systemd gives it back unchanged.
std::string QuoteWord(const std::string& word) {
  // The quotes are always written, so that an empty word and words with spaces survive. The
  // characters are handled in one pass, so an added backslash is not escaped again: a"b$ becomes
  // "a\"b$$".
  std::string out = "\"";
  for (char c : word) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '%': out += "%%"; break;
      case '$': out += "$$"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Reads back the words that QuoteWord wrote (and plain unquoted ones).
std::vector<std::string> SplitWords(const std::string& line) {
  // For example, "/opt/my app/run" --load=50%% gives the two words /opt/my app/run and --load=50%.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string word;
    const bool quoted = line[i] == '"';
    if (quoted) ++i;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      // The closing quote ends the word even when no space follows. Without a closing quote the
      // word runs to the end of the line.
      if (quoted && c == '"') {
        ++i;
        break;
      }
      if (!quoted && std::isspace(static_cast<unsigned char>(c))) break;
      // The next character is taken as it stands, which undoes the two escapes that QuoteWord
      // writes; "\n" gives the letter n and not a line break.
      if (c == '\\' && i + 1 < line.size()) {
        word += line[++i];
      } else if ((c == '%' || c == '$') && i + 1 < line.size() && line[i + 1] == c) {
        word += c;
        ++i;
      } else {
        word += c;
      }
    }
    // Also reached with an empty word, so that "" remains an argument of its own.
    words.push_back(word);
  }
  return words;
}

// Only the text is made lower case, so part has to be given in lower case.
bool Contains(const std::string& text, const char* part) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(part) != std::string::npos;
}

// A program that couldn't be run or was killed at the time-out has no exit code worth reading, so
// these cases come first. For other failures, words in the message decide the kind of error, which
// callers such as Uninstall rely on to pass over NotInstalled.
ServiceResult FromCommand(const CommandResult& r) {
  if (!r.spawn_error.empty()) return Error(ServiceError::Failed, "No se puede ejecutar systemctl: " + r.spawn_error);
  if (r.timed_out) return Error(ServiceError::Failed, "systemctl no ha respondido a tiempo");
  if (r.exit_code == 0) return {};
  // The error output is preferred, and the normal output used when that is empty. Once trailing
  // white space is cut, a text with nothing left gives way to the exit code.
  std::string text = r.err.empty() ? r.out : r.err;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (Contains(text, "access denied") || Contains(text, "authentication required") ||
      Contains(text, "permission denied")) {
    return Error(ServiceError::AccessDenied, text);
  }
  if (Contains(text, "not found") || Contains(text, "not loaded") || Contains(text, "does not exist")) {
    return Error(ServiceError::NotInstalled, text);
  }
  return Error(ServiceError::Failed, text.empty() ? "systemctl ha fallado con el código " + std::to_string(r.exit_code) : text);
}

ServiceResult ValidateUnit(const ServiceRegistration& registration) {
  if (ServiceResult v = service_detail::ValidateRegistration(registration); !v) return v;
  // The command words need no such check: QuoteWord ends each with a quote, so the ExecStart line
  // can't end in a backslash.
  for (const std::string* s : {&registration.display_name, &registration.description, &registration.working_dir}) {
    // A final backslash would join the next line of the unit file to this one.
    if (!s->empty() && s->back() == '\\') {
      return Error(ServiceError::InvalidRegistration, "Un texto del registro no puede terminar en una barra invertida");
    }
  }
  return {};
}

// The unit file of a registration.
std::string UnitText(const ServiceRegistration& registration) {
  std::string exec;
  for (const std::string& word : registration.command) exec += (exec.empty() ? "" : " ") + QuoteWord(word);
  std::string text = "[Unit]\n";
  // Without a description the display name takes its place, and QueryRegistration then returns it
  // as the description.
  text += "Description=" + EscapeSpecifiers(registration.description.empty() ? registration.display_name
                                                                              : registration.description) + "\n";
  // systemd ignores keys that begin with "X-", so the display name can be kept here for
  // QueryRegistration.
  text += "X-DisplayName=" + EscapeSpecifiers(registration.display_name) + "\n";
  text += "After=network.target\n";
  // The same limits as those of the supervisor of SpawnDetached. systemd reads a plain number as
  // seconds, so kRestartInterval has to count seconds, and so does kRestartDelay below.
  if (registration.restart_on_failure) {
    text += "StartLimitIntervalSec=" + std::to_string(kRestartInterval.count()) + "\n";
    text += "StartLimitBurst=" + std::to_string(kRestartBurst) + "\n";
  }
  // With Type=simple systemd counts the service as started as soon as the process is created, so a
  // successful "systemctl start" doesn't show that the program kept running; LastStartFailure
  // tells more.
  text += "\n[Service]\nType=simple\nExecStart=" + exec + "\n";
  if (registration.restart_on_failure)
    text += "Restart=on-failure\nRestartSec=" + std::to_string(kRestartDelay.count()) + "\n";
  if (!registration.working_dir.empty()) text += "WorkingDirectory=" + EscapeSpecifiers(registration.working_dir) + "\n";
  if (!registration.user.empty()) text += "User=" + registration.user + "\n";
  // The target that "systemctl enable" links the unit to, so that it starts at boot.
  text += "\n[Install]\nWantedBy=multi-user.target\n";
  return text;
}

// Returns AccessDenied for a folder that the caller may not write or that is read-only, and Failed
// for other errors.
ServiceResult WriteUnit(const std::string& path, const ServiceRegistration& registration) {
  if (int e = service_detail::WriteFileAtomic(path, UnitText(registration), 0644)) {
    return {(e == EACCES || e == EPERM || e == EROFS) ? ServiceError::AccessDenied : ServiceError::Failed,
            "No se puede escribir " + path + ": " + std::strerror(e)};
  }
  return {};
}

}  // namespace

SystemdServiceManager::SystemdServiceManager(SystemdOptions options) : options_(std::move(options)) {}

// "MyService" gives "myservice.service". Names that differ only in case therefore share one unit.
std::string SystemdServiceManager::UnitName(const std::string& name) {
  std::string unit = name;
  std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::tolower(c); });
  return unit + ".service";
}

// Unknown covers a bad name, a systemctl that couldn't be run, failed or took too long, and a unit
// that systemd can't use. Start and Stop report all of these as not installed.
ServiceState SystemdServiceManager::QueryState(const std::string& name) {
  if (!IsValidServiceName(name)) return ServiceState::Unknown;
  const CommandResult r = RunCommand({options_.systemctl, "show", "--no-pager", "--property=LoadState",
                                      "--property=ActiveState", "--property=SubState", UnitName(name)},
                                     options_.query_timeout);
  if (!r.spawn_error.empty() || r.timed_out || r.exit_code != 0) return ServiceState::Unknown;
  std::string load, active;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 tests whether the line begins with the key; 10 and 12 are the lengths
    // of "LoadState=" and "ActiveState=".
    if (line.rfind("LoadState=", 0) == 0) load = line.substr(10);
    if (line.rfind("ActiveState=", 0) == 0) active = line.substr(12);
  }
  // "systemctl show" also succeeds for a unit that doesn't exist, so the load state and not the
  // exit code tells whether there is one.
  if (load.empty() || load == "not-found" || load == "masked" || load == "error") return ServiceState::Unknown;
  // Paused is not among the answers: the signal that Pause sends doesn't change the active state,
  // so a paused service still reads as Running.
  if (active == "active" || active == "reloading") return ServiceState::Running;
  if (active == "inactive" || active == "failed") return ServiceState::Stopped;
  // Also the state while systemd waits for the restart delay after a failure.
  if (active == "activating") return ServiceState::StartPending;
  if (active == "deactivating") return ServiceState::StopPending;
  return ServiceState::Unknown;
}

// Reads only the configured folder, so a unit installed elsewhere gives nullopt even though
// QueryState may know it. The name comes back as the caller wrote it, not in the lower case of the
// unit.
std::optional<ServiceRegistration> SystemdServiceManager::QueryRegistration(const std::string& name) {
  if (!IsValidServiceName(name)) return std::nullopt;
  const std::optional<std::string> text = ReadFileText(options_.unit_folder + "/" + UnitName(name));
  if (!text) return std::nullopt;
  ServiceRegistration r;
  r.name = name;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first '=', so a value such as "--port=80" stays whole. Section headings and
    // blank lines have no '=' and are passed over; the line is thus not empty when line[0] is
    // read.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#') continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "Description") r.description = UnescapeSpecifiers(value);
    if (key == "X-DisplayName") r.display_name = UnescapeSpecifiers(value);
    if (key == "WorkingDirectory") r.working_dir = UnescapeSpecifiers(value);
    if (key == "ExecStart") r.command = SplitWords(value);
    if (key == "User") r.user = value;
    if (key == "Restart") r.restart_on_failure = value == "on-failure";
  }
  return r;
}

ServiceResult SystemdServiceManager::Install(const ServiceRegistration& registration) {
  if (ServiceResult v = ValidateUnit(registration); !v) return v;
  const std::string unit = UnitName(registration.name);
  const std::string path = options_.unit_folder + "/" + unit;
  // The file check finds a unit that systemd hasn't loaded yet, and the query finds one that lies
  // in another folder.
  if (::access(path.c_str(), F_OK) == 0 || QueryState(registration.name) != ServiceState::Unknown) {
    return Error(ServiceError::AlreadyInstalled, "El servicio " + registration.name + " ya está instalado");
  }
  if (ServiceResult w = WriteUnit(path, registration); !w) return w;
  // The reload has to come before "enable", so that systemd works with the new unit. With
  // --no-ask-password a missing right gives an error at once instead of a prompt that nobody
  // answers.
  if (ServiceResult r = FromCommand(RunCommand({options_.systemctl, "--no-ask-password", "daemon-reload"}, options_.command_timeout)); !r) {
    return r;
  }
  // Enabling makes the service start at boot; it doesn't start it now.
  return FromCommand(RunCommand({options_.systemctl, "--no-ask-password", "enable", unit}, options_.command_timeout));
}

// Rewrites the unit only when it lies in the configured folder. A running process goes on as it
// was started; the new command counts from the next start.
ServiceResult SystemdServiceManager::Update(const ServiceRegistration& registration) {
  if (ServiceResult v = ValidateUnit(registration); !v) return v;
  const std::string path = options_.unit_folder + "/" + UnitName(registration.name);
  if (::access(path.c_str(), F_OK) != 0) {
    return Error(ServiceError::NotInstalled, "El servicio " + registration.name + " no está instalado en " + options_.unit_folder);
  }
  if (ServiceResult w = WriteUnit(path, registration); !w) return w;
  return FromCommand(RunCommand({options_.systemctl, "--no-ask-password", "daemon-reload"}, options_.command_timeout));
}

ServiceResult SystemdServiceManager::Uninstall(const std::string& name) {
  if (!IsValidServiceName(name)) return Error(ServiceError::InvalidName, "Nombre de servicio no válido: " + name);
  const std::string unit = UnitName(name);
  const std::string path = options_.unit_folder + "/" + unit;
  if (::access(path.c_str(), F_OK) != 0) {
    return Error(ServiceError::NotInstalled, "El servicio " + name + " no está instalado en " + options_.unit_folder);
  }
  const ServiceState state = QueryState(name);
  // With Unknown there may be a file that systemd has not loaded; nothing is stopped then, and the
  // removal goes on.
  if (state != ServiceState::Stopped && state != ServiceState::Unknown) {
    // The service may end by itself between the query and the stop, so NotRunning is accepted.
    if (ServiceResult r = Stop(name); !r && r.error != ServiceError::NotRunning) return r;
  }
  // Done while the unit file is still there, as its [Install] section names the links to remove. A
  // unit that systemd doesn't know is no obstacle.
  if (ServiceResult r = FromCommand(RunCommand({options_.systemctl, "--no-ask-password", "disable", unit}, options_.command_timeout));
      !r && r.error != ServiceError::NotInstalled) {
    return r;
  }
  if (::unlink(path.c_str()) != 0) {
    // Kept before the text is built, since that may change errno.
    const int e = errno;
    return {(e == EACCES || e == EPERM || e == EROFS) ? ServiceError::AccessDenied : ServiceError::Failed,
            "No se puede eliminar " + path + ": " + std::strerror(e)};
  }
  // Makes systemd forget the unit whose file has just been deleted.
  return FromCommand(RunCommand({options_.systemctl, "--no-ask-password", "daemon-reload"}, options_.command_timeout));
}

// Only Running is refused. A service that is starting, or waiting to be restarted, gets the start
// request as well.
ServiceResult SystemdServiceManager::Start(const std::string& name) {
  if (!IsValidServiceName(name)) return Error(ServiceError::InvalidName, "Nombre de servicio no válido: " + name);
  const ServiceState state = QueryState(name);
  if (state == ServiceState::Unknown) return Error(ServiceError::NotInstalled, "El servicio " + name + " no está instalado");
  if (state == ServiceState::Running) return Error(ServiceError::AlreadyRunning, "El servicio ya está en marcha");
  return FromCommand(RunCommand({options_.systemctl, "--no-ask-password", "start", UnitName(name)}, options_.command_timeout));
}

// A service in StartPending can be stopped too, which also ends a series of restarts after
// failures.
ServiceResult SystemdServiceManager::Stop(const std::string& name) {
  if (!IsValidServiceName(name)) return Error(ServiceError::InvalidName, "Nombre de servicio no válido: " + name);
  const ServiceState state = QueryState(name);
  if (state == ServiceState::Unknown) return Error(ServiceError::NotInstalled, "El servicio " + name + " no está instalado");
  if (state == ServiceState::Stopped) return Error(ServiceError::NotRunning, "El servicio no está en marcha");
  return FromCommand(RunCommand({options_.systemctl, "--no-ask-password", "stop", UnitName(name)}, options_.command_timeout));
}

// Asks systemd how the last main process ended, then fetches what that process wrote to the
// journal, and has DescribeStartFailure put both into words. An empty text means that no failure
// is known or that systemctl couldn't be asked.
std::string SystemdServiceManager::LastStartFailure(const std::string& name) {
  if (!IsValidServiceName(name)) return {};
  const std::string unit = UnitName(name);
  const CommandResult r = RunCommand({options_.systemctl, "show", "--no-pager", "--property=Result",
                                      "--property=ExecMainPID", "--property=ExecMainCode",
                                      "--property=ExecMainStatus", unit},
                                     options_.query_timeout);
  if (!r.spawn_error.empty() || r.timed_out || r.exit_code != 0) return {};
  std::string result;
  long pid = 0, code = 0, status = 0;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "Result") result = value;
    // atol gives 0 for a text without a number; a pid of 0 skips the journal, and a code of 0
    // means that no end of a process is recorded.
    if (key == "ExecMainPID") pid = std::atol(value.c_str());
    if (key == "ExecMainCode") code = std::atol(value.c_str());
    if (key == "ExecMainStatus") status = std::atol(value.c_str());
  }
  if (result.empty() || result == "success") return {};
  // CLD_EXITED (1): the status is the exit code; CLD_KILLED, CLD_DUMPED: a signal.
  const int how = code == 1 ? static_cast<int>(status) : -static_cast<int>(status);
  std::string output;
  if (pid > 0) {
    // The process number limits the output to the last run, leaving out earlier starts of the same
    // unit; "cat" gives the bare messages without time and host. If the journal can't be read, the
    // output stays empty and the description rests on how the process ended.
    const CommandResult j = RunCommand({options_.journalctl, "_SYSTEMD_UNIT=" + unit, "_PID=" + std::to_string(pid),
                                        "--output=cat", "--no-pager", "--quiet", "--lines=50"},
                                       options_.query_timeout);
    if (j.spawn_error.empty() && !j.timed_out && j.exit_code == 0) output = j.out;
  }
  // Exit code 3 arrives as 3 and signal 9 as -9, the form that HowItEnded expects. Without a
  // recorded end, systemd's own result word is used instead.
  return DescribeStartFailure(output, code == 0 ? result : service_detail::HowItEnded(how));
}

// "systemctl kill" signals all the processes of the unit unless told otherwise, so child processes
// get SIGUSR1 too; one that doesn't handle it is ended by it.
ServiceResult SystemdServiceManager::Pause(const std::string& name) {
  if (!IsValidServiceName(name)) return Error(ServiceError::InvalidName, "Nombre de servicio no válido: " + name);
  if (QueryState(name) != ServiceState::Running) return Error(ServiceError::NotRunning, "El servicio no está en marcha");
  return FromCommand(RunCommand({options_.systemctl, "--no-ask-password", "kill", "--signal=SIGUSR1", UnitName(name)}, options_.command_timeout));
}

ServiceResult SystemdServiceManager::Continue(const std::string& name) {
  if (!IsValidServiceName(name)) return Error(ServiceError::InvalidName, "Nombre de servicio no válido: " + name);
  // A paused service reads as Running here, so this is the right state to ask for; a service that
  // was not paused gets SIGUSR2 as well.
  if (QueryState(name) != ServiceState::Running) return Error(ServiceError::NotRunning, "El servicio no está en marcha");
  return FromCommand(RunCommand({options_.systemctl, "--no-ask-password", "kill", "--signal=SIGUSR2", UnitName(name)}, options_.command_timeout));
}

}  // namespace qv
