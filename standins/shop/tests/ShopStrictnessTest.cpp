// The rules a real PrestaShop 8.2.1 applies where a looser stand-in would
// let a faulty body through: field formats, the whole-resource PUT, the key
// forms, date filters, image ids and uploads, and the numbers a write
// echoes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "standins/shop/ShopText.h"
#include "standins/shop/tests/ShopTestSupport.h"

namespace qv::shop::testing {
namespace {

class ShopStrictness : public ShopTest {
 protected:
  // The recorded clean product body with one field's text replaced.
  std::string ProductBody(const std::string& from, const std::string& to) {
    return ReplaceAll(Recorded("requests/products-post.xml"), from, to);
  }
  std::string Code(const httplib::Result& res) { return Xml(res->body).At("errors/error/code"); }
};

TEST_F(ShopStrictness, FieldFormatsAreValidatedInEveryLanguage) {
  const std::string body = Recorded("requests/products-post.xml");
  Xml clean(body);
  const std::string name = clean.At("product/name/language");
  const std::string reference = clean.At("product/reference");
  ASSERT_FALSE(name.empty());
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"name with #", ProductBody(name, "Gorra #3"), 400, "84"},
      {"name with ;", ProductBody(name, "Camiseta talla 2; azul"), 400, "84"},
      {"name with <", ProductBody(name, "Gorra <b>"), 400, "84"},
      {"reference with =", ReplaceAll(body, "<reference><![CDATA[" + reference, "<reference><![CDATA[A=1"), 400,
       "85"},
      {"price with a comma", ReplaceAll(body, "19.990000", "19,99"), 400, "85"},
      {"script in a description",
       ReplaceAll(body, "<p>Created by the ERP connector test</p>", "<p>Hi</p><script>alert(1)</script>"), 400, "84"},
      {"event handler in a description",
       ReplaceAll(body, "<p>Created by the ERP connector test</p>", "<p onclick=\"x()\">Hi</p>"), 400, "84"},
      {"a plain accented name", ProductBody(name, "Camiseta niño"), 201, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto res = Post("/api/products", c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
    if (*c.code) {
      EXPECT_EQ(Code(res), c.code);
      EXPECT_NE(Xml(res->body).At("errors/error/message").find("Property Product->"), std::string::npos);
    }
  }
}

TEST_F(ShopStrictness, LinkRewriteIsMadeUrlSafeOnCreationAndRefusedOnUpdate) {
  const std::string body = Recorded("requests/products-post.xml");
  Xml clean(body);
  const std::string rewrite = clean.At("product/link_rewrite/language");
  std::string withAccent = ReplaceAll(body, "<![CDATA[" + rewrite + "]]>", "<![CDATA[camiseta niño]]>");
  const auto created = Post("/api/products", withAccent);
  ASSERT_EQ(created->status, 201) << created->body;
  const std::string id = Xml(created->body).At("product/id");
  Xml stored(Get("/api/products/" + id)->body);
  EXPECT_EQ(stored.At("product/link_rewrite/language"), "camiseta-nino");

  // A PUT of that product with a rewrite that is not URL-safe is refused.
  std::string put = Get("/api/products/" + id)->body;
  put = ReplaceAll(put, "<![CDATA[camiseta-nino]]>", "<![CDATA[camiseta niño]]>");
  for (const char* field : {"manufacturer_name", "quantity"}) {
    const size_t a = put.find(std::string("<") + field);
    const size_t b = put.find(std::string("</") + field + ">", a);
    if (a != std::string::npos && b != std::string::npos) put.erase(a, b - a + std::strlen(field) + 3);
  }
  const auto res = Put("/api/products/" + id, put);
  EXPECT_EQ(res->status, 400) << res->body;
  EXPECT_EQ(Code(res), "84");
}

TEST_F(ShopStrictness, APutReplacesTheWholeResourceOfTheIdInItsBody) {
  // Only the id, the price and the default category in a PUT of product 1:
  // what is left out is reset, and the required name makes the shop refuse.
  const std::string bare =
      "<prestashop><product><id>1</id><price>5</price><id_category_default>2</id_category_default>"
      "<name><language id=\"1\">Bare</language></name>"
      "<link_rewrite><language id=\"1\">bare</language></link_rewrite></product></prestashop>";
  const auto res = Put("/api/products/1", bare);
  ASSERT_EQ(res->status, 200) << res->body;
  Xml p(Get("/api/products/1")->body);
  EXPECT_EQ(p.At("product/name/language"), "Bare");
  EXPECT_EQ(p.At("product/description_short/language"), "");
  EXPECT_EQ(p.At("product/active"), "0");
  EXPECT_EQ(p.At("product/show_price"), "0");
  EXPECT_EQ(p.At("product/available_for_order"), "0");

  // The id of the body wins over the address.
  const std::string other = ReplaceAll(bare, "<id>1</id>", "<id>2</id>");
  const auto moved = Put("/api/products/1", ReplaceAll(other, "Bare", "Second"));
  ASSERT_EQ(moved->status, 200) << moved->body;
  EXPECT_EQ(Xml(Get("/api/products/2")->body).At("product/name/language"), "Second");
  EXPECT_EQ(Xml(Get("/api/products/1")->body).At("product/name/language"), "Bare");
}

// What a creation from the blank schema leaves: a language without a name
// keeps an empty name and URL name, a state sent empty makes a draft that no
// list shows, and a price keeps its six decimals.
TEST_F(ShopStrictness, ACreationKeepsWhatItWasSentInEachLanguageAndState) {
  std::string body = ProductBody("<![CDATA[Producto de prueba ERP]]>", "<![CDATA[]]>");
  body = ReplaceAll(body, "<![CDATA[producto-prueba-erp]]>", "<![CDATA[]]>");
  body = ReplaceAll(body, "<price><![CDATA[19.990000]]></price>", "<price><![CDATA[16.446281]]></price>");
  const auto draft = Post("/api/products", ReplaceAll(body, "<state><![CDATA[1]]></state>", "<state></state>"));
  ASSERT_EQ(draft->status, 201) << draft->body;
  EXPECT_EQ(draft->get_header_value("PSWS-Version"), "8.2.1");
  const std::string id = Xml(draft->body).At("product/id");
  Xml p(Get("/api/products/" + id)->body);
  const auto inLanguage = [&](const char* field, const char* language) {
    return std::string(p.Root().first_element_by_path(("product/" + std::string(field)).c_str())
                           .find_child_by_attribute("language", "id", language).text().get());
  };
  EXPECT_EQ(inLanguage("name", "1"), "ERP test product");
  EXPECT_EQ(inLanguage("name", "2"), "");
  EXPECT_EQ(inLanguage("link_rewrite", "1"), "erp-test-product");
  EXPECT_EQ(inLanguage("link_rewrite", "2"), "");
  EXPECT_EQ(p.At("product/state"), "0");
  EXPECT_EQ(p.At("product/price"), "16.446281");

  const auto saved = Post("/api/products", body);
  ASSERT_EQ(saved->status, 201) << saved->body;
  const std::string savedId = Xml(saved->body).At("product/id");
  const std::vector<long long> listed = ListIds(Get("/api/products?filter[reference]=[ERP-TEST-001]")->body);
  EXPECT_EQ(listed, (std::vector<long long>{std::stoll(savedId)}));
  const std::vector<long long> all = ListIds(Get("/api/products")->body);
  EXPECT_EQ(std::count(all.begin(), all.end(), std::stoll(id)), 0);
}

// An upload that carries the key only as basic-authentication user is taken.
TEST_F(ShopStrictness, AnImageUploadIsAuthenticatedByBasicAuthentication) {
  const std::string picture = Get("/api/images/products/1/2")->body;
  Server().ResetCounts();
  const auto res = Client().Post("/api/images/products/5",
                                 httplib::MultipartFormDataItems{{"image", picture, "p.jpg", "image/jpeg"}});
  ASSERT_EQ(res->status, 200) << res->body;
  const auto journal = Server().Requests();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].keySource, "basic");
  EXPECT_TRUE(journal[0].keyValid);
}

TEST_F(ShopStrictness, KeysAreCheckedAsTheShopChecksThem) {
  std::string lower = kKey;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    const char* what;
    std::string path, user;
    int status;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"basic user wins over a wrong ws_key", "/api/products/1?ws_key=WRONGKEYWRONGKEYWRONGKEYWRONGKEY", kKey, 200,
       ""},
      {"key in another case", "/api/products/1?ws_key=" + lower, "", 200, ""},
      {"empty ws_key", "/api/products/1?ws_key=", "", 401, "17"},
      {"key of the wrong length", "/api/products/1?ws_key=SHORT", "", 401, "18"},
      {"wrong key of the right length", "/api/products/1?ws_key=WRONGKEYWRONGKEYWRONGKEYWRONGKEY", "", 401, "20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Client client = Client(false);
    if (!c.user.empty()) client.set_basic_auth(c.user.c_str(), "");
    const auto res = client.Get(c.path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (*c.code) {
      EXPECT_EQ(Code(res), c.code);
    }
  }
}

TEST_F(ShopStrictness, DateFiltersAndSortsNeedDateOne) {
  EXPECT_EQ(Get("/api/orders?filter[date_add]=[2020-01-01,2030-01-01]")->status, 400);
  EXPECT_EQ(Code(Get("/api/orders?filter[date_add]=[2020-01-01,2030-01-01]")), "32");
  EXPECT_EQ(Code(Get("/api/orders?sort=[date_add_DESC]")), "38");
  EXPECT_EQ(Get("/api/orders?filter[date_add]=[2020-01-01,2030-01-01]&date=1")->status, 200);
  EXPECT_EQ(Get("/api/orders?sort=[date_add_DESC]&date=1")->status, 200);
}

TEST_F(ShopStrictness, ImageIdsUploadsAndRemovalsAnswerAsTheShopDoes) {
  // An image id the product does not have: 400 with code 57, for a read and a removal.
  EXPECT_EQ(Get("/api/images/products/1/999")->status, 400);
  EXPECT_EQ(Code(Get("/api/images/products/1/999")), "57");
  EXPECT_EQ(Code(Delete("/api/images/products/1/999")), "57");

  // A picture is stored re-encoded; bytes that are no picture leave a broken row.
  const std::string jpeg = Recorded("requests/test-image.jpg");
  httplib::MultipartFormDataItems good{{"image", jpeg, "a.jpg", "image/jpeg"}};
  const auto up = Client().Post("/api/images/products/1", good);
  ASSERT_EQ(up->status, 200) << up->body;
  const std::string id = Xml(up->body).At("image/id");
  const auto back = Get("/api/images/products/1/" + id);
  ASSERT_EQ(back->status, 200);
  EXPECT_GT(back->body.size(), jpeg.size());
  EXPECT_EQ(back->body.substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(Delete("/api/images/products/1/" + id)->status, 200);
  EXPECT_EQ(Code(Delete("/api/images/products/1/" + id)), "57");  // already gone

  const size_t before = Xml(Get("/api/images/products/1")->body).Root().child("image").select_nodes("declination").size();
  httplib::MultipartFormDataItems bad{{"image", "not a picture at all", "b.jpg", "image/jpeg"}};
  const auto refused = Client().Post("/api/images/products/1", bad);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(Code(refused), "76");
  const size_t after = Xml(Get("/api/images/products/1")->body).Root().child("image").select_nodes("declination").size();
  EXPECT_EQ(after, before + 1);

  // A removal of an unknown product names it in an error list.
  const auto gone = Delete("/api/products/999999");
  EXPECT_EQ(gone->status, 404);
  EXPECT_EQ(Code(gone), "87");
}

TEST_F(ShopStrictness, WritesEchoNumbersAsSentAndReadsNormaliseThem) {
  const std::string body = Recorded("requests/products-post.xml");
  const std::string withEmptyWeight = body;  // the recorded body sends an empty weight
  ASSERT_NE(body.find("<weight><![CDATA[]]></weight>"), std::string::npos);
  const auto created = Post("/api/products", withEmptyWeight);
  ASSERT_EQ(created->status, 201) << created->body;
  EXPECT_EQ(Xml(created->body).At("product/weight"), "");
  EXPECT_EQ(Xml(created->body).At("product/price"), "19.990000");
  const std::string id = Xml(created->body).At("product/id");
  EXPECT_EQ(Xml(Get("/api/products/" + id)->body).At("product/weight"), "0.000000");
}

// A customer's address in a country that needs an identification number
// (Spain) is refused without its dni; in France it is not needed.
TEST_F(ShopStrictness, ASpanishAddressNeedsItsDni) {
  const auto address = [](const std::string& country, const std::string& dni) {
    return "<prestashop><address><id_customer>1</id_customer><id_country>" + country +
           "</id_country><alias>Casa</alias><lastname>Ruiz</lastname><firstname>Ana</firstname>"
           "<address1>Calle Mayor 1</address1><postcode>28013</postcode><city>Madrid</city><dni>" +
           dni + "</dni></address></prestashop>";
  };
  const auto sinDni = Post("/api/addresses", address("6", ""));
  ASSERT_TRUE(sinDni);
  EXPECT_EQ(sinDni->status, 400) << sinDni->body;
  EXPECT_NE(sinDni->body.find("dni"), std::string::npos) << sinDni->body;
  const auto conDni = Post("/api/addresses", address("6", "12345678Z"));
  ASSERT_TRUE(conDni);
  EXPECT_EQ(conDni->status, 201) << conDni->body;
  const auto francia = Post("/api/addresses", address("8", ""));
  ASSERT_TRUE(francia);
  EXPECT_EQ(francia->status, 201) << francia->body;
}

// An order made of a cart takes its rows and totals from it as the shop
// does: the rows at the price before reductions (product_price) and after
// them (unit prices), the carrier of the cart's delivery_option, the VAT
// worked out on the whole base and rounded once (21 % of 2 x 8.5 is 3.57,
// not 2 x 1.79).
TEST_F(ShopStrictness, AnOrderOfACartIsWorkedOutAsTheShopDoes) {
  long long carrito = 0;
  server_->WithStore([&](Store& s) {
    s.SetValue("products", 1, "price", "10");
    s.SetValue("products", 1, "id_tax_rules_group", "1");
    s.Insert("specific_prices", {{"id_product", "1"}, {"id_product_attribute", "0"}, {"from_quantity", "1"},
                                 {"price", "-1"}, {"reduction", "0.15"}, {"reduction_type", "percentage"},
                                 {"reduction_tax", "1"}});
    carrito = s.Insert("carts", {{"id_customer", "1"}, {"id_address_delivery", "1"}, {"id_address_invoice", "1"},
                                 {"id_currency", "1"}, {"id_lang", "1"}, {"delivery_option", "{\"1\":\"2,\"}"}});
    s.SetAssoc("carts", carrito, "cart_rows",
               {{{"id_product", "1"}, {"id_product_attribute", "0"}, {"id_address_delivery", "1"}, {"quantity", "2"}}});
  });
  const std::string body =
      "<prestashop><order><id_address_delivery>1</id_address_delivery><id_address_invoice>1</id_address_invoice>"
      "<id_cart>" + std::to_string(carrito) +
      "</id_cart><id_currency>1</id_currency><id_lang>1</id_lang><id_customer>1</id_customer>"
      "<id_carrier>1</id_carrier><module>ps_wirepayment</module><payment>Bank transfer</payment>"
      "<total_paid>0</total_paid><total_paid_real>0</total_paid_real><total_products>0</total_products>"
      "<total_products_wt>0</total_products_wt><conversion_rate>1</conversion_rate></order></prestashop>";
  const auto created = Post("/api/orders", body);
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 201) << created->body;
  const std::string id = Xml(created->body).At("order/id");
  const auto order = Xml(Get("/api/orders/" + id)->body);
  EXPECT_EQ(order.At("order/id_carrier"), "2");
  EXPECT_EQ(order.At("order/total_products"), "17.000000");
  EXPECT_EQ(order.At("order/total_products_wt"), "20.570000");
  EXPECT_EQ(order.At("order/total_shipping_tax_excl"), "5.000000");
  EXPECT_EQ(order.At("order/total_shipping_tax_incl"), "6.050000");
  EXPECT_EQ(order.At("order/total_paid_tax_incl"), "26.620000");
  EXPECT_EQ(order.At("order/total_paid_tax_excl"), "22.000000");
  EXPECT_EQ(order.At("order/round_type"), "3");
  EXPECT_EQ(order.At("order/associations/order_rows/order_row/product_price"), "10.000000");
  EXPECT_EQ(order.At("order/associations/order_rows/order_row/unit_price_tax_excl"), "8.500000");
  EXPECT_EQ(order.At("order/associations/order_rows/order_row/unit_price_tax_incl"), "10.285000");
}

// A specific price applies only between its from and to, the zero date
// setting no limit: one that ended long ago (1899-12-30, an ERP's date 0)
// or starts in the future leaves the price as it was.
TEST_F(ShopStrictness, ASpecificPriceAppliesOnlyWithinItsDates) {
  struct Case {
    const char* from;
    const char* to;
    const char* unit;
  };
  const Case cases[] = {
      {"0000-00-00 00:00:00", "0000-00-00 00:00:00", "8.500000"},
      {"2020-01-01 00:00:00", "0000-00-00 00:00:00", "8.500000"},
      {"2020-01-01 00:00:00", "2999-12-31 00:00:00", "8.500000"},
      {"0000-00-00 00:00:00", "1899-12-30 00:00:00", "10.000000"},
      {"2999-01-01 00:00:00", "0000-00-00 00:00:00", "10.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    long long order = 0;
    server_->WithStore([&](Store& s) {
      s.SetValue("products", 1, "price", "10");
      for (const Element* sp : s.List("specific_prices")) s.SetValue("specific_prices", sp->id, "id_product", "0");
      s.Insert("specific_prices", {{"id_product", "1"}, {"id_product_attribute", "0"}, {"from_quantity", "1"},
                                   {"price", "-1"}, {"reduction", "0.15"}, {"reduction_type", "percentage"},
                                   {"reduction_tax", "1"}, {"from", c.from}, {"to", c.to}});
      const long long cart = s.Insert("carts", {{"id_customer", "1"}, {"id_address_delivery", "1"},
                                                {"id_address_invoice", "1"}, {"id_currency", "1"}, {"id_lang", "1"}});
      s.SetAssoc("carts", cart, "cart_rows",
                 {{{"id_product", "1"}, {"id_product_attribute", "0"}, {"id_address_delivery", "1"}, {"quantity", "1"}}});
      order = s.PlaceOrder(cart, {{"id_customer", "1"}, {"id_address_delivery", "1"}, {"id_address_invoice", "1"},
                                  {"id_currency", "1"}, {"id_lang", "1"}, {"id_carrier", "1"},
                                  {"module", "ps_wirepayment"}, {"payment", "Bank transfer"},
                                  {"conversion_rate", "1"}});
    });
    const auto reply = Xml(Get("/api/orders/" + std::to_string(order))->body);
    EXPECT_EQ(reply.At("order/associations/order_rows/order_row/unit_price_tax_excl"), c.unit);
  }
}

// A combination of a real shop carries no quantity (its stock lives in
// stock_availables): neither its replies nor its seeding know one.
TEST_F(ShopStrictness, ACombinationHasNoQuantity) {
  long long id = 0;
  server_->WithStore([&](Store& s) {
    id = s.Insert("combinations", {{"id_product", "1"}, {"price", "1"}, {"minimal_quantity", "1"}});
    EXPECT_THROW(s.Insert("combinations", {{"id_product", "1"}, {"minimal_quantity", "1"}, {"quantity", "3"}}),
                 std::invalid_argument);
  });
  const auto res = Get("/api/combinations/" + std::to_string(id));
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(res->body.find("<quantity"), std::string::npos) << res->body;
  EXPECT_NE(res->body.find("<minimal_quantity"), std::string::npos);
}

}  // namespace
}  // namespace qv::shop::testing
