// A desktop of a test program's own: an X server (Xvfb) on a free display
// and, where asked, a window manager on it, started before the program's
// QApplication (or at any time: nothing here touches the program's own
// environment) and ended with the program, even when it does not end well.
//
// The server is started with -noreset: without it, it resets itself each
// time its last client leaves (a probe, a program run to its end), and a
// client that connects meanwhile is refused, which a loaded machine meets
// now and then. It says when it is ready through -displayfd, so no probe
// client is needed to know it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace qv::guitest {

struct TestDesktop {
  pid_t xvfb = -1, wm = -1;
  std::string display;  // ":N" once the server is up
  std::string missing;  // the programs that are not installed
  std::string failure;  // why the desktop did not come up

  // The server on the first display from `first` on (`count` of them) whose
  // lock is free and where it comes up (another program may take one at the
  // same moment), and, unless `windowManager` is empty, that window manager
  // (its arguments after the name), once it has announced itself on the
  // screen. `missing` or `failure` tell what went wrong.
  void Start(const std::vector<std::string>& windowManager, int first, int count) {
    std::vector<std::string> programs = {"Xvfb"};
    if (!windowManager.empty()) programs.insert(programs.end(), {windowManager[0], "xprop"});
    for (const std::string& p : programs)
      if (!OnPath(p)) missing += (missing.empty() ? "" : ", ") + p;
    if (!missing.empty()) {
      missing = "not installed: " + missing + " (scripts/setup.sh installs them)";
      return;
    }
    std::string said;
    for (int i = 0; i < count && display.empty(); ++i) {
      const int n = first + i;
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      said = StartServer(n);
    }
    if (display.empty()) {
      failure = "no X display came up for Xvfb" + (said.empty() ? std::string() : ": " + said);
      return;
    }
    if (windowManager.empty()) return;
    const std::string log = LogName(windowManager[0]);
    wm = Launch(windowManager, "DISPLAY=" + display, log);
    const bool up = wm > 0 && WaitFor([&] { return !Alive(wm) || ManagerAnnounced(); }, 60000) && Alive(wm);
    const std::string wmSaid = Contents(log);
    std::filesystem::remove(log);
    if (!up) {
      failure = windowManager[0] + " did not start on " + display + ": " + wmSaid;
      Stop();
    }
  }

  void Stop() {
    End(wm);
    End(xvfb);
  }

  ~TestDesktop() { Stop(); }

  static bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string all = path ? path : "/usr/bin:/bin";
    size_t i = 0;
    while (i <= all.size()) {
      const size_t j = std::min(all.find(':', i), all.size());
      if (j > i && ::access((all.substr(i, j - i) + "/" + program).c_str(), X_OK) == 0) return true;
      i = j + 1;
    }
    return false;
  }

  static bool WaitFor(const std::function<bool()>& cond, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (cond()) return true;
      ::usleep(50 * 1000);
    }
    return cond();
  }

 private:
  // The server on display `n`, up once it has written its display number
  // on the pipe it is given (it writes it when it accepts clients); what it
  // said when it did not come up.
  std::string StartServer(int n) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return "no pipe";
    const std::string log = LogName("Xvfb");
    xvfb = Launch({"Xvfb", ":" + std::to_string(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                   "-displayfd", "3"},
                  "", log, pipe[1]);
    ::close(pipe[1]);
    std::string written;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (xvfb > 0 && written.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{pipe[0], POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      char buf[32];
      const ssize_t got = ::read(pipe[0], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // the server ended (the display was taken meanwhile)
      written.append(buf, static_cast<size_t>(got));
    }
    ::close(pipe[0]);
    const std::string said = Contents(log);
    std::filesystem::remove(log);
    if (written == std::to_string(n) + "\n" && Alive(xvfb)) {
      display = ":" + std::to_string(n);
      return {};
    }
    End(xvfb);
    return said;
  }

  // Whether a window manager has announced itself on the display's root.
  bool ManagerAnnounced() const {
    const std::string cmd = "DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return false;
    char buf[256] = {};
    const bool ok = std::fgets(buf, sizeof buf, p) && std::string(buf).find("window id") != std::string::npos;
    ::pclose(p);
    return ok;
  }

  static std::string LogName(const std::string& program) {
    return "/tmp/qv_desktop_" + program + "_" + std::to_string(::getpid()) + ".log";
  }
  static std::string Contents(const std::string& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Started with `env` ("NAME=value", or empty) added to its environment,
  // its output into `output` and `keep` (when given) as its descriptor 3;
  // it ends with this program's thread that started it. Between the fork
  // and the start nothing but system calls runs (the program may have
  // other threads by then).
  static pid_t Launch(const std::vector<std::string>& args, const std::string& env, const std::string& output,
                      int keep = -1) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    const std::string name = env.substr(0, env.find('=') + 1);
    for (char** e = environ; e && *e; ++e)
      if (name.empty() || std::string_view(*e).substr(0, name.size()) != name) envp.push_back(*e);
    if (!env.empty()) envp.push_back(const_cast<char*>(env.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    if (keep >= 0) {
      if (keep != 3) ::dup2(keep, 3);
      ::fcntl(3, F_SETFD, 0);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Whether it runs; once it has ended it is reaped and forgotten.
  static bool Alive(pid_t& pid) {
    if (pid <= 0) return false;
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    if (r == pid) pid = -1;
    return r == 0;
  }
  static void End(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const pid_t p = pid;
    if (!WaitFor([p] { return ::waitpid(p, nullptr, WNOHANG) == p; }, 5000)) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
    pid = -1;
  }
};

}  // namespace qv::guitest
