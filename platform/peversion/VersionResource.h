// Windows version resources read from program files, in the form the
// operating system offers them: the raw VS_VERSIONINFO block of a portable
// executable (PE32 or PE32+) and queries on it with the sub-block paths of
// VerQueryValue ("\", "\VarFileInfo\Translation",
// "\StringFileInfo\0C0A04E4\ProductName").
//
// Everything read from a file is bounds-checked: a truncated or malformed file
// yields "no version info", never a read outside the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::peversion {

// The operating system's fixed version record (VS_FIXEDFILEINFO), 13 fields.
struct FixedFileInfo {
  uint32_t signature = 0;  // 0xFEEF04BD in a well-formed record
  uint32_t strucVersion = 0;
  uint32_t fileVersionMS = 0;
  uint32_t fileVersionLS = 0;
  uint32_t productVersionMS = 0;
  uint32_t productVersionLS = 0;
  uint32_t fileFlagsMask = 0;
  uint32_t fileFlags = 0;
  uint32_t fileOS = 0;
  uint32_t fileType = 0;
  uint32_t fileSubtype = 0;
  uint32_t fileDateMS = 0;
  uint32_t fileDateLS = 0;
};
inline constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
inline constexpr size_t kFixedFileInfoSize = 13 * 4;

// One language / code page pair of "\VarFileInfo\Translation".
struct Translation {
  uint16_t language = 0;
  uint16_t codePage = 0;
  bool operator==(const Translation&) const = default;
};

// "%.4X%.4X" of the pair: language then code page, eight upper-case hex digits.
std::string TranslationKey(const Translation& t);

enum class ReadStatus {
  Ok,
  FileMissing,           // no such file
  Unreadable,            // the file exists but cannot be read
  NotPortableExecutable, // no MZ/PE headers, or headers that do not hold together
  NoVersionResource,     // a PE image without an RT_VERSION resource
  Malformed,             // a resource directory or version block that is damaged
};

struct ImageVersionResource {
  ReadStatus status = ReadStatus::NotPortableExecutable;
  bool is64Bit = false;       // PE32+ optional header
  bool isLibrary = false;     // the image characteristics mark a DLL
  bool isExecutable = false;  // the image characteristics mark an executable image
  std::vector<uint8_t> block; // the VS_VERSIONINFO block when status is Ok
};

// Finds the RT_VERSION resource of a PE image in memory (first name, first
// language) and returns its bytes after checking that they form a version
// block whose root key is "VS_VERSION_INFO".
ImageVersionResource ExtractVersionResource(std::span<const uint8_t> image);

// The same for a file on disk.
ImageVersionResource ReadVersionResource(const std::string& path);

// A query on a version block, like VerQueryValue. `subBlock` is a path of
// keys separated by backslashes, matched without regard to case; "\" alone is
// the root value. On success `value` holds the value bytes (for a text value
// the UTF-16 characters without the terminating zero) and `valueLength` the
// length as the block declares it: bytes for binary values, characters for
// text values. Returns false when the path does not exist or the block is
// damaged along the way.
bool QueryValue(std::span<const uint8_t> block, const std::string& subBlock,
                std::span<const uint8_t>* value, uint32_t* valueLength);

// Typed queries on top of QueryValue.
std::optional<FixedFileInfo> QueryFixedFileInfo(std::span<const uint8_t> block);
std::vector<Translation> QueryTranslations(std::span<const uint8_t> block);
// A text value (for instance "\StringFileInfo\0C0A04E4\ProductName") as UTF-8.
std::optional<std::string> QueryString(std::span<const uint8_t> block, const std::string& subBlock);

// UTF-16 little-endian bytes to UTF-8; stops at the first zero character, an
// odd trailing byte is ignored and an unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::span<const uint8_t> bytes);
// UTF-8 to UTF-16 code units (invalid sequences become U+FFFD).
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace qv::peversion
