#include "business/commercial/Vale.h"

#include "business/pos/Caja.h"

namespace qv::business {

TVale::TVale() : Caja(std::make_unique<TCaja>()) {
  NombreObjeto = "Vale";
  CodigoObjeto = "VALE";
  Tabla = "VALE";
  CamposClave = "VALE_";
  ClaveNumerica = 1;
  TimeUpdate = qv::Now();
}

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
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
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
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TVale::GetClave() { return Variant(Numero); }
void TVale::SetClave(Variant clave) { Numero = clave.ToInt(); }

}  // namespace qv::business
