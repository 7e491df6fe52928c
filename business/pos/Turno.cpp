/*
 * Builds and frees the objects a shift owns, so its till, salespeople, cash counts and movement
 * list exist from construction on.
 */
#include "business/pos/Turno.h"

#include "business/commercial/Vendedor.h"
#include "business/framework/Seguimiento.h"

namespace qv::business {

TTurno::TTurno()
    : VendedorApertura(std::make_unique<TVendedor>()),
      VendedorCierre(std::make_unique<TVendedor>()) {
  Caja = std::make_unique<TCaja>();
  RecuentoApertura = std::make_unique<TRecuentoSaldoFinal>();
  RecuentoCierre = std::make_unique<TRecuentoSaldoFinal>();
  MovimientosCaja = std::make_unique<TConjuntoMovimientosCaja>();
  MovimientosCaja->Turno = this;
}

TTurno::~TTurno() {
  Caja.reset();
  RecuentoApertura.reset();
  RecuentoCierre.reset();
  // The list goes while the shift it points back to still exists, but Caja is already null.
  MovimientosCaja.reset();
  VendedorCierre.reset();
  VendedorApertura.reset();
}

}  // namespace qv::business
