// A shop product becomes a new ERP article with its subfamily, brand, VAT
// types, extra tax and sales rate, paired with it in PS_ARTICULO; its shop
// stock can follow into the configured warehouse.
#pragma once

#include "business/catalogue/Articulo.h"
#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "transform/ImportSupport.h"

namespace qv::transform {

// Why imported stock cannot go into the warehouse `codigo` of "Almacen
// PrestaShop" (looked up on `query`): it is not set, or the ERP has no such
// warehouse; the reason names the setting. Empty when it can. The product
// and the combination imports ask it before writing stock.
std::string MotivoAlmacenInservible(qv::db::TIBQuery& query, const std::string& codigo);

// Imports the `product` element into `articulo` (cleared by the caller and
// holding its unit, subfamily with family, family, VAT, purchase VAT,
// supplier and brand objects), fetching the product's manufacturer and
// stock through `cliente` with the settings of `tienda`. Saves through a
// statement of its own on the query's transaction, writes the link row and
// commits; the stock step ("Importar Stock") commits on its own afterwards,
// and with it on, a warehouse "Almacen PrestaShop" that is empty or unknown
// refuses the product before anything is written.
// Raises qv::Exception with the import's texts; a failure before the
// commit rolls the caller's transaction back (nothing of the product stays).
// Another import pairing the same product or manufacturer at once is waited
// for: the product it paired is refused by name, its manufacturer's brand
// is taken (SinOtroEscritor).
void ImportarProductoXML(const qv::XmlNode& product, qv::db::TIBQuery& query, qv::http::HttpClient& cliente,
                         qv::business::TArticulo& articulo, const qv::core::ShopContext& tienda);

}  // namespace qv::transform
