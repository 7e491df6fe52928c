// Which files of an article's picture folder count as pictures: the file
// name's extension (from its last point, the point included) among a list,
// compared exactly or in any case. The service's upload and its marking of
// pictures already in the shop take ".jpg", ".png", ".jpeg" and ".bmp" as
// written (FOTO.JPG is not one); the panel's export takes ".jpg", ".png"
// and ".jpeg" in any case (foto.JPEG is one).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qv::core {

enum class TComparacionExtension {
  Exacta,         // the extension as the list writes it
  SinMayusculas,  // the extension in upper case equal to the list's in upper case
};

inline constexpr std::string_view kExtensionesImagenServicio[] = {".jpg", ".png", ".jpeg", ".bmp"};
inline constexpr std::string_view kExtensionesImagenExportacion[] = {".jpg", ".png", ".jpeg"};

// Whether `nombre` ends in one of `extensiones`. A name without a point has
// no extension and is no picture.
bool EsExtensionImagen(std::string_view nombre,
                       std::span<const std::string_view> extensiones = kExtensionesImagenServicio,
                       TComparacionExtension comparacion = TComparacionExtension::Exacta);

// The record of an article's picture folder that is there and cannot be
// read (`motivo`: the file system's reason); nothing of it is sent while
// it stays so.
std::string TextoCarpetaIlegible(const std::string& carpeta, const std::string& articulo, const std::string& motivo);

}  // namespace qv::core
