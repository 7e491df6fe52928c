// The three purchase documents: their type, names, flags, added fields and
// the lead each order and quote owns.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/PosibleCliente.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PropuestaCompra.h"
#include "business/purchases/Proveedor.h"

namespace qv::business::testing {
namespace {

// Builds a delivery note, an order and a quote and reads all three through TAlbaranCompra,
// checking the type, names and flags each class fixes and the state a new document starts in.
// SetTipo must leave the type alone, and the title must follow the series and number given
// afterwards. The second test covers the dates and state added by order and quote, and the
// PosibleProveedor each holds for itself.
TEST(DocumentosCompraTest, EachClassFixesItsTypeNamesAndFlags) {
  struct Caso {
    // Order and quote both convert to TAlbaranCompra, so one pointer type holds every case and
    // also deletes it.
    std::unique_ptr<TAlbaranCompra> doc;
    int32_t tipo;
    const char* nombre;
    const char* codigo;
    const char* clase;
    const char* titulo;
    bool mueveStock, esAlbaran, tieneServido, tienePedido;
  };
  Caso casos[] = {
      {std::make_unique<TAlbaranCompra>(), 10, "Albarán Compra", "ALBC", "TAlbaranCompra",
       "Albarán de Compra : 0003/0000042", true, true, false, false},
      {std::make_unique<TPedidoCompra>(), 9, "Pedido Compra", "PEDC", "TPedidoCompra",
       "Pedido de Compra : 0003/0000042", false, false, true, false},
      {std::make_unique<TPropuestaCompra>(), 8, "Presupuesto Compra", "PRESC",
       "TPropuestaCompra", "Presupuesto de Compra : 0003/0000042", false, false, false, true},
  };
  for (auto& k : casos) {
    SCOPED_TRACE(k.clase);
    TAlbaranCompra& d = *k.doc;
    EXPECT_EQ(d.GetTipo(), k.tipo);
    EXPECT_EQ(d.NombreDocumento, k.nombre);
    EXPECT_EQ(d.CodigoTipo, k.codigo);
    EXPECT_EQ(d.NombreClase, k.clase);
    EXPECT_EQ(d.MueveStock, k.mueveStock);
    EXPECT_EQ(d.EsAlbaran, k.esAlbaran);
    EXPECT_EQ(d.TieneServido, k.tieneServido);
    EXPECT_EQ(d.TienePedido, k.tienePedido);
    EXPECT_FALSE(d.GetCobrado());
    EXPECT_TRUE(d.GetNuevo());
    EXPECT_EQ(d.GetNumero(), 0);
    EXPECT_EQ(d.NUMBULTOS, 1);
    EXPECT_NE(d.Proveedor, nullptr);

    d.SetTipo(1);  // the class fixes the type
    EXPECT_EQ(d.GetTipo(), k.tipo);

    // The title pads the series to four digits and the number to seven: 3 and 42 give
    // 0003/0000042.
    d.Serie->SERIE_ = 3;
    d.SetNumero(42);
    EXPECT_EQ(d.GetDescripcion(), k.titulo);
  }
}

TEST(DocumentosCompraTest, OrderAndQuoteCarryTheirDatesAndOwnALead) {
  TPedidoCompra pedido;
  EXPECT_EQ(pedido.FECHAPREVRECEPCION, 0);
  EXPECT_EQ(pedido.FECHAREALRECEPCION, 0);
  ASSERT_NE(pedido.PosibleProveedor, nullptr);
  EXPECT_EQ(pedido.PosibleProveedor->Codigo, "");

  TPropuestaCompra propuesta;
  EXPECT_EQ(propuesta.FECHARECEPCION, 0);
  EXPECT_EQ(propuesta.FECHAVIGENCIA, 0);
  EXPECT_EQ(propuesta.ESTADOPROPUESTA, 0);
  ASSERT_NE(propuesta.PosibleProveedor, nullptr);
  // Two documents must not share one lead, or a change made through one would show in the other.
  EXPECT_NE(propuesta.PosibleProveedor.get(), pedido.PosibleProveedor.get());
  propuesta.SetEstadoPropuesta(2);
  EXPECT_EQ(propuesta.ESTADOPROPUESTA, 2);

  // Destroyed through the root of the documents, as a customer's or an
  // invoice's document list does.
  std::unique_ptr<TDocumento> raiz = std::make_unique<TPropuestaCompra>();
  // Deleting through the root type reaches the quote's own members only if the destructor is
  // virtual.
  raiz.reset();
}

}  // namespace
}  // namespace qv::business::testing
