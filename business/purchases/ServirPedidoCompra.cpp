// Serving purchase orders into a purchase delivery note: the note takes the
// order's header (turning its prospect supplier into a supplier when needed),
// a copy of every line with something left to receive, one line per chosen
// variant of an article with dynamic properties, and the links both ways.
// The served quantities and links are written in the caller's transaction;
// a failure reaches the caller, which rolls the serving back with the note.
#include <cmath>
#include <memory>
#include <string>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/Vendedor.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PeticionCodigoProveedor.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

// Quantities closer than this to zero count as nothing left.
constexpr double kTolerancia = 1e-9;

bool PorCajas(const TArticulo& a) { return a.Magnitud != nullptr && a.Magnitud->PorCajas; }

// The order's prospect becomes (or already is) the note's supplier. A taken
// or blank code is asked again; cancelling (or no user to ask) ends the
// serving with an empty message.
void TraspasarPosibleProveedor(TAlbaranCompra& nota, TPedidoCompra& pedido, TIBQuery* query, TIBSQL* sql) {
  TPosibleProveedor& posible = *pedido.PosibleProveedor;
  if (qv::Trim(posible.Codigo).empty()) return;
  posible.Consulta(query);
  const std::string yaProveedor = posible.Proveedor ? posible.Proveedor->PROVEEDOR_ : std::string();
  if (!yaProveedor.empty()) {
    nota.Proveedor->SetCodigo(yaProveedor);
    return;
  }
  auto nuevo = std::make_unique<TProveedor>();
  nuevo->Limpiar();
  nuevo->AsignarPosibleProveedor(posible);
  TProveedor existente;
  existente.SetCodigo(nuevo->PROVEEDOR_);
  bool cancelado = false;
  while (!cancelado && (qv::Trim(existente.PROVEEDOR_).empty() || existente.Consulta(query) > 0)) {
    std::string codigo = existente.PROVEEDOR_;
    cancelado = !PedirCodigoProveedor(
        "Quiventa Server",
        "El código del posible proveedor ya existe en la tabla proveedores. Introduzca un código válido:", codigo);
    if (!cancelado) existente.SetCodigo(codigo);
  }
  nuevo->SetCodigo(existente.PROVEEDOR_);
  if (cancelado) {
    pedido.Modificado = true;
    throw qv::Exception("");
  }
  nuevo->Save(sql);
  if (posible.Proveedor) posible.Proveedor->SetCodigo(nuevo->PROVEEDOR_);
  posible.Update(sql);
  *nota.Proveedor = *nuevo;
  qv::ShowInformation("Quiventa Server", "El posible proveedor " + nuevo->NOMBRE +
                                             "\nha sido traspasado a la tabla proveedores \ncon código '" +
                                             nuevo->PROVEEDOR_ + "'");
}

void TomarCabecera(TAlbaranCompra& nota, TEntradaAlmacen& origen, TIBQuery* query, TIBSQL* sql) {
  nota.Nuevo = true;
  nota.Modificado = true;
  nota.Serie->SetSerie(origen.Serie->SERIE_);
  nota.Serie->Consulta(query);
  nota.FECHA = qv::Now();
  *nota.Vendedor = *origen.Vendedor;
  *nota.Proveedor = *origen.Proveedor;
  *nota.Almacen = *origen.Almacen;
  nota.NOMPROVEEDOR = origen.Proveedor->NOMBRE;
  nota.PORDTO = origen.PORDTO;
  nota.PORTES = origen.PORTES;
  nota.PORRECFINANCIERO = origen.PORRECFINANCIERO;
  nota.NUMBULTOS = origen.NUMBULTOS;
  *nota.FormaPago = *origen.FormaPago;
  *nota.IvaPortes = *origen.IvaPortes;
  nota.NuevoNumero(query);
  query->Close();
  if (auto* pedido = dynamic_cast<TPedidoCompra*>(&origen)) TraspasarPosibleProveedor(nota, *pedido, query, sql);
}

std::string TextoConVariante(const TArticulo& a) {
  const TDesglose* d = a.Desgloses->GetPrimerSeleccionado();
  const std::string valores = d != nullptr ? d->GetDescripcionValores() : std::string();
  return valores.empty() ? std::string() : a.Nombre + " " + valores;
}

double CantidadVariante(const TArticulo& a, double cantidad) {
  return PorCajas(a) && a.TienePropiedadesDinamicas() ? cantidad * a.Factor : cantidad;
}

}  // namespace

int32_t TAlbaranCompra::ServirPedido(TEntradaAlmacen* origen, TIBQuery* query, TIBSQL* sql) {
  if (origen == nullptr || origen->SERVIDO == 1) return 0;
  if (Lineas.Empty()) {
    TomarCabecera(*this, *origen, query, sql);
  } else if (origen->Serie->SERIE_ != Serie->SERIE_ || origen->Proveedor->PROVEEDOR_ != Proveedor->PROVEEDOR_) {
    return 0;
  }
  // Lines of orders served before into this note were spread then: walking
  // them again would divide a line of boxes once more.
  const int primeraNueva = Lineas.Count();
  // One note line per order line with something left to receive.
  for (TLineaAlmacen* lp : origen->Lineas) {
    if (lp->SERVIDO == 1) continue;
    const double resto = lp->CANTIDAD - lp->CANT_SERVIDA;
    if (std::fabs(resto) <= kTolerancia) continue;
    lp->ConsultaImagen(query);
    auto* nueva = new TLineaAlmacen();
    *nueva = *lp;
    nueva->EntradaAlmacen = this;
    nueva->SalidaAlmacen = nullptr;
    nueva->LineaVinculada = lp;
    lp->LineaVinculada = nueva;
    Lineas.Add(nueva);
    nueva->NUM_LIN = Lineas.Count() - 1;
    lp->SERVIDO = 1;
    lp->CANT_SERVIDA = lp->CANTIDAD;
    nueva->CANTIDAD = resto;
    nueva->CANT_SERVIDA = resto;
    lp->ActualizarCantServida(sql, nueva->CANT_SERVIDA);
  }
  // One line per chosen variant of an article with dynamic properties.
  bool renumerar = false;
  for (int i = primeraNueva; i < Lineas.Count(); ++i) {
    TLineaAlmacen* m = Lineas[static_cast<size_t>(i)];
    TArticulo& art = *m->Articulo;
    if (m->Desglosada != 0 || art.Desgloses->Desgloses.Empty() || !art.TienePropiedadesDinamicas()) continue;
    int contados = 0;
    for (int k = 0; k < art.Desgloses->Desgloses.Count(); ++k) {
      TDesglose* v = art.Desgloses->Desgloses[static_cast<size_t>(k)];
      if (v->CantidadSeleccionada == 0) continue;
      if (PorCajas(art) && art.Factor != 0) v->CantidadSeleccionada /= art.Factor;
      if (++contados == 1) {
        m->CANTIDAD = m->CANT_SERVIDA = CantidadVariante(art, v->CantidadSeleccionada);
        v->Seleccionado = true;
        const std::string texto = TextoConVariante(art);
        if (!texto.empty()) m->CONCEPTO = texto;
        continue;
      }
      auto* copia = new TLineaAlmacen();
      *copia = *m;
      TArticulo& suyo = *copia->Articulo;
      TDesglose* suya = suyo.Desgloses->Desgloses[static_cast<size_t>(k)];
      const double q = suya->CantidadSeleccionada;
      suyo.Desgloses->Deseleccionar(true);
      suya->Seleccionado = true;
      copia->CANTIDAD = copia->CANT_SERVIDA = CantidadVariante(suyo, q);
      const std::string texto = TextoConVariante(suyo);
      if (!texto.empty()) copia->CONCEPTO = texto;
      copia->LineaVinculada = m->LineaVinculada;
      if (m->LineaVinculada != nullptr) m->LineaVinculada->LineaVinculada = copia;
      Lineas.Insert(static_cast<size_t>(i) + 1, copia);
      m->Desglosada = 1;
      copia->Desglosada = 1;
      renumerar = true;
      v->Seleccionado = false;
      v->CantidadSeleccionada = 0;
    }
  }
  if (renumerar) {
    for (int i = 0; i < Lineas.Count(); ++i) Lineas[static_cast<size_t>(i)]->NUM_LIN = i;
  }
  for (TLineaAlmacen* l : Lineas) {
    if (l->LineaVinculada == nullptr) continue;
    l->InsertarReferenciasMutuas(sql, l, l->LineaVinculada);
    l->LineaVinculada = nullptr;
  }
  for (TLineaAlmacen* lp : origen->Lineas) lp->LineaVinculada = nullptr;
  return 1;
}

}  // namespace qv::business
