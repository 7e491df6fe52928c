// TPropuestaCompra: the purchase quote, a row of ENTRADAALMACEN with TIPO_ 8.
// Beyond the delivery note it carries the expected receipt date, its state,
// its validity date and the lead supplier it may be addressed to, which
// it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/purchases/AlbaranCompra.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TPosibleProveedor;

class TPropuestaCompra : public TAlbaranCompra {
 public:
  // TIPO_ 8, "Presupuesto Compra", type code "PRESC", class name
  // "TPropuestaCompra"; moves no stock, is no delivery note, not paid,
  // keeps no served state but keeps its ordered state; a new, empty
  // lead.
  TPropuestaCompra();
  // Frees the lead.
  ~TPropuestaCompra() override;
  TPropuestaCompra(const TPropuestaCompra&) = delete;
  TPropuestaCompra& operator=(const TPropuestaCompra&) = delete;

  qv::TDateTime FECHARECEPCION = 0;  // expected receipt date; 0 = none
  int16_t ESTADOPROPUESTA = 0;
  qv::TDateTime FECHAVIGENCIA = 0;  // validity date; 0 = none
  // POSIBLEPROVEEDOR_ is its code; owned, never null.
  std::unique_ptr<TPosibleProveedor> PosibleProveedor;

  // "Presupuesto de Compra : 0001/0000025".
  std::string GetDescripcion() override;

  void SetEstadoPropuesta(int16_t v) { ESTADOPROPUESTA = v; }
};

}  // namespace qv::business
