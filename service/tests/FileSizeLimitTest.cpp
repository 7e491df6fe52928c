// The service program under a file-size limit (RLIMIT_FSIZE, systemd's
// LimitFSIZE): a log record past the limit fails and is undone, and the
// program carries on to its own end instead of being killed by SIGXFSZ.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/LogFiles.h"
#include "service/tests/ServiceTestSupport.h"

namespace fs = std::filesystem;
using namespace qv::service::testing;

namespace {

class FileSizeLimitTest : public ServiceEnv {};

// Whether the process ignores SIGXFSZ, from its status in /proc.
bool IgnoraSigxfsz(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SigIgn:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (SIGXFSZ - 1)) & 1u;
  }
  return false;
}

}  // namespace

TEST_F(FileSizeLimitTest, ALogRecordPastTheLimitIsUndoneAndTheProgramGoesOn) {
  const int port = FreePort();
  WriteSettings({{"DataSnap Server", "HttpPort", std::to_string(port)}, {"PrestaShop", "BD Ordalis ERP", ""}});
  const std::string mainLog = dataDir_ + "/Log/QXPV.log";
  fs::create_directories(dataDir_ + "/Log");
  const std::string record = qv::core::LogFiles::FormatRecord("01/01/2026 00:00:00", 2, "Sistema", "-", "antes");
  {
    std::ofstream out(mainLog, std::ios::binary);
    for (int i = 0; i < 8000; ++i) out << record;
  }
  const uintmax_t size = fs::file_size(mainLog);
  ProgramaServicio programa(erpDir_);
  const std::string program = programa.Program();
  const std::string errFile = dir_ + "/stderr.txt";
  ASSERT_FALSE(IgnoraSigxfsz(::getpid()));

  // The child leaves SIGXFSZ as a freshly started program finds it (its
  // default, not blocked); the main log is at its file-size limit, so its
  // next write raises the signal (a write that only reaches the limit
  // comes back short instead).
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    const rlimit limit{size, size};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(120);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, 2);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  bool ended = false;
  auto endedNow = [&] { return ended || (ended = ::waitpid(pid, &status, WNOHANG) == pid); };
  // The user log has room: the start is recorded there, while every record
  // of the main log fails.
  const std::string started = "Módulo PrestaShop se ha iniciado en el puerto " + std::to_string(port);
  WaitFor([&] { return endedNow() || UserLog().find(started) != std::string::npos; }, 60000);
  if (!ended) {
    EXPECT_TRUE(IgnoraSigxfsz(pid));
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(WaitFor(endedNow, 30000));
  }
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(UserLog().find(started), std::string::npos) << UserLog();
  // Nothing went into the full log, not even part of a record.
  EXPECT_EQ(fs::file_size(mainLog), size);
  // The failure is told once on the standard error.
  const std::string err = ReadFile(errFile);
  const std::string said = "No se ha podido escribir en el fichero de log " + mainLog;
  ASSERT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(err.find(said, err.find(said) + 1), std::string::npos) << err;
}

#ifdef QV_GUI_PROGRAM
// The admin panel sets the signal up the same way, first thing.
TEST_F(FileSizeLimitTest, TheAdminPanelIgnoresTheSignalToo) {
  WriteSettings({{"PrestaShop", "BD Ordalis ERP", ""}});
  const std::string run = dir_ + "/run";
  fs::create_directories(run);
  ::chmod(run.c_str(), 0700);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execl(QV_GUI_PROGRAM, QV_GUI_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  bool ended = false;
  const bool ignored = WaitFor([&] {
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
    return ended || IgnoraSigxfsz(pid);
  }, 30000) && !ended;
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ignored) << (ended ? "the panel ended at once" : "SIGXFSZ not ignored");
}
#endif
