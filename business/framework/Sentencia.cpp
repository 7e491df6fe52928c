#include "business/framework/Sentencia.h"

#include "business/framework/ValueOrNull.h"

namespace qv::business {

int32_t Ejecutar(qv::db::TIBSQL* sql) {
  if (!sql->Prepared()) sql->Prepare();
  sql->ExecQuery();
  const int32_t filas = sql->RowsAffected();
  sql->Close();
  return filas;
}

int32_t Abrir(qv::db::TIBQuery* query) {
  if (!query->Prepared()) query->Prepare();
  query->Open();
  return query->RecordCount();
}

void CodigoONulo(qv::db::TParam& param, const std::string& codigo) { BindNullIfEmpty(param, codigo); }

}  // namespace qv::business
