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

#include <cerrno>
#include <cstring>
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

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  if (argv.empty()) {
    result.spawn_error = "No program given";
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
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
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
  while (open_pipes > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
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
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::optional<unsigned long long> ProcessStartTime(int pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return std::nullopt;
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
                          const std::string& log_path, int uid, int gid) {
  SpawnResult result;
  auto fail = [&result](int e, const std::string& what) {
    result.pid = 0;
    result.error_number = e;
    result.error = what + ": " + std::strerror(e);
    return result;
  };
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return fail(EINVAL, "No program with a full path");

  // Everything the children need is made before fork: after it, in a
  // process with other threads, only plain system calls are safe.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const char* dir = working_dir.empty() ? "/" : working_dir.c_str();
  long max_fd = ::sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

  int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (log_fd < 0) return fail(errno, "Cannot open " + log_path);
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) {
    const int e = errno;
    CloseFd(log_fd);
    return fail(e, "Cannot open /dev/null");
  }
  int pid_pipe[2] = {-1, -1}, exec_pipe[2] = {-1, -1};
  if (::pipe2(pid_pipe, O_CLOEXEC) != 0 || ::pipe2(exec_pipe, O_CLOEXEC) != 0) {
    const int e = errno;
    CloseFd(pid_pipe[0]);
    CloseFd(pid_pipe[1]);
    CloseFd(log_fd);
    CloseFd(null_fd);
    return fail(e, "Cannot make a pipe");
  }

  for (int* fd : {&pid_pipe[0], &pid_pipe[1], &exec_pipe[0], &exec_pipe[1], &log_fd, &null_fd}) KeepAboveStandard(*fd);

  const pid_t child = ::fork();
  if (child < 0) {
    const int e = errno;
    for (int* fd : {&pid_pipe[0], &pid_pipe[1], &exec_pipe[0], &exec_pipe[1], &log_fd, &null_fd}) CloseFd(*fd);
    return fail(e, "Cannot start a process");
  }
  if (child == 0) {
    // First child: leaves the caller's session, starts the service process
    // and ends, so that the service is nobody's child here and needs no
    // reaping by the caller.
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::dup2(null_fd, 0);
      ::dup2(log_fd, 1);
      ::dup2(log_fd, 2);
      if (uid >= 0 && gid >= 0) {
        const gid_t groups[1] = {static_cast<gid_t>(gid)};
        if (::setgroups(1, groups) != 0 || ::setgid(static_cast<gid_t>(gid)) != 0 ||
            ::setuid(static_cast<uid_t>(uid)) != 0) {
          WriteInt(exec_pipe[1], errno);
          ::_exit(127);
        }
      }
      if (::chdir(dir) != 0) {
        WriteInt(exec_pipe[1], errno);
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
        for (int fd = 3; fd < max_fd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      ::execv(args[0], args.data());
      WriteInt(exec_pipe[1], errno);
      ::_exit(127);
    }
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
    return fail(got_pid ? -pid : ECHILD, "Cannot start a process");
  }
  // The exec pipe closes without data when the program was executed.
  int exec_error = 0;
  const bool failed = ReadInt(exec_pipe[0], exec_error);
  CloseFd(exec_pipe[0]);
  if (failed) return fail(exec_error, "Cannot run " + argv[0]);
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
