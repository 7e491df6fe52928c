/*
 * Judges picture files by the text of their names alone, without touching the disk, and words the
 * error record for a picture folder that cannot be read.
 */
#include "core/PictureFiles.h"

#include <algorithm>

namespace qv::core {

namespace {

// Changes only ASCII a to z; the bytes of accented letters pass unchanged, whatever the locale.
char Mayuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool Iguales(std::string_view a, std::string_view b, TComparacionExtension comparacion) {
  if (comparacion == TComparacionExtension::Exacta) return a == b;
  // The sizes must match first, because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Mayuscula(x) == Mayuscula(y); });
}

}  // namespace

bool EsExtensionImagen(std::string_view nombre, std::span<const std::string_view> extensiones,
                       TComparacionExtension comparacion) {
  const size_t punto = nombre.rfind('.');
  if (punto == std::string_view::npos) return false;
  const std::string_view ext = nombre.substr(punto);
  return std::any_of(extensiones.begin(), extensiones.end(),
                     [&](std::string_view e) { return Iguales(ext, e, comparacion); });
}

std::string TextoCarpetaIlegible(const std::string& carpeta, const std::string& articulo, const std::string& motivo) {
  return "Error al exportar imagen: no se puede leer la carpeta de imágenes " + carpeta + " del artículo " + articulo +
         " (" + motivo + "); no se envía ninguna imagen mientras no pueda leerse";
}

}  // namespace qv::core
