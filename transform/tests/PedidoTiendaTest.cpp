// The order import's reading of a shop order and what it checks and works
// out before any ERP write: damaged replies refused by element, the checks
// against the link tables, the document discount, the carriage VAT type, box
// quantities and the VAT rate of a row.
#include <functional>

#include "platform/runtime/Format.h"
#include "platform/runtime/testing/ScopedLocale.h"
#include "transform/PedidoTienda.h"
#include "transform/tests/TransformTestSupport.h"

namespace qv::transform::test {
namespace {

// Runs the order reading, checking and calculating functions against one intact shop reply and
// altered copies of it, comparing results and refusal texts. The XML goes through Leer into a
// TPedidoTienda, which ComprobarPedidoTienda then checks against the link tables; the calculation
// tests mostly fill the structure by hand instead. Error turns a thrown refusal into text, so
// success and failure are compared alike. ReplaceFirst alters only the first match and returns the
// text unchanged when nothing matches, so a pattern must be unique or carry its closing tag, and
// must follow any edit to kPedido.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// An order as the shop writes it, with two rows.
const std::string kPedido =
    "<prestashop><order><id><![CDATA[12]]></id><id_address_delivery><![CDATA[5]]></id_address_delivery>"
    "<id_customer><![CDATA[3]]></id_customer><id_carrier><![CDATA[2]]></id_carrier>"
    "<module><![CDATA[ps_wirepayment]]></module><reference><![CDATA[XKBKNABJK]]></reference>"
    "<date_add><![CDATA[2099-03-05 10:20:30]]></date_add><gift_message><![CDATA[Para Ana]]></gift_message>"
    "<total_discounts_tax_incl><![CDATA[10.000000]]></total_discounts_tax_incl>"
    "<total_paid_tax_incl><![CDATA[90.000000]]></total_paid_tax_incl>"
    "<total_paid_tax_excl><![CDATA[74.380000]]></total_paid_tax_excl>"
    "<total_shipping_tax_incl><![CDATA[5.000000]]></total_shipping_tax_incl>"
    "<total_shipping_tax_excl><![CDATA[4.130000]]></total_shipping_tax_excl>"
    "<associations><order_rows nodeType=\"order_row\" virtualEntity=\"true\">"
    "<order_row><id><![CDATA[1]]></id><product_id><![CDATA[31]]></product_id>"
    "<product_attribute_id><![CDATA[0]]></product_attribute_id><product_quantity><![CDATA[2]]></product_quantity>"
    "<product_name><![CDATA[Camiseta]]></product_name><product_price><![CDATA[10.000000]]></product_price><unit_price_tax_incl><![CDATA[12.100000]]></unit_price_tax_incl>"
    "<unit_price_tax_excl><![CDATA[10.000000]]></unit_price_tax_excl></order_row>"
    "<order_row><id><![CDATA[2]]></id><product_id><![CDATA[32]]></product_id>"
    "<product_attribute_id><![CDATA[45]]></product_attribute_id><product_quantity><![CDATA[1]]></product_quantity>"
    "<product_name><![CDATA[Gorra - Talla : M]]></product_name><product_price><![CDATA[20.000000]]></product_price><unit_price_tax_incl><![CDATA[24.200000]]></unit_price_tax_incl>"
    "<unit_price_tax_excl><![CDATA[20.000000]]></unit_price_tax_excl></order_row>"
    "</order_rows></associations></order></prestashop>";

// Adds to the base fixture the helpers for reading, linking and checking an order. Nothing is
// linked until a test calls Enlazar, so the tests that only read or calculate don't depend on
// those rows.
class PedidoTiendaTest : public TransformTest {
 protected:
  // The order is returned by value and the parsed document ends with this call, so the result must
  // not refer back to its nodes.
  TPedidoTienda Leer(const std::string& xml) {
    const qv::XmlDocument doc = qv::core::LeerRespuestaXml(xml);
    return LeerPedidoTienda(doc.DocumentElement().FindNode("order"));
  }
  // Only qv::Exception becomes text; any other exception type escapes and fails the test. The
  // message is copied into the returned string before the exception object goes away.
  std::string Error(const std::function<void()>& f) {
    try {
      f();
    } catch (const qv::Exception& e) {
      return e.what();
    }
    // A fixed marker rather than an empty string, so a call that wrongly succeeds shows up plainly
    // in a failed comparison.
    return "<no error>";
  }
  // Links what kPedido refers to: product 31 to CAM, product 32 to GOR, and combination 45 to
  // breakdown 3 of GOR. The first row has attribute 0 and gets no combination link, yet the intact
  // order must pass. The ids here and in kPedido have to change together.
  void Enlazar() {
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM', 'Camiseta')");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('GOR', 'Gorra')");
    Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (3, 'GOR')");
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (31, 'CAM')");
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (32, 'GOR')");
    Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (45, 3, 'GOR')");
    db_.Tr().Commit();
    Set("Serie PrestaShop", "1");
    Set("Almacen PrestaShop", "WEB");
  }
  // Reading happens inside the guarded call too, so a damaged XML would return its reading error
  // here instead of a check's refusal.
  std::string Comprobar(const std::string& xml = kPedido) {
    return Error([&] {
      const TPedidoTienda p = Leer(xml);
      auto q = Q();
      ComprobarPedidoTienda(p, *q, settings_);
    });
  }
};

TEST_F(PedidoTiendaTest, AnOrderIsReadWithItsRowsAndReference) {
  const TPedidoTienda p = Leer(kPedido);
  EXPECT_EQ(p.id, 12);
  // The shop's reference and the order id are joined with a hyphen: XKBKNABJK and 12.
  EXPECT_EQ(p.Referencia(), "XKBKNABJK-12");
  EXPECT_EQ(p.idCustomer, 3);
  EXPECT_EQ(qv::FormatDateTime("yyyy-mm-dd hh:nn:ss", p.fecha), "2099-03-05 10:20:30");
  EXPECT_FALSE(p.EsAmazon());
  ASSERT_EQ(p.lineas.size(), 2u);
  EXPECT_EQ(p.lineas[1].productAttributeId, 45);
  EXPECT_DOUBLE_EQ(p.lineas[1].precioConIva, 24.2);
  EXPECT_TRUE(Leer(ReplaceFirst(kPedido, "ps_wirepayment", "amazon")).EsAmazon());
  // The module name is compared with its case: only the lower-case "amazon" of the previous line
  // marks the order as Amazon's.
  EXPECT_FALSE(Leer(ReplaceFirst(kPedido, "ps_wirepayment", "Amazon")).EsAmazon());
}

// A Spanish desktop reads the shop's "15.500000" amounts whole, and its VAT
// rates as well.
TEST_F(PedidoTiendaTest, AmountsAndRatesKeepThePointUnderASpanishLocale) {
  QV_UNDER_SPANISH_LOCALE();
  const TPedidoTienda p = Leer(kPedido);
  // A parser that followed the desktop's decimal comma would stop at the point and give 74.
  EXPECT_DOUBLE_EQ(p.totalPaidTaxExcl, 74.38);
  EXPECT_DOUBLE_EQ(p.totalShippingTaxExcl, 4.13);
  ASSERT_EQ(p.lineas.size(), 2u);
  EXPECT_DOUBLE_EQ(p.lineas[0].precioConIva, 12.1);
  TLineaPedidoTienda l;
  l.productId = 31;
  l.precioSinIva = 100;
  l.precioConIva = 110.48;
  // The tax is 10.48 on 100. The expected 10.4 drops the second decimal, where rounding would give
  // 10.5.
  EXPECT_FLOAT_EQ(TipoIvaAmazon(p, l), 10.4f);
  // The comma is refused even where the locale uses it, so the accepted format does not depend on
  // the desktop.
  EXPECT_EQ(Error([&] { Leer(ReplaceFirst(kPedido, "74.380000", "74,380000")); }),
            "El elemento total_paid_tax_excl de order no es un número: '74,380000'");
}

TEST_F(PedidoTiendaTest, DamagedOrderRepliesAreRefusedByElement) {
  struct Caso {
    const char* nombre;
    std::string xml;
    std::string texto;
  };
  // An absent element and an empty one are separate cases: the first is reported by name, the
  // second as a value that is not a number. The 30 February date has the right shape and fails
  // only as a calendar day. The order without rows is cut before its associations and closed
  // again, so it stays well-formed XML and reaches the check on rows.
  const std::vector<Caso> casos = {
      {"no id", ReplaceFirst(kPedido, "<id><![CDATA[12]]></id>", ""), "El elemento id de order"},
      {"customer not a number", ReplaceFirst(kPedido, "<![CDATA[3]]></id_customer>", "tres</id_customer>"),
       "El elemento id_customer de order no es un identificador válido: 'tres'"},
      {"empty amount", ReplaceFirst(kPedido, "<![CDATA[90.000000]]>", ""),
       "El elemento total_paid_tax_incl de order no es un número: ''"},
      {"amount with a comma", ReplaceFirst(kPedido, "<![CDATA[5.000000]]>", "5,00"),
       "El elemento total_shipping_tax_incl de order no es un número: '5,00'"},
      {"no discount element", ReplaceFirst(kPedido, "<total_discounts_tax_incl><![CDATA[10.000000]]></total_discounts_tax_incl>", ""),
       "El elemento total_discounts_tax_incl de order"},
      {"bad date", ReplaceFirst(kPedido, "2099-03-05 10:20:30", "05/03/2099"),
       "El elemento date_add de order no es una fecha válida: '05/03/2099'"},
      {"impossible date", ReplaceFirst(kPedido, "2099-03-05", "2099-02-30"), "no es una fecha válida"},
      {"row without product", ReplaceFirst(kPedido, "<product_id><![CDATA[31]]></product_id>", ""),
       "El elemento product_id de order_row"},
      {"row quantity not a number", ReplaceFirst(kPedido, "<![CDATA[2]]></product_quantity>", "dos</product_quantity>"),
       "El elemento product_quantity de order_row no es un número: 'dos'"},
      {"no rows", kPedido.substr(0, kPedido.find("<associations>")) + "</order></prestashop>",
       "Error al importar el pedido 12. El pedido no trae líneas"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string e = Error([&] { Leer(c.xml); });
    // A substring is enough because some cases give only the part of the message that names the
    // element.
    EXPECT_NE(e.find(c.texto), std::string::npos) << e;
  }
  // A truncated reply is no document at all.
  EXPECT_THROW(qv::core::LeerRespuestaXml(kPedido.substr(0, 300)), qv::EXmlError);
  EXPECT_EQ(Error([] { LeerPedidoTienda(qv::XmlNode()); }), "La respuesta de la tienda no contiene el elemento order");
}

TEST_F(PedidoTiendaTest, NothingIsWrittenForAnOrderThatFailsItsChecks) {
  Enlazar();
  // The intact order must pass first; otherwise the refusals below could come from the fixture
  // rather than from the one change each case makes.
  EXPECT_EQ(Comprobar(), "<no error>");
  struct Caso {
    const char* nombre;
    std::string xml;
    std::string mensaje;
  };
  // The links are created while the test runs, so the order's 2099 date is later than theirs and
  // passes, while 2001 comes before them and is refused. A present-day date in kPedido would make
  // the result depend on when the test runs.
  const std::vector<Caso> casos = {
      {"row product not linked", ReplaceFirst(kPedido, "<![CDATA[32]]></product_id>", "<![CDATA[99]]></product_id>"),
       "Error al imortar el pedido 12. El artículo con ID 99 no está enlazado a Ordalis ERP."},
      {"combination not linked", ReplaceFirst(kPedido, "<![CDATA[45]]>", "<![CDATA[46]]>"),
       "Error al imortar el pedido 12. La combinación 46 del artículo 32 no está enlazada a Ordalis ERP."},
      {"linked after the order", ReplaceFirst(kPedido, "2099-03-05", "2001-03-05"),
       "Error al importar el pedido 12. Contiene artículos cuya fecha de importación a Ordalis ERP es posterior a la "
       "fecha del pedido."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(Comprobar(c.xml), c.mensaje);
  }

  Set("Almacen PrestaShop", "");
  EXPECT_EQ(Comprobar(), "Error al importar pedidos: la serie o almacén por defecto no están asignados en el Módulo de "
                         "PrestaShop.");
  // The warehouse is put back so that the next refusal can come only from the order having been
  // imported already.
  Set("Almacen PrestaShop", "WEB");
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (9, 1, 7)");
  // Pairs shop order 12 with the delivery inserted just above, using the same type, series and
  // number (9, 1, 7).
  Exec("INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (12, 9, 1, 7)");
  db_.Tr().Commit();
  EXPECT_EQ(Comprobar(), "El pedido 12 ya ha sido importado a Ordalis ERP con anterioridad.");
}

TEST_F(PedidoTiendaTest, TheDocumentDiscountNeverDividesByZero) {
  struct Caso {
    double pagado, descuento, portes;
    double esperado;  // -1: refused
  };
  // The base is paid plus discount minus carriage. With no discount, the 7.5 passed in comes back.
  // For 90, 10 and 5 the base is 95, so 10 is about 10.53 %. For 0, 50 and 5 the base is 45, which
  // would give 111 %, and the result is 100. For 5, 3 and 8 the base is 0 and the discount is
  // refused.
  const Caso casos[] = {{100, 0, 5, 7.5}, {90, 10, 5, 10.0 * 100 / 95}, {0, 50, 5, 100}, {5, 3, 8, -1}};
  for (const Caso& c : casos) {
    TPedidoTienda p;
    // The refusal quotes this text form of the id, so it has to be set on an order built by hand.
    p.idTexto = "12";
    p.totalPaidTaxIncl = c.pagado;
    p.totalDiscountsTaxIncl = c.descuento;
    p.totalShippingTaxIncl = c.portes;
    if (c.esperado < 0) {
      const std::string e = Error([&] { DescuentoPedido(p, 7.5); });
      // rfind from position 0 tests for a prefix, leaving the rest of the message unchecked.
      EXPECT_EQ(e.rfind("Error al importar el pedido 12. El descuento de 3 no puede repartirse", 0), 0u) << e;
    } else {
      EXPECT_DOUBLE_EQ(DescuentoPedido(p, 7.5), c.esperado);
    }
  }
}

TEST_F(PedidoTiendaTest, TheCarriageTakesTheCodeOfTheLinkedVatType) {
  // The code 3 and the rate 21 differ on purpose: with equal values, returning one for the other
  // would go unnoticed.
  Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (3, 21, 5.2)");
  Exec("INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 3)");
  db_.Tr().Commit();
  TPedidoTienda p = Leer(kPedido);
  auto q = Q();
  const TIvaPortes iva = IvaPortesPedido(p, get_, *q, settings_);
  EXPECT_EQ(iva.codigo, 3);  // not 21, the whole part of the rate
  // Carriage of 5.00 against 4.13 works out at about 21.07 %, because the shop's amounts are
  // rounded; the result must still be 21.
  EXPECT_DOUBLE_EQ(iva.porcentaje, 21);

  // Clears the requests made by the first call, so the zero total below covers only the two
  // carriages without VAT.
  server_->ResetCounts();
  p.totalShippingTaxExcl = p.totalShippingTaxIncl;  // no VAT on the carriage: no request
  EXPECT_EQ(IvaPortesPedido(p, get_, *q, settings_).codigo, 0);
  // Free carriage is tried apart from equal amounts because working out a rate from it would
  // divide zero by zero.
  p.totalShippingTaxIncl = p.totalShippingTaxExcl = 0;
  EXPECT_EQ(IvaPortesPedido(p, get_, *q, settings_).codigo, 0);
  EXPECT_EQ(server_->TotalCount(), 0);

  // The order is read again because its carriage amounts were overwritten above; without VAT on
  // them the missing link would not be noticed.
  p = Leer(kPedido);
  Exec("DELETE FROM PS_IVA");
  db_.Tr().Commit();
  EXPECT_EQ(Error([&] { IvaPortesPedido(p, get_, *q, settings_); }),
            "Error al importar el pedido 12. El IVA de los portes no está asociado.");
}

TEST_F(PedidoTiendaTest, BoxQuantitiesAndRowVatRates) {
  // 15 units at 6 per box are 2 full boxes, while the quantity keeps the fraction: 15 / 6 = 2.5.
  const TCantidades c = CantidadesLinea(15, true, 6, "CAJA");
  EXPECT_DOUBLE_EQ(c.cajas, 2);
  EXPECT_DOUBLE_EQ(c.cantidad, 2.5);
  // The factor 0 does no harm here because an article not sold by boxes keeps its units; the same
  // factor is refused when boxes are used.
  EXPECT_DOUBLE_EQ(CantidadesLinea(15, false, 0, "UNI").cantidad, 15);
  EXPECT_EQ(Error([] { CantidadesLinea(15, true, 0, "CAJA"); }),
            "El artículo CAJA se vende por cajas y su factor de venta es 0: no es posible calcular sus cajas.");

  TPedidoTienda p;
  p.idTexto = "12";
  struct Caso {
    double sin, con;
    float calculado, amazon;
  };
  // The calculated rate goes to the nearest half point and the Amazon rate is cut to one decimal.
  // So 10.48 gives 10.5 and 10.4, 4.2 gives 4 and 4.2, 4.3 gives 4.5 and 4.3, and 20.98 gives 21
  // and 20.9.
  const Caso casos[] = {{10, 12.10, 21, 21}, {100, 110.48, 10.5, 10.4}, {100, 104.2, 4, 4.2},
                        {100, 104.3, 4.5, 4.3}, {100, 120.98, 21, 20.9}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.con);
    TLineaPedidoTienda l;
    l.productId = 31;
    l.precioSinIva = c.sin;
    l.precioConIva = c.con;
    EXPECT_FLOAT_EQ(TipoIvaCalculado(p, l), c.calculado);
    EXPECT_FLOAT_EQ(TipoIvaAmazon(p, l), c.amazon);
  }
  TLineaPedidoTienda gratis;
  gratis.productId = 31;
  // The price without VAT is left at its default of 0, so a rate would need a division by zero;
  // both functions must refuse with the same message.
  gratis.precioConIva = 1;
  const std::string esperado =
      "Error al importar el pedido 12: El artículo con ID 31 tiene un precio sin IVA de 0 y no es posible calcular su "
      "tipo de IVA.";
  EXPECT_EQ(Error([&] { TipoIvaCalculado(p, gratis); }), esperado);
  EXPECT_EQ(Error([&] { TipoIvaAmazon(p, gratis); }), esperado);
}

}  // namespace
}  // namespace qv::transform::test
