// The order import's writes, on the stand-in's demo database and over HTTP
// to the shop stand-in: the ERP order with its lines, its delivery note and
// its PS_PEDIDO row read back; a customer imported with its addresses once;
// the options; failures at every stage leaving nothing in the ERP tables.
#include <cmath>
#include <functional>
#include <regex>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Cliente.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/SeleccionDesglose.h"
#include "platform/runtime/NumberText.h"
#include "transform/PedidoImport.h"
#include "transform/tests/TransformTestSupport.h"

namespace qv::transform::test {
namespace {

using qv::business::TPedidoCliente;
using qv::shop::Store;

std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Fila {
  int producto;
  int combinacion;
  double cantidad;
  std::string nombre;
  double sinIva, conIva;
};

class PedidoImportTest : public TransformTest {
 protected:
  PedidoImportTest() : TransformTest(true) {}

  void SetUp() override {
    TransformTest::SetUp();
    // Gorra (GOR001, family ACC, VAT 1) and the T-shirt's variant 2 (CAM001,
    // family ROP) are linked; shop customer 3 is ERP customer 2.
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (31, 'GOR001', '2020-01-01')");
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (32, 'CAM001', '2020-01-01')");
    Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (45, 2, 'CAM001')");
    Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (3, 2, 'S')");
    Exec("INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1)");
    Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('A3', 'LongCtaCon', '10')");
    // The wire-payment module and carrier 2 are linked.
    Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (7, 'Transferencia')");
    Exec("INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('ps_wirepayment', 7)");
    Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajero')");
    Exec("INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (2, 'MRW')");
    db_.Tr().Commit();
    Set("Serie PrestaShop", "2");
    Set("Almacen PrestaShop", "001");
    direccion_ = Direccion(3, "Calle Mayor 1", "28013");
  }

  long long Direccion(long long cliente, const std::string& linea, const std::string& cp,
                     const std::string& pais = "6", const std::string& ciudad = "Madrid") {
    long long id = 0;
    server_->WithStore([&](Store& s) {
      id = s.Insert("addresses", {{"id_customer", std::to_string(cliente)}, {"id_country", pais}, {"alias", "Casa"},
                                  {"firstname", "A"}, {"lastname", "B"}, {"address1", linea}, {"address2", ""},
                                  {"postcode", cp}, {"city", ciudad}, {"phone", "600111222"}, {"dni", "1Z"}});
    });
    return id;
  }
  long long ClienteTienda() {
    long long id = 0;
    server_->WithStore([&](Store& s) {
      id = s.Insert("customers", {{"firstname", "María"}, {"lastname", "Núñez"}, {"email", "maria@example.com"},
                                  {"id_lang", "1"}, {"active", "1"}, {"passwd", "x"}});
    });
    return id;
  }

  std::string Pedido(int id, long long cliente, long long direccion, const std::vector<Fila>& filas,
                     const std::string& extra = "<module>ps_wirepayment</module>") {
    std::string xml = "<prestashop><order><id>" + std::to_string(id) + "</id><id_customer>" +
                      std::to_string(cliente) + "</id_customer><id_address_delivery>" + std::to_string(direccion) +
                      "</id_address_delivery><id_carrier>2</id_carrier>" + extra +
                      "<reference>XKBKNABJK</reference><date_add>2099-03-05 10:20:30</date_add>"
                      "<gift_message>Para Ana</gift_message><total_discounts_tax_incl>0</total_discounts_tax_incl>"
                      "<total_paid_tax_incl>43.3</total_paid_tax_incl><total_paid_tax_excl>35.79</total_paid_tax_excl>"
                      "<total_shipping_tax_incl>5</total_shipping_tax_incl>"
                      "<total_shipping_tax_excl>4.13</total_shipping_tax_excl><associations><order_rows>";
    for (const Fila& f : filas)
      xml += "<order_row><product_id>" + std::to_string(f.producto) + "</product_id><product_attribute_id>" +
             std::to_string(f.combinacion) + "</product_attribute_id><product_quantity>" +
             qv::core::TextoReal(f.cantidad) + "</product_quantity><product_name>" + f.nombre +
             "</product_name><product_price>" + qv::core::TextoReal(f.sinIva) +
             "</product_price><unit_price_tax_incl>" + qv::core::TextoReal(f.conIva) +
             "</unit_price_tax_incl><unit_price_tax_excl>" + qv::core::TextoReal(f.sinIva) +
             "</unit_price_tax_excl></order_row>";
    return xml + "</order_rows></associations></order></prestashop>";
  }
  std::string PedidoSimple(int id = 12) {
    return Pedido(id, 3, direccion_,
                  {{31, 0, 2, "Gorra", 10, 12.1}, {32, 45, 1, "Camiseta - Talla : M", 16.49, 19.95}});
  }

  // Runs the import; its error text, or "<no error>".
  std::string Importar(const std::string& xml, std::unique_ptr<TPedidoCliente>* salida = nullptr,
                       TOpcionesImportPedido opciones = TOpcionesImportPedido::DeLaConfiguracion) {
    auto pedido = std::make_unique<TPedidoCliente>();
    std::string error = "<no error>";
    try {
      const qv::XmlDocument doc = qv::core::LeerRespuestaXml(xml);
      auto q = Q();
      ImportarPedidoXML(doc.DocumentElement().FindNode("order"), *q, *pedido, Tienda(), Ctx(), opciones);
    } catch (const qv::Exception& e) {
      error = e.what();
    }
    if (salida) *salida = std::move(pedido);
    return error;
  }

  int Filas(const std::string& tabla) {
    if (db_.Tr().InTransaction()) db_.Tr().Commit();
    return db_.Count(tabla);
  }
  // The order's totals as the shop gives them: discounts, paid with and
  // without VAT, carriage with and without VAT.
  static std::string ConTotales(std::string xml, double descuentos, double pagado, double pagadoSinIva,
                                double portes = 5, double portesSinIva = 4.13) {
    const auto poner = [&](const std::string& campo, double valor) {
      const std::string abre = "<" + campo + ">", cierra = "</" + campo + ">";
      const size_t a = xml.find(abre), b = xml.find(cierra);
      xml.replace(a + abre.size(), b - a - abre.size(), qv::core::TextoReal(valor));
    };
    poner("total_discounts_tax_incl", descuentos);
    poner("total_paid_tax_incl", pagado);
    poner("total_paid_tax_excl", pagadoSinIva);
    poner("total_shipping_tax_incl", portes);
    poner("total_shipping_tax_excl", portesSinIva);
    return xml;
  }
  // The level-1 records of amounts that differ.
  std::vector<std::string> Diferencias() {
    std::vector<std::string> v;
    for (const auto& r : logs_)
      if (r.message.rfind("El total del pedido ", 0) == 0) v.push_back(r.message);
    return v;
  }
  // One column of the order (TIPO_ 9) of shop order `id` and of its note.
  std::pair<std::string, std::string> PedidoYAlbaran(int id, const std::string& columna) {
    const std::string numero = One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = " + std::to_string(id));
    return {One("SELECT " + columna + " FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 2 AND NUMEROSALIDA_ = " +
                numero),
            One("SELECT " + columna + " FROM SALIDAALMACEN WHERE TIPO_ = 10 AND REFERENCIA = 'N/Ped: 0002/" +
                std::string(7 - numero.size(), '0') + numero + "'")};
  }

  bool Registrado(const std::string& mensaje) {
    for (const auto& r : logs_)
      if (r.message == mensaje) return true;
    return false;
  }

  long long direccion_ = 0;
};

TEST_F(PedidoImportTest, AnOrderOfALinkedCustomerIsSavedServedAndLinkedInOneCommit) {
  const int clientes = Filas("CLIENTE");
  std::unique_ptr<TPedidoCliente> pedido;
  ASSERT_EQ(Importar(PedidoSimple(), &pedido), "<no error>");
  // Committed by the import: a second connection sees it all.
  EXPECT_FALSE(db_.Tr().InTransaction());
  EXPECT_EQ(Filas("CLIENTE"), clientes);
  const std::string numero = std::to_string(pedido->Numero);
  EXPECT_EQ(One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"), "1");
  const std::string cab = " FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 2 AND NUMEROSALIDA_ = " + numero;
  EXPECT_EQ(One("SELECT REFERENCIA" + cab), "XKBKNABJK-12");
  EXPECT_EQ(One("SELECT CLIENTE_" + cab), "2");
  EXPECT_EQ(One("SELECT ALMACEN_" + cab), "001");
  EXPECT_EQ(One("SELECT CODIVAPORTES" + cab), "1");
  EXPECT_EQ(One("SELECT FORMAPAGO_" + cab), "7");
  EXPECT_EQ(One("SELECT FORMAENVIO_" + cab), "MRW");
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT PORTES" + cab)), 4.13);
  EXPECT_EQ(One("SELECT OBSERVACIONES" + cab), "\n\nObservaciones del pedido: Para Ana");
  EXPECT_EQ(One("SELECT CAST(FECHA AS VARCHAR(30))" + cab).substr(0, 19), "2099-03-05 10:20:30");

  const std::string lin = " FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 2 AND NUMERO_ = " + numero;
  EXPECT_EQ(One("SELECT COUNT(*)" + lin), "2");
  EXPECT_EQ(One("SELECT ARTICULO_" + lin + " AND CONCEPTO = 'Gorra'"), "GOR001");
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT PRECIO" + lin + " AND CONCEPTO = 'Gorra'")), 10);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT CANTIDAD" + lin + " AND CONCEPTO = 'Gorra'")), 2);
  EXPECT_EQ(One("SELECT MIN(DESGLOSE_) FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 9 AND ARTICULO_ = 'CAM001'"), "2");
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT PRECIO" + lin + " AND ARTICULO_ = 'CAM001'")), 16.49);

  // Served into one delivery note of the same lines.
  EXPECT_EQ(One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), "1");
  EXPECT_EQ(One("SELECT REFERENCIA FROM SALIDAALMACEN WHERE TIPO_ = 10"), "N/Ped: 0002/" + std::string(7 - numero.size(), '0') + numero);
  EXPECT_EQ(One("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 10"), "2");
  EXPECT_TRUE(Registrado("El pedido se sirve a albarán (configuración adicional del módulo)"));

  EXPECT_EQ(One("SELECT TIPO || '/' || SERIE_ || '/' || NUMERO_ || '/' || COALESCE(REFERENCIA, '<null>') FROM "
                "PS_PEDIDO WHERE ID_ORDER = 12"),
            "9/2/" + numero + "/");

  // Exactly once: the same order again is refused before any request.
  server_->ResetCounts();
  EXPECT_EQ(Importar(PedidoSimple()), "El pedido 12 ya ha sido importado a Ordalis ERP con anterioridad.");
  EXPECT_EQ(server_->TotalCount(), 0);
  EXPECT_EQ(Filas("PS_PEDIDO"), 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"), "1");
}

// Rows of one article, some of them combinations of different variants,
// others of the article itself: each row's line gets its own quantity,
// price, name and variant (values and stock), however the rows of one
// article come in the order.
TEST_F(PedidoImportTest, RowsOfOneArticleEachKeepTheirQuantityPriceAndVariant) {
  Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (46, 5, 'CAM001')");
  db_.Tr().Commit();
  const auto stock = [&](int desglose) {
    return qv::TextToReal(One("SELECT STOCK FROM DESG_ALMACEN WHERE ALMACEN_ = '001' AND ARTICULO_ = 'CAM001' AND "
                              "DESGLOSE_ = " + std::to_string(desglose)));
  };
  const double negroM = stock(2), azulS = stock(5);
  std::unique_ptr<TPedidoCliente> pedido;
  ASSERT_EQ(Importar(Pedido(13, 3, direccion_,
                            {{32, 45, 1, "Camiseta negra M", 16.49, 19.95},
                             {31, 0, 2, "Gorra", 10, 12.1},
                             {32, 46, 3, "Camiseta azul S", 15, 18.15},
                             {32, 45, 4, "Camiseta negra M otra vez", 16.25, 19.66},
                             {31, 0, 5, "Gorra otra vez", 8, 9.68}}),
                     &pedido),
            "<no error>");
  const std::string lin =
      " FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 2 AND NUMERO_ = " + std::to_string(pedido->Numero);
  EXPECT_EQ(One("SELECT COUNT(*)" + lin), "5");
  struct Esperada {
    std::string concepto, articulo;
    double cantidad, precio;
    std::string desglose, talla, color;  // "<none>": no variant
  };
  for (const Esperada& e : std::vector<Esperada>{{"Camiseta negra M", "CAM001", 1, 16.49, "2", "M", "NEGRO"},
                                                 {"Gorra", "GOR001", 2, 10, "<none>", "<none>", "<none>"},
                                                 {"Camiseta azul S", "CAM001", 3, 15, "5", "S", "AZUL"},
                                                 {"Camiseta negra M otra vez", "CAM001", 4, 16.25, "2", "M", "NEGRO"},
                                                 {"Gorra otra vez", "GOR001", 5, 8, "<none>", "<none>", "<none>"}}) {
    const std::string fila = lin + " AND CONCEPTO = '" + e.concepto + "'";
    EXPECT_EQ(One("SELECT ARTICULO_" + fila), e.articulo) << e.concepto;
    EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT CANTIDAD" + fila)), e.cantidad) << e.concepto;
    EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT PRECIO" + fila)), e.precio) << e.concepto;
    EXPECT_EQ(One("SELECT IVA_" + fila), "1") << e.concepto;
    const std::string valores = " FROM VAL_PROP_LIN_SAL V WHERE V.TIPO_ = 9 AND V.NUM_LIN = (SELECT NUM_LIN" + fila +
                                ") AND V.NUMERO_ = " + std::to_string(pedido->Numero);
    EXPECT_EQ(One("SELECT COALESCE(MIN(DESGLOSE_) || '', '<none>') || '/' || COUNT(*)" + valores),
              e.desglose + "/" + (e.desglose == "<none>" ? "0" : "2"))
        << e.concepto;
    EXPECT_EQ(One("SELECT COALESCE(MIN(VALOR_), '<none>')" + valores + " AND V.PROPIEDAD_ = 'TALLA'"), e.talla)
        << e.concepto;
    EXPECT_EQ(One("SELECT COALESCE(MIN(VALOR_), '<none>')" + valores + " AND V.PROPIEDAD_ = 'COLOR'"), e.color)
        << e.concepto;
  }
  // Served with the same variants: each variant's stock goes down by its
  // own rows' quantities.
  EXPECT_EQ(One("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 10"), "5");
  EXPECT_DOUBLE_EQ(stock(2), negroM - 5);
  EXPECT_DOUBLE_EQ(stock(5), azulS - 3);
}

// Each row's line takes its own article's VAT type as the ERP holds it:
// the article's code and that type's rate, 0 for an article without a code
// and a rate of 0 for a code that names no VAT type; rows of articles of
// one type and of several, in any order, and a row of the same article sold
// without VAT (the 0 % type) before it.
TEST_F(PedidoImportTest, EachLineTakesItsOwnArticlesVatTypeAndRate) {
  Exec("UPDATE ARTICULO SET IVA_ = NULL WHERE ARTICULO_ = 'PAN001'");
  Exec("UPDATE ARTICULO SET IVA_ = 9 WHERE ARTICULO_ = 'MOC001'");  // no VAT type 9
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (34, 'BAR001', '2020-01-01')");
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (35, 'GUI001', '2020-01-01')");
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (36, 'PAN001', '2020-01-01')");
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (37, 'MOC001', '2020-01-01')");
  db_.Tr().Commit();
  std::unique_ptr<TPedidoCliente> pedido;
  ASSERT_EQ(Importar(Pedido(14, 3, direccion_,
                            {{31, 0, 1, "Gorra sin IVA", 10, 10},
                             {34, 0, 1, "Barrita", 1, 1.1},
                             {31, 0, 1, "Gorra", 10, 12.1},
                             {35, 0, 1, "Guia", 20, 20.8},
                             {36, 0, 1, "Pantalon", 40, 48.4},
                             {37, 0, 1, "Mochila", 30, 36.3},
                             {34, 0, 2, "Barrita otra vez", 1, 1.1},
                             {32, 45, 1, "Camiseta", 16.49, 19.95}}),
                     &pedido),
            "<no error>");
  const std::string lin =
      " FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 2 AND NUMERO_ = " + std::to_string(pedido->Numero);
  struct Esperada {
    std::string concepto, codigo;
    double iva;
  };
  for (const Esperada& e : std::vector<Esperada>{{"Gorra sin IVA", "4", 0},
                                                 {"Barrita", "2", 10},
                                                 {"Gorra", "1", 21},
                                                 {"Guia", "3", 4},
                                                 {"Pantalon", "0", 0},
                                                 {"Mochila", "9", 0},
                                                 {"Barrita otra vez", "2", 10},
                                                 {"Camiseta", "1", 21}}) {
    const std::string fila = lin + " AND CONCEPTO = '" + e.concepto + "'";
    EXPECT_EQ(One("SELECT COALESCE(IVA_ || '', '<null>')" + fila), e.codigo) << e.concepto;
    EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA" + fila)), e.iva) << e.concepto;
  }
  // The same on the delivery note the order was served into.
  EXPECT_EQ(One("SELECT LIST(COALESCE(IVA_ || '', '<null>') || ':' || IVA, ' ') FROM (SELECT IVA_, IVA FROM "
                "LINEASALIDA WHERE TIPO_ = 10 ORDER BY NUM_LIN)"),
            One("SELECT LIST(COALESCE(IVA_ || '', '<null>') || ':' || IVA, ' ') FROM (SELECT IVA_, IVA" + lin +
                " ORDER BY NUM_LIN)"));
}

// A customer with surcharge: each line's surcharge is that of the line's
// VAT type, not of the article's own (GOR001, 21 % with 5.2): a row sold
// without VAT carries none, so the order is what the shop charged, and with
// "Calcular IVA Pedidos" a 10 % row gets the 10 % type's 1.4.
TEST_F(PedidoImportTest, TheSurchargeFollowsTheLinesVatType) {
  Exec("UPDATE CLIENTE SET CONRECARGO = 'S' WHERE CLIENTE_ = 2");
  db_.Tr().Commit();
  Set("Calcular IVA Pedidos", "1");
  std::unique_ptr<TPedidoCliente> pedido;
  ASSERT_EQ(Importar(Pedido(60, 3, direccion_,
                            {{31, 0, 1, "Gorra sin IVA", 10, 10}, {31, 0, 1, "Gorra al 10", 10, 11},
                             {31, 0, 1, "Gorra al 21", 10, 12.1}}),
                     &pedido),
            "<no error>");
  const std::string lin =
      " FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 2 AND NUMERO_ = " + std::to_string(pedido->Numero);
  struct Esperada {
    const char* concepto;
    double iva, recargo, importeRecargo;
  };
  for (const Esperada& e : {Esperada{"Gorra sin IVA", 0, 0, 0}, Esperada{"Gorra al 10", 10, 1.4, 0.14},
                            Esperada{"Gorra al 21", 21, 5.2, 0.52}}) {
    SCOPED_TRACE(e.concepto);
    const std::string fila = lin + " AND CONCEPTO = '" + e.concepto + "'";
    EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA" + fila)), e.iva);
    EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT RECARGO" + fila)), e.recargo);
    EXPECT_NEAR(qv::TextToReal(One("SELECT IMPORTERECARGO" + fila)), e.importeRecargo, 1e-9);
  }
  // The delivery note the order was served into carries the same.
  EXPECT_EQ(One("SELECT LIST(RECARGO, ' ') FROM (SELECT RECARGO FROM LINEASALIDA WHERE TIPO_ = 10 ORDER BY NUM_LIN)"),
            One("SELECT LIST(RECARGO, ' ') FROM (SELECT RECARGO" + lin + " ORDER BY NUM_LIN)"));
}

// Every value a customer object would write back (its row's update and its
// notes', addresses' and contacts' rows, each statement with its values),
// with the names of its province and country; written in the fixture's
// transaction and rolled back.
std::string ImagenCliente(qv::testing::ErpTestDb& db, qv::business::TCliente& c) {
  std::string imagen = "provincia " + c.Provincia->Nombre + ", pais " + c.Pais->Nombre + " " + c.Pais->Iso3166_2 +
                       ", centros " + c.CentrosAdministrativos->OC_CODIGO + "/" + c.CentrosAdministrativos->OG_CODIGO +
                       "/" + c.CentrosAdministrativos->UT_CODIGO + "\n";
  qv::db::SetStatementObserver([&](const std::string& sql, const auto& params) {
    imagen += sql + "\n";
    for (const auto& [nombre, valor] : params)
      imagen += "  " + nombre + " = " + (valor.IsNull() ? std::string("<null>") : valor.ToString()) + "\n";
  });
  auto sql = db.NewSQL();
  c.Update(sql.get());
  qv::db::SetStatementObserver(nullptr);
  db.Tr().Rollback();
  return imagen;
}

// The order's customer is the stored one at every step after its load:
// the object the import leaves holds every value of a load of its own
// (row, addresses, contacts, notes, province, country), and the order and
// its delivery note copy the customer's identity as stored, none of it
// blank.
TEST_F(PedidoImportTest, TheOrdersCustomerIsTheStoredOneAtEveryStep) {
  Exec("UPDATE CLIENTE SET NOMBRE = 'Nombre C2', NIF = 'B-NIF-C2', DIRECCION = 'Direccion C2', CPOSTAL = '28222', "
       "POBLACION = 'Poblacion C2', PROVINCIA = 'Provincia C2', NOMCOMERCIAL = 'Comercial C2', EMAIL = 'c2@example.com', "
       "DTO = 0, TARIFA = '2' WHERE CLIENTE_ = 2");
  Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, ENVIO_POBLACION, ENVIO_CPOSTAL, ENVIO_PAIS) "
       "VALUES (2, 1, 'Envio C2', 'Pueblo C2', '28333', 'Pais C2')");
  Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_NIF, CONTACTO_EMAIL) VALUES (2, 4, "
       "'Contacto C2', 'NIF-CT-C2', 'ct2@example.com')");
  Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (2, '2024-05-06 07:08:09', 'Nota C2')");
  db_.Tr().Commit();
  std::unique_ptr<TPedidoCliente> pedido;
  ASSERT_EQ(Importar(PedidoSimple(), &pedido), "<no error>");

  qv::business::TCliente propio;
  propio.SetCliente(2);
  ASSERT_EQ(propio.Consulta(Q().get()), 1);
  const std::string esperada = ImagenCliente(db_, propio);
  for (const char* dato : {"Nombre C2", "Envio C2", "Contacto C2", "Nota C2", "c2@example.com"})
    EXPECT_NE(esperada.find(dato), std::string::npos) << dato;
  EXPECT_EQ(ImagenCliente(db_, *pedido->Cliente), esperada);

  const std::string copia =
      "SELECT NOMCLI || '|' || NIFCLI || '|' || DIRECCIONCLI || '|' || CPOSTALCLI || '|' || POBLACIONCLI || '|' || "
      "PROVINCIACLI || '|' || NOMCOMERCIALCLI FROM SALIDAALMACEN WHERE TIPO_ = ";
  const std::string identidad = "Nombre C2|B-NIF-C2|Direccion C2|28222|Poblacion C2|Provincia C2|Comercial C2";
  EXPECT_EQ(One(copia + "9"), identidad);
  EXPECT_EQ(One(copia + "10"), identidad);
}

TEST_F(PedidoImportTest, ANewCustomerIsImportedWithItsAddressesOnceAndKeptWithItsOrder) {
  const int clientes = Filas("CLIENTE");
  const long long id = ClienteTienda();
  const long long casa = Direccion(id, "Calle Alta 2", "28001");
  Direccion(id, "Calle Baja 3", "28002");
  Direccion(id, "Calle Media 4", "28003");
  std::unique_ptr<TPedidoCliente> pedido;
  ASSERT_EQ(Importar(Pedido(20, id, casa, {{31, 0, 1, "Gorra", 10, 12.1}}), &pedido), "<no error>");
  EXPECT_EQ(Filas("CLIENTE"), clientes + 1);
  const std::string codigo = One("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(id));
  EXPECT_EQ(std::to_string(pedido->Cliente->CLIENTE_), codigo);
  EXPECT_EQ(One("SELECT COUNT(*) FROM DIRECCIONENVIO WHERE CLIENTE_ = " + codigo), "2");
  EXPECT_EQ(One("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), codigo);
  EXPECT_TRUE(Registrado("Cliente " + codigo + " añadido correctamente a Ordalis ERP."));

  // Her next order finds her linked: no second ERP customer.
  ASSERT_EQ(Importar(Pedido(21, id, casa, {{31, 0, 1, "Gorra", 10, 12.1}})), "<no error>");
  EXPECT_EQ(Filas("CLIENTE"), clientes + 1);
  EXPECT_EQ(One("SELECT COUNT(DISTINCT CLIENTE_) FROM SALIDAALMACEN WHERE TIPO_ = 9"), "1");
  EXPECT_EQ(Filas("PS_PEDIDO"), 2);
}

TEST_F(PedidoImportTest, TheOptionsShapeTheOrderAndItsLines) {
  Exec("UPDATE CLIENTE SET DTO = 5 WHERE CLIENTE_ = 2");
  Exec("UPDATE ARTICULO SET LITROS = 0.75 WHERE ARTICULO_ = 'GOR001'");
  db_.Tr().Commit();
  Set("No servir pedidos", "1");
  Set("Calcular IVA Pedidos", "1");
  Set("DtoFamilia", "ACC");
  Set("Litros Observaciones", "1");
  // 10 -> 11: a 10 % VAT type (code 2), not the article's 21 %.
  ASSERT_EQ(Importar(Pedido(30, 3, direccion_,
                            {{31, 0, 3, "Gorra", 10, 11}, {32, 45, 1, "Camiseta - Talla : M", 16.49, 19.95}})),
            "<no error>");
  EXPECT_EQ(One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), "0");
  EXPECT_EQ(Filas("PS_PEDIDO"), 1);
  EXPECT_TRUE(Registrado("El pedido no se sirve a albarán (configuración adicional del módulo)"));
  const std::string lin = " FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = ";
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA" + lin + "'GOR001'")), 10);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA" + lin + "'CAM001'")), 21);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT DTO" + lin + "'GOR001'")), 5);  // family ACC
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT DTO" + lin + "'CAM001'")), 0);  // family ROP
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT PORDTO FROM SALIDAALMACEN WHERE TIPO_ = 9")), 0);
  EXPECT_EQ(One("SELECT OBSERVACIONES FROM SALIDAALMACEN WHERE TIPO_ = 9"),
            "Total litros del pedido (cantidad * litros ficha artículo): 2.25\n\nObservaciones del pedido: Para Ana");

  // Off: the article's own VAT type whatever the shop charged, the
  // customer's discount on the document when no family is named.
  Set("Calcular IVA Pedidos", "0");
  Set("DtoFamilia", "");
  Set("Aplicar Tarifa Cliente", "1");
  Set("No servir pedidos", "0");
  Set("Aplicar Forma Pago", "1");  // customer 2 has none: the module plays no part
  // The ERP's own option says whether its rates include VAT, whatever the
  // caller's context holds: here they do not.
  Exec("UPDATE OR INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IvaIncPrecios', "
       "'FALSE') MATCHING (SECTION, OPTIONNAME)");
  db_.Tr().Commit();
  ASSERT_EQ(Importar(Pedido(31, 3, direccion_, {{31, 0, 3, "Gorra", 10, 11}})), "<no error>");
  const std::string numero = One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = 31");
  const std::string cab = " FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 2 AND NUMEROSALIDA_ = " + numero;
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT PORDTO" + cab)), 5);
  EXPECT_EQ(One("SELECT COALESCE(FORMAPAGO_, 0)" + cab), "0");
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA FROM LINEASALIDA WHERE TIPO_ = 9 AND NUMERO_ = " + numero)), 21);
  // Customer 2's rate "2": the rate-2 price of the article, not the shop's.
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT PRECIO FROM LINEASALIDA WHERE TIPO_ = 9 AND NUMERO_ = " + numero)),
                   10.21);
  EXPECT_EQ(One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), "1");
  // Rates with VAT: the rate-2 price net of the article's 21 %, rounded to
  // the ERP's decimals (10.21 / 1.21 = 8.4380...). The context's flag plays
  // no part on the order road.
  Exec("UPDATE CONFIG SET OPTIONVALUE = 'TRUE' WHERE SECTION = 'General' AND OPTIONNAME = 'IvaIncPrecios'");
  db_.Tr().Commit();
  ASSERT_EQ(Importar(Pedido(33, 3, direccion_, {{31, 0, 3, "Gorra", 10, 11}})), "<no error>");
  EXPECT_EQ(One("SELECT PRECIO FROM LINEASALIDA WHERE TIPO_ = 9 AND NUMERO_ = " +
                One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = 33")),
            "8.44");

  // An Amazon order takes the VAT type nearest to the cut rate (20.98 reads
  // 20.9: 21 %) and never fails on VAT; an article sold by boxes of 6 gets
  // its boxes and its quantity in boxes.
  Exec("UPDATE ARTICULO SET MAGNITUD_ = 'CJ', FACTOR = 6 WHERE ARTICULO_ = 'GOR001'");
  db_.Tr().Commit();
  Set("Aplicar Tarifa Cliente", "0");
  ASSERT_EQ(Importar(Pedido(32, 3, direccion_, {{31, 0, 15, "Gorra", 100, 120.98}}, "<module>amazon</module>")),
            "<no error>");
  const std::string amazon = " FROM LINEASALIDA WHERE TIPO_ = 9 AND NUMERO_ = " +
                             One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = 32");
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA" + amazon)), 21);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT CAJAS" + amazon)), 2);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT CANTIDAD" + amazon)), 2.5);
}

// An extra tax included in the price: the price net of VAT comes from the
// price with VAT, then the tax comes out of it, and the series that applies
// taxes stores its amount; the article's own VAT type holds even with
// "Calcular IVA Pedidos" on. A row sold without VAT takes the 0 % type.
// Without the additional options (a pushed order) the settings' options play
// no part: the order is served although "No servir pedidos" is on, the VAT
// type is the article's and no customer or family discount applies.
TEST_F(PedidoImportTest, WithoutTheAdditionalOptionsTheOrderIsAlwaysServed) {
  Exec("UPDATE CLIENTE SET DTO = 5 WHERE CLIENTE_ = 2");
  Exec("UPDATE ARTICULO SET LITROS = 0.75 WHERE ARTICULO_ = 'GOR001'");
  db_.Tr().Commit();
  Set("No servir pedidos", "1");
  Set("Calcular IVA Pedidos", "1");
  Set("DtoFamilia", "ACC");
  Set("Litros Observaciones", "1");
  Set("Aplicar Tarifa Cliente", "1");
  ASSERT_EQ(Importar(Pedido(40, 3, direccion_, {{31, 0, 3, "Gorra", 10, 11}}), nullptr,
                     TOpcionesImportPedido::Ninguna),
            "<no error>");
  EXPECT_EQ(One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), "1");
  EXPECT_EQ(Filas("PS_PEDIDO"), 1);
  EXPECT_TRUE(Registrado("El pedido se sirve a albarán (configuración adicional del módulo)"));
  const std::string lin = " FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'GOR001'";
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA" + lin)), 21);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT DTO" + lin)), 0);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT PRECIO" + lin)), 10);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT PORDTO FROM SALIDAALMACEN WHERE TIPO_ = 9")), 0);
  EXPECT_EQ(One("SELECT OBSERVACIONES FROM SALIDAALMACEN WHERE TIPO_ = 9"), "\n\nObservaciones del pedido: Para Ana");
}

TEST_F(PedidoImportTest, AnIncludedExtraTaxAndARowWithoutVat) {
  Exec("INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, PORCENTAJE_TASA, IMPORTE_TASA, "
       "TASA_INCLUIDA) VALUES (1, 'Envases', 1, 1, 0, 0.5, 'S')");
  Exec("UPDATE ARTICULO SET TASA_ = 1, PORTASA = 0, IMPTASA = 0.5, TASA_INC = 'S' WHERE ARTICULO_ = 'GOR001'");
  Exec("UPDATE SERIE SET TASAS = 'S' WHERE SERIE_ = 2");
  db_.Tr().Commit();
  Set("Calcular IVA Pedidos", "1");
  ASSERT_EQ(Importar(Pedido(50, 3, direccion_,
                            {{31, 0, 2, "Gorra", 10, 12.6}, {32, 45, 1, "Camiseta - Talla : M", 16.49, 16.49}})),
            "<no error>");
  const std::string lin = " FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = ";
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA" + lin + "'GOR001'")), 21);
  // 12.6 / 1.21 = 10.4132..., less the tax's 0.5.
  EXPECT_NEAR(qv::TextToReal(One("SELECT PRECIO" + lin + "'GOR001'")), 12.6 / 1.21 - 0.5, 1e-5);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IMPORTETASAS" + lin + "'GOR001'")), 1);
  EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA" + lin + "'CAM001'")), 0);
}

// Every failure, whatever its stage, leaves no customer, order, line, note,
// stock movement or link behind, and says what went wrong.
TEST_F(PedidoImportTest, AFailureAnywhereLeavesNothingBehind) {
  // Variant 99 is stored without property values: the article's variant
  // list does not hold it.
  Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (99, 'CAM001')");
  Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (46, 99, 'CAM001')");
  // Product 33 is linked to an article the ERP does not have (a link table
  // that has lost its key to the articles).
  Exec("ALTER TABLE PS_ARTICULO DROP CONSTRAINT FK_PS_ARTICULO");
  db_.Tr().Commit();
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (33, 'NOHAY01', '2020-01-01')");
  db_.Tr().Commit();
  const long long id = ClienteTienda();
  const long long casa = Direccion(id, "Calle Alta 2", "28001");
  const std::vector<Fila> bien = {{31, 0, 1, "Gorra", 10, 12.1}};
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    std::string xml;
    std::string mensaje;  // the start of the error
  };
  const std::vector<Caso> casos = {
      {"variant missing in the middle", [] {},
       Pedido(40, id, casa, {{31, 0, 1, "Gorra", 10, 12.1}, {32, 46, 1, "Camiseta", 16.49, 19.95}, {31, 0, 1, "Gorra", 10, 12.1}}),
       "Error al importar el pedido 40: la combinación 46 del artículo 32 está enlazada al desglose 99 del artículo "
       "CAM001, que no existe en Ordalis ERP."},
      {"combination of another article", [] {},
       Pedido(39, id, casa, {{31, 45, 1, "Gorra", 10, 12.1}}),
       "Error al importar el pedido 39: la combinación 45 del artículo 31 está enlazada al artículo CAM001, no a "
       "GOR001."},
      {"linked article the ERP lacks", [] {},
       Pedido(50, id, casa, {{31, 0, 1, "Gorra", 10, 12.1}, {33, 0, 1, "Nada", 10, 12.1}}),
       "Error al importar el pedido 50: el artículo NOHAY01 enlazado al producto 33 no existe en Ordalis ERP."},
      // The first bad row decides, although every row's article is read
      // before the first row is made.
      {"VAT rate the ERP lacks before an article it lacks", [this] { Set("Calcular IVA Pedidos", "1"); },
       Pedido(51, id, casa, {{31, 0, 1, "Gorra", 10, 10.7}, {33, 0, 1, "Nada", 10, 12.1}}),
       "Error al importar el pedido 51: El artículo con ID 31 se ha vendido con 7% de IVA y este tipo de IVA no "
       "existe en Ordalis ERP."},
      {"VAT rate the ERP lacks", [this] { Set("Calcular IVA Pedidos", "1"); },
       Pedido(41, id, casa, {{31, 0, 1, "Gorra", 10, 10.7}}),
       "Error al importar el pedido 41: El artículo con ID 31 se ha vendido con 7% de IVA y este tipo de IVA no "
       "existe en Ordalis ERP."},
      {"delivery address missing in the shop", [] {}, Pedido(42, id, 999999, bien), ""},
      {"unknown series: the save fails", [this] { Set("Serie PrestaShop", "77"); }, Pedido(43, id, casa, bien),
       "Error al guardar el pedido 43: "},
      {"series setting not a number", [this] { Set("Serie PrestaShop", "dos"); }, Pedido(49, id, casa, bien),
       "El ajuste \"Serie PrestaShop\" no es un número de serie: 'dos'"},
      {"carriage VAT not linked", [this] { Exec("DELETE FROM PS_IVA"); db_.Tr().Commit(); },
       Pedido(44, id, casa, bien), "Error al importar el pedido 44. El IVA de los portes no está asociado."},
      {"truncated address reply",
       [this] { server_->AddFault({"GET", "/api/addresses/", 1, 0, 200, "<prestashop><address><id>1</id><addr"}); },
       Pedido(47, 3, direccion_, bien), ""},
      {"truncated customer reply",
       [this] { server_->AddFault({"GET", "/api/customers/", 1, 0, 200, "<prestashop><customer><id>"}); },
       Pedido(48, id, casa, bien), ""},
      {"product not linked", [] {}, Pedido(45, id, casa, {{31, 0, 1, "Gorra", 10, 12.1}, {99, 0, 1, "X", 1, 1.21}}),
       "Error al imortar el pedido 45. El artículo con ID 99 no está enlazado a Ordalis ERP."},
      // The link row refused at the very end (as when another import linked
      // the same order meanwhile): the served order and its note go too.
      {"link row refused after the serving",
       [this] {
         Exec("UPDATE OR INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1) MATCHING (ID_IVA)");
         Exec("CREATE EXCEPTION QV_ENLAZADO 'El pedido ya está enlazado'");
         db_.Tr().Commit();
         Exec("CREATE TRIGGER QV_PS_PEDIDO_60 FOR PS_PEDIDO BEFORE INSERT AS BEGIN "
              "IF (NEW.ID_ORDER = 60) THEN EXCEPTION QV_ENLAZADO; END");
         db_.Tr().Commit();
       },
       Pedido(60, id, casa, {{31, 0, 2, "Gorra", 10, 12.1}, {32, 45, 1, "Camiseta", 16.49, 19.95}}),
       "Error al guardar el pedido 60: "},
      {"row without a price", [] {}, ReplaceFirst(Pedido(46, id, casa, bien), "<unit_price_tax_excl>10</unit_price_tax_excl>", ""),
       "El elemento unit_price_tax_excl de order_row"},
      {"row without its price before reductions", [] {},
       ReplaceFirst(Pedido(46, id, casa, bien), "<product_price>10</product_price>", ""),
       "El elemento product_price de order_row"},
  };
  const int clientes = Filas("CLIENTE");
  const std::vector<std::string> tablas = {"CLIENTE", "PS_CLIENTE", "DIRECCIONENVIO", "SALIDAALMACEN",
                                           "LINEASALIDA", "REFERENCIASSALIDA", "PS_PEDIDO"};
  std::vector<int> antes;
  for (const auto& t : tablas) antes.push_back(Filas(t));
  const std::string stock = One("SELECT SUM(STOCK) FROM ARTALMACEN");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Set("Calcular IVA Pedidos", "0");
    Set("Serie PrestaShop", "2");
    server_->ClearFaults();
    c.preparar();
    const std::string e = Importar(c.xml);
    EXPECT_NE(e, "<no error>");
    EXPECT_EQ(e.rfind(c.mensaje, 0), 0u) << e;
    for (size_t i = 0; i < tablas.size(); ++i) EXPECT_EQ(Filas(tablas[i]), antes[i]) << tablas[i];
    EXPECT_EQ(One("SELECT SUM(STOCK) FROM ARTALMACEN"), stock);
    EXPECT_FALSE(Registrado("Cliente " + std::to_string(clientes + 1) + " añadido correctamente a Ordalis ERP."));
  }
}

}  // namespace
}  // namespace qv::transform::test

namespace qv::transform::test {
namespace {

// Goods fully discounted with the carriage paid keep the carriage, however
// many free rows make the discount (its percentage comes out as 100 or a
// hair below it); only an order paid with nothing loses it. The note agrees.
TEST_F(PedidoImportTest, TheCarriageGoesOnlyWhenNothingWasPaid) {
  struct Caso {
    int filas;
    bool pagaPortes;
  };
  int id = 70;
  for (const Caso& c : {Caso{1, true}, Caso{2, true}, Caso{3, true}, Caso{1, false}, Caso{3, false}}) {
    SCOPED_TRACE(std::to_string(c.filas) + (c.pagaPortes ? " free rows, carriage paid" : " free rows, nothing paid"));
    logs_.clear();
    std::vector<Fila> filas;
    for (int i = 0; i < c.filas; ++i) filas.push_back({31, 0, 1, "Gorra " + std::to_string(i), 10, 12.1});
    const double bienes = 12.1 * c.filas;
    const std::string xml = c.pagaPortes ? ConTotales(Pedido(++id, 3, direccion_, filas), bienes, 5, 4.13)
                                         : ConTotales(Pedido(++id, 3, direccion_, filas), bienes + 5, 0, 0);
    ASSERT_EQ(Importar(xml), "<no error>");
    const auto portes = PedidoYAlbaran(id, "PORTES");
    const auto total = PedidoYAlbaran(id, "TOTAL");
    EXPECT_NEAR(qv::TextToReal(portes.first), c.pagaPortes ? 4.13 : 0, 1e-9);
    EXPECT_NEAR(qv::TextToReal(total.first), c.pagaPortes ? 5 : 0, 1e-9);
    EXPECT_NEAR(qv::TextToReal(portes.second), qv::TextToReal(portes.first), 1e-9);
    EXPECT_NEAR(qv::TextToReal(total.second), qv::TextToReal(total.first), 1e-9);
    EXPECT_TRUE(Diferencias().empty()) << Diferencias().front();
  }
}

// A surcharged customer's carriage: the order carries the carriage's
// surcharge as the delivery note served from it computes it (7.00 x 5.2 %,
// 0.364, stored to the cent), with lines at 21 % and 10 %, and both agree on
// every total.
TEST_F(PedidoImportTest, ASurchargedCustomersCarriageIsTheSameOnOrderAndNote) {
  Exec("UPDATE CLIENTE SET CONRECARGO = 'S' WHERE CLIENTE_ = 2");
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (34, 'BAR001', '2020-01-01')");
  db_.Tr().Commit();
  const std::string xml = ConTotales(
      Pedido(80, 3, direccion_, {{31, 0, 2, "Gorra", 10, 12.1}, {34, 0, 10, "Barrita", 1, 1.1}}), 0, 43.67, 37,
      8.47, 7);
  ASSERT_EQ(Importar(xml), "<no error>");
  const auto recargo = PedidoYAlbaran(80, "RECPORTES");
  EXPECT_NEAR(qv::TextToReal(recargo.first), 0.36, 1e-9);
  for (const char* columna : {"RECPORTES", "IVAPORTES", "TOTALRECARGO", "TOTALIVA", "TOTALBASE", "TOTAL"}) {
    SCOPED_TRACE(columna);
    const auto v = PedidoYAlbaran(80, columna);
    EXPECT_NE(v.first, "<none>");
    EXPECT_EQ(v.first, v.second);
  }
}

// The customer's rate with VAT-inclusive ERP prices: the rate's price is net
// of the article's own VAT first (GOR001 21 %: 10.21 -> 8.44; BAR001 10 %:
// 1.30 -> 1.18), whatever VAT the row was sold with; the line's VAT type is
// then the row's.
TEST_F(PedidoImportTest, TheCustomersRateIsNetOfTheArticlesOwnVatWhateverTheLinesVat) {
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (34, 'BAR001', '2020-01-01')");
  Exec("UPDATE OR INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IvaIncPrecios', "
       "'TRUE') MATCHING (SECTION, OPTIONNAME)");
  db_.Tr().Commit();
  Set("Aplicar Tarifa Cliente", "1");
  Set("Calcular IVA Pedidos", "1");
  struct Esperada {
    Fila fila;
    std::string precio;
    double iva;
  };
  const std::vector<Esperada> casos = {
      {{31, 0, 1, "Gorra al 0", 10, 10}, "8.44", 0},      {{31, 0, 1, "Gorra al 10", 10, 11}, "8.44", 10},
      {{31, 0, 1, "Gorra al 21", 10, 12.1}, "8.44", 21},  {{34, 0, 1, "Barrita al 0", 1, 1}, "1.18", 0},
      {{34, 0, 1, "Barrita al 10", 1, 1.1}, "1.18", 10},  {{34, 0, 1, "Barrita al 21", 1, 1.21}, "1.18", 21},
  };
  std::vector<Fila> filas;
  for (const Esperada& e : casos) filas.push_back(e.fila);
  ASSERT_EQ(Importar(Pedido(90, 3, direccion_, filas)), "<no error>");
  const std::string lin = " FROM LINEASALIDA WHERE TIPO_ = 9 AND NUMERO_ = " +
                          One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = 90");
  for (const Esperada& e : casos) {
    SCOPED_TRACE(e.fila.nombre);
    const std::string fila = lin + " AND CONCEPTO = '" + e.fila.nombre + "'";
    EXPECT_EQ(One("SELECT CAST(PRECIO AS NUMERIC(18, 2))" + fila), e.precio);
    EXPECT_DOUBLE_EQ(qv::TextToReal(One("SELECT IVA" + fila)), e.iva);
  }
}

// A returning customer's order delivered to Paris: the order's and the
// note's delivery address carry the country, code and name, as the
// customer's addresses do; a Spanish one Spain.
TEST_F(PedidoImportTest, TheDeliveryAddressCarriesItsCountry) {
  const long long paris = Direccion(3, "10 Rue de Rivoli", "75001", "8", "Paris");
  ASSERT_EQ(Importar(Pedido(95, 3, paris, {{31, 0, 1, "Gorra", 10, 12.1}})), "<no error>");
  const auto pais = PedidoYAlbaran(95, "ENVIO_PAIS");
  EXPECT_EQ(pais.first, "Francia");
  EXPECT_EQ(pais.second, "Francia");
  EXPECT_EQ(PedidoYAlbaran(95, "ENVIO_POBLACION").second, "Paris");
  ASSERT_EQ(Importar(Pedido(96, 3, direccion_, {{31, 0, 1, "Gorra", 10, 12.1}})), "<no error>");
  EXPECT_EQ(PedidoYAlbaran(96, "ENVIO_PAIS").first, "España");
  // A delivery country the ERP does not know refuses nothing: the order is
  // imported with its delivery country empty, as before.
  Exec("UPDATE PAIS SET ISO3166_2 = 'XF' WHERE PAIS_ = 250");
  db_.Tr().Commit();
  ASSERT_EQ(Importar(Pedido(97, 3, paris, {{31, 0, 1, "Gorra", 10, 12.1}})), "<no error>");
  const auto desconocido = PedidoYAlbaran(97, "ENVIO_PAIS");
  EXPECT_EQ(desconocido.first, "");
  EXPECT_EQ(desconocido.second, "");
  EXPECT_EQ(PedidoYAlbaran(97, "ENVIO_POBLACION").second, "Paris");
}

// The record of totals that differ gives both totals, and names the VAT's
// rounding only when the difference is within it (a cent on two rows of
// 1.785 VAT each); a difference the customer's rate made is not blamed on it.
TEST_F(PedidoImportTest, TheAmountsDifferRecordNamesTheRoundingOnlyWithinIt) {
  const std::string redondeo = "la tienda redondea el IVA sobre el total y Ordalis ERP línea a línea";
  // 2 x 8.50 at 21 %: the shop's VAT 3.57 on the base, the ERP's 1.79 twice.
  ASSERT_EQ(Importar(ConTotales(Pedido(100, 3, direccion_, {{31, 0, 1, "Gorra A", 8.5, 10.285},
                                                             {31, 0, 1, "Gorra B", 8.5, 10.285}}),
                                0, 25.57, 21.13)),
            "<no error>");
  ASSERT_EQ(Diferencias().size(), 1u);
  EXPECT_NE(Diferencias()[0].find("(25.57)"), std::string::npos) << Diferencias()[0];
  EXPECT_NE(Diferencias()[0].find("(25.58)"), std::string::npos) << Diferencias()[0];
  EXPECT_NE(Diferencias()[0].find(redondeo), std::string::npos) << Diferencias()[0];
  // The customer's rate: the line's price is the rate's, 10.21 against the
  // shop's 10.00; the difference is no rounding.
  logs_.clear();
  Exec("UPDATE OR INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IvaIncPrecios', "
       "'FALSE') MATCHING (SECTION, OPTIONNAME)");
  db_.Tr().Commit();
  Set("Aplicar Tarifa Cliente", "1");
  ASSERT_EQ(Importar(ConTotales(Pedido(101, 3, direccion_, {{31, 0, 4, "Gorra", 10, 12.1}}), 0, 53.4, 44.13)),
            "<no error>");
  ASSERT_EQ(Diferencias().size(), 1u);
  EXPECT_NE(Diferencias()[0].find("(53.40)"), std::string::npos) << Diferencias()[0];
  EXPECT_EQ(Diferencias()[0].find(redondeo), std::string::npos) << Diferencias()[0];
}

// Nothing of the order can be served (its only row is of a variant without
// stock of an article with dynamic properties, and "Pedidos propiedades
// dinamicas" is 0): the order is stored and linked, no note is made, the
// record says so and the notes' counter has not moved.
TEST_F(PedidoImportTest, AnOrderWithNothingServedSaysSo) {
  Exec("UPDATE PROPIEDAD SET VALORESDINAMICOS = 1 WHERE PROPIEDAD_ = 'TALLA'");
  Exec("UPDATE DESG_ALMACEN SET STOCK = 0 WHERE ARTICULO_ = 'CAM001'");
  db_.Tr().Commit();
  qv::business::SetFuenteAjustesServirPedido([] { return qv::business::AjustesServirPedido{0, "0"}; });
  const std::string contador = One("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 2");
  const std::string error = Importar(Pedido(110, 3, direccion_, {{32, 45, 1, "Camiseta - Talla : M", 16.49, 19.95}}));
  qv::business::SetFuenteAjustesServirPedido(nullptr);
  ASSERT_EQ(error, "<no error>");
  EXPECT_EQ(Filas("PS_PEDIDO"), 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), "0");
  EXPECT_EQ(One("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 2"), contador);
  EXPECT_FALSE(Registrado("El pedido se sirve a albarán (configuración adicional del módulo)"));
  EXPECT_TRUE(Registrado("El pedido no se ha servido a albarán: ninguna de sus líneas ha podido servirse "
                         "(configuración adicional del módulo)"));
}

}  // namespace
}  // namespace qv::transform::test

namespace qv::transform::test {
namespace {

// The delivery address's texts are cut to the order's columns on whole
// characters: columns narrower than the import's own cuts each take a text
// of two-byte characters one character too long for them; the note served
// from the order holds the same.
TEST_F(PedidoImportTest, TheDeliveryAddressIsCutToItsColumnsOnWholeCharacters) {
  struct Columna {
    const char* columna;
    int ancho;
    const char* esperado;
  };
  const Columna columnas[] = {{"ENVIO_DIRECCION", 8, "Gran Vía"},
                              {"ENVIO_POBLACION", 6, "Parísé"},
                              {"ENVIO_CPOSTAL", 4, "2801"},
                              {"ENVIO_TELEFONO1", 5, "60011"}};
  for (const Columna& c : columnas) EstrecharColumna("SALIDAALMACEN", c.columna, c.ancho);
  long long id = 0;
  server_->WithStore([&](Store& s) {
    id = s.Insert("addresses", {{"id_customer", "3"}, {"id_country", "6"}, {"alias", "Casa"}, {"firstname", "A"},
                                {"lastname", "B"}, {"address1", "Gran Vía"}, {"address2", ""}, {"postcode", "28013"},
                                {"city", "Parísés"}, {"phone", "600111"}, {"dni", "1Z"}});
  });
  ASSERT_EQ(Importar(Pedido(120, 3, id, {{31, 0, 1, "Gorra", 10, 12.1}})), "<no error>");
  for (const Columna& c : columnas) {
    SCOPED_TRACE(c.columna);
    const auto v = PedidoYAlbaran(120, c.columna);
    EXPECT_EQ(v.first, c.esperado);
    EXPECT_EQ(v.second, c.esperado);
  }
}

}  // namespace
}  // namespace qv::transform::test

namespace qv::transform::test {
namespace {

// Combination rows keep the shop's unit price to its 6 decimals, as product
// rows do: 10 T-shirts at 13.628099 (16.49 with VAT) are the 164.90 the
// shop charged, and with 3 caps besides 200.90 (not 164.92 and 201.22 from a
// price rounded to 13.63); the note agrees and no difference is recorded.
TEST_F(PedidoImportTest, CombinationRowsKeepTheShopsUnitPrice) {
  struct Caso {
    std::vector<Fila> filas;
    double pagado, pagadoSinIva;
  };
  const std::vector<Caso> casos = {
      {{{32, 45, 10, "Camiseta", 13.628099, 16.49}}, 164.90, 136.28},
      {{{31, 0, 3, "Gorra", 10, 12.1}, {32, 45, 20, "Camiseta", 13.628099, 16.49}}, 366.10, 302.56},
  };
  int id = 130;
  for (const Caso& c : casos) {
    SCOPED_TRACE(id + 1);
    logs_.clear();
    ASSERT_EQ(Importar(ConTotales(Pedido(++id, 3, direccion_, c.filas), 0, c.pagado, c.pagadoSinIva, 0, 0)),
              "<no error>");
    EXPECT_NEAR(qv::TextToReal(One("SELECT PRECIO FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'CAM001' AND "
                                   "NUMERO_ = (SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = " +
                                   std::to_string(id) + ")")),
                13.628099, 1e-9);
    const auto total = PedidoYAlbaran(id, "TOTAL");
    EXPECT_NEAR(qv::TextToReal(total.first), c.pagado, 1e-6);
    EXPECT_NEAR(qv::TextToReal(total.second), c.pagado, 1e-6);
    EXPECT_TRUE(Diferencias().empty()) << Diferencias().front();
  }
}

// A gift message longer than the order's notes (2000 characters) is cut on
// whole characters to what the column holds, as every other text is: the
// order is imported, its notes the first 2000 characters, and a record the
// user sees names the order and the 528 characters cut. A message that
// fits is not named.
TEST_F(PedidoImportTest, ALongGiftMessageIsCutToTheNotesOnWholeCharacters) {
  const std::string mensaje = Veces("ñ", 1500) + Veces("a", 1000);
  const std::string xml =
      ReplaceFirst(Pedido(140, 3, direccion_, {{31, 0, 1, "Gorra", 10, 12.1}}), "Para Ana", mensaje);
  ASSERT_EQ(Importar(xml), "<no error>");
  const std::string esperado = "\n\nObservaciones del pedido: " + mensaje;
  // 28 characters of heading, 1500 of two bytes, then 472 of one.
  const std::string cortado = esperado.substr(0, 28 + 1500 * 2 + 472);
  const auto notas = PedidoYAlbaran(140, "OBSERVACIONES");
  EXPECT_EQ(notas.first, cortado);
  EXPECT_EQ(One("SELECT CHAR_LENGTH(OBSERVACIONES) FROM SALIDAALMACEN WHERE TIPO_ = 9"), "2000");
  const auto recortes = [&] {
    std::vector<LogRecord> v;
    for (const auto& r : logs_)
      if (r.message.find("recortado") != std::string::npos) v.push_back(r);
    return v;
  };
  ASSERT_EQ(recortes().size(), 1u);
  const LogRecord r = recortes()[0];
  EXPECT_EQ(r.level, 1);
  EXPECT_NE(r.message.find("pedido 140"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(" 528 "), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("2000"), std::string::npos) << r.message;

  logs_.clear();
  const std::string cabe = Veces("ñ", 1972);
  ASSERT_EQ(Importar(ReplaceFirst(Pedido(141, 3, direccion_, {{31, 0, 1, "Gorra", 10, 12.1}}), "Para Ana", cabe)),
            "<no error>");
  EXPECT_EQ(PedidoYAlbaran(141, "OBSERVACIONES").first, "\n\nObservaciones del pedido: " + cabe);
  EXPECT_TRUE(recortes().empty()) << recortes()[0].message;
}

// An order served in part (the T-shirt's variant has no stock and the
// completeness rule is off): the record says so and names the line not
// served, at a level the user sees; the returned notice text carries it.
TEST_F(PedidoImportTest, AnOrderServedInPartSaysWhichLinesWereNotServed) {
  Exec("UPDATE PROPIEDAD SET VALORESDINAMICOS = 1 WHERE PROPIEDAD_ = 'TALLA'");
  Exec("UPDATE DESG_ALMACEN SET STOCK = 0 WHERE ARTICULO_ = 'CAM001'");
  db_.Tr().Commit();
  qv::business::SetFuenteAjustesServirPedido([] { return qv::business::AjustesServirPedido{0, "0"}; });
  const std::string error = Importar(PedidoSimple(150));
  qv::business::SetFuenteAjustesServirPedido(nullptr);
  ASSERT_EQ(error, "<no error>");
  EXPECT_EQ(One("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 10"), "1");
  EXPECT_FALSE(Registrado("El pedido se sirve a albarán (configuración adicional del módulo)"));
  std::string parcial;
  for (const auto& r : logs_)
    if (r.message.rfind("El pedido 150 se sirve a albarán en parte", 0) == 0) {
      parcial = r.message;
      EXPECT_LE(r.level, 1);
    }
  ASSERT_FALSE(parcial.empty());
  EXPECT_NE(parcial.find("Sin stock artículo CAM001"), std::string::npos) << parcial;
}

// The amounts-differ record names the shop's VAT rounding only when the
// order recomputed with its VAT rounded on the total gives what the shop
// charged; otherwise it gives both totals and what differs: the customer's
// surcharge, the customer's rate, the carriage, or an amount it cannot
// explain (a base the ERP rounds per line: 3 x 2.041667 is 6.13 for it).
// A cause of 0.00 is never named (the lines' amounts and the VAT's rounding
// a cent apart each way), and the amounts named make the difference.
TEST_F(PedidoImportTest, TheAmountsDifferRecordNamesOnlyTheCausesItFinds) {
  const std::string redondeo = "la tienda redondea el IVA sobre el total y Ordalis ERP línea a línea";
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (34, 'BAR001', '2020-01-01')");
  db_.Tr().Commit();
  struct Caso {
    std::string nombre;
    std::vector<Fila> filas;
    double pagado, pagadoSinIva, portes, portesSinIva;
    std::function<void()> antes;
    std::vector<std::string> nombra, calla;
    double descuento = 0;  // the shop's discounts, VAT included
  };
  const std::vector<Caso> casos = {
      {"a base rounded per line",
       {{31, 0, 3, "Gorra", 2.041667, 2.470417}},
       7.41, 6.13, 0, 0, [] {},
       {"(7.41)", "(7.42)", "revise los importes"},
       {redondeo}},
      {"a surcharged customer",
       {{34, 0, 1, "Barrita", 1, 1.1}},
       1.10, 1.00, 0, 0,
       [&] {
         Exec("UPDATE CLIENTE SET CONRECARGO = 'S' WHERE CLIENTE_ = 2");
         db_.Tr().Commit();
       },
       {"(1.10)", "(1.11)", "recargo de equivalencia (0.01)"},
       {redondeo, "revise los importes"}},
      {"the customer's rate and the surcharge",
       {{31, 0, 4, "Gorra", 10, 12.1}},
       48.40, 40.00, 0, 0,
       [&] {
         Exec("UPDATE OR INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', "
              "'IvaIncPrecios', 'FALSE') MATCHING (SECTION, OPTIONNAME)");
         db_.Tr().Commit();
         Set("Aplicar Tarifa Cliente", "1");
       },
       {"(48.40)", "recargo de equivalencia (2.12)", "tarifa del cliente (1.02)"},
       {redondeo, "revise los importes"}},
      {"the carriage's VAT",
       {{31, 0, 1, "Gorra A", 8.5, 10.285}, {31, 0, 1, "Gorra B", 8.5, 10.285}},
       25.57, 21.13, 5, 4.13,
       [&] {
         Exec("UPDATE CLIENTE SET CONRECARGO = 'N' WHERE CLIENTE_ = 2");
         Exec("UPDATE PS_IVA SET IVA_ = 2 WHERE ID_IVA = 1");
         db_.Tr().Commit();
         Set("Aplicar Tarifa Cliente", "0");
       },
       {"(25.57)", "portes (-0.46)", redondeo},
       {"revise los importes"}},
      // A 10 % voucher for a surcharged customer: the ERP's VAT, rounded
      // line by line and then discounted (4.94 less 10 %: 4.45), is a cent
      // above the same VAT worked out on the discounted base (4.44), and
      // what the shop charged for the goods is the ERP's to the cent: the
      // lines and the VAT's rounding cancel out, and only the surcharge is
      // named.
      {"a surcharged customer with a 10 % voucher",
       {{34, 0, 4, "Barrita", 12.34, 13.574}},
       48.87, 44.42, 0, 0,
       [&] {
         Exec("UPDATE CLIENTE SET CONRECARGO = 'S' WHERE CLIENTE_ = 2");
         db_.Tr().Commit();
       },
       {"(48.87)", "(49.49)", ": el recargo de equivalencia (0.62), que la tienda no cobra."},
       {redondeo, "revise los importes"},
       5.43},
      // The same the other way round: three rows whose VAT (0.294 each)
      // rounds down line by line, a cent below the VAT on their discounted
      // base, and a shop that charged the goods a cent below that.
      {"a surcharged customer with a voucher, the VAT rounded down",
       {{31, 0, 1, "Gorra A", 1.40, 1.694}, {31, 0, 1, "Gorra B", 1.40, 1.694}, {31, 0, 1, "Gorra C", 1.40, 1.694}},
       4.56, 3.78, 0, 0, [] {},
       {"(4.56)", "(4.76)", ": el recargo de equivalencia (0.20), que la tienda no cobra."},
       {redondeo, "revise los importes"},
       0.51},
  };
  int id = 160;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    c.antes();
    logs_.clear();
    ASSERT_EQ(Importar(ConTotales(Pedido(++id, 3, direccion_, c.filas), c.descuento, c.pagado, c.pagadoSinIva,
                                  c.portes, c.portesSinIva)),
              "<no error>");
    ASSERT_EQ(Diferencias().size(), 1u);
    const std::string registro = Diferencias()[0];
    for (const std::string& t : c.nombra) EXPECT_NE(registro.find(t), std::string::npos) << t << "\n" << registro;
    for (const std::string& t : c.calla) EXPECT_EQ(registro.find(t), std::string::npos) << t << "\n" << registro;
    // Every amount the record names is a cause that is there (not 0.00),
    // and together they are the whole difference to the cent.
    const std::regex importe(R"(\((-?[0-9]+\.[0-9]{2})\)|diferencia de (-?[0-9]+\.[0-9]{2}))");
    std::vector<long long> centimos;
    for (auto it = std::sregex_iterator(registro.begin(), registro.end(), importe); it != std::sregex_iterator();
         ++it)
      centimos.push_back(std::llround(qv::TextToReal((*it)[(*it)[1].matched ? 1 : 2].str()) * 100));
    ASSERT_GE(centimos.size(), 3u) << registro;
    long long causas = 0;
    for (size_t i = 2; i < centimos.size(); ++i) {
      EXPECT_NE(centimos[i], 0) << registro;
      causas += centimos[i];
    }
    EXPECT_EQ(causas, centimos[1] - centimos[0]) << registro;
  }
}

}  // namespace
}  // namespace qv::transform::test
