/*
 * Keeps a department in step with its row, found by its text code. Consulta runs the select and
 * hands the row to LeerCampos, while Save and Update share one binding function and Eliminar binds
 * the key alone. The caller supplies the query or statement object, and its SQL is replaced on
 * each call. The code has to be set before any of these calls.
 */
#include "business/pos/Departamento.h"

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/treasury/Comun.h"

namespace qv::business {

TDepartamento::TDepartamento() {
  Tabla = "DEPARTAMENTO";
  CamposClave = "DEPARTAMENTO_";
  // The code is text, so the key is not numeric; GetClave and SetClave carry it as a string.
  ClaveNumerica = 0;
  LongitudCodigo = 4;
  NombreObjeto = "Departamento";
  CodigoObjeto = "DPTO";
}

TDepartamento::~TDepartamento() = default;

TDepartamento& TDepartamento::operator=(const TDepartamento& o) {
  if (this == &o) return *this;
  SetCodigo(o.Codigo);
  SetDescripcion(o.Descripcion);
  SetObservaciones(o.Observaciones);
  return *this;
}

void TDepartamento::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  Observaciones.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TDepartamento::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("departamento_").AsString();
  Descripcion = dataset->FieldByName("descripcion").AsString();
  Observaciones = dataset->FieldByName("observaciones").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

int32_t TDepartamento::Consulta(TIBQuery* query) {
  SetSQL(query, {"SELECT departamento_, descripcion, observaciones ", "FROM departamento",
                 "WHERE departamento_=:departamento_"});
  query->ParamByName("departamento_").SetString(Codigo);
  int32_t filas = 0;
  // With no row, LeerCampos is skipped and the result stays 0, so the object keeps what it held.
  if (Abrir(query) > 0) {
    query->First();
    LeerCampos(query);
    filas = query->RecordCount();
    Nuevo = 0;
    Modificado = 0;
  }
  query->Close();
  return filas;
}

namespace {

// Usable only with statements that name all three parameters, as the insert and the update do.
void EnlazarDepartamento(TIBSQL* sql, const TDepartamento& d) {
  sql->ParamByName("DEPARTAMENTO_").SetString(d.Codigo);
  sql->ParamByName("DESCRIPCION").SetString(d.Descripcion);
  sql->ParamByName("OBSERVACIONES").SetString(d.Observaciones);
}

}  // namespace

int32_t TDepartamento::Save(TIBSQL* sql) {
  SetSQL(sql, {"INSERT INTO DEPARTAMENTO ", " (DEPARTAMENTO_, DESCRIPCION, OBSERVACIONES)",
               " VALUES (:DEPARTAMENTO_, :DESCRIPCION, :OBSERVACIONES)"});
  EnlazarDepartamento(sql, *this);
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TDepartamento::Update(TIBSQL* sql) {
  // The code only selects the row and is never rewritten, so this cannot rename a department.
  SetSQL(sql, {"UPDATE DEPARTAMENTO SET DESCRIPCION=:DESCRIPCION, OBSERVACIONES=:OBSERVACIONES ",
               "WHERE DEPARTAMENTO_=:DEPARTAMENTO_"});
  EnlazarDepartamento(sql, *this);
  return EjecutarEscritura(*this, sql, 1);
}

int32_t TDepartamento::Eliminar(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM DEPARTAMENTO WHERE DEPARTAMENTO_=:DEPARTAMENTO_"});
  // The delete has no parameter but the key, so EnlazarDepartamento would not fit here.
  sql->ParamByName("DEPARTAMENTO_").SetString(Codigo);
  return EjecutarEscritura(*this, sql, 0);
}

Variant TDepartamento::GetClave() { return Variant(Codigo); }
void TDepartamento::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TDepartamento::GetDescripcion() { return Descripcion; }

}  // namespace qv::business
