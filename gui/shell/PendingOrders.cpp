/*
 * Lists the shop's orders still to be imported and later hands chosen ones to an importer. Refresh
 * asks the webservice for a range of ids, drops orders by lookups on query_ and turns the rest
 * into rows of display text. Receive takes such rows but uses only their ids, reading each order
 * again from the shop. Both share one client, which Prepare sets up anew before their requests,
 * and both report through the log of the shop context instead of letting a failed request or
 * import throw.
 */
#include "gui/shell/PendingOrders.h"

#include <cmath>

#include "core/ElementReads.h"
#include "core/Lookups.h"
#include "core/StringsUtils.h"
#include "core/UpdateReadiness.h"
#include "platform/http/Url.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/StrUtils.h"

namespace qv::gui {

namespace {

// The log writer is optional. Level 0 goes with errors, 1 with an empty list, 2 with a refreshed
// list and 3 with an imported order.
void Log(const qv::core::ShopContext& ctx, uint8_t level, const std::string& origin, const std::string& text) {
  if (ctx.log) ctx.log(level, true, "Sistema", origin, text);
}

}  // namespace

std::string FormatoGeneral(double v) {
  std::string s = qv::FloatToStr(v, qv::TFormatSettings{});
  // A negative zero would otherwise show its sign in the list.
  if (s == "-0") s = "0";
  return s;
}

std::string FormatoDosDecimales(double v) {
  return qv::FormatFloat("#0.00", qv::core::RedondearDecimales(2, v), qv::TFormatSettings{});
}

PendingOrders::PendingOrders(const qv::core::ShopContext& ctx, qv::http::HttpClient& client,
                             qv::db::TIBQuery& query, int timeoutSeconds)
    : ctx_(ctx), client_(client), query_(query), timeout_(timeoutSeconds) {}

// The client is reused, so the headers of the previous request are cleared before the new ones are
// set. The window's timeout replaces the one read from the settings, and without a settings file
// the default user agent is used.
void PendingOrders::Prepare() {
  auto s = qv::core::ShopSettings::Read(ctx_.settings);
  s.timeoutSeconds = timeout_;
  auto ini = ctx_.settings.Get();
  const std::string ua = ini ? ini->ReadString("PrestaShop", "UserAgent", qv::core::kUserAgentPorDefecto)
                             : qv::core::kUserAgentPorDefecto;
  client_.RequestHeaders().Clear();
  qv::core::PrepararClienteGet(client_, s, ua);
}

PendingOrdersResult PendingOrders::Refresh() {
  PendingOrdersResult result;
  const auto s = qv::core::ShopSettings::Read(ctx_.settings);
  auto ini = ctx_.settings.Get();
  const std::string minimo = qv::Trim(ini ? ini->ReadString("PrestaShop", "Pedido minimo", "1") : "1");
  const bool conEstado = ini && ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
  std::string url;
  try {
    // With a minimum of "1" the filter reads [1,50000000]. The key is joined with "&" because the
    // query has already begun; Receive, whose address has no query yet, uses "?".
    url = qv::core::ShopUrl(s, "/api/orders/?display=full&filter[id]=[" + qv::http::UrlEncode(minimo) + ",50000000]",
                            "&ws_key=");
    Prepare();
    const auto reply = qv::core::EnviarGet(client_, url);
    // Another status is logged and gives an empty list with failed still false, since that flag is
    // kept for exceptions.
    if (reply.statusCode != 200) {
      Log(ctx_, 0, "PrestaShop",
          "Error al obtener los pedidos de PrestaShop. Código de respuesta: " + std::to_string(reply.statusCode));
      return result;
    }
    const auto doc = qv::core::LeerRespuestaXml(reply.body);
    const auto orders = doc.DocumentElement().FindNode("orders");
    for (auto order = orders.ChildNodes().First(); order; order = order.NextSibling()) {
      // Text between the elements, such as line breaks, also comes as child nodes.
      if (order.NodeType() != qv::XmlNodeType::Element) continue;
      const std::string id = order.FindNode("id").Text();
      if (qv::core::PedidoImportado(query_, id)) continue;
      const std::string estado = order.FindNode("current_state").Text();
      if (conEstado) {
        // A state that is not a number throws here and ends the whole refresh in the catch below.
        const auto n = std::stoi(estado);
        if (!qv::core::EstadoPedidoAceptado(query_, n)) continue;
      }
      PendingOrder row;
      row.id = id;
      row.referencia = order.FindNode("reference").Text();
      row.idCliente = order.FindNode("id_customer").Text();
      row.idTransportista = order.FindNode("id_carrier").Text();
      row.idDireccion = order.FindNode("id_address_delivery").Text();
      row.fecha = order.FindNode("date_add").Text();
      // Shipping and discounts take the shortest form and the totals two decimals: "5.900000"
      // becomes "5.9" as shipping but "5.90" as a total.
      row.portes = FormatoGeneral(qv::TextToReal(order.FindNode("total_shipping_tax_incl").Text()));
      row.portesSinIva = FormatoGeneral(qv::TextToReal(order.FindNode("total_shipping_tax_excl").Text()));
      row.descuentos = FormatoGeneral(qv::TextToReal(order.FindNode("total_discounts_tax_incl").Text()));
      row.total = FormatoDosDecimales(qv::TextToReal(order.FindNode("total_paid_tax_incl").Text()));
      row.base = FormatoDosDecimales(qv::TextToReal(order.FindNode("total_paid_tax_excl").Text()));
      row.estado = estado + " - " + qv::core::ObtenerNombreEstadoPedido(ctx_, client_, std::stoi(estado));
      result.rows.push_back(std::move(row));
    }
    Log(ctx_, 2, "-", "Lista de pedidos pendientes actualizada correctamente.");
  } catch (const std::exception&) {
    // The address carries the webservice key, so it is masked before it reaches the log. It is
    // declared outside the try for this message and is still empty if building it threw.
    Log(ctx_, 0, "-", "Error al obtener los pedidos de PrestaShop a la url: " + qv::core::MaskWsKey(url));
    // Rows gathered before the exception stay in the result.
    result.failed = true;
  }
  return result;
}

void PendingOrders::Receive(const std::vector<PendingOrder>& rows, const OrderImporter& importer,
                            const std::function<void(int)>& progress) {
  auto ini = ctx_.settings.Get();
  const std::string serie = ini ? ini->ReadString("PrestaShop", "Serie PrestaShop", "") : "";
  const std::string almacen = ini ? ini->ReadString("PrestaShop", "Almacen PrestaShop", "") : "";
  if (rows.empty()) {
    Log(ctx_, 1, "-", "No hay pedidos pendientes en la lista de sincronización.");
    return;
  }
  // Checked once before the loop, so without a default series and warehouse no order is requested
  // or imported.
  if (serie.empty() || almacen.empty()) {
    Log(ctx_, 0, "-",
        "Error: Error al importar pedidos: la serie o almacén por defecto no están asignados en el Módulo de "
        "PrestaShop.");
    return;
  }
  const auto s = qv::core::ShopSettings::Read(ctx_.settings);
  int i = 0;
  for (const auto& row : rows) {
    // Each order has its own try: one that fails is logged with its reason and the next still
    // runs.
    try {
      Prepare();
      const auto url = qv::core::ShopUrl(s, "/api/orders/" + qv::core::ShopId(row.id), "?ws_key=");
      const auto reply = qv::core::EnviarGet(client_, url);
      const auto doc = qv::core::LeerRespuestaXml(reply.body);
      const auto order = doc.DocumentElement().FindNode("order");
      if (!order) throw qv::Exception("No se encuentra el pedido " + row.id + " en la respuesta de PrestaShop");
      const auto [serieDoc, numero] = importer(order, query_);
      Log(ctx_, 3, "-",
          "Pedido " + order.FindNode("id").Text() + " importado correctamente a Ordalis ERP. (" +
              qv::core::FormatearNumeroConCeros(serieDoc, 2) + "/" +
              qv::core::FormatearNumeroConCeros(std::to_string(numero), 7) + ")");
    } catch (const std::exception& e) {
      Log(ctx_, 0, "-", e.what());
    }
    // Failed orders count too, so three rows report 1, 2 and 3 whatever their outcome.
    if (progress) progress(++i);
  }
}

}  // namespace qv::gui
