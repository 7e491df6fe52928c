// What the REST server's tests share: a fixture whose log files lie in a
// folder of its own, and the settings the panel writes by default for a
// service on a given port.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/LogFiles.h"
#include "service/tests/ServiceTestSupport.h"

namespace qv::service::testing {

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

}  // namespace qv::service::testing
