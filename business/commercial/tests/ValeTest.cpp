/*
 * Checks TVale in memory, where Limpiar resets a filled voucher, and as read by LeerCampos from
 * rows of VALE. The database test reads two rows into the same object, so the second read also
 * shows that nothing of the first is left behind.
 */
#include "business/commercial/Vale.h"

#include <gtest/gtest.h>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/pos/Caja.h"

namespace qv::business::testing {
namespace {

TEST(ValeTest, DefaultsAndLimpiarKeepsTheDelegation) {
  // Taken before the object exists, as a lower bound for the time that Limpiar stamps on
  // TimeUpdate.
  const TDateTime antes = qv::Now();
  TVale v;
  EXPECT_EQ(v.Tabla, "VALE");
  EXPECT_EQ(v.CamposClave, "VALE_");
  EXPECT_EQ(v.ClaveNumerica, 1);
  EXPECT_EQ(v.NombreObjeto, "Vale");
  EXPECT_EQ(v.CodigoObjeto, "VALE");
  ASSERT_NE(v.Caja, nullptr);
  EXPECT_EQ(v.Numero, 0);
  EXPECT_FALSE(v.Sincronizado);
  v.SetClave(Variant(int32_t{12}));
  EXPECT_EQ(v.GetClave().ToInt(), 12);
  v.Cliente = 430;
  v.Importe = 25;
  v.FechaExped = 45000;
  v.Caducidad = 45100;
  v.FechaCancelacion = 45050;
  v.Caja->SetCodigo(3);
  v.Sincronizado = true;
  // Far earlier than antes, so the later comparison passes only if Limpiar writes the time anew.
  v.TimeUpdate = 1;
  v.Delegacion = 7;
  v.Observaciones = "obs";
  v.Nuevo = 0;
  v.Actualizado = 1;
  v.Limpiar();
  EXPECT_EQ(v.Numero, 0);
  EXPECT_EQ(v.Cliente, 0);
  EXPECT_EQ(v.Importe, 0);
  EXPECT_EQ(v.FechaExped, 0);
  EXPECT_EQ(v.Caducidad, 0);
  EXPECT_EQ(v.FechaCancelacion, 0);
  EXPECT_EQ(v.Caja->Codigo, 0);
  EXPECT_FALSE(v.Sincronizado);
  EXPECT_GE(v.TimeUpdate, antes);
  EXPECT_EQ(v.Delegacion, 7);
  EXPECT_EQ(v.Observaciones, "");
  EXPECT_EQ(v.Nuevo, 1);
  EXPECT_EQ(v.Actualizado, 0);
}

class ValeDbTest : public CatalogueDbTest {};

TEST_F(ValeDbTest, LeerCamposReadsEveryColumn) {
  db.Exec("INSERT INTO VALE (VALE_, CLIENTE_, IMPORTE, FECHAEXPED, CADUCIDAD, FECHACANCELACION, "
          "CAJA_, SINCRONIZADO, TIMEUPDATE, DELEGACION, OBSERVACIONES) VALUES (5, 430, 12.5, "
          "'2024-02-01', '2024-12-31 23:59:00', NULL, 2, 'S', '2024-02-01 10:00:00', 3, 'Regalo')");
  // Lower case on purpose: only 'S' reads as true. The columns not named here stay NULL.
  db.Exec("INSERT INTO VALE (VALE_, SINCRONIZADO) VALUES (6, 's')");
  TVale v;
  v.LeerCampos(&Abrir("SELECT * FROM VALE WHERE VALE_ = 5"));
  EXPECT_EQ(v.Numero, 5);
  EXPECT_EQ(v.Cliente, 430);
  EXPECT_EQ(v.Importe, 12.5);
  EXPECT_EQ(v.FechaExped, qv::EncodeDate(2024, 2, 1));
  EXPECT_EQ(v.Caducidad, qv::EncodeDateTime(2024, 12, 31, 23, 59, 0));
  EXPECT_EQ(v.FechaCancelacion, 0);
  EXPECT_EQ(v.Caja->Codigo, 2);
  EXPECT_TRUE(v.Sincronizado);
  EXPECT_EQ(v.TimeUpdate, qv::EncodeDateTime(2024, 2, 1, 10, 0, 0));
  EXPECT_EQ(v.Delegacion, 3);
  EXPECT_EQ(v.Observaciones, "Regalo");
  EXPECT_EQ(v.Actualizado, 1);
  EXPECT_EQ(v.Nuevo, 0);
  // Delegacion goes from 3 to 0 and Sincronizado from true to false, so NULL and 's' overwrite the
  // earlier values.
  v.LeerCampos(&Abrir("SELECT * FROM VALE WHERE VALE_ = 6"));
  EXPECT_FALSE(v.Sincronizado);
  EXPECT_EQ(v.Delegacion, 0);
  // The key alone is not enough; a result without the other required columns throws.
  EXPECT_THROW(v.LeerCampos(&Abrir("SELECT VALE_ FROM VALE")), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
