// A service manager that does not answer: a systemctl found on PATH that
// hangs (here a shell that waits on a child of its own). Every call gives up
// after its time-out, with the hung processes ended, instead of blocking
// its caller.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/service/ServiceControl.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qv {
namespace {

class StalledSystemctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_stalled_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "units");
    // Writes its own and its child's process numbers, then waits for ever
    // (the child keeps the output pipes open too).
    std::ofstream(root_ / "bin" / "systemctl") << "#!/bin/sh\n"
                                                  "sleep 600 &\n"
                                                  "echo $$ $! >> '" << (root_ / "pids").string() << "'\n"
                                                  "wait\n";
    fs::permissions(root_ / "bin" / "systemctl", fs::perms::owner_all);
    const char* path = ::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", ((root_ / "bin").string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    for (int pid : Pids()) ::kill(pid, SIGKILL);
    fs::remove_all(root_);
  }
  std::vector<int> Pids() {
    std::vector<int> pids;
    std::ifstream in(root_ / "pids");
    for (int pid; in >> pid;) pids.push_back(pid);
    return pids;
  }
  bool Gone(int pid) {
    // Reaped by the call, or an orphan the system reaps: a zombie counts as gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z';
  }

  fs::path root_;
  std::string oldPath_;
};

TEST_F(StalledSystemctlTest, EveryCallGivesUpAfterItsTimeOut) {
  SystemdOptions options;  // "systemctl" from PATH
  options.unit_folder = (root_ / "units").string();
  options.query_timeout = 500ms;
  options.command_timeout = 1s;
  SystemdServiceManager manager(options);
  std::ofstream(root_ / "units" / "quiventa.service") << "[Service]\nExecStart=/bin/true\n";

  struct Call {
    const char* what;
    std::function<bool()> run;  // true when it came back as a stalled manager answers
  };
  const std::vector<Call> calls = {
      {"query", [&] { return manager.QueryState("Quiventa") == ServiceState::Unknown; }},
      // Without a state a start or stop is refused at once; the commands
      // themselves are given up too (the uninstall's disable).
      {"start", [&] { return manager.Start("Quiventa").error == ServiceError::NotInstalled; }},
      {"stop", [&] { return manager.Stop("Quiventa").error == ServiceError::NotInstalled; }},
      {"uninstall", [&] {
         const ServiceResult r = manager.Uninstall("Quiventa");
         return r.error == ServiceError::Failed && r.message == "systemctl no ha respondido a tiempo";
       }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ / "pids");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.run());
    // A generous ceiling: the point is that it comes back at all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    const std::vector<int> pids = Pids();
    EXPECT_FALSE(pids.empty());
    for (int pid : pids) {
      for (int i = 0; i < 500 && !Gone(pid); ++i) ::usleep(10000);
      EXPECT_TRUE(Gone(pid)) << pid;
    }
  }
}

// A systemctl that answers in time is read as before.
TEST_F(StalledSystemctlTest, AnAnswerInTimeIsRead) {
  std::ofstream(root_ / "bin" / "systemctl") << "#!/bin/sh\n"
                                                "echo LoadState=loaded\n"
                                                "echo ActiveState=active\n";
  SystemdOptions options;
  options.unit_folder = (root_ / "units").string();
  options.query_timeout = 30s;
  SystemdServiceManager manager(options);
  EXPECT_EQ(manager.QueryState("Quiventa"), ServiceState::Running);
}

}  // namespace
}  // namespace qv
