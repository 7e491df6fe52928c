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

  // The invoice's insert (update), then the corrected invoice's key; without
  // due dates of its own the invoice takes the corrected invoice's COBRADO.
  // A corrected invoice that is not stored (or not set) is reported under
  // "Guardar Factura Rectificativa" ("Actualizar ...") and nothing is
  // written: 0. Otherwise the rows of the last statement.
  int32_t Update(qv::db::TIBSQL* sql) override;
  int32_t Save(qv::db::TIBSQL* sql) override;
  // The invoice's reads, then a new corrected invoice from
  // SERIEFRA_RECTIFICADA_ and NUMFRA_RECTIFICADA_; 1.
  int32_t SetDatos(qv::db::TDataSet* dataset) override;
  int32_t SetDatosResumen(qv::db::TDataSet* dataset) override;

 private:
  int32_t Guardar(qv::db::TIBSQL* sql, bool nueva);
  void TomarRectificada(qv::db::TDataSet* dataset);
};

}  // namespace qv::business
