#include "business/customers/DetalleTjtaFidelizacion.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TDetalleTjtaFidelizacion::TDetalleTjtaFidelizacion() = default;

TDetalleTjtaFidelizacion::~TDetalleTjtaFidelizacion() = default;

TDetalleTjtaFidelizacion& TDetalleTjtaFidelizacion::operator=(const TDetalleTjtaFidelizacion& o) {
  if (this == &o) return *this;
  Articulo.reset();
  SubFamilia.reset();
  Marca.reset();
  if (o.Articulo) {
    Articulo = std::make_unique<TArticulo>();
    *Articulo = *o.Articulo;
  }
  if (o.Marca) {
    Marca = std::make_unique<TMarca>();
    *Marca = *o.Marca;
  }
  if (o.SubFamilia) {
    SubFamilia = std::make_unique<TSubFamilia>();
    *SubFamilia = *o.SubFamilia;
  }
  FIDE_TT_INICIO = o.FIDE_TT_INICIO;
  FIDE_TT_FIN = o.FIDE_TT_FIN;
  FIDE_TT_PTOS_ACUM = o.FIDE_TT_PTOS_ACUM;
  FIDE_TT_IMP_ACUM = o.FIDE_TT_IMP_ACUM;
  return *this;
}

void TDetalleTjtaFidelizacion::Limpiar() {}

void TDetalleTjtaFidelizacion::LeerCampos(TDataSet* dataset) {
  try {
    if (auto& f = dataset->FieldByName("FIDE_TT_ARTICULO_"); !f.IsNull()) {
      // A detail read twice holds the article of the last row only.
      Articulo = std::make_unique<TArticulo>();
      Articulo->SetCodigo(f.AsString());
      Articulo->SetNombre(dataset->FieldByName("NOMBRE_ART").AsString());
    }
    if (auto& f = dataset->FieldByName("FIDE_TT_SUBFAMILIA_"); !f.IsNull()) {
      SubFamilia = std::make_unique<TSubFamilia>();
      SubFamilia->SetCodigo(f.AsString());
      SubFamilia->SetNombre(dataset->FieldByName("NOMBRE_SUBF").AsString());
    }
    if (auto& f = dataset->FieldByName("FIDE_TT_MARCA_"); !f.IsNull()) {
      Marca = std::make_unique<TMarca>();
      Marca->SetCodigo(f.AsString());
      Marca->SetNombre(dataset->FieldByName("NOMBRE_MARCA").AsString());
    }
    FIDE_TT_PTOS_ACUM = dataset->FieldByName("FIDE_TT_PTOS_ACUM").AsInteger();
    FIDE_TT_IMP_ACUM = dataset->FieldByName("FIDE_TT_IMP_ACUM").AsDouble();
    FIDE_TT_INICIO = dataset->FieldByName("FIDE_TT_INICIO").AsDateTime();
    FIDE_TT_FIN = dataset->FieldByName("FIDE_TT_FIN").AsDateTime();
  } catch (const qv::Exception&) {
    // A row without the detail query's columns stops the read; what was
    // read stays.
  }
}

Variant TDetalleTjtaFidelizacion::GetClave() { return Variant(); }
void TDetalleTjtaFidelizacion::SetClave(Variant /*clave*/) {}
std::string TDetalleTjtaFidelizacion::GetDescripcion() { return {}; }

}  // namespace qv::business
