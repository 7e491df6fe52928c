// TStock: the stock of one article variant in one warehouse, a row of
// DESG_ALMACEN (stock, minimum, maximum and the date the row was created).
// The entry owns one warehouse object, of which only the code is used, and
// refers to the variant whose stock it holds.
#pragma once

#include <memory>

#include "platform/runtime/DateTime.h"

namespace qv::business {

class TAlmacen;
class TDesglose;

class TStock {
 public:
  // A new empty warehouse object; quantities and date 0; no variant.
  TStock();
  // Frees the warehouse object; never the variant.
  virtual ~TStock();
  TStock(const TStock&) = delete;
  // Copies stock, minimum, maximum and entry date, the other's warehouse
  // into this entry's own warehouse object, and takes the other's variant.
  TStock& operator=(const TStock& o);

  // The warehouse (ALMACEN_ is its code); owned, never null.
  const std::unique_ptr<TAlmacen> Almacen;
  double Stock = 0;               // STOCK
  double ExMin = 0;               // EXMIN
  double ExMax = 0;               // EXMAX
  qv::TDateTime FechaAlta = 0;    // DESGFECHAALTA, 0 = not set
  // The variant (DESGLOSE_ and, through its article, ARTICULO_); not owned.
  TDesglose* Desglose = nullptr;

  void SetStock(double v) { Stock = v; }
  void SetExMin(double v) { ExMin = v; }
  void SetExMax(double v) { ExMax = v; }
  void SetFechaAlta(qv::TDateTime v) { FechaAlta = v; }
};

}  // namespace qv::business
