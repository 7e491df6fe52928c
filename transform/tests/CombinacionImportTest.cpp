// The combination import: a variant chosen or formed for the combination's
// values, written with its rate and stock, and its link row; refusals before
// any request, and a refused import that leaves nothing behind.
#include "transform/CombinacionImport.h"
#include "transform/tests/TransformTestSupport.h"

namespace qv::transform::test {
namespace {

using qv::shop::Store;

class CombinacionImportTest : public TransformTest {
 protected:
  void SetUp() override {
    TransformTest::SetUp();
    for (const char* sql : {
             "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)",
             "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('WEB', 'Tienda')",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, TARIFA1S) VALUES ('GOR', 'Gorra', 1, 10, 20)",
             "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, PS_SINC) VALUES (32, 'GOR', 'S')",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('COLOR', 'ROJO', 1)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('COLOR', 'AZUL', 2)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'M', 2)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'L', 3)",
             "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (1, 'TALLA')",
             "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (2, 'COLOR')",
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (11, 'TALLA', 'S')",
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (12, 'TALLA', 'M')",
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (13, 'TALLA', 'L')",
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (21, 'COLOR', 'ROJO')",
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (22, 'COLOR', 'AZUL')"})
      Exec(sql);
    db_.Tr().Commit();
    Set("Almacen PrestaShop", "WEB");
    Set("Tarifa importar", "1");
    server_->WithStore([&](Store& s) {
      s.Insert("product_options", {{"group_type", "select"}, {"name@1", "Size"}, {"public_name@1", "Size"}}, 1);
      s.Insert("product_options", {{"group_type", "select"}, {"name@1", "Color"}, {"public_name@1", "Color"}}, 2);
      for (const auto& [id, grupo] : std::vector<std::pair<long long, const char*>>{
               {11, "1"}, {12, "1"}, {13, "1"}, {21, "2"}, {22, "2"}})
        s.Insert("product_option_values", {{"id_attribute_group", grupo}, {"name@1", std::to_string(id)}}, id);
      s.Insert("stock_availables", {{"id_product", "32"}, {"id_product_attribute", "45"}, {"id_shop", "1"},
                                    {"quantity", "9"}});
    });
  }

  static std::string Combinacion(int id, const std::vector<int>& valores, const std::string& price = "2") {
    std::string v;
    for (int x : valores) v += "<product_option_value><id>" + std::to_string(x) + "</id></product_option_value>";
    return "<prestashop><combination><id>" + std::to_string(id) + "</id><id_product>32</id_product><price>" + price +
           "</price><quantity>3</quantity><associations><product_option_values>" + v +
           "</product_option_values></associations></combination></prestashop>";
  }
  std::string Importar(const std::string& xml) {
    qv::XmlDocument doc = qv::core::LeerRespuestaXml(xml);
    auto q = Q();
    const qv::core::ShopContext tienda = Tienda();
    try {
      ImportarCombinacionXML(doc.DocumentElement().FindNode("combination"), *q, get_, tienda);
    } catch (const qv::Exception& e) {
      return std::string("error: ") + e.what();
    }
    return "ok";
  }
  // The article takes COLOR and TALLA, with variant 1 (ROJO, S) and
  // variant 2 (AZUL, M).
  void VariantesColorTalla() {
    for (const char* sql : {"INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('GOR', 'COLOR')",
                            "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('GOR', 'TALLA')",
                            "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'GOR')",
                            "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (2, 'GOR')",
                            "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'ROJO', 1, 'GOR')",
                            "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'S', 1, 'GOR')",
                            "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'AZUL', 2, 'GOR')",
                            "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 2, 'GOR')"})
      Exec(sql);
    db_.Tr().Commit();
  }
  std::string Link() { return One("SELECT LIST(ID_COMBINACION || ':' || DESGLOSE_ || ':' || PS_SINC) FROM PS_COMBINACION"); }
};

// A bare article gets both properties; the six combinations of their values
// are formed (size slowest) and only the one of the combination is written.
TEST_F(CombinacionImportTest, ABareArticleGetsThePropertiesAndTheOneVariantOfTheCombination) {
  EXPECT_EQ(Importar(Combinacion(45, {12, 22})), "ok");  // M, AZUL
  EXPECT_EQ(Link(), "45:4:S");
  EXPECT_EQ(One("SELECT LIST(DESGLOSE_) FROM DESGLOSE"), "4");
  EXPECT_EQ(One("SELECT LIST(TRIM(PROPIEDAD_) || '=' || VALOR_) FROM (SELECT * FROM DESG_PROP_VAL ORDER BY PROPIEDAD_)"),
            "COLOR=AZUL,TALLA=M");
  EXPECT_EQ(One("SELECT ALMACEN_ || ' ' || CAST(STOCK AS INTEGER) FROM DESG_ALMACEN"), "WEB 9");
  EXPECT_EQ(One("SELECT CAST(TARIFA1S AS INTEGER) FROM DESGLOSE"), "22");  // 2 + the article's 20
  EXPECT_EQ(One("SELECT COUNT(*) FROM ART_PROP"), "2");
}

// The article has COLOR and TALLA (COLOR first by code); the combination
// names the size first: the variant is the one with the colour first.
TEST_F(CombinacionImportTest, ExistingPropertiesChooseTheVariantInTheArticlesPropertyOrder) {
  VariantesColorTalla();
  EXPECT_EQ(Importar(Combinacion(45, {12, 22})), "ok");
  EXPECT_EQ(Link(), "45:2:S");
  // Another combination into the same variant takes its link row over. Its
  // values come colour first, while the shop lists them by id (size first):
  // each group goes with its own value, not with the value at its place.
  server_->WithStore([](Store& s) {
    s.Insert("stock_availables", {{"id_product", "32"}, {"id_product_attribute", "46"}, {"id_shop", "1"},
                                  {"quantity", "4"}});
  });
  EXPECT_EQ(Importar(Combinacion(46, {22, 12})), "ok");
  EXPECT_EQ(Link(), "46:2:S");
}

// A combination as a real shop gives it has no quantity: one value whose
// property is new to the bare article takes the shop's stock of the
// combination (9), as the other cases do, in place of failing on the
// missing number.
TEST_F(CombinacionImportTest, ACombinationWithoutQuantityTakesTheShopsStock) {
  server_->WithStore([](Store& s) {
    s.Insert("combinations", {{"id_product", "32"}, {"price", "2"}, {"minimal_quantity", "1"}}, 45);
    s.SetAssoc("combinations", 45, "product_option_values", {{{"id", "12"}}});
  });
  const std::string xml = Get("/api/combinations/45").body;
  ASSERT_EQ(xml.find("<quantity"), std::string::npos) << xml;
  server_->ResetCounts();
  EXPECT_EQ(Importar(xml), "ok");
  EXPECT_EQ(server_->Count("GET", "stock_availables"), 1);
  EXPECT_EQ(Link(), "45:2:S");  // TALLA M, the second of S, M, L
  EXPECT_EQ(One("SELECT ALMACEN_ || ' ' || CAST(STOCK AS INTEGER) FROM DESG_ALMACEN"), "WEB 9");
  EXPECT_EQ(One("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ARTICULO_ = 'GOR' AND ALMACEN_ = 'WEB'"), "9");
}

// A variant that already has a stock row in the shop's warehouse takes the
// shop's quantity in that row, and the article's row of the warehouse is
// the sum of its variants' (variant 1 keeps 1, variant 2 takes 9: 10); the
// rows of another warehouse stay as they were.
TEST_F(CombinacionImportTest, AVariantsStockRowTakesTheShopsQuantityAndTheVariantsAddUp) {
  VariantesColorTalla();
  for (const char* sql : {"INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('CEN', 'Central')",
                          "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX) VALUES ('WEB', 1, 'GOR', 1, 0, 0)",
                          "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX) VALUES ('WEB', 2, 'GOR', 5, 0, 0)",
                          "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX) VALUES ('CEN', 2, 'GOR', 3, 0, 0)",
                          "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('GOR', 'WEB', 6)",
                          "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('GOR', 'CEN', 3)"})
    Exec(sql);
  db_.Tr().Commit();
  const auto filas = [this] {
    return One("SELECT LIST(ALMACEN_ || DESGLOSE_ || '=' || CAST(STOCK AS INTEGER), ' ') FROM (SELECT * FROM "
               "DESG_ALMACEN ORDER BY ALMACEN_, DESGLOSE_)") +
           " / " +
           One("SELECT LIST(ALMACEN_ || '=' || CAST(STOCK AS INTEGER), ' ') FROM (SELECT * FROM ARTALMACEN "
               "WHERE ARTICULO_ = 'GOR' ORDER BY ALMACEN_)");
  };
  ASSERT_EQ(Importar(Combinacion(45, {12, 22})), "ok");  // M, AZUL: variant 2
  EXPECT_EQ(Link(), "45:2:S");
  EXPECT_EQ(filas(), "CEN2=3 WEB1=1 WEB2=9 / CEN=3 WEB=10");

  // The same with one value of an existing property (the article by size
  // only), whose variant's rows are read again before the transfer.
  Exec("DELETE FROM PS_COMBINACION");
  Exec("DELETE FROM DESG_PROP_VAL WHERE PROPIEDAD_ = 'COLOR'");
  Exec("DELETE FROM ART_PROP WHERE PROPIEDAD_ = 'COLOR'");
  db_.Tr().Commit();
  server_->WithStore([](Store& s) {
    s.Insert("stock_availables", {{"id_product", "32"}, {"id_product_attribute", "46"}, {"id_shop", "1"},
                                  {"quantity", "4"}});
  });
  ASSERT_EQ(Importar(Combinacion(46, {12})), "ok");  // M: variant 2
  EXPECT_EQ(Link(), "46:2:S");
  EXPECT_EQ(filas(), "CEN2=3 WEB1=1 WEB2=4 / CEN=3 WEB=5");
}

// The combination's stock goes into the warehouse "Almacen PrestaShop".
// Empty, as the panel writes it by default, or naming a warehouse the ERP
// does not have, no stock row is written for it (none that no list shows)
// and the combination is imported without its stock all the same, the
// reason recorded by the setting's name; no stock is asked of the shop.
// Each case of the import: a new property with the combination's own
// quantity, two values of new properties, one and two values of existing
// ones; the stock of another warehouse stays.
TEST_F(CombinacionImportTest, AnEmptyOrUnknownWarehouseTakesTheCombinationWithoutStockAndSaysWhy) {
  struct Caso {
    const char* almacen;
    std::vector<int> valores;
    bool existentes;
    std::string variante, mensaje;
  };
  const std::string vacio =
      "La combinación 45 se importa sin stock: no hay almacén asignado en \"Almacen PrestaShop\".";
  const std::string zzz =
      "La combinación 45 se importa sin stock: el almacén 'ZZZ' de \"Almacen PrestaShop\" no existe en Ordalis ERP.";
  const std::vector<Caso> casos = {
      {"", {12}, false, "2", vacio},       {"", {12, 22}, false, "4", vacio}, {"", {12}, true, "2", vacio},
      {"", {12, 22}, true, "2", vacio},    {"ZZZ", {12}, false, "2", zzz},    {"ZZZ", {12, 22}, false, "4", zzz},
      {"ZZZ", {12, 22}, true, "2", zzz},
  };
  Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('CEN', 'Central')");
  db_.Tr().Commit();
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.almacen) + " " + std::to_string(c.valores.size()) + (c.existentes ? " existing" : " new"));
    for (const char* sql : {"DELETE FROM PS_COMBINACION", "DELETE FROM DESG_ALMACEN", "DELETE FROM DESG_PROP_VAL",
                            "DELETE FROM DESGLOSE", "DELETE FROM ART_PROP", "DELETE FROM ARTALMACEN"})
      Exec(sql);
    Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('GOR', 'CEN', 3)");
    db_.Tr().Commit();
    if (c.existentes) {
      VariantesColorTalla();
      if (c.valores.size() == 1) {
        Exec("DELETE FROM DESG_PROP_VAL WHERE PROPIEDAD_ = 'COLOR'");
        Exec("DELETE FROM ART_PROP WHERE PROPIEDAD_ = 'COLOR'");
        db_.Tr().Commit();
      }
    }
    Set("Almacen PrestaShop", c.almacen);
    server_->ResetCounts();
    logs_.clear();
    EXPECT_EQ(Importar(Combinacion(45, c.valores)), "ok");
    EXPECT_EQ(Link(), "45:" + c.variante + ":S");
    EXPECT_EQ(One("SELECT COUNT(*) FROM DESG_ALMACEN"), "0");
    EXPECT_EQ(One("SELECT LIST(TRIM(ALMACEN_) || '=' || CAST(STOCK AS INTEGER)) FROM ARTALMACEN"), "CEN=3");
    EXPECT_EQ(server_->Count("GET", "stock_availables"), 0);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_EQ(logs_[0].message, c.mensaje);
    EXPECT_EQ(logs_[0].level, 1);
  }
}

// The linked variant's rates read back, the variant emptied first of
// everything an import leaves, so that the next import starts afresh.
class CombinacionTarifasTest : public CombinacionImportTest {
 protected:
  void Vaciar() {
    for (const char* sql : {"DELETE FROM PS_COMBINACION", "DELETE FROM DESG_ALMACEN", "DELETE FROM DESG_PROP_VAL",
                            "DELETE FROM DESGLOSE", "DELETE FROM ART_PROP", "DELETE FROM ARTALMACEN"})
      Exec(sql);
    db_.Tr().Commit();
  }
  // The article by size only, with variant 1 (S) and variant 2 (M).
  void VariantesTalla() {
    for (const char* sql : {"INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('GOR', 'TALLA')",
                            "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'GOR')",
                            "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (2, 'GOR')",
                            "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'S', 1, 'GOR')",
                            "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 2, 'GOR')"})
      Exec(sql);
    db_.Tr().Commit();
  }
  // TARIFA1 TARIFA1S TARIFA2 of the variant linked to the combination.
  std::string Tarifas(int combinacion) {
    std::string r;
    for (const char* col : {"TARIFA1", "TARIFA1S", "TARIFA2"}) {
      if (!r.empty()) r += " ";
      r += One(std::string("SELECT CAST(ROUND(D.") + col +
               ", 2) AS NUMERIC(12, 2)) FROM DESGLOSE D JOIN PS_COMBINACION C ON C.ARTICULO_ = D.ARTICULO_ AND "
               "C.DESGLOSE_ = D.DESGLOSE_ WHERE C.ID_COMBINACION = " + std::to_string(combinacion));
    }
    return r;
  }
};

// Every case of a combination's variant takes the chosen rate: one and two
// properties, each new to the article or not, prices with VAT or without,
// "Tarifa importar" 0, 1 and 2. The article: 10, 20 and 35.09 in its first
// three rates, VAT 21 %; the impact 20 net (24.2 with VAT). Prices with VAT
// also give tarifa1 the impact over the article's; without VAT only one
// value of an existing property does, besides the chosen rate.
TEST_F(CombinacionTarifasTest, EveryCaseSetsTheChosenRate) {
  Exec("UPDATE ARTICULO SET TARIFA2 = 35.09 WHERE ARTICULO_ = 'GOR'");
  db_.Tr().Commit();
  enum Forma { UnaNueva, UnaExistente, DosNuevas, DosExistentes };
  struct Caso {
    Forma forma;
    bool iva;
    int tarifa;
    const char* tarifas;  // TARIFA1 TARIFA1S TARIFA2
  };
  const Caso casos[] = {
      {UnaNueva, true, 0, "34.2 0 0"},      {UnaNueva, true, 1, "34.2 44.2 0"},
      {UnaNueva, true, 2, "34.2 0 59.29"},     {UnaNueva, false, 0, "30 0 0"},
      {UnaNueva, false, 1, "0 40 0"},     {UnaNueva, false, 2, "0 0 55.09"},
      {UnaExistente, true, 0, "34.2 0 0"},  {UnaExistente, true, 1, "34.2 44.2 0"},
      {UnaExistente, true, 2, "34.2 0 59.29"}, {UnaExistente, false, 0, "30 0 0"},
      {UnaExistente, false, 1, "30 40 0"}, {UnaExistente, false, 2, "30 0 55.09"},
      {DosNuevas, true, 0, "34.2 0 0"},     {DosNuevas, true, 1, "34.2 44.2 0"},
      {DosNuevas, true, 2, "34.2 0 59.29"},    {DosNuevas, false, 0, "30 0 0"},
      {DosNuevas, false, 1, "0 40 0"},    {DosNuevas, false, 2, "0 0 55.09"},
      {DosExistentes, true, 0, "34.2 0 0"}, {DosExistentes, true, 1, "34.2 44.2 0"},
      {DosExistentes, true, 2, "34.2 0 59.29"}, {DosExistentes, false, 0, "30 0 0"},
      {DosExistentes, false, 1, "0 40 0"}, {DosExistentes, false, 2, "0 0 55.09"},
  };
  const char* nombres[] = {"one new property", "one existing property", "two new properties",
                           "two existing properties"};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(nombres[c.forma]) + (c.iva ? ", VAT included" : ", VAT excluded") + ", rate " +
                 std::to_string(c.tarifa));
    Vaciar();
    if (c.forma == UnaExistente) VariantesTalla();
    if (c.forma == DosExistentes) VariantesColorTalla();
    IvaIncluido(c.iva);
    db_.Tr().Commit();
    Set("Tarifa importar", std::to_string(c.tarifa));
    const bool dos = c.forma == DosNuevas || c.forma == DosExistentes;
    ASSERT_EQ(Importar(Combinacion(45, dos ? std::vector<int>{12, 22} : std::vector<int>{12}, "20")), "ok");
    EXPECT_EQ(Tarifas(45), c.tarifas);
  }
}

// Three combinations of a one-property article imported one after the
// other, "Tarifa importar" 2, prices with VAT: the first forms the variants,
// the others find their property on the article, and each variant's rate
// is the article's 35.09 (29 net) with its impact and VAT.
TEST_F(CombinacionTarifasTest, LaterCombinationsOfTheArticleTakeTheChosenRateToo) {
  Exec("UPDATE ARTICULO SET TARIFA1 = 0, TARIFA1S = 0, TARIFA2 = 35.09 WHERE ARTICULO_ = 'GOR'");
  IvaIncluido(true);
  db_.Tr().Commit();
  Set("Tarifa importar", "2");
  server_->WithStore([](Store& s) {
    for (const char* id : {"46", "47"})
      s.Insert("stock_availables", {{"id_product", "32"}, {"id_product_attribute", id}, {"id_shop", "1"},
                                    {"quantity", "2"}});
  });
  EXPECT_EQ(Importar(Combinacion(45, {11}, "0")), "ok");
  EXPECT_EQ(Importar(Combinacion(46, {12}, "20")), "ok");
  EXPECT_EQ(Importar(Combinacion(47, {13}, "50")), "ok");
  EXPECT_EQ(One("SELECT LIST(CAST(ROUND(TARIFA2, 2) AS NUMERIC(12, 2)), ' ') FROM (SELECT D.TARIFA2 FROM DESGLOSE D "
                "JOIN PS_COMBINACION C ON C.ARTICULO_ = D.ARTICULO_ AND C.DESGLOSE_ = D.DESGLOSE_ "
                "ORDER BY C.ID_COMBINACION)"),
            "35.09 59.29 95.59");
}

// The only texts a combination writes are value texts the ERP holds
// (VALOR_ of DESG_PROP_VAL, 40 wide) and its article's code. A link row
// whose value text is one character longer than any ERP value (the link
// column is 50 wide) matches no variant: refused by name, nothing written.
TEST_F(CombinacionImportTest, ALinkedValueTextTooLongForTheVariantIsRefusedCleanly) {
  const std::string largo(41, 'X');
  Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', '" + largo.substr(0, 40) + "', 4)");
  Exec("INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (14, 'TALLA', '" + largo + "')");
  db_.Tr().Commit();
  server_->WithStore([](Store& s) {
    s.Insert("product_option_values", {{"id_attribute_group", "1"}, {"name@1", "14"}}, 14);
  });
  EXPECT_EQ(Importar(Combinacion(45, {14})),
            "error: Error al importar combinación 45 : el valor de la propiedad existe en la tabla de enlace pero no "
            "existe en Ordalis ERP.");
  EXPECT_EQ(Importar(Combinacion(45, {14, 22})),
            "error: Error al importar la combinación 45. No se encuentran los valores de la misma en los desgloses "
            "del artículo.");
  for (const char* tabla : {"ART_PROP", "DESGLOSE", "DESG_PROP_VAL", "DESG_ALMACEN", "PS_COMBINACION"})
    EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + tabla), "0") << tabla;
}

// Another import is writing a combination of the same article and has not
// committed: this one waits for it. The same combination, once the other
// commits, is refused naming it; another one of the article, once the other
// rolls back or commits, joins the article as it then stands.
TEST_F(CombinacionImportTest, AnArticleBeingWrittenElsewhereIsWaitedFor) {
  VariantesColorTalla();
  server_->WithStore([&](Store& s) {
    s.Insert("stock_availables", {{"id_product", "32"}, {"id_product_attribute", "46"}, {"id_shop", "1"},
                                  {"quantity", "5"}});
  });
  struct Caso {
    const char* nombre;
    std::vector<std::string> otra;
    bool confirma;
    std::string xml, resultado;
  };
  const std::vector<Caso> casos = {
      {"the same combination, the other commits",
       {"UPDATE ARTICULO SET NOMBRE = 'Gorra' WHERE ARTICULO_ = 'GOR'",
        "INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (45, 1, 'GOR', 'S')"},
       true,
       Combinacion(45, {11, 21}),
       "error: La combinación 45 ya existe en Ordalis ERP: la ha importado a la vez otra importación."},
      {"another combination, the other rolls back",
       {"UPDATE ARTICULO SET NOMBRE = 'Gorra' WHERE ARTICULO_ = 'GOR'",
        "INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (47, 2, 'GOR', 'S')"},
       false,
       Combinacion(46, {12, 22}),
       "ok"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TOtraConexion otra(db_.Path());
    for (const std::string& sql : c.otra) otra.Exec(sql);
    std::string r;
    EXPECT_TRUE(EsperaAlOtro([&] { r = Importar(c.xml); }, [&] { c.confirma ? otra.tr.Commit() : otra.tr.Rollback(); }));
    EXPECT_EQ(r, c.resultado);
  }
  EXPECT_EQ(Link(), "45:1:S,46:2:S");
}

TEST_F(CombinacionImportTest, RefusalsComeBeforeAnyRequestAndLeaveNothing) {
  Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (9, 'GOR')");
  Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (40, 9, 'GOR')");
  db_.Tr().Commit();
  server_->ResetCounts();
  struct Caso {
    std::string xml, resultado;
  };
  const std::vector<Caso> casos = {
      {Combinacion(40, {12}), "error: La combinación 40 ya existe en Ordalis ERP."},
      {Combinacion(45, {11, 12, 21}),
       "error: La combinación 45 tiene 3 valores de propiedad; solo se importan combinaciones de uno o dos."},
      {Combinacion(45, {}), "error: La combinación 45 no tiene valores de propiedad."},
      {Combinacion(45, {12, 99}), "error: El valor de propiedad 99 de la combinación 45 no está asociado con Ordalis ERP."},
      {Combinacion(45, {12}, "dos"), ""},
  };
  for (size_t i = 0; i + 1 < casos.size(); ++i) EXPECT_EQ(Importar(casos[i].xml), casos[i].resultado);
  EXPECT_EQ(server_->TotalCount(), 0);

  // A bare article with stock movements cannot take properties.
  Exec("INSERT INTO MOVIMIENTOS_ES_STANDIN (ID, ART, ALMACEN_, ES) VALUES (1, 'GOR', 'WEB', 'E')");
  db_.Tr().Commit();
  EXPECT_EQ(Importar(Combinacion(45, {12, 22})),
            "error: El artículo GOR ya posee propiedades/desgloses/movimientos, por lo que no se pueden añadir las "
            "propiedades de la combinación 45");
  Exec("DELETE FROM MOVIMIENTOS_ES_STANDIN");
  db_.Tr().Commit();
  // A damaged price is refused after the property was added to the article,
  // before anything was committed: the rollback takes the property too.
  EXPECT_EQ(Importar(casos.back().xml), "error: El elemento price de combination no es un número: 'dos'");
  EXPECT_EQ(One("SELECT COUNT(*) FROM ART_PROP"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'GOR' AND DESGLOSE_ <> 9"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_COMBINACION"), "1");
}

}  // namespace
}  // namespace qv::transform::test
