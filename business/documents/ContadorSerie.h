// Numbering of the sales documents: the series' counter write and the
// insert of a numbered header, which tells a number taken by a concurrent
// transaction apart from other failures.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/IBX.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

class TSerie;
class TSalidaAlmacen;

// Another transaction holds (or has just stored) the number or the series'
// counter that this one wanted. The caller rolls its transaction back; the
// document can be stored again afterwards.
class ENumeroOcupado : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

// Writes the series' counter of the document type (SIGPRESUPUESTOVENTA,
// SIGPEDIDOVENTA or SIGALBARANVENTA) as valor; the series object takes the
// value when a row was written. The rows affected.
int32_t EscribirContadorSerie(qv::db::TIBSQL* sql, TSerie& serie, int32_t tipo, int32_t valor);

// Runs the statement that writes a numbered header (or its counter). A
// unique-key violation or a lock or update conflict becomes ENumeroOcupado
// naming the document's series and number; other failures pass unchanged.
int32_t EjecutarNumerando(qv::db::TIBSQL* sql, const TSalidaAlmacen& documento);

}  // namespace qv::business
