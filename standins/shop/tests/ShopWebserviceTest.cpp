// The webservice of the shop stand-in over real HTTP: authentication, reads
// with their query forms, schemas, writes with the shop's rules and
// refusals, stock rows, images; replies compared with a real shop's.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/runtime/testing/ScopedLocale.h"
#include "standins/shop/ShopText.h"
#include "standins/shop/tests/ShopTestSupport.h"

namespace qv::shop::testing {
namespace {

using Ids = std::vector<long long>;

// Each test drives its own ShopServer, which SetUp of ShopTest starts on a free port, and compares
// the replies with literal values or with recorded ones. A write is usually checked by a second
// read, so the reply and the stored state are both covered. The literal ids and counts are those
// of the demo data a new server starts with, such as products 1 to 6 and orders 1 to 3. A change
// to that data therefore reaches many expectations here.
class ShopWebservice : public ShopTest {};

// ---------------------------------------------------------------- authentication

TEST_F(ShopWebservice, KeyTravelsAsBasicUserOrWsKeyAndIsChecked) {
  struct Case {
    const char* name;
    std::string path;
    std::string user, password;  // empty user: no Authorization header
    int status;
    const char* contentType;
    bool challenge;
  };
  // It has 32 characters like kKey, so the shop refuses it as an unknown key and not for its
  // length. ShopStrictness shows the two refusals apart, with code 20 for this text and code 18
  // for a short one.
  const std::string wrong = "WRONGKEYWRONGKEYWRONGKEYWRONGKEY";
  const std::vector<Case> cases = {
      {"basic user, empty password", "/api/products/1", kKey, "", 200, "text/xml;charset=utf-8", false},
      // The challenged client answers with the key as user and password.
      {"basic user and key as password", "/api/products/1", kKey, kKey, 200, "text/xml;charset=utf-8", false},
      {"ws_key parameter", std::string("/api/products/1?ws_key=") + kKey, "", "", 200, "text/xml;charset=utf-8",
       false},
      {"ws_key after a slash", std::string("/api/stock_availables/1/?ws_key=") + kKey, "", "", 200,
       "text/xml;charset=utf-8", false},
      {"empty ws_key beside the basic user", "/api/products/1?ws_key=", kKey, "", 200, "text/xml;charset=utf-8",
       false},
      {"no key", "/api/products/1", "", "", 401, "text/html; charset=utf-8", true},
      {"wrong basic user", "/api/", wrong, "", 401, "text/xml;charset=utf-8", true},
      {"wrong ws_key", "/api/?ws_key=" + wrong, "", "", 401, "text/xml;charset=utf-8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The client starts without credentials, so the key travels only where the case puts it. The
    // default Client() would add the basic user and make the ws_key and no-key cases pass or fail
    // for the wrong reason.
    httplib::Client client = Client(false);
    if (!c.user.empty()) client.set_basic_auth(c.user.c_str(), c.password.c_str());
    const auto res = client.Get(c.path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType);
    EXPECT_EQ(res->has_header("WWW-Authenticate"), c.challenge);
    if (c.challenge) {
      EXPECT_EQ(res->get_header_value("WWW-Authenticate"),
                "Basic realm=\"Welcome to PrestaShop Webservice, please enter the authentication key as the login. "
                "No password required.\"");
    }
    if (c.status == 200) {
      EXPECT_EQ(res->get_header_value("PSWS-Version"), "8.2.1");
    }
  }
  // The two refusals differ in form: with no key at all the body is plain text, while a wrong key
  // gets an XML error list. Only the exact body tells them apart here, as both have status 401.
  const auto none = Client(false).Get("/api/");
  EXPECT_EQ(none->body, "401 Unauthorized");
  const auto wrongKey = Client(false).Get(("/api/?ws_key=" + wrong).c_str());
  EXPECT_EQ(wrongKey->body, Recorded("error-401-wrong-key.xml"));
  // A refused key gets version 0, whereas the accepted requests above carry 8.2.1. A caller cannot
  // learn the shop's version before its key is accepted.
  EXPECT_EQ(wrongKey->get_header_value("PSWS-Version"), "0");
}

TEST_F(ShopWebservice, ApiRootListsServedResourcesWithTheirSchemas) {
  const auto res = Get("/api/");
  ASSERT_EQ(res->status, 200);
  Xml xml(res->body);
  const pugi::xml_node api = xml.Root().child("api");
  ASSERT_TRUE(api);
  // The names are looked up one at a time, so a further resource in the root does not fail the
  // test, but a missing one does.
  for (const char* name : {"products", "combinations", "stock_availables", "images", "orders", "order_states",
                           "customers", "addresses", "countries", "carriers", "manufacturers", "categories",
                           "tax_rule_groups", "specific_prices", "product_options", "product_option_values"}) {
    SCOPED_TRACE(name);
    const pugi::xml_node entry = api.child(name);
    ASSERT_TRUE(entry);
    // pugixml does no namespace processing, so the prefix is simply part of the attribute name and
    // must be written exactly as the reply has it.
    EXPECT_EQ(std::string(entry.attribute("xlink:href").value()), Base() + "api/" + name);
  }
  EXPECT_EQ(std::string(api.child("products").find_child_by_attribute("schema", "type", "blank")
                            .attribute("xlink:href").value()),
            Base() + "api/products?schema=blank");
  // The header is the digest of the body exactly as sent. Changing the text after the digest is
  // taken, even by one line break, would break this.
  EXPECT_EQ(res->get_header_value("Content-Sha1"), Sha1Hex(res->body));
}

// ---------------------------------------------------------------- reads

TEST_F(ShopWebservice, ElementRepliesHaveTheShapeOfTheShopsReplies) {
  struct Case {
    const char* path;
    const char* recorded;
  };
  for (const Case& c : {Case{"/api/products/1", "products-1.xml"}, Case{"/api/orders/1", "orders-1.xml"},
                        Case{"/api/images/products/1", "images-products-1-list.xml"},
                        Case{"/api/stock_availables?display=full&filter[id_product]=[1]&limit=2",
                             "stock_availables-product-new.xml"}}) {
    SCOPED_TRACE(c.path);
    const auto res = Get(c.path);
    ASSERT_EQ(res->status, 200);
    // Only names are compared, so the recorded shop may hold other values and another number of
    // rows. CompareShape takes a run of same-named siblings once: two declination elements match
    // five. Below associations an empty list also matches a filled one.
    EXPECT_EQ(ShapeDiffs(res->body, Recorded(c.recorded)), std::vector<std::string>{});
  }
  // Values as the shop writes them: CDATA, links, language entries, fixed decimals.
  const auto product = Get("/api/products/1");
  // The raw text is searched because parsing would hide what matters here: the tab, the CDATA
  // wrapper and the line end.
  EXPECT_NE(product->body.find("\t<price><![CDATA[23.900000]]></price>\n"), std::string::npos);
  EXPECT_NE(product->body.find("<id_manufacturer xlink:href=\"" + Base() + "api/manufacturers/1\"><![CDATA[1]]>"),
            std::string::npos);
  EXPECT_NE(product->body.find("<name><language id=\"1\" xlink:href=\"" + Base() +
                               "api/languages/1\"><![CDATA[Hummingbird printed t-shirt]]></language>"),
            std::string::npos);
}

TEST_F(ShopWebservice, SchemasAreTheShopsOwn) {
  struct Case {
    const char* path;
    const char* recorded;
  };
  for (const Case& c : {Case{"/api/products?schema=blank", "products-schema-blank.xml"},
                        Case{"/api/products/?schema=synopsis", "products-schema-synopsis.xml"},
                        Case{"/api/stock_availables?schema=blank", "stock_availables-schema-blank.xml"}}) {
    SCOPED_TRACE(c.path);
    const auto res = Get(c.path);
    ASSERT_EQ(res->status, 200);
    // Schemas hold no shop data, so they are compared byte for byte. Only the address differs,
    // since the port is chosen at each start. RecordedAt swaps in Base(), which ends in a slash
    // just as the recorded address does.
    EXPECT_EQ(res->body, RecordedAt(c.recorded, Base()));
  }
}

TEST_F(ShopWebservice, ListsLinkEachElementOrShowTheFieldsAsked) {
  const auto links = Get("/api/products");
  ASSERT_EQ(links->status, 200);
  // ListIds keeps the order of the reply, so this checks the default order as well as the set of
  // ids.
  EXPECT_EQ(ListIds(links->body), (Ids{1, 2, 3, 4, 5, 6}));
  EXPECT_NE(links->body.find("<product id=\"3\" xlink:href=\"" + Base() + "api/products/3\"/>"), std::string::npos);

  // The upper bound lies far above the ids in use, which turns the interval into "from this id
  // on". Bounds that match no element are no error.
  const auto full = Get("/api/orders/?display=full&filter[id]=[1,50000000]");
  Xml orders(full->body);
  EXPECT_EQ(ListIds(full->body), (Ids{1, 2, 3}));
  // The path lookup follows the first match at each level, so this is the first row of the first
  // order listed.
  const pugi::xml_node row = orders.Root().first_element_by_path("orders/order/associations/order_rows/order_row");
  EXPECT_EQ(std::string(row.child("product_id").text().get()), "1");
  EXPECT_EQ(std::string(row.child("product_attribute_id").text().get()), "1");
  EXPECT_EQ(std::string(row.child("product_quantity").text().get()), "2");

  // The filter value stands without brackets here, and the slash before the query is accepted too.
  const auto some = Get("/api/stock_availables/?display=[quantity]&filter[id_product_attribute]=2");
  Xml stock(some->body);
  const pugi::xml_node entry = stock.Root().first_element_by_path("stock_availables/stock_available");
  EXPECT_EQ(std::string(entry.first_child().name()), "quantity");
  // Only the fields asked for are written, and even the id is left out. ListIds cannot be used on
  // such a reply, because std::stoll throws on the empty text it would find.
  EXPECT_FALSE(entry.child("id"));
  EXPECT_EQ(std::string(entry.child("quantity").text().get()), "5");

  const auto named = Get("/api/products/?display=[id,name]&sort=[id_ASC]&limit=1");
  Xml one(named->body);
  EXPECT_EQ(one.At("products/product/name/language"), "Hummingbird printed t-shirt");
  // A field list also drops the associations, which display=full would bring.
  EXPECT_FALSE(one.Root().first_element_by_path("products/product/price"));
  EXPECT_FALSE(one.Root().first_element_by_path("products/product/associations"));
}

TEST_F(ShopWebservice, FiltersSortingAndLimits) {
  struct Case {
    std::string query;
    Ids ids;
  };
  // The separator decides the meaning: [2,4] is an interval and gives 2, 3, 4, while [1|5] is a
  // list and gives just those two. For limit, 2,3 means skip two and take three, hence 3, 4, 5. In
  // the sort on two fields the id orders products of the same manufacturer, so 5, 4, 3 come before
  // 2, 1.
  const std::vector<Case> cases = {
      {"products?filter[id]=[2]", {2}},
      {"products?filter[id]=2", {2}},
      {"products?filter[id]=[2,4]", {2, 3, 4}},
      {"products?filter[id]=[1|5]", {1, 5}},
      {"products?filter[reference]=[demo_1]", {1}},
      {"products?filter[reference]=[DEMO_1]%", {1, 4}},  // begins with: demo_1, demo_11
      {"products?filter[name]=%[hummingbird]%", {1, 2, 5}},       // any language, any case
      {"products?filter[name]=%[Cuaderno]%", {5}},                // the second language
      {"products?filter[price]=[11.9,24]", {1, 4, 5, 6}},         // numeric interval
      {"products?filter[id_manufacturer]=[2]&filter[id_tax_rules_group]=[1]", {3, 4, 5}},
      {"products?sort=[id_DESC]", {6, 5, 4, 3, 2, 1}},
      {"products?sort=[price_ASC]", {4, 5, 6, 1, 3, 2}},
      {"products?sort=[id_manufacturer_DESC,id_DESC]", {5, 4, 3, 2, 1, 6}},
      {"products?limit=2", {1, 2}},
      {"products?limit=2,3", {3, 4, 5}},
      {"combinations?display=full&filter[id_product]=[2]", {6, 7, 8}},
      {"stock_availables?display=full&filter[id_product]=[1]", {1, 7, 8, 9, 10, 11}},
      {"orders/?display=[id,module]&filter[id]=[2,50000000000]&sort=[id_ASC]", {2, 3}},
      {"addresses/?display=full&filter[id_customer]=2", {2, 3}},
      {"product_option_values/?display=full&filter[id]=[5|2]", {2, 5}},
      {"customers?filter[email]=%[example.com]%", {1, 2}},
      {"products?filter[id]=[99]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const auto res = Get("/api/" + c.query);
    // The status comes first because ListIds gives an empty list for a text that does not parse.
    // Without this line the case that expects no ids would also accept a broken reply. A filter
    // that matches nothing is still a 200.
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(ListIds(res->body), c.ids);
  }
  const auto bad = Get("/api/products?filter[nosuchfield]=[1]");
  // An unknown filter field is a 500, while an unknown sort direction or display field below is a
  // 400. Clients see the difference, so the three must not be folded into one kind of refusal.
  EXPECT_EQ(bad->status, 500);
  EXPECT_EQ(Xml(bad->body).At("errors/error/code"), "32");
  // rfind with position 0 tests for a beginning. The names suggested after it are left open, so
  // adding a field to products does not break the test.
  EXPECT_EQ(Xml(bad->body).At("errors/error/message").rfind("This filter does not exist. Did you mean: \"", 0), 0u);
  EXPECT_EQ(bad->get_header_value("Connection"), "close");
  EXPECT_EQ(Get("/api/products?sort=[price_UP]")->status, 400);
  EXPECT_EQ(Get("/api/products?display=[id,nosuch]")->status, 400);
}

TEST_F(ShopWebservice, UnknownElementsAndResources) {
  // (An image id the product lacks is a bad request: see ShopStrictnessTest.)
  for (const char* path : {"/api/products/999999", "/api/orders/999999", "/api/products/abc", "/api/images/products/6"}) {
    // An id that is not a number is treated like one that does not exist. Product 6 does exist but
    // has no picture, and its image list is a 404 as well, not an empty list.
    SCOPED_TRACE(path);
    const auto res = Get(path);
    EXPECT_EQ(res->status, 404);
    // The 404 of a missing element has no error list and no digest. Code that reads
    // errors/error/code finds an empty text here, unlike in the refusals of unknown resources
    // below.
    EXPECT_EQ(res->body, "");
    EXPECT_FALSE(res->has_header("Content-Sha1"));
    EXPECT_EQ(res->get_header_value("PSWS-Version"), "8.2.1");
  }
  const auto unknown = Get("/api/nosuchresource");
  // An unknown resource is a bad request, not a missing element, and its message lists the names
  // the shop does serve.
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(Xml(unknown->body).At("errors/error/code"), "27");
  EXPECT_NE(Xml(unknown->body).At("errors/error/message").find("\"products\""), std::string::npos);
}

// ---------------------------------------------------------------- writes

TEST_F(ShopWebservice, ProductCreatedChangedAndRemovedWithItsStockRow) {
  const auto created = Post("/api/products", Recorded("requests/products-post.xml"));
  ASSERT_EQ(created->status, 201);
  Xml product(created->body);
  const std::string id = product.At("product/id");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(product.At("product/reference"), "ERP-TEST-001");
  EXPECT_EQ(product.At("product/price"), "19.990000");
  EXPECT_EQ(product.At("product/type"), "simple");
  // The demo shop has six products, so the new one is placed seventh. More demo products would
  // move this number.
  EXPECT_EQ(product.At("product/position_in_category"), "7");
  EXPECT_EQ(product.At("product/quantity"), "0");
  EXPECT_EQ(product.At("product/date_add"), product.At("product/date_upd"));

  // Its stock row for the product as a whole.
  const auto stock = Get("/api/stock_availables/?display=full&filter[id_product]=[" + id + "]");
  Xml rows(stock->body);
  // Nothing in the request asks for a stock row; creating the product brings exactly one. Its id
  // must also be the one the creation reply already named in its associations.
  ASSERT_EQ(ListIds(stock->body).size(), 1u);
  EXPECT_EQ(rows.At("stock_availables/stock_available/id_product_attribute"), "0");
  EXPECT_EQ(rows.At("stock_availables/stock_available/id"),
            product.At("product/associations/stock_availables/stock_available/id"));

  // A PUT of the GET reply keeps the read-only fields and is refused.
  const std::string asIs = ReplaceAll(Recorded("requests/products-put-asis.xml"), "<![CDATA[24]]>", "<![CDATA[" + id + "]]>");
  // The reply to a GET cannot be sent back unchanged, since it holds fields that may only be read.
  // The refusal must leave the product as it was, as the PUT that follows works on the same id.
  const auto refused = Put("/api/products/" + id, asIs);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(refused->body, Recorded("error-products-put-readonly-fields.xml"));

  // The recorded body names product 24, so that id is replaced by the new one. The pattern
  // includes the closing brackets, which keeps a text such as 24.500000 from being touched.
  const std::string body = ReplaceAll(Recorded("requests/products-put.xml"), "<![CDATA[24]]>", "<![CDATA[" + id + "]]>");
  const auto changed = Put("/api/products/" + id, body);
  ASSERT_EQ(changed->status, 200);
  const auto again = Get("/api/products/" + id);
  Xml after(again->body);
  EXPECT_EQ(after.At("product/price"), "24.500000");
  EXPECT_EQ(after.At("product/reference"), "ERP-TEST-001B");
  EXPECT_EQ(after.At("product/position_in_category"), "20");  // as the body gives it
  EXPECT_EQ(std::string(after.Root().first_element_by_path("product/name").find_child_by_attribute("language", "id", "2")
                            .text().get()),
            "Producto de prueba ERP (cambiado)");
  // The reply to a PUT is byte for byte what a GET then gives, so a client may use either one.
  EXPECT_EQ(changed->body, again->body);

  // A field the body leaves out is emptied, as the shop does on a PUT.
  std::string partial = body;
  const size_t from = partial.find("\t<reference>");
  // The cut runs from the tab to the line break and takes both, which removes the whole line. It
  // relies on the recorded body keeping the element on a single line.
  partial.erase(from, partial.find('\n', from) - from + 1);
  ASSERT_EQ(Put("/api/products/" + id, partial)->status, 200);
  EXPECT_EQ(Xml(Get("/api/products/" + id)->body).At("product/reference"), "");

  const auto removed = Delete("/api/products/" + id);
  EXPECT_EQ(removed->status, 200);
  EXPECT_EQ(removed->body, "");
  EXPECT_EQ(Get("/api/products/" + id)->status, 404);
  // The stock row goes with the product. The list is then empty with no error, whereas the product
  // itself answers 404, also to a second removal.
  EXPECT_EQ(ListIds(Get("/api/stock_availables/?display=full&filter[id_product]=[" + id + "]")->body), Ids{});
  EXPECT_EQ(Delete("/api/products/" + id)->status, 404);
}

TEST_F(ShopWebservice, CombinationBringsItsStockRowAndTheProductShowsTheSum) {
  const std::string combination =
      ReplaceAll(Recorded("requests/combinations-post.xml"), "<![CDATA[24]]>", "<![CDATA[3]]>");
  const auto created = Post("/api/combinations", combination);
  ASSERT_EQ(created->status, 201);
  Xml c(created->body);
  const std::string id = c.At("combination/id");
  EXPECT_EQ(c.At("combination/id_product"), "3");
  EXPECT_EQ(c.At("combination/price"), "2.500000");
  // The empty image placeholder of the body becomes an image 0, as in the shop.
  EXPECT_EQ(c.At("combination/associations/images/image/id"), "0");
  EXPECT_NE(created->body.find("images/products/3/0\""), std::string::npos);

  const auto rows = Get("/api/stock_availables/?display=full&filter[id_product_attribute]=[" + id + "]");
  ASSERT_EQ(ListIds(rows->body).size(), 1u);
  const std::string rowId = Xml(rows->body).At("stock_availables/stock_available/id");
  // The row with combination 0 stands for the product as a whole. It is fetched apart from the new
  // combination's row because the test later checks that writing one changes the other.
  const std::string productRow =
      Xml(Get("/api/stock_availables/?display=full&filter[id_product]=[3]&filter[id_product_attribute]=[0]")->body)
          .At("stock_availables/stock_available/id");

  // The stock update: the row fetched, its quantity set, put back.
  std::string put = Get("/api/stock_availables/" + rowId)->body;
  // A new combination starts with quantity 0, which is the text replaced here. If it started with
  // another value, nothing would be replaced and the check for 42 would fail.
  put = ReplaceAll(put, "<quantity><![CDATA[0]]></quantity>", "<quantity><![CDATA[42]]></quantity>");
  const auto updated = Put("/api/stock_availables/" + rowId + "/", put);
  ASSERT_EQ(updated->status, 200);
  EXPECT_EQ(Xml(updated->body).At("stock_available/quantity"), "42");
  // Only the combination's row was written, yet the row of the whole product follows. It holds the
  // sum over the combinations, 42 here, and the product's own quantity shows the same number.
  EXPECT_EQ(Xml(Get("/api/stock_availables/" + productRow)->body).At("stock_available/quantity"), "42");
  EXPECT_EQ(Xml(Get("/api/products/3")->body).At("product/quantity"), "42");

  // A quantity with decimals is no whole number: refused.
  const auto fractional = Put("/api/stock_availables/" + rowId,
                              ReplaceAll(put, "<![CDATA[42]]></quantity>", "<![CDATA[7.5]]></quantity>"));
  EXPECT_EQ(fractional->status, 400);
  EXPECT_EQ(Xml(fractional->body).At("errors/error/code"), "85");

  ASSERT_EQ(Delete("/api/combinations/" + id)->status, 200);
  // Removing the combination also takes its stock row away, so a row id kept by a client is no
  // longer valid.
  EXPECT_EQ(Get("/api/stock_availables/" + rowId)->status, 404);
}

TEST_F(ShopWebservice, BlankSchemaFilledAndPostedCreatesTheElement) {
  // The manufacturer creation: the template fetched, three fields set, posted.
  Xml blank(Get("/api/manufacturers/?schema=blank")->body);
  pugi::xml_node m = blank.Root().child("manufacturer");
  // Setting the text works on the fetched template in place, so all other elements go back as the
  // shop gave them, empty ones included. That is what distinguishes this test from posting a short
  // body.
  m.child("name").text().set("Marca ERP");
  m.child("active").text().set("1");
  m.child("description").find_child_by_attribute("language", "id", "1").text().set("Una marca");
  std::ostringstream body;
  // Raw format adds no indentation or line breaks, so no white space gets into the fields. Only
  // the root element is printed, without an XML declaration.
  blank.Root().print(body, "", pugi::format_raw);
  const auto created = Post("/api/manufacturers", body.str());
  ASSERT_EQ(created->status, 201);
  Xml reply(created->body);
  const std::string id = reply.At("manufacturer/id");
  // The template has no URL name filled in; the shop makes it from the name, in lower case with a
  // hyphen for the space: "Marca ERP" gives "marca-erp".
  EXPECT_EQ(reply.At("manufacturer/link_rewrite"), "marca-erp");
  // The empty address placeholder leaves no row behind.
  EXPECT_NE(created->body.find("<addresses nodeType=\"address\" api=\"addresses\"/>"), std::string::npos);
  EXPECT_EQ(Xml(Get("/api/manufacturers/" + id)->body).At("manufacturer/description/language"), "Una marca");
}

TEST_F(ShopWebservice, RefusalsAsTheShopAnswersThem) {
  struct Case {
    const char* name;
    std::string method, path, body;
    int status;
    std::string recorded;  // the exact reply body, or empty to check the code only
    std::string code;
  };
  const std::string malformed = Recorded("requests/malformed-post.xml");
  // For a PUT the id in the body counts, not the one in the address. Putting 99 before the
  // recorded 24 gives 9924, which does not exist, so the shop answers 404 even though the address
  // names product 1.
  const std::vector<Case> cases = {
      {"required field missing", "POST", "/api/manufacturers", Recorded("requests/manufacturers-post-no-name.xml"),
       400, Recorded("error-post-missing-required.xml"), "41"},
      {"empty body", "POST", "/api/products", "", 500, Recorded("error-empty-body-post.xml"), "127"},
      {"malformed body", "POST", "/api/products", malformed, 500, "", "127"},
      {"position of the blank schema left empty", "POST", "/api/products",
       Recorded("requests/products-post-blank-filled.xml"), 500, Recorded("error-products-post-blank-as-is.xml"),
       "134"},
      {"PUT without id", "PUT", "/api/products", Recorded("requests/products-put.xml"), 404,
       Recorded("error-put-without-id.xml"), "92"},
      {"PUT whose body names an element that does not exist", "PUT", "/api/products/1",
       ReplaceAll(Recorded("requests/products-put.xml"), "<id><![CDATA[", "<id><![CDATA[99"), 404, "", "92"},
      {"price not a number", "POST", "/api/products",
       ReplaceAll(Recorded("requests/products-post.xml"), "19.990000", "19,99"), 400, "", "85"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Client client = Client();
    const auto res = c.method == "POST" ? client.Post(c.path.c_str(), c.body, "text/xml")
                                        : client.Put(c.path.c_str(), c.body, "text/xml");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    // The code is checked in every case, also where the whole body is compared. It must be
    // readable from the 500 replies too, so these have to stay well-formed XML.
    EXPECT_EQ(Xml(res->body).At("errors/error/code"), c.code);
    if (!c.recorded.empty()) {
      EXPECT_EQ(res->body, c.recorded);
    }
  }
  const auto res = Post("/api/products", malformed);
  // The message repeats the received body in full after its length. The number 154 belongs to the
  // recorded file, so editing that file means changing it here.
  EXPECT_EQ(Xml(res->body).At("errors/error/message"),
            "XML error : String could not be parsed as XML\nXML length : 154\nOriginal XML : " + malformed);
  EXPECT_EQ(res->get_header_value("Connection"), "close");
  // The count is taken after all the refusals, so one that stored its product before failing would
  // show up as a seventh.
  EXPECT_EQ(ListIds(Get("/api/products")->body).size(), 6u);  // nothing was created
}

TEST_F(ShopWebservice, EmptyCombinationPlaceholderMakesTheRemovalFailAfterRemoving) {
  const auto created = Post("/api/products", Recorded("requests/products-post-with-empty-associations.xml"));
  ASSERT_EQ(created->status, 201);
  Xml product(created->body);
  const std::string id = product.At("product/id");
  // The placeholders of features and tags turn into rows with id 0.
  EXPECT_EQ(product.At("product/associations/product_features/product_feature/id"), "0");
  EXPECT_EQ(product.At("product/associations/tags/tag/id"), "0");
  // Unlike the features and tags, the combination placeholder does not appear in the reply. Its
  // effect only shows when the product is removed.
  EXPECT_FALSE(product.Root().first_element_by_path("product/associations/combinations/combination"));

  const auto removed = Delete("/api/products/" + id);
  // The status says the removal failed, but the product is gone, as the last line checks. A client
  // must look again before it repeats the removal.
  EXPECT_EQ(removed->status, 500);
  EXPECT_EQ(Xml(removed->body).At("errors/error/code"), "88");
  EXPECT_EQ(Xml(removed->body).At("errors/error/message"), "Id(s) wasn't deleted: " + id);
  EXPECT_EQ(Get("/api/products/" + id)->status, 404);
}

// The demo shop made on a Spanish desktop writes its numbers as a shop does.
TEST_F(ShopWebservice, DemoDataKeepsThePointUnderASpanishLocale) {
  QV_UNDER_SPANISH_LOCALE();
  // SetUp has already built a server under the earlier locale. A second one is needed so that the
  // demo data is made while the decimal sign is a comma; otherwise the test would prove nothing.
  StartServer({});
  Xml product(Get("/api/products/1")->body);
  EXPECT_EQ(product.At("product/weight"), "0.300000");
  EXPECT_EQ(product.At("product/price"), "23.900000");
}

TEST_F(ShopWebservice, OrderRowsAreTheOrdersDetails) {
  Xml demo(Get("/api/orders/1")->body);
  const pugi::xml_node first = demo.Root().first_element_by_path("order/associations/order_rows/order_row");
  EXPECT_EQ(std::string(first.child("product_name").text().get()), "Hummingbird printed t-shirt - Size : S, Color : White");
  // The net price 23.9 with 21 % VAT is 23.9 x 1.21 = 28.919, written with six decimals and not
  // rounded to cents.
  EXPECT_EQ(std::string(first.child("unit_price_tax_incl").text().get()), "28.919000");  // 21 %

  // The row names only product, combination and quantity. Its name and prices have to come from
  // the stored product, which is what the checks on the order details look at.
  const std::string body =
      "<prestashop><order><id_address_delivery>3</id_address_delivery><id_address_invoice>2</id_address_invoice>"
      "<id_cart>20</id_cart><id_currency>1</id_currency><id_lang>1</id_lang><id_customer>2</id_customer>"
      "<id_carrier>1</id_carrier><current_state>2</current_state><module>ps_wirepayment</module>"
      "<payment>Bank transfer</payment><total_paid>39.00</total_paid><total_paid_real>39.00</total_paid_real>"
      "<total_products>37.5</total_products><total_products_wt>39.00</total_products_wt>"
      "<conversion_rate>1</conversion_rate><associations><order_rows><order_row><product_id>6</product_id>"
      "<product_attribute_id>0</product_attribute_id><product_quantity>2</product_quantity></order_row>"
      "</order_rows></associations></order></prestashop>";
  const auto created = Post("/api/orders", body);
  ASSERT_EQ(created->status, 201);
  Xml order(created->body);
  const std::string id = order.At("order/id");
  EXPECT_EQ(order.At("order/reference").size(), 9u);
  const auto details = Get("/api/order_details?display=full&filter[id_order]=[" + id + "]");
  Xml rows(details->body);
  ASSERT_EQ(ListIds(details->body).size(), 1u);
  EXPECT_EQ(rows.At("order_details/order_detail/product_name"), "Travel guide: Galicia");
  // The net unit price is 18.75, so with 4 % VAT it is 18.75 x 1.04 = 19.5. Two pieces make 37.5
  // net, and 39.00 with VAT, which agrees with the totals sent in the body.
  EXPECT_EQ(rows.At("order_details/order_detail/unit_price_tax_incl"), "19.500000");  // 4 %
  EXPECT_EQ(rows.At("order_details/order_detail/total_price_tax_excl"), "37.500000");
  // An order row and its order detail are one record seen through two resources, so the ids agree,
  // and removing the order removes the details.
  EXPECT_EQ(order.At("order/associations/order_rows/order_row/id"), rows.At("order_details/order_detail/id"));
  ASSERT_EQ(Delete("/api/orders/" + id)->status, 200);
  EXPECT_EQ(ListIds(Get("/api/order_details?filter[id_order]=[" + id + "]")->body), Ids{});
}

TEST_F(ShopWebservice, LanguageEntriesAreWrittenOneByOne) {
  std::string body = Get("/api/order_states/2")->body;
  Xml state(body);
  EXPECT_EQ(std::string(state.Root().first_element_by_path("order_state/name").find_child_by_attribute("language", "id", "2")
                            .text().get()),
            "Pago aceptado");
  // A body whose name carries only language 2 leaves language 1 as it was.
  const size_t from = body.find("<name>"), to = body.find("</name>");
  // The part replaced ends just before the closing name tag, which stays in the body. That is why
  // the new text opens the element but does not close it.
  body.replace(from, to - from, "<name><language id=\"2\">Pago recibido</language>");
  ASSERT_EQ(Put("/api/order_states/2", body)->status, 200);
  Xml after(Get("/api/order_states/2")->body);
  const pugi::xml_node name = after.Root().first_element_by_path("order_state/name");
  // A language missing inside a field that was sent is kept. This differs from a field missing
  // altogether, which the product test above shows being emptied.
  EXPECT_EQ(std::string(name.find_child_by_attribute("language", "id", "1").text().get()), "Payment accepted");
  EXPECT_EQ(std::string(name.find_child_by_attribute("language", "id", "2").text().get()), "Pago recibido");
}

TEST_F(ShopWebservice, CustomerPasswordsAreStoredHashed) {
  const std::string body =
      "<prestashop><customer><passwd>secreto123</passwd><lastname>Pérez</lastname><firstname>Ana</firstname>"
      "<email>ana@example.com</email></customer></prestashop>";
  const auto created = Post("/api/customers", body);
  ASSERT_EQ(created->status, 201);
  Xml c(created->body);
  EXPECT_EQ(created->body.find("secreto123"), std::string::npos);
  // This is the beginning of a bcrypt hash in PHP's form with cost 10, and such a hash is 60
  // characters long. As the salt is random, the hash itself cannot be compared.
  EXPECT_EQ(c.At("customer/passwd").rfind("$2y$10$", 0), 0u);
  EXPECT_EQ(c.At("customer/passwd").size(), 60u);
  EXPECT_EQ(c.At("customer/secure_key").size(), 32u);
}

// ---------------------------------------------------------------- images

TEST_F(ShopWebservice, ProductImageUploadedListedFetchedAndDeleted) {
  const std::string picture = Get("/api/images/products/1/1")->body;
  ASSERT_EQ(picture.substr(0, 3), "\xFF\xD8\xFF");

  // The client has no basic user, so the upload and the removal depend on the ws_key in the
  // address alone. ShopStrictness covers the upload by basic user.
  httplib::Client client = Client(false);
  const httplib::MultipartFormDataItems form = {{"image", picture, "foto.jpg", "image/jpeg"}};
  const auto uploaded = client.Post((std::string("/api/images/products/4?ws_key=") + kKey).c_str(), form);
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->status, 200);
  Xml reply(uploaded->body);
  const std::string imageId = reply.At("image/id");
  EXPECT_EQ(reply.At("image/id_product"), "4");
  // Product 4 has no picture before this, so the first one uploaded becomes its cover.
  EXPECT_EQ(reply.At("image/cover"), "1");
  // The shop stores the picture written again: a JPEG, larger than the one sent.
  const std::string stored = Base64Decode(reply.At("content")).value_or("");
  // If the content does not decode, the stored text is empty and this check fails, instead of an
  // empty optional being read.
  EXPECT_EQ(stored.substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_GT(stored.size(), picture.size());

  const auto list = Get("/api/images/products/4");
  ASSERT_EQ(list->status, 200);
  EXPECT_NE(list->body.find("<declination id=\"" + imageId + "\" xlink:href=\"" + Base() + "api/images/products/4/" +
                            imageId + "\"/>"),
            std::string::npos);
  const auto bytes = Get("/api/images/products/4/" + imageId);
  // The upload reply and the later download must give the same bytes, so the reply shows the
  // picture as stored and not as sent.
  EXPECT_EQ(bytes->body, stored);
  EXPECT_EQ(bytes->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(bytes->get_header_value("Content-Sha1"), Sha1Hex(stored));
  Xml product(Get("/api/products/4")->body);
  EXPECT_EQ(product.At("product/id_default_image"), imageId);
  EXPECT_EQ(product.At("product/associations/images/image/id"), imageId);

  const auto removed = client.Delete((std::string("/api/images/products/4/") + imageId + "?ws_key=" + kKey).c_str());
  EXPECT_EQ(removed->status, 200);
  EXPECT_EQ(removed->body, "");
  // With its last picture gone the product is back to the 404 of a product without images, and its
  // default image is empty.
  EXPECT_EQ(Get("/api/images/products/4")->status, 404);
  EXPECT_EQ(Xml(Get("/api/products/4")->body).At("product/id_default_image"), "");

  const auto notPicture = Client().Post("/api/images/products/4", httplib::MultipartFormDataItems{
                                                                      {"image", "plain text", "a.jpg", "image/jpeg"}});
  EXPECT_EQ(notPicture->status, 400);
  // The picture itself is good here; only the form field is named differently. The shop takes it
  // from the field "image" and nowhere else.
  const auto noField = Client().Post("/api/images/products/4", httplib::MultipartFormDataItems{
                                                                   {"file", picture, "a.jpg", "image/jpeg"}});
  EXPECT_EQ(noField->status, 400);
  EXPECT_EQ(Client().Post("/api/images/products/999", form)->status, 404);
}

// The shop chooses no new cover when the cover is deleted over the
// webservice: the product keeps its other images without one (the
// storefront shows no picture) until a PUT of the product names one in
// id_default_image, or until an upload, which becomes the cover of a
// product without one.
TEST_F(ShopWebservice, ADeletedCoverLeavesNoCoverUntilOneIsPut) {
  const std::string picture = Get("/api/images/products/1/1")->body;
  const httplib::MultipartFormDataItems form = {{"image", picture, "foto.jpg", "image/jpeg"}};
  std::vector<std::string> ids;
  // The three pictures have separate roles: the first becomes the cover and is deleted, the second
  // remains and is named as cover later, the third is deleted while it is not the cover.
  for (int i = 0; i < 3; ++i) {
    const auto up = Client().Post("/api/images/products/4", form);
    ASSERT_EQ(up->status, 200);
    ids.push_back(Xml(up->body).At("image/id"));
  }
  // The product is fetched again at each call, so every check sees the state at that moment.
  const auto cover = [&] { return Xml(Get("/api/products/4")->body).At("product/id_default_image"); };
  ASSERT_EQ(cover(), ids[0]);

  // A deleted image that is not the cover changes nothing.
  ASSERT_EQ(Delete("/api/images/products/4/" + ids[2])->status, 200);
  EXPECT_EQ(cover(), ids[0]);
  ASSERT_EQ(Delete("/api/images/products/4/" + ids[0])->status, 200);
  EXPECT_EQ(cover(), "");
  Xml left(Get("/api/products/4")->body);
  EXPECT_EQ(left.At("product/associations/images/image/id"), ids[1]);
  EXPECT_EQ(ListIds(Get("/api/images/products/4")->body), (std::vector<long long>{std::stoll(ids[1])}));

  // The product as fetched, without what a PUT may not carry, names its cover.
  std::string body = Get("/api/products/4")->body;
  for (const char* field : {"manufacturer_name", "quantity"}) {
    // The search text has no closing bracket, so an element with attributes is found as well. The
    // cut runs to the end of the line, which needs each of these elements to stand on one line.
    const size_t from = body.find(std::string("<") + field);
    body.erase(from, body.find('\n', from) - from + 1);
  }
  const std::string empty = "<id_default_image notFilterable=\"true\"><![CDATA[]]></id_default_image>";
  // ReplaceAll returns the text unchanged when it finds nothing. This line makes a change in how
  // the empty element is written fail here, and not later as a missing cover.
  ASSERT_NE(body.find(empty), std::string::npos);
  body = ReplaceAll(body, empty, "<id_default_image><![CDATA[" + ids[1] + "]]></id_default_image>");
  ASSERT_EQ(Put("/api/products/4", body)->status, 200);
  EXPECT_EQ(cover(), ids[1]);
  // A later upload does not take the cover over.
  const auto up = Client().Post("/api/images/products/4", form);
  ASSERT_EQ(up->status, 200);
  // The cover field is empty because the product already has a cover, in contrast to the first
  // upload to a product without one, which gets 1.
  EXPECT_EQ(Xml(up->body).At("image/cover"), "");
  EXPECT_EQ(cover(), ids[1]);
}

}  // namespace
}  // namespace qv::shop::testing
