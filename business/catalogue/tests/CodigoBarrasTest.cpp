/*
 * Exercises TCodigoBarras, which ties a barcode to an article or to one of its variants in the
 * CODIGOBARRAS table. Save and Update take the code and type from the barcode itself and the
 * remaining columns from the owning article, reached directly or through the variant. Existe,
 * BuscarArticulo and CodigoRegistrado go the other way and query the table. The fixture links its
 * article, family, unit and VAT objects by address, so changing one of them alters what the next
 * write stores.
 */
#include "business/catalogue/CodigoBarras.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/db/IBX.h"

namespace qv::business::testing {
namespace {

// Both owner pointers start null, and setting the code runs no lookup: the found article and
// variant stay empty until BuscarArticulo fills them.
TEST(CodigoBarrasTest, NewBarcodeIsEmptyAndSettersFillCodeAndType) {
  TCodigoBarras cb;
  EXPECT_EQ(cb.Tipo, "");
  EXPECT_EQ(cb.ArticuloEncontrado, "");
  EXPECT_EQ(cb.DesgloseEncontrado, 0);
  EXPECT_EQ(cb.Desglose, nullptr);
  EXPECT_EQ(cb.Articulo, nullptr);
  EXPECT_EQ(cb.Codigo, "");

  cb.SetCodigo("8412345678905");
  cb.SetTipo("EAN13");
  EXPECT_EQ(cb.Codigo, "8412345678905");
  EXPECT_EQ(cb.Tipo, "EAN13");
  EXPECT_EQ(cb.ArticuloEncontrado, "");
  EXPECT_EQ(cb.DesgloseEncontrado, 0);
}

// An article with its unit, VAT type, subfamily and the subfamily's family,
// plus a second family of the article's own that the barcode must ignore.
class CodigoBarrasDbTest : public CatalogueDbTest {
 protected:
  // The subfamily leads to family F1 while the article itself points to XX, so a row holding XX
  // would reveal that the wrong path was taken. The variant has number 3 and reaches the same
  // article.
  CodigoBarrasDbTest() {
    familiaSubfamilia.SetCodigo("F1");
    otraFamilia.SetCodigo("XX");
    subfamilia.SetCodigo("S01");
    subfamilia.Familia = &familiaSubfamilia;
    magnitud.SetCodigo("UD");
    iva.SetCodigo(2);
    articulo.SetCodigo("ART1");
    articulo.Magnitud = &magnitud;
    articulo.Iva = &iva;
    articulo.SubFamilia = &subfamilia;
    articulo.Familia = &otraFamilia;
    desglose.Articulo = &articulo;
    desglose.SetCodigo(3);
  }

  // The null flags are kept apart from the values because a NULL column reads as empty text, just
  // like a column that holds empty text.
  struct Fila {
    std::string tipo, articulo, subfamilia, familia, magnitud;
    bool ivaNulo, subfamiliaNula, familiaNula, magnitudNula;
    int iva, desglose;
  };

  // Looks the row up by code, article and variant number together, so finding it already proves
  // those three values.
  Fila Leer(const std::string& codigo, const std::string& art, int desg) {
    auto q = db.NewQuery();
    q->SQL().Add(
        "SELECT * FROM CODIGOBARRAS WHERE CODIGO_ = :C AND ARTICULO_ = :A AND DESGLOSE_ = :D");
    q->ParamByName("C").SetString(codigo);
    q->ParamByName("A").SetString(art);
    q->ParamByName("D").SetInteger(desg);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1) << codigo;
    Fila f{};
    // The check above does not stop the function, and the fatal ASSERT form cannot be used where a
    // value is returned. Leaving here avoids reading fields when there is not exactly one row.
    if (q->RecordCount() != 1) return f;
    f.tipo = q->FieldByName("TIPO").AsString();
    f.articulo = q->FieldByName("ARTICULO_").AsString();
    f.subfamilia = q->FieldByName("SUBFAMILIA_").AsString();
    f.subfamiliaNula = q->FieldByName("SUBFAMILIA_").IsNull();
    f.familia = q->FieldByName("FAMILIA_").AsString();
    f.familiaNula = q->FieldByName("FAMILIA_").IsNull();
    f.magnitud = q->FieldByName("MAGNITUD_").AsString();
    f.magnitudNula = q->FieldByName("MAGNITUD_").IsNull();
    f.ivaNulo = q->FieldByName("IVA_").IsNull();
    f.iva = f.ivaNulo ? 0 : q->FieldByName("IVA_").AsInteger();
    f.desglose = q->FieldByName("DESGLOSE_").AsInteger();
    return f;
  }

  TFamilia familiaSubfamilia, otraFamilia;
  TSubFamilia subfamilia;
  TMagnitud magnitud;
  TIva iva;
  TArticulo articulo;
  TDesglose desglose;
  // These initialisers can use db because it belongs to the base class, which is built before them
  // and destroyed after them.
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> query = db.NewQuery();
};

// A barcode with only an article is stored with variant number 0, while one with a variant takes
// that variant's number.
TEST_F(CodigoBarrasDbTest, SaveWritesTheOwningArticlesValuesWithFamilyFromTheSubfamily) {
  TCodigoBarras propio;
  propio.Articulo = &articulo;
  propio.SetCodigo("8410000000001");
  propio.SetTipo("EAN13");
  EXPECT_EQ(propio.Save(sql.get()), 1);

  // A variant's barcode takes the variant's article even when another
  // article reference is set.
  TArticulo ajeno;
  ajeno.SetCodigo("OTRO");
  TCodigoBarras deVariante;
  deVariante.Desglose = &desglose;
  deVariante.Articulo = &ajeno;
  deVariante.SetCodigo("8410000000002");
  EXPECT_EQ(deVariante.Save(sql.get()), 1);

  Fila a = Leer("8410000000001", "ART1", 0);
  EXPECT_EQ(a.tipo, "EAN13");
  EXPECT_EQ(a.subfamilia, "S01");
  EXPECT_EQ(a.familia, "F1");
  EXPECT_EQ(a.magnitud, "UD");
  EXPECT_EQ(a.iva, 2);
  EXPECT_EQ(a.desglose, 0);
  Fila v = Leer("8410000000002", "ART1", 3);
  EXPECT_EQ(v.tipo, "");
  EXPECT_EQ(v.familia, "F1");
  EXPECT_EQ(db.Count("CODIGOBARRAS"), 2);
}

// Each column turns NULL on its own: in C2 an empty subfamily code still leaves family F1 in the
// row, and in C3 the reverse holds.
TEST_F(CodigoBarrasDbTest, EmptyOptionalCodesAndVatNotAboveZeroAreWrittenAsNull) {
  struct Caso {
    const char* codigo;
    int iva;
    const char* magnitud;
    const char* subfamilia;
    const char* familia;
  };
  // VAT codes 0 and -1 both count as none, while 2 and 5 are written. C4 gives a unit made of one
  // blank, which counts as empty too.
  const std::vector<Caso> casos = {
      {"C1", 0, "", "S01", "F1"},
      {"C2", -1, "UD", "", "F1"},
      {"C3", 2, "UD", "S01", ""},
      {"C4", 5, " ", "S01", "F1"},
  };
  for (const Caso& c : casos) {
    // Rewrites the shared objects in place; the barcode sees the new codes through the article's
    // pointers.
    iva.SetCodigo(c.iva);
    magnitud.SetCodigo(c.magnitud);
    subfamilia.SetCodigo(c.subfamilia);
    familiaSubfamilia.SetCodigo(c.familia);
    TCodigoBarras cb;
    cb.Articulo = &articulo;
    cb.SetCodigo(c.codigo);
    ASSERT_EQ(cb.Save(sql.get()), 1) << c.codigo;
    Fila f = Leer(c.codigo, "ART1", 0);
    EXPECT_EQ(f.ivaNulo, c.iva <= 0) << c.codigo;
    EXPECT_EQ(f.magnitudNula, std::string(c.magnitud).find_first_not_of(' ') == std::string::npos)
        << c.codigo;
    EXPECT_EQ(f.subfamiliaNula, std::string(c.subfamilia).empty()) << c.codigo;
    EXPECT_EQ(f.familiaNula, std::string(c.familia).empty()) << c.codigo;
  }

  // No unit, VAT or subfamily objects at all: all four NULL.
  TArticulo suelto;
  suelto.SetCodigo("ART2");
  TCodigoBarras cb;
  cb.Articulo = &suelto;
  cb.SetCodigo("C5");
  ASSERT_EQ(cb.Save(sql.get()), 1);
  Fila f = Leer("C5", "ART2", 0);
  EXPECT_TRUE(f.ivaNulo && f.magnitudNula && f.subfamiliaNula && f.familiaNula);
}

// Covers the three ways a save can lack its key: no article, an article without a code, and a
// barcode without a code. Each returns 0 instead of raising.
TEST_F(CodigoBarrasDbTest, SaveWithoutCodeOrOwningArticleCodeRunsNothing) {
  TArticulo sinCodigo;
  TCodigoBarras sinArticulo;
  sinArticulo.SetCodigo("X");
  TCodigoBarras articuloVacio;
  articuloVacio.Articulo = &sinCodigo;
  articuloVacio.SetCodigo("X");
  TCodigoBarras codigoVacio;
  codigoVacio.Articulo = &articulo;
  // A statement whose text would fail: it must stay untouched.
  sql->SQL().Add("SELECT 1 FROM RDB$DATABASE");
  for (TCodigoBarras* cb : {&sinArticulo, &articuloVacio, &codigoVacio}) {
    EXPECT_EQ(cb->Save(sql.get()), 0);
  }
  // Finding the text at position 0 shows that Save returned before putting its own SQL into the
  // statement.
  EXPECT_EQ(sql->SQL().Text().find("SELECT 1"), 0u);
  EXPECT_EQ(db.Count("CODIGOBARRAS"), 0);
}

// Existe compares the variant number as well: with B saved for ART1 under number 0, the same code
// under number 3 does not exist yet.
TEST_F(CodigoBarrasDbTest, ExisteTellsVariantNumbersApartAndUpdateMovesTheBarcode) {
  TCodigoBarras propio;
  propio.Articulo = &articulo;
  propio.SetCodigo("B");
  ASSERT_EQ(propio.Save(sql.get()), 1);

  TCodigoBarras deVariante;
  deVariante.Desglose = &desglose;
  deVariante.SetCodigo("B");
  EXPECT_TRUE(propio.Existe(query.get()));
  EXPECT_FALSE(deVariante.Existe(query.get()));
  EXPECT_FALSE(query->Active());

  // The update finds the row by article and code alone and moves it to the
  // variant number now held, with the values now held.
  iva.SetCodigo(0);
  magnitud.SetCodigo("KG");
  deVariante.SetTipo("INT");
  // The row goes from (B, ART1, 0) to (B, ART1, 3), so the two Existe answers swap. No second row
  // appears under the old number.
  EXPECT_EQ(deVariante.Update(sql.get()), 1);
  EXPECT_TRUE(deVariante.Existe(query.get()));
  EXPECT_FALSE(propio.Existe(query.get()));
  Fila f = Leer("B", "ART1", 3);
  EXPECT_EQ(f.tipo, "INT");
  EXPECT_EQ(f.magnitud, "KG");
  EXPECT_TRUE(f.ivaNulo);

  TCodigoBarras otro;
  otro.Articulo = &articulo;
  otro.SetCodigo("NOPE");
  // With no row for that article and code, the update reports 0 and does not raise.
  EXPECT_EQ(otro.Update(sql.get()), 0);
}

// BuscarArticulo needs exactly one match, while CodigoRegistrado is satisfied by one or more. DOS
// is the case that separates them. The lower-case "uno" shows that both lookups respect case.
TEST_F(CodigoBarrasDbTest, BuscarArticuloNamesTheSingleHolderAndSeesAnyRegistration) {
  db.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('UNO', 'A1', 0)");
  db.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('VAR', 'A2', 4)");
  db.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('DOS', 'A1', 0)");
  db.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('DOS', 'A3', 1)");
  struct Caso {
    const char* texto;
    bool encontrado;
    const char* articulo;
    int desglose;
  };
  // A text held twice names no article: the lookup fails, while the
  // registration test still sees it (so it is not inserted again).
  const std::vector<Caso> casos = {
      {"UNO", true, "A1", 0},
      {"VAR", true, "A2", 4},
      {"DOS", false, "", 0},
      {"NADA", false, "", 0},
      {"uno", false, "", 0},
  };
  TCodigoBarras cb;
  for (const Caso& c : casos) {
    // Leftovers from an earlier search are planted so that a failed one has to clear them: after
    // "NADA" the article must be empty and the variant 0, not "previo" and 9.
    cb.ArticuloEncontrado = "previo";
    cb.DesgloseEncontrado = 9;
    EXPECT_EQ(cb.BuscarArticulo(query.get(), c.texto), c.encontrado) << c.texto;
    EXPECT_EQ(cb.ArticuloEncontrado, c.articulo) << c.texto;
    EXPECT_EQ(cb.DesgloseEncontrado, c.desglose) << c.texto;
    // The same query serves both lookups in each round, so each must leave it closed for the next.
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(TCodigoBarras::CodigoRegistrado(query.get(), c.texto), std::string(c.texto) != "NADA" &&
                                                                       std::string(c.texto) != "uno")
        << c.texto;
    EXPECT_FALSE(query->Active());
  }
}

TEST_F(CodigoBarrasDbTest, DatabaseErrorsReachTheCaller) {
  TCodigoBarras cb;
  cb.Articulo = &articulo;
  cb.SetCodigo("DUP");
  ASSERT_EQ(cb.Save(sql.get()), 1);
  // The second save repeats the same code, article and variant number. The error reaches the
  // caller as an exception, not as a return value of 0.
  EXPECT_THROW(cb.Save(sql.get()), qv::Exception);
  // A text longer than the column.
  cb.SetCodigo(std::string(40, '7'));
  // The 40-character code must raise rather than be cut to fit, since a shortened barcode would be
  // a different one.
  EXPECT_THROW(cb.Save(sql.get()), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
