// The pending-order sweep over the shop stand-in and the stand-in company
// database: what it asks for, what it imports and logs, when it moves the
// minimum order id, and the pushed import's options and its sweep.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/LogFiles.h"
#include "platform/runtime/IniFile.h"
#include "service/PendingSweep.h"
#include "service/PushedOrder.h"
#include "service/tests/SweepTestSupport.h"

namespace qv::service::testing {
namespace {

class SweepTest : public OrderEnv {
 protected:
  void SetUp() override {
    OrderEnv::SetUp();
    PrepararPedidos(false, {{"PrestaShop", "Pedido minimo", "120"}});
  }
  void Set(const std::string& clave, const std::string& valor) {
    qv::IniFile(dataDir_ + "/Quiventa.ini").WriteString("PrestaShop", clave, valor);
    modulo_.datos->RecargarIni();
  }
  std::string Minimo() {
    return qv::IniFile(dataDir_ + "/Quiventa.ini").ReadString("PrestaShop", "Pedido minimo", "");
  }
  std::string Spool() { return ReadFile(modulo_.datos->Logs()->SpoolPath()); }
  // The pushed import of `id` raises with `texto`.
  void EmpujadoRechazado(const std::string& id, const std::string& texto) {
    try {
      RecibirPedido(modulo_, id);
      ADD_FAILURE() << "the pushed order " << id << " was not refused";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), texto);
    }
  }
  // Orders 120 and 121 refused by the sweep, each with its record `texto`,
  // then 121 by the pushed import with the same text; nothing kept.
  void RechazadoEnAmbos(const std::function<std::string(long long)>& texto) {
    RecibirPedidosPendientes(modulo_);
    EXPECT_EQ(Registros(", 0, RecibirPedidosPendientes, -, " + texto(120)), 1) << MainLog();
    EXPECT_EQ(Registros(", 0, RecibirPedidosPendientes, -, " + texto(121)), 1) << MainLog();
    EmpujadoRechazado("121", texto(121));
    EXPECT_EQ(Pedidos(), "0");
    EXPECT_EQ(Albaranes(), "0");
    EXPECT_EQ(Enlaces(), "0");
  }
  // "(ss/nnnnnnn)" of the ERP order linked to a shop order.
  std::string Numero(long long id) {
    const std::string n = One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = " + std::to_string(id));
    return "(02/" + std::string(7 - n.size(), '0') + n + ")";
  }
};

TEST_F(SweepTest, ImportsWhatIsPendingThenMovesTheMinimum) {
  PedidoEnTienda(120, 3);
  PedidoEnTienda(121, 3);
  PedidoEnTienda(119, 3);  // below the minimum: never asked for
  ExecCompany("INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_) VALUES (900, 2, 9)");
  ExecCompany("INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (120, 9, 2, 900)");
  shop_->ResetCounts();
  RecibirPedidosPendientes(modulo_);

  const auto journal = shop_->Requests();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front().target, "/api/orders/?display=full&filter[id]=[120,50000000]");
  EXPECT_EQ(journal.front().keySource, "basic");
  EXPECT_EQ(Pedidos(), "2");  // the one of 120 made above and 121
  EXPECT_EQ(Albaranes(), "1");
  EXPECT_EQ(EnlacesDe(121), "1");
  EXPECT_EQ(EnlacesDe(119), "0");
  const std::string texto = "Pedido 121 importado correctamente a Ordalis ERP. " + Numero(121);
  EXPECT_EQ(Registros(", 3, Sistema, -, " + texto), 1) << MainLog();
  EXPECT_NE(UserLog().find(texto), std::string::npos);
  EXPECT_EQ(Spool(), texto + "\r\n");
  // Something was imported: the minimum stays although 120 is done.
  EXPECT_EQ(Minimo(), "120");
  EXPECT_EQ(Registros(", 0, "), 0) << MainLog();

  // Nothing left: the minimum moves to the last order listed, once.
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(Minimo(), "121");
  EXPECT_EQ(Registros(", 2, RecibirPedidosPendientes, -, Se ha actualizado el ID del pedido mínimo a importar al "
                      "valor 121"),
            1);
  EXPECT_EQ(Pedidos(), "2");
  // Only 121 left in the range, and not above the minimum: no record.
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(Registros("Se ha actualizado el ID del pedido mínimo"), 1);
  EXPECT_EQ(shop_->Requests().back().target, "/api/orders/?display=full&filter[id]=[121,50000000]");

  // With "Actualizar Pedido Min" 0 the minimum never moves.
  PedidoEnTienda(130, 3);
  Set("Actualizar Pedido Min", "0");
  RecibirPedidosPendientes(modulo_);
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(EnlacesDe(130), "1");
  EXPECT_EQ(Minimo(), "121");
}

TEST_F(SweepTest, TheKeyInTheUrlAndAnEmptyListing) {
  Set("Url webservice", "1");
  shop_->ResetCounts();
  const size_t antes = MainLog().size();
  RecibirPedidosPendientes(modulo_);
  const auto journal = shop_->Requests();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal.front().target, "/api/orders/?display=full&filter[id]=[120,50000000]&ws_key=***");
  EXPECT_TRUE(journal.front().keyValid);
  // Nothing listed: nothing imported, nothing logged, the minimum stays.
  EXPECT_EQ(MainLog().size(), antes);
  EXPECT_EQ(Minimo(), "120");
}

// A failed import: its record and spool line, the other orders imported,
// the minimum kept, and the order imported at a later sweep.
TEST_F(SweepTest, AFailedOrderIsLoggedAndTriedAgain) {
  PedidoEnTienda(120, 3);
  PedidoEnTienda(121, 3);
  // 121's row of product 33 is linked to no ERP article.
  shop_->WithStore([&](qv::shop::Store& s) {
    s.Insert("order_details", {{"id_order", "121"}, {"product_id", "33"}, {"product_attribute_id", "0"},
                               {"product_quantity", "1"}, {"product_name", "Bufanda"}, {"product_price", "5"},
                               {"unit_price_tax_incl", "6.05"}, {"unit_price_tax_excl", "5"}});
  });
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(EnlacesDe(120), "1");
  EXPECT_EQ(EnlacesDe(121), "0");
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Registros(", 0, RecibirPedidosPendientes, -, "), 1) << MainLog();
  EXPECT_NE(Spool().find("121"), std::string::npos) << Spool();
  EXPECT_EQ(Minimo(), "120");
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(Registros(", 0, RecibirPedidosPendientes, -, "), 2);
  EXPECT_EQ(Minimo(), "120");

  ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (33, 'MOC001', '2020-01-01')");
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(EnlacesDe(121), "1");
  EXPECT_EQ(Pedidos(), "2");
  EXPECT_EQ(Albaranes(), "2");
}

// An order the shop fails to answer a request for (here its delivery
// address): the sweep's record names the order and the resource; the next
// order is imported all the same.
TEST_F(SweepTest, TheRecordOfAFailedOrderNamesTheOrderAndTheResource) {
  long long direccion = 0;
  PedidoEnTienda(120, 3, "2", &direccion);
  PedidoEnTienda(121, 3);
  qv::shop::Fault f;
  f.method = "GET";
  f.pathPrefix = "/api/addresses/" + std::to_string(direccion);
  f.status = 500;
  f.times = 0;
  f.body = "<prestashop><errors><error><code>0</code><message>Fallo</message></error></errors></prestashop>";
  shop_->AddFault(f);
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(EnlacesDe(120), "0");
  EXPECT_EQ(EnlacesDe(121), "1");
  EXPECT_EQ(Registros(", 0, RecibirPedidosPendientes, -, Error al importar el pedido 120 (/api/addresses/" +
                      std::to_string(direccion) + "): "),
            1)
      << MainLog();
  EXPECT_NE(Spool().find("Error al importar el pedido 120 (/api/addresses/"), std::string::npos) << Spool();
}

// A new customer of a pushed order is recorded once it is stored with its
// order, with its ERP code: an order refused on the way takes the customer
// back and writes no such record.
TEST_F(SweepTest, APushedOrdersNewCustomerIsRecordedAfterTheCommitWithItsErpCode) {
  const long long cliente = ClienteTienda();
  PedidoEnTienda(125, cliente);
  shop_->WithStore([&](qv::shop::Store& s) {
    s.Insert("order_details", {{"id_order", "125"}, {"product_id", "33"}, {"product_attribute_id", "0"},
                               {"product_quantity", "1"}, {"product_name", "Bufanda"}, {"product_price", "5"},
                               {"unit_price_tax_incl", "6.05"}, {"unit_price_tax_excl", "5"}});
  });
  const std::string clientes = Clientes();
  RecibirPedido(modulo_, "125");  // product 33 not linked: refused with its record
  EXPECT_EQ(Clientes(), clientes);
  EXPECT_EQ(Registros("Cliente añadido a Ordalis ERP con el ID"), 0) << MainLog();
  ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (33, 'MOC001', '2020-01-01')");
  RecibirPedido(modulo_, "125");
  EXPECT_EQ(EnlacesDe(125), "1");
  const std::string codigo = One("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(cliente));
  ASSERT_NE(codigo, "<none>");
  EXPECT_EQ(Registros(", 3, Sistema, AlmacenDB, Cliente añadido a Ordalis ERP con el ID " + codigo + " "), 1)
      << MainLog();
  const std::string log = MainLog();
  EXPECT_LT(log.find("Cliente añadido a Ordalis ERP con el ID " + codigo + " "),
            log.find("Pedido 125 añadido a la tabla de enlace correctamente."));
}

// A row whose product is linked to an article the ERP does not have: both
// roads refuse the order naming the article and the product, and keep
// nothing of it.
TEST_F(SweepTest, ARowLinkedToAMissingArticleIsRefusedOnBothRoads) {
  // A link table that has lost its key to the articles (as an old or
  // repaired database may have it) can name an article that is gone.
  ExecCompany("ALTER TABLE PS_ARTICULO DROP CONSTRAINT FK_PS_ARTICULO");
  ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (33, 'NOHAY01', '2020-01-01')");
  for (const long long id : {120LL, 121LL}) {
    PedidoEnTienda(id, 3);
    shop_->WithStore([&](qv::shop::Store& s) {
      s.Insert("order_details", {{"id_order", std::to_string(id)}, {"product_id", "33"},
                                 {"product_attribute_id", "0"}, {"product_quantity", "1"},
                                 {"product_name", "Bufanda"}, {"product_price", "5"},
                                 {"unit_price_tax_incl", "6.05"}, {"unit_price_tax_excl", "5"}});
    });
  }
  RechazadoEnAmbos([](long long id) {
    return "Error al importar el pedido " + std::to_string(id) +
           ": el artículo NOHAY01 enlazado al producto 33 no existe en Ordalis ERP.";
  });
}

// A shop customer whose link names no ERP customer: both roads refuse the
// order (never an order of customer 0), keeping nothing of it.
TEST_F(SweepTest, ACustomerLinkWithoutAnErpCustomerIsRefusedOnBothRoads) {
  // A link table that has lost its key to the customers can hold one.
  ExecCompany("ALTER TABLE PS_CLIENTE DROP CONSTRAINT FK_PS_CLIENTE");
  ExecCompany("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (9, 0, 'S')");
  PedidoEnTienda(120, 9);
  PedidoEnTienda(121, 9);
  RechazadoEnAmbos([](long long id) {
    return "Error al importar el pedido " + std::to_string(id) + ". El cliente no se ha importado correctamente.";
  });
}

// A "Serie PrestaShop" that is no series number refuses the pushed order
// naming the setting, with nothing of the order kept.
TEST_F(SweepTest, APushedOrderWithASeriesSettingThatIsNoNumberIsRefused) {
  PedidoEnTienda(120, 3);
  for (const char* serie : {"dos", "2x"}) {
    SCOPED_TRACE(serie);
    Set("Serie PrestaShop", serie);
    EmpujadoRechazado("120", std::string("El ajuste \"Serie PrestaShop\" no es un número de serie: '") + serie + "'");
    EXPECT_EQ(Pedidos(), "0");
    EXPECT_EQ(Enlaces(), "0");
  }
}

// With "Pedidos estado" on: an order in a state not accepted is skipped
// without a record, one in an accepted state is imported, and the minimum
// never moves.
TEST_F(SweepTest, TheStateFilter) {
  Set("Pedidos estado", "1");
  ExecCompany("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '2-Pago aceptado')");
  PedidoEnTienda(120, 3, "6");
  PedidoEnTienda(121, 3, "2");
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(EnlacesDe(120), "0");
  EXPECT_EQ(EnlacesDe(121), "1");
  EXPECT_EQ(Registros(", 0, "), 0) << MainLog();
  RecibirPedidosPendientes(modulo_);
  EXPECT_EQ(Minimo(), "120");
  EXPECT_EQ(Pedidos(), "1");
}

// The listing failing: the sweep raises before any order, nothing written.
TEST_F(SweepTest, AFailedListingRaises) {
  PedidoEnTienda(120, 3);
  qv::shop::Fault f;
  f.method = "GET";
  f.pathPrefix = "/api/orders";
  f.status = 500;
  f.body = "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>";
  shop_->AddFault(f);
  EXPECT_THROW(RecibirPedidosPendientes(modulo_), std::exception);
  EXPECT_EQ(Pedidos(), "0");
  EXPECT_EQ(Minimo(), "120");
}

// The pushed import follows none of the settings' import options: served
// although "No servir pedidos" is on; with "Importar Pedidos Pendientes" on
// the call runs the sweep after its own order, even when its order was
// imported before.
TEST_F(SweepTest, APushedOrderIsServedAndRunsTheSweepWhenAsked) {
  Set("No servir pedidos", "1");
  PedidoEnTienda(120, 3);
  PedidoEnTienda(121, 3);
  RecibirPedido(modulo_, "120");
  EXPECT_EQ(EnlacesDe(120), "1");
  EXPECT_EQ(Albaranes(), "1");
  EXPECT_EQ(EnlacesDe(121), "0");

  Set("Importar Pedidos Pendientes", "1");
  RecibirPedido(modulo_, "120");
  EXPECT_EQ(EnlacesDe(121), "1");
  EXPECT_EQ(Pedidos(), "2");
  // The sweep's order follows the settings: not served.
  EXPECT_EQ(Albaranes(), "1");
  EXPECT_EQ(Registros("Pedido 121 importado correctamente a Ordalis ERP. " + Numero(121)), 1);
}

}  // namespace
}  // namespace qv::service::testing
