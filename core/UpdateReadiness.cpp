/*
 * Decides whether the shop stock of a product or combination may be overwritten, by looking for
 * its id in the rows of orders not yet imported. Leer builds the listing: it loads the accepted
 * states when they are in use, then LeerDesde downloads the orders and fills the two id sets.
 * Refrescar runs LeerDesde again for higher order ids, and Listo answers from the sets or from the
 * kept failure.
 */
#include "core/UpdateReadiness.h"

#include <exception>
#include <optional>

#include "core/Lookups.h"
#include "platform/runtime/Format.h"
#include "platform/xml/XmlDocument.h"

namespace qv::core {

namespace {

constexpr const char* kProducto = "ProductoListoParaActualizar";
constexpr const char* kCombinacion = "CombinacionListaParaActualizar";

// The state id an accepted-state value stands for: the part before the
// first "-" when it reads as an integer.
std::optional<std::string> EstadoDeValor(std::string valor) {
  // For example "3-Enviado" gives "3"; the text is returned, not the number, because the states
  // are compared as text.
  const size_t dash = valor.find('-');
  if (dash != std::string::npos) valor.erase(dash);
  int64_t numero = 0;
  if (!qv::TryStrToInt64(valor, numero)) return std::nullopt;
  return valor;
}

void AbrirEstados(qv::db::TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT * FROM PS_CONFIG WHERE OPTION_NAME='ESTADOSPEDIDOS'");
  query.Open();
  query.First();
}

bool Listo(const ShopContext& ctx, const TPedidosPendientes& pendientes, const std::string& id,
           bool combinacion) {
  const char* operacion = combinacion ? kCombinacion : kProducto;
  // A failed listing holds empty sets, which would read as ready below, so the failure has to be
  // checked first.
  if (pendientes.Fallo()) {
    ctx.Log(kLogError, "Sistema", std::string("Error en ") + operacion + ": " + pendientes.Error());
    return false;
  }
  return combinacion ? !pendientes.ContieneCombinacion(id) : !pendientes.ContieneProducto(id);
}

}  // namespace

TPedidosPendientes TPedidosPendientes::Leer(const ShopContext& ctx, qv::db::TIBQuery& query,
                                            qv::db::TIBQuery& queryPedidos) {
  TPedidosPendientes pendientes;
  try {
    const std::shared_ptr<qv::IniFile> ini = ctx.settings.Get();
    const int32_t pedidoMinimo = ini ? ini->ReadInteger(kSeccionPrestaShop, "Pedido minimo", 1) : 1;
    pendientes.pedidosEstado_ = (ini ? ini->ReadInteger(kSeccionPrestaShop, "Pedidos estado", 0) : 0) != 0;

    // The accepted states, read once for the whole listing.
    if (pendientes.pedidosEstado_) {
      // The states must be in place before LeerDesde runs, because it filters the orders with
      // them; later refreshes reuse the set and leave queryPedidos alone.
      AbrirEstados(queryPedidos);
      while (!queryPedidos.IsEmpty() && !queryPedidos.Eof()) {
        if (auto e = EstadoDeValor(queryPedidos.FieldByName("OPTION_VALUE").AsString()))
          pendientes.aceptados_.insert(*e);
        queryPedidos.Next();
      }
      queryPedidos.Close();
    }
    // Only the address is kept, so the query must outlive each Refrescar on this listing;
    // LeerDesde also needs it set first.
    pendientes.query_ = &query;
    // One below the first id asked for, so that after an empty reply a refresh starts at the same
    // place: with a minimum of 1 this is 0, and Refrescar asks from 1 again. Widening before the
    // subtraction avoids 32-bit overflow.
    pendientes.ultimo_ = int64_t{pedidoMinimo} - 1;
    pendientes.LeerDesde(ctx, pedidoMinimo);
  } catch (const std::exception& e) {
    // Drops the ids collected before the failure, so that a half-read listing is not consulted;
    // the flag and the text are set after the reset, which would clear them.
    pendientes = TPedidosPendientes();
    pendientes.fallo_ = true;
    pendientes.error_ = e.what();
  }
  return pendientes;
}

void TPedidosPendientes::LeerDesde(const ShopContext& ctx, int64_t desde) {
  const ShopSettings s = ShopSettings::Read(ctx.settings);
  PrepararClienteGet(ctx.idHttp, s, ctx.userAgent);
  const std::string url =
      ShopUrl(s, "/api/orders/?display=full&filter[id]=[" + ShopId(desde) + ",50000000]", "&ws_key=");
  const qv::http::HttpResponse reply = EnviarGet(ctx.idHttp, url);
  if (reply.statusCode < 200 || reply.statusCode > 299)
    throw qv::Exception("Error obteniendo los pedidos de la tienda: " + TextoErrorEstado(reply.statusCode, reply.body));
  const qv::XmlDocument doc = LeerRespuestaXml(reply.body);

  // The imported-order lookup, prepared once and bound per order.
  qv::db::TIBQuery& query = *query_;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT ID_ORDER FROM PS_PEDIDO WHERE ID_ORDER=:idPedido");
  query.Prepare();
  auto importado = [&query](const std::string& idPedido) {
    query.Close();
    query.ParamByName("idPedido").SetString(idPedido);
    query.Open();
    const bool encontrado = !query.IsEmpty();
    query.Close();
    return encontrado;
  };

  for (const qv::XmlNode order : doc.DocumentElement().FindNode("orders").ChildNodes()) {
    if (order.NodeType() != qv::XmlNodeType::Element) continue;
    const std::string id = order.FindNode("id").Text();
    int64_t numero = 0;
    // Counted before the tests below, so imported orders and those in other states also raise the
    // mark and a later refresh does not fetch them again.
    if (qv::TryStrToInt64(id, numero) && numero > ultimo_) ultimo_ = numero;
    if (importado(id)) continue;
    // Converting to a number and back gives the plain decimal form to look up in the set; without
    // the state filter the state is not read.
    if (pedidosEstado_ && aceptados_.count(qv::IntToStr(qv::StrToInt(order.FindNode("current_state").Text()))) == 0)
      continue;
    for (const qv::XmlNode row : order.FindNode("associations").FindNode("order_rows").ChildNodes()) {
      if (row.NodeType() != qv::XmlNodeType::Element) continue;
      productos_.insert(row.FindNode("product_id").Text());
      combinaciones_.insert(row.FindNode("product_attribute_id").Text());
    }
  }
}

bool TPedidosPendientes::Refrescar(const ShopContext& ctx, std::string& error) {
  if (fallo_ || !query_) return true;  // nothing to add to; the failure answers for itself
  // The first call only sets the flag, since the listing has just been taken; from the second call
  // on, each one sends a request.
  if (!refrescar_) {
    refrescar_ = true;
    return true;
  }
  try {
    LeerDesde(ctx, ultimo_ + 1);
    return true;
  } catch (const std::exception& e) {
    // fallo_ stays false, so the next check asks the shop again.
    error = e.what();
    return false;
  }
}

bool ProductoListoParaActualizar(const ShopContext& ctx, const TPedidosPendientes& pendientes,
                                 const std::string& idProducto) {
  return Listo(ctx, pendientes, idProducto, false);
}

bool CombinacionListaParaActualizar(const ShopContext& ctx, const TPedidosPendientes& pendientes,
                                    const std::string& idCombinacion) {
  return Listo(ctx, pendientes, idCombinacion, true);
}

namespace {

bool ListoRefrescado(const ShopContext& ctx, TPedidosPendientes& pendientes, const std::string& id,
                     bool combinacion) {
  std::string error;
  if (!pendientes.Refrescar(ctx, error)) {
    ctx.Log(kLogError, "Sistema",
            std::string("Error en ") + (combinacion ? kCombinacion : kProducto) + ": " + error);
    return false;
  }
  return Listo(ctx, pendientes, id, combinacion);
}

}  // namespace

// Overload resolution picks this form for a non-const listing; pass a const reference to check
// without a request.
bool ProductoListoParaActualizar(const ShopContext& ctx, TPedidosPendientes& pendientes,
                                 const std::string& idProducto) {
  return ListoRefrescado(ctx, pendientes, idProducto, false);
}

bool CombinacionListaParaActualizar(const ShopContext& ctx, TPedidosPendientes& pendientes,
                                    const std::string& idCombinacion) {
  return ListoRefrescado(ctx, pendientes, idCombinacion, true);
}

bool ProductoListoParaActualizar(const ShopContext& ctx, qv::db::TIBQuery& query,
                                 qv::db::TIBQuery& queryPedidos, const std::string& idProducto) {
  return Listo(ctx, TPedidosPendientes::Leer(ctx, query, queryPedidos), idProducto, false);
}

bool CombinacionListaParaActualizar(const ShopContext& ctx, qv::db::TIBQuery& query,
                                    qv::db::TIBQuery& queryPedidos, const std::string& idCombinacion) {
  return Listo(ctx, TPedidosPendientes::Leer(ctx, query, queryPedidos), idCombinacion, true);
}

bool EstadoPedidoAceptado(qv::db::TIBQuery& query, int32_t idEstado) {
  AbrirEstados(query);
  if (query.IsEmpty()) return false;

  const std::string estado = qv::IntToStr(idEstado);
  while (!query.Eof()) {
    // An empty optional never equals a string, so rows without a numeric id are passed over.
    if (EstadoDeValor(query.FieldByName("OPTION_VALUE").AsString()) == estado) {
      query.Last();
      return true;
    }
    query.Next();
  }
  return false;
}

}  // namespace qv::core
