#include "service/TimedUpdates.h"

namespace qv::service {

void ActualizarProductosProgramado(ModuloServicio&, const std::function<void()>&) {}

void ActualizarCombinacionesProgramado(ModuloServicio&, const std::function<void()>&) {}

}  // namespace qv::service
