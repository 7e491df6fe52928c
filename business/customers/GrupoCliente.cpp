/*
 * Moves one customer group between its object and its row in GRUPO_CLIENTE, with one statement per
 * operation. The writers rebuild the caller's statement from scratch, bind the texts by name and
 * run it through Ejecutar, and only after that set the state flags. The load opens its query
 * through Abrir and hands the row to LeerCampos, which also accepts a wider row that carries the
 * group's columns. The code must be set before a load, an update or a delete, because their WHERE
 * clauses use nothing else.
 */
#include "business/customers/GrupoCliente.h"

#include "business/framework/Sentencia.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TGrupoCliente::TGrupoCliente() {
  Tabla = "GRUPO_CLIENTE";
  CamposClave = "GRUPO_CLIENTE_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
}

TGrupoCliente::~TGrupoCliente() = default;

TGrupoCliente& TGrupoCliente::operator=(const TGrupoCliente& o) {
  if (this == &o) return *this;
  GRUPO_CLIENTE_ = o.GRUPO_CLIENTE_;
  DESC_GRUPO_CLIENTE = o.DESC_GRUPO_CLIENTE;
  OBS_GRUPO_CLIENTE = o.OBS_GRUPO_CLIENTE;
  return *this;
}

void TGrupoCliente::Limpiar() {
  GRUPO_CLIENTE_.clear();
  DESC_GRUPO_CLIENTE.clear();
  OBS_GRUPO_CLIENTE.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

// A column the row lacks gives a null field and leaves its text as it was, so reading a narrower
// row over a filled object mixes old and new values unless Limpiar runs first.
void TGrupoCliente::LeerCampos(TDataSet* dataset) {
  try {
    if (auto* f = dataset->FindField("GRUPO_CLIENTE_")) GRUPO_CLIENTE_ = f->AsString();
    if (auto* f = dataset->FindField("DESC_GRUPO_CLIENTE")) DESC_GRUPO_CLIENTE = f->AsString();
    if (auto* f = dataset->FindField("OBS_GRUPO_CLIENTE")) OBS_GRUPO_CLIENTE = f->AsString();
  } catch (const qv::Exception&) {
    // What was read stays; the flags say the object was not read.
    return;
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

int32_t TGrupoCliente::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO GRUPO_CLIENTE (GRUPO_CLIENTE_, DESC_GRUPO_CLIENTE, OBS_GRUPO_CLIENTE) VALUES "
      "(:GRUPO_CLIENTE_, :DESC_GRUPO_CLIENTE, :OBS_GRUPO_CLIENTE)");
  sql->ParamByName("GRUPO_CLIENTE_").SetString(GRUPO_CLIENTE_);
  sql->ParamByName("DESC_GRUPO_CLIENTE").SetString(DESC_GRUPO_CLIENTE);
  sql->ParamByName("OBS_GRUPO_CLIENTE").SetString(OBS_GRUPO_CLIENTE);
  // When this throws, the assignments below are not reached and the flags stay as they were before
  // the insert.
  const int32_t filas = Ejecutar(sql);
  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TGrupoCliente::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM GRUPO_CLIENTE WHERE GRUPO_CLIENTE_ = :GRUPO_CLIENTE_");
  query->ParamByName("GRUPO_CLIENTE_").SetString(GRUPO_CLIENTE_);
  int32_t resultado = 0;
  if (Abrir(query) > 0) {
    query->First();
    LeerCampos(query);
    resultado = 1;
  }
  query->Close();
  return resultado;
}

int32_t TGrupoCliente::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM GRUPO_CLIENTE WHERE GRUPO_CLIENTE_ = :GRUPO_CLIENTE_");
  sql->ParamByName("GRUPO_CLIENTE_").SetString(GRUPO_CLIENTE_);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

// The code appears only in the WHERE clause, so an update cannot rename a group: after a change of
// code it addresses the row of the new code, or none.
int32_t TGrupoCliente::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE GRUPO_CLIENTE SET DESC_GRUPO_CLIENTE=:DESC_GRUPO_CLIENTE, "
      "OBS_GRUPO_CLIENTE=:OBS_GRUPO_CLIENTE WHERE GRUPO_CLIENTE_=:GRUPO_CLIENTE_");
  sql->ParamByName("GRUPO_CLIENTE_").SetString(GRUPO_CLIENTE_);
  sql->ParamByName("DESC_GRUPO_CLIENTE").SetString(DESC_GRUPO_CLIENTE);
  sql->ParamByName("OBS_GRUPO_CLIENTE").SetString(OBS_GRUPO_CLIENTE);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

Variant TGrupoCliente::GetClave() { return Variant(GRUPO_CLIENTE_); }
void TGrupoCliente::SetClave(Variant clave) { GRUPO_CLIENTE_ = clave.ToString(); }
std::string TGrupoCliente::GetDescripcion() { return DESC_GRUPO_CLIENTE; }

}  // namespace qv::business
