#include "business/documents/AlbaranVenta.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Automovil.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/Contacto.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/FormaEnvio.h"
#include "business/lines/LineaAlmacen.h"
#include "business/pos/TipoVenta.h"

namespace qv::business {

TAlbaranVenta::TAlbaranVenta()
    : DireccionEnvio(std::make_unique<TDireccionEnvio>()),
      FormaEnvio(std::make_unique<TFormaEnvio>()),
      Subcuenta(std::make_unique<TSubcuenta>()),
      TipoVenta(std::make_unique<TTipoVenta>()),
      Repartidor(std::make_unique<TVendedor>()) {
  TIPO_ = kTipoAlbaran;
  NombreDocumento = "Albarán Venta";
  CodigoTipo = "ALBV";
  NombreClase = "TAlbaranVenta";
  DireccionEnvio->Cliente = Cliente.get();
  Contacto = new TContactoCliente();
}

TAlbaranVenta::~TAlbaranVenta() {
  delete Contacto;
  Contacto = nullptr;
}

TAlbaranVenta* TAlbaranVenta::CopiarLineasDe(const TAlbaranVenta& otro) {
  // Counted first, so that a document copying its own lines stops at the
  // lines it had.
  const int n = otro.Lineas.Count();
  for (int i = 0; i < n; ++i) {
    auto linea = std::make_unique<TLineaAlmacen>();
    *linea = *otro.Lineas[static_cast<size_t>(i)];
    linea->SetServido(0);
    linea->SetPedido(0);
    linea->SalidaAlmacen = this;
    linea->DocumentoVenta = this;
    Lineas.Add(linea.release());
  }
  *Almacen = *otro.Almacen;
  PORTES = otro.PORTES;
  *IvaPortes = *otro.IvaPortes;
  if (Contacto != nullptr && otro.Contacto != nullptr) *Contacto = *otro.Contacto;
  *TipoVenta = *otro.TipoVenta;
  return this;
}

}  // namespace qv::business
