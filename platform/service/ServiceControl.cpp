#include "platform/service/ServiceControl.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/service/ServiceProcess.h"

namespace qv {

bool IsValidServiceName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

namespace service_detail {

ServiceResult ValidateRegistration(const ServiceRegistration& r) {
  if (!IsValidServiceName(r.name)) return {ServiceError::InvalidName, "Invalid service name: " + r.name};
  if (r.command.empty() || r.command[0].empty() || r.command[0][0] != '/') {
    return {ServiceError::InvalidRegistration, "The service's program must be given with its full path"};
  }
  if (!r.working_dir.empty() && r.working_dir[0] != '/') {
    return {ServiceError::InvalidRegistration, "The working folder must be given with its full path"};
  }
  if (!r.user.empty() && !IsValidServiceName(r.user)) {
    return {ServiceError::InvalidRegistration, "Invalid account name: " + r.user};
  }
  auto bad = [](const std::string& s) { return s.find_first_of(std::string("\0\n\r", 3)) != std::string::npos; };
  bool any = bad(r.display_name) || bad(r.description) || bad(r.working_dir);
  for (const std::string& a : r.command) any = any || bad(a);
  if (any) return {ServiceError::InvalidRegistration, "The registration holds a NUL character or a line break"};
  return {};
}

}  // namespace service_detail

bool SystemdIsRunning() { return ::access("/run/systemd/system", F_OK) == 0; }

std::unique_ptr<ServiceManager> CreateServiceManager() {
  const char* root = std::getenv("QV_SERVICE_ROOT");
  if ((root && *root) || !SystemdIsRunning()) return std::make_unique<ServiceRunner>();
  return std::make_unique<SystemdServiceManager>();
}

}  // namespace qv
