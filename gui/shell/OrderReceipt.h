// The receipt of one listed shop order in the panel: the order import of
// the transform run on the window's query. An order that PS_PEDIDO already
// holds (the service took it meanwhile) is refused before anything is
// written; otherwise customer, order, delivery note and link row are
// committed together, or, on any failure, rolled back together.
#pragma once

#include <functional>

#include "core/ShopWebservice.h"
#include "gui/shell/PendingOrders.h"
#include "transform/TransformContext.h"

namespace qv::core {
class TPrestaShopServerData;
}

namespace qv::gui {

// An importer over a shop context and a transform context of the caller's
// (both must outlive the importer).
OrderImporter ImportadorPedidos(std::function<qv::core::ShopContext()> tienda,
                                std::function<qv::transform::TContextoTransform()> contexto);

// The importer of the panel: the data module's shop access and settings.
OrderImporter ImportadorPedidos(qv::core::TPrestaShopServerData& data);

}  // namespace qv::gui
