// Whether the stock of a shop product or combination may be overwritten:
// an order that the shop holds but the ERP has not imported yet has lowered
// the shop's quantity, and the ERP's stock does not know it yet. The checks
// download the shop's orders from "Pedido minimo" on and look for the
// product or combination in the pending ones.
#pragma once

#include <cstdint>
#include <string>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"

namespace qv::core {

// True when no pending counted order contains the shop product. An order is
// pending when it is not in PS_PEDIDO (looked up on `query`); with
// "Pedidos estado" 1 it counts only in an accepted state (looked up on
// `queryPedidos`). Any failure is logged (level 0, "Sistema") and answered
// false, so an update waits until the shop can be asked again.
bool ProductoListoParaActualizar(const ShopContext& ctx, qv::db::TIBQuery& query,
                                 qv::db::TIBQuery& queryPedidos, const std::string& idProducto);

// The same for a shop combination (the order rows' product_attribute_id).
bool CombinacionListaParaActualizar(const ShopContext& ctx, qv::db::TIBQuery& query,
                                    qv::db::TIBQuery& queryPedidos, const std::string& idCombinacion);

// True when the shop order state is one of the accepted states kept in
// PS_CONFIG (rows ESTADOSPEDIDOS, each "id-description" or a bare id, the id
// compared as text). Replaces the query's SQL and leaves it open. Database
// errors propagate.
bool EstadoPedidoAceptado(qv::db::TIBQuery& query, int32_t idEstado);

}  // namespace qv::core
