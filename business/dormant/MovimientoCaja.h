// Money that goes into or out of a till during a point-of-sale shift:
// TConceptoMovimientoCaja (the concept of a cash movement, a row of
// CONCEPTOMOVIMIENTOCAJA with a movement kind, a description and a ledger
// account) and TMovimientoCaja (one cash movement, a row of MOVIMIENTOCAJA
// with its concept, amounts by payment form, an optional customer, a count
// of the coins and notes handed over, its payment-form rows in
// MOVIMIENTOCAJA_FP and the portfolio movements it settles). A movement
// lives in the movement list of a shift, which gives it its till, series and
// warehouse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TCliente;
class TConjuntoImportesFP;
class TConjuntoMovimientosCaja;
class TMovimientoCartera;
class TRecuentoSaldoFinal;

class TConceptoMovimientoCaja : public TObjetoGestion {
 public:
  // Display name "Concepto Mvto Caja", object code "CMTOCJ", table
  // CONCEPTOMOVIMIENTOCAJA, integer key CONCEPTO_; code and kind 0, texts
  // empty.
  TConceptoMovimientoCaja();
  ~TConceptoMovimientoCaja() override;
  TConceptoMovimientoCaja(const TConceptoMovimientoCaja&) = delete;
  TConceptoMovimientoCaja& operator=(const TConceptoMovimientoCaja&) = delete;

  int32_t Codigo = 0;          // CONCEPTO_
  int32_t TipoMovimiento = 0;  // TIPOMOVIMIENTO
  std::string Descripcion;     // DESCRIPCIONCONCEPTO
  std::string CtaContable;     // CTACONTABLE

  // Code and kind 0, texts empty; flags new 1, modified 0, updated 0.
  void Limpiar() override;
  // Concepto_, TipoMovimiento, DescripcionConcepto and CTACONTABLE (all
  // required); flags of a read.
  void LeerCampos(TDataSet* dataset) override;
  // The code as an integer variant.
  Variant GetClave() override;
  // The description.
  std::string GetDescripcion() override;
};

class TMovimientoCaja : public TObjetoGestion {
 public:
  // Display name "Movimiento Caja", object code "MVTOCJ", table
  // MOVIMIENTOCAJA, integer key MOVIMIENTO_; a new concept, cash count and
  // payment list, no portfolio movements, no customer, no owner list.
  TMovimientoCaja();
  // Frees the concept, every portfolio movement, the customer, the cash
  // count and the payment list; never the owner list.
  ~TMovimientoCaja() override;
  TMovimientoCaja(const TMovimientoCaja&) = delete;
  TMovimientoCaja& operator=(const TMovimientoCaja&) = delete;

  int32_t Movimiento = 0;          // MOVIMIENTO_, numbered per series
  qv::TDateTime FechaHora = 0;     // FECHAHORA
  // CONCEPTO_ (its code); owned, never null.
  std::unique_ptr<TConceptoMovimientoCaja> Concepto;
  std::string Descripcion;         // DESCRIPCION
  std::string Referencia;          // REFERENCIA
  double Importe = 0;              // IMPORTE
  // The concept's movement kind, copied when a row is read; never stored.
  int32_t TipoMovimiento = 0;
  double Contado = 0;              // contado, the part paid in cash
  double Tarjeta = 0;              // tarjeta, the part paid by card
  std::string CtaContable;         // CTACONTABLE
  bool Contabilizado = false;      // CONTABILIZADO, 'S'/'N'
  std::string TpvPcCecabank;       // TPVPC_CECABANK
  // The shift's movement list that holds this movement; not owned.
  TConjuntoMovimientosCaja* Propietario = nullptr;
  // CLIENTE_ (code, NIF and name only); owned, null when none.
  std::unique_ptr<TCliente> Cliente;
  // CANT001C .. CANT500E; owned, never null.
  std::unique_ptr<TRecuentoSaldoFinal> Recuento;
  // Portfolio movements settled by this cash movement; owned.
  TObjectList<TMovimientoCartera> MovimientosCartera;
  // MOVIMIENTOCAJA_FP rows, their total being OTRASFP; owned, never null.
  std::unique_ptr<TConjuntoImportesFP> FormasPago;

  // Number -1, date-time now, concept reset, texts empty, amount and kind 0,
  // not posted, portfolio movements freed, cash count and payment list
  // emptied. Cash and card amounts, customer and flags stay.
  void Limpiar() override;
  // Movimiento_, FechaHora, Concepto_ (then the concept reads the same row
  // and the kind is copied from it), Descripcion, Referencia, Importe,
  // Contado, the fifteen counts, Tarjeta, CONTABILIZADO ("S" is true),
  // CTACONTABLE; a customer (code, NIF, name) when CLIENTE_ is not NULL,
  // none otherwise; TPVPC_CECABANK when present. The flags stay.
  void LeerCampos(TDataSet* dataset) override;

  // Frees every portfolio movement and empties the list.
  void LimpiarMovimientosCartera();
  // The total of the payment list.
  void SetTotalFormasPago(double v);
};

}  // namespace qv::business
