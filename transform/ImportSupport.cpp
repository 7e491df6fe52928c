#include "transform/ImportSupport.h"

#include <algorithm>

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
