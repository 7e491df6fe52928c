// Invoice due dates: TVencimientoCobro (kind 'C', an instalment of a sales
// invoice, link row in VENCIMIENTOCOBRO) and TVencimientoPago (kind 'P', of
// a purchase invoice, link row in VENCIMIENTOPAGO). Each owns its party and
// owns its invoice only when its own load built it.
#pragma once

#include <memory>

#include "business/treasury/Vencimiento.h"

namespace qv::business {

class TCliente;
class TFacturaEntradaAlmacen;
class TFacturaSalidaAlmacen;
class TProveedor;

class TVencimientoCobro : public TVencimiento {
 public:
  // Collected 'N', no invoice, a new customer; display name "Vencimiento
  // cobro", code "VTOCOB".
  TVencimientoCobro();
  // Frees the invoice when it owns it, then the customer.
  ~TVencimientoCobro() override;

  char Cobrado = 'N';  // COBRADO
  // The sales invoice; owned only when FacturaPropia is set.
  TFacturaSalidaAlmacen* Factura = nullptr;
  // CLIENTE_; owned, never null.
  std::unique_ptr<TCliente> Cliente;

  char GetTipo() const override { return 'C'; }
  void LiberarDocumento() override;
  // Does nothing.
  void Limpiar() override;

  // The VENCIMIENTO row and its initial movement, then the link row (party,
  // the invoice's series and number, each NULL when not above 0,
  // instalment, flag); the rows of the link insert.
  int32_t Save(TIBSQL* sql) override;
  // Loads the due date from VIEW_VENCIMIENTOS with its party and, when it
  // has one, a new invoice of its own; the rows found.
  int32_t Consulta(TIBQuery* query) override;
  // Refuses a settled due date and one of an invoice, then the base rules.
  int32_t Eliminar(TIBSQL* sql) override;
  // The first free instalment number of the invoice (which must be set).
  int32_t NuevoNumero(TIBQuery* query) override;
  TMovimientoCartera* CrearMovimientoInicial() override;
  // The pending balance, each sum rounded to the cent.
  double Saldo(TIBQuery* query) override;
  int32_t EliminarMovimientosPosteriores(TIBSQL* sql) override;
  // Stores the flag in the link row; updated = 1. Rows affected.
  int32_t ActualizarCobrado(TIBSQL* sql);

 protected:
  void MarcarSaldado(TIBSQL* sql) override;
};

class TVencimientoPago : public TVencimiento {
 public:
  // Paid 'N', no invoice, a new supplier; display name "Vencimiento pago",
  // code "VTOPAG".
  TVencimientoPago();
  // Frees the invoice when it owns it, then the supplier.
  ~TVencimientoPago() override;

  char Pagado = 'N';  // PAGADO
  // The purchase invoice; owned only when FacturaPropia is set.
  TFacturaEntradaAlmacen* Factura = nullptr;
  // PROVEEDOR_; owned, never null.
  std::unique_ptr<TProveedor> Proveedor;

  char GetTipo() const override { return 'P'; }
  void LiberarDocumento() override;
  // Does nothing.
  void Limpiar() override;

  // The VENCIMIENTO row and its initial movement, then the link row (party,
  // the invoice's series and number, each NULL when not above 0,
  // instalment, flag); the rows of the link insert.
  int32_t Save(TIBSQL* sql) override;
  // Loads the due date from VIEW_VENCIMIENTOS with its party and, when it
  // has one, a new invoice of its own; the rows found.
  int32_t Consulta(TIBQuery* query) override;
  // Refuses a settled due date and one of an invoice, then the base rules.
  int32_t Eliminar(TIBSQL* sql) override;
  // The first free instalment number of the invoice (which must be set).
  int32_t NuevoNumero(TIBQuery* query) override;
  TMovimientoCartera* CrearMovimientoInicial() override;
  // The pending balance, each sum rounded to the cent.
  double Saldo(TIBQuery* query) override;
  int32_t EliminarMovimientosPosteriores(TIBSQL* sql) override;
  // Stores the flag in the link row; updated = 1. Rows affected.
  int32_t ActualizarPagado(TIBSQL* sql);

 protected:
  void MarcarSaldado(TIBSQL* sql) override;
};

}  // namespace qv::business
