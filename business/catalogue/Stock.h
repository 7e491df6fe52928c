// TStock: the stock of one article variant in one warehouse, a row of
// DESG_ALMACEN (stock, minimum, maximum and the date the row was created).
// The entry owns one warehouse object, of which only the code is used, and
// refers to the variant whose stock it holds.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/db/IBX.h"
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

  // The writes of the row; each returns the rows affected, or 0 without
  // running anything while no variant is set. Database errors reach the
  // caller.
  // Inserts the row; the entry date goes in as now when it is 0.
  int32_t Save(qv::db::TIBSQL* sql);
  // Rewrites minimum and maximum of the row; the stock stays.
  int32_t ModificarLimites(qv::db::TIBSQL* sql);
  // Takes the quantity from the row's stock (a negative one adds); the
  // entry's own Stock stays as it is.
  int32_t RestarStock(qv::db::TIBSQL* sql, double cantidad);

  void SetStock(double v) { Stock = v; }
  void SetExMin(double v) { ExMin = v; }
  void SetExMax(double v) { ExMax = v; }
  void SetFechaAlta(qv::TDateTime v) { FechaAlta = v; }
};

}  // namespace qv::business
