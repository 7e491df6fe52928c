/*
 * Looks up the two application-data folders once, in the constructor, and creates the sub-path
 * below them on request; one mutex guards the strings, and the getters return copies.
 */
#include "core/VistaPaths.h"

#include <filesystem>

#include "platform/folders/Folders.h"

namespace qv::core {

TVistaPaths::TVistaPaths()
    : appData_(qv::UserAppDataFolder(true)), commonAppData_(qv::CommonAppDataFolder(true)) {}

TVistaPaths& TVistaPaths::GetInstance() {
  static TVistaPaths instance;
  return instance;
}

void TVistaPaths::SetSubPath(const std::string& subPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  subPath_ = subPath;
  for (const std::string* base : {&appData_, &commonAppData_}) {
    // Without a base the sub-path alone would be created, at the file-system root if it starts
    // with "/".
    if (base->empty()) continue;
    // Passing an error code keeps a failed creation from raising; the sub-path stays stored.
    std::error_code ec;
    std::filesystem::create_directories(*base + subPath_, ec);
  }
}

std::string TVistaPaths::GetSubPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return subPath_;
}

std::string TVistaPaths::GetAppDataPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return appData_;
}

std::string TVistaPaths::GetCommonAppDataPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commonAppData_;
}

}  // namespace qv::core
