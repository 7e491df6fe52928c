#include "business/treasury/ConceptoCartera.h"

namespace qv::business {

TConceptoCartera::TConceptoCartera() { NombreObjeto = "Concepto Cartera"; }

TConceptoCartera::~TConceptoCartera() = default;

Variant TConceptoCartera::GetClave() { return Variant(Codigo); }
void TConceptoCartera::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TConceptoCartera::GetDescripcion() { return Descripcion; }

void TConceptoCartera::LimpiarConcepto(char partidaDefecto) {
  Codigo = 0;
  Descripcion.clear();
  Contrapartida.clear();
  Partida = partidaDefecto;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TConceptoCartera::LeerConcepto(TDataSet* dataset) {
  Codigo = dataset->FieldByName("concepto_").AsInteger();
  Descripcion = dataset->FieldByName("descripcion").AsString();
  const std::string partida = dataset->FieldByName("partida").AsString();
  Partida = partida.empty() ? '\0' : partida[0];
  Contrapartida = dataset->FieldByName("contrapartida").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

TConceptoCarteraCliente::TConceptoCarteraCliente() {
  NombreObjeto = "Concepto Cartera Cliente";
  CodigoObjeto = "CCARCL";
  Tabla = "CONCEPTOCARTERA";
  CamposClave = "CONCEPTO_";
  ClaveNumerica = 1;
  // A concept that is only given a number books on its kind's side.
  Partida = PartidaDefecto;
}

void TConceptoCarteraCliente::Limpiar() { LimpiarConcepto(PartidaDefecto); }
void TConceptoCarteraCliente::LeerCampos(TDataSet* dataset) { LeerConcepto(dataset); }

TConceptoCarteraProveedor::TConceptoCarteraProveedor() {
  NombreObjeto = "Concepto Cartera Proveedor";
  CodigoObjeto = "CCARPR";
  Tabla = "CONCEPTOCARTERA";
  CamposClave = "CONCEPTO_";
  ClaveNumerica = 1;
  Partida = PartidaDefecto;
}

void TConceptoCarteraProveedor::Limpiar() { LimpiarConcepto(PartidaDefecto); }
void TConceptoCarteraProveedor::LeerCampos(TDataSet* dataset) { LeerConcepto(dataset); }

}  // namespace qv::business
