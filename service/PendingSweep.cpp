/*
 * Fetches the listing of orders in one request, hands each order to the importer and then decides
 * whether the next sweep may start from a higher id. Problems before the loop leave by exception,
 * while inside it each order has its own handler, so one failure does not stop the rest. Two
 * results of the loop steer the last step: whether an import was attempted or failed, and the id
 * of the last order listed. The minimum is written only at the very end, so a sweep that raises
 * leaves it as it was.
 */
#include "service/PendingSweep.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "core/LogFiles.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "platform/runtime/Format.h"
#include "service/ServiceStartup.h"
#include "service/SessionData.h"
#include "service/ShopOrderImport.h"

namespace qv::service {

using namespace qv::core;

namespace {

constexpr const char* kCategoria = "RecibirPedidosPendientes";

std::string TextoHijo(const qv::XmlNode& e, const char* nombre) {
  const qv::XmlNode n = e.FindNode(nombre);
  return n ? n.Text() : std::string();
}

}  // namespace

void RecibirPedidosPendientes(ModuloServicio& modulo) {
  if (!modulo.datos) throw std::runtime_error("El módulo de datos no está disponible");
  ExigirEsquemaAlDia(modulo);
  TPrestaShopServerData& datos = *modulo.datos;
  qv::SetDecimalSeparator('.');
  auto ini = datos.Ini();
  if (!ini) throw std::runtime_error("No hay configuración");
  const int32_t pedidoMinimo = ini->ReadInteger(kSeccionPrestaShop, "Pedido minimo", 1);
  const bool pedidosEstado = ini->ReadInteger(kSeccionPrestaShop, "Pedidos estado", 0) != 0;
  const bool actualizarMinimo = ini->ReadInteger(kSeccionPrestaShop, "Actualizar Pedido Min", 1) != 0;
  const ShopSettings s = ShopSettings::Read(datos.Settings());

  // Declared before the session and the importer, so it is released after both are destroyed: a
  // waiting sweep starts only when this one's session is gone.
  std::lock_guard<std::mutex> barrido(CerrojoBarridoPedidos());
  TQuiventaSessionData sesion(datos);
  sesion.AbrirBDEmpresa("0.0.0.0", ini->ReadString(kSeccionPrestaShop, "BD Ordalis ERP", ""));
  if (!sesion.AlmacenDB.Connected())
    throw std::runtime_error("No se puede abrir la base de datos de empresa" +
                             (sesion.FaltaEmpresa().empty() ? std::string() : " " + sesion.FaltaEmpresa()));
  TImportadorPedidos importador(datos, sesion, datos.UserAgent());

  PrepararClienteGet(sesion.IdHTTP1, s, datos.UserAgent());
  // The range includes the minimum itself, and display=full brings whole orders, so the importer's
  // callback below can return the listed element without a second request.
  const qv::http::HttpResponse r = EnviarGet(
      sesion.IdHTTP1,
      ShopUrl(s, "/api/orders/?display=full&filter[id]=[" + ShopId(int64_t{pedidoMinimo}) + ",50000000]",
              "&ws_key="));
  if (r.statusCode < 200 || r.statusCode > 299)
    throw qv::Exception("Error obteniendo los pedidos pendientes: " + TextoErrorEstado(r.statusCode, r.body));
  const qv::XmlDocument doc = LeerRespuestaXml(r.body);
  const qv::XmlNode orders = doc.DocumentElement().FindNode("orders");

  bool importado = false;
  std::string ultimo;
  bool alguno = false;
  // A reply without an orders element gives a null node: the loop does not run and the minimum
  // stays.
  for (pugi::xml_node n = orders ? orders.Raw().first_child() : pugi::xml_node(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    const qv::XmlNode order(n);
    alguno = true;
    // Set before the try, since the handler needs it to name the order even when the id itself is
    // refused.
    ultimo = TextoHijo(order, "id");
    try {
      const std::string id = ShopId(ultimo);
      // Counted as an import before it runs: a failed one keeps the
      // minimum where it is, so that the order is asked for again.
      const auto numero = importador.Importar(
          id,
          [&]() -> qv::XmlNode {
            importado = true;
            return order;
          },
          TOrigenPedido::Barrido);
      // No number means there is nothing to announce: the order was imported before or its state
      // is not accepted.
      if (!numero) continue;
      const std::string texto = "Pedido " + id + " importado correctamente a Ordalis ERP. (" + *numero + ")";
      EscribirLog(kLogSuccess, true, "Sistema", "-", texto);
      AgregarAvisoCorreo(texto);
    } catch (const std::exception& e) {
      // Set here too, for a failure that comes before the callback has run.
      importado = true;
      // The record names the order (the import's own texts mostly do; a
      // failure of the session, the database or the shop may not).
      std::string mensaje = TextoEnUnaLinea(e.what());
      if (mensaje.find("pedido " + ultimo) == std::string::npos) mensaje = "Pedido " + ultimo + ": " + mensaje;
      EscribirLog(kLogError, true, kCategoria, "-", mensaje);
      AgregarAvisoCorreo(mensaje);
    }
  }

  // With the state filter on, an order passed over now may reach an accepted state later, and a
  // higher minimum would leave it out of the listing.
  if (pedidosEstado || !actualizarMinimo || importado || !alguno) return;
  int64_t nuevo = 0;
  const auto [fin, ec] = std::from_chars(ultimo.data(), ultimo.data() + ultimo.size(), nuevo);
  // The whole text must be a number above the present minimum that fits the 32-bit setting. With a
  // minimum of 800, "812" is stored, while "800" and "812a" change nothing; the next sweep then
  // lists 812 again and finds it imported.
  if (ultimo.empty() || ec != std::errc() || fin != ultimo.data() + ultimo.size() || nuevo <= pedidoMinimo ||
      nuevo > INT32_MAX)
    return;
  ini->WriteInteger(kSeccionPrestaShop, "Pedido minimo", static_cast<int32_t>(nuevo));
  EscribirLog(kLogInfo, true, kCategoria, "-",
              "Se ha actualizado el ID del pedido mínimo a importar al valor " + std::to_string(nuevo));
}

}  // namespace qv::service
