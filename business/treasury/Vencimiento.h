// TVencimiento: the abstract due date, one instalment of a receivable or a
// payable (a row of VENCIMIENTO tagged with its kind letter), with its
// salesperson and the list of its portfolio movements, which it owns. The
// kinds live in VencimientoFactura.h ('C', 'P'), VencimientoTPV.h ('T') and
// VtoAnticipo.h ('A', 'B').
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TMovimientoCartera;
class TVendedor;

class TVencimiento : public TObjetoGestion {
 public:
  // The defaults below, the salesperson constructed empty, no movements.
  TVencimiento();
  // Frees the movements and the salesperson.
  ~TVencimiento() override;
  TVencimiento(const TVencimiento&) = delete;
  TVencimiento& operator=(const TVencimiento&) = delete;

  int32_t Codigo = 0;          // VENCIMIENTO_; 0 = not yet numbered
  TDateTime Fecha = 0;         // FECHA
  uint16_t Numero = 0;         // NUMERO of the kind's link row (instalment)
  std::string Referencia;      // REFERENCIA
  std::string Concepto;        // CONCEPTO (the due date's text)
  double Importe = 0;          // IMPORTE
  std::string TipoPago;        // TIPOPAGO
  char Estado = 'N';           // ESTADO
  bool Remesado = false;       // REMESADO = 'S'
  bool Contabilizado = false;  // CONTABILIZADO = 'S'
  bool Devuelto = false;       // DEVUELTO = 'S'
  // VENDEDOR_ is its code; owned, never null.
  std::unique_ptr<TVendedor> Vendedor;
  // The due date's movements in memory; owned, each pointing back here.
  TObjectList<TMovimientoCartera> Movimientos;
  // Set when the kind's own load built the invoice it points to.
  bool FacturaPropia = false;
  // Set when the point-of-sale kind's own load built its ticket.
  bool TicketPropio = false;
  // Set when an advance kind's own load built its document and the document
  // is a delivery note (type 10) / an order (type 9).
  bool DocumentoAlbaran = false;
  bool DocumentoPedido = false;

  // The kind letter: 'C', 'P', 'T', 'A' or 'B'.
  virtual char GetTipo() const = 0;

  // Frees every movement of the list and empties it; returns how many.
  int32_t VaciarMovimientos();

  // Frees the document hung on the due date (invoice, ticket or the
  // advance's document), whether or not the due date built it, and forgets
  // it. A portfolio, which owns the documents its loads hang on its due
  // dates, calls it before freeing the due date.
  virtual void LiberarDocumento();

  // Reads VENCIMIENTO_, FECHA, NUMERO, CONCEPTO, IMPORTE, TIPOPAGO, ESTADO,
  // REMESADO, CONTABILIZADO, REFERENCIA and DEVUELTO (all required), the
  // advance kinds' reference columns, and the salesperson from
  // MOV_VENDEDOR_ when the row has that column, else from VENDEDOR_ (each
  // only when not NULL). updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;

 protected:
  // The advance kinds read their reference columns here.
  virtual void LeerReferencias(TDataSet* dataset);
};

}  // namespace qv::business
