#include "business/dormant/FacturaDirecta.h"

#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/purchases/AlbaranCompra.h"

namespace qv::business {

// ---- TFacturaDirectaEntrada ----

TFacturaDirectaEntrada::TFacturaDirectaEntrada()
    : Factura(std::make_unique<TFacturaEntradaAlmacen>()),
      Albaran(std::make_unique<TAlbaranCompra>()) {
  NombreDocumento = "Factura Compra";
  CodigoTipo = "FACTC";
  NombreClase = "TFacturaDirectaEntrada";
}

TFacturaDirectaEntrada::~TFacturaDirectaEntrada() {
  Albaran.reset();
  Factura.reset();
}

void TFacturaDirectaEntrada::LimpiarLineas() {}
std::string TFacturaDirectaEntrada::GetDescripcion() { return std::string(); }

// ---- TFacturaDirectaSalida ----

TFacturaDirectaSalida::TFacturaDirectaSalida()
    : Factura(std::make_unique<TFacturaSalidaAlmacen>()),
      Albaran(std::make_unique<TAlbaranVenta>()) {
  NombreDocumento = "Factura Venta";
  CodigoTipo = "FACTV";
  NombreClase = "TFacturaDirectaSalida";
}

TFacturaDirectaSalida::~TFacturaDirectaSalida() {
  Albaran.reset();
  Factura.reset();
}

void TFacturaDirectaSalida::LimpiarLineas() {}
std::string TFacturaDirectaSalida::GetDescripcion() { return std::string(); }

}  // namespace qv::business
