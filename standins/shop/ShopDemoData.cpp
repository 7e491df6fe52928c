// The stand-in's data sets: the configuration of a fresh shop (languages,
// countries, tax rule groups, carriers, order states, root categories) and
// a small demo shop on top of it (categories, brands, options, products
// with combinations, stock and images, a specific price, customers with
// addresses, orders with their rows).
#include <cmath>
#include <string>
#include <vector>

#include "standins/shop/ShopStore.h"
#include "standins/shop/ShopText.h"

namespace qv::shop {

namespace {

// A fixed stamp instead of the clock gives every seeding the same dates. It lies before
// kCatalogued, which in turn lies before the dates of the demo orders, so keep that order when
// changing either.
constexpr const char* kSetUp = "2024-11-04 09:12:45";
constexpr const char* kCatalogued = "2024-11-04 09:30:10";

// Amounts are stored as text, formatted to six decimals even where the value was first rounded to
// cents.
std::string Money(double v) { return FormatFixed(v, 6); }
// Rounds to cents with halves going away from zero: 0.125 becomes 12.5, then 13, then 0.13.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// Three small JPEG pictures (16 x 16 chequers in red, blue and green) that
// share their header and tables.
std::string DemoPicture(int which) {
  // The head and a tail are joined as text before decoding, so the split need not fall on a Base64
  // group boundary. Neither part is a picture by itself.
  static const char* kHead =
      "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19i"
      "Z2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2Nj"
      "Y2NjY2NjY2P/wAARCAAQABADASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUF"
      "BAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVW"
      "V1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi"
      "4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAEC"
      "AxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVm"
      "Z2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq"
      "8vP09fb3+Pn6/9oADAMBAAIRAxEAPwD0";
  // The index is not checked, so callers must pass 0, 1 or 2; a new picture needs its tail here
  // first.
  static const char* kTails[] = {"CvJ6K9YrD+L5WPU/3Lzv8tvv7n//2Q==", "CvIKK9fr0v8Ac/O/y2Mf4h//2Q==",
                                 "CvN6K9IrD+L5WOP/AHjysf/Z"};
  // A failed decode yields an empty string, so a damaged constant would show up as an image
  // without content and not as an error.
  return Base64Decode(std::string(kHead) + kTails[which]).value_or("");
}

// The ids 1 and 2 are set explicitly because the rest of the data leans on them: a field name
// ending in @1 holds the English text and one ending in @2 the Spanish text, and customers refer
// to the same ids in id_lang.
void Languages(Store& s) {
  s.Insert("languages", {{"name", "English (English)"}, {"iso_code", "en"}, {"locale", "en-US"},
                         {"language_code", "en-us"}, {"active", "1"}, {"is_rtl", "0"},
                         {"date_format_lite", "m/d/Y"}, {"date_format_full", "m/d/Y H:i:s"}},
           1);
  s.Insert("languages", {{"name", "Español (Spanish)"}, {"iso_code", "es"}, {"locale", "es-ES"},
                         {"language_code", "es"}, {"active", "1"}, {"is_rtl", "0"},
                         {"date_format_lite", "d/m/Y"}, {"date_format_full", "d/m/Y H:i:s"}},
           2);
}

// Ids are given explicitly and have gaps, so the position in the table means nothing. The demo
// addresses use 6 for Spain and 8 for France, and changing those ids here would leave the
// addresses pointing elsewhere.
void Countries(Store& s) {
  struct Row {
    long long id;
    const char *iso, *en, *es, *prefix, *zip;
    bool states, identification;
  };
  // Spain is the one row with both flags set, which is why the demo customers' Spanish addresses
  // fill in dni.
  const Row rows[] = {{1, "DE", "Germany", "Alemania", "49", "NNNNN", false, false},
                      {6, "ES", "Spain", "España", "34", "NNNNN", true, true},
                      {8, "FR", "France", "Francia", "33", "NNNNN", false, false},
                      {15, "PT", "Portugal", "Portugal", "351", "NNNN-NNN", false, false}};
  for (const Row& r : rows)
    s.Insert("countries",
             {{"id_zone", "1"}, {"id_currency", "0"}, {"call_prefix", r.prefix}, {"iso_code", r.iso},
              {"active", "1"}, {"contains_states", r.states ? "1" : "0"},
              {"need_identification_number", r.identification ? "1" : "0"}, {"need_zip_code", "1"},
              {"zip_code_format", r.zip}, {"display_tax_label", "1"}, {"name@1", r.en}, {"name@2", r.es}},
             r.id);
}

// No ids are passed, so the order of the names decides them: 1 is 21 %, 2 is 10 %, 3 is 4 %.
// Products and carriers refer to these numbers, so new groups belong at the end.
void TaxRuleGroups(Store& s) {
  const char* names[] = {"ES Standard rate (21%)", "ES Reduced Rate (10%)", "ES Super Reduced Rate (4%)"};
  for (const char* name : names)
    s.Insert("tax_rule_groups", {{"name", name}, {"active", "1"}, {"deleted", "0"},
                                 {"date_add", kSetUp}, {"date_upd", kSetUp}});
}

// The order matters here too: Order charges shipping by comparing the carrier id with 2, which
// must stay the paid courier, while 1 is the free pick-up.
void Carriers(Store& s) {
  s.Insert("carriers", {{"deleted", "0"}, {"is_module", "0"}, {"id_tax_rules_group", "1"}, {"id_reference", "1"},
                        {"name", "Click and collect"}, {"active", "1"}, {"is_free", "1"},
                        {"shipping_method", "1"}, {"position", "0"},
                        {"delay@1", "Pick up in-store"}, {"delay@2", "Recogida en tienda"}});
  s.Insert("carriers", {{"deleted", "0"}, {"is_module", "0"}, {"id_tax_rules_group", "1"}, {"id_reference", "2"},
                        {"name", "Mensajería 24h"}, {"active", "1"}, {"is_free", "0"}, {"shipping_handling", "1"},
                        {"shipping_method", "2"}, {"need_range", "1"}, {"position", "1"},
                        {"url", "https://tracking.example.com/?n=@"},
                        {"delay@1", "Delivery next day!"}, {"delay@2", "¡Entrega al día siguiente!"}});
}

// States are numbered by their place in the table, starting at 1. The demo orders use 1 (awaiting
// check), 2 (payment accepted) and 10 (awaiting bank wire), so a state inserted in the middle
// would silently change what those orders mean.
void OrderStates(Store& s) {
  struct Row {
    const char *en, *es, *tpl, *color, *module;
    // One character per flag, in the order listed. "1001110101" for state 2 sets unremovable,
    // send_email, invoice, logable, paid and pdf_invoice, and leaves the other four at 0.
    const char* flags;  // unremovable delivery hidden send_email invoice logable shipped paid pdf_delivery pdf_invoice
  };
  const Row rows[] = {
      {"Awaiting check payment", "En espera de pago por cheque", "cheque", "#34209E", "ps_checkpayment", "1001000000"},
      {"Payment accepted", "Pago aceptado", "payment", "#3498D8", "", "1001110101"},
      {"Processing in progress", "Preparación en curso", "preparation", "#3498D8", "", "1101110100"},
      {"Shipped", "Enviado", "shipped", "#01B887", "", "1101111111"},
      {"Delivered", "Entregado", "", "#01B887", "", "1100111111"},
      {"Canceled", "Cancelado", "order_canceled", "#2C3E50", "", "1001000000"},
      {"Refund", "Reembolsado", "refund", "#ED2B3A", "", "1101100001"},
      {"Payment error", "Error en pago", "payment_error", "#ED2B3A", "", "1001000000"},
      {"On backorder (paid)", "Pedido pendiente por falta de stock (pagado)", "outofstock", "#3498D8", "",
       "1001110101"},
      {"Awaiting bank wire payment", "En espera de pago por transferencia bancaria", "bankwire", "#34209E",
       "ps_wirepayment", "1001000000"},
      {"Remote payment accepted", "Pago remoto aceptado", "payment", "#3498D8", "", "1001110101"},
      {"On backorder (not paid)", "Pedido pendiente por falta de stock (no pagado)", "outofstock", "#34209E", "",
       "1001000000"},
      {"Awaiting Cash On Delivery validation", "En espera de validación por contra reembolso", "cod", "#34209E",
       "ps_cashondelivery", "1001000000"},
  };
  // Must stay in step with the characters of Row::flags, since the two are matched by index alone.
  const char* flagNames[] = {"unremovable", "delivery", "hidden", "send_email", "invoice",
                             "logable", "shipped", "paid", "pdf_delivery", "pdf_invoice"};
  for (const Row& r : rows) {
    // Both languages get the same template name; just the displayed name is translated.
    std::map<std::string, std::string> v{{"name@1", r.en}, {"name@2", r.es}, {"template@1", r.tpl},
                                         {"template@2", r.tpl}, {"color", r.color}, {"module_name", r.module},
                                         {"deleted", "0"}};
    // Each row must supply ten characters, because the loop reads that many without looking at the
    // string's length. Order later compares the "paid" value set here with "1".
    for (int i = 0; i < 10; ++i) v[flagNames[i]] = std::string(1, r.flags[i]);
    s.Insert("order_states", v);
  }
}

// Returns the new id so that the caller can hang children below it, which means a parent has to be
// inserted before its children. The link texts are derived from the names, one per language.
long long Category(Store& s, long long parent, const char* en, const char* es, bool root = false) {
  return s.Insert("categories", {{"id_parent", std::to_string(parent)}, {"active", "1"}, {"id_shop_default", "1"},
                                 {"is_root_category", root ? "1" : "0"}, {"position", "0"},
                                 {"date_add", kSetUp}, {"date_upd", kSetUp},
                                 {"name@1", en}, {"name@2", es},
                                 {"link_rewrite@1", Slug(en)}, {"link_rewrite@2", Slug(es)}});
}

// The manufacturer is 0 for a product without a brand, and its id is written to the supplier field
// as well. The default category should also appear in categories, because Product links exactly
// the ids in that list and does not add the default itself.
struct DemoProduct {
  const char *en, *es, *reference;
  double price, wholesale, weight;
  long long manufacturer, category, taxGroup;
  std::vector<long long> categories;
  const char *shortEn, *shortEs;
};

// The flag just chooses the product_type text. The combinations themselves, the stock rows and the
// pictures are added later by SeedDemo, so a product passed with true needs matching entries
// there.
long long Product(Store& s, const DemoProduct& p, bool withCombinations) {
  const long long id = s.Insert(
      "products",
      {{"id_manufacturer", std::to_string(p.manufacturer)}, {"id_supplier", std::to_string(p.manufacturer)},
       {"id_category_default", std::to_string(p.category)}, {"id_tax_rules_group", std::to_string(p.taxGroup)},
       {"position_in_category", "1"}, {"type", "simple"}, {"reference", p.reference},
       {"weight", FormatFixed(p.weight, 6)}, {"state", "1"}, {"additional_delivery_times", "1"},
       {"product_type", withCombinations ? "combinations" : "standard"}, {"minimal_quantity", "1"},
       {"price", Money(p.price)}, {"wholesale_price", Money(p.wholesale)}, {"active", "1"},
       {"redirect_type", "301-category"}, {"available_for_order", "1"}, {"condition", "new"}, {"show_price", "1"},
       {"indexed", "1"}, {"visibility", "both"}, {"pack_stock_type", "3"}, {"date_add", kCatalogued},
       {"date_upd", kCatalogued}, {"name@1", p.en}, {"name@2", p.es}, {"link_rewrite@1", Slug(p.en)},
       {"link_rewrite@2", Slug(p.es)}, {"description_short@1", p.shortEn}, {"description_short@2", p.shortEs}});
  // Category links are kept as an association and not as a field, and setting them needs the
  // product's id, hence the second step after the insert.
  std::vector<AssocRow> categories;
  for (long long c : p.categories) categories.push_back({{"id", std::to_string(c)}});
  s.SetAssoc("products", id, "categories", categories);
  return id;
}

// A combination of 0 marks the row for the product as a whole. A product with combinations gets
// that row plus one for each combination, and the caller has to keep the sum consistent.
long long Stock(Store& s, long long product, long long combination, long long quantity) {
  return s.Insert("stock_availables",
                  {{"id_product", std::to_string(product)}, {"id_product_attribute", std::to_string(combination)},
                   {"id_shop", "1"}, {"id_shop_group", "0"}, {"quantity", std::to_string(quantity)},
                   {"depends_on_stock", "0"}, {"out_of_stock", "2"}});
}

// Combination 0 means the product is ordered without one; otherwise it is the id of a combination
// that belongs to the same product.
struct OrderLine {
  long long product, combination, quantity;
};

// An order with its rows, the totals worked out from the products' prices
// and their tax rule groups (21 %, 10 %, 4 %).
void Order(Store& s, long long customer, long long delivery, long long invoice, long long carrier, long long state,
           const char* module, const char* payment, const char* reference, const char* date, const char* note,
           const std::vector<OrderLine>& lines) {
  // The customer must already exist, as the result is used without a null check. It is read again
  // after the order rows are inserted, so the pointer has to stay valid while other tables grow.
  const Element* client = s.Find("customers", customer);
  // The rows need the order's id before the order itself is inserted, so it is worked out in
  // advance: an empty table gives 0 + 1 = 1. This holds while orders are numbered from 1 without
  // gaps. The same number serves as cart id and, for paid orders, as invoice number.
  const long long orderId = static_cast<long long>(s.List("orders").size()) + 1;
  double productsExcl = 0, productsIncl = 0;
  for (const OrderLine& line : lines) {
    // The store is passed along, so products and combinations must be in place before any order is
    // built.
    const auto row = OrderDetailValues(s, orderId, line.product, line.combination, line.quantity);
    // The totals are added up from the text values that are stored in the rows, so order and rows
    // agree. A value that can't be parsed counts as 0, while a missing key makes at() throw.
    productsExcl += ParseNumber(row.at("total_price_tax_excl")).value_or(0);
    productsIncl += ParseNumber(row.at("total_price_tax_incl")).value_or(0);
    s.Insert("order_details", row);
  }
  // Carrier 2 costs a flat 5.00 before tax whatever the weight or total; any other carrier ships
  // for nothing.
  const double shippingExcl = carrier == 2 ? 5.0 : 0.0;
  // The factor is the 21 % of tax rule group 1, to which the carriers belong: 5.00 * 1.21 = 6.05.
  // It is not looked up, so it has to change together with the group and with carrier_tax_rate
  // below.
  const double shippingIncl = Round2(shippingExcl * 1.21);
  const double paidIncl = Round2(productsIncl + shippingIncl);
  // Whether an order counts as paid follows from its state and not from a parameter. The state
  // must exist, so the order states have to be seeded first.
  const bool paid = s.Find("order_states", state)->values.at("paid") == "1";
  // An unpaid order still carries its full amount in total_paid, but gets invoice number 0, an
  // empty invoice date, valid 0 and total_paid_real 0. Language and secure key come from the
  // customer's row, and the id worked out above is passed explicitly so that it matches the rows
  // already inserted.
  s.Insert("orders",
           {{"id_address_delivery", std::to_string(delivery)}, {"id_address_invoice", std::to_string(invoice)},
            {"id_cart", std::to_string(orderId)}, {"id_currency", "1"},
            {"id_lang", client->values.at("id_lang")}, {"id_customer", std::to_string(customer)},
            {"id_carrier", std::to_string(carrier)}, {"current_state", std::to_string(state)}, {"module", module},
            {"invoice_number", paid ? std::to_string(orderId) : "0"}, {"invoice_date", paid ? date : ""},
            {"valid", paid ? "1" : "0"}, {"date_add", date}, {"date_upd", date}, {"note", note},
            {"id_shop_group", "1"}, {"id_shop", "1"}, {"secure_key", client->values.at("secure_key")},
            {"payment", payment}, {"total_paid", Money(paidIncl)}, {"total_paid_tax_incl", Money(paidIncl)},
            {"total_paid_tax_excl", Money(Round2(productsExcl + shippingExcl))},
            {"total_paid_real", Money(paid ? paidIncl : 0)}, {"total_products", Money(Round2(productsExcl))},
            {"total_products_wt", Money(Round2(productsIncl))}, {"total_shipping", Money(shippingIncl)},
            {"total_shipping_tax_incl", Money(shippingIncl)}, {"total_shipping_tax_excl", Money(shippingExcl)},
            {"carrier_tax_rate", shippingExcl > 0 ? "21" : "0"}, {"round_mode", "2"}, {"round_type", "2"},
            {"conversion_rate", "1"}, {"reference", reference}},
           orderId);
}

// A placeholder in the form of the shop's password hashes; it matches no password.
std::string DemoPasswordHash(long long customer) {
  // The text has 45 characters plus the customer's number, so customer 1 gives 46 and is filled up
  // with seven zeros.
  std::string tail = "DemoCustomerPasswordHashThatMatchesNoPassword" + std::to_string(customer);
  // A bcrypt hash has 60 characters: the 7 of the "$2y$10$" prefix and 53 after it. The fixed
  // length keeps that shape however many digits the number has.
  tail.resize(53, '0');
  return "$2y$10$" + tail;
}

}  // namespace

// Fills the configuration that SeedDemo builds on. The category calls use literal parents: Root
// has parent 0 and must receive id 1, so that Home can name it as parent and become id 2.
void SeedEmpty(Store& s) {
  Languages(s);
  Countries(s);
  TaxRuleGroups(s);
  Carriers(s);
  OrderStates(s);
  Category(s, 0, "Root", "Raíz");
  Category(s, 1, "Home", "Inicio", true);
}

// Needs a store that SeedEmpty has just filled: it hangs categories below id 2, and Order looks up
// order states by id. Much of the data refers to other rows by literal ids, which fit only if each
// table is filled in the order written here. Insert new rows at the end of their table or adjust
// the references.
void SeedDemo(Store& s) {
  // Categories 3 to 8 below Home.
  const long long clothes = Category(s, 2, "Clothes", "Ropa");
  const long long men = Category(s, clothes, "Men", "Hombre");
  const long long women = Category(s, clothes, "Women", "Mujer");
  const long long accessories = Category(s, 2, "Accessories", "Accesorios");
  const long long stationery = Category(s, accessories, "Stationery", "Papelería");
  const long long homeAccessories = Category(s, accessories, "Home Accessories", "Accesorios para el hogar");

  // The brands become ids 1 and 2; the catalogue and the manufacturer's address refer to them by
  // number.
  s.Insert("manufacturers", {{"active", "1"}, {"name", "Studio Design"}, {"date_add", kSetUp}, {"date_upd", kSetUp},
                             {"description@1", "<p>Ready-to-wear collections and contemporary objects.</p>"},
                             {"description@2", "<p>Colecciones de moda y objetos contemporáneos.</p>"}});
  s.Insert("manufacturers", {{"active", "1"}, {"name", "Graphic Corner"}, {"date_add", kSetUp}, {"date_upd", kSetUp},
                             {"description@1", "<p>Quality posters, on paper and many other formats.</p>"},
                             {"description@2", "<p>Pósters de calidad, en papel y otros formatos.</p>"}});

  // Options: size 1 (values 1-4) and colour 2 (values 5-7).
  s.Insert("product_options", {{"is_color_group", "0"}, {"group_type", "select"}, {"position", "0"},
                               {"name@1", "Size"}, {"name@2", "Talla"}, {"public_name@1", "Size"},
                               {"public_name@2", "Talla"}});
  s.Insert("product_options", {{"is_color_group", "1"}, {"group_type", "color"}, {"position", "1"},
                               {"name@1", "Color"}, {"name@2", "Color"}, {"public_name@1", "Color"},
                               {"public_name@2", "Color"}});
  // Sizes have to go in before colours, because both share one table: the four sizes take 1 to 4
  // and push White, Black and Red to 5, 6 and 7.
  const char* sizes[] = {"S", "M", "L", "XL"};
  for (int i = 0; i < 4; ++i)
    s.Insert("product_option_values", {{"id_attribute_group", "1"}, {"position", std::to_string(i)},
                                       {"name@1", sizes[i]}, {"name@2", sizes[i]}});
  struct Colour {
    const char *en, *es, *hex;
  };
  const Colour colours[] = {{"White", "Blanco", "#ffffff"}, {"Black", "Negro", "#434A54"}, {"Red", "Rojo", "#E84C3D"}};
  // The position starts again at 0, as it counts within the colour group and is independent of the
  // value's id.
  for (int i = 0; i < 3; ++i)
    s.Insert("product_option_values", {{"id_attribute_group", "2"}, {"color", colours[i].hex},
                                       {"position", std::to_string(i)}, {"name@1", colours[i].en},
                                       {"name@2", colours[i].es}});

  // The order fixes the product ids: 1 t-shirt, 2 sweater, 3 poster, 4 mug, 5 notebook, 6 travel
  // guide. Combinations, pictures, the specific price and the order lines use these numbers
  // directly. Prices are before tax.
  const std::vector<DemoProduct> catalogue = {
      {"Hummingbird printed t-shirt", "Camiseta estampada colibrí", "demo_1", 23.9, 5.49, 0.3, 1, men, 1,
       {2, clothes, men}, "<p>Regular fit, round neckline, short sleeves.</p>",
       "<p>Corte clásico, cuello redondo, manga corta.</p>"},
      {"Hummingbird printed sweater", "Sudadera estampada colibrí", "demo_3", 35.9, 9.2, 0.6, 1, women, 1,
       {2, clothes, women}, "<p>Regular fit, round neckline, long sleeves.</p>",
       "<p>Corte clásico, cuello redondo, manga larga.</p>"},
      {"The best is yet to come' Framed poster", "Póster enmarcado 'Lo mejor está por llegar'", "demo_6", 29, 12,
       1.2, 2, homeAccessories, 1, {2, accessories, homeAccessories}, "<p>Printed on rigid matt paper.</p>",
       "<p>Impreso en papel mate rígido.</p>"},
      {"Mug The adventure begins", "Taza La aventura comienza", "demo_11", 11.9, 4.1, 0.4, 2, homeAccessories, 1,
       {2, accessories, homeAccessories}, "<p>White ceramic mug, 325ml.</p>", "<p>Taza de cerámica blanca, 325 ml.</p>"},
      {"Hummingbird notebook", "Cuaderno colibrí", "demo_8", 12.9, 3.2, 0.25, 2, stationery, 1,
       {2, accessories, stationery}, "<p>120 sheets notebook with hard cover.</p>",
       "<p>Cuaderno de 120 hojas con tapa dura.</p>"},
      {"Travel guide: Galicia", "Guía de viaje: Galicia", "demo_20", 18.75, 9.5, 0.45, 0, stationery, 3,
       {2, accessories, stationery}, "<p>Routes, towns and coast of Galicia.</p>",
       "<p>Rutas, pueblos y costa de Galicia.</p>"},
  };
  std::vector<long long> products;
  // The first two entries, t-shirt and sweater, are the ones with combinations; the test on i has
  // to follow if the catalogue is reordered.
  for (size_t i = 0; i < catalogue.size(); ++i) products.push_back(Product(s, catalogue[i], i < 2));

  // Combinations: size and colour; the first of each product is its default.
  struct DemoCombination {
    // Size and colour are ids of option values, not positions. The impact is added to the
    // product's price, so the large white t-shirt costs 23.90 + 1.50 = 25.40 before tax.
    long long product, size, colour;
    double impact;
    long long stock;
    const char* reference;
  };
  // Rows of one product must stand together, since the default is found by comparing neighbours. A
  // row's place also gives the combination id, 1 to 8, used by the pictures and the orders.
  const DemoCombination combos[] = {
      {1, 1, 5, 0, 10, "demo_1-S-WHT"}, {1, 1, 6, 0, 5, "demo_1-S-BLK"}, {1, 2, 5, 0, 8, "demo_1-M-WHT"},
      {1, 2, 6, 0, 0, "demo_1-M-BLK"},  {1, 3, 5, 1.5, 3, "demo_1-L-WHT"}, {2, 1, 5, 0, 4, "demo_3-S-WHT"},
      {2, 2, 5, 0, 6, "demo_3-M-WHT"},  {2, 3, 5, 2, 2, "demo_3-L-WHT"},
  };
  // Runs parallel to the catalogue, one entry per product. The zeros for products 1 and 2 are
  // starting values for a sum, whereas the zero for product 5 means the notebook is out of stock.
  const long long productStock[] = {0, 0, 15, 30, 0, 7};  // products with combinations sum theirs
  for (size_t i = 0; i < products.size(); ++i) {
    long long quantity = productStock[i];
    // The t-shirt adds up to 10 + 5 + 8 + 0 + 3 = 26 and the sweater to 4 + 6 + 2 = 12. A product
    // without combinations keeps its own figure.
    for (const DemoCombination& c : combos)
      if (c.product == products[i]) quantity += c.stock;
    Stock(s, products[i], 0, quantity);
  }
  // Starts at 0, which is no product's id, so the very first combination already counts as a
  // change of product and becomes a default.
  long long previousProduct = 0;
  for (const DemoCombination& c : combos) {
    // Combinations 1 and 6 get default_on "1", as the product changes there; the others get an
    // empty value, not "0".
    const long long id = s.Insert("combinations", {{"id_product", std::to_string(c.product)},
                                                   {"reference", c.reference}, {"price", Money(c.impact)},
                                                   {"minimal_quantity", "1"},
                                                   {"default_on", c.product != previousProduct ? "1" : ""}});
    previousProduct = c.product;
    s.SetAssoc("combinations", id, "product_option_values",
               {{{"id", std::to_string(c.size)}}, {{"id", std::to_string(c.colour)}}});
    // The quantity for this combination alone; the product's row with the sum was written in the
    // loop above.
    Stock(s, c.product, id, c.stock);
  }

  // Pictures: two of the t-shirt, one of the sweater, one of the poster.
  const long long shirtWhite = s.AddImage(1, DemoPicture(0), "image/jpeg").id;
  const long long shirtBlack = s.AddImage(1, DemoPicture(1), "image/jpeg").id;
  const long long sweater = s.AddImage(2, DemoPicture(2), "image/jpeg").id;
  // Reuses the second t-shirt picture as a separate image; no combination refers to it, so its id
  // is dropped.
  s.AddImage(3, DemoPicture(1), "image/jpeg");
  // One entry per combination, in the order of combos: 1, 3 and 5 are white t-shirts, 2 and 4
  // black ones, and 6 to 8 are sweaters. A new combination needs an entry here and a higher loop
  // limit.
  const long long comboImages[] = {shirtWhite, shirtBlack, shirtWhite, shirtBlack, shirtWhite, sweater, sweater, sweater};
  for (long long c = 1; c <= 8; ++c)
    s.SetAssoc("combinations", c, "images", {{{"id", std::to_string(comboImages[c - 1])}}});

  // 10 % off the poster for everybody.
  s.Insert("specific_prices", {{"id_shop_group", "0"}, {"id_shop", "1"}, {"id_cart", "0"}, {"id_product", "3"},
                               {"id_product_attribute", "0"}, {"id_currency", "0"}, {"id_country", "0"},
                               {"id_group", "0"}, {"id_customer", "0"}, {"id_specific_price_rule", "0"},
                               {"price", "-1"}, {"from_quantity", "1"}, {"reduction", "0.1"},
                               {"reduction_tax", "1"}, {"reduction_type", "percentage"}});

  struct DemoCustomer {
    const char *first, *last, *email, *gender, *birthday, *lang, *company;
  };
  // These become customers 1 to 3, the numbers that addresses and orders use. The lang column
  // holds a language id, 2 for Spanish and 1 for English.
  const DemoCustomer customers[] = {
      {"Lucía", "Fernández", "lucia.fernandez@example.com", "2", "1985-04-12", "2", ""},
      {"John", "Doe", "john.doe@example.com", "1", "1979-09-30", "1", "Doe Consulting"},
      {"Pierre", "Martin", "pierre.martin@example.fr", "1", "1990-01-21", "1", ""},
  };
  for (long long i = 0; i < 3; ++i) {
    const DemoCustomer& c = customers[i];
    const long long id = s.Insert(
        "customers", {{"id_default_group", "3"}, {"id_lang", c.lang}, {"last_passwd_gen", kSetUp},
                      {"secure_key", Sha1Hex("demo customer " + std::to_string(i + 1)).substr(0, 32)},
                      {"deleted", "0"}, {"passwd", DemoPasswordHash(i + 1)}, {"lastname", c.last},
                      {"firstname", c.first}, {"email", c.email}, {"id_gender", c.gender},
                      {"birthday", c.birthday}, {"newsletter", i == 0 ? "1" : "0"}, {"optin", "0"},
                      {"company", c.company}, {"active", "1"}, {"is_guest", "0"}, {"id_shop", "1"},
                      {"id_shop_group", "1"}, {"date_add", kCatalogued}, {"date_upd", kCatalogued}});
    // Repeats the default group as a membership; the two have to name the same group.
    s.SetAssoc("customers", id, "groups", {{{"id", "3"}}});
  }

  // An address belongs either to a customer or to a manufacturer, and the other id is 0.
  struct DemoAddress {
    long long customer, manufacturer, country;
    const char *alias, *company, *last, *first, *vat, *line1, *line2, *postcode, *city, *phone, *mobile, *dni;
  };
  // Addresses are numbered 1 to 5 by position, with the manufacturer's as 4. Orders name them by
  // number, so moving that row would shift the French address away from 5.
  const DemoAddress addresses[] = {
      {1, 0, 6, "Mi dirección", "", "Fernández", "Lucía", "", "Calle Mayor 12, 3º B", "", "28013", "Madrid",
       "910000001", "600000001", "12345678Z"},
      {2, 0, 6, "Office", "Doe Consulting", "Doe", "John", "ESB12345678", "Avinguda Diagonal 640", "Planta 6",
       "08017", "Barcelona", "930000002", "", "B12345678"},
      {2, 0, 6, "Home", "", "Doe", "John", "", "Carrer de Colom 5", "", "46004", "València", "", "611000002",
       "X1234567L"},
      {0, 1, 6, "manufacturer", "Studio Design", "Design", "Studio", "", "Calle de Alcalá 50", "", "28014",
       "Madrid", "910000004", "", ""},
      {3, 0, 8, "Maison", "", "Martin", "Pierre", "", "12 rue de Rivoli", "", "75004", "Paris",
       "+33 1 23 45 67 89", "", ""},
  };
  for (const DemoAddress& a : addresses)
    s.Insert("addresses", {{"id_customer", std::to_string(a.customer)},
                           {"id_manufacturer", std::to_string(a.manufacturer)}, {"id_country", std::to_string(a.country)},
                           {"alias", a.alias}, {"company", a.company}, {"lastname", a.last}, {"firstname", a.first},
                           {"vat_number", a.vat}, {"address1", a.line1}, {"address2", a.line2},
                           {"postcode", a.postcode}, {"city", a.city}, {"phone", a.phone}, {"phone_mobile", a.mobile},
                           {"dni", a.dni}, {"deleted", "0"}, {"date_add", kCatalogued}, {"date_upd", kCatalogued}});

  // Paid, since state 2 has the paid flag, and sent by courier, so shipping adds 6.05. The lines
  // are two small white t-shirts and one poster, which has no combination.
  Order(s, 1, 1, 1, 2, 2, "ps_wirepayment", "Bank transfer", "HBXRTQPLM", "2024-11-05 10:15:00", "",
        {{1, 1, 2}, {3, 0, 1}});
  // Unpaid and picked up, so neither shipping nor an invoice number is set. It is delivered to
  // address 3 and invoiced to address 2, both of customer 2, and mixes two tax rates: the sweater
  // at 21 % and two guides at 4 %.
  Order(s, 2, 3, 2, 1, 1, "ps_checkpayment", "Payment by check", "OGZKYMNWD", "2024-11-06 18:02:31",
        "Please call before delivery", {{2, 7, 1}, {6, 0, 2}});
  // State 10 still waits for the transfer, so the order is unpaid although shipping is charged.
  // Combination 5 is the large white t-shirt, the line that exercises a price impact.
  Order(s, 3, 5, 5, 2, 10, "ps_wirepayment", "Bank transfer", "FJQUECVXA", "2024-11-07 08:44:09", "",
        {{4, 0, 3}, {1, 5, 1}});
}

}  // namespace qv::shop
