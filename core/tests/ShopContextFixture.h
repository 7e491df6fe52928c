// A fixture for tests of the shop operations of the core: the shop stand-in
// on a loopback port (its data set and key given), a settings file of the
// test's own pointing at it, the three clients of a shop context, and the
// records the operations write, kept in order.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ShopWebservice.h"
#include "platform/runtime/IniFile.h"
#include "standins/shop/ShopServer.h"

namespace qv::core::testing {

struct ShopRecord {
  uint8_t level;
  bool user;
  std::string category, origin, message;
};

class ShopContextFixture : public ::testing::Test {
 protected:
  ShopContextFixture(std::string key, std::string dataSet, int threads = 2)
      : key_(std::move(key)), dataSet_(std::move(dataSet)), threads_(threads) {}

  void SetUp() override {
    qv::shop::ShopOptions options;
    options.key = key_;
    options.dataSet = dataSet_;
    options.threads = threads_;
    server_ = std::make_unique<qv::shop::ShopServer>(options);
    server_->Start(0);
    dir_ = std::filesystem::temp_directory_path() /
           ("qv-shopctx-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ini_ = std::make_shared<qv::IniFile>((dir_ / "Quiventa.ini").string());
    settings_.Replace(ini_);
    Set("URL PrestaShop", server_->BaseUrl());
    Set("Webservice API Key", key_);
  }
  void TearDown() override {
    // Fresh clients close their kept-alive connections, so the server stops at once.
    get_ = CrearClientePreautenticado();
    del_ = CrearClientePreautenticado();
    net_ = CrearClienteRetado(settings_);
    server_->Stop();
    std::filesystem::remove_all(dir_);
  }

  void Set(const std::string& key, const std::string& value) { ini_->WriteString("PrestaShop", key, value); }
  ShopContext Ctx() {
    return ShopContext{settings_, "QuiventaTest/1.0", get_, del_, net_,
                       [this](uint8_t l, bool u, const std::string& c, const std::string& o, const std::string& m) {
                         records_.push_back({l, u, c, o, m});
                       }};
  }

  std::string key_, dataSet_;
  int threads_;
  std::unique_ptr<qv::shop::ShopServer> server_;
  std::filesystem::path dir_;
  std::shared_ptr<qv::IniFile> ini_;
  SettingsHolder settings_;
  qv::http::HttpClient get_ = CrearClientePreautenticado();
  qv::http::HttpClient del_ = CrearClientePreautenticado();
  qv::http::HttpClient net_ = CrearClienteRetado(settings_);
  std::vector<ShopRecord> records_;
};

}  // namespace qv::core::testing
