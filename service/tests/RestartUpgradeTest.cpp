// The service registered by the earlier version, whose runner registration
// has no restart entry: the watchdog's restart (an exit with status 75)
// brings it back as it did then.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/service/ServiceControl.h"
#include "service/tests/ServiceTestSupport.h"

namespace fs = std::filesystem;
using namespace qv::service::testing;
using namespace std::chrono_literals;

namespace {

class RestartUpgradeTest : public ServiceEnv {};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(RestartUpgradeTest, AServiceOfTheEarlierRegistrationRestartsAfterTheWatchdogsExit) {
  // A memory limit of 1,000 KB: the watchdog restarts the service at once.
  WriteSettings({{"DataSnap Server", "HttpPort", std::to_string(FreePort())},
                 {"DataSnap Server", "MaxMem", "1"},
                 {"PrestaShop", "BD Ordalis ERP", ""}});
  ProgramaServicio programa(erpDir_);
  const std::string program = programa.Program();
  qv::ServiceRunner runner(qv::ServiceRunnerOptions{"", 5000ms, 50ms});  // QV_SERVICE_ROOT of the fixture
  const qv::ServiceRegistration reg{"Quiventa", "Quiventa", "Servicio de Orvalde Software para conexión PrestaShop - Ordalis ERP",
                                    {program}, erpDir_, ""};
  ASSERT_TRUE(runner.Install(reg));
  // The registration file as the earlier version wrote it.
  {
    std::ofstream out(runner.Root() + "/Quiventa.json");
    out << "{\n  \"command\": [\"" << program << "\"],\n  \"description\": \"" << reg.description << "\",\n"
        << "  \"display_name\": \"Quiventa\",\n  \"name\": \"Quiventa\",\n  \"user\": \"\",\n"
        << "  \"working_dir\": \"" << erpDir_ << "\"\n}\n";
  }
  ASSERT_TRUE(runner.Start("Quiventa"));
  const std::string restart = "El servicio del Módulo PrestaShop se reiniciará para liberar memoria.";
  const bool restarted = WaitFor([&] { return Count(MainLog(), restart) >= 2; }, 120000);
  runner.Stop("Quiventa");
  runner.Uninstall("Quiventa");
  EXPECT_TRUE(restarted) << MainLog();
}

// INSTALL run again over a registration of this program that lacks the
// restart (as an earlier systemd unit lacks Restart=) brings it up to date;
// over one that is up to date it changes nothing and says so.
TEST_F(RestartUpgradeTest, InstallRunAgainBringsTheRegistrationUpToDate) {
  if (!WriteServerSettings({{"DataSnap Server", "HttpPort", std::to_string(FreePort())}}))
    GTEST_SKIP() << "QV_FB_SERVER not set";
  ProgramaServicio programa(erpDir_);
  qv::ServiceRunner runner;
  qv::ServiceRegistration reg{"Quiventa", "Quiventa", "Servicio de Orvalde Software para conexión PrestaShop - Ordalis ERP",
                              {programa.Program()}, erpDir_, ""};
  ASSERT_TRUE(runner.Install(reg));
  ASSERT_FALSE(runner.QueryRegistration("Quiventa")->restart_on_failure);
  ASSERT_TRUE(programa.Start({"/INSTALL", "/SILENT"}));
  EXPECT_EQ(programa.Wait(120000), 0);
  auto now = runner.QueryRegistration("Quiventa");
  ASSERT_TRUE(now.has_value());
  EXPECT_TRUE(now->restart_on_failure);
  EXPECT_EQ(now->command, reg.command);
  EXPECT_EQ(runner.QueryState("Quiventa"), qv::ServiceState::Stopped);
  ASSERT_TRUE(programa.Start({"/INSTALL", "/SILENT"}));
  EXPECT_EQ(programa.Wait(120000), 1);  // already installed as it should be
  // Another program's registration of that name is left alone.
  reg.command = {"/bin/sleep", "30"};
  ASSERT_TRUE(runner.Uninstall("Quiventa"));
  ASSERT_TRUE(runner.Install(reg));
  ASSERT_TRUE(programa.Start({"/INSTALL", "/SILENT"}));
  EXPECT_EQ(programa.Wait(120000), 1);
  EXPECT_EQ(runner.QueryRegistration("Quiventa"), reg);
  runner.Uninstall("Quiventa");
}
