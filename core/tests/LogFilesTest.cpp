#include "core/LogFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
  void TearDown() override {
    LogFiles::Install(nullptr);
    fs::remove_all(dir_);
  }
  std::shared_ptr<LogFiles> Make() { return std::make_shared<LogFiles>(main_, user_, spool_); }

  std::string dir_, main_, user_, spool_;
};

const std::string kTs = "05/03/2024 07:08:09";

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
  std::string cut = head + long600;
  cut.resize(498);
  // A two-byte character straddling the cut is left out whole.
  std::string straddle = head + std::string(498 - head.size() - 1, 'y') + "\xC3\xB1" + "zz";
  std::string straddleExpected = head + std::string(498 - head.size() - 1, 'y') + " ";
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
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 23;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  tm.tm_isdst = -1;
  EXPECT_EQ(LogFiles::FormatTimestamp(std::mktime(&tm)), "31/12/2024 23:05:07");
}

TEST_F(LogFilesTest, WritersReachInstalledFilesAndNeverThrow) {
  // Nothing installed: nothing happens.
  qv::core::EscribirLog(0, true, "Sistema", "-", "nada");
  qv::core::AgregarAvisoCorreo("nada");

  LogFiles::Install(Make());
  qv::core::EscribirLog(2, false, "Sistema", "-", "solo principal");
  qv::core::EscribirLogSinComas(0, "Sistema", "-", "uno, dos,tres");
  qv::core::AgregarAvisoCorreo("  aviso uno  ");
  qv::core::AgregarAvisoCorreo("aviso dos");

  const std::string mainText = ReadFile(main_);
  const std::string userText = ReadFile(user_);
  ASSERT_EQ(mainText.size(), 1000u);
  ASSERT_EQ(userText.size(), 500u);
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
  EXPECT_EQ(ReadFile(main_).size(), 1500u);
  const std::string user = ReadFile(user_);
  ASSERT_EQ(user.size(), 1000u);  // both handles append, neither overwrites
  EXPECT_NE(user.find("segundo"), std::string::npos);
  EXPECT_NE(user.find("tercero"), std::string::npos);
}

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
  constexpr int kThreads = 6, kEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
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
    seen.insert(rec.substr(p, rec.find(' ', rec.find(" n ") + 3) - p));
  }
  EXPECT_EQ(seen.size(), size_t{kThreads * kEach});
}

TEST_F(LogFilesTest, SpoolTakeoverKeepsUnsentAndConcurrentLines) {
  auto files = Make();
  EXPECT_FALSE(files->TakeOverSpool().has_value());

  files->AppendNotice("a");
  auto batch = files->TakeOverSpool();
  ASSERT_TRUE(batch.has_value());
  EXPECT_EQ(batch->content, "a\r\n");
  EXPECT_FALSE(fs::exists(spool_));
  files->AppendNotice("b");
  files->FinishSpool(false);  // the send failed: "a" waits, ahead of "b"
  batch = files->TakeOverSpool();
  ASSERT_TRUE(batch.has_value());
  EXPECT_EQ(batch->content, "a\r\nb\r\n");
  files->FinishSpool(true);
  EXPECT_FALSE(fs::exists(batch->path));
  EXPECT_FALSE(files->TakeOverSpool().has_value());

  // Appenders run while the sender takes over and sends again and again.
  constexpr int kThreads = 4, kEach = 60;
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
      const bool ok = ++round % 3 != 0;  // every third send fails
      if (ok) sent += b->content;
      files->FinishSpool(ok);
    }
  };
  while (running > 0) drain();
  for (auto& th : threads) th.join();
  for (int i = 0; i < 3; ++i) drain();
  std::istringstream lines(sent);
  std::multiset<std::string> got;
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
  qv::core::EscribirAvisoUnaVez("Aviso de prueba: TLSv1.2 en lugar de SSLv2");
  const std::string mainText = ReadFile(main_);
  ASSERT_EQ(mainText.size(), 1000u);
  EXPECT_NE(mainText.find(", 1, Sistema, -, Aviso de prueba: TLSv1.2 en lugar de SSLv3"), std::string::npos);
  EXPECT_NE(mainText.find("en lugar de SSLv2"), std::string::npos);
  EXPECT_FALSE(fs::exists(user_) && fs::file_size(user_) > 0);
}
