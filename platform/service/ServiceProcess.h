// Process helpers of the service managers (not part of their interface).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/service/ServiceControl.h"

namespace qv::service_detail {

// Checks a registration before it is stored: the name rule, a program with
// its full path, a working folder with its full path, and no NUL or line
// break in any text (a line break would add lines to a unit file).
ServiceResult ValidateRegistration(const ServiceRegistration& registration);

// A program run to its end with its output captured.
struct CommandResult {
  int exit_code = -1;       // -1 when it could not be run or ended by a signal
  std::string out;
  std::string err;
  std::string spawn_error;  // why it could not be run; empty when it ran
  bool timed_out = false;   // it did not end within the time allowed
};
// Runs argv (the program looked up on PATH when it has no '/') and waits.
// With a time-out, a program still running after it is killed with the
// processes it started (its own process group) and timed_out is set.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// A process told apart from a later one that reuses its number: its start
// time in clock ticks since boot, as the kernel reports it.
struct ProcessIdentity {
  int pid = 0;
  unsigned long long start_time = 0;  // 0: not known, the number alone counts
};
// The start time of a live process; nullopt when it is gone or a zombie.
std::optional<unsigned long long> ProcessStartTime(int pid);
bool IsAlive(const ProcessIdentity& process);

struct SpawnResult {
  int pid = 0;            // the started process; 0 on failure
  int error_number = 0;   // errno of the failure
  std::string error;      // text of the failure
};
// Starts argv[0] (a full path) with its arguments as a detached process: a
// new session, working folder working_dir, standard input /dev/null,
// standard output and errors appended to log_path, default signal handling,
// no other open files of the caller. Returns once the program has been
// executed (or has failed to be).
// With uid and gid not -1 the process runs under that account (the caller
// must be root).
//
// With a supervision, the process started is a supervisor that starts the
// program and waits for it (the result's pid is still the program's): when
// the program ends with a failure while the state file still says
// "running" or "paused" and the process file still names it, the supervisor
// takes the lock file, writes "start_pending", waits the restart delay and
// starts the program again (process file, then "running"); after
// kRestartBurst restarts within kRestartInterval it writes "stopped" and
// ends. It ends as well when the program ends without a failure or any
// other state was written (a stop).
// Each failed end of the program is noted in failure_path (when not empty)
// as "<first byte> <end byte> <status>": the part of the log that run
// wrote, and its exit status (a signal as its number made negative).
struct Supervision {
  std::string state_path, pid_path, lock_path;
  std::string failure_path;
  std::chrono::milliseconds restart_delay{kRestartDelay};
};

// The failure noted in a supervision's failure file, described from the
// log it points into (DescribeStartFailure); empty when none is noted.
std::string ReadNotedFailure(const std::string& failure_path, const std::string& log_path);
// "terminó con el código N" or "terminó por la señal N" for a status as a
// failure file notes it.
std::string HowItEnded(int status);
SpawnResult SpawnDetached(const std::vector<std::string>& argv, const std::string& working_dir,
                          const std::string& log_path, int uid = -1, int gid = -1,
                          const Supervision* supervision = nullptr);

// Writes a file through a temporary beside it and a rename. errno on failure, 0 on success.
int WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode);
// The file's content; nullopt when it cannot be read (errno kept).
std::optional<std::string> ReadFileText(const std::string& path);

// An exclusive advisory lock on a file, held for the object's life.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace qv::service_detail
