/*
 * Checks the rebate TRapel and its tiers TRapelTramo, first as plain objects and then loaded from
 * rows of the catalogue test database. The in-memory tests fix the starting values, the setters
 * and what a reset leaves behind. The database tests insert a row, pass the open query to
 * LeerCampos and compare the fields, the state flags and the objects the rebate has built for the
 * customer, article, subfamily and family. Two contrasts run through the tests: a reset rebate
 * differs from a new one, and a missing column makes the rebate throw while the tier just stops
 * reading.
 */
#include "business/commercial/Rapel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/customers/Cliente.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Compares a whole tier in one call. The checks are EXPECT, not ASSERT, so one failure still
// reports the other fields. The doubles are compared with a tolerance of a few units in the last
// place.
void ExpectTramo(const TRapelTramo& t, int32_t rapel, int32_t tramo, double ini, double fin,
                 double cuantia) {
  EXPECT_EQ(t.Rapel, rapel);
  EXPECT_EQ(t.Tramo, tramo);
  EXPECT_DOUBLE_EQ(t.UdsInicial, ini);
  EXPECT_DOUBLE_EQ(t.UdsFinal, fin);
  EXPECT_DOUBLE_EQ(t.Cuantia, cuantia);
}

TEST(RapelTest, NewRebateIsEmptyWithoutObjectsOrTiers) {
  TRapel r;
  EXPECT_EQ(r.Tabla, "RAPEL");
  EXPECT_EQ(r.CamposClave, "RAPEL_");
  EXPECT_EQ(r.ClaveNumerica, 1);
  EXPECT_EQ(r.NombreObjeto, "");
  EXPECT_EQ(r.CodigoObjeto, "");
  EXPECT_EQ(r.Codigo, 0);
  EXPECT_EQ(r.Nombre, "");
  EXPECT_EQ(r.Cliente, nullptr);
  // Both dates start at 0 in a new rebate, whereas Limpiar later sets them to a wide range, so the
  // two states must not be taken as equal.
  EXPECT_EQ(r.FechaIni, 0);
  EXPECT_EQ(r.FechaFin, 0);
  EXPECT_EQ(r.Periodicidad, "");
  EXPECT_EQ(r.GetArticulo(), nullptr);
  EXPECT_EQ(r.Familia, nullptr);
  EXPECT_EQ(r.Subfamilia, nullptr);
  EXPECT_EQ(r.TipoRapel, 0);
  EXPECT_EQ(r.ImporteGenerado, 0);
  EXPECT_EQ(r.ImportePagado, 0);
  EXPECT_EQ(r.ReferenciaPago, "");
  EXPECT_EQ(r.CantidadVendida, 0);
  EXPECT_FALSE(r.Cerrado);
  // A new rebate has no tier at all; the single blank tier appears only after Limpiar.
  EXPECT_EQ(r.Tramos.Count(), 0);
  EXPECT_EQ(r.Nuevo, 1);

  TRapelTramo t;
  ExpectTramo(t, 0, 0, 0, 0, 0);
  EXPECT_EQ(t.Tabla, "");
}

TEST(RapelTest, KeyDescriptionAndSetters) {
  TRapel r;
  r.SetCodigo(12);
  r.Nombre = "Rappel anual";
  r.SetImporteGenerado(30.5);
  r.SetCantidadVendida(1500);
  EXPECT_EQ(r.GetClave().ToInt(), 12);
  EXPECT_EQ(r.GetDescripcion(), "Rappel anual");
  EXPECT_EQ(r.GetImagen(), "");
  EXPECT_EQ(r.ImporteGenerado, 30.5);
  EXPECT_EQ(r.CantidadVendida, 1500);
  // The generic key arrives as a Variant and ends up in Codigo, the same field that GetClave
  // reads.
  r.SetClave(Variant(int32_t{44}));
  EXPECT_EQ(r.Codigo, 44);

  TRapelTramo t;
  t.SetRapel(1);
  t.SetTramo(2);
  t.SetUdsInicial(10);
  t.SetUdsFinal(20);
  t.SetCuantia(1.5);
  ExpectTramo(t, 1, 2, 10, 20, 1.5);
  // Nuevo is put to 0 first so that a reset turning it to 1, as the rebate's own Limpiar does,
  // would show up in the last check.
  t.SetNuevo(0);
  t.Limpiar();
  ExpectTramo(t, 0, 0, 0, 0, 0);
  EXPECT_EQ(t.Nuevo, 0);  // the tier's reset leaves the flags
}

using RapelDbTest = CatalogueDbTest;

TEST_F(RapelDbTest, ReadsTheRowWithItsCustomerArticleSubfamilyAndFamily) {
  // No column list is given, so the fifteen values depend on the column order of RAPEL. The test
  // itself adds no customer, article, subfamily or family row; the objects checked below get their
  // codes from this row.
  db.Exec("INSERT INTO RAPEL VALUES (3, 'Anual', 77, '2026-01-01', '2026-12-31', 'ANUAL', "
          "'ART1', 'SF1', 'F1', 3, 30.5, 10.25, 'TRF-1', 1500, 'S')");
  db.Exec("INSERT INTO RAPEL VALUES (4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
          "NULL, NULL, NULL, NULL, NULL, 'N')");
  TRapel r;
  r.LeerCampos(&Abrir("SELECT * FROM RAPEL WHERE RAPEL_ = 3"));
  EXPECT_EQ(r.Codigo, 3);
  EXPECT_EQ(r.Nombre, "Anual");
  // ASSERT ends the test here on a null pointer, since the next line reads through it.
  ASSERT_NE(r.Cliente, nullptr);
  EXPECT_EQ(r.Cliente->CLIENTE_, 77);
  EXPECT_DOUBLE_EQ(r.FechaIni, qv::EncodeDate(2026, 1, 1));
  EXPECT_DOUBLE_EQ(r.FechaFin, qv::EncodeDate(2026, 12, 31));
  EXPECT_EQ(r.Periodicidad, "ANUAL");
  ASSERT_NE(r.GetArticulo(), nullptr);
  TArticulo* a = r.GetArticulo();
  EXPECT_EQ(a->Codigo, "ART1");
  // The article comes with sub-objects of its own; its subfamily holds a
  // family of its own too.
  ASSERT_NE(a->SubFamilia, nullptr);
  ASSERT_NE(a->Familia, nullptr);
  EXPECT_NE(a->Magnitud, nullptr);
  EXPECT_NE(a->Iva, nullptr);
  EXPECT_NE(a->Proveedor, nullptr);
  ASSERT_NE(a->SubFamilia->Familia, nullptr);
  // The article and its subfamily each hold a separate family object, so changing or freeing one
  // must not be expected to reach the other.
  EXPECT_NE(a->SubFamilia->Familia, a->Familia);
  ASSERT_NE(r.Subfamilia, nullptr);
  EXPECT_EQ(r.Subfamilia->Codigo, "SF1");
  ASSERT_NE(r.Subfamilia->Familia, nullptr);
  // The same holds one level up: the rebate's own family is not the one inside its subfamily.
  EXPECT_NE(r.Subfamilia->Familia, r.Familia.get());
  ASSERT_NE(r.Familia, nullptr);
  EXPECT_EQ(r.Familia->Codigo, "F1");
  EXPECT_EQ(r.TipoRapel, 3);
  EXPECT_DOUBLE_EQ(r.ImporteGenerado, 30.5);
  EXPECT_DOUBLE_EQ(r.ImportePagado, 10.25);
  EXPECT_EQ(r.ReferenciaPago, "TRF-1");
  EXPECT_DOUBLE_EQ(r.CantidadVendida, 1500);
  EXPECT_TRUE(r.Cerrado);
  // Loading leaves the flags of a stored, unchanged object: not new, not modified, and up to date.
  EXPECT_EQ(r.Nuevo, 0);
  EXPECT_EQ(r.Modificado, 0);
  EXPECT_EQ(r.Actualizado, 1);

  // Reading another row frees what the first brought; NULLs give no objects,
  // customer code 0, empty texts and zeros.
  r.LeerCampos(&Abrir("SELECT * FROM RAPEL WHERE RAPEL_ = 4"));
  EXPECT_EQ(r.Codigo, 4);
  // Unlike the other three objects, the customer exists even for a NULL code. Code that wants to
  // know whether a rebate names a customer has to look at CLIENTE_, not at the pointer.
  ASSERT_NE(r.Cliente, nullptr);
  EXPECT_EQ(r.Cliente->CLIENTE_, 0);
  EXPECT_EQ(r.Nombre, "");
  EXPECT_EQ(r.FechaIni, 0);
  EXPECT_EQ(r.GetArticulo(), nullptr);
  EXPECT_EQ(r.Subfamilia, nullptr);
  EXPECT_EQ(r.Familia, nullptr);
  EXPECT_EQ(r.TipoRapel, 0);
  EXPECT_EQ(r.ImporteGenerado, 0);
  EXPECT_EQ(r.ReferenciaPago, "");
  EXPECT_FALSE(r.Cerrado);

  // The query leaves out most of the columns, and the rebate reports that with an exception
  // instead of keeping its defaults.
  TRapel sinColumna;
  EXPECT_THROW(sinColumna.LeerCampos(&Abrir("SELECT RAPEL_, NOMBRE, CLIENTE_ FROM RAPEL")),
               qv::Exception);
}

TEST_F(RapelDbTest, LimpiarFreesTheObjectsKeepsReferenceAndClosedAndLeavesOneTier) {
  db.Exec("INSERT INTO RAPEL VALUES (3, 'Anual', 77, '2026-01-01', '2026-12-31', 'ANUAL', "
          "'ART1', 'SF1', 'F1', 3, 30.5, 10.25, 'TRF-1', 1500, 'S')");
  TRapel r;
  r.LeerCampos(&Abrir("SELECT * FROM RAPEL"));
  // Adds tiers numbered 5, 6 and 7 with amount 2. None of them matches the blank tier expected
  // after the reset, so a survivor would be noticed. They are handed to Tramos and the test never
  // deletes them.
  for (int i = 0; i < 3; ++i) {
    auto* t = new TRapelTramo();
    t->SetTramo(i + 5);
    t->SetCuantia(2);
    r.Tramos.Add(t);
  }
  r.Limpiar();
  EXPECT_EQ(r.Codigo, 0);
  EXPECT_EQ(r.Nombre, "");
  EXPECT_EQ(r.Periodicidad, "");
  EXPECT_DOUBLE_EQ(r.FechaIni, qv::EncodeDate(1899, 1, 1));
  EXPECT_DOUBLE_EQ(r.FechaFin, qv::EncodeDate(2999, 1, 1));
  // Day counts from 30 December 1899: the first date lies before day 0.
  EXPECT_DOUBLE_EQ(r.FechaIni, -363);
  EXPECT_DOUBLE_EQ(r.FechaFin, 401404);
  EXPECT_EQ(r.Cliente, nullptr);
  EXPECT_EQ(r.GetArticulo(), nullptr);
  EXPECT_EQ(r.Subfamilia, nullptr);
  EXPECT_EQ(r.Familia, nullptr);
  EXPECT_EQ(r.TipoRapel, 0);
  EXPECT_EQ(r.ImporteGenerado, 0);
  EXPECT_EQ(r.ImportePagado, 0);
  EXPECT_EQ(r.CantidadVendida, 0);
  // The payment reference and the closed mark outlive the reset, so reusing the object for another
  // rebate means setting both again.
  EXPECT_EQ(r.ReferenciaPago, "TRF-1");
  EXPECT_TRUE(r.Cerrado);
  ASSERT_EQ(r.Tramos.Count(), 1);
  // The one tier left is number 1 with everything else at zero, its rebate code included.
  ExpectTramo(*r.Tramos[0], 0, 1, 0, 0, 0);
  EXPECT_EQ(r.Nuevo, 1);
  EXPECT_EQ(r.Actualizado, 0);

  // LiberarTramos empties the list completely, without putting a blank tier back.
  r.LiberarTramos();
  EXPECT_EQ(r.Tramos.Count(), 0);
}

TEST_F(RapelDbTest, TierReadsItsRowAndKeepsWhatItReadWhenAColumnIsMissing) {
  db.Exec("INSERT INTO RAPEL_TRAMO VALUES (3, 1, 0, 100, 1.5)");
  db.Exec("INSERT INTO RAPEL_TRAMO VALUES (3, 2, 100, 0, 2.25)");
  TRapelTramo t;
  t.LeerCampos(&Abrir("SELECT * FROM RAPEL_TRAMO WHERE TRAMO_ = 2"));
  ExpectTramo(t, 3, 2, 100, 0, 2.25);

  // The preset 9 and 7 differ from the stored 100 and 1.5. CUANTIA is in the query, yet 7 remains,
  // because the tier reads UDS_FINAL first and gives up there without throwing.
  TRapelTramo parcial;
  parcial.SetUdsFinal(9);
  parcial.SetCuantia(7);
  EXPECT_NO_THROW(parcial.LeerCampos(
      &Abrir("SELECT RAPEL_, TRAMO_, UDS_INICIAL, CUANTIA FROM RAPEL_TRAMO WHERE TRAMO_ = 1")));
  ExpectTramo(parcial, 3, 1, 0, 9, 7);  // stopped at the missing UDS_FINAL
}

}  // namespace
}  // namespace qv::business::testing
