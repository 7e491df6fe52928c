#include "business/catalogue/Stock.h"

#include "business/catalogue/Almacen.h"

namespace qv::business {

TStock::TStock() : Almacen(new TAlmacen()) {}

TStock::~TStock() = default;

TStock& TStock::operator=(const TStock& o) {
  if (this == &o) return *this;
  Stock = o.Stock;
  ExMin = o.ExMin;
  ExMax = o.ExMax;
  FechaAlta = o.FechaAlta;
  *Almacen = *o.Almacen;
  Desglose = o.Desglose;
  return *this;
}

}  // namespace qv::business
