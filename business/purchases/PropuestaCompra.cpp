#include "business/purchases/PropuestaCompra.h"

#include "business/catalogue/PosibleCliente.h"

namespace qv::business {

TPropuestaCompra::TPropuestaCompra() : PosibleProveedor(std::make_unique<TPosibleProveedor>()) {
  NombreDocumento = "Presupuesto Compra";
  CodigoTipo = "PRESC";
  TIPO_ = kTipoPresupuesto;
  MueveStock = false;
  EsAlbaran = false;
  COBRADO = false;
  TieneServido = false;
  TienePedido = true;
  NombreClase = "TPropuestaCompra";
}

TPropuestaCompra::~TPropuestaCompra() = default;

std::string TPropuestaCompra::GetDescripcion() { return Titulo("Presupuesto de Compra"); }

}  // namespace qv::business
