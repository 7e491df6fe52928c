// The remote methods' addresses and replies, in the REST form of the
// previous server: "/datasnap/rest/TPrestaShopServerMethods/<method>" with
// the method's argument as the next path segment; the class and method
// names are matched without regard to letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::service {

enum class MetodoRemoto { Conectado, Update, RecibirPedido };

struct LlamadaRemota {
  MetodoRemoto metodo;
  std::string argumento;  // percent-decoded; empty when the path has none
  bool tieneArgumento = false;
};

// The call a request path names; nothing for any other path (another
// prefix or class, an unknown method, more segments than the method takes,
// a broken percent escape). A query string is not part of the path.
std::optional<LlamadaRemota> ParsearRuta(std::string_view ruta);

// A shop order id as RecibirPedido takes it: 1 to 10 decimal digits, a
// value from 1 to 2147483647 (the ids PS_PEDIDO can hold).
bool IdPedidoValido(std::string_view id);

// Reply bodies: {"result":[true]}, {"result":[]} and {"error":"..."}.
std::string RespuestaBooleana(bool valor);
// Conectado's reply: {"result":[true]}, or {"result":[true,"aviso"]} with
// what is missing, so that a caller reading the first value still reads true.
std::string RespuestaConectado(const std::string& aviso);
std::string RespuestaVacia();
std::string RespuestaError(const std::string& mensaje);

}  // namespace qv::service
