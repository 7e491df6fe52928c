#include "platform/service/ServiceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace qv::service_detail {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads exactly one int from a pipe; false at end of data.
bool ReadInt(int fd, int& value) {
  char* p = reinterpret_cast<char*>(&value);
  std::size_t got = 0;
  while (got < sizeof value) {
    const ssize_t n = ::read(fd, p + got, sizeof value - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void WriteInt(int fd, int value) {
  // Only called between fork and exec: plain system calls only.
  const char* p = reinterpret_cast<const char*>(&value);
  std::size_t put = 0;
  while (put < sizeof value) {
    const ssize_t n = ::write(fd, p + put, sizeof value - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    put += static_cast<std::size_t>(n);
  }
}

// Moves a descriptor to a number above the standard three, so that the
// child's own set-up of 0, 1 and 2 cannot overwrite it (a caller that
// closed its standard files gets those numbers back from open and pipe).
void KeepAboveStandard(int& fd) {
  if (fd < 0 || fd > 2) return;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved >= 0) {
    ::close(fd);
    fd = moved;
  }
}

// What the service's process needs between fork and exec, made before fork.
struct ExecSetUp {
  char** args;
  const char* dir;
  int max_fd;
  int log_fd, null_fd, exec_error_fd;
  int uid, gid;
};

// Between fork and exec (and in the supervisor, a fork of a caller that may
// have other threads): plain system calls only, no allocation.
[[noreturn]] void ExecService(const ExecSetUp& e) {
  ::dup2(e.null_fd, 0);
  ::dup2(e.log_fd, 1);
  ::dup2(e.log_fd, 2);
  if (e.uid >= 0 && e.gid >= 0) {
    const gid_t groups[1] = {static_cast<gid_t>(e.gid)};
    if (::setgroups(1, groups) != 0 || ::setgid(static_cast<gid_t>(e.gid)) != 0 ||
        ::setuid(static_cast<uid_t>(e.uid)) != 0) {
      WriteInt(e.exec_error_fd, errno);
      ::_exit(127);
    }
  }
  if (::chdir(e.dir) != 0) {
    WriteInt(e.exec_error_fd, errno);
    ::_exit(127);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM}) {
    ::sigaction(sig, &dfl, nullptr);
  }
  // Whatever else the caller had open closes at exec.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < e.max_fd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::execv(e.args[0], e.args);
  WriteInt(e.exec_error_fd, errno);
  ::_exit(127);
}

struct SupervisorPaths {
  const char* state = nullptr;
  const char* state_temp = nullptr;
  const char* pid = nullptr;
  const char* pid_temp = nullptr;
  const char* lock = nullptr;
  const char* failure = nullptr;  // null: failures are not noted
  const char* failure_temp = nullptr;
  long long delay_ms = 0;
};

// The supervisor keeps default handling of the signals it may be sent and
// ignores those of a terminal it no longer has.
void SetUpSignals() {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction act;
  std::memset(&act, 0, sizeof act);
  act.sa_handler = SIG_DFL;
  for (int sig : {SIGTERM, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) ::sigaction(sig, &act, nullptr);
  act.sa_handler = SIG_IGN;
  for (int sig : {SIGHUP, SIGINT, SIGPIPE}) ::sigaction(sig, &act, nullptr);
}

// Decimal text of n at out; its length.
int FormatNumber(unsigned long long n, char* out) {
  char digits[24];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (int i = 0; i < len; ++i) out[i] = digits[len - 1 - i];
  return len;
}

bool WriteWhole(const char* path, const char* temp, const char* text, int len) {
  const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  int put = 0;
  while (put < len) {
    const ssize_t n = ::write(fd, text + put, static_cast<size_t>(len - put));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += static_cast<int>(n);
  }
  ::close(fd);
  if (put != len || ::rename(temp, path) != 0) {
    ::unlink(temp);
    return false;
  }
  return true;
}

// The first `size - 1` bytes of a file, NUL-ended; its length, -1 when unreadable.
int ReadSmall(const char* path, char* buffer, int size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int got = 0;
  while (got < size - 1) {
    const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(size - 1 - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  ::close(fd);
  buffer[got] = '\0';
  return got;
}

bool StartsWith(const char* text, const char* word) {
  while (*word) {
    if (*text++ != *word++) return false;
  }
  return *text == '\0' || *text == '\n' || *text == ' ';
}

// Field 22 of /proc/<pid>/stat (the start time), counted after the last ')'.
unsigned long long StartTimeOf(int pid) {
  char path[48] = "/proc/";
  int len = 6 + FormatNumber(static_cast<unsigned long long>(pid), path + 6);
  const char tail[] = "/stat";
  for (int i = 0; tail[i]; ++i) path[len++] = tail[i];
  path[len] = '\0';
  char stat[1024];
  const int n = ReadSmall(path, stat, sizeof stat);
  if (n <= 0) return 0;
  int close = -1;
  for (int i = 0; i < n; ++i)
    if (stat[i] == ')') close = i;
  if (close < 0) return 0;
  int field = 2;
  unsigned long long value = 0;
  bool in_field = false;
  for (int i = close + 1; i < n; ++i) {
    if (stat[i] == ' ') {
      if (in_field && field == 22) return value;
      in_field = false;
      continue;
    }
    if (!in_field) {
      in_field = true;
      ++field;
      value = 0;
    }
    if (field == 22 && stat[i] >= '0' && stat[i] <= '9') value = value * 10 + static_cast<unsigned>(stat[i] - '0');
  }
  return field == 22 ? value : 0;
}

// True when the process file still names `pid`.
bool NamesProcess(const char* pid_path, int pid) {
  char text[64];
  if (ReadSmall(pid_path, text, sizeof text) <= 0) return false;
  char expected[24];
  const int len = FormatNumber(static_cast<unsigned long long>(pid), expected);
  for (int i = 0; i < len; ++i)
    if (text[i] != expected[i]) return false;
  return text[len] == ' ' || text[len] == '\n' || text[len] == '\0';
}

bool Failed(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status) != 0;
  if (!WIFSIGNALED(status)) return false;
  const int sig = WTERMSIG(status);
  return sig != SIGTERM && sig != SIGINT && sig != SIGHUP && sig != SIGPIPE;
}

long long NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Where the log ends now (the next byte a run writes).
unsigned long long LogEnd(int log_fd) {
  struct stat st;
  return ::fstat(log_fd, &st) == 0 && st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 0;
}

// Notes a run's failed end: the bytes of the log it wrote and its status.
void NoteFailure(const SupervisorPaths& paths, unsigned long long from, unsigned long long to, int status) {
  if (!paths.failure) return;
  char text[96];
  int len = FormatNumber(from, text);
  text[len++] = ' ';
  len += FormatNumber(to, text + len);
  text[len++] = ' ';
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : 0;
  if (code < 0) text[len++] = '-';
  len += FormatNumber(static_cast<unsigned long long>(code < 0 ? -code : code), text + len);
  text[len++] = '\n';
  WriteWhole(paths.failure, paths.failure_temp, text, len);
}

[[noreturn]] void Supervise(ExecSetUp exec, const SupervisorPaths& paths, pid_t service, unsigned long long began) {
  exec.exec_error_fd = -1;  // nobody waits to hear of a restart's exec
  long long starts[kRestartBurst] = {};
  int count = 0;
  for (;;) {
    int status = 0;
    while (::waitpid(service, &status, 0) < 0) {
      if (errno != EINTR) ::_exit(0);
    }
    if (!Failed(status)) ::_exit(0);
    const unsigned long long ended = LogEnd(exec.log_fd);
    const int lock = ::open(paths.lock, O_RDWR | O_CLOEXEC);
    if (lock < 0) ::_exit(0);
    while (::flock(lock, LOCK_EX) != 0) {
      if (errno != EINTR) ::_exit(0);
    }
    char state[64];
    const bool ours = ReadSmall(paths.state, state, sizeof state) > 0 &&
                      (StartsWith(state, "running") || StartsWith(state, "paused")) &&
                      NamesProcess(paths.pid, service);
    if (!ours) ::_exit(0);  // a stop, or another start, came first
    NoteFailure(paths, began, ended, status);
    const long long now = NowMs();
    const long long window = std::chrono::duration_cast<std::chrono::milliseconds>(kRestartInterval).count();
    if (count == kRestartBurst && now - starts[0] < window) {
      ::unlink(paths.pid);
      WriteWhole(paths.state, paths.state_temp, "stopped\n", 8);
      ::_exit(0);
    }
    if (count == kRestartBurst) {
      for (int i = 1; i < kRestartBurst; ++i) starts[i - 1] = starts[i];
      --count;
    }
    starts[count++] = now;
    WriteWhole(paths.state, paths.state_temp, "start_pending\n", 14);
    timespec wait{static_cast<time_t>(paths.delay_ms / 1000), static_cast<long>(paths.delay_ms % 1000) * 1000000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    began = LogEnd(exec.log_fd);
    service = ::fork();
    if (service == 0) ExecService(exec);
    if (service < 0) {
      ::unlink(paths.pid);
      WriteWhole(paths.state, paths.state_temp, "stopped\n", 8);
      ::_exit(1);
    }
    char text[64];
    int len = FormatNumber(static_cast<unsigned long long>(service), text);
    text[len++] = ' ';
    len += FormatNumber(StartTimeOf(service), text + len);
    text[len++] = '\n';
    WriteWhole(paths.pid, paths.pid_temp, text, len);
    WriteWhole(paths.state, paths.state_temp, "running\n", 8);
    ::close(lock);
  }
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds> timeout) {
  CommandResult result;
  if (argv.empty()) {
    result.spawn_error = "No se ha indicado ningún programa";
    return result;
  }
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.spawn_error = std::strerror(errno);
    CloseFd(out_pipe[0]);
    CloseFd(out_pipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // A process group of its own, so that a program that overstays its time
  // goes with everything it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (timeout) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  CloseFd(out_pipe[1]);
  CloseFd(err_pipe[1]);
  if (rc != 0) {
    result.spawn_error = std::strerror(rc);
    CloseFd(out_pipe[0]);
    CloseFd(err_pipe[0]);
    return result;
  }
  // Both pipes are drained together so that neither can fill up and stall
  // the program.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
  while (open_pipes > 0) {
    int wait_ms = -1;
    if (timeout) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        result.timed_out = true;
        break;
      }
      wait_ms = static_cast<int>(std::min<long long>(left.count(), 1000));
    }
    const int ready = ::poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  if (timeout && !result.timed_out) {
    // Its output is closed; it may still be running (a program that closed
    // them early): the rest of the time is allowed for its end.
    for (;;) {
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        result.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!result.timed_out) {
      result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return result;
    }
  }
  if (result.timed_out) ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = !result.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::optional<unsigned long long> ProcessStartTime(int pid) {
  if (pid <= 0) return std::nullopt;
  // Read with plain system calls: a process that ends and is reaped between
  // the open and the read makes the read fail (ESRCH), which a stream turns
  // into an exception; here it is only a process that is gone.
  char buffer[1024];
  const int n = ReadSmall(("/proc/" + std::to_string(pid) + "/stat").c_str(), buffer, sizeof buffer);
  if (n <= 0) return std::nullopt;
  const std::string stat(buffer, static_cast<std::size_t>(n));
  // The command name (field 2) may hold blanks and brackets: fields are
  // counted from the last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  fields >> state;  // field 3
  if (state == "Z" || state == "X" || state == "x") return std::nullopt;
  std::string skip;
  for (int field = 4; field < 22; ++field) fields >> skip;
  unsigned long long start = 0;
  if (!(fields >> start)) return std::nullopt;
  return start;
}

bool IsAlive(const ProcessIdentity& process) {
  if (process.pid <= 0) return false;
  if (::access("/proc/self/stat", R_OK) == 0) {
    const std::optional<unsigned long long> start = ProcessStartTime(process.pid);
    if (!start) return false;
    return process.start_time == 0 || *start == process.start_time;
  }
  // No /proc: the number alone tells.
  return ::kill(process.pid, 0) == 0 || errno == EPERM;
}

SpawnResult SpawnDetached(const std::vector<std::string>& argv, const std::string& working_dir,
                          const std::string& log_path, int uid, int gid, const Supervision* supervision) {
  SpawnResult result;
  auto fail = [&result](int e, const std::string& what) {
    result.pid = 0;
    result.error_number = e;
    result.error = what + ": " + std::strerror(e);
    return result;
  };
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return fail(EINVAL, "No se ha indicado un programa con su ruta completa");

  // Everything the children need is made before fork: after it, in a
  // process with other threads, only plain system calls are safe.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const char* dir = working_dir.empty() ? "/" : working_dir.c_str();
  long max_fd = ::sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

  std::string sup_state_temp, sup_pid_temp, sup_failure_temp;
  int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (log_fd < 0) return fail(errno, "No se puede abrir " + log_path);
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) {
    const int e = errno;
    CloseFd(log_fd);
    return fail(e, "No se puede abrir /dev/null");
  }
  int pid_pipe[2] = {-1, -1}, exec_pipe[2] = {-1, -1};
  if (::pipe2(pid_pipe, O_CLOEXEC) != 0 || ::pipe2(exec_pipe, O_CLOEXEC) != 0) {
    const int e = errno;
    CloseFd(pid_pipe[0]);
    CloseFd(pid_pipe[1]);
    CloseFd(log_fd);
    CloseFd(null_fd);
    return fail(e, "No se puede crear una tubería");
  }

  for (int* fd : {&pid_pipe[0], &pid_pipe[1], &exec_pipe[0], &exec_pipe[1], &log_fd, &null_fd}) KeepAboveStandard(*fd);

  ExecSetUp exec{args.data(), dir, static_cast<int>(max_fd), log_fd, null_fd, exec_pipe[1], uid, gid};
  SupervisorPaths sup;
  if (supervision) {
    sup.state = supervision->state_path.c_str();
    sup.pid = supervision->pid_path.c_str();
    sup.lock = supervision->lock_path.c_str();
    sup_state_temp = supervision->state_path + ".tmp.supervisor";
    sup_pid_temp = supervision->pid_path + ".tmp.supervisor";
    sup.state_temp = sup_state_temp.c_str();
    sup.pid_temp = sup_pid_temp.c_str();
    if (!supervision->failure_path.empty()) {
      sup_failure_temp = supervision->failure_path + ".tmp.supervisor";
      sup.failure = supervision->failure_path.c_str();
      sup.failure_temp = sup_failure_temp.c_str();
    }
    sup.delay_ms = supervision->restart_delay.count();
  }

  const pid_t child = ::fork();
  if (child < 0) {
    const int e = errno;
    for (int* fd : {&pid_pipe[0], &pid_pipe[1], &exec_pipe[0], &exec_pipe[1], &log_fd, &null_fd}) CloseFd(*fd);
    return fail(e, "No se puede iniciar un proceso");
  }
  if (child == 0) {
    // First child: leaves the caller's session, starts the service process
    // and ends, so that the service is nobody's child here and needs no
    // reaping by the caller.
    ::setsid();
    if (supervision) {
      // The supervisor: its own process, which the first child leaves behind.
      const pid_t supervisor = ::fork();
      if (supervisor != 0) {
        if (supervisor < 0) WriteInt(pid_pipe[1], -errno);
        ::_exit(0);
      }
      SetUpSignals();
      // It keeps only what the restarts need: none of the caller's files.
      ::dup2(null_fd, 0);
      ::dup2(log_fd, 1);
      ::dup2(log_fd, 2);
      for (int fd = 3; fd < max_fd; ++fd) {
        if (fd != log_fd && fd != null_fd && fd != pid_pipe[1] && fd != exec_pipe[1]) ::close(fd);
      }
      const unsigned long long began = LogEnd(log_fd);
      const pid_t service = ::fork();
      if (service == 0) ExecService(exec);
      WriteInt(pid_pipe[1], service > 0 ? service : -errno);
      ::close(pid_pipe[1]);
      ::close(exec_pipe[1]);  // only the program's copy tells of its exec now
      if (service < 0) ::_exit(1);
      Supervise(exec, sup, service, began);
    }
    const pid_t grandchild = ::fork();
    if (grandchild == 0) ExecService(exec);
    WriteInt(pid_pipe[1], grandchild > 0 ? grandchild : -errno);
    ::_exit(0);
  }

  CloseFd(pid_pipe[1]);
  CloseFd(exec_pipe[1]);
  CloseFd(log_fd);
  CloseFd(null_fd);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int pid = 0;
  const bool got_pid = ReadInt(pid_pipe[0], pid);
  CloseFd(pid_pipe[0]);
  if (!got_pid || pid <= 0) {
    CloseFd(exec_pipe[0]);
    return fail(got_pid ? -pid : ECHILD, "No se puede iniciar un proceso");
  }
  // The exec pipe closes without data when the program was executed.
  int exec_error = 0;
  const bool failed = ReadInt(exec_pipe[0], exec_error);
  CloseFd(exec_pipe[0]);
  if (failed) return fail(exec_error, "No se puede ejecutar " + argv[0]);
  result.pid = pid;
  return result;
}

int WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode) {
  const std::string temp = path + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  std::size_t put = 0;
  while (put < content.size()) {
    const ssize_t n = ::write(fd, content.data() + put, content.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(temp.c_str());
      return e;
    }
    put += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    return e;
  }
  return 0;
}

std::optional<std::string> ReadFileText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string HowItEnded(int status) {
  return status < 0 ? "terminó por la señal " + std::to_string(-status)
                    : "terminó con el código " + std::to_string(status);
}

std::string ReadNotedFailure(const std::string& failure_path, const std::string& log_path) {
  const std::optional<std::string> noted = ReadFileText(failure_path);
  if (!noted) return {};
  std::istringstream in(*noted);
  unsigned long long from = 0, to = 0;
  int status = 0;
  if (!(in >> from >> to >> status) || to < from) return {};
  // At most the last bytes of that run's output: its end tells why.
  constexpr unsigned long long kMost = 16384;
  if (to - from > kMost) from = to - kMost;
  std::string output;
  const int fd = ::open(log_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    output.resize(static_cast<std::size_t>(to - from));
    const ssize_t n = ::pread(fd, output.data(), output.size(), static_cast<off_t>(from));
    output.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    ::close(fd);
  }
  return DescribeStartFailure(output, HowItEnded(status));
}

FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    CloseFd(fd_);
    return;
  }
}

FileLock::~FileLock() { CloseFd(fd_); }

}  // namespace qv::service_detail
