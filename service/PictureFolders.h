// The folder of an article's pictures: the ERP's picture folder ('ArtDocsPath'
// of CONFIG) and in it the sub-folder named after the article code; which of
// its files are pictures is core/PictureFiles.
#pragma once

#include <optional>
#include <string>

#include "core/PictureFiles.h"

namespace qv::service {

// What the article's picture folder is, and why not when it cannot be used.
struct TCarpetaArticulo {
  enum class Estado {
    Valida,          // `ruta` is a direct child of the picture folder (it may not exist)
    CodigoNoValido,  // the code could lead out of the picture folder
    Ilegible,        // the file system refused to resolve it (no permission, a loop ...)
  };
  Estado estado = Estado::CodigoNoValido;
  std::string ruta;
  std::string error;  // the file system's reason, for Ilegible
};

// Resolves the article's picture folder. The code is refused when it could
// lead out of the picture folder: an empty code, ".", "..", a code holding
// '/', '\' or NUL, or a path that does not resolve to a direct child of the
// folder. A folder that does not exist is still Valida; one that the file
// system cannot resolve (not found excepted) is Ilegible.
TCarpetaArticulo ResolverCarpetaImagenesArticulo(const std::string& carpetaImagenes, const std::string& articulo);

// The article's picture folder when ResolverCarpetaImagenesArticulo finds it
// Valida; nothing otherwise.
std::optional<std::string> CarpetaImagenesArticulo(const std::string& carpetaImagenes,
                                                   const std::string& articulo);

// Whether the file name ends in one of the picture extensions the shop
// takes: ".jpg", ".png", ".jpeg" or ".bmp", compared exactly (FOTO.JPG is
// not one).
using qv::core::EsExtensionImagen;

}  // namespace qv::service
