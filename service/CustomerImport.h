// The service's own import of a pushed order's shop customer by its id: a
// new ERP customer with its shipping addresses, linked in PS_CLIENTE, its
// outcome reported in the log and as the result.
#pragma once

#include <cstdint>
#include <string>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "transform/ImportSupport.h"

namespace qv::service {

// Imports the shop customer `idCliente` (the caller has found it unlinked):
// the customer and its addresses asked of the shop through `cliente` (their
// countries through `tienda`), the new code the first free one from 1 to
// 9999, the customer, its shipping addresses and its link written through
// the query's database and transaction. True when all of them were written
// (committed with TTransaccionImport::Propia; left in the caller's
// transaction otherwise), or when another import paired the shop customer
// meanwhile (nothing written, `codigo` 0); false when the save phase
// failed, logged, and then with Propia nothing of it stays. A shop request, a damaged reply or
// a look-up that fails before the save raises, nothing written.
//
// The record "Cliente añadido a Ordalis ERP con el ID " + the new ERP code
// is written only once the customer is committed: here with Propia; with
// DelLlamador the caller writes it after its own commit, from `codigo`.
bool ImportarCliente(const qv::core::ShopContext& tienda, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                     const std::string& idCliente,
                     qv::transform::TTransaccionImport transaccion = qv::transform::TTransaccionImport::Propia,
                     int32_t* codigo = nullptr);

}  // namespace qv::service
