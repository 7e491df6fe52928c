#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/framework/tests/TestObjects.h"

namespace qv::business::testing {
namespace {

using qv::testing::ErpTestDb;

class NuevoCodigoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CrearTabla(db, "CREATE TABLE T_TEXTO (CODIGO VARCHAR(20), NOMBRE VARCHAR(40))");
    CrearTabla(db, "CREATE TABLE T_NUM (ID INTEGER, NOMBRE VARCHAR(40))");
    query = db.NewQuery();
  }
  void Codigos(const std::string& tabla, const std::vector<std::string>& valores) {
    for (const auto& v : valores) {
      if (tabla == "T_NUM") {
        db.Exec("INSERT INTO T_NUM (ID) VALUES (" + v + ")");
      } else {
        db.Exec("INSERT INTO " + tabla + " (CODIGO) VALUES ('" + v + "')");
      }
    }
  }
  std::string Texto(const std::string& clave, uint16_t longitud = 8) {
    TObjetoTexto o("T_TEXTO", longitud);
    o.Codigo = clave;
    Variant v = o.NuevoCodigo(query.get());
    EXPECT_TRUE(v.IsString());
    return v.ToString();
  }
  ErpTestDb db;
  std::unique_ptr<qv::db::TIBQuery> query;
};

TEST_F(NuevoCodigoTest, CompositeKeyHasNoNextCode) {
  TObjetoTexto o;
  o.CamposClave = "OC_CODIGO;OG_CODIGO;UT_CODIGO";
  query->SQL().Add("SELECT 1 FROM RDB$DATABASE");
  EXPECT_TRUE(o.NuevoCodigo(query.get()).IsNull());
  EXPECT_EQ(query->SQL().Text(), "SELECT 1 FROM RDB$DATABASE");  // not touched
}

TEST_F(NuevoCodigoTest, NumericKeyTakesTheFirstGap) {
  struct Caso {
    std::vector<std::string> codigos;
    int esperado;
  };
  const std::vector<Caso> casos = {
      {{}, 1},
      {{"1", "2", "4"}, 3},
      {{"1", "2", "3"}, 4},
      {{"2", "3"}, 1},
      // Codes below 1 are never answered as free: 1 is taken here.
      {{"0", "1", "2"}, 3},
      {{"-5", "1"}, 2},
      {{"1", "NULL", "2"}, 3},
  };
  for (const auto& c : casos) {
    db.Exec("DELETE FROM T_NUM");
    Codigos("T_NUM", c.codigos);
    TObjetoNumerico o;
    Variant v = o.NuevoCodigo(query.get());
    ASSERT_TRUE(v.IsInteger());
    EXPECT_EQ(v.ToInt(), c.esperado) << "with " << c.codigos.size() << " codes";
    EXPECT_FALSE(query->Active());
  }
}

TEST_F(NuevoCodigoTest, TextKeyNumbersAndPrefixes) {
  struct Caso {
    std::vector<std::string> codigos;
    std::string clave;
    uint16_t longitud;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      // Empty key: the first gap among plain numbers of at most the length.
      {{"1", "2", "3", "007", "A1", "123456789"}, "", 8, "4"},
      {{"1", "2", "3", "5"}, "0", 8, "4"},
      {{}, "", 8, "1"},
      // Leading zeros: the first gap above the key among codes of its length.
      {{"0043", "0045"}, "0042", 8, "0044"},
      // Any other number: walked by length, then value.
      {{"43", "44", "100"}, "42", 8, "45"},
      // Prefix and counter, the counter starting at 1.
      {{"ART0001", "ART0002", "ART0004"}, "ART0007", 14, "ART0003"},
      {{"XYZ1"}, "ART0007", 14, "ART0001"},
      {{"ART0000", "ART0002"}, "ART0007", 14, "ART0003"},
      {{}, "ABC", 8, "ABC1"},
      // Letters as long as the column: the scan falls back to numbers.
      {{"1", "2"}, "ABCDEFGH", 8, "3"},
      // Beyond 32 bits the digits are a counter with an empty prefix.
      {{}, "99999999999", 14, "00000000001"},
      // Pattern characters of the prefix are taken literally.
      {{"AXB01"}, "A_B05", 8, "A_B01"},
      {{"A%01", "AB01"}, "A%05", 8, "A%02"},
      // Lengths and positions count characters, not the bytes of "Ñ".
      {{"ÑA0001", "ÑA0002"}, "ÑA0005", 8, "ÑA0003"},
      {{"1"}, "ÑÑÑÑ05", 8, "ÑÑÑÑ01"},
  };
  for (const auto& c : casos) {
    db.Exec("DELETE FROM T_TEXTO");
    Codigos("T_TEXTO", c.codigos);
    EXPECT_EQ(Texto(c.clave, c.longitud), c.esperado) << "key '" << c.clave << "'";
  }
}

TEST_F(NuevoCodigoTest, PrefixedCounterGrowsPastItsWidth) {
  // ART0001 to ART9999, from four derived tables of the ten digits.
  std::string digitos = "(SELECT 0 AS N FROM RDB$DATABASE";
  for (int i = 1; i <= 9; ++i) digitos += " UNION ALL SELECT " + std::to_string(i) + " FROM RDB$DATABASE";
  digitos += ")";
  db.Exec("INSERT INTO T_TEXTO (CODIGO) SELECT 'ART' || A.N || B.N || C.N || D.N FROM " + digitos +
          " A, " + digitos + " B, " + digitos + " C, " + digitos + " D WHERE A.N + B.N + C.N + D.N > 0");
  ASSERT_EQ(db.Count("T_TEXTO"), 9999);
  EXPECT_EQ(Texto("ART0001", 14), "ART10000");
  // A column too short for the grown counter has no free code left.
  TObjetoTexto corto("T_TEXTO", 7);
  corto.Codigo = "ART0001";
  EXPECT_THROW(corto.NuevoCodigo(query.get()), qv::Exception);
}

TEST_F(NuevoCodigoTest, FullNumericRangeRaisesInsteadOfATakenCode) {
  Codigos("T_TEXTO", {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  TObjetoTexto o("T_TEXTO", 1);
  o.Codigo = "";
  EXPECT_THROW(o.NuevoCodigo(query.get()), qv::Exception);
}

TEST_F(NuevoCodigoTest, PacksMenusAndVouchersShareTheArticleCodes) {
  db.Exec("INSERT INTO ARTICULO (ARTICULO_) VALUES ('1')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_) VALUES ('2')");
  for (const char* tabla : {"PACK", "MENU", "BONO"}) {
    TObjetoTexto o(tabla, 14);
    o.CamposClave = std::string(tabla) + "_";
    EXPECT_EQ(o.NuevoCodigo(query.get()).ToString(), "3") << tabla;
  }
}

TEST_F(NuevoCodigoTest, DatabaseErrorsReachTheCaller) {
  TObjetoNumerico o("NO_EXISTE");
  EXPECT_THROW(o.NuevoCodigo(query.get()), qv::db::EIBError);
}

}  // namespace
}  // namespace qv::business::testing
