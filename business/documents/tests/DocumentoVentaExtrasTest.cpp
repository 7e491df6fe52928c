// What a sales document adds around its lines: an order taking over a
// quote's pending lines, the loyalty points a delivery note earns, the
// portfolio movement of a stored advance and the rebate a note's stock
// movement generates.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/commercial/TarjetaFidelizacion.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Presupuesto.h"
#include "business/documents/tests/DocumentosVentaFixture.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"

namespace qv::business::testing {
namespace {

class DocumentoVentaExtrasTest : public DocumentosVentaTest {
 protected:
  // A stored quote of two lines (10 x GUI001, 4 of them already ordered, and
  // 3 x PAN001) with a delivery date `entrega`, loaded back.
  std::unique_ptr<TPresupuesto> PresupuestoGuardado(qv::TDateTime entrega) {
    auto p = Nuevo<TPresupuesto>();
    Linea(*p, "GUI001", 10, 24.0)->CANT_PEDIDA = 4;
    Linea(*p, "PAN001", 3, 10.0);
    p->FECHAENTREGA = entrega;
    p->PORDTO = 5;
    p->PORTES = 7.5;
    p->NUMBULTOS = 3;
    p->PORRECFINANCIERO = 1.5;
    p->Guardar(sql_.get());
    auto leido = std::make_unique<TPresupuesto>();
    leido->Serie->SetSerie(p->Serie->SERIE_);
    leido->Numero = p->Numero;
    EXPECT_EQ(leido->Consulta(q_.get()), 1);
    return leido;
  }
};

// A quote line of 10 with 4 ordered becomes an order line of 6; the quote
// line is then ordered in full, in memory and in its stored CANT_PEDIDA,
// and both lines are linked both ways. The order takes the quote's header.
TEST_F(DocumentoVentaExtrasTest, AnOrderTakesOverWhatIsStillPendingOfAQuote) {
  const qv::TDateTime entrega = std::trunc(qv::Now()) + 10.75;
  auto presupuesto = PresupuestoGuardado(entrega);
  const std::string n = std::to_string(presupuesto->Numero);
  TPedidoCliente pedido;
  ASSERT_EQ(pedido.ImportarPresupuesto(presupuesto.get(), q_.get()), 1);
  ASSERT_EQ(pedido.Lineas.Count(), 2);
  EXPECT_TRUE(pedido.Nuevo);
  EXPECT_EQ(pedido.Serie->SERIE_, presupuesto->Serie->SERIE_);
  EXPECT_EQ(pedido.Cliente->CLIENTE_, presupuesto->Cliente->CLIENTE_);
  EXPECT_DOUBLE_EQ(pedido.PORDTO, 5);
  EXPECT_DOUBLE_EQ(pedido.PORTES, 7.5);
  EXPECT_EQ(pedido.NUMBULTOS, 3);
  EXPECT_DOUBLE_EQ(pedido.PORRECFINANCIERO, 1.5);
  EXPECT_DOUBLE_EQ(pedido.FECHAPREVENTREGA, std::trunc(entrega));  // the date without its time
  struct Esperado {
    double cantidad;
    double pedidaPresupuesto;
  };
  const std::vector<Esperado> esperados = {{6, 10}, {3, 3}};
  for (size_t i = 0; i < esperados.size(); ++i) {
    const TLineaAlmacen& nueva = *pedido.Lineas.Items(static_cast<int32_t>(i));
    const TLineaAlmacen& origen = *presupuesto->Lineas.Items(static_cast<int32_t>(i));
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(nueva.NUM_LIN, static_cast<int32_t>(i));
    EXPECT_EQ(nueva.SalidaAlmacen, &pedido);
    EXPECT_DOUBLE_EQ(nueva.CANTIDAD, esperados[i].cantidad);
    EXPECT_DOUBLE_EQ(nueva.CANT_PEDIDA, esperados[i].cantidad);
    EXPECT_DOUBLE_EQ(origen.CANT_PEDIDA, esperados[i].pedidaPresupuesto);
    EXPECT_EQ(origen.PEDIDO, 1);
    EXPECT_EQ(nueva.LineaVinculada, nullptr);  // the links became rows
    EXPECT_DOUBLE_EQ(Valor("SELECT CANT_PEDIDA FROM LINEASALIDA WHERE TIPO_ = 8 AND NUMERO_ = " + n +
                           " AND NUM_LIN = " + std::to_string(i))
                         .ToDouble(),
                     esperados[i].pedidaPresupuesto);
  }
  // One link row in each direction per line, between the quote and the order.
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA WHERE TIPO_ = 8 AND NUMERO_ = " + n + " AND TIPO_REF = 9"), 2);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA WHERE TIPO_ = 9 AND TIPO_REF = 8 AND NUMERO_REF = " + n), 2);
  pedido.Guardar(sql_.get());
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 9"), 2);
  EXPECT_TRUE(informes_->Entries().empty());
}

// A quote ordered in full gives nothing but its date; a delivery date in
// the past leaves none; a quote of another customer is refused by an order
// that already has lines; without a document nothing changes.
TEST_F(DocumentoVentaExtrasTest, WhatAQuoteCannotGiveIsLeftAlone) {
  auto presupuesto = PresupuestoGuardado(qv::Now() - 2);
  TPedidoCliente vacio;
  vacio.FECHAPREVENTREGA = 99;
  EXPECT_EQ(vacio.ImportarPresupuesto(nullptr, q_.get()), 0);
  EXPECT_DOUBLE_EQ(vacio.FECHAPREVENTREGA, 99);

  presupuesto->PEDIDO = 1;
  presupuesto->FECHAENTREGA = std::trunc(qv::Now()) + 3;
  TPedidoCliente soloFecha;
  EXPECT_EQ(soloFecha.ImportarPresupuesto(presupuesto.get(), q_.get()), 0);
  EXPECT_TRUE(soloFecha.Lineas.Empty());
  EXPECT_DOUBLE_EQ(soloFecha.FECHAPREVENTREGA, std::trunc(qv::Now()) + 3);

  presupuesto->PEDIDO = 0;
  presupuesto->FECHAENTREGA = qv::Now() - 2;
  auto otro = Nuevo<TPedidoCliente>(1, 3);
  Linea(*otro, "GUI001", 1, 24.0);
  otro->FECHAPREVENTREGA = 5;
  EXPECT_EQ(otro->ImportarPresupuesto(presupuesto.get(), q_.get()), 0);
  EXPECT_EQ(otro->Lineas.Count(), 1);
  EXPECT_DOUBLE_EQ(otro->FECHAPREVENTREGA, 0);  // a past delivery date is none
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA"), 0);
  EXPECT_DOUBLE_EQ(Valor("SELECT CANT_PEDIDA FROM LINEASALIDA WHERE TIPO_ = 8 AND NUM_LIN = 0").ToDouble(), 4);
}

// Loyalty points of a delivery note, by the card type's pair over all
// articles and by the detail rules line by line.
TEST_F(DocumentoVentaExtrasTest, ADeliveryNoteEarnsPointsOnItsCard) {
  struct LineaCaso {
    std::string articulo;
    double importe;  // IMPORTETOTAL; the taxes below add to it
    double iva;
  };
  struct Caso {
    const char* nombre;
    double total;
    double minimo;
    double importeAcum;
    int32_t puntosAcum;
    std::vector<LineaCaso> lineas;
    int32_t previos;
    int32_t esperado;
  };
  const std::vector<Caso> casos = {
      {"minimum not reached once rounded", 9.994, 10, 10, 1, {{"GUI001", 50, 0}}, 0, 0},
      {"minimum reached once rounded", 9.996, 10, 10, 1, {{"GUI001", 50, 0}}, 0, 5},
      {"sum of lines with their taxes", 20.04, 0, 10, 1, {{"GUI001", 10, 2.34}, {"PAN001", 7, 0.70}}, 0, 2},
      {"redemption lines never count", 100, 0, 10, 1, {{"GUI001", 10, 0}, {"^FIDE", 500, 0}}, 0, 1},
      {"points add to those already held", 30, 0, 10, 2, {{"GUI001", 30, 0}}, 4, 10},
      {"truncated toward zero", -25, -100, 10, 1, {{"GUI001", -25, 0}}, 0, -2},
      {"an accrual amount of 0 earns nothing", 30, 0, 0, 1, {{"GUI001", 30, 0}}, 3, 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TAlbaranVenta albaran;
    for (const LineaCaso& lc : c.lineas) {
      auto* l = new TLineaAlmacen();
      l->SalidaAlmacen = &albaran;
      l->Articulo->SetCodigo(lc.articulo);
      l->IMPORTETOTAL = lc.importe;
      l->IMPORTEIVA = lc.iva;
      albaran.Lineas.Add(l);
    }
    albaran.TOTAL = c.total;
    albaran.TFIDE_MOV_PUNTOS = c.previos;
    TTarjetaFidelizacion tarjeta;
    tarjeta.TipoTarjeta->TodosArt = true;
    tarjeta.TipoTarjeta->ImpMinVenta = c.minimo;
    tarjeta.TipoTarjeta->ImporteAcum = c.importeAcum;
    tarjeta.TipoTarjeta->PuntosAcum = c.puntosAcum;
    EXPECT_EQ(albaran.CalcularPuntosFidelizacion(q_.get(), &tarjeta), 0);
    EXPECT_EQ(albaran.TFIDE_MOV_PUNTOS, c.esperado);
  }
}

TEST_F(DocumentoVentaExtrasTest, WithoutAllArticlesEachLineEarnsByItsOwnRule) {
  // Card type 7: 1 point per 10; GUI001 has a rule of 3 points per 5, PAN001
  // a rule without points (the type's pair applies), any other article none.
  db_.Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_DESCRIPCION, FIDE_TT_PUNTOS_ACUM, "
           "FIDE_TT_IMPORTE_ACUM, FIDE_TT_TODOS_ART) VALUES (7, 'Rules', 1, 10, 'N')");
  db_.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, "
           "FIDE_TT_PTOS_ACUM, FIDE_TT_IMP_ACUM) VALUES (7, 'GUI001', 3, 5)");
  db_.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, "
           "FIDE_TT_PTOS_ACUM, FIDE_TT_IMP_ACUM) VALUES (7, 'PAN001', 0, 5)");
  TTarjetaFidelizacion tarjeta;
  tarjeta.TipoTarjeta->Codigo = 7;
  ASSERT_EQ(tarjeta.TipoTarjeta->Consulta(q_.get()), 1);
  auto albaran = Nuevo<TAlbaranVenta>();
  Linea(*albaran, "GUI001", 1, 0)->IMPORTETOTAL = 12;   // 12 / 5 -> 2 x 3 points
  Linea(*albaran, "PAN001", 1, 0)->IMPORTETOTAL = 25;   // type's pair: 25 / 10 -> 2
  Linea(*albaran, "CAM001", 1, 0)->IMPORTETOTAL = 500;  // no rule: nothing
  albaran->TOTAL = 537;
  albaran->CalcularPuntosFidelizacion(q_.get(), &tarjeta);
  EXPECT_EQ(albaran->TFIDE_MOV_PUNTOS, 8);
}

// A stored order's advance gets its due date with the initial movement and
// an advance movement (number 2) on its concept, with the amount on the
// concept's side, its counter-account and the amount invoices already used;
// storing again leaves the same rows.
TEST_F(DocumentoVentaExtrasTest, AStoredAdvanceGetsItsPortfolioMovement) {
  db_.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) "
           "VALUES (4, 'C', 'Anticipos', 'H', '4380000')");
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 2, 24.0);
  auto* a = new TVtoAnticipoCobro();
  a->Codigo = 700;
  a->Fecha = qv::EncodeDate(2026, 3, 2);
  a->Importe = 20;
  a->ConceptoCartera = 4;
  a->Documento = p.get();
  p->Anticipos.Add(a);
  p->ANTICIPOTOTAL = 20;
  p->Guardar(sql_.get());
  ASSERT_TRUE(informes_->Entries().empty());
  db_.Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
           "FACTURA_REF, IMPORTE_REF, ES) VALUES (700, 1, 1, 20, 20, 1, 1, 31, 6.5, 'S')");
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE("store " + std::to_string(vez));
    if (vez == 2) p->Guardar(sql_.get());
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM VENCIMIENTO WHERE VENCIMIENTO_ = 700"), 1);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM VTOANTICOBRO WHERE VENCIMIENTO_ = 700"), 1);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 700"), 2);
    const std::string mov = "FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 700 AND NUMERO = 2";
    EXPECT_EQ(Entero("SELECT CONCEPTO_ " + mov), 4);
    EXPECT_EQ(Valor("SELECT CONCEPTO " + mov).ToString(),
              "Anticipo Pedido 0001/" + std::string(7 - std::to_string(p->Numero).size(), '0') +
                  std::to_string(p->Numero));
    EXPECT_DOUBLE_EQ(Valor("SELECT HABER " + mov).ToDouble(), 20);
    EXPECT_DOUBLE_EQ(Valor("SELECT DEBE " + mov).ToDouble(), 0);
    EXPECT_EQ(Valor("SELECT CONTRAPARTIDA " + mov).ToString(), "4380000");
    EXPECT_EQ(Valor("SELECT SUBTIPO " + mov).ToString(), "A");
    // The reference row with an invoice was written after the first store.
    EXPECT_DOUBLE_EQ(Valor("SELECT USADO " + mov).ToDouble(), vez == 1 ? 0 : 6.5);
  }
  EXPECT_TRUE(informes_->Entries().empty());
}

// Storing a note of an article under a rebate of the customer: its stock
// movement computes the rebate over the customer's notes and writes the
// line's share; undoing the movement clears the line and recomputes.
TEST_F(DocumentoVentaExtrasTest, TheStockMovementOfANoteGeneratesItsRebate) {
  db_.Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL) "
           "VALUES (5, 'Guitars', 2, '2020-01-01', '2099-12-31', 'GUI001', 1)");
  db_.Exec("INSERT INTO RAPEL_TRAMO (RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA) VALUES (5, 1, 0, 5, 1.5)");
  db_.Exec("INSERT INTO RAPEL_TRAMO (RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA) VALUES (5, 2, 5, 0, 2)");
  auto albaran = Nuevo<TAlbaranVenta>();
  Linea(*albaran, "GUI001", 4, 24.0);
  Linea(*albaran, "PAN001", 1, 10.0);  // no rebate for this article
  albaran->Guardar(sql_.get());
  albaran->ActualizarStock(sql_.get());
  const std::string n = std::to_string(albaran->Numero);
  auto linea = [&](int numLin, const char* columna) {
    return Valor(std::string("SELECT ") + columna + " FROM LINEASALIDA WHERE TIPO_ = 10 AND NUMERO_ = " + n +
                 " AND NUM_LIN = " + std::to_string(numLin));
  };
  EXPECT_DOUBLE_EQ(Valor("SELECT CANTIDAD_VENDIDA FROM RAPEL WHERE RAPEL_ = 5").ToDouble(), 4);
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTE_GENERADO FROM RAPEL WHERE RAPEL_ = 5").ToDouble(), 6);  // 4 units x 1.5
  EXPECT_DOUBLE_EQ(linea(0, "RAPEL_GENERADO").ToDouble(), 6);  // 4 units x 1.5
  EXPECT_EQ(linea(0, "RAPEL_CODIGO").ToInt(), 5);
  EXPECT_TRUE(linea(1, "RAPEL_CODIGO").IsEmptyOrNull() || linea(1, "RAPEL_CODIGO").ToInt() == 0);
  albaran->DeshacerStock(sql_.get());
  EXPECT_DOUBLE_EQ(linea(0, "RAPEL_GENERADO").ToDouble(), 0);
  EXPECT_TRUE(linea(0, "RAPEL_CODIGO").IsEmptyOrNull() || linea(0, "RAPEL_CODIGO").ToInt() == 0);
  EXPECT_DOUBLE_EQ(Valor("SELECT CANTIDAD_VENDIDA FROM RAPEL WHERE RAPEL_ = 5").ToDouble(), 0);
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTE_GENERADO FROM RAPEL WHERE RAPEL_ = 5").ToDouble(), 0);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace
}  // namespace qv::business::testing
