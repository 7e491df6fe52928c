// Version values of our own programs, which are ELF executables: the
// program carries the text form of its version fields in the section
// ".qv_version" (see qv_version_resource in CMakeLists.txt), and the reader
// turns it into the same VS_VERSIONINFO block a Windows program carries.
//
// Text form, one field a line ("name=value"):
//   FileVersion=1.6.1.0        ProductVersion=1.6.1.0
//   FileFlags=0                FileType=1
//   Translation=0C0A04E4       (language then code page, hex; may repeat)
//   String=ProductName=QXPV    (an entry of the first translation's table)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/peversion/VersionBlock.h"

namespace qv::peversion {

inline constexpr const char* kElfVersionSection = ".qv_version";

std::string VersionText(const VersionBlockFields& fields);
// Unknown lines are skipped; a malformed number reads as 0.
VersionBlockFields ParseVersionText(std::string_view text);

// The block built from the ".qv_version" section of an ELF file; nothing
// when the file is no ELF file or has no such section. Bounds-checked.
std::optional<std::vector<uint8_t>> ReadElfVersionBlock(const std::string& path);

}  // namespace qv::peversion
