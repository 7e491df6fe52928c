/*
 * Reads and replaces the accepted order states kept in PS_CONFIG, and compares the schema version
 * in PS_APP_VERSION with 1.2.1.1. The three database functions work on the caller's query: each
 * starts its transaction if it has one that is not active, then replaces the SQL text. None of
 * them commits, and neither the load nor the save runs the version check, so both are left to the
 * caller.
 */
#include "gui/config/OrderStates.h"

#include "core/Version.h"

namespace qv::gui {

namespace {
void Preparar(qv::db::TIBQuery& q, const std::string& sql) {
  q.Close();
  q.SQL().Clear();
  q.SQL().Add(sql);
}
void Asegurar(qv::db::TIBQuery& q) {
  if (q.Transaction() && !q.Transaction()->InTransaction()) q.Transaction()->StartTransaction();
}
}  // namespace

std::string ValorEstado(const EstadoPedido& e) {
  std::string v = e.id + "-" + e.nombre;
  // Cut at 50 characters, not bytes, so that a UTF-8 name is never split.
  size_t chars = 0, i = 0;
  for (; i < v.size(); ++i) {
    // A byte of the form 10xxxxxx continues a character and is not counted. The id and the dash do
    // count: with id "12", 47 characters are left for the name.
    if ((static_cast<unsigned char>(v[i]) & 0xC0) != 0x80) {
      if (chars == 50) break;
      ++chars;
    }
  }
  return v.substr(0, i);
}

GateEstados ComprobarVersionEstados(qv::db::TIBQuery& q) {
  Asegurar(q);
  Preparar(q, "SELECT RDB$RELATION_NAME AS NombreTabla FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PS_APP_VERSION'");
  q.Open();
  const bool tabla = !q.Eof();
  q.Close();
  if (!tabla) return GateEstados::SinTabla;
  Preparar(q, "SELECT V_MAYOR,V_MENOR,V_RELEASE,V_COMPILACION FROM PS_APP_VERSION");
  q.Open();
  if (q.Eof()) {
    q.Close();
    return GateEstados::SinVersion;
  }
  const qv::core::TVersion v(q.FieldByName("V_MAYOR").AsInteger(), q.FieldByName("V_MENOR").AsInteger(),
                             q.FieldByName("V_RELEASE").AsInteger(), q.FieldByName("V_COMPILACION").AsInteger());
  q.Close();
  return v >= qv::core::TVersion(1, 2, 1, 1) ? GateEstados::Correcta : GateEstados::Antigua;
}

std::vector<EstadoPedido> CargarEstadosPedidos(qv::db::TIBQuery& q) {
  std::vector<EstadoPedido> out;
  Asegurar(q);
  Preparar(q, "SELECT * FROM PS_CONFIG WHERE OPTION_NAME='ESTADOSPEDIDOS'");
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const std::string v = q.FieldByName("OPTION_VALUE").AsString();
    // Only the first dash separates: "3-Pago - web" gives id "3" and name "Pago - web".
    const auto dash = v.find('-');
    if (dash == std::string::npos) out.push_back({v, {}});
    else out.push_back({v.substr(0, dash), v.substr(dash + 1)});
  }
  q.Close();
  return out;
}

void GuardarEstadosPedidos(qv::db::TIBQuery& q, const std::vector<EstadoPedido>& estados) {
  Asegurar(q);
  try {
    Preparar(q, "DELETE FROM PS_CONFIG WHERE OPTION_NAME='ESTADOSPEDIDOS'");
    q.ExecSQL();
    Preparar(q, "INSERT INTO PS_CONFIG (OPTION_NAME,OPTION_VALUE) VALUES ('ESTADOSPEDIDOS',:ID)");
    for (const auto& e : estados) {
      q.ParamByName("ID").SetString(ValorEstado(e));
      q.ExecSQL();
    }
  } catch (...) {
    // The rollback also brings back the rows deleted above, along with undoing anything the caller
    // did earlier in this transaction.
    if (q.Transaction() && q.Transaction()->InTransaction()) q.Transaction()->Rollback();
    throw;
  }
}

}  // namespace qv::gui
