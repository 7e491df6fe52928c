#include "business/catalogue/Pais.h"

namespace qv::business {

// ---- TPais ----

TPais::TPais() { Limpiar(); }

TPais::~TPais() { LimpiarProvincias(); }

TPais& TPais::operator=(const TPais& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  return *this;
}

void TPais::Limpiar() {
  Codigo = 724;
  Iso3166_3 = "ESP";
  Iso3166_2 = "ES";
  Nombre = "España";
  LimpiarProvincias();
}

void TPais::LimpiarProvincias() { Provincias.Clear(); }

void TPais::LeerCampos(TDataSet* dataset) {
  Limpiar();
  Codigo = dataset->FieldByName("pais_").AsInteger();
  Nombre = dataset->FieldByName("pais").AsString();
  Iso3166_2 = dataset->FieldByName("iso3166_2").AsString();
  Iso3166_3 = dataset->FieldByName("iso3166_3").AsString();
  while (!dataset->Eof() && dataset->FieldByName("pais_").AsInteger() == Codigo) {
    if (!dataset->FieldByName("pais_").IsNull()) {
      auto* p = new TProvincia();
      Provincias.Add(p);
      p->LeerCampos(dataset);
    }
    dataset->Next();
  }
}

// ---- TProvincia ----

TProvincia::TProvincia() : Pais(std::make_unique<TPais>()) { Limpiar(); }

TProvincia::~TProvincia() = default;

TProvincia& TProvincia::operator=(const TProvincia& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  Autonomia = o.Autonomia;
  NutIII = o.NutIII;
  return *this;
}

void TProvincia::Limpiar() {
  Codigo = 0;
  Autonomia = 0;
  Nombre.clear();
  NutIII.clear();
  Pais->Limpiar();
}

void TProvincia::LeerCampos(TDataSet* dataset) {
  Limpiar();
  Codigo = dataset->FieldByName("PROVINCIA_").AsInteger();
  Nombre = dataset->FieldByName("PROVINCIA").AsString();
  NutIII = dataset->FieldByName("NUT_III").AsString();
  Autonomia = dataset->FieldByName("AUTONOMIA_").AsInteger();
  Pais->SetCodigo(dataset->FieldByName("PAIS_").AsInteger());
  Pais->SetNombre(dataset->FieldByName("PAIS").AsString());
}

}  // namespace qv::business
