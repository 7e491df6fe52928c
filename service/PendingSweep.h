// The sweep of the shop's pending orders: every order from "Pedido minimo"
// up that PS_PEDIDO does not hold (and, with "Pedidos estado" on, that is in
// an accepted state) is imported into the ERP, one transaction each, with
// its outcome in the log and the notice-mail spool.
#pragma once

#include "service/ServiceStartup.h"

namespace qv::service {

// Runs one sweep in a session of its own (its own connection to the company
// database and its own shop clients), from the orders timer or from a
// pushed call. One sweep runs at a time (a second one waits), and no order
// is imported by it while another import of an order runs. A failure
// before the loop over the orders (settings, the company database, the
// shop's listing or its reply) raises; a failure of one order is logged and
// spooled and the next one follows. When nothing was left to import (and
// neither "Pedidos estado" nor an "Actualizar Pedido Min" of 0 forbids it)
// "Pedido minimo" moves forward to the last order listed.
void RecibirPedidosPendientes(ModuloServicio& modulo);

}  // namespace qv::service
