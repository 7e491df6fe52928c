// The folder of an article's pictures: the ERP's picture folder ('ArtDocsPath'
// of CONFIG) and in it the sub-folder named after the article code; which of
// its files are pictures is core/PictureFiles.
#pragma once

#include <optional>
#include <string>

#include "core/PictureFiles.h"

namespace qv::service {

// The article's picture folder, or nothing when the code could lead out of
// the picture folder: an empty code, ".", "..", a code holding '/', '\' or
// NUL, or a path that does not resolve to a direct child of the folder.
std::optional<std::string> CarpetaImagenesArticulo(const std::string& carpetaImagenes,
                                                   const std::string& articulo);

// Whether the file name ends in one of the picture extensions the shop
// takes: ".jpg", ".png", ".jpeg" or ".bmp", compared exactly (FOTO.JPG is
// not one).
using qv::core::EsExtensionImagen;

}  // namespace qv::service
