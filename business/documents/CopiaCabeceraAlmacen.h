// The assignment the outgoing and the incoming stock documents make alike:
// the header fields both sides have, the owned objects they share (each by
// its own copy) and a deep copy of the lines. Each side adds its party and
// its own fields.
#pragma once

#include <memory>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/treasury/FormaPago.h"

namespace qv::business {

// Copies into d the shared header of o; every copied line is handed to
// `dueno`, which points it back at d (and away from the other side).
template <class Doc, class Dueno>
void CopiarCabeceraAlmacen(Doc& d, const Doc& o, Dueno dueno) {
  *d.Almacen = *o.Almacen;
  *d.Serie = *o.Serie;
  *d.IvaPortes = *o.IvaPortes;
  *d.Vendedor = *o.Vendedor;
  d.BASE1 = o.BASE1;
  d.BASE2 = o.BASE2;
  d.BASE3 = o.BASE3;
  d.BASEEXENTA = o.BASEEXENTA;
  d.VENDEDOR_ = o.VENDEDOR_;
  d.TOTALBASE = o.TOTALBASE;
  d.TOTALIVA = o.TOTALIVA;
  d.TOTALRECARGO = o.TOTALRECARGO;
  d.FECHA = o.FECHA;
  d.IMPORTEDTO = o.IMPORTEDTO;
  d.IMPORTERECFINANCIERO = o.IMPORTERECFINANCIERO;
  d.IVA1 = o.IVA1;
  d.IVA2 = o.IVA2;
  d.IVA3 = o.IVA3;
  d.TOTAL = o.TOTAL;
  d.NUMBULTOS = o.NUMBULTOS;
  d.TIPO_ = o.TIPO_;
  d.Numero = o.Numero;
  d.NUMLINEAS = o.NUMLINEAS;
  d.PORDTO = o.PORDTO;
  d.PORRECFINANCIERO = o.PORRECFINANCIERO;
  d.PORTES = o.PORTES;
  d.IVAPORTES = o.IVAPORTES;
  d.RECPORTES = o.RECPORTES;
  d.RECARGO1 = o.RECARGO1;
  d.RECARGO2 = o.RECARGO2;
  d.RECARGO3 = o.RECARGO3;
  d.REFERENCIA = o.REFERENCIA;
  d.SUBTOTAL = o.SUBTOTAL;
  d.FACTURADO = o.FACTURADO;
  d.FINALIZADO = o.FINALIZADO;
  d.STOCK = o.STOCK;
  d.COBRADO = o.COBRADO;
  d.OnCambio = o.OnCambio;
  d.OnAntesCalcular = o.OnAntesCalcular;
  d.LimpiarLineas();
  for (const TLineaAlmacen* origen : o.Lineas) {
    auto linea = std::make_unique<TLineaAlmacen>();
    *linea = *origen;
    dueno(*linea);
    d.Lineas.Add(linea.release());
  }
  *d.FormaPago = *o.FormaPago;
  d.IMPRETENCION = o.IMPRETENCION;
  d.TOTALTASAS = o.TOTALTASAS;
  d.TOTALIVA_TASAS = o.TOTALIVA_TASAS;
  d.TOTALRECARGO_TASAS = o.TOTALRECARGO_TASAS;
}

}  // namespace qv::business
