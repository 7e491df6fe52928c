#include "business/catalogue/CodigoBarras.h"

namespace qv::business {

TCodigoBarras::TCodigoBarras() = default;

TCodigoBarras::~TCodigoBarras() = default;

}  // namespace qv::business
