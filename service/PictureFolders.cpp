#include "service/PictureFolders.h"

#include <filesystem>

namespace qv::service {

std::optional<std::string> CarpetaImagenesArticulo(const std::string& carpetaImagenes,
                                                   const std::string& articulo) {
  if (carpetaImagenes.empty() || articulo.empty() || articulo == "." || articulo == "..") return std::nullopt;
  if (articulo.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return std::nullopt;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::path(carpetaImagenes), ec);
  if (ec) return std::nullopt;
  const fs::path carpeta = fs::weakly_canonical(base / articulo, ec);
  if (ec || carpeta.parent_path() != base) return std::nullopt;
  return carpeta.string();
}

}  // namespace qv::service
