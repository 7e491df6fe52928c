// The system's folders below the application-data folders: one object per
// process, made on first use. The sub-path is "/Orvalde sistemas/<ERP
// name>"; every data path is the common application-data folder + the
// sub-path + the file or folder name.
#pragma once

#include <mutex>
#include <string>

namespace qv::core {

class TVistaPaths {
 public:
  static TVistaPaths& GetInstance();

  // Stores the sub-path and creates it (with its missing parents) below
  // both application-data folders.
  void SetSubPath(const std::string& subPath);
  std::string GetSubPath() const;
  // The folders without the sub-path ("" when they cannot be found).
  std::string GetAppDataPath() const;
  std::string GetCommonAppDataPath() const;

 private:
  TVistaPaths();
  mutable std::mutex mutex_;
  std::string subPath_;
  std::string appData_;
  std::string commonAppData_;
};

}  // namespace qv::core
