// libFuzzer target: shop replies through the order import's own readers,
// as the sweep and the pushed import meet them: the `order` element and
// every `orders/order` of a listing read and checked field by field, the
// boxes and the VAT rate worked out of each row, and the ids the customer
// import reads out of a customer and its addresses. A damaged reply must be
// refused with qv::Exception, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/runtime/Exception.h"
#include "platform/xml/XmlDocument.h"
#include "transform/ImportSupport.h"
#include "transform/PedidoTienda.h"

namespace {

void Pedido(const qv::XmlNode& order) {
  try {
    const qv::transform::TPedidoTienda p = qv::transform::LeerPedidoTienda(order);
    for (const qv::transform::TLineaPedidoTienda& l : p.lineas) {
      try {
        (void)qv::transform::CantidadesLinea(l.cantidad, true, l.precioSinIva, "A");
        (void)qv::transform::TipoIvaCalculado(p, l);
        (void)qv::transform::TipoIvaAmazon(p, l);
      } catch (const qv::Exception&) {
      }
    }
  } catch (const qv::Exception&) {
  }
}

void Ids(const qv::XmlNode& e, std::initializer_list<const char*> campos) {
  for (const char* c : campos) {
    try {
      (void)qv::transform::IdDeElemento(e, c);
    } catch (const qv::Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const qv::XmlDocument doc =
        qv::XmlDocument::FromXml(std::string_view(reinterpret_cast<const char*>(data), size));
    const qv::XmlNode root = doc.DocumentElement();
    Pedido(root.FindNode("order"));
    const qv::XmlNode orders = root.FindNode("orders");
    for (pugi::xml_node n = orders.Raw().first_child(); n; n = n.next_sibling())
      if (n.type() == pugi::node_element) Pedido(qv::XmlNode(n));
    Ids(root.FindNode("customer"), {"id"});
    const qv::XmlNode addresses = root.FindNode("addresses");
    for (pugi::xml_node n = addresses.Raw().first_child(); n; n = n.next_sibling())
      if (n.type() == pugi::node_element) Ids(qv::XmlNode(n), {"id_country", "id_customer"});
    Ids(root.FindNode("carrier"), {"id_tax_rules_group"});
  } catch (const qv::Exception&) {
    // A malformed reply is refused with an exception, as the readers expect.
  }
  return 0;
}
