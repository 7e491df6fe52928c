/*
 * Checks the commission table TTablaComision and the salesperson TVendedor in memory, then their
 * LeerCampos against database rows. In memory the tests fill objects through Linea and Ensuciar,
 * clear or assign them, and look at which parts are reset, copied deep, shared or left alone. A
 * salesperson carries the fields of a user as well as objects of its own, and the tests cover
 * these both before and after their first use. The database tests cover complete rows, NULLs,
 * absent columns and a commission table spread over several rows.
 */
#include "business/commercial/Vendedor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/LineaTarifaVenta.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Perfil.h"
#include "business/pos/Departamento.h"

namespace qv::business::testing {
namespace {

// Builds a line on the heap for AnadirLinea, which passes it to the table that will own it. Its
// number and its pointer to the table are left unset here, because AnadirLinea fills them in.
TLineaTablaComision* Linea(const std::string& articulo, double comision) {
  auto* l = new TLineaTablaComision();
  l->Articulo->Codigo = articulo;
  l->SetComision(comision);
  return l;
}

TEST(TablaComisionTest, LinesAreOwnedNumberedAndCopiedDeep) {
  TTablaComision t;
  EXPECT_EQ(t.Tabla, "COMISIONVENDEDOR");
  EXPECT_EQ(t.CamposClave, "TABLACOMISION_");
  EXPECT_EQ(t.ClaveNumerica, 1);
  EXPECT_EQ(t.NombreObjeto, "Tabla de comisiones");
  EXPECT_EQ(t.CodigoObjeto, "TCOMIS");
  EXPECT_EQ(t.Codigo, 0);
  EXPECT_EQ(t.Lineas.Count(), 0);
  // A null line is ignored, so the count stays at 0.
  t.AnadirLinea(nullptr);
  EXPECT_EQ(t.Lineas.Count(), 0);
  t.SetClave(Variant(int32_t{3}));
  EXPECT_EQ(t.GetClave().ToInt(), 3);
  EXPECT_EQ(t.GetDescripcion(), "");
  EXPECT_EQ(t.GetImagen(), "");
  // AnadirLinea numbers lines by position from 0, so these three become 0, 1 and 2, each pointing
  // back to t.
  for (const char* a : {"A1", "A2", "A3"}) t.AnadirLinea(Linea(a, 2.5));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.Lineas[i]->NumLinea, i);
    EXPECT_EQ(t.Lineas[i]->Tabla, &t);
  }

  TTablaComision copia;
  // This line must disappear in the assignment: the copy ends with 3 lines, not 4.
  copia.AnadirLinea(Linea("OLD", 1));
  copia = t;
  EXPECT_EQ(copia.Codigo, 3);
  ASSERT_EQ(copia.Lineas.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    // The copy has line objects of its own, and each one's Tabla must name the copy. A pointer
    // still aimed at t would lead to the wrong table, and to a dead one once t is gone.
    EXPECT_NE(copia.Lineas[i], t.Lineas[i]);
    EXPECT_EQ(copia.Lineas[i]->Tabla, &copia);
    EXPECT_EQ(copia.Lineas[i]->NumLinea, i);
    EXPECT_EQ(copia.Lineas[i]->Articulo->Codigo, t.Lineas[i]->Articulo->Codigo);
    EXPECT_EQ(copia.Lineas[i]->Comision, 2.5);
  }
  // LimpiarLineas returns how many lines it removed.
  EXPECT_EQ(copia.LimpiarLineas(), 3);
  // The list has just been emptied, so a line is added again to give Limpiar something to remove.
  copia.AnadirLinea(Linea("X", 1));
  copia.Nuevo = 0;
  copia.Limpiar();
  EXPECT_EQ(copia.Codigo, 0);
  EXPECT_EQ(copia.Lineas.Count(), 0);
  EXPECT_EQ(copia.Nuevo, 1);
}

// Gives the salesperson's own fields, the inherited user fields and the owned objects values that
// differ from their defaults, so that a field forgotten by Limpiar or by the assignment shows up.
// A field added to TVendedor needs a line here to be covered. Lista and the rights values are left
// to the tests that need them.
void Ensuciar(TVendedor& v) {
  v.SetVendedor("V1");
  v.SetLogin("ana");
  v.SetPass("x");
  v.SetUsrTagId("T1");
  v.Perfil->SetCodigo("ADM");
  v.SetNombre("Ana");
  v.SetComision(5);
  v.SetImagen("ana.png");
  v.SetCosteMO(10);
  v.SetCosteMO2(11);
  v.SetTarifaMO1(12);
  v.SetTarifaMO2(13);
  v.Categoria = "C";
  v.NIF = "N";
  v.NombreCompleto = "Ana Pérez";
  v.Direccion = "D";
  v.Poblacion = "P";
  v.Provincia = "Pontevedra";
  v.CPostal = "36000";
  // The country text and ObjPais are independent: the text says one thing while the object gets
  // code 250, and neither setting changes the other.
  v.Pais = "España";
  v.TlfFijo = "1";
  v.TlfMovil = "2";
  v.Email = "e";
  v.Puesto = "Jefa";
  v.ObjProvincia->Codigo = 36;
  v.ObjProvincia->Nombre = "Pontevedra";
  v.ObjPais->Codigo = 250;
  v.GoogleCalendarId = "cal";
  v.AvisoAcciones = true;
  v.AvisoAntelacionMin = 15;
  v.EmailCC = "cc";
  v.FechaAlta = 40000;
  v.FechaBaja = 41000;
  v.CtaContable = "410";
  v.Repartidor = true;
  v.TablaComision->Codigo = 4;
  v.TablaComision->AnadirLinea(Linea("A1", 3));
  // A second line lets the copy test check a line number other than 0.
  v.TablaComision->AnadirLinea(Linea("A2", 4));
  v.Departamento->SetCodigo("DEP");
  v.Departamento->SetDescripcion("Ventas");
  v.Magnitud->SetCodigo("H");
  v.Magnitud->Sexagesimal = true;
  v.Magnitud2->SetCodigo("KG");
}

TEST(VendedorTest, NewSalespersonAndLimpiarRestoreTheDefaults) {
  const TDateTime antes = qv::Now();
  TVendedor v;
  EXPECT_EQ(v.Tabla, "VENDEDOR");
  EXPECT_EQ(v.CamposClave, "VENDEDOR_");
  EXPECT_EQ(v.ClaveNumerica, 0);
  EXPECT_EQ(v.LongitudCodigo, 4);
  EXPECT_EQ(v.NombreObjeto, "Vendedor");
  EXPECT_EQ(v.CodigoObjeto, "VEND");
  // The constructor stamps the current time, which can only be checked as lying between two
  // readings of the clock.
  EXPECT_GE(v.FechaAlta, antes);
  EXPECT_LE(v.FechaAlta, qv::Now());
  EXPECT_EQ(v.FechaBaja, 0);
  EXPECT_FALSE(v.AvisoAcciones);
  EXPECT_FALSE(v.Repartidor);
  EXPECT_EQ(v.AvisoAntelacionMin, 0);
  ASSERT_NE(v.TablaComision, nullptr);
  ASSERT_NE(v.Departamento, nullptr);
  ASSERT_NE(v.Magnitud, nullptr);
  ASSERT_NE(v.Magnitud2, nullptr);
  ASSERT_NE(v.ObjProvincia, nullptr);
  ASSERT_NE(v.ObjPais, nullptr);
  EXPECT_EQ(v.ValorDerecho1, 8);  // the user part

  Ensuciar(v);
  // Limpiar leaves this list alone, and LimpiarLista is what empties it at the end of the test.
  v.Lista.Add(new TMarca());
  v.SetValorDerecho1(0);
  v.Nuevo = 0;
  v.Actualizado = 1;
  v.Limpiar();
  // Taking addresses lets one loop check the text fields without copying them. Login, Pass and
  // Vendedor are among them: a plain TUsuario keeps these three in Limpiar, whereas a salesperson
  // loses them. A new text field has to be added to this list by hand.
  for (const std::string* s :
       {&v.Vendedor, &v.Login, &v.Pass, &v.UsrTagId, &v.Nombre, &v.Imagen, &v.Categoria, &v.NIF,
        &v.NombreCompleto, &v.Direccion, &v.Poblacion, &v.Provincia, &v.CPostal, &v.Pais,
        &v.TlfFijo, &v.TlfMovil, &v.Email, &v.Puesto, &v.GoogleCalendarId, &v.EmailCC,
        &v.CtaContable}) {
    EXPECT_EQ(*s, "");
  }
  // The end date can stand among the amounts because a braced list needs a single element type,
  // and 0 is its value when unset.
  for (double d : {v.Comision, v.CosteMO, v.CosteMO2, v.TarifaMO1, v.TarifaMO2, v.FechaBaja}) {
    EXPECT_EQ(d, 0);
  }
  // Ensuciar had put 40000 here, so Limpiar must have stamped the current time again rather than
  // zero.
  EXPECT_GE(v.FechaAlta, antes);
  EXPECT_FALSE(v.AvisoAcciones);
  EXPECT_EQ(v.AvisoAntelacionMin, 0);
  EXPECT_FALSE(v.Repartidor);
  EXPECT_EQ(v.ObjProvincia->Codigo, 0);
  // The country falls back to 724 and not to 0, unlike the province above.
  EXPECT_EQ(v.ObjPais->Codigo, 724);
  EXPECT_EQ(v.TablaComision->Codigo, 0);
  EXPECT_EQ(v.TablaComision->Lineas.Count(), 0);
  EXPECT_EQ(v.Departamento->Codigo, "");
  EXPECT_EQ(v.Magnitud->Codigo, "");
  EXPECT_EQ(v.Magnitud2->Codigo, "");
  EXPECT_EQ(v.Perfil->Codigo, "");
  EXPECT_EQ(v.ValorDerecho1, 8);
  EXPECT_EQ(v.Lista.Count(), 1);  // kept
  EXPECT_EQ(v.Nuevo, 1);
  EXPECT_EQ(v.Actualizado, 0);
  EXPECT_EQ(v.GetClave().ToString(), "");
  v.SetClave(Variant("V2"));
  EXPECT_EQ(v.Vendedor, "V2");
  v.SetNombre("Luis");
  v.SetImagen("l.png");
  EXPECT_EQ(v.GetDescripcion(), "Luis");
  EXPECT_EQ(v.GetImagen(), "l.png");
  v.LimpiarLista();
  EXPECT_EQ(v.Lista.Count(), 0);
}

// The province, country, commission table, department and units are made
// on first use: whichever side of a copy has them made, the target reads as
// it did when every salesperson made them all at once.
TEST(VendedorTest, OwnedObjectsMadeOnFirstUseCopyAndClearAsMadeOnes) {
  // Going through each pointer makes the object behind it, so this salesperson has all six made
  // and filled before it serves as a source and later as a target.
  TVendedor lleno;
  lleno.ObjProvincia->SetCodigo(8);
  lleno.ObjPais->SetCodigo(250);
  lleno.ObjPais->SetNombre("Francia");
  lleno.TablaComision->Codigo = 3;
  lleno.TablaComision->AnadirLinea(new TLineaTablaComision());
  lleno.Departamento->SetCodigo("D1");
  lleno.Magnitud->SetCodigo("KG");
  lleno.Magnitud2->SetCodigo("H");

  TVendedor destino;  // nothing made yet
  destino = lleno;
  EXPECT_EQ(destino.ObjProvincia->Codigo, 8);
  EXPECT_EQ(destino.ObjPais->Nombre, "Francia");
  EXPECT_EQ(destino.TablaComision->Codigo, 3);
  ASSERT_EQ(destino.TablaComision->Lineas.Count(), 1);
  // Different addresses show that the line was copied and not handed over, so each table can free
  // its own.
  EXPECT_NE(destino.TablaComision->Lineas[0], lleno.TablaComision->Lineas[0]);
  EXPECT_EQ(destino.Departamento->Codigo, "D1");
  EXPECT_EQ(destino.Magnitud->Codigo, "KG");
  EXPECT_EQ(destino.Magnitud2->Codigo, "H");

  const TVendedor nuevo;  // nothing made: the copy brings the target back to new
  // An assignment that skipped objects the source has not made would leave province 8, country 250
  // and the old commission line in place. The target must instead read as new, including the
  // country's name, which returns along with its code.
  lleno = nuevo;
  EXPECT_EQ(lleno.ObjProvincia->Codigo, 0);
  EXPECT_EQ(lleno.ObjPais->Codigo, 724);
  EXPECT_EQ(lleno.ObjPais->Nombre, "España");
  EXPECT_EQ(lleno.TablaComision->Codigo, 0);
  EXPECT_EQ(lleno.TablaComision->Lineas.Count(), 0);
  EXPECT_EQ(lleno.Departamento->Codigo, "");
  EXPECT_EQ(lleno.Magnitud->Codigo, "");
  EXPECT_EQ(lleno.Magnitud2->Codigo, "");

  // Cleared before they exist: made cleared, with the flags of a cleared object.
  TVendedor limpio;
  limpio.Limpiar();
  // Using the unit here makes it between the two calls, so the second Limpiar has to reset an
  // existing object, taking Nuevo from 0 back to 1. The commission table is first touched after
  // both calls and covers the other case, an object made later.
  limpio.Magnitud->Nuevo = 0;
  limpio.Limpiar();
  EXPECT_EQ(limpio.Magnitud->Nuevo, 1);
  EXPECT_EQ(limpio.TablaComision->Nuevo, 1);
  EXPECT_EQ(limpio.TablaComision->Actualizado, 0);
  // The province holds a country of its own, apart from ObjPais, and it has the same default of
  // 724.
  EXPECT_EQ(limpio.ObjProvincia->Pais->Codigo, 724);
  EXPECT_EQ(limpio.Departamento->Codigo, "");
}

TEST(VendedorTest, CopyIsDeepButSharesTheProfile) {
  TVendedor origen;
  Ensuciar(origen);
  origen.Lista.Add(new TMarca());
  // Differs from the default of 2 that the destination must still hold after the assignment.
  origen.SetValorDerecho3(0);
  TVendedor destino;
  destino = origen;
  EXPECT_EQ(destino.Vendedor, "V1");
  EXPECT_EQ(destino.Login, "ana");
  EXPECT_EQ(destino.Pass, "x");
  EXPECT_EQ(destino.UsrTagId, "T1");
  // The profile is the exception to the deep copy: both salespeople hold the same object, as with
  // plain users, so a change made through one is seen by the other.
  EXPECT_EQ(destino.Perfil.get(), origen.Perfil.get());
  EXPECT_EQ(destino.Nombre, "Ana");
  EXPECT_EQ(destino.Comision, 5);
  EXPECT_EQ(destino.Imagen, "ana.png");
  EXPECT_EQ(destino.CosteMO, 10);
  EXPECT_EQ(destino.CosteMO2, 11);
  EXPECT_EQ(destino.TarifaMO1, 12);
  EXPECT_EQ(destino.TarifaMO2, 13);
  EXPECT_EQ(destino.NombreCompleto, "Ana Pérez");
  EXPECT_EQ(destino.Provincia, "Pontevedra");
  EXPECT_EQ(destino.Puesto, "Jefa");
  EXPECT_EQ(destino.FechaAlta, 40000);
  EXPECT_EQ(destino.FechaBaja, 41000);
  EXPECT_EQ(destino.GoogleCalendarId, "cal");
  EXPECT_TRUE(destino.AvisoAcciones);
  EXPECT_EQ(destino.AvisoAntelacionMin, 15);
  EXPECT_EQ(destino.EmailCC, "cc");
  EXPECT_EQ(destino.CtaContable, "410");
  EXPECT_TRUE(destino.Repartidor);
  EXPECT_EQ(destino.ObjProvincia->Codigo, 36);
  EXPECT_EQ(destino.ObjProvincia->Nombre, "Pontevedra");
  EXPECT_EQ(destino.ObjPais->Codigo, 250);
  EXPECT_EQ(destino.Departamento->Codigo, "DEP");
  EXPECT_EQ(destino.Departamento->Descripcion, "Ventas");
  EXPECT_EQ(destino.Magnitud->Codigo, "H");
  EXPECT_TRUE(destino.Magnitud->Sexagesimal);
  EXPECT_EQ(destino.Magnitud2->Codigo, "KG");
  EXPECT_EQ(destino.TablaComision->Codigo, 4);
  ASSERT_EQ(destino.TablaComision->Lineas.Count(), 2);
  // The copied line belongs to the destination's table, although the source line it was made from
  // points to the source's table.
  EXPECT_EQ(destino.TablaComision->Lineas[1]->Tabla, destino.TablaComision.get());
  EXPECT_EQ(destino.TablaComision->Lineas[1]->NumLinea, 1);
  EXPECT_EQ(destino.TablaComision->Lineas[1]->Articulo->Codigo, "A2");
  // Owned objects are the destination's own; the list, rights and flags
  // are not copied.
  EXPECT_NE(destino.Departamento.get(), origen.Departamento.get());
  EXPECT_EQ(destino.Lista.Count(), 0);
  EXPECT_EQ(destino.ValorDerecho3, 2);
  EXPECT_EQ(destino.Nuevo, 1);
}

// Puts two salespeople in the database for each test: 'V1' has nearly every column filled, while
// 'V2' has NULLs, an empty password and flag values that must not count as true. The two units
// carry opposite flags, so a mix-up between them cannot go unnoticed.
class VendedorDbTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec(
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, COMISION, LOGIN, PASS, MAGNITUD_, COSTEMO, "
        "IMAGEN, TABLACOMISION, CATEGORIA, NIF, NOMBRE_COMPLETO, DIRECCION, POBLACION, "
        "PROVINCIA, CPOSTAL, PAIS, TLFFIJO, TLFMOVIL, EMAIL, PUESTO, COSTEMO_2, TARIFAMO_1, "
        "TARIFAMO_2, MAGNITUD2_, PROVINCIA_, PAIS_, USRTAGID, DEPARTAMENTO_, GOOGLE_CALENDAR_ID, "
        "AVISO_ACCIONES, AVISO_ANTELACION_MIN, EMAILCC, FECHAALTA, FECHABAJA, CTACONTABLE, "
        "PERFIL_, REPARTIDOR) VALUES ('V1', 'Ana', 2.5, 'ana', 'pw', 'H', 20, 'ana.png', 3, 'Cat', "
        "'123A', 'Ana Pérez', 'Calle', 'Vigo', 'Pontevedra', '36200', 'Francia', '986', '600', "
        "'a@b', 'Jefa', 21, 30, 31, 'KG', 36, 250, 'TAG', 'DEP', 'cal', 'S', 15, 'cc@b', "
        "'2024-01-02 10:30:00', NULL, '4100', 'ADM', 1)");
    db.Exec(
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, COMISION, LOGIN, PASS, MAGNITUD_, "
        "TABLACOMISION, MAGNITUD2_, AVISO_ACCIONES, REPARTIDOR, DEPARTAMENTO_) VALUES ('V2', "
        "'Luis', 0, 'luis', '', NULL, NULL, NULL, 's', 2, NULL)");
    db.Exec("INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, SEXAGESIMAL, PORCAJAS) VALUES "
            "('H', 'Horas', 'S', 'N')");
    db.Exec("INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, SEXAGESIMAL, PORCAJAS) VALUES "
            "('KG', 'Kilos', 'N', 'S')");
  }
};

TEST_F(VendedorDbTest, LeerCamposReadsTheRowWithItsUnitsAndDepartment) {
  TVendedor v;
  // Both joins deliver columns called SEXAGESIMAL and PORCAJAS, so only their place in the select
  // list tells the units apart: M1 has to come before M2. Outer joins keep the salesperson's row
  // even when a unit code is NULL.
  v.LeerCampos(&Abrir(
      "SELECT V.*, M1.SEXAGESIMAL, M1.PORCAJAS, M2.SEXAGESIMAL, M2.PORCAJAS FROM VENDEDOR V "
      "LEFT OUTER JOIN MAGNITUD M1 ON M1.MAGNITUD_ = V.MAGNITUD_ LEFT OUTER JOIN MAGNITUD M2 ON "
      "M2.MAGNITUD_ = V.MAGNITUD2_ WHERE V.VENDEDOR_ = 'V1'"));
  EXPECT_EQ(v.Vendedor, "V1");
  EXPECT_EQ(v.Nombre, "Ana");
  EXPECT_EQ(v.Comision, 2.5);
  EXPECT_EQ(v.Login, "ana");
  EXPECT_EQ(v.Pass, "pw");
  EXPECT_EQ(v.Perfil->Codigo, "ADM");
  EXPECT_EQ(v.Imagen, "ana.png");
  EXPECT_EQ(v.TablaComision->Codigo, 3);
  EXPECT_EQ(v.CosteMO, 20);
  EXPECT_EQ(v.CosteMO2, 21);
  EXPECT_EQ(v.TarifaMO1, 30);
  EXPECT_EQ(v.TarifaMO2, 31);
  EXPECT_EQ(v.Categoria, "Cat");
  EXPECT_EQ(v.NIF, "123A");
  EXPECT_EQ(v.NombreCompleto, "Ana Pérez");
  EXPECT_EQ(v.Direccion, "Calle");
  EXPECT_EQ(v.Poblacion, "Vigo");
  EXPECT_EQ(v.CPostal, "36200");
  EXPECT_EQ(v.Provincia, "Pontevedra");
  EXPECT_EQ(v.Pais, "Francia");
  EXPECT_EQ(v.ObjProvincia->Codigo, 36);
  // The single PAIS_ column feeds two objects, the province's country and ObjPais. The value 250
  // differs from the default 724, so a country that was not set would show.
  EXPECT_EQ(v.ObjProvincia->Pais->Codigo, 250);
  EXPECT_EQ(v.ObjPais->Codigo, 250);
  EXPECT_EQ(v.ObjProvincia->Nombre, "");  // names are not read into the objects
  EXPECT_EQ(v.TlfFijo, "986");
  EXPECT_EQ(v.TlfMovil, "600");
  EXPECT_EQ(v.Email, "a@b");
  EXPECT_EQ(v.Puesto, "Jefa");
  EXPECT_EQ(v.Magnitud->Codigo, "H");
  // 'H' is stored as 'S', 'N' and 'KG' as 'N', 'S', so these four checks fail if the two pairs of
  // columns are swapped.
  EXPECT_TRUE(v.Magnitud->Sexagesimal);
  EXPECT_FALSE(v.Magnitud->PorCajas);
  EXPECT_EQ(v.Magnitud2->Codigo, "KG");
  EXPECT_FALSE(v.Magnitud2->Sexagesimal);
  EXPECT_TRUE(v.Magnitud2->PorCajas);
  EXPECT_EQ(v.Departamento->Codigo, "DEP");
  EXPECT_EQ(v.UsrTagId, "TAG");
  EXPECT_EQ(v.GoogleCalendarId, "cal");
  // The two flags are stored differently: AVISO_ACCIONES is the letter 'S', while REPARTIDOR is
  // the number 1.
  EXPECT_TRUE(v.AvisoAcciones);
  EXPECT_EQ(v.AvisoAntelacionMin, 15);
  EXPECT_EQ(v.EmailCC, "cc@b");
  EXPECT_EQ(v.FechaAlta, qv::EncodeDateTime(2024, 1, 2, 10, 30, 0));
  // A NULL date reads as 0, the same value as in a new salesperson.
  EXPECT_EQ(v.FechaBaja, 0);
  EXPECT_EQ(v.CtaContable, "4100");
  EXPECT_TRUE(v.Repartidor);
  EXPECT_EQ(v.Actualizado, 1);
  EXPECT_EQ(v.Nuevo, 0);
  EXPECT_EQ(v.Modificado, 0);
}

TEST_F(VendedorDbTest, NullsMissingUnitColumnsAndTheFlagEncodings) {
  TVendedor v;
  // Old codes are set first, so that empty results below prove that NULL overwrites them and is
  // not merely skipped.
  v.Magnitud->SetCodigo("OLD");
  v.Departamento->SetCodigo("OLD");
  v.Perfil->SetCodigo("OLD");
  // The plain table: MAGNITUD_ NULL clears the unit; REPARTIDOR 2 is not a
  // delivery person; 's' is not "S".
  v.LeerCampos(&Abrir("SELECT * FROM VENDEDOR WHERE VENDEDOR_ = 'V2'"));
  EXPECT_EQ(v.Vendedor, "V2");
  EXPECT_EQ(v.Magnitud->Codigo, "");
  EXPECT_EQ(v.Magnitud2->Codigo, "");
  EXPECT_EQ(v.Departamento->Codigo, "");
  EXPECT_EQ(v.Perfil->Codigo, "");
  EXPECT_EQ(v.TablaComision->Codigo, 0);
  EXPECT_FALSE(v.AvisoAcciones);
  EXPECT_FALSE(v.Repartidor);

  // A unit code without the joined unit flags: the code is set, the
  // failure on the flags is ignored and the reading goes on.
  TVendedor w;
  w.LeerCampos(&Abrir("SELECT * FROM VENDEDOR WHERE VENDEDOR_ = 'V1'"));
  EXPECT_EQ(w.Magnitud->Codigo, "H");
  // The MAGNITUD row for 'H' does say 'S', but the reader uses only the columns of the query it is
  // given and does not look the unit up, so the flag stays false.
  EXPECT_FALSE(w.Magnitud->Sexagesimal);
  EXPECT_EQ(w.Magnitud2->Codigo, "KG");
  EXPECT_EQ(w.Departamento->Codigo, "DEP");
  EXPECT_EQ(w.CtaContable, "4100");
  EXPECT_EQ(w.Actualizado, 1);

  // A row without the required columns fails.
  TVendedor x;
  EXPECT_THROW(x.LeerCampos(&Abrir("SELECT VENDEDOR_, NOMBRE FROM VENDEDOR")), qv::Exception);
}

TEST_F(VendedorDbTest, CommissionTableReadsItsLinesFromTheCurrentRow) {
  // Table 1 has just this row, with line number -1 and no article, family or subfamily, and it
  // stands for a table without lines. Table 2 has three lines, each tied to a different one of
  // those three columns.
  db.Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (1, -1)");
  db.Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, ARTICULO_, COMISION) VALUES "
          "(2, 5, 'A1', 1.5)");
  db.Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, FAMILIA_, COMISION) VALUES "
          "(2, 9, 'F1', 2.5)");
  db.Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, SUBFAMILIA_, COMISION) VALUES "
          "(2, 12, 'S1', 3.5)");
  {
    TTablaComision t;
    // Reading replaces the lines already there, so "OLD" must not be among the three found
    // afterwards.
    t.AnadirLinea(Linea("OLD", 1));
    // The order matters because lines are numbered as they arrive: the stored numbers 5, 9 and 12
    // become 0, 1 and 2.
    auto& q = Abrir("SELECT * FROM COMISIONVENDEDOR WHERE TABLACOMISION_ = 2 ORDER BY NUM_LIN");
    // Unlike the salesperson's reader, which takes a single row, this one moves the query on
    // itself and leaves it at its end. A caller cannot go on using the row it was on.
    t.LeerCampos(&q);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(t.Codigo, 2);
    ASSERT_EQ(t.Lineas.Count(), 3);
    const double comisiones[] = {1.5, 2.5, 3.5};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.Lineas[i]->NumLinea, i);
      EXPECT_EQ(t.Lineas[i]->Tabla, &t);
      EXPECT_EQ(t.Lineas[i]->Comision, comisiones[i]);
    }
    // Each line takes its code from whichever of the three columns its row fills, into the
    // matching object.
    EXPECT_EQ(t.Lineas[0]->Articulo->Codigo, "A1");
    EXPECT_EQ(t.Lineas[1]->Familia.Codigo, "F1");
    EXPECT_EQ(t.Lineas[2]->SubFamilia.Codigo, "S1");
    EXPECT_EQ(t.Actualizado, 1);
    EXPECT_EQ(t.Nuevo, 0);
  }
  {
    // The row of a table without lines is skipped.
    TTablaComision t;
    // The code still comes from the skipped row, so the table is known to be number 1 even though
    // it has no lines.
    t.LeerCampos(&Abrir("SELECT * FROM COMISIONVENDEDOR WHERE TABLACOMISION_ = 1"));
    EXPECT_EQ(t.Codigo, 1);
    EXPECT_EQ(t.Lineas.Count(), 0);
  }
  {
    // Without an ARTICULO_ column only the code is read.
    TTablaComision t;
    // This line goes away even though no line can be read: the table ends up with none.
    t.AnadirLinea(Linea("OLD", 1));
    auto& q = Abrir("SELECT TABLACOMISION_ FROM COMISIONVENDEDOR WHERE TABLACOMISION_ = 2");
    t.LeerCampos(&q);
    EXPECT_EQ(t.Codigo, 2);
    EXPECT_EQ(t.Lineas.Count(), 0);
    // In this case the query is not moved on, so it still stands on its row and has not reached
    // its end.
    EXPECT_FALSE(q.Eof());
  }
}

}  // namespace
}  // namespace qv::business::testing
