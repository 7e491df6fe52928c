// Serving customer orders into sales delivery notes: ServirPedido fills a
// note from the order's lines not yet served (one note line per order line,
// split per variant for articles with dynamic properties), writes the
// served quantities and the links; TPedidoCliente::GenerarAlbaran stores the
// note with its stock movement. Everything runs in the caller's transaction;
// nothing here commits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Automovil.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/TarjetaFidelizacion.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/ContadorSerie.h"
#include "business/documents/FormaEnvio.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/SeleccionDesglose.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/NumberText.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

// The caption of the program's own messages.
const char* const kTituloPrograma = "Quiventa Server";

// Quantities below this are taken as nothing left to serve.
constexpr double kTolerancia = 1e-6;

const char* const kNoTotalidad =
    "No es posible importar el pedido al no poder servirse en su totalidad. Revise la configuración del módulo en "
    "caso de querer recibir este tipo de pedidos.";
const char* const kIncidencias =
    "Se han detectado incidencias sirviendo el pedido. Es posible que contenga artículos con propiedades dinámicas y "
    "no exista stock suficiente para servir el pedido como albarán.";

std::string Formato(const char* patron, int32_t serie, int32_t numero) {
  char buf[256];
  std::snprintf(buf, sizeof buf, patron, serie, numero);
  return buf;
}

bool ConPropiedadesDinamicas(const TArticulo& a) {
  return a.Propiedades->NumElementos() > 0 && a.TienePropiedadesDinamicas();
}

bool PorCajas(const TArticulo& a) { return a.Magnitud != nullptr && a.Magnitud->PorCajas; }

void IniciarTransaccion(TIBSQL* sql) {
  if (!sql->Transaction()->InTransaction()) sql->Transaction()->StartTransaction();
}

}  // namespace

void TraspasarPosibleCliente(TAlbaranVenta& nota, TPedidoCliente& pedido, TIBQuery* query, TIBSQL* sql) {
  TPosibleCliente& posible = *pedido.PosibleCliente;
  if (posible.Codigo == 0) return;
  const int32_t yaCliente = posible.Cliente ? posible.Cliente->CLIENTE_ : 0;
  if (yaCliente != 0) {
    nota.Cliente->AsignarPosibleCliente(posible);
    nota.Cliente->CLIENTE_ = yaCliente;
    return;
  }
  auto nuevo = std::make_unique<TCliente>();
  nuevo->Limpiar();
  nuevo->AsignarPosibleCliente(posible);
  nuevo->CLIENTE_ = nuevo->NuevoCodigoRango(query, 1, 999999);
  nuevo->Save(sql);
  posible.Cliente->CLIENTE_ = nuevo->CLIENTE_;
  posible.Update(sql);
  *nota.Cliente = *nuevo;
  qv::ShowInformation(kTituloPrograma, "El posible cliente " + nuevo->NOMBRE + "\n" +
                                           "ha sido traspasado a la tabla clientes " + "\n" + "con código '" +
                                           std::to_string(nuevo->CLIENTE_) + "'");
}

namespace {

// The note takes the order's header (a note without lines yet).
void TomarCabecera(TAlbaranVenta& nota, TSalidaAlmacen& pedido, TIBQuery* query, TIBSQL* sql) {
  nota.TIPO_ = kTipoAlbaran;
  nota.TomarCabeceraDe(pedido, query);
  nota.TFIDE_NUMERO_ = pedido.Cliente->TarjetaFidelizacion ? pedido.Cliente->TarjetaFidelizacion->Numero : "";
  nota.PORDTO = pedido.PORDTO;
  nota.PORTES = pedido.PORTES;
  nota.NUMBULTOS = pedido.NUMBULTOS;
  *nota.FormaPago = *pedido.FormaPago;
  nota.PORRECFINANCIERO = pedido.PORRECFINANCIERO;
  // The number is taken now and the series' counter moves past it, so that
  // the next note of the series does not pick the same number.
  const int32_t n = nota.Numero;
  EscribirContadorSerie(sql, *nota.Serie, kTipoAlbaran, n + 1);
  nota.Numero = n;
  if (auto* p = dynamic_cast<TPedidoCliente*>(&pedido)) {
    *nota.DireccionEnvio = *p->DireccionEnvio;
    *nota.FormaEnvio = *p->FormaEnvio;
    nota.SetTransportista(p->TRANSPORTISTA);
    nota.SetConductor(p->CONDUCTOR);
    nota.SetMatricula(p->MATRICULA);
    *nota.Repartidor = *p->Repartidor;
    IniciarTransaccion(sql);
    TraspasarPosibleCliente(nota, *p, query, sql);
  }
}

// The first selected variant's description, or empty.
std::string TextoSeleccionado(const TArticulo& a) {
  const TDesglose* d = a.Desgloses->GetPrimerSeleccionado();
  return d != nullptr ? d->GetDescripcionValores() : std::string();
}

// A negative line of an article with dynamic properties: the user spreads
// it over the variants. Cancelling, or having no user to ask, ends the
// serving with an error that the caller rolls back.
std::string RepartirLineaNegativa(TSalidaAlmacen& pedido, TLineaAlmacen& lp) {
  TArticulo& art = *lp.Articulo;
  const std::string titulo =
      Formato("Sirviendo Pedido %0.4d/%0.7d (Línea negativa). Introduzca valores para el artículo ...",
              pedido.Serie->SERIE_, pedido.Numero);
  if (TDesglose* d = art.Desgloses->GetPrimerSeleccionado()) d->Seleccionado = false;
  std::string texto;
  double resto = lp.CANTIDAD - lp.CANT_SERVIDA;
  while (std::fabs(resto) > kTolerancia) {
    if (TDesglose* d = art.Desgloses->GetPrimerSeleccionado()) d->CantidadSeleccionada = resto;
    if (!SeleccionarDesglose(nullptr, &art, lp.Almacen.get(), resto, resto, titulo)) {
      throw qv::Exception(Formato("Pedido %0.4d/%0.7d: ", pedido.Serie->SERIE_, pedido.Numero) +
                          "no se han indicado las variantes de la línea negativa del artículo " + art.Codigo +
                          " - " + art.Nombre + "; el pedido no se sirve.");
    }
    if (TDesglose* d = art.Desgloses->GetPrimerSeleccionado()) {
      texto = d->GetDescripcionValores();
      resto -= art.Desgloses->GetCantidadSeleccionada();
      d->Seleccionado = false;
    }
  }
  return texto;
}

// The extra tax of a line split per variant is the whole line's: each
// part takes its share by quantity, to the cent, the last part the rest, so
// that the note charges what the order did.
void RepartirTasas(const std::vector<TLineaAlmacen*>& partes) {
  const double total = partes.front()->IMPORTETASAS;
  if (total == 0) return;
  double cantidad = 0;
  for (const TLineaAlmacen* l : partes) cantidad += l->CANTIDAD;
  double repartido = 0;
  for (size_t i = 0; i < partes.size(); ++i) {
    TLineaAlmacen& l = *partes[i];
    if (i + 1 == partes.size()) {
      l.IMPORTETASAS = total - repartido;
    } else {
      l.IMPORTETASAS = cantidad == 0 ? 0 : std::round(total * l.CANTIDAD / cantidad * 100) / 100;
      repartido += l.IMPORTETASAS;
    }
  }
}

}  // namespace

int32_t TAlbaranVenta::ServirPedido(TSalidaAlmacen* pedido, TIBQuery* query, TIBSQL* sql,
                                    std::vector<std::string>* mensajesDados) {
  std::vector<std::string> propios;
  std::vector<std::string>& mensajes = mensajesDados != nullptr ? *mensajesDados : propios;
  const AjustesServirPedido ajustes = LeerAjustesServirPedido();
  const bool completo = ajustes.pedidosPropiedadesDinamicas == "1";
  int32_t resultado = 0;
  if (pedido != nullptr && pedido->SERVIDO != 1) {
    if (Lineas.Empty()) {
      TomarCabecera(*this, *pedido, query, sql);
      resultado = 1;
    } else {
      resultado = Serie->SERIE_ == pedido->Serie->SERIE_ && Cliente->CLIENTE_ == pedido->Cliente->CLIENTE_ ? 1 : 0;
    }
  }
  if (resultado == 1) {
    Modificado = true;
    // One note line per order line.
    for (TLineaAlmacen* lp : pedido->Lineas) {
      IniciarTransaccion(sql);
      const double inicial = lp->CANTIDAD;
      if (lp->SERVIDO == 1) continue;
      // What was left to serve of the line before this note.
      const double pendienteAntes = inicial - lp->CANT_SERVIDA;
      std::string texto;
      TArticulo& art = *lp->Articulo;
      const bool dinamico = ConPropiedadesDinamicas(art) && pedido->TIPO_ == kTipoPedido;
      if (dinamico) {
        art.Desgloses->Cargar(query, false);
        const int metodo = ajustes.propiedadesDinamicas + 1;
        if (ajustes.propiedadesDinamicas == 0 || ajustes.propiedadesDinamicas == 1) {
          double pendiente = lp->CANTIDAD - lp->CANT_SERVIDA;
          if (PorCajas(art)) pendiente *= art.Factor;
          if (pendiente > 0) {
            art.Desgloses->AsignarCantidadStock(query, lp->Almacen.get(), pendiente, static_cast<int16_t>(metodo),
                                                nullptr);
            double total = 0;
            for (TDesglose* d : art.Desgloses->Desgloses) {
              if (d->Seleccionado) total += d->CantidadSeleccionada;
              d->Seleccionado = false;
            }
            if (PorCajas(art)) lp->CANT_SERVIDA *= art.Factor;
            if (total == 0) {
              const std::string m =
                  Formato("%0.4d/%0.7d: ", pedido->Serie->SERIE_, pedido->Numero) + "Sin stock artículo " +
                  art.Codigo + " - " + art.Nombre;
              bool ya = false;
              for (const std::string& x : mensajes) ya = ya || x == m;
              if (!ya) mensajes.push_back(m);
              continue;
            }
            lp->CANTIDAD = total + lp->CANT_SERVIDA;
          } else {
            texto = RepartirLineaNegativa(*pedido, *lp);
          }
        }
        if (!TextoSeleccionado(art).empty()) texto = TextoSeleccionado(art);
      }
      // The order was loaded just before it is served (its lines' pictures
      // with it): a line read that way is not read again.
      if (!lp->ImagenLeida) lp->ConsultaImagen(query);
      auto* nueva = new TLineaAlmacen();
      *nueva = *lp;
      nueva->SalidaAlmacen = this;
      nueva->DocumentoVenta = this;
      nueva->LineaVinculada = lp;
      lp->LineaVinculada = nueva;
      if (!texto.empty()) nueva->CONCEPTO = art.Nombre + " " + texto;
      double servida = lp->CANTIDAD - lp->CANT_SERVIDA;
      const bool cajasDinamicas = PorCajas(art) && ConPropiedadesDinamicas(art);
      if (cajasDinamicas) servida /= art.Factor;
      Lineas.Add(nueva);
      nueva->NUM_LIN = Lineas.Count() - 1;
      lp->SERVIDO = 1;
      lp->CANT_SERVIDA = lp->CANTIDAD - lp->CANT_SERVIDA;
      if (cajasDinamicas) lp->CANT_SERVIDA /= art.Factor;
      nueva->CANT_SERVIDA = servida;
      nueva->CANTIDAD = lp->CANT_SERVIDA;
      if (completo && std::fabs(inicial - lp->CANT_SERVIDA) > kTolerancia) throw qv::Exception(kNoTotalidad);
      if (inicial != 0 && std::fabs(inicial - nueva->CANTIDAD) > kTolerancia) {
        // The note charges the extra tax of the units it serves, to the
        // cent, as the parts of a split line share theirs.
        nueva->IMPORTETASAS = std::round(lp->IMPORTETASAS * nueva->CANTIDAD / inicial * 100) / 100;
      }
      if (!cajasDinamicas && nueva->CANTIDAD < pendienteAntes - kTolerancia) {
        mensajes.push_back(Formato("%0.4d/%0.7d: ", pedido->Serie->SERIE_, pedido->Numero) +
                           "Servido en parte artículo " + art.Codigo + " - " + art.Nombre + ": " +
                           qv::RealToText(nueva->CANTIDAD) + " de " + qv::RealToText(pendienteAntes));
      }
      nueva->LimpiarReferencias();
      lp->CANTIDAD = inicial;
      // An order's line takes its new state with its served quantity (the
      // order's state follows its lines once the note is stored).
      if (pedido->TIPO_ == kTipoPedido) {
        lp->ServirCantidad(sql, lp->CANT_SERVIDA);
      } else {
        lp->ActualizarCantServida(sql, lp->CANT_SERVIDA);
      }
    }
    // Split per variant.
    bool partida = false;
    for (int i = 0; i < Lineas.Count(); ++i) {
      TLineaAlmacen* l = Lineas[static_cast<size_t>(i)];
      TArticulo& art = *l->Articulo;
      if (l->Desglosada != 0 || art.Desgloses->NumDesgloses() == 0 || !ConPropiedadesDinamicas(art)) continue;
      int k = 0;
      std::vector<TLineaAlmacen*> partes{l};  // the line and its copies, in the note's order
      for (TDesglose* d : art.Desgloses->Desgloses) {
        if (d->CantidadSeleccionada == 0) continue;
        ++k;
        if (PorCajas(art)) d->CantidadSeleccionada /= art.Factor;
        if (art.AfectaStock) d->RestarStock(sql, Almacen.get(), d->CantidadSeleccionada);
        if (k == 1) {
          l->CANTIDAD = d->CantidadSeleccionada;
          d->Seleccionado = true;
          l->CANT_SERVIDA = l->CANTIDAD;
          const std::string t = TextoSeleccionado(art);
          if (!t.empty()) l->CONCEPTO = art.Nombre + " " + t;
          continue;
        }
        auto* copia = new TLineaAlmacen();
        *copia = *l;
        copia->SalidaAlmacen = this;
        copia->DocumentoVenta = this;
        copia->CANTIDAD = d->CantidadSeleccionada;
        copia->Articulo->Desgloses->Deseleccionar(true);
        for (TDesglose* cd : copia->Articulo->Desgloses->Desgloses) {
          if (cd->Codigo == d->Codigo) cd->Seleccionado = true;
        }
        copia->LineaVinculada = l->LineaVinculada;
        if (l->LineaVinculada != nullptr) l->LineaVinculada->LineaVinculada = copia;
        copia->CANT_SERVIDA = copia->CANTIDAD;
        const std::string t = TextoSeleccionado(*copia->Articulo);
        if (!t.empty()) copia->CONCEPTO = art.Nombre + " " + t;
        Lineas.Insert(static_cast<size_t>(i) + 1, copia);
        partes.insert(partes.begin() + 1, copia);
        l->Desglosada = 1;
        copia->Desglosada = 1;
        d->Seleccionado = false;
        d->CantidadSeleccionada = 0;
        partida = true;
      }
      if (partes.size() > 1) RepartirTasas(partes);
    }
    if (partida) {
      for (int i = 0; i < Lineas.Count(); ++i) Lineas[static_cast<size_t>(i)]->NUM_LIN = i;
    }
    // Links, one row in each direction. Copies split from one line share its
    // order line.
    for (TLineaAlmacen* l : Lineas) {
      TLineaAlmacen* lp = l->LineaVinculada;
      if (lp == nullptr) continue;
      l->InsertarReferenciasMutuas(sql, l, lp);
      l->LineaVinculada = nullptr;
    }
    for (TLineaAlmacen* lp : pedido->Lineas) lp->LineaVinculada = nullptr;
  }
  if (mensajesDados == nullptr && completo && !mensajes.empty()) throw qv::Exception(kIncidencias);
  return resultado;
}

namespace {

// The note of a whole order served carries the order's totals: its lines
// are the order's, but a line split over variants rounds each part's
// amounts on its own, a cent or so apart from the whole line's. Only such a
// rounding is taken over; a note that differs by more keeps its own.
void TomarTotalesDelPedido(TAlbaranVenta& nota, const TPedidoCliente& pedido) {
  const double margen = 0.01 * static_cast<double>(std::max(nota.Lineas.Count(), 1)) + 1e-6;
  if (std::fabs(nota.TOTAL - pedido.TOTAL) > margen || std::fabs(nota.TOTALIVA - pedido.TOTALIVA) > margen ||
      std::fabs(nota.TOTALBASE - pedido.TOTALBASE) > margen ||
      std::fabs(nota.TOTALRECARGO - pedido.TOTALRECARGO) > margen)
    return;
  nota.TOTALBASE = pedido.TOTALBASE;
  nota.TOTALIVA = pedido.TOTALIVA;
  nota.TOTALRECARGO = pedido.TOTALRECARGO;
  nota.TOTALIVA_TASAS = pedido.TOTALIVA_TASAS;
  nota.TOTALRECARGO_TASAS = pedido.TOTALRECARGO_TASAS;
  nota.TOTALTASAS = pedido.TOTALTASAS;
  nota.SUBTOTAL = pedido.SUBTOTAL;
  nota.IMPORTEDTO = pedido.IMPORTEDTO;
  nota.IMPORTERECFINANCIERO = pedido.IMPORTERECFINANCIERO;
  nota.IVAPORTES = pedido.IVAPORTES;
  nota.RECPORTES = pedido.RECPORTES;
  nota.IMPRETENCION = pedido.IMPRETENCION;
  nota.TOTAL = pedido.TOTAL;
}

}  // namespace

void TPedidoCliente::GenerarAlbaran(TIBQuery* query, TIBSQL* sql) {
  AlbaranGenerado = 0;
  LineasSinServir.clear();
  if (Lineas.Empty()) return;
  // Nothing of the order served before: a note that serves every line in
  // full is the whole order.
  bool entero = true;
  for (const TLineaAlmacen* l : Lineas) entero = entero && l->SERVIDO != 1 && std::fabs(l->CANT_SERVIDA) <= kTolerancia;
  TAlbaranVenta nota;
  std::vector<std::string> sinServir;
  const int32_t servido = nota.ServirPedido(this, query, sql, &sinServir);
  // The completeness check ServirPedido makes when it keeps its own list.
  if (LeerAjustesServirPedido().pedidosPropiedadesDinamicas == "1" && !sinServir.empty())
    throw qv::Exception(kIncidencias);
  LineasSinServir = std::move(sinServir);
  if (servido <= 0) return;
  entero = entero && LineasSinServir.empty();
  if (nota.Lineas.Empty()) {
    // Nothing could be served: the empty note goes, in the caller's
    // transaction (the caller commits or rolls back, once), and so does
    // the number it took, which the series' counter gets back.
    nota.Eliminar(sql);
    EscribirContadorSerie(sql, *nota.Serie, kTipoAlbaran, nota.Numero);
    return;
  }
  nota.REFERENCIA = "N/Ped: " + Formato("%04d/%07d", Serie->SERIE_, Numero);
  *nota.FormaPago = *FormaPago;
  IniciarTransaccion(sql);
  nota.CalcularTotales(query);
  if (entero) TomarTotalesDelPedido(nota, *this);
  *nota.Subcuenta = *Subcuenta;
  if (Anticipos.Empty()) {
    nota.Save(sql);
    AlbaranGenerado = nota.Numero;
    FECHAREALENTREGA = qv::Now();
    ActualizarEstadoServido(sql);
    for (TLineaAlmacen* l : nota.Lineas) {
      TArticulo& art = *l->Articulo;
      TDesglose* d = art.Desgloses->GetPrimerSeleccionado();
      if (d != nullptr && ConPropiedadesDinamicas(art) && art.AfectaStock) {
        d->RestarStock(sql, nota.Almacen.get(), -l->CANTIDAD);
      }
    }
    nota.ActualizarStock(sql);
    return;
  }
  for (TVtoAnticipoCobro* a : Anticipos) {
    TIBQuery q(query->Database(), query->Transaction());
    const double disponible = a->ImportePendiente(&q, false);
    if (disponible <= 0) continue;
    const double importe = std::min(disponible, nota.TOTAL - nota.ANTICIPOTOTAL);
    if (importe <= 0) continue;
    auto* aplicado = new TVtoAnticipoCobro();
    *aplicado = *a;
    aplicado->Codigo = a->Codigo;
    aplicado->Documento = this;
    aplicado->TipoRef = kTipoAlbaran;
    aplicado->SerieRef = nota.Serie->SERIE_;
    aplicado->NumDocRef = nota.Numero;
    aplicado->ImporteRef = importe;
    nota.AnticiposAplicados.Add(aplicado);
    nota.ANTICIPOTOTAL += importe;
  }
  nota.Save(sql);
  AlbaranGenerado = nota.Numero;
  FECHAREALENTREGA = qv::Now();
  ActualizarEstadoServido(sql);
  if (OnCambio) OnCambio(nullptr);
}

}  // namespace qv::business
