/*
 * Checks the state number and the version text reported for the service, using a service runner
 * whose files lie in a temporary folder. A test registers a command under the service's name,
 * starts or stops it through the runner, and asks again after each step.
 */
#include "core/ServiceStatus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "standins/erp/ErpStandin.h"

namespace fs = std::filesystem;

namespace {

class ServiceStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_svc_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    qv::ServiceRunnerOptions options;
    options.root = dir_ + "/root";
    options.stop_timeout = std::chrono::milliseconds(2000);
    runner_ = std::make_unique<qv::ServiceRunner>(options);
  }
  void TearDown() override {
    // Runs even if the test installed nothing, and comes before the folder is removed because the
    // runner keeps its root inside it.
    runner_->Uninstall(qv::core::kServiceName);
    fs::remove_all(dir_);
  }
  qv::ServiceRegistration Registration(std::vector<std::string> command) {
    qv::ServiceRegistration r;
    // The functions under test are given only the runner, so the registration must use the name
    // they look up.
    r.name = qv::core::kServiceName;
    r.display_name = "Quiventa";
    r.command = std::move(command);
    return r;
  }
  std::string dir_;
  std::unique_ptr<qv::ServiceRunner> runner_;
};

}  // namespace

TEST_F(ServiceStatusTest, NotInstalledIsUnknown) {
  EXPECT_EQ(qv::core::EstadoServicio(runner_.get()), 0);
  EXPECT_EQ(qv::core::VersionServicio(runner_.get()), "");
}

TEST_F(ServiceStatusTest, VersionOfProgramInFolderWithBlanks) {
  fs::create_directories(dir_ + "/Archivos de programa");
  // The blanks in folder and file name must survive the way from the registered command to the
  // program whose version is read.
  const std::string exe = dir_ + "/Archivos de programa/Quiventa SVC.exe";
  const auto image = qv::erp_standin::BuildErpProgram();
  std::ofstream(exe, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // A file written through a stream has no execute permission, and this one is to be registered as
  // a program.
  fs::permissions(exe, fs::perms::owner_all);
  ASSERT_TRUE(runner_->Install(Registration({exe, "--servicio"})).ok());
  const auto& v = qv::erp_standin::kProgramVersion;
  EXPECT_EQ(qv::core::VersionServicio(runner_.get()), std::to_string(v[0]) + "." + std::to_string(v[1]) +
                                                         "." + std::to_string(v[2]) + "." +
                                                         std::to_string(v[3]));
  // Installed but never started reads as 1, the same as after a stop; 0 is kept for a service that
  // is not installed and 4 means running.
  EXPECT_EQ(qv::core::EstadoServicio(runner_.get()), 1);
}

TEST_F(ServiceStatusTest, RunningThenStopped) {
  // Sleeps long enough to be found running; the test ends it with Stop and does not wait out the
  // 30 seconds.
  ASSERT_TRUE(runner_->Install(Registration({"/bin/sleep", "30"})).ok());
  ASSERT_TRUE(runner_->Start(qv::core::kServiceName).ok());
  EXPECT_EQ(qv::core::EstadoServicio(runner_.get()), 4);
  EXPECT_EQ(qv::core::VersionServicio(runner_.get()), "");  // a program without version values
  ASSERT_TRUE(runner_->Stop(qv::core::kServiceName).ok());
  EXPECT_EQ(qv::core::EstadoServicio(runner_.get()), 1);
}
