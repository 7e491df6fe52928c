#include "business/documents/FacturaSalidaAlmacen.h"

#include "business/catalogue/Iva.h"
#include "business/customers/Contacto.h"
#include "business/documents/FacturaSalidaRectificativa.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/pos/TipoVenta.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VtoAnticipo.h"

namespace qv::business {

TFacturaSalidaAlmacen::TFacturaSalidaAlmacen() {
  NombreDocumento = "Factura Venta";
  CodigoTipo = "FACTV";
  COBRADO = false;
  IvaPortes = std::make_unique<TIva>();
  CuentaCobro = std::make_unique<TCuentaBancaria>();
  BancoCobro = std::make_unique<TBanco>();
  CuentaCobro->Banco = BancoCobro.get();
  ContactoCliente = std::make_unique<TContactoCliente>();
  Contacto = ContactoCliente.get();
  TipoVenta = std::make_unique<TTipoVenta>();
  NombreClase = "TFacturaSalidaAlmacen";
}

TFacturaSalidaAlmacen::~TFacturaSalidaAlmacen() {
  LimpiarLineas();
  IvaPortes.reset();
  LimpiarVencimientos();
  Rectificativa.reset();
  AnticiposAlbaranes.clear();
  LimpiarAnticipos();
  CuentaCobro.reset();
  BancoCobro.reset();
  Contacto = nullptr;
  ContactoCliente.reset();
  TipoVenta.reset();
}

void TFacturaSalidaAlmacen::LimpiarLineas() {
  for (TSalidaAlmacen* albaran : Albaranes) {
    if (albaran != nullptr) albaran->Factura = nullptr;
  }
  Albaranes.Clear();
}

std::string TFacturaSalidaAlmacen::GetDescripcion() { return Titulo("Factura de Venta"); }

int32_t TFacturaSalidaAlmacen::LimpiarVencimientos() { return Vencimientos.Clear(); }

int32_t TFacturaSalidaAlmacen::LimpiarAnticipos() { return Anticipos.Clear(); }

}  // namespace qv::business
