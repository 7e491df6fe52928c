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
class TSerie;
class TTurno;
class TVencimiento;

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

  // The lowest code from 1 not in use; raises qv::Exception when every code
  // up to 999999 is taken.
  Variant NuevoCodigo(TIBQuery* query) override;
  // Inserts the concept; every flag 0; the rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites kind, description and account; updated 1; the rows affected.
  int32_t Update(TIBSQL* sql) override;
  // Loads the concept of Codigo; 1 when a row was read, else 0.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the concept; every flag 0; the rows affected.
  int32_t Eliminar(TIBSQL* sql) override;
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

  // Every operation below takes the till, shift, warehouse and series from
  // the owner chain (owner list, its shift, the shift's till); a movement
  // outside a shift with a till raises qv::Exception. Database errors reach
  // the caller; nothing commits.

  // The lowest number from 1 not in use in the till's series; raises
  // qv::Exception when none is left.
  Variant NuevoCodigo(TIBQuery* query) override;
  // Numbers the movement (the series' movement counter moves past it),
  // inserts its row, its portfolio movements and its payment forms; every
  // flag 0; the rows of the movement's insert.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the movement's row and its payment forms (not the portfolio
  // movements); updated 1; the rows of the update.
  int32_t Update(TIBSQL* sql) override;
  // Loads the movement of the series and number with its portfolio
  // movements and payment forms (reloaded even without the row); 1 when
  // the row was read. The flags stay.
  int32_t Consulta(TIBQuery* query) override;

  // Frees every portfolio movement (with the due date made for it) and
  // empties the list.
  void LimpiarMovimientosCartera();
  // Loads the portfolio movements of this movement in that series, each
  // with a point-of-sale due date of its own; their number.
  int32_t CargarMovimientosCartera(TIBQuery* query, int32_t serie);
  // Inserts every listed portfolio movement with the next free number of
  // its due date; the rows affected.
  int32_t GuardarMovimientosCartera(TIBSQL* sql);
  // Replaces the payment list by the stored rows; their number.
  int32_t CargarFormasPago(TIBQuery* query);
  // One MOVIMIENTOCAJA_FP row per item of the payment list; the items.
  int32_t InsertarFormasPago(TIBSQL* sql);
  // Deletes the movement's MOVIMIENTOCAJA_FP rows; the rows affected.
  int32_t EliminarFormasPago(TIBSQL* sql);
  // The total of the payment list.
  void SetTotalFormasPago(double v);

 private:
  // The shift of the owner list, with its till and the till's series and
  // warehouse; raises qv::Exception when a link is missing.
  const TTurno& TurnoPropietario() const;
  TSerie& SerieCaja() const;
  // Binds the columns the insert and the update share.
  void EnlazarValores(TIBSQL* sql) const;
  void EnlazarClave(TIBSQL* sql) const;

  // The point-of-sale due dates made for the loaded portfolio movements.
  TObjectList<TVencimiento> vencimientosPropios_;
};

}  // namespace qv::business
