// Building version resources: the VS_VERSIONINFO block of a set of fields
// (fixed record, string tables, translation list), in the layout that the
// reader of VersionResource.h and the operating system query. Our own
// programs carry such a block compiled in and register it as the version
// resource of the running module, since their executables are not portable
// executables.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/peversion/VersionResource.h"

namespace qv::peversion {

struct VersionStringTable {
  std::string key;  // the translation as eight hex digits, e.g. "0C0A04E4"
  std::vector<std::pair<std::string, std::string>> entries;  // UTF-8 name, value
};

struct VersionBlockFields {
  std::array<uint16_t, 4> fileVersion{0, 0, 0, 0};  // major, minor, release, build
  std::array<uint16_t, 4> productVersion{0, 0, 0, 0};
  uint32_t fileFlagsMask = 0x3F;
  uint32_t fileFlags = 0;
  uint32_t fileOS = 0x00040004;  // VOS_NT_WINDOWS32
  uint32_t fileType = 1;         // VFT_APP
  uint32_t fileSubtype = 0;
  uint64_t fileDate = 0;  // a file time; its most significant half comes first in the record
  std::vector<Translation> translations;
  std::vector<VersionStringTable> stringTables;
};

// The VS_VERSIONINFO block of the fields.
std::vector<uint8_t> BuildVersionBlock(const VersionBlockFields& fields);

// The version block of the running module (a copy of what was registered;
// empty when nothing was). Registering replaces the previous block.
void RegisterModuleVersionBlock(std::vector<uint8_t> block);
std::vector<uint8_t> ModuleVersionBlock();

}  // namespace qv::peversion
