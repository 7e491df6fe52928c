/*
 * Checks LogFiles, which appends records of exactly 500 bytes to a main log and a user log, and
 * notice lines to a mail spool that a sender takes over in batches. Each fixture test gets a fresh
 * folder with three paths, and either uses a LogFiles directly or installs one for the free
 * writing functions to reach. Because records have one size, a file's length tells how many it
 * holds and whether one was torn. Threads and forked children append at the same time, after which
 * the records are gathered and counted to show that none was lost or doubled, also across rotation
 * and short writes.
 */
#include "core/LogFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using qv::core::LogFiles;

namespace {

// A missing file reads as empty, so tests that care about the difference ask fs::exists as well.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_logfiles_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    main_ = dir_ + "/QXPV.log";
    user_ = dir_ + "/user_QXPV.log";
    spool_ = dir_ + "/temp_ps_mail.eml";
  }
  // The installed object is dropped before its folder is removed.
  void TearDown() override {
    LogFiles::Install(nullptr);
    fs::remove_all(dir_);
  }
  // Each call opens the same three paths anew, which keeps the main log but empties the user log.
  std::shared_ptr<LogFiles> Make() { return std::make_shared<LogFiles>(main_, user_, spool_); }

  std::string dir_, main_, user_, spool_;
};

const std::string kTs = "05/03/2024 07:08:09";

// Fills up to 498 bytes and adds CR LF, 500 in all. The text must not be longer than 498, or the
// unsigned subtraction would wrap round.
std::string Padded(const std::string& text) {
  return text + std::string(498 - text.size(), ' ') + "\r\n";
}

}  // namespace

TEST(LogRecordFormat, Layout) {
  struct Case {
    uint8_t level;
    std::string category, origin, message, expected;
  };
  const std::string long600(600, 'x');
  const std::string head = kTs + ", 2, Sistema, -, ";
  // The head takes 36 bytes, so of the 600 'x' 462 remain in a record's 498.
  std::string cut = head + long600;
  cut.resize(498);
  // A two-byte character straddling the cut is left out whole.
  std::string straddle = head + std::string(498 - head.size() - 1, 'y') + "\xC3\xB1" + "zz";
  // 36 bytes of head and 461 'y' make 497. The two-byte character would need bytes 498 and 499, so
  // it is dropped whole and one space fills the gap.
  std::string straddleExpected = head + std::string(498 - head.size() - 1, 'y') + " ";
  // Category, origin and message lose the blanks around them, while commas and line breaks inside
  // the message stay. Level 255 must come out as a number, although uint8_t is a character type to
  // a stream.
  const std::vector<Case> cases = {
      {0, "Sistema", "-", "", Padded(kTs + ", 0, Sistema, -, ")},
      {2, "Sistema", "-", long600, cut + "\r\n"},
      {2, "Sistema", "-", straddle.substr(head.size()), straddleExpected + "\r\n"},
      {1, "  ActualizarStock ", "\tServicio ", "  hola mundo \r\n",
       Padded(kTs + ", 1, ActualizarStock, Servicio, hola mundo")},
      {3, "Sistema", "-", "a, b\nc", Padded(kTs + ", 3, Sistema, -, a, b\nc")},
      {255, "X", "Y", "Z", Padded(kTs + ", 255, X, Y, Z")},
  };
  for (const auto& c : cases) {
    const std::string r = LogFiles::FormatRecord(kTs, c.level, c.category, c.origin, c.message);
    EXPECT_EQ(r.size(), 500u);
    EXPECT_EQ(r, c.expected) << c.message.substr(0, 20);
  }
}

TEST(LogRecordFormat, TimestampIsLocalDayMonthYear) {
  // tm_year counts from 1900 and tm_mon from 0, so 11 is December.
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 23;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  // -1 lets mktime find out about daylight saving itself, so the local time comes back unchanged
  // in any zone.
  tm.tm_isdst = -1;
  EXPECT_EQ(LogFiles::FormatTimestamp(std::mktime(&tm)), "31/12/2024 23:05:07");
}

TEST_F(LogFilesTest, WritersReachInstalledFilesAndNeverThrow) {
  // Nothing installed: nothing happens.
  qv::core::EscribirLog(0, true, "Sistema", "-", "nada");
  qv::core::AgregarAvisoCorreo("nada");

  LogFiles::Install(Make());
  // The false keeps this record out of the user log, which is why the main log ends with two
  // records and the user log with one.
  qv::core::EscribirLog(2, false, "Sistema", "-", "solo principal");
  // Goes to both logs with each comma turned into a space: "uno, dos,tres" becomes "uno  dos
  // tres", the first gap being two spaces wide.
  qv::core::EscribirLogSinComas(0, "Sistema", "-", "uno, dos,tres");
  qv::core::AgregarAvisoCorreo("  aviso uno  ");
  qv::core::AgregarAvisoCorreo("aviso dos");

  const std::string mainText = ReadFile(main_);
  const std::string userText = ReadFile(user_);
  ASSERT_EQ(mainText.size(), 1000u);
  ASSERT_EQ(userText.size(), 500u);
  // The time is read back from the first record, since the clock is not under the test's control.
  // The second record may fall in the next second, so its comparison skips the 19 characters of
  // the timestamp.
  const std::string ts = mainText.substr(0, 19);
  EXPECT_EQ(mainText.substr(0, 500), Padded(ts + ", 2, Sistema, -, solo principal"));
  EXPECT_EQ(userText.substr(19), Padded(ts + ", 0, Sistema, -, uno  dos tres").substr(19));
  EXPECT_EQ(mainText.substr(500), userText);
  EXPECT_EQ(ReadFile(spool_), "aviso uno\r\naviso dos\r\n");
}

TEST_F(LogFilesTest, MainLogKeptUserLogEmptiedBySecondProgram) {
  {
    LogFiles first(main_, user_, spool_);
    first.Write(2, true, "Sistema", "-", "primero");
    // A second program starts while the first still runs.
    LogFiles second(main_, user_, spool_);
    EXPECT_EQ(ReadFile(user_).size(), 0u);
    second.Write(2, true, "Sistema", "-", "segundo");
    first.Write(2, true, "Sistema", "-", "tercero");
  }
  // Opening the second LogFiles emptied only the user log, so "primero" survives in the main log
  // alone: three records there, two in the user log.
  EXPECT_EQ(ReadFile(main_).size(), 1500u);
  const std::string user = ReadFile(user_);
  ASSERT_EQ(user.size(), 1000u);  // both handles append, neither overwrites
  EXPECT_NE(user.find("segundo"), std::string::npos);
  EXPECT_NE(user.find("tercero"), std::string::npos);
}

// With the folder missing, nothing opens; writes and notices are dropped without an error, and the
// folder is not created on the way.
TEST_F(LogFilesTest, UnopenableFilesReceiveNothing) {
  LogFiles files(dir_ + "/missing/QXPV.log", dir_ + "/missing/user_QXPV.log",
                 dir_ + "/missing/temp_ps_mail.eml");
  EXPECT_FALSE(files.MainLogOpen());
  EXPECT_FALSE(files.UserLogOpen());
  files.Write(0, true, "Sistema", "-", "x");
  files.AppendNotice("x");
  EXPECT_FALSE(files.TakeOverSpool().has_value());
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
}

TEST_F(LogFilesTest, ConcurrentWritersLeaveWholeRecords) {
  auto files = Make();
  // kEach is even, so exactly half of the 240 records go to the user log: 120000 bytes in the main
  // log, 60000 in the other.
  constexpr int kThreads = 6, kEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread's messages have a length of their own, from no 'm' up to 300, so records that
      // ran into each other would not line up at the 500-byte steps.
      for (int i = 0; i < kEach; ++i)
        files->Write(2, i % 2 == 0, "Sistema", "-",
                     "hilo " + std::to_string(t) + " n " + std::to_string(i) + std::string(t * 60, 'm'));
    });
  for (auto& th : threads) th.join();
  const std::string text = ReadFile(main_);
  ASSERT_EQ(text.size(), size_t{kThreads * kEach * 500});
  EXPECT_EQ(ReadFile(user_).size(), size_t{kThreads * kEach / 2 * 500});
  std::set<std::string> seen;
  for (size_t off = 0; off < text.size(); off += 500) {
    const std::string rec = text.substr(off, 500);
    ASSERT_EQ(rec.substr(498), "\r\n");
    const size_t p = rec.find("hilo ");
    ASSERT_NE(p, std::string::npos);
    // The key runs from "hilo " to the first space after the number, for example "hilo 0 n 7". The
    // set drops doubles, so its size of 240 together with the file size shows that each record
    // came exactly once.
    seen.insert(rec.substr(p, rec.find(' ', rec.find(" n ") + 3) - p));
  }
  EXPECT_EQ(seen.size(), size_t{kThreads * kEach});
}

TEST_F(LogFilesTest, SpoolTakeoverKeepsUnsentAndConcurrentLines) {
  auto files = Make();
  EXPECT_FALSE(files->TakeOverSpool().has_value());

  files->AppendNotice("a");
  // Taking over moves the spool away from its path, so a notice written while the batch is being
  // sent starts a new spool.
  auto batch = files->TakeOverSpool();
  ASSERT_TRUE(batch.has_value());
  EXPECT_EQ(batch->content, "a\r\n");
  EXPECT_FALSE(fs::exists(spool_));
  files->AppendNotice("b");
  batch->Finish(false);  // the send failed: "a" waits, ahead of "b"
  batch = files->TakeOverSpool();
  ASSERT_TRUE(batch.has_value());
  EXPECT_EQ(batch->content, "a\r\nb\r\n");
  // After a good send the batch file is deleted and nothing is left to take over.
  batch->Finish(true);
  EXPECT_FALSE(fs::exists(batch->path));
  EXPECT_FALSE(files->TakeOverSpool().has_value());

  // Appenders run while the sender takes over and sends again and again.
  constexpr int kThreads = 4, kEach = 60;
  // Counts the appenders still at work; the sender keeps draining until it reaches 0.
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        files->AppendNotice("aviso " + std::to_string(t) + "-" + std::to_string(i));
      --running;
    });
  std::string sent;
  int round = 0;
  auto drain = [&] {
    if (auto b = files->TakeOverSpool()) {
      // Only rounds that found something are counted. Text of a failed batch is not added to sent,
      // so its lines have to come back in a later batch to be counted at all.
      const bool ok = ++round % 3 != 0;  // every third send fails
      if (ok) sent += b->content;
      b->Finish(ok);
    }
  };
  while (running > 0) drain();
  for (auto& th : threads) th.join();
  // Nothing is appended any more. Since two rounds in a row never both fail, these drains send
  // whatever was left, even if the first of them fails.
  for (int i = 0; i < 3; ++i) drain();
  std::istringstream lines(sent);
  // A multiset, so a line sent twice shows up in the counts.
  std::multiset<std::string> got;
  // getline takes off the LF only, so the lines keep their CR, as the expected texts below do.
  for (std::string line; std::getline(lines, line);) got.insert(line);
  ASSERT_EQ(got.size(), size_t{kThreads * kEach});
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(got.count("aviso " + std::to_string(t) + "-" + std::to_string(i) + "\r"), 1u);
}

TEST_F(LogFilesTest, ClientNoticesAreWrittenOncePerText) {
  LogFiles::Install(Make());
  qv::core::EscribirAvisoUnaVez("Aviso de prueba: TLSv1.2 en lugar de SSLv3");
  qv::core::EscribirAvisoUnaVez("Aviso de prueba: TLSv1.2 en lugar de SSLv3");
  // Differs from the others in its last character only, which makes it a new text. The main log
  // thus holds two records from three calls.
  qv::core::EscribirAvisoUnaVez("Aviso de prueba: TLSv1.2 en lugar de SSLv2");
  const std::string mainText = ReadFile(main_);
  ASSERT_EQ(mainText.size(), 1000u);
  EXPECT_NE(mainText.find(", 1, Sistema, -, Aviso de prueba: TLSv1.2 en lugar de SSLv3"), std::string::npos);
  EXPECT_NE(mainText.find("en lugar de SSLv2"), std::string::npos);
  // The user log may exist, but it must be empty.
  EXPECT_FALSE(fs::exists(user_) && fs::file_size(user_) > 0);
}

TEST(LogPadLeft, Cases) {
  struct Case {
    std::string text, pad;
    int width;
    std::string expected;
  };
  // The pad is put in front whole until the width is reached, so a longer pad can overshoot: "x"
  // grows to "abx", still under 4, and then to "ababx". An empty pad leaves the text alone, and so
  // does a text that is wide enough.
  const std::vector<Case> cases = {
      {"7", "0", 2, "07"}, {"2022", "0", 2, "2022"}, {"x", "ab", 4, "ababx"},
      {"x", "", 4, "x"},   {"", "0", 2, "00"},       {"12", "0", 2, "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::core::RellenarIzquierda(c.text, c.pad, c.width), c.expected);
}

namespace {

// Grows a file to `size` bytes without writing them (a sparse file).
void GrowTo(const std::string& path, off_t size) {
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// A piece shorter than 500 bytes at the end is left out, so tests that care about torn records
// check the size as well.
std::vector<std::string> Records(const std::string& text) {
  std::vector<std::string> out;
  for (size_t off = 0; off + 500 <= text.size(); off += 500) out.push_back(text.substr(off, 500));
  return out;
}

}  // namespace

TEST_F(LogFilesTest, RotationAtTheLimitCopiesThenEmptiesInPlace) {
  auto files = Make();
  // No limit is given here, so the default of 20000000 bytes applies.
  files->EnableRotation(dir_, "QXPV");
  const std::string copy1 = LogFiles::RotationCopyName(dir_, "QXPV", std::time(nullptr), 1);
  // The first copy of a day carries the date alone; a number is added only from the second on.
  EXPECT_EQ(copy1.size(), dir_.size() + std::string("/QXPV_ddmmyyyy.log").size());

  // Exactly at the limit: no rotation.
  GrowTo(main_, 20000000 - 500);
  // The record brings the file to exactly 20000000 bytes, which is not yet over the limit.
  files->Write(2, false, "Sistema", "-", "en el limite");
  EXPECT_EQ(fs::file_size(main_), 20000000u);
  EXPECT_FALSE(fs::exists(copy1));

  // One byte more: the next record rotates.
  struct stat before {};
  ASSERT_EQ(::stat(main_.c_str(), &before), 0);
  // The size is judged before the record is written, so the copy has all 20000001 bytes and the
  // record that set off the rotation goes into the emptied log.
  GrowTo(main_, 20000001);
  files->Write(0, false, "Sistema", "-", "el que rota");
  ASSERT_TRUE(fs::exists(copy1));
  EXPECT_EQ(fs::file_size(copy1), 20000001u);
  EXPECT_NE(ReadFile(copy1).find("en el limite"), std::string::npos);
  struct stat after {};
  ASSERT_EQ(::stat(main_.c_str(), &after), 0);
  // Emptying in place matters to other programs that hold the log open: were the file replaced,
  // they would go on writing to the old one.
  EXPECT_EQ(before.st_ino, after.st_ino);  // the same file, emptied in place
  auto recs = Records(ReadFile(main_));
  // The notice of the rotation comes first, then the record that caused it.
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_NE(recs[0].find(", 2, Sistema, Se ha realizado una copia del fichero de log, "
                         "Se ha realizado una copia del fichero de log"),
            std::string::npos);
  EXPECT_NE(recs[1].find(", 0, Sistema, -, el que rota"), std::string::npos);

  // A second rotation the same day keeps the first copy and numbers the new one.
  GrowTo(main_, 20000001);
  files->Write(2, false, "Sistema", "-", "segunda");
  const std::string copy2 = LogFiles::RotationCopyName(dir_, "QXPV", std::time(nullptr), 2);
  EXPECT_EQ(copy2.substr(copy2.size() - 6), "_2.log");
  ASSERT_TRUE(fs::exists(copy2));
  // The first copy still has its size, so it was not overwritten.
  EXPECT_EQ(fs::file_size(copy1), 20000001u);
  EXPECT_EQ(Records(ReadFile(main_)).size(), 2u);
}

TEST_F(LogFilesTest, FailedCopyKeepsLogAndRetries) {
  auto files = Make();
  const std::string folder = dir_ + "/copias";  // missing: the copy cannot be made
  files->EnableRotation(folder, "QXPV", 1000);
  for (int i = 0; i < 3; ++i) files->Write(2, false, "Sistema", "-", "r" + std::to_string(i));
  EXPECT_EQ(fs::file_size(main_), 1500u);
  fs::create_directories(folder);
  files->Write(2, false, "Sistema", "-", "r3");
  // r3 finds 1500 bytes, over the limit of 1000, and the folder now in place. The copy takes r0 to
  // r2, and the live log is left with the rotation's notice and r3.
  EXPECT_EQ(fs::file_size(main_), 1000u);
  EXPECT_EQ(fs::file_size(LogFiles::RotationCopyName(folder, "QXPV", std::time(nullptr), 1)), 1500u);
}

TEST_F(LogFilesTest, UserLogOverLimitIsEmptied) {
  auto files = Make();
  files->EnableRotation(dir_, "QXPV", 1000);
  for (int i = 0; i < 3; ++i) files->Write(2, true, "Sistema", "-", "u" + std::to_string(i));
  // The third record found 1000 bytes, which is not over the limit, so it was still appended. The
  // fourth finds 1500, and the log is emptied before it is written.
  EXPECT_EQ(fs::file_size(user_), 1500u);
  files->Write(2, true, "Sistema", "-", "ultimo");
  auto recs = Records(ReadFile(user_));
  // One record only: the user log gets no notice of having been emptied.
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_NE(recs[0].find("ultimo"), std::string::npos);
  // The user log is never copied.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find("user_QXPV_"), std::string::npos);
}

// Another program (a child process with its own writer, as the admin panel
// has) appends while this one rotates: every record of both lands whole in
// the copies or in the live log, none is lost.
TEST_F(LogFilesTest, RotationWithAnotherProcessAppending) {
  constexpr int kChild = 400, kParent = 400;
  // Forked before the parent opens its logs, so the two processes share no handle and meet only in
  // the files.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child has a user log of its own, since opening one empties it, and never rotates. It
    // leaves by _exit, so the fixture's clean-up does not run in the child and remove the folder.
    LogFiles other(main_, dir_ + "/other_user.log", spool_);
    for (int i = 0; i < kChild; ++i) other.Write(2, false, "Panel", "-", "hijo " + std::to_string(i));
    ::_exit(0);
  }
  {
    auto files = Make();
    // 20000 bytes are 40 records. The parent's own 400 records come to ten times that, so more
    // than 5 rotations are certain to be reached however the child's writes fall.
    files->EnableRotation(dir_, "QXPV", 20000);
    for (int i = 0; i < kParent; ++i) files->Write(2, false, "Sistema", "-", "padre " + std::to_string(i));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  std::multiset<std::string> seen;
  int rotations = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    // Takes the live log and its copies, and passes over the user logs.
    if (name != "QXPV.log" && name.rfind("QXPV_", 0) != 0) continue;
    const std::string text = ReadFile(e.path().string());
    ASSERT_EQ(text.size() % 500, 0u) << name;
    for (const auto& r : Records(text)) {
      ASSERT_EQ(r.substr(498), "\r\n");
      // The notice has its own text in the origin field, so the search for ", -, " below would not
      // fit it.
      if (r.find("Se ha realizado una copia") != std::string::npos) {
        ++rotations;
        continue;
      }
      const size_t p = r.find(", -, ");
      ASSERT_NE(p, std::string::npos);
      // Skips the 5 characters of ", -, " and stops at the second space after it, which is where
      // the padding begins: "hijo 12".
      seen.insert(r.substr(p + 5, r.find(' ', r.find(' ', p + 5) + 1) - p - 5));
    }
  }
  EXPECT_GT(rotations, 5);
  EXPECT_EQ(seen.size(), size_t{kChild + kParent});
  for (int i = 0; i < kChild; ++i) EXPECT_EQ(seen.count("hijo " + std::to_string(i)), 1u);
  for (int i = 0; i < kParent; ++i) EXPECT_EQ(seen.count("padre " + std::to_string(i)), 1u);
}

// A disk that takes only part of a record (here a file size limit in a
// child process, whose writes then come back short): the part is cut away
// again, so both logs stay whole records and the next record, once there is
// room, lands at its offset.
TEST_F(LogFilesTest, ARecordThatCannotBeWrittenWholeIsUndone) {
  {
    // Leaves one record of 500 bytes in the main log, the starting point for the child's limits.
    LogFiles files(main_, user_, spool_);
    files.Write(2, true, "Sistema", "-", "antes");
  }
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // SIGXFSZ would by default end the child at the first write past the limit; ignored, it lets the
  // write come back short or fail. The child reports through its exit code, 2 when a limit could
  // not be set, because a failed check in it would not reach the parent's results.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Room for one more record and part of a second.
    const rlimit limit{500 + 500 + 200, 500 + 500 + 200};
    // The limit is 1200 bytes and the log holds 500. "cabe" ends at 1000, the next record gets
    // only 200 of its 500 bytes and is cut back to 1000, and "tampoco" meets the same end.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    LogFiles files(main_, dir_ + "/otro_user.log", spool_);
    files.Write(2, false, "Sistema", "-", "cabe");
    files.Write(2, false, "Sistema", "-", "no cabe entero");
    files.Write(2, false, "Sistema", "-", "tampoco");
    // The user log: one record of room, then part of one.
    const rlimit user{700, 700};
    if (::setrlimit(RLIMIT_FSIZE, &user) != 0) ::_exit(2);
    // The user log starts empty under a limit of 700: the first record fits, the second would get
    // 200 bytes. The main log, at 1000, is already past this limit and takes nothing more.
    LogFiles again(main_, user_ + ".hijo", spool_);
    again.Write(2, true, "Sistema", "-", "usuario cabe");
    again.Write(2, true, "Sistema", "-", "usuario no cabe");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // "antes" and "cabe", with no trace of the partial records.
  EXPECT_EQ(fs::file_size(main_), 1000u);
  EXPECT_EQ(fs::file_size(user_ + ".hijo"), 500u);

  // The limit was the child's alone, so here there is room again and the new record begins at byte
  // 1000.
  LogFiles files(main_, user_, spool_);
  files.Write(2, false, "Sistema", "-", "despues");
  const auto recs = Records(ReadFile(main_));
  ASSERT_EQ(ReadFile(main_).size(), 1500u);
  EXPECT_NE(recs[0].find(", -, antes"), std::string::npos);
  EXPECT_NE(recs[1].find(", -, cabe"), std::string::npos);
  EXPECT_NE(recs[2].find(", -, despues"), std::string::npos);
  EXPECT_NE(Records(ReadFile(user_ + ".hijo"))[0].find("usuario cabe"), std::string::npos);
}
