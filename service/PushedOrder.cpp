#include "service/PushedOrder.h"

#include <stdexcept>

#include "core/LogFiles.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "service/PendingSweep.h"
#include "service/ServiceStartup.h"
#include "service/SessionData.h"
#include "transform/PedidoTienda.h"

namespace qv::service {

using namespace qv::core;

namespace {

// The order element of the shop's reply for one order id.
qv::XmlDocument PedidoDeTienda(qv::http::HttpClient& cliente, const ShopSettings& s, const std::string& userAgent,
                               const std::string& idPedido) {
  PrepararClienteGet(cliente, s, userAgent);
  const std::string recurso = "/api/orders/" + ShopId(idPedido);
  return qv::transform::ConRecurso(idPedido, recurso, [&] {
    const qv::http::HttpResponse r = EnviarGet(cliente, ShopUrl(s, recurso, "/?ws_key="));
    if (r.statusCode < 200 || r.statusCode > 299)
      throw qv::Exception("Error obteniendo el pedido " + idPedido + ": " + TextoErrorEstado(r.statusCode, r.body));
    return LeerRespuestaXml(r.body);
  });
}

// The call's own order: its session is gone before a sweep runs.
void ImportarPedidoEmpujado(TPrestaShopServerData& datos, const std::string& idPedido) {
  auto ini = datos.Ini();
  TQuiventaSessionData sesion(datos);
  if (ini->ReadString(kSeccionPrestaShop, "Serie PrestaShop", "").empty() ||
      ini->ReadString(kSeccionPrestaShop, "Almacen PrestaShop", "").empty()) {
    EscribirLog(kLogError, true, "Sistema", "-", "Error al importar pedido, no hay ni serie/almacén configurados");
    return;
  }
  const std::string userAgent = ini->ReadString(kSeccionPrestaShop, "UserAgent", kUserAgentPorDefecto);
  sesion.AbrirBDEmpresa("0.0.0.0", ini->ReadString(kSeccionPrestaShop, "BD Ordalis ERP", ""));
  if (!sesion.AlmacenDB.Connected()) throw std::runtime_error("No se puede abrir la base de datos de empresa");

  TImportadorPedidos importador(datos, sesion, userAgent);
  const ShopSettings s = ShopSettings::Read(datos.Settings());
  qv::XmlDocument doc;
  std::string idTexto = idPedido;
  const auto numero = importador.Importar(
      idPedido,
      [&]() -> qv::XmlNode {
        doc = PedidoDeTienda(sesion.IdHTTP1, s, userAgent, idPedido);
        const qv::XmlNode order = doc.DocumentElement().FindNode("order");
        if (order && order.FindNode("id")) idTexto = order.FindNode("id").Text();
        return order;
      },
      TOrigenPedido::Empujado);
  if (!numero) return;  // imported before, or in a state not accepted
  if (numero->empty()) return;  // refused, with its record
  EscribirLog(kLogSuccess, true, "Sistema", "-",
              "Pedido " + idTexto + " añadido a la tabla de enlace correctamente. (" + *numero + ")");
  AgregarAvisoCorreo("Pedido " + idTexto + " importado y añadido a la tabla de enlace correctamente (" + *numero +
                     ")");
}

}  // namespace

void RecibirPedido(ModuloServicio& modulo, const std::string& idPedido) {
  if (!modulo.datos) throw std::runtime_error("El módulo de datos no está disponible");
  ExigirEsquemaAlDia(modulo);
  ImportarPedidoEmpujado(*modulo.datos, idPedido);
  auto ini = modulo.datos->Ini();
  if (ini && ini->ReadInteger(kSeccionPrestaShop, "Importar Pedidos Pendientes", 0) > 0) RecibirPedidosPendientes(modulo);
}

}  // namespace qv::service
