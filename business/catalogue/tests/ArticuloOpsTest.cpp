/*
 * Runs the article's database operations against a test database and checks both the rows and the
 * object afterwards: insert, loads, existence, delete, full update, price and profile writes, and
 * supplier references. Art builds an article with its references attached, the fixture supplies
 * the tax and unit rows plus a shared statement and query, and Valor and Contar read the outcome
 * back. Much of it concerns the satellite lists and their Cargados marks, which decide whether an
 * update may delete rows. Other tests compare copied or grouped loads with single ones and force
 * errors midway.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

using qv::TFontStyle;

// The five objects an article only refers to, owned by the test; the
// subfamily has a family of its own (the one whose code the writes store).
struct Referencias {
  std::unique_ptr<TProveedor> proveedor = std::make_unique<TProveedor>();
  std::unique_ptr<TFamilia> familia = std::make_unique<TFamilia>();
  std::unique_ptr<TFamilia> familiaSub = std::make_unique<TFamilia>();
  std::unique_ptr<TSubFamilia> subfamilia = std::make_unique<TSubFamilia>();
  std::unique_ptr<TMagnitud> magnitud = std::make_unique<TMagnitud>();
  std::unique_ptr<TIva> iva = std::make_unique<TIva>();
  // The subfamily points at familiaSub and not at familia, so the tests can tell which of the two
  // codes was written.
  Referencias() { subfamilia->Familia = familiaSub.get(); }
  // Hands out raw pointers, so this object must outlive every article attached to it.
  void Adjuntar(TArticulo& a) {
    a.Proveedor = proveedor.get();
    a.Familia = familia.get();
    a.SubFamilia = subfamilia.get();
    a.Magnitud = magnitud.get();
    a.Iva = iva.get();
  }
};

// An article with its references, ready to be stored.
struct Art {
  // Declared before the article, hence destroyed after it, while the article still holds pointers
  // into it.
  Referencias r;
  TArticulo a;
  // Tax codes 1 and 2 and the unit KG match the rows inserted by the fixture. The family code ROP
  // goes to the subfamily's family; r.familia stays blank, which later lets a test see that a load
  // has filled it.
  explicit Art(const std::string& codigo) {
    r.Adjuntar(a);
    a.SetCodigo(codigo);
    a.SetNombre("Articulo " + codigo);
    r.magnitud->SetCodigo("KG");
    r.iva->SetCodigo(1);
    a.IvaCompra->SetCodigo(2);
    r.subfamilia->SetCodigo("CAMI");
    r.familiaSub->SetCodigo("ROP");
    r.proveedor->SetCodigo("PRV1");
  }
  // The new warehouse is handed to the article's list and not deleted here. The pointer is
  // returned for callers that want to change it afterwards.
  TAlmacen* Almacen(const std::string& codigo, double stock) {
    auto* w = new TAlmacen();
    w->SetCodigo(codigo);
    w->Stock = stock;
    w->Articulo = &a;
    a.Almacenes.Add(w);
    return w;
  }
  void Barras(const std::string& codigo) {
    auto* cb = new TCodigoBarras();
    cb->SetCodigo(codigo);
    cb->Articulo = &a;
    a.CodigosBarras.Add(cb);
  }
  // Sets only the supplier and the text, the pair that identifies a reference within the article.
  // The other columns are filled in when the article is written, for example the unit KG.
  void Ref(const std::string& proveedor, const std::string& ref) {
    auto* r2 = new TRefProveedor();
    r2->PROVEEDOR_ = proveedor;
    r2->REFARTICULO_ = ref;
    a.RefsProveedor.Add(r2);
  }
};

class ArticuloOpsTest : public CatalogueDbTest {
 protected:
  // Derived fixtures must call this first: it creates the statement and the query that their own
  // setup uses.
  void SetUp() override {
    db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
    db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4)");
    db.Exec("INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION) VALUES ('KG', 'Kilos')");
    db.Exec(
        "INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, "
        "PORCENTAJE_TASA, IMPORTE_TASA, TASA_INCLUIDA, CCVENTA_TASA, CCCOMPRA_TASA) "
        "VALUES (7, 'Ecotasa', 1, 2, 0, 0.25, 'S', '705', '605')");
    sql = db.NewSQL();
    query = db.NewQuery();
  }

  // The value of one column of one row, or nullopt for NULL.
  std::optional<std::string> Valor(const std::string& select) {
    auto& q = Abrir(select);
    EXPECT_FALSE(q.IsEmpty()) << select;
    // A missing row fails the test and returns a marker text, so it cannot be mistaken for a
    // column that holds NULL.
    if (q.IsEmpty()) return std::string("<no row>");
    const qv::db::TField& f = q.Fields(0);
    if (f.IsNull()) return std::nullopt;
    return f.AsString();
  }
  // Takes everything that follows FROM, so callers add their WHERE clause to the table name.
  int Contar(const std::string& desde) {
    return Abrir("SELECT COUNT(*) FROM " + desde).Fields(0).AsInteger();
  }

  std::unique_ptr<qv::db::TIBSQL> sql;
  std::unique_ptr<qv::db::TIBQuery> query;
};

// ---- insert ----

TEST_F(ArticuloOpsTest, SaveWritesTheRowThatConsultaCompletaReadsBack) {
  // Stores a filled article, then loads it into a second one built only from the code. Most fields
  // of the second article start out different, so their values must come from the row.
  Art x("RT1");
  TArticulo& a = x.a;
  a.ArtAlias = "Alias";
  a.Tarifa1 = 10;
  a.Tarifa1s = 12.1;
  a.Tarifa3s = 3.3;
  a.MargenFijo = true;
  a.MargenComT3s = 7.5;
  a.Ptp = 12.5;
  a.Factor = 2;
  a.Texto = "Corto";
  a.CtaConVen = "700";
  a.RefProveedor = "R-9";
  a.Imagen = "x.png";
  a.GrupoTPV = "BEB";
  a.Posicion = 4;
  a.ColorBoton = 255;
  a.Font.Name = "Verdana";
  a.Font.Color = 65280;
  a.Font.Size = 9;
  a.Font.Style = {TFontStyle::fsItalic};
  a.Tasa = std::make_unique<TTasa>();
  a.Tasa->SetCodigo(7);
  a.PorTasa = 1.5;
  a.ImpTasa = 0.25;
  a.CtaConTasaVen = "705";
  a.FechaAlta = qv::EncodeDateTime(2024, 1, 15, 9, 30, 12, 700);  // the 700 ms go
  a.FechaBaja = qv::EncodeDate(2025, 6, 30);
  a.TimeUpdate = qv::EncodeDateTime(2024, 2, 1, 10, 0, 0);
  a.Sincronizado = true;
  a.IntstCn8 = 61091000;
  a.PorDtoMaximo = 20;
  a.OrdArt = 3;
  a.ExtrasAuto = false;
  a.AfectaStock = false;
  a.Canjeable = true;
  a.PuntosCanje = 250;
  a.Marca->SetCodigo("ACME");
  a.FormulaStock = "p1*2";
  a.ArtWeb = true;
  // Set so that the check after Save shows the flag going back to 0.
  a.SetModificado(1);

  EXPECT_EQ(a.Save(sql.get()), 1);
  EXPECT_EQ(a.Nuevo, 0);
  EXPECT_EQ(a.Modificado, 0);
  EXPECT_EQ(a.Actualizado, 0);

  Art y("RT1");
  TArticulo& b = y.a;
  // Detached before the load. The family code in the row then ends up in the article's own
  // Familia, which was blank, so finding ROP there proves it was read.
  y.r.subfamilia->Familia = nullptr;
  ASSERT_EQ(b.ConsultaCompleta(query.get(), true), 1);
  EXPECT_EQ(b.Nombre, "Articulo RT1");
  EXPECT_EQ(b.ArtAlias, "Alias");
  EXPECT_DOUBLE_EQ(b.Tarifa1, 10);
  EXPECT_DOUBLE_EQ(b.Tarifa1s, 12.1);
  EXPECT_DOUBLE_EQ(b.Tarifa3s, 3.3);
  EXPECT_TRUE(b.MargenFijo);
  EXPECT_DOUBLE_EQ(b.MargenComT3s, 7.5);
  EXPECT_DOUBLE_EQ(b.Ptp, 12.5);
  EXPECT_DOUBLE_EQ(b.Factor, 2);
  EXPECT_EQ(b.Texto, "Corto");
  EXPECT_EQ(b.CtaConVen, "700");
  EXPECT_EQ(b.RefProveedor, "R-9");
  EXPECT_EQ(b.Imagen, "x.png");
  EXPECT_EQ(b.GrupoTPV, "BEB");
  EXPECT_EQ(b.Posicion, 4);
  EXPECT_EQ(b.ColorBoton, 255);
  EXPECT_EQ(b.Font, a.Font);
  ASSERT_NE(b.Tasa, nullptr);
  EXPECT_EQ(b.Tasa->Codigo, 7);
  EXPECT_DOUBLE_EQ(b.PorTasa, 1.5);
  EXPECT_DOUBLE_EQ(b.ImpTasa, 0.25);
  EXPECT_EQ(b.CtaConTasaVen, "705");
  // The tolerance is in days: 1e-9 is about 0.09 ms. The 700 ms given above would be about 8.1e-6
  // days, so keeping them would fail this check.
  EXPECT_NEAR(b.FechaAlta, qv::EncodeDateTime(2024, 1, 15, 9, 30, 12), 1e-9);
  EXPECT_DOUBLE_EQ(b.FechaBaja, qv::EncodeDate(2025, 6, 30));
  EXPECT_DOUBLE_EQ(b.TimeUpdate, qv::EncodeDateTime(2024, 2, 1, 10, 0, 0));
  EXPECT_TRUE(b.Sincronizado);
  EXPECT_EQ(b.IntstCn8, 61091000);
  EXPECT_DOUBLE_EQ(b.PorDtoMaximo, 20);
  EXPECT_EQ(b.OrdArt, 3);
  EXPECT_FALSE(b.ExtrasAuto);
  EXPECT_FALSE(b.AfectaStock);
  EXPECT_TRUE(b.Canjeable);
  EXPECT_EQ(b.PuntosCanje, 250);
  EXPECT_EQ(b.Marca->Codigo, "ACME");
  EXPECT_EQ(b.FormulaStock, "p1*2");
  EXPECT_TRUE(b.ArtWeb);
  EXPECT_EQ(y.r.magnitud->Codigo, "KG");
  EXPECT_EQ(y.r.iva->Codigo, 1);
  EXPECT_EQ(b.IvaCompra->Codigo, 2);
  EXPECT_EQ(y.r.subfamilia->Codigo, "CAMI");
  EXPECT_EQ(y.r.familia->Codigo, "ROP");  // the subfamily's family code
  EXPECT_EQ(y.r.proveedor->PROVEEDOR_, "PRV1");
  EXPECT_EQ(Valor("SELECT PROVEEDOR_ FROM ARTICULO WHERE ARTICULO_ = 'RT1'"), "PRV1");
  EXPECT_EQ(b.Actualizado, 1);
  EXPECT_EQ(b.Nuevo, 0);
}

// Each case changes one thing in a complete article, saves it under its own code and reads one
// column back as text. An expected nullopt means the column must hold NULL, which is not the same
// as an empty text.
TEST_F(ArticuloOpsTest, SaveNullRules) {
  struct Caso {
    const char* columna;
    std::function<void(Art&)> preparar;
    std::optional<std::string> esperado;
  };
  // Several rules look alike but differ. GRUPO_ is NULL only for "", while three spaces are stored
  // as they are, and TEXTO keeps "" as an empty text. The sale and purchase tax codes are NULL for
  // 0 as well as for -1.
  const std::vector<Caso> casos = {
      {"IVA_", [](Art& x) { x.r.iva->SetCodigo(0); }, std::nullopt},
      {"IVA_", [](Art& x) { x.r.iva->SetCodigo(-1); }, std::nullopt},
      {"IVACOMPRA_", [](Art& x) { x.a.IvaCompra->SetCodigo(0); }, std::nullopt},
      {"IVACOMPRA_", [](Art& x) { x.a.IvaCompra->SetCodigo(-1); }, std::nullopt},
      {"MAGNITUD_", [](Art& x) { x.r.magnitud->SetCodigo(""); }, std::nullopt},
      {"SUBFAMILIA_", [](Art& x) { x.r.subfamilia->SetCodigo(""); }, std::nullopt},
      // the family code is the subfamily's family's, not the article's own
      {"FAMILIA_", [](Art& x) { x.r.familia->SetCodigo("OTR"); }, "ROP"},
      {"FAMILIA_", [](Art& x) { x.r.familiaSub->SetCodigo(""); }, std::nullopt},
      {"GRUPO_", [](Art& x) { x.a.GrupoTPV = ""; }, std::nullopt},
      {"GRUPO_", [](Art& x) { x.a.GrupoTPV = "   "; }, "   "},
      {"TEXTO", [](Art& x) { x.a.Texto = ""; }, ""},
      {"TEXTOAMPLIADO", [](Art& x) { x.a.TextoAmpliado = ""; }, ""},
      {"ULTPROVEEDOR", [](Art& x) { x.r.proveedor->SetCodigo("P9"); }, "P9"},
      {"PROVEEDOR_", [](Art& x) { x.r.proveedor->SetCodigo("P9"); }, "P9"},
      {"FONTSTYLE", [](Art& x) { x.a.Font.Style = {TFontStyle::fsBold, TFontStyle::fsItalic}; }, "1"},
      {"FONTSTYLE",
       [](Art& x) {
         // FONTSTYLE holds one number for the whole set, not a sum of flags: bold with italic
         // gives 1, bold with underline and strikeout gives 3, and bold alone gives 0. An empty
         // set gives NULL, so 0 and NULL mean different things.
         x.a.Font.Style = {TFontStyle::fsBold, TFontStyle::fsUnderline, TFontStyle::fsStrikeOut};
       },
       "3"},
      {"FONTSTYLE", [](Art& x) { x.a.Font.Style = {TFontStyle::fsBold}; }, "0"},
      {"FONTSTYLE", [](Art& x) { x.a.Font.Style.Clear(); }, std::nullopt},
      {"TASA_", [](Art& x) { x.a.PorTasa = 3; }, std::nullopt},
      {"PORTASA", [](Art& x) { x.a.PorTasa = 3; }, std::nullopt},
      {"IMPTASA", [](Art& x) { x.a.ImpTasa = 3; }, std::nullopt},
      {"CTACONTASAVEN", [](Art& x) { x.a.CtaConTasaVen = "705"; }, std::nullopt},
      {"CTACONTASACOM", [](Art& x) { x.a.CtaConTasaCom = "605"; }, std::nullopt},
      {"TASA_", [](Art& x) { x.a.Tasa = std::make_unique<TTasa>(); x.a.Tasa->SetCodigo(7); }, "7"},
      {"PORTASA",
       [](Art& x) {
         // The extra tax exists here, so the expected NULL comes from the zero percentage and not
         // from a missing object.
         x.a.Tasa = std::make_unique<TTasa>();
         x.a.PorTasa = 0;
       },
       std::nullopt},
      {"IMPTASA",
       [](Art& x) {
         // The counterpart of the earlier IMPTASA case: with the object present, the amount is
         // written.
         x.a.Tasa = std::make_unique<TTasa>();
         x.a.ImpTasa = 0.5;
       },
       "0.5"},
      {"CTACONTASACOM", [](Art& x) { x.a.Tasa = std::make_unique<TTasa>(); }, ""},
      {"PORDTO_MAXIMO", [](Art& x) { x.a.PorDtoMaximo = -1; }, std::nullopt},
      {"PORDTO_MAXIMO", [](Art& x) { x.a.PorDtoMaximo = 0; }, "0"},
      {"INTST_CN8", [](Art& x) { x.a.IntstCn8 = 0; }, std::nullopt},
      {"FECHABAJA", [](Art& x) { x.a.FechaBaja = 0; }, std::nullopt},
      {"FECHABAJA", [](Art& x) { x.a.FechaBaja = 0.5; }, std::nullopt},
      {"DESCRIPCION2N", [](Art&) {}, std::nullopt},
      {"TIPO2N", [](Art&) {}, std::nullopt},
      {"MARCA_", [](Art& x) { x.a.Marca->SetCodigo(""); }, std::nullopt},
      {"SINCRONIZADO", [](Art& x) { x.a.Sincronizado = true; }, "S"},
      {"AFECTA_STOCK", [](Art& x) { x.a.AfectaStock = false; }, "N"},
      {"CANJEABLE", [](Art& x) { x.a.Canjeable = false; }, "N"},
      {"EXTRASAUTO", [](Art& x) { x.a.ExtrasAuto = true; }, "1"},
      {"FECHAALTA",
       [](Art& x) { x.a.FechaAlta = qv::EncodeDateTime(2024, 3, 1, 8, 5, 9, 999); },
       "01/03/2024 08:05:09"},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    // The case number makes the code, N0, N1 and so on, so one case cannot collide with the row of
    // another.
    const std::string codigo = "N" + std::to_string(i);
    Art x(codigo);
    // Runs after the constructor has set valid codes, so it overrides just the one under test.
    casos[i].preparar(x);
    ASSERT_EQ(x.a.Save(sql.get()), 1) << i;
    // Valor returns text, so dates compare in day-first form. For the FECHAALTA case the 999 ms
    // are cut and not rounded: second 09 stays 09.
    EXPECT_EQ(Valor(std::string("SELECT ") + casos[i].columna +
                    " FROM ARTICULO WHERE ARTICULO_ = '" + codigo + "'"),
              casos[i].esperado)
        << i << " " << casos[i].columna;
  }
}

// The insert writes the article's lists along with its row. Two warehouses and one barcode go in,
// but of the two references only the one with a text does.
TEST_F(ArticuloOpsTest, SaveWritesTheSatelliteListsAndMarksThemLoaded) {
  Art x("S1");
  x.Almacen("A1", 5);
  x.Almacen("A2", 0);
  x.Barras("8400001");
  x.Ref("PRV2", "R-1");
  x.Ref("PRV3", "");  // no reference text: not written
  ASSERT_EQ(x.a.Save(sql.get()), 1);
  EXPECT_EQ(Contar("ARTALMACEN WHERE ARTICULO_ = 'S1'"), 2);
  EXPECT_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'S1' AND ALMACEN_ = 'A1'"), "5");
  EXPECT_EQ(Contar("CODIGOBARRAS WHERE ARTICULO_ = 'S1' AND DESGLOSE_ = 0"), 1);
  EXPECT_EQ(Contar("REFSPROVEEDOR WHERE ARTICULO_ = 'S1'"), 1);
  // The marks are set for all seven lists, even those that were empty. After an insert, an empty
  // list does match the database, so a later update may rely on it.
  const TArticulo::TSatelitesCargados& c = x.a.Cargados;
  EXPECT_TRUE(c.Almacenes && c.CodigosBarras && c.RefsProveedor && c.GruposExtra &&
              c.Impresoras && c.Monitores && c.Propiedades);
}

// ---- loads, existence, delete ----

TEST_F(ArticuloOpsTest, ConsultaCompletaFindsByCodeOrByName) {
  // The rows cover a code of exactly 14 characters, a name that is looked up in another case, and
  // a row whose code is empty.
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('ABCDEFGHIJKLMN', 'Largo')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('X1', 'ABC')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('', 'Sin codigo')");
  // Cuts count characters: a 55-character name of 65 bytes, a name whose
  // 60th character is an "ñ" across byte 60, a code of two-byte letters.
  const std::string acentos = "ÁÉÍÓÚáéíóú" + std::string(45, 'x');
  // The text has 60 characters but 61 bytes, as "ñ" takes two bytes in UTF-8. A cut after 60 bytes
  // would split that letter and find nothing.
  const std::string largo = std::string(59, 'a') + "ñ";
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('ACE', '" + acentos + "')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('ENE', '" + largo + "')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('ÑÑÑÑÑÑÑÑÑÑÑÑÑÑ', 'Eñes')");
  struct Caso {
    std::string codigo, nombre;
    int filas;
    std::string codigoFinal, nombreFinal;
  };
  // Each case gives the code and name to search with, the rows expected, and the code and name
  // afterwards. A non-empty code decides the search alone: NOPE with the existing name abc finds
  // nothing. On a hit both fields take the stored text, so ABCDEFGHIJKLMNOP becomes
  // ABCDEFGHIJKLMN.
  const std::vector<Caso> casos = {
      {"X1", "otro", 1, "X1", "ABC"},
      {"", "abc", 1, "X1", "ABC"},                         // by name, ignoring case
      {"", "", 1, "", "Sin codigo"},                       // by the empty code
      {"ABCDEFGHIJKLMNOP", "", 1, "ABCDEFGHIJKLMN", "Largo"},  // first 14 characters
      {"NOPE", "abc", 0, "NOPE", "abc"},                   // the code wins; nothing found
      {"", "nadie", 0, "", "nadie"},
      {"", acentos, 1, "ACE", acentos},
      {"", largo + "andú", 1, "ENE", largo},
      {"ÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑ", "", 1, "ÑÑÑÑÑÑÑÑÑÑÑÑÑÑ", "Eñes"},
  };
  for (const Caso& c : casos) {
    Referencias r;
    TArticulo a;
    r.Adjuntar(a);
    a.SetCodigo(c.codigo);
    a.SetNombre(c.nombre);
    // The TEXTO column is NULL in these rows, so a hit must turn this into "", and a miss must
    // leave it, along with the flags, as it was.
    a.Texto = "sin tocar";
    EXPECT_EQ(a.ConsultaCompleta(query.get(), true), c.filas) << c.codigo << "/" << c.nombre;
    EXPECT_EQ(a.Codigo, c.codigoFinal);
    EXPECT_EQ(a.Nombre, c.nombreFinal);
    EXPECT_EQ(a.Texto, c.filas > 0 ? "" : "sin tocar");
    EXPECT_EQ(a.Nuevo, c.filas > 0 ? 0 : 1);
    EXPECT_EQ(a.Actualizado, c.filas > 0 ? 1 : 0);
    // The query is closed after a hit and after a miss alike, so the next operation can use it
    // again.
    EXPECT_FALSE(query->Active());
  }
}

TEST_F(ArticuloOpsTest, ConsultaCompletaNullColumnsAndProfilePosition) {
  // Leaves many columns NULL and stores a small 's' in both flag columns, to see what the load
  // puts in the fields.
  db.Exec(
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, GRUPO_, POSICION, COLORBOTON, FONTNAME, "
      "PORDTO_MAXIMO, MARCA_, TASA_, SINCRONIZADO, AFECTA_STOCK) VALUES ('P1', 'Perfilado', "
      "'PROPIO', 3, NULL, NULL, NULL, NULL, NULL, 's', 's')");
  db.Exec(
      "INSERT INTO ART_PERFIL (PERFIL_, ARTICULO_, GRUPO_, POSICION) VALUES ('TERMINAL01', "
      "'P1', 'BARRA', 9)");
  struct Caso {
    std::string perfil, grupo;
    int posicion;
  };
  // Only an existing profile row for this article replaces the group and position of the article
  // row. OTRO has none, so PROPIO and 3 stay.
  const std::vector<Caso> casos = {
      {"", "PROPIO", 3},
      {"OTRO", "PROPIO", 3},
      {"TERMINAL01", "BARRA", 9},
      {"TERMINAL01-EXTRA", "BARRA", 9},  // the first 10 characters name the profile
  };
  for (const Caso& c : casos) {
    Referencias r;
    TArticulo a;
    r.Adjuntar(a);
    // Attached on purpose: the NULL in TASA_ must remove it, as the check for nullptr shows.
    a.Tasa = std::make_unique<TTasa>();
    a.SetCodigo("P1");
    a.CodigoPerfil = c.perfil;
    ASSERT_EQ(a.ConsultaCompleta(query.get(), true), 1) << c.perfil;
    EXPECT_EQ(a.GrupoTPV, c.grupo) << c.perfil;
    EXPECT_EQ(a.Posicion, c.posicion) << c.perfil;
    // Only the lookup uses the first 10 characters; the field itself keeps the longer text.
    EXPECT_EQ(a.CodigoPerfil, c.perfil);
    // NULL columns turn into defaults, not zeros. The maximum discount becomes -1, the value that
    // is stored as NULL again, because 0 is a real limit.
    EXPECT_EQ(a.ColorBoton, TArticulo::kColorBotonSinValor);
    EXPECT_EQ(a.Font.Name, "Arial");
    EXPECT_EQ(a.Font.Size, 7);
    EXPECT_DOUBLE_EQ(a.PorDtoMaximo, -1);
    EXPECT_EQ(a.Marca->Codigo, "");
    EXPECT_EQ(a.Tasa, nullptr);
    // As with the warehouse's flag, only a capital S counts as true.
    EXPECT_FALSE(a.Sincronizado);
    EXPECT_FALSE(a.AfectaStock);
  }
}

// Existe is lighter than a load: it takes over the code and name and touches neither the other
// fields nor the flags. In-memory changes to the name are therefore lost on a hit, whereas a miss
// leaves the name alone.
TEST_F(ArticuloOpsTest, ExisteTakesCodeAndNameFromTheRow) {
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('E1', 'Guardado')");
  TArticulo a;
  a.SetCodigo("E1");
  a.SetNombre("En memoria");
  a.Texto = "queda";
  EXPECT_TRUE(a.Existe(query.get()));
  EXPECT_EQ(a.Nombre, "Guardado");
  EXPECT_EQ(a.Texto, "queda");
  EXPECT_EQ(a.Nuevo, 1);  // flags untouched
  a.SetCodigo("E2");
  EXPECT_FALSE(a.Existe(query.get()));
  EXPECT_EQ(a.Nombre, "Guardado");
  EXPECT_FALSE(query->Active());
}

// A code longer than the column is looked up by its first 14 characters,
// as the load does, instead of raising the database's truncation error.
TEST_F(ArticuloOpsTest, ExisteAnswersForACodeLongerThanTheColumnAsTheLoadDoes) {
  // The stored code is 14 characters long. CAM-ROJA-XL-2024-LARGA cut to 14 gives CAM-ROJA-XL-20
  // and matches; CAM-ROJA-XL-21-LARGA gives CAM-ROJA-XL-21 and does not.
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM-ROJA-XL-20', 'Camiseta')");
  struct Caso {
    const char* codigo;
    bool existe;
  };
  for (const Caso& c : {Caso{"CAM-ROJA-XL-2024-LARGA", true}, Caso{"CAM-ROJA-XL-21-LARGA", false},
                        Caso{"CAMISETA-ÑOÑA-ROJA", false}}) {
    SCOPED_TRACE(c.codigo);
    TArticulo a;
    a.SetCodigo(c.codigo);
    // Starts as the opposite of the expected answer, so the comparison cannot pass by accident.
    bool existe = !c.existe;
    ASSERT_NO_THROW(existe = a.Existe(query.get()));
    EXPECT_EQ(existe, c.existe);
    TArticulo cargado;
    cargado.SetCodigo(c.codigo);
    // The same code goes through the full load, as the two lookups must agree on whether the
    // article exists.
    EXPECT_EQ(cargado.ConsultaCompleta(query.get(), false) > 0, c.existe);
    if (c.existe) {
      // On a hit the article is left with the shorter stored code, so later writes use the key
      // that is in the table.
      EXPECT_EQ(a.Codigo, "CAM-ROJA-XL-20");
      EXPECT_EQ(a.Nombre, "Camiseta");
    }
    EXPECT_FALSE(query->Active());
  }
}

// D2 gets the same rows as D1 and serves as the control: a delete without a filter on the article
// would empty its tables too.
TEST_F(ArticuloOpsTest, EliminarRemovesStockBarcodesAndReferencesThenTheRow) {
  for (const char* codigo : {"D1", "D2"}) {
    const std::string c = codigo;
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('" + c + "', 'x')");
    db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_) VALUES ('" + c + "', 'A1')");
    db.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('B', '" + c + "', 0)");
    // A variant's barcode. The delete removes it with the article's own, unlike the full update,
    // which spares variant barcodes.
    db.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('V', '" + c + "', 1)");
    db.Exec("INSERT INTO REFSPROVEEDOR (ARTICULO_, PROVEEDOR_, REFARTICULO_) VALUES ('" + c +
            "', 'P', 'R')");
    db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, '" + c + "')");
    db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('" + c + "', 'TALLA')");
    db.Exec("INSERT INTO ART_PERFIL (PERFIL_, ARTICULO_) VALUES ('T1', '" + c + "')");
    db.Exec("INSERT INTO ARTIMPRE (ARTICULO_, CODIMPRE_) VALUES ('" + c + "', 'IMP')");
    db.Exec("INSERT INTO ARTMONITOR (ARTICULO_, CODMON_) VALUES ('" + c + "', 'MON')");
  }
  TArticulo a;
  a.SetCodigo("D1");
  EXPECT_EQ(a.Eliminar(sql.get()), 1);
  EXPECT_EQ(a.Nuevo, 0);
  EXPECT_EQ(a.Actualizado, 0);
  for (const char* t : {"ARTICULO", "ARTALMACEN", "CODIGOBARRAS", "REFSPROVEEDOR"}) {
    EXPECT_EQ(Contar(std::string(t) + " WHERE ARTICULO_ = 'D1'"), 0) << t;
    EXPECT_GT(Contar(std::string(t) + " WHERE ARTICULO_ = 'D2'"), 0) << t;
  }
  // These five tables keep their D1 row, so Eliminar does not clear all that refers to the
  // article. A caller that needs those rows gone has to remove them separately.
  for (const char* t : {"DESGLOSE", "ART_PROP", "ART_PERFIL", "ARTIMPRE", "ARTMONITOR"}) {
    EXPECT_EQ(Contar(std::string(t) + " WHERE ARTICULO_ = 'D1'"), 1) << t;
  }
}

// ---- full update ----

// A stored article with two warehouses, two own barcodes, one variant
// barcode and two supplier references.
class ArticuloUpdateTest : public ArticuloOpsTest {
 protected:
  // The article is saved through the normal insert and then discarded, so each test starts from
  // the database alone. Rows that Art has no helper for are added with plain SQL.
  void SetUp() override {
    ArticuloOpsTest::SetUp();
    Art x("U1");
    x.Almacen("A1", 5);
    x.Almacen("A2", 6);
    x.Barras("B1");
    x.Barras("B2");
    x.Ref("PRV1", "R1");
    x.Ref("PRV2", "R2");
    ASSERT_EQ(x.a.Save(sql.get()), 1);
    db.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('BV', 'U1', 1)");
    // ZZ is a unit that no article here carries. If the update wrote this reference again, the
    // column would change to KG.
    db.Exec("UPDATE REFSPROVEEDOR SET MAGNITUD_ = 'ZZ' WHERE REFARTICULO_ = 'R2'");
    db.Exec("INSERT INTO ARTIMPRE (ARTICULO_, CODIMPRE_) VALUES ('U1', 'IMP')");
    db.Exec("INSERT INTO ARTMONITOR (ARTICULO_, CODMON_) VALUES ('U1', 'MON')");
    db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
    db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('U1', 'TALLA')");
  }
  // Joins the first column of each row with a space after each value, hence the trailing space in
  // the expected texts. Callers sort the select to get a fixed order.
  std::string Codigos(const std::string& select) {
    std::string s;
    auto& q = Abrir(select);
    for (; !q.IsEmpty() && !q.Eof(); q.Next()) s += q.Fields(0).AsString() + " ";
    return s;
  }
  // Counts of the article's satellite rows, in one text.
  std::string Satelites() {
    // The order is warehouses, barcodes, references, printers, monitors, properties. SetUp leaves
    // "2 3 2 1 1 1", where the 3 includes the variant's barcode.
    return std::to_string(Contar("ARTALMACEN WHERE ARTICULO_ = 'U1'")) + " " +
           std::to_string(Contar("CODIGOBARRAS WHERE ARTICULO_ = 'U1'")) + " " +
           std::to_string(Contar("REFSPROVEEDOR WHERE ARTICULO_ = 'U1'")) + " " +
           std::to_string(Contar("ARTIMPRE WHERE ARTICULO_ = 'U1'")) + " " +
           std::to_string(Contar("ARTMONITOR WHERE ARTICULO_ = 'U1'")) + " " +
           std::to_string(Contar("ART_PROP WHERE ARTICULO_ = 'U1'"));
  }
};

// Each list is compared with its table: listed rows that exist stay as they are, unlisted ones are
// deleted and new ones are inserted. Filling the lists by hand is enough for this; no load comes
// first.
TEST_F(ArticuloUpdateTest, UpdateKeepsListedRowsRemovesTheOthersAndSparesVariantBarcodes) {
  Art x("U1");
  x.a.SetNombre("Nuevo nombre");
  // The database has 5 for this warehouse. The 9 must not reach it, since the update does not
  // touch the stock of a row that already exists.
  x.Almacen("A1", 9);
  x.Almacen("A3", 4);
  x.Barras("B2");
  x.Barras("B3");
  x.Ref("PRV2", "R2");
  x.Ref("PRV1", "R2");  // same reference text, other supplier: a new pair
  // Built in memory, the article still counts as new; this tells it that it stands for a stored
  // row.
  x.a.SetNuevo(0);

  EXPECT_EQ(x.a.Update(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'U1'"), "Nuevo nombre");
  EXPECT_EQ(Codigos("SELECT ALMACEN_ || '=' || CAST(STOCK AS INTEGER) FROM ARTALMACEN "
                    "WHERE ARTICULO_ = 'U1' ORDER BY 1"),
            "A1=5 A3=4 ");  // existing stock kept, a new row takes the warehouse's
  // B1 is not listed and goes, B2 stays and B3 is added. BV is not listed either, but it belongs
  // to variant 1 and so is left alone.
  EXPECT_EQ(Codigos("SELECT CODIGO_ FROM CODIGOBARRAS WHERE ARTICULO_ = 'U1' ORDER BY 1"),
            "B2 B3 BV ");
  EXPECT_EQ(Codigos("SELECT PROVEEDOR_ || '/' || REFARTICULO_ || '/' || COALESCE(MAGNITUD_, "
                    "'-') FROM REFSPROVEEDOR WHERE ARTICULO_ = 'U1' ORDER BY 1"),
            "PRV1/R2/KG PRV2/R2/ZZ ");  // the existing pair is not rewritten
  EXPECT_EQ(x.a.Actualizado, 1);
  EXPECT_EQ(x.a.Nuevo, 0);
  EXPECT_EQ(x.a.Modificado, 0);

  // Shows the contrast with Update: ModificarCompleto, called with true, does overwrite the stock
  // of an existing warehouse row, here 5 with 11.
  x.a.Almacenes[0]->Stock = 11;
  EXPECT_EQ(x.a.ModificarCompleto(sql.get(), query.get(), true), 1);
  EXPECT_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'U1' AND ALMACEN_ = 'A1'"),
            "11");
}

// After loading the row, lists such as the warehouses are empty because nobody read them, not
// because the article has none. The marks tell these cases apart; without them, renaming a loaded
// article would delete its stock, barcodes and references.
TEST_F(ArticuloUpdateTest, UpdateOfALoadedArticleLeavesTheSatellitesItNeverLoaded) {
  Art x("U1");
  ASSERT_EQ(x.a.ConsultaCompleta(query.get(), true), 1);
  x.a.SetNombre("Cambiado");
  // Taken before the update and compared after it; the literal further down also fixes the
  // starting counts, so two equal but empty results cannot pass.
  const std::string antes = Satelites();
  EXPECT_EQ(x.a.Update(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'U1'"), "Cambiado");
  EXPECT_EQ(Satelites(), antes);
  EXPECT_EQ(antes, "2 3 2 1 1 1");
  // Nothing was written for those lists, so they still do not mirror the
  // database and a second update leaves them alone too.
  EXPECT_FALSE(x.a.Cargados.Almacenes);
  EXPECT_EQ(x.a.Update(sql.get()), 1);
  EXPECT_EQ(Satelites(), antes);
}

TEST_F(ArticuloUpdateTest, AnEmptyListMarkedLoadedClearsItsTable) {
  Art x("U1");
  x.a.SetNuevo(0);
  // The marks are set by hand with the lists left empty, which says that the article really has no
  // rows there. The update then deletes the stored ones, so a mark must be set only when its list
  // mirrors the table.
  x.a.Cargados.Almacenes = true;
  x.a.Cargados.CodigosBarras = true;
  x.a.Cargados.RefsProveedor = true;
  x.a.Cargados.Impresoras = true;
  x.a.Cargados.Monitores = true;
  x.a.Cargados.Propiedades = true;
  EXPECT_EQ(x.a.Update(sql.get()), 1);
  // Only the variant's barcode survives.
  EXPECT_EQ(Satelites(), "0 1 0 0 0 0");
}

// Supplier and text must be compared as two values. Joined as text, "-#-" and supplier, the stored
// pair Z with X-#-Y and the new pair Y-#-Z with X both read X-#-Y-#-Z. A comparison of the joined
// text would keep the old row and never insert the new one.
TEST_F(ArticuloUpdateTest, UpdateRemovesExactlyTheReferencePairsNotListed) {
  Art x("R1");
  x.Ref("Z", "X-#-Y");
  x.Ref("P1", "Q");
  ASSERT_EQ(x.a.Save(sql.get()), 1);
  // Empties the list in memory only; the stored pairs are still there for the update to compare
  // with.
  x.a.LimpiarRefsProveedor();
  x.Ref("Y-#-Z", "X");  // its texts joined read like those of the first stored pair
  x.Ref("P1", "Q");
  EXPECT_EQ(x.a.Update(sql.get()), 1);
  EXPECT_EQ(Codigos("SELECT PROVEEDOR_ || '/' || REFARTICULO_ FROM REFSPROVEEDOR "
                    "WHERE ARTICULO_ = 'R1' ORDER BY 1"),
            "P1/Q Y-#-Z/X ");
}

TEST(ArticuloCargadosTest, LimpiarClearsTheMarksAndACopyTakesThoseOfTheListsItCopies) {
  Referencias r1, r2;
  TArticulo a, b;
  r1.Adjuntar(a);
  r2.Adjuntar(b);
  a.Cargados.Todos(true);
  // The barcode mark is the telling one: the source has it true, so if the copy took it, it would
  // not still be false below.
  b.Cargados.CodigosBarras = false;
  b.Cargados.RefsProveedor = true;
  b = a;
  EXPECT_TRUE(b.Cargados.Almacenes);
  EXPECT_TRUE(b.Cargados.GruposExtra);
  EXPECT_TRUE(b.Cargados.Impresoras);
  EXPECT_TRUE(b.Cargados.Monitores);
  EXPECT_TRUE(b.Cargados.Propiedades);
  // Barcodes and supplier references are not copied: their marks stay.
  EXPECT_FALSE(b.Cargados.CodigosBarras);
  EXPECT_TRUE(b.Cargados.RefsProveedor);
  a.Limpiar();
  EXPECT_FALSE(a.Cargados.Almacenes || a.Cargados.CodigosBarras || a.Cargados.RefsProveedor ||
               a.Cargados.GruposExtra || a.Cargados.Impresoras || a.Cargados.Monitores ||
               a.Cargados.Propiedades);
}

// What a load leaves in an article and its lists, as text, for comparing
// two loads (the article's own objects: pointers back at it say "self").
std::string Foto(const TArticulo& a) {
  // Missing objects print as "-", so a null extra tax or family differs from one with an empty
  // code. Flags and load marks are included, which means two articles with equal data but a
  // different state do not compare equal.
  std::string t = a.Codigo + "|" + a.Nombre + "|" + qv::RealToText(a.Factor) + "|" + qv::RealToText(a.Litros) +
                  "|" + qv::RealToText(a.Tarifa1) + "|iva " + std::to_string(a.Iva->Codigo) + " " +
                  qv::RealToText(a.Iva->Iva) + " " + qv::RealToText(a.Iva->Recargo) + "|mag " +
                  a.Magnitud->Codigo + "|fam " + a.Familia->Codigo + "/" + a.SubFamilia->Codigo + "/" +
                  (a.SubFamilia->Familia ? a.SubFamilia->Familia->Codigo : "-") + "|tasa " +
                  (a.Tasa ? std::to_string(a.Tasa->Codigo) : "-") + "|marca " + a.Marca->Codigo + "|flags " +
                  std::to_string(a.Nuevo) + std::to_string(a.Modificado) + std::to_string(a.Actualizado) +
                  "|cargadas " + std::to_string(a.Cargados.Propiedades) + std::to_string(a.Desgloses->Generado) + "\n";
  for (TPropiedad* p : a.Propiedades->Elementos) {
    t += "prop " + p->Codigo + "|" + p->Nombre + "|" + std::to_string(p->ValoresVariables) +
         std::to_string(p->ValoresDinamicos) + "|flags " + std::to_string(p->Nuevo) + std::to_string(p->Modificado) +
         std::to_string(p->Actualizado) + "|";
    // A value that points back at a different property gets "(other)" in the text, which exposes
    // links left pointing into the source of a copy.
    for (TValorPropiedad* v : p->Valores)
      t += v->Valor + "=" + v->Descripcion + (v->Propiedad == p ? "" : "(other)") + ",";
    t += "\n";
  }
  // One line for each variant, with its values, stock and barcodes in list order, so a different
  // order also counts as a difference.
  for (TDesglose* d : a.Desgloses->Desgloses) {
    t += "var " + std::to_string(d->Codigo) + "|" + qv::RealToText(d->Tarifa1) + "|" + std::to_string(d->Generado) +
         std::to_string(d->Seleccionado) + "|flags " + std::to_string(d->Nuevo) + std::to_string(d->Modificado) +
         std::to_string(d->Actualizado) + (d->Articulo == &a ? "|self" : "|other") + "|";
    for (TValorPropiedad* v : d->Valores)
      t += (v->Propiedad ? v->Propiedad->Codigo : "-") + "=" + v->Valor + (v->Desglose == d ? "" : "(other)") + ",";
    t += "|stock ";
    for (TStock* st : d->Stocks) t += st->Almacen->Codigo + "=" + qv::RealToText(st->Stock) + ",";
    t += "|barras " + std::to_string(d->CodigosBarrasCargados) + " ";
    // Both back pointers are checked, to the variant and to this article, since a copied barcode
    // must belong to the new pair.
    for (TCodigoBarras* cb : d->CodigosBarras)
      t += cb->Codigo + "/" + cb->Tipo + (cb->Desglose == d && cb->Articulo == &a ? "" : "(other)") + ",";
    t += "\n";
  }
  return t;
}

// An article taken from another one's load is what its own load would
// have given, without a statement; the load that takes the properties'
// rows from the property list gives what a reload of each property gives;
// a load of several articles gives each what its own load gives.
TEST(ArticuloCopiarConsultaTest, ACopyOfALoadOrALoadOfSeveralIsTheArticlesOwnLoad) {
  // Uses a database of its own and not the fixture's, because it needs the articles CAM001 and
  // GOR001 with their variants in place.
  qv::testing::ErpTestDb db{true};
  db.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_, TIPO) VALUES ('8400000000021', 'CAM001', 2, "
          "'EAN13')");
  // A combination of the T-shirt's properties not stored: the load adds it.
  db.Exec("DELETE FROM DESG_PROP_VAL WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ = 7");
  db.Exec("DELETE FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ = 7");
  db.Exec("DELETE FROM DESGLOSE WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ = 7");
  auto query = db.NewQuery();
  for (const std::string codigo : {"CAM001", "GOR001"}) {
    Referencias r1, r2, r3;
    TArticulo cargado, copia, propio;
    r1.Adjuntar(cargado);
    r2.Adjuntar(copia);
    r3.Adjuntar(propio);
    cargado.SetCodigo(codigo);
    ASSERT_EQ(cargado.Consulta(query.get()), 1) << codigo;
    // Without variants the comparisons below would say little, so the test stops here if there are
    // none.
    ASSERT_GT(cargado.Desgloses->NumDesgloses(), 0) << codigo;

    // Reset right before the call, so that the count of 0 belongs to CopiarConsulta alone.
    qv::db::ResetStatementCounters();
    copia.CopiarConsulta(cargado);
    EXPECT_EQ(qv::db::StatementCounters().Executed, 0u) << codigo;

    propio.SetCodigo(codigo);
    ASSERT_EQ(propio.Consulta(query.get()), 1) << codigo;
    EXPECT_EQ(Foto(copia), Foto(propio)) << codigo;
    // The source is compared as well, to show that copying from it changed nothing in it.
    EXPECT_EQ(Foto(cargado), Foto(propio)) << codigo;

    // Each property reloaded whole before the combinations are completed.
    Referencias r4;
    TArticulo recargado;
    r4.Adjuntar(recargado);
    recargado.SetCodigo(codigo);
    ASSERT_EQ(recargado.Consulta(query.get()), 1);
    recargado.Desgloses->Cargar(query.get(), false);
    // Foto prints this flag, so it is put back to 0; the comparison is about the loaded data, not
    // about the reload marking the article.
    recargado.SetModificado(0);
    EXPECT_EQ(Foto(recargado), Foto(propio)) << codigo;
  }

  // Several articles loaded together are each what its own load gives, in
  // two statements and each one's variants (the T-shirt's union, two
  // properties' values and barcodes; the cap's with one property); one the
  // ERP does not have is left as it was, after a load of its own.
  Referencias r[4], propias[2];
  // Declared after the references, so the articles are destroyed while the objects they point at
  // still exist.
  TArticulo juntos[4], propios[2];
  // CAM001 appears twice, so that repeated articles are each filled, and the unknown code sits in
  // the middle, so that a result written at the wrong position would show.
  const char* const codigos[] = {"CAM001", "NOHAY", "GOR001", "CAM001"};
  std::vector<TArticulo*> lista;
  for (int i = 0; i < 4; ++i) {
    r[i].Adjuntar(juntos[i]);
    juntos[i].SetCodigo(codigos[i]);
    lista.push_back(&juntos[i]);
  }
  for (int i = 0; i < 2; ++i) {
    propias[i].Adjuntar(propios[i]);
    propios[i].SetCodigo(i == 0 ? "CAM001" : "GOR001");
    ASSERT_EQ(propios[i].Consulta(query.get()), 1);
  }
  qv::db::ResetStatementCounters();
  // The result has one entry for each article in list order: 1 for a hit and 0 for the unknown
  // code.
  EXPECT_EQ(TArticulo::ConsultaVarios(query.get(), lista), (std::vector<int32_t>{1, 0, 1, 1}));
  // Two statements shared by the whole list, then, in list order, 4 for the T-shirt, 1 for the
  // unknown code, 3 for the cap and 4 for the T-shirt again: 14 in all. A change in how loads are
  // grouped has to be reflected here.
  EXPECT_EQ(qv::db::StatementCounters().Executed, 2u + 4u + 1u + 3u + 4u);
  EXPECT_EQ(Foto(juntos[0]), Foto(propios[0]));
  EXPECT_EQ(Foto(juntos[3]), Foto(propios[0]));
  EXPECT_EQ(Foto(juntos[2]), Foto(propios[1]));
  EXPECT_EQ(juntos[1].Codigo, "NOHAY");
  EXPECT_EQ(juntos[1].Nuevo, 1);
  EXPECT_EQ(juntos[1].Propiedades->NumElementos(), 0);
}

// ---- failures in the middle of a load or a write ----

TEST_F(ArticuloOpsTest, AFailedVariantLoadReachesTheCaller) {
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, ARTWEB) VALUES ('V1', 'Con tallas', 0)");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
  db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('V1', 'TALLA')");
  // Breaks only the variant part: the article row and its property can still be read, so the error
  // comes in the middle of the load.
  db.Exec("ALTER TABLE DESGLOSE DROP FECHACAD");  // the variant load reads it
  // The dropped column takes effect with the commit, and only then does the load meet the changed
  // table.
  db.Tr().Commit();
  Art x("V1");
  EXPECT_THROW(x.a.ConsultaCompleta(query.get(), true), qv::Exception);
  EXPECT_EQ(x.a.Desgloses->Desgloses.Count(), 0);
  // Actualizado being 1 therefore does not prove that a load finished; a caller must go by the
  // exception.
  EXPECT_EQ(x.a.Actualizado, 1);  // set by the row reader; the load did not end
}

TEST_F(ArticuloOpsTest, AFailedVariantInsertReachesTheCaller) {
  // Takes the key that the new variant will use, so the insert of the variant fails after the
  // article has begun to be saved.
  db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'V2')");
  Art x("V2");
  auto* d = new TDesglose();
  d->Codigo = 1;
  x.a.Desgloses->Anadir(d);
  EXPECT_THROW(x.a.Save(sql.get()), qv::Exception);
  EXPECT_EQ(x.a.Actualizado, 0);
}

// Both blocks use article V3: the first stores it and fails on a property, the second relies on
// that stored row and fails on a variant.
TEST_F(ArticuloOpsTest, FailedPropertyOrVariantWritesOfTheFullUpdateReachTheCaller) {
  {
    Art x("V3");
    // The row has to exist first, so that the failure comes from the property and not from a
    // missing article.
    ASSERT_EQ(x.a.Save(sql.get()), 1);
    auto* p = new TPropiedad();
    p->Codigo = "DEMASIADO_LARGA";  // longer than the column
    x.a.Propiedades->Elementos.Add(p);
    EXPECT_THROW(x.a.Update(sql.get()), qv::Exception);
    EXPECT_EQ(x.a.Actualizado, 0);
  }
  {
    db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'V3')");
    Art x("V3");
    x.a.SetNuevo(0);
    auto* d = new TDesglose();
    d->Codigo = 1;
    // Marked as new and changed, the variant is inserted, and its number 1 is already taken by the
    // row above.
    d->SetNuevo(1);
    d->SetModificado(1);
    x.a.Desgloses->Anadir(d);
    EXPECT_THROW(x.a.ModificarCompleto(sql.get(), query.get(), false), qv::Exception);
    EXPECT_EQ(x.a.Actualizado, 0);
  }
}

// ---- prices and profile ----

TEST_F(ArticuloOpsTest, ModificarPreciosRewritesTheSixRatesOnly) {
  // Ptp is stored as 5 and later changed to 99 in memory together with the name. Neither may reach
  // the row, as this write covers the six rates and nothing else.
  Art x("M1");
  x.a.Ptp = 5;
  ASSERT_EQ(x.a.Save(sql.get()), 1);
  x.a.Tarifa1 = 1;
  x.a.Tarifa1s = 1.1;
  x.a.Tarifa2 = 2;
  x.a.Tarifa2s = 2.2;
  x.a.Tarifa3 = 3;
  x.a.Tarifa3s = 3.3;
  x.a.Ptp = 99;
  x.a.SetNombre("no se escribe");
  EXPECT_EQ(x.a.ModificarPrecios(sql.get()), 1);
  const std::vector<std::pair<const char*, const char*>> columnas = {
      {"TARIFA1", "1"}, {"TARIFA1S", "1.1"}, {"TARIFA2", "2"},  {"TARIFA2S", "2.2"},
      {"TARIFA3", "3"}, {"TARIFA3S", "3.3"}, {"PTP", "5"},      {"NOMBRE", "Articulo M1"}};
  for (const auto& [columna, valor] : columnas) {
    EXPECT_EQ(Valor(std::string("SELECT ") + columna + " FROM ARTICULO WHERE ARTICULO_ = 'M1'"),
              valor)
        << columna;
  }
  EXPECT_EQ(x.a.Actualizado, 1);
  // A code without a row is no error: the call returns 0, the number of articles changed.
  x.a.SetCodigo("NADIE");
  EXPECT_EQ(x.a.ModificarPrecios(sql.get()), 0);
}

TEST_F(ArticuloOpsTest, GuardarPerfilWritesOrDeletesTheProfileRowOrTheArticleRow) {
  // Follows one article through the three outcomes: with a profile and a group the profile row is
  // written, with a profile and a blank group it is deleted, and without a profile the article row
  // is updated.
  Art x("G1");
  x.a.GrupoTPV = "BEB";
  x.a.Posicion = 2;
  x.a.CodigoPerfil = "TERMINAL01-LARGO";
  ASSERT_EQ(x.a.Save(sql.get()), 1);  // writes the profile row too
  EXPECT_EQ(Valor("SELECT GRUPO_ || '/' || POSICION FROM ART_PERFIL WHERE PERFIL_ = 'TERMINAL01' "
                  "AND ARTICULO_ = 'G1'"),
            "BEB/2");
  x.a.Posicion = 7;
  // The new position goes to the profile row alone. The article row keeps the 2 from the insert,
  // so terminals without a profile see no change.
  EXPECT_EQ(x.a.GuardarPerfil(sql.get()), 1);  // update or insert
  EXPECT_EQ(Valor("SELECT POSICION FROM ART_PERFIL WHERE ARTICULO_ = 'G1'"), "7");
  EXPECT_EQ(Valor("SELECT POSICION FROM ARTICULO WHERE ARTICULO_ = 'G1'"), "2");

  // Spaces count as blank here, whereas the insert of an article stores a group made of spaces as
  // it is.
  x.a.GrupoTPV = "  ";  // a blank group removes the profile row
  EXPECT_EQ(x.a.GuardarPerfil(sql.get()), 1);
  EXPECT_EQ(Contar("ART_PERFIL WHERE ARTICULO_ = 'G1'"), 0);

  x.a.CodigoPerfil = "";  // without profile: the article's own row
  x.a.GrupoTPV = "";
  x.a.Posicion = 8;
  EXPECT_EQ(x.a.GuardarPerfil(sql.get()), 1);
  // COALESCE is needed because joining NULL to a text gives NULL in SQL. The result shows that an
  // empty group is stored as NULL next to position 8.
  EXPECT_EQ(Valor("SELECT COALESCE(GRUPO_, 'NULL') || '/' || POSICION FROM ARTICULO WHERE "
                  "ARTICULO_ = 'G1'"),
            "NULL/8");
}

// ---- supplier references ----

TEST_F(ArticuloOpsTest, RefProveedorSaveAndExiste) {
  Art x("R1");
  TRefProveedor ref;
  ref.PROVEEDOR_ = "PRV9";
  ref.REFARTICULO_ = "X-1";
  // Nothing is written and no error is raised; the return value 0 is the only sign, so callers
  // have to look at it.
  EXPECT_EQ(ref.Save(sql.get()), 0);  // no article
  ref.SetArticulo(&x.a);
  EXPECT_FALSE(ref.Existe(query.get()));
  // Clears three codes of the article the reference takes its columns from, to see how each is
  // stored when empty.
  x.r.iva->SetCodigo(0);
  x.r.magnitud->SetCodigo("");
  x.r.proveedor->SetCodigo("");
  EXPECT_EQ(ref.Save(sql.get()), 1);
  EXPECT_TRUE(ref.Existe(query.get()));
  // The parts are "-" for the NULL unit, "-" for the NULL tax, CAMI, ROP and finally an empty
  // text. A NULL supplier would have added a third "-" at the end.
  EXPECT_EQ(Valor("SELECT COALESCE(MAGNITUD_, '-') || COALESCE(IVA_, '-') || SUBFAMILIA_ || "
                  "FAMILIA_ || COALESCE(PROVEEDORHABITUAL_, '-') FROM REFSPROVEEDOR WHERE "
                  "ARTICULO_ = 'R1'"),
            "--CAMIROP");  // the usual supplier as an empty text, not NULL
  // The row takes the reference's own article text.
  TRefProveedor otra;
  otra.PROVEEDOR_ = "PRV9";
  otra.REFARTICULO_ = "X-2";
  otra.Articulo = &x.a;
  // Set after the article pointer and different from that article's code R1. The row is stored
  // under R1-B, so this field and not the article decides the key.
  otra.ARTICULO_ = "R1-B";
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('R1-B', 'B')");
  EXPECT_EQ(otra.Save(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT REFARTICULO_ FROM REFSPROVEEDOR WHERE ARTICULO_ = 'R1-B'"), "X-2");
  TRefProveedor vacia;
  vacia.PROVEEDOR_ = "PRV9";
  vacia.SetArticulo(&x.a);
  EXPECT_EQ(vacia.Save(sql.get()), 0);  // no reference text
  // The text X-1 is stored, but under PRV9. The supplier is part of the lookup, so the same text
  // under PRV8 does not exist.
  ref.PROVEEDOR_ = "PRV8";
  EXPECT_FALSE(ref.Existe(query.get()));
}

}  // namespace
}  // namespace qv::business::testing
