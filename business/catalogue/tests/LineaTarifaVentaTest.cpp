#include "business/catalogue/LineaTarifaVenta.h"

#include <gtest/gtest.h>

#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/TarifaVenta.h"
#include "business/commercial/Vendedor.h"
#include "business/purchases/Proveedor.h"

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
  EXPECT_EQ(l.Iva.Codigo, -1);
  l.SetNumLinea(3);
  EXPECT_EQ(l.NumLinea, 3);
}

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
  EXPECT_EQ(copia.NumLinea, 4);
  EXPECT_EQ(copia.Articulo->Codigo, "A1");
  EXPECT_EQ(copia.Articulo->Magnitud->Codigo, "KG");
  EXPECT_EQ(copia.Iva.Codigo, 21);
  EXPECT_EQ(copia.SubFamilia.Codigo, "SF");
  EXPECT_EQ(copia.SubFamilia.Familia->Codigo, "SFF");
  EXPECT_EQ(copia.Familia.Codigo, "FAM");
}

TEST(LineaTablaComisionTest, NewLineAndCopyKeepNumberAndTable) {
  TLineaTablaComision l;
  EXPECT_EQ(l.NumLinea, -1);
  EXPECT_EQ(l.Comision, 0);
  EXPECT_EQ(l.Tabla, nullptr);
  ASSERT_NE(l.Articulo, nullptr);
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
  EXPECT_EQ(l.NumLinea, 5);
  EXPECT_EQ(l.Articulo->Codigo, "");
  EXPECT_EQ(l.Articulo->Nombre, "");
  EXPECT_EQ(l.SubFamilia.Codigo, "S1");
  EXPECT_EQ(l.SubFamilia.Nombre, "Zumos");
  EXPECT_EQ(l.Familia.Codigo, "");
  EXPECT_EQ(l.Familia.Nombre, "Bebidas");
  EXPECT_EQ(l.Comision, 3.5);

  TLineaTablaComision solo;
  solo.Familia.SetCodigo("KEEP");
  solo.LeerCampos(&Abrir("SELECT COMISION FROM COMISIONVENDEDOR"));
  EXPECT_EQ(solo.Comision, 3.5);
  EXPECT_EQ(solo.Familia.Codigo, "KEEP");
}

}  // namespace
}  // namespace qv::business::testing
