// The extended texts of a warehouse line in TEXTOS_SALIDA or TEXTOS_ENTRADA
// (by the line's side), keyed by the line's key and the text's position LIN
// from 0. A line without an owner touches no table. Nothing is caught.
#pragma once

#include <cstdint>

#include "platform/db/IBX.h"

namespace qv::business {

class TLineaAlmacen;

// Inserts every text of the line's set, numbered from 0.
void GuardarTextosLinea(qv::db::TIBSQL* sql, const TLineaAlmacen& linea);
// Deletes every stored text of the line.
void EliminarTextosLinea(qv::db::TIBSQL* sql, const TLineaAlmacen& linea);
// Empties the line's set, then reads the stored texts in LIN order.
void CargarTextosLinea(qv::db::TIBQuery* query, TLineaAlmacen& linea);

}  // namespace qv::business
