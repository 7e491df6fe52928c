// One shop order imported into the ERP in a session of the service's own,
// the one road of the pending-order sweep and of the pushed import: the
// imported-order test first, the order's state when asked, then customer,
// order, delivery note and PS_PEDIDO row in one transaction, while no other
// import of an order runs in this process.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/ShopWebservice.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/StrUtils.h"
#include "platform/xml/XmlDocument.h"
#include "service/SessionData.h"
#include "transform/TransformContext.h"

namespace qv::core {
class TPrestaShopServerData;
}
namespace qv::business {
class TPedidoCliente;
}

namespace qv::service {

// Held by every import of a shop order in this process, from the test of
// PS_PEDIDO to the commit of the order, so that two imports of one order
// (two pushed calls, or a call and a sweep) never run at once.
std::mutex& CerrojoImportacionPedidos();

// Held by a pending-order sweep from its order listing to its end: one
// sweep at a time; a second one waits for the first. Taken before the
// import lock, never while holding it.
std::mutex& CerrojoBarridoPedidos();

// Where an order comes from: the sweep follows the settings' import
// options; a pushed order follows none of them, is always served and has
// its customer imported by the service's own customer import.
enum class TOrigenPedido { Barrido, Empujado };

// The shop access and the transform's context of one session: the
// session's own clients, the settings and the log writer of the process.
class TImportadorPedidos {
 public:
  // The session's company database must be open (or its first use raises).
  TImportadorPedidos(qv::core::TPrestaShopServerData& datos, TQuiventaSessionData& sesion, std::string userAgent);

  const qv::core::ShopContext& Tienda() const { return tienda_; }
  TQuiventaSessionData& Sesion() { return sesion_; }

  // Imports the order `idPedido`: under the import lock, an order that
  // PS_PEDIDO holds is left alone (nullopt) before `elemento` is asked for
  // the order element (the pushed import fetches it then); with "Pedidos
  // estado" on an order whose current_state PS_CONFIG does not accept is
  // left alone too (nullopt). Otherwise it is imported and committed whole,
  // and the result is its ERP series and number as "ss/nnnnnnn". Both roads
  // go through the one order import (a pushed order without the additional
  // options, always served); a saved total that is not the shop's is also
  // appended to the notice e-mail. A failure raises with nothing of the
  // order written. A pushed order refused with its level-0 record (its
  // customer not imported, its carriage VAT or a row not linked) gives "",
  // nothing of it kept.
  std::optional<std::string> Importar(const std::string& idPedido, const std::function<qv::XmlNode()>& elemento,
                                      TOrigenPedido origen);

 private:
  qv::core::TPrestaShopServerData& datos_;
  TQuiventaSessionData& sesion_;
  qv::http::HttpClient bajas_, retado_;
  qv::core::ShopContext tienda_;
  qv::transform::TContextoTransform ctx_;
};

}  // namespace qv::service
