#include "core/StockUpdates.h"

#include <exception>

#include "core/StockUpdatesLeer.h"

namespace qv::core {

namespace {

enum class StockStep { Done, RowsRefused, NoRow, PutRefused };

struct StockOutcome {
  StockStep step = StockStep::Done;
  std::string reply;
};

// Fetches the stock rows at `rowsUrl`, then the chosen row, and puts it back
// with the new quantity. Request and parse failures raise.
StockOutcome UpdateStockRow(const ShopContext& ctx, const ShopSettings& s, const std::string& rowsQuery,
                            float quantity) {
  PrepararClienteGet(ctx.idHttp, s, ctx.userAgent);
  const qv::http::HttpResponse rows = EnviarGet(ctx.idHttp, ShopUrl(s, rowsQuery, "&ws_key="));
  if (rows.statusCode != 200) return {StockStep::RowsRefused, rows.body};

  const std::string rowId = FilaStockElegida(LeerRespuestaXml(rows.body));
  if (rowId.empty()) return {StockStep::NoRow, {}};

  const std::string rowUrl = ShopUrl(s, "/api/stock_availables/" + ShopId(rowId), "/?ws_key=");
  const qv::http::HttpResponse current = EnviarGet(ctx.idHttp, rowUrl);
  qv::XmlDocument doc = LeerRespuestaXml(current.body);
  FijarCantidadFilaStock(doc, TextoRealSimple(quantity));

  PrepararClienteRetado(ctx.netHttp, ctx.userAgent);
  const qv::http::HttpResponse put = EnviarXml(ctx.netHttp, "PUT", rowUrl, CuerpoXml(doc));
  if (put.statusCode != 200) return {StockStep::PutRefused, put.body};
  return {};
}

}  // namespace

bool ActualizarStockProducto(const ShopContext& ctx, const std::string& idProducto, float cantidad) {
  static const std::string kCategory = "ActualizarStockProducto";
  try {
    const ShopSettings s = ShopSettings::Read(ctx.settings);
    const StockOutcome outcome = UpdateStockRow(
        ctx, s, "/api/stock_availables/?display=full&filter[id_product]=[" + ShopId(idProducto) + "]",
        cantidad);
    switch (outcome.step) {
      case StockStep::Done:
        return true;
      case StockStep::RowsRefused:
        ctx.Log(kLogError, kCategory,
                "Error recibiendo la plantilla XML para modificar el stock del artículo");
        return false;
      case StockStep::NoRow:
        ctx.Log(kLogError, kCategory,
                "Error actualizando stock del producto " + idProducto +
                    ": la tienda no tiene fila de stock para el producto");
        return false;
      case StockStep::PutRefused:
        ctx.Log(kLogError, kCategory,
                "Error actualizando stock del producto " + idProducto + ": " + outcome.reply);
        return false;
    }
  } catch (const std::exception&) {
    ctx.Log(kLogError, kCategory, "Error actualizando stock del producto " + idProducto);
  }
  return false;
}

bool ActualizarStock(const ShopContext& ctx, const std::string& idCombinacion, float cantidad) {
  static const std::string kCategory = "ActualizarStock";
  try {
    const ShopSettings s = ShopSettings::Read(ctx.settings);
    const StockOutcome outcome = UpdateStockRow(
        ctx, s,
        "/api/stock_availables/?display=full&filter[id_product_attribute]=[" + ShopId(idCombinacion) + "]",
        cantidad);
    switch (outcome.step) {
      case StockStep::Done:
        return true;
      case StockStep::RowsRefused:
        ctx.Log(kLogError, kCategory,
                "Error recibiendo la plantilla XML para modificar el stock de la combinación " +
                    idCombinacion);
        return false;
      case StockStep::NoRow:
        ctx.Log(kLogError, kCategory,
                "Error actualizando el stock de la combinación " + idCombinacion +
                    ": la tienda no tiene una única fila de stock para la combinación");
        return false;
      case StockStep::PutRefused:
        ctx.Log(kLogError, kCategory,
                "Error actualizando el stock de la combinación " + idCombinacion + ": " + outcome.reply);
        return false;
    }
  } catch (const std::exception& e) {
    ctx.Log(kLogError, kCategory,
            "Error actualizando stock de la combinación " + idCombinacion + ": " + e.what());
  }
  return false;
}

std::string LeerStockCombinacion(const ShopContext& ctx, const std::string& idCombinacion) {
  const ShopSettings s = ShopSettings::Read(ctx.settings);
  PrepararClienteGet(ctx.idHttp, s, ctx.userAgent);
  const std::string url = ShopUrl(
      s, "/api/stock_availables/?display=[quantity]&filter[id_product_attribute]=" + ShopId(idCombinacion),
      "&ws_key=");
  const qv::http::HttpResponse reply = EnviarGet(ctx.idHttp, url);
  if (reply.statusCode != 200)
    throw qv::Exception("Error obteniendo el stock de la combinación " + idCombinacion + ": " + reply.body);
  return CantidadPrimeraFilaStock(LeerRespuestaXml(reply.body));
}

}  // namespace qv::core
