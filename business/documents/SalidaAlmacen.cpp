#include "business/documents/SalidaAlmacen.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

TSalidaAlmacen::TSalidaAlmacen()
    : Almacen(std::make_unique<TAlmacen>()),
      Cliente(std::make_unique<TCliente>()),
      Vendedor(std::make_unique<TVendedor>()),
      FECHA(qv::Now()),
      IvaPortes(std::make_unique<TIva>()),
      FormaPago(std::make_unique<TFormaPago>()) {
  COBRADO = false;
  MueveStock = true;
  EsAlbaran = true;
  NombreClase = "TSalidaAlmacen";
}

TSalidaAlmacen::~TSalidaAlmacen() {
  LimpiarAnticipos();
  LimpiarAnticiposAplicados();
  Cliente.reset();
  Almacen.reset();
  Vendedor.reset();
  IvaPortes.reset();
  // Inside the destructor this class's own LimpiarLineas runs; a subclass
  // that keeps lines elsewhere frees them in its own destructor.
  LimpiarLineas();
  FormaPago.reset();
}

TSalidaAlmacen& TSalidaAlmacen::operator=(const TSalidaAlmacen& o) {
  if (this == &o) return *this;
  *Almacen = *o.Almacen;
  *Cliente = *o.Cliente;
  *Serie = *o.Serie;
  *IvaPortes = *o.IvaPortes;
  *Vendedor = *o.Vendedor;
  BASE1 = o.BASE1;
  BASE2 = o.BASE2;
  BASE3 = o.BASE3;
  BASEEXENTA = o.BASEEXENTA;
  VENDEDOR_ = o.VENDEDOR_;
  TOTALBASE = o.TOTALBASE;
  TOTALIVA = o.TOTALIVA;
  TOTALRECARGO = o.TOTALRECARGO;
  FECHA = o.FECHA;
  IMPORTEDTO = o.IMPORTEDTO;
  IMPORTERECFINANCIERO = o.IMPORTERECFINANCIERO;
  IVA1 = o.IVA1;
  IVA2 = o.IVA2;
  IVA3 = o.IVA3;
  TOTAL = o.TOTAL;
  NOMCLI = o.NOMCLI;
  NUMBULTOS = o.NUMBULTOS;
  TIPO_ = o.TIPO_;
  Numero = o.Numero;
  NUMLINEAS = o.NUMLINEAS;
  PORDTO = o.PORDTO;
  PORRECFINANCIERO = o.PORRECFINANCIERO;
  PORTES = o.PORTES;
  IVAPORTES = o.IVAPORTES;
  RECPORTES = o.RECPORTES;
  RECARGO1 = o.RECARGO1;
  RECARGO2 = o.RECARGO2;
  RECARGO3 = o.RECARGO3;
  REFERENCIA = o.REFERENCIA;
  SUBTOTAL = o.SUBTOTAL;
  FACTURADO = o.FACTURADO;
  FINALIZADO = o.FINALIZADO;
  STOCK = o.STOCK;
  COBRADO = o.COBRADO;
  OnCambio = o.OnCambio;
  OnAntesCalcular = o.OnAntesCalcular;
  LimpiarLineas();
  for (const TLineaAlmacen* origen : o.Lineas) {
    auto linea = std::make_unique<TLineaAlmacen>();
    *linea = *origen;
    linea->SalidaAlmacen = this;
    linea->EntradaAlmacen = nullptr;
    Lineas.Add(linea.release());
  }
  *FormaPago = *o.FormaPago;
  OBSERVACIONES = o.OBSERVACIONES;
  IMPRETENCION = o.IMPRETENCION;
  TOTALTASAS = o.TOTALTASAS;
  TOTALIVA_TASAS = o.TOTALIVA_TASAS;
  TOTALRECARGO_TASAS = o.TOTALRECARGO_TASAS;
  return *this;
}

void TSalidaAlmacen::LimpiarLineas() { Lineas.Clear(); }

std::string TSalidaAlmacen::GetDescripcion() { return Titulo("Albarán de Venta"); }

void TSalidaAlmacen::LimpiarAnticipos() { Anticipos.Clear(); }

void TSalidaAlmacen::LimpiarAnticiposAplicados() { AnticiposAplicados.Clear(); }

}  // namespace qv::business
