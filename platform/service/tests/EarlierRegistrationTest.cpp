// Registrations written by the earlier version, which knew no restart on
// failure: a runner registration without the entry restarts after a failure
// status as those services did, and Update brings a registration or a unit
// of that format up to date.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/service/ServiceControl.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qv {
namespace {

// A file that is not there yet reads as an empty string, since the closed stream gives ss nothing.
// The polls below count on this until the script has written its counter.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Tests the condition before looking at the clock, so a state already reached costs no sleep and
// the condition is asked once more after the last sleep.
bool Until(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class EarlierRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_earlier_" + std::to_string(::getpid()));
    // A folder left by a run that had the same process number would bring old registrations along,
    // so it goes first.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(EarlierRegistrationTest, ARunnerRegistrationWithoutTheEntryRestartsAfterAFailureStatus) {
  ServiceRunner runner(ServiceRunnerOptions{(root_ / "run").string(), 300ms, 50ms});
  // The script counts its runs here: the first finds no file, takes n=0, writes 1 and exits with
  // 75; the second reads 1, writes 2 and becomes the sleep.
  const fs::path count = root_ / "count";
  // Ends with the watchdog's status 75 a moment after its first start, then runs.
  ServiceRegistration reg{"Quiventa", "Quiventa", "Servicio de prueba",
                          {"/bin/sh", "-c",
                           "n=$(cat '" + count.string() + "' 2>/dev/null || echo 0); echo $((n+1)) > '" +
                               count.string() + "'; [ $n -lt 1 ] && { sleep 0.3; exit 75; }; exec sleep 30"},
                          "", ""};
  ASSERT_TRUE(runner.Install(reg));
  // The registration as the earlier version wrote it: no restart entry.
  {
    // Replaces what Install wrote, so the flag asked for below comes from the entry being absent.
    // The block closes the stream, which gets the whole text into the file before the runner reads
    // it.
    std::ofstream out(root_ / "run" / "Quiventa.json");
    // The script goes in unescaped, which holds while its text has neither double quotes nor
    // backslashes; either would break the JSON.
    out << "{\n  \"command\": [\"/bin/sh\", \"-c\", \"" << reg.command[2] << "\"],\n"
        << "  \"description\": \"Servicio de prueba\",\n  \"display_name\": \"Quiventa\",\n"
        << "  \"name\": \"Quiventa\",\n  \"user\": \"\",\n  \"working_dir\": \"\"\n}\n";
  }
  const auto earlier = runner.QueryRegistration("Quiventa");
  ASSERT_TRUE(earlier.has_value());
  EXPECT_EQ(earlier->command, reg.command);
  EXPECT_TRUE(earlier->restart_on_failure);

  ASSERT_TRUE(runner.Start("Quiventa"));
  const int first = runner.ProcessId("Quiventa");
  // Both parts are needed: the counter proves the second run, and a process number of 0, read
  // between the two runs, would also differ from first and let the next check pass.
  EXPECT_TRUE(Until([&] { return Read(count) == "2\n" && runner.ProcessId("Quiventa") > 0; })) << Read(count);
  EXPECT_NE(runner.ProcessId("Quiventa"), first);
  EXPECT_TRUE(Until([&] { return runner.QueryState("Quiventa") == ServiceState::Running; }));
  ASSERT_TRUE(runner.Stop("Quiventa"));
  EXPECT_TRUE(runner.Uninstall("Quiventa"));
}

TEST_F(EarlierRegistrationTest, UpdateRewritesARunnerRegistrationAndLeavesItsState) {
  ServiceRunner runner(ServiceRunnerOptions{(root_ / "run").string(), 300ms, 50ms});
  ServiceRegistration reg{"Quiventa", "Quiventa", "d", {"/bin/sleep", "30"}, "", ""};
  EXPECT_EQ(runner.Update(reg).error, ServiceError::NotInstalled);
  ASSERT_TRUE(runner.Install(reg));
  ASSERT_TRUE(runner.Start("Quiventa"));
  const int pid = runner.ProcessId("Quiventa");
  reg.restart_on_failure = true;
  reg.description = "nueva";
  ASSERT_TRUE(runner.Update(reg));
  EXPECT_EQ(runner.QueryRegistration("Quiventa"), reg);
  // An absent entry reads back as true as well, so equality with reg cannot show that the flag was
  // written; the text of the file can.
  EXPECT_NE(Read(root_ / "run" / "Quiventa.json").find("\"restart_on_failure\": true"), std::string::npos);
  EXPECT_EQ(runner.QueryState("Quiventa"), ServiceState::Running);
  EXPECT_EQ(runner.ProcessId("Quiventa"), pid);
  reg.command = {"relative"};
  EXPECT_EQ(runner.Update(reg).error, ServiceError::InvalidRegistration);
  ASSERT_TRUE(runner.Uninstall("Quiventa"));
}

// A unit of the earlier version has no Restart=: Update writes the unit of
// today's registration and reloads systemd.
TEST_F(EarlierRegistrationTest, UpdateBringsAnEarlierUnitUpToDate) {
  fs::create_directories(root_ / "units");
  const fs::path fake = root_ / "systemctl";
  // Records each call and reports the unit as loaded and active whatever the test does. The
  // temporary stream closes at the end of the statement; a script still open for writing could not
  // be run.
  std::ofstream(fake) << "#!/bin/sh\necho \"$*\" >> '" << (root_ / "calls").string() << "'\n"
                      << "case \"$1\" in show) echo LoadState=loaded; echo ActiveState=active;; esac\nexit 0\n";
  fs::permissions(fake, fs::perms::owner_all);
  SystemdOptions options;
  options.unit_folder = (root_ / "units").string();
  options.systemctl = fake.string();
  SystemdServiceManager manager(options);
  ServiceRegistration reg{"Quiventa", "Quiventa", "Servicio de Orvalde Software para conexión PrestaShop - Ordalis ERP",
                          {"/opt/quiventa/QuiventaServerSvc"}, "/opt/quiventa", "quiventa"};
  EXPECT_EQ(manager.Update(reg).error, ServiceError::NotInstalled);
  std::ofstream(root_ / "units" / "quiventa.service")
      << "[Unit]\nDescription=" << reg.description << "\nX-DisplayName=Quiventa\nAfter=network.target\n\n"
      << "[Service]\nType=simple\nExecStart=\"/opt/quiventa/QuiventaServerSvc\"\nWorkingDirectory=/opt/quiventa\n"
      << "User=quiventa\n\n[Install]\nWantedBy=multi-user.target\n";
  auto earlier = manager.QueryRegistration("Quiventa");
  ASSERT_TRUE(earlier.has_value());
  // Unlike a runner registration, a unit without Restart= reads as false, since systemd does not
  // restart such a unit by itself.
  EXPECT_FALSE(earlier->restart_on_failure);
  EXPECT_EQ(manager.Install(reg).error, ServiceError::AlreadyInstalled);

  reg.restart_on_failure = true;
  ASSERT_TRUE(manager.Update(reg));
  const std::string unit = Read(root_ / "units" / "quiventa.service");
  EXPECT_NE(unit.find("\nRestart=on-failure\nRestartSec=5\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("StartLimitIntervalSec=300\nStartLimitBurst=5\n"), std::string::npos) << unit;
  EXPECT_EQ(manager.QueryRegistration("Quiventa"), reg);
  // Reloaded, and neither stopped nor started.
  EXPECT_EQ(Read(root_ / "calls").find("stop"), std::string::npos);
  // Looking for "start" also catches "restart", over the calls of the whole test.
  EXPECT_EQ(Read(root_ / "calls").find("start"), std::string::npos);
  EXPECT_NE(Read(root_ / "calls").find("--no-ask-password daemon-reload"), std::string::npos);
}

}  // namespace
}  // namespace qv
