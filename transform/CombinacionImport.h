// A shop combination of one or two attribute values becomes a variant of the
// ERP article linked to its product (adding the properties to a bare
// article when it has none of them), with its rate and stock, paired with
// it in PS_COMBINACION.
#pragma once

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"

namespace qv::transform {

// Imports the `combination` element: asks the shop through `cliente` for the
// attribute groups of its values, and through `tienda` for its stock;
// saves the article with the chosen variant through a statement of its own
// on the query's transaction, writes the link row and commits. With no
// warehouse in "Almacen PrestaShop", or one the ERP does not have, the
// combination is imported without stock (no stock row, no stock request)
// and the reason is recorded through `tienda`'s log. The article, its new
// properties and variant and the link row are committed together. The
// article is held while it is written: another import of a combination of
// it at once is waited for (the same combination is then refused by name).
// Raises qv::Exception with the import's texts; a failure rolls the
// caller's transaction back, nothing of the combination written.
void ImportarCombinacionXML(const qv::XmlNode& combination, qv::db::TIBQuery& query, qv::http::HttpClient& cliente,
                            const qv::core::ShopContext& tienda);

}  // namespace qv::transform
