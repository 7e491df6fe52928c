// libFuzzer target: the remote methods' path parsing and the order-id check,
// with the error reply built from what they let through.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/RestRoutes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto call = qv::service::ParsearRuta(text)) {
    const bool valid = qv::service::IdPedidoValido(call->argumento);
    if (valid && (call->argumento.empty() || call->argumento.size() > 10)) __builtin_trap();
    (void)qv::service::RespuestaError(call->argumento);
  }
  (void)qv::service::IdPedidoValido(text);
  return 0;
}
