/*
 * Copies the current row into a note; when OBSERVACIONES exists, the pointer ends non-null even
 * for an empty text.
 */
#include "business/framework/Seguimiento.h"

namespace qv::business {

void TObservacionSeguimiento::LeerCampos(qv::db::TDataSet* dataset) {
  if (auto* f = dataset->FindField("FECHA")) Fecha = f->AsDateTime();
  if (auto* f = dataset->FindField("OBSERVACIONES")) {
    Observaciones = std::make_unique<std::string>(f->AsString());
  }
}

}  // namespace qv::business
