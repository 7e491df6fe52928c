#include "service/ShopOrderImport.h"

#include <charconv>

#include "business/documents/PedidoCliente.h"
#include "business/lines/Serie.h"
#include "core/LogFiles.h"
#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "core/StringsUtils.h"
#include "core/UpdateReadiness.h"
#include "service/CustomerImport.h"
#include "transform/ImportSupport.h"
#include "transform/PedidoImport.h"

namespace qv::service {

using namespace qv::core;

std::mutex& CerrojoImportacionPedidos() {
  static std::mutex cerrojo;
  return cerrojo;
}

std::mutex& CerrojoBarridoPedidos() {
  static std::mutex cerrojo;
  return cerrojo;
}

namespace {

// current_state as a whole number; refused naming the order otherwise.
int32_t EstadoDePedido(const qv::XmlNode& order, const std::string& idPedido) {
  const qv::XmlNode estado = order.FindNode("current_state");
  const std::string texto = estado ? estado.Text() : std::string();
  int32_t valor = 0;
  const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (texto.empty() || ec != std::errc() || fin != texto.data() + texto.size())
    throw qv::Exception("El estado del pedido " + idPedido + " no es un número: '" + texto + "'");
  return valor;
}

}  // namespace

TImportadorPedidos::TImportadorPedidos(TPrestaShopServerData& datos, TQuiventaSessionData& sesion,
                                       std::string userAgent)
    : datos_(datos),
      sesion_(sesion),
      bajas_(CrearClientePreautenticado()),
      retado_(CrearClienteRetado(datos.Settings())),
      tienda_{datos.Settings(), std::move(userAgent), sesion.IdHTTP1, bajas_, retado_, &EscribirLog},
      ctx_{datos.Settings(), datos.NumeroDecimales} {}

std::optional<std::string> TImportadorPedidos::Importar(const std::string& idPedido,
                                                        const std::function<qv::XmlNode()>& elemento,
                                                        TOrigenPedido origen) {
  qv::db::TIBQuery& query = sesion_.IBQuery;
  auto ini = datos_.Ini();
  const bool pedidosEstado = ini && ini->ReadInteger(kSeccionPrestaShop, "Pedidos estado", 0) != 0;

  std::lock_guard<std::mutex> cerrojo(CerrojoImportacionPedidos());
  try {
    const bool importado = PedidoImportado(query, idPedido);
    query.Close();
    if (importado) return std::nullopt;

    const qv::XmlNode order = elemento();
    if (!order) throw qv::Exception("La respuesta de la tienda no contiene el elemento order");
    if (pedidosEstado) {
      const bool aceptado = EstadoPedidoAceptado(query, EstadoDePedido(order, idPedido));
      query.Close();
      if (!aceptado) return std::nullopt;
    }

    if (!query.Transaction()->InTransaction()) query.Transaction()->StartTransaction();
    if (origen == TOrigenPedido::Empujado) {
      // The service's own customer import, inside the order's transaction:
      // the order's commit stores the customer, a failure takes it back.
      const qv::XmlNode idCustomer = order.FindNode("id_customer");
      const std::string cliente = idCustomer ? idCustomer.Text() : std::string();
      if (!ClienteEnlazado(query, cliente) &&
          !ImportarCliente(tienda_, sesion_.IdHTTP1, query, cliente, qv::transform::TTransaccionImport::DelLlamador)) {
        qv::transform::DeshacerTransaccion(query);
        return std::string();
      }
    }
    qv::business::TPedidoCliente pedido;
    qv::transform::ImportarPedidoXML(order, query, pedido, tienda_, ctx_,
                                     origen == TOrigenPedido::Empujado
                                         ? qv::transform::TOpcionesImportPedido::Ninguna
                                         : qv::transform::TOpcionesImportPedido::DeLaConfiguracion);
    return FormatearNumeroConCeros(std::to_string(pedido.Serie->SERIE_), 2) + "/" +
           FormatearNumeroConCeros(std::to_string(pedido.Numero), 7);
  } catch (...) {
    // Whatever failed before the order import took charge of the
    // transaction (a customer saved for it included) goes too.
    qv::transform::DeshacerTransaccion(query);
    throw;
  }
}

}  // namespace qv::service
