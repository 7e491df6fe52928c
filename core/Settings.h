// The settings object on Quiventa.ini, shared by the main thread and the
// background tasks: readers take a snapshot (a shared pointer) and keep it
// for the whole of their work; RecargarIni swaps in a new object whole, so a
// reader never sees it replaced under its feet.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/IniFile.h"

namespace qv::core {

class SettingsHolder {
 public:
  explicit SettingsHolder(std::shared_ptr<qv::IniFile> ini = nullptr) : ini_(std::move(ini)) {}
  std::shared_ptr<qv::IniFile> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ini_;
  }
  void Replace(std::shared_ptr<qv::IniFile> ini) {
    std::lock_guard<std::mutex> lock(mutex_);
    ini_ = std::move(ini);
  }
  // Opens a new settings object on path and makes it current.
  void Load(const std::string& path) { Replace(std::make_shared<qv::IniFile>(path)); }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<qv::IniFile> ini_;
};

}  // namespace qv::core
