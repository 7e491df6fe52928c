// Stock quantities of shop products and combinations (the shop's
// stock_availables rows): the two updates and the read of a combination's
// quantity; and the ERP's stock that they send.
#pragma once

#include <cstdint>
#include <string>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"

namespace qv::core {

// Sets the quantity of the shop combination's stock row. Failures are logged
// (category "ActualizarStock") and answered false; nothing is sent without a
// stock row id.
bool ActualizarStock(const ShopContext& ctx, const std::string& idCombinacion, float cantidad);

// Sets the quantity of the shop product's own stock row (id_product_attribute
// "0" among several rows, the only row otherwise). Failures are logged
// (category "ActualizarStockProducto") and answered false.
bool ActualizarStockProducto(const ShopContext& ctx, const std::string& idProducto, float cantidad);

// The quantity of the combination's first stock row as the shop writes it;
// empty text when it has none. Raises when the request fails.
std::string LeerStockCombinacion(const ShopContext& ctx, const std::string& idCombinacion);

// The ERP's stock of the article as a whole (`desglose` below 0: its
// ARTALMACEN rows) or of one of its variants (its DESG_ALMACEN rows) as it
// stands now: the sum over every warehouse, or over `almacen` alone when
// `soloAlmacen` ("Stock a Exportar" 1); 0 when it has no row. Read at the
// moment of a send, after the pending-order listing, never from a listing
// read earlier: an order imported in between has taken its units already.
// The query's SQL is replaced; its transaction is the caller's.
float LeerStockErp(qv::db::TIBQuery& query, const std::string& articulo, int32_t desglose, bool soloAlmacen,
                   const std::string& almacen);

}  // namespace qv::core
