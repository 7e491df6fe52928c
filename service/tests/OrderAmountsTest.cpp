// What the shop charged, what the ERP order says and what its delivery
// note says, side by side, for a table of orders the shop stand-in makes of
// carts (its rounding on the total), imported on both roads: pushed
// (RecibirPedido) into one fresh database, swept (the pending-order sweep,
// "Calcular IVA Pedidos" and "Aplicar Tarifa Cliente" on) into another; in
// the environment's locale and in es_ES.UTF-8. Every amount the order and
// its note store in their headers is at two decimals; the order and the
// note of a whole order agree to the cent; each equals what was paid or
// differs only by the causes the amounts-differ record names, with their
// amounts (none of them 0.00).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "business/documents/SeleccionDesglose.h"
#include "core/LogFiles.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/testing/ScopedLocale.h"
#include "service/PendingSweep.h"
#include "service/PushedOrder.h"
#include "service/ServiceStartup.h"
#include "service/tests/ServiceTestSupport.h"
#include "service/tests/SweepTestSupport.h"
#include "standins/shop/ShopServer.h"

namespace qv::service::testing {
namespace {

namespace fs = std::filesystem;

// The causes the record may name, as it names them.
const char* const kRedondeo = "la tienda redondea el IVA sobre el total";
const char* const kRecargo = "el recargo de equivalencia";
const char* const kTarifa = "la tarifa del cliente";
const char* const kPortes = "los portes";
const char* const kSinExplicar = "revise los importes";

struct CasoImportes {
  std::string nombre;
  long long cliente;        // shop customer
  long long transportista;  // 1 free, 2 5.00 + 21 %
  std::vector<FilaCarrito> filas;
  // Set up in the shop just before the order is placed, undone after it.
  std::function<void(qv::shop::Store&, long long carrito)> antes;
  std::function<void(qv::shop::Store&)> despues;
  // What the record may name on each road besides the VAT's rounding.
  std::set<std::string> causasEmpujado, causasBarrido;
  // A note that serves only part of its order: the share it serves.
  double servido = 1;
};

struct Cifras {
  double tienda = 0, pedido = 0, albaran = 0;
};

class OrderAmountsTest : public OrderEnv, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    qv::business::SetFuenteAjustesServirPedido(nullptr);
    OrderEnv::TearDown();
  }

  void Arrancar() {
    modulo_.datos.reset();
    OpcionesArranque o = Arranque();
    o.scripts.clear();
    ArrancarModuloDatos(modulo_, o);
    ASSERT_TRUE(modulo_.datos);
  }

  static double Centimos(double v) { return std::round(v * 100) / 100; }
  double Numero(const std::string& sql) {
    const std::string v = One(sql);
    return v == "<none>" ? std::nan("") : qv::TextToReal(v);
  }

  // The shop's, the order's and its note's totals of shop order `id`.
  Cifras Totales(long long id) {
    Cifras c;
    shop_->WithStore([&](qv::shop::Store& s) {
      c.tienda = qv::TextToReal(s.Find("orders", id)->values.at("total_paid_tax_incl"));
    });
    const std::string numero = One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = " + std::to_string(id));
    c.pedido = Numero("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 2 AND NUMEROSALIDA_ = " + numero);
    c.albaran = Numero("SELECT SUM(TOTAL) FROM SALIDAALMACEN WHERE TIPO_ = 10 AND REFERENCIA = 'N/Ped: 0002/' || "
                       "LPAD('" + numero + "', 7, '0')");
    return c;
  }

  // Every amount of the header of shop order `id`'s order and of its note,
  // as stored, is at two decimals.
  void ImportesACentimos(long long id) {
    static const char* const kColumnas[] = {
        "IMPORTEDTO", "IMPORTERECFINANCIERO", "BASE1", "BASE2", "BASE3", "BASEEXENTA", "IVA1", "IVA2", "IVA3",
        "RECARGO1", "RECARGO2", "RECARGO3", "TOTALBASE", "TOTALIVA", "TOTALRECARGO", "TOTAL", "SUBTOTAL", "PORTES",
        "IVAPORTES", "RECPORTES", "IMPRETENCION", "TOTALTASAS", "ANTICIPO", "ANTICIPOTOTAL", "TOTALIVA_TASAS",
        "TOTALRECARGO_TASAS"};
    const std::string numero = One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = " + std::to_string(id));
    const std::string pedido = " FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 2 AND NUMEROSALIDA_ = " + numero;
    const std::string nota = " FROM SALIDAALMACEN WHERE TIPO_ = 10 AND REFERENCIA = 'N/Ped: 0002/' || LPAD('" +
                             numero + "', 7, '0')";
    for (const std::string& doc : {pedido, nota}) {
      for (const char* columna : kColumnas) {
        const double v = Numero(std::string("SELECT ") + columna + doc);
        EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6) << columna << " = " << qv::RealToText(v) << doc;
      }
    }
  }

  // The notice lines of shop order `id` of the spool's text.
  static std::vector<std::string> Avisos(const std::string& spool, long long id, const std::string& empieza) {
    std::vector<std::string> v;
    size_t p = 0;
    while (p < spool.size()) {
      size_t fin = spool.find("\r\n", p);
      if (fin == std::string::npos) fin = spool.size();
      const std::string linea = spool.substr(p, fin - p);
      if (linea.rfind(empieza + std::to_string(id) + " ", 0) == 0) v.push_back(linea);
      p = fin + 2;
    }
    return v;
  }

  void Comprobar(const CasoImportes& c, long long id, const std::string& spool, bool empujado) {
    SCOPED_TRACE(c.nombre + (empujado ? ", pushed" : ", swept"));
    const Cifras t = Totales(id);
    ASSERT_FALSE(std::isnan(t.pedido)) << MainLog();
    ASSERT_FALSE(std::isnan(t.albaran)) << MainLog();
    std::printf("%-40s %-7s shop %9.2f  order %9.2f  note %9.2f\n", c.nombre.c_str(), empujado ? "pushed" : "swept",
                Centimos(t.tienda), Centimos(t.pedido), Centimos(t.albaran));
    ImportesACentimos(id);
    // Order and note to the cent (the note of an order served in part: the
    // share it serves, and a record naming what it left).
    EXPECT_NEAR(Centimos(t.albaran), Centimos(Centimos(t.pedido) * c.servido), 0.0051);
    const std::vector<std::string> parte = Avisos(spool, id, "El pedido ");
    if (c.servido < 1) {
      ASSERT_EQ(parte.size(), 1u) << spool;
      EXPECT_NE(parte[0].find("se sirve a albarán en parte"), std::string::npos) << parte[0];
    } else {
      EXPECT_TRUE(parte.empty()) << parte.front();
    }
    // The order against what was paid.
    const std::vector<std::string> registros = Avisos(spool, id, "El total del pedido ");
    const double diferencia = Centimos(Centimos(t.pedido) - Centimos(t.tienda));
    if (std::fabs(diferencia) < 0.005) {
      EXPECT_TRUE(registros.empty()) << registros.front();
      return;
    }
    ASSERT_EQ(registros.size(), 1u) << spool;
    const std::string& r = registros[0];
    EXPECT_EQ(r.find(kSinExplicar), std::string::npos) << r;
    // Every cause named is one this order may have, and their amounts make
    // the whole difference.
    const std::set<std::string>& permitidas = empujado ? c.causasEmpujado : c.causasBarrido;
    for (const char* causa : {kRecargo, kTarifa, kPortes}) {
      if (r.find(causa) != std::string::npos) {
        EXPECT_TRUE(permitidas.count(causa)) << causa << "\n" << r;
      }
    }
    const size_t causas = r.find(": ");
    ASSERT_NE(causas, std::string::npos) << r;
    const std::string resto = r.substr(causas);
    double suma = 0;
    const std::regex importe(R"(\((-?[0-9]+\.[0-9]{2})\))");
    for (auto it = std::sregex_iterator(resto.begin(), resto.end(), importe); it != std::sregex_iterator(); ++it) {
      const double parte = qv::TextToReal((*it)[1].str());
      EXPECT_GE(std::fabs(parte), 0.005) << r;
      suma += parte;
    }
    EXPECT_NEAR(suma, diferencia, 0.0051) << r;
  }
};

TEST_P(OrderAmountsTest, WhatWasPaidTheOrderAndItsNoteSideBySideOnBothRoads) {
  ::qv::testing::ScopedLocale locale(GetParam());
  if (GetParam()[0] != '\0' && !locale.Active()) GTEST_SKIP() << GetParam() << " is not installed";
  PrepararPedidos(false,
                  {{"PrestaShop", "Calcular IVA Pedidos", "1"},
                   {"PrestaShop", "Aplicar Tarifa Cliente", "1"},
                   {"PrestaShop", "Importar Pedidos Pendientes", "0"},
                   // Without the completeness rule, so that an order is served in part.
                   {"PrestaShop", "Propiedades dinamicas", "0"},
                   {"PrestaShop", "Pedidos propiedades dinamicas", "0"}},
                  false);
  ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (33, 'BAR001', '2020-01-01')");
  ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (34, 'GUI001', '2020-01-01')");
  ExecCompany("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (35, 'PAN001', '2020-01-01')");
  ExecCompany("UPDATE OR INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1) MATCHING (ID_IVA)");
  // Shop customer 3 is ERP customer 2 (no rate of its own), 4 is ERP
  // customer 3 (rate 2), 5 is ERP customer 1 (with the surcharge).
  ExecCompany("UPDATE CLIENTE SET TARIFA = '', CONRECARGO = 'N', DTO = 0 WHERE CLIENTE_ = 2");
  ExecCompany("UPDATE CLIENTE SET TARIFA = '2', CONRECARGO = 'N', DTO = 0 WHERE CLIENTE_ = 3");
  ExecCompany("UPDATE CLIENTE SET TARIFA = '', CONRECARGO = 'S', DTO = 0 WHERE CLIENTE_ = 1");
  ExecCompany("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (4, 3, 'S')");
  ExecCompany("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (5, 1, 'S')");
  // The trousers (PAN001) carry an included extra tax of 0.50 a unit and
  // their sizes are dynamic: S holds 3 (oldest), M 4, L 5 (newest).
  ExecCompany("INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, PORCENTAJE_TASA, "
              "IMPORTE_TASA, TASA_INCLUIDA) VALUES (1, 'Envases', 1, 1, 0, 0.5, 'S')");
  ExecCompany("UPDATE ARTICULO SET TASA_ = 1, PORTASA = 0, IMPTASA = 0.5, TASA_INC = 'S' WHERE ARTICULO_ = 'PAN001'");
  ExecCompany("UPDATE SERIE SET TASAS = 'S' WHERE SERIE_ = 2");
  ExecCompany("UPDATE PROPIEDAD SET VALORESDINAMICOS = 1 WHERE PROPIEDAD_ = 'TALLA'");
  ExecCompany("UPDATE DESG_ALMACEN SET STOCK = 0 WHERE ARTICULO_ = 'PAN001' AND ALMACEN_ = '001'");
  ExecCompany("UPDATE DESG_ALMACEN SET STOCK = 3, DESGFECHAALTA = '2024-01-01' WHERE ARTICULO_ = 'PAN001' AND "
              "ALMACEN_ = '001' AND DESGLOSE_ = 1");
  ExecCompany("UPDATE DESG_ALMACEN SET STOCK = 4, DESGFECHAALTA = '2024-06-01' WHERE ARTICULO_ = 'PAN001' AND "
              "ALMACEN_ = '001' AND DESGLOSE_ = 2");
  ExecCompany("UPDATE DESG_ALMACEN SET STOCK = 5, DESGFECHAALTA = '2024-09-01' WHERE ARTICULO_ = 'PAN001' AND "
              "ALMACEN_ = '001' AND DESGLOSE_ = 3");

  const auto sinCambios = [](qv::shop::Store&, long long) {};
  const auto nada = [](qv::shop::Store&) {};
  long long regla = 0;
  const auto conRegla = [&](std::map<std::string, std::string> valores) {
    return [&regla, valores](qv::shop::Store& s, long long) {
      auto v = valores;
      v["active"] = "1";
      v["code"] = "";
      v["quantity"] = "100";
      v["name@1"] = "Regla";
      regla = s.Insert("cart_rules", v);
    };
  };
  const auto sinRegla = [&](qv::shop::Store& s) { s.SetValue("cart_rules", regla, "active", "0"); };
  const std::set<std::string> ninguna;
  // The cart's own price of a product.
  const auto precioCarrito = [](long long producto, const char* precio) {
    return [producto, precio](qv::shop::Store& s, long long carrito) {
      s.Insert("specific_prices", {{"id_product", std::to_string(producto)}, {"id_product_attribute", "0"},
                                   {"id_shop", "1"}, {"id_cart", std::to_string(carrito)}, {"id_currency", "0"},
                                   {"id_country", "0"}, {"id_group", "0"}, {"id_customer", "0"}, {"price", precio},
                                   {"from_quantity", "1"}, {"reduction", "0"}, {"reduction_tax", "1"},
                                   {"reduction_type", "amount"}, {"from", "0000-00-00 00:00:00"},
                                   {"to", "0000-00-00 00:00:00"}});
    };
  };
  const std::vector<CasoImportes> casos = {
      {"plain", 3, 1, {{31, 0, 2}}, sinCambios, nada, ninguna, ninguna},
      {"two VAT rates", 3, 1, {{33, 0, 1}, {34, 0, 3}}, sinCambios, nada, ninguna, ninguna},
      {"surcharge with shipping", 5, 2, {{31, 0, 2}, {33, 0, 1}}, sinCambios, nada, {kRecargo}, {kRecargo}},
      {"free goods with paid shipping", 3, 2, {{31, 0, 1}, {34, 0, 2}},
       conRegla({{"reduction_percent", "100"}, {"id_customer", "3"}}), sinRegla, ninguna, ninguna},
      {"a voucher", 3, 2, {{31, 0, 3}, {33, 0, 2}},
       conRegla({{"reduction_amount", "5"}, {"reduction_tax", "1"}, {"id_customer", "3"}}), sinRegla, ninguna,
       ninguna},
      // 4 x 13.574 less 10 %: the VAT rounded line by line and then
      // discounted and the goods' amounts part by a cent each way; the
      // surcharge is all the difference.
      {"surcharge with a voucher", 5, 1, {{33, 0, 4}},
       conRegla({{"reduction_percent", "10"}, {"id_customer", "5"}}), sinRegla, {kRecargo}, {kRecargo}},
      {"the customer's rate", 4, 1, {{31, 0, 4}, {33, 0, 1}}, sinCambios, nada, ninguna, {kTarifa}},
      {"a split line with extra tax", 3, 1, {{35, 0, 5}}, sinCambios, nada, ninguna, ninguna},
      // 5 x 16.49 (13.628099 + 21 %) with 0.50 of tax in each: the tax's VAT
      // is 0.525; the note splits the line over M (2) and L (3).
      {"a split line with extra tax at 16.49", 3, 1, {{35, 0, 5}}, precioCarrito(35, "13.628099"), nada, ninguna,
       ninguna},
      // What the two splits before it left: 2 of the 5 units (L).
      {"a partly served line", 3, 1, {{35, 0, 5}}, sinCambios, nada, ninguna, ninguna, 2.0 / 5},
      {"6-decimal combination prices", 3, 1, {{32, 45, 10}, {31, 0, 3}}, sinCambios, nada, ninguna, ninguna},
      {"3 x 0.333", 3, 1, {{31, 0, 3}}, precioCarrito(31, "0.333"), nada, ninguna, ninguna},
  };

  std::vector<long long> ids;
  shop_->WithStore([&](qv::shop::Store& s) {
    const auto producto = [&](long long id, const char* precio, const char* grupo) {
      s.Insert("products", {{"price", precio}, {"id_tax_rules_group", grupo}, {"name@1", "P" + std::to_string(id)},
                            {"active", "1"}},
               id);
    };
    producto(31, "10", "1");
    producto(32, "13.628099", "1");
    producto(33, "12.34", "2");
    producto(34, "7.77", "3");
    producto(35, "20", "1");
    s.Insert("combinations", {{"id_product", "32"}, {"price", "0"}, {"minimal_quantity", "1"}}, 45);
    long long id = 200;
    for (const CasoImportes& c : casos) {
      PonerPedidoDeCarrito(s, id, c.cliente, c.transportista, c.filas, c.antes);
      c.despues(s);
      ids.push_back(id++);
    }
  });
  ASSERT_EQ(One("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT IN (3, 4, 5)"), "3");

  const std::string empujado = company_, barrido = company_ + ".barrido.fdb";
  fs::copy_file(empujado, barrido);
  fs::permissions(barrido, fs::status(empujado).permissions());

  Arrancar();
  const std::string spool = modulo_.datos->Logs()->SpoolPath();
  for (long long id : ids) RecibirPedido(modulo_, std::to_string(id));
  const std::string avisosEmpujado = ReadFile(spool);
  for (size_t i = 0; i < casos.size(); ++i) Comprobar(casos[i], ids[i], avisosEmpujado, true);
  EXPECT_EQ(Enlaces(), std::to_string(ids.size()));

  company_ = barrido;
  WriteSettings();
  Arrancar();
  fs::remove(modulo_.datos->Logs()->SpoolPath());
  RecibirPedidosPendientes(modulo_);
  const std::string avisosBarrido = ReadFile(modulo_.datos->Logs()->SpoolPath());
  for (size_t i = 0; i < casos.size(); ++i) Comprobar(casos[i], ids[i], avisosBarrido, false);
  EXPECT_EQ(Enlaces(), std::to_string(ids.size())) << MainLog();
  modulo_.datos.reset();
  company_ = empujado;
}

INSTANTIATE_TEST_SUITE_P(Locales, OrderAmountsTest, ::testing::Values("", "es_ES.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return i.param[0] == '\0' ? std::string("EnvironmentLocale") : std::string("Spanish");
                         });

}  // namespace
}  // namespace qv::service::testing
