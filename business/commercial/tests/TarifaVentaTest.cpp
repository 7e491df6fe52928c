/*
 * Checks the sales price list TTarifaVenta, a header that owns a list of lines, each pointing back
 * to it. The in-memory tests cover filling, clearing, numbering and copying the list. The database
 * tests first read headers without lines through LeerCampos, then take one list through Save,
 * Consulta, Update and Eliminar. Throughout, they watch the number of lines and the state flags,
 * since stale lines or a wrong flag are the likeliest results of a careless change.
 */
#include "business/commercial/TarifaVenta.h"

#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/LineaTarifaVenta.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Adds three lines to whatever the list already holds; it does not clear first. All lines get
// number 7 so that renumbering is visible, and the flags are set to the opposite of what Limpiar
// leaves.
void Llenar(TTarifaVenta& t) {
  t.SetCodigo(3);
  t.Descripcion = "Mayoristas";
  for (const char* articulo : {"A1", "A2", "A3"}) {
    // NuevaLinea both creates the line and puts it in the list, so the returned pointer is only
    // borrowed.
    TLineaTarifaVenta* l = t.NuevaLinea();
    l->Articulo->SetCodigo(articulo);
    l->Ptv = 10;
    l->SetNumLinea(7);
  }
  t.SetNuevo(0);
  t.SetActualizado(1);
}

TEST(TarifaVentaTest, NewListIsEmptyAndLimpiarFreesTheLines) {
  TTarifaVenta t;
  EXPECT_EQ(t.NombreObjeto, "Tarifa venta");
  EXPECT_EQ(t.CodigoObjeto, "TARVEN");
  EXPECT_EQ(t.Tabla, "TARIFAVENTA");
  EXPECT_EQ(t.CamposClave, "TARIFA_");
  EXPECT_EQ(t.ClaveNumerica, 1);
  EXPECT_EQ(t.Codigo, 0);
  EXPECT_EQ(t.Descripcion, "");
  EXPECT_EQ(t.Lineas.Count(), 0);
  EXPECT_EQ(t.Nuevo, 1);

  Llenar(t);
  t.Limpiar();
  EXPECT_EQ(t.Codigo, 0);
  EXPECT_EQ(t.Descripcion, "");
  EXPECT_EQ(t.Lineas.Count(), 0);
  EXPECT_EQ(t.Nuevo, 1);
  EXPECT_EQ(t.Modificado, 0);
  EXPECT_EQ(t.Actualizado, 0);

  Llenar(t);
  // The result is the number of lines freed: 3 the first time, 0 on an empty list. The header is
  // left as it was, which the code 3 below confirms.
  EXPECT_EQ(t.LimpiarLineas(), 3);
  EXPECT_EQ(t.LimpiarLineas(), 0);
  EXPECT_EQ(t.Codigo, 3);
}

TEST(TarifaVentaTest, LinesBelongToTheListAndAreNumberedByPosition) {
  TTarifaVenta t;
  Llenar(t);
  ASSERT_EQ(t.Lineas.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.GetLinea(i)->Tarifa, &t);
  EXPECT_EQ(t.GetLinea(2)->Articulo->Codigo, "A3");
  // Valid positions run from 0 to Count - 1; the first one past either end throws.
  EXPECT_THROW(t.GetLinea(3), EListError);
  EXPECT_THROW(t.GetLinea(-1), EListError);
  // The numbers follow the position, starting at 0, and replace the 7 that every line had.
  t.NumerarLineas();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.GetLinea(i)->NumLinea, i);

  EXPECT_EQ(t.GetClave().ToInt64(), 3);
  EXPECT_EQ(t.GetDescripcion(), "Mayoristas");
  t.SetClave(Variant(int32_t{8}));
  EXPECT_EQ(t.Codigo, 8);
}

TEST(TarifaVentaTest, CopyDuplicatesTheLinesIntoTheReceiver) {
  auto origen = std::make_unique<TTarifaVenta>();
  Llenar(*origen);
  TTarifaVenta copia;
  copia.NuevaLinea();  // freed by the copy
  copia.SetNuevo(1);
  // Assignment replaces the receiver's lines with copies of the source's three instead of adding
  // to the one already there.
  copia = *origen;
  EXPECT_EQ(copia.Codigo, 3);
  EXPECT_EQ(copia.Descripcion, "Mayoristas");
  EXPECT_EQ(copia.Nuevo, 1);  // the flags stay
  ASSERT_EQ(copia.Lineas.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(copia.GetLinea(i), origen->GetLinea(i));
    // A copied line must point to its new list. If it kept the old pointer, it would dangle once
    // the source is destroyed below.
    EXPECT_EQ(copia.GetLinea(i)->Tarifa, &copia);
  }
  // Destroying the source before reading the copy proves that the copied lines and their articles
  // are objects of their own.
  origen.reset();
  EXPECT_EQ(copia.GetLinea(0)->Articulo->Codigo, "A1");
  EXPECT_EQ(copia.GetLinea(2)->Articulo->Codigo, "A3");
  EXPECT_EQ(copia.GetLinea(1)->Ptv, 10);

  // Copying an empty list also clears: the three lines and code 3 go.
  TTarifaVenta vacia;
  copia = vacia;
  EXPECT_EQ(copia.Lineas.Count(), 0);
  EXPECT_EQ(copia.Codigo, 0);
}

using TarifaVentaDbTest = CatalogueDbTest;

TEST_F(TarifaVentaDbTest, ReadsTheHeaderOfAListWithoutLines) {
  db.Exec("INSERT INTO TARIFAVENTA VALUES (4, 'Minoristas')");
  db.Exec("INSERT INTO TARIFAVENTA VALUES (5, NULL)");
  struct Caso {
    const char* sql;
    int32_t codigo;
    const char* descripcion;
  };
  const Caso casos[] = {
      // Without NUMLIN_ only the header is read.
      {"SELECT * FROM TARIFAVENTA WHERE TARIFA_ = 4", 4, "Minoristas"},
      // The joined row of a list without lines carries a NULL NUMLIN_.
      {"SELECT T.*, L.* FROM TARIFAVENTA T LEFT OUTER JOIN TARIFASVENTA L "
       "ON T.TARIFA_ = L.TARIFA_ WHERE T.TARIFA_ = 4 ORDER BY L.NUMLIN_",
       4, "Minoristas"},
      {"SELECT * FROM TARIFAVENTA WHERE TARIFA_ = 5", 5, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    TTarifaVenta t;
    // Starts from an object with three lines and code 3, so anything left over from before the
    // read would fail the checks.
    Llenar(t);
    t.LeerCampos(&Abrir(c.sql));
    EXPECT_EQ(t.Codigo, c.codigo);
    EXPECT_EQ(t.Descripcion, c.descripcion);
    EXPECT_EQ(t.Lineas.Count(), 0);  // the old lines are freed
    EXPECT_EQ(t.Nuevo, 0);
    EXPECT_EQ(t.Modificado, 0);
    EXPECT_EQ(t.Actualizado, 1);
  }
  // The description column is required; a query without it throws.
  TTarifaVenta sinDescripcion;
  EXPECT_THROW(sinDescripcion.LeerCampos(&Abrir("SELECT TARIFA_ FROM TARIFAVENTA")), qv::Exception);
}

// Stored with its lines renumbered from 0, loaded back in order with each
// line's VAT row, rewritten and deleted.
TEST_F(TarifaVentaDbTest, SaveConsultaUpdateAndEliminar) {
  db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (10, 10, 1.4)");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Uno')");
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  TTarifaVenta t;
  t.SetCodigo(7);
  t.Descripcion = "Mayoristas";
  for (int i = 0; i < 3; ++i) {
    // Each line fills a different part: the first an article, the second a family, the third a VAT
    // code. Their numbers run down 40, 39, 38, so a save that sorted by them would reverse the
    // lines.
    TLineaTarifaVenta* l = t.NuevaLinea();
    l->Articulo->SetCodigo(i == 0 ? "A1" : "");
    l->Familia.SetCodigo(i == 1 ? "FAM" : "");
    l->Ptv = 10 + i;
    l->Iva.SetCodigo(i == 2 ? 10 : 0);
    l->SetNumLinea(40 - i);
  }
  // Leaves a line under code 7 before the list is saved. Save has to remove it, otherwise the
  // count below would be 4.
  db.Exec("INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, PTV) VALUES (7, 99, 1)");
  EXPECT_EQ(t.Save(sql.get()), 1);
  EXPECT_EQ(t.Nuevo, 0);
  EXPECT_EQ(db.Count("TARIFASVENTA"), 3);  // the stale line is gone
  EXPECT_TRUE(t.Existe(q.get()));

  TTarifaVenta leida;
  leida.SetCodigo(7);
  // The result counts rows read: 3 for three lines, 1 further down for a header without lines, and
  // 0 for an absent list. A 1 therefore does not prove that there is a line.
  EXPECT_EQ(leida.Consulta(q.get()), 3);
  EXPECT_EQ(leida.Descripcion, "Mayoristas");
  ASSERT_EQ(leida.Lineas.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(leida.GetLinea(i)->NumLinea, i);
    EXPECT_DOUBLE_EQ(leida.GetLinea(i)->Ptv, 10 + i);
  }
  EXPECT_EQ(leida.GetLinea(0)->Articulo->Codigo, "A1");
  EXPECT_EQ(leida.GetLinea(2)->Iva.Codigo, 10);
  // Only the VAT code was set before saving, so the rate comes from the IVA row during the load.
  EXPECT_DOUBLE_EQ(leida.GetLinea(2)->Iva.Iva, 10);

  leida.Descripcion = "Mayor";
  // The lines are cleared only in memory here; it is Update that removes them from the table.
  leida.LimpiarLineas();
  EXPECT_EQ(leida.Update(sql.get()), 1);
  EXPECT_EQ(leida.Actualizado, 1);
  EXPECT_EQ(db.Count("TARIFASVENTA"), 0);
  TTarifaVenta sinLineas;
  sinLineas.SetCodigo(7);
  EXPECT_EQ(sinLineas.Consulta(q.get()), 1);
  EXPECT_EQ(sinLineas.Descripcion, "Mayor");
  EXPECT_EQ(sinLineas.Lineas.Count(), 0);

  EXPECT_EQ(sinLineas.Eliminar(sql.get()), 1);
  EXPECT_FALSE(sinLineas.Existe(q.get()));
  TTarifaVenta ausente;
  ausente.SetCodigo(7);
  ausente.Descripcion = "queda";
  // When nothing is found the object is not reset, so its description and its new flag stay.
  // Callers must check the result before using the fields.
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(ausente.Descripcion, "queda");
  EXPECT_EQ(ausente.Nuevo, 1);
}

}  // namespace
}  // namespace qv::business::testing
