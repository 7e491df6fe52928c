#include "business/commercial/TipoTarjetaFidelizacion.h"

#include <memory>

#include "business/customers/DetalleTjtaFidelizacion.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TTipoTarjetaFidelizacion::TTipoTarjetaFidelizacion() {
  NombreObjeto = "Tipo tarjeta fidelización";
  CodigoObjeto = "TTFID";
  Tabla = "FIDE_TIPO_TARJETA";
  CamposClave = "FIDE_TT_TIPO_";
  ClaveNumerica = 1;
}

TTipoTarjetaFidelizacion::~TTipoTarjetaFidelizacion() { LimpiarDetalles(); }

void TTipoTarjetaFidelizacion::operator=(const TTipoTarjetaFidelizacion& o) {
  if (this == &o) return;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  CtaContable = o.CtaContable;
  Observaciones = o.Observaciones;
  PuntosAcum = o.PuntosAcum;
  ImporteAcum = o.ImporteAcum;
  ImpMinVenta = o.ImpMinVenta;
  TodosArt = o.TodosArt;
  PuntosMeta = o.PuntosMeta;
  CanjeDto = o.CanjeDto;
  PuntosDto = o.PuntosDto;
  ImpDto = o.ImpDto;
  CanjeArt = o.CanjeArt;
  SupSaldoCanje = o.SupSaldoCanje;
  EquivPuntos = o.EquivPuntos;
  EquivImporte = o.EquivImporte;
  TodosArtCanj = o.TodosArtCanj;
  AplicarCosteArt = o.AplicarCosteArt;
  EquivCostePtos = o.EquivCostePtos;
  EquivCosteImp = o.EquivCosteImp;
  Sincronizado = o.Sincronizado;
  LimpiarDetalles();
  for (const TDetalleTjtaFidelizacion* origen : o.Detalles) {
    auto* detalle = new TDetalleTjtaFidelizacion();
    Detalles.Add(detalle);
    *detalle = *origen;
    detalle->TipoTarjeta = this;
  }
}

void TTipoTarjetaFidelizacion::LimpiarDetalles() { Detalles.Clear(); }

void TTipoTarjetaFidelizacion::Limpiar() {
  Codigo = 0;
  Descripcion.clear();
  CtaContable.clear();
  Observaciones.clear();
  PuntosAcum = 0;
  ImporteAcum = 0;
  ImpMinVenta = 0;
  TodosArt = true;
  PuntosMeta = 0;
  CanjeDto = true;
  PuntosDto = 0;
  ImpDto = 0;
  CanjeArt = false;
  SupSaldoCanje = true;
  EquivPuntos = 0;
  EquivImporte = 0;
  TodosArtCanj = false;
  AplicarCosteArt = true;
  EquivCostePtos = 0;
  EquivCosteImp = 0;
  Sincronizado = false;
  LimpiarDetalles();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TTipoTarjetaFidelizacion::LeerCampos(TDataSet* dataset) {
  auto entero = [dataset](const char* nombre, int32_t& v) {
    if (auto* f = dataset->FindField(nombre)) v = f->AsInteger();
  };
  auto real = [dataset](const char* nombre, double& v) {
    if (auto* f = dataset->FindField(nombre)) v = f->AsDouble();
  };
  auto texto = [dataset](const char* nombre, std::string& v) {
    if (auto* f = dataset->FindField(nombre)) v = f->AsString();
  };
  auto marca = [dataset](const char* nombre, bool& v) {
    if (auto* f = dataset->FindField(nombre)) v = f->AsString() == "S";
  };
  try {
    entero("FIDE_TT_TIPO_", Codigo);
    entero("FIDE_TT_PUNTOS_ACUM", PuntosAcum);
    entero("FIDE_TT_PUNTOS_META", PuntosMeta);
    entero("FIDE_TT_PUNTOS_DTO", PuntosDto);
    entero("FIDE_TT_EQUIV_PUNTOS", EquivPuntos);
    entero("FIDE_TT_EQUIV_COSTE_PTOS", EquivCostePtos);
    real("FIDE_TT_IMPORTE_ACUM", ImporteAcum);
    real("FIDE_TT_IMP_DTO", ImpDto);
    real("FIDE_TT_EQUIV_IMPORTE", EquivImporte);
    real("FIDE_TT_EQUIV_COSTE_IMP", EquivCosteImp);
    real("FIDE_TT_IMP_MIN_VENTA", ImpMinVenta);
    texto("FIDE_TT_DESCRIPCION", Descripcion);
    texto("FIDE_TT_CTA_CONTABLE", CtaContable);
    texto("FIDE_TT_OBSERVACIONES", Observaciones);
    marca("FIDE_TT_TODOS_ART", TodosArt);
    marca("FIDE_TT_CANJE_DTO", CanjeDto);
    marca("FIDE_TT_CANJE_ART", CanjeArt);
    marca("FIDE_TT_SUP_SALDO_CANJE", SupSaldoCanje);
    marca("FIDE_TT_TODOS_ART_CANJ", TodosArtCanj);
    marca("FIDE_TT_APLI_COSTE_ART", AplicarCosteArt);
    marca("FIDE_TT_SINCRONIZADO", Sincronizado);
  } catch (const qv::Exception&) {
    // A row the data layer cannot convert keeps what was read; flags stay.
    return;
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TTipoTarjetaFidelizacion::GetClave() { return Variant(Codigo); }
void TTipoTarjetaFidelizacion::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TTipoTarjetaFidelizacion::GetDescripcion() { return Descripcion; }

}  // namespace qv::business
