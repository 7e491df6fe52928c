#include "business/documents/PedidoCliente.h"

#include "business/catalogue/PosibleCliente.h"

namespace qv::business {

TPedidoCliente::TPedidoCliente() : PosibleCliente(std::make_unique<TPosibleCliente>()) {
  NombreDocumento = "Pedido Cliente";
  CodigoTipo = "PEDV";
  NombreClase = "TPedidoCliente";
  TIPO_ = kTipoPedido;
  SetMueveStock(false);
  SetEsAlbaran(false);
  SetCobrado(false);
  SetTieneServido(true);
  SetTienePedido(false);
}

TPedidoCliente::~TPedidoCliente() = default;

std::string TPedidoCliente::GetDescripcion() { return Titulo("Pedido de Venta"); }

}  // namespace qv::business
