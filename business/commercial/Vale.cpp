/*
 * Maps a voucher to its VALE row and back. A new voucher needs its number, for example from
 * NuevoCodigo, before Save, which assigns none itself; an existing one is loaded by Consulta under
 * the number already in the object. Insert and update share one parameter binder, so their SQL
 * texts must name the same parameters. Expiry and cancellation dates are read from the row, but
 * neither statement takes them from the object.
 */
#include "business/commercial/Vale.h"

#include "business/commercial/NumeroLibre.h"
#include "business/framework/Sentencia.h"
#include "business/pos/Caja.h"
#include "business/commercial/Carga.h"

namespace qv::business {

// The till is created here because clearing, reading and binding all dereference it directly.
TVale::TVale() : Caja(std::make_unique<TCaja>()) {
  NombreObjeto = "Vale";
  CodigoObjeto = "VALE";
  Tabla = "VALE";
  CamposClave = "VALE_";
  ClaveNumerica = 1;
  TimeUpdate = qv::Now();
}

// The destructor is defined here because the header only forward-declares TCaja, and deleting the
// till needs the complete type.
TVale::~TVale() { Caja.reset(); }

void TVale::Limpiar() {
  Numero = 0;
  Cliente = 0;
  Importe = 0;
  FechaExped = 0;
  Caducidad = 0;
  FechaCancelacion = 0;
  Caja->Limpiar();
  Sincronizado = false;
  TimeUpdate = qv::Now();
  Observaciones.clear();
  FijarEstados(*this, 1, 0, 0);
}

void TVale::LeerCampos(TDataSet* dataset) {
  Cliente = dataset->FieldByName("CLIENTE_").AsInteger();
  Numero = dataset->FieldByName("VALE_").AsInteger();
  Importe = dataset->FieldByName("IMPORTE").AsDouble();
  FechaExped = dataset->FieldByName("FECHAEXPED").AsDateTime();
  FechaCancelacion = dataset->FieldByName("FECHACANCELACION").AsDateTime();
  Caducidad = dataset->FieldByName("CADUCIDAD").AsDateTime();
  Caja->SetCodigo(dataset->FieldByName("CAJA_").AsInteger());
  Sincronizado = dataset->FieldByName("SINCRONIZADO").AsString() == "S";
  TimeUpdate = dataset->FieldByName("TIMEUPDATE").AsDateTime();
  Delegacion = dataset->FieldByName("DELEGACION").AsInteger();
  Observaciones = dataset->FieldByName("OBSERVACIONES").AsString();
  FijarEstados(*this, 0, 0, 1);
}

Variant TVale::NuevoCodigo(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  // Numbers of 0 or below are left out and the rest come in ascending order, so the first gap is
  // the answer: with 1, 2 and 4 stored it is 3.
  query->SQL().Add("SELECT vale_ FROM vale WHERE vale_>0 ORDER BY vale_ ASC;");
  return Variant(PrimerNumeroLibre(query, 9999, "vale"));
}

namespace {

void EnlazarVale(TIBSQL* sql, const TVale& v) {
  sql->ParamByName("VALE_").SetInteger(v.Numero);
  sql->ParamByName("IMPORTE").SetDouble(v.Importe);
  sql->ParamByName("FECHAEXPED").SetDate(v.FechaExped);
  sql->ParamByName("CLIENTE_").SetInteger(v.Cliente);
  sql->ParamByName("CAJA_").SetInteger(v.Caja->Codigo);
  sql->ParamByName("SINCRONIZADO").SetString(EscribirSN(v.Sincronizado));
  // The time held in the object is stored as it is; neither Save nor Update refreshes it.
  sql->ParamByName("TIMEUPDATE").SetDateTime(v.TimeUpdate);
  sql->ParamByName("DELEGACION").SetInteger(v.Delegacion);
  sql->ParamByName("OBSERVACIONES").SetString(v.Observaciones);
}

}  // namespace

int32_t TVale::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO VALE (VALE_, IMPORTE, FECHAEXPED, FECHACANCELACION, CADUCIDAD, CLIENTE_, "
      "CAJA_, SINCRONIZADO, TIMEUPDATE, DELEGACION, OBSERVACIONES) ");
  sql->SQL().Add(
      "VALUES (:VALE_, :IMPORTE, :FECHAEXPED, NULL, NULL, :CLIENTE_, :CAJA_, :SINCRONIZADO, "
      ":TIMEUPDATE, :DELEGACION, :OBSERVACIONES)");
  EnlazarVale(sql, *this);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TVale::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM VALE WHERE VALE_ = :VALE_");
  query->ParamByName("VALE_").SetInteger(Numero);
  return CargarPrimeraFila(*this, query, false);
}

int32_t TVale::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM VALE WHERE VALE_ = :VALE_");
  sql->ParamByName("VALE_").SetInteger(Numero);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

int32_t TVale::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // VALE_ appears only in the WHERE clause, so changing Numero before this call addresses another
  // row instead of renumbering this one.
  sql->SQL().Add(
      "UPDATE VALE SET IMPORTE = :IMPORTE, FECHAEXPED = :FECHAEXPED, CLIENTE_ = :CLIENTE_, "
      "CAJA_ = :CAJA_, SINCRONIZADO=:SINCRONIZADO, TIMEUPDATE=:TIMEUPDATE, "
      "DELEGACION=:DELEGACION, OBSERVACIONES=:OBSERVACIONES WHERE VALE_ = :VALE_");
  EnlazarVale(sql, *this);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

Variant TVale::GetClave() { return Variant(Numero); }
void TVale::SetClave(Variant clave) { Numero = clave.ToInt(); }

}  // namespace qv::business
