// The pushed import of one shop order (the remote method RecibirPedido),
// in the call's own session.
#pragma once

#include <mutex>
#include <string>

namespace qv::service {

struct ModuloServicio;

// Held by every import of shop orders in this process, from the test of
// PS_PEDIDO to the commit of the order, so that two imports of one order
// (two calls, or a call and a sweep) never run at once.
std::mutex& CerrojoImportacionPedidos();

// Imports the order `idPedido` (already checked to be a plain number): the
// order fetched from the shop with the session's own client, its state
// checked when "Pedidos estado" is on, then the customer, the order, its
// delivery note and the PS_PEDIDO row in one transaction. An order that
// PS_PEDIDO holds already is left alone, before anything is asked of the
// shop. Raises what the call cannot do; nothing of the order is written then.
void RecibirPedido(ModuloServicio& modulo, const std::string& idPedido);

}  // namespace qv::service
