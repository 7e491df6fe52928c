// Single shop elements that other parts of the connector ask for (an
// address, a country's ISO code, an order state's name), the removal of a
// product from the shop, and the debug dumps of request bodies.
#pragma once

#include <cstdint>
#include <string>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"

namespace qv::core {

// A shop address in the form of an ERP shipping address: the texts cut to
// the lengths the ERP keeps (characters, not bytes).
struct DireccionTienda {
  std::string direccion;  // address1, a blank, address2: 45
  std::string poblacion;  // city: 35
  std::string cpostal;    // postcode: 10
  std::string telefono1;  // phone: 15
  std::string telefono2;  // phone_mobile: 15
};

// Reads the shop address through the caller's pre-authenticating client.
// Raises when the request or the reading fails.
DireccionTienda ObtenerDireccionEnvio(const ShopContext& ctx, qv::http::HttpClient& client,
                                      const std::string& idDireccion);

// The iso_code of the shop country, asked of `baseUrl` with the given key
// and connect time-out through the data module's GET client. Raises when the
// request fails.
std::string ObtenerISOPais(const ShopContext& ctx, const std::string& baseUrl, int timeoutSeconds,
                           const std::string& idPais, const std::string& key);

// The order state's name in the language "Id lang" (empty when it has none),
// asked through the caller's pre-authenticating client, whose connect
// time-out stays as the caller set it. Raises when the request fails.
std::string ObtenerNombreEstadoPedido(const ShopContext& ctx, qv::http::HttpClient& client,
                                      int32_t idEstado);

// Deletes the product in the shop and clears its PS_ARTICULO link through
// `query` (not committed). True when both happened.
bool EliminarProductoTienda(const ShopContext& ctx, int64_t idProducto, qv::db::TIBQuery& query);

// Kinds of debug dump.
enum : unsigned {
  kDebugProducto = 0,
  kDebugOpcionProducto = 1,
  kDebugValorOpcion = 2,
  kDebugCombinacion = 3,
  kDebugCliente = 4,
  kDebugPrecioEspecifico = 8,
};
// The file name of a dump of that kind at that moment:
// kind name + "_yyyymmdd.HHmmss" + ".xml".
std::string NombreFicheroDebug(unsigned tipo, qv::TDateTime momento);
// With "Debug" on, saves the body in the data folder's "Debug" folder
// (created when missing), replacing a dump of the same name. Never raises.
void GuardarFicheroDebug(const ShopContext& ctx, const std::string& dataFolder, const std::string& cuerpo,
                         unsigned tipo);

}  // namespace qv::core
