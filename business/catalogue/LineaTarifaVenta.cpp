#include "business/catalogue/LineaTarifaVenta.h"

#include "business/catalogue/Articulo.h"

namespace qv::business {

// ---- TLineaTarifaVenta ----

TLineaTarifaVenta::TLineaTarifaVenta()
    : articulo_(std::make_unique<TArticuloPropio>(TArticuloPropio::TFamiliaSubfamilia::Ninguna)),
      familiaSubFamilia_(std::make_unique<TFamilia>()),
      Articulo(articulo_->Articulo()) {
  SubFamilia.Familia = familiaSubFamilia_.get();
}

TLineaTarifaVenta::~TLineaTarifaVenta() {
  articulo_.reset();
  SubFamilia.Familia = nullptr;
  familiaSubFamilia_.reset();
}

TLineaTarifaVenta& TLineaTarifaVenta::operator=(const TLineaTarifaVenta& o) {
  if (this == &o) return *this;
  *Articulo = *o.Articulo;
  Familia = o.Familia;
  SubFamilia = o.SubFamilia;
  Iva = o.Iva;
  NumLinea = o.NumLinea;
  Ptv = o.Ptv;
  Dto = o.Dto;
  ImpDto = o.ImpDto;
  FechaAlta = o.FechaAlta;
  FechaInicial = o.FechaInicial;
  FechaFinal = o.FechaFinal;
  PeriodoActivo = o.PeriodoActivo;
  Concepto = o.Concepto;
  return *this;
}

// ---- TLineaTablaComision ----

TLineaTablaComision::TLineaTablaComision() : Articulo(std::make_unique<TArticulo>()) {}

TLineaTablaComision::~TLineaTablaComision() = default;

TLineaTablaComision& TLineaTablaComision::operator=(const TLineaTablaComision& o) {
  if (this == &o) return *this;
  *Articulo = *o.Articulo;
  Familia = o.Familia;
  SubFamilia = o.SubFamilia;
  Comision = o.Comision;
  return *this;
}

void TLineaTablaComision::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("ARTICULO_")) Articulo->SetCodigo(f->AsString());
  if (auto* f = dataset->FindField("NOMART")) Articulo->SetNombre(f->AsString());
  if (auto* f = dataset->FindField("SUBFAMILIA_")) SubFamilia.SetCodigo(f->AsString());
  if (auto* f = dataset->FindField("NOMSUBF")) SubFamilia.SetNombre(f->AsString());
  if (auto* f = dataset->FindField("FAMILIA_")) Familia.SetCodigo(f->AsString());
  if (auto* f = dataset->FindField("NOMFAM")) Familia.SetNombre(f->AsString());
  if (auto* f = dataset->FindField("COMISION")) Comision = f->AsDouble();
}

}  // namespace qv::business
