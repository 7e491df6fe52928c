#include "business/catalogue/Bono.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/DateTime.h"

namespace qv::business::testing {
namespace {

void ExpectBonoNuevo(TBono& b) {
  EXPECT_EQ(b.Codigo, "");
  EXPECT_EQ(b.Nombre, "");
  EXPECT_EQ(b.Precio, 0);
  EXPECT_EQ(b.NumComponentes(), 0);
  EXPECT_EQ(b.DiasCaducidad, 0);
  EXPECT_EQ(b.IdCliBono, 0);
  EXPECT_EQ(b.FechaCaducidad, 0);
  EXPECT_EQ(b.Fecha, 0);
  EXPECT_FALSE(b.Consumido);
  EXPECT_EQ(b.CampoDocumento, "");
  EXPECT_EQ(b.Serie, 0);
  EXPECT_EQ(b.NumeroDocumento, 0);
  TArticulo* a = b.GetArticulo();
  EXPECT_EQ(a->Codigo, "");
  EXPECT_EQ(a->Familia->Codigo, "");
  EXPECT_EQ(a->SubFamilia->Codigo, "");
  EXPECT_EQ(a->Iva->Codigo, 21);
  EXPECT_EQ(a->IvaCompra->Codigo, 21);
  EXPECT_EQ(a->Magnitud->Codigo, "U");
  EXPECT_EQ(b.Nuevo, 1);
  EXPECT_EQ(b.Modificado, 0);
  EXPECT_EQ(b.Actualizado, 0);
}

void LlenarClienteBono(TBono& b) {
  b.SetDiasCaducidad(30);
  b.SetIdCliBono(7);
  b.SetFechaCaducidad(46000);
  b.Fecha = 45000;
  b.Consumido = true;
  b.SetCampoDocumento("ticket_");
  b.SetSerie(2);
  b.SetNumeroDocumento(99);
  b.SetObservaciones("Ticket 2/99");
  b.SetDelegacion(5);
}

TEST(BonoTest, NewVoucherHasItsSettingsAndDefaults) {
  TBono b;
  EXPECT_EQ(b.Tabla, "BONO");
  EXPECT_EQ(b.CamposClave, "BONO_");
  EXPECT_EQ(b.ClaveNumerica, 0);
  EXPECT_EQ(b.LongitudCodigo, 14);
  EXPECT_EQ(b.NombreObjeto, "Bono");
  EXPECT_EQ(b.CodigoObjeto, "BONO");
  EXPECT_EQ(b.Observaciones, "");
  EXPECT_EQ(b.Delegacion, 0);
  ExpectBonoNuevo(b);
}

TEST(BonoTest, LimpiarResetsAllButRemarksAndDelegation) {
  TBono b;
  b.SetCodigo("B1");
  b.SetNombre("Bono");
  b.GetArticulo()->Familia->SetCodigo("FAM");
  b.GetArticulo()->Iva->SetCodigo(4);
  b.NuevoComponente()->SetCodigo("C1");
  LlenarClienteBono(b);
  b.SetNuevo(0);
  b.Limpiar();
  ExpectBonoNuevo(b);
  EXPECT_EQ(b.Observaciones, "Ticket 2/99");
  EXPECT_EQ(b.Delegacion, 5);
}

TEST(BonoTest, CopyTakesThePackAndDaysButNotTheCustomerVoucher) {
  TBono copia;
  copia.SetIdCliBono(3);
  copia.SetObservaciones("propias");
  {
    TBono o;
    o.SetCodigo("B9");
    o.SetNombre("Diez sesiones");
    o.SetPrecio(50);
    for (const char* cod : {"A", "B", "C"}) {
      TArticulo* c = o.NuevoComponente();
      c->SetCodigo(cod);
      c->SetFactor(10);
    }
    LlenarClienteBono(o);
    copia = o;
    ASSERT_EQ(copia.NumComponentes(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(copia.GetComponente(i), o.GetComponente(i));
  }
  EXPECT_EQ(copia.Codigo, "B9");
  EXPECT_EQ(copia.Nombre, "Diez sesiones");
  EXPECT_EQ(copia.GetPrecio(), 50);
  EXPECT_EQ(copia.DiasCaducidad, 30);
  EXPECT_EQ(copia.GetComponente(2)->Codigo, "C");
  EXPECT_EQ(copia.GetComponente(2)->Factor, 10);
  EXPECT_EQ(copia.IdCliBono, 3);
  EXPECT_EQ(copia.Observaciones, "propias");
  EXPECT_EQ(copia.Serie, 0);
}

class BonoDbTest : public CatalogueDbTest {};

TEST_F(BonoDbTest, LeerCamposReadsTheVoucherTypeAndTheCustomerVoucher) {
  db.Exec("INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('B1', 'Bono sol', 60)");
  db.Exec(
      "INSERT INTO CLIBONO (IDCLIBONO_, CLIENTE_, BONO_, NOMBRE, FECHA, FECHACADUCIDAD, CONSUMIDO, "
      "SERIE_, TICKET_, DELEGACION, OBSERVACIONES) VALUES (12, 1, 'B1', 'Bono vendido', "
      "'2025-03-01 10:30:00', '2025-04-30 00:00:00', 1, 3, 77, 5, 'Ticket 3/77')");
  db.Exec(
      "INSERT INTO CLIBONO (IDCLIBONO_, BONO_, NOMBRE, CONSUMIDO) VALUES (13, 'B1', 'Sin datos', 0)");

  {
    TBono b;
    b.LeerCampos(&Abrir("SELECT * FROM BONO"));
    EXPECT_EQ(b.Codigo, "B1");
    EXPECT_EQ(b.GetArticulo()->Codigo, "B1");
    EXPECT_EQ(b.Nombre, "Bono sol");
    EXPECT_EQ(b.DiasCaducidad, 60);
    EXPECT_EQ(b.CampoDocumento, "");
    EXPECT_EQ(b.Nuevo, 0);
    EXPECT_EQ(b.Actualizado, 1);
  }

  const std::string cabecera =
      "SELECT B.IDCLIBONO_, B.BONO_ AS BBONO_, B.NOMBRE AS BNOMBRE, B.FECHACADUCIDAD, B.CONSUMIDO, "
      "B.FECHA, TRIM(CASE WHEN B.TICKET_ IS NOT NULL THEN 'TICKET' WHEN B.FACTURA_ IS NOT NULL "
      "THEN 'FACTURA' ELSE '' END) AS DOCVENTA, B.SERIE_, COALESCE(B.TICKET_,B.FACTURA_) AS NUMDOC, "
      "B.DELEGACION, B.OBSERVACIONES, 'otro' AS BONO_, 'otro' AS NOMBRE FROM CLIBONO B "
      "WHERE B.IDCLIBONO_ = ";
  {
    TBono b;
    b.SetDiasCaducidad(8);
    b.LeerCampos(&Abrir(cabecera + "12"));
    EXPECT_EQ(b.Codigo, "B1");
    EXPECT_EQ(b.Nombre, "Bono vendido");
    EXPECT_EQ(b.DiasCaducidad, 8);  // no such column: kept
    EXPECT_EQ(b.FechaCaducidad, qv::EncodeDate(2025, 4, 30));
    EXPECT_NEAR(b.Fecha, qv::EncodeDate(2025, 3, 1) + 10.5 / 24, 1e-6);
    EXPECT_TRUE(b.Consumido);
    EXPECT_EQ(b.CampoDocumento, "TICKET");
    EXPECT_EQ(b.Serie, 3);
    EXPECT_EQ(b.NumeroDocumento, 77);
    EXPECT_EQ(b.Delegacion, 5);
    EXPECT_EQ(b.Observaciones, "Ticket 3/77");
  }
  {
    // NULL columns read as 0, false and empty.
    TBono b;
    LlenarClienteBono(b);
    b.LeerCampos(&Abrir(cabecera + "13"));
    EXPECT_EQ(b.FechaCaducidad, 0);
    EXPECT_EQ(b.Fecha, 0);
    EXPECT_FALSE(b.Consumido);
    EXPECT_EQ(b.CampoDocumento, "");
    EXPECT_EQ(b.NumeroDocumento, 0);
    EXPECT_EQ(b.Observaciones, "");
  }
}

}  // namespace
}  // namespace qv::business::testing
