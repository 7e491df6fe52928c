// Whether the stock of a shop product or combination may be overwritten:
// an order that the shop holds but the ERP has not imported yet has lowered
// the shop's quantity, and the ERP's stock does not know it yet. The checks
// download the shop's orders from "Pedido minimo" on and look for the
// product or combination in the pending ones.
//
// One order listing can serve a whole timer tick or export run: take a
// TPedidosPendientes once (one GET of the orders, one prepared PS_PEDIDO
// lookup bound per order, the accepted states read once) and ask it for each
// product and combination. The single-element forms take a listing of their
// own at each call.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"

namespace qv::core {

// The product and combination ids of the rows of the counted pending orders
// of one order listing. An order is pending when it is not in PS_PEDIDO
// (looked up on `query`); with "Pedidos estado" 1 it counts only in an
// accepted state (PS_CONFIG, read on `queryPedidos`).
class TPedidosPendientes {
 public:
  // Sends the order listing and reads it. A failure (shop, reply, database)
  // is kept, not raised: every check against this listing then answers "not
  // ready" and logs the failure under its own operation name.
  static TPedidosPendientes Leer(const ShopContext& ctx, qv::db::TIBQuery& query,
                                 qv::db::TIBQuery& queryPedidos);

  bool Fallo() const { return fallo_; }
  const std::string& Error() const { return error_; }
  bool ContieneProducto(const std::string& id) const { return productos_.count(id) != 0; }
  bool ContieneCombinacion(const std::string& id) const { return combinaciones_.count(id) != 0; }
  // The highest order id the listing and its refreshes have seen.
  int64_t UltimoPedido() const { return ultimo_; }

  // Asks the shop only for the orders placed since the listing (ids above
  // the highest seen, a filter on id: usually an empty reply) and adds the
  // pending ones, on the queries the listing was read with. False, with
  // the failure in `error`, when the shop or the database fails; what was
  // known stays.
  bool Refrescar(const ShopContext& ctx, std::string& error);

 private:
  // Reads the orders from `desde` on and adds the pending ones.
  void LeerDesde(const ShopContext& ctx, int64_t desde);

  bool fallo_ = false;
  std::string error_;
  std::set<std::string> productos_;
  std::set<std::string> combinaciones_;
  int64_t ultimo_ = 0;
  bool pedidosEstado_ = false;
  std::set<std::string> aceptados_;
  qv::db::TIBQuery* query_ = nullptr;  // the PS_PEDIDO look-up of the listing
  bool refrescar_ = false;             // the first check follows the listing itself
};

// True when no pending counted order of the listing contains the shop
// product. The form on a const listing never asks the shop again: it
// answers for the moment the listing was taken. The form on a listing that
// serves a loop over elements (a timer tick, an export run) first asks the
// shop for the orders placed since the listing (TPedidosPendientes::
// Refrescar), so that an order placed while the loop runs holds its
// products back too; a failed refresh answers false with its record. A
// failed listing is logged (level 0, "Sistema", "Error en
// ProductoListoParaActualizar: " and the failure) and answered false, so an
// update waits until the shop can be asked again.
bool ProductoListoParaActualizar(const ShopContext& ctx, const TPedidosPendientes& pendientes,
                                 const std::string& idProducto);
bool ProductoListoParaActualizar(const ShopContext& ctx, TPedidosPendientes& pendientes,
                                 const std::string& idProducto);
// The same for a shop combination (the order rows' product_attribute_id).
bool CombinacionListaParaActualizar(const ShopContext& ctx, const TPedidosPendientes& pendientes,
                                    const std::string& idCombinacion);
bool CombinacionListaParaActualizar(const ShopContext& ctx, TPedidosPendientes& pendientes,
                                    const std::string& idCombinacion);

// The same, each with a listing of its own taken at the call.
bool ProductoListoParaActualizar(const ShopContext& ctx, qv::db::TIBQuery& query,
                                 qv::db::TIBQuery& queryPedidos, const std::string& idProducto);
bool CombinacionListaParaActualizar(const ShopContext& ctx, qv::db::TIBQuery& query,
                                    qv::db::TIBQuery& queryPedidos, const std::string& idCombinacion);

// True when the shop order state is one of the accepted states kept in
// PS_CONFIG (rows ESTADOSPEDIDOS, each "id-description" or a bare id, the id
// compared as text). Replaces the query's SQL and leaves it open. Database
// errors propagate.
bool EstadoPedidoAceptado(qv::db::TIBQuery& query, int32_t idEstado);

}  // namespace qv::core
