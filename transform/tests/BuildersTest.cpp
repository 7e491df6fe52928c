// The shop XML builders: the fields each writes, checked element by element
// against the rules of the export, and the bodies they give accepted and
// stored rightly by the shop stand-in over real HTTP.
#include <cmath>
#include <memory>

#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/OfertaDto.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/NumberText.h"
#include "transform/ArticuloCargado.h"
#include "transform/CombinacionXml.h"
#include "transform/PrecioOfertaXml.h"
#include "transform/ProductoXml.h"
#include "transform/PropiedadXml.h"
#include "transform/tests/TransformTestSupport.h"

namespace qv::transform::test {
namespace {

using qv::business::TDesglose;
using qv::business::TPropiedad;
using qv::business::TTasa;
using qv::business::TValorPropiedad;

class BuildersTest : public TransformTest {
 protected:
  void SetUp() override {
    TransformTest::SetUp();
    Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
    Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4)");
    // Only VAT 1 is linked to the shop. VAT 2 has its rate but no link row, which the test of the
    // refused export depends on.
    Exec("INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1)");
    Exec("INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('ROP', 'Ropa')");
    Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE, FAMILIA_) VALUES ('CAMI', 'Camisetas', 'ROP')");
    Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE, FAMILIA_) VALUES ('SUEL', 'Sueltos', 'ROP')");
    // CAMI is the only subfamily with a shop category. SUEL stays without one, so that a test can
    // move the article to a subfamily the shop does not know.
    Exec("INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (2, 'CAMI')");
    Exec("INSERT INTO MARCA (MARCA_, MARCA, DESCRIPCION) VALUES ('ORV', 'Orvalde', 'Ropa propia')");
    IvaIncluido(false);  // the rates as they are, unless a test says otherwise
    // The article works with this VAT object: CalcularPrecioNeto receives only a_.articulo, yet a
    // change of a_.iva->Iva changes its result.
    a_.iva->Codigo = 1;
    a_.iva->Iva = 21;
    a_.subfamilia->Codigo = "CAMI";
    a_.articulo.Codigo = "CAM-001";
    a_.articulo.Nombre = "Camiseta niño";
    a_.articulo.Texto = "Algodón";
    a_.articulo.TextoAmpliado = "Camiseta de algodón <b>orgánico</b>";
    a_.articulo.Peso = 0.25;
    // 12.10 is 10 net at 21 % (12.10 / 1.21), so the expected prices show at once whether VAT was
    // taken out. Tarifa2 is far from it, so that a price taken from the wrong rate is noticed.
    a_.articulo.Tarifa1 = 12.10;
    a_.articulo.Tarifa2 = 30;
  }

  qv::XmlDocument BlankProduct() { return Fetch("/api/products?schema=blank"); }
  // Posts the filled product; its shop id, empty (with a failure) when refused.
  std::string Crear(const qv::XmlDocument& doc) {
    // The status is checked with EXPECT because a fatal ASSERT needs a function that returns void.
    // The test therefore goes on after a refusal, and callers must check that the id is not empty
    // before they use it in a path.
    const auto post = Send("POST", "/api/products", qv::core::CuerpoXml(doc));
    EXPECT_EQ(post.statusCode, 201) << post.body;
    if (post.statusCode != 201) return {};
    return Campo(qv::core::LeerRespuestaXml(post.body).DocumentElement().FindNode("product"), "id");
  }

  // GoogleTest builds a new fixture for each test, so a test may change the article freely without
  // effect on the next one.
  TArticuloCargado a_;
};

// One row of the price table: the inputs (rate, whether it includes VAT, the extra tax) and the
// expected net price and eco-tax. With conTasa false the article gets no tax object, and the three
// tax inputs are not read.
struct PrecioCaso {
  const char* nombre;
  bool ivaIncluido;
  double tarifa;
  bool conTasa;
  double porcentaje, importe;
  bool incluida;
  double precio;
  bool ecotasa;
  double importeEcotasa;
};

TEST_F(BuildersTest, NetPriceAndEcoTaxFollowTheRateVatAndExtraTax) {
  // An amount tax of 0.50 contains VAT, so it lowers the net price by 0.50 / 1.21 = 0.413223:
  // 12.10 with VAT gives 10 - 0.413223 = 9.586777, while 10 without VAT gives 9.59, at two
  // decimals. In the percentage row the tax is 0.90, and (12.10 - 0.90) / 1.21 = 9.256198.
  const PrecioCaso casos[] = {
      {"VAT included, no tax", true, 12.10, false, 0, 0, false, 10, false, 0},
      {"VAT excluded, no tax: unrounded", false, 12.10, false, 0, 0, false, 12.1, false, 0},
      {"VAT excluded, amount tax", false, 10, true, 0, 0.50, true, 9.59, true, 0.5},
      {"VAT included, amount tax: six decimals", true, 12.10, true, 0, 0.50, true, 9.586777, true, 0.5},
      {"percentage tax, VAT included", true, 12.10, true, 10, 0, true, 9.256198, true, 0.9},
      {"zero tax counts as none, whatever its flag", true, 12.10, true, 0, 0, false, 10, false, 0},
  };
  for (const PrecioCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The article is shared by all rows, so the tax of the row before is removed first; otherwise
    // a row without tax would be calculated with a leftover one.
    a_.articulo.Tasa.reset();
    if (c.conTasa) {
      a_.articulo.Tasa = std::make_unique<TTasa>();
      a_.articulo.Tasa->Porcentaje = c.porcentaje;
      a_.articulo.Tasa->Importe = c.importe;
      a_.articulo.Tasa->Incluida = c.incluida;
    }
    const TPrecioNeto r = CalcularPrecioNeto(a_.articulo, c.tarifa, c.ivaIncluido, 2);
    EXPECT_NEAR(r.precio, c.precio, 1e-9);
    EXPECT_EQ(r.conEcotasa, c.ecotasa);
    EXPECT_NEAR(r.ecotasa, c.importeEcotasa, 1e-9);
  }
  // The same flag, Incluida false, was accepted in the last row of the table because that tax was
  // zero. With an amount of 0.5 the calculation must throw instead of giving a price.
  a_.articulo.Tasa = std::make_unique<TTasa>();
  a_.articulo.Tasa->Importe = 0.5;
  a_.articulo.Tasa->Incluida = false;
  try {
    CalcularPrecioNeto(a_.articulo, 10, true, 2);
    // FAIL returns from the test, so a calculation that does not throw is reported here and the
    // catch below sees only a real exception.
    FAIL() << "a tax outside the price must refuse the export";
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "No es posible exportar el artículo CAM-001. La tasa no tiene importe incluido en precio.");
  }
}

TEST_F(BuildersTest, ANewProductIsFilledAsTheExportSaysAndTheShopStoresItWithoutJunkRows) {
  IvaIncluido(true);
  Set("Productos Visibles", "1");
  // With this setting at 1 the creation writes state 1 although the call below passes no shop
  // version. At 0 and without a version the state would stay empty.
  Set("Version PrestaShop", "1");
  // The brand exists in MARCA but has no row in PS_MARCA, so the builder has to create the
  // manufacturer in the shop while it fills the product.
  a_.articulo.Marca->Codigo = "ORV";
  const qv::core::ShopContext tienda = Tienda();
  TContextoTransform ctx = Ctx();
  // Creating the manufacturer needs requests to the shop, so this context carries the shop
  // connection. It holds only the address of tienda, which must therefore live as long as the
  // context is used.
  ctx.tienda = &tienda;

  qv::XmlDocument doc = BlankProduct();
  auto q = Q();
  // The flag false asks for a creation, true for an update. The builder fills the fetched document
  // in place, so the same doc is posted further down.
  const qv::XmlNode root = GenerarXMLProducto(doc.DocumentElement(), a_.articulo, *q, false, ctx);
  const qv::XmlNode p = root.FindNode("product");
  EXPECT_EQ(CampoIdioma(p, "name"), "Camiseta niño");
  // A creation writes every language the template leaves empty: the shop
  // copies nothing into its other languages.
  EXPECT_EQ(CampoIdioma(p, "name", "2"), "Camiseta niño");
  EXPECT_EQ(CampoIdioma(p, "description_short", "2"), "Algodón");
  EXPECT_EQ(Campo(p, "reference"), "CAM-001");
  EXPECT_EQ(CampoIdioma(p, "description"), "Camiseta de algodón <b>orgánico</b>");
  EXPECT_EQ(CampoIdioma(p, "description_short"), "Algodón");
  // 12.10 includes VAT here, so 12.10 / 1.21 = 10 goes out.
  EXPECT_EQ(Campo(p, "price"), "10");
  EXPECT_EQ(Campo(p, "ecotax"), "");  // no extra tax: the blank's empty value stays
  EXPECT_EQ(Campo(p, "id_tax_rules_group"), "1");
  EXPECT_EQ(Campo(p, "weight"), "0.25");
  EXPECT_EQ(Campo(p, "active"), "1");
  EXPECT_EQ(Campo(p, "show_price"), "1");
  EXPECT_EQ(Campo(p, "available_for_order"), "1");
  EXPECT_EQ(Campo(p, "state"), "1");
  EXPECT_EQ(Campo(p, "minimal_quantity"), "1");
  EXPECT_EQ(Campo(p, "id_category_default"), "2");
  EXPECT_EQ(Campo(p, "associations/categories/category/id"), "2");
  // Campo gives "<missing>" for an element that is not there and an empty text for one that is
  // there without a value. These checks thus require the element to be removed, while the one on
  // ecotax requires it to be kept.
  EXPECT_EQ(Campo(p, "position_in_category"), "<missing>");
  // The blank schema's empty placeholders are gone; only the filled
  // association is sent.
  EXPECT_EQ(Campo(p, "associations/tags"), "<missing>");
  EXPECT_EQ(Campo(p, "associations/combinations"), "<missing>");
  EXPECT_EQ(Campo(p, "associations/product_features"), "<missing>");
  // The brand had no manufacturer: it was created and linked.
  const std::string fabricante = One("SELECT ID_MANUFACTURER FROM PS_MARCA WHERE MARCA_ = 'ORV'");
  EXPECT_EQ(Campo(p, "id_manufacturer"), fabricante);

  const auto post = Send("POST", "/api/products", qv::core::CuerpoXml(doc));
  ASSERT_EQ(post.statusCode, 201) << post.body;
  const qv::XmlDocument creado = qv::core::LeerRespuestaXml(post.body);
  const std::string id = Campo(creado.DocumentElement().FindNode("product"), "id");
  // The product is fetched again, so that the checks see what the shop stored and not merely what
  // it answered to the POST. The price sent as 10 comes back with the shop's six decimals.
  const qv::XmlDocument leido = Fetch("/api/products/" + id);
  const qv::XmlNode s = leido.DocumentElement().FindNode("product");
  EXPECT_EQ(CampoIdioma(s, "link_rewrite"), "camiseta-nino");
  EXPECT_EQ(CampoIdioma(s, "name", "2"), "Camiseta niño");
  EXPECT_EQ(CampoIdioma(s, "link_rewrite", "2"), "camiseta-nino");
  EXPECT_EQ(CampoIdioma(s, "description", "2"), "Camiseta de algodón <b>orgánico</b>");
  EXPECT_EQ(Campo(s, "price"), "10.000000");
  EXPECT_EQ(Campo(s, "id_manufacturer"), fabricante);
  EXPECT_EQ(Campo(s, "associations/categories/category/id"), "2");
  // Empty placeholders in the body could leave a phantom combination or empty associations behind,
  // so the stored element itself is examined. A product that is not found gives false as well,
  // because the pointer is tested first.
  bool sinBasura = true;
  server_->WithStore([&](qv::shop::Store& st) {
    const qv::shop::Element* e = st.Find("products", std::stoll(id));
    sinBasura = e && !e->phantomCombination && !e->assocs.count("tags") && !e->assocs.count("product_features");
  });
  EXPECT_TRUE(sinBasura);
  EXPECT_EQ(Send("DELETE", "/api/products/" + id).statusCode, 200);
}

TEST_F(BuildersTest, AnUpdateKeepsTheTextsUnlessAskedAndIsAcceptedWhole) {
  // The update needs a product the shop already has, so one is created first with the values of
  // SetUp. The changes made to the article afterwards are what an update may or may not carry
  // over.
  qv::XmlDocument nuevo = BlankProduct();
  auto q = Q();
  GenerarXMLProducto(nuevo.DocumentElement(), a_.articulo, *q, false, Ctx());
  const std::string id = Crear(nuevo);
  ASSERT_FALSE(id.empty());

  a_.articulo.Nombre = "Otro nombre";
  a_.articulo.Codigo = "CAM-002X";
  a_.articulo.Peso = 1.5;
  a_.articulo.Tarifa2 = 20;
  a_.subfamilia->Codigo = "SUEL";  // no category: nothing about visibility or category
  // Rate 2 is chosen, so the price must become the new Tarifa2, 20, while name and reference keep
  // their old values because the setting for the descriptions is not on yet.
  Set("Tarifa exportar", "2");
  qv::XmlDocument fetched = Fetch("/api/products/" + id);
  GenerarXMLProducto(fetched.DocumentElement(), a_.articulo, *q, true, Ctx());
  const qv::XmlNode p = fetched.DocumentElement().FindNode("product");
  EXPECT_EQ(CampoIdioma(p, "name"), "Camiseta niño");
  EXPECT_EQ(Campo(p, "reference"), "CAM-001");
  EXPECT_EQ(Campo(p, "price"), "20");  // VAT not included in the ERP's prices: the rate as it is
  EXPECT_EQ(Campo(p, "weight"), "1.5");
  // An update sends the fetched product back whole, so elements the shop gives but does not take
  // must be removed. PrestaShop's webservice does not let manufacturer_name and quantity be
  // written, and a PUT that contains them is refused.
  EXPECT_EQ(Campo(p, "manufacturer_name"), "<missing>");
  EXPECT_EQ(Campo(p, "quantity"), "<missing>");
  EXPECT_EQ(Campo(p, "position_in_category"), "<missing>");
  const auto put = Send("PUT", "/api/products/" + id, qv::core::CuerpoXml(fetched));
  ASSERT_EQ(put.statusCode, 200) << put.body;
  const qv::XmlDocument stored = Fetch("/api/products/" + id);
  const qv::XmlNode s = stored.DocumentElement().FindNode("product");
  EXPECT_EQ(CampoIdioma(s, "name"), "Camiseta niño");
  EXPECT_EQ(Campo(s, "price"), "20.000000");

  // The article has not changed since the first update, so a new name and reference can only come
  // from this setting. The price falls back to Tarifa1, 12.10, sent as it is because the ERP's
  // prices exclude VAT in this test.
  Set("Actualizar descripciones", "1");
  Set("Tarifa exportar", "7");  // any other value prices with tarifa1
  qv::XmlDocument again = Fetch("/api/products/" + id);
  GenerarXMLProducto(again.DocumentElement(), a_.articulo, *q, true, Ctx());
  const qv::XmlNode p2 = again.DocumentElement().FindNode("product");
  EXPECT_EQ(CampoIdioma(p2, "name"), "Otro nombre");
  EXPECT_EQ(Campo(p2, "reference"), "CAM-002X");
  EXPECT_EQ(Campo(p2, "price"), "12.1");
}

// An update writes only "Id lang": a translation made in the shop stays.
TEST_F(BuildersTest, AnUpdateKeepsTheShopsTranslations) {
  qv::XmlDocument nuevo = BlankProduct();
  auto q = Q();
  GenerarXMLProducto(nuevo.DocumentElement(), a_.articulo, *q, false, Ctx());
  const std::string id = Crear(nuevo);
  ASSERT_FALSE(id.empty());
  // The creation wrote the same name in both languages. Language 2 is now given a text of its own
  // in the store, so an update that wrote every language would overwrite it and be noticed.
  server_->WithStore([&](qv::shop::Store& st) { st.SetValue("products", std::stoll(id), "name", "Camiseta infantil", 2); });

  Set("Actualizar descripciones", "1");
  a_.articulo.Nombre = "Camiseta niña";
  qv::XmlDocument fetched = Fetch("/api/products/" + id);
  GenerarXMLProducto(fetched.DocumentElement(), a_.articulo, *q, true, Ctx());
  const qv::XmlNode p = fetched.DocumentElement().FindNode("product");
  EXPECT_EQ(CampoIdioma(p, "name"), "Camiseta niña");
  EXPECT_EQ(CampoIdioma(p, "name", "2"), "Camiseta infantil");
}

// A shop of version 1.7 or later (its PSWS-Version header) takes a product of
// state 0 for a draft: a creation there gets state 1 whatever the setting.
TEST_F(BuildersTest, ANewProductIsNoDraftOnAShopOfVersionOnePointSevenOrLater) {
  struct Caso {
    const char* version;
    const char* ajuste;
    const char* estado;
  };
  for (const Caso& c : {Caso{"8.2.1", "0", "1"}, Caso{"1.7.8.11", "0", "1"}, Caso{"1.7", "0", "1"},
                        Caso{"1.6.1.24", "0", ""}, Caso{"", "0", ""}, Caso{"0", "0", ""}, Caso{"1.6.1.24", "1", "1"}}) {
    SCOPED_TRACE(std::string(c.version) + " / " + c.ajuste);
    Set("Version PrestaShop", c.ajuste);
    // Each case starts from a new template, since a state written by the case before would still
    // be in the document and hide a builder that writes none.
    qv::XmlDocument doc = BlankProduct();
    auto q = Q();
    GenerarXMLProducto(doc.DocumentElement(), a_.articulo, *q, false, Ctx(), c.version);
    EXPECT_EQ(Campo(doc.DocumentElement().FindNode("product"), "state"), c.estado);
  }
  qv::XmlDocument doc = BlankProduct();
  auto q = Q();
  Set("Version PrestaShop", "0");
  GenerarXMLProducto(doc.DocumentElement(), a_.articulo, *q, false, Ctx(), "8.2.1");
  const std::string id = Crear(doc);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Campo(Fetch("/api/products/" + id).DocumentElement().FindNode("product"), "state"), "1");
  // The product is also looked for in the list by its id attribute, because being able to fetch it
  // by its id does not show that the shop lists it.
  EXPECT_NE(Fetch("/api/products").DocumentElement().FindNode("products").Xml().find("id=\"" + id + "\""),
            std::string::npos);
}

// With prices that include VAT the shop gets the net price and the impacts
// with the six decimals it keeps, so that its price with VAT, rounded to the
// cent, is the ERP's price.
TEST_F(BuildersTest, TheShopsPriceWithVatGivesBackTheErpsPriceToTheCent) {
  // Prices are compared as whole cents, so that the small errors of floating point and of the
  // sixth decimal do not count, but a difference of one cent does.
  const auto centimos = [](double x) { return std::llround(x * 100); };
  for (double iva : {21.0, 10.0, 4.0}) {
    a_.iva->Iva = iva;
    const double f = 1 + iva / 100;
    for (double precio : {0.99, 10.00, 19.90, 1234.56}) {
      SCOPED_TRACE(qv::RealToText(precio) + " at " + qv::RealToText(iva));
      const double neto = CalcularPrecioNeto(a_.articulo, precio, true, 2).precio;
      // For 10.00 at 21 %, 10 / 1.21 = 8.264463 with six decimals, and 8.264463 x 1.21 =
      // 10.0000002, which is 1000 cents. With two decimals, 8.26 x 1.21 = 9.9946 would give 999.
      EXPECT_NEAR(neto, std::round(precio / f * 1e6) / 1e6, 1e-12);
      EXPECT_EQ(centimos(neto * f), centimos(precio));
    }
  }
  // 10.00 at 21 % went out as 8.26 (9.99 with VAT); the shop keeps what is sent.
  a_.iva->Iva = 21;
  // The same amount now goes the whole way, through the builder, the POST and a new fetch, to show
  // that no step on it cuts the six decimals.
  IvaIncluido(true);
  a_.articulo.Tarifa1 = 10;
  qv::XmlDocument doc = BlankProduct();
  auto q = Q();
  GenerarXMLProducto(doc.DocumentElement(), a_.articulo, *q, false, Ctx());
  EXPECT_EQ(Campo(doc.DocumentElement().FindNode("product"), "price"), "8.264463");
  const std::string id = Crear(doc);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Campo(Fetch("/api/products/" + id).DocumentElement().FindNode("product"), "price"), "8.264463");
}

// The ERP's prices include VAT as the ERP reads its option: 'Y' and 'YES'
// too, and a missing option (its default); only a false text sends the
// rate as it is.
TEST_F(BuildersTest, TheVatInThePriceIsReadAsTheErpReadsIt) {
  a_.articulo.Tarifa1 = 10;
  struct Caso {
    const char* guardado;  // nullptr: no row
    const char* precio;
  };
  for (const Caso& c : {Caso{"Y", "8.264463"}, Caso{"YES", "8.264463"}, Caso{nullptr, "8.264463"},
                        Caso{"TRUE", "8.264463"}, Caso{"N", "10"}, Caso{"FALSE", "10"}}) {
    SCOPED_TRACE(c.guardado ? c.guardado : "<no row>");
    // SetUp and the case before leave a row for this option. It is deleted so that each case has
    // only its own row, and the nullptr case has none, which must be read as VAT included.
    db_.Exec("DELETE FROM CONFIG WHERE OPTIONNAME = 'IvaIncPrecios'");
    if (c.guardado)
      Exec(std::string("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IvaIncPrecios', '") +
           c.guardado + "')");
    qv::XmlDocument doc = BlankProduct();
    auto q = Q();
    GenerarXMLProducto(doc.DocumentElement(), a_.articulo, *q, false, Ctx());
    EXPECT_EQ(Campo(doc.DocumentElement().FindNode("product"), "price"), c.precio);
  }
}

TEST_F(BuildersTest, AProductIsRefusedBeforeAnythingIsWrittenWhenItsVatIsNotLinked) {
  a_.iva->Codigo = 2;
  qv::XmlDocument doc = BlankProduct();
  // The body is kept as text before the call and compared after the refusal. The builder has to
  // check the VAT link before it fills the first element, or the caller would be left with a
  // half-filled document.
  const std::string antes = qv::core::CuerpoXml(doc);
  auto q = Q();
  try {
    GenerarXMLProducto(doc.DocumentElement(), a_.articulo, *q, false, Ctx());
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Error al exportar. El IVA 2 no esta asociado a PrestaShop.");
  }
  EXPECT_EQ(qv::core::CuerpoXml(doc), antes);
}

TEST_F(BuildersTest, AttributeGroupsAndValuesAreNamedAndAttachedToTheirLinkedGroup) {
  TPropiedad talla;
  talla.Codigo = "TALLA";
  talla.Nombre = "Talla";
  qv::XmlDocument grupo = Fetch("/api/product_options?schema=blank");
  GenerarXMLPropiedad(grupo.DocumentElement(), talla, Ctx());
  const qv::XmlNode g = grupo.DocumentElement().FindNode("product_option");
  EXPECT_EQ(CampoIdioma(g, "name"), "Talla");
  EXPECT_EQ(CampoIdioma(g, "name", "2"), "Talla");  // every empty language of a creation
  EXPECT_EQ(CampoIdioma(g, "public_name"), "");
  EXPECT_EQ(Campo(g, "group_type"), "select");

  Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
  Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (7, 'TALLA')");
  // The link row holds the code without blanks. The builder must still find group 7 for the padded
  // code, or each value of this property would be refused as not linked.
  talla.Codigo = "TALLA   ";  // stored with trailing blanks
  struct Caso {
    const char* valor;
    const char* descripcion;
    const char* nombre;
  };
  // A value is named by its description, and by the value itself when the description is empty: XL
  // goes out as "Extra grande", M as "M".
  for (const Caso& c : {Caso{"XL", "Extra grande", "Extra grande"}, Caso{"M", "", "M"}}) {
    TValorPropiedad v;
    v.Valor = c.valor;
    v.Descripcion = c.descripcion;
    v.Propiedad = &talla;
    qv::XmlDocument doc = Fetch("/api/product_option_values?schema=blank");
    auto q = Q();
    GenerarXMLValorPropiedad(doc.DocumentElement(), v, *q, Ctx());
    const qv::XmlNode e = doc.DocumentElement().FindNode("product_option_value");
    EXPECT_EQ(CampoIdioma(e, "name"), c.nombre);
    EXPECT_EQ(CampoIdioma(e, "name", "2"), c.nombre);
    EXPECT_EQ(Campo(e, "id_attribute_group"), "7");
  }

  Exec("UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION = NULL");  // an empty shop id is no link
  TValorPropiedad v;
  v.Valor = "S";
  v.Propiedad = &talla;
  qv::XmlDocument doc = Fetch("/api/product_option_values?schema=blank");
  auto q = Q();
  // The inner catch checks the text and throws again, so that EXPECT_THROW still sees the
  // exception. The catch alone would let the test pass if the builder did not throw at all.
  EXPECT_THROW(
      {
        try {
          GenerarXMLValorPropiedad(doc.DocumentElement(), v, *q, Ctx());
        } catch (const qv::Exception& e) {
          EXPECT_STREQ(e.what(),
                       "Error al exportar el valor de propiedad S. La propiedad no está enlazada a PrestaShop.");
          throw;
        }
      },
      qv::Exception);
}

// Adds what a combination needs: the article linked to product 31, a linked image and two linked
// property values. The tests add the variants themselves, in memory only, while the shop ids are
// looked up in these tables.
class CombinationBuilderTest : public BuildersTest {
 protected:
  void SetUp() override {
    BuildersTest::SetUp();
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM-001', 'Camiseta')");
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (31, 'CAM-001')");
    // The link holds only the file name, whereas the variant in the test has the path
    // /fotos/azul.jpg. The builder must match the two to send image 77.
    Exec("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (31, 77, 'azul.jpg')");
    // XL and AZUL are the only linked values, with the shop ids 5 and 9. Another value, such as S,
    // is refused.
    for (const char* sql : {"INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (5, 'TALLA', 'XL')",
                            "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (9, 'COLOR', 'AZUL')"})
      Exec(sql);
    talla_.Codigo = "TALLA";
    color_.Codigo = "COLOR";
  }

  // A variant of that number with the given property values and rate 1.
  TDesglose* Variante(int32_t numero, double tarifa1, const std::vector<std::pair<TPropiedad*, std::string>>& valores,
                      const std::string& imagen = "") {
    auto* d = new TDesglose();
    d->Codigo = numero;
    d->Tarifa1 = tarifa1;
    d->Imagen = imagen;
    for (const auto& [prop, valor] : valores) {
      auto* v = new TValorPropiedad();
      v->Valor = valor;
      // The new property copies only the code, so that talla_ and color_, which are members of the
      // fixture, are not handed over to a value that would own them.
      v->Propiedad = new TPropiedad();  // a variant's values own their property
      v->Propiedad->Codigo = prop->Codigo;
      d->Valores.Add(v);
    }
    a_.articulo.Desgloses->Anadir(d);
    return d;
  }
  void Propiedades(int n) {
    // The codes P0, P1 and so on match none of the variants' values; the tests depend only on how
    // many properties the article has, since more than two are refused.
    for (int i = 0; i < n; ++i) {
      auto* p = new TPropiedad();
      p->Codigo = "P" + std::to_string(i);
      a_.articulo.Propiedades->Elementos.Add(p);
    }
  }

  TPropiedad talla_, color_;
};

TEST_F(CombinationBuilderTest, PriceImpactFollowsTheVariantRateAndTheVatRule) {
  Propiedades(1);
  a_.articulo.Tarifa1 = 10;
  Variante(1, 12.10, {{&talla_, "XL"}});
  Variante(2, 0, {{&talla_, "XL"}});
  Variante(3, 8, {{&talla_, "XL"}});
  Variante(4, 19.90, {{&talla_, "XL"}});  // 8.264463 + 8.181818 = 16.446281, 19.90 with VAT
  struct Caso {
    int numero;
    bool ivaIncluido;
    const char* precio;
  };
  // The impact is the variant's rate less the article's, net when prices include VAT: (12.10 - 10)
  // / 1.21 = 1.735537, or 2.1 without VAT. It may be negative, 8 - 10 = -2. A variant with rate 0
  // has no price of its own and gives 0, not an impact of minus the whole price.
  for (const Caso& c : {Caso{1, true, "1.735537"}, Caso{1, false, "2.1"}, Caso{2, true, "0"}, Caso{3, false, "-2"},
                      Caso{4, true, "8.181818"}}) {
    SCOPED_TRACE(c.numero);
    IvaIncluido(c.ivaIncluido);
    qv::XmlDocument doc = Fetch("/api/combinations?schema=blank");
    auto q = Q();
    GenerarXMLCombinacion(doc.DocumentElement(), *q, a_.articulo, c.numero, true, Ctx());
    EXPECT_EQ(Campo(doc.DocumentElement().FindNode("combination"), "price"), c.precio);
  }
}

TEST_F(CombinationBuilderTest, ANewCombinationNamesItsProductValuesAndImageAndTheShopTakesIt) {
  Propiedades(2);
  Variante(1, 15, {{&talla_, "XL"}, {&color_, "AZUL"}}, "/fotos/azul.jpg");
  qv::XmlDocument doc = Fetch("/api/combinations?schema=blank");
  auto q = Q();
  GenerarXMLCombinacion(doc.DocumentElement(), *q, a_.articulo, 1, false, Ctx());
  const qv::XmlNode c = doc.DocumentElement().FindNode("combination");
  EXPECT_EQ(Campo(c, "id_product"), "31");
  EXPECT_EQ(Campo(c, "minimal_quantity"), "1");
  // Prices exclude VAT here, as SetUp left them, so the impact is 15 - 12.10 = 2.9.
  EXPECT_EQ(Campo(c, "price"), "2.9");
  EXPECT_EQ(Campo(c, "associations/images/image/id"), "77");
  const qv::XmlNode valores = c.FindNode("associations").FindNode("product_option_values");
  std::vector<std::string> ids;
  // The values are read from the raw node one after the other, because both the number of them and
  // their order are checked.
  for (pugi::xml_node v = valores.Raw().child("product_option_value"); v; v = v.next_sibling("product_option_value"))
    ids.push_back(v.child("id").text().get());
  EXPECT_EQ(ids, (std::vector<std::string>{"9", "5"}));  // the second property's value first
  // The shop stores it under its product, without an empty image placeholder.
  server_->WithStore([](qv::shop::Store& st) {
    st.Insert("products", {{"name@1", "Camiseta"}, {"link_rewrite@1", "camiseta"}, {"price", "10"}}, 31);
  });
  const auto post = Send("POST", "/api/combinations", qv::core::CuerpoXml(doc));
  ASSERT_EQ(post.statusCode, 201) << post.body;
  const qv::XmlDocument creada = qv::core::LeerRespuestaXml(post.body);
  EXPECT_EQ(Campo(creada.DocumentElement().FindNode("combination"), "id_product"), "31");

  // The variant still has its image, so only the setting can explain that the images association
  // is now absent, not merely empty.
  Set("Imagenes Combinaciones", "0");
  qv::XmlDocument sinImagen = Fetch("/api/combinations?schema=blank");
  GenerarXMLCombinacion(sinImagen.DocumentElement(), *q, a_.articulo, 1, false, Ctx());
  EXPECT_EQ(Campo(sinImagen.DocumentElement().FindNode("combination"), "associations/images"), "<missing>");
}

// Variants are found by their number, not by their place in the list: an
// article whose variants are numbered 1 and 3 (variant 2 deleted) has no
// variant at position 2.
TEST_F(CombinationBuilderTest, TheVariantIsTheOneOfThatNumberAndAMissingOneIsRefusedClearly) {
  Propiedades(1);
  a_.articulo.Tarifa1 = 10;
  Variante(1, 11, {{&talla_, "XL"}});
  // Variant 3 is second in the list. Found by its number it gives 13 - 10 = 3; a search by
  // position would take it for variant 2, which must be refused instead.
  Variante(3, 13, {{&talla_, "XL"}});
  qv::XmlDocument doc = Fetch("/api/combinations?schema=blank");
  auto q = Q();
  GenerarXMLCombinacion(doc.DocumentElement(), *q, a_.articulo, 3, true, Ctx());
  EXPECT_EQ(Campo(doc.DocumentElement().FindNode("combination"), "price"), "3");
  try {
    GenerarXMLCombinacion(doc.DocumentElement(), *q, a_.articulo, 2, true, Ctx());
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "El desglose 2 del artículo CAM-001 no existe.");
  }
}

TEST_F(CombinationBuilderTest, UnlinkedValuesAndThreePropertiesAreRefused) {
  // The article has three properties in both calls. Variant 1 is nevertheless refused for its
  // unlinked value S, so that check comes before the one on the number of properties, which only
  // variant 2, with a linked value, reaches.
  Propiedades(3);
  Variante(1, 11, {{&talla_, "S"}});
  Variante(2, 11, {{&talla_, "XL"}});
  auto q = Q();
  qv::XmlDocument doc = Fetch("/api/combinations?schema=blank");
  try {
    GenerarXMLCombinacion(doc.DocumentElement(), *q, a_.articulo, 1, false, Ctx());
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "La propiedad - valor TALLA - S no está enlazada a la tienda online de PrestaShop.");
  }
  try {
    GenerarXMLCombinacion(doc.DocumentElement(), *q, a_.articulo, 2, false, Ctx());
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "El desglose 2 del artículo CAM-001 posee más de 2 propiedades.");
  }
}

// Adds an offer, number 4, valid during March 2024 for an article linked to product 31. Each test
// sets the price, the discount or the dates and builds the shop's specific price from it.
class SpecificPriceBuilderTest : public BuildersTest {
 protected:
  void SetUp() override {
    BuildersTest::SetUp();
    // The offer's article carries only its code, so the VAT rate comes from the database and not
    // from a_. The article row must therefore name its VAT, and a test changes the rate by
    // updating the IVA table.
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('CAM-001', 'Camiseta', 1)");
    Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (31, 'CAM-001')");
    oferta_.Codigo = 4;
    oferta_.FechaIni = qv::EncodeDate(2024, 3, 1);
    oferta_.FechaFin = qv::EncodeDate(2024, 3, 31);
    oferta_.HoraIni = 0;
    oferta_.HoraFin = 0;
    auto* art = new qv::business::TArticulo();
    art->Codigo = "CAM-001";
    oferta_.Articulos.Add(art);
  }
  // The returned node points into the caller's document, so doc must outlive it. The context says
  // that prices include VAT; a test of prices without VAT has to call the builder itself.
  qv::XmlNode Build(qv::XmlDocument& doc) {
    auto q = Q();
    return GenerarXMLPrecioEspecifico(doc.DocumentElement(), *q, oferta_, "CAM-001", Ctx(2, true))
        .FindNode("specific_price");
  }
  qv::business::TOfertaDto oferta_;
};

TEST_F(SpecificPriceBuilderTest, FixedPricesWinOverDiscountsAndTheShopTakesTheBody) {
  oferta_.Precio = 12.10;
  oferta_.Dto = 10;
  qv::XmlDocument doc = Fetch("/api/specific_prices?schema=blank");
  const qv::XmlNode s = Build(doc);
  // Both a price and a discount are set, and the price wins: 12.10 / 1.21 = 10 with a reduction of
  // 0. In PrestaShop a zero for the shop, currency, country, group or customer means no
  // restriction. The id stays empty because no specific price is linked to this offer and article
  // yet.
  const std::pair<const char*, const char*> esperado[] = {
      {"id", ""}, {"id_shop_group", "0"}, {"id_shop", "0"}, {"id_cart", "0"}, {"id_currency", "0"},
      {"id_country", "0"}, {"id_group", "0"}, {"id_customer", "0"}, {"from_quantity", "1"},
      {"reduction_tax", "1"}, {"id_product", "31"}, {"price", "10"}, {"reduction", "0"},
      {"reduction_type", "amount"}, {"from", "2024-03-01 00:00:00"}, {"to", "2024-03-31 00:00:00"}};
  for (const auto& [campo, valor] : esperado) EXPECT_EQ(Campo(s, campo), valor) << campo;
  const auto post = Send("POST", "/api/specific_prices", qv::core::CuerpoXml(doc));
  EXPECT_EQ(post.statusCode, 201) << post.body;

  // Without a fixed price the discount goes out as a fraction, 15 % as 0.15, and the price as -1,
  // with which PrestaShop keeps the product's own price. The link row supplies id 8, so the body
  // refers to the existing specific price.
  oferta_.Precio = 0;
  oferta_.Dto = 15;
  Exec("INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_) VALUES (8, 4, 'CAM-001')");
  qv::XmlDocument dto = Fetch("/api/specific_prices?schema=blank");
  const qv::XmlNode d = Build(dto);
  EXPECT_EQ(Campo(d, "id"), "8");
  EXPECT_EQ(Campo(d, "price"), "-1");
  EXPECT_EQ(Campo(d, "reduction"), "0.15");
  EXPECT_EQ(Campo(d, "reduction_type"), "percentage");

  // With neither a price nor a discount, the price and the reduction type keep the template's
  // empty values.
  oferta_.Dto = 0;
  qv::XmlDocument nada = Fetch("/api/specific_prices?schema=blank");
  const qv::XmlNode n = Build(nada);
  EXPECT_EQ(Campo(n, "price"), "");
  EXPECT_EQ(Campo(n, "reduction_type"), "");
}

// A fixed price with VAT goes out net with the six decimals the shop keeps,
// as the product's price does: its price with VAT, rounded to the cent, is
// the offer's (10.00 at 21 % went out as 8.26, 9.99 with VAT).
TEST_F(SpecificPriceBuilderTest, AFixedPriceWithVatGivesBackTheOffersPriceToTheCent) {
  const auto centimos = [](double x) { return std::llround(x * 100); };
  for (double iva : {21.0, 10.0, 4.0}) {
    // The builder reads the rate from this table, so each round changes the row; a change to
    // a_.iva would have no effect on an offer.
    Exec("UPDATE IVA SET IVA = " + qv::RealToText(iva) + " WHERE IVA_ = 1");
    const double f = 1 + iva / 100;
    for (double precio : {0.99, 10.00, 19.90, 1234.56}) {
      SCOPED_TRACE(qv::RealToText(precio) + " at " + qv::RealToText(iva));
      oferta_.Precio = precio;
      qv::XmlDocument doc = Fetch("/api/specific_prices?schema=blank");
      const double neto = qv::TextToReal(Campo(Build(doc), "price"));
      EXPECT_NEAR(neto, std::round(precio / f * 1e6) / 1e6, 1e-9);
      EXPECT_EQ(centimos(neto * f), centimos(precio));
    }
  }
  // Without VAT in the ERP's prices the fixed price goes as it is.
  oferta_.Precio = 10;
  qv::XmlDocument doc = Fetch("/api/specific_prices?schema=blank");
  auto q = Q();
  const qv::XmlNode s = GenerarXMLPrecioEspecifico(doc.DocumentElement(), *q, oferta_, "CAM-001", Ctx(2, false))
                            .FindNode("specific_price");
  EXPECT_EQ(Campo(s, "price"), "10");
}

// An offer without an end date has no limit: it goes out with the shop's
// zero date, and the shop applies it to an order placed today (1899-12-30,
// the ERP's date 0, ended long ago and was never applied).
TEST_F(SpecificPriceBuilderTest, AnOfferWithoutAnEndDateHasNoLimitInTheShop) {
  oferta_.Precio = 0;
  oferta_.Dto = 15;
  // Date 0 together with time 0 stands for an offer without an end.
  oferta_.FechaFin = 0;
  oferta_.HoraFin = 0;
  qv::XmlDocument doc = Fetch("/api/specific_prices?schema=blank");
  const qv::XmlNode s = Build(doc);
  EXPECT_EQ(Campo(s, "from"), "2024-03-01 00:00:00");
  EXPECT_EQ(Campo(s, "to"), "0000-00-00 00:00:00");
  const auto post = Send("POST", "/api/specific_prices", qv::core::CuerpoXml(doc));
  ASSERT_EQ(post.statusCode, 201) << post.body;
  const qv::XmlDocument creado = qv::core::LeerRespuestaXml(post.body);
  EXPECT_EQ(Campo(creado.DocumentElement().FindNode("specific_price"), "to"), "0000-00-00 00:00:00");

  long long pedido = 0;
  // The order is placed after the specific price was stored. Product 31 costs 20, and with the 15
  // % discount applied the order row must show 17; if the shop took the offer for ended, it would
  // show 20.
  server_->WithStore([&](qv::shop::Store& st) {
    st.Insert("products", {{"name@1", "Camiseta"}, {"link_rewrite@1", "camiseta"}, {"price", "20"}}, 31);
    const long long carrito = st.Insert("carts", {{"id_customer", "1"}, {"id_currency", "1"}, {"id_lang", "1"}});
    st.SetAssoc("carts", carrito, "cart_rows", {{{"id_product", "31"}, {"id_product_attribute", "0"}, {"quantity", "1"}}});
    pedido = st.PlaceOrder(carrito, {{"id_customer", "1"}, {"id_currency", "1"}, {"id_lang", "1"},
                                     {"module", "ps_wirepayment"}, {"payment", "Transferencia"},
                                     {"conversion_rate", "1"}});
  });
  const qv::XmlDocument orden = Fetch("/api/orders/" + std::to_string(pedido));
  EXPECT_EQ(Campo(orden.DocumentElement().FindNode("order"), "associations/order_rows/order_row/unit_price_tax_excl"), "17.000000");

  // An offer with an end date keeps it.
  oferta_.FechaFin = qv::EncodeDate(2024, 3, 31);
  oferta_.HoraFin = qv::EncodeTime(20, 30, 0, 0);
  qv::XmlDocument conFin = Fetch("/api/specific_prices?schema=blank");
  EXPECT_EQ(Campo(Build(conFin), "to"), "2024-03-31 20:30:00");
}

TEST_F(SpecificPriceBuilderTest, AnUnlinkedArticleIsRefusedBeforeItsMembershipInTheOffer) {
  // Both conditions are broken at first, the link and the membership in the offer, and the message
  // must be the one about the link. Once the link is restored only the missing membership remains,
  // and the second message appears.
  Exec("DELETE FROM PS_ARTICULO");
  oferta_.Articulos.Clear();
  qv::XmlDocument doc = Fetch("/api/specific_prices?schema=blank");
  try {
    Build(doc);
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "No es posible exportar oferta: El artículo CAM-001 no está enlazado a PrestaShop");
  }
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (31, 'CAM-001')");
  try {
    Build(doc);
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(),
                 "No es posible exportar la oferta: No se encuentra el artículo CAM-001 en los artículos de la oferta.");
  }
}

}  // namespace
}  // namespace qv::transform::test
