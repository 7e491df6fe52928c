// Serving stored customer orders into delivery notes: in full, in part, an
// article with dynamic properties spread over its variants first in first
// out and the reverse, the completeness rule, a negative line without a user
// to choose its variants, the note's number and counter, and the caller's
// single commit or rollback.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Desglose.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/SeleccionDesglose.h"
#include "business/documents/tests/DocumentosVentaFixture.h"

namespace qv::business::testing {
namespace {

class ServirPedidoTest : public DocumentosVentaTest {
 protected:
  ~ServirPedidoTest() override { SetFuenteAjustesServirPedido(nullptr); }

  // Stores the order and loads it back as the shop order import does.
  std::unique_ptr<TPedidoCliente> Guardado(TPedidoCliente& p) {
    p.CalcularTotales(q_.get());
    EXPECT_EQ(p.Save(sql_.get()), 1);
    return Leido(p.Serie->SERIE_, p.Numero);
  }
  std::unique_ptr<TPedidoCliente> Leido(int32_t serie, int32_t numero) {
    auto c = std::make_unique<TPedidoCliente>();
    c->Serie->SetSerie(serie);
    c->Numero = numero;
    EXPECT_EQ(c->Consulta(q_.get()), 1);
    return c;
  }

  double Stock(const std::string& articulo) {
    return Valor("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = '001' AND ARTICULO_ = '" + articulo + "'").ToDouble();
  }
  double StockVariante(int desglose) {
    return Valor("SELECT STOCK FROM DESG_ALMACEN WHERE ALMACEN_ = '001' AND ARTICULO_ = 'PAN001' AND DESGLOSE_ = " +
                 std::to_string(desglose))
        .ToDouble();
  }

  // PAN001's sizes become dynamic; only sizes S (3 units, older) and M (4,
  // newer) hold stock in warehouse 001.
  void TallasDinamicas() {
    db_.Exec("UPDATE PROPIEDAD SET VALORESDINAMICOS = 1 WHERE PROPIEDAD_ = 'TALLA'");
    db_.Exec("UPDATE DESG_ALMACEN SET STOCK = 0 WHERE ARTICULO_ = 'PAN001' AND ALMACEN_ = '001'");
    db_.Exec("UPDATE DESG_ALMACEN SET STOCK = 3, DESGFECHAALTA = '2024-01-01' WHERE ARTICULO_ = 'PAN001' AND "
             "ALMACEN_ = '001' AND DESGLOSE_ = 1");
    db_.Exec("UPDATE DESG_ALMACEN SET STOCK = 4, DESGFECHAALTA = '2024-06-01' WHERE ARTICULO_ = 'PAN001' AND "
             "ALMACEN_ = '001' AND DESGLOSE_ = 2");
  }

  // The one delivery note of series 1 stored, loaded; null when it does not load.
  std::unique_ptr<TAlbaranVenta> NotaServida() {
    auto n = std::make_unique<TAlbaranVenta>();
    n->Serie->SetSerie(1);
    n->Numero = Entero("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 10");
    if (n->Consulta(q_.get()) != 1) return nullptr;
    return n;
  }

  void Ajustes(int propiedades, const std::string& completo) {
    SetFuenteAjustesServirPedido([=] { return AjustesServirPedido{propiedades, completo}; });
  }
};

// An order of plain, discounted and several-unit lines served in full: one
// note line per order line, linked both ways, the stock moved, the order
// served and finished, the note numbered from the series' counter.
TEST_F(ServirPedidoTest, AnOrderServedInFullBecomesOneStoredDeliveryNote) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 2, 24.0);
  Linea(*p, "MOC001", 1, 60.0, 10);
  Linea(*p, "BAR001", 12, 1.5);
  auto pedido = Guardado(*p);
  const double gui = Stock("GUI001"), moc = Stock("MOC001"), bar = Stock("BAR001");
  pedido->GenerarAlbaran(q_.get(), sql_.get());
  EXPECT_TRUE(db_.Tr().InTransaction());  // nothing committed inside
  const std::string nota = " FROM SALIDAALMACEN WHERE TIPO_ = 10";
  ASSERT_EQ(Entero("SELECT COUNT(*)" + nota), 1);
  EXPECT_EQ(Valor("SELECT REFERENCIA" + nota).ToString(), "N/Ped: 0001/0000001");
  EXPECT_EQ(Valor("SELECT STOCK" + nota).ToString(), "S");
  EXPECT_EQ(Entero("SELECT NUMEROSALIDA_" + nota), 1);
  EXPECT_EQ(Entero("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 1"), 2);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 10"), 3);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA WHERE TIPO_ = 10 AND TIPO_REF = 9"), 3);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA WHERE TIPO_ = 9 AND TIPO_REF = 10"), 3);
  EXPECT_DOUBLE_EQ(Valor("SELECT SUM(CANT_SERVIDA) FROM LINEASALIDA WHERE TIPO_ = 9").ToDouble(), 15);
  EXPECT_EQ(Entero("SELECT SERVIDO FROM SALIDAALMACEN WHERE TIPO_ = 9"), 1);
  EXPECT_EQ(Valor("SELECT FINALIZADO FROM SALIDAALMACEN WHERE TIPO_ = 9").ToString(), "S");
  EXPECT_FALSE(Valor("SELECT FECHAREALENTREGA FROM SALIDAALMACEN WHERE TIPO_ = 9").IsNull());
  EXPECT_DOUBLE_EQ(Stock("GUI001"), gui - 2);
  EXPECT_DOUBLE_EQ(Stock("MOC001"), moc - 1);
  EXPECT_DOUBLE_EQ(Stock("BAR001"), bar - 12);
  // The note's amounts come from the order's lines.
  TAlbaranVenta n;
  n.Serie->SetSerie(1);
  n.Numero = 1;
  ASSERT_EQ(n.Consulta(q_.get()), 1);
  ASSERT_EQ(n.Lineas.Count(), 3);
  EXPECT_DOUBLE_EQ(n.Lineas[1]->IMPDTO, 6.0);
  EXPECT_DOUBLE_EQ(n.TOTAL, pedido->TOTAL);
  // The caller's one rollback takes the order's serving back whole.
  db_.Tr().Rollback();
  EXPECT_EQ(db_.Count("SALIDAALMACEN"), 0);
  EXPECT_EQ(db_.Count("REFERENCIASSALIDA"), 0);
  EXPECT_DOUBLE_EQ(Stock("GUI001"), gui);
}

// Each note line carries its order line's stored picture. The order loaded
// just before serving brought its lines' pictures along, so serving reads
// none again; an order filled in memory, whose pictures are not known to be
// the stored ones, reads each line's stored picture.
TEST_F(ServirPedidoTest, NoteLinesTakeTheOrderLinesStoredPicturesReadOnce) {
  const std::string foto("\x89PNG\r\n\x1a\n\0\x01", 10);
  for (const bool cargado : {true, false}) {
    SCOPED_TRACE(cargado);
    auto p = Nuevo<TPedidoCliente>();
    Linea(*p, "GUI001", 2, 24.0)->LSIMG = foto;
    Linea(*p, "MOC001", 1, 60.0);
    std::unique_ptr<TPedidoCliente> pedido;
    if (cargado) {
      pedido = Guardado(*p);
    } else {
      p->CalcularTotales(q_.get());
      ASSERT_EQ(p->Save(sql_.get()), 1);
      p->Lineas[0]->LSIMG = "not the stored one";
    }
    TPedidoCliente& servido = cargado ? *pedido : *p;
    int lecturas = 0;
    qv::db::SetStatementObserver([&](const std::string& texto, const auto&) {
      if (texto.find("SELECT LSIMG") != std::string::npos) ++lecturas;
    });
    servido.GenerarAlbaran(q_.get(), sql_.get());
    qv::db::SetStatementObserver(nullptr);
    EXPECT_EQ(lecturas, cargado ? 0 : 2);
    const std::string nota = " FROM LINEASALIDA WHERE TIPO_ = 10 AND NUMERO_ = " +
                             std::to_string(Entero("SELECT MAX(NUMEROSALIDA_) FROM SALIDAALMACEN WHERE TIPO_ = 10"));
    EXPECT_EQ(Valor("SELECT LSIMG" + nota + " AND NUM_LIN = 0").ToString(), foto);
    EXPECT_TRUE(Valor("SELECT LSIMG" + nota + " AND NUM_LIN = 1").IsNull());
  }
}

// A line already partly served gets the rest; a served line is skipped.
TEST_F(ServirPedidoTest, APartlyServedOrderServesWhatIsLeft) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 5, 24.0);
  Linea(*p, "MOC001", 2, 60.0);
  auto guardado = Guardado(*p);
  db_.Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = 2 WHERE TIPO_ = 9 AND NUM_LIN = 0");
  db_.Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = 2, SERVIDO = 1 WHERE TIPO_ = 9 AND NUM_LIN = 1");
  TPedidoCliente pedido;
  pedido.Serie->SetSerie(1);
  pedido.Numero = guardado->Numero;
  ASSERT_EQ(pedido.Consulta(q_.get()), 1);
  Ajustes(0, "0");
  pedido.GenerarAlbaran(q_.get(), sql_.get());
  ASSERT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 10"), 1);
  EXPECT_DOUBLE_EQ(Valor("SELECT CANTIDAD FROM LINEASALIDA WHERE TIPO_ = 10").ToDouble(), 3);
  EXPECT_DOUBLE_EQ(Valor("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE TIPO_ = 9 AND NUM_LIN = 0").ToDouble(), 5);
  EXPECT_EQ(Entero("SELECT SERVIDO FROM SALIDAALMACEN WHERE TIPO_ = 9"), 1);
}

// Each line's stored state follows its quantities once the order is served:
// a served line, written with its new state as it is served; a line the
// serving skips as served whose stored quantities say otherwise, set back
// from them; the order's state follows its lines.
TEST_F(ServirPedidoTest, EachLinesStateFollowsItsQuantitiesAfterServing) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 5, 24.0);
  Linea(*p, "MOC001", 2, 60.0);
  Linea(*p, "BAR001", 3, 18.0);
  auto guardado = Guardado(*p);
  db_.Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = 1 WHERE TIPO_ = 9 AND NUM_LIN = 0");
  db_.Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = 0, SERVIDO = 1 WHERE TIPO_ = 9 AND NUM_LIN = 1");
  auto pedido = Leido(1, guardado->Numero);
  Ajustes(0, "0");
  pedido->GenerarAlbaran(q_.get(), sql_.get());
  ASSERT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 10"), 2);
  const char* const linea = "FROM LINEASALIDA WHERE TIPO_ = 9 AND NUM_LIN = ";
  const double servidas[] = {5, 0, 3};
  const int estados[] = {1, 0, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(Valor(std::string("SELECT CANT_SERVIDA ") + linea + std::to_string(i)).ToDouble(), servidas[i]);
    EXPECT_EQ(Entero(std::string("SELECT SERVIDO ") + linea + std::to_string(i)), estados[i]);
  }
  EXPECT_EQ(Entero("SELECT SERVIDO FROM SALIDAALMACEN WHERE TIPO_ = 9"), 2);
  EXPECT_EQ(Valor("SELECT FINALIZADO FROM SALIDAALMACEN WHERE TIPO_ = 9").ToString(), "N");
  EXPECT_EQ(pedido->SERVIDO, 2);
}

// A line of quantity 0 has nothing to serve: once the others are served in
// full the order is served and finished.
TEST_F(ServirPedidoTest, ALineOfQuantityZeroDoesNotKeepAServedOrderOpen) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 2, 24.0);
  Linea(*p, "MOC001", 0, 60.0);
  auto pedido = Guardado(*p);
  pedido->GenerarAlbaran(q_.get(), sql_.get());
  EXPECT_EQ(Entero("SELECT SERVIDO FROM SALIDAALMACEN WHERE TIPO_ = 9"), 1);
  EXPECT_EQ(Valor("SELECT FINALIZADO FROM SALIDAALMACEN WHERE TIPO_ = 9").ToString(), "S");
  EXPECT_EQ(Entero("SELECT SERVIDO FROM LINEASALIDA WHERE TIPO_ = 9 AND NUM_LIN = 1"), 1);
  EXPECT_EQ(pedido->SERVIDO, 1);
}

struct CasoVariantes {
  const char* nombre;
  int metodo;                   // "Propiedades dinamicas"
  std::vector<double> lineas;   // note lines' quantities, in the article's variant order
  double restoS, restoM;        // stock of sizes S and M afterwards
};

// An article with dynamic properties is spread over the variants with stock,
// oldest first or newest first, one note line per variant.
TEST_F(ServirPedidoTest, DynamicPropertiesSpreadTheLineOverTheVariantsInStock) {
  const std::vector<CasoVariantes> casos = {
      {"first in, first out", 0, {3, 2}, 0, 2},
      {"last in, first out", 1, {1, 4}, 2, 0},
  };
  for (const CasoVariantes& c : casos) {
    SCOPED_TRACE(c.nombre);
    db_.Tr().Rollback();
    TallasDinamicas();
    Ajustes(c.metodo, "1");
    auto p = Nuevo<TPedidoCliente>();
    Linea(*p, "PAN001", 5, 45.45);
    auto pedido = Guardado(*p);
    pedido->GenerarAlbaran(q_.get(), sql_.get());
    const auto nota = NotaServida();
    ASSERT_TRUE(nota);
    const TAlbaranVenta& n = *nota;
    ASSERT_EQ(n.Lineas.Count(), static_cast<int>(c.lineas.size()));
    for (size_t i = 0; i < c.lineas.size(); ++i) EXPECT_DOUBLE_EQ(n.Lineas[i]->CANTIDAD, c.lineas[i]) << i;
    EXPECT_DOUBLE_EQ(StockVariante(1), c.restoS);
    EXPECT_DOUBLE_EQ(StockVariante(2), c.restoM);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA WHERE TIPO_ = 10"), 2);
  }
}

// Not enough stock: with the completeness rule the order is refused (and
// the caller rolls back); without it the line is served with what there is.
TEST_F(ServirPedidoTest, AnOrderThatCannotBeServedInFullIsRefusedOnlyWhenTheSettingSaysSo) {
  TallasDinamicas();
  Ajustes(0, "1");
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "PAN001", 9, 45.45);
  auto pedido = Guardado(*p);
  try {
    pedido->GenerarAlbaran(q_.get(), sql_.get());
    FAIL() << "served an order that cannot be served in full";
  } catch (const qv::Exception& e) {
    EXPECT_NE(e.Message().find("No es posible importar el pedido al no poder servirse en su totalidad"),
              std::string::npos);
  }
  db_.Tr().Rollback();
  TallasDinamicas();
  Ajustes(0, "0");
  auto p2 = Nuevo<TPedidoCliente>();
  Linea(*p2, "PAN001", 9, 45.45);
  auto pedido2 = Guardado(*p2);
  pedido2->GenerarAlbaran(q_.get(), sql_.get());
  EXPECT_DOUBLE_EQ(Valor("SELECT SUM(CANTIDAD) FROM LINEASALIDA WHERE TIPO_ = 10").ToDouble(), 7);
}

// A negative line of an article with dynamic properties needs a user to
// spread it; without one (the service) serving ends with an error instead of
// asking forever, and the caller's rollback leaves nothing behind.
TEST_F(ServirPedidoTest, ANegativeDynamicLineWithoutAUserEndsWithAnError) {
  TallasDinamicas();
  Ajustes(0, "0");
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "PAN001", -2, 45.45);
  auto pedido = Guardado(*p);
  try {
    pedido->GenerarAlbaran(q_.get(), sql_.get());
    FAIL() << "a negative line was served without its variants";
  } catch (const qv::Exception& e) {
    EXPECT_NE(e.Message().find("línea negativa"), std::string::npos) << e.Message();
  }
  db_.Tr().Rollback();
  EXPECT_EQ(db_.Count("SALIDAALMACEN"), 0);
}

// A user who spreads the negative line over two variants gets one note line
// per variant; a remainder within rounding noise counts as done.
TEST_F(ServirPedidoTest, ANegativeDynamicLineIsSpreadAsTheUserChooses) {
  struct Selector : SelectorDesglose {
    int llamadas = 0;
    bool SeleccionarDesglose(TLineaAlmacen*, TArticulo* a, TAlmacen*, double, double, const std::string&) override {
      TDesglose* d = a->Desgloses->GetDesglose(llamadas);
      d->Seleccionado = true;
      d->CantidadSeleccionada = llamadas == 0 ? -1.5 : -0.5000000001;
      ++llamadas;
      return llamadas <= 2;
    }
  };
  auto selector = std::make_shared<Selector>();
  SetSelectorDesglose(selector);
  TallasDinamicas();
  Ajustes(0, "0");
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "PAN001", -2, 45.45);
  auto pedido = Guardado(*p);
  pedido->GenerarAlbaran(q_.get(), sql_.get());
  SetSelectorDesglose(nullptr);
  EXPECT_EQ(selector->llamadas, 2);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), 1);
}

// The note takes its number with the series' counter moved past it: the
// next note of the series, stored in the same transaction, gets the next.
TEST_F(ServirPedidoTest, TwoServedOrdersOfOneSeriesGetTwoNumbers) {
  for (int i = 0; i < 2; ++i) {
    auto p = Nuevo<TPedidoCliente>();
    Linea(*p, "GUI001", 1, 24.0);
    auto pedido = Guardado(*p);
    pedido->GenerarAlbaran(q_.get(), sql_.get());
  }
  EXPECT_EQ(Entero("SELECT COUNT(DISTINCT NUMEROSALIDA_) FROM SALIDAALMACEN WHERE TIPO_ = 10"), 2);
  EXPECT_EQ(Entero("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 1"), 3);
  // A note stored by hand afterwards does not collide either.
  auto nota = Nuevo<TAlbaranVenta>();
  EXPECT_EQ(nota->Save(sql_.get()), 1);
  EXPECT_EQ(nota->Numero, 3);
}

// An order whose lines are all served already leaves no note behind and
// commits nothing.
TEST_F(ServirPedidoTest, NothingToServeLeavesNoNoteAndCommitsNothing) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 1, 24.0);
  auto guardado = Guardado(*p);
  db_.Exec("UPDATE LINEASALIDA SET SERVIDO = 1 WHERE TIPO_ = 9");
  TPedidoCliente pedido;
  pedido.Serie->SetSerie(1);
  pedido.Numero = guardado->Numero;
  ASSERT_EQ(pedido.Consulta(q_.get()), 1);
  pedido.GenerarAlbaran(q_.get(), sql_.get());
  EXPECT_TRUE(db_.Tr().InTransaction());
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), 0);
  db_.Tr().Rollback();
  EXPECT_EQ(db_.Count("SALIDAALMACEN"), 0);
}

}  // namespace
}  // namespace qv::business::testing

namespace qv::business::testing {
namespace {

// An order with an advance of its own: the note takes the advance's amount
// as applied (a reference row), and still nothing is committed inside.
TEST_F(ServirPedidoTest, AnOrderWithAnAdvanceIsServedWithoutCommitting) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 2, 24.0);
  auto guardado = Guardado(*p);
  const std::string n = std::to_string(guardado->Numero);
  db_.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (900, 'A', "
           "'2026-01-10', 'Anticipo', 20)");
  db_.Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (900, 2, 1, " +
           n + ", 9, 1)");
  TPedidoCliente pedido;
  pedido.Serie->SetSerie(1);
  pedido.Numero = guardado->Numero;
  ASSERT_EQ(pedido.Consulta(q_.get()), 1);
  ASSERT_EQ(pedido.Anticipos.Count(), 1);
  pedido.GenerarAlbaran(q_.get(), sql_.get());
  EXPECT_TRUE(db_.Tr().InTransaction());
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), 1);
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTE_REF FROM REFERENCIASVTO WHERE VENCIMIENTO_ = 900 AND TIPO_REF = 10").ToDouble(),
                   20);
  EXPECT_DOUBLE_EQ(Valor("SELECT ANTICIPOTOTAL FROM SALIDAALMACEN WHERE TIPO_ = 10").ToDouble(), 20);
  db_.Tr().Rollback();
  EXPECT_EQ(db_.Count("SALIDAALMACEN"), 0);
  EXPECT_EQ(db_.Count("REFERENCIASVTO"), 0);
}

}  // namespace
}  // namespace qv::business::testing

namespace qv::business::testing {
namespace {

// A line split over two variants charges its extra tax once: each part takes
// its share by quantity, to the cent, the last the rest, so the note's
// taxes and total are the order's.
TEST_F(ServirPedidoTest, ALineSplitOverVariantsSharesItsExtraTax) {
  struct Caso {
    double tasas;
    double partes[2];  // the S part (3 units) and the M part (2 units)
  };
  for (const Caso& c : {Caso{2.00, {1.20, 0.80}}, Caso{1.00, {0.60, 0.40}}, Caso{0.01, {0.01, 0.00}}}) {
    SCOPED_TRACE(c.tasas);
    db_.Tr().Rollback();
    TallasDinamicas();
    Ajustes(0, "1");
    auto p = Nuevo<TPedidoCliente>();
    Linea(*p, "PAN001", 5, 10.00)->SetImporteTasas(c.tasas);
    auto pedido = Guardado(*p);
    pedido->GenerarAlbaran(q_.get(), sql_.get());
    const auto nota = NotaServida();
    ASSERT_TRUE(nota);
    const TAlbaranVenta& n = *nota;
    ASSERT_EQ(n.Lineas.Count(), 2);
    EXPECT_DOUBLE_EQ(n.Lineas[0]->CANTIDAD, 3);
    EXPECT_NEAR(n.Lineas[0]->IMPORTETASAS, c.partes[0], 1e-6);
    EXPECT_NEAR(n.Lineas[1]->IMPORTETASAS, c.partes[1], 1e-6);
    EXPECT_NEAR(n.TOTALTASAS, pedido->TOTALTASAS, 1e-6);
    EXPECT_NEAR(n.TOTALTASAS, c.tasas, 1e-6);
    EXPECT_NEAR(n.TOTAL, pedido->TOTAL, 1e-6);
    EXPECT_NEAR(n.TOTAL, 60.50 + c.tasas, 1e-6);
    EXPECT_NEAR(Valor("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_ = 10").ToDouble(),
                Valor("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9").ToDouble(), 1e-6);
  }
}

// Nothing of an order can be served (no stock for its only line, without
// the completeness rule): the empty note goes and so does its number, which
// the next note of the series takes.
TEST_F(ServirPedidoTest, AnOrderWithNothingToServeGivesTheNotesNumberBack) {
  TallasDinamicas();
  db_.Exec("UPDATE DESG_ALMACEN SET STOCK = 0 WHERE ARTICULO_ = 'PAN001'");
  Ajustes(0, "0");
  const int contador = Entero("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 1");
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "PAN001", 2, 45.45);
  auto pedido = Guardado(*p);
  pedido->GenerarAlbaran(q_.get(), sql_.get());
  EXPECT_EQ(pedido->AlbaranGenerado, 0);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), 0);
  EXPECT_EQ(Entero("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 1"), contador);
  auto otro = Nuevo<TPedidoCliente>();
  Linea(*otro, "GUI001", 1, 24.0);
  auto servido = Guardado(*otro);
  servido->GenerarAlbaran(q_.get(), sql_.get());
  EXPECT_EQ(servido->AlbaranGenerado, contador);
  EXPECT_EQ(Entero("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 10"), contador);
}

// A prospect's order served into a note: the message about the new
// customer is the program's, not an error.
TEST_F(ServirPedidoTest, TheProspectTurnedCustomerMessageHasTheProgramsTitle) {
  db_.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF) VALUES (7, 'Nueva Tienda', 'B1234567')");
  auto p = Nuevo<TPedidoCliente>(1, 0);
  p->PosibleCliente->Codigo = 7;
  p->PosibleCliente->Consulta(q_.get());
  Linea(*p, "GUI001", 1, 24.0);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  p->GenerarAlbaran(q_.get(), sql_.get());
  const int32_t cliente = Entero("SELECT CLIENTE_ FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 7");
  ASSERT_GT(cliente, 0);
  const auto informes = informes_->Entries();
  ASSERT_EQ(informes.size(), 1u);
  EXPECT_EQ(informes[0].caption, "Quiventa Server");
  EXPECT_EQ(informes[0].text,
            "El posible cliente Nueva Tienda\nha sido traspasado a la tabla clientes \ncon código '" +
                std::to_string(cliente) + "'");
}

// A line served in part (3 of 5 units in stock) and a line left out (no
// stock at all), without the completeness rule: the note charges the extra
// tax of the 3 units only (3/5 of 2.00), and the order names both lines,
// the one left out and the one served in part; an order served whole names
// none.
TEST_F(ServirPedidoTest, ALineServedInPartTakesItsShareOfTheExtraTaxAndTheOrderSaysWhatWasNotServed) {
  TallasDinamicas();
  db_.Exec("UPDATE DESG_ALMACEN SET STOCK = 0 WHERE ARTICULO_ = 'PAN001' AND ALMACEN_ = '001' AND DESGLOSE_ = 2");
  db_.Exec("UPDATE DESG_ALMACEN SET STOCK = 0 WHERE ARTICULO_ = 'CAM001'");
  Ajustes(0, "0");
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "PAN001", 5, 10.00)->SetImporteTasas(2.00);
  Linea(*p, "CAM001", 2, 16.49);
  Linea(*p, "GUI001", 1, 24.0);
  auto pedido = Guardado(*p);
  pedido->GenerarAlbaran(q_.get(), sql_.get());
  const auto nota = NotaServida();
  ASSERT_TRUE(nota);
  const TAlbaranVenta& n = *nota;
  ASSERT_EQ(n.Lineas.Count(), 2);
  EXPECT_DOUBLE_EQ(n.Lineas[0]->CANTIDAD, 3);
  EXPECT_NEAR(n.Lineas[0]->IMPORTETASAS, 1.20, 1e-9);
  EXPECT_NEAR(n.TOTALTASAS, 1.20, 1e-9);
  // 3 x 10.00 + 21 %, 1.20 of tax, 24.00 + 4 %.
  EXPECT_NEAR(n.TOTAL, 36.30 + 1.20 + 24.96, 1e-6);
  const std::string numero = std::string(7 - std::to_string(pedido->Numero).size(), '0') +
                             std::to_string(pedido->Numero);
  ASSERT_EQ(pedido->LineasSinServir.size(), 2u);
  EXPECT_NE(pedido->LineasSinServir[0].find("0001/" + numero + ": "), std::string::npos)
      << pedido->LineasSinServir[0];
  EXPECT_NE(pedido->LineasSinServir[0].find("PAN001"), std::string::npos) << pedido->LineasSinServir[0];
  EXPECT_NE(pedido->LineasSinServir[0].find("3 de 5"), std::string::npos) << pedido->LineasSinServir[0];
  EXPECT_NE(pedido->LineasSinServir[1].find("Sin stock artículo CAM001"), std::string::npos)
      << pedido->LineasSinServir[1];

  db_.Tr().Rollback();
  auto entero = Nuevo<TPedidoCliente>();
  Linea(*entero, "GUI001", 1, 24.0);
  auto servido = Guardado(*entero);
  servido->GenerarAlbaran(q_.get(), sql_.get());
  EXPECT_NE(servido->AlbaranGenerado, 0);
  EXPECT_TRUE(servido->LineasSinServir.empty());
}

// A line split over two variants rounds each part's VAT on its own (3 and 2
// units of 10.04 at 21 %: 6.33 + 4.22 against 10.54 for the 5 units): the
// note of an order served whole still carries the order's totals to the
// cent, in memory and stored.
TEST_F(ServirPedidoTest, TheNoteOfAWholeOrderWithASplitLineEqualsTheOrderToTheCent) {
  TallasDinamicas();
  Ajustes(0, "1");
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "PAN001", 5, 10.04);
  Linea(*p, "GUI001", 1, 24.0);
  auto pedido = Guardado(*p);
  pedido->GenerarAlbaran(q_.get(), sql_.get());
  const auto nota = NotaServida();
  ASSERT_TRUE(nota);
  ASSERT_EQ(nota->Lineas.Count(), 3);
  EXPECT_NEAR(pedido->TOTALIVA, 10.54 + 0.96, 1e-6);
  for (const char* columna : {"TOTALBASE", "TOTALIVA", "TOTALRECARGO", "TOTAL"}) {
    SCOPED_TRACE(columna);
    EXPECT_NEAR(Valor(std::string("SELECT ") + columna + " FROM SALIDAALMACEN WHERE TIPO_ = 10").ToDouble(),
                Valor(std::string("SELECT ") + columna + " FROM SALIDAALMACEN WHERE TIPO_ = 9").ToDouble(), 1e-9);
  }
  EXPECT_NEAR(nota->TOTAL, pedido->TOTAL, 1e-9);
  EXPECT_TRUE(pedido->LineasSinServir.empty());
}

// Every stored amount of an order's header and of its note is at two
// decimals, whatever the lines' amounts carry: a surcharged customer's line
// of 5 units with an included extra tax of 2.50 (its VAT 0.525), split over
// two variants, and a carriage of 4.13 (its VAT 0.8673, its surcharge
// 0.21476). The order served whole gives its note its totals; served in
// part (3 of the 5 units), the note works its own out (the tax's VAT
// 0.315). In both the total is the sum of its stored parts.
TEST_F(ServirPedidoTest, EveryStoredTotalOfAnOrderAndItsNoteIsToTheCent) {
  const char* const columnas[] = {"IMPORTEDTO",   "IMPORTERECFINANCIERO", "BASE1",         "BASE2",
                                  "BASE3",        "BASEEXENTA",           "IVA1",          "IVA2",
                                  "IVA3",         "RECARGO1",             "RECARGO2",      "RECARGO3",
                                  "TOTALBASE",    "TOTALIVA",             "TOTALRECARGO",  "TOTAL",
                                  "SUBTOTAL",     "PORTES",               "IVAPORTES",     "RECPORTES",
                                  "IMPRETENCION", "TOTALTASAS",           "ANTICIPO",      "ANTICIPOTOTAL",
                                  "TOTALIVA_TASAS", "TOTALRECARGO_TASAS"};
  struct Caso {
    const char* nombre;
    double stockM;    // the M size's stock (S holds 3)
    double ivaTasas;  // the note's extra tax's VAT
  };
  for (const Caso& c : {Caso{"served whole", 4, 0.53}, Caso{"served in part", 0, 0.32}}) {
    SCOPED_TRACE(c.nombre);
    db_.Tr().Rollback();
    TallasDinamicas();
    db_.Exec("UPDATE DESG_ALMACEN SET STOCK = " + std::to_string(static_cast<int>(c.stockM)) +
             " WHERE ARTICULO_ = 'PAN001' AND ALMACEN_ = '001' AND DESGLOSE_ = 2");
    db_.Exec("UPDATE CLIENTE SET CONRECARGO = 'S' WHERE CLIENTE_ = 2");
    Ajustes(0, "0");
    auto p = Nuevo<TPedidoCliente>();
    p->IvaPortes->Codigo = 1;
    p->IvaPortes->Consulta(q_.get());
    ASSERT_NEAR(p->IvaPortes->Iva, 21, 1e-9);
    ASSERT_NEAR(p->IvaPortes->Recargo, 5.2, 1e-9);
    p->PORTES = 4.13;
    TLineaAlmacen* l = Linea(*p, "PAN001", 5, 13.128099);
    l->SetImporteTasas(2.50);
    l->SetIvaTasas(21);
    l->SetRecargoTasas(5.2);
    auto pedido = Guardado(*p);
    pedido->GenerarAlbaran(q_.get(), sql_.get());
    ASSERT_NE(pedido->AlbaranGenerado, 0);
    const std::string nota = " FROM SALIDAALMACEN WHERE TIPO_ = 10";
    const std::string orden = " FROM SALIDAALMACEN WHERE TIPO_ = 9";
    ASSERT_EQ(Entero("SELECT COUNT(*)" + nota), 1);
    for (const std::string& doc : {orden, nota}) {
      SCOPED_TRACE(doc);
      for (const char* columna : columnas) {
        const double v = Valor(std::string("SELECT ") + columna + doc).ToDouble();
        EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6) << columna << " " << v;
      }
      const double suma = Valor("SELECT TOTALBASE + TOTALIVA + TOTALRECARGO + IMPORTERECFINANCIERO + TOTALTASAS + "
                                "TOTALIVA_TASAS + TOTALRECARGO_TASAS" + doc)
                              .ToDouble();
      EXPECT_NEAR(Valor("SELECT TOTAL" + doc).ToDouble(), suma, 1e-6);
      EXPECT_NEAR(Valor("SELECT IVAPORTES" + doc).ToDouble(), 0.87, 1e-9);
      EXPECT_NEAR(Valor("SELECT RECPORTES" + doc).ToDouble(), 0.21, 1e-9);
    }
    EXPECT_NEAR(Valor("SELECT TOTALIVA_TASAS" + orden).ToDouble(), 0.53, 1e-9);
    EXPECT_NEAR(Valor("SELECT TOTALIVA_TASAS" + nota).ToDouble(), c.ivaTasas, 1e-9);
    if (c.stockM > 0) {
      for (const char* columna : columnas) {
        SCOPED_TRACE(columna);
        EXPECT_NEAR(Valor(std::string("SELECT ") + columna + nota).ToDouble(),
                    Valor(std::string("SELECT ") + columna + orden).ToDouble(), 1e-9);
      }
    }
  }
}

}  // namespace
}  // namespace qv::business::testing
