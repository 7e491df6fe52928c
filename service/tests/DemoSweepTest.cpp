// The sweep on the demo data that scripts/run-demo.sh runs: the demo ERP
// catalogue and the demo shop, linked as the demo links them.
#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>
#include <vector>

#include "platform/runtime/NumberText.h"
#include "service/PendingSweep.h"
#include "service/PushedOrder.h"
#include "service/tests/SweepTestSupport.h"

namespace qv::service::testing {
namespace {

// The demo's road (scripts/run-demo.sh): the demo shop with five of its
// products linked as the demo links them and three more orders posted to it;
// from "Pedido minimo" 2 the sweep imports the demo shop's orders 2 and 3 and
// the two posted orders of linked articles, and refuses the one of the
// notebook, which no article is linked to, alone; the first order is left
// for a push.
class DemoSweepTest : public OrderEnv {
 protected:
  void SetUp() override {
    OrderEnv::SetUp();
    PrepararPedidos(false, {{"PrestaShop", "Pedido minimo", "2"}, {"PrestaShop", "Serie PrestaShop", "1"}}, true,
                    "demo");
  }
  // Posts an order of the customer with the rows, priced as the shop prices
  // them; its id.
  std::string Publicar(int cliente, int direccion, const std::vector<std::tuple<int, int, int>>& filas,
                       double conIva, double sinIva) {
    auto t = [](const std::string& n, const std::string& v) { return "<" + n + ">" + v + "</" + n + ">"; };
    const std::string dinero[2] = {qv::RealToText(conIva, std::chars_format::fixed, 2),
                                   qv::RealToText(sinIva, std::chars_format::fixed, 2)};
    std::string xml = "<prestashop><order>" + t("id_address_delivery", std::to_string(direccion)) +
                      t("id_address_invoice", std::to_string(direccion)) + t("id_cart", "0") +
                      t("id_currency", "1") + t("id_lang", "1") + t("id_customer", std::to_string(cliente)) +
                      t("id_carrier", "1") + t("current_state", "2") + t("module", "ps_wirepayment") +
                      t("payment", "Bank transfer") + t("date_add", "2024-11-08 12:30:00") +
                      t("total_paid", dinero[0]) + t("total_paid_tax_incl", dinero[0]) +
                      t("total_paid_tax_excl", dinero[1]) + t("total_paid_real", dinero[0]) +
                      t("total_products", dinero[1]) + t("total_products_wt", dinero[0]) +
                      t("total_shipping_tax_incl", "0") + t("total_shipping_tax_excl", "0") +
                      t("total_discounts_tax_incl", "0") + t("conversion_rate", "1") + "<associations><order_rows>";
    for (const auto& [producto, combinacion, cantidad] : filas)
      xml += "<order_row>" + t("product_id", std::to_string(producto)) +
             t("product_attribute_id", std::to_string(combinacion)) +
             t("product_quantity", std::to_string(cantidad)) + "</order_row>";
    xml += "</order_rows></associations></order></prestashop>";
    httplib::Client cli("127.0.0.1", shop_->Port());
    cli.set_basic_auth(kOrderShopKey, "");
    auto r = cli.Post("/api/orders", xml, "text/xml");
    EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no reply");
    if (!r) return "";
    const size_t a = r->body.find("<id><![CDATA[");
    return a == std::string::npos ? "" : r->body.substr(a + 13, r->body.find("]]>", a) - a - 13);
  }
};

TEST_F(DemoSweepTest, ThePendingOrdersOfLinkedArticlesAreImported) {
  for (const char* sql : {"DELETE FROM PS_COMBINACION", "DELETE FROM PS_ARTICULO", "DELETE FROM PS_CLIENTE",
                          "INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('CAM001', 1, 'N', '2024-01-01')",
                          "INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('PAN001', 2, 'N', '2024-01-01')",
                          "INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('MOC001', 3, 'N', '2024-01-01')",
                          "INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('GOR001', 4, 'N', '2024-01-01')",
                          "INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('GUI001', 6, 'N', '2024-01-01')",
                          "INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1)", "INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (2, 2)",
                          "INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (3, 3)"})
    ExecCompany(sql);
  for (int c = 1; c <= 8; ++c)
    ExecCompany("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (" +
                std::to_string(c) + ", " + std::to_string(c <= 5 ? c : c - 5) + ", '" +
                (c <= 5 ? "CAM001" : "PAN001") + "', 'S')");
  const std::string a = Publicar(2, 3, {{2, 6, 1}, {3, 0, 2}}, 113.62, 93.90);
  const std::string b = Publicar(1, 1, {{2, 7, 2}}, 86.88, 71.80);
  const std::string c = Publicar(3, 5, {{5, 0, 1}}, 15.61, 12.90);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  ASSERT_FALSE(c.empty());

  RecibirPedidosPendientes(modulo_);
  for (const std::string& id : {std::string("2"), std::string("3"), a, b})
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_PEDIDO WHERE ID_ORDER = " + id), "1") << id << "\n" << MainLog();
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_PEDIDO WHERE ID_ORDER = " + c), "0");
  EXPECT_EQ(Enlaces(), "4");
  EXPECT_EQ(Registros(", 0, RecibirPedidosPendientes, -, "), 1) << MainLog();  // the notebook's order
  EXPECT_EQ(Registros("Error al imortar el pedido " + c + ". El artículo con ID 5 no está enlazado a Ordalis ERP."), 1)
      << MainLog();
  RecibirPedido(modulo_, "1");
  EXPECT_EQ(EnlacesDe(1), "1") << MainLog();
  EXPECT_EQ(Enlaces(), "5");
}

}  // namespace
}  // namespace qv::service::testing
