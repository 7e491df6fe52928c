// TVencimientoTPV: the point-of-sale due date (kind 'T'), the receivable left
// by a point-of-sale invoice or a ticket not paid in full, link row in
// VENCIMIENTOTPV. It owns its customer, and owns its invoice or ticket only
// when its own load (or its copy) built it.
#pragma once

#include <memory>

#include "business/treasury/Vencimiento.h"

namespace qv::business {

class TCliente;
class TFacturaTPV;
class TTicket;

class TVencimientoTPV : public TVencimiento {
 public:
  // Collected 'N', no ticket, no invoice, a new customer.
  TVencimientoTPV();
  // Frees the customer, then the invoice and the ticket it owns.
  ~TVencimientoTPV() override;
  // Copies number, date, instalment, text, amount, payment type, state,
  // remitted, posted, reference, the customer and the returned flag; for the
  // source's invoice or ticket it builds one of its own (number, customer,
  // the till's series and code) and owns it. Not copied: the collected
  // flag, the salesperson and the movements.
  TVencimientoTPV& operator=(const TVencimientoTPV& o);

  char Cobrado = 'N';                // COBRADO
  // CLIENTE_; owned, never null.
  std::unique_ptr<TCliente> Cliente;
  // The ticket; owned only when TicketPropio is set.
  TTicket* Ticket = nullptr;
  // The point-of-sale invoice; owned only when FacturaPropia is set.
  TFacturaTPV* Factura = nullptr;

  char GetTipo() const override { return 'T'; }
  void LiberarDocumento() override;
  // Does nothing.
  void Limpiar() override;
  // Reads only VENCIMIENTO_, FECHA, NUMERO, CONCEPTO and IMPORTE;
  // updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;
};

}  // namespace qv::business
