// A shop customer with its addresses becomes a new ERP customer with its
// shipping addresses, paired with it in PS_CLIENTE.
#pragma once

#include "business/customers/Cliente.h"
#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "transform/ImportSupport.h"

namespace qv::transform {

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

}  // namespace qv::transform
