/*
 * Backs the permission set with its owned list, which frees the items and checks the index range;
 * loading does nothing.
 */
#include "business/framework/ConjuntoBase.h"

#include <string>

namespace qv::business {

TConjuntoPermisos::~TConjuntoPermisos() { Vaciar(); }

int32_t TConjuntoPermisos::Cargar(TIBQuery*) { return 0; }

int32_t TConjuntoPermisos::Vaciar() { return Elementos.Clear(); }

TObjetoGestion* TConjuntoPermisos::GetElemento(int32_t index) {
  return Elementos.At(index);
}

int32_t TConjuntoPermisos::NumElementos() { return Elementos.Count(); }

}  // namespace qv::business
