// Fixtures of the service's tests: a private common data folder with a
// stand-in ERP (company and system databases, TRVS.ini, the ERP program),
// the service's settings file, and the data module's start-up on them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/types.h>
#include <string>
#include <tuple>
#include <vector>

#include "service/ServiceStartup.h"

namespace qv::service::testing {

std::string ReadFile(const std::string& path);
// A loopback port that was free a moment ago.
int FreePort();
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// The Firebird server of the tests (QV_FB_SERVER "host/port", user and
// password); empty host when there is none.
struct FirebirdServer {
  std::string host, port, user, password;
  bool available() const { return !host.empty(); }
};
FirebirdServer TestServer();

std::string* ServiceEnvRoot();

// The service program run as a process from the ERP's folder, beside the
// ERP program, as installed; killed when the object goes.
class ProgramaServicio {
 public:
  explicit ProgramaServicio(std::string erpDir) : erpDir_(std::move(erpDir)) {}
  ~ProgramaServicio();
  ProgramaServicio(const ProgramaServicio&) = delete;
  ProgramaServicio& operator=(const ProgramaServicio&) = delete;

  // The program's copy in the ERP's folder.
  std::string Program();
  // Starts it with the given switches (false when it cannot be forked);
  // its standard output and error go to `salida` when given.
  bool Start(std::vector<std::string> args = {}, const std::string& salida = {});
  // Its exit code (128 + the signal when a signal ended it), or -1 when it
  // has not ended within the time.
  int Wait(int timeoutMs = 30000);
  void Signal(int sig);
  pid_t Pid() const { return pid_; }

 private:
  std::string erpDir_;
  pid_t pid_ = 0;
};

// The scripts of `todos` up to `version` (inclusive): a database migrated
// with them stands at that version.
std::vector<ScriptEsquema> ScriptsHasta(const std::vector<ScriptEsquema>& todos, const qv::core::TVersion& version);

// One ERP stand-in per test process, copied afresh for each test.
class ServiceEnv : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Writes Quiventa.ini: the embedded engine, "BD Ordalis ERP" on this
  // test's company database, then the given values.
  void WriteSettings(const std::vector<std::tuple<std::string, std::string, std::string>>& values = {},
                     bool embedded = true);
  // The same through the Firebird server of the tests (false when there is none).
  bool WriteServerSettings(const std::vector<std::tuple<std::string, std::string, std::string>>& values = {});
  OpcionesArranque Arranque();
  // Runs a statement on the company database (through the server after
  // WriteServerSettings, else through the embedded engine).
  void ExecCompany(const std::string& sql);
  // Installs the link tables (every script of the program, from the version
  // table on) in this test's company database, through the embedded engine.
  void InstallLinkTables();
  // The first field of the first row a query of the company database gives
  // (reached as ExecCompany reaches it), "<none>" without a row.
  std::string One(const std::string& sql);
  std::string MainLog() const;
  std::string UserLog() const;

  static std::string* root_;
  friend std::string* ServiceEnvRoot();
  std::string dir_;          // this test's folder
  std::string dataDir_;      // the common data folder of the system
  std::string erpDir_;       // program folder with the ERP program
  std::string company_;      // company database of this test
  std::string companyConnection_;  // how ExecCompany reaches it
  std::string serverUser_, serverPassword_;
};

}  // namespace qv::service::testing
