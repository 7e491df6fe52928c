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
// the query's database and transaction (committed with
// TTransaccionImport::Propia; left in the caller's transaction otherwise).
//
// True when the shop customer is paired: by this import (`codigo` the new
// ERP code), or by another import that paired it meanwhile (`codigo` 0,
// nothing written: the pairing is PS_CLIENTE's). False for a refusal that
// waiting will not change: the customer's insert stored no row, or no code
// from 1 to 9999 is free. Its reason goes to `motivo` when given (the
// caller records it once, with what it imports); otherwise it is recorded
// here. Anything else raises, with nothing of the customer left: a shop
// request or a damaged reply, and every failure while saving (a lock held
// by another writer, a lost connection), which may pass.
//
// The record "Cliente añadido a Ordalis ERP con el ID " + the new ERP code
// is written only once the customer is committed: here with Propia; with
// DelLlamador the caller writes it after its own commit, from `codigo`.
bool ImportarCliente(const qv::core::ShopContext& tienda, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                     const std::string& idCliente,
                     qv::transform::TTransaccionImport transaccion = qv::transform::TTransaccionImport::Propia,
                     int32_t* codigo = nullptr, std::string* motivo = nullptr);

}  // namespace qv::service
