#include "business/dormant/LineaTransferencia.h"

#include "business/catalogue/Almacen.h"

namespace qv::business {

TLineaTransferencia::TLineaTransferencia()
    : AlmacenOrigen(std::make_unique<TAlmacen>()), AlmacenDestino(std::make_unique<TAlmacen>()) {}

TLineaTransferencia::~TLineaTransferencia() {
  AlmacenOrigen.reset();
  AlmacenDestino.reset();
  Documento1 = nullptr;
  Documento2 = nullptr;
}

}  // namespace qv::business
