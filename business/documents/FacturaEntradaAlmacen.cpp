#include "business/documents/FacturaEntradaAlmacen.h"

#include "business/catalogue/Iva.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

TFacturaEntradaAlmacen::TFacturaEntradaAlmacen()
    : IvaPortes(std::make_unique<TIva>()),
      IvaImpEspecial(std::make_unique<TIva>()),
      CuentaPago(std::make_unique<TCuentaBancaria>()),
      BancoPago(std::make_unique<TBanco>()) {
  CuentaPago->Banco = BancoPago.get();
  NombreDocumento = "Factura Compra";
  CodigoTipo = "FACTC";
  COBRADO = false;
  NombreClase = "TFacturaEntradaAlmacen";
  EsFactura = true;
  FECHA_CONTABLE = qv::Now();
}

TFacturaEntradaAlmacen::~TFacturaEntradaAlmacen() {
  LimpiarLineas();
  IvaPortes.reset();
  LimpiarVencimientos();
  CuentaPago.reset();
  BancoPago.reset();
  IvaImpEspecial.reset();
  AnticiposAlbaranes.clear();
  LimpiarAnticipos();
}

void TFacturaEntradaAlmacen::LimpiarLineas() {
  for (TEntradaAlmacen* albaran : Albaranes) {
    if (albaran != nullptr) albaran->Factura = nullptr;
  }
  Albaranes.Clear();
}

std::string TFacturaEntradaAlmacen::GetDescripcion() { return Titulo("Factura de Compra"); }

void TFacturaEntradaAlmacen::LimpiarVencimientos() { Vencimientos.Clear(); }

void TFacturaEntradaAlmacen::LimpiarAnticipos() { Anticipos.Clear(); }

}  // namespace qv::business
