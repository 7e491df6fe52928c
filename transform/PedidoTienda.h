// A shop order as the order import reads it: every element it uses taken
// out of the reply and checked (outside input), the checks that come before
// any ERP write (already imported, series and warehouse set, rows linked),
// and the figures the import works out of the order (document discount,
// carriage VAT, box quantities, VAT rate of a row).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace qv::transform {

// A refusal of the order before anything of it is written that the pushed
// import reports with records of its own: a row whose product or
// combination is not linked, or a carriage whose VAT is not linked; or an
// article linked after the order's date. None passes by waiting: the order
// is refused until the user changes its links. Its message is the order
// import's.
class EPedidoRechazado : public qv::Exception {
 public:
  enum class Motivo { ArticulosNoEnlazados, IvaPortesNoEnlazado, FechaEnlacePosterior };
  EPedidoRechazado(Motivo motivo, const std::string& mensaje) : qv::Exception(mensaje), motivo(motivo) {}
  Motivo motivo;
};

// The start of the import's refusals that name the order `idTexto`.
inline std::string PrefijoErrorPedido(const std::string& idTexto) { return "Error al importar el pedido " + idTexto; }

// A step that asks the shop for `recurso` on behalf of the order `idTexto`:
// a failure names the order and the resource (a message that names the
// order already keeps its text).
template <typename F>
auto ConRecurso(const std::string& idTexto, const std::string& recurso, F&& paso) -> decltype(paso()) {
  try {
    return paso();
  } catch (const std::exception& e) {
    const std::string mensaje = e.what();
    if (mensaje.find("pedido " + idTexto) != std::string::npos) throw;
    throw qv::Exception(PrefijoErrorPedido(idTexto) + " (" + recurso + "): " + mensaje);
  }
}

struct TLineaPedidoTienda {
  int32_t productId = 0;
  int32_t productAttributeId = 0;  // 0: a product without combination
  double cantidad = 0;             // product_quantity
  std::string nombre;              // product_name
  double precioSinIva = 0;         // unit_price_tax_excl
  double precioConIva = 0;         // unit_price_tax_incl
  double precioProducto = 0;       // product_price: the unit price before reductions
};

struct TPedidoTienda {
  int32_t id = 0;
  std::string idTexto;  // the id as the shop wrote it, for the messages
  int32_t idCustomer = 0;
  qv::TDateTime fecha = 0;  // date_add
  std::string module;
  int32_t idCarrier = 0;
  std::string reference;
  int32_t idAddressDelivery = 0;
  double totalPaidTaxIncl = 0, totalPaidTaxExcl = 0;
  double totalShippingTaxIncl = 0, totalShippingTaxExcl = 0;
  double totalDiscountsTaxIncl = 0;
  std::string giftMessage;
  std::vector<TLineaPedidoTienda> lineas;

  bool EsAmazon() const { return module == "amazon"; }
  std::string Referencia() const { return reference + "-" + idTexto; }
  // The start of the import's refusals that name the order.
  std::string PrefijoError() const { return PrefijoErrorPedido(idTexto); }
};

// Reads the `order` element. A missing or damaged element (an empty or
// non-numeric id or amount, product_price included, a date not of the form
// "yyyy-mm-dd hh:mm:ss", an order without rows) is refused with a message
// that names it.
TPedidoTienda LeerPedidoTienda(const qv::XmlNode& order);

// The links of an order's rows as the checks read them: the ERP article of
// each product, and the article and variant number of each combination.
struct TEnlacesPedido {
  std::map<int32_t, std::string> articulos;                       // product -> ARTICULO_
  std::map<int32_t, std::pair<std::string, int32_t>> desgloses;   // combination -> ARTICULO_, DESGLOSE_
};

// What must hold before the import writes anything: the order is not in
// PS_PEDIDO yet, "Serie PrestaShop" and "Almacen PrestaShop" are set, and
// every row names a product linked before the order's date and, when it has
// one, a linked combination. Raises qv::Exception with the import's texts
// (in the order the import tests them; a row not linked as
// EPedidoRechazado); reads only. Gives the links read. `fechaEnlace` false
// leaves out the test of the link's date (the pushed import's road).
TEnlacesPedido ComprobarPedidoTienda(const TPedidoTienda& pedido, qv::db::TIBQuery& query,
                                     const qv::core::SettingsHolder& settings, bool fechaEnlace = true);

// The document discount (PORDTO) an order's totals give: 100 when nothing
// was paid, otherwise the discount as a percentage of the goods before it,
// VAT included; `actual` (the customer's discount) when the order carries
// none. Goods worth nothing before a discount cannot take a percentage: the
// order is refused with a message instead of a division by zero.
double DescuentoPedido(const TPedidoTienda& pedido, double actual);
// Whether the order was paid with nothing: its total within half a cent of
// 0, whatever the noise of the amounts that make it.
bool NadaPagado(const TPedidoTienda& pedido);
// The discount as a percentage of the goods before it, VAT included, with no
// case of its own for an order paid with nothing; refused as above.
double PorcentajeDescuento(const TPedidoTienda& pedido);

// The carriage's VAT type: code, rate and surcharge rate of the ERP VAT
// type linked to the carrier's tax rules group; all 0 when the carriage carries no
// VAT (no carrier request then). Refused with the import's text when the
// group is not linked (EPedidoRechazado), and naming the order and the
// carrier when the shop does not answer the carrier's request.
struct TIvaPortes {
  int32_t codigo = 0;
  double porcentaje = 0;
  double recargo = 0;
};
TIvaPortes IvaPortesPedido(const TPedidoTienda& pedido, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                           const qv::core::SettingsHolder& settings);

// Boxes and quantity of a row: for an article sold by boxes the quantity is
// counted in boxes of `factor` units (a factor of 0 is refused naming the
// article), otherwise it is the row's quantity.
struct TCantidades {
  double cajas = 0;
  double cantidad = 0;
};
TCantidades CantidadesLinea(double cantidad, bool porCajas, double factor, const std::string& articulo);

// The VAT rate a row's prices imply, computed in single precision: rounded
// to 2 decimals, then to the nearest half point (the import's rule), or for
// an Amazon order cut to one decimal. A row whose net price is 0 while its
// price with VAT is not is refused naming the order and the product.
float TipoIvaCalculado(const TPedidoTienda& pedido, const TLineaPedidoTienda& linea);
float TipoIvaAmazon(const TPedidoTienda& pedido, const TLineaPedidoTienda& linea);

}  // namespace qv::transform
