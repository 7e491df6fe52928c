// TPedidoCliente: the customer (sales) order, a SALIDAALMACEN row of TIPO_ 9
// built on the sales delivery note. On top of the note it keeps the lead
// customer the order may be for, the expected and the actual delivery dates
// and the bought state computed from its lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/documents/AlbaranVenta.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TPosibleCliente;

class TPedidoCliente : public TAlbaranVenta {
 public:
  // TIPO_ 9, "Pedido Cliente", "PEDV", "TPedidoCliente"; moves no stock, is
  // no delivery kind, keeps a served state and no ordered state; both dates
  // and COMPRADO 0; a new empty lead (code 0).
  TPedidoCliente();
  // Frees the lead, then the delivery-note part.
  ~TPedidoCliente() override;
  TPedidoCliente(const TPedidoCliente&) = delete;
  TPedidoCliente& operator=(const TPedidoCliente&) = delete;

  // The lead customer (POSIBLECLIENTE_); owned, never null: an order
  // without one keeps the empty lead, whose code 0 is what is stored.
  std::unique_ptr<TPosibleCliente> PosibleCliente;
  // Expected delivery date; 0 = none (stored as NULL).
  qv::TDateTime FECHAPREVENTREGA = 0;
  // Date on which the order was served.
  qv::TDateTime FECHAREALENTREGA = 0;
  // Bought state from the lines' COMPRADO: 2 when every line has 2 (also
  // without lines), else 1 when some line has 1, else 0.
  int32_t COMPRADO = 0;

  // "Pedido de Venta : %0.4d/%0.7d" with the series code and the number.
  std::string GetDescripcion() override;

  void SetFechaPrevEntrega(qv::TDateTime v) { FECHAPREVENTREGA = v; }
  void SetComprado(int32_t v) { COMPRADO = v; }
};

}  // namespace qv::business
