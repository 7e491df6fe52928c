// The delivery note's calculations and stored lines: totals from the lines
// as the ERP computes them, the discount cascade, the stock movement checked
// against the warehouse rows, the thread's rounding direction after every
// calculation, and a line store that keeps each line's own rows.
#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "business/catalogue/Iva.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Texto.h"
#include "business/documents/tests/DocumentosVentaFixture.h"
#include "business/treasury/Comun.h"

namespace qv::business::testing {
namespace {

class AlbaranVentaOpsTest : public DocumentosVentaTest {
 protected:
  // A line of the article with one text below it.
  TLineaAlmacen* LineaConTexto(TSalidaAlmacen& d, const std::string& articulo, double cantidad,
                               const std::string& texto) {
    TLineaAlmacen* l = Linea(d, articulo, cantidad, 10);
    auto* t = new TTexto();
    t->TEXTO = texto;
    t->Conjunto = l->Textos.get();
    l->Textos->Lista.Add(t);
    return l;
  }
};

TEST_F(AlbaranVentaOpsTest, TheDiscountCascadeTakesEachDiscountFromWhatIsLeft) {
  TAlbaranVenta n;
  TLineaAlmacen l;
  l.PRECIO = 10;
  l.CANTIDAD = 3;
  l.DTO = 10;
  l.DTO2 = 5;
  n.CalcularDescuentosLinea(&l);
  EXPECT_DOUBLE_EQ(l.IMPDTO, 3);
  EXPECT_DOUBLE_EQ(l.IMPDTO2, 1.35);
  EXPECT_DOUBLE_EQ(l.IMPDTO3, 0);
  EXPECT_DOUBLE_EQ(l.IMPDTO4, 0);
  l.DTO3 = 50;
  l.DTO4 = 50;
  n.CalcularDescuentosLinea(&l);
  EXPECT_DOUBLE_EQ(l.IMPDTO3, 12.825);
  EXPECT_DOUBLE_EQ(l.IMPDTO4, 6.4125);
}

// Totals of a note: lines rounded one by one, the document discount, the
// carriage with its VAT by the customer's VAT kind, the packages.
TEST_F(AlbaranVentaOpsTest, TotalsFollowTheLinesTheDiscountAndTheCarriage) {
  struct Caso {
    const char* nombre;
    int cliente;  // 2: plain, 4: equivalence surcharge
    double pordto, portes;
  };
  const std::vector<Caso> casos = {
      {"carriage", 2, 0, 10},
      {"document discount", 2, 10, 0},
      {"surcharge customer", 4, 0, 10},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto n = Nuevo<TAlbaranVenta>(1, c.cliente);
    n->IvaPortes->Codigo = 1;
    n->IvaPortes->Consulta(q_.get());
    n->PORDTO = c.pordto;
    n->PORTES = c.portes;
    Linea(*n, "GUI001", 2, 24.0);  // 4 % VAT
    n->CalcularTotales(q_.get());
    const double lineas = 48.0 * (1 - c.pordto / 100);
    EXPECT_NEAR(n->SUBTOTAL, lineas, 1e-9);
    EXPECT_NEAR(n->TOTALBASE, lineas + c.portes, 1e-9);
    EXPECT_NEAR(n->IVAPORTES, c.portes * 0.21, 1e-9);
    EXPECT_NEAR(n->RECPORTES, c.cliente == 4 ? c.portes * 0.052 : 0, 1e-9);
    EXPECT_NEAR(n->TOTAL, n->TOTALBASE + n->TOTALIVA + n->TOTALRECARGO, 1e-9);
    EXPECT_NEAR(n->IMPORTEDTO, 48.0 * c.pordto / 100, 1e-9);
  }
}

// Whatever direction the calculation sets, the thread gets its own back:
// after a note's totals, an order's, and after a line of negative units.
TEST_F(AlbaranVentaOpsTest, TheThreadsRoundingDirectionIsRestoredAfterEveryCalculation) {
  for (int modo : {FE_TONEAREST, FE_DOWNWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(modo);
    ASSERT_EQ(std::fesetround(modo), 0);
    auto n = Nuevo<TAlbaranVenta>();
    Linea(*n, "GUI001", 2, 24.0);
    Linea(*n, "MOC001", -1, 60.0);
    n->CalcularTotales(q_.get());
    EXPECT_EQ(std::fegetround(), modo);
    auto p = Nuevo<TPedidoCliente>();
    Linea(*p, "BAR001", -3, 1.5);
    p->CalcularTotales(q_.get());
    EXPECT_EQ(std::fegetround(), modo);
  }
  std::fesetround(FE_TONEAREST);
}

// Storing and undoing the note's stock movement against ARTALMACEN.
TEST_F(AlbaranVentaOpsTest, TheStockMovementIsAppliedOnceAndUndone) {
  auto stock = [&] { return Valor("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = '001' AND ARTICULO_ = 'GUI001'").ToDouble(); };
  const double antes = stock();
  auto n = Nuevo<TAlbaranVenta>();
  Linea(*n, "GUI001", 4, 24.0);
  EXPECT_EQ(n->ActualizarStock(sql_.get()), 0);  // not stored: nothing moves
  EXPECT_FALSE(n->STOCK);
  n->CalcularTotales(q_.get());
  ASSERT_EQ(n->Save(sql_.get()), 1);
  n->ActualizarStock(sql_.get());
  n->ActualizarStock(sql_.get());  // once only
  EXPECT_DOUBLE_EQ(stock(), antes - 4);
  EXPECT_EQ(Valor("SELECT STOCK FROM SALIDAALMACEN WHERE TIPO_ = 10").ToString(), "S");
  n->DeshacerStock(sql_.get());
  EXPECT_DOUBLE_EQ(stock(), antes);
  EXPECT_EQ(Valor("SELECT STOCK FROM SALIDAALMACEN WHERE TIPO_ = 10").ToString(), "N");
}

// Removing a line from the middle of a stored order: the removed line's
// texts and links go with it, and the lines that move up keep their own.
TEST_F(AlbaranVentaOpsTest, StoringLinesKeepsEachLinesOwnRows) {
  auto p = Nuevo<TPedidoCliente>();
  for (const char* art : {"GUI001", "MOC001", "BAR001"}) LineaConTexto(*p, art, 1, std::string("texto de ") + art);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  // A link of the second line to a line of another document.
  db_.Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
           "NUM_LIN_REF, ES, ES_REF) VALUES (9, 1, 1, 1, 10, 1, 77, 0, 'S', 'S')");
  db_.Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
           "NUM_LIN_REF, ES, ES_REF) VALUES (10, 1, 77, 0, 9, 1, 1, 1, 'S', 'S')");
  p->Lineas.Delete(0);
  p->CalcularTotales(q_.get());
  p->Update(sql_.get());
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 9"), 2);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM TEXTOS_SALIDA WHERE TIPO_ = 9"), 2);
  EXPECT_EQ(Valor("SELECT TEXTO FROM TEXTOS_SALIDA WHERE TIPO_ = 9 AND NUM_LIN = 0").ToString(), "texto de MOC001");
  EXPECT_EQ(Valor("SELECT ARTICULO_ FROM LINEASALIDA WHERE TIPO_ = 9 AND NUM_LIN = 0").ToString(), "MOC001");
  // The moved line took its link along, both ways.
  EXPECT_EQ(Entero("SELECT NUM_LIN FROM REFERENCIASSALIDA WHERE TIPO_ = 9"), 0);
  EXPECT_EQ(Entero("SELECT NUM_LIN_REF FROM REFERENCIASSALIDA WHERE TIPO_ = 10"), 0);
  // Removing the linked line now removes its links too.
  p->Lineas.Delete(0);
  p->CalcularTotales(q_.get());
  p->Update(sql_.get());
  EXPECT_EQ(db_.Count("REFERENCIASSALIDA"), 0);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM TEXTOS_SALIDA WHERE TIPO_ = 9"), 1);
  EXPECT_EQ(informes_->Count(), 0u);
}

// Lines that this object never stored nor loaded (a document filled by
// other means, each line with the NUM_LIN its row carries) are updated in
// place: their texts and links stay, and a line not stored yet is inserted.
TEST_F(AlbaranVentaOpsTest, LinesFilledByOtherMeansAreUpdatedInPlaceAndKeepTheirLinks) {
  auto p = Nuevo<TPedidoCliente>();
  for (const char* art : {"GUI001", "MOC001"}) LineaConTexto(*p, art, 1, std::string("texto de ") + art);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  db_.Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
           "NUM_LIN_REF, ES, ES_REF) VALUES (9, 1, " + std::to_string(p->Numero) + ", 1, 10, 1, 77, 0, 'S', 'S')");
  db_.Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
           "NUM_LIN_REF, ES, ES_REF) VALUES (10, 1, 77, 0, 9, 1, " + std::to_string(p->Numero) + ", 1, 'S', 'S')");

  auto otro = Nuevo<TPedidoCliente>();
  otro->Numero = p->Numero;
  int numLin = 0;
  for (const char* art : {"GUI001", "MOC001", "BAR001"}) {
    LineaConTexto(*otro, art, 5, std::string("otro ") + art)->NUM_LIN = numLin++;
  }
  otro->CalcularTotales(q_.get());
  EXPECT_EQ(otro->GuardarLineas(sql_.get()), 3);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 9"), 3);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 9 AND CANTIDAD = 5"), 3);
  EXPECT_EQ(Valor("SELECT ARTICULO_ FROM LINEASALIDA WHERE TIPO_ = 9 AND NUM_LIN = 2").ToString(), "BAR001");
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM TEXTOS_SALIDA WHERE TIPO_ = 9"), 3);
  EXPECT_EQ(Valor("SELECT TEXTO FROM TEXTOS_SALIDA WHERE TIPO_ = 9 AND NUM_LIN = 1").ToString(), "otro MOC001");
  // The second line kept its link, both ways.
  EXPECT_EQ(db_.Count("REFERENCIASSALIDA"), 2);
  EXPECT_EQ(Entero("SELECT NUM_LIN FROM REFERENCIASSALIDA WHERE TIPO_ = 9"), 1);
  EXPECT_EQ(informes_->Count(), 0u);
}

// A line removed and a new one of the same article added in one edit, the
// new object at the freed one's address (as the allocator may give it): the
// new line is stored as new, and the old line's texts and links go with it.
TEST_F(AlbaranVentaOpsTest, ANewLineAtAFreedLinesAddressIsStoredAsNew) {
  auto p = Nuevo<TPedidoCliente>();
  for (const char* art : {"GUI001", "MOC001"}) LineaConTexto(*p, art, 1, std::string("texto de ") + art);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  const std::string n = std::to_string(p->Numero);
  db_.Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
           "NUM_LIN_REF, ES, ES_REF) VALUES (9, 1, " + n + ", 0, 10, 1, 77, 0, 'S', 'S')");
  TLineaAlmacen* hueco = p->Lineas[0];
  hueco->~TLineaAlmacen();
  auto* nueva = new (hueco) TLineaAlmacen();
  nueva->SalidaAlmacen = p.get();
  nueva->DocumentoVenta = p.get();
  nueva->Articulo->SetCodigo("GUI001");
  nueva->Articulo->Consulta(q_.get());
  nueva->CONCEPTO = "nueva";
  nueva->CANTIDAD = 4;
  nueva->PRECIO = 10;
  p->CalcularTotales(q_.get());
  p->Update(sql_.get());
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 9 AND NUMERO_ = " + n), 2);
  EXPECT_EQ(Valor("SELECT CONCEPTO FROM LINEASALIDA WHERE TIPO_ = 9 AND NUM_LIN = 0 AND NUMERO_ = " + n).ToString(),
            "nueva");
  // The old line's text and link are gone; the kept line keeps its own.
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM TEXTOS_SALIDA WHERE TIPO_ = 9 AND NUM_LIN = 0 AND NUMERO_ = " + n), 0);
  EXPECT_EQ(Valor("SELECT TEXTO FROM TEXTOS_SALIDA WHERE TIPO_ = 9 AND NUM_LIN = 1 AND NUMERO_ = " + n).ToString(),
            "texto de MOC001");
  EXPECT_EQ(db_.Count("REFERENCIASSALIDA"), 0);
  EXPECT_EQ(informes_->Count(), 0u);
}

// Taking one order line into a note without lines: the order's prospect
// becomes the note's customer (a new one, numbered and stored, the prospect
// pointed at it), and the line is served into the stored note.
TEST_F(AlbaranVentaOpsTest, ImportingALineOfAProspectsOrderMakesTheProspectACustomer) {
  db_.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF) VALUES (7, 'Nueva Tienda', 'B1234567')");
  auto p = Nuevo<TPedidoCliente>(1, 0);
  p->PosibleCliente->Codigo = 7;
  p->PosibleCliente->Consulta(q_.get());
  Linea(*p, "GUI001", 3, 10);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  TAlbaranVenta nota;
  EXPECT_EQ(nota.ImportarLinea(p->Lineas[0], q_.get(), 2), 1);
  const int32_t cliente = nota.Cliente->CLIENTE_;
  ASSERT_GT(cliente, 0);
  EXPECT_EQ(Valor("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(cliente)).ToString(),
            "Nueva Tienda");
  EXPECT_EQ(Entero("SELECT CLIENTE_ FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 7"), cliente);
  EXPECT_EQ(Entero("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 10"), cliente);
  EXPECT_DOUBLE_EQ(Valor("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE TIPO_ = 9").ToDouble(), 2);
  // A second line of the same order goes into the same note.
  EXPECT_EQ(nota.ImportarLinea(p->Lineas[0], q_.get(), 1), 1);
}

// A note that its store refuses takes nothing: the order line is not
// served and no link is written for a note that does not exist.
TEST_F(AlbaranVentaOpsTest, ALineIsNotServedIntoARefusedNote) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 3, 10);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  p->Almacen->Codigo = "ZZ";  // the note takes a warehouse that does not exist
  TAlbaranVenta nota;
  EXPECT_EQ(nota.ImportarLinea(p->Lineas[0], q_.get(), 2), 0);
  EXPECT_TRUE(nota.Lineas.Empty());
  EXPECT_DOUBLE_EQ(Valor("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE TIPO_ = 9").ToDouble(), 0);
  EXPECT_EQ(db_.Count("REFERENCIASSALIDA"), 0);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), 0);
}

// A series whose numbers are all taken answers no number that is in use.
TEST_F(AlbaranVentaOpsTest, AFullSeriesHasNoNewNumber) {
  auto p = Nuevo<TPedidoCliente>();
  p->Serie->SIGPEDIDOVENTA = 2147483647;
  db_.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (9, 1, 2147483647)");
  EXPECT_THROW(p->NuevoNumero(q_.get()), ESinNumeroLibre);
  db_.Exec("DELETE FROM SALIDAALMACEN WHERE NUMEROSALIDA_ = 2147483647");
  EXPECT_EQ(p->NuevoNumero(q_.get()), 2147483647);
}

}  // namespace
}  // namespace qv::business::testing
