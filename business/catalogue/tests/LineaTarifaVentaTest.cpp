/*
 * Exercises two kinds of line: TLineaTarifaVenta, a line of a sales price list, and
 * TLineaTablaComision, a line of a commission table. Each owns its article, VAT type or family
 * data but merely points at the list or table it belongs to, which the caller must set before
 * Save. The tests follow a line from construction through copying to its database row, with most
 * attention to what a copy leaves untouched and which unset values are stored as NULL.
 */
#include "business/catalogue/LineaTarifaVenta.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/TarifaVenta.h"
#include "business/commercial/Vendedor.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business::testing {
namespace {

TEST(LineaTarifaVentaTest, NewLineOwnsItsObjects) {
  TLineaTarifaVenta l;
  EXPECT_EQ(l.Ptv, 0);
  EXPECT_EQ(l.Dto, 0);
  EXPECT_EQ(l.ImpDto, 0);
  EXPECT_EQ(l.FechaAlta, 0);
  EXPECT_EQ(l.FechaInicial, 0);
  EXPECT_EQ(l.FechaFinal, 0);
  EXPECT_FALSE(l.PeriodoActivo);
  EXPECT_EQ(l.Concepto, "");
  EXPECT_EQ(l.NumLinea, 0);
  EXPECT_EQ(l.Nuevo, 1);
  EXPECT_EQ(l.Actualizado, 0);
  EXPECT_EQ(l.Modificado, 0);
  // The list is not created by the line; it stays null until the caller sets it.
  EXPECT_EQ(l.Tarifa, nullptr);
  ASSERT_NE(l.Articulo, nullptr);
  EXPECT_EQ(l.Articulo->Codigo, "");
  EXPECT_NE(l.Articulo->Magnitud, nullptr);
  EXPECT_NE(l.Articulo->Proveedor, nullptr);
  // The line's own VAT type, subfamily and family are apart from the
  // article's; the subfamily has a family of its own.
  EXPECT_NE(l.Articulo->Iva, &l.Iva);
  EXPECT_NE(l.Articulo->SubFamilia, &l.SubFamilia);
  EXPECT_NE(l.Articulo->Familia, &l.Familia);
  ASSERT_NE(l.SubFamilia.Familia, nullptr);
  EXPECT_NE(l.SubFamilia.Familia, &l.Familia);
  // Here -1 stands for no VAT type; Save stores NULL for it.
  EXPECT_EQ(l.Iva.Codigo, -1);
  l.SetNumLinea(3);
  EXPECT_EQ(l.NumLinea, 3);
}

// A copy duplicates the contents of the owned objects but not the link to the list or the state
// flags. The source dies before the checks, so shared objects would show up as dangling pointers.
TEST(LineaTarifaVentaTest, CopyTakesValuesAndContentsButKeepsListAndFlags) {
  TTarifaVenta lista1;
  TTarifaVenta lista2;
  TLineaTarifaVenta copia;
  copia.Tarifa = &lista2;
  {
    TLineaTarifaVenta o;
    o.Tarifa = &lista1;
    o.Ptv = 9.5;
    o.Dto = 10;
    o.ImpDto = 0.95;
    o.FechaAlta = 45000;
    o.FechaInicial = 45001;
    o.FechaFinal = 45002;
    o.PeriodoActivo = true;
    o.Concepto = "Oferta";
    o.SetNumLinea(4);
    // Both flags differ from those of a new line, so copying them by mistake would be noticed.
    o.Nuevo = 0;
    o.Actualizado = 1;
    o.Articulo->SetCodigo("A1");
    o.Articulo->Magnitud->SetCodigo("KG");
    o.Iva.SetCodigo(21);
    o.SubFamilia.SetCodigo("SF");
    o.SubFamilia.Familia->SetCodigo("SFF");
    o.Familia.SetCodigo("FAM");
    copia = o;
  }
  EXPECT_EQ(copia.Tarifa, &lista2);
  EXPECT_EQ(copia.Nuevo, 1);
  EXPECT_EQ(copia.Actualizado, 0);
  EXPECT_EQ(copia.Ptv, 9.5);
  EXPECT_EQ(copia.Dto, 10);
  EXPECT_EQ(copia.ImpDto, 0.95);
  EXPECT_EQ(copia.FechaAlta, 45000);
  EXPECT_EQ(copia.FechaInicial, 45001);
  EXPECT_EQ(copia.FechaFinal, 45002);
  EXPECT_TRUE(copia.PeriodoActivo);
  EXPECT_EQ(copia.Concepto, "Oferta");
  // The line number does travel with the copy here, unlike in TLineaTablaComision.
  EXPECT_EQ(copia.NumLinea, 4);
  EXPECT_EQ(copia.Articulo->Codigo, "A1");
  EXPECT_EQ(copia.Articulo->Magnitud->Codigo, "KG");
  EXPECT_EQ(copia.Iva.Codigo, 21);
  EXPECT_EQ(copia.SubFamilia.Codigo, "SF");
  EXPECT_EQ(copia.SubFamilia.Familia->Codigo, "SFF");
  EXPECT_EQ(copia.Familia.Codigo, "FAM");
}

// Assignment takes the commission and the codes but keeps the target's own number and table:
// NumLinea stays 1 although the source has 7.
TEST(LineaTablaComisionTest, NewLineAndCopyKeepNumberAndTable) {
  TLineaTablaComision l;
  EXPECT_EQ(l.NumLinea, -1);
  EXPECT_EQ(l.Comision, 0);
  EXPECT_EQ(l.Tabla, nullptr);
  ASSERT_NE(l.Articulo, nullptr);
  // This line's article is built without a subfamily, and the line's subfamily without a family,
  // so neither link may be followed unchecked.
  EXPECT_EQ(l.Articulo->SubFamilia, nullptr);
  EXPECT_EQ(l.SubFamilia.Familia, nullptr);

  TTablaComision tabla;
  TLineaTablaComision o;
  o.Articulo->SetCodigo("A1");
  o.Articulo->SetNombre("Uno");
  o.SubFamilia.SetCodigo("SF");
  o.Familia.SetCodigo("FAM");
  o.SetComision(2.5);
  o.SetNumLinea(7);
  o.Tabla = &tabla;
  l.SetNumLinea(1);
  l = o;
  EXPECT_EQ(l.NumLinea, 1);
  EXPECT_EQ(l.Tabla, nullptr);
  EXPECT_EQ(l.Comision, 2.5);
  EXPECT_EQ(l.Articulo->Codigo, "A1");
  EXPECT_EQ(l.Articulo->Nombre, "Uno");
  EXPECT_EQ(l.SubFamilia.Codigo, "SF");
  EXPECT_EQ(l.Familia.Codigo, "FAM");
}

class LineaTablaComisionDbTest : public CatalogueDbTest {};

// The row names only a subfamily. Its family's name arrives through the join, so Familia ends with
// the name Bebidas but an empty code, because the row's own FAMILIA_ is NULL.
TEST_F(LineaTablaComisionDbTest, LeerCamposReadsTheJoinedNamesAndSkipsMissingColumns) {
  db.Exec("INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('F1', 'Bebidas')");
  db.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('S1', 'F1', 'Zumos')");
  db.Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, SUBFAMILIA_, COMISION) "
          "VALUES (1, 0, 'S1', 3.5)");
  const std::string sql =
      "SELECT C.*, A.NOMBRE AS NOMART, S.NOMBRE AS NOMSUBF, F.NOMBRE AS NOMFAM "
      "FROM COMISIONVENDEDOR C LEFT JOIN ARTICULO A ON A.ARTICULO_ = C.ARTICULO_ "
      "LEFT JOIN SUBFAMILIA S ON S.SUBFAMILIA_ = C.SUBFAMILIA_ "
      "LEFT JOIN FAMILIA F ON F.FAMILIA_ = S.FAMILIA_";
  TLineaTablaComision l;
  l.SetNumLinea(5);
  l.Articulo->SetCodigo("PREV");
  l.LeerCampos(&Abrir(sql));
  // The row holds NUM_LIN 0, but LeerCampos does not touch the line's number.
  EXPECT_EQ(l.NumLinea, 5);
  // ARTICULO_ is present but NULL, which empties the earlier PREV.
  EXPECT_EQ(l.Articulo->Codigo, "");
  EXPECT_EQ(l.Articulo->Nombre, "");
  EXPECT_EQ(l.SubFamilia.Codigo, "S1");
  EXPECT_EQ(l.SubFamilia.Nombre, "Zumos");
  EXPECT_EQ(l.Familia.Codigo, "");
  EXPECT_EQ(l.Familia.Nombre, "Bebidas");
  EXPECT_EQ(l.Comision, 3.5);

  // With COMISION as the sole column, the fields without a column keep what they had.
  TLineaTablaComision solo;
  solo.Familia.SetCodigo("KEEP");
  solo.LeerCampos(&Abrir("SELECT COMISION FROM COMISIONVENDEDOR"));
  EXPECT_EQ(solo.Comision, 3.5);
  EXPECT_EQ(solo.Familia.Codigo, "KEEP");
}

TEST_F(LineaTablaComisionDbTest, SaveWritesTheTableCodeAndNullForEmptyCodes) {
  TTablaComision tabla;
  tabla.Codigo = 3;
  auto sql = db.NewSQL();
  struct Caso {
    int32_t num;
    const char* articulo;
    const char* subfamilia;
    const char* familia;
  };
  // The blank family in the second case must be stored as NULL too, so a code of spaces counts as
  // empty.
  const std::vector<Caso> casos = {
      {0, "", "S1", ""},
      {1, "A1", "", " "},
      {2, "", "", "F1"},
  };
  for (const Caso& c : casos) {
    TLineaTablaComision l;
    l.Tabla = &tabla;
    l.SetNumLinea(c.num);
    l.Articulo->SetCodigo(c.articulo);
    l.SubFamilia.SetCodigo(c.subfamilia);
    l.Familia.SetCodigo(c.familia);
    // Gives 0, 1.25 and 2.5, which a double holds exactly, so the comparison below can be strict.
    l.SetComision(1.25 * c.num);
    EXPECT_EQ(l.Save(sql.get()), 1);
  }
  auto& q = Abrir(
      "SELECT TABLACOMISION_, NUM_LIN, ARTICULO_, SUBFAMILIA_, FAMILIA_, COMISION "
      "FROM COMISIONVENDEDOR ORDER BY NUM_LIN");
  // Rows and cases advance together because the query sorts by NUM_LIN and the cases are listed in
  // ascending order.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.num);
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("TABLACOMISION_").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("NUM_LIN").AsInteger(), c.num);
    EXPECT_EQ(q.FieldByName("ARTICULO_").IsNull(), std::string(c.articulo).empty());
    EXPECT_EQ(q.FieldByName("SUBFAMILIA_").IsNull(), std::string(c.subfamilia).empty());
    // Trimmed, unlike the two checks above, because this column has the case made of a space.
    EXPECT_EQ(q.FieldByName("FAMILIA_").IsNull(), qv::Trim(c.familia).empty());
    EXPECT_EQ(q.FieldByName("COMISION").AsDouble(), 1.25 * c.num);
    q.Next();
  }

  // The same line twice, and a line without table: the database refuses.
  TLineaTablaComision l;
  l.Tabla = &tabla;
  // Number 0 was already saved under table 3.
  l.SetNumLinea(0);
  EXPECT_THROW(l.Save(sql.get()), qv::Exception);
  TLineaTablaComision suelta;
  suelta.SetNumLinea(9);
  EXPECT_THROW(suelta.Save(sql.get()), qv::Exception);
}

// The fixture's list has code 4, the same code that Fila searches for, so the two must change
// together.
class LineaTarifaVentaDbTest : public CatalogueDbTest {
 protected:
  LineaTarifaVentaDbTest() { tarifa.Codigo = 4; }

  qv::db::TIBQuery& Fila(int32_t num) {
    return Abrir("SELECT * FROM TARIFASVENTA WHERE TARIFA_ = 4 AND NUMLIN_ = " +
                 std::to_string(num));
  }

  TTarifaVenta tarifa;
  // Created while the fixture is constructed, before SetUp runs, so db must already be usable by
  // then.
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
};

TEST_F(LineaTarifaVentaDbTest, SaveWritesValuesWithTheNullRulesAndResetsTheFlags) {
  TLineaTarifaVenta l;
  l.Tarifa = &tarifa;
  l.SetNumLinea(1);
  l.Articulo->SetCodigo("ART1");
  // Breakdowns 1 to 3 are added and 2 and 3 are selected; the row can hold just one, and it has to
  // be 2.
  for (int32_t n = 1; n <= 3; ++n) {
    auto* d = new TDesglose();
    d->SetCodigo(n);
    d->Seleccionado = n >= 2;
    l.Articulo->Desgloses->Anadir(d);
  }
  l.Ptv = 12.5;
  l.Dto = 10;
  l.ImpDto = 1.25;
  // The time of day is lost on saving: 14:30 on 5 March is read back as 5 March with no time.
  l.FechaAlta = qv::EncodeDateTime(2024, 3, 5, 14, 30, 0);
  l.FechaInicial = qv::EncodeDate(2024, 4, 1);
  l.FechaFinal = qv::EncodeDate(2024, 4, 30);
  l.PeriodoActivo = true;
  l.Concepto = "Primavera";
  l.Iva.SetCodigo(2);
  // Raised beforehand so that the reset made by Save can be seen; Nuevo is already 1 from
  // construction.
  l.Modificado = 1;
  l.Actualizado = 1;
  EXPECT_EQ(l.Save(sql.get()), 1);
  EXPECT_EQ(l.Nuevo, 0);
  EXPECT_EQ(l.Modificado, 0);
  EXPECT_EQ(l.Actualizado, 0);

  auto& f = Fila(1);
  EXPECT_EQ(f.FieldByName("ARTICULO_").AsString(), "ART1");
  EXPECT_TRUE(f.FieldByName("FAMILIA_").IsNull());
  EXPECT_TRUE(f.FieldByName("SUBFAMILIA_").IsNull());
  EXPECT_EQ(f.FieldByName("DESGLOSE_").AsInteger(), 2);  // the first selected
  EXPECT_EQ(f.FieldByName("PTV").AsDouble(), 12.5);
  EXPECT_EQ(f.FieldByName("DTO").AsDouble(), 10);
  EXPECT_EQ(f.FieldByName("IMPDTO").AsDouble(), 1.25);
  EXPECT_EQ(f.FieldByName("FECHAALTA").AsDateTime(), qv::EncodeDate(2024, 3, 5));
  EXPECT_EQ(f.FieldByName("FECHAINICIAL").AsDateTime(), qv::EncodeDate(2024, 4, 1));
  EXPECT_EQ(f.FieldByName("FECHAFINAL").AsDateTime(), qv::EncodeDate(2024, 4, 30));
  EXPECT_EQ(f.FieldByName("PERIODOACTIVO").AsString(), "S");
  EXPECT_EQ(f.FieldByName("CONCEPTO").AsString(), "Primavera");
  EXPECT_EQ(f.FieldByName("IVA_").AsInteger(), 2);
}

TEST_F(LineaTarifaVentaDbTest, UnsetValuesGoInAsNullNoOrNowAndWhatTheLineNames) {
  struct Caso {
    int32_t num;
    int32_t iva;
    const char* familia;
    const char* subfamilia;
  };
  // The VAT codes -1 and 0 must both be stored as NULL, and 3 as itself.
  const std::vector<Caso> casos = {
      {0, -1, "", ""},    // as constructed: names nothing
      {1, 0, "F1", ""},   // a family alone
      {2, 3, "", "S1"},   // a subfamily alone
  };
  // Taken before the first Save to give the lower limit for the entry dates.
  const qv::TDateTime antes = qv::Now();
  for (const Caso& c : casos) {
    TLineaTarifaVenta l;
    l.Tarifa = &tarifa;
    l.SetNumLinea(c.num);
    l.Iva.SetCodigo(c.iva);
    l.Familia.SetCodigo(c.familia);
    l.SubFamilia.SetCodigo(c.subfamilia);
    ASSERT_EQ(l.Save(sql.get()), 1);
    SCOPED_TRACE(c.num);
    auto& f = Fila(c.num);
    EXPECT_TRUE(f.FieldByName("ARTICULO_").IsNull());
    EXPECT_EQ(f.FieldByName("FAMILIA_").IsNull(), std::string(c.familia).empty());
    EXPECT_EQ(f.FieldByName("SUBFAMILIA_").IsNull(), std::string(c.subfamilia).empty());
    EXPECT_EQ(f.FieldByName("IVA_").IsNull(), c.iva <= 0);
    // Without a selected breakdown the column gets 0, not NULL.
    EXPECT_EQ(f.FieldByName("DESGLOSE_").AsInteger(), 0);
    EXPECT_TRUE(f.FieldByName("FECHAINICIAL").IsNull());
    EXPECT_TRUE(f.FieldByName("FECHAFINAL").IsNull());
    EXPECT_EQ(f.FieldByName("PERIODOACTIVO").AsString(), "N");
    EXPECT_EQ(f.FieldByName("CONCEPTO").AsString(), "");
    // An empty text is stored as such, unlike the empty codes, which become NULL.
    EXPECT_FALSE(f.FieldByName("CONCEPTO").IsNull());
    // No date of entry: the current date and time.
    const qv::TDateTime alta = f.FieldByName("FECHAALTA").AsDateTime();
    // TDateTime counts in days, so 1.0 / 86400 is one second of tolerance on either side.
    EXPECT_GE(alta, antes - 1.0 / 86400);
    EXPECT_LE(alta, qv::Now() + 1.0 / 86400);
  }
}

TEST_F(LineaTarifaVentaDbTest, ACopySavedInAnotherListGoesUnderThatListsCode) {
  TLineaTarifaVenta origen;
  origen.Tarifa = &tarifa;
  origen.SetNumLinea(6);
  origen.Articulo->SetCodigo("ART9");
  TTarifaVenta otra;
  otra.Codigo = 8;
  TLineaTarifaVenta copia;
  // Set before the assignment, which must not replace it with the list of origen.
  copia.Tarifa = &otra;
  copia = origen;
  ASSERT_EQ(copia.Save(sql.get()), 1);
  auto& f = Abrir("SELECT TARIFA_, NUMLIN_, ARTICULO_ FROM TARIFASVENTA");
  // The code comes from the list the line points at when it is saved: 8, not 4, while number 6
  // came with the copy.
  EXPECT_EQ(f.FieldByName("TARIFA_").AsInteger(), 8);
  EXPECT_EQ(f.FieldByName("NUMLIN_").AsInteger(), 6);
  EXPECT_EQ(f.FieldByName("ARTICULO_").AsString(), "ART9");

  // The same line again, and a line without list: the database refuses.
  EXPECT_THROW(copia.Save(sql.get()), qv::Exception);
  TLineaTarifaVenta suelta;
  // Tarifa is still null here, and Save must end in an exception.
  EXPECT_THROW(suelta.Save(sql.get()), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
