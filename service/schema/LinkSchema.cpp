#include "service/schema/LinkSchema.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <optional>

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

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::optional<std::string> Value(qv::db::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return Trimmed(f.AsString());
}

// A link table whose key moves to `keyColumn` (the ERP side) may hold several
// rows of one ERP element under its old key. Each such element keeps one
// row: its first shop value in order (an empty one last); the others go.
// Table and column names are this file's constants.
std::vector<std::string> KeepOneRowPerKey(qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr, const char* table,
                                          const char* keyColumn, const char* shopColumn,
                                          const std::string& erpWhat, const std::string& shopWhat) {
  std::map<std::string, std::vector<std::optional<std::string>>> groups;
  std::vector<std::string> order;
  {
    qv::db::TIBQuery q(&db, &tr);
    q.SQL().Add(std::string("SELECT ") + keyColumn + ", " + shopColumn + " FROM " + table + " WHERE " + keyColumn +
                " IN (SELECT " + keyColumn + " FROM " + table + " GROUP BY " + keyColumn +
                " HAVING COUNT(*) > 1) ORDER BY " + keyColumn + ", " + shopColumn + " NULLS LAST");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const std::string key = q.Fields(0).AsString();
      if (!groups.count(key)) order.push_back(key);
      groups[key].push_back(Value(q.Fields(1)));
    }
    q.Close();
  }
  std::vector<std::string> notes;
  for (const std::string& key : order) {
    const auto& values = groups[key];
    qv::db::TIBQuery del(&db, &tr);
    del.SQL().Add(std::string("DELETE FROM ") + table + " WHERE " + keyColumn + " = :K");
    del.ParamByName("K").SetString(key);
    del.ExecSQL();
    qv::db::TIBQuery ins(&db, &tr);
    ins.SQL().Add(std::string("INSERT INTO ") + table + " (" + keyColumn + ", " + shopColumn + ") VALUES (:K, :S)");
    ins.ParamByName("K").SetString(key);
    if (values.front())
      ins.ParamByName("S").SetString(*values.front());
    else
      ins.ParamByName("S").SetNull();
    ins.ExecSQL();
    std::string all;
    for (const auto& v : values) all += (all.empty() ? "" : ", ") + v.value_or("(vacío)");
    notes.push_back(erpWhat + " " + Trimmed(key) + " estaba enlazada a " + std::to_string(values.size()) + " " +
                    shopWhat + " (" + all + "): queda enlazada solo a " + values.front().value_or("(vacío)") + ".");
  }
  return notes;
}

// 1.6.1.0 keys the payment and shipping links by the ERP method: before it,
// one ERP method could be linked to several payment modules or carriers.
std::vector<std::string> ReconcilePaymentAndShippingLinks(qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
  std::vector<std::string> notes =
      KeepOneRowPerKey(db, tr, "PS_FORMAENVIO", "FORMAENVIO_", "ID_CARRIER", "La forma de envío", "transportistas");
  for (std::string& n :
       KeepOneRowPerKey(db, tr, "PS_FORMAPAGO", "FORMAPAGO_", "MODULE", "La forma de pago", "módulos de pago"))
    notes.push_back(std::move(n));
  return notes;
}

// 1.4.1.0 holds the property links by foreign key again: from 1.3.2.0 on a
// property could be deleted from the ERP and leave its link (and its values'
// links) behind. Those links go, as the key's cascade would have taken them.
std::vector<std::string> ReconcileOrphanPropertyLinks(qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
  std::vector<std::pair<std::string, std::string>> orphans;
  {
    qv::db::TIBQuery q(&db, &tr);
    q.SQL().Add("SELECT P.PROPIEDAD_, P.ID_PRODUCT_OPTION FROM PS_PROPIEDAD P WHERE NOT EXISTS "
                "(SELECT 1 FROM PROPIEDAD E WHERE E.PROPIEDAD_ = P.PROPIEDAD_) ORDER BY P.PROPIEDAD_");
    q.Open();
    for (; !q.Eof(); q.Next())
      orphans.emplace_back(q.Fields(0).AsString(), Value(q.Fields(1)).value_or("(vacío)"));
    q.Close();
  }
  std::vector<std::string> notes;
  for (const auto& [propiedad, grupo] : orphans) {
    for (const char* sql : {"DELETE FROM PS_VALOR_PROP WHERE PROPIEDAD_ = :P", "DELETE FROM PS_PROPIEDAD WHERE PROPIEDAD_ = :P"}) {
      qv::db::TIBQuery del(&db, &tr);
      del.SQL().Add(sql);
      del.ParamByName("P").SetString(propiedad);
      del.ExecSQL();
    }
    notes.push_back("La propiedad " + Trimmed(propiedad) + " ya no existe en el ERP: se quita su enlace (grupo de "
                    "atributos " + grupo + " de la tienda) y los de sus valores.");
  }
  return notes;
}

using Reconciler = std::vector<std::string> (*)(qv::db::TIBDatabase&, qv::db::TIBTransaction&);

Reconciler ReconcilerOf(std::string_view name) {
  if (name == "V_1_04_01_000") return ReconcileOrphanPropertyLinks;
  if (name == "V_1_06_01_000") return ReconcilePaymentAndShippingLinks;
  return nullptr;
}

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
    for (const TEmbedded& e : kScripts)
      list.push_back({e.Name, VersionOfName(e.Name), e.Text, ReconcilerOf(e.Name)});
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

std::vector<std::string> RunSchemaScript(const TSchemaScript& script, qv::db::TIBDatabase& db,
                                         qv::db::TIBTransaction& tr) {
  std::vector<std::string> notes;
  if (script.Reconcile) {
    try {
      notes = script.Reconcile(db, tr);
      if (tr.InTransaction()) tr.Commit();
    } catch (...) {
      if (tr.InTransaction()) tr.Rollback();
      throw;
    }
  }
  RunSchemaScript(script.Text, db, tr);
  return notes;
}

}  // namespace qv::schema
