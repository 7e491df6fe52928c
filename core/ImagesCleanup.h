// Removal from the shop of the images whose picture files have gone from the
// ERP's article picture folder, with their PS_IMAGEN_ARTICULO link rows.
#pragma once

#include <cstdint>
#include <string>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"

namespace qv::core {

// Walks the article's image links and, for each one whose file is no longer
// in the picture folder ("ArtDocsPath" of CONFIG, subfolder named after the
// article), deletes the image in the shop and drops its link row through
// `query` (not committed). The reads run on a query of its own in `reads`.
// A file counts as removed only when its name, compared without regard to
// case, is missing from a complete listing of the folder: nothing is deleted
// when the folder is missing or cannot be listed, and a stored name (or an
// article code) holding a path separator or ".." is never taken as removed.
// A missing folder is an article without pictures and says nothing; a
// folder that is there and cannot be listed is recorded, naming it.
// An image the shop no longer has (its own 404, or 400 with error code 57) only loses
// its link row, and so does, without a request, a link that names no shop
// image (DECLINATION 0 or below: the marking of pictures already in the
// shop when the link table was made). Once an image has gone out of the
// shop, the product left with images and no cover gets its first one as
// cover (PonerPortadaSiFalta: the shop chooses none itself). Any other
// failed request (that of the cover too) or database error ends the walk
// and reaches the caller.
void EliminarImagenesBorradas(const ShopContext& ctx, qv::db::TIBQuery& query,
                              qv::db::TIBTransaction& reads, const std::string& articulo);

// Deletes one image link row through `query` (its SQL is replaced; nothing is
// committed). A database error is logged, not raised.
void EliminarEnlaceImagen(const ShopContext& ctx, qv::db::TIBQuery& query, int32_t idProducto,
                          int32_t idImagen);

}  // namespace qv::core
