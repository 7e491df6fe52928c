/*
 * Tests catalogue properties, their values and the collection that holds them, partly as plain
 * objects and partly against the database that the CatalogueDbTest fixture provides. Two helpers
 * fill a property with data unlike its defaults, so that a field which is not copied, cleared or
 * read shows up as a failure. The database tests insert rows through db, run the object's own read
 * or write method, and then check the object, the stored rows or both. PropiedadOpsTest adds a
 * query for reading and a statement for writing, which its tests pass to the methods under test.
 * The last test goes beyond properties and writes empty codes through families, articles and
 * variants too.
 */
#include "business/catalogue/Propiedad.h"

#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Format.h"

namespace qv::business::testing {
namespace {

// Holds the one definition of a fresh property, used both for a new object and after Limpiar, so
// the two states cannot drift apart. The defaults that are not zero or empty are the counter (1),
// its digits (4) and Nuevo (1).
void ExpectPropiedadPorDefecto(const TPropiedad& p) {
  EXPECT_EQ(p.Codigo, "");
  EXPECT_EQ(p.Nombre, "");
  EXPECT_EQ(p.Descripcion, "");
  EXPECT_EQ(p.Imagen, "");
  EXPECT_FALSE(p.ValoresVariables);
  EXPECT_FALSE(p.ValoresNumericos);
  EXPECT_FALSE(p.ValoresFecha);
  EXPECT_FALSE(p.ValoresFechaCad);
  EXPECT_FALSE(p.ValoresDinamicos);
  EXPECT_EQ(p.Contador, 1);
  EXPECT_EQ(p.Mascara, "");
  EXPECT_EQ(p.NumDigitContador, 4);
  EXPECT_EQ(p.Valores.Count(), 0);
  EXPECT_EQ(p.Nuevo, 1);
  EXPECT_EQ(p.Modificado, 0);
  EXPECT_EQ(p.Actualizado, 0);
}

// Sets the back pointer by hand before adding, because the list is not relied on to fill it in.
// The value is allocated with new and the tests do not delete it afterwards: from Add on it is
// left to the property's list.
TValorPropiedad* NuevoValor(TPropiedad& p, const std::string& valor, const std::string& desc,
                            int16_t orden, bool combinable) {
  auto* v = new TValorPropiedad();
  v->SetValor(valor);
  v->SetDescripcion(desc);
  v->SetOrden(orden);
  v->ValCombinable = combinable;
  v->Propiedad = &p;
  p.Valores.Add(v);
  return v;
}

// Gives each field it sets something other than its default: the counter is 77 instead of 1, the
// digits 6 instead of 4, and the five flags are true. With equal values a forgotten field in a
// copy or a reset would go unnoticed.
void LlenarPropiedad(TPropiedad& p, const std::string& codigo) {
  p.SetCodigo(codigo);
  p.SetNombre("Nombre " + codigo);
  p.SetDescripcion("Desc " + codigo);
  p.Imagen = "/img/" + codigo + ".png";
  p.SetValoresVariables(true);
  p.ValoresNumericos = true;
  p.ValoresFecha = true;
  p.ValoresFechaCad = true;
  p.ValoresDinamicos = true;
  p.Contador = 77;
  p.Mascara = "<ANO>-<CONTADOR>";
  p.NumDigitContador = 6;
  NuevoValor(p, "R", "Rojo", 1, true);
  // The second value is not combinable while the first is, so a copy or a save that writes the
  // same flag for both values is caught.
  NuevoValor(p, "V", "Verde", 2, false);
}

TEST(PropiedadTest, NewPropertyHasItsDefaultsAndLimpiarRestoresThem) {
  TPropiedad p;
  ExpectPropiedadPorDefecto(p);
  EXPECT_EQ(p.GetImagen(), "");

  LlenarPropiedad(p, "COLOR");
  // Moves the three state marks away from their defaults of 1, 0 and 0, so the check after Limpiar
  // proves that it resets them along with the data fields.
  p.SetNuevo(0);
  p.SetModificado(1);
  p.SetActualizado(1);
  EXPECT_EQ(p.GetClave().ToString(), "COLOR");
  EXPECT_EQ(p.GetDescripcion(), "Desc COLOR");  // the description, not the name
  EXPECT_EQ(p.GetImagen(), "/img/COLOR.png");
  // The key is another view of the code: SetClave takes a Variant and stores its text in Codigo,
  // just as GetClave reads it from there.
  p.SetClave(Variant("TALLA"));
  EXPECT_EQ(p.Codigo, "TALLA");

  p.Limpiar();
  ExpectPropiedadPorDefecto(p);
}

TEST(PropiedadTest, CopyIsDeepAndPointsTheValuesAtTheReceiver) {
  TPropiedad origen;
  LlenarPropiedad(origen, "COLOR");
  // Nuevo and Dato1 now differ from what a fresh receiver holds (1 and 0), so the checks below can
  // tell a field that was left alone from one that was copied.
  origen.SetNuevo(0);
  origen.Dato1 = 5;

  TPropiedad destino;
  // Puts a value in the receiver beforehand, so that an assignment which appends instead of
  // replacing would give three values and not two.
  NuevoValor(destino, "OLD", "Viejo", 1, false);
  destino = origen;

  EXPECT_EQ(destino.Codigo, "COLOR");
  EXPECT_EQ(destino.Nombre, "Nombre COLOR");
  EXPECT_EQ(destino.Descripcion, "Desc COLOR");
  EXPECT_EQ(destino.Imagen, "/img/COLOR.png");
  EXPECT_TRUE(destino.ValoresVariables);
  EXPECT_TRUE(destino.ValoresNumericos);
  EXPECT_TRUE(destino.ValoresFecha);
  EXPECT_TRUE(destino.ValoresFechaCad);
  EXPECT_TRUE(destino.ValoresDinamicos);
  EXPECT_EQ(destino.Contador, 77);
  EXPECT_EQ(destino.Mascara, "<ANO>-<CONTADOR>");
  EXPECT_EQ(destino.NumDigitContador, 6);
  // Nothing of the base travels.
  EXPECT_EQ(destino.Nuevo, 1);
  EXPECT_EQ(destino.Dato1, 0u);

  ASSERT_EQ(destino.Valores.Count(), 2);  // the old value is gone
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TValorPropiedad* a = origen.Valores[static_cast<size_t>(i)];
    const TValorPropiedad* b = destino.Valores[static_cast<size_t>(i)];
    // Different addresses show that each value was cloned. Sharing the pointers would leave both
    // lists holding the same objects.
    EXPECT_NE(a, b);
    EXPECT_EQ(b->Valor, a->Valor);
    EXPECT_EQ(b->Descripcion, a->Descripcion);
    EXPECT_EQ(b->Orden, a->Orden);
    EXPECT_EQ(b->ValCombinable, a->ValCombinable);
    // Each clone must point at its new owner. If it kept the source's address, the pointer would
    // dangle once the source was destroyed.
    EXPECT_EQ(b->Propiedad, &destino);
    EXPECT_EQ(a->Propiedad, &origen);
  }

  // The copies are independent of the source.
  origen.Valores[0]->SetValor("X");
  // The source value is first changed and then dropped, so the receiver's "R" can only come from
  // its own clone.
  origen.Limpiar();
  EXPECT_EQ(destino.Valores[0]->Valor, "R");

  // Copying an empty property empties the receiver's list.
  TPropiedad vacia;
  destino = vacia;
  EXPECT_EQ(destino.Valores.Count(), 0);
  EXPECT_EQ(destino.Codigo, "");
}

// Assigning a value copies its text, description, order and combinable flag but leaves the
// receiver's own Propiedad. This is why copying a whole property has to set the back pointer of
// each clone as a separate matter.
TEST(ValorPropiedadTest, DefaultsAndCopyKeepTheReceiversReferences) {
  TValorPropiedad v;
  EXPECT_EQ(v.Valor, "");
  EXPECT_EQ(v.Descripcion, "");
  EXPECT_EQ(v.Orden, 1);
  EXPECT_FALSE(v.ValCombinable);
  EXPECT_EQ(v.Propiedad, nullptr);
  EXPECT_EQ(v.Desglose, nullptr);

  TPropiedad pa;
  TPropiedad pb;
  TValorPropiedad a;
  a.SetValor("XL");
  a.SetDescripcion("Extra grande");
  a.SetOrden(7);
  a.ValCombinable = true;
  a.Propiedad = &pa;
  TValorPropiedad b;
  // The receiver belongs to another property than the source, so both possible results of the
  // assignment, pa or pb, can be told apart.
  b.Propiedad = &pb;
  b = a;
  EXPECT_EQ(b.Valor, "XL");
  EXPECT_EQ(b.Descripcion, "Extra grande");
  EXPECT_EQ(b.Orden, 7);
  EXPECT_TRUE(b.ValCombinable);
  EXPECT_EQ(b.Propiedad, &pb);
  EXPECT_EQ(b.Desglose, nullptr);

  // The order is kept as an unsigned 16-bit number.
  b.SetOrden(-1);
  // Converting -1 to 16 unsigned bits wraps modulo 65536, which gives 65535. A negative order
  // therefore ends up as the highest one and not before the first.
  EXPECT_EQ(b.Orden, 65535);
}

// The two properties are created with new and handed to Elementos, so the test does not delete
// them itself.
TEST(ConjuntoPropiedadesTest, OwnsItsPropertiesCopiesThemDeepAndChecksIndexes) {
  TConjuntoPropiedades c;
  EXPECT_EQ(c.NumElementos(), 0);
  auto* p1 = new TPropiedad();
  LlenarPropiedad(*p1, "COLOR");
  auto* p2 = new TPropiedad();
  p2->SetCodigo("TALLA");
  c.Elementos.Add(p1);
  c.Elementos.Add(p2);
  EXPECT_EQ(c.NumElementos(), 2);
  EXPECT_EQ(c.GetPropiedad(0), p1);
  // The cast brings both sides to the base type that GetElemento returns, so the comparison is
  // between addresses of the same subobject.
  EXPECT_EQ(c.GetElemento(1), static_cast<TObjetoGestion*>(p2));
  // With two elements the valid indexes are 0 and 1. One past the end and a negative index raise
  // EListError instead of returning null, through either getter.
  EXPECT_THROW(c.GetElemento(2), EListError);
  EXPECT_THROW(c.GetElemento(-1), EListError);
  EXPECT_THROW(c.GetPropiedad(2), EListError);

  TConjuntoPropiedades copia;
  // This element must vanish in the assignment; if it stayed, the count below would be 3.
  copia.Elementos.Add(new TPropiedad());
  copia = c;
  ASSERT_EQ(copia.NumElementos(), 2);
  EXPECT_NE(copia.GetPropiedad(0), p1);
  EXPECT_EQ(copia.GetPropiedad(0)->Codigo, "COLOR");
  EXPECT_EQ(copia.GetPropiedad(1)->Codigo, "TALLA");
  ASSERT_EQ(copia.GetPropiedad(0)->Valores.Count(), 2);
  EXPECT_EQ(copia.GetPropiedad(0)->Valores[1]->Valor, "V");
  // The copy goes two levels down: the cloned property has cloned values, and those point at the
  // clone and not at p1.
  EXPECT_EQ(copia.GetPropiedad(0)->Valores[1]->Propiedad, copia.GetPropiedad(0));

  // Vaciar is called through the base class reference, as code that knows only the base would do.
  // It returns how many elements it removed, here 2.
  TConjuntoBaseClass& conjunto = c;
  EXPECT_EQ(conjunto.Vaciar(), 2);
  EXPECT_EQ(conjunto.NumElementos(), 0);
  EXPECT_EQ(copia.NumElementos(), 2);  // the copy keeps its own properties
}

using PropiedadDbTest = CatalogueDbTest;

TEST_F(PropiedadDbTest, PropertyReadsItsRowWithFlagsTrueOnlyForOne) {
  // The values are given by position, so they follow the table's column order: code, name,
  // description, the five flags, image, counter, mask and digits. A change to that order breaks
  // these inserts.
  db.Exec("INSERT INTO PROPIEDAD VALUES ('COLOR', 'Color', 'Color del articulo', 1, 1, 1, 1, 1, "
          "'/img/c.png', 42, '<CONTADOR>', 6)");
  db.Exec("INSERT INTO PROPIEDAD VALUES ('DOS', 'Dos', 'Flags a 2', 2, 2, 2, 2, 2, NULL, 0, NULL, 0)");
  // Writing NULL explicitly bypasses a column's default, so the counter and the digits read as 0
  // here. When an insert leaves these columns out, the table's defaults of 1 and 4 apply, as the
  // next test shows.
  db.Exec("INSERT INTO PROPIEDAD VALUES ('NULOS', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
          "NULL, NULL)");
  struct Caso {
    const char* codigo;
    const char* nombre;
    const char* descripcion;
    bool flags;
    const char* imagen;
    int32_t contador;
    const char* mascara;
    int16_t digitos;
  };
  const std::vector<Caso> casos = {
      {"COLOR", "Color", "Color del articulo", true, "/img/c.png", 42, "<CONTADOR>", 6},
      {"DOS", "Dos", "Flags a 2", false, "", 0, "", 0},
      {"NULOS", "", "", false, "", 0, "", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    TPropiedad p;
    // The object starts with old data, so a NULL column has to overwrite it: the image must go
    // from "/img/old.png" to empty and not simply be skipped.
    LlenarPropiedad(p, "old");
    // Flags the opposite of what the row holds, so that each read shows.
    p.ValoresVariables = p.ValoresNumericos = p.ValoresFecha = p.ValoresFechaCad =
        p.ValoresDinamicos = !c.flags;
    p.LeerCampos(&Abrir(std::string("SELECT * FROM PROPIEDAD WHERE PROPIEDAD_ = '") + c.codigo + "'"));
    EXPECT_EQ(p.Codigo, c.codigo);
    EXPECT_EQ(p.Nombre, c.nombre);
    EXPECT_EQ(p.Descripcion, c.descripcion);
    EXPECT_EQ(p.ValoresVariables, c.flags);
    EXPECT_EQ(p.ValoresNumericos, c.flags);
    EXPECT_EQ(p.ValoresDinamicos, c.flags);
    EXPECT_EQ(p.ValoresFecha, c.flags);
    EXPECT_EQ(p.ValoresFechaCad, c.flags);
    EXPECT_EQ(p.Imagen, c.imagen);
    EXPECT_EQ(p.Contador, c.contador);
    EXPECT_EQ(p.Mascara, c.mascara);
    EXPECT_EQ(p.NumDigitContador, c.digitos);
    EXPECT_EQ(p.Valores.Count(), 2);  // the values are not touched
    // Reading a row also sets the state: the object is no longer new, has no pending change and
    // counts as up to date with the table.
    EXPECT_EQ(p.Nuevo, 0);
    EXPECT_EQ(p.Modificado, 0);
    EXPECT_EQ(p.Actualizado, 1);
  }
}

// Every column the row reader names is required, in any case: a row that
// lacks one raises instead of leaving the fields of an earlier property.
TEST_F(PropiedadDbTest, PropertyRowWithoutAColumnRaisesAndNamesIgnoreCase) {
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('T', 'Talla', 1)");
  TPropiedad p;
  LlenarPropiedad(p, "old");
  // This select lacks the description among others, and one absent column is enough to raise
  // EIBFieldNotFound. The same object is then reused for the complete row.
  EXPECT_THROW(p.LeerCampos(&Abrir("SELECT propiedad_ AS propiedad_, nombre AS nombre, valoresdinamicos AS "
                                   "\"valoresdinamicos\" FROM PROPIEDAD")),
               qv::db::EIBFieldNotFound);
  // Quoted aliases keep their case in Firebird while unquoted names are folded to upper case, so
  // this one row mixes lower, mixed and upper case names and the reader has to find them all.
  p.LeerCampos(&Abrir("SELECT propiedad_ AS \"propiedad_\", nombre AS \"Nombre\", descripcion, "
                      "valoresvariables, valoresnumericos, valoresdinamicos AS \"valoresdinamicos\", "
                      "valoresfecha, valoresfechacad, imagen, contador_ga, mascara_ga, numdigitcontador "
                      "FROM PROPIEDAD"));
  EXPECT_EQ(p.Codigo, "T");
  EXPECT_EQ(p.Nombre, "Talla");
  EXPECT_TRUE(p.ValoresDinamicos);
  // Nothing of "old" is left: NULL columns read as empty and false, the
  // counter columns give their defaults.
  EXPECT_EQ(p.Descripcion, "");
  EXPECT_EQ(p.Imagen, "");
  EXPECT_FALSE(p.ValoresVariables);
  EXPECT_EQ(p.Contador, 1);
  EXPECT_EQ(p.Mascara, "");
  EXPECT_EQ(p.NumDigitContador, 4);
  EXPECT_EQ(p.Actualizado, 1);
}

// Unlike the property's reader, the value's reader treats columns as optional: it overwrites what
// the row has and keeps the rest. That lets the same method read both a property's value rows and
// a variant's rows, which have no description or order.
TEST_F(PropiedadDbTest, ValueReadsPropertyRowsAndVariantRows) {
  db.Exec("INSERT INTO VALOR_PROP VALUES ('COLOR', 'R', 'Rojo', 3, 1)");
  db.Exec("INSERT INTO VALOR_PROP VALUES ('COLOR', 'V', NULL, NULL, 2)");
  db.Exec("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'R', 1, 'A1')");
  struct Caso {
    const char* sql;
    const char* valor;
    const char* descripcion;
    uint16_t orden;
    bool combinable;
  };
  const std::vector<Caso> casos = {
      {"SELECT * FROM VALOR_PROP WHERE VALOR = 'R'", "R", "Rojo", 3, true},
      // NULL order reads as 0; a combinable flag of 2 is false.
      {"SELECT * FROM VALOR_PROP WHERE VALOR = 'V'", "V", "", 0, false},
      // A variant's row: only VALOR_ is there, the rest stays.
      {"SELECT * FROM DESG_PROP_VAL", "R", "previa", 9, true},
      // Both value columns: VALOR_ wins.
      {"SELECT 'plain' AS valor, 'variant' AS valor_ FROM RDB$DATABASE", "variant", "previa", 9, true},
      // Neither: the value text stays.
      {"SELECT 'x' AS descripcion, 5 AS orden, 0 AS valcombinable FROM RDB$DATABASE", "previo", "x", 5,
       false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    TValorPropiedad v;
    // These starting contents differ from what the rows hold wherever a column is present, so the
    // expected "previo", "previa" and 9 mark the fields that the row did not supply.
    v.SetValor("previo");
    v.SetDescripcion("previa");
    v.SetOrden(9);
    v.ValCombinable = true;
    v.LeerCampos(&Abrir(c.sql));
    EXPECT_EQ(v.Valor, c.valor);
    EXPECT_EQ(v.Descripcion, c.descripcion);
    EXPECT_EQ(v.Orden, c.orden);
    EXPECT_EQ(v.ValCombinable, c.combinable);
    EXPECT_EQ(v.Propiedad, nullptr);
  }
}

TEST_F(PropiedadDbTest, CargarReplacesTheCollectionByEveryPropertyInCodeOrder) {
  TConjuntoPropiedades c;
  // An element from before the load has to go even when the table is empty, so the collection ends
  // with 0 elements and not 1.
  c.Elementos.Add(new TPropiedad());
  auto query = db.NewQuery();
  EXPECT_EQ(c.Cargar(query.get()), 0);  // empty table
  EXPECT_EQ(c.NumElementos(), 0);

  // The rows go in as TALLA, COLOR, ANCHO, the reverse of the expected order, so the load cannot
  // pass by returning them as inserted.
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES) VALUES ('TALLA', 'Talla', 1)");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('ANCHO', 'Ancho')");
  // COLOR has a stored value, which makes the empty list checked below a real result: Cargar reads
  // property rows only. A caller that needs the values must consult the property itself.
  db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR) VALUES ('COLOR', 'R')");
  c.Elementos.Add(new TPropiedad());
  EXPECT_EQ(c.Cargar(query.get()), 3);
  ASSERT_EQ(c.NumElementos(), 3);
  const std::vector<std::string> codigos = {"ANCHO", "COLOR", "TALLA"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TPropiedad* p = c.GetPropiedad(i);
    EXPECT_EQ(p->Codigo, codigos[static_cast<size_t>(i)]);
    EXPECT_EQ(p->Valores.Count(), 0);  // values are not loaded
    EXPECT_EQ(p->Actualizado, 1);
  }
  EXPECT_EQ(c.GetPropiedad(1)->Nombre, "Color");
  EXPECT_TRUE(c.GetPropiedad(2)->ValoresVariables);
  EXPECT_EQ(c.GetPropiedad(2)->NumDigitContador, 4);  // the column's default
  // Cargar closes the query it was lent, so the caller can use it again, as this test did between
  // its two loads.
  EXPECT_FALSE(query->Active());
}

// Values of a property's list as "valor/descripcion/orden" joined by ','.
std::string Lista(const TPropiedad& p) {
  std::string r;
  for (const TValorPropiedad* v : p.Valores) {
    // Each entry contains slashes, so the text is empty only before the first value, even if that
    // value has no text. Two values give, for example, "R/Rojo/1,V/Verde/2".
    if (!r.empty()) r += ",";
    r += v->Valor + "/" + v->Descripcion + "/" + std::to_string(v->Orden);
  }
  return r;
}

// Fixture for the methods that run SQL. Filas reads the stored values independently of the classes
// under test, so a fault shared by their write and read paths cannot hide.
class PropiedadOpsTest : public CatalogueDbTest {
 protected:
  // Stored values of a property code as "valor/orden/valcombinable", by order.
  std::string Filas(const std::string& propiedad) {
    // Uses a query of its own, which hides the fixture's member of the same name, so looking at
    // the table does not disturb the query passed to the methods under test.
    auto q = db.NewQuery();
    // The value text breaks ties between equal orders, which keeps the resulting text the same
    // from run to run.
    q->SQL().Add("SELECT VALOR, ORDEN, VALCOMBINABLE FROM VALOR_PROP WHERE PROPIEDAD_ = :p "
                 "ORDER BY ORDEN, VALOR");
    q->ParamByName("p").SetString(propiedad);
    q->Open();
    std::string r;
    for (q->First(); !q->Eof(); q->Next()) {
      if (!r.empty()) r += ",";
      r += q->FieldByName("VALOR").AsString() + "/" + q->FieldByName("ORDEN").AsString() + "/" +
           q->FieldByName("VALCOMBINABLE").AsString();
    }
    return r;
  }

  // Both objects are made from db, which belongs to the base class. C++ constructs the base before
  // these members and destroys it after them, so db is there for their whole life.
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
};

TEST_F(PropiedadOpsTest, SaveThenConsultaRoundTripsTheRowAndItsValues) {
  TPropiedad p;
  LlenarPropiedad(p, "COLOR");
  // The result counts the property row alone: it is 1 although two values are written as well.
  EXPECT_EQ(p.Save(sql.get()), 1);
  EXPECT_EQ(p.Nuevo, 0);
  // Saving clears Nuevo but does not mark the object as up to date; in this test it is Consulta
  // that leaves Actualizado at 1.
  EXPECT_EQ(p.Actualizado, 0);
  EXPECT_EQ(Filas("COLOR"), "R/1/1,V/2/0");
  auto& fila = Abrir("SELECT * FROM PROPIEDAD");
  // True has to be stored as exactly 1, because the row reader takes any other number, such as 2,
  // as false.
  for (const char* flag : {"VALORESVARIABLES", "VALORESNUMERICOS", "VALORESDINAMICOS",
                           "VALORESFECHA", "VALORESFECHACAD"}) {
    EXPECT_EQ(fila.FieldByName(flag).AsInteger(), 1) << flag;
  }
  TPropiedad vacia;
  vacia.SetCodigo("TALLA");
  EXPECT_EQ(vacia.Save(sql.get()), 1);
  EXPECT_EQ(Abrir("SELECT VALORESFECHACAD FROM PROPIEDAD WHERE PROPIEDAD_ = 'TALLA'")
                .FieldByName("VALORESFECHACAD").AsInteger(), 0);
  EXPECT_THROW(vacia.Save(sql.get()), qv::Exception);  // taken code

  TPropiedad leida;
  leida.SetCodigo("COLOR");
  // Set on purpose, so that the 0 checked after Consulta shows that loading drops the pending
  // change mark.
  leida.SetModificado(1);
  // Only the code has to be set beforehand: Consulta finds the row by it, fills the fields and
  // then loads the values.
  EXPECT_EQ(leida.Consulta(q.get()), 1);
  EXPECT_EQ(leida.Nombre, "Nombre COLOR");
  EXPECT_EQ(leida.Descripcion, "Desc COLOR");
  EXPECT_EQ(leida.Imagen, "/img/COLOR.png");
  EXPECT_TRUE(leida.ValoresVariables && leida.ValoresNumericos && leida.ValoresFecha &&
              leida.ValoresFechaCad && leida.ValoresDinamicos);
  EXPECT_EQ(leida.Contador, 77);
  EXPECT_EQ(leida.Mascara, "<ANO>-<CONTADOR>");
  EXPECT_EQ(leida.NumDigitContador, 6);
  EXPECT_EQ(Lista(leida), "R/Rojo/1,V/Verde/2");
  for (const TValorPropiedad* v : leida.Valores) EXPECT_EQ(v->Propiedad, &leida);
  EXPECT_TRUE(leida.Valores.Items(0)->ValCombinable);
  EXPECT_EQ(leida.Nuevo, 0);
  EXPECT_EQ(leida.Modificado, 0);
  EXPECT_EQ(leida.Actualizado, 1);
  EXPECT_FALSE(q->Active());

  // A missing code: 0 / false, fields and values untouched.
  TPropiedad otra;
  LlenarPropiedad(otra, "NOHAY");
  EXPECT_EQ(otra.Consulta(q.get()), 0);
  EXPECT_FALSE(otra.Existe(q.get()));
  EXPECT_EQ(otra.Nombre, "Nombre NOHAY");
  EXPECT_EQ(otra.Valores.Count(), 2);
  EXPECT_EQ(otra.Nuevo, 1);

  TPropiedad existe;
  existe.SetCodigo("COLOR");
  // Existe is more than a question: when it finds the row it also loads it into the object, so a
  // caller's unsaved fields are overwritten.
  EXPECT_TRUE(existe.Existe(q.get()));
  EXPECT_EQ(existe.Nombre, "Nombre COLOR");
  EXPECT_EQ(existe.Valores.Count(), 0);  // the row only
}

TEST_F(PropiedadOpsTest, UpdateRewritesEveryValueAndEliminarLeavesThem) {
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')");
  db.Exec("INSERT INTO VALOR_PROP VALUES ('COLOR', 'R', 'Rojo', 1, 0)");
  db.Exec("INSERT INTO VALOR_PROP VALUES ('COLOR', 'V', 'Verde', 2, 0)");
  // A row whose code has blanks around it.
  db.Exec("INSERT INTO VALOR_PROP VALUES (' COLOR', 'X', 'Suelto', 1, 0)");
  db.Exec("INSERT INTO VALOR_PROP VALUES ('OTRA', 'R', 'Rojo', 1, 0)");

  // The shop's way of adding a value: load, refuse a match, insert at
  // order - 1, rewrite the property.
  TPropiedad p;
  p.SetCodigo("COLOR");
  ASSERT_EQ(p.Consulta(q.get()), 1);
  auto* nuevo = new TValorPropiedad();
  nuevo->Propiedad = &p;
  nuevo->SetValor("A");
  nuevo->SetDescripcion("Azul");
  // Two values are loaded, so the new order is 3 and the insertion index is 2, which is the end of
  // the list.
  nuevo->SetOrden(static_cast<int16_t>(p.Valores.Count() + 1));
  // The two searches cover different clashes: this one looks for the description "Azul" among the
  // stored texts and descriptions, the next one looks for the text "A" among the texts.
  ASSERT_EQ(p.BuscarValorPropiedad(*nuevo), -1);
  ASSERT_EQ(p.BuscarValor(nuevo->Valor), -1);
  p.Valores.Insert(static_cast<size_t>(nuevo->Orden - 1), nuevo);
  p.SetNombre("Colores");
  p.SetValoresVariables(true);
  // Update replaces the property's value rows by the contents of the list. The values must
  // therefore be loaded first, as Consulta did above, or the stored ones are lost.
  EXPECT_EQ(p.Update(sql.get()), 1);
  EXPECT_EQ(p.Actualizado, 1);
  EXPECT_EQ(Filas("COLOR"), "R/1/0,V/2/0,A/3/0");
  // There were four rows: R, V, the padded one and OTRA's. Three go and three are written, which
  // makes four again; had the padded row survived, the count would be 5.
  EXPECT_EQ(db.Count("VALOR_PROP"), 4);  // the padded code's row went too; OTRA stays
  auto& fila = Abrir("SELECT NOMBRE, VALORESVARIABLES FROM PROPIEDAD");
  EXPECT_EQ(fila.FieldByName("NOMBRE").AsString(), "Colores");
  EXPECT_EQ(fila.FieldByName("VALORESVARIABLES").AsInteger(), 1);

  // An empty list deletes every value row of the property.
  p.LimpiarValores();
  EXPECT_EQ(p.Update(sql.get()), 1);
  EXPECT_EQ(Filas("COLOR"), "");

  TPropiedad ninguna;
  ninguna.SetCodigo("NOHAY");
  // No row has this code, so nothing is updated and the result is 0 rather than an exception.
  // Update does not fall back to inserting.
  EXPECT_EQ(ninguna.Update(sql.get()), 0);

  // Delete: the row goes, its values stay in the table and in the list.
  db.Exec("INSERT INTO VALOR_PROP VALUES ('COLOR', 'R', 'Rojo', 1, 0)");
  ASSERT_EQ(p.Consulta(q.get()), 1);
  EXPECT_EQ(p.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("PROPIEDAD"), 0);
  EXPECT_EQ(Filas("COLOR"), "R/1/0");
  EXPECT_EQ(p.Valores.Count(), 1);
  EXPECT_EQ(p.Nuevo, 0);
  // The object keeps its contents after the delete but no longer counts as up to date. Nuevo stays
  // 0, so it does not turn back into a new property either.
  EXPECT_EQ(p.Actualizado, 0);
  EXPECT_EQ(p.Eliminar(sql.get()), 0);
}

// The restriction needs both a property with dynamic values and an article code. If either is
// absent, the full list is loaded.
TEST_F(PropiedadOpsTest, DynamicValuesAreRestrictedToTheArticlesVariants) {
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, VALORESDINAMICOS) VALUES ('DIN', 1)");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, VALORESDINAMICOS) VALUES ('FIJA', 0)");
  // Both properties get identical values and variant links, so any difference between their
  // results comes from VALORESDINAMICOS alone.
  for (const char* prop : {"DIN", "FIJA"}) {
    const std::string p = prop;
    // B is inserted before A although its order is higher, so the expected lists also prove that
    // the values are sorted.
    db.Exec("INSERT INTO VALOR_PROP VALUES ('" + p + "', 'B', 'Be', 2, 0)");
    db.Exec("INSERT INTO VALOR_PROP VALUES ('" + p + "', 'A', 'A', 1, 0)");
    db.Exec("INSERT INTO VALOR_PROP VALUES ('" + p + "', 'C', 'Ce', 3, 0)");
    // ART1 uses B in two variants and C in one.
    db.Exec("INSERT INTO DESG_PROP_VAL VALUES ('" + p + "', 'B', 1, 'ART1')");
    db.Exec("INSERT INTO DESG_PROP_VAL VALUES ('" + p + "', 'B', 2, 'ART1')");
    db.Exec("INSERT INTO DESG_PROP_VAL VALUES ('" + p + "', 'C', 3, 'ART1')");
  }
  struct Caso {
    const char* propiedad;
    const char* articulo;
    const char* valores;
  };
  const std::vector<Caso> casos = {
      {"DIN", "ART1", "B/Be/2,C/Ce/3"},  // B once, though two variants use it
      {"DIN", "ART2", ""},
      {"DIN", "", "A/A/1,B/Be/2,C/Ce/3"},
      {"FIJA", "ART1", "A/A/1,B/Be/2,C/Ce/3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.propiedad) + " " + c.articulo);
    TPropiedad p;
    p.SetCodigo(c.propiedad);
    // The stale value must disappear in each case, also for ART2, where the new list is empty.
    NuevoValor(p, "VIEJO", "", 1, false);
    // The result tells whether the property was found, not how many values were loaded: it is 1
    // for ART2 too.
    EXPECT_EQ(p.ConsultaPropiedad(q.get(), c.articulo), 1);
    EXPECT_EQ(Lista(p), c.valores);
  }
  TPropiedad din;
  din.SetCodigo("DIN");
  EXPECT_EQ(din.Consulta(q.get()), 1);  // no article: every value
  EXPECT_EQ(din.Valores.Count(), 3);
}

TEST_F(PropiedadOpsTest, SingleValueInsertExistenceAndCounter) {
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, CONTADOR_GA) VALUES ('LOTE', 7)");
  TPropiedad p;
  p.SetCodigo("LOTE");
  TValorPropiedad v;
  v.SetValor("L1");
  v.SetDescripcion("L1");
  v.SetOrden(5);
  v.ValCombinable = true;
  EXPECT_EQ(v.Save(sql.get()), 0);  // no property: nothing runs
  EXPECT_EQ(db.Count("VALOR_PROP"), 0);
  // The value takes the property part of its key from this pointer, so it has to be set before
  // Existe or Save can do anything useful.
  v.Propiedad = &p;
  EXPECT_FALSE(v.Existe(q.get()));
  EXPECT_EQ(v.Save(sql.get()), 1);
  EXPECT_EQ(Filas("LOTE"), "L1/5/1");
  EXPECT_TRUE(v.Existe(q.get()));
  EXPECT_THROW(v.Save(sql.get()), qv::Exception);  // taken

  p.Contador = 7;
  // The increment is worked out from the stored column: two calls take it from 7 to 9. Writing the
  // object's field plus one would give 8 both times, because the field stays at 7.
  EXPECT_EQ(p.IncrementarContador(sql.get()), 1);
  EXPECT_EQ(p.IncrementarContador(sql.get()), 1);
  EXPECT_EQ(p.Contador, 7);  // the field is not advanced
  EXPECT_EQ(Abrir("SELECT CONTADOR_GA FROM PROPIEDAD").FieldByName("CONTADOR_GA").AsInteger(), 9);
}

// Both searches return an index, or -1 when nothing matches. BuscarValor compares texts only,
// while BuscarValorPropiedad takes the given value's description and compares it with both the
// text and the description of each entry.
TEST(PropiedadTest, SearchesCompareTrimmedAndCaseSensitive) {
  TPropiedad p;
  p.SetCodigo("COLOR");
  NuevoValor(p, "R", "Rojo", 1, false);
  NuevoValor(p, "AZ", "Azul", 2, false);
  struct Caso {
    const char* texto;
    int32_t valor;        // BuscarValor(texto)
    int32_t descripcion;  // BuscarValorPropiedad of a value described by texto
  };
  const std::vector<Caso> casos = {
      {"R", 0, 0},      {"  AZ\t", 1, 1},  // a description equal to a value text matches
      {"r", -1, -1},    {" Azul ", -1, 1}, {"Rojo", -1, 0}, {"", -1, -1},
  };
  // For " Azul " the blanks are trimmed and no text matches, so BuscarValor gives -1, yet the
  // description of entry 1 does match and BuscarValorPropiedad gives 1.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(p.BuscarValor(c.texto), c.valor);
    TValorPropiedad buscado;
    buscado.SetValor("R");  // the given value's own text is not compared
    buscado.SetDescripcion(c.texto);
    EXPECT_EQ(p.BuscarValorPropiedad(buscado), c.descripcion);
  }
  TValorPropiedad a, b;
  a.SetValor(" X ");
  b.SetValor("X");
  // The comparison operators follow the same rule as the searches: " X " equals "X" after
  // trimming, but "x" is a different value.
  EXPECT_TRUE(a == "X");
  EXPECT_FALSE(a != b);
  b.SetValor("x");
  EXPECT_TRUE(a != b);

  TConjuntoPropiedades c;
  // An empty collection has no property with variable values and none with dynamic ones, so the
  // first question is answered with true and the second with false.
  EXPECT_TRUE(c.SinValoresVariables());
  EXPECT_FALSE(c.TieneValoresDinamicos());
  for (const char* codigo : {"TALLA", " COLOR "}) {
    auto* e = new TPropiedad();
    e->SetCodigo(codigo);
    c.Elementos.Add(e);
  }
  TPropiedad buscada;
  buscada.SetCodigo("COLOR");
  EXPECT_EQ(c.BuscarPropiedad(buscada), 1);
  EXPECT_FALSE(*c.GetPropiedad(1) != buscada);
  buscada.SetCodigo("color");
  EXPECT_EQ(c.BuscarPropiedad(buscada), -1);
  EXPECT_TRUE(c.SinValoresVariables());
  // One property is enough to change each answer, and the two flags sit on different elements, so
  // both questions must look through the whole collection.
  c.GetPropiedad(0)->ValoresDinamicos = true;
  c.GetPropiedad(1)->SetValoresVariables(true);
  EXPECT_FALSE(c.SinValoresVariables());
  EXPECT_TRUE(c.TieneValoresDinamicos());
}

// The digits are a minimum width filled with zeros: 7 with 4 digits gives 0007, 123456 keeps its
// six digits, and a width of 0 adds none. Each occurrence of a token is replaced.
TEST(PropiedadTest, GenerarValorContadorReplacesTheTokens) {
  struct Caso {
    const char* mascara;
    int32_t contador;
    int16_t digitos;
    const char* esperado;
  };
  const std::vector<Caso> casos = {
      {"", 12, 4, ""},
      {"SIN TOKENS", 12, 4, "SIN TOKENS"},
      {"L<CONTADOR>", 7, 4, "L0007"},
      {"<CONTADOR>", 123456, 4, "123456"},  // never cut
      {"<CONTADOR>-<CONTADOR>", 12, 0, "12-12"},
      {"<contador><ano>", 12, 4, "<contador><ano>"},  // lower case is not a token
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mascara);
    TPropiedad p;
    p.Mascara = c.mascara;
    p.Contador = c.contador;
    p.NumDigitContador = c.digitos;
    EXPECT_EQ(p.GenerarValorContador(), c.esperado);
    EXPECT_EQ(p.GenerarValorContador(), c.esperado);  // the counter is not advanced
  }

  TPropiedad p;
  p.Mascara = "<ANO><MES><DIA><HORA><MIN><CONTADOR>";
  p.Contador = 12;
  // The expected text is built before and after the call, so the test still passes if the minute
  // changes in between. In this format nn stands for minutes, since mm is already the month.
  const std::string antes = qv::FormatDateTime("yyyymmddhhnn", qv::Now()) + "0012";
  const std::string valor = p.GenerarValorContador();
  const std::string despues = qv::FormatDateTime("yyyymmddhhnn", qv::Now()) + "0012";
  EXPECT_TRUE(valor == antes || valor == despues) << valor;
  // Twelve characters of date and time (4 + 2 + 2 + 2 + 2) plus the four counter digits.
  EXPECT_EQ(valor.size(), 16u);
}

// An empty code is written as the empty text where the row takes the code
// as text (the key columns of these tables are NOT NULL): the property and
// its values, the family and the subfamily's family, the subfamily's and the
// article's property links and the variant's values.
TEST_F(PropiedadOpsTest, EmptyCodesAreWrittenAsTextNotNull) {
  struct Caso {
    const char* escritura;
    // The write steps capture the objects above by reference, so those must be declared before the
    // list and outlive the loop that runs them.
    std::function<void(qv::db::TIBSQL*)> escribir;
    const char* select;  // one row: its single column must be ''
  };
  auto sql = db.NewSQL();
  TPropiedad vacia;
  vacia.SetCodigo("");
  TFamilia familia;
  familia.SetCodigo("");
  TSubFamilia subfamilia;
  subfamilia.SetCodigo("SF1");
  subfamilia.Familia = &familia;
  const std::vector<Caso> casos = {
      {"property", [&](qv::db::TIBSQL* s) { vacia.Save(s); },
       "SELECT PROPIEDAD_ FROM PROPIEDAD"},
      {"property value", [&](qv::db::TIBSQL* s) {
         TValorPropiedad v;
         v.Propiedad = &vacia;
         v.Valor = "R";
         v.Save(s);
       },
       "SELECT PROPIEDAD_ FROM VALOR_PROP"},
      {"family", [&](qv::db::TIBSQL* s) { familia.Save(s); }, "SELECT FAMILIA_ FROM FAMILIA"},
      {"subfamily's family", [&](qv::db::TIBSQL* s) { subfamilia.Save(s); },
       "SELECT FAMILIA_ FROM SUBFAMILIA"},
      {"subfamily's property link", [&](qv::db::TIBSQL* s) {
         auto* p = new TPropiedad();
         p->SetCodigo("");
         // The property is handed over to the subfamily's collection, which owns its elements, so
         // it has to come from new and must not be deleted here.
         subfamilia.Propiedades->Elementos.Add(p);
         subfamilia.InsertarPropiedades(s);
       },
       "SELECT PROPIEDAD_ FROM SUBF_PROP"},
      {"article's property link", [&](qv::db::TIBSQL* s) {
         TArticulo a;
         a.SetCodigo("A1");
         auto* p = new TPropiedad();
         p->SetCodigo("");
         a.Propiedades->Elementos.Add(p);
         a.InsertarPropiedades(s);
       },
       "SELECT PROPIEDAD_ FROM ART_PROP"},
      {"variant's value", [&](qv::db::TIBSQL* s) {
         TDesglose d;
         d.Codigo = 1;
         auto* v = new TValorPropiedad();
         // This property also has to be on the heap, because the variant frees it. In the plain
         // value case above, the value merely refers to a local property.
         v->Propiedad = new TPropiedad();
         v->Propiedad->SetCodigo("");
         v->Valor = "R";
         d.Valores.Add(v);
         d.InsertarValores(s);  // the variant frees the value's property
       },
       "SELECT PROPIEDAD_ FROM DESG_PROP_VAL"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.escritura);
    ASSERT_NO_THROW(c.escribir(sql.get()));
    auto& fila = Abrir(c.select);
    // Stops the test if the write left no row, since the field checks below would otherwise say
    // nothing about what was stored.
    ASSERT_FALSE(fila.IsEmpty());
    // Checked apart from the text, because comparing the text alone need not tell a NULL column
    // from an empty one.
    EXPECT_FALSE(fila.Fields(0).IsNull());
    EXPECT_EQ(fila.Fields(0).AsString(), "");
  }
}

}  // namespace
}  // namespace qv::business::testing
