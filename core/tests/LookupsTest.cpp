// The link-table and ERP lookups on a real company database (the ERP
// stand-in's schema with the link tables), and the carrier VAT read over
// real HTTP against the shop stand-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/framework/ConfigAlmacen.h"
#include "core/Lookups.h"
#include "core/ShopWebservice.h"
#include "core/tests/LinkTables.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/NumberText.h"
#include "platform/storage/SettingsStorage.h"
#include "standins/shop/ShopServer.h"

namespace qv::core {
namespace {

namespace fs = std::filesystem;
using qv::testing::ErpTestDb;

std::string B(bool v) { return v ? "true" : "false"; }
std::string I(int64_t v) { return std::to_string(v); }
// Writes six decimals and trims them, so float noise beyond the sixth place drops out: 1.4 becomes
// "1.400000" and then "1.4".
std::string F(double v) {
  std::string s = qv::RealToText(v, std::chars_format::fixed, 6);
  // The decimal point stops the trimming, so zeros of the whole part survive: "10.000000" is cut
  // to "10." here and to "10" by the next line, not to "1".
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Needs the link tables in place, so CrearTablasEnlace has to run on the same database first.
// Changing a row here affects both tests that seed from it.
void Seed(ErpTestDb& db) {
  // Several rows exist for their edge case. A2 is linked to products 101 and 102 with the same
  // FECHA, so the date cannot decide between them. Combination 4, brand M2 and offer 2 have a row
  // with a NULL shop id, which must read as "no id" and not as 0. Rate 9 differs from rate 8 in
  // TASA_INCLUIDA as well as in its amount, so an amount that matches is still refused when the
  // flag is 'N'.
  const char* rows[] = {
      "INSERT INTO PS_PEDIDO (ID_ORDER) VALUES (5)",
      "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_) VALUES (10, 4300)",
      "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (100, 'A1', '2024-03-01 10:00:05')",
      "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (101, 'A2', '2024-03-01 10:00:00')",
      "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (102, 'A2', '2024-03-01 10:00:00')",
      "INSERT INTO PS_COMBINACION (ID_COMBINACION, ARTICULO_, DESGLOSE_) VALUES (200, 'A1', 3)",
      "INSERT INTO PS_COMBINACION (ID_COMBINACION, ARTICULO_, DESGLOSE_) VALUES (NULL, 'A1', 4)",
      "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (7, 'TALLA')",
      "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (70, 'TALLA', 'XL')",
      "INSERT INTO PS_IVA (IVA_, ID_IVA) VALUES (1, 11)",
      "INSERT INTO PS_MARCA (MARCA_, ID_MANUFACTURER) VALUES ('M1', 30)",
      "INSERT INTO PS_MARCA (MARCA_, ID_MANUFACTURER) VALUES ('M2', NULL)",
      "INSERT INTO PS_CATEGORIA (SUBFAMILIA_, ID_CATEGORIA) VALUES ('SF1', 40)",
      "INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, NOMBRE_IMAGEN, DECLINATION) VALUES (100, 'foto.jpg', 55)",
      "INSERT INTO PS_PRECIOESPECIFICO (OFERTA_, ARTICULO_, ID_SPECIFIC_PRICE) VALUES (1, 'A1', 60)",
      "INSERT INTO PS_PRECIOESPECIFICO (OFERTA_, ARTICULO_, ID_SPECIFIC_PRICE) VALUES (2, 'A1', NULL)",
      "INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('ps_wirepayment', 3)",
      "INSERT INTO PS_FORMAENVIO (ID_CARRIER, FORMAENVIO_) VALUES (2, 'MRW')",
      "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)",
      "INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4)",
      "INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('A1', 2)",
      "INSERT INTO PAIS (PAIS_, ISO3166_2) VALUES (34, 'ES')",
      "INSERT INTO PROVINCIA (PROVINCIA_, PAIS_) VALUES (36, 34)",
      "INSERT INTO PROVINCIA (PROVINCIA_, PAIS_) VALUES (7, 34)",
      "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_) VALUES ('SF1', 'F1')",
      "INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('PS', 'Prestashop')",
      "INSERT INTO TASAS (TASA_, IMPORTE_TASA, TASA_INCLUIDA) VALUES (8, 0.5, 'S')",
      "INSERT INTO TASAS (TASA_, IMPORTE_TASA, TASA_INCLUIDA) VALUES (9, 0.75, 'N')",
      "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IvaIncPrecios', 'TRUE')",
      "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('A3', 'LongCtaCon', '10')",
      "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Compras', 'IVAAltaArticulo', '2')",
      // Same option names in other sections: not what the readers ask for.
      "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'LongCtaCon', '7')",
      "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IVAAltaArticulo', '9')",
  };
  for (const char* sql : rows) db.Exec(sql);
}

// One lookup with its two expected answers. The call receives the query as an argument, so the
// same lambda runs against either database.
struct Case {
  const char* what;
  // A std::function and not a plain function pointer, because the two date cases capture linkedAt.
  std::function<std::string(TIBQuery&)> call;
  std::string seeded;  // answer on the database with link rows and ERP rows
  std::string empty;   // answer on a database without rows
};

// Each lookup walked on a seeded and on an empty database: found, not
// linked (an id nobody has) and the empty-table answer.
TEST(LookupsTest, AnswerFoundValuesAndTheEmptyResultValues) {
  // The same instant as the FECHA of product 100. A TDateTime counts days, so 0.9 / 86400 adds
  // nine tenths of a second. That request is cut back to 10:00:05, equal to the link and so not
  // later than it; a full second more gives 10:00:06 and the answer turns true.
  const TDateTime linkedAt = EncodeDateTime(2024, 3, 1, 10, 0, 5);
  // The "nothing found" value differs per lookup (0, -1, empty text or false), and callers depend
  // on the one listed. VAT lookups answer with the code, not the percentage: for 20.5 the
  // distances are 0.5 to 21 and 10.5 to 10, so code 1 wins; for 4.0 they are 17 and 6, so code 2
  // wins. The exact-percentage lookup finds nothing for 20.5. Post codes use their first two
  // characters, so "36202" gives 36 and "07" gives 7.
  const std::vector<Case> cases = {
      {"PedidoImportado", [](TIBQuery& q) { return B(PedidoImportado(q, "5")); }, "true", "false"},
      {"PedidoImportado other", [](TIBQuery& q) { return B(PedidoImportado(q, "6")); }, "false", "false"},
      {"ClienteEnlazado", [](TIBQuery& q) { return B(ClienteEnlazado(q, "10")); }, "true", "false"},
      {"ObtenerClienteDeIdCliente", [](TIBQuery& q) { return I(ObtenerClienteDeIdCliente(q, "10")); }, "4300", "0"},
      {"ObtenerClienteDeIdCliente other", [](TIBQuery& q) { return I(ObtenerClienteDeIdCliente(q, "11")); }, "0", "0"},
      {"ObtenerArticuloDeProducto", [](TIBQuery& q) { return ObtenerArticuloDeProducto(q, "100"); }, "A1", ""},
      {"ObtenerIdProducto", [](TIBQuery& q) { return ObtenerIdProducto(q, "A1"); }, "100", ""},
      {"ObtenerIdProducto two links: the last", [](TIBQuery& q) { return ObtenerIdProducto(q, "A2"); }, "102", ""},
      {"ObtenerIdProducto other", [](TIBQuery& q) { return ObtenerIdProducto(q, "ZZ"); }, "", ""},
      {"ProductoEnlazado", [](TIBQuery& q) { return B(ProductoEnlazado(q, "101")); }, "true", "false"},
      {"ProductoEnlazado other", [](TIBQuery& q) { return B(ProductoEnlazado(q, "999")); }, "false", "false"},
      // Linked at 10:00:05; asked with 10:00:05.900 cut to 10:00:05: not earlier.
      {"ProductoEnlazadoAntesDe same second",
       [=](TIBQuery& q) { return B(ProductoEnlazadoAntesDe(q, "100", linkedAt + 0.9 / 86400)); }, "false", "false"},
      {"ProductoEnlazadoAntesDe later",
       [=](TIBQuery& q) { return B(ProductoEnlazadoAntesDe(q, "100", linkedAt + 1.0 / 86400)); }, "true", "false"},
      {"CombinacionEnlazada", [](TIBQuery& q) { return B(CombinacionEnlazada(q, "200")); }, "true", "false"},
      {"ObtenerDesgloseDeCombinacion", [](TIBQuery& q) { return I(ObtenerDesgloseDeCombinacion(q, 200, "A1")); },
       "3", "-1"},
      {"ObtenerDesgloseDeCombinacion other article",
       [](TIBQuery& q) { return I(ObtenerDesgloseDeCombinacion(q, 200, "A2")); }, "-1", "-1"},
      {"ObtenerIdCombinacion", [](TIBQuery& q) { return I(ObtenerIdCombinacion(q, 3, "A1")); }, "200", "-1"},
      {"ObtenerIdCombinacion never created", [](TIBQuery& q) { return I(ObtenerIdCombinacion(q, 4, "A1")); }, "-1",
       "-1"},
      {"PropiedadEnlazada", [](TIBQuery& q) { return B(PropiedadEnlazada(q, "7")); }, "true", "false"},
      {"ObtenerPropiedadDeOpcion", [](TIBQuery& q) { return ObtenerPropiedadDeOpcion(q, "7"); }, "TALLA", ""},
      {"ValorPropiedadEnlazado", [](TIBQuery& q) { return B(ValorPropiedadEnlazado(q, "70")); }, "true", "false"},
      {"ObtenerValorDeIdValor", [](TIBQuery& q) { return ObtenerValorDeIdValor(q, "70"); }, "XL", ""},
      {"ObtenerIdValorPropiedad", [](TIBQuery& q) { return I(ObtenerIdValorPropiedad(q, "TALLA", "XL")); }, "70",
       "-1"},
      {"ObtenerIdValorPropiedad other value", [](TIBQuery& q) { return I(ObtenerIdValorPropiedad(q, "TALLA", "S")); },
       "-1", "-1"},
      {"IvaEnlazado", [](TIBQuery& q) { return B(IvaEnlazado(q, 1)); }, "true", "false"},
      {"IvaEnlazado other", [](TIBQuery& q) { return B(IvaEnlazado(q, 2)); }, "false", "false"},
      {"ObtenerIdGrupoIva", [](TIBQuery& q) { return I(ObtenerIdGrupoIva(q, 1)); }, "11", "0"},
      {"GrupoIvaEnlazado", [](TIBQuery& q) { return B(GrupoIvaEnlazado(q, "11")); }, "true", "false"},
      {"ObtenerIvaDeGrupo", [](TIBQuery& q) { return I(ObtenerIvaDeGrupo(q, 11)); }, "1", "0"},
      {"ObtenerIdFabricante", [](TIBQuery& q) { return I(ObtenerIdFabricante(q, "M1")); }, "30", "-1"},
      {"ObtenerIdFabricante never created", [](TIBQuery& q) { return I(ObtenerIdFabricante(q, "M2")); }, "-1", "-1"},
      {"ObtenerMarcaDeFabricante", [](TIBQuery& q) { return ObtenerMarcaDeFabricante(q, "30"); }, "M1", ""},
      {"ObtenerIdCategoria", [](TIBQuery& q) { return ObtenerIdCategoria(q, "SF1"); }, "40", ""},
      {"ObtenerSubfamiliaDeCategoria", [](TIBQuery& q) { return ObtenerSubfamiliaDeCategoria(q, 40); }, "SF1", ""},
      {"ObtenerDeclinacionImagen by file name",
       [](TIBQuery& q) { return I(ObtenerDeclinacionImagen(q, "C:\\Fotos\\A1/foto.jpg", "A1")); }, "55", "-1"},
      {"ObtenerDeclinacionImagen other article",
       [](TIBQuery& q) { return I(ObtenerDeclinacionImagen(q, "foto.jpg", "A3")); }, "-1", "-1"},
      {"ObtenerIdPrecioEspecifico", [](TIBQuery& q) { return I(ObtenerIdPrecioEspecifico(q, 1, "A1")); }, "60", "-1"},
      {"ObtenerIdPrecioEspecifico never created",
       [](TIBQuery& q) { return I(ObtenerIdPrecioEspecifico(q, 2, "A1")); }, "-1", "-1"},
      {"ObtenerFormaPagoDeModulo", [](TIBQuery& q) { return I(ObtenerFormaPagoDeModulo(q, "ps_wirepayment")); }, "3",
       "0"},
      {"ObtenerFormaEnvioDeTransportista", [](TIBQuery& q) { return ObtenerFormaEnvioDeTransportista(q, 2); }, "MRW",
       ""},
      {"ObtenerIvaMasCercano", [](TIBQuery& q) { return I(ObtenerIvaMasCercano(q, 20.5f)); }, "1", "-1"},
      {"ObtenerIvaMasCercano low", [](TIBQuery& q) { return I(ObtenerIvaMasCercano(q, 4.0f)); }, "2", "-1"},
      {"ObtenerIvaPorPorcentaje", [](TIBQuery& q) { return I(ObtenerIvaPorPorcentaje(q, 21.0f)); }, "1", "-1"},
      {"ObtenerIvaPorPorcentaje none", [](TIBQuery& q) { return I(ObtenerIvaPorPorcentaje(q, 20.5f)); }, "-1", "-1"},
      {"ObtenerIvaArticulo", [](TIBQuery& q) { return I(ObtenerIvaArticulo(q, "A1")); }, "2", "0"},
      {"ObtenerPorcentajeIva", [](TIBQuery& q) { return F(ObtenerPorcentajeIva(q, 2)); }, "10", "0"},
      {"ObtenerRecargoIva", [](TIBQuery& q) { return F(ObtenerRecargoIva(q, 2)); }, "1.4", "0"},
      {"ObtenerPaisPorISO", [](TIBQuery& q) { return ObtenerPaisPorISO("ES", q); }, "34", ""},
      {"ObtenerPaisPorISO other", [](TIBQuery& q) { return ObtenerPaisPorISO("FR", q); }, "", ""},
      {"ObtenerProvinciaDeCP", [](TIBQuery& q) { return I(ObtenerProvinciaDeCP("36202", q)); }, "36", "0"},
      {"ObtenerProvinciaDeCP two digits", [](TIBQuery& q) { return I(ObtenerProvinciaDeCP("07", q)); }, "7", "0"},
      // A one-character post code names the province of that one digit.
      {"ObtenerProvinciaDeCP one digit", [](TIBQuery& q) { return I(ObtenerProvinciaDeCP("7", q)); }, "7", "0"},
      {"ObtenerProvinciaDeCP empty", [](TIBQuery& q) { return I(ObtenerProvinciaDeCP("", q)); }, "0", "0"},
      {"ObtenerProvinciaDeCP sign", [](TIBQuery& q) { return I(ObtenerProvinciaDeCP("+7000", q)); }, "0", "0"},
      {"ObtenerProvinciaDeCP letters", [](TIBQuery& q) { return I(ObtenerProvinciaDeCP("3A202", q)); }, "0", "0"},
      {"ObtenerTasaPorImporte", [](TIBQuery& q) { return I(ObtenerTasaPorImporte(q, 0.5)); }, "8", "-1"},
      {"ObtenerTasaPorImporte not included", [](TIBQuery& q) { return I(ObtenerTasaPorImporte(q, 0.75)); }, "-1",
       "-1"},
      {"ObtenerFamiliaDeSubfamilia", [](TIBQuery& q) { return ObtenerFamiliaDeSubfamilia(q, "SF1"); }, "F1", ""},
      {"ObtenerFamiliaPrestashop", [](TIBQuery& q) { return ObtenerFamiliaPrestashop(q); }, "PS", ""},
      // Without the option the ERP's prices include VAT, as the ERP reads it.
      {"IvaIncluidoEnPrecios", [](TIBQuery& q) { return B(IvaIncluidoEnPrecios(q)); }, "true", "true"},
      {"ObtenerLongitudCuentaContable", [](TIBQuery& q) { return I(ObtenerLongitudCuentaContable(q)); }, "10", "0"},
      {"ObtenerIvaAltaArticulo", [](TIBQuery& q) { return I(ObtenerIvaAltaArticulo(q)); }, "2", "0"},
  };

  ErpTestDb seeded;
  qv::testing::CrearTablasEnlace(seeded);
  Seed(seeded);
  // This database gets the tables too, but no rows. The second column therefore tests the no-row
  // answer, not the error that a missing table raises.
  ErpTestDb empty;
  qv::testing::CrearTablasEnlace(empty);
  // One query per database serves the whole table of cases, so every lookup has to replace the
  // statement, parameters and open result that the one before it left behind.
  auto qs = seeded.NewQuery();
  auto qe = empty.NewQuery();
  for (const Case& c : cases) {
    // Names the lookup in a failure message; the loop goes on after a mismatch, so one run reports
    // all the wrong answers.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(*qs), c.seeded);
    EXPECT_EQ(c.call(*qe), c.empty);
  }
}

// Callers may go on reading the row a lookup found, so the lookup must not close the query after
// taking its value.
TEST(LookupsTest, QueryStaysOpenOnItsResultAndProvinceFilterRunsNoQuery) {
  ErpTestDb db;
  qv::testing::CrearTablasEnlace(db);
  Seed(db);
  auto q = db.NewQuery();

  // Fatal on failure, since the lines below read a field from the result this call leaves open.
  ASSERT_EQ(ObtenerIdCategoria(*q, "SF1"), "40");
  EXPECT_TRUE(q->Active());
  EXPECT_EQ(q->FieldByName("ID_CATEGORIA").AsInteger(), 40);

  // A post code that names no province leaves the caller's statement alone.
  const std::string before = q->SQL().Text();
  // The plus sign is rejected before any SQL is set, even though a number parser might accept "+7"
  // as 7. The category result opened above has to survive the call.
  EXPECT_EQ(ObtenerProvinciaDeCP("+7000", *q), 0);
  EXPECT_EQ(q->SQL().Text(), before);
  EXPECT_TRUE(q->Active());

  // The statement text as the lookup sends it, the value as a parameter.
  EXPECT_EQ(ObtenerProvinciaDeCP("36' OR '1'='1", *q), 36);
  EXPECT_EQ(q->SQL().Text(), "SELECT PROVINCIA_ FROM PROVINCIA WHERE PROVINCIA_ = :provincia ");
  // Taken as one literal value, this text equals no stored VALOR, hence -1. Pasted into the
  // statement, its quote would end the literal and the condition could match the seeded XL row.
  EXPECT_EQ(ObtenerIdValorPropiedad(*q, "TALLA", "XL' OR '1'='1"), -1);
}

// Seed is not called, so CONFIG holds just the rows that this test inserts.
TEST(LookupsTest, ConfigReadersAndPathArgumentFailures) {
  ErpTestDb db;
  qv::testing::CrearTablasEnlace(db);
  auto q = db.NewQuery();

  // One reading of whether prices carry VAT: the look-up says what the
  // ERP's settings object says, for every stored text (another text, or
  // the option in another section only, keeps the ERP's default: included).
  struct Guardado {
    const char* seccion;
    // The text exactly as stored, with its blanks and letter case.
    const char* valor;
    // Expected from both readers, the lookup and the settings object.
    bool incluido;
  };
  // Three rows answer false: N, no and FALSE under General, which covers both letter cases. The
  // others answer true, which is also the default. The Ventas row would give false if the section
  // were ignored.
  const Guardado guardados[] = {
      {"General", "TRUE", true}, {"General", "true", true},  {"General", "YES", true}, {"General", "Y", true},
      {"General", " y ", true},  {"General", "S", true},     {"General", "N", false},  {"General", "no", false},
      {"General", "FALSE", false}, {"General", "", true},    {"Ventas", "N", true},
  };
  for (const Guardado& g : guardados) {
    SCOPED_TRACE(std::string(g.seccion) + " '" + g.valor + "'");
    // Deletes by option name in whatever section, so the row inserted next is the only one. A
    // General row left from an earlier turn would otherwise answer for the Ventas case.
    db.Exec("DELETE FROM CONFIG WHERE OPTIONNAME = 'IvaIncPrecios'");
    // The value is joined into the SQL text as it is, so a new entry in the table above must not
    // contain a single quote unless it is doubled.
    db.Exec(std::string("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('") + g.seccion +
            "', 'IvaIncPrecios', '" + g.valor + "')");
    EXPECT_EQ(IvaIncluidoEnPrecios(*q), g.incluido);
    // Built anew in each turn so that nothing read in an earlier turn can carry over. It works
    // through pointers to the database and transaction of db, which outlives it.
    qv::storage::DbSettingsStorage empresa(&db.Db(), &db.Tr());
    qv::business::TConfigAlmacen config("", &empresa, nullptr);
    // The comparison below is about the stored row only once this has loaded it into the object.
    config.LeerConfiguracion();
    EXPECT_EQ(config.IvaIncPrecios != 0, g.incluido);
  }

  // A stored value that is no number is an error for the caller to log.
  db.Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('A3', 'LongCtaCon', 'diez')");
  // Differs from a missing option, which gives 0: here a row exists but its text cannot be
  // converted.
  EXPECT_THROW(ObtenerLongitudCuentaContable(*q), qv::Exception);
  // A table missing from an old schema reaches the caller too.
  db.Exec("DROP TABLE PS_FORMAENVIO");
  // In Firebird a DROP TABLE takes effect at commit; without this the lookup could still see the
  // table.
  db.Tr().Commit();
  EXPECT_THROW(ObtenerFormaEnvioDeTransportista(*q, 1), qv::Exception);

  // No image row exists, so a valid name would answer -1. The exception therefore comes from the
  // check of the path's characters, here the bar and in the next call the double quote.
  EXPECT_THROW(ObtenerDeclinacionImagen(*q, "C:\\Fotos\\fo|to.jpg", "A1"), EArgumentError);
  EXPECT_THROW(ObtenerDeclinacionImagen(*q, "fo\"to.jpg", "A1"), EArgumentError);
}

// Gives each test its own directory, an ini file in it and a settings holder that reads that file.
// Tests configure the code by writing to ini_ and passing settings_.
class DecimalesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test runs that share the temporary directory apart.
    dir_ = fs::temp_directory_path() / ("qv-lookups-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so remains of an aborted run are removed before the
    // directory is created.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ini_ = std::make_shared<qv::IniFile>((dir_ / "Quiventa.ini").string());
    // The holder shares the object that ini_ points to, so a later WriteString through ini_ is
    // seen by the code under test without another Replace.
    settings_.Replace(ini_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::shared_ptr<qv::IniFile> ini_;
  SettingsHolder settings_;
};

// Needs no link tables, since the option is read from CONFIG, which is part of the ERP schema
// itself.
TEST_F(DecimalesTest, NumberOfDecimalsFromConfigOrTwo) {
  ErpTestDb db;
  auto q = db.NewQuery();
  // 7 is neither the default 2 nor the stored 3, so a call that left the variable alone would
  // show.
  int32_t decimales = 7;

  // No company database configured: 2, and the query is not touched.
  q->SQL().Add("SELECT 1 FROM RDB$DATABASE");
  LeerNumeroDecimales(settings_, *q, decimales);
  EXPECT_EQ(decimales, 2);
  EXPECT_EQ(q->SQL().Text(), "SELECT 1 FROM RDB$DATABASE");

  // Having a value under this key is what makes the company database count as configured; from
  // here on the query is really used.
  ini_->WriteString("PrestaShop", "BD Ordalis ERP", db.Path());
  // Set back to 7, otherwise the 2 from the first call would hide a call that assigns nothing.
  decimales = 7;
  LeerNumeroDecimales(settings_, *q, decimales);
  EXPECT_EQ(decimales, 2) << "no NDecimales row";

  db.Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'NDecimales', '3')");
  LeerNumeroDecimales(settings_, *q, decimales);
  EXPECT_EQ(decimales, 3);

  // A failing read keeps the previous value.
  db.Exec("UPDATE CONFIG SET OPTIONVALUE = 'x' WHERE OPTIONNAME = 'NDecimales'");
  // The variable holds 3 here. The default must not be assigned before the read has succeeded, or
  // the check below would find 2.
  EXPECT_THROW(LeerNumeroDecimales(settings_, *q, decimales), qv::Exception);
  EXPECT_EQ(decimales, 3);
}

// The semicolon separates the mask for positive numbers from the one for negative numbers, and the
// comma asks for thousands separators. With 0 decimals the point stays in the mask.
TEST(MascaraDecimalesTest, ZerosInBothSections) {
  EXPECT_EQ(MascaraDecimales(3), ",0.000;-,0.000");
  EXPECT_EQ(MascaraDecimales(2), ",0.00;-,0.00");
  EXPECT_EQ(MascaraDecimales(0), ",0.;-,0.");
  // Null storages are enough because nothing is loaded: NDecimales is set by hand and the overload
  // takes the count from it.
  qv::business::TConfigAlmacen config("", nullptr, nullptr);
  config.NDecimales = 4;
  EXPECT_EQ(MascaraDecimales(config), ",0.0000;-,0.0000");
}

// --- Carrier VAT over HTTP ---------------------------------------------------

constexpr const char* kKey = "QVLOOKUPS0123456789QVLOOKUPS0123";

// Adds a running shop server, a linked database and one HTTP client to the ini fixture. The
// address and key travel through the ini file, as the code under test reads them from the
// settings.
class IvaTransportistaTest : public DecimalesTest {
 protected:
  void SetUp() override {
    // Must come first, because it creates the ini_ object written to further down.
    DecimalesTest::SetUp();
    qv::shop::ShopOptions options;
    // The same key goes into the ini file, so the server can mark the requests it receives as
    // carrying a valid key.
    options.key = kKey;
    options.dataSet = "empty";
    options.threads = 2;
    server_ = std::make_unique<qv::shop::ShopServer>(options);
    // Port 0 lets the system choose a free port, so the base address can be asked for only after
    // the start.
    server_->Start(0);
    ini_->WriteString("PrestaShop", "URL PrestaShop", server_->BaseUrl());
    ini_->WriteString("PrestaShop", "Webservice API Key", kKey);
    // Carrier 1 is in group 1, linked to VAT code 1 (21 %); carrier 2 in
    // group 3, not linked.
    server_->WithStore([](qv::shop::Store& s) { s.SetValue("carriers", 2, "id_tax_rules_group", "3"); });
    qv::testing::CrearTablasEnlace(db_);
    // First link of the chain from tax group to percentage: group 1 maps to VAT code 1, and the
    // IVA row below gives that code 21.
    db_.Exec("INSERT INTO PS_IVA (IVA_, ID_IVA) VALUES (1, 1)");
    db_.Exec("INSERT INTO IVA (IVA_, IVA) VALUES (1, 21)");
    query_ = db_.NewQuery();
  }
  void TearDown() override {
    // Replacing the client drops the connection it may still hold, so that Stop does not have to
    // wait for it.
    client_ = CrearClientePreautenticado();
    // One test has already stopped the server by itself, so Stop must bear being called twice.
    server_->Stop();
    DecimalesTest::TearDown();
  }
  // Answers the percentage, -1 when the shop's tax group leads to no ERP percentage, or -2 when no
  // usable group could be obtained. All calls in a test share client_ and query_, so each also
  // checks that the one before left them usable.
  double Ask(const std::string& id) {
    return ObtenerIvaTransportista(settings_, "QuiventaTest/1.0", client_, *query_, id);
  }

  std::unique_ptr<qv::shop::ShopServer> server_;
  ErpTestDb db_;
  // Declared after db_ so that it is destroyed before the database it runs on.
  std::unique_ptr<TIBQuery> query_;
  qv::http::HttpClient client_ = CrearClientePreautenticado();
};

TEST_F(IvaTransportistaTest, PercentageUnlinkedAndFailures) {
  // Carrier 1 gives group 1, PS_IVA turns that into VAT code 1, and IVA gives 21.
  EXPECT_DOUBLE_EQ(Ask("1"), 21.0);
  auto requests = server_->Requests();
  // Fatal on failure, as the checks below index the first request. It also pins one HTTP request
  // per lookup.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/carriers/1");
  // By default the key travels in the HTTP Basic authentication header, not in the address.
  EXPECT_EQ(requests[0].keySource, "basic");
  EXPECT_TRUE(requests[0].keyValid);

  EXPECT_DOUBLE_EQ(Ask("2"), -1.0) << "group 3 not linked";
  // Now group 3 is linked, but to a code without an IVA row. The answer stays -1, so a caller
  // cannot tell the two gaps apart.
  db_.Exec("INSERT INTO PS_IVA (IVA_, ID_IVA) VALUES (9, 3)");
  EXPECT_DOUBLE_EQ(Ask("2"), -1.0) << "VAT code 9 does not exist";

  EXPECT_DOUBLE_EQ(Ask("99"), -2.0) << "the shop answers 404";
  // Clears the earlier requests, so the zero below speaks for the next call alone.
  server_->ResetCounts();
  // Joined into the path, this id could resolve to carrier 2 and give -1, so it has to be refused
  // before a request is built.
  EXPECT_DOUBLE_EQ(Ask("1/../2"), -2.0) << "an id that is no number";
  EXPECT_EQ(server_->TotalCount(), 0) << "is never sent";

  qv::shop::Fault bad;
  bad.method = "GET";
  bad.pathPrefix = "/api/carriers";
  // Status 200 and well-formed XML leave the text "uno" as the one reason to fail. The result is
  // -2 and not -1, because no group was read that could lack a link.
  bad.status = 200;
  bad.body = "<prestashop><carrier><id_tax_rules_group>uno</id_tax_rules_group></carrier></prestashop>";
  server_->AddFault(bad);
  EXPECT_DOUBLE_EQ(Ask("1"), -2.0) << "group that is no number";

  // With this setting the key moves from the header to the ws_key parameter, and the path gains a
  // slash before the question mark.
  ini_->WriteInteger("PrestaShop", "Url webservice", 1);
  server_->ResetCounts();
  EXPECT_DOUBLE_EQ(Ask("1"), 21.0);
  requests = server_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].keyValid);
  // Looks for a part of the target, since the key value follows the equals sign.
  EXPECT_NE(requests[0].target.find("/api/carriers/1/?ws_key="), std::string::npos) << requests[0].target;

  client_ = CrearClientePreautenticado();  // lets the server stop at once
  // The settings still point to the old address, so the next call meets a refused connection,
  // which must come back as -2 and not as an exception.
  server_->Stop();
  EXPECT_DOUBLE_EQ(Ask("1"), -2.0) << "shop unreachable";
}

}  // namespace
}  // namespace qv::core
