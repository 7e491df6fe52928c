#include "business/documents/FacturaSalidaRectificativa.h"

namespace qv::business {

TFacturaSalidaRectificativa::TFacturaSalidaRectificativa() { FRARECTIFICATIVA = true; }

TFacturaSalidaRectificativa::~TFacturaSalidaRectificativa() = default;

}  // namespace qv::business
