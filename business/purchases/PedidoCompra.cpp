#include "business/purchases/PedidoCompra.h"

#include "business/catalogue/PosibleCliente.h"

namespace qv::business {

TPedidoCompra::TPedidoCompra() : PosibleProveedor(std::make_unique<TPosibleProveedor>()) {
  NombreDocumento = "Pedido Compra";
  CodigoTipo = "PEDC";
  TIPO_ = kTipoPedido;
  MueveStock = false;
  EsAlbaran = false;
  COBRADO = false;
  TieneServido = true;
  NombreClase = "TPedidoCompra";
}

TPedidoCompra::~TPedidoCompra() = default;

std::string TPedidoCompra::GetDescripcion() { return Titulo("Pedido de Compra"); }

}  // namespace qv::business
