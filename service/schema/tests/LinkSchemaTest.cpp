// The link-table schema scripts on a fresh stand-in company database: what
// they create, what their triggers do, and runs that stop part-way.
#include <gtest/gtest.h>

#include <set>
#include <vector>
#include <string>

#include "service/schema/LinkSchema.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::schema {
namespace {

using qv::testing::ErpTestDb;

class LinkSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's transaction is left to the data statements of the scripts.
    db_.Tr().Commit();
    RunSchemaScript(AppVersionScript(), db_.Db(), db_.Tr());
  }

  // Runs every script up to and including `last` (all when empty).
  void RunUpTo(const std::string& last = "") {
    for (const TSchemaScript& s : SchemaScripts()) {
      RunSchemaScript(s, db_.Db(), db_.Tr());
      if (s.Name == last) return;
    }
  }

  const TSchemaScript& Script(const std::string& name) {
    for (const TSchemaScript& s : SchemaScripts())
      if (s.Name == name) return s;
    throw Exception("no script " + name);
  }

  // The rows of PS_APP_VERSION as "1.6.1.0" texts, joined by blanks.
  std::string Versions() {
    auto q = db_.NewQuery();
    q->SQL().Add("SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION");
    q->Open();
    std::string out;
    for (; !q->Eof(); q->Next()) {
      if (!out.empty()) out += ' ';
      out += q->FieldByName("V_MAYOR").AsString() + "." + q->FieldByName("V_MENOR").AsString() + "." +
             q->FieldByName("V_RELEASE").AsString() + "." + q->FieldByName("V_COMPILACION").AsString();
    }
    q->Close();
    if (db_.Tr().InTransaction()) db_.Tr().Commit();
    return out;
  }

  std::string One(const std::string& sql) {
    auto q = db_.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    const std::string v = q->IsEmpty() ? "<none>" : q->Fields(0).IsNull() ? "<null>" : q->Fields(0).AsString();
    q->Close();
    return v;
  }

  ErpTestDb db_;
};

TEST_F(LinkSchemaTest, ScriptsAreListedInNameOrderWithTheVersionOfTheirName) {
  const auto& scripts = SchemaScripts();
  ASSERT_EQ(scripts.size(), 20u);
  EXPECT_EQ(scripts.front().Name, "V_1_00_00_000");
  EXPECT_EQ(scripts.back().Name, "V_1_06_06_000");
  for (size_t i = 1; i < scripts.size(); ++i) {
    EXPECT_LT(scripts[i - 1].Name, scripts[i].Name);
    EXPECT_LT(scripts[i - 1].Version, scripts[i].Version);
  }
  EXPECT_EQ(Script("V_1_02_01_001").Version, (TSchemaVersion{1, 2, 1, 1}));
  EXPECT_EQ(LatestSchemaVersion(), (TSchemaVersion{1, 6, 6, 0}));
}

TEST_F(LinkSchemaTest, AllScriptsBuildTheTablesTriggersAndOneVersionRow) {
  const int erpTriggers = std::stoi(One("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0"));
  RunUpTo();
  EXPECT_EQ(Versions(), "1.6.6.0");

  std::set<std::string> tables;
  for (const std::string& t : db_.Db().GetTableNames())
    if (t.rfind("PS_", 0) == 0) tables.insert(t);
  EXPECT_EQ(tables, (std::set<std::string>{"PS_APP_VERSION", "PS_ARTICULO", "PS_CATEGORIA", "PS_CLIENTE",
                                           "PS_COMBINACION", "PS_CONFIG", "PS_FORMAENVIO", "PS_FORMAPAGO",
                                           "PS_IMAGEN_ARTICULO", "PS_IMAGEN_ENVIO", "PS_IVA", "PS_MARCA", "PS_PEDIDO",
                                           "PS_PRECIOESPECIFICO", "PS_PROPIEDAD", "PS_VALOR_PROP"}));

  struct Trigger {
    const char* name;
    const char* table;
  };
  const Trigger triggers[] = {
      {"UPDATE_ART_PS_SINCRONIZADO", "ARTICULO"},     {"UPDATE_ART2_PS_SINCRONIZADO", "ARTALMACEN"},
      {"UPDATE_COMB_PS_SINCRONIZADO", "DESGLOSE"},    {"UPDATE_COMB2_PS_SINCRONIZADO", "DESG_ALMACEN"},
      {"UPDATE_PS_PRECIOESPECIFICO", "OFERTADETALLE"}, {"DELETE_PROPIEDAD_VALORES_PS", "PROPIEDAD"},
      {"UPDATE_SUBFAM_PS_SINCRONIZADO", "PS_CATEGORIA"}, {"UPDATE_PS_ART_SINC_ASOC", "PS_ARTICULO"},
      {"DELETE_PS_COMBINACION_ART", "PS_ARTICULO"},   {"UPDATE_PS_IMAGEN_ARTICULO", "PS_ARTICULO"},
      {"UPDATE_PS_ARTICULO_FECHA", "PS_ARTICULO"},    {"UPDATE_PS_PROPIEDAD_SINC", "PS_PROPIEDAD"},
      {"UPDATE_PS_MARCA", "PS_MARCA"},                {"UPDATE_PS_COMB_SINC_ASOC", "PS_COMBINACION"},
      {"UPDATE_ART_COMB_PS_SINCRONIZADO", "ARTICULO"}, {"UPDATE_IVA_PS_SINCRONIZADO", "IVA"},
      {"DELETE_PS_IMAGEN_ENVIO", "PS_ARTICULO"},
  };
  EXPECT_EQ(std::stoi(One("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0")), erpTriggers + 17);
  for (const Trigger& t : triggers) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(One(std::string("SELECT TRIM(RDB$RELATION_NAME) || ' ' || RDB$TRIGGER_INACTIVE || ' ' || "
                              "RDB$TRIGGER_SEQUENCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '") +
                  t.name + "'"),
              std::string(t.table) + " 0 0");
  }

  // Keys as they stand at the end: no primary key on the brand links, the
  // payment and shipping links keyed by the ERP method with a nullable shop side.
  const auto constraintOf = [&](const std::string& table, const std::string& type) {
    return One("SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$RELATION_CONSTRAINTS C "
               "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
               "WHERE C.RDB$RELATION_NAME = '" + table + "' AND C.RDB$CONSTRAINT_TYPE = '" + type + "'");
  };
  EXPECT_EQ(constraintOf("PS_MARCA", "PRIMARY KEY"), "<null>");
  EXPECT_EQ(constraintOf("PS_MARCA", "FOREIGN KEY"), "MARCA_");
  EXPECT_EQ(constraintOf("PS_FORMAENVIO", "PRIMARY KEY"), "FORMAENVIO_");
  EXPECT_EQ(constraintOf("PS_FORMAPAGO", "PRIMARY KEY"), "FORMAPAGO_");
  EXPECT_EQ(constraintOf("PS_PROPIEDAD", "FOREIGN KEY"), "PROPIEDAD_");
  EXPECT_EQ(constraintOf("PS_VALOR_PROP", "FOREIGN KEY"), "<null>");
  EXPECT_EQ(One("SELECT RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                "WHERE RF.RDB$RELATION_NAME = 'PS_MARCA' AND RF.RDB$FIELD_NAME = 'MARCA_'"),
            "8");
  db_.Exec("INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (NULL, 'MRW')");
  db_.Exec("INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES (NULL, 3)");
  EXPECT_THROW(db_.Exec("INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (7, 'MRW')"),
               qv::db::EIBError);
}

TEST_F(LinkSchemaTest, EachScriptRunsAgainOnADatabaseWhereItAlreadyRan) {
  for (const TSchemaScript& s : SchemaScripts()) {
    SCOPED_TRACE(s.Name);
    RunSchemaScript(s, db_.Db(), db_.Tr());
    EXPECT_NO_THROW(RunSchemaScript(s, db_.Db(), db_.Tr()));
  }
  EXPECT_EQ(Versions(), "1.6.6.0");
}

// The first script writes its version last: when it stops part-way the
// database still has no version row, and the next run completes it.
TEST_F(LinkSchemaTest, AFirstScriptThatStopsPartWayLeavesNoVersionAndRunsAgain) {
  db_.Exec("DROP TABLE DESG_ALMACEN");  // the table of a trigger the script installs
  db_.Tr().Commit();
  EXPECT_THROW(RunSchemaScript(Script("V_1_00_00_000"), db_.Db(), db_.Tr()), qv::db::EIBError);
  EXPECT_EQ(Versions(), "");

  db_.Exec("CREATE TABLE DESG_ALMACEN (DESGLOSE_ INTEGER NOT NULL, ARTICULO_ VARCHAR(14) NOT NULL)");
  db_.Tr().Commit();
  RunSchemaScript(Script("V_1_00_00_000"), db_.Db(), db_.Tr());
  EXPECT_EQ(Versions(), "1.0.0.0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'UPDATE_PS_PROPIEDAD_SINC'"), "1");
}

// Property links may lose their property while no foreign key holds them
// (1.3.2.0 to 1.4.0.0); the script that puts the key back first takes such
// links away, with their values' links, and says so.
TEST_F(LinkSchemaTest, PuttingThePropertyKeyBackTakesTheLinksOfDeletedPropertiesAway) {
  RunUpTo("V_1_04_00_000");
  db_.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_) VALUES ('KEPT')");
  db_.Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (3, 'KEPT')");
  db_.Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (4, 'GONE')");
  db_.Exec("INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (40, 'GONE', 'Rojo')");
  db_.Exec("INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (30, 'KEPT', 'Azul')");
  db_.Tr().Commit();
  std::vector<std::string> notes;
  ASSERT_NO_THROW(notes = RunSchemaScript(Script("V_1_04_01_000"), db_.Db(), db_.Tr()));
  EXPECT_EQ(Versions(), "1.4.1.0");
  EXPECT_EQ(One("SELECT LIST(TRIM(PROPIEDAD_)) FROM PS_PROPIEDAD"), "KEPT");
  EXPECT_EQ(One("SELECT LIST(ID_PRODUCT_OPTION_VALUE) FROM PS_VALOR_PROP"), "30");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("La propiedad GONE ya no existe en el ERP"), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("grupo de atributos 4"), std::string::npos) << notes[0];
  // Run again, nothing is left to merge.
  EXPECT_TRUE(RunSchemaScript(Script("V_1_04_01_000"), db_.Db(), db_.Tr()).empty());
}

// At 1.6.0.0 the payment links were keyed by the shop's module and the
// shipping links by the shop's carrier, so one ERP method could be linked to
// several of them; 1.6.1.0 keys both by the ERP method. Each such method
// keeps its first shop value, and the notes name what was merged.
TEST_F(LinkSchemaTest, KeyingByTheErpMethodKeepsOneLinkPerMethod) {
  RunUpTo("V_1_06_00_000");
  db_.Exec("INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('transfer', 3)");
  db_.Exec("INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('cheque', 3)");
  db_.Exec("INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('paypal', 5)");
  db_.Exec("INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (9, 'MRW')");
  db_.Exec("INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (7, 'MRW')");
  db_.Exec("INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (8, 'SEU')");
  db_.Tr().Commit();
  std::vector<std::string> notes;
  ASSERT_NO_THROW(notes = RunSchemaScript(Script("V_1_06_01_000"), db_.Db(), db_.Tr()));
  EXPECT_EQ(Versions(), "1.6.1.0");
  EXPECT_EQ(One("SELECT LIST(FORMAPAGO_ || '=' || MODULE, ' ') FROM (SELECT * FROM PS_FORMAPAGO ORDER BY FORMAPAGO_)"),
            "3=cheque 5=paypal");
  EXPECT_EQ(One("SELECT LIST(TRIM(FORMAENVIO_) || '=' || ID_CARRIER, ' ') FROM "
                "(SELECT * FROM PS_FORMAENVIO ORDER BY FORMAENVIO_)"),
            "MRW=7 SEU=8");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], "La forma de envío MRW estaba enlazada a 2 transportistas (7, 9): queda enlazada solo a 7.");
  EXPECT_EQ(notes[1],
            "La forma de pago 3 estaba enlazada a 2 módulos de pago (cheque, transfer): queda enlazada solo a cheque.");
  // What a database already at 1.6.1.0 holds stays as it is.
  EXPECT_TRUE(RunSchemaScript(Script("V_1_06_01_000"), db_.Db(), db_.Tr()).empty());
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_FORMAPAGO"), "2");
}

// Every link table holds its shop id once: one shop element is paired with
// one ERP element, however many rows have no shop id yet.
TEST_F(LinkSchemaTest, EveryPairingHoldsItsShopIdOnce) {
  RunUpTo();
  const std::pair<const char*, const char*> pares[] = {
      {"PS_ARTICULO", "ID_PRODUCT"},         {"PS_CATEGORIA", "ID_CATEGORIA"},
      {"PS_CLIENTE", "ID_CLIENT"},           {"PS_COMBINACION", "ID_COMBINACION"},
      {"PS_MARCA", "ID_MANUFACTURER"},       {"PS_PROPIEDAD", "ID_PRODUCT_OPTION"},
      {"PS_VALOR_PROP", "ID_PRODUCT_OPTION_VALUE"}};
  for (const auto& [tabla, columna] : pares) {
    SCOPED_TRACE(tabla);
    // A unique key whose only column is the shop id.
    EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$RELATION_NAME = '") +
                  tabla + "' AND C.RDB$CONSTRAINT_TYPE = 'UNIQUE' AND (SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM "
                  "RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = C.RDB$INDEX_NAME) = '" + columna + "'"),
              "1");
  }
  db_.Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('1', 'Uno')");
  db_.Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('2', 'Dos')");
  db_.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_) VALUES ('S1')");
  db_.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_) VALUES ('S2')");
  db_.Exec("INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (NULL, '1')");
  db_.Exec("INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (NULL, '2')");
  db_.Exec("INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (5, '1')");
  EXPECT_THROW(db_.Exec("INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (5, '2')"), qv::db::EIBError);
  db_.Exec("INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (7, 'S1')");
  EXPECT_THROW(db_.Exec("INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (7, 'S2')"), qv::db::EIBError);
}

// Before 1.6.6.0 a shop manufacturer could be paired with several brands
// (two imports at once each made one) and a category with several
// subfamilies. The script that keys them by the shop id first keeps one
// pairing of each: the brand or subfamily the articles use most, the
// oldest of those. A brand left out that is a copy of the kept one (its
// name, no other manufacturer) gives it its articles, so they still go to
// the shop with their manufacturer; any other, and every subfamily left out,
// keeps its articles, unpaired. The notes say what became of each.
TEST_F(LinkSchemaTest, KeyingByTheShopIdKeepsOnePairingOfEachManufacturerAndCategory) {
  RunUpTo("V_1_06_05_000");
  for (const char* sql : {
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('1', 'Orvalde Textil')",
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('2', 'Orvalde Textil')",
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('3', 'Otra marca')",
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('4', 'Gorras')",
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('7', 'Calzado')",
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('10', 'Calzado')",
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('12', 'Bolsos')",
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('14', 'Bolsos')",
           "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('20', 'Sin fabricante')",
           "INSERT INTO ARTICULO (ARTICULO_, MARCA_) VALUES ('A1', '1')",
           "INSERT INTO ARTICULO (ARTICULO_, MARCA_) VALUES ('A2', '2')",
           "INSERT INTO ARTICULO (ARTICULO_, MARCA_) VALUES ('A3', '2')",
           "INSERT INTO ARTICULO (ARTICULO_, MARCA_) VALUES ('A4', '3')",
           "INSERT INTO ARTICULO (ARTICULO_, MARCA_) VALUES ('A5', '12')",
           "INSERT INTO ARTICULO (ARTICULO_, MARCA_) VALUES ('A6', '12')",
           "INSERT INTO ARTICULO (ARTICULO_, MARCA_) VALUES ('A7', '14')",
           // Manufacturer 5: brands 1, 2 (most used) and 3 (another name).
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (5, '1')",
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (5, '2')",
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (5, '3')",
           // Manufacturer 6: one link written twice.
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (6, '4')",
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (6, '4')",
           // Manufacturer 8: two unused copies; the oldest code is 7 (by number).
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (8, '10')",
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (8, '7')",
           // Manufacturer 11: brand 14, a copy by name, is also manufacturer 13's.
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (11, '12')",
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (11, '14')",
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (13, '14')",
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (NULL, '20')",
           "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (NULL, '20')",
           "INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('1', 'Camisetas')",
           "INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('2', 'Camisetas')",
           "INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('3', 'Gorras')",
           "INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('4', 'Gorras')",
           "INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('5', 'Suelta')",
           "UPDATE ARTICULO SET SUBFAMILIA_ = '2' WHERE ARTICULO_ = 'A1'",
           "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (20, '1')",
           "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (20, '2')",
           "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (21, '4')",
           "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (21, '3')",
           "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (NULL, '5')"})
    db_.Exec(sql);
  db_.Tr().Commit();
  std::vector<std::string> notes;
  ASSERT_NO_THROW(notes = RunSchemaScript(Script("V_1_06_06_000"), db_.Db(), db_.Tr()));
  EXPECT_EQ(Versions(), "1.6.6.0");
  EXPECT_EQ(One("SELECT LIST(COALESCE(ID_MANUFACTURER, 0) || '=' || MARCA_, ' ') FROM "
                "(SELECT * FROM PS_MARCA ORDER BY COALESCE(ID_MANUFACTURER, 0), MARCA_)"),
            "0=20 0=20 5=2 6=4 8=7 11=12 13=14");
  // Brand 1's article goes to its copy 2; brands 3 and 14 keep theirs.
  EXPECT_EQ(One("SELECT LIST(ARTICULO_ || '=' || MARCA_, ' ') FROM (SELECT * FROM ARTICULO ORDER BY ARTICULO_)"),
            "A1=2 A2=2 A3=2 A4=3 A5=12 A6=12 A7=14");
  EXPECT_EQ(One("SELECT COUNT(*) FROM MARCA"), "9");  // no ERP brand goes
  EXPECT_EQ(One("SELECT LIST(COALESCE(ID_CATEGORIA, 0) || '=' || TRIM(SUBFAMILIA_), ' ') FROM "
                "(SELECT * FROM PS_CATEGORIA ORDER BY COALESCE(ID_CATEGORIA, 0))"),
            "0=5 20=2 21=3");
  EXPECT_EQ(One("SELECT SUBFAMILIA_ FROM ARTICULO WHERE ARTICULO_ = 'A1'"), "2");
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_EQ(notes[0],
            "El fabricante 5 de la tienda estaba enlazado a 3 marcas (2, 1, 3): queda enlazado solo a la marca 2. La "
            "marca 1 es una copia de la 2 (Orvalde Textil): su artículo pasa a la marca 2 y ella deja de usarse. La "
            "marca 3 (Otra marca) conserva sus artículos y queda sin enlazar con la tienda; enlácela en 'Asociación "
            "de Elementos' si procede.");
  EXPECT_EQ(notes[1], "El fabricante 6 de la tienda tenía repetido su enlace con la marca 4: queda uno.");
  EXPECT_EQ(notes[2],
            "El fabricante 8 de la tienda estaba enlazado a 2 marcas (7, 10): queda enlazado solo a la marca 7. La "
            "marca 10 es una copia de la 7 (Calzado), sin artículos, y deja de usarse.");
  EXPECT_EQ(notes[3],
            "El fabricante 11 de la tienda estaba enlazado a 2 marcas (12, 14): queda enlazado solo a la marca 12. La "
            "marca 14 (Bolsos) conserva sus artículos y su enlace con otro fabricante.");
  EXPECT_EQ(notes[4],
            "La categoría 20 de la tienda estaba enlazada a 2 subfamilias (2, 1): queda enlazada solo a la subfamilia "
            "2. La subfamilia 1 (Camisetas) queda sin categoría de la tienda; enlácela en 'Asociación de Elementos' "
            "si procede.");
  EXPECT_EQ(notes[5],
            "La categoría 21 de la tienda estaba enlazada a 2 subfamilias (3, 4): queda enlazada solo a la subfamilia "
            "3. La subfamilia 4 (Gorras) queda sin categoría de la tienda; enlácela en 'Asociación de Elementos' "
            "si procede.");
  // Run again, nothing is left to merge, and the keys hold.
  EXPECT_TRUE(RunSchemaScript(Script("V_1_06_06_000"), db_.Db(), db_.Tr()).empty());
  EXPECT_THROW(db_.Exec("INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (5, '3')"), qv::db::EIBError);
  db_.Tr().Rollback();
  EXPECT_THROW(db_.Exec("INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (20, '1')"), qv::db::EIBError);
}

class LinkTriggersTest : public LinkSchemaTest {
 protected:
  void SetUp() override {
    LinkSchemaTest::SetUp();
    RunUpTo();
    db_.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_) VALUES ('SF1')");
    db_.Exec("INSERT INTO ARTICULO (ARTICULO_, SUBFAMILIA_) VALUES ('A1', 'SF1')");
    db_.Exec("INSERT INTO ARTICULO (ARTICULO_) VALUES ('A2')");
    db_.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'A1')");
    db_.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (2, 'A1')");
    db_.Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, PS_SINC) VALUES (10, 'A1', 'S')");
    db_.Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, PS_SINC) VALUES (20, 'A2', NULL)");
    db_.Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (100, 1, 'A1', 'S')");
    db_.Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (NULL, 2, 'A1', 'S')");
    db_.Exec("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (10, 5, 'a1.jpg')");
  }
};

TEST_F(LinkTriggersTest, ErpChangesFlagTheirLinksForSendingAgain) {
  db_.Exec("INSERT INTO ARTICULO (ARTICULO_) VALUES ('A3')");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"), "S");  // an insert changes no link

  db_.Exec("UPDATE ARTICULO SET NOMBRE = 'x' WHERE ARTICULO_ = 'A1'");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"), "N");

  db_.Exec("UPDATE DESGLOSE SET TARIFA1 = 2 WHERE ARTICULO_ = 'A1'");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_ = 1"), "N");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_ = 2"), "S");  // no shop id: left alone

  db_.Exec("INSERT INTO OFERTA (OFERTA_) VALUES (7)");
  db_.Exec("INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) VALUES (3, 7, 'A2', 'S')");
  db_.Exec("INSERT INTO OFERTADETALLE (OFERTA_, ARTICULO) VALUES (7, 'A2')");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_PRECIOESPECIFICO"), "N");

  db_.Exec("UPDATE PS_ARTICULO SET PS_SINC = 'S' WHERE ARTICULO_ = 'A1'");
  db_.Exec("INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (4, 'SF1')");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"), "N");
}

// A combination's impact derives from its article's rates and VAT: a change
// of those marks the article's linked combinations, any other change does not.
TEST_F(LinkTriggersTest, ARateOrVatChangeOfTheArticleFlagsItsCombinations) {
  db_.Exec("INSERT INTO IVA (IVA_, IVA) VALUES (3, 4)");
  struct Caso {
    const char* cambio;
    const char* pendiente;
  };
  for (const Caso& c : {Caso{"NOMBRE = 'otro'", "S"}, Caso{"PESO = 2", "S"}, Caso{"TARIFA1 = 21.90", "N"},
                        Caso{"TARIFA1 = 21.90", "S"}, Caso{"TARIFA2S = 3", "N"}, Caso{"TARIFA3 = 4", "N"},
                        Caso{"IVA_ = 3", "N"}}) {
    SCOPED_TRACE(c.cambio);
    db_.Exec("UPDATE PS_COMBINACION SET PS_SINC = 'S' WHERE ID_COMBINACION IS NOT NULL");
    db_.Exec(std::string("UPDATE ARTICULO SET ") + c.cambio + " WHERE ARTICULO_ = 'A1'");
    EXPECT_EQ(One("SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_ = 1"), c.pendiente);
    EXPECT_EQ(One("SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_ = 2"), "S");  // no shop id
  }
  db_.Exec("UPDATE PS_COMBINACION SET PS_SINC = 'S' WHERE ID_COMBINACION IS NOT NULL");
  db_.Exec("UPDATE ARTICULO SET TARIFA1 = 9 WHERE ARTICULO_ = 'A2'");  // another article's rate
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_ = 1"), "S");
}

// A rate or VAT change of the article reaches its combinations' rows also
// when they are pending already: each row takes a new record version, so a
// send that read the row before the change cannot mark it synchronised.
TEST_F(LinkTriggersTest, AnArticleChangeMovesThePendingCombinationsRecordVersion) {
  db_.Exec("INSERT INTO IVA (IVA_, IVA) VALUES (3, 4)");
  db_.Exec("UPDATE PS_COMBINACION SET PS_SINC = 'N' WHERE ID_COMBINACION IS NOT NULL");
  db_.Tr().Commit();
  const auto version = [&] {
    const std::string v = One("SELECT RDB$RECORD_VERSION FROM PS_COMBINACION WHERE DESGLOSE_ = 1");
    db_.Tr().Commit();
    return v;
  };
  for (const char* cambio : {"TARIFA1 = 21.90", "TARIFA3S = 5", "IVA_ = 3"}) {
    SCOPED_TRACE(cambio);
    const std::string antes = version();
    db_.Exec(std::string("UPDATE ARTICULO SET ") + cambio + " WHERE ARTICULO_ = 'A1'");
    db_.Tr().Commit();
    EXPECT_NE(version(), antes);
    EXPECT_EQ(One("SELECT PS_SINC FROM PS_COMBINACION WHERE DESGLOSE_ = 1"), "N");
  }
  // Any other change of the article leaves the row as it was.
  const std::string antes = version();
  db_.Exec("UPDATE ARTICULO SET NOMBRE = 'otro' WHERE ARTICULO_ = 'A1'");
  db_.Tr().Commit();
  EXPECT_EQ(version(), antes);
}

// A VAT type's percentage moves the net price of its articles and the
// impact of their combinations: a change of it marks the type's linked
// articles and combinations, each row with a new record version also when
// it is pending already; a change that moves no price marks nothing.
TEST_F(LinkTriggersTest, AVatPercentageChangeMarksTheTypesArticlesAndCombinations) {
  db_.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
  db_.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 21, 5.2)");
  db_.Exec("INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('A3', 2)");
  db_.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'A3')");
  db_.Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, PS_SINC) VALUES (30, 'A3', 'S')");
  db_.Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (300, 1, 'A3', 'S')");
  db_.Exec("UPDATE ARTICULO SET IVA_ = 1 WHERE ARTICULO_ = 'A1'");
  db_.Tr().Commit();
  const auto sincronizar = [&] {
    db_.Exec("UPDATE PS_ARTICULO SET PS_SINC = 'S' WHERE ID_PRODUCT IS NOT NULL");
    db_.Exec("UPDATE PS_COMBINACION SET PS_SINC = 'S' WHERE ID_COMBINACION IS NOT NULL");
    db_.Tr().Commit();
  };
  // The flags and record versions of A1's product and shop-linked
  // combination, then A1's combination without a shop id, then A3's rows.
  const auto estado = [&] {
    std::string e;
    for (const char* sql :
         {"SELECT PS_SINC || RDB$RECORD_VERSION FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'",
          "SELECT PS_SINC || RDB$RECORD_VERSION FROM PS_COMBINACION WHERE ARTICULO_ = 'A1' AND DESGLOSE_ = 1",
          "SELECT PS_SINC FROM PS_COMBINACION WHERE ARTICULO_ = 'A1' AND DESGLOSE_ = 2",
          "SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A3'",
          "SELECT PS_SINC FROM PS_COMBINACION WHERE ARTICULO_ = 'A3'"})
      e += One(sql) + " ";
    db_.Tr().Commit();
    return e;
  };
  sincronizar();
  for (const char* cambio : {"REC = 1.4", "IVA = 21"}) {
    SCOPED_TRACE(cambio);
    const std::string antes = estado();
    db_.Exec(std::string("UPDATE IVA SET ") + cambio + " WHERE IVA_ = 1");
    db_.Tr().Commit();
    EXPECT_EQ(estado(), antes);
  }
  db_.Exec("UPDATE IVA SET IVA = 10 WHERE IVA_ = 1");
  db_.Tr().Commit();
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"), "N");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_COMBINACION WHERE ARTICULO_ = 'A1' AND DESGLOSE_ = 1"), "N");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_COMBINACION WHERE ARTICULO_ = 'A1' AND DESGLOSE_ = 2"), "S");  // no shop id
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A3'"), "S");  // another type
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_COMBINACION WHERE ARTICULO_ = 'A3'"), "S");
  db_.Tr().Commit();

  // Pending already: the rows take a new record version all the same.
  const std::string pendiente = estado();
  db_.Exec("UPDATE IVA SET IVA = 4 WHERE IVA_ = 1");
  db_.Tr().Commit();
  const std::string despues = estado();
  EXPECT_NE(despues, pendiente);
  EXPECT_EQ(despues.substr(0, 1), "N");
}

// A fixed-price offer goes out net of its article's VAT: a change of the
// type's percentage marks the linked specific prices of the type's articles
// whose offer has a fixed price, each with a new record version; a
// percentage offer, an unlinked pair and another type's article stay.
TEST_F(LinkTriggersTest, AVatPercentageChangeMarksTheFixedPriceOffersOfTheTypesArticles) {
  db_.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
  db_.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 21, 5.2)");
  db_.Exec("UPDATE ARTICULO SET IVA_ = 1 WHERE ARTICULO_ = 'A1'");
  db_.Exec("INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('A3', 2)");
  for (const char* s : {"INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (1, 1)",
                        "INSERT INTO OFERTA_DTO (OFERTA_, PRECIO, DTO) VALUES (1, 9.99, 0)",  // fixed price
                        "INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (2, 1)",
                        "INSERT INTO OFERTA_DTO (OFERTA_, PRECIO, DTO) VALUES (2, 0, 15)",  // percentage
                        "INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (3, 1)",
                        "INSERT INTO OFERTA_DTO (OFERTA_, PRECIO, DTO) VALUES (3, 5, 10)",  // the price wins
                        "INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) "
                        "VALUES (71, 1, 'A1', 'S')",
                        "INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) "
                        "VALUES (72, 2, 'A1', 'S')",
                        "INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) "
                        "VALUES (73, 3, 'A1', 'S')",
                        "INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) "
                        "VALUES (NULL, 1, 'A2', 'S')",  // no shop id
                        "INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) "
                        "VALUES (74, 1, 'A3', 'S')"})  // another type
    db_.Exec(s);
  db_.Exec("UPDATE ARTICULO SET IVA_ = 1 WHERE ARTICULO_ = 'A2'");
  db_.Tr().Commit();
  const auto estado = [&] {
    const std::string e =
        One("SELECT LIST(COALESCE(ID_SPECIFIC_PRICE, 0) || '=' || PS_SINC, ' ') FROM "
            "(SELECT * FROM PS_PRECIOESPECIFICO ORDER BY COALESCE(ID_SPECIFIC_PRICE, 0))");
    db_.Tr().Commit();
    return e;
  };
  const auto version71 = [&] {
    const std::string v = One("SELECT RDB$RECORD_VERSION FROM PS_PRECIOESPECIFICO WHERE ID_SPECIFIC_PRICE = 71");
    db_.Tr().Commit();
    return v;
  };
  db_.Exec("UPDATE IVA SET REC = 1.4 WHERE IVA_ = 1");
  db_.Tr().Commit();
  EXPECT_EQ(estado(), "0=S 71=S 72=S 73=S 74=S");
  db_.Exec("UPDATE IVA SET IVA = 10 WHERE IVA_ = 1");
  db_.Tr().Commit();
  EXPECT_EQ(estado(), "0=S 71=N 72=S 73=N 74=S");
  // Pending already: a new record version all the same.
  const std::string antes = version71();
  db_.Exec("UPDATE IVA SET IVA = 4 WHERE IVA_ = 1");
  db_.Tr().Commit();
  EXPECT_NE(version71(), antes);
  EXPECT_EQ(estado(), "0=S 71=N 72=S 73=N 74=S");
}

TEST_F(LinkTriggersTest, UnlinkingAnArticleEmptiesItsFlagDateCombinationsAndImages) {
  EXPECT_NE(One("SELECT FECHA FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"), "<null>");
  db_.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = NULL WHERE ARTICULO_ = 'A1'");
  EXPECT_EQ(One("SELECT TRIM(PS_SINC) || '|' FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"), "|");
  EXPECT_EQ(One("SELECT FECHA FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"), "<null>");
  EXPECT_EQ(db_.Count("PS_COMBINACION"), 0);
  EXPECT_EQ(db_.Count("PS_IMAGEN_ARTICULO"), 0);

  db_.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = 11 WHERE ARTICULO_ = 'A1'");
  EXPECT_NE(One("SELECT FECHA FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'"), "<null>");

  // A null flag stays null: no comparison with it is ever true.
  db_.Exec("UPDATE PS_ARTICULO SET ENLAZADO = 'S' WHERE ARTICULO_ = 'A2'");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'A2'"), "<null>");

  db_.Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (101, 1, 'A1')");
  db_.Exec("DELETE FROM PS_ARTICULO WHERE ARTICULO_ = 'A1'");
  EXPECT_EQ(db_.Count("PS_COMBINACION"), 0);
}

// A picture post on its way belongs to its product's link: relinking the
// article to another product, unlinking it or deleting its link takes it.
TEST_F(LinkTriggersTest, PicturePostsOnTheirWayGoWithTheirProductsLink) {
  db_.Exec("INSERT INTO PS_IMAGEN_ENVIO (ID_PRODUCT, NOMBRE_IMAGEN, ULTIMA_IMAGEN) VALUES (10, 'a.jpg', 5)");
  db_.Exec("INSERT INTO PS_IMAGEN_ENVIO (ID_PRODUCT, NOMBRE_IMAGEN, ULTIMA_IMAGEN) VALUES (20, 'b.jpg', 0)");
  db_.Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N' WHERE ARTICULO_ = 'A1'");  // the same product
  EXPECT_EQ(db_.Count("PS_IMAGEN_ENVIO"), 2);
  db_.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = NULL WHERE ARTICULO_ = 'A1'");
  EXPECT_EQ(One("SELECT LIST(ID_PRODUCT) FROM PS_IMAGEN_ENVIO"), "20");
  db_.Exec("DELETE FROM PS_ARTICULO WHERE ARTICULO_ = 'A2'");
  EXPECT_EQ(db_.Count("PS_IMAGEN_ENVIO"), 0);
}

TEST_F(LinkTriggersTest, PropertiesBrandsAndDocumentsTakeTheirLinksWithThem) {
  db_.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_) VALUES ('TALLA')");
  db_.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR) VALUES ('TALLA', 'XL')");
  db_.Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (3, 'TALLA')");
  EXPECT_EQ(One("SELECT PS_SINC FROM PS_PROPIEDAD"), "S");
  db_.Exec("INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (30, 'TALLA', 'XL')");
  db_.Exec("DELETE FROM VALOR_PROP");
  db_.Exec("DELETE FROM PROPIEDAD");
  EXPECT_EQ(db_.Count("PS_PROPIEDAD"), 0);
  EXPECT_EQ(db_.Count("PS_VALOR_PROP"), 0);

  db_.Exec("INSERT INTO MARCA (MARCA_) VALUES ('ACME1234')");
  db_.Exec("INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (2, 'ACME1234')");
  db_.Exec("UPDATE PS_MARCA SET ID_MANUFACTURER = NULL");
  EXPECT_EQ(db_.Count("PS_MARCA"), 0);

  db_.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (9, 1, 44)");
  db_.Exec("INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (500, 9, 1, 44)");
  db_.Exec("DELETE FROM SALIDAALMACEN");
  EXPECT_EQ(db_.Count("PS_PEDIDO"), 0);
}

}  // namespace
}  // namespace qv::schema
