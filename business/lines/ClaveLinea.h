// The key of a warehouse line's rows and the tables of its side, worked out
// once from the line's owner: the sales document (SalidaAlmacen) or, without
// one, the purchase document (EntradaAlmacen).
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/IBX.h"

namespace qv::business {

class TLineaAlmacen;

struct ClaveLinea {
  bool tieneDueno = false;  // the line has an owner at all
  bool venta = false;       // sales side (else purchase side)
  int32_t tipo = 0;         // TIPO_: the sales TIPO_ or the purchase GetTipo
  int32_t serie = 0;        // SERIE_ of the owner's series
  int32_t numero = 0;       // NUMERO_: the owner's number
  int32_t numLin = 0;       // NUM_LIN

  // "S" for the sales side, "E" for the purchase side.
  const char* Lado() const { return venta ? "S" : "E"; }
  // Binds TIPO_, SERIE_, NUMERO_ and NUM_LIN (each only when the statement
  // holds it).
  void Enlazar(qv::db::TIBCustomSQL& sql) const;
};

ClaveLinea ClaveDe(const TLineaAlmacen& linea);

}  // namespace qv::business
