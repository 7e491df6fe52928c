// TConjuntoDocsVenta: an owning list of sales documents, kept by the
// point-of-sale locator.
#pragma once

#include "business/documents/Documento.h"
#include "business/framework/ObjectList.h"

namespace qv::business {

class TConjuntoDocsVenta {
 public:
  TConjuntoDocsVenta() = default;
  ~TConjuntoDocsVenta();
  TConjuntoDocsVenta(const TConjuntoDocsVenta&) = delete;
  TConjuntoDocsVenta& operator=(const TConjuntoDocsVenta&) = delete;

  // The documents in the order they were added; owned (empty entries allowed).
  TObjectList<TDocumento> Lista;

  // Frees every document through its virtual destructor (skipping empty
  // entries) and empties the list.
  void Limpiar();
};

}  // namespace qv::business
