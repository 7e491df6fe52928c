/*
 * Changes a shop stock row by reading it, setting its quantity and putting it back, and reads
 * stock from the shop or from the ERP database. The two updates differ in their filter field and
 * log texts; UpdateStock runs UpdateStockRow for both and turns its outcome, or an exception, into
 * a log record and a bool. The two reads catch nothing, so their failures reach the caller as
 * exceptions.
 */
#include "core/StockUpdates.h"

#include <exception>

#include "core/StockUpdatesLeer.h"

namespace qv::core {

namespace {

enum class StockStep { Done, RowsRefused, NoRow, PutRefused };

// `reply` carries the shop's body for the two refused steps and stays empty otherwise; UpdateStock
// logs it only for PutRefused.
struct StockOutcome {
  StockStep step = StockStep::Done;
  std::string reply;
};

// Fetches the stock rows at `rowsUrl`, then the chosen row, and puts it back
// with the new quantity. Request and parse failures raise.
StockOutcome UpdateStockRow(const ShopContext& ctx, const ShopSettings& s, const std::string& rowsQuery,
                            float quantity) {
  // One preparation serves both GETs below.
  PrepararClienteGet(ctx.idHttp, s, ctx.userAgent);
  const qv::http::HttpResponse rows = EnviarGet(ctx.idHttp, ShopUrl(s, rowsQuery, "&ws_key="));
  if (rows.statusCode != 200) return {StockStep::RowsRefused, rows.body};

  // With several rows, none of them with id_product_attribute "0", the id is empty too, not only
  // when the list has no row; hence the combination's text about no single row.
  const std::string rowId = FilaStockElegida(LeerRespuestaXml(rows.body));
  if (rowId.empty()) return {StockStep::NoRow, {}};

  // The id comes from the reply, so ShopId checks it before it enters the path. The key opens the
  // query here ("/?"), while the rows URL already has one ("&"). The GET and the PUT share this
  // URL.
  const std::string rowUrl = ShopUrl(s, "/api/stock_availables/" + ShopId(rowId), "/?ws_key=");
  const qv::http::HttpResponse current = EnviarGet(ctx.idHttp, rowUrl);
  qv::XmlDocument doc = LeerRespuestaXml(current.body);
  // Only the quantity changes; the rest of the document goes back as received. A quantity of 2.0f
  // is written "2", and 0.1f "0.1", without the extra digits of a widened double.
  FijarCantidadFilaStock(doc, TextoRealSimple(quantity));

  PrepararClienteRetado(ctx.netHttp, ctx.userAgent);
  const qv::http::HttpResponse put = EnviarXml(ctx.netHttp, "PUT", rowUrl, CuerpoXml(doc));
  if (put.statusCode != 200) return {StockStep::PutRefused, put.body};
  return {};
}

// The records of one of the two updates: its category, and the texts of a
// refused rows reply, of no row to change, of a refused put (the reply
// follows) and of any other failure (its message follows when asked).
struct StockRecords {
  // `putRefused` ends in ": " because the reply is appended to it; `failure` needs that ending
  // only when `failureMessage` is true.
  std::string category, rowsRefused, noRow, putRefused, failure;
  bool failureMessage = false;
};

// The update of the stock row that the rows filter `filter` (an
// id_product or id_product_attribute filter) with the id `id` finds; a
// refused id is one more failure.
bool UpdateStock(const ShopContext& ctx, const char* filter, const std::string& id, float quantity,
                 const StockRecords& r) {
  try {
    const ShopSettings s = ShopSettings::Read(ctx.settings);
    // Filter "id_product" with id "15" asks for filter[id_product]=[15]. ShopId raises inside the
    // try, so a refused id is logged before any request is sent.
    const StockOutcome outcome = UpdateStockRow(
        ctx, s, std::string("/api/stock_availables/?display=full&filter[") + filter + "]=[" + ShopId(id) + "]",
        quantity);
    switch (outcome.step) {
      case StockStep::Done:
        return true;
      case StockStep::RowsRefused:
        ctx.Log(kLogError, r.category, r.rowsRefused);
        return false;
      case StockStep::NoRow:
        ctx.Log(kLogError, r.category, r.noRow);
        return false;
      case StockStep::PutRefused:
        ctx.Log(kLogError, r.category, r.putRefused + outcome.reply);
        return false;
    }
  } catch (const std::exception& e) {
    ctx.Log(kLogError, r.category, r.failureMessage ? r.failure + e.what() : r.failure);
  }
  // Reached after a caught exception; every case of the switch returns by itself.
  return false;
}

}  // namespace

// The id_product filter can also find rows of the product's combinations, which is why the row is
// chosen by attribute "0". Other failures are logged without the exception's message.
bool ActualizarStockProducto(const ShopContext& ctx, const std::string& idProducto, float cantidad) {
  return UpdateStock(ctx, "id_product", idProducto, cantidad,
                     {"ActualizarStockProducto", "Error recibiendo la plantilla XML para modificar el stock del artículo",
                      "Error actualizando stock del producto " + idProducto +
                          ": la tienda no tiene fila de stock para el producto",
                      "Error actualizando stock del producto " + idProducto + ": ",
                      "Error actualizando stock del producto " + idProducto, false});
}

bool ActualizarStock(const ShopContext& ctx, const std::string& idCombinacion, float cantidad) {
  return UpdateStock(
      ctx, "id_product_attribute", idCombinacion, cantidad,
      {"ActualizarStock", "Error recibiendo la plantilla XML para modificar el stock de la combinación " + idCombinacion,
       "Error actualizando el stock de la combinación " + idCombinacion +
           ": la tienda no tiene una única fila de stock para la combinación",
       "Error actualizando el stock de la combinación " + idCombinacion + ": ",
       "Error actualizando stock de la combinación " + idCombinacion + ": ", true});
}

std::string LeerStockCombinacion(const ShopContext& ctx, const std::string& idCombinacion) {
  const ShopSettings s = ShopSettings::Read(ctx.settings);
  PrepararClienteGet(ctx.idHttp, s, ctx.userAgent);
  // Only the quantity field is requested, the one CantidadPrimeraFilaStock reads.
  const std::string url = ShopUrl(
      s, "/api/stock_availables/?display=[quantity]&filter[id_product_attribute]=" + ShopId(idCombinacion),
      "&ws_key=");
  const qv::http::HttpResponse reply = EnviarGet(ctx.idHttp, url);
  if (reply.statusCode != 200)
    throw qv::Exception("Error obteniendo el stock de la combinación " + idCombinacion + ": " + reply.body);
  return CantidadPrimeraFilaStock(LeerRespuestaXml(reply.body));
}

float LeerStockErp(qv::db::TIBQuery& query, const std::string& articulo, int32_t desglose, bool soloAlmacen,
                   const std::string& almacen) {
  query.Close();
  query.SQL().Clear();
  // A `desglose` of 0 counts as a variant; only negative values select the whole article.
  query.SQL().Add(desglose < 0 ? "SELECT SUM(STOCK) AS STOCK FROM ARTALMACEN WHERE ARTICULO_ = :ARTICULO"
                               : "SELECT SUM(STOCK) AS STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = :ARTICULO "
                                 "AND DESGLOSE_ = :DESGLOSE");
  // Both statements already end in a WHERE condition, so this AND fits either. The parameters
  // below are set under the same conditions that put them in the SQL.
  if (soloAlmacen) query.SQL().Add("AND ALMACEN_ = :ALMACEN");
  query.ParamByName("ARTICULO").SetString(articulo);
  if (desglose >= 0) query.ParamByName("DESGLOSE").SetInteger(desglose);
  if (soloAlmacen) query.ParamByName("ALMACEN").SetString(almacen);
  query.Open();
  qv::db::TField& f = query.FieldByName("STOCK");
  // SUM over no rows yields one row holding NULL, so the IsNull test is what gives 0 for an
  // article without stock rows. The value is taken before Close.
  const float stock = query.IsEmpty() || f.IsNull() ? 0.0f : static_cast<float>(f.AsFloat());
  query.Close();
  return stock;
}

}  // namespace qv::core
