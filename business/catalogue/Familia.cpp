#include "business/catalogue/Familia.h"

#include <exception>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/purchases/Proveedor.h"

namespace qv::business {

namespace {

// The first of the columns that the dataset has, as text; the last one is
// required (a missing one raises the dataset's error).
std::string LeerTexto(TDataSet* ds, const char* alias, const char* columna) {
  if (auto* f = ds->FindField(alias)) return f->AsString();
  return ds->FieldByName(columna).AsString();
}

}  // namespace

// ---- TSubFamilia ----

TSubFamilia::TSubFamilia() : Propiedades(new TConjuntoPropiedades()) {
  Tabla = "SUBFAMILIA";
  CamposClave = "SUBFAMILIA_";
  ClaveNumerica = 0;
  LongitudCodigo = 4;
  NombreObjeto = "Subfamilia";
  CodigoObjeto = "SUBFAM";
}

TSubFamilia::~TSubFamilia() {
  LimpiarArticulos();
  delete Propiedades;
}

void TSubFamilia::LimpiarArticulos() {
  for (TArticulo* a : Articulos) {
    if (a == nullptr) continue;
    if (a->SubFamilia != nullptr && a->SubFamilia->Familia != nullptr) {
      TFamilia* f = a->SubFamilia->Familia;
      a->SubFamilia->Familia = nullptr;
      if (a->Familia == f) a->Familia = nullptr;
      delete f;
    }
    delete a->SubFamilia;
    a->SubFamilia = nullptr;
    delete a->Familia;
    a->Familia = nullptr;
    delete a->Magnitud;
    a->Magnitud = nullptr;
    delete a->Iva;
    a->Iva = nullptr;
    delete a->Proveedor;
    a->Proveedor = nullptr;
  }
  Articulos.Clear();
}

TSubFamilia& TSubFamilia::operator=(const TSubFamilia& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  CtaConVentas = o.CtaConVentas;
  CtaConCompras = o.CtaConCompras;
  *Propiedades = *o.Propiedades;
  FormulaStock = o.FormulaStock;
  if (Familia != nullptr && o.Familia != nullptr) *Familia = *o.Familia;
  Dato1 = o.Dato1;
  Dato2 = o.Dato2;
  return *this;
}

void TSubFamilia::Limpiar() {
  LimpiarArticulos();
  Codigo.clear();
  Nombre.clear();
  CtaConVentas.clear();
  CtaConCompras.clear();
  FormulaStock.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
  Dato1 = 0;
  Dato2 = 0;
  if (Familia != nullptr) Familia->Limpiar();
  Propiedades->Vaciar();
}

void TSubFamilia::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("SUBFAMILIA_").AsString();
  Nombre = LeerTexto(dataset, "NOMSF", "NOMBRE");
  CtaConVentas = LeerTexto(dataset, "CTACONSF_VENTAS", "CTACON");
  CtaConCompras = LeerTexto(dataset, "CTACONSF_COMPRAS", "CTACON_COMPRAS");
  if (Familia != nullptr) {
    try {
      Familia->LeerCampos(dataset);
    } catch (const std::exception&) {
      // A row without the family's columns leaves the family as far as it got.
    }
  }
  if (auto* f = dataset->FindField("FORMULASTOCK")) FormulaStock = f->AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TSubFamilia::GetClave() { return Variant(Codigo); }
void TSubFamilia::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TSubFamilia::GetDescripcion() { return Nombre; }

// ---- TFamilia ----

TFamilia::TFamilia() {
  Tabla = "FAMILIA";
  CamposClave = "FAMILIA_";
  ClaveNumerica = 0;
  LongitudCodigo = 3;
  NombreObjeto = "Familia";
  CodigoObjeto = "FAMILI";
}

TFamilia::~TFamilia() { LimpiarSubfamilias(); }

TFamilia& TFamilia::operator=(const TFamilia& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  CtaConVentas = o.CtaConVentas;
  CtaConCompras = o.CtaConCompras;
  return *this;
}

void TFamilia::Limpiar() {
  LimpiarSubfamilias();
  Codigo.clear();
  Nombre.clear();
  CtaConVentas.clear();
  CtaConCompras.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TFamilia::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("FAMILIA_").AsString();
  Nombre = LeerTexto(dataset, "NOMFAM", "NOMBRE");
  CtaConVentas = LeerTexto(dataset, "CTACONF_VENTAS", "CTACON");
  CtaConCompras = LeerTexto(dataset, "CTACONF_COMPRAS", "CTACON_COMPRAS");
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TFamilia::GetClave() { return Variant(Codigo); }
void TFamilia::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TFamilia::GetDescripcion() { return Nombre; }

int32_t TFamilia::Cargar(TIBQuery* query) { return CargarSubfamilias(query); }

int32_t TFamilia::Vaciar() {
  const int32_t n = Subfamilias.Count();
  LimpiarSubfamilias();
  return n;
}

TObjetoGestion* TFamilia::GetElemento(int32_t index) { return GetSubFamilia(index); }

int32_t TFamilia::NumElementos() { return Subfamilias.Count(); }

TSubFamilia* TFamilia::GetSubFamilia(int32_t index) {
  if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Subfamilias.Items(static_cast<size_t>(index));
}

void TFamilia::LimpiarSubfamilias() { Subfamilias.Clear(); }

int32_t TFamilia::CargarSubfamilias(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT subfamilia_, nombre, ctacon, ctacon_compras");
  query->SQL().Add("FROM subfamilia");
  query->SQL().Add("ORDER BY subfamilia_ ASC");
  if (!query->Prepared()) query->Prepare();
  query->Open();
  const int32_t n = query->RecordCount();
  if (n > 0) {
    query->First();
    while (!query->Eof()) {
      auto* sf = new TSubFamilia();
      Subfamilias.Add(sf);
      sf->SetCodigo(query->FieldByName("subfamilia_").AsString());
      sf->SetNombre(query->FieldByName("nombre").AsString());
      sf->SetCtaConVentas(query->FieldByName("ctacon").AsString());
      sf->SetCtaConCompras(query->FieldByName("ctacon_compras").AsString());
      query->Next();
    }
  }
  query->Close();
  return n;
}

}  // namespace qv::business
