// The pushed import of one shop order (the remote method RecibirPedido),
// in the call's own session.
#pragma once

#include <string>

#include "service/ShopOrderImport.h"

namespace qv::service {

struct ModuloServicio;

// Imports the order `idPedido` (already checked to be a plain number): an
// order that PS_PEDIDO holds already is left alone before anything is asked
// of the shop; otherwise the order is fetched with the session's own
// client, its state checked when "Pedidos estado" is on, then the customer,
// the order, its delivery note (always, whatever the settings' import
// options) and the PS_PEDIDO row are written in one transaction. Then, with
// "Importar Pedidos Pendientes" on, the pending-order sweep runs in this
// call. Raises what the call cannot do; nothing of the order is written then.
void RecibirPedido(ModuloServicio& modulo, const std::string& idPedido);

}  // namespace qv::service
