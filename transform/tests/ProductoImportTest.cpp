// The product import: the ERP article with its subfamily, brand, VAT types,
// extra tax, rate and stock read back by column, its link row, the
// refusals, and damaged shop replies that leave nothing behind.
#include "business/catalogue/Marca.h"
#include "transform/ArticuloCargado.h"
#include "transform/ProductoImport.h"
#include "transform/tests/TransformTestSupport.h"

namespace qv::transform::test {
namespace {

using qv::shop::Store;

class ProductoImportTest : public TransformTest {
 protected:
  void SetUp() override {
    TransformTest::SetUp();
    Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
    Exec("INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1)");
    Exec("INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('ROP', 'Ropa')");
    Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE, FAMILIA_) VALUES ('CAMI', 'Camisetas', 'ROP')");
    Exec("INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (2, 'CAMI')");
    Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Compras', 'IVAAltaArticulo', '1')");
    Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('WEB', 'Tienda web')");
    IvaIncluido(false);  // the shop's price as it is, unless a test says otherwise
    db_.Tr().Commit();
    server_->WithStore([&](Store& s) {
      manufacturer_ = s.Insert("manufacturers", {{"active", "1"}, {"name", "Orvalde Textil"},
                                                 {"description@1", "Ropa de la casa"}});
    });
  }

  long long Product(const std::map<std::string, std::string>& extra, int stockRows = 1) {
    std::map<std::string, std::string> v = {
        {"id_tax_rules_group", "1"}, {"id_category_default", "2"}, {"reference", "CAM-ROJA-XL-2024-LARGA"},
        {"name@1", "Camiseta roja"}, {"name@2", "Red t-shirt"}, {"price", "10"}, {"ecotax", "1.21"},
        {"weight", "0.3"}, {"id_manufacturer", std::to_string(manufacturer_)},
        {"description@1", "Larga"}, {"description_short@1", "Corta"}, {"active", "1"}};
    for (const auto& [k, val] : extra) v[k] = val;
    long long id = 0;
    server_->WithStore([&](Store& s) {
      id = s.Insert("products", v);
      for (int i = 0; i < stockRows; ++i)
        s.Insert("stock_availables", {{"id_product", std::to_string(id)}, {"id_product_attribute", std::to_string(i)},
                                      {"id_shop", "1"}, {"quantity", "7"}});
    });
    return id;
  }

  std::string Import(long long id, const std::string& bodyFrom = "", const std::string& bodyTo = "") {
    std::string body = Get("/api/products/" + std::to_string(id)).body;
    if (!bodyFrom.empty()) {
      const size_t at = body.find(bodyFrom);
      if (at != std::string::npos) body.replace(at, bodyFrom.size(), bodyTo);
    }
    qv::XmlDocument doc = qv::core::LeerRespuestaXml(body);
    TArticuloCargado a;
    auto q = Q();
    const qv::core::ShopContext tienda = Tienda();
    try {
      ImportarProductoXML(doc.DocumentElement().FindNode("product"), *q, get_, a.articulo, tienda);
    } catch (const qv::Exception& e) {
      return std::string("error: ") + e.what();
    }
    return a.articulo.Codigo;
  }
  int Rows(const std::string& table) {
    if (db_.Tr().InTransaction()) db_.Tr().Commit();
    return db_.Count(table);
  }

  long long manufacturer_ = 0;
};

TEST_F(ProductoImportTest, AProductBecomesAnArticleWithItsBrandTaxRateStockAndLink) {
  Set("Importar Stock", "1");
  Set("Almacen PrestaShop", "WEB");
  const long long id = Product({});
  EXPECT_EQ(Import(id), "CAM-ROJA-XL-20");

  auto q = Q();
  q->SQL().Add("SELECT * FROM ARTICULO WHERE ARTICULO_ = 'CAM-ROJA-XL-20'");
  q->Open();
  ASSERT_FALSE(q->IsEmpty());
  const std::pair<const char*, const char*> columnas[] = {
      {"NOMBRE", "Camiseta roja"}, {"TEXTO", "Corta"}, {"TEXTOAMPLIADO", "Larga"}, {"PESO", "0.3"},
      {"ARTWEB", "1"}, {"SUBFAMILIA_", "CAMI"}, {"FAMILIA_", "ROP"}, {"IVA_", "1"}, {"IVACOMPRA_", "1"},
      {"MARCA_", "1"}, {"TARIFA1S", "11"}, {"TARIFA1", "0"}, {"IMPTASA", "1.21"}, {"TASA_", "1"}};
  for (const auto& [columna, valor] : columnas) EXPECT_EQ(q->FieldByName(columna).AsString(), valor) << columna;
  q->Close();
  EXPECT_EQ(One("SELECT ID_PRODUCT || ' ' || ENLAZADO || ' ' || PS_SINC FROM PS_ARTICULO"),
            std::to_string(id) + " S S");
  EXPECT_EQ(One("SELECT MARCA || '|' || DESCRIPCION FROM MARCA"), "Orvalde Textil|Ropa de la casa");
  EXPECT_EQ(One("SELECT ID_MANUFACTURER || ' ' || MARCA_ FROM PS_MARCA"), std::to_string(manufacturer_) + " 1");
  EXPECT_EQ(One("SELECT NOMBRE_TASA || '|' || IMPORTE_TASA || '|' || TASA_INCLUIDA FROM TASAS"),
            "Ecotasa PrestaShop|1.210000000000000|S");
  EXPECT_EQ(One("SELECT ALMACEN_ || ' ' || STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAM-ROJA-XL-20'"), "WEB 7.000000000000000");

  // A second product of the same manufacturer and eco-tax reuses both; its
  // reference is taken, so it gets the next free code, and it keeps the
  // subfamily and family of its linked category.
  server_->ResetCounts();
  const long long second = Product({{"reference", "CAM-ROJA-XL-2024"}, {"ecotax", "1.21"}}, 2);
  const std::string code = Import(second);
  EXPECT_EQ(server_->Count("GET", "manufacturers"), 0);
  EXPECT_EQ(Rows("MARCA"), 1);
  EXPECT_EQ(Rows("TASAS"), 1);
  EXPECT_NE(code, "CAM-ROJA-XL-20");
  EXPECT_EQ(One("SELECT COALESCE(SUBFAMILIA_, '-') || ' ' || COALESCE(FAMILIA_, '-') || ' ' || MARCA_ || ' ' || TASA_ "
                "FROM ARTICULO WHERE ARTICULO_ = '" + code + "'"),
            "CAMI ROP 1 1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM ARTALMACEN WHERE ARTICULO_ = '" + code + "'"), "0");  // two stock entries
}

// Another writer has taken the next free brand code, the product's
// reference and the first free article number and not committed yet: the
// brand and the article each take the next free code and the import
// succeeds; both writers commit.
TEST_F(ProductoImportTest, CodesTakenByAConcurrentWriterGiveWayToTheNextFreeOnes) {
  TOtraConexion otra(db_.Path());
  otra.Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('1', 'Otra')");
  otra.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM-ROJA-XL-20', 'Otro')");
  otra.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('1', 'Otro')");
  const long long id = Product({});
  EXPECT_EQ(Import(id), "2");
  otra.tr.Commit();
  EXPECT_EQ(One("SELECT MARCA_ || ' ' || NOMBRE FROM ARTICULO WHERE ARTICULO_ = '2'"), "2 Camiseta roja");
  EXPECT_EQ(One("SELECT MARCA FROM MARCA WHERE MARCA_ = '2'"), "Orvalde Textil");
  EXPECT_EQ(One("SELECT ID_MANUFACTURER || ' ' || MARCA_ FROM PS_MARCA"), std::to_string(manufacturer_) + " 2");
  EXPECT_EQ(One("SELECT ID_PRODUCT || ' ' || ARTICULO_ FROM PS_ARTICULO"), std::to_string(id) + " 2");
  EXPECT_EQ(Rows("ARTICULO"), 3);
  EXPECT_EQ(Rows("MARCA"), 2);
}

// Another import has paired a new manufacturer with a brand of its own and
// not committed yet: this one waits for it and takes that brand, whatever
// the brand's code; had the other rolled back, it makes its own. A product
// the other import is importing itself is refused once it commits.
TEST_F(ProductoImportTest, AManufacturerOrProductBeingPairedElsewhereIsWaitedForAndItsPairingTaken) {
  struct Caso {
    const char* nombre;
    bool confirma;
    bool mismoProducto;
  };
  int n = 0;
  for (const Caso& c : {Caso{"the other commits", true, false}, Caso{"the other rolls back", false, false},
                        Caso{"the other imports the product itself", true, true}}) {
    SCOPED_TRACE(c.nombre);
    ++n;
    long long fabricante = 0;
    server_->WithStore([&](Store& s) {
      fabricante = s.Insert("manufacturers", {{"active", "1"}, {"name", "Nuevo " + std::to_string(n)}});
    });
    const std::string referencia = "REF" + std::to_string(n);
    const long long id = Product({{"reference", referencia}, {"id_manufacturer", std::to_string(fabricante)}});
    const std::string suya = "9" + std::to_string(n);
    TOtraConexion otra(db_.Path());
    otra.Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('" + suya + "', 'De la otra')");
    otra.Exec("INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (" + std::to_string(fabricante) + ", '" + suya +
              "')");
    if (c.mismoProducto) {
      otra.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MARCA_) VALUES ('OTRO" + std::to_string(n) + "', 'x', '" +
                suya + "')");
      otra.Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (" + std::to_string(id) + ", 'OTRO" +
                std::to_string(n) + "')");
    }
    std::string r;
    EXPECT_TRUE(EsperaAlOtro([&] { r = Import(id); },
                             [&] { c.confirma ? otra.tr.Commit() : otra.tr.Rollback(); }));
    const std::string marcas = One("SELECT LIST(MARCA_) FROM PS_MARCA WHERE ID_MANUFACTURER = " +
                                   std::to_string(fabricante));
    if (c.mismoProducto) {
      EXPECT_EQ(r, "error: Error al importar el producto: el producto ya existe en Ordalis ERP. Lo ha importado a la "
                   "vez otra importación, como artículo OTRO" + std::to_string(n) + ".");
      EXPECT_EQ(One("SELECT COUNT(*) FROM ARTICULO WHERE ARTICULO_ = '" + referencia + "'"), "0");
      EXPECT_EQ(marcas, suya);
      continue;
    }
    EXPECT_EQ(r, referencia);
    EXPECT_EQ(marcas, c.confirma ? suya : One("SELECT MARCA_ FROM ARTICULO WHERE ARTICULO_ = '" + referencia + "'"));
    EXPECT_EQ(One("SELECT MARCA_ FROM ARTICULO WHERE ARTICULO_ = '" + referencia + "'"), marcas);
    EXPECT_EQ(One("SELECT COUNT(*) FROM MARCA WHERE MARCA_ = '" + marcas + "'"), "1");
  }
}

// A writer that does not end is waited for no longer than the bound, then
// the step is refused naming what it writes.
TEST_F(ProductoImportTest, AWriterThatDoesNotEndIsWaitedForABoundedTimeAndNamed) {
  TOtraConexion otra(db_.Path());
  otra.Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('77', 'De la otra')");
  otra.Exec("INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (4321, '77')");
  auto q = Q();
  try {
    EsperarOtroEscritor(*q, "el fabricante 4321", {EnlaceDisputado("PS_MARCA", "ID_MANUFACTURER", 4321)}, 1);
    ADD_FAILURE() << "no refusal";
  } catch (const EOtroEscritor& e) {
    EXPECT_EQ(std::string(e.what()),
              "No se ha podido escribir el fabricante 4321: otra importación lo está escribiendo a la vez y no ha "
              "terminado en 1 segundo. Vuelva a intentarlo cuando termine.");
  }
  otra.tr.Commit();
  EXPECT_NO_THROW(
      EsperarOtroEscritor(*q, "el fabricante 4321", {EnlaceDisputado("PS_MARCA", "ID_MANUFACTURER", 4321)}, 1));
}

// The stock step writes into the warehouse "Almacen PrestaShop": an empty
// or unknown one refuses the product by the setting's name before anything
// is written (no warehouse row that no list shows); without "Importar
// Stock", as the panel writes it by default, the warehouse is not needed.
TEST_F(ProductoImportTest, AnEmptyOrUnknownWarehouseRefusesTheStockImportBeforeAnythingIsWritten) {
  struct Caso {
    const char* almacen;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"", "Error al importar el producto: \"Importar Stock\" está activado y no hay almacén asignado en "
           "\"Almacen PrestaShop\"."},
      {"ZZZ", "Error al importar el producto: el almacén 'ZZZ' de \"Almacen PrestaShop\" no existe en Ordalis ERP."},
  };
  Set("Importar Stock", "1");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.almacen);
    Set("Almacen PrestaShop", c.almacen);
    server_->ResetCounts();
    EXPECT_EQ(Import(Product({})), std::string("error: ") + c.mensaje);
    EXPECT_EQ(server_->Count("GET", "manufacturers"), 0);
    EXPECT_EQ(server_->Count("GET", "stock_availables"), 0);
    for (const char* tabla : {"ARTICULO", "PS_ARTICULO", "MARCA", "PS_MARCA", "TASAS", "ARTALMACEN"})
      EXPECT_EQ(Rows(tabla), 0) << tabla;
  }
  // The panel's defaults: no stock import, no warehouse.
  Set("Importar Stock", "0");
  Set("Almacen PrestaShop", "");
  EXPECT_EQ(Import(Product({})), "CAM-ROJA-XL-20");
  EXPECT_EQ(Rows("PS_ARTICULO"), 1);
  EXPECT_EQ(Rows("ARTALMACEN"), 0);
}

TEST_F(ProductoImportTest, RatesFollowTheVatRuleAndTheChosenColumn) {
  struct Caso {
    const char* nombre;
    bool ivaIncluido;
    const char* tarifa;  // "Tarifa importar", empty: absent
    const char* ecotax;
    const char* columna;
    const char* valor;
  };
  const Caso casos[] = {
      {"no tax, VAT included", true, "0", "0", "TARIFA1", "12.1"},
      {"no tax, VAT excluded", false, "0", "0", "TARIFA1", "10"},
      {"tax, VAT included", true, "2", "1.21", "TARIFA2", "13.31"},
      {"absent setting: special rate 1", false, "", "0", "TARIFA1S", "10"},
      {"outside 0 to 5: no rate", false, "9", "0", "TARIFA1S", "0"},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    IvaIncluido(c.ivaIncluido);
    db_.Tr().Commit();
    if (*c.tarifa) Set("Tarifa importar", c.tarifa);
    else ini_->DeleteKey("PrestaShop", "Tarifa importar");
    const std::string code = Import(Product({{"reference", "R" + std::to_string(++n)}, {"ecotax", c.ecotax}}));
    EXPECT_EQ(One(std::string("SELECT ") + c.columna + " FROM ARTICULO WHERE ARTICULO_ = '" + code + "'"), c.valor);
  }
}

// Each text is cut to the column it goes into, in characters (a two-byte
// 'ñ' counts one and is never split), or to the import's own cut where the
// column is wider: a long short description or manufacturer no longer
// makes the insert fail. A text one character longer than what it may
// hold loses exactly that character: the reference (the code, 14), the
// name (60), the description (the import's 250), the short description
// (255), the manufacturer's name (60) and description (255).
TEST_F(ProductoImportTest, LongTextsAreCutToTheirColumns) {
  struct Caso {
    const char* nombre;
    std::string referencia, marca, descripcionMarca, nombreProducto, descripcion, corta;
    std::string codigo, textoGuardado, nombreGuardado, descripcionGuardada, marcaGuardada, descripcionMarcaGuardada;
  };
  const Caso casos[] = {
      {"long texts", "LARGO", "Textiles " + Veces("ñ", 55), Veces("año ", 100), Veces("ñ", 70), Veces("d", 300),
       "a" + Veces("ñ", 300), "LARGO", "a" + Veces("ñ", 254), Veces("ñ", 60), Veces("d", 250),
       "Textiles " + Veces("ñ", 51), Veces("año ", 63) + "año"},
      {"one character too long", "REF-" + Veces("9", 11), Veces("ç", 61), Veces("ñ", 256), Veces("é", 61),
       Veces("á", 251), Veces("ó", 256), "REF-" + Veces("9", 10), Veces("ó", 255), Veces("é", 60), Veces("á", 250),
       Veces("ç", 60), Veces("ñ", 255)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    long long fabricante = 0;
    server_->WithStore([&](Store& s) {
      fabricante = s.Insert("manufacturers", {{"active", "1"}, {"name", c.marca}, {"description@1", c.descripcionMarca}});
    });
    const long long id = Product({{"reference", c.referencia}, {"id_manufacturer", std::to_string(fabricante)},
                                  {"name@1", c.nombreProducto}, {"description@1", c.descripcion},
                                  {"description_short@1", c.corta}});
    ASSERT_EQ(Import(id), c.codigo);
    const std::string art = " FROM ARTICULO WHERE ARTICULO_ = '" + c.codigo + "'";
    EXPECT_EQ(One("SELECT TEXTO" + art), c.textoGuardado);
    EXPECT_EQ(One("SELECT NOMBRE" + art), c.nombreGuardado);
    EXPECT_EQ(One("SELECT TEXTOAMPLIADO" + art), c.descripcionGuardada);
    const std::string marca = " FROM MARCA WHERE MARCA_ = (SELECT MARCA_" + art + ")";
    EXPECT_EQ(One("SELECT MARCA" + marca), c.marcaGuardada);
    EXPECT_EQ(One("SELECT DESCRIPCION" + marca), c.descripcionMarcaGuardada);
  }
}

TEST_F(ProductoImportTest, RefusalsAndDamagedRepliesLeaveNothingBehind) {
  const long long linked = Product({{"reference", "LINKED"}});
  Exec("INSERT INTO ARTICULO (ARTICULO_) VALUES ('X')");
  Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (" + std::to_string(linked) + ", 'X')");
  db_.Tr().Commit();
  EXPECT_EQ(Import(linked), "error: Error al importar el producto: el producto ya existe en Ordalis ERP.");

  const long long id = Product({});
  const auto fault = [](const std::string& path, int status, const std::string& body) {
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = path;
    f.status = status;
    f.body = body;
    return f;
  };
  struct Caso {
    const char* nombre;
    std::string from, to;
    qv::shop::Fault fault;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {"VAT group not linked", "<![CDATA[1]]></id_tax_rules_group>", "<![CDATA[9]]></id_tax_rules_group>", {},
       "el IVA no está asociado a un IVA de Ordalis ERP."},
      {"id not a number", "<id><![CDATA[" + std::to_string(id) + "]]></id>", "<id>abc</id>", {},
       "El elemento id de product no es un identificador válido: 'abc'"},
      {"price not a number", "<price><![CDATA[10.000000]]></price>", "<price>diez</price>", {},
       "El elemento price de product no es un número: 'diez'"},
      {"empty weight", "<weight><![CDATA[0.300000]]></weight>", "<weight></weight>", {},
       "El elemento weight de product no es un número: ''"},
      {"manufacturer refused", "", "", fault("/api/manufacturers", 500, "boom"), "500"},
      {"manufacturer truncated", "", "", fault("/api/manufacturers", 200, "<prestashop><manufacturer><name>Or"), ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    server_->ClearFaults();
    if (!c.fault.pathPrefix.empty()) server_->AddFault(c.fault);
    const std::string r = Import(id, c.from, c.to);
    EXPECT_EQ(r.rfind("error: ", 0), 0u) << r;
    EXPECT_NE(r.find(c.texto), std::string::npos) << r;
    EXPECT_EQ(Rows("ARTICULO"), 1);  // only the fixture's X
    EXPECT_EQ(Rows("MARCA"), 0);
    EXPECT_EQ(Rows("TASAS"), 0);
    EXPECT_EQ(Rows("PS_ARTICULO"), 1);
  }
}

}  // namespace
}  // namespace qv::transform::test
