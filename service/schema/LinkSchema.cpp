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

// The ERP elements that a link table pairs with one shop element, each with
// how many articles use it and its name.
struct TPareja {
  std::string erp;
  int usos = 0;
  std::string nombre;
};

// True when code `a` is older than code `b`: codes are given in order, by
// number when both are numbers.
bool MasAntiguo(const std::string& a, const std::string& b) {
  const bool na = !a.empty() && a.find_first_not_of("0123456789") == std::string::npos;
  const bool nb = !b.empty() && b.find_first_not_of("0123456789") == std::string::npos;
  if (na && nb && a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// For every shop id of the link table that more than one row pairs, its ERP
// elements in the order the rows come, the one to keep first: the one the
// ERP's articles use most (the one the imports have been taking), and of
// those the oldest. `select` gives the shop id, the ERP key, the uses and
// the name; it is one of this file's constants.
std::vector<std::pair<std::string, std::vector<TPareja>>> ParejasRepetidas(qv::db::TIBDatabase& db,
                                                                          qv::db::TIBTransaction& tr,
                                                                          const std::string& select) {
  std::vector<std::pair<std::string, std::vector<TPareja>>> grupos;
  qv::db::TIBQuery q(&db, &tr);
  q.SQL().Add(select);
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const std::string id = Trimmed(q.Fields(0).AsString());
    if (grupos.empty() || grupos.back().first != id) grupos.push_back({id, {}});
    TPareja p{Trimmed(q.Fields(1).AsString()), q.Fields(2).AsInteger(), Value(q.Fields(3)).value_or("")};
    auto& lista = grupos.back().second;
    if (std::none_of(lista.begin(), lista.end(), [&](const TPareja& x) { return x.erp == p.erp; }))
      lista.push_back(p);
  }
  q.Close();
  for (auto& [id, lista] : grupos)
    std::stable_sort(lista.begin(), lista.end(), [](const TPareja& a, const TPareja& b) {
      return a.usos != b.usos ? a.usos > b.usos : MasAntiguo(a.erp, b.erp);
    });
  return grupos;
}

void Ejecutar(qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr, const std::string& sql,
              const std::vector<std::pair<std::string, std::string>>& valores) {
  qv::db::TIBQuery q(&db, &tr);
  q.SQL().Add(sql);
  for (const auto& [nombre, valor] : valores) q.ParamByName(nombre).SetString(valor);
  q.ExecSQL();
}

std::string Lista(const std::vector<TPareja>& parejas) {
  std::string r;
  for (const TPareja& p : parejas) r += (r.empty() ? "" : ", ") + p.erp;
  return r;
}

// 1.6.6.0 keys the brand and category links by the shop id: before it, one
// shop manufacturer could be paired with several ERP brands (two imports at
// once each made one) and one category with several subfamilies. Each keeps
// one pairing: the brand or subfamily its articles use most, the oldest of
// those. A brand left out that is a copy of the kept one (the same name,
// paired with no other manufacturer: what two imports of one manufacturer
// made) gives its articles to the kept brand, so that they still go to the
// shop with their manufacturer (an unpaired brand would have a second
// manufacturer of the same name made for it at its next sending); the copy
// itself stays in the ERP, unused. Any other brand, and every subfamily left
// out, keeps its articles and is left unpaired for the user to pair.
std::vector<std::string> ReconcileBrandAndCategoryLinks(qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
  std::vector<std::string> notes;
  const auto marcas = ParejasRepetidas(
      db, tr,
      "SELECT P.ID_MANUFACTURER, P.MARCA_, (SELECT COUNT(*) FROM ARTICULO A WHERE A.MARCA_ = P.MARCA_), M.MARCA "
      "FROM PS_MARCA P LEFT JOIN MARCA M ON M.MARCA_ = P.MARCA_ WHERE P.ID_MANUFACTURER IN "
      "(SELECT ID_MANUFACTURER FROM PS_MARCA WHERE ID_MANUFACTURER IS NOT NULL GROUP BY ID_MANUFACTURER "
      "HAVING COUNT(*) > 1) ORDER BY P.ID_MANUFACTURER");
  for (const auto& [fabricante, parejas] : marcas) {
    const TPareja& queda = parejas.front();
    std::string nota = "El fabricante " + fabricante + " de la tienda estaba enlazado a " +
                       std::to_string(parejas.size()) + " marcas (" + Lista(parejas) +
                       "): queda enlazado solo a la marca " + queda.erp + ".";
    if (parejas.size() == 1) nota = "El fabricante " + fabricante + " de la tienda tenía repetido su enlace con la "
                                    "marca " + queda.erp + ": queda uno.";
    for (size_t i = 1; i < parejas.size(); ++i) {
      const TPareja& otra = parejas[i];
      int otrosEnlaces = 0;
      {
        qv::db::TIBQuery q(&db, &tr);
        q.SQL().Add("SELECT COUNT(*) FROM PS_MARCA WHERE MARCA_ = :M AND ID_MANUFACTURER IS DISTINCT FROM :F");
        q.ParamByName("M").SetString(otra.erp);
        q.ParamByName("F").SetString(fabricante);
        q.Open();
        otrosEnlaces = q.Fields(0).AsInteger();
        q.Close();
      }
      const std::string cual = "La marca " + otra.erp + (otra.nombre.empty() ? "" : " (" + otra.nombre + ")");
      if (otrosEnlaces > 0) {
        nota += " " + cual + " conserva sus artículos y su enlace con otro fabricante.";
      } else if (!queda.nombre.empty() && otra.nombre == queda.nombre) {
        Ejecutar(db, tr, "UPDATE ARTICULO SET MARCA_ = :QUEDA WHERE MARCA_ = :OTRA",
                 {{"QUEDA", queda.erp}, {"OTRA", otra.erp}});
        nota += " La marca " + otra.erp + " es una copia de la " + queda.erp + " (" + queda.nombre + ")" +
                (otra.usos == 0 ? ", sin artículos, y deja de usarse."
                                : std::string(": ") +
                                      (otra.usos == 1 ? "su artículo pasa"
                                                      : "sus " + std::to_string(otra.usos) + " artículos pasan") +
                                      " a la marca " + queda.erp + " y ella deja de usarse.");
      } else {
        nota += " " + cual +
                " conserva sus artículos y queda sin enlazar con la tienda; enlácela en 'Asociación de Elementos' si "
                "procede.";
      }
    }
    Ejecutar(db, tr, "DELETE FROM PS_MARCA WHERE ID_MANUFACTURER = :F", {{"F", fabricante}});
    Ejecutar(db, tr, "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (:F, :M)",
             {{"F", fabricante}, {"M", queda.erp}});
    notes.push_back(nota);
  }

  const auto categorias = ParejasRepetidas(
      db, tr,
      "SELECT P.ID_CATEGORIA, P.SUBFAMILIA_, (SELECT COUNT(*) FROM ARTICULO A WHERE A.SUBFAMILIA_ = P.SUBFAMILIA_), "
      "S.NOMBRE FROM PS_CATEGORIA P LEFT JOIN SUBFAMILIA S ON S.SUBFAMILIA_ = P.SUBFAMILIA_ WHERE P.ID_CATEGORIA IN "
      "(SELECT ID_CATEGORIA FROM PS_CATEGORIA WHERE ID_CATEGORIA IS NOT NULL GROUP BY ID_CATEGORIA "
      "HAVING COUNT(*) > 1) ORDER BY P.ID_CATEGORIA");
  for (const auto& [categoria, parejas] : categorias) {
    const TPareja& queda = parejas.front();
    std::string nota = "La categoría " + categoria + " de la tienda estaba enlazada a " +
                       std::to_string(parejas.size()) + " subfamilias (" + Lista(parejas) +
                       "): queda enlazada solo a la subfamilia " + queda.erp + ".";
    for (size_t i = 1; i < parejas.size(); ++i) {
      Ejecutar(db, tr, "DELETE FROM PS_CATEGORIA WHERE SUBFAMILIA_ = :S", {{"S", parejas[i].erp}});
      nota += " La subfamilia " + parejas[i].erp + (parejas[i].nombre.empty() ? "" : " (" + parejas[i].nombre + ")") +
              " queda sin categoría de la tienda; enlácela en 'Asociación de Elementos' si procede.";
    }
    notes.push_back(nota);
  }
  return notes;
}

using Reconciler = std::vector<std::string> (*)(qv::db::TIBDatabase&, qv::db::TIBTransaction&);

Reconciler ReconcilerOf(std::string_view name) {
  if (name == "V_1_04_01_000") return ReconcileOrphanPropertyLinks;
  if (name == "V_1_06_01_000") return ReconcilePaymentAndShippingLinks;
  if (name == "V_1_06_06_000") return ReconcileBrandAndCategoryLinks;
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
