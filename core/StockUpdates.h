// Stock quantities of shop products and combinations (the shop's
// stock_availables rows): the two updates and the read of a combination's
// quantity.
#pragma once

#include <string>

#include "core/ShopWebservice.h"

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

}  // namespace qv::core
