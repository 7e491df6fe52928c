// The timed product and combination updates: the linked articles and
// combinations changed in the ERP since their last export are sent to the
// shop with their stock, prices and pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/IBX.h"
#include "service/ServiceStartup.h"

namespace qv::service {

// `procesarPendientes` lets the main loop run what is due between two
// elements; empty: nothing runs between them. The module's lock of its
// database components is held for each element and given up while
// `procesarPendientes` runs. `parar` answers whether the service is being
// stopped (the main loop's handlers see the stop): the walk then ends
// before the next element, before any request of it, and what is left stays
// pending; empty: never. An element is marked synchronised only when every
// request of it went through.
void ActualizarProductosProgramado(ModuloServicio& modulo, const std::function<void()>& procesarPendientes,
                                   const std::function<bool()>& parar = {});
void ActualizarCombinacionesProgramado(ModuloServicio& modulo, const std::function<void()>& procesarPendientes,
                                       const std::function<bool()>& parar = {});

// The link row as it was selected: its key and its record version
// (RDB$RECORD_VERSION), so that a change made in the ERP while the element
// was being sent keeps it pending for the next tick.
struct VersionEnlace {
  std::string articulo;
  int64_t version = 0;
};

// Marks the product's link row synchronised ('S') when it is still the
// version that was selected, and commits the query's transaction. False
// when the row changed meanwhile (it stays pending). Database errors raise.
bool MarcarProductoSincronizado(qv::db::TIBQuery& query, const std::string& idProducto, const VersionEnlace& enlace);
// The same for a combination's link row.
bool MarcarCombinacionSincronizada(qv::db::TIBQuery& query, const std::string& idCombinacion,
                                   const VersionEnlace& enlace);

}  // namespace qv::service
