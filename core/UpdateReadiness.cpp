#include "core/UpdateReadiness.h"

#include <exception>

#include "core/Lookups.h"
#include "platform/runtime/Format.h"
#include "platform/xml/XmlDocument.h"

namespace qv::core {

namespace {

// Which order row field holds the element looked for.
enum class RowField { Product, Combination };

bool Ready(const ShopContext& ctx, qv::db::TIBQuery& query, qv::db::TIBQuery& queryPedidos,
           const std::string& id, RowField element, const char* operation) {
  bool ready = true;
  try {
    const std::shared_ptr<qv::IniFile> ini = ctx.settings.Get();
    const int32_t pedidoMinimo = ini ? ini->ReadInteger(kSeccionPrestaShop, "Pedido minimo", 1) : 1;
    const int32_t pedidosEstado = ini ? ini->ReadInteger(kSeccionPrestaShop, "Pedidos estado", 0) : 0;
    const ShopSettings s = ShopSettings::Read(ctx.settings);

    PrepararClienteGet(ctx.idHttp, s, ctx.userAgent);
    const std::string url =
        ShopUrl(s, "/api/orders/?display=full&filter[id]=[" + ShopId(int64_t{pedidoMinimo}) + ",50000000]",
                "&ws_key=");
    const qv::http::HttpResponse reply = EnviarGet(ctx.idHttp, url);
    const qv::XmlDocument doc = LeerRespuestaXml(reply.body);

    const char* field = element == RowField::Product ? "product_id" : "product_attribute_id";
    for (const qv::XmlNode order : doc.DocumentElement().FindNode("orders").ChildNodes()) {
      if (order.NodeType() != qv::XmlNodeType::Element) continue;
      if (PedidoImportado(query, order.FindNode("id").Text())) continue;
      if (pedidosEstado != 0 &&
          !EstadoPedidoAceptado(queryPedidos, qv::StrToInt(order.FindNode("current_state").Text())))
        continue;
      for (const qv::XmlNode row : order.FindNode("associations").FindNode("order_rows").ChildNodes()) {
        if (row.NodeType() != qv::XmlNodeType::Element) continue;
        if (row.FindNode(field).Text() == id) {
          ready = false;
          break;
        }
      }
      if (!ready) break;
    }
  } catch (const std::exception& e) {
    ctx.Log(kLogError, "Sistema", std::string("Error en ") + operation + ": " + e.what());
    return false;
  }
  return ready;
}

}  // namespace

bool ProductoListoParaActualizar(const ShopContext& ctx, qv::db::TIBQuery& query,
                                 qv::db::TIBQuery& queryPedidos, const std::string& idProducto) {
  return Ready(ctx, query, queryPedidos, idProducto, RowField::Product, "ProductoListoParaActualizar");
}

bool CombinacionListaParaActualizar(const ShopContext& ctx, qv::db::TIBQuery& query,
                                    qv::db::TIBQuery& queryPedidos, const std::string& idCombinacion) {
  return Ready(ctx, query, queryPedidos, idCombinacion, RowField::Combination,
               "CombinacionListaParaActualizar");
}

bool EstadoPedidoAceptado(qv::db::TIBQuery& query, int32_t idEstado) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT * FROM PS_CONFIG WHERE OPTION_NAME='ESTADOSPEDIDOS'");
  query.Open();
  query.First();
  if (query.IsEmpty()) return false;

  const std::string estado = qv::IntToStr(idEstado);
  while (!query.Eof()) {
    std::string valor = query.FieldByName("OPTION_VALUE").AsString();
    const size_t dash = valor.find('-');
    if (dash != std::string::npos) valor.erase(dash);
    int64_t numero = 0;
    if (qv::TryStrToInt64(valor, numero) && valor == estado) {
      query.Last();
      return true;
    }
    query.Next();
  }
  return false;
}

}  // namespace qv::core
