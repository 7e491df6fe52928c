// TConjuntoImportesFP: a split payment, an ordered list of payment methods
// (each a TFormaPago read from the owner's payment row) with the amount paid
// with each, and a running total kept apart from the items. A plain class,
// not a business object: its owners load and store it themselves.
#pragma once

#include <cstdint>
#include <memory>

#include "business/framework/ObjectList.h"
#include "business/treasury/FormaPago.h"

namespace qv::business {

// One payment method of a split payment with its amount.
struct TImporteFP {
  TImporteFP();
  ~TImporteFP();
  TImporteFP(const TImporteFP&) = delete;
  TImporteFP& operator=(const TImporteFP&) = delete;

  // Owned, never null.
  std::unique_ptr<TFormaPago> FormaPago;
  double Importe = 0;
};

class TConjuntoImportesFP {
 public:
  // No items, total 0.
  TConjuntoImportesFP();
  // Limpiar, then the list.
  ~TConjuntoImportesFP();
  TConjuntoImportesFP(const TConjuntoImportesFP&) = delete;
  TConjuntoImportesFP& operator=(const TConjuntoImportesFP&) = delete;

  // The items in insertion order; owned.
  TObjectList<TImporteFP> Items;
  // Added to by Anadir, overwritten by SetTotal; never recomputed.
  double Total = 0;

  // A new payment method reads the query's current row (the query is not
  // moved or closed); appends it with the amount and adds the amount to the
  // total.
  void Anadir(TIBQuery* query, double importe);
  // Frees every item, in list order; total 0. Returns how many were freed.
  int32_t Limpiar();
  // The item at a zero-based index; EListError outside the list.
  TImporteFP* Item(int32_t index) const;
  void SetTotal(double v) { Total = v; }
};

}  // namespace qv::business
