// The pushed import of one shop order (the remote method RecibirPedido),
// in the call's own session.
#pragma once

#include <string>

namespace qv::service {

struct ModuloServicio;

// Imports the order `idPedido` (already checked to be a plain number). An
// order that PS_PEDIDO holds already is left alone, before anything is
// asked of the shop. Raises what the call cannot do.
void RecibirPedido(ModuloServicio& modulo, const std::string& idPedido);

}  // namespace qv::service
