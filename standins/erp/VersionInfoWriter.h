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

#include "platform/peversion/VersionResource.h"

namespace qv::erp_standin {

struct StringTable {
  std::string key;  // the translation as eight hex digits, e.g. "0C0A04E4"
  std::vector<std::pair<std::string, std::string>> entries;  // UTF-8 name, value
};

struct VersionInfoFields {
  std::array<uint16_t, 4> fileVersion{0, 0, 0, 0};     // major, minor, release, build
  std::array<uint16_t, 4> productVersion{0, 0, 0, 0};
  uint32_t fileFlagsMask = 0x3F;
  uint32_t fileFlags = 0;
  uint32_t fileOS = 0x00040004;  // VOS_NT_WINDOWS32
  uint32_t fileType = 1;         // VFT_APP
  uint32_t fileSubtype = 0;
  uint64_t fileDate = 0;         // a file time, most significant half first in the record
  std::vector<qv::peversion::Translation> translations;
  std::vector<StringTable> stringTables;
};

// The VS_VERSIONINFO block of the fields.
std::vector<uint8_t> BuildVersionInfoBlock(const VersionInfoFields& fields);

enum class PeFormat { Pe32, Pe32Plus };

// A program image (an executable, not a library) whose only section is .rsrc
// holding `versionBlock` as its RT_VERSION resource, name 1, in `language`.
std::vector<uint8_t> BuildProgramImage(const std::vector<uint8_t>& versionBlock, uint16_t language,
                                       PeFormat format = PeFormat::Pe32);

}  // namespace qv::erp_standin
