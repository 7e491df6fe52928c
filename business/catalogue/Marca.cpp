#include "business/catalogue/Marca.h"

namespace qv::business {

// ---- TMarca ----

TMarca::TMarca() {
  NombreObjeto = "Marca";
  CodigoObjeto = "MARCA";
  Tabla = "MARCA";
  CamposClave = "MARCA_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
}

TMarca::~TMarca() = default;

TMarca& TMarca::operator=(const TMarca& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  Descripcion = o.Descripcion;
  Dato1 = o.Dato1;
  Dato2 = o.Dato2;
  return *this;
}

void TMarca::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Descripcion.clear();
  Dato1 = 0;
  Dato2 = 0;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TMarca::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("marca_").AsString();
  Nombre = dataset->FieldByName("marca").AsString();
  Descripcion = dataset->FieldByName("descripcion").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TMarca::GetClave() { return Variant(Codigo); }
void TMarca::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TMarca::GetDescripcion() { return Descripcion; }

// ---- TMagnitud ----

TMagnitud::TMagnitud() {
  NombreObjeto = "Magnitud";
  CodigoObjeto = "MAGNIT";
  Tabla = "MAGNITUD";
  CamposClave = "MAGNITUD_";
  ClaveNumerica = 0;
  LongitudCodigo = 2;
}

TMagnitud::~TMagnitud() = default;

TMagnitud& TMagnitud::operator=(const TMagnitud& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  Sexagesimal = o.Sexagesimal;
  PorCajas = o.PorCajas;
  return *this;
}

void TMagnitud::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  Sexagesimal = false;
  PorCajas = false;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TMagnitud::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("magnitud_").AsString();
  if (auto* f = dataset->FindField("descripcion")) Descripcion = f->AsString();
  if (auto* f = dataset->FindField("sexagesimal")) Sexagesimal = LeerSN(*f);
  if (auto* f = dataset->FindField("porcajas")) PorCajas = LeerSN(*f);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TMagnitud::GetClave() { return Variant(Codigo); }
void TMagnitud::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TMagnitud::GetDescripcion() { return Descripcion; }

}  // namespace qv::business
