#include "business/pos/MenuTPV.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"

namespace qv::business {

namespace {

// The first of the two columns that the dataset has; the second is required.
qv::db::TField& Campo(TDataSet* ds, const char* alias, const char* columna) {
  if (auto* f = ds->FindField(alias)) return *f;
  return ds->FieldByName(columna);
}

}  // namespace

TMenuTPV::TMenuTPV() {
  Tabla = "MENU";
  CamposClave = "MENU_";
  ClaveNumerica = 0;
  LongitudCodigo = 14;
  NombreObjeto = "Menú";
  CodigoObjeto = "MENU";
  DefectosArticulo();
}

TMenuTPV::~TMenuTPV() {
  LiberarSubobjetosArticulo();
  LimpiarGrupos();
}

void TMenuTPV::DefectosArticulo() {
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  if (a->Familia != nullptr) a->Familia->SetCodigo(kFamiliaMenu);
  if (a->SubFamilia != nullptr) a->SubFamilia->SetCodigo(kSubfamiliaMenu);
  if (a->Iva != nullptr) a->Iva->SetCodigo(kIvaMenu);
  a->IvaCompra->SetCodigo(kIvaMenu);
  if (a->Magnitud != nullptr) a->Magnitud->SetCodigo(kMagnitudMenu);
}

TMenuTPV& TMenuTPV::operator=(const TMenuTPV& o) {
  if (this == &o) return *this;
  SetCodigo(o.Codigo);
  SetNombre(o.Nombre);
  SetPrecio(o.Precio);
  if (GetArticulo() != nullptr && o.GetArticulo() != nullptr) *GetArticulo() = *o.GetArticulo();
  NPlatos = o.NPlatos;
  LimpiarGrupos();
  for (TGrupo* g : o.Grupos) {
    if (g == nullptr) continue;
    auto* copia = new TGrupo();
    Grupos.Add(copia);
    *copia = *g;
    copia->Menu = this;
  }
  return *this;
}

void TMenuTPV::Limpiar() {
  NPlatos = 0;
  if (TArticulo* a = GetArticulo()) {
    a->Limpiar();
    a->Codigo.clear();
    a->Nombre.clear();
    DefectosArticulo();
  }
  LimpiarGrupos();
  TKit::Limpiar();
}

void TMenuTPV::LeerCampos(TDataSet* dataset) {
  SetCodigo(Campo(dataset, "MMENU_", "MENU_").AsString());
  SetNombre(Campo(dataset, "MNOMBRE", "NOMBRE").AsString());
  NPlatos = Campo(dataset, "MNPLATOS", "NPLATOS").AsInteger();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

void TMenuTPV::LeerCabecera(TDataSet* dataset) {
  Codigo = dataset->FieldByName("menu_").AsString();
  Nombre = dataset->FieldByName("nombre").AsString();
  NPlatos = dataset->FieldByName("NPLATOS").AsInteger();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

TGrupo* TMenuTPV::GetGrupo(int32_t index) const {
  if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Grupos.Items(static_cast<size_t>(index));
}

void TMenuTPV::LimpiarGrupos() { Grupos.Clear(); }

}  // namespace qv::business
