#include "transform/ImportSupport.h"

namespace qv::transform {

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
