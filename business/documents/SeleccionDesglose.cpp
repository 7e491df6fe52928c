/*
 * Holds two process-wide hooks, the variant chooser and the source of the order-serving settings,
 * behind one shared mutex. Readers copy the hook under the lock and call it after releasing it.
 */
#include "business/documents/SeleccionDesglose.h"

#include <mutex>
#include <utility>

namespace qv::business {

namespace {

std::mutex& Cerrojo() {
  static std::mutex m;
  return m;
}

std::shared_ptr<SelectorDesglose>& Instalado() {
  static std::shared_ptr<SelectorDesglose> s;
  return s;
}

}  // namespace

std::shared_ptr<SelectorDesglose> SetSelectorDesglose(std::shared_ptr<SelectorDesglose> selector) {
  std::lock_guard<std::mutex> lock(Cerrojo());
  // The swap leaves the previous chooser in the parameter, which hands it back to the caller.
  std::swap(Instalado(), selector);
  return selector;
}

bool SeleccionarDesglose(TLineaAlmacen* linea, TArticulo* articulo, TAlmacen* almacen, double cantidad,
                         double pendiente, const std::string& titulo) {
  std::shared_ptr<SelectorDesglose> s;
  {
    std::lock_guard<std::mutex> lock(Cerrojo());
    // The copy keeps the chooser alive if another thread replaces it meanwhile, and a long user
    // dialog does not hold the lock.
    s = Instalado();
  }
  return s != nullptr && s->SeleccionarDesglose(linea, articulo, almacen, cantidad, pendiente, titulo);
}

}  // namespace qv::business

namespace qv::business {

namespace {

std::function<AjustesServirPedido()>& Fuente() {
  static std::function<AjustesServirPedido()> f;
  return f;
}

}  // namespace

void SetFuenteAjustesServirPedido(std::function<AjustesServirPedido()> fuente) {
  std::lock_guard<std::mutex> lock(Cerrojo());
  Fuente() = std::move(fuente);
}

AjustesServirPedido LeerAjustesServirPedido() {
  std::function<AjustesServirPedido()> f;
  {
    std::lock_guard<std::mutex> lock(Cerrojo());
    f = Fuente();
  }
  return f ? f() : AjustesServirPedido{};
}

}  // namespace qv::business
