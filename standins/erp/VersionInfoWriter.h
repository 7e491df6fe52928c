// Builds Windows version resources and a minimal program file that carries
// one, so that the stand-in ERP program has the version information a real
// one has: a VS_VERSIONINFO block (fixed record, string tables, translation
// list) and a PE image made of headers and a single .rsrc section.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/peversion/VersionBlock.h"
#include "platform/peversion/VersionResource.h"

namespace qv::erp_standin {

using StringTable = qv::peversion::VersionStringTable;
using VersionInfoFields = qv::peversion::VersionBlockFields;

// The VS_VERSIONINFO block of the fields.
inline std::vector<uint8_t> BuildVersionInfoBlock(const VersionInfoFields& fields) {
  return qv::peversion::BuildVersionBlock(fields);
}

enum class PeFormat { Pe32, Pe32Plus };

// A program image (an executable, not a library) whose only section is .rsrc
// holding `versionBlock` as its RT_VERSION resource, name 1, in `language`.
std::vector<uint8_t> BuildProgramImage(const std::vector<uint8_t>& versionBlock, uint16_t language,
                                       PeFormat format = PeFormat::Pe32);

}  // namespace qv::erp_standin
