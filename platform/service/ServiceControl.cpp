/*
 * Checks service names and registrations, condenses a failed program's output into a short reason,
 * and picks the service manager for the machine. ValidateRegistration returns at the first broken
 * rule and applies IsValidServiceName to the account name too. ReadNotedFailure hands
 * DescribeStartFailure the part of the log that a failed run wrote. Nothing is kept between calls.
 */
#include "platform/service/ServiceControl.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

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
  if (!IsValidServiceName(r.name)) return {ServiceError::InvalidName, "Nombre de servicio no válido: " + r.name};
  // The order matters: each test makes the next index valid.
  if (r.command.empty() || r.command[0].empty() || r.command[0][0] != '/') {
    return {ServiceError::InvalidRegistration, "El programa del servicio debe indicarse con su ruta completa"};
  }
  if (!r.working_dir.empty() && r.working_dir[0] != '/') {
    return {ServiceError::InvalidRegistration, "La carpeta de trabajo debe indicarse con su ruta completa"};
  }
  if (!r.user.empty() && !IsValidServiceName(r.user)) {
    return {ServiceError::InvalidRegistration, "Nombre de cuenta no válido: " + r.user};
  }
  // The explicit length 3 keeps the leading NUL in the set; without it the string would end there
  // and match nothing.
  auto bad = [](const std::string& s) { return s.find_first_of(std::string("\0\n\r", 3)) != std::string::npos; };
  // The name and account need no such test, as their allowed characters already exclude these.
  bool any = bad(r.display_name) || bad(r.description) || bad(r.working_dir);
  for (const std::string& a : r.command) any = any || bad(a);
  if (any) return {ServiceError::InvalidRegistration, "El registro contiene un carácter NUL o un salto de línea"};
  return {};
}

}  // namespace service_detail

std::string DescribeStartFailure(const std::string& output, const std::string& how_it_ended, std::size_t max_bytes) {
  // The last non-empty lines, whole, within max_bytes.
  std::vector<std::string> lines;
  std::size_t start = 0;
  // With "a\nb" start goes 0, 2, 4 and the loop ends past size 3.
  while (start <= output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    const auto first = line.find_first_not_of(" \t\r");
    const auto last = line.find_last_not_of(" \t\r");
    if (first != std::string::npos) lines.push_back(line.substr(first, last - first + 1));
    start = end + 1;
  }
  std::string kept;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    // The 1 counts the joining newline. With max_bytes 10, lines of 6, 3 and 5 bytes keep the last
    // two (5+1+3=9). The newest line is taken whatever its length.
    if (!kept.empty() && kept.size() + 1 + it->size() > max_bytes) break;
    kept = kept.empty() ? *it : *it + "\n" + kept;
  }
  if (kept.size() > max_bytes) {
    // One line longer than all the room: its end, cut between characters.
    std::size_t cut = kept.size() - max_bytes;
    while (cut < kept.size() && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) ++cut;
    kept = "…" + kept.substr(cut);
  }
  if (how_it_ended.empty()) return kept;
  return kept.empty() ? how_it_ended : kept + " (" + how_it_ended + ")";
}

bool SystemdIsRunning() { return ::access("/run/systemd/system", F_OK) == 0; }

std::unique_ptr<ServiceManager> CreateServiceManager() {
  const char* root = std::getenv("QV_SERVICE_ROOT");
  // An empty variable counts as unset.
  if ((root && *root) || !SystemdIsRunning()) return std::make_unique<ServiceRunner>();
  return std::make_unique<SystemdServiceManager>();
}

}  // namespace qv
