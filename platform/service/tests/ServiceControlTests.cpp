/*
 * Checks both ways of running a service: the runner against real processes, mostly sleeps and
 * small shell scripts, and the systemd manager against a script standing in for systemctl. Every
 * fixture test gets a temporary folder of its own holding all its files. Runner tests build
 * registrations through a helper that notes the name, so that the teardown can end what was
 * started. Systemd tests first set the unit state to be answered, then call the manager, then
 * compare the recorded commands. Services run beside the test, so results are polled, and fixed
 * sleeps back the checks that nothing more happens.
 */
#include "platform/service/ServiceControl.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/service/ServiceProcess.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads to the end of the stream and does not ask for a size, so it also works for files under
// /proc, which report a size of 0. A file that is not there gives an empty string, which lets
// polls begin before a service has written anything.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so a
// service or script started next finds the full text, and a script written this way can be run at
// once.
void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// The limit is looked at only after the condition has failed, so the condition is tested at least
// once and a slow condition can run past the limit. Tests that sit through several restarts pass a
// longer limit than the default.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Goes by the start time and not by a signal: a process whose start time cannot be had counts as
// gone.
bool ProcessGone(int pid) { return !service_detail::ProcessStartTime(pid).has_value(); }

// Gives each test an empty folder and removes it afterwards. Derived fixtures that override SetUp
// or TearDown have to call these, and must end their services before the folder goes.
class TempRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shared by all tests of the program: the process number keeps parallel runs apart and the
    // counter keeps tests of one run apart, as in qv_service_812_0 and then qv_service_812_1.
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("qv_service_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// Holds a runner whose state lives under root_/run. Because that state is in files, a test may
// replace runner_ by one with other options, or use a second runner on the same folder, and the
// teardown still finds the services.
class ServiceRunnerTest : public TempRoot {
 protected:
  void SetUp() override {
    TempRoot::SetUp();
    // The 300ms is how long a stop lets the terminate signal work before it ends the process by
    // force; StopEndsAServiceThatIgnoresTerminate measures it. This needs root_, so the base SetUp
    // runs first.
    runner_ = std::make_unique<ServiceRunner>(ServiceRunnerOptions{(root_ / "run").string(), 300ms});
  }
  void TearDown() override {
    // Must come before the folder is removed, as the runner finds its processes through the files
    // in it. The result is ignored: some names were never installed or are already uninstalled.
    for (const std::string& name : installed_) runner_->Uninstall(name);  // ends what still runs
    TempRoot::TearDown();
  }
  ServiceRegistration Registration(const std::string& name, std::vector<std::string> command) {
    // Noted before Install is even tried, so a test that breaks off right after a start still gets
    // its service ended. A registration written without this helper is not cleaned up.
    installed_.push_back(name);
    return ServiceRegistration{name, name, "Servicio de prueba", std::move(command), "", ""};
  }
  fs::path StateFile(const std::string& name, const char* file) { return fs::path(runner_->StateFolder(name)) / file; }

  std::unique_ptr<ServiceRunner> runner_;
  std::vector<std::string> installed_;
};

TEST_F(ServiceRunnerTest, InstallStartQueryStopUninstall) {
  EXPECT_EQ(runner_->QueryState("Quiventa"), ServiceState::Unknown);
  const ServiceRegistration reg = Registration("Quiventa", {"/bin/sleep", "30"});
  // The second Install runs only if the first one failed, to have its message for the report;
  // gtest does not evaluate the streamed part otherwise.
  ASSERT_TRUE(runner_->Install(reg)) << runner_->Install(reg).message;
  EXPECT_EQ(runner_->QueryState("Quiventa"), ServiceState::Stopped);
  EXPECT_EQ(runner_->QueryRegistration("Quiventa"), reg);
  EXPECT_EQ(runner_->Install(reg).error, ServiceError::AlreadyInstalled);

  const ServiceResult started = runner_->Start("Quiventa");
  ASSERT_TRUE(started) << started.message;
  EXPECT_EQ(runner_->QueryState("Quiventa"), ServiceState::Running);
  const int pid = runner_->ProcessId("Quiventa");
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(ProcessGone(pid));
  // Searched and not compared, since the file may hold more than the number, as the stale cases
  // further down do.
  EXPECT_NE(ReadAll(StateFile("Quiventa", "pid")).find(std::to_string(pid)), std::string::npos);

  // The state by name through the manager the programs make.
  ASSERT_EQ(setenv("QV_SERVICE_ROOT", (root_ / "run").c_str(), 1), 0);
  // The cast pins the number itself: the service was seen Running just above, so 4 is that state's
  // value, and reordering the enum would fail here.
  EXPECT_EQ(static_cast<int>(CreateServiceManager()->QueryState("Quiventa")), 4);
  // The variable holds for the whole process, so leaving it set would send later callers of
  // CreateServiceManager to this test's folder.
  unsetenv("QV_SERVICE_ROOT");

  EXPECT_EQ(runner_->Start("Quiventa").error, ServiceError::AlreadyRunning);
  const ServiceResult stopped = runner_->Stop("Quiventa");
  ASSERT_TRUE(stopped) << stopped.message;
  EXPECT_EQ(runner_->QueryState("Quiventa"), ServiceState::Stopped);
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_EQ(runner_->ProcessId("Quiventa"), 0);
  EXPECT_EQ(runner_->Stop("Quiventa").error, ServiceError::NotRunning);

  ASSERT_TRUE(runner_->Install(Registration("Other", {"/bin/sleep", "30"})));
  ASSERT_TRUE(runner_->Start("Other"));
  // Taken before the removal, because afterwards the runner has no record from which to tell the
  // number.
  const int other = runner_->ProcessId("Other");
  // Removing a running service stops it first.
  ASSERT_TRUE(runner_->Uninstall("Other"));
  EXPECT_TRUE(ProcessGone(other));
  // Unknown stands for a service that is not installed; an installed one without a process reads
  // as Stopped, as above.
  EXPECT_EQ(runner_->QueryState("Other"), ServiceState::Unknown);
  EXPECT_FALSE(runner_->QueryRegistration("Other").has_value());
  EXPECT_FALSE(fs::exists(runner_->StateFolder("Other")));
}

TEST_F(ServiceRunnerTest, ServiceRunsDetachedWithItsOutputInTheLog) {
  const fs::path work = root_ / "work dir";
  fs::create_directories(work);
  int leaked[2];
  ASSERT_EQ(::pipe(leaked), 0);  // no close-on-exec: must still not reach the service
  // The script writes to both output streams, lists its own descriptors into a file named relative
  // to the working folder, then prints its session and number. The final exec keeps the process
  // number, so the $$ printed by the shell is still the number of the sleep.
  ServiceRegistration reg = Registration(
      "Output", {"/bin/sh", "-c",
                 "echo \"in $(pwd)\"; echo oops >&2; ls /proc/$$/fd | tr '\\n' ' ' > fds; echo; "
                 "echo \"session $(ps -o sid= -p $$ | tr -d ' ') pid $$\"; exec /bin/sleep 30"});
  reg.working_dir = work.string();
  ASSERT_TRUE(runner_->Install(reg));
  ASSERT_TRUE(runner_->Start("Output"));
  const int pid = runner_->ProcessId("Output");
  const fs::path log = StateFile("Output", "output.log");
  // The session line is the last thing the script prints, so once it is in the log the earlier
  // lines and the fds file have been written too.
  ASSERT_TRUE(WaitUntil([&] { return ReadAll(log).find("session") != std::string::npos; })) << ReadAll(log);
  const std::string text = ReadAll(log);
  EXPECT_NE(text.find("in " + work.string()), std::string::npos) << text;
  EXPECT_NE(text.find("oops"), std::string::npos) << text;
  // The recorded process is the program itself, in a session of its own.
  EXPECT_NE(text.find(" pid " + std::to_string(pid) + "\n"), std::string::npos) << text;
  // The space after the number keeps a session such as 12 from matching the beginning of 123.
  EXPECT_EQ(text.find("session " + std::to_string(::getsid(0)) + " "), std::string::npos) << text;
  std::istringstream fds(ReadAll(work / "fds"));
  for (std::string fd; fds >> fd;) {
    EXPECT_NE(fd, std::to_string(leaked[0]));
    EXPECT_NE(fd, std::to_string(leaked[1]));
  }
  ::close(leaked[0]);
  ::close(leaked[1]);
  ASSERT_TRUE(runner_->Stop("Output"));
}

TEST_F(ServiceRunnerTest, StalePendingAndForeignProcessFilesReadAsStopped) {
  ASSERT_TRUE(runner_->Install(Registration("Quiventa", {"/bin/sleep", "30"})));
  // Makes a number whose process has surely ended. The waitpid below matters: until the child is
  // collected it stays in the process table and its number would not read as gone.
  const pid_t dead = ::fork();
  // Uses _exit because the child is a copy of the test program and must not run its exit handlers
  // or flush its copied buffers.
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);

  struct Case {
    const char* what;
    std::string state;
    std::string pid;  // empty: no process file
  };
  // The second case uses this test's own number followed by a 1 that does not fit it: a live
  // number is not enough, the rest of the record must match too. A runner that missed this would
  // signal the test itself in the Stop below.
  const std::vector<Case> cases = {
      {"ended process", "running", std::to_string(dead)},
      {"number now used by another process", "running", std::to_string(::getpid()) + " 1"},
      {"start that never finished", "start_pending", ""},
      {"stop that never finished", "stop_pending", std::to_string(dead)},
      {"unreadable process file", "running", "abc"},
      {"no state file", "", ""},
  };
  for (const Case& c : cases) {
    // Both files go before each case, so that an empty field really means no file and nothing is
    // left from the case before. Removing a file that is not there is no error.
    fs::remove(StateFile("Quiventa", "state"));
    fs::remove(StateFile("Quiventa", "pid"));
    if (!c.state.empty()) WriteText(StateFile("Quiventa", "state"), c.state + "\n");
    if (!c.pid.empty()) WriteText(StateFile("Quiventa", "pid"), c.pid + "\n");
    EXPECT_EQ(runner_->QueryState("Quiventa"), ServiceState::Stopped) << c.what;
    EXPECT_EQ(runner_->ProcessId("Quiventa"), 0) << c.what;
    // Stopping signals nobody (this test process is still here afterwards).
    EXPECT_EQ(runner_->Stop("Quiventa").error, ServiceError::NotRunning) << c.what;
  }
  // A stale file does not keep the service from starting.
  WriteText(StateFile("Quiventa", "state"), "running\n");
  // Rebuilds the first case by hand, since the loop ended with the case that has no files.
  WriteText(StateFile("Quiventa", "pid"), std::to_string(dead) + "\n");
  ASSERT_TRUE(runner_->Start("Quiventa"));
  EXPECT_EQ(runner_->QueryState("Quiventa"), ServiceState::Running);
}

TEST_F(ServiceRunnerTest, ServiceKilledFromOutsideReadsAsStopped) {
  ASSERT_TRUE(runner_->Install(Registration("Quiventa", {"/bin/sleep", "30"})));
  ASSERT_TRUE(runner_->Start("Quiventa"));
  const int pid = runner_->ProcessId("Quiventa");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // kill returns before the process has ended, so the state may be asked only after this wait. No
  // Stop was called: reading Stopped therefore has to come from looking at the process.
  ASSERT_TRUE(WaitUntil([&] { return ProcessGone(pid); }));
  EXPECT_EQ(runner_->QueryState("Quiventa"), ServiceState::Stopped);
  ASSERT_TRUE(runner_->Start("Quiventa"));
  EXPECT_NE(runner_->ProcessId("Quiventa"), pid);
}

TEST_F(ServiceRunnerTest, StopEndsAServiceThatIgnoresTerminate) {
  // A signal set to be ignored stays ignored across exec, so the sleep inherits the trap and the
  // terminate does nothing to it.
  ASSERT_TRUE(runner_->Install(Registration("Stubborn", {"/bin/sh", "-c", "trap '' TERM; exec /bin/sleep 30"})));
  ASSERT_TRUE(runner_->Start("Stubborn"));
  const int pid = runner_->ProcessId("Stubborn");
  // Give the shell time to set its trap before the stop.
  ASSERT_TRUE(WaitUntil([&] { return ReadAll("/proc/" + std::to_string(pid) + "/comm").find("sleep") == 0; }));
  const auto begin = std::chrono::steady_clock::now();
  const ServiceResult r = runner_->Stop("Stubborn");
  const auto took = std::chrono::steady_clock::now() - begin;
  ASSERT_TRUE(r) << r.message;
  EXPECT_GE(took, 300ms);  // it waited for the terminate to work first
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_EQ(runner_->QueryState("Stubborn"), ServiceState::Stopped);
}

TEST_F(ServiceRunnerTest, ConcurrentStartsStartOneProcess) {
  ASSERT_TRUE(runner_->Install(Registration("Quiventa", {"/bin/sleep", "30"})));
  // Only two outcomes are counted, so a start that failed for some other reason shows up as a sum
  // below 4.
  std::atomic<int> ok{0}, already{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      // Each thread its own runner, as separate programs would have.
      ServiceRunner own(ServiceRunnerOptions{(root_ / "run").string(), 300ms});
      const ServiceResult r = own.Start("Quiventa");
      if (r) ++ok;
      if (r.error == ServiceError::AlreadyRunning) ++already;
    });
  }
  for (std::thread& t : threads) t.join();
  // With no runner shared between the threads, a lock inside one object could not bring this
  // about; the starts have to exclude one another through the common folder.
  EXPECT_EQ(ok.load(), 1);
  EXPECT_EQ(already.load(), 3);
}

// Where systemd does not run, the runner restarts a service registered
// with restart_on_failure as the unit would: after a failure status, not
// after a stop, and not beyond the start limit.
TEST_F(ServiceRunnerTest, AFailureStatusStartsTheServiceAgainButAStopDoesNot) {
  // The third value is the wait before a restart, cut to 50 ms here. The folder is the same, so
  // the teardown's clean-up works with this runner.
  runner_ = std::make_unique<ServiceRunner>(ServiceRunnerOptions{(root_ / "run").string(), 300ms, 50ms});
  // Holds the number of runs. The script reads n, writes n+1 and fails while n is below 2: it
  // writes 1 and fails, writes 2 and fails, then writes 3 and becomes the sleep.
  const fs::path count = root_ / "count";
  // Fails twice (exit 3), then runs. Each failure comes a moment after the
  // start: a program that ends before the runner sees it start is a start
  // that failed, told to the caller, not a failure to restart.
  ServiceRegistration reg = Registration(
      "Restarts", {"/bin/sh", "-c",
                   "n=$(cat '" + count.string() + "' 2>/dev/null || echo 0); echo $((n+1)) > '" + count.string() +
                       "'; [ $n -lt 2 ] && { sleep 0.3; exit 3; }; exec sleep 30"});
  reg.restart_on_failure = true;
  ASSERT_TRUE(runner_->Install(reg));
  EXPECT_EQ(runner_->QueryRegistration("Restarts"), reg);
  // Takes the number right after the start, while the first run is still in its 0.3 s sleep.
  // Inside a lambda that returns a value only EXPECT can be used, as ASSERT returns without one.
  const int first = [&] {
    EXPECT_TRUE(runner_->Start("Restarts"));
    return runner_->ProcessId("Restarts");
  }();
  ASSERT_TRUE(WaitUntil([&] { return ReadAll(count).find('3') == 0 && runner_->ProcessId("Restarts") > 0; }, 30s))
      << ReadAll(count);
  const int third = runner_->ProcessId("Restarts");
  EXPECT_NE(third, first);
  // The supervisor reports the restarted program running once it has seen it start.
  EXPECT_TRUE(WaitUntil([&] { return runner_->QueryState("Restarts") == ServiceState::Running; }));
  ASSERT_TRUE(runner_->Stop("Restarts"));
  EXPECT_TRUE(ProcessGone(third));
  std::this_thread::sleep_for(300ms);  // a restart would have come by now
  EXPECT_EQ(runner_->QueryState("Restarts"), ServiceState::Stopped);
  // Still 3, so no fourth run came after the stop; a restart would have made it 4.
  EXPECT_EQ(ReadAll(count), "3\n");

  // Always failing: five restarts, then left stopped.
  const fs::path fails = root_ / "fails";
  ServiceRegistration always = Registration(
      "Fails", {"/bin/sh", "-c", "echo x >> '" + fails.string() + "'; sleep 0.3; exit 3"});
  always.restart_on_failure = true;
  ASSERT_TRUE(runner_->Install(always));
  // The result is left unchecked; what counts is the file, to which each run adds one line.
  runner_->Start("Fails");
  // A run adds "x" and a line break, 2 bytes, so 6 runs make 12. The size alone would be reached
  // while the sixth run is still sleeping, hence the state in the same condition.
  ASSERT_TRUE(WaitUntil([&] {
    return runner_->QueryState("Fails") == ServiceState::Stopped && ReadAll(fails).size() == 12u;
  }, 30s)) << ReadAll(fails);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ReadAll(fails).size(), 12u);  // the start and five restarts
  EXPECT_EQ(runner_->QueryState("Fails"), ServiceState::Stopped);

  // Without the flag a failure is left as it is.
  const fs::path once = root_ / "once";
  ASSERT_TRUE(runner_->Install(Registration("Once", {"/bin/sh", "-c", "echo x >> '" + once.string() + "'; exit 3"})));
  // This script ends at once, so Start itself may report a failure; either answer is fine here,
  // and the result is ignored.
  runner_->Start("Once");
  ASSERT_TRUE(WaitUntil([&] { return runner_->QueryState("Once") == ServiceState::Stopped; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(ReadAll(once), "x\n");
}

// Why a start keeps failing, as the runner can tell it: the last lines the
// program wrote in the run that failed (not what an earlier run wrote) and
// how it ended, while the start is tried again and once it is given up; a
// start asked for forgets it.
TEST_F(ServiceRunnerTest, AFailedStartIsToldWithWhatTheServiceWrote) {
  // A wait of 1500 ms between the runs leaves time to catch the service in StartPending and read
  // the failure before the next try.
  runner_ = std::make_unique<ServiceRunner>(ServiceRunnerOptions{(root_ / "run").string(), 300ms, 1500ms});
  ServiceRegistration reg = Registration(
      "Falla", {"/bin/sh", "-c",
                "echo 'Arrancando'; echo '  No se puede leer el archivo de configuración /x/Quiventa.ini: Permiso "
                "denegado  ' >&2; echo; sleep 0.3; exit 1"});
  reg.restart_on_failure = true;
  ASSERT_TRUE(runner_->Install(reg));
  EXPECT_EQ(runner_->LastStartFailure("Falla"), "");
  // Text from before the start. It does not appear in expected, which shows that only the output
  // of the failed run is told.
  WriteText(StateFile("Falla", "output.log"), "lo que escribió otra vez\n");
  // Traced from the script: the first line comes from standard output and the second from the
  // error stream, its outer spaces are trimmed, the blank line is dropped and the way the run
  // ended follows in brackets.
  const std::string expected =
      "Arrancando\nNo se puede leer el archivo de configuración /x/Quiventa.ini: Permiso denegado (terminó con el "
      "código 1)";
  ASSERT_TRUE(runner_->Start("Falla"));
  ASSERT_TRUE(WaitUntil([&] {
    return runner_->QueryState("Falla") == ServiceState::StartPending && !runner_->LastStartFailure("Falla").empty();
  }, 20s));
  EXPECT_EQ(runner_->LastStartFailure("Falla"), expected);
  // Stopped while it is tried again: the failure that was is still told.
  const ServiceResult stop = runner_->Stop("Falla");
  // Between two tries there is no process, during a try there is one, so the stop may meet either
  // and both answers are right.
  EXPECT_TRUE(stop.ok() || stop.error == ServiceError::NotRunning) << stop.message;
  EXPECT_TRUE(WaitUntil([&] { return runner_->QueryState("Falla") == ServiceState::Stopped; }, 10s));
  // Longer than the 1500 ms restart wait, so a try that the stop failed to cancel would show in
  // the state below.
  std::this_thread::sleep_for(1700ms);  // a restart would have come by now
  EXPECT_EQ(runner_->QueryState("Falla"), ServiceState::Stopped);
  EXPECT_EQ(runner_->LastStartFailure("Falla"), expected);
  // A start asked for: nothing has failed since.
  ASSERT_TRUE(runner_->Start("Falla"));
  // Read within the 0.3 s the script sleeps before it fails again; after that a new failure would
  // be told.
  EXPECT_EQ(runner_->LastStartFailure("Falla"), "");
  runner_->Stop("Falla");

  // Ended by a signal.
  ServiceRegistration killed = Registration("Senal", {"/bin/sh", "-c", "echo 'adiós'; sleep 0.3; kill -SEGV $$"});
  killed.restart_on_failure = true;
  ASSERT_TRUE(runner_->Install(killed));
  ASSERT_TRUE(runner_->Start("Senal"));
  // The state is not part of this wait, since the text alone is checked. The shell signals itself,
  // and SIGSEGV is 11 on Linux, the number expected below.
  ASSERT_TRUE(WaitUntil([&] { return !runner_->LastStartFailure("Senal").empty(); }, 20s));
  EXPECT_EQ(runner_->LastStartFailure("Senal"), "adiós (terminó por la señal 11)");
}

TEST(StartFailureText, LastLinesAndHowItEnded) {
  struct Case {
    const char* output;
    const char* how;
    // Limits the output in bytes; the mark for the cut and the bracketed ending come on top of it.
    std::size_t max;
    const char* expected;
  };
  // With nothing but blank output the ending stands alone, without brackets. A limit of 15 fits
  // "segunda", a line break and "tercera" exactly (7+1+7), so whole lines are kept and no mark is
  // set. A single line that is too long keeps its last 10 bytes, " de verdad", behind the mark. In
  // the last case each letter takes 2 bytes: 5 bytes would split one, so two letters, 4 bytes,
  // remain.
  const Case cases[] = {
      {"", "terminó con el código 1", 1000, "terminó con el código 1"},
      {"\n \n", "terminó con el código 2", 1000, "terminó con el código 2"},
      {"uno\n\n  dos  \r\n", "terminó por la señal 9", 1000, "uno\ndos (terminó por la señal 9)"},
      {"primera\nsegunda\ntercera\n", "", 15, "segunda\ntercera"},
      {"una línea muy larga de verdad", "x", 10, "… de verdad (x)"},
      {"ññññññ", "", 5, "…ññ"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeStartFailure(c.output, c.how, c.max), c.expected) << c.output;
}

TEST_F(ServiceRunnerTest, RefusesBadNamesRegistrationsAndPrograms) {
  EXPECT_EQ(runner_->QueryState("Nadie"), ServiceState::Unknown);
  EXPECT_EQ(runner_->Start("Nadie").error, ServiceError::NotInstalled);
  EXPECT_EQ(runner_->Stop("Nadie").error, ServiceError::NotInstalled);
  EXPECT_EQ(runner_->Uninstall("Nadie").error, ServiceError::NotInstalled);

  // The names become part of file names, so separators, a leading dot or dash, spaces, the empty
  // name and one of 65 characters are all refused.
  const std::vector<std::string> bad_names = {"", "../etc", "a/b", ".hidden", "-x", "two words", std::string(65, 'q')};
  for (const std::string& name : bad_names) {
    EXPECT_FALSE(IsValidServiceName(name)) << name;
    EXPECT_EQ(runner_->QueryState(name), ServiceState::Unknown) << name;
    EXPECT_EQ(runner_->Start(name).error, ServiceError::InvalidName) << name;
    EXPECT_EQ(runner_->Install({name, name, "", {"/bin/sleep", "1"}, "", ""}).error, ServiceError::InvalidName) << name;
  }
  EXPECT_TRUE(IsValidServiceName("Quiventa_2.test-1"));
  // From the folder root_/run the name "../etc" would lead to root_/etc.json, so this shows that
  // nothing was written outside the runner's folder.
  EXPECT_FALSE(fs::exists(root_ / "etc.json"));

  // These four are refused at Install: a relative program, an empty command, a relative working
  // folder and a line break in the description.
  EXPECT_EQ(runner_->Install({"Rel", "Rel", "", {"sleep", "1"}, "", ""}).error, ServiceError::InvalidRegistration);
  EXPECT_EQ(runner_->Install({"Rel", "Rel", "", {}, "", ""}).error, ServiceError::InvalidRegistration);
  EXPECT_EQ(runner_->Install({"Rel", "Rel", "", {"/bin/sleep"}, "relative", ""}).error, ServiceError::InvalidRegistration);
  EXPECT_EQ(runner_->Install({"Rel", "Rel", "two\nlines", {"/bin/sleep"}, "", ""}).error,
            ServiceError::InvalidRegistration);

  // Install accepts a program that does not exist; it is the start that finds out, and the
  // system's error text has to come back from there to the caller.
  ASSERT_TRUE(runner_->Install(Registration("Missing", {"/nonexistent/QuiventaServerSvc"})));
  const ServiceResult r = runner_->Start("Missing");
  EXPECT_EQ(r.error, ServiceError::Failed);
  EXPECT_NE(r.message.find(std::strerror(ENOENT)), std::string::npos) << r.message;  // in the locale's words
  EXPECT_EQ(runner_->QueryState("Missing"), ServiceState::Stopped);

  ServiceRegistration bad_dir = Registration("BadDir", {"/bin/sleep", "30"});
  bad_dir.working_dir = (root_ / "nowhere").string();
  ASSERT_TRUE(runner_->Install(bad_dir));
  EXPECT_EQ(runner_->Start("BadDir").error, ServiceError::Failed);
  EXPECT_EQ(runner_->QueryState("BadDir"), ServiceState::Stopped);
}

// systemd's side, with a stand-in for systemctl that records its calls and
// answers "show" from a file.
TEST_F(ServiceRunnerTest, PauseAndContinueSignalTheProcess) {
  // The script adds a line here for each signal, USR1 for a pause and USR2 for a continue. It
  // loops over short sleeps because a shell runs a trap only once its current command has ended;
  // one long sleep would hold the marks back.
  const fs::path marks = root_ / "marks";
  ASSERT_TRUE(runner_->Install(Registration(
      "Quiventa", {"/bin/sh", "-c",
                   "trap 'echo pause >> " + marks.string() + "' USR1; trap 'echo continue >> " + marks.string() +
                       "' USR2; while true; do sleep 0.05; done"})));
  EXPECT_EQ(runner_->Pause("Quiventa").error, ServiceError::NotRunning);
  ASSERT_TRUE(runner_->Start("Quiventa"));
  // Until its trap is set, USR1 would end the shell instead of writing the mark.
  std::this_thread::sleep_for(100ms);  // the traps are set
  ASSERT_TRUE(runner_->Pause("Quiventa"));
  // The runner tells the new state as soon as Pause returns, while the script's mark may come up
  // to a sleep later; hence a direct check here and a wait for the file.
  EXPECT_EQ(runner_->QueryState("Quiventa"), ServiceState::Paused);
  ASSERT_TRUE(WaitUntil([&] { return ReadAll(marks) == "pause\n"; }));
  ASSERT_TRUE(runner_->Continue("Quiventa"));
  EXPECT_EQ(runner_->QueryState("Quiventa"), ServiceState::Running);
  ASSERT_TRUE(WaitUntil([&] { return ReadAll(marks) == "pause\ncontinue\n"; }));
  ASSERT_TRUE(runner_->Stop("Quiventa"));
  EXPECT_EQ(runner_->Continue("Quiventa").error, ServiceError::NotRunning);
}

TEST_F(ServiceRunnerTest, ServiceRunsUnderItsOwnAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching accounts needs root";
  // The service runs under another account, which must be able to get through this folder.
  fs::permissions(root_, fs::perms::all);
  ServiceRegistration reg = Registration("Quiventa", {"/bin/sh", "-c", "id -u; exec /bin/sleep 30"});
  reg.user = "nobody";
  ASSERT_TRUE(runner_->Install(reg));
  EXPECT_EQ(runner_->QueryRegistration("Quiventa")->user, "nobody");
  ASSERT_TRUE(runner_->Start("Quiventa"));
  ASSERT_TRUE(WaitUntil([&] { return !ReadAll(StateFile("Quiventa", "output.log")).empty(); }));
  // The script's first command prints the account's number, and nobody is 65534 on common Linux
  // systems. The state folder has to belong to the same account.
  EXPECT_EQ(ReadAll(StateFile("Quiventa", "output.log")), "65534\n");
  struct stat st {};
  ASSERT_EQ(::stat(runner_->StateFolder("Quiventa").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  ServiceRegistration bad = Registration("Bad", {"/bin/sleep", "1"});
  bad.user = "no body";
  EXPECT_EQ(runner_->Install(bad).error, ServiceError::InvalidRegistration);
}

// Runs the manager against a script whose behaviour is set by files in root_: show holds the state
// it answers, fail makes the other commands fail, and calls collects what was asked.
class SystemdTest : public TempRoot {
 protected:
  void SetUp() override {
    TempRoot::SetUp();
    fs::create_directories(root_ / "units");
    const fs::path fake = root_ / "systemctl";
    // Tells a query by its first argument, while the other commands begin with --no-ask-password.
    // Each call is recorded before it is answered, so failed ones are on record too, and a fail
    // file turns commands into status 1 with its text on the error stream but leaves queries
    // working.
    WriteText(fake, "#!/bin/sh\n"
                    "d='" + root_.string() + "'\n"
                    "echo \"$*\" >> \"$d/calls\"\n"
                    "case \"$1\" in show) cat \"$d/show\"; exit 0;; esac\n"
                    "if [ -f \"$d/fail\" ]; then cat \"$d/fail\" >&2; exit 1; fi\n"
                    "exit 0\n");
    fs::permissions(fake, fs::perms::owner_all);
    manager_ = std::make_unique<SystemdServiceManager>(SystemdOptions{(root_ / "units").string(), fake.string()});
  }
  // The answer stays until the next Show: starting or stopping through the manager does not change
  // it, so a test has to set each new state itself.
  void Show(const std::string& load, const std::string& active) {
    WriteText(root_ / "show", "LoadState=" + load + "\nActiveState=" + active + "\nSubState=dead\n");
  }
  // Empties the record as it reads, so each list covers the commands since the call before.
  // Queries are left out, as how often the manager asks for the state is not what the tests
  // compare. Called without using the result, it just drops what came so far.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    std::istringstream in(ReadAll(root_ / "calls"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("show", 0) != 0) out.push_back(line);
    }
    fs::remove(root_ / "calls");
    return out;
  }
  std::unique_ptr<SystemdServiceManager> manager_;
};

TEST_F(SystemdTest, StatesComeFromTheUnit) {
  struct Case {
    std::string load, active;
    ServiceState expected;
  };
  // The load state goes first: a unit not found or masked is Unknown although it reads inactive. A
  // failed unit counts as Stopped, and an active state the manager does not know gives Unknown.
  const std::vector<Case> cases = {
      {"loaded", "active", ServiceState::Running},      {"loaded", "reloading", ServiceState::Running},
      {"loaded", "inactive", ServiceState::Stopped},    {"loaded", "failed", ServiceState::Stopped},
      {"loaded", "activating", ServiceState::StartPending}, {"loaded", "deactivating", ServiceState::StopPending},
      {"not-found", "inactive", ServiceState::Unknown}, {"masked", "inactive", ServiceState::Unknown},
      {"loaded", "strange", ServiceState::Unknown},
  };
  for (const Case& c : cases) {
    Show(c.load, c.active);
    EXPECT_EQ(manager_->QueryState("Quiventa"), c.expected) << c.load << "/" << c.active;
  }
  // Reads the file directly because Calls drops the queries. The unit's name is the service's name
  // in lower case.
  EXPECT_NE(ReadAll(root_ / "calls").find("quiventa.service"), std::string::npos);
  // No systemctl at all: the state cannot be asked.
  SystemdServiceManager none(SystemdOptions{(root_ / "units").string(), (root_ / "missing").string()});
  EXPECT_EQ(none.QueryState("Quiventa"), ServiceState::Unknown);
}

// systemd keeps the unit's last main process and its result: a result
// other than success is told with what that process wrote to the journal
// (where the journal may be read) and how it ended.
TEST_F(SystemdTest, AFailedStartIsToldFromTheUnitAndTheJournal) {
  const fs::path journal = root_ / "journalctl";
  // With a journal file it prints that; without one it fails with a message on the error stream,
  // like a journal the account may not read.
  WriteText(journal, "#!/bin/sh\n"
                     "d='" + root_.string() + "'\n"
                     "echo \"$*\" >> \"$d/journal-calls\"\n"
                     "if [ -f \"$d/journal\" ]; then cat \"$d/journal\"; exit 0; fi\n"
                     "echo 'No journal files were opened due to insufficient permissions.' >&2; exit 1\n");
  fs::permissions(journal, fs::perms::owner_all);
  // A manager of its own, since the fixture's has no journalctl set; it shares the same systemctl
  // script.
  SystemdOptions o{(root_ / "units").string(), (root_ / "systemctl").string()};
  o.journalctl = journal.string();
  SystemdServiceManager manager(o);
  // Sets the answer for a unit whose main process 4242 has ended. Code 1 goes with an exit status
  // and code 2 with a signal, so (1, 1) is told as exit code 1 and (2, 9) as signal 9.
  auto unit = [&](const std::string& result, int code, int status) {
    WriteText(root_ / "show", "LoadState=loaded\nActiveState=activating\nSubState=auto-restart\nResult=" + result +
                                  "\nExecMainPID=4242\nExecMainCode=" + std::to_string(code) +
                                  "\nExecMainStatus=" + std::to_string(status) + "\n");
  };
  WriteText(root_ / "journal", "Arrancando\nNo se puede leer el archivo de configuración /x/Quiventa.ini: Permiso denegado\n");
  unit("exit-code", 1, 1);
  EXPECT_EQ(manager.LastStartFailure("Quiventa"),
            "Arrancando\nNo se puede leer el archivo de configuración /x/Quiventa.ini: Permiso denegado (terminó con "
            "el código 1)");
  const std::string calls = ReadAll(root_ / "journal-calls");
  EXPECT_NE(calls.find("_SYSTEMD_UNIT=quiventa.service"), std::string::npos) << calls;
  // Asking by process number as well as by unit keeps lines from earlier runs of the service out
  // of the text.
  EXPECT_NE(calls.find("_PID=4242"), std::string::npos) << calls;
  unit("signal", 2, 9);
  EXPECT_EQ(manager.LastStartFailure("Quiventa").substr(0, 10), "Arrancando");
  EXPECT_NE(manager.LastStartFailure("Quiventa").find("(terminó por la señal 9)"), std::string::npos);
  fs::remove(root_ / "journal");  // a journal this account may not read
  unit("exit-code", 1, 1);
  // The journal's own error message must not show up; what the unit says about the ending is
  // enough for an answer.
  EXPECT_EQ(manager.LastStartFailure("Quiventa"), "terminó con el código 1");
  unit("success", 0, 0);
  EXPECT_EQ(manager.LastStartFailure("Quiventa"), "");
}

TEST_F(SystemdTest, InstallWritesAUnitThatGivesTheCommandBackUnchanged) {
  Show("not-found", "inactive");
  // Each odd argument needs its own treatment in a unit: a space calls for quotes, a quote gets a
  // backslash, a backslash, a $ and a % are doubled. The description ends in a % for the same
  // reason.
  const ServiceRegistration reg{"Quiventa", "Quiventa", "Servicio de Orvalde Software para conexión PrestaShop - 100%",
                                {"/opt/quiventa/bin/QuiventaServerSvc", "--config", "/var/lib/a b/x.ini",
                                 "say \"hi\"", "back\\slash", "$HOME", "50%"},
                                "/opt/quiventa", ""};
  const ServiceResult r = manager_->Install(reg);
  ASSERT_TRUE(r) << r.message;
  // The reload comes first so that systemd knows the new unit by the time it is enabled.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"--no-ask-password daemon-reload",
                                               "--no-ask-password enable quiventa.service"}));
  const std::string unit = ReadAll(root_ / "units" / "quiventa.service");
  EXPECT_NE(unit.find("ExecStart=\"/opt/quiventa/bin/QuiventaServerSvc\" \"--config\" \"/var/lib/a b/x.ini\" "
                      "\"say \\\"hi\\\"\" \"back\\\\slash\" \"$$HOME\" \"50%%\"\n"),
            std::string::npos)
      << unit;
  EXPECT_NE(unit.find("WorkingDirectory=/opt/quiventa\n"), std::string::npos);
  // Reading back has to undo each escape above; comparing whole registrations catches a rule
  // applied in one direction only.
  EXPECT_EQ(manager_->QueryRegistration("Quiventa"), reg);

  Show("loaded", "inactive");
  EXPECT_EQ(manager_->Install(reg).error, ServiceError::AlreadyInstalled);
  ServiceRegistration injected = reg;
  injected.name = "Other";
  // Written as it is, the line break would put a second setting into the unit, a command to run
  // before the start.
  injected.description = "x\nExecStartPre=/bin/rm -rf /";
  Show("not-found", "inactive");
  EXPECT_EQ(manager_->Install(injected).error, ServiceError::InvalidRegistration);
  // A backslash at the end of a line joins it with the next one in a unit file, so the description
  // would swallow the following setting.
  injected.description = "ends in \\";
  EXPECT_EQ(manager_->Install(injected).error, ServiceError::InvalidRegistration);
  EXPECT_FALSE(fs::exists(root_ / "units" / "other.service"));
}

// A service that restarts itself by ending with a failure status: the unit
// has systemd start it again, within a start limit; the flag reads back.
TEST_F(SystemdTest, AServiceRestartedOnFailureGetsRestartInItsUnit) {
  Show("not-found", "inactive");
  ServiceRegistration reg{"Quiventa", "Quiventa", "d", {"/opt/quiventa/bin/QuiventaServerSvc"}, "", ""};
  reg.restart_on_failure = true;
  ASSERT_TRUE(manager_->Install(reg));
  const std::string unit = ReadAll(root_ / "units" / "quiventa.service");
  // The leading line break shows that the setting begins a line and is not part of another value.
  EXPECT_NE(unit.find("\nRestart=on-failure\nRestartSec=5\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("StartLimitIntervalSec=300\nStartLimitBurst=5\n"), std::string::npos) << unit;
  // The start limit belongs to the [Unit] section in systemd, so it must stand before [Service]
  // begins. It allows 5 starts within 300 s.
  EXPECT_LT(unit.find("StartLimitBurst"), unit.find("[Service]"));
  EXPECT_EQ(manager_->QueryRegistration("Quiventa"), reg);
}

TEST_F(SystemdTest, StartStopAndUninstallDriveSystemctl) {
  Show("loaded", "inactive");
  ASSERT_TRUE(manager_->Start("Quiventa"));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"--no-ask-password start quiventa.service"}));
  // The answer still says inactive although a start was just asked for, so the manager goes by the
  // unit and not by what it did last.
  EXPECT_EQ(manager_->Stop("Quiventa").error, ServiceError::NotRunning);

  Show("loaded", "active");
  EXPECT_EQ(manager_->Start("Quiventa").error, ServiceError::AlreadyRunning);
  ASSERT_TRUE(manager_->Stop("Quiventa"));
  // Only the one stop is listed: the two refused requests above were turned down without a command
  // to systemctl.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"--no-ask-password stop quiventa.service"}));

  // The unit still reads active, so the stop gets as far as systemctl and the refusal has to be
  // recognised from its error text.
  WriteText(root_ / "fail", "Failed to stop quiventa.service: Access denied\n");
  const ServiceResult denied = manager_->Stop("Quiventa");
  EXPECT_EQ(denied.error, ServiceError::AccessDenied);
  EXPECT_NE(denied.message.find("Access denied"), std::string::npos);
  fs::remove(root_ / "fail");
  // Drops the failed stop, which would otherwise head the list compared after the removal.
  Calls();

  Show("not-found", "inactive");
  EXPECT_EQ(manager_->Start("Quiventa").error, ServiceError::NotInstalled);
  EXPECT_EQ(manager_->Uninstall("Quiventa").error, ServiceError::NotInstalled);

  // The unit file must exist here, since its removal is checked below; its content does not
  // matter.
  WriteText(root_ / "units" / "quiventa.service", "[Unit]\nDescription=x\n");
  Show("loaded", "active");
  ASSERT_TRUE(manager_->Uninstall("Quiventa"));
  // An active unit is stopped and disabled while systemd still knows it, and the reload comes last
  // so that it forgets the removed file.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"--no-ask-password stop quiventa.service",
                                               "--no-ask-password disable quiventa.service",
                                               "--no-ask-password daemon-reload"}));
  EXPECT_FALSE(fs::exists(root_ / "units" / "quiventa.service"));
}

TEST_F(SystemdTest, AccountAndPauseAndContinue) {
  Show("not-found", "inactive");
  ServiceRegistration reg{"Quiventa", "Quiventa", "d", {"/opt/q/QuiventaServerSvc"}, "", ""};
  reg.user = "quiventa";
  ASSERT_TRUE(manager_->Install(reg));
  EXPECT_NE(ReadAll(root_ / "units" / "quiventa.service").find("User=quiventa\n"), std::string::npos);
  EXPECT_EQ(manager_->QueryRegistration("Quiventa"), reg);
  // Drops the reload and enable of the installation, so that the last list holds just the two
  // signals.
  Calls();
  Show("loaded", "inactive");
  EXPECT_EQ(manager_->Pause("Quiventa").error, ServiceError::NotRunning);
  Show("loaded", "active");
  ASSERT_TRUE(manager_->Pause("Quiventa"));
  // The unit still reads active, as a pause is a signal to the program and no state of systemd's;
  // Continue must therefore accept an active unit.
  ASSERT_TRUE(manager_->Continue("Quiventa"));
  // The same two signals the runner sends, so one program can serve under both. The Pause refused
  // while inactive left no command.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"--no-ask-password kill --signal=SIGUSR1 quiventa.service",
                                               "--no-ask-password kill --signal=SIGUSR2 quiventa.service"}));
}

}  // namespace
}  // namespace qv
