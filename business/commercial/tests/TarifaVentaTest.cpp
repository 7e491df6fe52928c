#include "business/commercial/TarifaVenta.h"

#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/LineaTarifaVenta.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

void Llenar(TTarifaVenta& t) {
  t.SetCodigo(3);
  t.Descripcion = "Mayoristas";
  for (const char* articulo : {"A1", "A2", "A3"}) {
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
  EXPECT_THROW(t.GetLinea(3), EListError);
  EXPECT_THROW(t.GetLinea(-1), EListError);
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
  copia = *origen;
  EXPECT_EQ(copia.Codigo, 3);
  EXPECT_EQ(copia.Descripcion, "Mayoristas");
  EXPECT_EQ(copia.Nuevo, 1);  // the flags stay
  ASSERT_EQ(copia.Lineas.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(copia.GetLinea(i), origen->GetLinea(i));
    EXPECT_EQ(copia.GetLinea(i)->Tarifa, &copia);
  }
  origen.reset();
  EXPECT_EQ(copia.GetLinea(0)->Articulo->Codigo, "A1");
  EXPECT_EQ(copia.GetLinea(2)->Articulo->Codigo, "A3");
  EXPECT_EQ(copia.GetLinea(1)->Ptv, 10);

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
    Llenar(t);
    t.LeerCampos(&Abrir(c.sql));
    EXPECT_EQ(t.Codigo, c.codigo);
    EXPECT_EQ(t.Descripcion, c.descripcion);
    EXPECT_EQ(t.Lineas.Count(), 0);  // the old lines are freed
    EXPECT_EQ(t.Nuevo, 0);
    EXPECT_EQ(t.Modificado, 0);
    EXPECT_EQ(t.Actualizado, 1);
  }
  TTarifaVenta sinDescripcion;
  EXPECT_THROW(sinDescripcion.LeerCampos(&Abrir("SELECT TARIFA_ FROM TARIFAVENTA")), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
