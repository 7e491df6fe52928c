#include "service/schema/LinkSchema.h"

#include <algorithm>
#include <charconv>

#include "platform/runtime/Exception.h"

namespace qv::schema {
namespace {

struct TEmbedded {
  const char* Name;
  const char* Text;
};

constexpr TEmbedded kScripts[] = {
#include "SchemaScripts.inc"
};

// "V_1_02_01_001" -> {1, 2, 1, 1}.
TSchemaVersion VersionOfName(std::string_view name) {
  TSchemaVersion v{};
  if (name.substr(0, 2) != "V_") throw Exception("Nombre de script no válido: " + std::string(name));
  std::string_view rest = name.substr(2);
  for (size_t i = 0; i < v.size(); ++i) {
    const size_t cut = rest.find('_');
    const std::string_view part = rest.substr(0, cut);
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
    if (ec != std::errc() || end != part.data() + part.size() || part.empty() ||
        (i + 1 < v.size()) == (cut == std::string_view::npos))
      throw Exception("Nombre de script no válido: " + std::string(name));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  return v;
}

}  // namespace

const std::vector<TSchemaScript>& SchemaScripts() {
  static const std::vector<TSchemaScript> scripts = [] {
    std::vector<TSchemaScript> list;
    for (const TEmbedded& e : kScripts) list.push_back({e.Name, VersionOfName(e.Name), e.Text});
    std::sort(list.begin(), list.end(),
              [](const TSchemaScript& a, const TSchemaScript& b) { return a.Name < b.Name; });
    return list;
  }();
  return scripts;
}

TSchemaVersion LatestSchemaVersion() { return SchemaScripts().back().Version; }

std::string_view AppVersionScript() {
  return "CREATE TABLE PS_APP_VERSION (V_MAYOR SMALLINT, V_MENOR SMALLINT, V_RELEASE SMALLINT, "
         "V_COMPILACION SMALLINT);\nCOMMIT;\n";
}

void RunSchemaScript(std::string_view text, qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
  qv::db::TIBScript run(&db, &tr);
  run.ExecuteScript(std::string(text));
}

void RunSchemaScript(const TSchemaScript& script, qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
  RunSchemaScript(script.Text, db, tr);
}

}  // namespace qv::schema
