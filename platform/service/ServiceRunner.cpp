/*
 * Runs services as detached processes and keeps what it knows of them in files under one root
 * folder: a JSON registration beside a folder with the state word, the process file, the log and
 * the failure note. Operations that change a service check its name, take its lock file and then
 * read and write those files, so that callers in different processes don't mix their steps.
 * Queries don't wait for that lock and compare the stored word with the live process instead.
 * Start passes the same paths to SpawnDetached, whose supervisor may later rewrite the state and
 * process files, so both sides must agree on their contents.
 */
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/service/ServiceControl.h"
#include "platform/service/ServiceProcess.h"

namespace qv {

using service_detail::FileLock;
using service_detail::IsAlive;
using service_detail::ProcessIdentity;
using service_detail::ReadFileText;
using service_detail::ValidateRegistration;
using service_detail::WriteFileAtomic;

namespace {

namespace fs = std::filesystem;

// The words of the state file. The supervisor described at SpawnDetached writes and compares the
// same ones, so a change here has to be made there too.
constexpr const char* kStopped = "stopped";
constexpr const char* kStartPending = "start_pending";
constexpr const char* kRunning = "running";
constexpr const char* kStopPending = "stop_pending";
constexpr const char* kPaused = "paused";

ServiceResult Ok() { return {}; }
ServiceResult Error(ServiceError e, std::string message) { return {e, std::move(message)}; }

// The registration file's existence is what makes a service installed; F_OK counts a file that the
// caller may not read.
bool Registered(const std::string& registration) { return ::access(registration.c_str(), F_OK) == 0; }

ServiceResult NotInstalled(const std::string& name) {
  return Error(ServiceError::NotInstalled, "El servicio " + name + " no está instalado");
}

// A read-only file system counts as denied access; other errors, such as a full disk (ENOSPC),
// become Failed.
ServiceError FromErrno(int e) {
  return (e == EACCES || e == EPERM || e == EROFS) ? ServiceError::AccessDenied : ServiceError::Failed;
}

ServiceResult ErrnoResult(int e, const std::string& what) {
  return Error(FromErrno(e), what + ": " + std::strerror(e));
}

// True while another caller holds the service's lock (an operation is under way).
bool LockedElsewhere(const std::string& path) {
  // Opened without O_CREAT, so a query leaves no lock file behind; a file that can't be opened
  // counts as not locked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB keeps a query from waiting. A flock belongs to the open file and not to the process,
  // so one held through another open in this same process counts as busy too.
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also lets go of the lock if it was taken here
  return busy;
}

// The polling step of WaitForEnd. ServiceRunner::Pause is something else: it signals the service.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

// A variable set to an empty text counts as not set, so that the root is not empty and files don't
// land directly under "/".
std::string DefaultServiceRunnerRoot() {
  const char* root = std::getenv("QV_SERVICE_ROOT");
  return (root && *root) ? std::string(root) : std::string("/run/quiventa");
}

ServiceRunner::ServiceRunner(ServiceRunnerOptions options)
    : root_(options.root.empty() ? DefaultServiceRunnerRoot() : options.root),
      stop_timeout_(options.stop_timeout),
      restart_delay_(options.restart_delay) {}

// Has to give the same path as Paths::folder.
std::string ServiceRunner::StateFolder(const std::string& name) const { return root_ + "/" + name; }

namespace {

// With root "/run/quiventa" and name "demo" the files are /run/quiventa/demo.json,
// /run/quiventa/demo/state and /run/quiventa/.demo.lock. The lock lies outside the folder, so
// Uninstall can remove the folder while it holds the lock. The folder has to stay declared before
// the members built from it, as members are initialised in that order. The name goes into the
// paths unchanged, so callers check it first.
struct Paths {
  std::string registration, folder, state, pid, log, lock, failure;
  Paths(const std::string& root, const std::string& name)
      : registration(root + "/" + name + ".json"),
        folder(root + "/" + name),
        state(folder + "/state"),
        pid(folder + "/pid"),
        log(folder + "/output.log"),
        lock(root + "/." + name + ".lock"),
        failure(folder + "/failure") {}
};

// Reads what Start wrote: "4711 123456" gives number 4711 and start time 123456. Zero and negative
// numbers are refused because kill() would take them for process groups.
std::optional<ProcessIdentity> ReadProcess(const Paths& p) {
  const std::optional<std::string> text = ReadFileText(p.pid);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  ProcessIdentity id;
  if (!(in >> id.pid) || id.pid <= 0) return std::nullopt;
  // Without a readable second number the process is told by its number alone.
  if (!(in >> id.start_time)) id.start_time = 0;
  return id;
}

// No state file reads as stopped. An empty file gives an empty word, which QueryState settles by
// looking at the process.
std::string ReadStateWord(const Paths& p) {
  std::optional<std::string> text = ReadFileText(p.state);
  if (!text) return kStopped;
  std::string word;
  std::istringstream(*text) >> word;
  return word;
}

int WriteState(const Paths& p, const char* word) { return WriteFileAtomic(p.state, std::string(word) + "\n", 0644); }

// Errors are not reported here. If the word can't be written, the missing process file still makes
// QueryState answer Stopped for a service that was running.
void MarkStopped(const Paths& p) {
  ::unlink(p.pid.c_str());
  WriteState(p, kStopped);
}

// The process is looked at before the clock, so even a time-out of zero gives one check. IsAlive
// compares the start time too, so a new process with the same number doesn't prolong the wait.
bool WaitForEnd(const ProcessIdentity& process, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (IsAlive(process)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pause();
  }
  return true;
}

// Stops the service's process; the caller holds the lock.
ServiceResult StopLocked(const Paths& p, std::chrono::milliseconds stop_timeout) {
  // A process that ended by itself leaves its files behind; they are tidied here although the
  // answer is NotRunning.
  const std::optional<ProcessIdentity> process = ReadProcess(p);
  if (!process || !IsAlive(*process)) {
    MarkStopped(p);
    return Error(ServiceError::NotRunning, "El servicio no está en marcha");
  }
  // Written before the signal: a supervisor restarts the program only while the word is "running"
  // or "paused", so a program that ends with a failure code on SIGTERM is not started again.
  if (int e = WriteState(p, kStopPending)) return ErrnoResult(e, "No se puede escribir " + p.state);
  // ESRCH means that the process ended after the check above, which is what was wanted; the wait
  // below then returns at once.
  if (::kill(process->pid, SIGTERM) != 0 && errno != ESRCH) {
    // Kept because WriteState may change errno.
    const int e = errno;
    WriteState(p, kRunning);
    return ErrnoResult(e, "No se puede detener el proceso del servicio");
  }
  // SIGTERM gets the whole stop time-out, then SIGKILL up to 5 seconds more: with a time-out of 10
  // seconds a stop can take about 15.
  if (!WaitForEnd(*process, stop_timeout)) {
    ::kill(process->pid, SIGKILL);
    // Even SIGKILL takes effect late on a process blocked inside the kernel, so its end is waited
    // for and not assumed.
    if (!WaitForEnd(*process, std::chrono::seconds(5))) {
      WriteState(p, kRunning);
      return Error(ServiceError::Failed, "El proceso del servicio no termina");
    }
  }
  MarkStopped(p);
  return Ok();
}

}  // namespace

int ServiceRunner::ProcessId(const std::string& name) const {
  if (!IsValidServiceName(name)) return 0;
  const std::optional<ProcessIdentity> process = ReadProcess(Paths(root_, name));
  return process && IsAlive(*process) ? process->pid : 0;
}

// Unknown stands for a bad name and for a registration that is missing or can't be read. Otherwise
// the word is checked against the process, since a process can die without the file being updated:
// "running" with a dead process gives Stopped.
ServiceState ServiceRunner::QueryState(const std::string& name) {
  if (!IsValidServiceName(name)) return ServiceState::Unknown;
  const Paths p(root_, name);
  if (::access(p.registration.c_str(), R_OK) != 0) return ServiceState::Unknown;
  const std::string word = ReadStateWord(p);
  if (word == kStopped) return ServiceState::Stopped;
  const std::optional<ProcessIdentity> process = ReadProcess(p);
  const bool alive = process && IsAlive(*process);
  if (word == kStartPending) {
    // Start writes this word before there is a process and holds the lock until it is done, so a
    // held lock also means a start under way. With neither process nor lock, the starter ended
    // halfway.
    return (alive || LockedElsewhere(p.lock)) ? ServiceState::StartPending : ServiceState::Stopped;
  }
  if (word == kStopPending) {
    return alive ? ServiceState::StopPending : ServiceState::Stopped;
  }
  if (word == kPaused) return alive ? ServiceState::Paused : ServiceState::Stopped;
  // Reached with "running" and with any word not handled above.
  return alive ? ServiceState::Running : ServiceState::Stopped;
}

// Only "command" is required: at() throws when it is missing, while the other entries fall back to
// defaults. Malformed JSON or an entry of the wrong type throws as well, and the result is then
// nullopt. The name is taken from the argument, not from the file.
std::optional<ServiceRegistration> ServiceRunner::QueryRegistration(const std::string& name) {
  if (!IsValidServiceName(name)) return std::nullopt;
  const std::optional<std::string> text = ReadFileText(Paths(root_, name).registration);
  if (!text) return std::nullopt;
  try {
    const nlohmann::json j = nlohmann::json::parse(*text);
    ServiceRegistration r;
    r.name = name;
    r.display_name = j.value("display_name", "");
    r.description = j.value("description", "");
    r.command = j.at("command").get<std::vector<std::string>>();
    r.working_dir = j.value("working_dir", "");
    r.user = j.value("user", "");
    // The runner of the earlier version wrote no such entry; the service it
    // registered restarted itself from outside, which a failure status now
    // asks for.
    r.restart_on_failure = j.value("restart_on_failure", true);
    return r;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {
// The registration file; with an account (and root) its state folder and
// lock file are handed to it.
ServiceResult WriteRegistration(const Paths& p, const ServiceRegistration& registration) {
  const nlohmann::json j = {{"name", registration.name},
                            {"display_name", registration.display_name},
                            {"description", registration.description},
                            {"command", registration.command},
                            {"working_dir", registration.working_dir},
                            {"user", registration.user},
                            {"restart_on_failure", registration.restart_on_failure}};
  if (int e = WriteFileAtomic(p.registration, j.dump(2) + "\n", 0644)) {
    return ErrnoResult(e, "No se puede escribir " + p.registration);
  }
  // The service's account gets its state folder and lock file, so that the
  // service can stop and start itself through the runner.
  if (!registration.user.empty() && ::geteuid() == 0) {
    const passwd* pw = ::getpwnam(registration.user.c_str());
    if (!pw) return Error(ServiceError::InvalidRegistration, "No existe la cuenta " + registration.user);
    // All three must exist, or chown fails and the call with it; Install has created them by now.
    // The registration file itself is not handed over.
    for (const std::string* f : {&p.folder, &p.state, &p.lock}) {
      if (::chown(f->c_str(), pw->pw_uid, pw->pw_gid) != 0) return ErrnoResult(errno, "No se puede entregar a la cuenta " + *f);
    }
  }
  return Ok();
}
}  // namespace

ServiceResult ServiceRunner::Install(const ServiceRegistration& registration) {
  if (ServiceResult v = ValidateRegistration(registration); !v) return v;
  std::error_code ec;
  // The lock file lies in the root folder, so the folder has to exist before the lock is taken.
  fs::create_directories(root_, ec);
  if (ec) return ErrnoResult(ec.value(), "No se puede crear " + root_);
  const Paths p(root_, registration.name);
  FileLock lock(p.lock);
  if (!lock.Held()) return ErrnoResult(lock.Error(), "No se puede bloquear " + p.lock);
  // Checked under the lock, so that of two installs at once only one gets past here.
  if (::access(p.registration.c_str(), F_OK) == 0) {
    return Error(ServiceError::AlreadyInstalled, "El servicio " + registration.name + " ya está instalado");
  }
  // A folder left over from an earlier service is no error; it is used again and its state word
  // overwritten.
  fs::create_directories(p.folder, ec);
  if (ec) return ErrnoResult(ec.value(), "No se puede crear " + p.folder);
  if (int e = WriteState(p, kStopped)) return ErrnoResult(e, "No se puede escribir " + p.state);
  // Written last because this file is what makes the service installed: a failure in the steps
  // above leaves it not installed.
  return WriteRegistration(p, registration);
}

// A running process is left alone; Start reads the registration again, so the new values count
// from the next start.
ServiceResult ServiceRunner::Update(const ServiceRegistration& registration) {
  if (ServiceResult v = ValidateRegistration(registration); !v) return v;
  const Paths p(root_, registration.name);
  // Asked twice: before the lock, to answer for an unknown service without touching its lock file,
  // and again under it.
  auto missing = [&] {
    return ::access(p.registration.c_str(), F_OK) != 0
               ? Error(ServiceError::NotInstalled, "El servicio " + registration.name + " no está instalado")
               : Ok();
  };
  if (ServiceResult m = missing(); !m) return m;
  FileLock lock(p.lock);
  if (!lock.Held()) return ErrnoResult(lock.Error(), "No se puede bloquear " + p.lock);
  if (ServiceResult m = missing(); !m) return m;  // removed meanwhile
  return WriteRegistration(p, registration);
}


ServiceResult ServiceRunner::Uninstall(const std::string& name) {
  if (!IsValidServiceName(name)) return Error(ServiceError::InvalidName, "Nombre de servicio no válido: " + name);
  const Paths p(root_, name);
  if (!Registered(p.registration)) return NotInstalled(name);
  FileLock lock(p.lock);
  if (!lock.Held()) return ErrnoResult(lock.Error(), "No se puede bloquear " + p.lock);
  if (!Registered(p.registration)) return NotInstalled(name);
  const std::optional<ProcessIdentity> process = ReadProcess(p);
  if (process && IsAlive(*process)) {
    // NotRunning means that the process ended by itself after the check above, which doesn't
    // hinder the removal.
    if (ServiceResult r = StopLocked(p, stop_timeout_); !r && r.error != ServiceError::NotRunning) return r;
  }
  // From here on the service counts as not installed. What remove_all can't delete is not
  // reported, and a later Install reuses the folder.
  if (::unlink(p.registration.c_str()) != 0) return ErrnoResult(errno, "No se puede borrar " + p.registration);
  std::error_code ec;
  fs::remove_all(p.folder, ec);
  return Ok();
}

ServiceResult ServiceRunner::Start(const std::string& name) {
  if (!IsValidServiceName(name)) return Error(ServiceError::InvalidName, "Nombre de servicio no válido: " + name);
  const Paths p(root_, name);
  if (!Registered(p.registration)) return NotInstalled(name);
  FileLock lock(p.lock);
  if (!lock.Held()) return ErrnoResult(lock.Error(), "No se puede bloquear " + p.lock);
  const std::optional<ServiceRegistration> reg = QueryRegistration(name);
  // A malformed file also gives no registration and may leave errno at 0; EINVAL is then used, so
  // that the message doesn't report success.
  if (!reg) {
    if (!Registered(p.registration)) return NotInstalled(name);
    return ErrnoResult(errno ? errno : EINVAL, "No se puede leer " + p.registration);
  }
  const std::optional<ProcessIdentity> running = ReadProcess(p);
  if (running && IsAlive(*running)) return Error(ServiceError::AlreadyRunning, "El servicio ya está en marcha");

  std::error_code ec;
  fs::create_directories(p.folder, ec);
  if (ec) return ErrnoResult(ec.value(), "No se puede crear " + p.folder);
  ::unlink(p.pid.c_str());
  ::unlink(p.failure.c_str());  // a start asked for: the failures before it are past
  // Before the process exists, so that a query during the start sees this word and the held lock
  // and answers StartPending.
  if (int e = WriteState(p, kStartPending)) return ErrnoResult(e, "No se puede escribir " + p.state);

  // With -1 the process keeps the caller's account. That also holds when the registration names an
  // account but the caller is not root.
  int uid = -1, gid = -1;
  if (!reg->user.empty() && ::geteuid() == 0) {
    const passwd* pw = ::getpwnam(reg->user.c_str());
    if (!pw) {
      MarkStopped(p);
      return Error(ServiceError::Failed, "No existe la cuenta " + reg->user);
    }
    uid = static_cast<int>(pw->pw_uid);
    gid = static_cast<int>(pw->pw_gid);
    // Created before the start, so that there is a file to hand to the account; an existing log
    // keeps its content.
    if (::access(p.log.c_str(), F_OK) != 0) {
      const int fd = ::open(p.log.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
      if (fd >= 0) ::close(fd);
    }
    if (::chown(p.log.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      // The output goes on being written by root's descriptor.
    }
  }
  service_detail::Supervision supervision;
  supervision.state_path = p.state;
  supervision.pid_path = p.pid;
  supervision.lock_path = p.lock;
  supervision.failure_path = p.failure;
  supervision.restart_delay = restart_delay_;
  // Without restart_on_failure there is no supervisor, hence no restart and no failure note for
  // LastStartFailure to read.
  const service_detail::SpawnResult spawned = service_detail::SpawnDetached(
      reg->command, reg->working_dir, p.log, uid, gid, reg->restart_on_failure ? &supervision : nullptr);
  if (spawned.pid <= 0) {
    MarkStopped(p);
    return Error(ServiceError::Failed, spawned.error);
  }
  // Nothing here means that the program has been executed but is already gone. A supervisor
  // doesn't restart it either, as "running" has not been written yet.
  const std::optional<unsigned long long> start_time = service_detail::ProcessStartTime(spawned.pid);
  if (!start_time) {
    MarkStopped(p);
    return Error(ServiceError::Failed, "El servicio ha terminado nada más iniciarse");
  }
  const std::string pid_text = std::to_string(spawned.pid) + " " + std::to_string(*start_time) + "\n";
  // A process without its file could be neither found nor stopped later, so it is ended at once.
  if (int e = WriteFileAtomic(p.pid, pid_text, 0644)) {
    ::kill(spawned.pid, SIGKILL);
    MarkStopped(p);
    return ErrnoResult(e, "No se puede escribir " + p.pid);
  }
  // After the process file, so that whoever reads "running" finds the process it belongs to.
  if (int e = WriteState(p, kRunning)) return ErrnoResult(e, "No se puede escribir " + p.state);
  return Ok();
}

ServiceResult ServiceRunner::Stop(const std::string& name) {
  if (!IsValidServiceName(name)) return Error(ServiceError::InvalidName, "Nombre de servicio no válido: " + name);
  const Paths p(root_, name);
  if (!Registered(p.registration)) return NotInstalled(name);
  FileLock lock(p.lock);
  if (!lock.Held()) return ErrnoResult(lock.Error(), "No se puede bloquear " + p.lock);
  return StopLocked(p, stop_timeout_);
}

namespace {

// The word is written once the signal has been sent. It records the request and not an answer from
// the program, so "paused" doesn't show that the program has paused yet.
ServiceResult SignalLocked(const Paths& p, int signal, const char* word) {
  const std::optional<ProcessIdentity> process = ReadProcess(p);
  if (!process || !IsAlive(*process)) {
    MarkStopped(p);
    return Error(ServiceError::NotRunning, "El servicio no está en marcha");
  }
  if (::kill(process->pid, signal) != 0) return ErrnoResult(errno, "No se puede enviar la señal al proceso del servicio");
  if (int e = WriteState(p, word)) return ErrnoResult(e, "No se puede escribir " + p.state);
  return Ok();
}

}  // namespace

// The present state is not looked at: pausing a paused service sends the signal again.
ServiceResult ServiceRunner::Signal(const std::string& name, int signal, const char* word) {
  if (!IsValidServiceName(name)) return Error(ServiceError::InvalidName, "Nombre de servicio no válido: " + name);
  const Paths p(root_, name);
  if (!Registered(p.registration)) return NotInstalled(name);
  FileLock lock(p.lock);
  if (!lock.Held()) return ErrnoResult(lock.Error(), "No se puede bloquear " + p.lock);
  return SignalLocked(p, signal, word);
}

// Reads without the lock. Start deletes the note, so the answer covers failures since the last
// start asked for, including those after which the supervisor restarted the program.
std::string ServiceRunner::LastStartFailure(const std::string& name) {
  if (!IsValidServiceName(name)) return {};
  const Paths p(root_, name);
  return service_detail::ReadNotedFailure(p.failure, p.log);
}

// The program has to handle SIGUSR1 and SIGUSR2 itself. It starts with default signal handling,
// under which either one ends the process.
ServiceResult ServiceRunner::Pause(const std::string& name) { return Signal(name, SIGUSR1, kPaused); }

ServiceResult ServiceRunner::Continue(const std::string& name) { return Signal(name, SIGUSR2, kRunning); }

}  // namespace qv
