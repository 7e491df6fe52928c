/*
 * Builds the version block of whichever program is running and registers it as the running
 * module's. QuiventaVersionFields fills in the fixed fields and the string table, which differ
 * between the programs in language, name and two contact entries, and RegisterQuiventaVersion
 * encodes the result.
 */
#include "core/QuiventaVersion.h"

namespace qv::core {

qv::peversion::VersionBlockFields QuiventaVersionFields(QuiventaProgram program) {
  const bool admin = program == QuiventaProgram::Admin;
  qv::peversion::VersionBlockFields f;
  f.fileVersion = {1, 6, 1, 0};
  f.productVersion = {1, 6, 1, 0};
  f.fileFlags = 0;
  f.fileType = 1;  // application
  const qv::peversion::Translation translation =
      admin ? qv::peversion::Translation{0x0409, 0x04E4} : qv::peversion::Translation{0x0C0A, 0x04E4};
  f.translations = {translation};
  const std::string name = admin ? "Quiventa Server GUI" : "Quiventa Server SVC";
  qv::peversion::VersionStringTable table;
  // The key comes from the translation listed above, so readers that look up strings by
  // translation find this table.
  table.key = qv::peversion::TranslationKey(translation);
  table.entries = {
      {"CompanyName", "Quiventa Sistemas"},
      {"FileDescription", name},
      {"FileVersion", kQuiventaVersion},
      {"InternalName", name},
      {"LegalCopyright", "Copyright (C) Quiventa Sistemas"},
      {"OriginalFilename", name},
      {"ProductName", kQuiventaProductCode},
      {"ProductVersion", kQuiventaVersion},
      {"DBVersion", kQuiventaDBVersion},
      {"DBVersionERP", kQuiventaDBVersionERP},
  };
  if (admin) {
    table.entries.push_back({"Telefono", "+34 900 000 000"});
    table.entries.push_back({"WWW", "https://www.quiventa.es"});
  }
  f.stringTables = {table};
  return f;
}

void RegisterQuiventaVersion(QuiventaProgram program) {
  qv::peversion::RegisterModuleVersionBlock(
      qv::peversion::BuildVersionBlock(QuiventaVersionFields(program)));
}

}  // namespace qv::core
