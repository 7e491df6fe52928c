// TAlbaranCompra: the purchase delivery note (a goods receipt from a
// supplier), a row of ENTRADAALMACEN with TIPO_ 10. It adds no fields to the
// purchase warehouse document; it fixes the document's type and names and is
// the base of the purchase order and the purchase quote.
#pragma once

#include <cstdint>
#include <string>

#include "business/documents/EntradaAlmacen.h"

namespace qv::business {

class TAlbaranCompra : public TEntradaAlmacen {
 public:
  // TIPO_ 10, "Albarán Compra", type code "ALBC", class name
  // "TAlbaranCompra"; everything else as the warehouse document sets it.
  TAlbaranCompra();
  ~TAlbaranCompra() override;
  TAlbaranCompra(const TAlbaranCompra&) = delete;
  TAlbaranCompra& operator=(const TAlbaranCompra&) = delete;

  // "Albarán de Compra : 0001/0000025" (series code and number).
  std::string GetDescripcion() override;
  // Does nothing: the class fixes the document type.
  void SetTipo(int32_t v) override;
};

}  // namespace qv::business
