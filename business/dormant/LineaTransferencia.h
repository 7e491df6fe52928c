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
};

}  // namespace qv::business
