#include "business/framework/Sentencia.h"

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

void CodigoONulo(qv::db::TParam& param, const std::string& codigo) {
  if (codigo.empty()) {
    param.SetNull();
  } else {
    param.SetString(codigo);
  }
}

}  // namespace qv::business
