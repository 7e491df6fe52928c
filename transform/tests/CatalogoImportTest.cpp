// Category, attribute group and attribute value imports: the ERP rows and
// link rows read back, the refusals, and failures that leave nothing behind.
#include <functional>
#include <vector>

#include "business/catalogue/Familia.h"
#include "business/catalogue/Propiedad.h"
#include "transform/CatalogoImport.h"
#include "transform/tests/TransformTestSupport.h"

namespace qv::transform::test {
namespace {

using qv::business::TFamilia;
using qv::business::TPropiedad;
using qv::business::TSubFamilia;

// Runs the category, attribute group and attribute value imports on small XML fragments and checks
// both what the caller gets back and the rows stored in the ERP and link tables. Categoria, Grupo
// and Valor parse a fragment, call their import with a fresh query and turn a qv::Exception into
// an "error: ..." string, so success and refusal compare as plain text. The tests seed tables with
// Exec and commit before they import, then read the result back with One and Rows. Groups must be
// linked before their values can be imported, so the value tests store or import that link first.
class CatalogoImportTest : public TransformTest {
 protected:
  // A shop element as a document of its own: <prestashop><tag>...</tag></prestashop>.
  qv::XmlDocument Elemento(const std::string& tag, const std::string& inner) {
    // The inner text goes in unescaped, so a caller has to pass well-formed XML; a damaged element
    // here means a bad value inside sound markup.
    return qv::core::LeerRespuestaXml("<prestashop><" + tag + ">" + inner + "</" + tag + "></prestashop>");
  }
  // Builds a text field in two languages. The second one holds "otro", which no expected result
  // contains, so an import that read the wrong language would fail the comparison. CDATA lets the
  // text carry markup characters and outer blanks, but not "]]>".
  static std::string Nombre(const std::string& campo, const std::string& texto) {
    return "<" + campo + "><language id=\"1\"><![CDATA[" + texto + "]]></language><language id=\"2\">otro</language></" +
           campo + ">";
  }
  int Rows(const std::string& table) {
    // Committing first makes permanent whatever an import left pending in this transaction, so a
    // count of zero after a refusal also rules out rows that a later commit would have stored.
    if (db_.Tr().InTransaction()) db_.Tr().Commit();
    return db_.Count(table);
  }
  std::string Categoria(const std::string& inner) {
    qv::XmlDocument doc = Elemento("category", inner);
    TSubFamilia sub;
    TFamilia fam;
    // The import reports the family through this pointer, which is how fam.Codigo can be read
    // below; fam has to live until the result string is built.
    sub.Familia = &fam;
    auto q = Q();
    try {
      ImportarCategoriaXML(doc.DocumentElement().FindNode("category"), *q, sub, settings_);
    } catch (const qv::Exception& e) {
      return std::string("error: ") + e.what();
    }
    // An account that is not configured leaves its place empty: "1|Gorras|1||" is subfamily 1 in
    // family 1 with neither account.
    return sub.Codigo + "|" + sub.Nombre + "|" + fam.Codigo + "|" + sub.CtaConVentas + "|" + sub.CtaConCompras;
  }
  std::string Grupo(const std::string& inner) {
    qv::XmlDocument doc = Elemento("product_option", inner);
    TPropiedad p;
    auto q = Q();
    try {
      ImportarPropiedadXML(doc.DocumentElement().FindNode("product_option"), *q, p, settings_);
    } catch (const qv::Exception& e) {
      return std::string("error: ") + e.what();
    }
    return p.Codigo;
  }
  // The property object is not looked at afterwards: "ok" says only that no qv::Exception came
  // out, and the tests query the stored rows themselves.
  std::string Valor(const std::string& inner) {
    qv::XmlDocument doc = Elemento("product_option_value", inner);
    TPropiedad p;
    auto q = Q();
    try {
      ImportarValorPropiedadXML(doc.DocumentElement().FindNode("product_option_value"), *q, p, settings_);
    } catch (const qv::Exception& e) {
      return std::string("error: ") + e.what();
    }
    return "ok";
  }
};

TEST_F(CatalogoImportTest, CategoriesBecomeSubfamiliesOfOneFamilyPrestashop) {
  // These two options are where the accounts in the expected strings come from; the test without
  // them gets empty accounts.
  Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Articulos', 'CtaVentasArt', '70000000')");
  Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Articulos', 'CtaComprasArt', '60000000')");
  // Takes family code 1 under another name, so the family Prestashop has to be created with code
  // 2. Subfamilies are numbered on their own and still start at 1.
  Exec("INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('1', 'Otra')");
  db_.Tr().Commit();
  // The name is cut at 15 characters: "Camisetas de ve" is 9 + 1 + 2 + 1 + 2.
  EXPECT_EQ(Categoria("<id>12</id>" + Nombre("name", "Camisetas de verano larguísimas")),
            "1|Camisetas de ve|2|70000000|60000000");
  // The second category takes the next subfamily code but stays in family 2, which shows that the
  // family was found again and not created twice.
  EXPECT_EQ(Categoria("<id>13</id>" + Nombre("name", "Gorras")), "2|Gorras|2|70000000|60000000");
  EXPECT_EQ(One("SELECT COUNT(*) FROM FAMILIA WHERE NOMBRE = 'Prestashop'"), "1");
  EXPECT_EQ(One("SELECT LIST(ID_CATEGORIA || '=' || TRIM(SUBFAMILIA_)) FROM PS_CATEGORIA"), "12=1,13=2");
  EXPECT_EQ(One("SELECT FAMILIA_ || ' ' || NOMBRE FROM SUBFAMILIA WHERE SUBFAMILIA_ = '2'"), "2 Gorras");
}

TEST_F(CatalogoImportTest, ACategoryWithADamagedIdLeavesNoSubfamilyButKeepsANewFamily) {
  // The id is missing, not a number, and empty, in that order; each must be refused with the
  // message that names the element.
  for (const char* inner : {"<name><language id=\"1\">Sin id</language></name>", "<id>x1</id>", "<id></id>"}) {
    SCOPED_TRACE(inner);
    // Searching backwards from position 0 matches only at the start, so this is a "starts with"
    // check. The second call, for the failure text, runs only when the check fails.
    EXPECT_EQ(Categoria(inner).rfind("error: El elemento id de category", 0), 0u) << Categoria(inner);
    EXPECT_EQ(Rows("SUBFAMILIA"), 0);
    EXPECT_EQ(Rows("PS_CATEGORIA"), 0);
  }
  // The test inserts no family itself, so this row comes from the refused imports.
  EXPECT_EQ(One("SELECT NOMBRE FROM FAMILIA"), "Prestashop");  // committed on its own
}

TEST_F(CatalogoImportTest, AttributeGroupsBecomePropertiesAndAreRefusedWhenLinked) {
  EXPECT_EQ(Grupo("<id>7</id>" + Nombre("name", "Tallas de calzado infantil") +
                  Nombre("public_name", std::string(60, 'x'))),
            "1");
  EXPECT_EQ(One("SELECT NOMBRE || '|' || CHAR_LENGTH(DESCRIPCION) FROM PROPIEDAD WHERE PROPIEDAD_ = '1'"),
            "Tallas de calza|50");
  // The link row is written already marked as synchronised, PS_SINC 'S', and pairs shop id 7 with
  // the new code 1.
  EXPECT_EQ(One("SELECT ID_PRODUCT_OPTION || ' ' || TRIM(PROPIEDAD_) || ' ' || PS_SINC FROM PS_PROPIEDAD"), "7 1 S");
  // A different name does not help: the shop id decides, and the message gives that id, 7, not the
  // ERP code 1.
  EXPECT_EQ(Grupo("<id>7</id>" + Nombre("name", "Otra")), "error: La propiedad 7 ya existe en Ordalis ERP.");
  EXPECT_EQ(Grupo("<id>siete</id>").rfind("error: El elemento id de product_option", 0), 0u);
  EXPECT_EQ(Rows("PROPIEDAD"), 1);
}

TEST_F(CatalogoImportTest, AttributeValuesJoinTheirLinkedPropertyLastWithTheirLinkRow) {
  Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COL', 'Color')");
  // The values are chosen so that one column at a time causes a refusal: " Verde " matches a
  // description once its blanks are ignored, while "Azul claro" turns into the text Azul_claro,
  // whose description, Celeste, is different.
  for (const char* v : {"INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COL', 'ROJO', 'Rojo', 1)",
                        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COL', 'VERDE', 'Verde', 2)",
                        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COL', 'Azul_claro', 'Celeste', 3)"})
    Exec(v);
  // Only shop group 4 is linked; group 9 in the first case has no row here and must be refused.
  Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (4, 'COL')");
  db_.Tr().Commit();

  struct Caso {
    const char* nombre;
    std::string xml;
    std::string resultado;
  };
  // The accepted value comes last, so any row left by one of the refusals before it would move its
  // ORDEN away from 4.
  const std::vector<Caso> casos = {
      {"unlinked group", "<id>30</id><id_attribute_group>9</id_attribute_group>" + Nombre("name", "Negro"),
       "error: La propiedad 9 del valor Negro no está enlazada a Ordalis ERP."},
      {"same description", "<id>31</id><id_attribute_group>4</id_attribute_group>" + Nombre("name", " Verde "),
       "error: El código o descripción del valor de propiedad  Verde  ya existe en la propiedad COL ."},
      {"same value text", "<id>32</id><id_attribute_group>4</id_attribute_group>" + Nombre("name", "Azul claro"),
       "error: El valor de propiedad Azul claro ya existe en Ordalis ERP. Deberás asociarlo en 'Asociación de "
       "Elementos'"},
      {"value id not a number", "<id>3x</id><id_attribute_group>4</id_attribute_group>" + Nombre("name", "Gris"),
       "error: El elemento id de product_option_value no es un identificador válido: '3x'"},
      {"new value", "<id>33</id><id_attribute_group>4</id_attribute_group>" + Nombre("name", "Azul marino"), "ok"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(Valor(c.xml), c.resultado);
  }
  EXPECT_EQ(One("SELECT LIST(VALOR || ':' || DESCRIPCION || ':' || ORDEN) FROM (SELECT * FROM VALOR_PROP ORDER BY ORDEN)"),
            "ROJO:Rojo:1,VERDE:Verde:2,Azul_claro:Celeste:3,Azul_marino:Azul marino:4");
  // PROPIEDAD_ comes back padded with blanks to eight characters, hence the spaces after COL. Only
  // id 33 has a link row, so the refused values wrote none.
  EXPECT_EQ(One("SELECT ID_PRODUCT_OPTION_VALUE || '|' || PROPIEDAD_ || '|' || VALOR FROM PS_VALOR_PROP"),
            "33|COL     |Azul_marino");
}

// A text one character longer than what its column (or the import's own
// cut, where that is shorter) holds is stored cut there, on whole UTF-8
// characters: the groups' name (15) and public name (50), the categories'
// name (15), the values' text (VALOR, 40) and description (DESCRIPCION,
// 100). A value name the shop allows (up to 128) is imported, not refused
// by the database.
// Another import is pairing the same category, attribute group or value
// (or adding another value to the same property) and has not committed: this
// one waits for it. Once the other commits, the element it paired is refused
// naming it, and a value of the same property joins it after the other's;
// had the other rolled back, this one imports its element.
TEST_F(CatalogoImportTest, AnElementBeingPairedElsewhereIsWaitedFor) {
  // The family already exists and is committed, so neither side has to create it and the wait
  // concerns the category alone.
  Exec("INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('1', 'Prestashop')");
  Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COL', 'Color')");
  Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COL', 'ROJO', 'Rojo', 1)");
  Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (4, 'COL')");
  db_.Tr().Commit();
  struct Caso {
    const char* nombre;
    std::vector<std::string> otra;  // what the other import holds
    bool confirma;
    // Held as a callable because the import must start only once the other connection has its rows
    // pending, not while the table of cases is being built.
    std::function<std::string()> importar;
    std::string resultado;
  };
  // The cases share one database and their order counts: the other import's Verde has ORDEN 3
  // because Negro took 2 in the case before. The UPDATE that sets the name to the same 'Color'
  // changes nothing visible, but it holds the property's row until that transaction ends.
  const std::vector<Caso> casos = {
      {"a category, the other commits",
       {"INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE, FAMILIA_) VALUES ('90', 'Suya', '1')",
        "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (12, '90')"},
       true,
       [&] { return Categoria("<id>12</id>" + Nombre("name", "Camisetas")); },
       "error: La categoría 12 ya existe en Ordalis ERP: la ha importado a la vez otra importación, como subfamilia "
       "90."},
      {"a category, the other rolls back",
       {"INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE, FAMILIA_) VALUES ('91', 'Suya', '1')",
        "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (13, '91')"},
       false,
       [&] { return Categoria("<id>13</id>" + Nombre("name", "Gorras")); },
       "1|Gorras|1||"},
      {"a group, the other commits",
       {"INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('90', 'Suya')",
        "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (7, '90')"},
       true,
       [&] { return Grupo("<id>7</id>" + Nombre("name", "Tallas")); },
       "error: La propiedad 7 ya existe en Ordalis ERP: la ha importado a la vez otra importación, como propiedad "
       "90."},
      {"a group, the other rolls back",
       {"INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('91', 'Suya')",
        "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (8, '91')"},
       false,
       [&] { return Grupo("<id>8</id>" + Nombre("name", "Tallas")); },
       "1"},
      {"the same value, the other commits",
       {"UPDATE PROPIEDAD SET NOMBRE = 'Color' WHERE PROPIEDAD_ = 'COL'",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COL', 'Negro', 'Negro', 2)",
        "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (40, 'COL', 'Negro')"},
       true,
       [&] { return Valor("<id>40</id><id_attribute_group>4</id_attribute_group>" + Nombre("name", "Negro")); },
       "error: El valor de propiedad Negro (40) ya existe en Ordalis ERP: lo ha importado a la vez otra "
       "importación."},
      {"another value of the property, the other commits",
       {"UPDATE PROPIEDAD SET NOMBRE = 'Color' WHERE PROPIEDAD_ = 'COL'",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COL', 'Verde', 'Verde', 3)",
        "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (41, 'COL', 'Verde')"},
       true,
       [&] { return Valor("<id>42</id><id_attribute_group>4</id_attribute_group>" + Nombre("name", "Azul")); },
       "ok"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each case gets a connection and transaction of its own, whose statements stay uncommitted
    // until the second callable below ends them.
    TOtraConexion otra(db_.Path());
    for (const std::string& sql : c.otra) otra.Exec(sql);
    std::string r;
    EXPECT_TRUE(EsperaAlOtro([&] { r = c.importar(); }, [&] { c.confirma ? otra.tr.Commit() : otra.tr.Rollback(); }));
    EXPECT_EQ(r, c.resultado);
  }
  // Category 13 gets code 1 although 90 is stored: the refused import of 12 kept no code, and
  // numbering takes a free low number instead of following the highest.
  EXPECT_EQ(One("SELECT LIST(ID_CATEGORIA || '=' || TRIM(SUBFAMILIA_), ' ') FROM PS_CATEGORIA"), "12=90 13=1");
  EXPECT_EQ(One("SELECT LIST(ID_PRODUCT_OPTION || '=' || TRIM(PROPIEDAD_), ' ') FROM PS_PROPIEDAD WHERE "
                "ID_PRODUCT_OPTION <> 4"),
            "7=90 8=1");
  // Each value of the property once, the last one after the other's.
  EXPECT_EQ(One("SELECT LIST(VALOR || ORDEN, ' ') FROM (SELECT * FROM VALOR_PROP WHERE PROPIEDAD_ = 'COL' ORDER BY "
                "ORDEN)"),
            "ROJO1 Negro2 Verde3 Azul4");
  EXPECT_EQ(One("SELECT LIST(ID_PRODUCT_OPTION_VALUE || '=' || VALOR, ' ') FROM (SELECT * FROM PS_VALOR_PROP ORDER BY "
                "ID_PRODUCT_OPTION_VALUE)"),
            "40=Negro 41=Verde 42=Azul");
}

TEST_F(CatalogoImportTest, TextsOneCharacterTooLongAreCutToTheirColumns) {
  // In UTF-8 ñ takes two bytes, so a cut counted in bytes would keep too few characters or split
  // one. The leading "a" puts each ñ of the public name at an odd offset, where a cut at byte 50
  // would fall inside a character.
  EXPECT_EQ(Grupo("<id>7</id>" + Nombre("name", Veces("ñ", 16)) + Nombre("public_name", "a" + Veces("ñ", 50))), "1");
  EXPECT_EQ(One("SELECT NOMBRE FROM PROPIEDAD WHERE PROPIEDAD_ = '1'"), Veces("ñ", 15));
  EXPECT_EQ(One("SELECT DESCRIPCION FROM PROPIEDAD WHERE PROPIEDAD_ = '1'"), "a" + Veces("ñ", 49));

  EXPECT_EQ(Categoria("<id>12</id>" + Nombre("name", Veces("é", 16))).substr(0, 2), "1|");
  EXPECT_EQ(One("SELECT NOMBRE FROM SUBFAMILIA WHERE SUBFAMILIA_ = '1'"), Veces("é", 15));

  struct Caso {
    const char* nombre;
    std::string texto;      // the value's name in the shop
    std::string valor;      // VALOR and the link row's text
    std::string descripcion;
  };
  // The value text is cut at 40 with blanks turned into underscores, the description at 100 with
  // blanks kept. For the 128 characters, 40 + 1 + 87, the value keeps the 40 x and the description
  // 40 + 1 + 59. In the last case the closing blank counts as the fortieth character and is not
  // trimmed.
  const std::vector<Caso> casos = {
      {"41 characters", "Azul " + Veces("ñ", 36), "Azul_" + Veces("ñ", 35), "Azul " + Veces("ñ", 36)},
      {"the shop's 128", Veces("x", 40) + " " + Veces("ü", 87), Veces("x", 40),
       Veces("x", 40) + " " + Veces("ü", 59)},
      {"40, blank last", Veces("v", 39) + " ", Veces("v", 39) + "_", Veces("v", 39) + " "},
  };
  // Raised before use, so the ids are 31, 32 and 33, and id - 30 gives the ORDEN 1, 2 and 3 that
  // the values get in the still empty property.
  int id = 30;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(Valor("<id>" + std::to_string(++id) + "</id><id_attribute_group>7</id_attribute_group>" +
                    Nombre("name", c.texto)),
              "ok");
    EXPECT_EQ(One("SELECT VALOR FROM VALOR_PROP WHERE ORDEN = " + std::to_string(id - 30)), c.valor);
    EXPECT_EQ(One("SELECT DESCRIPCION FROM VALOR_PROP WHERE ORDEN = " + std::to_string(id - 30)), c.descripcion);
    // The link row has to carry the same cut text as VALOR, since that text is what ties the shop
    // value to the ERP one.
    EXPECT_EQ(One("SELECT VALOR FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = " + std::to_string(id)), c.valor);
  }
  // Two names alike in their first 40 characters give one value text: the
  // second is refused as a value the property holds, naming the value.
  EXPECT_EQ(Valor("<id>40</id><id_attribute_group>7</id_attribute_group>" + Nombre("name", Veces("x", 40) + "-otro")),
            "error: El valor de propiedad " + Veces("x", 40) +
                "-otro ya existe en Ordalis ERP. Deberás asociarlo en 'Asociación de Elementos'");
  EXPECT_EQ(Rows("VALOR_PROP"), 3);
}

// The link insert fails after the property's values were rewritten (the
// link table already pairs another shop value with that value text): none
// of it may stay in the caller's transaction. A shop value already linked
// is refused before anything is written.
TEST_F(CatalogoImportTest, AValueWhoseLinkCannotBeWrittenLeavesThePropertyAsItWas) {
  Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COL', 'Color')");
  Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COL', 'ROJO', 'Rojo', 1)");
  Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (4, 'COL')");
  Exec("INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (40, 'COL', 'OTRO')");
  // Negro is linked here but absent from VALOR_PROP, so the check on existing values lets shop
  // value 42 through and the failure comes only at the link insert.
  Exec("INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (41, 'COL', 'Negro')");
  db_.Tr().Commit();
  const std::string r = Valor("<id>42</id><id_attribute_group>4</id_attribute_group>" + Nombre("name", "Negro"));
  // Only the start is compared, as the rest of the message is the cause of the failed insert.
  EXPECT_EQ(r.rfind("error: Error añadiendo el valor de propiedad a la tabla de enlace: ", 0), 0u) << r;
  // Carries on in the caller's transaction and commits it, which would store any half-done rewrite
  // of the values if the import had not undone it.
  db_.Exec("SELECT 1 FROM RDB$DATABASE");
  db_.Tr().Commit();
  EXPECT_EQ(One("SELECT LIST(VALOR) FROM VALOR_PROP"), "ROJO");
  EXPECT_EQ(Rows("PS_VALOR_PROP"), 2);

  // Shop value 40 is linked to another text, OTRO, yet it is refused by its id, before the name
  // Negro plays a part.
  EXPECT_EQ(Valor("<id>40</id><id_attribute_group>4</id_attribute_group>" + Nombre("name", "Negro")),
            "error: El valor de propiedad Negro (40) ya está enlazado con Ordalis ERP.");
  EXPECT_EQ(One("SELECT LIST(VALOR) FROM VALOR_PROP"), "ROJO");
  EXPECT_EQ(Rows("PS_VALOR_PROP"), 2);
}

}  // namespace
}  // namespace qv::transform::test
