/*
 * Checks the folder lookups and file-name helpers against a real file system and the process
 * environment. The fixture gives each of its tests an empty scratch folder, and scoped objects
 * change the environment variables that steer a lookup, then put them back. Those objects are
 * locals of a test body, so the environment is restored before the scratch folder is removed. The
 * file-name cases are pure text and run without the fixture.
 */
#include "platform/folders/Folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Sets (or clears) an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied because the text getenv returns may be changed by the setenv below.
  // The name is kept as a bare pointer, so it must outlive the object; the string literals passed
  // here do.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that was not set is removed again rather than left empty. Nested objects for one
  // name unwind in reverse order, each restoring what it found.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time apart; the removal below clears
    // what an interrupted run with the same id may have left.
    root_ = fs::temp_directory_path() / ("qv_folders_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string At(const std::string& rel) const { return (root_ / rel).string(); }
  fs::path root_;
};

TEST_F(FoldersTest, CommonAppDataComesFromItsSettingOrTheDefault) {
  {
    ScopedEnv unset("QV_COMMON_APPDATA", std::nullopt);
    EXPECT_EQ(CommonAppDataFolder(), "/var/lib/quiventa");
  }
  {
    ScopedEnv empty("QV_COMMON_APPDATA", "");
    EXPECT_EQ(CommonAppDataFolder(), "/var/lib/quiventa");
  }
  ScopedEnv set("QV_COMMON_APPDATA", At("common/data/"));
  EXPECT_EQ(CommonAppDataFolder(), At("common/data"));
  // Asking without create must leave the disk untouched; only the call with true makes the folder.
  EXPECT_FALSE(DirectoryExists(At("common/data")));
  EXPECT_EQ(CommonAppDataFolder(true), At("common/data"));
  EXPECT_TRUE(DirectoryExists(At("common/data")));

  // A folder that cannot be made gives empty text when creation is asked.
  std::ofstream(At("blocker")) << "x";
  // The parent is a regular file, so no folder can be made below it. Without create the path still
  // comes back, unchecked.
  ScopedEnv blocked("QV_COMMON_APPDATA", At("blocker/sub"));
  EXPECT_EQ(CommonAppDataFolder(true), "");
  EXPECT_EQ(CommonAppDataFolder(false), At("blocker/sub"));
}

TEST_F(FoldersTest, UserAppDataFollowsItsOrderOfSources) {
  // All three sources are set at first, then taken away one by one in order of precedence, so each
  // check shows the next source taking over.
  ScopedEnv home("HOME", At("home/"));
  ScopedEnv xdg("XDG_CONFIG_HOME", At("xdg"));
  ScopedEnv own("QV_USER_APPDATA", At("own"));
  EXPECT_EQ(UserAppDataFolder(), At("own"));
  {
    ScopedEnv no_own("QV_USER_APPDATA", std::nullopt);
    EXPECT_EQ(UserAppDataFolder(), At("xdg"));
    // Set but empty must count as not set.
    ScopedEnv no_xdg("XDG_CONFIG_HOME", "");
    EXPECT_EQ(UserAppDataFolder(), At("home/.config"));
    EXPECT_EQ(UserAppDataFolder(true), At("home/.config"));
    EXPECT_TRUE(DirectoryExists(At("home/.config")));
    // Without HOME the account's home folder is asked.
    ScopedEnv no_home("HOME", std::nullopt);
    // The account's home depends on the machine, so only the shape is checked: empty, or longer
    // than the 8 characters of "/.config", which would mean a missing home.
    const std::string fallback = UserAppDataFolder();
    EXPECT_TRUE(fallback.empty() || fallback.size() > std::string("/.config").size());
  }
}

TEST_F(FoldersTest, ProgramAndTempFolders) {
  const std::string program = ProgramFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '/');
  // Ties the test to the name of its executable: renaming the build target breaks this check.
  EXPECT_TRUE(FileExists(program + "platform_folders_tests"));

  {
    // Two trailing delimiters must come out as one.
    ScopedEnv tmp("TMPDIR", At("t//"));
    EXPECT_EQ(TempFolder(), At("t") + "/");
  }
  ScopedEnv no_tmp("TMPDIR", std::nullopt);
  EXPECT_EQ(TempFolder(), "/tmp/");
}

TEST(FileNameTest, TakesNamesApartAsTheClassLibrary) {
  // One row per name, with the expected result of each helper in field order.
  struct Case {
    std::string name, path, dir, file, ext, changed;  // changed: ChangeFileExt(name, ".FBK")
  };
  // The rows cover the edges: in "/srv/dir.v2/file" the point belongs to the folder, so there is
  // no extension and .FBK is appended; "a.tar.gz" loses only ".gz"; "/dir/" has an empty name part
  // and becomes "/dir/.FBK".
  const std::vector<Case> cases = {
      {"/var/lib/q/Log/QXPV.log", "/var/lib/q/Log/", "/var/lib/q/Log", "QXPV.log", ".log", "/var/lib/q/Log/QXPV.FBK"},
      {"C:\\Datos\\EMPRESA.FDB", "C:\\Datos\\", "C:\\Datos", "EMPRESA.FDB", ".FDB", "C:\\Datos\\EMPRESA.FBK"},
      {"/srv/dir.v2/file", "/srv/dir.v2/", "/srv/dir.v2", "file", "", "/srv/dir.v2/file.FBK"},
      {"foto.JPEG", "", "", "foto.JPEG", ".JPEG", "foto.FBK"},
      {"a.tar.gz", "", "", "a.tar.gz", ".gz", "a.tar.FBK"},
      {"name.", "", "", "name.", ".", "name.FBK"},
      {"/dir/", "/dir/", "/dir", "", "", "/dir/.FBK"},
      {"/", "/", "/", "", "", "/.FBK"},
      {"", "", "", "", "", ".FBK"},
      {"srv:/data/EMP.FDB", "srv:/data/", "srv:/data", "EMP.FDB", ".FDB", "srv:/data/EMP.FBK"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    EXPECT_EQ(ChangeFileExt(c.name, ".FBK"), c.changed) << c.name;
  }
  EXPECT_EQ(ChangeFileExt("a/b.txt", ""), "a/b");

  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a\\"), "C:\\a\\");  // left as it is
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(""), "");

  EXPECT_EQ(PathJoin("/var/lib", "Orvalde sistemas", "Ordalis ERP", "Quiventa.ini"),
            "/var/lib/Orvalde sistemas/Ordalis ERP/Quiventa.ini");
  // Delimiters on both sides of the joint collapse into one.
  EXPECT_EQ(PathJoin("/var/lib/", "/Log"), "/var/lib/Log");
  EXPECT_EQ(PathJoin("", "Log"), "Log");
  EXPECT_EQ(PathJoin("/a", ""), "/a");
}

TEST_F(FoldersTest, ForceDirectoriesMakesTheWholeChain) {
  EXPECT_TRUE(ForceDirectories(At("a/b/c")));
  EXPECT_TRUE(DirectoryExists(At("a/b/c")));
  EXPECT_TRUE(ForceDirectories(At("a/b/c")));  // already there
  EXPECT_TRUE(ForceDirectories(At("a/b/c/")));
  EXPECT_FALSE(ForceDirectories(""));

  std::ofstream(At("a/file")) << "x";
  // A file in the way fails both as a parent and as the last part, and must survive the attempt,
  // as the FileExists check below shows.
  EXPECT_FALSE(ForceDirectories(At("a/file/sub")));
  EXPECT_FALSE(ForceDirectories(At("a/file")));
  EXPECT_TRUE(FileExists(At("a/file")));
  EXPECT_FALSE(FileExists(At("a")));
  EXPECT_FALSE(DirectoryExists(At("a/file")));
  EXPECT_FALSE(FileExists(At("missing")));
}

}  // namespace
}  // namespace qv
