// What the shop XML builders need besides the ERP object and the caller's
// query: the settings object, the ERP's number of decimals, whether the ERP's
// settings say its sales prices include VAT, and the shop access used to
// create a missing manufacturer. The data module fills one for its callers;
// tests fill one of their own.
#pragma once

#include <cstdint>
#include <string>

#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "platform/xml/XmlDocument.h"

namespace qv::transform {

struct TContextoTransform {
  const qv::core::SettingsHolder& settings;  // Quiventa.ini
  int32_t decimales = 2;                      // the ERP's number of decimals
  // The ERP option IvaIncPrecios for the specific-price builder, as the
  // caller read it (qv::core::IvaIncluidoEnPrecios, the one reading every
  // road uses). The other builders and imports read it from the company
  // database themselves.
  bool ivaIncluidoConfig = false;
  // The shop access for a manufacturer the product builder must create;
  // none: a brand without manufacturer is left without one.
  const qv::core::ShopContext* tienda = nullptr;

  // An integer of section "PrestaShop".
  int32_t Entero(const std::string& clave, int32_t defecto) const;
  std::string IdIdioma() const;  // "Id lang", default "1"
};

// The rate column at a position of the settings "Tarifa exportar" and
// "Tarifa importar" (0 tarifa1, 1 tarifa1s, 2 tarifa2, 3 tarifa2s, 4 tarifa3,
// 5 tarifa3s) of an object that carries the six rates under their names;
// null for any other position.
template <typename T>
auto ColumnaTarifa(T& precios, int32_t posicion) -> decltype(&precios.Tarifa1) {
  switch (posicion) {
    case 0: return &precios.Tarifa1;
    case 1: return &precios.Tarifa1s;
    case 2: return &precios.Tarifa2;
    case 3: return &precios.Tarifa2s;
    case 4: return &precios.Tarifa3;
    case 5: return &precios.Tarifa3s;
    default: return nullptr;
  }
}

// The rate an export sends: the chosen column, tarifa1 for any other value.
template <typename T>
double TarifaExportar(const T& precios, int32_t posicion) {
  const double* columna = ColumnaTarifa(precios, posicion);
  return columna ? *columna : precios.Tarifa1;
}

// The first `n` characters of a UTF-8 text (a character is never split):
// the import's cut of a shop text to the width of its ERP field.
std::string PrimerosCaracteres(const std::string& texto, size_t n);

// The element `nombre` below root, created at the end when missing.
qv::XmlNode ElementoRecurso(const qv::XmlNode& root, const std::string& nombre);

// Removes from a resource's `associations` every entry that carries no
// value at all (the blank schema's placeholders such as an empty
// combination or tag id), and every association left without entries, so
// that a creation names only the associations the builder filled.
void QuitarAsociacionesVacias(const qv::XmlNode& recurso);

}  // namespace qv::transform
