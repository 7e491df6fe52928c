#include "business/commercial/Rapel.h"

#include <exception>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/ArticuloPropio.h"
#include "business/customers/Cliente.h"

namespace qv::business {

// ---- TRapelTramo ----

TRapelTramo::TRapelTramo() = default;
TRapelTramo::~TRapelTramo() = default;

void TRapelTramo::Limpiar() {
  Rapel = 0;
  Tramo = 0;
  UdsInicial = 0;
  UdsFinal = 0;
  Cuantia = 0;
}

void TRapelTramo::LeerCampos(TDataSet* dataset) {
  try {
    Rapel = dataset->FieldByName("rapel_").AsInteger();
    Tramo = dataset->FieldByName("tramo_").AsInteger();
    UdsInicial = dataset->FieldByName("uds_inicial").AsInteger();
    UdsFinal = dataset->FieldByName("uds_final").AsInteger();
    Cuantia = dataset->FieldByName("cuantia").AsFloat();
  } catch (const std::exception&) {
    // A row without some of the columns keeps what was read up to there.
  }
}

// ---- TRapel ----

TRapel::TRapel() {
  Tabla = "RAPEL";
  CamposClave = "RAPEL_";
  ClaveNumerica = 1;
}

TRapel::~TRapel() { LiberarTramos(); }

void TRapel::Limpiar() {
  Codigo = 0;
  Nombre.clear();
  Periodicidad.clear();
  FechaIni = qv::EncodeDate(1899, 1, 1);
  FechaFin = qv::EncodeDate(2999, 1, 1);
  Cliente.reset();
  Articulo.reset();
  QuitarSubfamilia();
  Familia.reset();
  TipoRapel = 0;
  ImporteGenerado = 0;
  ImportePagado = 0;
  CantidadVendida = 0;
  LiberarTramos();
  auto* tramo = new TRapelTramo();
  Tramos.Add(tramo);
  tramo->Limpiar();
  tramo->SetTramo(1);
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TRapel::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("rapel_").AsInteger();
  Cliente = std::make_unique<TCliente>();
  Cliente->SetCliente(dataset->FieldByName("cliente_").AsInteger());
  Nombre = dataset->FieldByName("nombre").AsString();
  FechaIni = dataset->FieldByName("fechaini").AsDateTime();
  FechaFin = dataset->FieldByName("fechafin").AsDateTime();
  Periodicidad = dataset->FieldByName("periodicidad").AsString();

  Articulo.reset();
  if (const auto& f = dataset->FieldByName("articulo_"); !f.IsNull()) {
    Articulo = std::make_unique<TArticuloPropio>(TArticuloPropio::TFamiliaSubfamilia::Propia);
    Articulo->Articulo()->SetCodigo(f.AsString());
  }
  QuitarSubfamilia();
  if (const auto& f = dataset->FieldByName("subfamilia_"); !f.IsNull()) {
    familiaSubfamilia_ = std::make_unique<TFamilia>();
    Subfamilia = std::make_unique<TSubFamilia>();
    Subfamilia->Familia = familiaSubfamilia_.get();
    Subfamilia->SetCodigo(f.AsString());
  }
  Familia.reset();
  if (const auto& f = dataset->FieldByName("familia_"); !f.IsNull()) {
    Familia = std::make_unique<TFamilia>();
    Familia->SetCodigo(f.AsString());
  }

  TipoRapel = dataset->FieldByName("tipo_rapel").AsInteger();
  ImporteGenerado = dataset->FieldByName("importe_generado").AsFloat();
  ImportePagado = dataset->FieldByName("importe_pagado").AsFloat();
  CantidadVendida = dataset->FieldByName("cantidad_vendida").AsFloat();
  ReferenciaPago = dataset->FieldByName("referencia_pago").AsString();
  Cerrado = LeerSN(dataset->FieldByName("cerrado"));
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

Variant TRapel::GetClave() { return Variant(Codigo); }
void TRapel::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TRapel::GetDescripcion() { return Nombre; }
std::string TRapel::GetImagen() { return std::string(); }

void TRapel::LiberarTramos() { Tramos.Clear(); }

TArticulo* TRapel::GetArticulo() const { return Articulo ? Articulo->Articulo() : nullptr; }

void TRapel::QuitarSubfamilia() {
  Subfamilia.reset();
  familiaSubfamilia_.reset();
}

}  // namespace qv::business
