#include "business/documents/Presupuesto.h"

#include "business/catalogue/PosibleCliente.h"

namespace qv::business {

TPresupuesto::TPresupuesto() : PosibleCliente(std::make_unique<TPosibleCliente>()) {
  TIPO_ = kTipoPresupuesto;
  NombreDocumento = "Presupuesto Venta";
  CodigoTipo = "PRESV";
  NombreClase = "TPresupuesto";
  SetMueveStock(false);
  SetEsAlbaran(false);
  SetCobrado(false);
  SetTieneServido(false);
  SetTienePedido(true);
}

TPresupuesto::~TPresupuesto() = default;

std::string TPresupuesto::GetDescripcion() { return Titulo("Presupuesto de Venta"); }

}  // namespace qv::business
