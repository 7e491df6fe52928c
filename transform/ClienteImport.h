// A shop customer with its addresses becomes a new ERP customer with its
// shipping addresses, paired with it in PS_CLIENTE.
#pragma once

#include <cstdint>
#include <string>

#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "transform/ImportSupport.h"

namespace qv::transform {

// The ERP country of the shop country's ISO code; refused by name when the
// ERP has none.
int32_t PaisDeIso(qv::db::TIBQuery& query, const std::string& iso);
// The shipping address takes the ERP country of `iso`: its code and its
// name, as a customer's address does (refused as above).
void PaisDeDireccion(qv::db::TIBQuery& query, const std::string& iso, qv::business::TDireccionEnvio& direccion);

// Imports the `customer` element of a shop reply into `destino` (created
// and cleared by the caller), asking the shop for the customer's addresses
// through `cliente` and for their countries through `tienda`. The customer
// row and its shipping addresses go through a statement of its own on the
// query's database and transaction, the look-ups and the link row through
// the query. Raises qv::Exception with the import's texts; with its own
// transaction nothing of a failed import stays behind.
//
// One shop customer is paired with one ERP customer whatever runs at once:
// when another import pairs it while this one reads it, this one waits for
// the other's transaction and writes nothing of its own. With its own
// transaction that is a refusal ("El cliente ya existe en Ordalis ERP: ...",
// naming both customers); inside a larger import (an order) the result is
// false and `destino`'s code 0, the pairing being the link row the other
// import wrote. True when this import created the customer.
bool ImportarClienteXML(const qv::XmlNode& customer, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                        qv::business::TCliente& destino, const qv::core::ShopContext& tienda,
                        TTransaccionImport transaccion = TTransaccionImport::Propia);

// The customer range holds no free code (lasting: waiting will not free one).
class ESinCodigoCliente : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

// The customer's own values in which the imports that build a customer
// differ: the interactive and the order import use the defaults, the
// service's own import of a pushed order's customer its own.
struct TVarianteCliente {
  int32_t codigoMaximo = 999999;  // the new code: the first free one from 1 up to this
  std::string nota = "Cliente importado desde PrestaShop.";
  // The customer's province found from a Spanish postcode: loaded with its
  // text, or only its code set.
  bool cargarProvincia = true;
};

// The reading half of an import: `destino` (created and cleared by the
// caller) filled from the `customer` element, its addresses asked of the
// shop through `cliente` and their countries through `tienda`; its new code
// taken on the query. Writes nothing, does not test PS_CLIENTE. Raises
// qv::Exception (a damaged element, a shop failure, an unknown country),
// ESinCodigoCliente when no code is free.
void LeerClienteXML(const qv::XmlNode& customer, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                    qv::business::TCliente& destino, const qv::core::ShopContext& tienda,
                    const TVarianteCliente& variante);

// Inserts the customer row through `sql` (TCliente::Save); when another
// writer took the customer's code meanwhile, the customer takes the first
// free code above it (up to `codigoMaximo`, its accounts made anew) and is
// inserted again, a few times (ESinCodigoCliente when none is left). Save's
// result; other failures reach the caller, nothing of the refused attempts
// left in the transaction.
int32_t GuardarClienteNuevo(qv::db::TIBSQL& sql, qv::db::TIBQuery& query, qv::business::TCliente& destino,
                            int32_t codigoMaximo);

// The writing half after the customer row was saved through `sql`: its
// shipping addresses through `sql`, then its PS_CLIENTE row for the shop
// customer through the query, on the caller's transaction (no commit).
void EnlazarClienteXML(qv::db::TIBSQL& sql, qv::db::TIBQuery& query, qv::business::TCliente& destino,
                       int32_t idCliente);

// How the shop customer ended paired.
enum class TClienteEmparejado {
  Creado,      // `destino` was inserted with its shipping addresses and its link row
  Existente,   // another writer paired it first: nothing of `destino` was written
  NoInsertado  // the customer's insert stored no row: nothing was written
};

// The writing half of every customer import, held against other writers:
// `destino` (read by LeerClienteXML) saved with GuardarClienteNuevo and
// linked with EnlazarClienteXML to the shop customer `idCliente`, on the
// caller's transaction, without a commit. When another writer links the
// shop customer meanwhile (committed or not yet), this attempt is undone,
// the other writer's transaction waited for, and its pairing found
// (Existente); had it rolled back, this one writes its own. Database
// failures, and EOtroEscritor when the other writer does not end in time,
// reach the caller with nothing of this attempt left.
TClienteEmparejado GuardarClienteEmparejado(qv::db::TIBQuery& query, qv::business::TCliente& destino,
                                            int32_t idCliente, int32_t codigoMaximo);

}  // namespace qv::transform
