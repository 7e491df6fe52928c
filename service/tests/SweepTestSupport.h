// The fixture of the order-import tests: a stand-in company database with
// the link tables, two linked articles (a product and a combination) and a
// linked customer, a shop stand-in, the service's settings and its data
// module; shop orders made to measure; counts read back from the ERP.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/db/IBX.h"
#include "service/ServiceStartup.h"
#include "service/tests/ServiceTestSupport.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopServer.h"

namespace qv::service::testing {

inline constexpr const char* kOrderShopKey = "QVPUSHED0123456789QVPUSHED012345";

// A row of a shop cart: the product, its combination (0: none) and the units.
struct FilaCarrito {
  long long producto, combinacion, cantidad;
};

// Places in the shop, as order `id`, the cart of shop customer `cliente`
// holding `filas`, for a new address of the customer in Madrid and
// carrier `transportista`, paid by wire (state 2); `antes` changes the
// cart (its id given) before the order is placed.
inline void PonerPedidoDeCarrito(qv::shop::Store& s, long long id, long long cliente, long long transportista,
                                 const std::vector<FilaCarrito>& filas,
                                 const std::function<void(qv::shop::Store&, long long)>& antes = {}) {
  const long long dir =
      s.Insert("addresses", {{"id_customer", std::to_string(cliente)}, {"id_country", "6"}, {"alias", "Casa"},
                             {"firstname", "A"}, {"lastname", "B"}, {"address1", "Calle Mayor 1"},
                             {"postcode", "28013"}, {"city", "Madrid"}, {"dni", "12345678Z"}});
  const std::string d = std::to_string(dir);
  const long long carrito =
      s.Insert("carts", {{"id_customer", std::to_string(cliente)}, {"id_address_delivery", d},
                         {"id_address_invoice", d}, {"id_currency", "1"}, {"id_lang", "1"},
                         {"delivery_option", "{\"" + d + "\":\"" + std::to_string(transportista) + ",\"}"}});
  std::vector<qv::shop::AssocRow> rows;
  for (const FilaCarrito& f : filas)
    rows.push_back({{"id_product", std::to_string(f.producto)},
                    {"id_product_attribute", std::to_string(f.combinacion)},
                    {"id_address_delivery", d},
                    {"quantity", std::to_string(f.cantidad)}});
  s.SetAssoc("carts", carrito, "cart_rows", rows);
  if (antes) antes(s, carrito);
  s.PlaceOrder(carrito,
               {{"id_address_delivery", d}, {"id_address_invoice", d}, {"id_customer", std::to_string(cliente)},
                {"current_state", "2"}, {"module", "ps_wirepayment"}, {"date_add", "2099-03-05 10:20:30"},
                {"reference", "REF" + std::to_string(id)}, {"id_currency", "1"}, {"id_lang", "1"}},
               id);
}

class OrderEnv : public ServiceEnv {
 protected:
  // The database, the links and the shop (its data set `tienda`); the settings (through the test
  // server when `servidor`, with `extra` after them) and the data module.
  void PrepararPedidos(bool servidor, const std::vector<std::tuple<std::string, std::string, std::string>>& extra = {},
                       bool arrancar = true, const std::string& tienda = "empty") {
    InstallLinkTables();
    // Gorra (GOR001) and the T-shirt's variant 2 (CAM001) are linked; shop
    // customer 3 is ERP customer 2.
    ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (31, 'GOR001', '2020-01-01')");
    ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (32, 'CAM001', '2020-01-01')");
    ExecCompany("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (45, 2, 'CAM001')");
    ExecCompany("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (3, 2, 'S')");

    qv::shop::ShopOptions options;
    options.key = kOrderShopKey;
    options.dataSet = tienda;
    options.threads = 16;
    shop_ = std::make_unique<qv::shop::ShopServer>(options);
    shop_->Start(0);
    std::vector<std::tuple<std::string, std::string, std::string>> valores = {
        {"PrestaShop", "URL PrestaShop", shop_->BaseUrl()},
        {"PrestaShop", "Webservice API Key", kOrderShopKey},
        {"PrestaShop", "Serie PrestaShop", "2"},
        {"PrestaShop", "Almacen PrestaShop", "001"}};
    valores.insert(valores.end(), extra.begin(), extra.end());
    if (servidor) {
      if (!WriteServerSettings(valores)) GTEST_SKIP() << "QV_FB_SERVER not set";
    } else {
      WriteSettings(valores);
    }
    if (!arrancar) return;
    OpcionesArranque o = Arranque();
    o.scripts.clear();  // installed above
    ArrancarModuloDatos(modulo_, o);
    ASSERT_TRUE(modulo_.datos);
  }

  void TearDown() override {
    modulo_.datos.reset();
    if (shop_) shop_->Stop();
    ServiceEnv::TearDown();
  }

  // A shop order of `cliente` with a product row and a combination row,
  // no shipping; its delivery address id in `direccion`.
  void PedidoEnTienda(long long id, long long cliente, const std::string& estado = "2",
                      long long* direccion = nullptr) {
    shop_->WithStore([&](qv::shop::Store& s) {
      const long long dir =
          s.Insert("addresses", {{"id_customer", std::to_string(cliente)}, {"id_country", "6"}, {"alias", "Casa"},
                                 {"firstname", "A"}, {"lastname", "B"}, {"address1", "Calle Mayor 1"},
                                 {"postcode", "28013"}, {"city", "Madrid"}, {"phone", "600111222"}});
      if (direccion) *direccion = dir;
      s.Insert("orders",
               {{"id_address_delivery", std::to_string(dir)}, {"id_address_invoice", std::to_string(dir)},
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

  // A new shop customer (not linked in the ERP); its id.
  long long ClienteTienda() {
    long long id = 0;
    shop_->WithStore([&](qv::shop::Store& s) {
      id = s.Insert("customers", {{"firstname", "María"}, {"lastname", "Núñez"}, {"email", "maria@example.com"},
                                  {"id_lang", "1"}, {"active", "1"}, {"passwd", "x"}});
    });
    return id;
  }

  // The company database through the embedded engine.
  void AbrirEmpresa(qv::db::TIBDatabase& db) {
    db.SetDatabaseName(company_);
    db.SetUser(qv::testing::TestUser());
    db.Open();
  }

  // Every insert of an ERP customer meets a lock another connection holds
  // (a trigger of CLIENTE updates the row this connection keeps updated,
  // uncommitted, with no wait): a cause that passes, until Soltar.
  class ClientesRetenidos {
   public:
    explicit ClientesRetenidos(OrderEnv& env) : tr_(&db_) {
      env.ExecCompany("CREATE TABLE QV_PUERTA (ID INTEGER)");
      env.ExecCompany("INSERT INTO QV_PUERTA (ID) VALUES (1)");
      env.ExecCompany(
          "CREATE TRIGGER QV_PUERTA_CLIENTE FOR CLIENTE BEFORE INSERT AS BEGIN UPDATE QV_PUERTA SET ID = ID; END");
      env.AbrirEmpresa(db_);
      tr_.SetParams({"read_committed", "rec_version", "nowait"});
      tr_.StartTransaction();
      qv::db::TIBQuery q(&db_, &tr_);
      q.SQL().Add("UPDATE QV_PUERTA SET ID = 2");
      q.ExecSQL();
    }
    ~ClientesRetenidos() { Soltar(); }
    void Soltar() {
      if (tr_.InTransaction()) tr_.Rollback();
      if (db_.Connected()) db_.Close();
    }

   private:
    qv::db::TIBDatabase db_;
    qv::db::TIBTransaction tr_;
  };

  std::string Pedidos() { return One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"); }
  std::string Albaranes() { return One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"); }
  std::string Enlaces() { return One("SELECT COUNT(*) FROM PS_PEDIDO"); }
  std::string Clientes() { return One("SELECT COUNT(*) FROM CLIENTE"); }
  std::string EnlacesDe(long long id) {
    return One("SELECT COUNT(*) FROM PS_PEDIDO WHERE ID_ORDER = " + std::to_string(id));
  }

  // Lines of the main log since `desde` (its size then) that hold `texto`.
  int Registros(const std::string& texto, size_t desde = 0) {
    const std::string log = MainLog();
    int n = 0;
    for (size_t p = log.find(texto, desde); p != std::string::npos; p = log.find(texto, p + texto.size())) ++n;
    return n;
  }

  ModuloServicio modulo_;
  std::unique_ptr<qv::shop::ShopServer> shop_;
};

}  // namespace qv::service::testing
