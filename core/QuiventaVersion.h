// The version values our two programs carry: the fixed version, the string
// table (names, product code, "DBVersion" with the link tables' schema this
// build expects, "DBVersionERP" with the lowest ERP schema it works with)
// and the translation of each program. Each program registers its block at
// start, so that a TAppVersionInfo without a file name reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/peversion/VersionBlock.h"

namespace qv::core {

enum class QuiventaProgram { Admin, Service };

inline constexpr const char* kQuiventaVersion = "1.6.1.0";
inline constexpr const char* kQuiventaDBVersion = "1.6.6.0";
inline constexpr const char* kQuiventaDBVersionERP = "7.5.0.0";
inline constexpr const char* kQuiventaProductCode = "QXPV";

qv::peversion::VersionBlockFields QuiventaVersionFields(QuiventaProgram program);
// Builds the program's block and registers it as the running module's.
void RegisterQuiventaVersion(QuiventaProgram program);

}  // namespace qv::core
