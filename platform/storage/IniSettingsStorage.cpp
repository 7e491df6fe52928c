/*
 * Maps the storage operations onto an ini file object, which is either created here from a file
 * name or lent by the caller. Both constructors end with ini_ set, and the other methods work
 * through that pointer alone, whoever owns the object.
 */
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StrUtils.h"
#include "platform/storage/SettingsStorage.h"

namespace qv::storage {

IniSettingsStorage::IniSettingsStorage(const std::string& fileName)
    : owned_(std::make_unique<qv::IniFile>(fileName)), ini_(owned_.get()) {}

// owned_ stays empty here, so destroying the storage leaves the caller's object alone.
IniSettingsStorage::IniSettingsStorage(qv::IniFile* ini) : ini_(ini) {
  if (ini_ == nullptr) throw ESettingsStorageError("El almacén de configuración no tiene fichero ini");
}

IniSettingsStorage::~IniSettingsStorage() = default;

std::optional<std::string> IniSettingsStorage::DoRead(const std::string& section,
                                                      const std::string& name) {
  // Asking for existence first keeps a key stored with empty text apart from a missing one.
  if (!ini_->ValueExists(section, name)) return std::nullopt;
  return ini_->ReadString(section, name, "");
}

void IniSettingsStorage::DoWrite(const std::string& section, const std::string& name,
                                 const std::string& value) {
  ini_->WriteString(section, name, value);
}

void IniSettingsStorage::DoDelete(const std::string& section, const std::string& name) {
  ini_->DeleteKey(section, name);
}

void IniSettingsStorage::DoDeleteSubTree(const std::string& section) {
  const std::string below = section + "\\";
  for (const std::string& s : ini_->ReadSections()) {
    if (AnsiSameText(s, section) || StartsText(below, s)) ini_->EraseSection(s);
  }
}

}  // namespace qv::storage
