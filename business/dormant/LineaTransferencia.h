// TLineaTransferencia: a warehouse-document line that moves goods from one
// warehouse to another. It is stored twice under its owner document's key:
// an exit row (LINEASALIDA) for the origin warehouse and an entry row
// (LINEAENTRADA) for the destination, with a cost price of its own and a
// cost amount worked out beside the line total.
#pragma once

#include <memory>

#include "business/lines/LineaAlmacen.h"

namespace qv::business {

class TAlmacen;
class TDocumento;

class TLineaTransferencia : public TLineaAlmacen {
 public:
  // The warehouse line, a new origin and destination warehouse, no owner
  // documents.
  TLineaTransferencia();
  // Frees both warehouses and drops the owner documents.
  ~TLineaTransferencia() override;
  TLineaTransferencia(const TLineaTransferencia&) = delete;
  TLineaTransferencia& operator=(const TLineaTransferencia&) = delete;

  // ALMACEN_ of the exit row; owned, never null.
  std::unique_ptr<TAlmacen> AlmacenOrigen;
  // ALMACEN_ of the entry row; owned, never null.
  std::unique_ptr<TAlmacen> AlmacenDestino;
  // Quantity of the exit row for a document of the second kind whose type
  // is neither 2 nor 3.
  double Cantidad2 = 0;
  // PRECIOCOSTE of both rows.
  double PrecioCosteTransferencia = 0;
  // Worked out with the line total; not stored.
  double ImporteCoste = 0;
  // The document of the first kind the line belongs to; not owned.
  TDocumento* Documento1 = nullptr;
  // The document of the second kind the line belongs to; not owned.
  TDocumento* Documento2 = nullptr;

  void SetImporteCoste(double v) { ImporteCoste = v; }

  // The cost amount and the line total from the quantity, the price and the
  // cost price (times the selected variant's stock formula; by boxes with
  // the sales and purchase factors, unless the line only belongs to a
  // document of the second kind of type 21). No VAT or discount is
  // recalculated.
  void Calcular() override;
  // Writes the exit row (LINEASALIDA, origin warehouse) and the entry row
  // (LINEAENTRADA, destination warehouse) under the owner's key (the second
  // owner's when both are set), each followed by the selected variant's
  // property values; a new variant is inserted once, before the first. The
  // rows of the entry row's insert; 0 and nothing written without an owner.
  // Database errors reach the caller.
  int32_t Save(qv::db::TIBSQL* sql) override;
};

}  // namespace qv::business
