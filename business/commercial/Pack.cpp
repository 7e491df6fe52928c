#include "business/commercial/Pack.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

namespace {

std::string LeerTexto(TDataSet* ds, const char* alias, const char* columna) {
  if (auto* f = ds->FindField(alias)) return f->AsString();
  return ds->FieldByName(columna).AsString();
}

}  // namespace

TPack::TPack() {
  NombreObjeto = "Pack de artículos";
  CodigoObjeto = "PACKAR";
  Tabla = "PACK";
  CamposClave = "PACK_";
  ClaveNumerica = 0;
  LongitudCodigo = 14;
  ValoresArticulo();
}

TPack::TPack(const TPack& o) : TPack() { Copiar(o); }

TPack::~TPack() = default;

void TPack::ValoresArticulo() {
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  a->SetCodigo("");
  a->SetNombre("");
  if (a->Familia != nullptr) a->Familia->SetCodigo("PAC");
  if (a->SubFamilia != nullptr) a->SubFamilia->SetCodigo("PACK");
  if (a->Iva != nullptr) a->Iva->SetCodigo(21);
  a->IvaCompra->SetCodigo(21);
  if (a->Magnitud != nullptr) a->Magnitud->SetCodigo("U");
}

void TPack::Limpiar() {
  if (TArticulo* a = GetArticulo()) a->Limpiar();
  ValoresArticulo();
  LimpiarComponentes();
  TKit::Limpiar();
}

void TPack::LeerCampos(TDataSet* dataset) {
  SetCodigo(LeerTexto(dataset, "ppack_", "pack_"));
  SetNombre(LeerTexto(dataset, "pnombre", "nombre"));
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

void TPack::LeerCabecera(TDataSet* dataset) {
  Codigo = dataset->FieldByName("pack_").AsString();
  Nombre = dataset->FieldByName("nombre").AsString();
}

bool TPack::Existe(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT " + CamposClave + " FROM " + Tabla + " WHERE " + CamposClave +
                   " = :codigo_");
  query->ParamByName("codigo_").SetString(Codigo);
  const bool encontrado = Abrir(query) > 0;
  query->Close();
  return encontrado;
}

TPack& TPack::Copiar(const TPack& o) {
  if (this == &o) return *this;
  SetCodigo(o.Codigo);
  SetNombre(o.Nombre);
  SetPrecio(o.GetPrecio());
  TArticulo* a = GetArticulo();
  const TArticulo* oa = o.GetArticulo();
  if (a != nullptr && oa != nullptr) *a = *oa;
  LimpiarComponentes();
  for (int32_t i = 0; i < o.NumComponentes(); ++i) *NuevoComponente() = *o.GetComponente(i);
  return *this;
}

}  // namespace qv::business
