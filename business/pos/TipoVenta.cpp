/*
 * Maintains the sale types, a small table of text codes with a description. Codigo is the key for
 * every statement, so it must be set before loading, rewriting or deleting. The writes go through
 * one shared helper that runs the statement and settles the object's flags.
 */
#include "business/pos/TipoVenta.h"

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/treasury/Comun.h"

#include "platform/runtime/StrUtils.h"

namespace qv::business {

TTipoVenta::TTipoVenta() {
  Tabla = "TIPOVENTA";
  CamposClave = "TIPOVENTA_";
  // The key is text here, unlike the numeric key of the TicketBAI record.
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  NombreObjeto = "Tipo venta";
  CodigoObjeto = "TIPVEN";
}

TTipoVenta::~TTipoVenta() = default;

TTipoVenta& TTipoVenta::operator=(const TTipoVenta& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  return *this;
}

// Codes \"A\" and \"a\" make two types differ, while descriptions \"Bar\" and \"Bar \" under the
// same code do not.
bool TTipoVenta::operator!=(const TTipoVenta& o) const {
  if (Codigo != o.Codigo) return true;
  return qv::Trim(Descripcion) != qv::Trim(o.Descripcion);
}

void TTipoVenta::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TTipoVenta::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("TIPOVENTA_").AsString();
  Descripcion = dataset->FieldByName("DESCTIPOVENTA").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TTipoVenta::GetClave() { return Variant(Codigo); }
void TTipoVenta::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TTipoVenta::GetDescripcion() { return Descripcion; }

int32_t TTipoVenta::Save(TIBSQL* sql) {
  SetSQL(sql, {"INSERT INTO TIPOVENTA(TIPOVENTA_,DESCTIPOVENTA) VALUES (UPPER(:TIPOVENTA_), :descripcion)"});
  sql->ParamByName("TIPOVENTA_").SetString(Codigo);
  sql->ParamByName("descripcion").SetString(Descripcion);
  // The last argument is the value Actualizado ends with: 0 after an insert or delete, 1 after an
  // update.
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TTipoVenta::Consulta(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM TIPOVENTA WHERE TIPOVENTA_ = :TIPOVENTA_"});
  query->ParamByName("TIPOVENTA_").SetString(Codigo);
  const int32_t filas = Abrir(query);
  // With no row the object is left as it was, flags included, so callers must check the returned
  // count.
  if (filas > 0) {
    query->First();
    LeerCampos(query);
    Nuevo = 0;
    Modificado = 0;
  }
  query->Close();
  return filas;
}

int32_t TTipoVenta::Eliminar(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM TIPOVENTA WHERE TIPOVENTA_ = :TIPOVENTA_"});
  sql->ParamByName("TIPOVENTA_").SetString(Codigo);
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TTipoVenta::Update(TIBSQL* sql) {
  // The code appears only in the WHERE, so changing Codigo before this call addresses another row
  // instead of renaming this one.
  SetSQL(sql, {"UPDATE TIPOVENTA SET DESCTIPOVENTA = :descripcion WHERE TIPOVENTA_ = :TIPOVENTA_"});
  sql->ParamByName("descripcion").SetString(Descripcion);
  sql->ParamByName("TIPOVENTA_").SetString(Codigo);
  return EjecutarEscritura(*this, sql, 1);
}

}  // namespace qv::business
