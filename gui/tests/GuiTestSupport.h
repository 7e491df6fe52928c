// Shared pieces of the panel's tests: a private folder, the environment of
// a data module (common application-data folder with the ERP stand-in's
// files and Quiventa.ini) and the reading of the user log.
#pragma once

#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/LogFiles.h"
#include "platform/runtime/IniFile.h"
#include "standins/erp/ErpStandin.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::guitest {

inline std::string TempDir(const char* tag) {
  std::string tmpl = std::string("/tmp/qv_gui_") + tag + "_XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) std::abort();
  return buf.data();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The messages of a 500-byte record file, in order.
inline std::vector<std::string> LogMessages(const std::string& path) {
  const std::string all = ReadFile(path);
  std::vector<std::string> out;
  for (size_t i = 0; i + 500 <= all.size(); i += 500) {
    std::string rec = all.substr(i, 498);
    int commas = 0;
    size_t p = 0;
    for (; p < rec.size() && commas < 4; ++p)
      if (rec[p] == ',') ++commas;
    std::string msg = rec.substr(p);
    while (!msg.empty() && (msg.back() == ' ')) msg.pop_back();
    if (!msg.empty() && msg.front() == ' ') msg.erase(0, 1);
    out.push_back(msg);
  }
  return out;
}

// A data module's world: QV_COMMON_APPDATA and QV_USER_APPDATA point into
// `root`, the ERP stand-in (embedded engine) lies in root/erp and its
// TRVS.ini in the data folder. Build once per process.
struct DataModuleWorld {
  std::string root, dataDir, programFolder;
  qv::erp_standin::CreatedErp erp;

  static DataModuleWorld& Get() {
    static DataModuleWorld* w = [] {
      auto* world = new DataModuleWorld;
      qv::testing::UseEmbeddedEngine();
      world->root = TempDir("world");
      ::setenv("QV_COMMON_APPDATA", (world->root + "/common").c_str(), 1);
      ::setenv("QV_USER_APPDATA", (world->root + "/user").c_str(), 1);
      qv::erp_standin::CreateOptions o;
      o.dir = world->root + "/erp";
      o.demo = true;
      o.credentials.user = qv::testing::TestUser();
      world->erp = qv::erp_standin::CreateErp(o);
      world->programFolder = world->root + "/erp/";
      world->dataDir = world->root + "/common/Orvalde sistemas/Ordalis ERP";
      return world;
    }();
    return *w;
  }
  // A fresh data folder with TRVS.ini and the given settings.
  void Reset(const std::vector<std::tuple<std::string, std::string, std::string>>& values) const {
    namespace fs = std::filesystem;
    fs::remove_all(root + "/common");
    fs::create_directories(dataDir);
    fs::copy_file(erp.iniFile, dataDir + "/TRVS.ini");
    qv::IniFile ini(dataDir + "/Quiventa.ini");
    ini.WriteBool("Base de datos", "Embebido", true);
    for (const auto& [s, k, v] : values) ini.WriteString(s, k, v);
  }
};

}  // namespace qv::guitest
