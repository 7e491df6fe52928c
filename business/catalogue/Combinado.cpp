#include "business/catalogue/Combinado.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"

namespace qv::business {

TCombinado::TCombinado() {
  Tabla = "COMBINADO";
  CamposClave = "COMBINADO_";
  ClaveNumerica = 0;
  LongitudCodigo = 14;
  NombreObjeto = "Combinado";
  CodigoObjeto = "COMBI";
  PonerDefectosArticulo();
  ValorPropiedad.Propiedad = &Propiedad;
}

TCombinado::~TCombinado() {
  LiberarSubobjetosArticulo();
  LimpiarComponentes();
}

void TCombinado::PonerDefectosArticulo() {
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  a->SetCodigo("");
  a->SetNombre("");
  a->Familia->SetCodigo("COM");
  a->SubFamilia->SetCodigo("COMB");
  a->Iva->SetCodigo(10);
  a->IvaCompra->SetCodigo(10);
  a->Magnitud->SetCodigo("U");
}

void TCombinado::Limpiar() {
  if (TArticulo* a = GetArticulo()) a->Limpiar();
  PonerDefectosArticulo();
  Propiedad.Limpiar();
  ValorPropiedad.SetValor("");
  LimpiarComponentes();
  TKit::Limpiar();
}

void TCombinado::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("CCOMBINADO_")) {
    SetCodigo(f->AsString());
  } else {
    SetCodigo(dataset->FieldByName("COMBINADO_").AsString());
  }
  if (auto* f = dataset->FindField("CNOMBRE")) {
    SetNombre(f->AsString());
  } else {
    SetNombre(dataset->FieldByName("NOMBRE").AsString());
  }
  if (auto* f = dataset->FindField("CODARTBASE"); f != nullptr && GetArticulo() != nullptr) {
    GetArticulo()->SetCodigo(f->AsString());
  }
  if (auto* f = dataset->FindField("PROPIEDAD_")) Propiedad.SetCodigo(f->AsString());
  if (auto* f = dataset->FindField("VALOR_PROP")) ValorPropiedad.SetValor(f->AsString());
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

void TCombinado::LeerCabecera(TDataSet* dataset) {
  Codigo = dataset->FieldByName("COMBINADO_").AsString();
  Nombre = dataset->FieldByName("NOMBRE").AsString();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

TCombinado* TCombinado::Copiar(const TCombinado& o) {
  if (this == &o) return this;
  SetCodigo(o.Codigo);
  SetNombre(o.Nombre);
  SetPrecio(o.GetPrecio());
  TArticulo* a = GetArticulo();
  const TArticulo* oa = o.GetArticulo();
  if (a != nullptr && oa != nullptr) *a = *oa;
  LimpiarComponentes();
  for (int32_t i = 0; i < o.NumComponentes(); ++i) *NuevoComponente() = *o.GetComponente(i);
  ValorPropiedad = o.ValorPropiedad;
  Propiedad = o.Propiedad;
  return this;
}

}  // namespace qv::business
