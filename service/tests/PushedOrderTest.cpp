// The pushed import of one order through RecibirPedido, over loopback HTTP:
// the service's REST server, the shop stand-in and the stand-in company
// database with the link tables. Many calls for one order import it once;
// a shop failure on the way leaves nothing of the order in the ERP.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/LogFiles.h"
#include "platform/db/IBX.h"
#include "platform/runtime/IniFile.h"
#include "service/PushedOrder.h"
#include "service/RestServer.h"
#include "service/ServiceStartup.h"
#include "service/schema/LinkSchema.h"
#include "service/tests/ServiceTestSupport.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopServer.h"

namespace qv::service::testing {
namespace {

constexpr const char* kKey = "QVPUSHED0123456789QVPUSHED012345";
const std::string kBase = "/datasnap/rest/TPrestaShopServerMethods/";

class PushedOrderTest : public ServiceEnv {
 protected:
  void SetUp() override {
    ServiceEnv::SetUp();
    {
      qv::db::TIBDatabase db;
      AbrirEmpresa(db);
      qv::db::TIBTransaction tr(&db);
      tr.StartTransaction();
      qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), db, tr);
      for (const auto& s : qv::schema::SchemaScripts()) qv::schema::RunSchemaScript(s, db, tr);
      if (tr.InTransaction()) tr.Commit();
      db.Close();
    }
    // Gorra (GOR001) and the T-shirt's variant 2 (CAM001) are linked; shop
    // customer 3 is ERP customer 2.
    ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (31, 'GOR001', '2020-01-01')");
    ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (32, 'CAM001', '2020-01-01')");
    ExecCompany("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (45, 2, 'CAM001')");
    ExecCompany("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (3, 2, 'S')");

    qv::shop::ShopOptions options;
    options.key = kKey;
    options.dataSet = "empty";
    options.threads = 16;
    shop_ = std::make_unique<qv::shop::ShopServer>(options);
    shop_->Start(0);
    WriteSettings({{"PrestaShop", "URL PrestaShop", shop_->BaseUrl()},
                   {"PrestaShop", "Webservice API Key", kKey},
                   {"PrestaShop", "Serie PrestaShop", "2"},
                   {"PrestaShop", "Almacen PrestaShop", "001"}});
    OpcionesArranque o = Arranque();
    o.scripts.clear();  // installed above
    ArrancarModuloDatos(modulo_, o);
    ASSERT_TRUE(modulo_.datos);

    rest_ = std::make_unique<ServidorRest>(
        MetodosServidor{nullptr, [this](const std::string& id) { RecibirPedido(modulo_, id); }});
    OpcionesServidorRest ro;
    ro.direccion = "127.0.0.1";
    ro.puerto = 0;
    ASSERT_TRUE(rest_->Iniciar(ro));
  }

  void TearDown() override {
    if (rest_) rest_->Detener();
    rest_.reset();
    modulo_.datos.reset();
    if (shop_) shop_->Stop();
    ServiceEnv::TearDown();
  }

  // A shop order of `cliente` with a product row and a combination row,
  // no shipping.
  void PedidoEnTienda(long long id, long long cliente, const std::string& estado = "2") {
    shop_->WithStore([&](qv::shop::Store& s) {
      const long long direccion =
          s.Insert("addresses", {{"id_customer", std::to_string(cliente)}, {"id_country", "6"}, {"alias", "Casa"},
                                 {"firstname", "A"}, {"lastname", "B"}, {"address1", "Calle Mayor 1"},
                                 {"postcode", "28013"}, {"city", "Madrid"}, {"phone", "600111222"}});
      s.Insert("orders",
               {{"id_address_delivery", std::to_string(direccion)}, {"id_address_invoice", std::to_string(direccion)},
                {"id_customer", std::to_string(cliente)}, {"id_carrier", "1"}, {"current_state", estado},
                {"module", "ps_wirepayment"}, {"date_add", "2099-03-05 10:20:30"}, {"reference", "XKBKNABJK"},
                {"total_paid", "44.15"}, {"total_paid_tax_incl", "44.15"}, {"total_paid_tax_excl", "36.49"},
                {"total_shipping_tax_incl", "0"}, {"total_shipping_tax_excl", "0"},
                {"total_discounts_tax_incl", "0"}},
               id);
      s.Insert("order_details", {{"id_order", std::to_string(id)}, {"product_id", "31"},
                                 {"product_attribute_id", "0"}, {"product_quantity", "2"},
                                 {"product_name", "Gorra"}, {"product_price", "10"},
                                 {"unit_price_tax_incl", "12.1"}, {"unit_price_tax_excl", "10"}});
      s.Insert("order_details", {{"id_order", std::to_string(id)}, {"product_id", "32"},
                                 {"product_attribute_id", "45"}, {"product_quantity", "1"},
                                 {"product_name", "Camiseta - Talla : M"}, {"product_price", "16.49"},
                                 {"unit_price_tax_incl", "19.95"}, {"unit_price_tax_excl", "16.49"}});
    });
  }

  long long ClienteTienda() {
    long long id = 0;
    shop_->WithStore([&](qv::shop::Store& s) {
      id = s.Insert("customers", {{"firstname", "María"}, {"lastname", "Núñez"}, {"email", "maria@example.com"},
                                  {"id_lang", "1"}, {"active", "1"}, {"passwd", "x"}});
    });
    return id;
  }

  httplib::Result Llamar(const std::string& id) {
    httplib::Client cli("127.0.0.1", rest_->Puerto());
    cli.set_read_timeout(60, 0);
    return cli.Get(kBase + "RecibirPedido/" + id);
  }

  // The company database through the embedded engine.
  void AbrirEmpresa(qv::db::TIBDatabase& db) {
    db.SetDatabaseName(company_);
    db.SetUser(qv::testing::TestUser());
    db.Open();
  }

  std::string One(const std::string& sql) {
    qv::db::TIBDatabase db;
    AbrirEmpresa(db);
    qv::db::TIBTransaction tr(&db);
    tr.StartTransaction();
    qv::db::TIBQuery q(&db, &tr);
    q.SQL().Add(sql);
    q.Open();
    const std::string v = q.Eof() ? "<none>" : q.Fields(0).AsString();
    q.Close();
    tr.Commit();
    db.Close();
    return v;
  }
  std::string Pedidos() { return One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"); }
  std::string Albaranes() { return One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"); }
  std::string Enlaces() { return One("SELECT COUNT(*) FROM PS_PEDIDO"); }
  std::string Clientes() { return One("SELECT COUNT(*) FROM CLIENTE"); }

  ModuloServicio modulo_;
  std::unique_ptr<qv::shop::ShopServer> shop_;
  std::unique_ptr<ServidorRest> rest_;
};

TEST_F(PushedOrderTest, OneOrderPushedSixteenTimesAtOnceIsImportedOnce) {
  PedidoEnTienda(12, 3);
  shop_->ResetCounts();
  std::atomic<int> ok{0};
  std::vector<std::thread> calls;
  for (int i = 0; i < 16; ++i)
    calls.emplace_back([&] {
      auto r = Llamar("12");
      if (r && r->status == 200 && r->body == "{\"result\":[]}") ++ok;
    });
  for (auto& t : calls) t.join();
  EXPECT_EQ(ok, 16) << MainLog();
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Albaranes(), "1");
  EXPECT_EQ(Enlaces(), "1");
  EXPECT_EQ(One("SELECT ID_ORDER FROM PS_PEDIDO"), "12");
  EXPECT_EQ(One("SELECT REFERENCIA FROM SALIDAALMACEN WHERE TIPO_ = 9"), "XKBKNABJK-12");
  EXPECT_EQ(One("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), "2");
  // PS_PEDIDO is tested first: the shop was asked for the order once.
  EXPECT_EQ(shop_->Count("GET", "orders"), 1);
  const std::string numero = One("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 9");
  const std::string fin = "(02/" + std::string(7 - numero.size(), '0') + numero + ")";
  EXPECT_NE(MainLog().find(", 3, Sistema, -, Pedido 12 añadido a la tabla de enlace correctamente. " + fin),
            std::string::npos)
      << MainLog();
  EXPECT_NE(UserLog().find("Pedido 12 añadido a la tabla de enlace correctamente. " + fin), std::string::npos);
  EXPECT_EQ(MainLog().find(", 0, "), std::string::npos) << MainLog();
  // One notice line for the mail.
  EXPECT_EQ(ReadFile(modulo_.datos->Logs()->SpoolPath()),
            "Pedido 12 importado y añadido a la tabla de enlace correctamente " + fin + "\r\n");
  // A later call: success, nothing asked or written.
  auto r = Llamar("12");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(shop_->Count("GET", "orders"), 1);
  EXPECT_EQ(Pedidos(), "1");
}

// A shop failure at any request of the import, before or after a customer
// was imported for the order, leaves nothing of it; the next call imports
// it once.
TEST_F(PushedOrderTest, AShopFailureLeavesNothingAndTheNextCallImportsOnce) {
  struct Case {
    std::string nombre;
    std::string ruta;  // the request that fails
    bool clienteNuevo;
  };
  const std::vector<Case> cases = {
      {"order", "/api/orders/", false},
      {"customer", "/api/customers/", true},
      {"address after the customer", "/api/addresses/", true},
  };
  long long id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nombre);
    ++id;
    const long long cliente = c.clienteNuevo ? ClienteTienda() : 3;
    PedidoEnTienda(id, cliente);
    const std::string clientes = Clientes(), enlazados = One("SELECT COUNT(*) FROM PS_CLIENTE");
    const std::string pedidos = Pedidos(), albaranes = Albaranes(), enlaces = Enlaces();
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = c.ruta;
    f.times = 1;
    f.status = 500;
    f.body = "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>";
    shop_->AddFault(f);
    auto r = Llamar(std::to_string(id));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(Clientes(), clientes);
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_CLIENTE"), enlazados);
    EXPECT_EQ(Pedidos(), pedidos);
    EXPECT_EQ(Albaranes(), albaranes);
    EXPECT_EQ(Enlaces(), enlaces);
    EXPECT_NE(MainLog().find(", 0, Sistema, -, Server Error: "), std::string::npos);

    r = Llamar(std::to_string(id));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    r = Llamar(std::to_string(id));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(Clientes(), std::to_string(std::stoi(clientes) + (c.clienteNuevo ? 1 : 0)));
    EXPECT_EQ(Pedidos(), std::to_string(std::stoi(pedidos) + 1));
    EXPECT_EQ(Albaranes(), std::to_string(std::stoi(albaranes) + 1));
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_PEDIDO WHERE ID_ORDER = " + std::to_string(id)), "1");
  }
}

// With "Pedidos estado" on, an order in a state that PS_CONFIG does not
// accept is left alone without a record; once accepted it is imported.
TEST_F(PushedOrderTest, AnOrderInAStateNotAcceptedIsLeftAlone) {
  qv::IniFile(dataDir_ + "/Quiventa.ini").WriteString("PrestaShop", "Pedidos estado", "1");
  modulo_.datos->RecargarIni();
  PedidoEnTienda(30, 3, "6");
  ExecCompany("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '2-Pago aceptado')");
  const size_t registros = MainLog().size();
  auto r = Llamar("30");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(Pedidos(), "0");
  EXPECT_EQ(Enlaces(), "0");
  EXPECT_EQ(MainLog().size(), registros);
  ExecCompany("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '6')");
  r = Llamar("30");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Pedidos(), "1");
  EXPECT_EQ(Enlaces(), "1");
}

}  // namespace
}  // namespace qv::service::testing
