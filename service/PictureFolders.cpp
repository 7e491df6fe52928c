#include "service/PictureFolders.h"

#include <filesystem>
#include <system_error>

namespace qv::service {

TCarpetaArticulo ResolverCarpetaImagenesArticulo(const std::string& carpetaImagenes, const std::string& articulo) {
  using Estado = TCarpetaArticulo::Estado;
  TCarpetaArticulo r;
  if (carpetaImagenes.empty() || articulo.empty() || articulo == "." || articulo == "..") return r;
  if (articulo.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return r;
  namespace fs = std::filesystem;
  // A part of the path that cannot be looked at (no permission on the picture
  // folder, a loop of links) is no fault of the code: the folder is unreadable.
  const auto ilegible = [&](const std::error_code& ec) {
    r.estado = Estado::Ilegible;
    r.ruta = (fs::path(carpetaImagenes) / articulo).string();
    r.error = ec.message();
    return r;
  };
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::path(carpetaImagenes), ec);
  if (ec) return ilegible(ec);
  const fs::path carpeta = fs::weakly_canonical(base / articulo, ec);
  if (ec) return ilegible(ec);
  if (carpeta.parent_path() != base) return r;
  r.estado = Estado::Valida;
  r.ruta = carpeta.string();
  return r;
}

std::optional<std::string> CarpetaImagenesArticulo(const std::string& carpetaImagenes,
                                                   const std::string& articulo) {
  TCarpetaArticulo r = ResolverCarpetaImagenesArticulo(carpetaImagenes, articulo);
  if (r.estado != TCarpetaArticulo::Estado::Valida) return std::nullopt;
  return std::move(r.ruta);
}

}  // namespace qv::service
