// The state and the version of our service program, asked of the service
// manager by the service's name. Neither raises nor logs: 0 and the empty
// text stand for "unknown".
#pragma once

#include <string>

#include "platform/service/ServiceControl.h"

namespace qv::core {

inline constexpr const char* kServiceName = "Quiventa";

// The service's state as the manager reports it (1 stopped ... 7 paused),
// 0 when it cannot be read. Without a manager, the machine's own is used.
int EstadoServicio(qv::ServiceManager* manager = nullptr, const std::string& name = kServiceName);

// "major.minor.release.build" of the fixed file version of the program the
// service's registration runs; empty when it cannot be found.
std::string VersionServicio(qv::ServiceManager* manager = nullptr,
                            const std::string& name = kServiceName);

}  // namespace qv::core
