// How serving an order asks a user which variants of an article make up a
// negative order line: through a chooser that the admin panel installs
// process-wide (its variant-selection window). Without a chooser (the
// service, the tests) every question is answered "cancelled".
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qv::business {

class TArticulo;
class TAlmacen;
class TLineaAlmacen;

class SelectorDesglose {
 public:
  virtual ~SelectorDesglose() = default;
  // Shows the article's variants with the caption and lets the user enter
  // a quantity for each (the variants' selected flags and quantities in the
  // article's collection); pendiente is the quantity still to serve. False
  // when the user cancelled.
  virtual bool SeleccionarDesglose(TLineaAlmacen* linea, TArticulo* articulo, TAlmacen* almacen,
                                   double cantidad, double pendiente, const std::string& titulo) = 0;
};

// Installs the chooser for the whole process (null removes it) and returns
// the previous one. Safe to call while other threads ask.
std::shared_ptr<SelectorDesglose> SetSelectorDesglose(std::shared_ptr<SelectorDesglose> selector);

// Asks the installed chooser; false (cancelled) when there is none.
bool SeleccionarDesglose(TLineaAlmacen* linea, TArticulo* articulo, TAlmacen* almacen, double cantidad,
                         double pendiente, const std::string& titulo);

}  // namespace qv::business

namespace qv::business {

// The settings of section "PrestaShop" that serving an order reads at every
// call: "Propiedades dinamicas" (0 first in first out, 1 last in first out,
// anything else: no automatic variant assignment) and "Pedidos propiedades
// dinamicas" ("1": an order is served only when it can be served in full).
struct AjustesServirPedido {
  int propiedadesDinamicas = 0;
  std::string pedidosPropiedadesDinamicas = "1";
};

// The program installs where the settings come from (its settings file,
// read at each call); without a source the defaults above apply.
void SetFuenteAjustesServirPedido(std::function<AjustesServirPedido()> fuente);
AjustesServirPedido LeerAjustesServirPedido();

}  // namespace qv::business
