/*
 * Checks three kinds of sales document, all handled as TAlbaranVenta, first in memory and then
 * against a stored row. The table from Clases() drives the construction, ownership and destruction
 * tests, so a kind added there goes through all three. The copy test builds an order and a note by
 * hand and follows which values travel with the lines and which stay behind. The last test stores
 * a header and lets three of the note's owned objects read their own columns from one joined row.
 */
#include "business/documents/AlbaranVenta.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Automovil.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/Contacto.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/FormaEnvio.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Presupuesto.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/pos/TipoVenta.h"
#include "platform/runtime/DateTime.h"

namespace qv::business::testing {
namespace {

// What each sales document kind sets on construction.
struct Clase {
  // Compared with NombreClase and also used as the trace label, so a failure inside a loop names
  // its kind.
  const char* nombre;
  // A factory rather than an instance, so each test gets a fresh document that it may change or
  // destroy.
  std::function<std::unique_ptr<TAlbaranVenta>()> crear;
  int32_t tipo;
  const char* documento;
  const char* codigoTipo;
  const char* titulo;  // caption for series 2, number 15
  // The four flags tell the kinds apart: only the note has the first two, only the order has
  // tieneServido and only the quotation has tienePedido.
  bool mueveStock;
  bool esAlbaran;
  bool tieneServido;
  bool tienePedido;
};

const std::vector<Clase>& Clases() {
  // Built once, on the first call; returning a reference lets the loops hold references to its
  // rows.
  static const std::vector<Clase> clases = {
      {"TAlbaranVenta", [] { return std::make_unique<TAlbaranVenta>(); }, 10, "Albarán Venta",
       "ALBV", "Albarán de Venta : 0002/0000015", true, true, false, false},
      {"TPedidoCliente", [] { return std::make_unique<TPedidoCliente>(); }, 9, "Pedido Cliente",
       "PEDV", "Pedido de Venta : 0002/0000015", false, false, true, false},
      {"TPresupuesto", [] { return std::make_unique<TPresupuesto>(); }, 8, "Presupuesto Venta",
       "PRESV", "Presupuesto de Venta : 0002/0000015", false, false, false, true},
  };
  return clases;
}

TEST(AlbaranVentaTest, EachKindIsBuiltWithItsIdentityFlagsAndCaption) {
  for (const auto& c : Clases()) {
    SCOPED_TRACE(c.nombre);
    // The clock is read on both sides of the construction, so FECHA is checked as a range. A FECHA
    // kept with less precision than Now() could fall below the first reading.
    const double antes = qv::Now();
    auto doc = c.crear();
    const double despues = qv::Now();
    EXPECT_EQ(doc->TIPO_, c.tipo);
    EXPECT_EQ(doc->NombreClase, c.nombre);
    EXPECT_EQ(doc->NombreDocumento, c.documento);
    EXPECT_EQ(doc->CodigoTipo, c.codigoTipo);
    EXPECT_EQ(doc->GetMueveStock(), c.mueveStock);
    EXPECT_EQ(doc->EsAlbaran, c.esAlbaran);
    EXPECT_EQ(doc->GetTieneServido(), c.tieneServido);
    EXPECT_EQ(doc->GetTienePedido(), c.tienePedido);
    // The document root starts with COBRADO true, so these kinds must have cleared it by the end
    // of their construction.
    EXPECT_FALSE(doc->GetCobrado());
    EXPECT_TRUE(doc->GetNuevo());
    EXPECT_EQ(doc->GetNumero(), 0);
    EXPECT_GE(doc->FECHA, antes);
    EXPECT_LE(doc->FECHA, despues);

    // Series 2 and number 15 must come out padded, as 0002/0000015.
    doc->Serie->SetSerie(2);
    doc->SetNumero(15);
    EXPECT_EQ(doc->GetDescripcion(), c.titulo);
    // The padding is a minimum width: five and eight digits are past four and seven and must
    // appear whole, not cut.
    doc->Serie->SetSerie(12345);
    doc->SetNumero(12345678);
    TDocumento& base = *doc;  // the caption through the document's own slot
    // Cutting at the separator drops the kind's own title, so one expected text serves all rows.
    // Without a separator, find gives npos and substr throws, which also fails the test.
    EXPECT_EQ(base.GetDescripcion().substr(base.GetDescripcion().find(" : ")), " : 12345/12345678");
  }
}

TEST(AlbaranVentaTest, TheNoteOwnsItsEmptySubObjectsAndTexts) {
  for (const auto& c : Clases()) {
    SCOPED_TRACE(c.nombre);
    auto doc = c.crear();
    EXPECT_EQ(doc->ImporteMargen, 0);
    EXPECT_EQ(doc->PorcentajeMargen, 0);
    EXPECT_EQ(doc->TRANSPORTISTA, "");
    EXPECT_EQ(doc->CONDUCTOR, "");
    EXPECT_EQ(doc->MATRICULA, "");
    ASSERT_NE(doc->DireccionEnvio, nullptr);
    // The address refers to the document's own customer object, not to a second one that could
    // drift from it.
    EXPECT_EQ(doc->DireccionEnvio->Cliente, doc->Cliente.get());
    EXPECT_EQ(doc->DireccionEnvio->ENVIO_Direccion, "");
    ASSERT_NE(doc->FormaEnvio, nullptr);
    ASSERT_NE(doc->Subcuenta, nullptr);
    ASSERT_NE(doc->TipoVenta, nullptr);
    EXPECT_EQ(doc->TipoVenta->Codigo, "");
    ASSERT_NE(doc->Repartidor, nullptr);
    // Two separate objects, so a change to one leaves the other alone.
    EXPECT_NE(doc->Repartidor.get(), doc->Vendedor.get());
    EXPECT_EQ(doc->Repartidor->Nombre, "");
    ASSERT_NE(doc->Contacto, nullptr);
    // Contacto is declared with a more general type and is null in the document root; the cast
    // proves that these kinds put a customer contact there.
    EXPECT_NE(dynamic_cast<TContactoCliente*>(doc->Contacto), nullptr);
    EXPECT_EQ(doc->Contacto->NUMEROCONT_, 0);

    doc->SetTransportista("Transportes Norte");
    doc->SetConductor("Ana");
    doc->SetMatricula("1234-BCD");
    EXPECT_EQ(doc->TRANSPORTISTA, "Transportes Norte");
    EXPECT_EQ(doc->CONDUCTOR, "Ana");
    EXPECT_EQ(doc->MATRICULA, "1234-BCD");
  }
}

TEST(AlbaranVentaTest, EveryKindIsFreedWholeThroughTheDocumentBase) {
  // The sanitizer run fails on any leak or double free in the ownership graph.
  for (const auto& c : Clases()) {
    SCOPED_TRACE(c.nombre);
    // Held by the root type, so the reset below destroys the object through TDocumento, which is
    // only defined with a virtual destructor there.
    std::unique_ptr<TDocumento> doc = c.crear();
    // The downcast is valid because each factory returns a TAlbaranVenta. The pointer owns nothing
    // and dangles after the reset.
    auto* nota = static_cast<TAlbaranVenta*>(doc.get());
    nota->DireccionEnvio = std::make_unique<TDireccionEnvio>();  // taken over, the old one freed
    nota->DireccionEnvio->SetDireccion("Calle Mayor 1");
    doc.reset();
  }
}

// The order gets values that differ from the note's, so each check shows whether a value was
// copied, reset or left alone.
TEST(AlbaranVentaTest, CopiarLineasDeAppendsOwnCopiesAndTakesSomeHeaderValues) {
  auto pedido = std::make_unique<TPedidoCliente>();
  for (const char* concepto : {"Uno", "Dos"}) {
    auto* l = new TLineaAlmacen();
    l->SetConcepto(concepto);
    l->SetCantidad(3);
    // Nonzero on purpose: the copies must come out with SERVIDO and PEDIDO at 0 while CANTIDAD
    // stays 3.
    l->SetServido(1);
    l->SetPedido(2);
    l->SalidaAlmacen = pedido.get();
    l->DocumentoVenta = pedido.get();
    pedido->Lineas.Add(l);
  }
  pedido->Almacen->SetCodigo("A02");
  pedido->SetPortes(7.5);
  pedido->IvaPortes->SetCodigo(4);
  pedido->Contacto->NUMEROCONT_ = 3;
  pedido->Contacto->CONTACTO_NOMBRE = "Luis";
  pedido->TipoVenta->Codigo = "TV";
  // REFERENCIA and the discount are set on the order only to show that the copy leaves them
  // behind.
  pedido->SetReferencia("REF-P");
  pedido->SetPorDto(5);

  TAlbaranVenta nota;
  // A line already in the note, which must stay first and remain the same object.
  auto* previa = new TLineaAlmacen();
  previa->SetConcepto("Previa");
  previa->SalidaAlmacen = &nota;
  nota.Lineas.Add(previa);
  nota.SetReferencia("REF-A");
  EXPECT_EQ(nota.CopiarLineasDe(*pedido), &nota);

  ASSERT_EQ(nota.Lineas.Count(), 3);
  EXPECT_EQ(nota.Lineas[0], previa);
  // The note's line i is the copy of the order's line i - 1, because the earlier line takes index
  // 0. Both back pointers must name the note, or they would dangle once the order is destroyed.
  for (int i = 1; i < 3; ++i) {
    TLineaAlmacen* l = nota.Lineas[static_cast<size_t>(i)];
    EXPECT_NE(l, pedido->Lineas[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(l->SalidaAlmacen, &nota);
    EXPECT_EQ(l->DocumentoVenta, &nota);
    EXPECT_EQ(l->SERVIDO, 0);
    EXPECT_EQ(l->PEDIDO, 0);
    EXPECT_EQ(l->CANTIDAD, 3);
  }
  EXPECT_EQ(nota.Lineas[1]->CONCEPTO, "Uno");
  EXPECT_EQ(nota.Lineas[2]->CONCEPTO, "Dos");
  EXPECT_EQ(nota.Almacen->Codigo, "A02");
  // The code is copied into the note's own warehouse object; the object itself is not shared.
  EXPECT_NE(nota.Almacen.get(), pedido->Almacen.get());
  EXPECT_EQ(nota.PORTES, 7.5);
  EXPECT_EQ(nota.IvaPortes->Codigo, 4);
  EXPECT_EQ(nota.Contacto->NUMEROCONT_, 3);
  EXPECT_EQ(nota.Contacto->CONTACTO_NOMBRE, "Luis");
  EXPECT_EQ(nota.TipoVenta->Codigo, "TV");
  // The rest of the header stays.
  EXPECT_EQ(nota.REFERENCIA, "REF-A");
  // Still 0, although the order has 5.
  EXPECT_EQ(nota.PORDTO, 0);
  EXPECT_EQ(nota.TIPO_, 10);

  // Destroying the source first makes a line that still leaned on it show up as a read of freed
  // memory.
  pedido.reset();  // the copies are the note's own
  EXPECT_EQ(nota.Lineas[2]->CONCEPTO, "Dos");

  // A note copying its own lines doubles them once.
  nota.CopiarLineasDe(nota);
  // Three lines become six. The copy has to stop at the count it started with, since a loop
  // bounded by the growing list would never end. Index 5 is the copy of index 2.
  ASSERT_EQ(nota.Lineas.Count(), 6);
  EXPECT_EQ(nota.Lineas[5]->CONCEPTO, "Dos");
}

using AlbaranVentaDbTest = CatalogueDbTest;

TEST_F(AlbaranVentaDbTest, TheOwnedObjectsReadTheirColumnsFromTheStoredHeader) {
  db.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajeria')");
  // The fax is left out of the insert, and the address must then read it as an empty string.
  db.Exec("INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_, CLIENTE_, ENVIO_DIRECCION, "
          "ENVIO_POBLACION, ENVIO_CPOSTAL, ENVIO_TELEFONO1, ENVIO_OBRA, FORMAENVIO_, TIPOVENTA_, "
          "DESCTIPOVENTA, TRANSPORTISTA) VALUES (25, 1, 10, 7, 'Calle Mayor 1', 'Soria', '42001', "
          "'975000000', 'Obra norte', 'MRW', 'TV1', 'Mostrador', 'Norte')");
  // The outer join puts the header and the shipping method in one row, and would keep the header
  // even without a matching method. Number, series and type together select the document.
  auto& fila = Abrir(
      "SELECT * FROM SALIDAALMACEN S "
      "LEFT OUTER JOIN FORMAENVIO FE ON S.FORMAENVIO_=FE.FORMAENVIO_ "
      "WHERE S.NUMEROSALIDA_=25 AND S.SERIE_=1 AND S.TIPO_=10");
  TAlbaranVenta nota;
  nota.DireccionEnvio->LeerCampos(&fila);
  nota.FormaEnvio->LeerCampos(&fila);
  nota.TipoVenta->LeerCampos(&fila);
  EXPECT_EQ(nota.DireccionEnvio->ENVIO_Direccion, "Calle Mayor 1");
  EXPECT_EQ(nota.DireccionEnvio->ENVIO_Poblacion, "Soria");
  EXPECT_EQ(nota.DireccionEnvio->ENVIO_CPostal, "42001");
  EXPECT_EQ(nota.DireccionEnvio->ENVIO_Telefono1, "975000000");
  EXPECT_EQ(nota.DireccionEnvio->ENVIO_Obra, "Obra norte");
  EXPECT_EQ(nota.DireccionEnvio->ENVIO_Fax, "");
  EXPECT_EQ(nota.FormaEnvio->FORMAENVIO_, "MRW");
  // This description comes from the joined table, while the sale type's below comes from the
  // header's own DESCTIPOVENTA column.
  EXPECT_EQ(nota.FormaEnvio->DESCRIPCION, "Mensajeria");
  EXPECT_EQ(nota.TipoVenta->Codigo, "TV1");
  EXPECT_EQ(nota.TipoVenta->Descripcion, "Mostrador");
}

}  // namespace
}  // namespace qv::business::testing
