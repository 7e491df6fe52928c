#include "business/catalogue/Iva.h"

#include <cmath>
#include <cstdio>

namespace qv::business {

// ---- TIva ----

TIva::TIva() {
  Tabla = "IVA";
  CamposClave = "IVA_";
  ClaveNumerica = 1;
  LongitudCodigo = 0;
  NombreObjeto = "Tipo de Iva";
  CodigoObjeto = "TIVA";
}

TIva::~TIva() = default;

TIva& TIva::operator=(const TIva& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Iva = o.Iva;
  Recargo = o.Recargo;
  return *this;
}

void TIva::Limpiar() {
  Codigo = 0;
  Iva = 0;
  Recargo = 0;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TIva::Leer(TDataSet* dataset, const char* codigo, bool codigoObligatorio, const char* iva,
                const char* rec) {
  if (codigoObligatorio) {
    Codigo = dataset->FieldByName(codigo).AsInteger();
  } else if (auto* f = dataset->FindField(codigo)) {
    Codigo = f->AsInteger();
  }
  if (auto* f = dataset->FindField(iva)) Iva = f->AsFloat();
  if (auto* f = dataset->FindField(rec)) Recargo = f->AsFloat();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

void TIva::LeerCampos(TDataSet* dataset) { Leer(dataset, "iva_", true, "iva", "rec"); }

void TIva::LeerCamposCompra(TDataSet* dataset) {
  Leer(dataset, "ivacompra_", true, "iva1", "rec1");
}

void TIva::LeerCamposCompraTasa(TDataSet* dataset) {
  Leer(dataset, "ivacompra_tasa_", false, "iva2", "rec2");
}

void TIva::LeerCamposVentaTasa(TDataSet* dataset) {
  Leer(dataset, "ivaventa_tasa_", false, "iva3", "rec3");
}

Variant TIva::GetClave() { return Variant(Codigo); }

std::string TIva::GetDescripcion() {
  // Halves round away from zero, as the rate's two decimals are shown.
  const double redondeado = std::round(Iva * 100.0) / 100.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", redondeado);
  std::string s = buf;
  const auto punto = s.find('.');
  if (punto != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s + "%";
}

// ---- TTasa ----

TTasa::TTasa() : IvaVenta(std::make_unique<TIva>()), IvaCompra(std::make_unique<TIva>()) {
  Tabla = "TASAS";
  CamposClave = "TASA_";
  ClaveNumerica = 1;
  LongitudCodigo = 0;
  NombreObjeto = "Tasa";
  CodigoObjeto = "TASA";
}

TTasa::~TTasa() = default;

TTasa& TTasa::operator=(const TTasa& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  *IvaVenta = *o.IvaVenta;
  *IvaCompra = *o.IvaCompra;
  Porcentaje = o.Porcentaje;
  Importe = o.Importe;
  Incluida = o.Incluida;
  CtaConVenta = o.CtaConVenta;
  CtaConCompra = o.CtaConCompra;
  return *this;
}

void TTasa::Limpiar() {
  Codigo = 0;
  Nombre.clear();
  IvaVenta->Limpiar();
  IvaCompra->Limpiar();
  Porcentaje = 0;
  Importe = 0;
  Incluida = false;
  CtaConVenta.clear();
  CtaConCompra.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TTasa::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("TASA_").AsInteger();
  if (auto* f = dataset->FindField("NOMBRE_TASA")) Nombre = f->AsString();
  if (dataset->FindField("ivaventa_tasa_") != nullptr) IvaVenta->LeerCamposVentaTasa(dataset);
  if (dataset->FindField("ivacompra_tasa_") != nullptr) IvaCompra->LeerCamposCompraTasa(dataset);
  if (auto* f = dataset->FindField("PORCENTAJE_TASA")) Porcentaje = f->AsFloat();
  if (auto* f = dataset->FindField("IMPORTE_TASA")) Importe = f->AsFloat();
  if (auto* f = dataset->FindField("TASA_INCLUIDA")) Incluida = LeerSN(*f);
  if (auto* f = dataset->FindField("CCVENTA_TASA")) CtaConVenta = f->AsString();
  if (auto* f = dataset->FindField("CCCOMPRA_TASA")) CtaConCompra = f->AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TTasa::GetClave() { return Variant(Codigo); }
void TTasa::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TTasa::GetDescripcion() { return Nombre; }

}  // namespace qv::business
