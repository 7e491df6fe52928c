/*
 * Builds a split payment row by row: Anadir turns a query's current row and an amount into an
 * owned item, and Total grows beside the list.
 */
#include "business/treasury/ImportesFP.h"

#include <string>

#include "platform/runtime/Exception.h"

namespace qv::business {

TImporteFP::TImporteFP() : FormaPago(std::make_unique<TFormaPago>()) {}
TImporteFP::~TImporteFP() = default;

TConjuntoImportesFP::TConjuntoImportesFP() = default;

TConjuntoImportesFP::~TConjuntoImportesFP() { Limpiar(); }

void TConjuntoImportesFP::Anadir(TIBQuery* query, double importe) {
  auto item = std::make_unique<TImporteFP>();
  item->FormaPago->LeerCampos(query);
  item->Importe = importe;
  // The release comes after the reading, so an exception in LeerCampos still frees the item; from
  // here the list owns it.
  Items.Add(item.release());
  Total += importe;
}

int32_t TConjuntoImportesFP::Limpiar() {
  const int32_t n = Items.Clear();
  Total = 0;
  return n;
}

TImporteFP* TConjuntoImportesFP::Item(int32_t index) const {
  if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Items.Items(static_cast<size_t>(index));
}

}  // namespace qv::business
