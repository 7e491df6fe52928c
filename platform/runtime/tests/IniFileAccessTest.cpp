// A settings file that exists but cannot be read, and writes of many keys
// at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class IniFileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qv-ini-access-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::chmod(dir_.c_str(), 0777);
    path_ = (dir_ / "Quiventa.ini").string();
  }
  void TearDown() override {
    fs::remove_all(dir_);
  }

  void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Get() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string path_;
};

// Runs body under an account that may not read a file of mode 0600 owned by
// another: "nobody" when the test runs as root (root reads everything), the
// test's own account with the file's mode at 0 otherwise.
template <typename F>
void WithoutReadRight(const std::string& path, F body) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::seteuid(65534), 0);
    try {
      body();
    } catch (...) {
      (void)::seteuid(0);
      throw;
    }
    ASSERT_EQ(::seteuid(0), 0);
  } else {
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    body();
    ::chmod(path.c_str(), 0600);
  }
}

TEST_F(IniFileAccessTest, AFileThatCannotBeReadIsAnErrorAndIsNeverWrittenOver) {
  const std::string original = "[DataSnap Server]\nHttpPort=9090\n[PrestaShop]\nURL PrestaShop=https://tienda\n";
  Put(original);
  WithoutReadRight(path_, [&] {
    IniFile ini(path_);
    try {
      (void)ini.ReadString("PrestaShop", "URL PrestaShop", "");
      ADD_FAILURE() << "an unreadable file read as empty";
    } catch (const EFileError& e) {
      EXPECT_NE(std::string(e.what()).find("Unable to read " + path_), std::string::npos) << e.what();
    }
    EXPECT_THROW(ini.ReadInteger("DataSnap Server", "HttpPort", 8085), EFileError);
    EXPECT_THROW(ini.ValueExists("PrestaShop", "URL PrestaShop"), EFileError);
    EXPECT_THROW(ini.ReadSections(), EFileError);
    // The panel's write at start, and a whole save.
    EXPECT_THROW(ini.WriteString("DataSnap Server", "HttpIp", "10.0.0.5"), EFileError);
    EXPECT_THROW(ini.WriteStrings({{"PrestaShop", "SMTP", "smtp.x"}, {"No-Ip", "Host", "h"}}), EFileError);
    EXPECT_THROW(ini.DeleteKey("PrestaShop", "URL PrestaShop"), EFileError);
    EXPECT_THROW(ini.EraseSection("PrestaShop"), EFileError);
  });
  EXPECT_EQ(Get(), original);
  // Readable again, the same object reads the file as it is.
  IniFile again(path_);
  EXPECT_EQ(again.ReadInteger("DataSnap Server", "HttpPort", 8085), 9090);
}

TEST_F(IniFileAccessTest, AnObjectThatReadTheFileBeforeDoesNotWriteItOverOnceUnreadable) {
  Put("[PrestaShop]\nURL PrestaShop=https://tienda\nSerie PrestaShop=A\n");
  ::chmod(path_.c_str(), 0666);
  IniFile ini(path_);
  ASSERT_EQ(ini.ReadString("PrestaShop", "Serie PrestaShop", ""), "A");
  // Rewritten under another account with narrower rights.
  Put("[PrestaShop]\nURL PrestaShop=https://otra\nSerie PrestaShop=B\n");
  const std::string rewritten = Get();
  WithoutReadRight(path_, [&] {
    EXPECT_THROW(ini.ReadString("PrestaShop", "Serie PrestaShop", ""), EFileError);
    EXPECT_THROW(ini.WriteString("DataSnap Server", "HttpIp", "10.0.0.5"), EFileError);
  });
  EXPECT_EQ(Get(), rewritten);
}

TEST_F(IniFileAccessTest, AFolderInPlaceOfTheFileIsAnError) {
  fs::create_directories(path_);
  IniFile ini(path_);
  EXPECT_THROW(ini.ReadString("PrestaShop", "URL PrestaShop", ""), EFileError);
  EXPECT_THROW(ini.WriteString("PrestaShop", "URL PrestaShop", "x"), EFileError);
  EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(IniFileAccessTest, WriteStringsIsOneWriteOfAllOrNothing) {
  const std::string original = "; kept\n[PrestaShop]\nURL PrestaShop=https://vieja\n[Otra]\nK=1\n";
  Put(original);
  IniFile ini(path_);
  // A refused entry anywhere: nothing of the others is written.
  EXPECT_THROW(ini.WriteStrings({{"PrestaShop", "URL PrestaShop", "https://nueva"},
                                 {"Email avisos", "SMTP", "smtp.nuevo"},
                                 {"Email avisos", "Password", "linea1\r\nlinea2"}}),
               EFileError);
  EXPECT_EQ(Get(), original);
  EXPECT_EQ(ini.ReadString("PrestaShop", "URL PrestaShop", ""), "https://vieja");
  // All accepted: every entry in its place, new sections at the end in order.
  ini.WriteStrings({{"PrestaShop", "URL PrestaShop", "https://nueva"},
                    {"Email avisos", "SMTP", "smtp.nuevo"},
                    {"PrestaShop", "Timeout", "30"},
                    {"Email avisos", "SMTPPort", "587"},
                    {"Otra", "k", "2"}});
  EXPECT_EQ(Get(),
            "; kept\n[PrestaShop]\nURL PrestaShop=https://nueva\nTimeout=30\n[Otra]\nK=2\n"
            "[Email avisos]\nSMTP=smtp.nuevo\nSMTPPort=587\n");
}

}  // namespace
}  // namespace qv
