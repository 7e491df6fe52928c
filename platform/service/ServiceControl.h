// Service control: the state of a system service asked by its name, and its
// registration, removal, start and stop.
//
// States carry the numbers of the Windows service control manager, which the
// programs compare with: 1 stopped, 2 start pending, 3 stop pending,
// 4 running, 5 continue pending, 6 pause pending, 7 paused, and 0 when the
// state cannot be asked (no access, no such service, the query failed).
//
// Two managers stand behind the one interface:
// - SystemdServiceManager, on machines that run systemd: a service is the
//   unit "<name in lower case>.service" in /etc/systemd/system, driven
//   through systemctl.
// - ServiceRunner, our own runner elsewhere: under a root folder it keeps
//   for each service its registration "<name>.json" and a state folder
//   "<name>/" with the state file "state", the process file "pid" and the
//   service's output "output.log". Start runs the registered program
//   detached (its own session, standard input from /dev/null, standard
//   output and errors appended to output.log); stop sends SIGTERM, waits,
//   then SIGKILL (to the service's process only). A process file whose
//   process is gone, or whose number now belongs to another process, reads
//   as stopped. Operations on one service are serialised across processes
//   by a lock file "<root>/.<name>.lock". A service registered with
//   restart_on_failure is started under a small supervising process of the
//   runner, which starts it again after a failure as systemd does. The
//   runner starts nothing else by itself (no start at boot), and a root on
//   /run lasts until the machine restarts.
// CreateServiceManager picks one: the runner when the environment variable
// QV_SERVICE_ROOT names its root (so that tests and side-by-side
// installations have their own), else systemd when it runs
// (/run/systemd/system exists), else the runner on /run/quiventa.
//
// A registration may name the system account the service runs under
// (systemd's User=; the runner switches to it when started as root and hands
// the service's state files to it, so that the service can stop and start
// itself). Account names follow the same rule as service names.
//
// Service names are 1 to 64 characters of letters, digits, '_', '-' and '.',
// not beginning with '.' or '-'; any other name is refused (it would reach
// file names and command lines). The program of a registration is run
// directly (no shell) and must be given with its full path.
//
// Every operation opens what it needs and closes it again; the managers keep
// no state between calls and may be used from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class ServiceState : int {
  Unknown = 0,
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
  ContinuePending = 5,
  PausePending = 6,
  Paused = 7,
};

struct ServiceRegistration {
  std::string name;                  // the service name, e.g. "Quiventa"
  std::string display_name;          // e.g. "Quiventa"
  std::string description;
  std::vector<std::string> command;  // full path of the program, then its arguments
  std::string working_dir;           // empty: the root folder "/"
  // The system account the service runs under; empty: the account of the
  // caller that starts it. The runner switches to it when started by root.
  std::string user;
  // Started again when its program ends with a failure (an exit status
  // other than 0, or a signal other than SIGTERM, SIGINT, SIGHUP and
  // SIGPIPE) that no stop asked for: systemd's Restart=on-failure, after
  // kRestartDelay; after kRestartBurst such starts within
  // kRestartInterval it is left stopped. A service asks for its own restart
  // by ending with a failure status. A runner registration written before
  // this flag existed (no such entry) restarts too, as those services did.
  bool restart_on_failure = false;

  bool operator==(const ServiceRegistration&) const = default;
};

inline constexpr std::chrono::seconds kRestartDelay{5};
inline constexpr int kRestartBurst = 5;
inline constexpr std::chrono::seconds kRestartInterval{300};

enum class ServiceError {
  None,
  AccessDenied,      // the caller may not do this (no rights on the service or its files)
  NotInstalled,      // no service of that name
  AlreadyInstalled,  // a service of that name exists
  AlreadyRunning,    // start asked of a running service
  NotRunning,        // stop asked of a stopped service
  InvalidName,       // the name breaks the rule above
  InvalidRegistration,
  Failed,            // anything else; the message tells
};

struct ServiceResult {
  ServiceError error = ServiceError::None;
  std::string message;
  bool ok() const { return error == ServiceError::None; }
  explicit operator bool() const { return ok(); }
};

bool IsValidServiceName(const std::string& name);

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // Never raises: Unknown when the state cannot be asked.
  virtual ServiceState QueryState(const std::string& name) = 0;
  // The registration as stored; nullopt when there is none or it cannot be read.
  virtual std::optional<ServiceRegistration> QueryRegistration(const std::string& name) = 0;
  virtual ServiceResult Install(const ServiceRegistration& registration) = 0;
  // Rewrites the registration of an installed service (NotInstalled when
  // there is none), leaving its state as it is: an installation of an
  // earlier version is brought up to date. The change reaches the service
  // at its next start.
  virtual ServiceResult Update(const ServiceRegistration& registration) {
    return {ServiceError::Failed, "El registro de " + registration.name + " no se puede actualizar"};
  }
  // Stops a running service first, then removes its registration.
  virtual ServiceResult Uninstall(const std::string& name) = 0;
  // Returns once the program has been started (state running) or failed to.
  virtual ServiceResult Start(const std::string& name) = 0;
  // Returns once the service has stopped or could not be stopped.
  virtual ServiceResult Stop(const std::string& name) = 0;
  // Pause and continue reach the service's process as SIGUSR1 and SIGUSR2;
  // the process stays, what it serves stops and starts again.
  virtual ServiceResult Pause(const std::string& name) = 0;
  virtual ServiceResult Continue(const std::string& name) = 0;
  // Why the service's program last ended in failure since the last start
  // asked for (while a start is tried again, the try that failed): the
  // last lines it wrote to its output, its own reason among them, and how
  // it ended ("terminó con el código 1"). Empty when no such failure is
  // known or it cannot be read. Never raises.
  virtual std::string LastStartFailure(const std::string& name) {
    (void)name;
    return {};
  }
};

// What LastStartFailure gives for a program's output and its end: the last
// non-empty lines of the output (at most max_bytes of them, blanks at the
// ends cut), then how it ended, in parentheses.
std::string DescribeStartFailure(const std::string& output, const std::string& how_it_ended,
                                 std::size_t max_bytes = 1000);

struct ServiceRunnerOptions {
  std::string root;  // empty: DefaultServiceRunnerRoot()
  // How long a stop waits after SIGTERM before SIGKILL.
  std::chrono::milliseconds stop_timeout{10000};
  // The wait before a restart after a failure (restart_on_failure).
  std::chrono::milliseconds restart_delay{kRestartDelay};
};

// QV_SERVICE_ROOT when set and not empty, else /run/quiventa.
std::string DefaultServiceRunnerRoot();

class ServiceRunner : public ServiceManager {
 public:
  explicit ServiceRunner(ServiceRunnerOptions options = {});

  ServiceState QueryState(const std::string& name) override;
  std::optional<ServiceRegistration> QueryRegistration(const std::string& name) override;
  ServiceResult Install(const ServiceRegistration& registration) override;
  ServiceResult Update(const ServiceRegistration& registration) override;
  ServiceResult Uninstall(const std::string& name) override;
  ServiceResult Start(const std::string& name) override;
  ServiceResult Stop(const std::string& name) override;
  ServiceResult Pause(const std::string& name) override;
  ServiceResult Continue(const std::string& name) override;
  // The supervisor of a service registered with restart_on_failure notes
  // each failed end of its program ("failure" in the state folder: where
  // that run's output lies in output.log, and its exit status); a start
  // asked for forgets it.
  std::string LastStartFailure(const std::string& name) override;

  const std::string& Root() const { return root_; }
  // Folder of a service's state, process and output files.
  std::string StateFolder(const std::string& name) const;
  // The number of the service's process while it runs; 0 otherwise.
  int ProcessId(const std::string& name) const;

 private:
  // Sends the signal to the running service and records the state word.
  ServiceResult Signal(const std::string& name, int signal, const char* word);

  std::string root_;
  std::chrono::milliseconds stop_timeout_;
  std::chrono::milliseconds restart_delay_;
};

struct SystemdOptions {
  std::string unit_folder = "/etc/systemd/system";
  std::string systemctl = "systemctl";  // program that drives systemd
  std::string journalctl = "journalctl";  // program that reads systemd's journal
  // How long a call of systemctl may take before it is given up (killed):
  // the state query, and the commands (start, stop, reload, enable...). A
  // stalled service manager then answers Unknown or a failure.
  std::chrono::milliseconds query_timeout{std::chrono::seconds(5)};
  std::chrono::milliseconds command_timeout{std::chrono::seconds(30)};
};

class SystemdServiceManager : public ServiceManager {
 public:
  explicit SystemdServiceManager(SystemdOptions options = {});

  ServiceState QueryState(const std::string& name) override;
  std::optional<ServiceRegistration> QueryRegistration(const std::string& name) override;
  ServiceResult Install(const ServiceRegistration& registration) override;
  ServiceResult Update(const ServiceRegistration& registration) override;
  ServiceResult Uninstall(const std::string& name) override;
  ServiceResult Start(const std::string& name) override;
  ServiceResult Stop(const std::string& name) override;
  ServiceResult Pause(const std::string& name) override;
  ServiceResult Continue(const std::string& name) override;
  // The unit's last main process, when its result is not a success: what
  // it wrote to the journal (as far as the caller may read the journal)
  // and its exit status.
  std::string LastStartFailure(const std::string& name) override;

  // "quiventa.service" for "Quiventa".
  static std::string UnitName(const std::string& name);

 private:
  SystemdOptions options_;
};

// True when the machine runs systemd.
bool SystemdIsRunning();
std::unique_ptr<ServiceManager> CreateServiceManager();

}  // namespace qv
