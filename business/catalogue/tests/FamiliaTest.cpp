/*
 * Pins down product families and subfamilies: clearing, copying, reading rows under aliases or
 * plain names, loading a list, and saving or updating with property links. The in-memory tests
 * settle who owns what: a family frees its subfamilies, while a subfamily frees its properties and
 * articles but merely points at its family. That pointer matters in many of the operations,
 * because clearing, copying or reading a subfamily also changes the family attached to it. The
 * database tests then follow objects through Save, Consulta, Update and Eliminar, checking state
 * flags and returned row counts as well as the stored rows.
 */
#include "business/catalogue/Familia.h"

#include <gtest/gtest.h>

#include <memory>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Derives the other fields from the code, so a mixed-up field is easy to spot: "A1" gives "Nombre
// A1", "700A1" and "600A1".
void LlenarFamilia(TFamilia& f, const std::string& codigo) {
  f.SetCodigo(codigo);
  f.SetNombre("Nombre " + codigo);
  f.SetCtaConVentas("700" + codigo);
  f.SetCtaConCompras("600" + codigo);
}

// Looks at the four texts only. The list of subfamilies and the state flags are checked separately
// by the callers.
void ExpectFamiliaVacia(const TFamilia& f) {
  EXPECT_EQ(f.Codigo, "");
  EXPECT_EQ(f.Nombre, "");
  EXPECT_EQ(f.CtaConVentas, "");
  EXPECT_EQ(f.CtaConCompras, "");
}

// A cleared family must be indistinguishable from a new one: no texts, no subfamilies and the
// flags of a new object.
TEST(FamiliaTest, NewFamilyIsEmptyAndLimpiarFreesTheSubfamilies) {
  TFamilia f;
  ExpectFamiliaVacia(f);
  EXPECT_EQ(f.NumElementos(), 0);

  LlenarFamilia(f, "A1");
  f.Subfamilias.Add(new TSubFamilia());
  f.Subfamilias.Add(new TSubFamilia());
  // Sets all three flags opposite to their initial state, so that each assertion after Limpiar can
  // fail.
  f.SetNuevo(0);
  f.SetModificado(1);
  f.SetActualizado(1);
  f.Limpiar();
  ExpectFamiliaVacia(f);
  EXPECT_EQ(f.NumElementos(), 0);
  EXPECT_EQ(f.Nuevo, 1);
  EXPECT_EQ(f.Modificado, 0);
  EXPECT_EQ(f.Actualizado, 0);
}

// Vaciar empties the list and nothing else, whereas Limpiar also resets the family's own fields
// and flags.
TEST(FamiliaTest, VaciarFreesOnlyTheSubfamiliesAndIndexesAreChecked) {
  TFamilia f;
  LlenarFamilia(f, "A1");
  auto* sf = new TSubFamilia();
  sf->SetCodigo("S1");
  f.Subfamilias.Add(sf);
  EXPECT_EQ(f.GetSubFamilia(0), sf);
  // Both accessors reach the same object; GetElemento gives it through the base type, hence the
  // cast for the comparison.
  EXPECT_EQ(f.GetElemento(0), static_cast<TObjetoGestion*>(sf));
  EXPECT_THROW(f.GetElemento(1), EListError);
  EXPECT_THROW(f.GetElemento(-1), EListError);
  EXPECT_THROW(f.GetSubFamilia(1), EListError);

  // Called through the base reference, as code that knows only the collection interface would do.
  // The result is the number of elements removed.
  TConjuntoBaseClass& conjunto = f;
  EXPECT_EQ(conjunto.Vaciar(), 1);
  EXPECT_EQ(conjunto.NumElementos(), 0);
  EXPECT_EQ(f.Codigo, "A1");
  EXPECT_EQ(f.Nombre, "Nombre A1");
}

// The key of a family is its code, so GetClave and SetClave work on Codigo, and the description is
// the name.
TEST(FamiliaTest, KeyDescriptionAndCopy) {
  TFamilia a;
  LlenarFamilia(a, "abc");
  a.Subfamilias.Add(new TSubFamilia());
  a.SetNuevo(0);
  // Set only to prove that it is not copied: the assignment below has to leave Dato1 of b at 0.
  a.Dato1 = 9;
  EXPECT_EQ(a.GetClave().ToString(), "abc");
  EXPECT_EQ(a.GetDescripcion(), "Nombre abc");
  a.SetClave(Variant("XYZ"));
  EXPECT_EQ(a.Codigo, "XYZ");

  TFamilia b;
  b = a;
  EXPECT_EQ(b.Codigo, "XYZ");
  // Still built from the old code, because SetClave replaced only Codigo.
  EXPECT_EQ(b.Nombre, "Nombre abc");
  EXPECT_EQ(b.CtaConVentas, "700abc");
  EXPECT_EQ(b.CtaConCompras, "600abc");
  EXPECT_EQ(b.NumElementos(), 0);  // the subfamilies stay with their family
  // The flags are not copied either: a was marked as not new, yet b remains new, so saving state
  // has to be set apart from the assignment.
  EXPECT_EQ(b.Nuevo, 1);
  EXPECT_EQ(b.Dato1, 0u);
}

// Limpiar on a subfamily reaches through the Familia pointer and resets that family too, while the
// pointer itself stays.
TEST(SubFamiliaTest, NewSubfamilyIsEmptyAndLimpiarResetsTheAttachedFamily) {
  TSubFamilia s;
  EXPECT_EQ(s.Codigo, "");
  EXPECT_EQ(s.Nombre, "");
  EXPECT_EQ(s.CtaConVentas, "");
  EXPECT_EQ(s.CtaConCompras, "");
  EXPECT_EQ(s.FormulaStock, "");
  EXPECT_EQ(s.Familia, nullptr);
  // Having no family is a valid state, so clearing must cope with the null pointer.
  s.Limpiar();  // without a family
  EXPECT_EQ(s.Familia, nullptr);

  TFamilia familia;
  LlenarFamilia(familia, "F");
  // Gives the family a subfamily of its own, so the test can see that the reset empties its list
  // as well as its texts. The subfamily s is a local and is not in that list.
  familia.Subfamilias.Add(new TSubFamilia());
  s.Familia = &familia;
  s.SetCodigo("S1");
  s.SetNombre("Sub");
  s.SetCtaConVentas("7");
  s.SetCtaConCompras("6");
  s.FormulaStock = "p1*p2";
  s.Dato1 = 3;
  s.Dato2 = 4;
  s.SetNuevo(0);
  s.SetActualizado(1);
  // Any other holder of the same family object sees it emptied by this call, so detach the family
  // first if its contents must survive.
  s.Limpiar();
  EXPECT_EQ(s.Codigo, "");
  EXPECT_EQ(s.Nombre, "");
  EXPECT_EQ(s.CtaConVentas, "");
  EXPECT_EQ(s.CtaConCompras, "");
  EXPECT_EQ(s.FormulaStock, "");
  EXPECT_EQ(s.Dato1, 0u);
  EXPECT_EQ(s.Dato2, 0);
  EXPECT_EQ(s.Nuevo, 1);
  EXPECT_EQ(s.Actualizado, 0);
  EXPECT_EQ(s.Familia, &familia);  // still attached, itself reset
  ExpectFamiliaVacia(familia);
  EXPECT_EQ(familia.NumElementos(), 0);
}

// Covers the three pairings: both sides with a family, only the source with one, and only the
// destination with one. The subfamily's own fields are copied in all of them.
TEST(SubFamiliaTest, CopyTakesTheFamilysFieldsOnlyWhenBothHaveOne) {
  TFamilia origenFam;
  LlenarFamilia(origenFam, "F1");
  TSubFamilia origen;
  origen.Familia = &origenFam;
  origen.SetCodigo("S1");
  origen.SetNombre("Sub");
  origen.SetCtaConVentas("70");
  origen.SetCtaConCompras("60");
  origen.FormulaStock = "p1";
  origen.Dato1 = 5;
  origen.Dato2 = 6;
  origen.SetNuevo(0);

  TFamilia destinoFam;
  TSubFamilia conFamilia;
  conFamilia.Familia = &destinoFam;
  // The family's fields are written into destinoFam, and the pointer is not redirected to
  // origenFam. Both families therefore keep separate lives after the copy.
  conFamilia = origen;
  EXPECT_EQ(conFamilia.Codigo, "S1");
  EXPECT_EQ(conFamilia.Nombre, "Sub");
  EXPECT_EQ(conFamilia.CtaConVentas, "70");
  EXPECT_EQ(conFamilia.CtaConCompras, "60");
  EXPECT_EQ(conFamilia.FormulaStock, "p1");
  // Unlike the family copy, the subfamily copy carries Dato1 and Dato2. The new flag is still not
  // taken: it stays 1 although the source has 0.
  EXPECT_EQ(conFamilia.Dato1, 5u);
  EXPECT_EQ(conFamilia.Dato2, 6);
  EXPECT_EQ(conFamilia.Nuevo, 1);
  EXPECT_EQ(conFamilia.Familia, &destinoFam);  // its own object, now with F1's fields
  EXPECT_EQ(destinoFam.Codigo, "F1");
  EXPECT_EQ(destinoFam.Nombre, "Nombre F1");

  TSubFamilia sinFamilia;
  // With no family on the receiving side none is created, so the source's family data is simply
  // not carried over.
  sinFamilia = origen;
  EXPECT_EQ(sinFamilia.Familia, nullptr);
  EXPECT_EQ(sinFamilia.Codigo, "S1");

  TSubFamilia origenSinFamilia;
  origenSinFamilia.SetCodigo("S2");
  // After this assignment the subfamily is S2 while its family still holds the fields of F1,
  // because the source had nothing to copy from.
  conFamilia = origenSinFamilia;
  EXPECT_EQ(conFamilia.Codigo, "S2");
  EXPECT_EQ(destinoFam.Codigo, "F1");  // left alone
}

// The property collection exists from construction and belongs to one subfamily. Copying
// duplicates it down to the values, so either side can be cleared or destroyed alone.
TEST(SubFamiliaTest, OwnsItsPropertiesWhichLimpiarFreesAndTheCopyDuplicates) {
  TSubFamilia s;
  ASSERT_NE(s.Propiedades, nullptr);
  EXPECT_EQ(s.Propiedades->NumElementos(), 0);
  auto* color = new TPropiedad();
  color->SetCodigo("COLOR");
  auto* rojo = new TValorPropiedad();
  rojo->SetValor("R");
  // A value points back to its property. The copy must redirect this link to the new property, or
  // it would dangle once the source is cleared.
  rojo->Propiedad = color;
  color->Valores.Add(rojo);
  s.Propiedades->Elementos.Add(color);
  auto* talla = new TPropiedad();
  talla->SetCodigo("TALLA");
  s.Propiedades->Elementos.Add(talla);

  TSubFamilia copia;
  // Puts one property in the destination beforehand: the count of 2 after the assignment, not 3,
  // shows that the old content is replaced.
  copia.Propiedades->Elementos.Add(new TPropiedad());
  copia = s;
  ASSERT_EQ(copia.Propiedades->NumElementos(), 2);
  TPropiedad* c0 = copia.Propiedades->GetPropiedad(0);
  EXPECT_NE(c0, color);
  EXPECT_EQ(c0->Codigo, "COLOR");
  EXPECT_EQ(copia.Propiedades->GetPropiedad(1)->Codigo, "TALLA");
  ASSERT_EQ(c0->Valores.Count(), 1);
  EXPECT_EQ(c0->Valores[0]->Valor, "R");
  // The back link names the copied property and not the original color object.
  EXPECT_EQ(c0->Valores[0]->Propiedad, c0);

  TFamilia familia;
  s.Familia = &familia;
  s.Limpiar();
  EXPECT_EQ(s.Propiedades->NumElementos(), 0);
  EXPECT_EQ(copia.Propiedades->NumElementos(), 2);  // the copy keeps its own
  // Copies back into a subfamily that has just been cleared, to show that its collection is still
  // usable after Limpiar.
  s = copia;  // refilled again; both free their own at the end
  EXPECT_EQ(s.Propiedades->NumElementos(), 2);
}

// A subfamily owns its articles and the objects hanging from them. The difficult part is a family
// reachable by two paths, which has to be deleted once and not twice.
TEST(SubFamiliaTest, OwnsItsArticlesWithTheirObjectsAndFreesEachOnce) {
  // An article with all five objects, whose subfamily shares the article's
  // family; another whose subfamily has a family of its own; and a bare one.
  auto conObjetos = [](bool familiaPropia) {
    auto* a = new TArticulo();
    a->SubFamilia = new TSubFamilia();
    a->Familia = new TFamilia();
    // With familiaPropia false, the article and its subfamily point to the same family, so freeing
    // through both pointers would be a double delete. With true there are two families and both
    // have to go.
    a->SubFamilia->Familia = familiaPropia ? new TFamilia() : a->Familia;
    a->Magnitud = new TMagnitud();
    a->Iva = new TIva();
    a->Proveedor = new TProveedor();
    return a;
  };
  TSubFamilia sf;
  EXPECT_EQ(sf.Articulos.Count(), 0);
  sf.Articulos.Add(conObjetos(false));
  sf.Articulos.Add(conObjetos(true));
  // An article with nothing attached checks that freeing copes with the null pointers.
  sf.Articulos.Add(new TArticulo());
  sf.LimpiarArticulos();
  EXPECT_EQ(sf.Articulos.Count(), 0);

  // Limpiar and the destructor free them too (the sanitizer checks).
  sf.Articulos.Add(conObjetos(false));
  sf.SetCodigo("S1");
  sf.Limpiar();
  EXPECT_EQ(sf.Articulos.Count(), 0);
  EXPECT_EQ(sf.Codigo, "");
  // Left in the list on purpose: the destructor of sf has to free it when the test ends.
  sf.Articulos.Add(conObjetos(true));
}

using FamiliaDbTest = CatalogueDbTest;

// The reader accepts the aliases used in joined queries as well as the plain column names, prefers
// the alias, and turns NULL into an empty text. A column found under neither name is an error.
TEST_F(FamiliaDbTest, FamilyReadsItsAliasesOrThePlainColumns) {
  db.Exec("INSERT INTO FAMILIA VALUES ('F1', 'Bebidas', '700', '600')");
  db.Exec("INSERT INTO FAMILIA VALUES ('F2', NULL, NULL, NULL)");
  // Pairs one query with the four texts it should produce.
  struct Caso {
    const char* sql;
    const char* codigo;
    const char* nombre;
    const char* ventas;
    const char* compras;
  };
  const std::vector<Caso> casos = {
      {"SELECT * FROM FAMILIA WHERE FAMILIA_ = 'F1'", "F1", "Bebidas", "700", "600"},
      {"SELECT FAMILIA_, NOMBRE AS NOMFAM, CTACON AS CTACONF_VENTAS, "
       "CTACON_COMPRAS AS CTACONF_COMPRAS FROM FAMILIA WHERE familia_ = 'F1'",
       "F1", "Bebidas", "700", "600"},
      // The alias wins over the plain column when both are there.
      {"SELECT FAMILIA_, 'x' AS NOMBRE, 'alias' AS NOMFAM, 'y' AS CTACON, '1' AS CTACONF_VENTAS, "
       "'z' AS CTACON_COMPRAS, '2' AS CTACONF_COMPRAS FROM FAMILIA WHERE FAMILIA_ = 'F1'",
       "F1", "alias", "1", "2"},
      {"SELECT * FROM FAMILIA WHERE FAMILIA_ = 'F2'", "F2", "", "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    TFamilia f;
    // Old contents must be overwritten in full. For F2, whose other columns are NULL, this shows
    // that the texts are emptied and not left at "Nombre old".
    LlenarFamilia(f, "old");
    f.LeerCampos(&Abrir(c.sql));
    EXPECT_EQ(f.Codigo, c.codigo);
    EXPECT_EQ(f.Nombre, c.nombre);
    EXPECT_EQ(f.CtaConVentas, c.ventas);
    EXPECT_EQ(f.CtaConCompras, c.compras);
    // A row that was read marks the object as up to date: neither new nor modified.
    EXPECT_EQ(f.Actualizado, 1);
    EXPECT_EQ(f.Nuevo, 0);
    EXPECT_EQ(f.Modificado, 0);
  }
  TFamilia sinCodigo;
  // The code column is required, and so is the purchase account missing from the next query.
  // Neither falls back to an empty text.
  EXPECT_THROW(sinCodigo.LeerCampos(&Abrir("SELECT NOMBRE, CTACON, CTACON_COMPRAS FROM FAMILIA")),
               qv::Exception);
  TFamilia sinCuenta;
  EXPECT_THROW(sinCuenta.LeerCampos(&Abrir("SELECT FAMILIA_, NOMBRE, CTACON FROM FAMILIA")),
               qv::Exception);
}

// One joined row fills two objects. Distinct aliases keep the two names and the two pairs of
// accounts apart, and the suffixes S and F in the data reveal any swap.
TEST_F(FamiliaDbTest, SubfamilyReadsTheJoinedRowIntoItselfAndItsFamily) {
  db.Exec("INSERT INTO FAMILIA VALUES ('F1', 'Bebidas', '700F', '600F')");
  db.Exec("INSERT INTO SUBFAMILIA VALUES ('s1', 'F1', 'Refrescos', '700S', 'p1+p2', '600S')");
  TFamilia familia;
  TSubFamilia s;
  // Attached before reading, because the reader fills the family that is already there.
  s.Familia = &familia;
  s.LeerCampos(&Abrir(
      "SELECT SF.SUBFAMILIA_, SF.NOMBRE AS NOMSF, SF.CTACON AS CTACONSF_VENTAS, "
      "SF.CTACON_COMPRAS AS CTACONSF_COMPRAS, SF.FAMILIA_, F.NOMBRE AS NOMFAM, "
      "F.CTACON AS CTACONF_VENTAS, F.CTACON_COMPRAS AS CTACONF_COMPRAS, SF.FORMULASTOCK "
      "FROM SUBFAMILIA SF JOIN FAMILIA F ON SF.FAMILIA_=F.FAMILIA_"));
  EXPECT_EQ(s.Codigo, "s1");
  EXPECT_EQ(s.Nombre, "Refrescos");
  EXPECT_EQ(s.CtaConVentas, "700S");
  EXPECT_EQ(s.CtaConCompras, "600S");
  EXPECT_EQ(s.FormulaStock, "p1+p2");
  EXPECT_EQ(s.Actualizado, 1);
  EXPECT_EQ(s.Nuevo, 0);
  EXPECT_EQ(familia.Codigo, "F1");
  EXPECT_EQ(familia.Nombre, "Bebidas");
  EXPECT_EQ(familia.CtaConVentas, "700F");
  EXPECT_EQ(familia.CtaConCompras, "600F");
  EXPECT_EQ(familia.Actualizado, 1);
}

// Reading is lenient about the family part and the formula, but strict about the subfamily's own
// code.
TEST_F(FamiliaDbTest, SubfamilyOnPlainRowsAndRowsWithoutFamilyColumns) {
  db.Exec("INSERT INTO SUBFAMILIA VALUES ('S1', 'F9', 'Refrescos', '700S', 'p1', '600S')");
  // A plain row: the family takes the code and, lacking its aliases, the
  // subfamily's own name and accounts.
  TFamilia familia;
  TSubFamilia s;
  s.Familia = &familia;
  s.LeerCampos(&Abrir("SELECT * FROM SUBFAMILIA"));
  EXPECT_EQ(s.Nombre, "Refrescos");
  EXPECT_EQ(s.FormulaStock, "p1");
  EXPECT_EQ(familia.Codigo, "F9");
  EXPECT_EQ(familia.Nombre, "Refrescos");
  EXPECT_EQ(familia.CtaConVentas, "700S");
  EXPECT_EQ(familia.CtaConCompras, "600S");

  // No family columns and no formula: the family's failure is ignored and
  // the formula keeps its value.
  TFamilia otra;
  TSubFamilia t;
  t.Familia = &otra;
  t.FormulaStock = "antes";
  // The family part cannot be read without its code column, yet that failure does not stop the
  // subfamily, which still ends marked as up to date.
  t.LeerCampos(&Abrir("SELECT subfamilia_, nombre, ctacon, ctacon_compras FROM SUBFAMILIA"));
  EXPECT_EQ(t.Codigo, "S1");
  EXPECT_EQ(t.FormulaStock, "antes");
  EXPECT_EQ(otra.Codigo, "");
  EXPECT_EQ(t.Actualizado, 1);

  // Without a family the row's family code is kept nowhere.
  TSubFamilia sola;
  sola.LeerCampos(&Abrir("SELECT * FROM SUBFAMILIA"));
  EXPECT_EQ(sola.Codigo, "S1");
  EXPECT_EQ(sola.Familia, nullptr);

  TSubFamilia sinCodigo;
  // The leniency stops here: a row without the subfamily's own code raises an exception.
  EXPECT_THROW(sinCodigo.LeerCampos(&Abrir("SELECT NOMBRE, CTACON, CTACON_COMPRAS FROM SUBFAMILIA")),
               qv::Exception);
}

// Cargar takes all subfamilies, whatever family they belong to, appends them in code order and
// returns how many it added.
TEST_F(FamiliaDbTest, CargarAppendsEverySubfamilyOrderedByCode) {
  auto q = db.NewQuery();
  // Held by the base type so that the final delete goes through the base class, which therefore
  // needs a virtual destructor.
  std::unique_ptr<TConjuntoBaseClass> conjunto = std::make_unique<TFamilia>();
  // This cast is valid only because the object was created as a TFamilia just above.
  auto& familia = static_cast<TFamilia&>(*conjunto);
  familia.Subfamilias.Add(new TSubFamilia());  // kept: the load does not empty the list
  // With an empty table the result is 0, while the element added by hand remains: the result
  // counts loaded rows and not the size of the list.
  EXPECT_EQ(conjunto->Cargar(q.get()), 0);
  EXPECT_EQ(conjunto->NumElementos(), 1);
  // The query is left closed, so the same one can serve the next load.
  EXPECT_FALSE(q->Active());
  conjunto->Vaciar();

  // Inserted as S3, S1, S2, so the order expected below has to come from the load.
  db.Exec("INSERT INTO SUBFAMILIA VALUES ('S3', 'F2', 'Tres', '7003', 'p1', '6003')");
  db.Exec("INSERT INTO SUBFAMILIA VALUES ('S1', 'F1', 'Uno', '7001', 'p2', NULL)");
  db.Exec("INSERT INTO SUBFAMILIA VALUES ('S2', 'F3', 'Dos', NULL, NULL, '6002')");
  EXPECT_EQ(conjunto->Cargar(q.get()), 3);
  ASSERT_EQ(conjunto->NumElementos(), 3);
  struct Esperado {
    const char* codigo;
    const char* nombre;
    const char* ventas;
    const char* compras;
  };
  const Esperado esperados[] = {
      {"S1", "Uno", "7001", ""}, {"S2", "Dos", "", "6002"}, {"S3", "Tres", "7003", "6003"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* s = familia.GetSubFamilia(i);
    EXPECT_EQ(s->Codigo, esperados[i].codigo);
    EXPECT_EQ(s->Nombre, esperados[i].nombre);
    EXPECT_EQ(s->CtaConVentas, esperados[i].ventas);
    EXPECT_EQ(s->CtaConCompras, esperados[i].compras);
    // S3 and S1 have a formula in the table, but this load does not bring it, nor does it attach a
    // family. Consulta on a single subfamily does fetch the formula.
    EXPECT_EQ(s->FormulaStock, "");
    EXPECT_EQ(s->Familia, nullptr);
  }
  // Loading twice duplicates the entries: 3 + 3 = 6, and index 3 starts again with S1. Call Vaciar
  // first when a fresh list is wanted.
  EXPECT_EQ(familia.Cargar(q.get()), 3);
  EXPECT_EQ(conjunto->NumElementos(), 6);
  EXPECT_EQ(familia.GetSubFamilia(3)->Codigo, "S1");
  // Freed through the collection interface.
}

// Follows one family through its stored life. The stored code is in upper case while the object
// keeps what was set, so a lower-case code has to be replaced before the object can find its own
// row again.
TEST_F(FamiliaDbTest, FamilySaveKeepsTheCodeAsSetWhileTheTableHoldsItInUpperCase) {
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TFamilia f;
  LlenarFamilia(f, "abc");
  // Raised beforehand to show that Save turns it off, whereas Update and Consulta leave it on.
  f.SetActualizado(1);
  EXPECT_EQ(f.Save(sql.get()), 1);
  EXPECT_EQ(f.Codigo, "abc");
  EXPECT_EQ(f.Nuevo, 0);
  EXPECT_EQ(f.Modificado, 0);
  EXPECT_EQ(f.Actualizado, 0);
  auto& fila = Abrir("SELECT FAMILIA_, NOMBRE, CTACON, CTACON_COMPRAS FROM FAMILIA");
  EXPECT_EQ(fila.FieldByName("FAMILIA_").AsString(), "ABC");
  EXPECT_EQ(fila.FieldByName("NOMBRE").AsString(), "Nombre abc");
  EXPECT_EQ(fila.FieldByName("CTACON").AsString(), "700abc");
  EXPECT_EQ(fila.FieldByName("CTACON_COMPRAS").AsString(), "600abc");

  // The lower-case object matches no row until its code is set as stored.
  f.SetNombre("Cambiado");
  // Looking for "abc" when the table holds "ABC" matches no row. That is reported as a count of 0
  // and not as an exception, so callers must check the result.
  EXPECT_EQ(f.Update(sql.get()), 0);
  TFamilia leida;
  leida.SetCodigo("abc");
  // When nothing is found the object stays as it was: no name, and still new.
  EXPECT_EQ(leida.Consulta(q.get()), 0);
  EXPECT_EQ(leida.Nombre, "");
  EXPECT_EQ(leida.Nuevo, 1);

  f.SetCodigo("ABC");
  EXPECT_EQ(f.Update(sql.get()), 1);
  EXPECT_EQ(f.Actualizado, 1);
  leida.SetCodigo("ABC");
  EXPECT_EQ(leida.Consulta(q.get()), 1);
  EXPECT_EQ(leida.Nombre, "Cambiado");
  EXPECT_EQ(leida.CtaConVentas, "700abc");
  EXPECT_EQ(leida.CtaConCompras, "600abc");
  EXPECT_EQ(leida.Nuevo, 0);
  EXPECT_EQ(leida.Actualizado, 1);
  // Both statements are closed after use, so they can be shared by the calls that follow.
  EXPECT_FALSE(q->Active());
  EXPECT_FALSE(sql->Open());

  // Existence and delete are the base's.
  EXPECT_TRUE(leida.Existe(q.get()));
  EXPECT_EQ(leida.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("FAMILIA"), 0);
  EXPECT_EQ(leida.GetImagen(), "");

  // Database failures reach the caller: a taken code. An empty code is
  // written as the empty text (once; a second one is a taken code).
  TFamilia otra;
  LlenarFamilia(otra, "X");
  EXPECT_EQ(otra.Save(sql.get()), 1);
  // The object is no longer new after the first Save, yet the second still tries an insert and
  // fails on the taken code. Save does not turn into an update, so the caller has to choose.
  EXPECT_THROW(otra.Save(sql.get()), qv::Exception);
  TFamilia vacia;
  EXPECT_EQ(vacia.Save(sql.get()), 1);
  EXPECT_EQ(Abrir("SELECT COUNT(*) FROM FAMILIA WHERE FAMILIA_ = ''").Fields(0).AsInteger(), 1);
  EXPECT_THROW(vacia.Save(sql.get()), qv::Exception);
}

// Seeds two families and two properties and keeps a subfamily already attached to its family. The
// db member belongs to the base class, so it is ready when q and sql are initialised from it.
// Since familia is declared before sub, it is destroyed after it and the pointer between them
// stays valid.
class SubFamiliaDbTest : public CatalogueDbTest {
 protected:
  SubFamiliaDbTest() {
    db.Exec("INSERT INTO FAMILIA VALUES ('F1', 'Bebidas', '700F', '600F')");
    db.Exec("INSERT INTO FAMILIA VALUES ('F2', 'Comida', '701F', '601F')");
    db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')");
    db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
    familia.SetCodigo("F1");
    sub.Familia = &familia;
  }

  // Sets only the code, which is all a stored link contains, and hands the property over to the
  // subfamily's collection.
  static void AddPropiedad(TSubFamilia& s, const std::string& codigo) {
    auto* p = new TPropiedad();
    p->SetCodigo(codigo);
    s.Propiedades->Elementos.Add(p);
  }

  // Codes of the stored links of a subfamily, in code order, joined by ','.
  std::string Enlaces(const std::string& subfamilia) {
    // Uses a query of its own, so checking the links does not disturb the shared q.
    auto q = db.NewQuery();
    q->SQL().Add("SELECT PROPIEDAD_ FROM SUBF_PROP WHERE SUBFAMILIA_ = :s ORDER BY PROPIEDAD_");
    q->ParamByName("s").SetString(subfamilia);
    q->Open();
    std::string r;
    for (q->First(); !q->Eof(); q->Next()) {
      if (!r.empty()) r += ",";
      r += q->FieldByName("PROPIEDAD_").AsString();
    }
    return r;
  }

  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  TFamilia familia;
  TSubFamilia sub;
};

// Covers the round trip of a subfamily: Save writes the row and one link per property, and
// Consulta brings back the row, the joined family and the properties.
TEST_F(SubFamiliaDbTest, SaveThenConsultaBringsTheRowItsFamilyAndItsPropertyLinks) {
  sub.SetCodigo("s1a");  // goes in as set
  sub.SetNombre("Refrescos");
  sub.SetCtaConVentas("700S");
  sub.SetCtaConCompras("600S");
  sub.FormulaStock = "p1*p2";
  // Added in reverse order, so that reading COLOR first shows the order of the read and not that
  // of insertion.
  AddPropiedad(sub, "TALLA");
  AddPropiedad(sub, "COLOR");
  EXPECT_EQ(sub.Save(sql.get()), 1);
  EXPECT_EQ(sub.Nuevo, 0);
  EXPECT_EQ(sub.Actualizado, 0);
  EXPECT_EQ(Enlaces("s1a"), "COLOR,TALLA");
  auto& fila = Abrir("SELECT * FROM SUBFAMILIA");
  // The code is stored exactly as set, unlike that of a family, which is stored in upper case.
  EXPECT_EQ(fila.FieldByName("SUBFAMILIA_").AsString(), "s1a");
  EXPECT_EQ(fila.FieldByName("FAMILIA_").AsString(), "F1");
  EXPECT_EQ(fila.FieldByName("FORMULASTOCK").AsString(), "p1*p2");

  TFamilia suFamilia;
  TSubFamilia leida;
  // Consulta needs an attached family to have somewhere to put the joined family columns.
  leida.Familia = &suFamilia;
  leida.SetCodigo("s1a");
  EXPECT_EQ(leida.Consulta(q.get()), 1);
  EXPECT_EQ(leida.Nombre, "Refrescos");
  EXPECT_EQ(leida.CtaConVentas, "700S");
  EXPECT_EQ(leida.CtaConCompras, "600S");
  EXPECT_EQ(leida.FormulaStock, "p1*p2");
  EXPECT_EQ(leida.Nuevo, 0);
  EXPECT_EQ(leida.Actualizado, 1);
  EXPECT_EQ(suFamilia.Codigo, "F1");
  EXPECT_EQ(suFamilia.Nombre, "Bebidas");
  EXPECT_EQ(suFamilia.CtaConVentas, "700F");
  EXPECT_EQ(suFamilia.CtaConCompras, "600F");
  ASSERT_EQ(leida.Propiedades->NumElementos(), 2);
  EXPECT_EQ(leida.Propiedades->GetPropiedad(0)->Codigo, "COLOR");
  // The link table holds only codes and the saved property had no name, so this text comes from
  // the PROPIEDAD table.
  EXPECT_EQ(leida.Propiedades->GetPropiedad(0)->Nombre, "Color");
  EXPECT_EQ(leida.Propiedades->GetPropiedad(1)->Codigo, "TALLA");
  EXPECT_FALSE(q->Active());

  // Not found: another case, or a family row that is missing (inner join).
  db.Exec("INSERT INTO SUBFAMILIA VALUES ('S9', 'F9', 'Huerfana', NULL, NULL, NULL)");
  struct Caso {
    const char* codigo;
  };
  for (const Caso& c : {Caso{"S1A"}, Caso{"S9"}, Caso{"NO"}}) {
    SCOPED_TRACE(c.codigo);
    TSubFamilia nada;
    nada.SetCodigo(c.codigo);
    EXPECT_EQ(nada.Consulta(q.get()), 0);
    EXPECT_EQ(nada.Nombre, "");
    EXPECT_EQ(nada.Nuevo, 1);
  }

  // An empty collection writes no link; without a family FAMILIA_ is NULL.
  TSubFamilia sinNada;
  sinNada.SetCodigo("S2");
  EXPECT_EQ(sinNada.Save(sql.get()), 1);
  EXPECT_EQ(Enlaces("S2"), "");
  EXPECT_TRUE(Abrir("SELECT FAMILIA_ FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'S2'")
                  .FieldByName("FAMILIA_")
                  .IsNull());
  EXPECT_EQ(sinNada.GetImagen(), "");
  EXPECT_THROW(sinNada.Save(sql.get()), qv::Exception);  // taken code
}

// Update rewrites the links when the collection was loaded or has something in it. A subfamily
// that never loaded its links and holds none leaves the stored ones alone, so a partial object
// does not wipe them.
TEST_F(SubFamiliaDbTest, UpdateRewritesTheLinksItKnowsAndLeavesUnknownOnesAlone) {
  db.Exec("INSERT INTO SUBFAMILIA VALUES ('S1', 'F1', 'Uno', '700', 'p1', '600')");
  db.Exec("INSERT INTO SUBF_PROP VALUES ('S1', 'COLOR')");
  db.Exec("INSERT INTO SUBF_PROP VALUES ('S1', 'TALLA')");
  // Describes one way to reach Update and the links that should remain in the table.
  struct Caso {
    const char* nombre;
    bool cargar;               // Consulta before the update
    std::vector<std::string> quitar_y_poner;  // the collection after it (when set)
    bool tocar;                // replace the collection by quitar_y_poner
    const char* enlaces;       // the stored links afterwards
  };
  const std::vector<Caso> casos = {
      // Built by setters: the links were never loaded, so they stay.
      {"not loaded", false, {}, false, "COLOR,TALLA"},
      {"loaded, unchanged", true, {}, false, "COLOR,TALLA"},
      {"loaded, emptied", true, {}, true, ""},
      {"loaded, one left", true, {"TALLA"}, true, "TALLA"},
      {"not loaded, given one", false, {"COLOR"}, true, "COLOR"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Restores both links before each case, since the previous one may have removed some.
    db.Exec("DELETE FROM SUBF_PROP");
    db.Exec("INSERT INTO SUBF_PROP VALUES ('S1', 'COLOR')");
    db.Exec("INSERT INTO SUBF_PROP VALUES ('S1', 'TALLA')");
    TFamilia f;
    TSubFamilia s;
    s.Familia = &f;
    s.SetCodigo("S1");
    if (c.cargar) {
      ASSERT_EQ(s.Consulta(q.get()), 1);
    }
    if (c.tocar) {
      s.Propiedades->Vaciar();
      for (const auto& codigo : c.quitar_y_poner) AddPropiedad(s, codigo);
    }
    // Has to come after Consulta, which fills the attached family with F1 and would overwrite the
    // change. The row should then point to F2.
    f.SetCodigo("F2");
    s.SetNombre("Nuevo nombre");
    s.FormulaStock = "p2";
    EXPECT_EQ(s.Update(sql.get()), 1);
    EXPECT_EQ(s.Actualizado, 1);
    EXPECT_EQ(s.Nuevo, 0);
    // In the last case the links were never loaded, but giving the collection COLOR is enough to
    // make it authoritative: TALLA disappears from the table.
    EXPECT_EQ(Enlaces("S1"), c.enlaces);
    auto& fila = Abrir("SELECT * FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'S1'");
    EXPECT_EQ(fila.FieldByName("NOMBRE").AsString(), "Nuevo nombre");
    EXPECT_EQ(fila.FieldByName("FAMILIA_").AsString(), "F2");
    EXPECT_EQ(fila.FieldByName("FORMULASTOCK").AsString(), "p2");
  }

  TSubFamilia ninguna;
  ninguna.SetCodigo("NO");
  // No row has this code, so the result is 0 and no exception is raised.
  EXPECT_EQ(ninguna.Update(sql.get()), 0);
}

// A duplicate property in the collection makes the second link insert fail, and both Update and
// Save pass that failure on. The two link helpers are then tried on their own.
TEST_F(SubFamiliaDbTest, AFailingLinkWriteReachesTheCaller) {
  db.Exec("INSERT INTO SUBFAMILIA VALUES ('S1', 'F1', 'Uno', '700', 'p1', '600')");
  db.Exec("INSERT INTO SUBF_PROP VALUES ('S1', 'COLOR')");
  sub.SetCodigo("S1");
  ASSERT_EQ(sub.Consulta(q.get()), 1);
  // Consulta has already loaded COLOR, so the collection now holds it twice.
  AddPropiedad(sub, "COLOR");  // held twice: the second link insert fails
  EXPECT_THROW(sub.Update(sql.get()), qv::Exception);

  TSubFamilia nueva;
  nueva.Familia = &familia;
  nueva.SetCodigo("S2");
  AddPropiedad(nueva, "TALLA");
  AddPropiedad(nueva, "TALLA");
  EXPECT_THROW(nueva.Save(sql.get()), qv::Exception);

  // The helpers on their own.
  TSubFamilia s3;
  s3.SetCodigo("S3");
  // Returns the number of links written, which is 0 for an empty collection. No SUBFAMILIA row
  // exists for S3, so the helper works from the code in the object alone.
  EXPECT_EQ(s3.InsertarPropiedades(sql.get()), 0);
  AddPropiedad(s3, "COLOR");
  AddPropiedad(s3, "TALLA");
  EXPECT_EQ(s3.InsertarPropiedades(sql.get()), 2);
  // Returns the number of links deleted; calling it again finds none and gives 0, so repeating it
  // does no harm.
  EXPECT_EQ(s3.EliminarPropiedades(sql.get()), 2);
  EXPECT_EQ(s3.EliminarPropiedades(sql.get()), 0);
}

}  // namespace
}  // namespace qv::business::testing
