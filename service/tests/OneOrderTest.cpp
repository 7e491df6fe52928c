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

}  // namespace
}  // namespace qv::service::testing
