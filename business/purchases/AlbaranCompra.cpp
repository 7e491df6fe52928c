#include "business/purchases/AlbaranCompra.h"

namespace qv::business {

TAlbaranCompra::TAlbaranCompra() {
  TIPO_ = kTipoAlbaran;
  NombreDocumento = "Albarán Compra";
  CodigoTipo = "ALBC";
  NombreClase = "TAlbaranCompra";
}

TAlbaranCompra::~TAlbaranCompra() = default;

std::string TAlbaranCompra::GetDescripcion() { return Titulo("Albarán de Compra"); }

void TAlbaranCompra::SetTipo(int32_t /*v*/) {}

}  // namespace qv::business
