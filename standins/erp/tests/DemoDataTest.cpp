// The demo data: what it promises (counts, an article with its variants and
// stock) and that it holds together the way the business objects read it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "standins/erp/testing/ErpTestDb.h"

namespace {

// Gives each test its own copy of the database with demo rows. The tests only read, and they
// compare against literal values, so a change in the demo scripts has to be matched here.
class DemoDataTest : public ::testing::Test {
 protected:
  DemoDataTest() : db_(true) {}

  // Runs a query without parameters and returns its rows, columns joined by '|'.
  std::vector<std::string> Rows(const std::string& sql) {
    // Values are compared as text, so the tests also fix how a number is written: a rate of 21
    // must read "21". Rows come in the order of the query, which is why a query returning several
    // rows that are compared as a list needs an ORDER BY.
    auto q = db_.NewQuery();
    q->SQL().SetText(sql);
    q->Open();
    std::vector<std::string> rows;
    for (; !q->Eof(); q->Next()) {
      std::string row;
      for (int i = 0; i < q->FieldCount(); ++i) row += (i ? "|" : "") + q->Fields(i).AsString();
      rows.push_back(row);
    }
    return rows;
  }
  // Reads the first column of the first row without testing for an end of data, so the query must
  // return a row. SELECT COUNT(*) does so even when nothing matches.
  int Scalar(const std::string& sql) {
    auto q = db_.NewQuery();
    q->SQL().SetText(sql);
    q->Open();
    return q->Fields(0).AsInteger();
  }

  qv::testing::ErpTestDb db_;
};

TEST_F(DemoDataTest, TablesHoldThePromisedRows) {
  // The counts are exact. TASAS and ART_PERFIL are listed with 0 so that rows added there are
  // noticed as well; Count also fails if a table is missing.
  const std::map<std::string, int> expected = {
      {"IVA", 4},          {"MAGNITUD", 4},       {"MARCA", 3},        {"FAMILIA", 5},
      {"SUBFAMILIA", 8},   {"PROPIEDAD", 2},      {"VALOR_PROP", 7},   {"SUBF_PROP", 4},
      {"ALMACEN", 2},      {"ARTICULO", 7},       {"ART_PROP", 4},     {"DESGLOSE", 19},
      {"DESG_PROP_VAL", 31}, {"DESG_ALMACEN", 32}, {"ARTALMACEN", 12}, {"CODIGOBARRAS", 19},
      {"PAIS", 14},        {"AUTONOMIA", 19},     {"PROVINCIA", 52},   {"CLIENTE", 5},
      {"SERIE", 3},        {"CONFIG", 14},        {"APP_VERSION", 1},  {"TASAS", 0},
      {"ART_PERFIL", 0},
  };
  for (const auto& [table, count] : expected) EXPECT_EQ(db_.Count(table), count) << table;
}

TEST_F(DemoDataTest, VatTypesAreTheSpanishRates) {
  EXPECT_EQ(Rows("SELECT IVA_, IVA, REC FROM IVA ORDER BY IVA_"),
            (std::vector<std::string>{"1|21|5.2", "2|10|1.4", "3|4|0.5", "4|0|0"}));
}

// CAM001 breaks down by COLOR and TALLA into all 12 combinations, numbered as
// the ERP generates them: properties in code order, the first changing slowest.
TEST_F(DemoDataTest, ArticleWithColourAndSizeVariants) {
  EXPECT_EQ(Rows("SELECT PROPIEDAD_ FROM ART_PROP WHERE ARTICULO_ = 'CAM001' ORDER BY 1"),
            (std::vector<std::string>{"COLOR", "TALLA"}));
  // DESG_PROP_VAL is joined once per property, which puts colour and size side by side in a single
  // row per variant. A variant lacking either value drops out of the result and shows up in the
  // size check.
  const std::vector<std::string> variants = Rows(
      "SELECT D.DESGLOSE_, C.VALOR_, T.VALOR_ FROM DESGLOSE D "
      "JOIN DESG_PROP_VAL C ON C.ARTICULO_ = D.ARTICULO_ AND C.DESGLOSE_ = D.DESGLOSE_ AND C.PROPIEDAD_ = 'COLOR' "
      "JOIN DESG_PROP_VAL T ON T.ARTICULO_ = D.ARTICULO_ AND T.DESGLOSE_ = D.DESGLOSE_ AND T.PROPIEDAD_ = 'TALLA' "
      "WHERE D.ARTICULO_ = 'CAM001' ORDER BY D.DESGLOSE_");
  // Stops the test here if the number is wrong, because the lines below index up to 11.
  ASSERT_EQ(variants.size(), 12u);
  // With four sizes per colour the number is 4 * colour + size + 1, both counted from 0. NEGRO
  // takes 1 to 4, AZUL starts at 5, and the third colour with the fourth size gives 4 * 2 + 3 + 1
  // = 12.
  EXPECT_EQ(variants[0], "1|NEGRO|S");
  EXPECT_EQ(variants[3], "4|NEGRO|XL");
  EXPECT_EQ(variants[4], "5|AZUL|S");
  EXPECT_EQ(variants[11], "12|ROJO|XL");
  // The XL variants cost one euro more.
  EXPECT_EQ(Rows("SELECT TARIFA1S FROM DESGLOSE WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ IN (1, 4) ORDER BY 1"),
            (std::vector<std::string>{"19.95", "20.95"}));
  // Stock per variant in both warehouses; every third variant is not in the shop's.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM001' AND ALMACEN_ = '001'"), 12);
  // Variants 3, 6, 9 and 12 are left out, so 12 - 4 = 8 remain; the next query makes sure that it
  // is these four that are absent.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM001' AND ALMACEN_ = '002'"), 8);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM001' AND ALMACEN_ = '002' "
                   "AND MOD(DESGLOSE_, 3) = 0"),
            0);
}

TEST_F(DemoDataTest, DataHoldsTogether) {
  struct Check {
    const char* what;
    const char* sql;  // counts the rows that break the rule
  };
  // Some conditions are built around NULL and zero. The stock sum uses COALESCE, since comparing
  // with a NULL sum would not count as a difference and would hide the row. The province rule uses
  // IS DISTINCT FROM for the same reason: a province without a region gets a NULL country from the
  // LEFT JOIN and is counted. A barcode with DESGLOSE_ 0 belongs to the article itself and needs
  // no variant. For the numbering, variants 1, 2 and 4 give one offending row, because 3 is
  // missing before 4.
  const std::vector<Check> checks = {
      {"variants numbered from 1 without gaps",
       "SELECT COUNT(*) FROM DESGLOSE D WHERE D.DESGLOSE_ > 1 AND NOT EXISTS (SELECT 1 FROM DESGLOSE P "
       "WHERE P.ARTICULO_ = D.ARTICULO_ AND P.DESGLOSE_ = D.DESGLOSE_ - 1)"},
      {"a value for every property of the article",
       "SELECT COUNT(*) FROM DESGLOSE D JOIN ART_PROP AP ON AP.ARTICULO_ = D.ARTICULO_ WHERE NOT EXISTS "
       "(SELECT 1 FROM DESG_PROP_VAL V WHERE V.ARTICULO_ = D.ARTICULO_ AND V.DESGLOSE_ = D.DESGLOSE_ "
       "AND V.PROPIEDAD_ = AP.PROPIEDAD_)"},
      {"variant values are values of their property",
       "SELECT COUNT(*) FROM DESG_PROP_VAL V WHERE NOT EXISTS (SELECT 1 FROM VALOR_PROP P "
       "WHERE P.PROPIEDAD_ = V.PROPIEDAD_ AND P.VALOR = V.VALOR_)"},
      {"article stock is the sum of its variants' stock",
       "SELECT COUNT(*) FROM ARTALMACEN AA WHERE EXISTS (SELECT 1 FROM DESGLOSE D WHERE D.ARTICULO_ = "
       "AA.ARTICULO_) AND AA.STOCK <> (SELECT COALESCE(SUM(S.STOCK), 0) FROM DESG_ALMACEN S "
       "WHERE S.ARTICULO_ = AA.ARTICULO_ AND S.ALMACEN_ = AA.ALMACEN_)"},
      {"articles name existing VAT types, units, brands and subfamilies of their family",
       "SELECT COUNT(*) FROM ARTICULO A WHERE NOT EXISTS (SELECT 1 FROM IVA I WHERE I.IVA_ = A.IVA_) "
       "OR NOT EXISTS (SELECT 1 FROM MAGNITUD M WHERE M.MAGNITUD_ = A.MAGNITUD_) "
       "OR (A.MARCA_ IS NOT NULL AND NOT EXISTS (SELECT 1 FROM MARCA B WHERE B.MARCA_ = A.MARCA_)) "
       "OR NOT EXISTS (SELECT 1 FROM SUBFAMILIA S WHERE S.SUBFAMILIA_ = A.SUBFAMILIA_ AND S.FAMILIA_ = A.FAMILIA_)"},
      {"barcodes belong to an article or one of its variants",
       "SELECT COUNT(*) FROM CODIGOBARRAS C WHERE NOT EXISTS (SELECT 1 FROM ARTICULO A WHERE A.ARTICULO_ = "
       "C.ARTICULO_) OR (C.DESGLOSE_ <> 0 AND NOT EXISTS (SELECT 1 FROM DESGLOSE D WHERE D.ARTICULO_ = "
       "C.ARTICULO_ AND D.DESGLOSE_ = C.DESGLOSE_))"},
      {"provinces lie in a region of their own country",
       "SELECT COUNT(*) FROM PROVINCIA P LEFT JOIN AUTONOMIA A ON A.AUTONOMIA_ = P.AUTONOMIA_ "
       "WHERE A.PAIS_ IS DISTINCT FROM P.PAIS_"},
      {"customers' countries exist",
       "SELECT COUNT(*) FROM CLIENTE C WHERE NOT EXISTS (SELECT 1 FROM PAIS P WHERE P.PAIS_ = C.PAIS_)"},
  };
  for (const Check& c : checks) EXPECT_EQ(Scalar(c.sql), 0) << c.what;
}

TEST_F(DemoDataTest, BarcodesAreValidEan13) {
  for (const std::string& code : Rows("SELECT CODIGO_ FROM CODIGOBARRAS")) {
    // The digits are read by position up to code[12], so a code of another length must end the
    // test first.
    ASSERT_EQ(code.size(), 13u) << code;
    int sum = 0;
    // Weights alternate 1 and 3 from the left. For 8412345678905 the first twelve digits give 33 +
    // 3 * 24 = 105, and (10 - 5) % 10 = 5 is the last digit. The outer % 10 turns 10 into 0 when
    // the sum is a multiple of ten.
    for (int i = 0; i < 12; ++i) sum += (code[i] - '0') * (i % 2 ? 3 : 1);
    EXPECT_EQ((10 - sum % 10) % 10, code[12] - '0') << code;
  }
}

TEST_F(DemoDataTest, SpainWithItsProvinces) {
  EXPECT_EQ(Rows("SELECT ISO3166_3, ISO3166_2, PAIS FROM PAIS WHERE PAIS_ = 724"),
            (std::vector<std::string>{"ESP|ES|España"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PROVINCIA WHERE PAIS_ = 724"), 52);
  // Province codes are the first two digits of a postcode.
  EXPECT_EQ(Rows("SELECT PROVINCIA, NUT_III FROM PROVINCIA WHERE PAIS_ = 724 AND PROVINCIA_ IN (8, 28, 46) "
                 "ORDER BY PROVINCIA_"),
            (std::vector<std::string>{"Barcelona|ES511", "Madrid|ES300", "Valencia/València|ES523"}));
  // The cast drops the leading zero, so a postcode starting with 08 matches province 8. The inner
  // join leaves out customers whose province is not in the table; they are not checked here.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CLIENTE C JOIN PROVINCIA P ON P.PAIS_ = C.PAIS_ AND P.PROVINCIA_ = "
                   "C.PROVINCIA_ WHERE CAST(SUBSTRING(C.CPOSTAL FROM 1 FOR 2) AS INTEGER) <> P.PROVINCIA_"),
            0);
}

TEST_F(DemoDataTest, SettingsSeriesAndCustomers) {
  // Sorted by OPTIONNAME, IvaIncPrecios comes before NDecimales, hence "TRUE" first and "2"
  // second.
  EXPECT_EQ(Rows("SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = 'General' AND OPTIONNAME IN ('NDecimales', "
                 "'IvaIncPrecios') ORDER BY OPTIONNAME"),
            (std::vector<std::string>{"TRUE", "2"}));
  EXPECT_EQ(Rows("SELECT SERIE_, PREFIJO, RECTIFICATIVA, SIGPEDIDOVENTA, SIGALBARANVENTA, PAIS_ FROM SERIE "
                 "ORDER BY SERIE_"),
            (std::vector<std::string>{"1|A|N|1|1|724", "2|W|N|1|1|724", "3|R|S|1|1|724"}));
  EXPECT_EQ(Rows("SELECT CLIENTE_, NOMBRE, CONRECARGO, CEE FROM CLIENTE WHERE CLIENTE_ IN (1, 4, 5) "
                 "ORDER BY CLIENTE_"),
            (std::vector<std::string>{"1|Clientes varios|N|N", "4|Bazar La Esquina|S|N", "5|João Pereira|N|S"}));
}

}  // namespace
