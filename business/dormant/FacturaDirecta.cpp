#include "business/dormant/FacturaDirecta.h"

#include <type_traits>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Automovil.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

// ---- what differs between the purchase and the sales side ----

// Empties the invoice and adds the note to it again.
void AgregarNota(TFacturaEntradaAlmacen& factura, TAlbaranCompra& nota, TIBQuery*) {
  factura.LimpiarLineas();
  factura.SetAnticipoTotal(0);
  nota.SetFacturado(false);
  factura.AgregarAlbaran(&nota);
}

void AgregarNota(TFacturaSalidaAlmacen& factura, TAlbaranVenta& nota, TIBQuery* query) {
  factura.LimpiarLineas();
  factura.SetAnticipoTotal(0);
  nota.SetFacturado(false);
  factura.AgregarAlbaran(&nota, query);
}

// The checks of a save, before anything is written: series, party (the
// supplier or the customer), warehouse.
void ComprobarNota(TDocumento& nota, TObjetoGestion& tercero, TAlmacen& almacen, TIBQuery* query, const char* sinTercero) {
  if (nota.Serie->Consulta(query) == 0) throw qv::Exception("¡La serie indicada no existe!");
  if (!tercero.Existe(query)) throw qv::Exception(sinTercero);
  if (almacen.Consulta(query) == 0) throw qv::Exception("¡El almacén indicado no existe!");
}
void ComprobarNota(TAlbaranCompra& nota, TIBQuery* query) {
  ComprobarNota(nota, *nota.Proveedor, *nota.Almacen, query, "¡El proveedor indicado no existe!");
}
void ComprobarNota(TAlbaranVenta& nota, TIBQuery* query) {
  ComprobarNota(nota, *nota.Cliente, *nota.Almacen, query, "¡El cliente indicado no existe!");
}

// The first free number of the invoice's series, with the series' counter
// of the side written past it.
void Numerar(TFacturaEntradaAlmacen& factura, TIBSQL* sql, TIBQuery* query) {
  factura.Serie->UpdateSigFacturaCompra(sql, factura.NuevoNumero(query).ToInt() + 1);
  factura.SetNumero(factura.Serie->SIGFACTURACOMPRA - 1);
}

void Numerar(TFacturaSalidaAlmacen& factura, TIBSQL* sql, TIBQuery* query) {
  factura.Serie->UpdateSiguienteFactura(sql, factura.NuevoNumero(query).ToInt() + 1);
  factura.SetNumero(factura.Serie->SIGUIENTEFACTURA - 1);
}

// What a save takes from the note once it is added.
void TrasAgregar(TFacturaEntradaAlmacen&, TAlbaranCompra&) {}
void TrasAgregar(TFacturaSalidaAlmacen& factura, TAlbaranVenta& nota) { factura.SetPorDto(nota.PORDTO); }

// The invoice's date and, on the sales side, its totals, before the insert.
void AntesDeInsertar(TFacturaEntradaAlmacen& factura, TAlbaranCompra& nota, TIBQuery*) {
  factura.SetFecha(nota.FECHA);
}
void AntesDeInsertar(TFacturaSalidaAlmacen& factura, TAlbaranVenta& nota, TIBQuery* query) {
  factura.SetFechaCierre(nota.FECHA);
  factura.CalcularTotales(query);
}

// What a sales note loaded into the wrapped one holds besides its lines'
// values, moved into the wrapped note: each line's links to the lines it
// served and its served state (from line `desde` of the wrapped note on,
// the copies of the note's lines in order), the note's own advances (which
// stand on the wrapped note from now on) and those applied to it, and its
// advance amounts.
void TomarLoGuardado(TAlbaranVenta& nota, int desde, TAlbaranVenta& cargada, TIBQuery* query) {
  for (int j = 0; j < cargada.Lineas.Count(); ++j) {
    TLineaAlmacen* origen = cargada.Lineas[static_cast<size_t>(j)];
    TLineaAlmacen* copia = nota.Lineas[static_cast<size_t>(desde + j)];
    copia->SERVIDO = origen->SERVIDO;
    copia->PEDIDO = origen->PEDIDO;
    copia->CANT_SERVIDA = origen->CANT_SERVIDA;
    origen->ConsultaReferencias(query);
    query->Close();
    origen->LineaVinculada = nullptr;
    copia->LimpiarReferencias();
    while (!origen->Referencias.Empty()) copia->Referencias.Add(origen->Referencias.Extract(0));
  }
  while (!cargada.Anticipos.Empty()) {
    TVtoAnticipoCobro* a = cargada.Anticipos.Extract(0);
    a->Documento = &nota;
    nota.Anticipos.Add(a);
  }
  while (!cargada.AnticiposAplicados.Empty()) nota.AnticiposAplicados.Add(cargada.AnticiposAplicados.Extract(0));
  nota.ANTICIPO += cargada.ANTICIPO;
  nota.ANTICIPOTOTAL += cargada.ANTICIPOTOTAL;
}

}  // namespace

// ---- both sides ----

template <class F, class A>
TFacturaDirecta<F, A>::TFacturaDirecta() : Factura(std::make_unique<F>()), Albaran(std::make_unique<A>()) {}

template <class F, class A>
TFacturaDirecta<F, A>::~TFacturaDirecta() {
  Albaran.reset();
  Factura.reset();
}

template <class F, class A>
void TFacturaDirecta<F, A>::LimpiarLineas() {}

template <class F, class A>
std::string TFacturaDirecta<F, A>::GetDescripcion() {
  return std::string();
}

template <class F, class A>
void TFacturaDirecta<F, A>::AgregarAlbaran(TIBQuery* query) {
  AgregarNota(*Factura, *Albaran, query);
}

template <class F, class A>
void TFacturaDirecta<F, A>::TomarClave() {
  Serie->SetSerie(Factura->Serie->SERIE_);
  SetNumero(Factura->Numero);
}

template <class F, class A>
int32_t TFacturaDirecta<F, A>::Eliminar(TIBSQL* sql) {
  if (!Albaran->Nuevo) {
    Albaran->DeshacerStock(sql);
    Albaran->Eliminar(sql);
  }
  return Factura->Eliminar(sql);
}

template <class F, class A>
int32_t TFacturaDirecta<F, A>::Update(TIBSQL* sql) {
  TIBQuery query(sql->Database(), sql->Transaction());
  return Reescribir(sql, &query, false);
}

template <class F, class A>
int32_t TFacturaDirecta<F, A>::ActualizarFactura(TIBSQL* sql, TIBQuery* query) {
  return Reescribir(sql, query, std::is_same_v<F, TFacturaEntradaAlmacen> && Nuevo);
}

template <class F, class A>
void TFacturaDirecta<F, A>::BorrarFirma() {
  TDocumento::BorrarFirma();
  Factura->BorrarFirma();
  Albaran->BorrarFirma();
}

template <class F, class A>
void TFacturaDirecta<F, A>::DevolverStockGuardado(TIBSQL* sql) {
  if (Albaran->Nuevo || !Albaran->STOCK) return;
  TIBQuery query(sql->Database(), sql->Transaction());
  A guardada;
  guardada.Serie->SetSerie(Albaran->Serie->SERIE_);
  guardada.SetNumero(Albaran->Numero);
  if (guardada.Consulta(&query) > 0) guardada.DeshacerStock(sql);
  Albaran->STOCK = false;
}

template <class F, class A>
int32_t TFacturaDirecta<F, A>::Reescribir(TIBSQL* sql, TIBQuery* query, bool guardarNuevo) {
  DevolverStockGuardado(sql);
  Albaran->Guardar(sql);
  TrasGuardarNota(sql);
  Albaran->ActualizarStock(sql);
  AgregarAlbaran(query);
  Factura->FDIRECTA = 1;
  if (guardarNuevo) {
    // The note is stored and its stock moved already: the save stores the
    // rest of the pair without inserting the note a second time.
    GuardarNuevo(sql, true);
  } else {
    Factura->SetNuevo(false);
    Factura->Guardar(sql);
    TomarClave();
  }
  Nuevo = false;
  Modificado = false;
  return 1;
}

template <class F, class A>
int32_t TFacturaDirecta<F, A>::Save(TIBSQL* sql) {
  return GuardarNuevo(sql, false);
}

template <class F, class A>
int32_t TFacturaDirecta<F, A>::GuardarNuevo(TIBSQL* sql, bool notaGuardada) {
  TIBQuery query(sql->Database(), sql->Transaction());
  ComprobarNota(*Albaran, &query);
  int32_t filas = 1;
  if (!notaGuardada) {
    Albaran->SetFinalizado(false);
    filas = Albaran->Save(sql);
    if (filas == 0) return 0;
    Albaran->ActualizarStock(sql);
  }
  AgregarAlbaran(&query);
  TrasAgregar(*Factura, *Albaran);
  Factura->Serie->Consulta(&query);
  if (Factura->Numero == 0) Numerar(*Factura, sql, &query);
  AntesDeInsertar(*Factura, *Albaran, &query);
  InsertarDirecta(sql);
  return filas;
}

template <class F, class A>
void TFacturaDirecta<F, A>::InsertarDirecta(TIBSQL* sql) {
  Factura->FDIRECTA = 1;
  Factura->Save(sql);
  TomarClave();
  Nuevo = false;
  Modificado = false;
}

template <class F, class A>
void TFacturaDirecta<F, A>::CalcularTotales(TIBQuery* query) {
  Albaran->CalcularTotales(query);
  const bool nueva = Factura->GetNuevo();
  AgregarAlbaran(query);
  Factura->SetNuevo(nueva);
  Factura->CalcularTotales(query);
  SetTotal(Factura->TOTAL);
}

template <class F, class A>
int32_t TFacturaDirecta<F, A>::InsertarFactura(TIBSQL* sql, TIBQuery* query) {
  const int32_t filas = Albaran->Save(sql);
  Albaran->ActualizarStock(sql);
  AgregarAlbaran(query);
  if constexpr (std::is_same_v<F, TFacturaEntradaAlmacen>) {
    Factura->Serie->Consulta(query);
    Numerar(*Factura, sql, query);
  }
  InsertarDirecta(sql);
  return filas;
}

template class TFacturaDirecta<TFacturaEntradaAlmacen, TAlbaranCompra>;
template class TFacturaDirecta<TFacturaSalidaAlmacen, TAlbaranVenta>;

// ---- TFacturaDirectaEntrada ----

TFacturaDirectaEntrada::TFacturaDirectaEntrada() {
  NombreDocumento = "Factura Compra";
  CodigoTipo = "FACTC";
  NombreClase = "TFacturaDirectaEntrada";
}

int32_t TFacturaDirectaEntrada::Consulta(TIBQuery* query) {
  Albaran->Consulta(query);
  const int32_t filas = Factura->Consulta(query);
  SetTotal(Factura->TOTAL);
  TomarClave();
  return filas;
}

// ---- TFacturaDirectaSalida ----

TFacturaDirectaSalida::TFacturaDirectaSalida() {
  NombreDocumento = "Factura Venta";
  CodigoTipo = "FACTV";
  NombreClase = "TFacturaDirectaSalida";
}

int32_t TFacturaDirectaSalida::Consulta(TIBQuery* query) {
  Factura->Serie->SetSerie(Serie->SERIE_);
  Factura->SetNumero(Numero);
  const int32_t filas = Factura->Consulta(query);
  bool primera = true;
  TIBQuery enlaces(query->Database(), query->Transaction());
  for (TSalidaAlmacen* s : Factura->Albaranes) {
    auto* a = dynamic_cast<TAlbaranVenta*>(s);
    if (a == nullptr) continue;
    const int antes = Albaran->Lineas.Count();
    Albaran->CopiarLineasDe(*a);
    TomarLoGuardado(*Albaran, antes, *a, &enlaces);
    if (!primera) continue;
    primera = false;
    *Albaran->Cliente = *a->Cliente;
    Albaran->SetTFideNumero(a->GetTFideNumero());
    *Albaran->Subcuenta = *a->Subcuenta;
    *Albaran->DireccionEnvio = *a->DireccionEnvio;
    *Albaran->Vendedor = *a->Vendedor;
    Albaran->REFERENCIA = a->REFERENCIA;
    Albaran->NUMBULTOS = a->NUMBULTOS;
    Albaran->PORDTO = a->PORDTO;
    Albaran->PORRECFINANCIERO = a->PORRECFINANCIERO;
    *Albaran->FormaPago = *a->FormaPago;
    Albaran->IMPRETENCION = a->IMPRETENCION;
    Albaran->TOTALTASAS = a->TOTALTASAS;
    Albaran->TOTALIVA_TASAS = a->TOTALIVA_TASAS;
    Albaran->TOTALRECARGO_TASAS = a->TOTALRECARGO_TASAS;
  }
  NotasCargadas.clear();
  for (TSalidaAlmacen* s : Factura->Albaranes) {
    if (dynamic_cast<TAlbaranVenta*>(s) != nullptr) NotasCargadas.emplace_back(s->Serie->SERIE_, s->Numero);
  }
  Factura->LimpiarLineas();
  Factura->LimpiarAlbaranes();
  SetTotal(Factura->TOTAL);
  TomarClave();
  return filas;
}

void TFacturaDirectaSalida::DevolverStockGuardado(TIBSQL* sql) {
  if (NotasCargadas.empty()) {
    TFacturaDirecta::DevolverStockGuardado(sql);
    return;
  }
  TIBQuery query(sql->Database(), sql->Transaction());
  bool primera = true;
  for (const auto& [serie, numero] : NotasCargadas) {
    TAlbaranVenta guardada;
    guardada.Serie->SetSerie(serie);
    guardada.SetNumero(numero);
    if (guardada.Consulta(&query) == 0) continue;
    if (primera) {
      primera = false;
      Albaran->Serie->SetSerie(serie);
      Albaran->SetNumero(numero);
      *Albaran->Almacen = *guardada.Almacen;
      Albaran->FECHA = guardada.FECHA;
    }
    guardada.DeshacerStock(sql);
    guardada.Eliminar(sql);
  }
  NotasCargadas.clear();
  Albaran->SetNuevo(true);
  Albaran->STOCK = false;
  // The advances applied to the loaded notes are applied to the note that
  // takes their place.
  for (TVtoAnticipoCobro* a : Albaran->AnticiposAplicados) {
    a->SetTipoRef(Albaran->TIPO_);
    a->SetSerieRef(Albaran->Serie->SERIE_);
    a->SetNumDocRef(Albaran->Numero);
  }
  enlacesPendientes_ = true;
}

void TFacturaDirectaSalida::TrasGuardarNota(TIBSQL* sql) {
  if (!enlacesPendientes_) return;
  enlacesPendientes_ = false;
  if (Albaran->Nuevo) throw qv::Exception("¡El albarán de la factura no se ha podido guardar!");
  for (TLineaAlmacen* l : Albaran->Lineas) {
    for (TLineaAlmacen* servida : l->Referencias) l->InsertarReferenciasMutuas(sql, l, servida);
  }
  sql->Close();
}

}  // namespace qv::business
