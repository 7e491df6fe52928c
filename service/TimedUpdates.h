// The timed product and combination updates: the linked articles and
// combinations changed in the ERP since their last export are sent to the
// shop with their stock, prices and pictures.
#pragma once

#include <functional>

#include "service/ServiceStartup.h"

namespace qv::service {

// `procesarPendientes` lets the main loop run what is due between two
// elements; empty: nothing runs between them.
void ActualizarProductosProgramado(ModuloServicio& modulo, const std::function<void()>& procesarPendientes);
void ActualizarCombinacionesProgramado(ModuloServicio& modulo, const std::function<void()>& procesarPendientes);

}  // namespace qv::service
