// One shop order, one ERP order: the same order pushed through
// RecibirPedido into one fresh database and swept by the pending-order
// import into another gives the same rows, column by column; and an order
// whose ERP total parts from what the shop charged is reported, never
// silently stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/LogFiles.h"
#include "platform/db/IBX.h"
#include "service/PendingSweep.h"
#include "service/PushedOrder.h"
#include "service/ServiceStartup.h"
#include "service/tests/ServiceTestSupport.h"
#include "service/tests/SweepTestSupport.h"
#include "standins/shop/ShopServer.h"

namespace qv::service::testing {
namespace {

namespace fs = std::filesystem;

class OneOrderTest : public OrderEnv {
 protected:
  void Arrancar() {
    modulo_.datos.reset();
    OpcionesArranque o = Arranque();
    o.scripts.clear();  // installed by PrepararPedidos
    ArrancarModuloDatos(modulo_, o);
    ASSERT_TRUE(modulo_.datos);
  }

  // Every row an order import writes, as "TABLE.COLUMN=value" in a stable
  // order; the columns in `fuera` are left out.
  std::vector<std::string> Filas(const std::vector<std::string>& fuera) {
    std::vector<std::string> out;
    qv::db::TIBDatabase db;
    AbrirEmpresa(db);
    qv::db::TIBTransaction tr(&db);
    tr.StartTransaction();
    qv::db::TIBQuery q(&db, &tr);
    const std::vector<std::pair<std::string, std::string>> tablas = {
        {"SALIDAALMACEN", "TIPO_ IN (9, 10)"}, {"LINEASALIDA", "TIPO_ IN (9, 10)"},
        {"REFERENCIASSALIDA", "1 = 1"},       {"DIRECCIONENVIO", "1 = 1"},
        {"PS_PEDIDO", "1 = 1"},               {"ARTALMACEN", "1 = 1"}};
    for (const auto& [tabla, donde] : tablas) {
      q.Close();
      q.SQL().Clear();
      q.SQL().Add("SELECT * FROM " + tabla + " WHERE " + donde + " ORDER BY 1, 2, 3");
      q.Open();
      for (int fila = 0; !q.Eof(); q.Next(), ++fila)
        for (int i = 0; i < q.FieldCount(); ++i) {
          const std::string nombre = tabla + "." + q.Fields(i).FieldName();
          if (std::find(fuera.begin(), fuera.end(), nombre) != fuera.end()) continue;
          if (tabla == "SALIDAALMACEN" && q.FieldByName("TIPO_").AsInteger() == 10 &&
              std::find(fuera.begin(), fuera.end(), "ALBARAN." + q.Fields(i).FieldName()) != fuera.end())
            continue;
          out.push_back(std::to_string(fila) + " " + nombre + "=" +
                        (q.Fields(i).IsNull() ? std::string("NULL") : q.Fields(i).AsString()));
        }
    }
    q.Close();
    tr.Commit();
    db.Close();
    return out;
  }
};

TEST_F(OneOrderTest, APushedAndASweptOrderAreStoredAlike) {
  PrepararPedidos(false, {}, false);
  ExecCompany("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (7, 'Transferencia')");
  ExecCompany("INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('ps_wirepayment', 7)");
  ExecCompany("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajero')");
  ExecCompany("INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (1, 'MRW')");
  PedidoEnTienda(12, 3);
  shop_->WithStore([&](qv::shop::Store& s) {
    s.SetValue("orders", 12, "gift_message", "Para Ana");
    for (const auto* d : s.List("order_details"))
      if (d->values.at("product_id") == "31") s.SetValue("order_details", d->id, "product_price", "10.5");
  });
  // Two fresh databases with the same links: one per road.
  const std::string empujado = company_, barrido = company_ + ".barrido.fdb";
  fs::copy_file(empujado, barrido);
  fs::permissions(barrido, fs::status(empujado).permissions());

  Arrancar();
  RecibirPedido(modulo_, "12");
  // The reference is the road's own (the pushed one alone, the swept one
  // with the order's id), and the times of writing are the moment's (the
  // delivery note's date, the serving date, the lines' time); everything
  // else is one order.
  const std::vector<std::string> fuera = {"SALIDAALMACEN.REFERENCIA", "SALIDAALMACEN.FECHAREALENTREGA",
                                          "LINEASALIDA.HORA", "ALBARAN.FECHA"};
  const std::vector<std::string> filasEmpujado = Filas(fuera);
  EXPECT_EQ(One("SELECT REFERENCIA FROM SALIDAALMACEN WHERE TIPO_ = 9"), "XKBKNABJK");

  company_ = barrido;
  WriteSettings();
  Arrancar();
  RecibirPedidosPendientes(modulo_);
  const std::vector<std::string> filasBarrido = Filas(fuera);
  EXPECT_EQ(One("SELECT REFERENCIA FROM SALIDAALMACEN WHERE TIPO_ = 9"), "XKBKNABJK-12");

  ASSERT_FALSE(filasEmpujado.empty());
  EXPECT_EQ(One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), "1");
  EXPECT_EQ(One("SELECT FORMAPAGO_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), "7");
  EXPECT_EQ(One("SELECT PRECIO FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'CAM001'"), "16.49");
  ASSERT_EQ(filasEmpujado.size(), filasBarrido.size());
  for (size_t i = 0; i < filasEmpujado.size(); ++i) EXPECT_EQ(filasEmpujado[i], filasBarrido[i]);
  modulo_.datos.reset();
  company_ = empujado;
}

// Orders that the shop makes of carts, with its rounding on the total,
// swept into the ERP, which rounds VAT line by line: where the two totals
// part, a level-1 record names the shop order, the ERP order and both
// totals, and the notice e-mail carries it; where they agree, nothing.
TEST_F(OneOrderTest, AnErpTotalThatIsNotTheShopsIsReported) {
  PrepararPedidos(false);
  ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (33, 'BAR001', '2020-01-01')");
  ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (34, 'GUI001', '2020-01-01')");
  ExecCompany("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (4, 3, 'S')");
  ExecCompany("UPDATE OR INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1) MATCHING (ID_IVA)");
  struct Caso {
    std::string nombre;
    long long cliente;
    long long transportista;
    std::vector<FilaCarrito> filas;
    std::string totalTienda;  // total_paid_tax_incl as the shop works it out
  };
  // Products at 21 % (31, 32 with combination 45), 10 % (33), 4 % (34);
  // 31 and 32 with a 15 % reduction; customer 4 with a 10 % cart rule;
  // carrier 2 charges 5.00 + 21 %.
  const std::vector<Caso> casos = {
      {"two discounted rows at 21 %", 3, 1, {{31, 0, 1}, {32, 45, 1}}, "20.570000"},
      {"several VAT rates", 3, 1, {{33, 0, 1}, {34, 0, 1}}, "21.650000"},
      {"carriage", 3, 2, {{33, 0, 2}}, "33.200000"},
      {"a cart rule", 4, 1, {{33, 0, 1}, {34, 0, 3}}, "34.030000"},
  };
  std::map<long long, std::string> pedidos;  // shop order -> case
  shop_->WithStore([&](qv::shop::Store& s) {
    const auto producto = [&](long long id, const char* precio, const char* grupo) {
      s.Insert("products", {{"price", precio}, {"id_tax_rules_group", grupo}, {"name@1", "P" + std::to_string(id)},
                            {"active", "1"}},
               id);
    };
    producto(31, "10", "1");
    producto(32, "10", "1");
    producto(33, "12.34", "2");
    producto(34, "7.77", "3");
    s.Insert("combinations", {{"id_product", "32"}, {"price", "0"}, {"minimal_quantity", "1"}}, 45);
    for (const char* p : {"31", "32"})
      s.Insert("specific_prices", {{"id_product", p}, {"id_product_attribute", "0"}, {"id_shop", "1"},
                                   {"id_cart", "0"}, {"id_currency", "0"}, {"id_country", "0"}, {"id_group", "0"},
                                   {"id_customer", "0"}, {"price", "-1"}, {"from_quantity", "1"},
                                   {"reduction", "0.15"}, {"reduction_tax", "1"}, {"reduction_type", "percentage"},
                                   {"from", "0000-00-00 00:00:00"}, {"to", "0000-00-00 00:00:00"}});
    s.Insert("cart_rules", {{"id_customer", "4"}, {"active", "1"}, {"code", ""}, {"reduction_percent", "10"},
                            {"quantity", "100"}, {"name@1", "Diez por ciento"}});
    long long id = 70;
    for (const Caso& c : casos) {
      ++id;
      PonerPedidoDeCarrito(s, id, c.cliente, c.transportista, c.filas);
      pedidos[id] = c.nombre;
      EXPECT_EQ(s.Find("orders", id)->values.at("total_paid_tax_incl"), c.totalTienda) << c.nombre;
    }
  });
  const std::string spool = modulo_.datos->Logs()->SpoolPath();
  RecibirPedidosPendientes(modulo_);
  const std::string log = MainLog(), avisos = ReadFile(spool);
  int diferencias = 0;
  for (const auto& [id, nombre] : pedidos) {
    SCOPED_TRACE(nombre);
    const std::string donde = " FROM SALIDAALMACEN S JOIN PS_PEDIDO P ON P.SERIE_ = S.SERIE_ AND P.NUMERO_ = "
                              "S.NUMEROSALIDA_ AND P.TIPO = S.TIPO_ WHERE P.ID_ORDER = " + std::to_string(id);
    std::string total = One("SELECT CAST(S.TOTAL AS NUMERIC(18, 2))" + donde);
    ASSERT_NE(total, "<none>") << log;
    if (total.find('.') == std::string::npos) total += ".";
    while (total.size() - total.find('.') < 3) total += "0";
    const std::string numero = One("SELECT LPAD(S.NUMEROSALIDA_, 7, '0')" + donde);
    std::string tienda;
    shop_->WithStore([&](qv::shop::Store& s) { tienda = s.Find("orders", id)->values.at("total_paid_tax_incl"); });
    tienda = tienda.substr(0, tienda.find('.') + 3);
    const std::string registro = "El total del pedido " + std::to_string(id) + " de la tienda (" + tienda +
                                 ") no coincide con el de Ordalis ERP (" + total + ") en el pedido 02/" + numero;
    if (total != tienda) {
      ++diferencias;
      EXPECT_NE(log.find(", 1, Sistema, -, " + registro), std::string::npos) << registro << "\n" << log;
      EXPECT_NE(avisos.find(registro), std::string::npos) << avisos;
    } else {
      EXPECT_EQ(log.find("El total del pedido " + std::to_string(id) + " "), std::string::npos);
    }
  }
  // The ERP rounds the VAT of each discounted row: 1.785 twice is 3.58,
  // where the shop rounds 3.57 on the whole base.
  EXPECT_GE(diferencias, 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_PEDIDO"), std::to_string(pedidos.size()));
}

}  // namespace
}  // namespace qv::service::testing
