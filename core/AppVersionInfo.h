// The version resource of a program file (by default the running program):
// its fixed record (file and product versions, flags, date) and its string
// entries, our own entries "DBVersion" and "DBVersionERP" included.
//
// A named file is read when it is a portable executable (not a library)
// with a version resource, or when it is one of our own ELF programs that
// carry their values in the section ".qv_version" (ElfVersion.h). The
// running program answers with the block registered for it through
// qv::peversion::RegisterModuleVersionBlock (QuiventaVersion.h,
// qv_version_resource), else with its own ".qv_version" section.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/peversion/VersionResource.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::core {

// A failure of the operating system while reading a version resource (an
// unreadable or damaged file), or a file date that is no valid date.
class EOSError : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

class TAppVersionInfo {
 public:
  explicit TAppVersionInfo(void* owner = nullptr);
  virtual ~TAppVersionInfo();
  TAppVersionInfo(const TAppVersionInfo&) = delete;
  TAppVersionInfo& operator=(const TAppVersionInfo&) = delete;

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  const std::string& FileName() const { return fileName_; }
  virtual void SetFileName(const std::string& value);

  int LanguageCharsetIndex() const { return languageCharsetIndex_; }
  void SetLanguageCharsetIndex(int value) { languageCharsetIndex_ = value; }
  bool HasVersionInfo() const { return hasVersionInfo_; }
  // "%.4X%.4X" of each language and code page pair, in table order.
  const std::vector<std::string>& Translations() const { return translations_; }
  const qv::peversion::FixedFileInfo& FixedInfo() const { return fixed_; }

  uint32_t FileVersionMajor() const { return fixed_.fileVersionMS >> 16; }
  uint32_t FileVersionMinor() const { return fixed_.fileVersionMS & 0xFFFF; }
  uint32_t FileVersionRelease() const { return fixed_.fileVersionLS >> 16; }
  uint32_t FileVersionBuild() const { return fixed_.fileVersionLS & 0xFFFF; }
  uint32_t ProductVersionMajor() const { return fixed_.productVersionMS >> 16; }
  uint32_t ProductVersionMinor() const { return fixed_.productVersionMS & 0xFFFF; }
  uint32_t ProductVersionRelease() const { return fixed_.productVersionLS >> 16; }
  uint32_t ProductVersionBuild() const { return fixed_.productVersionLS & 0xFFFF; }
  bool IsDebugBuild() const { return (fixed_.fileFlags & 0x01) != 0; }
  bool IsPreRelease() const { return (fixed_.fileFlags & 0x02) != 0; }
  bool IsPatched() const { return (fixed_.fileFlags & 0x04) != 0; }
  bool IsPrivateBuild() const { return (fixed_.fileFlags & 0x08) != 0; }
  bool IsSpecialBuild() const { return (fixed_.fileFlags & 0x20) != 0; }
  bool IsDll() const { return (fixed_.fileType & 0x02) != 0; }
  // The two halves of the fixed versions, most significant first.
  uint64_t GetRawFileVersion() const;
  uint64_t GetRawProductVersion() const;
  // The fixed file date as a file time (100 ns steps since 1601-01-01).
  uint64_t GetRawFileDate() const;
  // The file date as a date-time, no time-zone conversion; EOSError when
  // the file time is beyond what the system converts.
  qv::TDateTime FileDate() const;

  std::string CompanyName() const { return QueryStringValue("CompanyName"); }
  std::string FileDescription() const { return QueryStringValue("FileDescription"); }
  std::string FileVersion() const { return QueryStringValue("FileVersion"); }
  std::string InternalName() const { return QueryStringValue("InternalName"); }
  std::string LegalCopyright() const { return QueryStringValue("LegalCopyright"); }
  std::string OriginalFileName() const { return QueryStringValue("OriginalFileName"); }
  std::string ProductName() const { return QueryStringValue("ProductName"); }
  std::string ProductVersion() const { return QueryStringValue("ProductVersion"); }
  std::string LegalTrademarks() const { return QueryStringValue("LegalTrademarks"); }
  std::string Comments() const { return QueryStringValue("Comments"); }

  // Any entry of the string table of the current translation; the empty
  // text when it is missing, or when disabled or without data.
  std::string QueryStringValue(const std::string& entryName) const;
  // "\StringFileInfo\<translation>\<entry>".
  std::string BuildStringFileInfo(const std::string& entryName) const;
  // A query on the held block; false when the path is not found.
  bool QueryValue(const std::string& subBlock, std::span<const uint8_t>* value,
                  uint32_t* length) const;

  // The product name, "\nVersion: " and the file version, the copyright,
  // trademarks, company, description and comments: each only when present.
  virtual std::string GetAboutBoxString() const;
  // Shows the about text as an information message (caption "Information")
  // through the process's message sink.
  virtual void ShowAboutBox() const;

  // The display name of a language identifier; empty when unknown.
  static std::string TranslateVersionLanguageName(uint16_t languageId);
  // The full path of the running program.
  static std::string GetCurrentModuleFileName();

  // Called after every change of the held data.
  std::function<void(TAppVersionInfo* sender)> OnChange;

 protected:
  virtual void ClearVersionInfoData();
  virtual void FreeVersionInfoMemory();
  virtual void ReadVersionInfoFromFile();
  virtual void DoChanged();

 private:
  bool enabled_ = false;
  std::string fileName_;
  int languageCharsetIndex_ = -1;
  bool hasVersionInfo_ = false;
  std::vector<uint8_t> block_;
  qv::peversion::FixedFileInfo fixed_;
  std::vector<std::string> translations_;
};

}  // namespace qv::core
