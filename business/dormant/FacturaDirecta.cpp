#include "business/dormant/FacturaDirecta.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Automovil.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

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

// Deletes the pair: the stored note first, its stock restored, then the
// invoice. A note that was never stored has moved no stock of its own: the
// invoice's delete restores and deletes the notes it invoices.
template <class Nota, class Factura>
int32_t EliminarPar(Nota& nota, Factura& factura, TIBSQL* sql) {
  if (!nota.Nuevo) {
    nota.DeshacerStock(sql);
    nota.Eliminar(sql);
  }
  return factura.Eliminar(sql);
}

// Stores the note and moves its stock, adds it again and rewrites the
// invoice as a direct one; the invoice's rows.
template <class Nota, class Factura>
void GuardarPar(Nota& nota, Factura& factura, TIBSQL* sql, TIBQuery* query) {
  nota.Guardar(sql);
  nota.ActualizarStock(sql);
  AgregarNota(factura, nota, query);
}

// The checks of a wrapper's save, before anything is written.
void ValidarNota(TDocumento& nota, TObjetoGestion& tercero, TAlmacen& almacen, TIBQuery* query,
                 const char* sinTercero) {
  if (nota.Serie->Consulta(query) == 0) throw qv::Exception("¡La serie indicada no existe!");
  if (!tercero.Existe(query)) throw qv::Exception(sinTercero);
  if (almacen.Consulta(query) == 0) throw qv::Exception("¡El almacén indicado no existe!");
}

}  // namespace

// ---- TFacturaDirectaEntrada ----

TFacturaDirectaEntrada::TFacturaDirectaEntrada()
    : Factura(std::make_unique<TFacturaEntradaAlmacen>()),
      Albaran(std::make_unique<TAlbaranCompra>()) {
  NombreDocumento = "Factura Compra";
  CodigoTipo = "FACTC";
  NombreClase = "TFacturaDirectaEntrada";
}

TFacturaDirectaEntrada::~TFacturaDirectaEntrada() {
  Albaran.reset();
  Factura.reset();
}

void TFacturaDirectaEntrada::LimpiarLineas() {}
std::string TFacturaDirectaEntrada::GetDescripcion() { return std::string(); }

void TFacturaDirectaEntrada::AgregarAlbaran(TIBQuery* query) { AgregarNota(*Factura, *Albaran, query); }

void TFacturaDirectaEntrada::TomarClave() {
  Serie->SetSerie(Factura->Serie->SERIE_);
  SetNumero(Factura->Numero);
}

int32_t TFacturaDirectaEntrada::Eliminar(TIBSQL* sql) { return EliminarPar(*Albaran, *Factura, sql); }

int32_t TFacturaDirectaEntrada::Update(TIBSQL* sql) {
  {
    TIBQuery query(sql->Database(), sql->Transaction());
    GuardarPar(*Albaran, *Factura, sql, &query);
  }
  Factura->SetNuevo(false);
  Factura->FDIRECTA = 1;
  Factura->Guardar(sql);
  TomarClave();
  Nuevo = false;
  Modificado = false;
  return 1;
}

int32_t TFacturaDirectaEntrada::Save(TIBSQL* sql) { return GuardarNuevo(sql, false); }

int32_t TFacturaDirectaEntrada::GuardarNuevo(TIBSQL* sql, bool notaGuardada) {
  TIBQuery query(sql->Database(), sql->Transaction());
  ValidarNota(*Albaran, *Albaran->Proveedor, *Albaran->Almacen, &query, "¡El proveedor indicado no existe!");
  int32_t filas = 1;
  if (!notaGuardada) {
    Albaran->SetFinalizado(false);
    filas = Albaran->Save(sql);
    if (filas == 0) return 0;
    Albaran->ActualizarStock(sql);
  }
  AgregarAlbaran(&query);
  Factura->Serie->Consulta(&query);
  if (Factura->Numero == 0) {
    const int32_t siguiente = Factura->NuevoNumero(&query).ToInt() + 1;
    Factura->Serie->UpdateSigFacturaCompra(sql, siguiente);
    Factura->SetNumero(Factura->Serie->SIGFACTURACOMPRA - 1);
  }
  Factura->SetFecha(Albaran->FECHA);
  Factura->FDIRECTA = 1;
  Factura->Save(sql);
  TomarClave();
  Nuevo = false;
  Modificado = false;
  return filas;
}

int32_t TFacturaDirectaEntrada::Consulta(TIBQuery* query) {
  Albaran->Consulta(query);
  const int32_t filas = Factura->Consulta(query);
  SetTotal(Factura->TOTAL);
  TomarClave();
  return filas;
}

void TFacturaDirectaEntrada::CalcularTotales(TIBQuery* query) {
  Albaran->CalcularTotales(query);
  const bool nueva = Factura->GetNuevo();
  AgregarAlbaran(query);
  Factura->SetNuevo(nueva);
  Factura->CalcularTotales(query);
  SetTotal(Factura->TOTAL);
}

int32_t TFacturaDirectaEntrada::ActualizarFactura(TIBSQL* sql, TIBQuery* query) {
  GuardarPar(*Albaran, *Factura, sql, query);
  Factura->FDIRECTA = 1;
  if (Nuevo) {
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

int32_t TFacturaDirectaEntrada::InsertarFactura(TIBSQL* sql, TIBQuery* query) {
  const int32_t filas = Albaran->Save(sql);
  Albaran->ActualizarStock(sql);
  AgregarAlbaran(query);
  Factura->Serie->Consulta(query);
  const int32_t siguiente = Factura->NuevoNumero(query).ToInt() + 1;
  Factura->Serie->UpdateSigFacturaCompra(sql, siguiente);
  Factura->SetNumero(Factura->Serie->SIGFACTURACOMPRA - 1);
  TomarClave();
  Factura->FDIRECTA = 1;
  Factura->Save(sql);
  Nuevo = false;
  Modificado = false;
  return filas;
}

// ---- TFacturaDirectaSalida ----

TFacturaDirectaSalida::TFacturaDirectaSalida()
    : Factura(std::make_unique<TFacturaSalidaAlmacen>()),
      Albaran(std::make_unique<TAlbaranVenta>()) {
  NombreDocumento = "Factura Venta";
  CodigoTipo = "FACTV";
  NombreClase = "TFacturaDirectaSalida";
}

TFacturaDirectaSalida::~TFacturaDirectaSalida() {
  Albaran.reset();
  Factura.reset();
}

void TFacturaDirectaSalida::LimpiarLineas() {}
std::string TFacturaDirectaSalida::GetDescripcion() { return std::string(); }

void TFacturaDirectaSalida::AgregarAlbaran(TIBQuery* query) { AgregarNota(*Factura, *Albaran, query); }

void TFacturaDirectaSalida::TomarClave() {
  Serie->SetSerie(Factura->Serie->SERIE_);
  SetNumero(Factura->Numero);
}

int32_t TFacturaDirectaSalida::Eliminar(TIBSQL* sql) { return EliminarPar(*Albaran, *Factura, sql); }

int32_t TFacturaDirectaSalida::Update(TIBSQL* sql) {
  {
    TIBQuery query(sql->Database(), sql->Transaction());
    GuardarPar(*Albaran, *Factura, sql, &query);
  }
  Factura->SetNuevo(false);
  Factura->FDIRECTA = 1;
  Factura->Guardar(sql);
  TomarClave();
  Nuevo = false;
  Modificado = false;
  return 1;
}

int32_t TFacturaDirectaSalida::Save(TIBSQL* sql) { return GuardarNuevo(sql, false); }

int32_t TFacturaDirectaSalida::GuardarNuevo(TIBSQL* sql, bool notaGuardada) {
  TIBQuery query(sql->Database(), sql->Transaction());
  ValidarNota(*Albaran, *Albaran->Cliente, *Albaran->Almacen, &query, "¡El cliente indicado no existe!");
  int32_t filas = 1;
  if (!notaGuardada) {
    Albaran->SetFinalizado(false);
    filas = Albaran->Save(sql);
    if (filas == 0) return 0;
    Albaran->ActualizarStock(sql);
  }
  AgregarAlbaran(&query);
  Factura->SetPorDto(Albaran->PORDTO);
  Factura->Serie->Consulta(&query);
  if (Factura->Numero == 0) {
    const int32_t siguiente = Factura->NuevoNumero(&query).ToInt() + 1;
    Factura->Serie->UpdateSiguienteFactura(sql, siguiente);
    Factura->SetNumero(Factura->Serie->SIGUIENTEFACTURA - 1);
  }
  Factura->SetFechaCierre(Albaran->FECHA);
  Factura->CalcularTotales(&query);
  Factura->FDIRECTA = 1;
  Factura->Save(sql);
  TomarClave();
  Nuevo = false;
  Modificado = false;
  return filas;
}

int32_t TFacturaDirectaSalida::Consulta(TIBQuery* query) {
  Factura->Serie->SetSerie(Serie->SERIE_);
  Factura->SetNumero(Numero);
  const int32_t filas = Factura->Consulta(query);
  bool primera = true;
  for (TSalidaAlmacen* s : Factura->Albaranes) {
    auto* a = dynamic_cast<TAlbaranVenta*>(s);
    if (a == nullptr) continue;
    Albaran->CopiarLineasDe(*a);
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
  Factura->LimpiarLineas();
  Factura->LimpiarAlbaranes();
  SetTotal(Factura->TOTAL);
  TomarClave();
  return filas;
}

void TFacturaDirectaSalida::CalcularTotales(TIBQuery* query) {
  Albaran->CalcularTotales(query);
  const bool nueva = Factura->GetNuevo();
  AgregarAlbaran(query);
  Factura->SetNuevo(nueva);
  Factura->CalcularTotales(query);
  SetTotal(Factura->TOTAL);
}

int32_t TFacturaDirectaSalida::ActualizarFactura(TIBSQL* sql, TIBQuery* query) {
  GuardarPar(*Albaran, *Factura, sql, query);
  Factura->SetNuevo(false);
  Factura->FDIRECTA = 1;
  Factura->Guardar(sql);
  TomarClave();
  Nuevo = false;
  Modificado = false;
  return 1;
}

int32_t TFacturaDirectaSalida::InsertarFactura(TIBSQL* sql, TIBQuery* query) {
  const int32_t filas = Albaran->Save(sql);
  Albaran->ActualizarStock(sql);
  AgregarAlbaran(query);
  Factura->FDIRECTA = 1;
  Factura->Save(sql);
  TomarClave();
  Nuevo = false;
  Modificado = false;
  return filas;
}

}  // namespace qv::business
