#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StringList.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qv-ini-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "Quiventa.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Moves the test's folder to /tmp, which every account may search, for a
  // test that runs part of itself under another account (the temporary
  // folder of the run may lie inside a folder closed to others).
  void MoveToAFolderOthersReach() {
    fs::remove_all(dir_);
    dir_ = fs::path("/tmp") / dir_.filename();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::chmod(dir_.c_str(), 0755);
    path_ = (dir_ / "Quiventa.ini").string();
  }

  void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Get() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  size_t FilesInDir() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(IniFileTest, AMissingFileGivesDefaultsAndIsNotCreatedByReads) {
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadString("PrestaShop", "Url", "none"), "none");
  EXPECT_EQ(ini.ReadInteger("DataSnap Server", "HttpPort", 8085), 8085);
  EXPECT_TRUE(ini.ReadBool("No-Ip", "HabilitarNoIp", true));
  EXPECT_EQ(ini.ReadFloat("x", "y", 1.5), 1.5);
  EXPECT_FALSE(ini.SectionExists("PrestaShop"));
  EXPECT_FALSE(ini.ValueExists("PrestaShop", "Url"));
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, ReadsFollowWindowsRules) {
  Put("; a comment=not a key\n"
      "top=ignored before any section\n"
      "[General]\n"
      "  Key With Blanks  =  value with blanks   \n"
      "Empty=\n"
      "Dup=first\n"
      "Dup=second\n"
      "Quoted=\"a\",\"b\"\n"
      "Hex=0x1F\n"
      "Dollar=$10\n"
      "Bool=1\n"
      "Zero=0\n"
      "BoolText=true\n"
      "Float=2.5\n"
      "Bad=abc\n"
      "Fecha=05/03/2024\n"
      "Momento=05/03/2024 14:07:09\n"
      "no equals sign\n"
      "\n"
      "[Vacía]\n"
      "; nothing here\n"
      "[ Email avisos ]\n"
      "Remitente=a@b.c\n"
      "[general]\n"
      "Later=x\n");
  const IniFile ini(path_);
  EXPECT_EQ(ini.ReadString("GENERAL", "key with blanks", ""), "value with blanks");
  EXPECT_EQ(ini.ReadString("General", " Key With Blanks ", ""), "value with blanks");
  EXPECT_EQ(ini.ReadString("General", "Empty", "def"), "");
  EXPECT_EQ(ini.ReadString("General", "Dup", ""), "first");
  EXPECT_EQ(ini.ReadString("General", "Quoted", ""), "\"a\",\"b\"");
  EXPECT_EQ(ini.ReadString("General", "top", "def"), "def");
  EXPECT_EQ(ini.ReadString("General", "; a comment", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("General", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("General", "Dollar", 0), 16);
  EXPECT_EQ(ini.ReadInteger("General", "Bad", 7), 7);
  EXPECT_TRUE(ini.ReadBool("General", "Bool", false));
  EXPECT_FALSE(ini.ReadBool("General", "Zero", true));
  EXPECT_FALSE(ini.ReadBool("General", "BoolText", false));  // not an integer: the default
  EXPECT_TRUE(ini.ReadBool("General", "BoolText", true));
  EXPECT_EQ(ini.ReadFloat("General", "Float", 0), 2.5);
  EXPECT_EQ(ini.ReadFloat("General", "Bad", -1), -1);
  EXPECT_EQ(ini.ReadDate("General", "Fecha", 0), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("General", "Momento", 0), EncodeDateTime(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(ini.ReadDate("General", "Bad", 9), 9);
  EXPECT_EQ(ini.ReadString("Email avisos", "REMITENTE", ""), "a@b.c");
  // The first of repeated sections is the one read.
  EXPECT_EQ(ini.ReadString("General", "Later", "def"), "def");

  EXPECT_TRUE(ini.SectionExists("general"));
  EXPECT_FALSE(ini.SectionExists("Vacía"));  // no keys
  EXPECT_FALSE(ini.SectionExists("Missing"));
  EXPECT_TRUE(ini.ValueExists("General", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("General", "no equals sign"));
  EXPECT_EQ(ini.ReadSection("General"),
            (std::vector<std::string>{"Key With Blanks", "Empty", "Dup", "Dup", "Quoted", "Hex",
                                      "Dollar", "Bool", "Zero", "BoolText", "Float", "Bad", "Fecha",
                                      "Momento"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"General", "Vacía", "Email avisos"}));
  TStringList values;
  values.Add("stale");
  ini.ReadSectionValues("Email avisos", values);
  EXPECT_EQ(values.ToVector(), (std::vector<std::string>{"Remitente=a@b.c"}));
  TStringList keys;
  ini.ReadSection("Missing", keys);
  EXPECT_EQ(keys.Count(), 0);
}

TEST_F(IniFileTest, WritesKeepEveryOtherLine) {
  Put("\xEF\xBB\xBF; Quiventa\r\n"
      "[PrestaShop]\r\n"
      "URL=http://old\r\n"
      "; keep me\r\n"
      "Timeout=30\r\n"
      "\r\n"
      "[No-Ip]\r\n"
      "Host=casa\r\n");
  IniFile ini(path_);
  ini.WriteString("prestashop", "url", "https://tienda.example");
  ini.WriteInteger("PrestaShop", "Pedido minimo", 120);
  ini.WriteBool("No-Ip", "HabilitarNoIp", true);
  ini.WriteFloat("Email avisos", "Cantidad", 2.5);
  EXPECT_EQ(Get(),
            "\xEF\xBB\xBF; Quiventa\r\n"
            "[PrestaShop]\r\n"
            "URL=https://tienda.example\r\n"
            "; keep me\r\n"
            "Timeout=30\r\n"
            "Pedido minimo=120\r\n"
            "\r\n"
            "[No-Ip]\r\n"
            "Host=casa\r\n"
            "HabilitarNoIp=1\r\n"
            "[Email avisos]\r\n"
            "Cantidad=2.5\r\n");
  ini.DeleteKey("PRESTASHOP", "timeout");
  ini.EraseSection("no-ip");
  EXPECT_EQ(Get(),
            "\xEF\xBB\xBF; Quiventa\r\n"
            "[PrestaShop]\r\n"
            "URL=https://tienda.example\r\n"
            "; keep me\r\n"
            "Pedido minimo=120\r\n"
            "\r\n"
            "[Email avisos]\r\n"
            "Cantidad=2.5\r\n");
  EXPECT_EQ(FilesInDir(), 1u) << "no temporary file is left behind";
}

TEST_F(IniFileTest, EachWriteReachesTheFileAndReadsSeeOtherWriters) {
  IniFile a(path_);
  IniFile b(path_);
  a.WriteString("S", "K", "1");
  EXPECT_EQ(b.ReadString("S", "K", ""), "1");
  b.WriteString("S", "K", "22");
  EXPECT_EQ(a.ReadString("S", "K", ""), "22");
  a.WriteString("S", "Other", "x");  // a must not lose b's write
  EXPECT_EQ(Get(), "[S]\nK=22\nOther=x\n");
  Put("[S]\nK=from another program\n");
  EXPECT_EQ(a.ReadString("S", "K", ""), "from another program");
  Put("[S]\nK=from another PROGRAM\n");  // in place, same size, same instant
  EXPECT_EQ(a.ReadString("S", "K", ""), "from another PROGRAM");
  fs::remove(path_);
  EXPECT_EQ(a.ReadString("S", "K", "gone"), "gone");
}

TEST_F(IniFileTest, DatesAndNumbersRoundTrip) {
  IniFile ini(path_);
  const TDateTime day = EncodeDate(2024, 3, 5);
  const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  ini.WriteDate("Operativa", "UltimaFecha", day);
  ini.WriteDateTime("Operativa", "Momento", moment);
  ini.WriteFloat("Operativa", "Tercio", 1.0 / 3);
  ini.WriteInteger("Operativa", "Negativo", -42);
  ini.WriteBool("Operativa", "No", false);
  EXPECT_EQ(ini.ReadString("Operativa", "UltimaFecha", ""), "05/03/2024");
  EXPECT_EQ(ini.ReadDate("Operativa", "UltimaFecha", 0), day);
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("Operativa", "Momento", 0), moment);
  EXPECT_EQ(ini.ReadString("Operativa", "Tercio", ""), "0.333333333333333");
  EXPECT_EQ(ini.ReadInteger("Operativa", "Negativo", 0), -42);
  EXPECT_EQ(ini.ReadString("Operativa", "No", ""), "0");
}

TEST_F(IniFileTest, EntriesThatWouldNotReadBackAreRefused) {
  Put("[S]\nK=v\n");
  IniFile ini(path_);
  const std::string before = Get();
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"S", "K", "a\nb"},           {"S", "K", "a\r[Other]"},   {"S", "K", std::string("a\0b", 3)},
      {"S", "a=b", "v"},            {"S", "", "v"},             {"S", "  ", "v"},
      {"S", ";K", "v"},             {"S", "[K", "v"},           {"S", "K\n", "v"},
      {"x]y", "K", "v"},            {"x\ny", "K", "v"},
  };
  for (const Case& c : cases) {
    try {
      ini.WriteString(c.section, c.key, c.value);
      ADD_FAILURE() << c.key;
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("No se puede escribir en el fichero " + path_ + ": ", 0), 0u) << e.what();
    }
  }
  EXPECT_EQ(Get(), before);
  ini.WriteString("S", "K", "  spaced  ");  // stored as given, read back trimmed
  EXPECT_EQ(ini.ReadString("S", "K", ""), "spaced");
}

TEST_F(IniFileTest, AFailedWriteRaisesAndLeavesReadsIntact) {
  IniFile ini((dir_ / "missing" / "x.ini").string());
  try {
    ini.WriteString("S", "K", "v");
    ADD_FAILURE() << "a write into a missing folder";
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()), "No se puede escribir en el fichero " + (dir_ / "missing" / "x.ini").string() +
                                         ": " + std::strerror(ENOENT));
  }
  EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
}

TEST_F(IniFileTest, RewritesKeepTheFileMode) {
  Put("[S]\nK=v\n");
  ::chmod(path_.c_str(), 0600);
  IniFile ini(path_);
  ini.WriteString("S", "K", "w");
  struct stat st{};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, OneObjectSharedByThreads) {
  IniFile ini(path_);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&ini, t] {
      for (int i = 0; i < 8; ++i) {
        ini.WriteInteger("T" + std::to_string(t), "K" + std::to_string(i), t * 100 + i);
        ASSERT_EQ(ini.ReadInteger("T" + std::to_string(t), "K" + std::to_string(i), -1), t * 100 + i);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(ini.ReadSection("T" + std::to_string(t)).size(), 8u);
  }
  EXPECT_EQ(FilesInDir(), 1u);
}

// Runs body under an account that may not read a file of mode 0600 owned by
// another: "nobody" when the test runs as root (root reads everything), the
// test's own account with the file's mode at 0 otherwise. The folder stays
// open to writes, so that only the file's own right is missing.
template <typename F>
void WithoutReadRight(const std::string& path, F body) {
  ::chmod(fs::path(path).parent_path().c_str(), 0777);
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

TEST_F(IniFileTest, AFileThatCannotBeReadIsAnErrorAndIsNeverWrittenOver) {
  const std::string original = "[DataSnap Server]\nHttpPort=9090\n[PrestaShop]\nURL PrestaShop=https://tienda\n";
  Put(original);
  WithoutReadRight(path_, [&] {
    IniFile ini(path_);
    try {
      (void)ini.ReadString("PrestaShop", "URL PrestaShop", "");
      ADD_FAILURE() << "an unreadable file read as empty";
    } catch (const EFileError& e) {
      EXPECT_NE(std::string(e.what()).find("No se puede leer el fichero " + path_ + ": " + std::strerror(EACCES)),
                std::string::npos)
          << e.what();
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

// Runs body as "nobody" (the test runs as root, whom no permission stops);
// false when the test does not run as root and cannot change account.
template <typename F>
bool AsAnotherAccount(F body) {
  if (::geteuid() != 0) return false;
  EXPECT_EQ(::setegid(65534), 0);
  EXPECT_EQ(::seteuid(65534), 0);
  try {
    body();
  } catch (...) {
    (void)::seteuid(0);
    (void)::setegid(0);
    throw;
  }
  EXPECT_EQ(::seteuid(0), 0);
  EXPECT_EQ(::setegid(0), 0);
  return true;
}

struct FileOwner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const FileOwner&) const = default;
};

FileOwner OwnerOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// A rewrite by an account other than the file's owner (the panel run as
// root on the service's file) leaves the owner, group and mode as they were;
// an account that may write another's file but cannot give a new file that
// owner, or whose folder takes no new file, rewrites it in place.
TEST_F(IniFileTest, ARewriteKeepsTheFilesOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
  MoveToAFolderOthersReach();
  struct Case {
    const char* what;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    mode_t folderMode;
    bool asNobody;
  };
  const Case cases[] = {
      {"root writes the service's file", 65534, 65534, 0600, 0755, false},
      {"root writes a group-readable file", 65534, 0, 0640, 0700, false},
      {"another account writes a file open to it", 0, 0, 0666, 0777, true},
      {"another account writes a file in a folder closed to it", 0, 0, 0666, 0755, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("; kept\n[DataSnap Server]\nHttpPort=9090\n");
    ASSERT_EQ(::chown(path_.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(path_.c_str(), c.mode), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), c.folderMode), 0);
    const FileOwner before = OwnerOf(path_);
    auto write = [&] {
      IniFile ini(path_);
      ini.WriteString("DataSnap Server", "HttpIp", "10.0.0.5");
      EXPECT_EQ(ini.ReadString("DataSnap Server", "HttpIp", ""), "10.0.0.5");
    };
    if (c.asNobody) ASSERT_TRUE(AsAnotherAccount(write));
    else write();
    EXPECT_EQ(OwnerOf(path_), before);
    EXPECT_EQ(Get(), "; kept\n[DataSnap Server]\nHttpPort=9090\nHttpIp=10.0.0.5\n");
    EXPECT_EQ(FilesInDir(), 1u) << "no temporary file is left behind";
    ::chmod(dir_.c_str(), 0755);
  }
}

// A settings file kept elsewhere through a symbolic link (another disk, say)
// is written through the link: the file it points to gets the settings and
// keeps its owner and mode, and the link stays a link to it, whichever way
// the link is made and whichever kind of write it is.
TEST_F(IniFileTest, AFileBehindALinkIsWrittenThroughIt) {
  MoveToAFolderOthersReach();
  const fs::path elsewhere = dir_ / "otro-disco";
  fs::create_directories(elsewhere / "ajustes");
  const std::string original = "; kept\n[DataSnap Server]\nHttpPort=9090\n[Otra]\nK=1\n";
  struct Case {
    const char* what;
    std::string link;                 // what the link holds
    std::string target;               // the file written in the end
    std::vector<std::string> chain;   // links from the settings' name on, each to the next
    bool targetExists;
  };
  const std::string target = (elsewhere / "ajustes" / "Quiventa.ini").string();
  const Case cases[] = {
      {"an absolute link", target, target, {}, true},
      {"a relative link", "otro-disco/ajustes/Quiventa.ini", target, {}, true},
      {"a link to a link", (elsewhere / "enlace.ini").string(), target, {(elsewhere / "enlace.ini").string()}, true},
      {"a link to a file not made yet", target, target, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path_);
    fs::remove(target);
    for (const std::string& l : c.chain) fs::remove(l);
    if (c.targetExists) {
      std::ofstream(target, std::ios::binary) << original;
      ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
      }
    }
    for (const std::string& l : c.chain) fs::create_symlink(target, l);
    fs::create_symlink(c.link, path_);
    const FileOwner before = c.targetExists ? OwnerOf(target) : FileOwner{};
    {
      IniFile ini(path_);
      if (c.targetExists) {
        EXPECT_EQ(ini.ReadInteger("DataSnap Server", "HttpPort", 0), 9090);
      }
      ini.WriteString("DataSnap Server", "HttpIp", "10.0.0.5");
      ini.WriteStrings({{"PrestaShop", "URL PrestaShop", "https://tienda"}, {"DataSnap Server", "HttpPort", "9091"}});
      if (c.targetExists) {
        ini.DeleteKey("Otra", "K");
        ini.EraseSection("Otra");
      }
      EXPECT_EQ(ini.ReadString("DataSnap Server", "HttpIp", ""), "10.0.0.5");
    }
    ASSERT_TRUE(fs::is_symlink(path_)) << "the link was replaced by a file";
    EXPECT_EQ(fs::read_symlink(path_).string(), c.link);
    for (const std::string& l : c.chain) EXPECT_TRUE(fs::is_symlink(l));
    std::ifstream in(target, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.targetExists) {
      EXPECT_EQ(written, "; kept\n[DataSnap Server]\nHttpPort=9091\nHttpIp=10.0.0.5\n[PrestaShop]\n"
                         "URL PrestaShop=https://tienda\n");
      EXPECT_EQ(OwnerOf(target), before);
    } else {
      EXPECT_EQ(written, "[DataSnap Server]\nHttpIp=10.0.0.5\nHttpPort=9091\n[PrestaShop]\n"
                         "URL PrestaShop=https://tienda\n");
    }
    EXPECT_EQ(IniFile(target).ReadString("PrestaShop", "URL PrestaShop", ""), "https://tienda");
    // No temporary left beside the link nor beside the file.
    EXPECT_EQ(FilesInDir(), 2u);
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(elsewhere / "ajustes"),
                                                fs::directory_iterator())),
              1u);
  }
}

// A disk of its own that is full but for a little room: a small tmpfs
// mounted for the test (as root; CI runs as root), or nothing (skipped with
// the reason) where it cannot be mounted.
class DiscoPequeno {
 public:
  explicit DiscoPequeno(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    if (::geteuid() != 0) {
      why_ = "needs root to mount a small tmpfs for a full disk";
      return;
    }
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
      why_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~DiscoPequeno() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  // Fills the disk, then frees `room` bytes of it.
  void Fill(size_t room) {
    const std::string filler = (folder_ / "relleno").string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    off_t size = 0;
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), block.size());
      if (n <= 0) break;
      size += n;
    }
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_GE(size, static_cast<off_t>(room));
    ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(room)), 0);
    ::close(fd);
  }
  void Empty() { fs::remove(folder_ / "relleno"); }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string why_;
};

// A soft limit on the size of the files this process writes, for as long as
// the object lives (a write past it fails with EFBIG, as a full disk fails
// with ENOSPC: part of it written).
class LimiteTamano {
 public:
  explicit LimiteTamano(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &kept_);
    rlimit lower = kept_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~LimiteTamano() { ::setrlimit(RLIMIT_FSIZE, &kept_); }

 private:
  rlimit kept_{};
};

// A write that fails part of the way (no room left on the disk, or a file
// size limit) leaves the file whole with its old settings, on the path that
// renames a new file over it and on the path that rewrites it in place (an
// account that may write another's file in a folder closed to it); once the
// write can be made, the file holds the whole of the new text.
TEST_F(IniFileTest, AFailedWriteLeavesTheOldSettingsWhole) {
  MoveToAFolderOthersReach();
  std::string original = "; kept\n[DataSnap Server]\nHttpPort=9090\n[PrestaShop]\n";
  for (int i = 0; i < 40; ++i) original += "Clave" + std::to_string(i) + "=" + std::string(60, 'a' + i % 26) + "\n";
  ASSERT_LT(original.size(), 4096u);
  const std::string big(9000, 'N');  // the new text needs two more blocks of the disk
  struct Case {
    const char* what;
    bool fullDisk;  // else a size limit
    bool inPlace;
    int err;
  };
  const Case cases[] = {
      {"full disk, new file renamed over it", true, false, ENOSPC},
      {"full disk, rewritten in place", true, true, ENOSPC},
      {"size limit, new file renamed over it", false, false, EFBIG},
      {"size limit, rewritten in place", false, true, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / (c.fullDisk ? "disco" : "carpeta");
    std::unique_ptr<DiscoPequeno> disk;
    if (c.fullDisk) {
      disk = std::make_unique<DiscoPequeno>(folder);
      if (!disk->Mounted()) {
        std::cout << "[  SKIPPED ] " << c.what << ": " << disk->Why() << "\n";
        continue;
      }
    } else {
      fs::create_directories(folder);
    }
    const std::string path = (folder / "Quiventa.ini").string();
    std::ofstream(path, std::ios::binary) << original;
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // In place: the folder takes no new file from the writer.
    const bool asNobody = c.inPlace && ::geteuid() == 0;
    ASSERT_EQ(::chmod(folder.c_str(), c.inPlace && !asNobody ? 0555 : 0755), 0);
    if (disk) disk->Fill(4096);
    auto entries = [&] { return std::vector<IniEntry>{{"DataSnap Server", "HttpIp", "10.0.0.5"}, {"PrestaShop", "Grande", big}}; };
    auto attempt = [&] {
      IniFile ini(path);
      ASSERT_EQ(ini.ReadInteger("DataSnap Server", "HttpPort", 0), 9090);
      std::unique_ptr<LimiteTamano> limit;
      if (!c.fullDisk) limit = std::make_unique<LimiteTamano>(original.size() + 2000);
      try {
        ini.WriteStrings(entries());
        ADD_FAILURE() << "written";
      } catch (const EFileError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("No se puede escribir en el fichero " + path + ": " + std::strerror(c.err), 0), 0u)
            << text;
      }
      limit.reset();
      EXPECT_EQ(ini.ReadString("DataSnap Server", "HttpIp", "ninguna"), "ninguna");
    };
    if (asNobody) ASSERT_TRUE(AsAnotherAccount(attempt));
    else attempt();
    std::ifstream in(path, std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(held == original) << "the file holds " << held.size() << " bytes, not its " << original.size()
                                  << " bytes of before; it ends in: " << held.substr(held.size() > 80 ? held.size() - 80 : 0);
    EXPECT_EQ(IniFile(path).ReadString("PrestaShop", "Clave39", ""), std::string(60, 'a' + 39 % 26));
    size_t files = 0;
    for (const auto& f : fs::directory_iterator(folder)) files += f.path().filename() != "relleno";
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    // With room again, the write is made whole.
    if (disk) disk->Empty();
    auto again = [&] { IniFile(path).WriteStrings(entries()); };
    if (asNobody) ASSERT_TRUE(AsAnotherAccount(again));
    else again();
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("PrestaShop", "Grande", ""), big);
    EXPECT_EQ(ini.ReadString("PrestaShop", "Clave39", ""), std::string(60, 'a' + 39 % 26));
    EXPECT_EQ(ini.ReadString("DataSnap Server", "HttpIp", ""), "10.0.0.5");
    ::chmod(folder.c_str(), 0755);
  }
}

// A file that may not be written (read-only to everyone, or without the
// write right for this account) is refused with a clear message: its text,
// owner and mode stay as they are, also when the folder would take a new
// file in its place.
TEST_F(IniFileTest, AFileThatMayNotBeWrittenIsRefusedAndKeepsItsMode) {
  MoveToAFolderOthersReach();
  const std::string original = "[DataSnap Server]\nHttpPort=9090\n";
  struct Case {
    const char* what;
    mode_t mode;
    bool asNobody;
    const char* why;
  };
  const Case cases[] = {
      {"read-only to everyone", 0444, false, "solo lectura"},
      {"read-only to its owner", 0400, false, "solo lectura"},
      {"no write right for this account", 0644, true, "permiso de escritura"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(original);
    ASSERT_EQ(::chmod(path_.c_str(), c.mode), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const FileOwner before = OwnerOf(path_);
    auto write = [&] {
      IniFile ini(path_);
      EXPECT_EQ(ini.ReadInteger("DataSnap Server", "HttpPort", 0), 9090);
      for (int i = 0; i < 3; ++i) {  // each kind of write
        try {
          if (i == 0) ini.WriteString("DataSnap Server", "HttpIp", "10.0.0.5");
          if (i == 1) ini.DeleteKey("DataSnap Server", "HttpPort");
          if (i == 2) ini.EraseSection("DataSnap Server");
          ADD_FAILURE() << "written: " << i;
        } catch (const EFileError& e) {
          const std::string text = e.what();
          EXPECT_EQ(text.rfind("No se puede escribir en el fichero " + path_ + ": ", 0), 0u) << text;
          EXPECT_NE(text.find(c.why), std::string::npos) << text;
        }
      }
      EXPECT_EQ(ini.ReadInteger("DataSnap Server", "HttpPort", 0), 9090);
    };
    if (c.asNobody) {
      if (!AsAnotherAccount(write)) continue;  // the test's own account owns the file
    } else {
      write();
    }
    EXPECT_EQ(Get(), original);
    EXPECT_EQ(OwnerOf(path_), before);
    EXPECT_EQ(FilesInDir(), 1u);
    ::chmod(path_.c_str(), 0644);
  }
}

// A file in a folder that this account may not search is neither missing
// nor empty: it cannot be read, and nothing is written in its place.
TEST_F(IniFileTest, AFileInAFolderThatCannotBeSearchedIsAnError) {
  MoveToAFolderOthersReach();
  const fs::path closed = dir_ / "cerrada";
  fs::create_directories(closed);
  const std::string path = (closed / "Quiventa.ini").string();
  std::ofstream(path) << "[DataSnap Server]\nHttpPort=9090\n";
  ::chmod(dir_.c_str(), 0755);
  auto check = [&] {
    IniFile ini(path);
    try {
      (void)ini.ReadInteger("DataSnap Server", "HttpPort", 8085);
      ADD_FAILURE() << "read as missing";
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), "No se puede leer el fichero " + path + ": " + std::strerror(EACCES));
    }
    EXPECT_THROW(ini.ValueExists("DataSnap Server", "HttpPort"), EFileError);
    EXPECT_THROW(ini.WriteString("DataSnap Server", "HttpIp", "10.0.0.5"), EFileError);
  };
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
    ASSERT_TRUE(AsAnotherAccount(check));
  } else {
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    check();
    ::chmod(closed.c_str(), 0755);
  }
  ::chmod(closed.c_str(), 0755);
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[DataSnap Server]\nHttpPort=9090\n");
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(closed), fs::directory_iterator())), 1u);
}

TEST_F(IniFileTest, AnObjectThatReadTheFileBeforeDoesNotWriteItOverOnceUnreadable) {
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

TEST_F(IniFileTest, AFolderInPlaceOfTheFileIsAnError) {
  fs::create_directories(path_);
  IniFile ini(path_);
  EXPECT_THROW(ini.ReadString("PrestaShop", "URL PrestaShop", ""), EFileError);
  EXPECT_THROW(ini.WriteString("PrestaShop", "URL PrestaShop", "x"), EFileError);
  EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(IniFileTest, WriteStringsIsOneWriteOfAllOrNothing) {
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
