// TFacturaTPV: the invoice made at a point-of-sale till, a FACTURA row with
// TIPO_FACTURA 1 carrying the till, the shift and the locator, its lines in
// LINEAFACTURA, its split payment in FACTURA_FP and, when part of it is sold
// on account, one point-of-sale due date.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/DocumentoVenta.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TVencimientoTPV;

class TFacturaTPV : public TDocumentoVenta {
 public:
  // NombreClase "TFacturaTPV", empty notes, an empty line list, an empty
  // split payment and an empty list of grouped documents; no TicketBAI
  // record and no due date.
  TFacturaTPV();
  // Frees the lines and their list, empties the grouped documents (never
  // freeing them), then frees the due date, the TicketBAI record and the
  // split payment.
  ~TFacturaTPV() override;

  int32_t NUMCOMANDA = 0;           // NUMCOMANDA, kitchen-order number
  std::string REFERENCIA;           // REFERENCIA
  qv::TDateTime HORAIMPCUENTA = 0;  // HORAIMPCUENTA, when the bill was printed
  std::string ID;                   // ID, global identifier
  std::string TPVPC_CECABANK;       // TPVPC_CECABANK, card-terminal reference
  // Sales documents whose totals make up the invoice's; not owned.
  std::vector<TDocumentoVenta*> DocumentosAgrupados;
  // Due date of the amount sold on account; owned, null when none.
  std::unique_ptr<TVencimientoTPV> Vencimiento;
  // Voucher numbering of the vouchers sold on the invoice: the block of the
  // delegation number, used only when the switch is neither 0 nor -1.
  int32_t DelegacionBono = 0;
  int32_t SwitchBono = -1;

  // Frees every line and empties the list.
  void LimpiarLineas() override;
  // An invoice of the till gives no caption.
  std::string GetDescripcion() override;

  // The line at index of the line list; EListError outside it.
  TLineaVenta* GetLinea(int32_t index) const;
  void SetNumComanda(int32_t v) { NUMCOMANDA = v; }
  void SetReferencia(const std::string& v) { REFERENCIA = v; }
  void SetId(const std::string& v) { ID = v; }
};

}  // namespace qv::business
