#include "business/dormant/FacturaDirecta.h"

#include <type_traits>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Automovil.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/customers/Contacto.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/FormaEnvio.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/pos/TipoVenta.h"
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

// The invoice's own date, which adding the first note sets to now.
TDateTime& FechaFactura(TFacturaEntradaAlmacen& factura) { return factura.FECHA; }
TDateTime& FechaFactura(TFacturaSalidaAlmacen& factura) { return factura.FECHACIERRE; }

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

// The wrapped note takes the whole header of the note it is loaded from,
// everything a load reads of it (its key too), so that a rewrite stores
// back what the user did not change. Its lines, advances and advance
// amounts come on their own, note by note.
void TomarCabecera(TAlbaranVenta& nota, const TAlbaranVenta& cargada) {
  const TNotifyEvent onCambio = nota.OnCambio;
  const TNotifyEvent onAntesCalcular = nota.OnAntesCalcular;
  static_cast<TSalidaAlmacen&>(nota) = cargada;
  nota.OnCambio = onCambio;
  nota.OnAntesCalcular = onAntesCalcular;
  nota.LimpiarLineas();
  nota.SERIEFAC_ = cargada.SERIEFAC_;
  nota.NUMEROFAC_ = cargada.NUMEROFAC_;
  nota.FECHAFAC = cargada.FECHAFAC;
  nota.SetTFideNumero(cargada.GetTFideNumero());
  nota.TFIDE_MOV_PUNTOS = cargada.TFIDE_MOV_PUNTOS;
  nota.ENVIADO_EMAIL = cargada.ENVIADO_EMAIL;
  nota.ID_TERMINAL = cargada.ID_TERMINAL;
  nota.FECHAFIRMA = cargada.FECHAFIRMA;
  nota.Firma = cargada.Firma ? std::make_unique<std::vector<uint8_t>>(*cargada.Firma) : nullptr;
  nota.TRANSPORTISTA = cargada.TRANSPORTISTA;
  nota.CONDUCTOR = cargada.CONDUCTOR;
  nota.MATRICULA = cargada.MATRICULA;
  *nota.DireccionEnvio = *cargada.DireccionEnvio;
  *nota.FormaEnvio = *cargada.FormaEnvio;
  *nota.Subcuenta = *cargada.Subcuenta;
  *nota.TipoVenta = *cargada.TipoVenta;
  *nota.Repartidor = *cargada.Repartidor;
  if (nota.Contacto != nullptr && cargada.Contacto != nullptr) *nota.Contacto = *cargada.Contacto;
}

// Stores the note (its totals first) and raises when its store wrote no
// header row: a store refused (the advance check answers 0) must not be
// followed by the stock and the invoice as if the note held what they do.
void GuardarNota(TDocumento& nota, TIBSQL* sql) {
  TIBQuery query(sql->Database(), sql->Transaction());
  nota.CalcularTotales(&query);
  const int32_t filas = nota.Nuevo ? nota.Save(sql) : nota.Update(sql);
  if (filas < 1) throw qv::Exception("¡El albarán de la factura no se ha podido guardar!");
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
  // A stored invoice keeps its date: adding its note again makes no new
  // invoice.
  const bool guardada = !Factura->GetNuevo();
  const TDateTime fecha = FechaFactura(*Factura);
  AgregarNota(*Factura, *Albaran, query);
  if (guardada) FechaFactura(*Factura) = fecha;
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
typename TFacturaDirecta<F, A>::TEstadoPrevio TFacturaDirecta<F, A>::RecordarEstado() const {
  TEstadoPrevio e;
  e.nuevo = Nuevo;
  e.modificado = Modificado;
  e.serie = Serie->SERIE_;
  e.numero = Numero;
  e.notaNueva = Albaran->Nuevo;
  e.notaModificada = Albaran->Modificado;
  e.notaStock = Albaran->STOCK;
  e.notaFacturada = Albaran->FACTURADO;
  e.notaSerie = Albaran->Serie->SERIE_;
  e.notaNumero = Albaran->Numero;
  for (const TLineaAlmacen* l : Albaran->Lineas) e.lineas.emplace_back(l->NUM_LIN, l->NumLinGuardada);
  e.facturaNueva = Factura->Nuevo;
  e.facturaModificada = Factura->Modificado;
  e.facturaNumero = Factura->Numero;
  e.facturaDirecta = Factura->FDIRECTA;
  return e;
}

template <class F, class A>
void TFacturaDirecta<F, A>::RestaurarEstado(const TEstadoPrevio& e) {
  Nuevo = e.nuevo;
  Modificado = e.modificado;
  Serie->SetSerie(e.serie);
  SetNumero(e.numero);
  Albaran->Nuevo = e.notaNueva;
  Albaran->Modificado = e.notaModificada;
  Albaran->STOCK = e.notaStock;
  Albaran->FACTURADO = e.notaFacturada;
  Albaran->Serie->SetSerie(e.notaSerie);
  Albaran->SetNumero(e.notaNumero);
  // The lines carry again the numbers they were stored under: a line the
  // attempt stored and the rollback took back counts as new again.
  for (size_t i = 0; i < e.lineas.size() && i < static_cast<size_t>(Albaran->Lineas.Count()); ++i) {
    Albaran->Lineas[i]->NUM_LIN = e.lineas[i].first;
    Albaran->Lineas[i]->NumLinGuardada = e.lineas[i].second;
  }
  Factura->Nuevo = e.facturaNueva;
  Factura->Modificado = e.facturaModificada;
  Factura->SetNumero(e.facturaNumero);
  Factura->FDIRECTA = e.facturaDirecta;
}

template <class F, class A>
int32_t TFacturaDirecta<F, A>::Reescribir(TIBSQL* sql, TIBQuery* query, bool guardarNuevo) {
  // A refused rewrite leaves the object as it was: the caller rolls the
  // database back, and the same object can then be saved again.
  const TEstadoPrevio antes = RecordarEstado();
  RecordarIntento();
  try {
    DevolverStockGuardado(sql);
    GuardarNota(*Albaran, sql);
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
  } catch (...) {
    RestaurarEstado(antes);
    DeshacerIntento();
    throw;
  }
  Nuevo = false;
  Modificado = false;
  return 1;
}

template <class F, class A>
int32_t TFacturaDirecta<F, A>::Save(TIBSQL* sql) {
  // A refused save leaves the object as it was, as a refused rewrite does:
  // the caller rolls the database back, and the same object saved again
  // moves its stock and numbers its invoice (moving the series' counter)
  // once, as a first save.
  const TEstadoPrevio antes = RecordarEstado();
  int32_t filas = 0;
  try {
    filas = GuardarNuevo(sql, false);
  } catch (...) {
    RestaurarEstado(antes);
    throw;
  }
  if (filas == 0) RestaurarEstado(antes);
  return filas;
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
  TIBQuery enlaces(query->Database(), query->Transaction());
  const TAlbaranVenta* primera = nullptr;
  for (TSalidaAlmacen* s : Factura->Albaranes) {
    auto* a = dynamic_cast<TAlbaranVenta*>(s);
    if (a == nullptr) continue;
    // The header of the first note, whole: the rewrite stores the wrapped
    // note in its place.
    if (primera == nullptr) {
      primera = a;
      TomarCabecera(*Albaran, *a);
    }
    const int antes = Albaran->Lineas.Count();
    Albaran->CopiarLineasDe(*a);
    TomarLoGuardado(*Albaran, antes, *a, &enlaces);
  }
  // Every note's lines come with their warehouse: the note stored in the
  // first one's place keeps the first one's.
  if (primera != nullptr) *Albaran->Almacen = *primera->Almacen;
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
  bool enSuSitio = false;
  for (const auto& [serie, numero] : NotasCargadas) {
    TAlbaranVenta guardada;
    guardada.Serie->SetSerie(serie);
    guardada.SetNumero(numero);
    if (guardada.Consulta(&query) == 0) continue;
    guardada.DeshacerStock(sql);
    if (enSuSitio) {
      guardada.Eliminar(sql);
      continue;
    }
    // The wrapped note is stored over the first note found: its header row
    // stays, and with it what the note object does not hold; its lines with
    // their links and its advances go, to be written again from the
    // wrapped note.
    enSuSitio = true;
    Albaran->Serie->SetSerie(serie);
    Albaran->SetNumero(numero);
    guardada.EliminarReferencias(sql);
    guardada.EliminarAnticipos(sql);
    guardada.EliminarReferenciasVto(sql);
  }
  NotasCargadas.clear();
  Albaran->OlvidarLineasGuardadas();
  Albaran->SetNuevo(!enSuSitio);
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

void TFacturaDirectaSalida::RecordarIntento() { notasAntes_ = NotasCargadas; }

void TFacturaDirectaSalida::DeshacerIntento() {
  NotasCargadas = notasAntes_;
  enlacesPendientes_ = false;
}

void TFacturaDirectaSalida::TrasGuardarNota(TIBSQL* sql) {
  if (!enlacesPendientes_) return;
  enlacesPendientes_ = false;
  for (TLineaAlmacen* l : Albaran->Lineas) {
    for (TLineaAlmacen* servida : l->Referencias) l->InsertarReferenciasMutuas(sql, l, servida);
  }
  sql->Close();
}

}  // namespace qv::business
