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

  char Cobrado = 'N';  // COBRADO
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

  // The VENCIMIENTO row and its initial movement, then the link row of the
  // invoice (or else the ticket): the document's customer, its till's
  // series and code and its number, each NULL when not above 0. The rows of
  // the link insert; raises qv::Exception when there is neither document.
  int32_t Save(TIBSQL* sql) override;
  // Loads the due date from VIEW_VENCIMIENTOS with a new invoice or ticket
  // of its own; the rows found (two for a stored due date).
  int32_t Consulta(TIBQuery* query) override;
  // The first free instalment number of the invoice (which must be set).
  int32_t NuevoNumero(TIBQuery* query) override;
  TMovimientoCartera* CrearMovimientoInicial() override;
  // Debit minus credit, each sum rounded to the cent.
  double Saldo(TIBQuery* query) override;
  // Deletes the later movements of subtype 'T'.
  int32_t EliminarMovimientosPosteriores(TIBSQL* sql) override;

 protected:
  // Collected in memory only: the kind has no column for it after Save.
  void MarcarSaldado(TIBSQL* sql) override;
};

}  // namespace qv::business
