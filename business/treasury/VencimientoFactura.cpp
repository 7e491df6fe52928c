#include "business/treasury/VencimientoFactura.h"

#include "business/customers/Cliente.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/purchases/Proveedor.h"

namespace qv::business {

// ---- TVencimientoCobro ----

TVencimientoCobro::TVencimientoCobro() : Cliente(std::make_unique<TCliente>()) {
  NombreObjeto = "Vencimiento cobro";
  CodigoObjeto = "VTOCOB";
}

TVencimientoCobro::~TVencimientoCobro() {
  if (FacturaPropia) LiberarDocumento();
  Cliente.reset();
}

void TVencimientoCobro::LiberarDocumento() {
  delete Factura;
  Factura = nullptr;
  FacturaPropia = false;
}

void TVencimientoCobro::Limpiar() {}

// ---- TVencimientoPago ----

TVencimientoPago::TVencimientoPago() : Proveedor(std::make_unique<TProveedor>()) {
  NombreObjeto = "Vencimiento pago";
  CodigoObjeto = "VTOPAG";
}

TVencimientoPago::~TVencimientoPago() {
  if (FacturaPropia) LiberarDocumento();
  Proveedor.reset();
}

void TVencimientoPago::LiberarDocumento() {
  delete Factura;
  Factura = nullptr;
  FacturaPropia = false;
}

void TVencimientoPago::Limpiar() {}

}  // namespace qv::business
