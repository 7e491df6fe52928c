#include "service/PushedOrder.h"

#include <stdexcept>

#include "business/documents/PedidoCliente.h"
#include "business/lines/Serie.h"
#include "core/LogFiles.h"
#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "core/StringsUtils.h"
#include "core/UpdateReadiness.h"
#include "service/ServiceStartup.h"
#include "service/SessionData.h"
#include "transform/PedidoImport.h"

namespace qv::service {

using namespace qv::core;

std::mutex& CerrojoImportacionPedidos() {
  static std::mutex cerrojo;
  return cerrojo;
}

namespace {

// The order element of the shop's reply for one order id.
qv::XmlDocument PedidoDeTienda(qv::http::HttpClient& cliente, const ShopSettings& s, const std::string& userAgent,
                               const std::string& idPedido) {
  PrepararClienteGet(cliente, s, userAgent);
  const qv::http::HttpResponse r = EnviarGet(cliente, ShopUrl(s, "/api/orders/" + ShopId(idPedido), "/?ws_key="));
  if (r.statusCode < 200 || r.statusCode > 299)
    throw qv::Exception("Error obteniendo el pedido " + idPedido + ": " + TextoErrorEstado(r.statusCode, r.body));
  return LeerRespuestaXml(r.body);
}

}  // namespace

void RecibirPedido(ModuloServicio& modulo, const std::string& idPedido) {
  if (!modulo.datos) throw std::runtime_error("El módulo de datos no está disponible");
  TPrestaShopServerData& datos = *modulo.datos;
  auto ini = datos.Ini();
  TQuiventaSessionData sesion(datos);
  if (ini->ReadString("PrestaShop", "Serie PrestaShop", "").empty() ||
      ini->ReadString("PrestaShop", "Almacen PrestaShop", "").empty()) {
    EscribirLog(kLogError, true, "Sistema", "-", "Error al importar pedido, no hay ni serie/almacén configurados");
    return;
  }
  const std::string userAgent = ini->ReadString("PrestaShop", "UserAgent", kUserAgentPorDefecto);
  const bool pedidosEstado = ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
  sesion.AbrirBDEmpresa("0.0.0.0", ini->ReadString("PrestaShop", "BD Ordalis ERP", ""));
  if (!sesion.AlmacenDB.Connected()) throw std::runtime_error("No se puede abrir la base de datos de empresa");

  // From the test of PS_PEDIDO to the commit of the link row no other
  // import of an order runs in this process.
  std::lock_guard<std::mutex> cerrojo(CerrojoImportacionPedidos());
  if (PedidoImportado(sesion.IBQuery, idPedido)) {
    sesion.IBQuery.Close();
    return;
  }
  sesion.IBQuery.Close();

  const ShopSettings s = ShopSettings::Read(datos.Settings());
  const qv::XmlDocument doc = PedidoDeTienda(sesion.IdHTTP1, s, userAgent, idPedido);
  const qv::XmlNode order = doc.DocumentElement().FindNode("order");
  if (!order) throw qv::Exception("La respuesta de la tienda no contiene el elemento order");

  if (pedidosEstado) {
    const qv::XmlNode estado = order.FindNode("current_state");
    const std::string texto = estado ? estado.Text() : std::string();
    int32_t idEstado = 0;
    try {
      size_t usados = 0;
      idEstado = static_cast<int32_t>(std::stol(texto, &usados));
      if (usados != texto.size()) throw std::invalid_argument(texto);
    } catch (const std::logic_error&) {
      throw qv::Exception("El estado del pedido " + idPedido + " no es un número: '" + texto + "'");
    }
    const bool aceptado = EstadoPedidoAceptado(sesion.IBQuery, idEstado);
    sesion.IBQuery.Close();
    if (!aceptado) return;
  }

  // The import's own requests and records: clients of this call only.
  qv::http::HttpClient bajas = CrearClientePreautenticado();
  qv::http::HttpClient retado = CrearClienteRetado(datos.Settings());
  const ShopContext tienda{datos.Settings(), userAgent, sesion.IdHTTP1, bajas, retado, &EscribirLog};
  const qv::transform::TContextoTransform ctx{datos.Settings(), datos.NumeroDecimales};
  qv::business::TPedidoCliente pedido;
  if (!sesion.IBTransaction.InTransaction()) sesion.IBTransaction.StartTransaction();
  // Customer, order, delivery note and PS_PEDIDO row: one commit, or none.
  qv::transform::ImportarPedidoXML(order, sesion.IBQuery, pedido, tienda, ctx);

  const qv::XmlNode id = order.FindNode("id");
  const std::string idTexto = id ? id.Text() : idPedido;
  const std::string numero = FormatearNumeroConCeros(std::to_string(pedido.Serie->SERIE_), 2) + "/" +
                             FormatearNumeroConCeros(std::to_string(pedido.Numero), 7);
  EscribirLog(kLogSuccess, true, "Sistema", "-",
              "Pedido " + idTexto + " añadido a la tabla de enlace correctamente. (" + numero + ")");
  AgregarAvisoCorreo("Pedido " + idTexto + " importado y añadido a la tabla de enlace correctamente (" + numero + ")");
}

}  // namespace qv::service
