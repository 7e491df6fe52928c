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

  char Cobrado = 'N';                          // COBRADO
  // The sales invoice; owned only when FacturaPropia is set.
  TFacturaSalidaAlmacen* Factura = nullptr;
  // CLIENTE_; owned, never null.
  std::unique_ptr<TCliente> Cliente;

  char GetTipo() const override { return 'C'; }
  void LiberarDocumento() override;
  // Does nothing.
  void Limpiar() override;
};

class TVencimientoPago : public TVencimiento {
 public:
  // Paid 'N', no invoice, a new supplier; display name "Vencimiento pago",
  // code "VTOPAG".
  TVencimientoPago();
  // Frees the invoice when it owns it, then the supplier.
  ~TVencimientoPago() override;

  char Pagado = 'N';                           // PAGADO
  // The purchase invoice; owned only when FacturaPropia is set.
  TFacturaEntradaAlmacen* Factura = nullptr;
  // PROVEEDOR_; owned, never null.
  std::unique_ptr<TProveedor> Proveedor;

  char GetTipo() const override { return 'P'; }
  void LiberarDocumento() override;
  // Does nothing.
  void Limpiar() override;
};

}  // namespace qv::business
