/*
 * Loads the version block of a program into memory and answers queries on it. SetEnabled and
 * SetFileName start the read, which takes the raw block from a registered module block, an
 * executable's resource or an ELF section, and then derives the fixed record and the translation
 * keys from it. The string getters build a path from the current translation key and look it up in
 * the held block. They give empty text until a read has succeeded, and the object must be enabled
 * first.
 */
#include "core/AppVersionInfo.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <utility>

#include "platform/peversion/ElfVersion.h"
#include "platform/peversion/VersionBlock.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/StrUtils.h"

namespace qv::core {

namespace pe = qv::peversion;

TAppVersionInfo::TAppVersionInfo(void* /*owner*/) {}

// A virtual call in a destructor reaches this class's own version, so an override in a derived
// class does not run here.
TAppVersionInfo::~TAppVersionInfo() { FreeVersionInfoMemory(); }

// Setting the value it already has neither reads again nor reports a change. An exception from the
// read reaches the caller with the new value already stored and before DoChanged runs.
void TAppVersionInfo::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (enabled_)
    ReadVersionInfoFromFile();
  else
    ClearVersionInfoData();
  DoChanged();
}

// Unlike SetEnabled, this does not compare with the old value, so assigning the same name again
// rereads the file. While disabled the name is only stored, and the read waits for
// SetEnabled(true).
void TAppVersionInfo::SetFileName(const std::string& value) {
  fileName_ = qv::Trim(value);
  if (enabled_) ReadVersionInfoFromFile();
  DoChanged();
}

// Leaves block_ in place; FreeVersionInfoMemory is what releases it. The string queries therefore
// depend on hasVersionInfo_ and not on whether a block is held.
void TAppVersionInfo::ClearVersionInfoData() {
  hasVersionInfo_ = false;
  languageCharsetIndex_ = -1;
  translations_.clear();
  fixed_ = pe::FixedFileInfo{};
}

void TAppVersionInfo::FreeVersionInfoMemory() {
  block_.clear();
  block_.shrink_to_fit();
}

// Clears the derived data first and sets hasVersionInfo_ last, so each early return or exception
// leaves the object reporting no version data. A source without version data ends quietly, while
// an unreadable or damaged one throws EOSError.
void TAppVersionInfo::ReadVersionInfoFromFile() {
  hasVersionInfo_ = false;
  ClearVersionInfoData();

  std::vector<uint8_t> block;
  if (fileName_.empty()) {
    block = pe::ModuleVersionBlock();
    if (block.empty()) {
      auto own = pe::ReadElfVersionBlock(GetCurrentModuleFileName());
      if (!own) return;
      block = std::move(*own);
    }
  } else {
    pe::ImageVersionResource image = pe::ReadVersionResource(fileName_);
    switch (image.status) {
      case pe::ReadStatus::Ok:
        break;
      case pe::ReadStatus::NotPortableExecutable: {
        // Our own programs carry their values in an ELF section.
        auto own = pe::ReadElfVersionBlock(fileName_);
        if (!own) return;
        image.block = std::move(*own);
        // A file in another format did not get this mark from the executable reader. Without it
        // the program test after the switch would discard the block just found.
        image.isExecutable = true;
        break;
      }
      case pe::ReadStatus::FileMissing:
      case pe::ReadStatus::NoVersionResource:
        return;
      case pe::ReadStatus::Unreadable:
        throw EOSError("The version information of " + fileName_ + " cannot be read");
      case pe::ReadStatus::Malformed:
        throw EOSError("The version information of " + fileName_ + " is damaged");
    }
    // Only programs are read, libraries give no data.
    if (image.isLibrary || !image.isExecutable) return;
    block = std::move(image.block);
  }

  // The block is collected in a local variable and the held one is released only now, when its
  // replacement is complete.
  FreeVersionInfoMemory();
  block_ = std::move(block);
  std::optional<pe::FixedFileInfo> fixed = pe::QueryFixedFileInfo(block_);
  if (!fixed) throw EOSError("The version information has no fixed record");
  fixed_ = *fixed;
  for (const pe::Translation& t : pe::QueryTranslations(block_))
    translations_.push_back(pe::TranslationKey(t));
  // A block that lists no translation still gets one key, "000004B0", so index 0, set next, is
  // valid after every successful read. The reset to 0 also drops an index chosen by the caller
  // before.
  if (translations_.empty()) translations_.push_back(pe::TranslationKey({0x0000, 0x04B0}));
  languageCharsetIndex_ = 0;
  hasVersionInfo_ = true;
}

void TAppVersionInfo::DoChanged() {
  if (OnChange) OnChange(this);
}

uint64_t TAppVersionInfo::GetRawFileVersion() const {
  return (uint64_t{fixed_.fileVersionMS} << 32) | fixed_.fileVersionLS;
}

uint64_t TAppVersionInfo::GetRawProductVersion() const {
  return (uint64_t{fixed_.productVersionMS} << 32) | fixed_.productVersionLS;
}

uint64_t TAppVersionInfo::GetRawFileDate() const {
  return (uint64_t{fixed_.fileDateMS} << 32) | fixed_.fileDateLS;
}

qv::TDateTime TAppVersionInfo::FileDate() const {
  const uint64_t ft = GetRawFileDate();
  // The system converts file times up to 0x7FFFFFFFFFFFFFFF.
  if (ft > static_cast<uint64_t>(INT64_MAX)) throw EOSError("Invalid file date");
  constexpr double kTicksPerDay = 864000000000.0;
  constexpr double kDaysFrom1601To1899 = 109205.0;
  // Whole days and the remainder are split in integers because a double cannot hold every 64-bit
  // tick count exactly. For 109206 days and 432000000000 ticks the result is 109206 - 109205 + 0.5
  // = 1.5.
  const uint64_t days = ft / 864000000000ULL;
  const uint64_t rest = ft % 864000000000ULL;
  return static_cast<double>(days) - kDaysFrom1601To1899 + static_cast<double>(rest) / kTicksPerDay;
}

std::string TAppVersionInfo::BuildStringFileInfo(const std::string& entryName) const {
  std::string translation;
  // SetLanguageCharsetIndex stores any number, so the range is checked at use. The sign is tested
  // before the cast, which would turn -1 into a huge index. Out of range, the translation part of
  // the path stays empty.
  if (languageCharsetIndex_ >= 0 && static_cast<size_t>(languageCharsetIndex_) < translations_.size())
    translation = translations_[languageCharsetIndex_];
  return "\\StringFileInfo\\" + translation + "\\" + entryName;
}

bool TAppVersionInfo::QueryValue(const std::string& subBlock, std::span<const uint8_t>* value,
                                 uint32_t* length) const {
  if (block_.empty()) return false;
  return pe::QueryValue(block_, subBlock, value, length);
}

std::string TAppVersionInfo::QueryStringValue(const std::string& entryName) const {
  if (!enabled_ || !hasVersionInfo_) return {};
  if (languageCharsetIndex_ < 0 || static_cast<size_t>(languageCharsetIndex_) >= translations_.size())
    return {};
  // A missing entry and an entry with empty text look the same to the caller; QueryValue can tell
  // them apart through its result.
  return pe::QueryString(block_, BuildStringFileInfo(entryName)).value_or(std::string());
}

std::string TAppVersionInfo::GetAboutBoxString() const {
  std::string s;
  // The prefix is written only together with its value, so an absent entry leaves no label or
  // blank lines behind. With only a product "P" and a comment "c" the text is "P\nc".
  auto add = [&s](const char* prefix, const std::string& v) {
    if (!v.empty()) s += prefix + v;
  };
  add("", ProductName());
  add("\nVersion: ", FileVersion());
  add("\n\n", LegalCopyright());
  add(", ", LegalTrademarks());
  add("\n\n", CompanyName());
  add("\n\n", FileDescription());
  add("\n", Comments());
  return s;
}

void TAppVersionInfo::ShowAboutBox() const { qv::ShowInformation("Information", GetAboutBoxString()); }

std::string TAppVersionInfo::TranslateVersionLanguageName(uint16_t languageId) {
  struct Name {
    uint16_t id;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {0x0000, "Language Neutral"},      {0x0403, "Catalan (Catalan)"},
      {0x0407, "German (Germany)"},      {0x0409, "English (United States)"},
      {0x040A, "Spanish (Spain, Traditional Sort)"},
      {0x040C, "French (France)"},       {0x0410, "Italian (Italy)"},
      {0x042D, "Basque (Basque)"},       {0x0456, "Galician (Galician)"},
      {0x0809, "English (United Kingdom)"},
      {0x0816, "Portuguese (Portugal)"}, {0x0C0A, "Spanish (Spain, International Sort)"},
  };
  // The full identifier must match; there is no fallback to the main language. So 0x040A and
  // 0x0C0A, both Spanish, need an entry each.
  for (const Name& n : kNames)
    if (n.id == languageId) return n.name;
  return {};
}

std::string TAppVersionInfo::GetCurrentModuleFileName() {
  std::string buf(PATH_MAX, '\0');
  // readlink writes no terminating zero and returns the length, so the buffer is cut to that
  // length. A failure gives the empty text.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

}  // namespace qv::core
