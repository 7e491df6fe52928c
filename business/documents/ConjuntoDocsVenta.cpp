/*
 * Empties the owned list of sales documents, on request or at destruction.
 */
#include "business/documents/ConjuntoDocsVenta.h"

namespace qv::business {

TConjuntoDocsVenta::~TConjuntoDocsVenta() { Limpiar(); }

void TConjuntoDocsVenta::Limpiar() { Lista.Clear(); }

}  // namespace qv::business
