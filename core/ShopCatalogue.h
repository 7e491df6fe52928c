// Shop manufacturers and product categories: the creation of an ERP brand as
// a shop manufacturer (with its PS_MARCA link) and the category of a product.
#pragma once

#include <cstdint>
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

// Gives the shop product a cover when it has images and none of them is
// its cover: the shop chooses no new cover when its cover image is deleted
// over the webservice, and the storefront then shows no picture. The
// product is read (a GET on ctx.idHttp) and, when it needs one, put back
// with its first image (in the shop's order) as id_default_image and
// nothing else changed (a PUT on ctx.netHttp), with a success record.
// Returns the image made cover; 0 when none was needed (a cover in place,
// no image left, a product the shop no longer has). A failed request, or
// a PUT the shop refuses, raises.
int64_t PonerPortadaSiFalta(const ShopContext& ctx, int64_t idProducto);

}  // namespace qv::core
