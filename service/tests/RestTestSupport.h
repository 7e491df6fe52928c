// What the REST server's tests share: a fixture whose log files lie in a
// folder of its own, the settings the panel writes by default for a
// service on a given port, a load on every core, and the heap the process
// holds.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_TEST_SANITIZED 1
#endif

#include <gtest/gtest.h>

#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/LogFiles.h"
#include "service/tests/ServiceTestSupport.h"

#if defined(QV_TEST_SANITIZED)
// The sanitizers' allocator tells what it holds (GCC ships no header of it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace qv::service::testing {

// Milliseconds since `t` on the steady clock.
inline long long MsDesde(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

// The bytes of heap the process holds now (what its allocations asked for,
// under a sanitizer's allocator too).
inline size_t BytesDeMemoriaEnUso() {
#if defined(QV_TEST_SANITIZED)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

class RestLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_rest_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    logs_ = std::make_shared<qv::core::LogFiles>(dir_ + "/QXPV.log", dir_ + "/user_QXPV.log", dir_ + "/spool");
    qv::core::LogFiles::Install(logs_);
  }
  void TearDown() override {
    qv::core::LogFiles::Install(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string MainLog() { return ReadFile(dir_ + "/QXPV.log"); }
  // The main log's records, each without its padding and line end.
  std::vector<std::string> MainLogRecords() {
    const std::string log = MainLog();
    std::vector<std::string> records;
    for (size_t p = 0; p + qv::core::kLogRecordSize <= log.size(); p += qv::core::kLogRecordSize) {
      std::string r = log.substr(p, qv::core::kLogRecordSize - 2);
      r.erase(r.find_last_not_of(' ') + 1);
      records.push_back(std::move(r));
    }
    return records;
  }
  // How many records of the main log hold `text`.
  int MainLogRecordsWith(const std::string& text) {
    int n = 0;
    for (const std::string& r : MainLogRecords()) n += r.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // The refusals answered `status` that the records of their second left
  // out and counted ("<n> peticiones más rechazadas en el mismo segundo por
  // la misma causa (HTTP <status>)", of pushes "<n> pedidos más ..."), and
  // in how many records.
  long long RefusalsCounted(const std::string& status, bool pushes = false, int* records = nullptr) {
    long long n = 0;
    if (records) *records = 0;
    const std::string cause = " en el mismo segundo por la misma causa (HTTP " + status + ")";
    for (const std::string& r : MainLogRecords()) {
      if (r.find(cause) == std::string::npos || r.find(pushes ? " pedido" : " petici") == std::string::npos) continue;
      const size_t p = r.find(", -, ");
      if (p == std::string::npos) continue;
      n += std::stoll(r.substr(p + 5));
      if (records) ++*records;
    }
    return n;
  }

  std::string dir_;
  std::shared_ptr<qv::core::LogFiles> logs_;
};

// The server on `puerto`, with the settings the panel writes by default:
// the orders timer off, no sweep after a push.
inline std::vector<std::tuple<std::string, std::string, std::string>> AjustesDelPanelEnPuerto(int puerto) {
  return {{"DataSnap Server", "HttpPort", std::to_string(puerto)},
          {"PrestaShop", "Tipo intervalo pedidos", "1"},
          {"PrestaShop", "Importar Pedidos Pendientes", "0"}};
}

// A load on every core beside the test while it lives (Debian's
// stress-ng); none when the program is missing.
class Carga {
 public:
  explicit Carga(int segundos) {
    if (std::system("command -v stress-ng >/dev/null 2>&1") != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      const std::string t = std::to_string(segundos) + "s";
      ::execlp("stress-ng", "stress-ng", "--cpu", "0", "--timeout", t.c_str(), "--quiet", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Carga() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Carga(const Carga&) = delete;
  Carga& operator=(const Carga&) = delete;
  bool Activa() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace qv::service::testing
