// A shop customer with its addresses becomes a new ERP customer with its
// shipping addresses, paired with it in PS_CLIENTE.
#pragma once

#include "business/customers/Cliente.h"
#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"

namespace qv::transform {

// How an import treats the caller's transaction: on its own it commits its
// rows at the end and rolls everything back on a failure; inside a larger
// import (an order) it neither commits nor rolls back, leaving both to the
// caller, which must roll back on a failure.
enum class TTransaccionImport { Propia, DelLlamador };

// Imports the `customer` element of a shop reply into `destino` (created
// and cleared by the caller), asking the shop for the customer's addresses
// through `cliente` and for their countries through `tienda`. The customer
// row and its shipping addresses go through a statement of its own on the
// query's database and transaction, the look-ups and the link row through
// the query. Raises qv::Exception with the import's texts; with its own
// transaction nothing of a failed import stays behind.
void ImportarClienteXML(const qv::XmlNode& customer, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                        qv::business::TCliente& destino, const qv::core::ShopContext& tienda,
                        TTransaccionImport transaccion = TTransaccionImport::Propia);

// The text of the direct child of that name; the shop id it holds, refused
// with a message naming the element when it is empty or not a whole number.
int32_t IdDeElemento(const qv::XmlNode& elemento, const std::string& campo);

// Rolls the query's transaction back when it is active, swallowing a
// failure of the rollback itself (the original failure is what counts).
void DeshacerTransaccion(qv::db::TIBQuery& query);

}  // namespace qv::transform
