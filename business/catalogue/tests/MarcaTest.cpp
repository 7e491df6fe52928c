/*
 * Checks how brands (TMarca) and units of measure (TMagnitud) reset, copy, load, save, update and
 * delete. The plain tests work in memory; the MarcaDbTest ones insert rows through db, then either
 * hand LeerCampos a cursor from Abrir or run the object's own operations on a query or SQL object
 * from db. Ensuciar moves the base fields away from their defaults so that a reset or a skipped
 * copy shows, and ExpectFlags compares the three state flags after a database step. The two
 * classes treat Dato1 and Dato2 differently, so expectations for one do not carry over to the
 * other.
 */
#include "business/catalogue/Marca.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/db/IBX.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Gives the five base fields checked here values that a new object does not have: Dato1 7 and
// Dato2 -3 against 0, Nuevo 0 against 1, and the other two flags 1 against 0. With default values,
// a check after Limpiar or a copy would pass whether the field was touched or not.
void Ensuciar(TObjetoGestion& o) {
  o.Dato1 = 7;
  o.Dato2 = -3;
  o.SetNuevo(0);
  o.SetModificado(1);
  o.SetActualizado(1);
}

TEST(MarcaTest, NewBrandIsEmptyAndLimpiarRestoresIt) {
  TMarca m;
  EXPECT_EQ(m.Codigo, "");
  EXPECT_EQ(m.Nombre, "");
  EXPECT_EQ(m.Descripcion, "");

  m.SetCodigo("12");
  m.SetNombre("Acme");
  m.SetDescripcion("Herramientas");
  Ensuciar(m);
  m.Limpiar();
  EXPECT_EQ(m.Codigo, "");
  EXPECT_EQ(m.Nombre, "");
  EXPECT_EQ(m.Descripcion, "");
  // For a brand the reset reaches the spare values too, so 7 and -3 are back to 0; a unit keeps
  // them.
  EXPECT_EQ(m.Dato1, 0u);
  EXPECT_EQ(m.Dato2, 0);
  EXPECT_EQ(m.Nuevo, 1);
  EXPECT_EQ(m.Modificado, 0);
  EXPECT_EQ(m.Actualizado, 0);
}

// The key is text, so "0042" comes back with its leading zeros, which a numeric key would turn
// into 42. While just the name is set the description stays empty: there is no fallback to Nombre.
TEST(MarcaTest, KeyAndDescriptionAreTheCodeAndTheDescriptionNotTheName) {
  TMarca m;
  m.SetClave(Variant("0042"));
  m.SetNombre("Acme");
  EXPECT_EQ(m.Codigo, "0042");
  EXPECT_TRUE(m.GetClave().IsString());
  EXPECT_EQ(m.GetClave().ToString(), "0042");
  EXPECT_EQ(m.GetDescripcion(), "");
  m.SetDescripcion("Herramientas de taller");
  EXPECT_EQ(m.GetDescripcion(), "Herramientas de taller");
}

// Assignment brings over the three texts and 7 and -3, but b keeps its own flags: a holds 0, 1, 1
// and b still shows 1, 0, 0, so the copy of a changed brand counts as new and unmodified.
TEST(MarcaTest, CopyCarriesTheFieldsAndSpareValuesButNotTheFlags) {
  TMarca a;
  a.SetCodigo("5");
  a.SetNombre("Acme");
  a.SetDescripcion("d");
  Ensuciar(a);
  TMarca b;
  b = a;
  EXPECT_EQ(b.Codigo, "5");
  EXPECT_EQ(b.Nombre, "Acme");
  EXPECT_EQ(b.Descripcion, "d");
  EXPECT_EQ(b.Dato1, 7u);
  EXPECT_EQ(b.Dato2, -3);
  EXPECT_EQ(b.Nuevo, 1);
  EXPECT_EQ(b.Modificado, 0);
  EXPECT_EQ(b.Actualizado, 0);
}

// A unit's reset clears its own four fields and restores the flags to 1, 0, 0, yet 7 and -3
// survive it. Code that reuses a unit after Limpiar has to reset Dato1 and Dato2 itself if it
// needs them at 0.
TEST(MagnitudTest, NewUnitIsEmptyAndLimpiarLeavesTheSpareValues) {
  TMagnitud u;
  EXPECT_EQ(u.Codigo, "");
  EXPECT_EQ(u.Descripcion, "");
  EXPECT_FALSE(u.Sexagesimal);
  EXPECT_FALSE(u.PorCajas);

  u.SetCodigo("KG");
  u.Descripcion = "Kilos";
  u.Sexagesimal = true;
  u.SetPorCajas(true);
  Ensuciar(u);
  u.Limpiar();
  EXPECT_EQ(u.Codigo, "");
  EXPECT_EQ(u.Descripcion, "");
  EXPECT_FALSE(u.Sexagesimal);
  EXPECT_FALSE(u.PorCajas);
  EXPECT_EQ(u.Nuevo, 1);
  EXPECT_EQ(u.Modificado, 0);
  EXPECT_EQ(u.Actualizado, 0);
  EXPECT_EQ(u.Dato1, 7u);
  EXPECT_EQ(u.Dato2, -3);
}

TEST(MagnitudTest, CopyCarriesTheFieldsAndFlagsButNothingOfTheBase) {
  TMagnitud a;
  a.SetCodigo("HR");
  a.Descripcion = "Horas";
  a.Sexagesimal = true;
  a.SetPorCajas(true);
  Ensuciar(a);
  TMagnitud b;
  b = a;
  EXPECT_EQ(b.Codigo, "HR");
  EXPECT_EQ(b.Descripcion, "Horas");
  EXPECT_TRUE(b.Sexagesimal);
  EXPECT_TRUE(b.PorCajas);
  EXPECT_EQ(b.GetClave().ToString(), "HR");
  EXPECT_EQ(b.GetDescripcion(), "Horas");
  // b still has the 0 and 0 it was built with although a holds 7 and -3; the same assignment
  // between brands would have copied them.
  EXPECT_EQ(b.Dato1, 0u);
  EXPECT_EQ(b.Dato2, 0);
  EXPECT_EQ(b.Nuevo, 1);
  EXPECT_EQ(b.Modificado, 0);
}

using MarcaDbTest = CatalogueDbTest;

TEST_F(MarcaDbTest, LeerCamposReadsTheRowAndNeedsAllThreeColumns) {
  db.Exec("INSERT INTO MARCA VALUES ('7', 'Acme', NULL)");
  TMarca m;
  // Without an old text here, the empty description expected below would also pass if the NULL
  // column were skipped instead of read.
  m.SetDescripcion("vieja");
  m.LeerCampos(&Abrir("SELECT * FROM MARCA"));
  EXPECT_EQ(m.Codigo, "7");
  EXPECT_EQ(m.Nombre, "Acme");
  EXPECT_EQ(m.Descripcion, "");  // NULL reads as empty
  EXPECT_EQ(m.Nuevo, 0);
  EXPECT_EQ(m.Modificado, 0);
  EXPECT_EQ(m.Actualizado, 1);

  // This query lacks DESCRIPCION. A column that is NULL is accepted, but one that is absent makes
  // the brand's load throw.
  TMarca parcial;
  EXPECT_THROW(parcial.LeerCampos(&Abrir("SELECT MARCA_, MARCA FROM MARCA")), qv::Exception);
}

// Just the capital letter S means true; N, a lower-case s and NULL all give false. Data written
// with another letter case would therefore lose its flags on load.
TEST_F(MarcaDbTest, MagnitudFlagsAreTrueExactlyForS) {
  struct Caso {
    const char* codigo;
    // Goes into the INSERT as raw SQL, so it carries its own quotes and commas and must keep the
    // table's column order.
    const char* valores;  // DESCRIPCION, SEXAGESIMAL, PORCAJAS
    bool sexagesimal;
    bool porCajas;
  };
  const std::vector<Caso> casos = {
      {"A", "'Cajas', 'N', 'S'", false, true},
      {"B", "'Horas', 'S', 'N'", true, false},
      {"C", "'Minus', 's', 's'", false, false},
      {"D", "NULL, NULL, NULL", false, false},
  };
  for (const auto& c : casos) {
    db.Exec(std::string("INSERT INTO MAGNITUD VALUES ('") + c.codigo + "', " + c.valores + ")");
  }
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    TMagnitud u;
    // Both flags start as the opposite of what is expected, so the load has to write them. For row
    // A they begin true and false and must end false and true.
    u.Sexagesimal = !c.sexagesimal;
    u.PorCajas = !c.porCajas;
    u.Descripcion = "vieja";
    u.LeerCampos(&Abrir(std::string("SELECT * FROM MAGNITUD WHERE MAGNITUD_ = '") + c.codigo + "'"));
    EXPECT_EQ(u.Codigo, c.codigo);
    EXPECT_EQ(u.Sexagesimal, c.sexagesimal);
    EXPECT_EQ(u.PorCajas, c.porCajas);
    EXPECT_EQ(u.Actualizado, 1);
    EXPECT_EQ(u.Nuevo, 0);
  }
  TMagnitud d;
  d.LeerCampos(&Abrir("SELECT * FROM MAGNITUD WHERE MAGNITUD_ = 'A'"));
  EXPECT_EQ(d.Descripcion, "Cajas");
}

// Unlike a brand, a unit takes the columns that the row offers and leaves the fields of absent
// ones alone. The code is the exception: without MAGNITUD_ the load throws. The lower-case column
// names in the first query find the same fields.
TEST_F(MarcaDbTest, MagnitudReadsOnlyTheColumnsTheRowHas) {
  db.Exec("INSERT INTO MAGNITUD VALUES ('KG', 'Kilos', 'N', 'N')");
  TMagnitud u;
  // The stored row has N in both flag columns, so a load that fetched them anyway would turn these
  // to false.
  u.Sexagesimal = true;
  u.PorCajas = true;
  u.LeerCampos(&Abrir("SELECT magnitud_, descripcion FROM MAGNITUD"));
  EXPECT_EQ(u.Codigo, "KG");
  EXPECT_EQ(u.Descripcion, "Kilos");
  EXPECT_TRUE(u.Sexagesimal);
  EXPECT_TRUE(u.PorCajas);

  TMagnitud solo;
  solo.Descripcion = "sin tocar";
  solo.LeerCampos(&Abrir("SELECT MAGNITUD_ FROM MAGNITUD"));
  EXPECT_EQ(solo.Codigo, "KG");
  EXPECT_EQ(solo.Descripcion, "sin tocar");

  TMagnitud sinCodigo;
  EXPECT_THROW(sinCodigo.LeerCampos(&Abrir("SELECT DESCRIPCION FROM MAGNITUD")), qv::Exception);
}

// Takes the flags in the order Nuevo, Modificado, Actualizado: 1, 0, 0 is a new object, 0, 0, 0 a
// saved one and 0, 0, 1 one just loaded or updated. A failure is reported at the lines below, not
// at the call.
void ExpectFlags(const TObjetoGestion& o, int nuevo, int modificado, int actualizado) {
  EXPECT_EQ(o.Nuevo, nuevo);
  EXPECT_EQ(o.Modificado, modificado);
  EXPECT_EQ(o.Actualizado, actualizado);
}

// Follows one brand through insert, load, update and delete. The numeric results are the rows
// affected or found, and Save is purely an insert, so calling it twice with one code throws
// instead of updating.
TEST_F(MarcaDbTest, BrandSavesLoadsUpdatesAndDeletesByItsCode) {
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  TMarca m;
  m.SetCodigo("AC1");
  m.SetNombre("Acme");
  m.SetDescripcion("");
  Ensuciar(m);
  EXPECT_EQ(m.Save(sql.get()), 1);
  ExpectFlags(m, 0, 0, 0);
  // A second insert of the same code is the database's error.
  EXPECT_THROW(m.Save(sql.get()), qv::Exception);

  TMarca leida;
  leida.SetCodigo("AC1");
  EXPECT_EQ(leida.Consulta(q.get()), 1);
  EXPECT_EQ(leida.Nombre, "Acme");
  EXPECT_EQ(leida.Descripcion, "");  // an empty text is stored as it is, not NULL
  EXPECT_EQ(Abrir("SELECT COUNT(*) FROM MARCA WHERE DESCRIPCION = ''").Fields(0).AsInteger(), 1);
  ExpectFlags(leida, 0, 0, 1);

  leida.SetNombre("Acme Ibérica");
  leida.SetDescripcion("Herramientas");
  leida.SetModificado(1);
  EXPECT_EQ(leida.Update(sql.get()), 1);
  // Update clears Modificado and keeps Actualizado at 1, whereas Save above left Actualizado at 0.
  ExpectFlags(leida, 0, 0, 1);
  TMarca otra;
  otra.SetCodigo("AC1");
  ASSERT_EQ(otra.Consulta(q.get()), 1);
  EXPECT_EQ(otra.Nombre, "Acme Ibérica");
  EXPECT_EQ(otra.GetDescripcion(), "Herramientas");

  // A code that is not stored is no error: update and load both answer 0, and the name "x" shows
  // that the miss does not clear the object.
  TMarca ausente;
  ausente.SetCodigo("NO");
  ausente.SetNombre("x");
  EXPECT_EQ(ausente.Update(sql.get()), 0);
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(ausente.Nombre, "x");

  EXPECT_TRUE(otra.Existe(q.get()));
  EXPECT_EQ(otra.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("MARCA"), 0);
  EXPECT_FALSE(otra.Existe(q.get()));
}

// New brands take the first free plain number; codes with letters or
// leading zeros do not count.
TEST_F(MarcaDbTest, NewBrandCodeIsTheFirstFreePlainNumber) {
  // Of the plain numbers 1, 2, 3 and 5 are taken, so 4 is the first gap. The large code 12345678
  // shows that the result is not the highest number plus one.
  for (const char* c : {"1", "2", "3", "5", "007", "A1", "12345678"}) {
    db.Exec(std::string("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('") + c + "', 'm')");
  }
  auto q = db.NewQuery();
  TMarca m;
  const Variant codigo = m.NuevoCodigo(q.get());
  ASSERT_TRUE(codigo.IsString());
  EXPECT_EQ(codigo.ToString(), "4");
  m.SetCodigo(codigo.ToString());
  m.SetNombre("Nueva");
  auto sql = db.NewSQL();
  EXPECT_EQ(m.Save(sql.get()), 1);
  TMarca siguiente;
  // With 4 now stored, 1 to 5 are all taken and the next gap is 6.
  EXPECT_EQ(siguiente.NuevoCodigo(q.get()).ToString(), "6");
}

// Save writes "kg" as "KG", but Consulta and Update compare the code exactly as the object holds
// it. A caller that saved in lower case must set the upper-case code before it looks the unit up
// again.
TEST_F(MarcaDbTest, UnitIsStoredInUpperCaseAndFoundOnlySo) {
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  TMagnitud u;
  u.SetCodigo("kg");
  u.Descripcion = "Kilos";
  u.SetPorCajas(true);
  Ensuciar(u);
  EXPECT_EQ(u.Save(sql.get()), 1);
  ExpectFlags(u, 0, 0, 0);
  // Reads the raw columns, because a load into TMagnitud would hide how the flags are stored:
  // false as N and true as S.
  auto& fila = Abrir("SELECT MAGNITUD_, SEXAGESIMAL, PORCAJAS FROM MAGNITUD");
  EXPECT_EQ(fila.FieldByName("MAGNITUD_").AsString(), "KG");
  EXPECT_EQ(fila.FieldByName("SEXAGESIMAL").AsString(), "N");
  EXPECT_EQ(fila.FieldByName("PORCAJAS").AsString(), "S");

  TMagnitud minus;
  minus.SetCodigo("kg");
  minus.Descripcion = "sin tocar";
  EXPECT_EQ(minus.Consulta(q.get()), 0);
  EXPECT_EQ(minus.Descripcion, "sin tocar");
  ExpectFlags(minus, 1, 0, 0);

  TMagnitud mayus;
  mayus.SetCodigo("KG");
  // Set so that the 0 expected after the load proves that Consulta clears the flag.
  mayus.SetModificado(1);
  EXPECT_EQ(mayus.Consulta(q.get()), 1);
  EXPECT_EQ(mayus.Descripcion, "Kilos");
  EXPECT_TRUE(mayus.PorCajas);
  EXPECT_FALSE(mayus.Sexagesimal);
  ExpectFlags(mayus, 0, 0, 1);

  mayus.Descripcion = "Kilogramos";
  mayus.Sexagesimal = true;
  mayus.SetPorCajas(false);
  EXPECT_EQ(mayus.Update(sql.get()), 1);
  ExpectFlags(mayus, 0, 0, 1);
  TMagnitud otra;
  otra.SetCodigo("KG");
  ASSERT_EQ(otra.Consulta(q.get()), 1);
  EXPECT_EQ(otra.Descripcion, "Kilogramos");
  EXPECT_TRUE(otra.Sexagesimal);
  EXPECT_FALSE(otra.PorCajas);

  // The update compares the code as stored: a lower-case key updates nothing.
  EXPECT_EQ(minus.Update(sql.get()), 0);
  EXPECT_THROW(u.Save(sql.get()), qv::Exception);  // KG is taken

  EXPECT_EQ(otra.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("MAGNITUD"), 0);
}

TEST_F(MarcaDbTest, UnitLoadFailuresReachTheCaller) {
  db.Exec("DROP TABLE MAGNITUD");
  auto q = db.NewQuery();
  TMagnitud u;
  u.SetCodigo("KG");
  EXPECT_THROW(u.Consulta(q.get()), qv::Exception);
  // The query must be closed even when its statement fails.
  EXPECT_FALSE(q->Active());
}

// The base's loads, tests and deletes report their failures by the display
// names "Marca" and "Magnitud" and answer with nothing found.
TEST_F(MarcaDbTest, BaseOperationsReportFailuresByTheDisplayName) {
  db.Exec("DROP TABLE MARCA");
  db.Exec("DROP TABLE MAGNITUD");
  // The recording sink has to be in place before the first failing call, or the three entries
  // counted below would not all arrive.
  auto errores = std::make_shared<qv::RecordingErrorSink>();
  qv::ScopedErrorSink alcance(errores);
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TMarca m;
  m.SetCodigo("1");
  m.SetNombre("sin tocar");
  // A failed load or existence test is reported and reaches the caller.
  EXPECT_THROW(m.Consulta(q.get()), qv::db::EIBError);
  EXPECT_EQ(m.Nombre, "sin tocar");
  EXPECT_THROW(m.Existe(q.get()), qv::db::EIBError);
  TMagnitud u;
  u.SetCodigo("KG");
  u.SetNuevo(1);
  // A failed delete behaves differently from the two calls above: it does not throw but reports
  // the error and answers 0, so the result alone does not reveal the failure.
  EXPECT_EQ(u.Eliminar(sql.get()), 0);
  EXPECT_EQ(u.Nuevo, 1);  // flags unchanged after a failed delete
  const auto entradas = errores->Entries();
  // Stops the test on a wrong count, since the indexing below would run past the end with fewer
  // entries.
  ASSERT_EQ(entradas.size(), 3u);
  EXPECT_EQ(entradas[0].caption, "Error");
  EXPECT_EQ(entradas[0].text, "Consulta - Marca\n\n");
  EXPECT_EQ(entradas[1].text, "Existe - Marca\n\n");
  // rfind with position 0 tests for a prefix. The delete's entry must also be longer than that
  // heading, meaning that an error text follows it, while the two load entries must equal their
  // headings exactly.
  EXPECT_EQ(entradas[2].text.rfind("Eliminar - Magnitud\n\n", 0), 0u);
  EXPECT_GT(entradas[2].text.size(), std::string("Eliminar - Magnitud\n\n").size());
}

}  // namespace
}  // namespace qv::business::testing
