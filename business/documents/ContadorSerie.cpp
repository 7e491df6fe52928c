/*
 * Runs the two writes that give a sales document its number, the header statement and the series
 * counter, and sorts their database errors. Both go through the same test of the error code: a
 * clash with another transaction becomes ENumeroOcupado, with a message for the user, and anything
 * else is rethrown as it came. Nothing is retried or rolled back here.
 */
#include "business/documents/ContadorSerie.h"

#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"

namespace qv::business {

namespace {

// Firebird's codes for "someone else has it": deadlock, lock conflict,
// update conflict, concurrent transaction, duplicate and unique key.
bool EsConflicto(int64_t codigo) {
  switch (codigo) {
    case 335544336:  // isc_deadlock
    case 335544345:  // isc_lock_conflict
    case 335544451:  // isc_update_conflict
    case 335544878:  // isc_concurrent_transaction
    case 335544349:  // isc_no_dup
    case 335544665:  // isc_unique_key_violation
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t EjecutarNumerando(qv::db::TIBSQL* sql, const TSalidaAlmacen& d) {
  try {
    return Ejecutar(sql);
  } catch (const qv::db::EIBError& e) {
    // A bare throw passes on the original exception object, so callers still see its own type and
    // code.
    if (!EsConflicto(e.ErrorCode())) throw;
    throw ENumeroOcupado("No se ha podido numerar el documento " + std::to_string(d.Numero) + " de la serie " +
                         std::to_string(d.Serie->SERIE_) +
                         ": otra operación está guardando documentos de la misma serie. " + e.Message());
  }
}

// Types 8 and 9 have their own counters; every other value, not just 10, falls through to the
// delivery note counter.
int32_t EscribirContadorSerie(qv::db::TIBSQL* sql, TSerie& serie, int32_t tipo, int32_t valor) {
  try {
    if (tipo == kTipoPresupuesto) return serie.UpdateSigPresupuestoVenta(sql, valor);
    if (tipo == kTipoPedido) return serie.UpdateSigPedidoVenta(sql, valor);
    return serie.UpdateSigAlbaranVenta(sql, valor);
  } catch (const qv::db::EIBError& e) {
    if (!EsConflicto(e.ErrorCode())) throw;
    throw ENumeroOcupado("No se ha podido numerar el documento en la serie " + std::to_string(serie.SERIE_) +
                         ": otra operación está guardando documentos de la misma serie. " + e.Message());
  }
}

}  // namespace qv::business
