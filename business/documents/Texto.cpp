#include "business/documents/Texto.h"

namespace qv::business {

TTexto& TTexto::operator=(const TTexto& o) {
  if (this == &o) return *this;
  TEXTO = o.TEXTO;
  Conjunto = o.Conjunto;
  return *this;
}

TConjuntoTextos::~TConjuntoTextos() { Limpiar(); }

TConjuntoTextos& TConjuntoTextos::operator=(const TConjuntoTextos& o) {
  if (this == &o) return *this;
  Limpiar();
  for (const TTexto* origen : o.Lista) {
    auto* texto = new TTexto();
    Lista.Add(texto);
    *texto = *origen;
    texto->Conjunto = this;
  }
  return *this;
}

void TConjuntoTextos::Limpiar() { Lista.Clear(); }

}  // namespace qv::business
