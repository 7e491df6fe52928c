// Volume rebates: TRapel (a row of RAPEL), an agreement with one customer
// over a period whose purchases of one article, family or subfamily earn an
// amount by a table of tiers, and TRapelTramo (a row of RAPEL_TRAMO), one of
// those tiers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TArticulo;
class TArticuloPropio;
class TCliente;
class TFamilia;
class TLineaVenta;
class TSubFamilia;

class TRapelTramo : public TObjetoGestion {
 public:
  // The base's identity stays empty; every field 0.
  TRapelTramo();
  ~TRapelTramo() override;
  TRapelTramo(const TRapelTramo&) = delete;
  TRapelTramo& operator=(const TRapelTramo&) = delete;

  int32_t Rapel = 0;     // RAPEL_, the rebate's code
  int32_t Tramo = 0;     // TRAMO_, 1, 2, 3... in list order
  // UDS_INICIAL: the tier covers totals strictly above it; a whole number.
  double UdsInicial = 0;
  // UDS_FINAL: ... up to and including it; 0 = no upper bound; whole.
  double UdsFinal = 0;
  // CUANTIA: amount per unit or litre, or a percentage, by the rebate type.
  double Cuantia = 0;

  // The five fields 0; the flags stay.
  void Limpiar() override;
  // rapel_, tramo_, uds_inicial and uds_final (as integers), cuantia; a
  // failure while reading is ignored and keeps what was read so far.
  void LeerCampos(TDataSet* dataset) override;

  void SetRapel(int32_t v) { Rapel = v; }
  void SetTramo(int32_t v) { Tramo = v; }
  void SetUdsInicial(double v) { UdsInicial = v; }
  void SetUdsFinal(double v) { UdsFinal = v; }
  void SetCuantia(double v) { Cuantia = v; }

  // Inserts the tier into RAPEL_TRAMO (bounds without their fraction);
  // rows affected; the flags stay.
  int32_t Save(TIBSQL* sql) override;
  // Loads the tier of Rapel and Tramo; the record count (0: nothing
  // changes).
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the tier of Rapel and Tramo; rows affected; the flags stay.
  int32_t Eliminar(TIBSQL* sql) override;
};

class TRapel : public TObjetoGestion {
 public:
  // Rebate types (TIPO_RAPEL): what is measured.
  static constexpr int32_t kTipoUnidades = 1;
  static constexpr int32_t kTipoLitros = 2;
  static constexpr int32_t kTipoNeto = 3;
  static constexpr int32_t kTipoBruto = 4;

  // Table RAPEL, numeric key RAPEL_; empty texts, dates 0, no customer,
  // article, family or subfamily, not closed, numbers 0, no tiers.
  TRapel();
  // Frees the tiers and the customer, article, family and subfamily.
  ~TRapel() override;
  TRapel(const TRapel&) = delete;
  TRapel& operator=(const TRapel&) = delete;

  int32_t Codigo = 0;            // RAPEL_
  std::string Nombre;            // NOMBRE
  std::unique_ptr<TCliente> Cliente;  // CLIENTE_; owned, may be null
  qv::TDateTime FechaIni = 0;    // FECHAINI, first day
  qv::TDateTime FechaFin = 0;    // FECHAFIN, last day
  std::string Periodicidad;      // PERIODICIDAD, kept as entered
  // ARTICULO_: the article with its own subfamily (holding a family of its
  // own), family, unit, VAT type and supplier; owned, may be null (see
  // GetArticulo).
  std::unique_ptr<TArticuloPropio> Articulo;
  std::unique_ptr<TFamilia> Familia;  // FAMILIA_; owned, may be null
  // SUBFAMILIA_: owned with the family it holds (see below); may be null.
  std::unique_ptr<TSubFamilia> Subfamilia;
  int32_t TipoRapel = 0;         // TIPO_RAPEL
  double ImporteGenerado = 0;    // IMPORTE_GENERADO
  double ImportePagado = 0;      // IMPORTE_PAGADO
  std::string ReferenciaPago;    // REFERENCIA_PAGO
  double CantidadVendida = 0;    // CANTIDAD_VENDIDA
  bool Cerrado = false;          // CERRADO, 'S'/'N'
  // The tiers in TRAMO_ order; owned.
  TObjectList<TRapelTramo> Tramos;

  // Code 0, empty name and periodicity, period from 1 January 1899 to
  // 1 January 2999, no customer, article, family or subfamily, type 0,
  // amounts and quantity 0; the payment reference and the closed flag stay.
  // The tiers are freed and one cleared tier numbered 1 takes their place.
  void Limpiar() override;
  // rapel_; a new customer with the code cliente_ (0 when NULL); nombre,
  // fechaini, fechafin, periodicidad; a new article, subfamily or family for
  // each of articulo_, subfamilia_, familia_ that is not NULL (none for a
  // NULL one); tipo_rapel, importe_generado, importe_pagado,
  // cantidad_vendida, referencia_pago, cerrado. The objects read before are
  // freed first.
  void LeerCampos(TDataSet* dataset) override;
  Variant GetClave() override;  // the code as a signed 32-bit integer
  void SetClave(Variant clave) override;
  std::string GetDescripcion() override;  // the name
  std::string GetImagen() override;       // empty

  void SetCodigo(int32_t v) { Codigo = v; }
  void SetImporteGenerado(double v) { ImporteGenerado = v; }
  void SetCantidadVendida(double v) { CantidadVendida = v; }
  // Frees every tier and empties the list.
  void LiberarTramos();
  // Replaces the tiers by the stored ones of the code, in TRAMO_ order; with
  // no stored tier the list stays as it was. Returns the record count.
  int32_t CargarTramos(TIBQuery* query, int32_t codigo);
  // Numbers the tiers 1, 2, 3... in list order, gives each the rebate's code
  // and stores it; returns the number of tiers.
  int32_t InsertarTramos(TIBSQL* sql);
  // Deletes every stored tier of the rebate; new, modified, updated 0;
  // rows affected.
  int32_t EliminarTramos(TIBSQL* sql);
  // The amount of the first tier (in list order) whose lower bound is below
  // the total and whose upper bound is at least the total or 0; 0 when none.
  double CuantiaTramo(double total) const;
  // Measures the customer's sales in the period (stock-moving delivery
  // notes, tickets and invoices, of the article, else the family, else the
  // subfamily, else everything), keeps the measure as the quantity sold
  // (not for an unknown type) and the amount the tiers give as the amount
  // generated, and writes just those two columns of the rebate's row with a
  // statement of its own on the query's database and transaction; the
  // header's other columns and the tiers are not rewritten. The four
  // adjustments are accepted for the callers' sake and not used. A rebate
  // without a customer raises qv::Exception; database errors reach the
  // caller.
  void CalcularImporteGenerado(TIBQuery* query, double cantidad = 0, double litros = 0,
                               double base = 0, double bruto = 0);
  // The line's share: the tier amount for the current quantity sold applied
  // to the line's quantity (units), quantity times its article's litres
  // (litres), base (net) or base plus VAT amount (gross); 0 for another type.
  // Serves the stock documents' lines and the point of sale's alike.
  double ImporteLinea(const TLineaVenta& linea) const;

  // Inserts the header row, then the tiers; new, modified, updated 0; the
  // rows affected by the insert.
  int32_t Save(TIBSQL* sql) override;
  // Loads the rebate of Codigo, then its customer, article, subfamily and
  // family (a failure there ends those loads and is ignored) and its tiers;
  // the record count.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the tiers and the header row; new, modified, updated 0; the
  // rows affected by the header's delete.
  int32_t Eliminar(TIBSQL* sql) override;
  // Rewrites the header row and replaces the tiers; updated 1, new and
  // modified 0; the rows affected by the update.
  int32_t Update(TIBSQL* sql) override;
  // The rebate's article, null when it has none.
  TArticulo* GetArticulo() const;

 private:
  // The family that the subfamily holds; owned here since a subfamily never
  // frees its family.
  std::unique_ptr<TFamilia> familiaSubfamilia_;
  void QuitarSubfamilia();
};

}  // namespace qv::business
