/*
 * Turns the shop's order element into a TPedidoTienda and derives box quantities and VAT rates
 * from its rows. LeerPedidoTienda reads the header fields, then each row, and throws at the first
 * bad one, so a caller gets a whole order or none. The other functions work on values already read
 * and keep no state between calls.
 */
#include "transform/PedidoTienda.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/StringsUtils.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ImportSupport.h"

// What is read and worked out of the order element alone (no database, no
// request): the shop's reply checked field by field, the boxes of a row and
// the VAT rate its prices imply.
namespace qv::transform {

namespace {

// Gives the text as it stands; a field that needs a check gets it from the caller, as the date
// does below.
std::string Texto(const qv::XmlNode& e, const char* campo) { return e.FindNode(campo).Text(); }

// "yyyy-mm-dd hh:mm:ss", as the shop writes its dates.
qv::TDateTime FechaDeElemento(const qv::XmlNode& e, const char* campo) {
  const std::string texto = qv::Trim(Texto(e, campo));
  int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0;
  char resto = 0;
  qv::TDateTime fecha = 0, hora = 0;
  // The trailing %c would make a seventh conversion if anything followed the seconds, and the
  // length demands the padding zeros, so "2024-1-05 10:00:00" is refused. A well-formed but
  // impossible date such as 2024-02-30 passes the scan and is stopped by TryEncodeDate.
  if (texto.size() != 19 ||
      std::sscanf(texto.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &m, &d, &hh, &mi, &ss, &resto) != 6 ||
      !qv::TryEncodeDate(y, m, d, fecha) || !qv::TryEncodeTime(hh, mi, ss, 0, hora))
    throw qv::Exception(std::string("El elemento ") + campo + " de order no es una fecha válida: '" + texto + "'");
  return fecha + hora;
}

}  // namespace

TPedidoTienda LeerPedidoTienda(const qv::XmlNode& order) {
  if (!order) throw qv::Exception("La respuesta de la tienda no contiene el elemento order");
  TPedidoTienda p;
  p.id = IdDeElemento(order, "id");
  // Written back from the parsed number, and needed before PrefijoError can name the order.
  p.idTexto = std::to_string(p.id);
  p.idCustomer = IdDeElemento(order, "id_customer");
  p.fecha = FechaDeElemento(order, "date_add");
  p.module = Texto(order, "module");
  p.idCarrier = IdDeElemento(order, "id_carrier");
  p.reference = Texto(order, "reference");
  p.idAddressDelivery = IdDeElemento(order, "id_address_delivery");
  p.totalPaidTaxIncl = NumeroDeElemento(order, "total_paid_tax_incl");
  p.totalPaidTaxExcl = NumeroDeElemento(order, "total_paid_tax_excl");
  p.totalShippingTaxIncl = NumeroDeElemento(order, "total_shipping_tax_incl");
  p.totalShippingTaxExcl = NumeroDeElemento(order, "total_shipping_tax_excl");
  p.totalDiscountsTaxIncl = NumeroDeElemento(order, "total_discounts_tax_incl");
  p.giftMessage = Texto(order, "gift_message");
  const qv::XmlNode filas = order.FindNode("associations").FindNode("order_rows");
  for (pugi::xml_node n = filas.Raw().first_child(); n; n = n.next_sibling()) {
    // Whitespace or XML comments between the rows are nodes too and must not be read as rows.
    if (n.type() != pugi::node_element) continue;
    const qv::XmlNode f(n);
    TLineaPedidoTienda l;
    l.productId = IdDeElemento(f, "product_id");
    l.productAttributeId = IdDeElemento(f, "product_attribute_id");
    l.cantidad = NumeroDeElemento(f, "product_quantity");
    l.nombre = Texto(f, "product_name");
    l.precioSinIva = NumeroDeElemento(f, "unit_price_tax_excl");
    l.precioConIva = NumeroDeElemento(f, "unit_price_tax_incl");
    l.precioProducto = NumeroDeElemento(f, "product_price");
    p.lineas.push_back(std::move(l));
  }
  if (p.lineas.empty())
    throw qv::Exception(p.PrefijoError() + ". El pedido no trae líneas (associations/order_rows está vacío o falta).");
  return p;
}

TCantidades CantidadesLinea(double cantidad, bool porCajas, double factor, const std::string& articulo) {
  if (!porCajas) return {0, cantidad};
  if (factor == 0)
    throw qv::Exception("El artículo " + articulo +
                        " se vende por cajas y su factor de venta es 0: no es posible calcular sus cajas.");
  // The boxes are cut to whole ones while the quantity keeps its fraction: 10 units with a factor
  // of 4 give 2 boxes and a quantity of 2.5.
  return {std::trunc(cantidad / factor), cantidad / factor};
}

namespace {

// Tests the single-precision value the callers divide by, so it must run before their division. A
// free row, with both prices 0, is refused as well.
void ExigirPrecioNeto(const TPedidoTienda& p, const TLineaPedidoTienda& l, float e) {
  if (e == 0)
    throw qv::Exception(p.PrefijoError() + ": El artículo con ID " + std::to_string(l.productId) +
                        " tiene un precio sin IVA de 0 y no es posible calcular su tipo de IVA.");
}

}  // namespace

// For prices of 1.03 and 1.25 the raw rate is about 21.359, which becomes 21.36 and then 21.5, the
// nearest half point.
float TipoIvaCalculado(const TPedidoTienda& p, const TLineaPedidoTienda& l) {
  const float e = static_cast<float>(l.precioSinIva), i = static_cast<float>(l.precioConIva);
  ExigirPrecioNeto(p, l, e);
  const float r = (i - e) / e * 100.0f;
  const double dos = qv::core::RedondearDecimales(2, r);
  return static_cast<float>(qv::core::IncrementarPorcentaje(true, 1, dos, 0));
}

float TipoIvaAmazon(const TPedidoTienda& p, const TLineaPedidoTienda& l) {
  const float e = static_cast<float>(l.precioSinIva), i = static_cast<float>(l.precioConIva);
  ExigirPrecioNeto(p, l, e);
  const float r = (i - e) / e * 100.0f;
  // Writing two decimals rounds first, which absorbs small noise before the cut: 20.996 becomes
  // "21.00" and then 21.0, where a direct cut would give 20.9. A rate of 21.359 becomes "21.36"
  // and then 21.3.
  std::string corto = qv::RealToText(r, std::chars_format::fixed, 2);
  corto.pop_back();  // the second decimal is cut, not rounded
  double cortado = 0;
  qv::TextToReal(corto, cortado);
  return static_cast<float>(qv::core::RedondearDecimales(1, cortado));
}

}  // namespace qv::transform
