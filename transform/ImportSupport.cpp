#include "transform/ImportSupport.h"

#include <algorithm>

#include "transform/TransformContext.h"

namespace qv::transform {

void EnLotes(qv::db::TIBQuery& query, const std::string& inicio, size_t n,
             const std::function<void(qv::db::TParam&, size_t)>& valor,
             const std::function<void(qv::db::TIBQuery&)>& fila,
             const std::function<void(qv::db::TIBQuery&)>& otros) {
  constexpr size_t kLote = 200;
  for (size_t desde = 0; desde < n; desde += kLote) {
    const size_t hasta = std::min(n, desde + kLote);
    std::string lista;
    for (size_t i = desde; i < hasta; ++i) lista += (i == desde ? ":P" : ", :P") + std::to_string(i - desde);
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(inicio + "(" + lista + ")");
    for (size_t i = desde; i < hasta; ++i) valor(query.ParamByName("P" + std::to_string(i - desde)), i);
    if (otros) otros(query);
    query.Open();
    for (; !query.Eof(); query.Next()) fila(query);
    query.Close();
  }
}

std::string TextoParaColumna(qv::db::TIBQuery& query, const std::string& texto, size_t corte,
                             const std::string& tabla, const std::string& columna) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT F.RDB$CHARACTER_LENGTH AS ANCHO FROM RDB$RELATION_FIELDS RF");
  query.SQL().Add("JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE");
  query.SQL().Add("WHERE RF.RDB$RELATION_NAME = :TABLA AND RF.RDB$FIELD_NAME = :COLUMNA");
  query.ParamByName("TABLA").SetString(tabla);
  query.ParamByName("COLUMNA").SetString(columna);
  query.Open();
  size_t ancho = corte;
  if (!query.IsEmpty() && !query.FieldByName("ANCHO").IsNull()) {
    const int32_t declarado = query.FieldByName("ANCHO").AsInteger();
    if (declarado > 0) ancho = std::min(corte, static_cast<size_t>(declarado));
  }
  query.Close();
  return PrimerosCaracteres(texto, ancho);
}

void DeshacerTransaccion(qv::db::TIBQuery& query) {
  qv::db::TIBTransaction* tr = query.Transaction();
  if (!tr || !tr->InTransaction()) return;
  try {
    query.Close();
    tr->Rollback();
  } catch (const std::exception&) {
  }
}

}  // namespace qv::transform
