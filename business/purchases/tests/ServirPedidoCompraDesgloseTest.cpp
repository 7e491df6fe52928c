// Serving a purchase order into a delivery note when an order line's article
// has dynamic properties: the line is spread over the variants that carry a
// quantity, one note line each, with the variant in its text, consecutive
// line numbers and a link to the one order line; served in full, in part and
// with negative quantities, never asking anyone which variants to take.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Marca.h"
#include "business/documents/SeleccionDesglose.h"
#include "business/documents/tests/DocumentosVentaFixture.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/NumberText.h"

namespace qv::business::testing {
namespace {

// Records every question; answers "cancelled" as the service does.
struct SelectorQueCuenta : SelectorDesglose {
  int preguntas = 0;
  bool SeleccionarDesglose(TLineaAlmacen*, TArticulo*, TAlmacen*, double, double, const std::string&) override {
    ++preguntas;
    return false;
  }
};

class ServirPedidoCompraDesgloseTest : public DocumentosVentaTest {
 protected:
  ServirPedidoCompraDesgloseTest() {
    db_.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, TIPOOPER) VALUES ('TEXSUR', 'Textiles del "
             "Sur', 1, 'N', '01')");
    // PAN001 (sizes S, M, L, XL as variants 1 to 4) gets dynamic sizes.
    db_.Exec("UPDATE PROPIEDAD SET VALORESDINAMICOS = 1 WHERE PROPIEDAD_ = 'TALLA'");
  }

  std::unique_ptr<TPedidoCompra> Pedido(int32_t numero) {
    auto p = std::make_unique<TPedidoCompra>();
    p->Serie->SetSerie(2);
    p->Numero = numero;
    p->Proveedor->SetCodigo("TEXSUR");
    p->Proveedor->Consulta(q_.get());
    p->Almacen->Codigo = "001";
    return p;
  }

  TLineaAlmacen* Linea(TEntradaAlmacen& d, const std::string& articulo, double cantidad, double servida = 0) {
    auto* l = new TLineaAlmacen();
    l->EntradaAlmacen = &d;
    l->Articulo->SetCodigo(articulo);
    l->Articulo->Consulta(q_.get());
    l->CONCEPTO = l->Articulo->Nombre;
    l->CANTIDAD = cantidad;
    l->CANT_SERVIDA = servida;
    l->PRECIO = 10;
    d.Lineas.Add(l);
    return l;
  }

  // The quantities chosen per variant (index in the article's variants).
  static void Elegir(TLineaAlmacen& l, const std::vector<double>& cantidades) {
    TConjuntoDesgloses& c = *l.Articulo->Desgloses;
    ASSERT_EQ(c.Desgloses.Count(), 4);
    for (size_t k = 0; k < cantidades.size(); ++k) c.Desgloses[k]->CantidadSeleccionada = cantidades[k];
  }

  double Real(const std::string& select) {
    const qv::Variant v = Valor(select);
    return v.IsEmptyOrNull() ? 0 : v.ToDouble();
  }
};

struct CasoReparto {
  const char* nombre;
  double cantidad, servida;            // the order line of PAN001
  std::vector<double> elegidas;        // chosen quantity per variant S, M, L, XL
  std::vector<double> lineas;          // the note's PAN001 lines, in order
  std::vector<int> desgloses;          // and the variant each one stores
  std::vector<std::string> tallas;     // and the size its text ends with
};

// Between a plain line before and one after, the dynamic line becomes one
// note line per chosen variant: the stored note has consecutive numbers,
// each line's quantity, text and variant; the order line's served quantity
// grows by what was left; every note line is linked both ways with its own
// order line.
TEST_F(ServirPedidoCompraDesgloseTest, ADynamicLineIsSpreadOverTheChosenVariants) {
  const std::vector<CasoReparto> casos = {
      {"served in full over two sizes", 5, 0, {2, 3}, {2, 3}, {1, 2}, {"S", "M"}},
      {"the rest of a partly served line, a size without quantity skipped", 10, 4, {1, 0, 5}, {1, 5}, {1, 3},
       {"S", "L"}},
      // Each further variant goes right after the first line of the spread.
      {"three sizes", 6, 0, {1, 2, 0, 3}, {1, 3, 2}, {1, 4, 2}, {"S", "XL", "M"}},
      {"a negative line", -5, 0, {-2, -3}, {-2, -3}, {1, 2}, {"S", "M"}},
      {"a single size keeps one line", 4, 0, {0, 4}, {4}, {2}, {"M"}},
  };
  auto selector = std::make_shared<SelectorQueCuenta>();
  auto anterior = SetSelectorDesglose(selector);
  int32_t numero = 0;
  for (const CasoReparto& c : casos) {
    SCOPED_TRACE(c.nombre);
    ++numero;
    auto pedido = Pedido(numero);
    Linea(*pedido, "GUI001", 1);
    TLineaAlmacen* dinamica = Linea(*pedido, "PAN001", c.cantidad, c.servida);
    Linea(*pedido, "MOC001", 2);
    pedido->Guardar(sql_.get());
    db_.Exec("UPDATE LINEAENTRADA SET CANT_SERVIDA = " + qv::RealToText(c.servida) +
             " WHERE TIPO_ = 9 AND NUMERO_ = " + std::to_string(numero) + " AND NUM_LIN = 1");
    Elegir(*dinamica, c.elegidas);

    TAlbaranCompra nota;
    ASSERT_EQ(nota.ServirPedido(pedido.get(), q_.get(), sql_.get()), 1);
    const size_t n = c.lineas.size();
    ASSERT_EQ(nota.Lineas.Count(), static_cast<int>(n + 2));
    for (int i = 0; i < nota.Lineas.Count(); ++i) EXPECT_EQ(nota.Lineas[static_cast<size_t>(i)]->NUM_LIN, i);
    EXPECT_EQ(dinamica->SERVIDO, 1);
    EXPECT_DOUBLE_EQ(dinamica->CANT_SERVIDA, c.cantidad);
    nota.Guardar(sql_.get());

    const std::string doc = " FROM LINEAENTRADA WHERE TIPO_ = 10 AND SERIE_ = 2 AND NUMERO_ = " +
                            std::to_string(nota.Numero) + " AND NUM_LIN = ";
    ASSERT_EQ(Entero("SELECT COUNT(*) FROM LINEAENTRADA WHERE TIPO_ = 10 AND NUMERO_ = " +
                     std::to_string(nota.Numero)),
              static_cast<int>(n + 2));
    EXPECT_EQ(Valor("SELECT ARTICULO_" + doc + "0").ToString(), "GUI001");
    EXPECT_EQ(Valor("SELECT ARTICULO_" + doc + std::to_string(n + 1)).ToString(), "MOC001");
    EXPECT_DOUBLE_EQ(Real("SELECT CANTIDAD" + doc + std::to_string(n + 1)), 2);
    const std::string nombre = Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'PAN001'").ToString();
    for (size_t k = 0; k < n; ++k) {
      SCOPED_TRACE(k);
      const std::string lin = std::to_string(k + 1);
      EXPECT_EQ(Valor("SELECT ARTICULO_" + doc + lin).ToString(), "PAN001");
      EXPECT_DOUBLE_EQ(Real("SELECT CANTIDAD" + doc + lin), c.lineas[k]);
      EXPECT_DOUBLE_EQ(Real("SELECT CANT_SERVIDA" + doc + lin), c.lineas[k]);
      const std::string texto = Valor("SELECT CONCEPTO" + doc + lin).ToString();
      EXPECT_EQ(texto.rfind(nombre + " ", 0), 0u) << texto;
      EXPECT_EQ(texto.substr(texto.size() - c.tallas[k].size()), c.tallas[k]) << texto;
      EXPECT_EQ(Entero("SELECT MAX(DESGLOSE_) FROM VAL_PROP_LIN_ENT WHERE TIPO_ = 10 AND NUMERO_ = " +
                       std::to_string(nota.Numero) + " AND NUM_LIN = " + lin),
                c.desgloses[k]);
      // Linked both ways with the order's line 1.
      EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_ = 10 AND NUMERO_ = " +
                       std::to_string(nota.Numero) + " AND NUM_LIN = " + lin + " AND TIPO_REF = 9 AND NUMERO_REF = " +
                       std::to_string(numero) + " AND NUM_LIN_REF = 1"),
                1);
      EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_ = 9 AND NUMERO_ = " +
                       std::to_string(numero) + " AND NUM_LIN = 1 AND TIPO_REF = 10 AND NUMERO_REF = " +
                       std::to_string(nota.Numero) + " AND NUM_LIN_REF = " + lin),
                1);
    }
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_ = 9 AND NUMERO_ = " +
                     std::to_string(numero)),
              static_cast<int>(n + 2));
    EXPECT_DOUBLE_EQ(Real("SELECT CANT_SERVIDA FROM LINEAENTRADA WHERE TIPO_ = 9 AND NUMERO_ = " +
                          std::to_string(numero) + " AND NUM_LIN = 1"),
                     c.cantidad);
  }
  SetSelectorDesglose(anterior);
  EXPECT_EQ(selector->preguntas, 0);
}

// An article sold by boxes of 6: the chosen quantities are units, and each
// note line receives the units of its variant.
TEST_F(ServirPedidoCompraDesgloseTest, AnArticleSoldByBoxesReceivesTheChosenUnits) {
  db_.Exec("UPDATE ARTICULO SET MAGNITUD_ = 'CJ', FACTOR = 6 WHERE ARTICULO_ = 'PAN001'");
  auto pedido = Pedido(1);
  TLineaAlmacen* l = Linea(*pedido, "PAN001", 18);
  ASSERT_TRUE(l->Articulo->Magnitud != nullptr && l->Articulo->Magnitud->PorCajas);
  pedido->Guardar(sql_.get());
  Elegir(*l, {12, 0, 6});
  TAlbaranCompra nota;
  ASSERT_EQ(nota.ServirPedido(pedido.get(), q_.get(), sql_.get()), 1);
  ASSERT_EQ(nota.Lineas.Count(), 2);
  EXPECT_DOUBLE_EQ(nota.Lineas[0]->CANTIDAD, 12);
  EXPECT_DOUBLE_EQ(nota.Lineas[1]->CANTIDAD, 6);
  EXPECT_DOUBLE_EQ(nota.Lineas[1]->CANT_SERVIDA, 6);
  EXPECT_EQ(nota.Lineas[0]->Articulo->Desgloses->GetPrimerSeleccionado()->Codigo, 1);
  EXPECT_EQ(nota.Lineas[1]->Articulo->Desgloses->GetPrimerSeleccionado()->Codigo, 3);
}

// A second order served into the same note leaves the lines of the first
// as they were: a line of boxes spread before is not divided again.
TEST_F(ServirPedidoCompraDesgloseTest, ASecondOrderLeavesTheLinesOfTheFirstAsTheyWere) {
  db_.Exec("UPDATE ARTICULO SET MAGNITUD_ = 'CJ', FACTOR = 6 WHERE ARTICULO_ = 'PAN001'");
  auto primero = Pedido(1);
  TLineaAlmacen* l = Linea(*primero, "PAN001", 12);
  primero->Guardar(sql_.get());
  Elegir(*l, {12});
  auto segundo = Pedido(2);
  Linea(*segundo, "GUI001", 3);
  segundo->Guardar(sql_.get());
  TAlbaranCompra nota;
  ASSERT_EQ(nota.ServirPedido(primero.get(), q_.get(), sql_.get()), 1);
  ASSERT_EQ(nota.ServirPedido(segundo.get(), q_.get(), sql_.get()), 1);
  ASSERT_EQ(nota.Lineas.Count(), 2);
  EXPECT_DOUBLE_EQ(nota.Lineas[0]->CANTIDAD, 12);
  EXPECT_DOUBLE_EQ(nota.Lineas[0]->CANT_SERVIDA, 12);
  EXPECT_DOUBLE_EQ(nota.Lineas[1]->CANTIDAD, 3);
  nota.Guardar(sql_.get());
  EXPECT_DOUBLE_EQ(Real("SELECT CANTIDAD FROM LINEAENTRADA WHERE TIPO_ = 10 AND NUM_LIN = 0"), 12);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_ = 10"), 2);
}

// The stored note of a spread line receives each variant's units into the
// warehouse, and takes them out again when its stock is undone.
TEST_F(ServirPedidoCompraDesgloseTest, TheSpreadNoteReceivesTheStockOfEachVariant) {
  auto variante = [&](int desglose) {
    return Real("SELECT STOCK FROM DESG_ALMACEN WHERE ALMACEN_ = '001' AND ARTICULO_ = 'PAN001' AND DESGLOSE_ = " +
                std::to_string(desglose));
  };
  const double s = variante(1), m = variante(2), l = variante(3);
  const double total = Real("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = '001' AND ARTICULO_ = 'PAN001'");
  auto pedido = Pedido(1);
  TLineaAlmacen* linea = Linea(*pedido, "PAN001", 5);
  pedido->Guardar(sql_.get());
  Elegir(*linea, {2, 3});
  TAlbaranCompra nota;
  ASSERT_EQ(nota.ServirPedido(pedido.get(), q_.get(), sql_.get()), 1);
  nota.Guardar(sql_.get());
  ASSERT_EQ(nota.ActualizarStock(sql_.get()), 1);
  EXPECT_DOUBLE_EQ(variante(1), s + 2);
  EXPECT_DOUBLE_EQ(variante(2), m + 3);
  EXPECT_DOUBLE_EQ(variante(3), l);
  EXPECT_DOUBLE_EQ(Real("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = '001' AND ARTICULO_ = 'PAN001'"), total + 5);
  ASSERT_EQ(nota.DeshacerStock(sql_.get()), 1);
  EXPECT_DOUBLE_EQ(variante(1), s);
  EXPECT_DOUBLE_EQ(variante(2), m);
  EXPECT_DOUBLE_EQ(Real("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = '001' AND ARTICULO_ = 'PAN001'"), total);
}

// Without chosen quantities (and without anyone to ask) the line is served
// whole, as one line, and serving the same order again copies nothing.
TEST_F(ServirPedidoCompraDesgloseTest, NoChosenVariantsServeTheLineWhole) {
  ASSERT_FALSE(SeleccionarDesglose(nullptr, nullptr, nullptr, 1, 1, "sin usuario"));
  auto pedido = Pedido(1);
  Linea(*pedido, "PAN001", 7);
  pedido->Guardar(sql_.get());
  TAlbaranCompra nota;
  ASSERT_EQ(nota.ServirPedido(pedido.get(), q_.get(), sql_.get()), 1);
  ASSERT_EQ(nota.Lineas.Count(), 1);
  EXPECT_DOUBLE_EQ(nota.Lineas[0]->CANTIDAD, 7);
  EXPECT_EQ(nota.Lineas[0]->Desglosada, 0);
  EXPECT_EQ(nota.ServirPedido(pedido.get(), q_.get(), sql_.get()), 1);
  EXPECT_EQ(nota.Lineas.Count(), 1);
  nota.Guardar(sql_.get());
  EXPECT_DOUBLE_EQ(Real("SELECT CANT_SERVIDA FROM LINEAENTRADA WHERE TIPO_ = 9 AND NUMERO_ = 1"), 7);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASENTRADA WHERE TIPO_ = 9"), 1);
}

}  // namespace
}  // namespace qv::business::testing
