/*
 * Turns a request path into the remote call it names and builds the JSON reply bodies. ParsearRuta
 * cuts the path into segments, matches the fixed prefix and method name, and only then
 * percent-decodes the argument. It does not judge that argument: IdPedidoValido is a separate
 * check the caller makes before using it as an order id. The functions share no state.
 */
#include "service/RestRoutes.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <vector>

namespace qv::service {

namespace {

// Bytes go through unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can give.
bool IgualSinCaso(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each escape becomes one byte, so "%2F" gives 2 * 16 + 15 = 47, a '/'. A '+' stays a '+', and a
// cut or non-hex escape fails the whole text.
std::optional<std::string> Decodificar(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = Hex(s[i + 1]), lo = Hex(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<LlamadaRemota> ParsearRuta(std::string_view ruta) {
  const size_t q = ruta.find_first_of("?#");
  if (q != std::string_view::npos) ruta = ruta.substr(0, q);
  // These views point into the caller's text; the result outlives it because the argument is
  // decoded into its own string.
  std::vector<std::string_view> partes;
  size_t pos = 0;
  if (ruta.empty() || ruta[0] != '/') return std::nullopt;
  pos = 1;
  // The bound includes size() so that a final slash still yields its empty segment.
  while (pos <= ruta.size()) {
    const size_t slash = ruta.find('/', pos);
    const size_t end = slash == std::string_view::npos ? ruta.size() : slash;
    partes.push_back(ruta.substr(pos, end - pos));
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
    // Stops long paths early, yet lets five segments and a trailing slash through: the sixth,
    // empty one leaves by the break above.
    if (partes.size() > 5) return std::nullopt;
  }
  // A trailing slash leaves an empty last segment.
  if (!partes.empty() && partes.back().empty()) partes.pop_back();
  if (partes.size() < 4 || partes.size() > 5) return std::nullopt;
  if (!IgualSinCaso(partes[0], "datasnap") || !IgualSinCaso(partes[1], "rest") ||
      !IgualSinCaso(partes[2], "TPrestaShopServerMethods"))
    return std::nullopt;
  LlamadaRemota llamada{};
  if (IgualSinCaso(partes[3], "Conectado")) {
    llamada.metodo = MetodoRemoto::Conectado;
  } else if (IgualSinCaso(partes[3], "update")) {
    llamada.metodo = MetodoRemoto::Update;
  } else if (IgualSinCaso(partes[3], "RecibirPedido")) {
    llamada.metodo = MetodoRemoto::RecibirPedido;
  } else {
    return std::nullopt;
  }
  if (partes.size() == 5) {
    // Conectado and update take no argument, so a fifth segment makes the path unknown.
    if (llamada.metodo != MetodoRemoto::RecibirPedido) return std::nullopt;
    auto arg = Decodificar(partes[4]);
    if (!arg) return std::nullopt;
    llamada.argumento = *arg;
    llamada.tieneArgumento = true;
  }
  return llamada;
}

bool IdPedidoValido(std::string_view id) {
  // Ten digits reach at most 9999999999, which int64_t holds, so the sum below cannot overflow
  // before the range check.
  if (id.empty() || id.size() > 10) return false;
  int64_t valor = 0;
  for (char c : id) {
    if (c < '0' || c > '9') return false;
    valor = valor * 10 + (c - '0');
  }
  // A shop order id is a positive 32-bit integer, as PS_PEDIDO keeps it.
  return valor > 0 && valor <= INT32_MAX;
}

std::string RespuestaBooleana(bool valor) { return valor ? "{\"result\":[true]}" : "{\"result\":[false]}"; }

std::string RespuestaConectado(const std::string& aviso) {
  if (aviso.empty()) return RespuestaBooleana(true);
  nlohmann::json j;
  j["result"] = nlohmann::json::array({true, aviso});
  // Invalid UTF-8 in the text is replaced; the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string RespuestaVacia() { return "{\"result\":[]}"; }

std::string RespuestaError(const std::string& mensaje) {
  nlohmann::json j;
  j["error"] = mensaje;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace qv::service
