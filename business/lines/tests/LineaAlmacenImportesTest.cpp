// A warehouse line's amounts against hand-computed figures, and the
// thread's rounding direction around every calculation.
#include <gtest/gtest.h>

#include <cfenv>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/customers/Cliente.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Presupuesto.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/Proveedor.h"

namespace qv::business::testing {
namespace {

constexpr double kTol = 1e-9;

// Runs a calculation from each starting direction and checks that the
// thread has that direction again afterwards.
void ConCadaRedondeo(const std::function<void()>& calculo) {
  for (int modo : {FE_TONEAREST, FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD}) {
    // A fatal failure returns from this helper alone: the remaining directions are skipped, but
    // the test that called it carries on. The same holds for an ASSERT inside the calculation,
    // which leaves just that one run.
    ASSERT_EQ(std::fesetround(modo), 0);
    calculo();
    EXPECT_EQ(std::fegetround(), modo) << "the calculation left the rounding direction changed";
  }
  // The loop ends on FE_UPWARD. Without this reset, code that runs later in the same thread would
  // inherit that direction.
  std::fesetround(FE_TONEAREST);
}

// Filled by position in the tables below, and since all nine are doubles, two swapped figures
// would still compile. IMPORTETOTAL leaves VAT and surcharge out: the first order expects a total
// of 50 beside a VAT amount of 10.5.
struct Esperado {
  double BASE, IMPDTO, IMPORTEDTO, IVA, IMPORTEIVA, RECARGO, IMPORTERECARGO, IMPRETENCION, IMPORTETOTAL;
};

struct Caso {
  const char* nombre;
  // Runs on a line that already has its owner, article and rates, just before Calcular, so a case
  // writes down only what differs. It may also change the owning document through the line.
  std::function<void(TLineaAlmacen&)> preparar;
  Esperado e;
};

class LineaImportesTest : public ::testing::Test {
 protected:
  LineaImportesTest() {
    pedido.Serie->SetSerie(1);
    compra.Serie->SetSerie(2);
  }
  // Sales and purchase rates differ on purpose-built values (21 and 5.2 against 10 and 1.4), so an
  // expected figure shows which pair the line took. With a null document the line has no owner on
  // the sales side.
  std::unique_ptr<TLineaAlmacen> Linea(TSalidaAlmacen* venta) {
    auto l = std::make_unique<TLineaAlmacen>();
    l->SalidaAlmacen = venta;
    l->Articulo->Codigo = "ART";
    l->Articulo->Iva->Iva = 21;
    l->Articulo->Iva->Recargo = 5.2;
    l->Articulo->IvaCompra->Iva = 10;
    l->Articulo->IvaCompra->Recargo = 1.4;
    return l;
  }
  std::unique_ptr<TLineaAlmacen> LineaCompra() {
    auto l = Linea(nullptr);
    l->EntradaAlmacen = &compra;
    return l;
  }

  // The line is built anew for each case and each direction, because Calcular writes its results
  // into the fields that a second run would read as input. The factory also has to reset what
  // earlier cases changed in the shared document.
  void Comprobar(const std::vector<Caso>& casos, const std::function<std::unique_ptr<TLineaAlmacen>()>& nueva) {
    for (const auto& c : casos) {
      ConCadaRedondeo([&] {
        auto l = nueva();
        c.preparar(*l);
        l->Calcular();
        EXPECT_NEAR(l->BASE, c.e.BASE, kTol) << c.nombre;
        EXPECT_NEAR(l->IMPDTO, c.e.IMPDTO, kTol) << c.nombre;
        EXPECT_NEAR(l->IMPORTEDTO, c.e.IMPORTEDTO, kTol) << c.nombre;
        EXPECT_NEAR(l->IVA, c.e.IVA, kTol) << c.nombre;
        EXPECT_NEAR(l->IMPORTEIVA, c.e.IMPORTEIVA, kTol) << c.nombre;
        EXPECT_NEAR(l->RECARGO, c.e.RECARGO, kTol) << c.nombre;
        EXPECT_NEAR(l->IMPORTERECARGO, c.e.IMPORTERECARGO, kTol) << c.nombre;
        EXPECT_NEAR(l->IMPRETENCION, c.e.IMPRETENCION, kTol) << c.nombre;
        EXPECT_NEAR(l->IMPORTETOTAL, c.e.IMPORTETOTAL, kTol) << c.nombre;
      });
    }
  }

  TPedidoCliente pedido;    // TIPO_ 9
  TAlbaranVenta albaran;    // TIPO_ 10
  TPresupuesto presupuesto; // TIPO_ 8
  TPedidoCompra compra;     // TIPO_ 9, purchase side
};

// In the second order the gross uses the 3 ordered units but the discount uses CANTIDAD: 3 x 10 =
// 30, less 10 % of 5 x 10 = 5, leaves 25. An exempt customer gets no surcharge either, even with
// CONRECARGO set. Withholding on the base gives 100 + 2 of extra tax - 15 = 87; on the total it is
// 15 % of 100 + 21, so 18.15, leaving 81.85. A return keeps its sign throughout: -20 less -2 is
// -18, with VAT of -3.78.
TEST_F(LineaImportesTest, SalesLinesFollowTheDocumentTypeDiscountsCustomerAndWithholding) {
  const std::vector<Caso> casos = {
      {"order, 5 x 10 at 21 %",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 5;
         l.PRECIO = 10;
       },
       {50, 0, 0, 21, 10.5, 0, 0, 0, 50}},
      {"order with 3 ordered and 10 % off the 5 units",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 5;
         l.CANT_PEDIDA = 3;
         l.PRECIO = 10;
         l.DTO = 10;
       },
       {25, 5, 5, 21, 5.25, 0, 0, 0, 25}},
      {"customer with surcharge",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 2;
         l.PRECIO = 50;
         l.SalidaAlmacen->Cliente->CONRECARGO = true;
       },
       {100, 0, 0, 21, 21, 5.2, 5.2, 0, 100}},
      {"customer exempt from VAT",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 2;
         l.PRECIO = 50;
         l.SalidaAlmacen->Cliente->EXENTOIVA = true;
         l.SalidaAlmacen->Cliente->CONRECARGO = true;
         l.IVA_TASAS = 21;
         l.RECARGO_TASAS = 5.2;
       },
       {100, 0, 0, 0, 0, 0, 0, 0, 100}},
      {"withholding 15 % on the base",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 1;
         l.PRECIO = 100;
         l.PORRETENCION = 15;
         l.IMPORTETASAS = 2;
       },
       {100, 0, 0, 21, 21, 0, 0, 15, 87}},
      {"withholding 15 % on the total",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 1;
         l.PRECIO = 100;
         l.PORRETENCION = 15;
         l.SalidaAlmacen->Serie->RetSobreTotal = true;
       },
       {100, 0, 0, 21, 21, 0, 0, 18.15, 81.85}},
      {"negative quantity: a return",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = -2;
         l.PRECIO = 10;
         l.DTO = 10;
       },
       {-18, -2, -2, 21, -3.78, 0, 0, 0, -18}},
  };
  // The cases set these flags on the one shared order. Without the reset, the exemption of one
  // case would take the VAT away from the withholding cases after it.
  Comprobar(casos, [&] {
    pedido.Cliente->CONRECARGO = false;
    pedido.Cliente->EXENTOIVA = false;
    pedido.Serie->RetSobreTotal = false;
    return Linea(&pedido);
  });
}

// The price is 2, so the expected base is twice the quantity that was chosen: a delivery note with
// 2 served gives 4, and one with -2 served falls back to CANTIDAD and gives 8.
TEST_F(LineaImportesTest, DocumentQuantityByType) {
  struct CasoQ {
    TSalidaAlmacen* doc;
    int32_t tipo;
    double cantidad, pedida, servida, base;
  };
  const std::vector<CasoQ> casos = {
      {&presupuesto, 8, 4, 3, 2, 8},  // a quote counts CANTIDAD
      {&pedido, 9, 4, 3, 2, 6},       // an order its ordered quantity
      {&pedido, 9, 4, 0, 2, 8},       // ... unless it is 0
      {&albaran, 10, 4, 3, 2, 4},     // a delivery note its served quantity
      {&albaran, 10, 4, 3, 0, 8},     // ... unless it is 0
      {&albaran, 10, 4, 3, -2, 8},    // ... or negative
      {&albaran, 20, 4, 3, 2, 0},     // another type counts nothing
  };
  for (const auto& c : casos) {
    // The type is written into the document itself, so the same delivery note object can stand for
    // type 10 and then for type 20, which no branch counts.
    c.doc->TIPO_ = c.tipo;
    auto l = Linea(c.doc);
    l->CANTIDAD = c.cantidad;
    l->CANT_PEDIDA = c.pedida;
    l->CANT_SERVIDA = c.servida;
    l->PRECIO = 2;
    l->Calcular();
    EXPECT_DOUBLE_EQ(l->BASE, c.base) << c.tipo << " " << c.pedida << " " << c.servida;
  }
  // The last case left type 20 in the member; this puts back the value noted at its declaration.
  albaran.TIPO_ = 10;
}

// Each percentage applies to what the previous one left: 100 gives 10, 90 gives 9, 81 gives 0 for
// the empty third discount, and 81 again gives 40.5. IMPORTEDTO adds the four, 59.5, and the base
// is the remaining 40.5.
TEST_F(LineaImportesTest, FourDiscountsAreCascadedOnTheGross) {
  ConCadaRedondeo([&] {
    auto l = Linea(&presupuesto);
    l->CANTIDAD = 10;
    l->PRECIO = 10;
    l->DTO = 10;
    l->DTO2 = 10;
    l->DTO3 = 0;
    l->DTO4 = 50;
    l->Calcular();
    EXPECT_NEAR(l->IMPDTO, 10, kTol);
    EXPECT_NEAR(l->IMPDTO2, 9, kTol);
    EXPECT_NEAR(l->IMPDTO3, 0, kTol);
    EXPECT_NEAR(l->IMPDTO4, 40.5, kTol);
    EXPECT_NEAR(l->IMPORTEDTO, 59.5, kTol);
    EXPECT_NEAR(l->BASE, 40.5, kTol);
  });
}

TEST_F(LineaImportesTest, ExtraTaxAmountsOfASalesLine) {
  ConCadaRedondeo([&] {
    // Set inside the calculation because its second half clears the flag, and the whole body runs
    // once per direction.
    pedido.Cliente->CONRECARGO = true;
    auto l = Linea(&pedido);
    // Made different from RECARGO_TASAS, so the result tells the two rates apart: 1.4 % of the tax
    // of 2 is 0.028, while 5.2 % would give 0.104.
    l->Articulo->Iva->Recargo = 1.4;
    l->CANTIDAD = 1;
    l->PRECIO = 10;
    l->IMPORTETASAS = 2;
    l->IVA_TASAS = 21;
    l->RECARGO_TASAS = 5.2;
    l->Calcular();
    EXPECT_NEAR(l->IMPIVA_TASAS, 0.42, kTol);
    // The surcharge on the tax takes the line's own rate.
    EXPECT_NEAR(l->IMPRECARGO_TASAS, 0.028, kTol);
    EXPECT_NEAR(l->IMPORTETOTAL, 12, kTol);
    pedido.Cliente->CONRECARGO = false;
    // Calculating the same line again shows that the 5.2 from the first run is cleared, not just
    // ignored, once the customer has no surcharge.
    l->Calcular();
    EXPECT_EQ(l->RECARGO_TASAS, 0);
    EXPECT_EQ(l->IMPRECARGO_TASAS, 0);
  });
}

// For the plain supplier the 10 % is withheld on 4 x 10 = 40 before the discount, so 4 is
// subtracted from the base of 20 and the extra tax of 3 is not added. Kind 5 with operation "02"
// withholds on 100 + 10 + 1.4, which gives 11.14, and with "01" on the gross again, which gives 4;
// in both the total stays equal to the base. The surcharge appears with TIPOIVA 3, and TIPOIVA 2
// removes the VAT.
TEST_F(LineaImportesTest, PurchaseLinesFollowTheSuppliersVatKindAndWithholding) {
  const std::vector<Caso> casos = {
      {"plain supplier: withholding on price x quantity",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 4;
         l.PRECIO = 10;
         l.DTO = 50;
         l.PORRETENCION = 10;
         l.IMPORTETASAS = 3;  // a purchase line carries none
       },
       {20, 20, 20, 10, 2, 0, 0, 4, 16}},
      {"withholding kind 5 on base, VAT and surcharge, not subtracted",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 10;
         l.PRECIO = 10;
         l.PORRETENCION = 10;
         l.EntradaAlmacen->Proveedor->TIPORETENCION = 5;
         l.EntradaAlmacen->Proveedor->TIPOOPER = "02";
         l.EntradaAlmacen->Proveedor->TIPOIVA = 3;
       },
       {100, 0, 0, 10, 10, 1.4, 1.4, 11.14, 100}},
      {"withholding kind 5, operation 01",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 4;
         l.PRECIO = 10;
         l.DTO = 50;
         l.PORRETENCION = 10;
         l.EntradaAlmacen->Proveedor->TIPORETENCION = 5;
         l.EntradaAlmacen->Proveedor->TIPOOPER = "01";
       },
       {20, 20, 20, 10, 2, 0, 0, 4, 20}},
      {"supplier without VAT",
       [](TLineaAlmacen& l) {
         l.CANTIDAD = 1;
         l.PRECIO = 100;
         l.EntradaAlmacen->Proveedor->TIPOIVA = 2;
       },
       {100, 0, 0, 0, 0, 0, 0, 0, 100}},
  };
  // The cases write to the supplier of the one shared purchase order, so each new line starts
  // again from VAT kind 1, withholding kind 0 and operation "01".
  Comprobar(casos, [&] {
    compra.Proveedor->TIPOIVA = 1;
    compra.Proveedor->TIPORETENCION = 0;
    compra.Proveedor->TIPOOPER = "01";
    return LineaCompra();
  });
}

TEST_F(LineaImportesTest, ALineWithoutOwnerKeepsItsWithholdingAndTotal) {
  ConCadaRedondeo([&] {
    auto l = Linea(nullptr);
    l->CANTIDAD = 3;
    l->PRECIO = 10;
    // Values that no formula would produce here, so finding 7 and 99 afterwards proves that the
    // fields were not written. The 21 put into IVA is the counterpart: that field must be
    // overwritten with 0.
    l->IMPRETENCION = 7;
    l->IMPORTETOTAL = 99;
    l->IVA = 21;
    l->Calcular();
    EXPECT_EQ(l->BASE, 0);  // no document type, no quantity
    EXPECT_EQ(l->IVA, 0);
    EXPECT_EQ(l->IMPORTEIVA, 0);
    EXPECT_EQ(l->IMPRETENCION, 7);
    EXPECT_EQ(l->IMPORTETOTAL, 99);
  });
}

// The units are rounded but the base is not: 3 boxes of 0.333 count as 1.00 units, while the base
// is 3 x 0.333 x 1 = 0.999. Computing the amount from the rounded units would fail that case.
TEST_F(LineaImportesTest, UnitsAndBoxesOfAUnitSoldByBoxes) {
  struct CasoCajas {
    double factor, cantidad, precio, unidades, cajas, base;
  };
  const std::vector<CasoCajas> casos = {
      {12, 2, 1, 24, 2, 24},
      {0.333, 3, 1, 1.00, 3, 0.999},
      {6, 3, 10, 18, 3, 180},
      {0, 3, 10, 0, 0, 0},  // a box factor of 0 leaves no boxes
  };
  for (const auto& c : casos) {
    ConCadaRedondeo([&] {
      auto l = Linea(&presupuesto);
      l->Articulo->Magnitud->PorCajas = true;
      l->Articulo->Factor = c.factor;
      l->CANTIDAD = c.cantidad;
      l->PRECIO = c.precio;
      l->Calcular();
      EXPECT_NEAR(l->CalcularUnidades(), c.unidades, kTol) << c.factor;
      EXPECT_EQ(l->CAJAS, c.cajas) << c.factor;
      EXPECT_NEAR(l->BASE, c.base, kTol) << c.factor;
      EXPECT_EQ(l->CalcularCajas(), c.cajas) << c.factor;
    });
  }
  // Not sold by boxes: no boxes, units are the quantity.
  auto l = Linea(&presupuesto);
  l->CANTIDAD = 5;
  // A leftover count, to show that CalcularCajas returns 0 for such an article whatever CAJAS held
  // before.
  l->CAJAS = 9;
  EXPECT_EQ(l->CalcularCajas(), 0);
  EXPECT_EQ(l->CalcularUnidades(), 5);
  // The purchase factor on a purchase line, the variant's when one is selected.
  auto c = LineaCompra();
  // With the article's purchase factor, 2 boxes of 4 give 8 units; the variant selected below has
  // a factor of 5 and turns the same 2 boxes into 10.
  c->Articulo->Magnitud->PorCajas = true;
  c->Articulo->FactorCompra = 4;
  c->CANTIDAD = 2;
  EXPECT_EQ(c->CalcularUnidades(), 8);
  auto* d = new TDesglose();
  d->FactorCompra = 5;
  d->Seleccionado = true;
  // The variant is handed over as a raw pointer and is not deleted here.
  c->Articulo->Desgloses->Anadir(d);
  EXPECT_EQ(c->CalcularUnidades(), 10);
  EXPECT_EQ(c->CalcularCajas(), 2);
}

// The line computes toward plus infinity, or toward minus infinity for a
// return, whatever the thread had; the thread's own direction comes back.
TEST_F(LineaImportesTest, TheLineRoundsInItsOwnDirectionAndGivesTheThreadsBack) {
  // The product in the given direction. An optimiser may move a
  // multiplication across the direction changes around it: the operands
  // come from memory after the first change and the result goes to memory
  // before the second, so that the product is taken between the two.
  auto producto = [](int modo, double q, double precio) {
    // The caller's direction is saved and put back, so the helper can be called while a run of
    // ConCadaRedondeo has its own direction set.
    const int antes = std::fegetround();
    std::fesetround(modo);
    volatile double a = q;
    volatile double b = precio;
    volatile double r = a * b;
    std::fesetround(antes);
    return static_cast<double>(r);
  };
  for (double q : {3.0, -3.0}) {
    const int modoLinea = q < 0 ? FE_DOWNWARD : FE_UPWARD;
    // A price whose product rounds differently in the line's direction.
    double precio = 0;
    // Many products come out equal in both directions and would prove nothing. For 3 x 0.1 the
    // nearest double already lies above the exact product, so rounding up changes nothing; for 3 x
    // 0.7 the nearest lies below it, so rounding up gives the next double and 0.7 is taken.
    for (double p : {0.1, 0.7, 1.1, 1.3, 0.3, 2.7, 0.9}) {
      if (producto(modoLinea, q, p) != producto(FE_TONEAREST, q, p)) {
        precio = p;
        break;
      }
    }
    // If no candidate differed, the price would still be 0 and the comparison below would hold for
    // a line that ignores the direction.
    ASSERT_NE(precio, 0) << q;
    ConCadaRedondeo([&] {
      auto l = Linea(&presupuesto);
      l->CANTIDAD = q;
      l->PRECIO = precio;
      l->Calcular();
      // Compared exactly, since the two directions are one last bit apart and a tolerance would
      // hide it. The expected product sets its own direction and so does not depend on the one the
      // run started with.
      EXPECT_EQ(l->BASE, producto(modoLinea, q, precio)) << q << " x " << precio;
    });
  }
}

// The gross is 100. The per-unit amount of 1 becomes 2 for two units, and the 10 % applies to the
// remaining 98, so the first discount is 9.8 + 2 = 11.8. The second is 10 % of the full 100. That
// leaves a base of 78.2, from which the IMPRETENCION of 3 is subtracted as given, without being
// calculated again.
TEST_F(LineaImportesTest, OlderAmountsApplyEachDiscountToTheGross) {
  ConCadaRedondeo([&] {
    auto l = Linea(&presupuesto);
    l->CANTIDAD = 2;
    l->PRECIO = 50;
    l->DTO = 10;
    l->IMPDTO = 1;  // per unit
    l->DTO2 = 10;
    l->IMPDTO2 = 0;
    l->IMPRETENCION = 3;
    l->CalcularImportes(false);
    EXPECT_NEAR(l->IMPDTO, (100 - 2) * 0.10 + 2, kTol);
    EXPECT_NEAR(l->IMPDTO2, 10, kTol);  // on the gross, not cascaded
    EXPECT_NEAR(l->BASE, 100 - 11.8 - 10, kTol);
    EXPECT_NEAR(l->IMPORTETOTAL, l->BASE - 3, kTol);
    EXPECT_NEAR(l->IMPORTEIVA, l->BASE * 0.21, kTol);

    // The first call has replaced IMPDTO by a line total, so both amounts are set again. With
    // true, the 4 is kept as the amount for the whole line, while the 0 is worked out from its
    // percentage: 10 + 4 = 14.
    l->IMPDTO = 4;
    l->IMPDTO2 = 0;
    l->CalcularImportes(true);
    EXPECT_EQ(l->IMPDTO, 4);
    EXPECT_NEAR(l->IMPDTO2, 10, kTol);
    EXPECT_NEAR(l->IMPORTEDTO, 14, kTol);
  });
}

TEST_F(LineaImportesTest, ExtraTaxOfTheArticle) {
  struct CasoTasa {
    const char* nombre;
    bool conTasa;
    bool incluida;
    double porcentaje, importe, precioEsperado, ivaTasas, recargoTasas;
  };
  const std::vector<CasoTasa> casos = {
      {"included 10 %", true, true, 10, 0, 100, 21, 5.2},
      {"included 0.50", true, true, 0, 0.5, 109.5, 21, 5.2},
      {"included, nothing to take out", true, true, 0, 0, 90, 21, 5.2},
      {"not included", true, false, 10, 0, 90, 10, 1.4},
      {"no tax", false, false, 0, 0, 90, 0, 0},
  };
  for (const auto& c : casos) {
    auto l = Linea(&pedido);
    l->PRECIO = 90;
    l->PrecioConTasa = 110;
    // Stale values, here and in the tax with code 99, so that each case has to replace them or,
    // for an article without tax, clear them.
    l->IVA_TASAS = 7;
    l->Tasa = std::make_unique<TTasa>();
    l->Tasa->SetCodigo(99);
    if (c.conTasa) {
      l->Articulo->Tasa = std::make_unique<TTasa>();
      l->Articulo->Tasa->SetCodigo(3);
      l->Articulo->Tasa->SetNombre("Ecotasa");
      l->Articulo->Tasa->SetIncluida(c.incluida);
      l->Articulo->Tasa->IvaVenta->Iva = 10;
      l->Articulo->Tasa->IvaVenta->Recargo = 1.4;
    }
    l->Articulo->PorTasa = c.porcentaje;
    l->Articulo->ImpTasa = c.importe;
    l->AplicarTasa(nullptr);
    EXPECT_NEAR(l->PRECIO, c.precioEsperado, kTol) << c.nombre;
    EXPECT_EQ(l->IVA_TASAS, c.ivaTasas) << c.nombre;
    EXPECT_EQ(l->RECARGO_TASAS, c.recargoTasas) << c.nombre;
    EXPECT_EQ(l->porcentaje_tasa, c.porcentaje) << c.nombre;
    EXPECT_EQ(l->importe_tasa, c.importe) << c.nombre;
    if (c.conTasa) {
      ASSERT_NE(l->Tasa, nullptr) << c.nombre;
      // The line must hold its own copy: both sides are unique_ptr, so sharing one object would
      // free it twice.
      EXPECT_NE(l->Tasa.get(), l->Articulo->Tasa.get()) << c.nombre;
      EXPECT_EQ(l->Tasa->Codigo, 3) << c.nombre;
      EXPECT_EQ(l->descripcion_tasa, "Ecotasa") << c.nombre;
    } else {
      EXPECT_EQ(l->Tasa, nullptr) << c.nombre;
      EXPECT_EQ(l->descripcion_tasa, "") << c.nombre;
    }
  }
  // A selected variant's own tax figures come first, the article's fill a 0.
  auto l = Linea(&pedido);
  l->PrecioConTasa = 110;
  l->Articulo->Tasa = std::make_unique<TTasa>();
  l->Articulo->Tasa->SetIncluida(true);
  l->Articulo->PorTasa = 5;
  l->Articulo->ImpTasa = 0.3;
  auto* d = new TDesglose();
  // The variant has a percentage but no amount, so 10 comes from it and 0.3 from the article. The
  // price shows that the percentage wins when both are present: 110 / 1.10 = 100, with the 0.3 not
  // taken out.
  d->PorTasa = 10;
  d->Seleccionado = true;
  l->Articulo->Desgloses->Anadir(d);
  l->AplicarTasa(nullptr);
  EXPECT_EQ(l->porcentaje_tasa, 10);
  EXPECT_EQ(l->importe_tasa, 0.3);
  EXPECT_NEAR(l->PRECIO, 100, kTol);
}

// The discount here is an amount per unit: 3 x 10 less 3 x 1 is 27. By boxes of 6 there are 18
// units, so 180 - 18 = 162.
TEST_F(LineaImportesTest, PointOfSaleLineAmounts) {
  struct CasoVenta {
    const char* nombre;
    bool porCajas;
    const char* codigo;
    double base, importeDto, total;
  };
  const std::vector<CasoVenta> casos = {
      {"3 x 10 less 1 per unit", false, "ART", 27, 3, 27},
      {"sold by boxes of 6", true, "ART", 162, 18, 162},
      {"article without code keeps the amounts", false, "", 5, 6, 7},
  };
  for (const auto& c : casos) {
    ConCadaRedondeo([&] {
      TLineaVenta l;
      l.Articulo->Codigo = c.codigo;
      l.Articulo->Iva->Iva = 10;
      l.Articulo->Magnitud->PorCajas = c.porCajas;
      l.Articulo->Factor = 6;
      l.CANTIDAD = 3;
      l.PRECIO = 10;
      l.IMPDTO = 1;
      l.DTO = 50;  // takes no part
      // Preset amounts that only the article without code should still have after Calcular; the
      // other cases must overwrite them.
      l.BASE = 5;
      l.IMPORTEDTO = 6;
      l.IMPORTETOTAL = 7;
      l.DocumentoVenta = &pedido;
      l.Calcular();
      EXPECT_NEAR(l.BASE, c.base, kTol) << c.nombre;
      EXPECT_NEAR(l.IMPORTEDTO, c.importeDto, kTol) << c.nombre;
      EXPECT_NEAR(l.IMPORTETOTAL, c.total, kTol) << c.nombre;
    });
  }
  // Without a document: taxes 0, the VAT type's rates, the total kept.
  TLineaVenta l;
  l.Articulo->Codigo = "ART";
  l.Articulo->Iva->Iva = 10;
  l.Articulo->Iva->Recargo = 1.4;
  l.CANTIDAD = 2;
  l.PRECIO = 5;
  // A total that does not match 2 x 5, so that finding it unchanged shows that Calcular skipped
  // it.
  l.IMPORTETOTAL = 1;
  l.Calcular();
  EXPECT_EQ(l.BASE, 10);
  EXPECT_EQ(l.IMPORTEIVA, 0);
  EXPECT_EQ(l.IVA, 10);
  EXPECT_EQ(l.RECARGO, 1.4);
  EXPECT_EQ(l.IMPORTETOTAL, 1);
  // Exempt customer; customer without surcharge keeps the VAT.
  l.DocumentoVenta = &pedido;
  // The same line now has a document, so the total follows the base and goes from 1 to 10, while
  // both rates drop to 0.
  pedido.Cliente->EXENTOIVA = true;
  l.Calcular();
  EXPECT_EQ(l.IVA, 0);
  EXPECT_EQ(l.RECARGO, 0);
  EXPECT_EQ(l.IMPORTETOTAL, 10);
  pedido.Cliente->EXENTOIVA = false;
  pedido.Cliente->CONRECARGO = false;
  l.Calcular();
  EXPECT_EQ(l.IVA, 10);
  EXPECT_EQ(l.RECARGO, 0);
  EXPECT_NEAR(l.IMPORTEIVA, 1, kTol);
  EXPECT_EQ(l.IMPORTERECARGO, 0);
  // A negative quantity gives negative amounts.
  l.CANTIDAD = -2;
  l.Calcular();
  EXPECT_EQ(l.BASE, -10);
  EXPECT_NEAR(l.IMPORTEIVA, -1, kTol);
  // The commission.
  l.PORCOMI = 5;
  // 5 % of the base of -10 left by the return. The method both returns the commission and stores
  // it in IMPCOMI.
  EXPECT_NEAR(l.CalcularComision(), -0.5, kTol);
  EXPECT_NEAR(l.IMPCOMI, -0.5, kTol);
}

}  // namespace
}  // namespace qv::business::testing
