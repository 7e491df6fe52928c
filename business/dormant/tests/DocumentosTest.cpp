/*
 * Checks what freshly built direct invoices and transfer lines own, without a database. The two
 * invoice wrappers must carry their type names and hold an invoice and a delivery note from the
 * start. The transfer line must own two warehouses but only point at its documents, and objects of
 * both kinds are deleted through base pointers.
 */
#include <gtest/gtest.h>

#include "business/catalogue/Almacen.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/dormant/FacturaDirecta.h"
#include "business/dormant/LineaTransferencia.h"
#include "business/purchases/AlbaranCompra.h"

namespace qv::business::testing {
namespace {

TEST(FacturaDirectaTest, WrappersOwnTheirInvoiceAndDeliveryNote) {
  TFacturaDirectaEntrada e;
  EXPECT_EQ(e.NombreDocumento, "Factura Compra");
  EXPECT_EQ(e.CodigoTipo, "FACTC");
  EXPECT_EQ(e.NombreClase, "TFacturaDirectaEntrada");
  ASSERT_NE(e.Factura, nullptr);
  ASSERT_NE(e.Albaran, nullptr);
  EXPECT_TRUE(e.Nuevo);
  EXPECT_EQ(e.GetDescripcion(), "");
  e.LimpiarLineas();
  // Clearing the lines may not leave the wrapper without a delivery note, as other code reaches
  // the lines through it.
  ASSERT_NE(e.Albaran, nullptr);

  TFacturaDirectaSalida s;
  EXPECT_EQ(s.NombreDocumento, "Factura Venta");
  EXPECT_EQ(s.CodigoTipo, "FACTV");
  EXPECT_EQ(s.NombreClase, "TFacturaDirectaSalida");
  ASSERT_NE(s.Factura, nullptr);
  ASSERT_NE(s.Albaran, nullptr);
  EXPECT_EQ(s.GetDescripcion(), "");

  // Freed through the document base, as their owners free them.
  TDocumento* d = new TFacturaDirectaSalida();
  delete d;
  d = new TFacturaDirectaEntrada();
  delete d;
}

TEST(LineaTransferenciaTest, NewLineOwnsBothWarehousesAndNoOwner) {
  auto* l = new TLineaTransferencia();
  ASSERT_NE(l->AlmacenOrigen, nullptr);
  ASSERT_NE(l->AlmacenDestino, nullptr);
  // Two separate objects are needed, or setting the origin would also change the destination.
  EXPECT_NE(l->AlmacenOrigen.get(), l->AlmacenDestino.get());
  EXPECT_EQ(l->Documento1, nullptr);
  EXPECT_EQ(l->Documento2, nullptr);
  EXPECT_EQ(l->Cantidad2, 0);
  EXPECT_EQ(l->PrecioCosteTransferencia, 0);
  EXPECT_EQ(l->ImporteCoste, 0);
  l->SetImporteCoste(30);
  EXPECT_EQ(l->ImporteCoste, 30);
  TFacturaDirectaSalida propietario;
  l->Documento1 = &propietario;
  // Freed through the line base; the owner document stays.
  TLineaAlmacen* base = l;
  delete base;
  // The owner is a local variable, so a line that deleted its document would destroy it here and
  // again at the end of the scope.
  EXPECT_EQ(propietario.CodigoTipo, "FACTV");
}

}  // namespace
}  // namespace qv::business::testing
