/*
 * Rethrows the exception being handled with a prefix, finding its type by throwing it again and
 * catching it from specific to general.
 */
#include "business/lines/Relanzar.h"

#include <exception>

#include "business/lines/Serie.h"
#include "platform/db/IBX.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

void RelanzarConTexto(const std::string& prefijo) {
  try {
    // Without an exception being handled, this bare throw ends the program.
    throw;
  } catch (const ESerieBloqueada& e) {
    throw ESerieBloqueada(prefijo + "\n\n" + e.what(), e.ErrorCode(), e.SQLCode());
  } catch (const qv::db::EIBError& e) {
    throw qv::db::EIBError(prefijo + "\n\n" + e.what(), e.ErrorCode(), e.SQLCode());
  } catch (const qv::Exception& e) {
    throw qv::Exception(prefijo + "\n\n" + e.what());
  }
}

}  // namespace qv::business
