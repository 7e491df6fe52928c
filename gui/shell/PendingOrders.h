// The shop's orders that the ERP has not received yet: the list asked of
// the webservice from "Pedido minimo" to id 50,000,000 (without those in
// PS_PEDIDO and, with "Pedidos estado" on, those in a state not accepted)
// and the receipt of the listed orders through the shop order import. Both
// write their outcome to the user log.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"

namespace qv::gui {

struct PendingOrder {
  std::string estado;  // state id, " - ", state name
  std::string id, referencia, idCliente, idTransportista, idDireccion, fecha;
  std::string portesSinIva, portes, descuentos, base, total;
};

// The general number format of the list: shortest form, up to 15
// significant digits, '.' as separator.
std::string FormatoGeneral(double v);
// Two decimals after rounding half away from zero ("12.50").
std::string FormatoDosDecimales(double v);

// Imports one shop `order` element; returns the series code and the number
// of the stored order. Raises on failure.
using OrderImporter = std::function<std::pair<std::string, int>(const qv::XmlNode& order, qv::db::TIBQuery& query)>;

struct PendingOrdersResult {
  std::vector<PendingOrder> rows;
  bool failed = false;  // an exception: the window shows the log tab
};

class PendingOrders {
 public:
  // ctx: the data module's shop context (settings, user agent and log
  // writer); client: the window's own pre-authenticating client; query:
  // the window's query on the company database.
  PendingOrders(const qv::core::ShopContext& ctx, qv::http::HttpClient& client, qv::db::TIBQuery& query,
                int timeoutSeconds);

  PendingOrdersResult Refresh();
  // Imports every order of `rows`; progress(i) after each one.
  void Receive(const std::vector<PendingOrder>& rows, const OrderImporter& importer,
               const std::function<void(int)>& progress);

 private:
  void Prepare();
  qv::core::ShopContext ctx_;  // a copy: callers hand in a temporary
  qv::http::HttpClient& client_;
  qv::db::TIBQuery& query_;
  int timeout_;
};

}  // namespace qv::gui
