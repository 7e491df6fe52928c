// TPedidoCompra: the purchase order, a row of ENTRADAALMACEN with TIPO_ 9.
// Beyond the delivery note it carries the expected and the actual receipt
// dates and the lead supplier it may be addressed to, which it owns.
#pragma once

#include <memory>
#include <string>

#include "business/purchases/AlbaranCompra.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TPosibleProveedor;

class TPedidoCompra : public TAlbaranCompra {
 public:
  // TIPO_ 9, "Pedido Compra", type code "PEDC", class name "TPedidoCompra";
  // moves no stock, is no delivery note, not paid, keeps its served state;
  // a new, empty lead.
  TPedidoCompra();
  // Frees the lead.
  ~TPedidoCompra() override;
  TPedidoCompra(const TPedidoCompra&) = delete;
  TPedidoCompra& operator=(const TPedidoCompra&) = delete;

  qv::TDateTime FECHAPREVRECEPCION = 0;  // expected receipt date; 0 = none
  qv::TDateTime FECHAREALRECEPCION = 0;  // actual receipt date; 0 = none
  // POSIBLEPROVEEDOR_ is its code; owned, never null.
  std::unique_ptr<TPosibleProveedor> PosibleProveedor;

  // "Pedido de Compra : 0001/0000025".
  std::string GetDescripcion() override;
};

}  // namespace qv::business
