#include "business/pos/Departamento.h"

namespace qv::business {

TDepartamento::TDepartamento() {
  Tabla = "DEPARTAMENTO";
  CamposClave = "DEPARTAMENTO_";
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

Variant TDepartamento::GetClave() { return Variant(Codigo); }
void TDepartamento::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TDepartamento::GetDescripcion() { return Descripcion; }

}  // namespace qv::business
