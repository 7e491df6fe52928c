// Single shop elements that other parts of the connector ask for (an
// address, a country's ISO code, an order state's name), the removal of a
// product from the shop, and the debug dumps of request bodies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"

namespace qv::business {
class TDireccionEnvio;
}

namespace qv::core {

// Reads the shop address through the caller's pre-authenticating client and
// returns it as a new ERP shipping address owned by the caller: the address
// (address1, a blank, address2), city, postcode and both phones, each cut to
// the length the ERP keeps (45, 35, 10, 15, 15 characters, not bytes); its
// province and country are left as a new address has them. Raises when the
// request or the reading fails. `idPais`, when given, receives the address's
// shop country id (id_country), for the caller to look its country up.
std::unique_ptr<qv::business::TDireccionEnvio> ObtenerDireccionEnvio(const ShopContext& ctx,
                                                                     qv::http::HttpClient& client,
                                                                     const std::string& idDireccion,
                                                                     std::string* idPais = nullptr);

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
