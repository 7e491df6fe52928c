// The files of a stand-in folder: TRVS.ini, the system database, the ERP
// program's version information, and the erp_standin tool around them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/db/IBX.h"
#include "platform/peversion/VersionResource.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/testing/ScopedLocale.h"
#include "standins/erp/ErpStandin.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace fs = std::filesystem;
using qv::erp_standin::CreateErp;
using qv::erp_standin::CreateOptions;

namespace {

// Runs the erp_standin tool once as a child process to build a demo folder, then checks that
// folder through the version, INI and database readers and through further tool runs. The suite
// shares three static pointers: the temporary directory, the result of the create run, and the
// expected file paths. They are filled before the first test, and SetUp stops each fixture test if
// the create run failed. The tests treat the folder as read-only, so they can run in any order.
// The test of ErpIniText needs no folder and stands outside the fixture.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qv-erp-standin-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the final
    // name is known only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the test program.
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// An exit code of -1 stays when the tool could not be started or did not exit normally, so it
// never equals the 0, 1 or 2 that the tests expect.
struct ToolRun {
  int exitCode = -1;
  std::string output;
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun r;
  // popen passes on standard output only; 2>&1 adds the error messages that the tests search. The
  // shell splits the arguments, so callers put paths in single quotes.
  const std::string command = std::string(QV_ERP_STANDIN_EXE) + " " + arguments + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  // pclose waits for the child and returns a wait status, not the exit code: on Linux exit code 2
  // arrives as 512, and WEXITSTATUS turns it back into 2.
  const int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// One demo stand-in folder, made by the tool, for all tests of this file.
class StandinFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    const std::string folder = (fs::path(dir_->Path()) / "erp").string();
    created_ = new ToolRun(RunTool("create --dir '" + folder + "' --demo"));
    // The paths are spelled out here instead of being read from the tool's output, so a renamed
    // file makes the tests fail.
    made_ = new qv::erp_standin::CreatedErp;
    made_->companyDatabase = folder + "/ORDALIS.FDB";
    made_->systemDatabase = folder + "/ORDALISERP.SISTEMA.FDB";
    made_->iniFile = folder + "/TRVS.ini";
    made_->programFile = folder + "/Ordalis_ERP.exe";
  }
  static void TearDownTestSuite() {
    delete made_;
    delete created_;
    delete dir_;
  }
  void SetUp() override { ASSERT_EQ(created_->exitCode, 0) << created_->output; }
  static std::string Folder() { return fs::path(made_->companyDatabase).parent_path().string(); }

  // The members are static because GoogleTest builds a new fixture object for each test, while the
  // folder has to outlive them all.
  static TempDir* dir_;
  static ToolRun* created_;
  static qv::erp_standin::CreatedErp* made_;
};
TempDir* StandinFilesTest::dir_ = nullptr;
ToolRun* StandinFilesTest::created_ = nullptr;
qv::erp_standin::CreatedErp* StandinFilesTest::made_ = nullptr;

TEST_F(StandinFilesTest, CreatesTheFourFilesInTheFolder) {
  for (const std::string& f : {made_->companyDatabase, made_->systemDatabase, made_->iniFile, made_->programFile}) {
    EXPECT_TRUE(fs::is_regular_file(f)) << f;
    EXPECT_NE(created_->output.find("created " + f), std::string::npos) << created_->output;
  }
  EXPECT_NE(created_->output.find("(with demo data)"), std::string::npos);
}

TEST_F(StandinFilesTest, IniNamesWhereTheDatabasesLie) {
  const qv::IniFile ini(made_->iniFile);
  // The defaults "?" and 0 differ from the expected values, so a missing key fails instead of
  // passing by its default.
  EXPECT_EQ(ini.ReadString("Sistema", "IPServidor", "?"), "0.0.0.0");
  EXPECT_EQ(ini.ReadInteger("Sistema", "PortServidor", 0), 3050);
  EXPECT_EQ(ini.ReadString("Sistema", "RutaBD", "?"), Folder());
  EXPECT_TRUE(fs::exists(fs::path(ini.ReadString("Sistema", "RutaBD", "")) / "ORDALISERP.SISTEMA.FDB"));
  EXPECT_EQ(ini.ReadString("General", "IPServidorBD", "?"), "0.0.0.0");
  EXPECT_EQ(ini.ReadString("General", "RutaBDAlmacen", "?"), made_->companyDatabase);
  const std::vector<std::string> connections = ini.ReadSection("DATOS");
  ASSERT_EQ(connections.size(), 1u);
  // The whole entry is quoted, but the path inside has no quotes of its own; the test of
  // ErpIniText covers a path with a blank, which gets them.
  EXPECT_EQ(ini.ReadString("DATOS", connections[0], ""), "\"0,0.0.0.0," + made_->companyDatabase + "\"");
  EXPECT_FALSE(ini.SectionExists("ePadInk"));  // no signature pad
}

TEST(ErpIniText, QuotesConnectionPartsThatWouldBeSplit) {
  const std::string text = qv::erp_standin::ErpIniText("/data/mi erp", "/data/mi erp/ORDALIS.FDB", "srv01");
  EXPECT_NE(text.find("RutaBD=/data/mi erp\r\n"), std::string::npos);
  // The entry is split at commas and blanks unless a part is quoted.
  EXPECT_NE(text.find("=\"0,srv01,\"/data/mi erp/ORDALIS.FDB\"\"\r\n"), std::string::npos) << text;
}

TEST_F(StandinFilesTest, SystemDatabaseHasItsSettingsTable) {
  qv::testing::UseEmbeddedEngine();
  qv::db::TIBDatabase db;
  db.SetDatabaseName(made_->systemDatabase);
  db.SetUser(qv::testing::TestUser());
  db.SetPassword(qv::testing::TestPassword());
  db.Open();
  EXPECT_EQ(db.GetTableNames(), (std::vector<std::string>{"CONFIG"}));
  // The transaction and the query hold pointers to objects declared before them, so they are
  // destroyed first.
  qv::db::TIBTransaction tr(&db);
  tr.StartTransaction();
  qv::db::TIBQuery q(&db, &tr);
  // Naming the columns makes the statement fail if one is missing, so the check works on an empty
  // table too.
  q.SQL().SetText("SELECT SECTION, OPTIONNAME, OPTIONVALUE FROM CONFIG");
  q.Open();
  EXPECT_EQ(q.FieldCount(), 3);
  q.Close();
  tr.Rollback();
  db.Close();
}

TEST_F(StandinFilesTest, ProgramCarriesTheErpVersionInformation) {
  const auto res = qv::peversion::ReadVersionResource(made_->programFile);
  ASSERT_EQ(res.status, qv::peversion::ReadStatus::Ok);
  EXPECT_FALSE(res.is64Bit);
  EXPECT_FALSE(res.isLibrary);
  EXPECT_TRUE(res.isExecutable);
  const auto translations = qv::peversion::QueryTranslations(res.block);
  ASSERT_EQ(translations.size(), 1u);
  // The table name is the language and the code page as four hex digits each: 0x0C0A and 0x04E4
  // give 0C0A04E4.
  const std::string table = "\\StringFileInfo\\" + qv::peversion::TranslationKey(translations[0]) + "\\";
  EXPECT_EQ(table, "\\StringFileInfo\\0C0A04E4\\");
  const auto product = qv::peversion::QueryString(res.block, table + "ProductName");
  ASSERT_TRUE(product);
  // The ERP code is the first four letters of the product name in upper case.
  std::string code = product->substr(0, 4);
  // toupper is undefined for negative values, which a plain char can hold for non-ASCII letters;
  // hence the cast to unsigned char.
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(code, "TRVS");
  EXPECT_EQ(qv::peversion::QueryString(res.block, table + "FileDescription"), "Ordalis ERP");
  EXPECT_EQ(qv::peversion::QueryString(res.block, table + "ProductVersion"), "7.6.1.12");
  const auto fixed = qv::peversion::QueryFixedFileInfo(res.block);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->productVersionMS, (7u << 16) | 6u);
  EXPECT_EQ(fixed->productVersionLS, (1u << 16) | 12u);
  EXPECT_EQ(fixed->fileType, 1u);  // an application
}

TEST_F(StandinFilesTest, RefusesToOverwriteAnExistingFolder) {
  CreateOptions options;
  options.dir = Folder();
  EXPECT_THROW(CreateErp(options), qv::erp_standin::EErpStandinError);
  // Nothing of the first stand-in was touched.
  EXPECT_TRUE(fs::exists(made_->companyDatabase));
  EXPECT_EQ(qv::IniFile(made_->iniFile).ReadString("General", "RutaBDAlmacen", ""), made_->companyDatabase);
}

TEST_F(StandinFilesTest, ToolPrintsWhatTheDatabasesHold) {
  const ToolRun r = RunTool("print --dir '" + Folder() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The blanks are part of the check: table names are padded to 21 characters and version names to
  // 17, so a change of column width breaks these strings.
  for (const char* expected : {"ARTICULO             7", "DESGLOSE             19", "CAM001", "Camiseta técnica running",
                               "COLOR=NEGRO TALLA=S", "Deportes Sierra Norte S.L.", "System database",
                               "ProductName      TRVS", "FileDescription  Ordalis ERP"}) {
    EXPECT_NE(r.output.find(expected), std::string::npos) << expected << "\n" << r.output;
  }
}

// The report read by a Spanish desktop: prices keep '.', counts ungrouped.
TEST_F(StandinFilesTest, ReportKeepsThePointUnderASpanishLocale) {
  // The locale is set in this process, so DescribeErp is called directly; a tool run would start
  // with a locale of its own.
  QV_UNDER_SPANISH_LOCALE();
  const std::string text = qv::erp_standin::DescribeErp(Folder(), qv::erp_standin::Credentials{});
  for (const char* expected : {"19.95 (IVA 21%)", "ARTICULO             7", "DESGLOSE             19"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

TEST_F(StandinFilesTest, ToolReportsFailures) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  // Exit code 1 means a valid command that could not be carried out, 2 a wrong command line. The
  // option --demo is accepted by create but not by print.
  const std::vector<Case> failures = {
      {"create --dir '" + Folder() + "'", 1, "exists already"},
      {"print --dir '" + dir_->Path() + "/missing'", 1, "does not exist"},
      {"create", 2, "--dir is required"},
      {"create --dir", 2, "needs a value"},
      {"frobnicate --dir x", 2, "unknown command"},
      {"print --dir x --demo", 2, "unknown option"},
  };
  for (const Case& c : failures) {
    const ToolRun r = RunTool(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
  }
  // A failed print must not create the folder it was asked to read.
  EXPECT_FALSE(fs::exists(dir_->Path() + "/missing"));
}

}  // namespace
