#include "business/dormant/MovimientoCaja.h"

#include "business/customers/Cliente.h"
#include "business/framework/Seguimiento.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/MovimientoCartera.h"

namespace qv::business {

// ---- TConceptoMovimientoCaja ----

TConceptoMovimientoCaja::TConceptoMovimientoCaja() {
  NombreObjeto = "Concepto Mvto Caja";
  CodigoObjeto = "CMTOCJ";
  Tabla = "CONCEPTOMOVIMIENTOCAJA";
  CamposClave = "CONCEPTO_";
  ClaveNumerica = 1;
}

TConceptoMovimientoCaja::~TConceptoMovimientoCaja() = default;

void TConceptoMovimientoCaja::Limpiar() {
  Codigo = 0;
  TipoMovimiento = 0;
  Descripcion.clear();
  CtaContable.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TConceptoMovimientoCaja::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("Concepto_").AsInteger();
  TipoMovimiento = dataset->FieldByName("TipoMovimiento").AsInteger();
  Descripcion = dataset->FieldByName("DescripcionConcepto").AsString();
  CtaContable = dataset->FieldByName("CTACONTABLE").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TConceptoMovimientoCaja::GetClave() { return Variant(Codigo); }
std::string TConceptoMovimientoCaja::GetDescripcion() { return Descripcion; }

// ---- TMovimientoCaja ----

TMovimientoCaja::TMovimientoCaja()
    : Concepto(std::make_unique<TConceptoMovimientoCaja>()),
      Recuento(std::make_unique<TRecuentoSaldoFinal>()),
      FormasPago(std::make_unique<TConjuntoImportesFP>()) {
  NombreObjeto = "Movimiento Caja";
  CodigoObjeto = "MVTOCJ";
  Tabla = "MOVIMIENTOCAJA";
  CamposClave = "MOVIMIENTO_";
  ClaveNumerica = 1;
}

TMovimientoCaja::~TMovimientoCaja() {
  Concepto.reset();
  LimpiarMovimientosCartera();
  Cliente.reset();
  Recuento.reset();
  FormasPago.reset();
  Propietario = nullptr;
}

void TMovimientoCaja::Limpiar() {
  Movimiento = -1;
  FechaHora = qv::Now();
  Concepto->Limpiar();
  Descripcion.clear();
  Referencia.clear();
  CtaContable.clear();
  TpvPcCecabank.clear();
  Importe = 0;
  TipoMovimiento = 0;
  Contabilizado = false;
  LimpiarMovimientosCartera();
  Recuento->Limpiar();
  FormasPago->Limpiar();
}

void TMovimientoCaja::LeerCampos(TDataSet* dataset) {
  Movimiento = dataset->FieldByName("Movimiento_").AsInteger();
  FechaHora = dataset->FieldByName("FechaHora").AsDateTime();
  Concepto->Codigo = dataset->FieldByName("Concepto_").AsInteger();
  Concepto->LeerCampos(dataset);
  TipoMovimiento = Concepto->TipoMovimiento;
  Descripcion = dataset->FieldByName("Descripcion").AsString();
  Referencia = dataset->FieldByName("Referencia").AsString();
  Importe = dataset->FieldByName("Importe").AsDouble();
  Contado = dataset->FieldByName("Contado").AsDouble();
  TRecuentoSaldoFinal& r = *Recuento;
  r.SetCant001C(dataset->FieldByName("CANT001C").AsInteger());
  r.SetCant002C(dataset->FieldByName("CANT002C").AsInteger());
  r.SetCant005C(dataset->FieldByName("CANT005C").AsInteger());
  r.SetCant010C(dataset->FieldByName("CANT010C").AsInteger());
  r.SetCant020C(dataset->FieldByName("CANT020C").AsInteger());
  r.SetCant050C(dataset->FieldByName("CANT050C").AsInteger());
  r.SetCant001E(dataset->FieldByName("CANT001E").AsInteger());
  r.SetCant002E(dataset->FieldByName("CANT002E").AsInteger());
  r.SetCant005E(dataset->FieldByName("CANT005E").AsInteger());
  r.SetCant010E(dataset->FieldByName("CANT010E").AsInteger());
  r.SetCant020E(dataset->FieldByName("CANT020E").AsInteger());
  r.SetCant050E(dataset->FieldByName("CANT050E").AsInteger());
  r.SetCant100E(dataset->FieldByName("CANT100E").AsInteger());
  r.SetCant200E(dataset->FieldByName("CANT200E").AsInteger());
  r.SetCant500E(dataset->FieldByName("CANT500E").AsInteger());
  Tarjeta = dataset->FieldByName("Tarjeta").AsDouble();
  Contabilizado = dataset->FieldByName("CONTABILIZADO").AsString() == "S";
  CtaContable = dataset->FieldByName("CTACONTABLE").AsString();
  Cliente.reset();
  if (const auto& cliente = dataset->FieldByName("CLIENTE_"); !cliente.IsNull()) {
    auto c = std::make_unique<TCliente>();
    c->SetCliente(cliente.AsInteger());
    c->SetNIF(dataset->FieldByName("NIF").AsString());
    c->SetNombre(dataset->FieldByName("nombre").AsString());
    Cliente = std::move(c);
  }
  if (auto* f = dataset->FindField("TPVPC_CECABANK")) TpvPcCecabank = f->AsString();
}

void TMovimientoCaja::LimpiarMovimientosCartera() { MovimientosCartera.Clear(); }

void TMovimientoCaja::SetTotalFormasPago(double v) { FormasPago->SetTotal(v); }

}  // namespace qv::business
