// TFacturaSalidaRectificativa: a corrective sales invoice, stored in FACTURA
// like any invoice, which names the invoice it corrects
// (SERIEFRA_RECTIFICADA_, NUMFRA_RECTIFICADA_).
#pragma once

#include <memory>

#include "business/documents/FacturaSalidaAlmacen.h"

namespace qv::business {

class TFacturaSalidaRectificativa : public TFacturaSalidaAlmacen {
 public:
  // The sales invoice with FRARECTIFICATIVA set and no corrected invoice.
  TFacturaSalidaRectificativa();
  // Frees the corrected invoice.
  ~TFacturaSalidaRectificativa() override;

  // Stands for the corrected invoice (only its series, number and maybe its
  // customer are set); owned, null until set.
  std::unique_ptr<TFacturaSalidaAlmacen> FacturaRectificada;
};

}  // namespace qv::business
