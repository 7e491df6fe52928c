/*
 * Builds, copies and frees warehouse lines, with most of the care going to who owns which
 * document. A line's own owner pointers are borrowed, while the documents of the entries in
 * Referencias are shells that belong to those entries. The destructor therefore just forgets the
 * pointers, and LimpiarReferencias is the place where shells are deleted. Assignment shares the
 * owners but gives each copied entry a new shell, so that two lists never free the same document.
 */
#include "business/lines/LineaAlmacen.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Presupuesto.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/documents/Texto.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PropuestaCompra.h"

namespace qv::business {

namespace {

// A shell of a sales document of the given type carrying only its type,
// series code and number. Types other than quote (8), order (9) and
// delivery note (10) get a delivery-note object with that type, so that the
// shell still carries the key of the document it stands for.
TSalidaAlmacen* CascaronVenta(int32_t tipo, int32_t serie, int32_t numero) {
  // The caller takes ownership of the shell; once it hangs from an entry of Referencias,
  // LimpiarReferencias deletes it.
  TSalidaAlmacen* doc = nullptr;
  switch (tipo) {
    case 8:
      doc = new TPresupuesto();
      break;
    case 9:
      doc = new TPedidoCliente();
      break;
    default:
      doc = new TAlbaranVenta();
      doc->TIPO_ = tipo;
      break;
  }
  doc->Serie->SetSerie(serie);
  doc->Numero = numero;
  return doc;
}

// The purchase twin of CascaronVenta. The purchase delivery note fixes its
// own type (its SetTipo does nothing), so types other than 8, 9 and 10 get a
// plain purchase document that keeps the type it is given.
TEntradaAlmacen* CascaronCompra(int32_t tipo, int32_t serie, int32_t numero) {
  TEntradaAlmacen* doc = nullptr;
  switch (tipo) {
    case 8:
      doc = new TPropuestaCompra();
      break;
    case 9:
      doc = new TPedidoCompra();
      break;
    case 10:
      doc = new TAlbaranCompra();
      break;
    default:
      doc = new TEntradaAlmacen();
      doc->SetTipo(tipo);
      break;
  }
  doc->Serie->SetSerie(serie);
  doc->Numero = numero;
  return doc;
}

}  // namespace

TLineaAlmacen::TLineaAlmacen()
    : Almacen(std::make_unique<TAlmacen>()), Textos(std::make_unique<TConjuntoTextos>()) {
  // The set needs this back pointer to know which line its texts belong to.
  Textos->Linea = this;
  CANTIDAD = 1;
  IVA = 0;
  RECARGO = 0;
  BULTOSLIN = 0;
  TFIDE_PUNTOS_CANJEADOS = 0;
}

TLineaAlmacen::~TLineaAlmacen() {
  Almacen.reset();
  Tasa.reset();
  Textos.reset();
  // Called before the members are destroyed because an entry's own destructor sets its document
  // pointers to null without deleting them; the shells would otherwise leak.
  LimpiarReferencias();
  LSIMG.clear();
  SalidaAlmacen = nullptr;
  EntradaAlmacen = nullptr;
}

// Null entries are skipped. The pointers are cleared after each delete, so the entry never refers
// to a freed shell while the list is being emptied. Each shell must hang from one entry, or it
// would be deleted twice.
int32_t TLineaAlmacen::LimpiarReferencias() {
  for (TLineaAlmacen* entrada : Referencias) {
    if (entrada == nullptr) continue;
    delete entrada->EntradaAlmacen;
    entrada->EntradaAlmacen = nullptr;
    delete entrada->SalidaAlmacen;
    entrada->SalidaAlmacen = nullptr;
  }
  return Referencias.Clear();
}

TLineaAlmacen& TLineaAlmacen::operator=(const TLineaAlmacen& o) {
  // Without this check a self-assignment would clear the links and the extra tax before copying
  // them.
  if (this == &o) return *this;
  TLineaVenta::operator=(o);
  PrecioConTasa = o.PrecioConTasa;
  *Almacen = *o.Almacen;
  SalidaAlmacen = o.SalidaAlmacen;
  EntradaAlmacen = o.EntradaAlmacen;
  *Textos = *o.Textos;
  // Makes the set point at this line, whatever the assignment above did with that field.
  Textos->Linea = this;
  LimpiarReferencias();

  DTO2 = o.DTO2;
  IMPDTO2 = o.IMPDTO2;
  DTO3 = o.DTO3;
  IMPDTO3 = o.IMPDTO3;
  DTO4 = o.DTO4;
  IMPDTO4 = o.IMPDTO4;
  PORRETENCION = o.PORRETENCION;
  IMPRETENCION = o.IMPRETENCION;
  IMPORTETASAS = o.IMPORTETASAS;
  IVA_TASAS = o.IVA_TASAS;
  IMPIVA_TASAS = o.IMPIVA_TASAS;
  RECARGO_TASAS = o.RECARGO_TASAS;
  IMPRECARGO_TASAS = o.IMPRECARGO_TASAS;

  Tasa.reset();
  if (o.Tasa) {
    Tasa = std::make_unique<TTasa>();
    *Tasa = *o.Tasa;
  }
  descripcion_tasa = o.descripcion_tasa;
  porcentaje_tasa = o.porcentaje_tasa;
  importe_tasa = o.importe_tasa;
  COMPRADO = o.COMPRADO;

  // The owner was copied above, so its flags, and the choice of which links to copy, follow the
  // source's document.
  if (SalidaAlmacen != nullptr) {
    if (SalidaAlmacen->TieneServido) SERVIDO = o.SERVIDO;
    if (SalidaAlmacen->TienePedido) PEDIDO = o.PEDIDO;
    for (const TLineaAlmacen* entrada : o.Referencias) {
      if (entrada == nullptr || entrada->SalidaAlmacen == nullptr) continue;
      // Held by a smart pointer until the list takes it, so an exception on the way frees the
      // entry. The assignment is recursive: the entry's own links are copied too.
      auto copia = std::make_unique<TLineaAlmacen>();
      *copia = *entrada;
      const TSalidaAlmacen& doc = *entrada->SalidaAlmacen;
      // The assignment has just left the copy pointing at the source entry's shell, so it must be
      // replaced here; otherwise both lists would delete the same document.
      copia->SalidaAlmacen = CascaronVenta(doc.TIPO_, doc.Serie->SERIE_, doc.Numero);
      copia->EntradaAlmacen = nullptr;
      Referencias.Add(copia.release());
    }
  }
  if (EntradaAlmacen != nullptr) {
    if (EntradaAlmacen->TieneServido) SERVIDO = o.SERVIDO;
    if (EntradaAlmacen->TienePedido) PEDIDO = o.PEDIDO;
    for (const TLineaAlmacen* entrada : o.Referencias) {
      if (entrada == nullptr || entrada->EntradaAlmacen == nullptr) continue;
      auto copia = std::make_unique<TLineaAlmacen>();
      *copia = *entrada;
      TEntradaAlmacen& doc = *entrada->EntradaAlmacen;
      copia->EntradaAlmacen = CascaronCompra(doc.GetTipo(), doc.Serie->SERIE_, doc.Numero);
      // Drops the pointer shared with the source entry, since this copy owns just the purchase
      // shell.
      copia->SalidaAlmacen = nullptr;
      Referencias.Add(copia.release());
    }
  }

  CODBARRAS = o.CODBARRAS;
  CAJAS = o.CAJAS;
  INFO_ADICIONAL = o.INFO_ADICIONAL;
  REF_CONTRATO_EMI = o.REF_CONTRATO_EMI;
  FECHA_CONTRATO_EMI = o.FECHA_CONTRATO_EMI;
  REF_OPE_EMI = o.REF_OPE_EMI;
  FECHA_OPE_EMI = o.FECHA_OPE_EMI;
  REF_CONTRATO_REC = o.REF_CONTRATO_REC;
  FECHA_CONTRATO_REC = o.FECHA_CONTRATO_REC;
  REF_OPE_REC = o.REF_OPE_REC;
  FECHA_OPE_REC = o.FECHA_OPE_REC;
  REF_EXPEDIENTE = o.REF_EXPEDIENTE;
  FECHA_EXPEDIENTE = o.FECHA_EXPEDIENTE;
  num_lin_pedido = o.num_lin_pedido;
  indicar_sernum_alb = o.indicar_sernum_alb;
  indicar_num_alb = o.indicar_num_alb;
  indicar_ref_alb = o.indicar_ref_alb;
  Desglosada = o.Desglosada;
  LSIMG = o.LSIMG;
  TARIFA = o.TARIFA;
  return *this;
}

}  // namespace qv::business
