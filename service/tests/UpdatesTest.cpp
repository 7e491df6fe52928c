// The timed product and combination updates over loopback HTTP against the
// shop stand-in, on a stand-in company database with the link tables: what
// changed in the ERP reaches the shop (read back through its webservice),
// what did not change is not asked for, a failure leaves the link pending
// for the next tick, and a change made while an element is being sent is
// sent again.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "service/QuiventaService.h"
#include "service/TimedUpdates.h"
#include "service/tests/UpdatesTestSupport.h"

namespace qv::service::testing {
namespace {

class UpdatesTest : public UpdatesEnv {
 protected:
  // Requests the shop answered other than with an authentication challenge
  // (the module's put client answers the first challenge, then sends its
  // credentials straight away).
  int Respondidas(const std::string& metodo, const std::string& recurso) {
    int n = 0;
    for (const auto& r : shop_->Requests())
      if (r.method == metodo && r.resource == recurso && r.status != 401) ++n;
    return n;
  }
  void Productos(const std::function<void()>& pendientes = {}) { ActualizarProductosProgramado(modulo_, pendientes); }
  void Combinaciones(const std::function<void()>& pendientes = {}) {
    ActualizarCombinacionesProgramado(modulo_, pendientes);
  }
  // An ERP change of the cap's rate 1 (VAT included: 12.10 is a net 10).
  void CambiarGorra(const std::string& tarifa = "12.10") {
    ExecCompany("UPDATE ARTICULO SET TARIFA1 = " + tarifa + " WHERE ARTICULO_ = 'GOR001'");
  }
  // An ERP change of the T-shirt's variant 2: rate 1 up by 1.21 (a net 1).
  void CambiarVariante2(const std::string& incremento = "1.21") {
    ExecCompany("UPDATE DESGLOSE SET TARIFA1 = 16.49 + " + incremento +
                " WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ = 2");
  }
  // The id of the shop's stock row of a product (combination 0) or combination.
  long long FilaStock(long long producto, long long combinacion) {
    long long id = 0;
    shop_->WithStore([&](qv::shop::Store& s) {
      for (const qv::shop::Element* e : s.List("stock_availables"))
        if (e->values.at("id_product") == std::to_string(producto) &&
            e->values.at("id_product_attribute") == std::to_string(combinacion))
          id = e->id;
    });
    return id;
  }
  static constexpr const char* kGorraEnviada = ", 3, ActualizarProductos, -, Artículo 4 (GOR001) actualizado correctamente.";
  static constexpr const char* kVariante2Enviada =
      ", 3, ActualizarCombinaciones, -, Combinación 2 actualizada y sincronizada correctamente.";
};

TEST_F(UpdatesTest, AChangedArticleReachesTheShopWithPriceAndStockAndTheOthersAreNotAsked) {
  CambiarGorra();
  ExecCompany("UPDATE ARTALMACEN SET STOCK = 40 WHERE ARTICULO_ = 'GOR001' AND ALMACEN_ = '001'");
  ASSERT_EQ(Sinc("GOR001"), "N");
  ASSERT_EQ(Sinc("CAM001"), "S");
  shop_->ResetCounts();
  Productos();
  // Only the changed product was fetched and put, after one order listing.
  EXPECT_EQ(shop_->Count("GET", "orders"), 1);
  EXPECT_EQ(shop_->Count("GET", "products"), 1);
  EXPECT_EQ(Respondidas("PUT", "products"), 1);
  const auto requests = shop_->Requests();
  for (const auto& r : requests) EXPECT_EQ(r.target.find("/products/1"), std::string::npos) << r.target;
  EXPECT_EQ(ShopField("products", 4, "price"), "10.000000");
  EXPECT_EQ(ShopStock(4, 0), "47");  // 40 + 7, every warehouse
  EXPECT_EQ(Sinc("GOR001"), "S");
  EXPECT_EQ(LogCount(", 3, ActualizarProductos, -, Artículo 4 (GOR001) actualizado correctamente."), 1) << MainLog();
  EXPECT_EQ(MainLog().find(", 0, "), std::string::npos) << MainLog();

  // Nothing pending: one information record and no request to the shop.
  shop_->ResetCounts();
  Productos();
  EXPECT_EQ(shop_->TotalCount(), 0);
  EXPECT_EQ(LogCount(", 2, ActualizarProductos, -, Todos los artículos están sincronizados en la tienda online."), 1);
}

// An order placed in the shop between two elements of one tick holds the
// second element back: its stock is not overwritten with the ERP's, which
// does not know the order yet.
TEST_F(UpdatesTest, AnOrderPlacedDuringATickHoldsItsProductBack) {
  CambiarGorra();
  ExecCompany("UPDATE ARTICULO SET TARIFA2 = 31 WHERE ARTICULO_ = 'CAM001'");
  ASSERT_EQ(Sinc("GOR001"), "N");
  ASSERT_EQ(Sinc("CAM001"), "N");
  shop_->ResetCounts();
  bool pedido = false;
  Productos([&] {
    if (pedido) return;
    pedido = true;  // after the first element's check: an order of both products
    shop_->WithStore([](qv::shop::Store& s) {
      const long long id = s.Insert("orders", {{"id_customer", "1"}, {"id_address_delivery", "1"},
                                               {"id_address_invoice", "1"}, {"id_carrier", "1"},
                                               {"current_state", "2"}, {"module", "ps_wirepayment"}},
                                    3000);
      for (const char* producto : {"1", "4"})
        s.Insert("order_details", {{"id_order", std::to_string(id)}, {"product_id", producto},
                                   {"product_attribute_id", "0"}, {"product_quantity", "1"}, {"product_name", "x"}});
    });
  });
  ASSERT_TRUE(pedido);
  EXPECT_EQ(shop_->Count("GET", "orders"), 2);  // the listing, then only what came after it
  EXPECT_EQ(shop_->Count("GET", "products"), 1);
  EXPECT_NE(Sinc("GOR001"), Sinc("CAM001"));
  EXPECT_EQ(LogCount("no se ha podido actualizar debido a que existen pedidos no sincronizados"), 1) << MainLog();
}

TEST_F(UpdatesTest, AChangedCombinationReachesTheShopWithItsPriceImpactAndStock) {
  CambiarVariante2();
  ExecCompany("UPDATE DESG_ALMACEN SET STOCK = 11 WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ = 2 AND ALMACEN_ = '001'");
  ASSERT_EQ(SincCombinacion(2), "N");
  ASSERT_EQ(SincCombinacion(1), "S");
  shop_->ResetCounts();
  Combinaciones();
  EXPECT_EQ(shop_->Count("GET", "combinations"), 1);
  EXPECT_EQ(Respondidas("PUT", "combinations"), 1);
  EXPECT_EQ(shop_->Count("GET", "orders"), 1);
  EXPECT_EQ(ShopField("combinations", 2, "price"), "1.000000");
  EXPECT_EQ(ShopStock(1, 2), "16");  // 11 + 5
  EXPECT_EQ(SincCombinacion(2), "S");
  EXPECT_EQ(LogCount(", 3, ActualizarCombinaciones, -, Combinación 2 actualizada y sincronizada correctamente."), 1)
      << MainLog();

  shop_->ResetCounts();
  Combinaciones();
  EXPECT_EQ(shop_->TotalCount(), 0);
  EXPECT_EQ(LogCount("Todos las combinaciones están sincronizadas en la tienda online."), 1);
}

TEST_F(UpdatesTest, TheShopWarehouseAloneCountsWhenStockIsOfTheShopWarehouse) {
  Settings({{"PrestaShop", "Stock a Exportar", "1"}});
  CambiarGorra();
  CambiarVariante2();
  Productos();
  Combinaciones();
  EXPECT_EQ(ShopStock(4, 0), "24");
  EXPECT_EQ(ShopStock(1, 2), "19");
  // A warehouse without rows for the article sends 0.
  Settings({{"PrestaShop", "Stock a Exportar", "1"}, {"PrestaShop", "Almacen PrestaShop", "009"}});
  CambiarGorra("12.20");
  Productos();
  EXPECT_EQ(ShopStock(4, 0), "0");
  EXPECT_EQ(Sinc("GOR001"), "S");
}

// An ERP change made while the element is on its way (between the selection
// and the mark) keeps it pending; the next tick sends the new values.
TEST_F(UpdatesTest, AChangeWhileTheElementIsSentIsSentAgainAtTheNextTick) {
  struct Caso {
    const char* nombre;
    bool combinacion;
    int llamada;  // the yield of the main loop at which the ERP changes
  };
  // Products yield before their fetch and again after the put (images);
  // combinations before their fetch.
  for (const Caso& c : {Caso{"product, after its put", false, 2}, Caso{"product, before its fetch", false, 1},
                        Caso{"combination, before its fetch", true, 1}}) {
    SCOPED_TRACE(c.nombre);
    if (c.combinacion) CambiarVariante2(); else CambiarGorra();
    int llamadas = 0;
    const auto cambio = [&] {
      if (++llamadas != c.llamada) return;
      if (c.combinacion) CambiarVariante2("2.42"); else CambiarGorra("14.52");
    };
    const std::string enviada = c.combinacion ? kVariante2Enviada : kGorraEnviada;
    const std::string cambiada = c.combinacion ? ", 2, ActualizarCombinaciones, -, La combinación 2 ha cambiado en el ERP "
                                                 "durante su actualización; se enviará de nuevo"
                                               : ", 2, ActualizarProductos, -, El artículo GOR001 ha cambiado en el ERP "
                                                 "durante su actualización; se enviará de nuevo";
    const int enviadas = LogCount(enviada), cambiadas = LogCount(cambiada);
    if (c.combinacion) Combinaciones(cambio); else Productos(cambio);
    EXPECT_GE(llamadas, c.llamada);
    EXPECT_EQ(c.combinacion ? SincCombinacion(2) : Sinc("GOR001"), "N") << MainLog();
    // Said once, and not followed by a success for the same send.
    EXPECT_EQ(LogCount(cambiada), cambiadas + 1) << MainLog();
    EXPECT_EQ(LogCount(enviada), enviadas) << MainLog();
    if (c.combinacion) Combinaciones(); else Productos();
    EXPECT_EQ(c.combinacion ? SincCombinacion(2) : Sinc("GOR001"), "S");
    EXPECT_EQ(LogCount(enviada), enviadas + 1);
    EXPECT_EQ(c.combinacion ? ShopField("combinations", 2, "price") : ShopField("products", 4, "price"),
              c.combinacion ? "2.000000" : "12.000000");
  }
}

// "Stock a Exportar" not chosen (-1, the configuration's default): no
// request at all, one error record per run, the links stay pending.
TEST_F(UpdatesTest, StockToExportNotChosenSendsNothingAndSaysSoOncePerRun) {
  for (const char* valor : {"-1", "7"}) {
    SCOPED_TRACE(valor);
    Settings({{"PrestaShop", "Stock a Exportar", valor}});
    CambiarGorra();
    CambiarVariante2();
    shop_->ResetCounts();
    const int antes = LogCount(", 0, ");
    Productos();
    Combinaciones();
    EXPECT_EQ(shop_->TotalCount(), 0);
    EXPECT_EQ(LogCount(", 0, ActualizarProductos, -, No se actualizan los productos: \"Stock a Exportar\" no tiene un valor válido (" +
                       std::string(valor) + ")"),
              1)
        << MainLog();
    EXPECT_EQ(LogCount(", 0, ActualizarCombinaciones, -, No se actualizan las combinaciones: \"Stock a Exportar\""),
              std::string(valor) == "-1" ? 1 : 2);
    EXPECT_EQ(LogCount(", 0, ") - antes, 2);
    EXPECT_EQ(Sinc("GOR001"), "N");
    EXPECT_EQ(SincCombinacion(2), "N");
  }
  // Without the setting in the file at all the same holds.
  std::filesystem::remove(dataDir_ + "/Quiventa.ini");
  WriteSettings({{"PrestaShop", "URL PrestaShop", shop_->BaseUrl()}, {"PrestaShop", "Webservice API Key", kUpdatesKey}});
  shop_->ResetCounts();
  Productos();
  EXPECT_EQ(shop_->TotalCount(), 0);
  EXPECT_EQ(LogCount("No se actualizan los productos: \"Stock a Exportar\" no tiene un valor válido (-1)"), 2);
}

TEST_F(UpdatesTest, NoShopOrKeyMeansNoRequestAndNoRecord) {
  CambiarGorra();
  for (const char* clave : {"URL PrestaShop", "Webservice API Key"}) {
    Settings({{"PrestaShop", clave, ""}});
    shop_->ResetCounts();
    const std::string antes = MainLog();
    Productos();
    Combinaciones();
    EXPECT_EQ(shop_->TotalCount(), 0);
    EXPECT_EQ(MainLog(), antes);
  }
}

// A failure of the shop at any request of an element (its fetch, its put,
// its stock, its pictures) leaves its link pending, says why, and does not
// stop the other elements; the next tick sends it.
TEST_F(UpdatesTest, AShopFailureLeavesTheLinkPendingForTheNextTick) {
  struct Caso {
    const char* nombre;
    bool combinacion;
    qv::shop::Fault fallo;
    const char* registro;
    bool otroPasa = true;
  };
  auto fallo = [](const char* metodo, const char* ruta, int estado, bool cortar) {
    qv::shop::Fault f;
    f.method = metodo;
    f.pathPrefix = ruta;
    f.status = estado;
    f.body = estado ? "<?xml version=\"1.0\"?><prestashop><errors><error><code><![CDATA[0]]></code>"
                      "<message><![CDATA[Internal error]]></message></error></errors></prestashop>"
                    : "";
    f.drop = cortar;
    f.times = cortar ? 2 : 1;  // a dropped reused connection is tried again once
    return f;
  };
  // The stock rows of the cap and of the T-shirt's variant 2.
  const std::string filaGorra = "/api/stock_availables/" + std::to_string(FilaStock(4, 0));
  const std::string filaVariante2 = "/api/stock_availables/" + std::to_string(FilaStock(1, 2));
  // A picture of the cap that the first case's tick cannot post.
  std::filesystem::create_directories(PicturesDir() + "/GOR001");
  WriteJpeg(PicturesDir() + "/GOR001/a.jpg");
  const Caso casos[] = {
      {"product picture post 500", false, fallo("POST", "/api/images/products/4", 500, false),
       ", 0, Sistema, -, La imagen a.jpg no se ha subido correctamente."},
      {"product stock put 500", false, fallo("PUT", filaGorra.c_str(), 500, false),
       ", 0, ActualizarStockProducto, -, Error actualizando stock del producto 4: "},
      {"product stock row fetch 500", false, fallo("GET", filaGorra.c_str(), 500, false),
       ", 0, ActualizarStockProducto, -, Error actualizando stock del producto 4"},
      {"combination stock put 500", true, fallo("PUT", filaVariante2.c_str(), 500, false),
       ", 0, ActualizarStock, -, Error actualizando el stock de la combinación 2: "},
      {"combination stock put dropped", true, fallo("PUT", filaVariante2.c_str(), 0, true),
       ", 0, ActualizarStock, -, Error actualizando stock de la combinación 2: "},
      {"product fetch 500", false, fallo("GET", "/api/products/4", 500, false),
       ", 0, ActualizarProductos, -, Artículo GOR001: HTTP/1.1 500 Internal Server Error"},
      {"product put dropped", false, fallo("PUT", "/api/products/4", 0, true), ", 0, ActualizarProductos, -, Artículo GOR001: "},
      {"order listing dropped", false, fallo("GET", "/api/orders", 0, true),
       ", 0, ActualizarProductos, -, Artículo GOR001: El producto 4 (GOR001) no se ha podido actualizar debido a que "
       "existen pedidos no sincronizados", false},
      {"combination fetch dropped", true, fallo("GET", "/api/combinations/2", 0, true),
       ", 0, ActualizarCombinaciones, -, Combinación 2: "},
      {"combination put 500", true, fallo("PUT", "/api/combinations/2", 500, false),
       ", 0, ActualizarCombinaciones, -, Ha habido un error actualizando la combinación 2: "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    if (c.combinacion) {
      CambiarVariante2();
      ExecCompany("UPDATE DESGLOSE SET TARIFA1 = 20 WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ = 1");
    } else {
      CambiarGorra();
      ExecCompany("UPDATE ARTICULO SET TARIFA2 = 30 WHERE ARTICULO_ = 'CAM001'");
    }
    shop_->ClearFaults();
    shop_->AddFault(c.fallo);
    shop_->ResetCounts();
    const int antes = LogCount(c.registro);
    const std::string enviada = c.combinacion ? kVariante2Enviada : kGorraEnviada;
    const int enviadas = LogCount(enviada);
    if (c.combinacion) Combinaciones(); else Productos();
    EXPECT_EQ(LogCount(c.registro), antes + 1) << MainLog();
    EXPECT_EQ(c.combinacion ? SincCombinacion(2) : Sinc("GOR001"), "N");
    EXPECT_EQ(LogCount(enviada), enviadas) << MainLog();
    // The other element of the tick went through (without an order
    // listing, no element may go).
    EXPECT_EQ(c.combinacion ? SincCombinacion(1) : Sinc("CAM001"), c.otroPasa ? "S" : "N") << MainLog();
    shop_->ClearFaults();
    if (c.combinacion) Combinaciones(); else Productos();
    EXPECT_EQ(c.combinacion ? SincCombinacion(2) : Sinc("GOR001"), "S");
    EXPECT_EQ(c.combinacion ? ShopField("combinations", 2, "price") : ShopField("products", 4, "price"),
              c.combinacion ? "1.000000" : "10.000000");
  }
}

// A product put refused by the shop still gets its stock but stays pending,
// with the shop's answer, and goes at the next tick; a product the shop no
// longer has is a warning naming the ERP code, at every tick; a product in
// an order not yet imported is not even fetched.
TEST_F(UpdatesTest, RefusedPutsDeletedProductsAndPendingOrders) {
  CambiarGorra();
  qv::shop::Fault refused;
  refused.method = "PUT";
  refused.pathPrefix = "/api/products/4";
  refused.status = 400;
  refused.body = "refused";
  shop_->AddFault(refused);
  ExecCompany("UPDATE ARTALMACEN SET STOCK = 50 WHERE ARTICULO_ = 'GOR001' AND ALMACEN_ = '001'");
  Productos();
  EXPECT_EQ(LogCount(", 0, ActualizarProductos, -, El producto 4 no se ha actualizado correctamente refused"), 1)
      << MainLog();
  EXPECT_EQ(LogCount(", 2, ActualizarProductos, -, Procedemos a actualizar el stock del producto 4"), 1);
  EXPECT_EQ(ShopStock(4, 0), "57");
  EXPECT_EQ(Sinc("GOR001"), "N");
  EXPECT_EQ(LogCount(kGorraEnviada), 0) << MainLog();
  EXPECT_EQ(LogCount(", 1, ActualizarProductos, -, Artículo 4 (GOR001) no se ha actualizado por completo; queda "
                     "pendiente y se enviará de nuevo en la próxima actualización."),
            1);
  shop_->ResetCounts();
  Productos();  // the shop takes it now
  EXPECT_EQ(Respondidas("PUT", "products"), 1);
  EXPECT_EQ(Sinc("GOR001"), "S");
  EXPECT_EQ(ShopField("products", 4, "price"), "10.000000");
  EXPECT_EQ(LogCount(kGorraEnviada), 1);

  // Deleted in the shop.
  shop_->WithStore([](qv::shop::Store& s) { s.Remove(*qv::shop::FindResource("products"), 4); });
  CambiarGorra("13");
  Productos();
  Productos();
  EXPECT_EQ(LogCount(", 1, ActualizarProductos, -, El artículo GOR001 no existe en la tienda online. Es necesario "
                     "desasociarlo del módulo para no seguir intentando actualizarlo."),
            2)
      << MainLog();
  EXPECT_EQ(Sinc("GOR001"), "N");

  // The T-shirt in a shop order that the ERP has not imported.
  shop_->WithStore([](qv::shop::Store& s) {
    const long long id = s.Insert("orders", {{"id_customer", "1"}, {"id_address_delivery", "1"},
                                             {"id_address_invoice", "1"}, {"id_carrier", "1"}, {"current_state", "2"},
                                             {"module", "ps_wirepayment"}},
                                  2000);
    s.Insert("order_details", {{"id_order", std::to_string(id)}, {"product_id", "1"}, {"product_attribute_id", "2"},
                               {"product_quantity", "1"}, {"product_name", "x"}});
  });
  ExecCompany("UPDATE ARTICULO SET TARIFA2 = 31 WHERE ARTICULO_ = 'CAM001'");
  CambiarVariante2();
  shop_->ResetCounts();
  Productos();
  Combinaciones();
  EXPECT_EQ(LogCount(", 0, ActualizarProductos, -, Artículo CAM001: El producto 1 (CAM001) no se ha podido actualizar "
                     "debido a que existen pedidos no sincronizados entre PrestaShop y el ERP que contienen dicho artículo."),
            1)
      << MainLog();
  EXPECT_EQ(LogCount(", 0, ActualizarCombinaciones, -, Combinación 2: La combinación 2 (Desglose 2) del artículo CAM001 "
                     "no se ha podido actualizar"),
            1);
  EXPECT_EQ(shop_->Count("GET", "products"), 1);  // only the deleted cap
  // The article's rate changed: its other combination, in no pending order,
  // is pending too and sent.
  EXPECT_EQ(shop_->Count("GET", "combinations"), 1);
  EXPECT_EQ(Sinc("CAM001"), "N");
  EXPECT_EQ(SincCombinacion(2), "N");
}

// What the selection leaves out: a withdrawn article, one not published on
// the web; a combination whose product link has no shop id.
TEST_F(UpdatesTest, WithdrawnUnpublishedAndUnlinkedElementsAreNotSelected) {
  ExecCompany("UPDATE ARTICULO SET FECHABAJA = '2024-06-01', TARIFA1 = 12.10 WHERE ARTICULO_ = 'GOR001'");
  ExecCompany("UPDATE ARTICULO SET ARTWEB = 0, TARIFA2 = 33 WHERE ARTICULO_ = 'CAM001'");
  CambiarVariante2();
  shop_->ResetCounts();
  Productos();
  Combinaciones();
  EXPECT_EQ(shop_->TotalCount(), 0);
  EXPECT_EQ(Sinc("GOR001"), "N");
  // A withdrawn article that is still published keeps its combinations updated.
  ExecCompany("UPDATE ARTICULO SET ARTWEB = 1, FECHABAJA = '2024-06-01' WHERE ARTICULO_ = 'CAM001'");
  CambiarVariante2();
  Combinaciones();
  EXPECT_EQ(SincCombinacion(2), "S");
  EXPECT_EQ(ShopField("combinations", 2, "price"), "1.000000");
  // The product link without shop id: its pending combination is not taken.
  ExecCompany("UPDATE PS_ARTICULO SET ID_PRODUCT = NULL WHERE ARTICULO_ = 'CAM001'");
  ExecCompany("UPDATE PS_COMBINACION SET PS_SINC = 'N' WHERE ID_COMBINACION = 2");
  shop_->ResetCounts();
  Combinaciones();
  EXPECT_EQ(shop_->TotalCount(), 0);
}

// The shop has no stock row for the element: nothing to set, so the element
// is not synchronised; it stays pending, says so at every tick, and goes
// once the shop has the row again.
TEST_F(UpdatesTest, AnElementWithoutAStockRowInTheShopStaysPending) {
  CambiarGorra();
  CambiarVariante2();
  const long long filaGorra = FilaStock(4, 0), filaVariante2 = FilaStock(1, 2);
  ASSERT_NE(filaGorra, 0);
  ASSERT_NE(filaVariante2, 0);
  shop_->WithStore([&](qv::shop::Store& s) {
    const qv::shop::ResourceDef& stock = *qv::shop::FindResource("stock_availables");
    s.Remove(stock, filaGorra);
    s.Remove(stock, filaVariante2);
  });
  for (int tick = 1; tick <= 2; ++tick) {
    SCOPED_TRACE(tick);
    Productos();
    Combinaciones();
    EXPECT_EQ(Sinc("GOR001"), "N");
    EXPECT_EQ(SincCombinacion(2), "N");
    EXPECT_EQ(LogCount(", 0, ActualizarStockProducto, -, Error actualizando stock del producto 4: la tienda no tiene "
                       "fila de stock para el producto"),
              tick)
        << MainLog();
    EXPECT_EQ(LogCount(", 0, ActualizarStock, -, Error actualizando el stock de la combinación 2: la tienda no tiene "
                       "una única fila de stock"),
              tick);
    EXPECT_EQ(LogCount(", 1, ActualizarCombinaciones, -, Combinación 2 no se ha actualizado por completo; queda "
                       "pendiente"),
              tick);
    EXPECT_EQ(LogCount(kGorraEnviada), 0);
    EXPECT_EQ(LogCount(kVariante2Enviada), 0);
  }
  shop_->WithStore([&](qv::shop::Store& s) {
    s.Insert("stock_availables", {{"id_product", "4"}, {"id_product_attribute", "0"}, {"quantity", "1"}});
    s.Insert("stock_availables", {{"id_product", "1"}, {"id_product_attribute", "2"}, {"quantity", "1"}});
  });
  Productos();
  Combinaciones();
  EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
  EXPECT_EQ(SincCombinacion(2), "S");
  EXPECT_EQ(ShopStock(4, 0), "31");
  EXPECT_EQ(ShopStock(1, 2), "24");
}

// A picture link of the marking after the migration (DECLINATION 0 or
// below) names no shop image: once its file has gone it is dropped without
// a request, and the product is synchronised.
TEST_F(UpdatesTest, AMarkedPictureLinkWhoseFileWentIsDroppedWithoutARequest) {
  Settings({{"PrestaShop", "Eliminar Imagenes", "1"}});
  std::filesystem::create_directories(PicturesDir() + "/GOR001");
  WriteJpeg(PicturesDir() + "/GOR001/queda.jpg");
  ExecCompany("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (4, 0, 'queda.jpg')");
  ExecCompany("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (4, -1, 'borrada.jpg')");
  ExecCompany("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (4, -2, 'otra.jpg')");
  CambiarGorra();
  shop_->ResetCounts();
  Productos();
  EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
  EXPECT_EQ(shop_->Count("DELETE", "images/products"), 0);
  EXPECT_EQ(shop_->Count("POST", "images/products"), 0);  // queda.jpg counts as sent
  EXPECT_EQ(One("SELECT LIST(NOMBRE_IMAGEN) FROM PS_IMAGEN_ARTICULO"), "queda.jpg");
  EXPECT_EQ(LogCount(", 2, Sistema, -, La imagen borrada.jpg del artículo GOR001 (ID: 4) ya no está en la carpeta "
                     "de imágenes; se ha eliminado su enlace"),
            1);
  EXPECT_EQ(LogCount("Identificador no válido"), 0);
  EXPECT_EQ(LogCount(kGorraEnviada), 1);
}

// A stop asked for while a products tick runs (systemd's SIGTERM, seen by
// the main loop when the update yields to it) ends the walk before the next
// element: the element under way is finished, the others stay pending and
// nothing more is asked of the shop, the combinations included.
TEST_F(UpdatesTest, AStopEndsTheTickBeforeTheNextElement) {
  CambiarGorra();
  ExecCompany("UPDATE ARTICULO SET TARIFA2 = 31 WHERE ARTICULO_ = 'CAM001'");  // and its combinations
  ASSERT_EQ(SincCombinacion(1), "N");
  boost::asio::io_context io;
  OpcionesServicio o;
  TQuiventa servicio(io, modulo_, o);
  servicio.EscucharSenales();
  int cesiones = 0;
  const std::function<void()> pendientes = [&] {
    // The first element yields before its fetch, then in its pictures step.
    if (++cesiones == 2) {
      ASSERT_EQ(::raise(SIGTERM), 0);
    }
    servicio.ProcesarMensajesPendientes();
  };
  const std::function<bool()> parando = [&] { return servicio.Detenido(); };
  shop_->ResetCounts();
  ActualizarProductosProgramado(modulo_, pendientes, parando);
  EXPECT_TRUE(servicio.Detenido());
  EXPECT_EQ(shop_->Count("GET", "products"), 1) << MainLog();
  EXPECT_EQ(LogCount(", 3, ActualizarProductos, -, "), 1);  // the first element went whole
  EXPECT_NE(Sinc("GOR001"), Sinc("CAM001"));
  EXPECT_EQ(LogCount(", 2, ActualizarProductos, -, El servicio se está deteniendo: la actualización de productos "
                     "termina aquí; los artículos pendientes se enviarán en la próxima actualización."),
            1)
      << MainLog();
  const int peticiones = shop_->TotalCount();
  ActualizarCombinacionesProgramado(modulo_, pendientes, parando);
  EXPECT_EQ(shop_->TotalCount(), peticiones);
  EXPECT_EQ(SincCombinacion(1), "N");
  EXPECT_EQ(SincCombinacion(2), "N");
}

// The article's price changes again while the put of one of its
// combinations, built from the article as it was, is held by the shop: the
// combination must not be marked synchronised with the old impact, and the
// next tick sends the new one.
TEST_F(UpdatesTest, AnArticlePriceChangeDuringItsCombinationsPutIsSentAgain) {
  ExecCompany("UPDATE ARTICULO SET TARIFA1 = 15.28 WHERE ARTICULO_ = 'CAM001'");  // impact of variant 2: net 1
  ASSERT_EQ(SincCombinacion(2), "N");
  bool cambiado = false;
  qv::shop::Fault retenida;
  retenida.method = "PUT";
  retenida.pathPrefix = "/api/combinations/2";
  retenida.hold = [&] {
    ExecCompany("UPDATE ARTICULO SET TARIFA1 = 14.07 WHERE ARTICULO_ = 'CAM001'");  // impact: net 2
    cambiado = true;
  };
  shop_->AddFault(retenida);
  Combinaciones();
  ASSERT_TRUE(cambiado);
  EXPECT_EQ(ShopField("combinations", 2, "price"), "1.000000");  // what the held put carried
  EXPECT_EQ(SincCombinacion(2), "N") << MainLog();
  EXPECT_EQ(LogCount(", 2, ActualizarCombinaciones, -, La combinación 2 ha cambiado en el ERP durante su "
                     "actualización; se enviará de nuevo en la próxima actualización."),
            1)
      << MainLog();
  EXPECT_EQ(LogCount(kVariante2Enviada), 0);
  Combinaciones();
  EXPECT_EQ(SincCombinacion(2), "S");
  EXPECT_EQ(ShopField("combinations", 2, "price"), "2.000000");
  EXPECT_EQ(LogCount(kVariante2Enviada), 1);
}

}  // namespace
}  // namespace qv::service::testing
