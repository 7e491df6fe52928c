// libFuzzer target: shop replies read the way the order, customer and stock
// paths read them: parsed as a shop document, then the order with its rows,
// the customer and the address walked field by field, and the stock rows
// through the stock updates' own readers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/StockUpdatesLeer.h"
#include "platform/xml/XmlDocument.h"

namespace {

size_t Walk(const qv::XmlNode& node, const char* const* fields) {
  size_t n = 0;
  for (const char* const* f = fields; *f; ++f) n += node.Child(*f).Text().size();
  return n;
}

// A language field as LeerValorNodoIdioma reads it.
size_t Language(const qv::XmlNode& node, const char* field) {
  size_t n = 0;
  for (const qv::XmlNode entry : node.Child(field).ChildNodes())
    if (entry.NodeName() == "language" && entry.Attribute("id") == "1") n += entry.Text().size();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    qv::XmlDocument doc = qv::XmlDocument::FromXml(text);
    const qv::XmlNode root = doc.DocumentElement();
    static const char* const kOrder[] = {"id", "id_customer", "id_address_delivery", "id_carrier", "current_state",
                                         "reference", "date_add", "total_paid", "total_paid_tax_excl",
                                         "total_shipping_tax_incl", "total_shipping_tax_excl", "total_discounts",
                                         "module", "payment", nullptr};
    static const char* const kRow[] = {"product_id", "product_attribute_id", "product_quantity", "product_name",
                                       "product_price", "unit_price_tax_incl", "unit_price_tax_excl", nullptr};
    static const char* const kCustomer[] = {"id", "firstname", "lastname", "email", "company", "siret", "note",
                                            nullptr};
    static const char* const kAddress[] = {"address1", "address2", "city", "postcode", "phone", "phone_mobile",
                                           "id_country", "dni", "vat_number", nullptr};
    size_t n = 0;
    const qv::XmlNode order = root.Child("order");
    n += Walk(order, kOrder);
    for (const qv::XmlNode row : order.Child("associations").Child("order_rows").ChildNodes()) n += Walk(row, kRow);
    for (const qv::XmlNode o : root.Child("orders").ChildNodes()) {
      n += Walk(o, kOrder);
      for (const qv::XmlNode row : o.Child("associations").Child("order_rows").ChildNodes()) n += Walk(row, kRow);
    }
    n += Walk(root.Child("customer"), kCustomer);
    n += Walk(root.Child("address"), kAddress);
    n += root.Child("country").Child("iso_code").Text().size();
    n += Language(root.Child("product"), "name");
    // The stock paths' own readers: the row an update changes, a
    // combination's quantity, and the quantity written into a row before
    // the row is put back.
    n += qv::core::FilaStockElegida(doc).size();
    n += qv::core::CantidadPrimeraFilaStock(doc).size();
    qv::core::FijarCantidadFilaStock(doc, "7.000000");
    (void)doc.SaveToXML();
    (void)n;
  } catch (const qv::Exception&) {
    // A malformed reply is refused with an exception, as the readers expect.
  }
  return 0;
}
