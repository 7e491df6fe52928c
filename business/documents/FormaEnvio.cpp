/*
 * Reads, inserts, updates and deletes one FORMAENVIO row by its text code. Consulta, Save, Update
 * and Eliminar replace the SQL of the statement they are given, bind FORMAENVIO_ by name and
 * return the row count. Each works on the code held in the object, so it must be set beforehand.
 * Nuevo, Modificado and Actualizado record where the object stands and change after these calls
 * and in Limpiar and LeerCampos.
 */
#include "business/documents/FormaEnvio.h"

#include "business/framework/Sentencia.h"

namespace qv::business {

TFormaEnvio::TFormaEnvio() {
  Tabla = "FORMAENVIO";
  CamposClave = "FORMAENVIO_";
  ClaveNumerica = 0;
  LongitudCodigo = 3;
  NombreObjeto = "Forma Envío";
  CodigoObjeto = "FRMENV";
}

TFormaEnvio::~TFormaEnvio() = default;

// The target's flags are not touched, so an assignment does not raise Modificado.
TFormaEnvio& TFormaEnvio::operator=(const TFormaEnvio& o) {
  if (this == &o) return *this;
  FORMAENVIO_ = o.FORMAENVIO_;
  DESCRIPCION = o.DESCRIPCION;
  return *this;
}

void TFormaEnvio::Limpiar() {
  FORMAENVIO_.clear();
  DESCRIPCION.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TFormaEnvio::LeerCampos(TDataSet* dataset) {
  FORMAENVIO_ = dataset->FieldByName("formaenvio_").AsString();
  DESCRIPCION = dataset->FieldByName("Descripcion").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TFormaEnvio::GetClave() { return Variant(FORMAENVIO_); }
void TFormaEnvio::SetClave(Variant clave) { FORMAENVIO_ = clave.ToString(); }
std::string TFormaEnvio::GetDescripcion() { return DESCRIPCION; }

int32_t TFormaEnvio::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT formaenvio_,descripcion");
  query->SQL().Add("FROM FORMAENVIO");
  query->SQL().Add("WHERE formaenvio_=:formaenvio_");
  query->ParamByName("formaenvio_").SetString(FORMAENVIO_);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    LeerCampos(query);
    Nuevo = 0;
    Modificado = 0;
  }
  // Closed whether or not a row was found, so the caller's query comes back without an open
  // cursor.
  query->Close();
  return filas;
}

int32_t TFormaEnvio::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM FORMAENVIO WHERE formaenvio_=:formaenvio_");
  sql->ParamByName("formaenvio_").SetString(FORMAENVIO_);
  const int32_t filas = Ejecutar(sql);
  // The code and description stay in memory after the delete; Limpiar is what empties them.
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TFormaEnvio::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO FORMAENVIO ");
  sql->SQL().Add(" (FORMAENVIO_,DESCRIPCION)");
  sql->SQL().Add(" VALUES (:FORMAENVIO_,:DESCRIPCION)");
  sql->ParamByName("FORMAENVIO_").SetString(FORMAENVIO_);
  sql->ParamByName("DESCRIPCION").SetString(DESCRIPCION);
  const int32_t filas = Ejecutar(sql);
  // An insert leaves Actualizado off, whereas Update and LeerCampos turn it on.
  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TFormaEnvio::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE FORMAENVIO SET DESCRIPCION=:DESCRIPCION ");
  sql->SQL().Add("WHERE FORMAENVIO_=:FORMAENVIO_");
  sql->ParamByName("FORMAENVIO_").SetString(FORMAENVIO_);
  sql->ParamByName("DESCRIPCION").SetString(DESCRIPCION);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

}  // namespace qv::business
