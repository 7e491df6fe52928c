/*
 * Asks the service manager for the service's state and, through the registered command, for the
 * file version of its program. Both functions take the caller's manager or make one for the call,
 * and turn a failure into 0 or an empty text.
 */
#include "core/ServiceStatus.h"

#include <memory>

#include "core/AppVersionInfo.h"

namespace qv::core {

namespace {

// A manager made here belongs to `owned`, so the returned pointer is good only while the caller
// keeps that variable; a given one stays the caller's.
qv::ServiceManager* Manager(qv::ServiceManager* given, std::unique_ptr<qv::ServiceManager>& owned) {
  if (given) return given;
  owned = qv::CreateServiceManager();
  return owned.get();
}

}  // namespace

int EstadoServicio(qv::ServiceManager* manager, const std::string& name) {
  try {
    std::unique_ptr<qv::ServiceManager> owned;
    qv::ServiceManager* m = Manager(manager, owned);
    return m ? static_cast<int>(m->QueryState(name)) : 0;
  } catch (...) {
    return 0;
  }
}

std::string VersionServicio(qv::ServiceManager* manager, const std::string& name) {
  std::string result;
  try {
    std::unique_ptr<qv::ServiceManager> owned;
    qv::ServiceManager* m = Manager(manager, owned);
    if (!m) return result;
    const auto registration = m->QueryRegistration(name);
    if (!registration || registration->command.empty()) return result;
    // The program is the registration's first word; quotes around a path
    // with blanks are not part of it.
    std::string path;
    for (char c : registration->command.front())
      if (c != '"') path += c;
    TAppVersionInfo info;
    info.SetFileName(path);
    info.SetEnabled(true);
    // Without the signature check, a block with unusable fixed data could be reported as a version
    // number.
    if (info.HasVersionInfo() && info.FixedInfo().signature == qv::peversion::kFixedFileInfoSignature)
      result = std::to_string(info.FileVersionMajor()) + "." + std::to_string(info.FileVersionMinor()) +
               "." + std::to_string(info.FileVersionRelease()) + "." +
               std::to_string(info.FileVersionBuild());
  } catch (...) {
  }
  return result;
}

}  // namespace qv::core
