#include "service/ShopOrderImport.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/PedidoCliente.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "core/ElementReads.h"
#include "core/LogFiles.h"
#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "core/StringsUtils.h"
#include "core/UpdateReadiness.h"
#include "service/CustomerImport.h"
#include "transform/ImportSupport.h"
#include "transform/PedidoImport.h"
#include "transform/PedidoTienda.h"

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

// The customer step of a pushed order, which asks the shop for the
// customer, its addresses and their countries and reads and writes the
// ERP: a failure names the order and what failed, the ERP database or the
// shop request the step was making (a message that names the order
// already keeps its text).
template <typename F>
auto PasoDelCliente(const std::string& idPedido, const std::string& recurso, F&& paso) -> decltype(paso()) {
  TPeticionesDelPaso peticiones;
  std::string fallo;
  try {
    return paso();
  } catch (const qv::db::EIBError& e) {
    fallo = std::string("base de datos de Ordalis ERP): ") + e.what();
  } catch (const qv::db::EIBClientError& e) {
    fallo = std::string("base de datos de Ordalis ERP): ") + e.what();
  } catch (const qv::transform::EOtroEscritor& e) {
    fallo = std::string("base de datos de Ordalis ERP): ") + e.what();
  } catch (const std::exception& e) {
    const std::string mensaje = e.what();
    if (mensaje.find("pedido " + idPedido) != std::string::npos) throw;
    fallo = (peticiones.Ultima().empty() ? recurso : peticiones.Ultima()) + "): " + mensaje;
  }
  throw qv::Exception(qv::transform::PrefijoErrorPedido(idPedido) + " (" + fallo);
}

void Rechazar(const std::string& mensaje, bool aviso) {
  EscribirLog(kLogError, true, "Sistema", "-", mensaje);
  if (aviso) AgregarAvisoCorreo(mensaje);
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
    int32_t clienteNuevo = 0;
    if (origen == TOrigenPedido::Empujado) {
      // The service's own customer import, inside the order's transaction:
      // the order's commit stores the customer, a failure takes it back.
      const qv::XmlNode idCustomer = order.FindNode("id_customer");
      const std::string cliente = idCustomer ? idCustomer.Text() : std::string();
      // A failure names the order and what failed, and reaches the queue,
      // which tries the order again; a refusal that waiting will not change
      // is recorded here, once, naming the order, and its id goes.
      std::string motivo;
      if (!PasoDelCliente(idPedido, "/api/customers/" + cliente, [&] {
            return ClienteEnlazado(query, cliente) ||
                   ImportarCliente(tienda_, sesion_.IdHTTP1, query, cliente,
                                   qv::transform::TTransaccionImport::DelLlamador, &clienteNuevo, &motivo);
          })) {
        qv::transform::DeshacerTransaccion(query);
        const qv::XmlNode id = order.FindNode("id");
        Rechazar("Error al importar pedido, el cliente no se ha importado correctamente (pedido " +
                     (id ? id.Text() : idPedido) + ", cliente " + cliente + " de la tienda): " + motivo +
                     (!motivo.empty() && motivo.back() == '.' ? "" : ".") + " Recíbalo desde los pedidos pendientes del panel cuando se resuelva.",
                 false);
        return std::string();
      }
    }
    // One road for both: the pushed order follows none of the additional
    // import options and is always served.
    qv::business::TPedidoCliente pedido;
    std::string diferencia;
    try {
      diferencia = qv::transform::ImportarPedidoXML(order, query, pedido, tienda_, ctx_,
                                                    origen == TOrigenPedido::Empujado
                                                        ? qv::transform::TOpcionesImportPedido::Ninguna
                                                        : qv::transform::TOpcionesImportPedido::DeLaConfiguracion);
    } catch (const qv::transform::EPedidoRechazado& e) {
      if (origen != TOrigenPedido::Empujado) throw;
      qv::transform::DeshacerTransaccion(query);
      if (e.motivo == qv::transform::EPedidoRechazado::Motivo::IvaPortesNoEnlazado) {
        Rechazar("No se puede insertar el pedido : el IVA del tranportista no está enlazado en Ordalis ERP.", false);
      } else {
        const qv::XmlNode id = order.FindNode("id");
        Rechazar("Error al importar el pedido " + (id ? id.Text() : idPedido) +
                     ". Contiene artículos no enlazados a Ordalis ERP.",
                 true);
      }
      return std::string();
    }
    // Written once the customer is stored with its order, never before.
    if (clienteNuevo != 0)
      EscribirLog(kLogSuccess, true, "Sistema", "AlmacenDB",
                  "Cliente añadido a Ordalis ERP con el ID " + std::to_string(clienteNuevo));
    if (!diferencia.empty()) AgregarAvisoCorreo(diferencia);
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
