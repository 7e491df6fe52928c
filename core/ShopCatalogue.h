// Shop manufacturers and product categories: the creation of an ERP brand as
// a shop manufacturer (with its PS_MARCA link) and the category of a product.
#pragma once

#include <string>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"

namespace qv::core {

// Creates the ERP brand as a shop manufacturer and links it in PS_MARCA
// (the query's SQL is replaced and its transaction committed). Returns the
// new manufacturer id; 0, with a log record, when it was not created.
int ExportarMarca(const ShopContext& ctx, const std::string& marca, qv::db::TIBQuery& query);

// Makes the category the product's default and only category.
void AsignarCategoriaProducto(const qv::XmlNode& producto, const std::string& idCategoria);

}  // namespace qv::core
