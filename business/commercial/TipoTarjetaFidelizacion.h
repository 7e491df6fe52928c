// TTipoTarjetaFidelizacion: a loyalty card type, a row of FIDE_TIPO_TARJETA
// with the rules by which its cards earn points and give them back, and the
// detail rules (per article, brand or subfamily, rows of
// FIDE_DETALLE_TIPO_TARJETA) that it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TDetalleTjtaFidelizacion;

class TTipoTarjetaFidelizacion : public TObjetoGestion {
 public:
  // The defaults below (redemption as articles on), no detail rules.
  TTipoTarjetaFidelizacion();
  // Frees the detail rules.
  ~TTipoTarjetaFidelizacion() override;
  TTipoTarjetaFidelizacion(const TTipoTarjetaFidelizacion&) = delete;
  // Copies every rule field (not the state flags) and a copy of each detail
  // rule, owned by this type.
  void operator=(const TTipoTarjetaFidelizacion& o);

  int32_t Codigo = 0;               // FIDE_TT_TIPO_
  std::string Descripcion;          // FIDE_TT_DESCRIPCION
  std::string CtaContable;          // FIDE_TT_CTA_CONTABLE
  std::string Observaciones;        // FIDE_TT_OBSERVACIONES
  int32_t PuntosAcum = 0;           // FIDE_TT_PUNTOS_ACUM
  double ImporteAcum = 0;           // FIDE_TT_IMPORTE_ACUM
  double ImpMinVenta = 0;           // FIDE_TT_IMP_MIN_VENTA
  bool TodosArt = true;             // FIDE_TT_TODOS_ART
  int32_t PuntosMeta = 0;           // FIDE_TT_PUNTOS_META
  bool CanjeDto = true;             // FIDE_TT_CANJE_DTO
  int32_t PuntosDto = 0;            // FIDE_TT_PUNTOS_DTO
  double ImpDto = 0;                // FIDE_TT_IMP_DTO
  bool CanjeArt = true;             // FIDE_TT_CANJE_ART
  bool SupSaldoCanje = true;        // FIDE_TT_SUP_SALDO_CANJE
  int32_t EquivPuntos = 0;          // FIDE_TT_EQUIV_PUNTOS
  double EquivImporte = 0;          // FIDE_TT_EQUIV_IMPORTE
  bool TodosArtCanj = false;        // FIDE_TT_TODOS_ART_CANJ
  bool AplicarCosteArt = true;      // FIDE_TT_APLI_COSTE_ART
  int32_t EquivCostePtos = 0;       // FIDE_TT_EQUIV_COSTE_PTOS
  double EquivCosteImp = 0;         // FIDE_TT_EQUIV_COSTE_IMP
  bool Sincronizado = false;        // FIDE_TT_SINCRONIZADO
  // Owned; each rule's owner card type is this one.
  TObjectList<TDetalleTjtaFidelizacion> Detalles;

  // Frees every detail rule and empties the list.
  void LimpiarDetalles();
  // Deletes every stored detail rule of the type's code. Database errors
  // reach the caller.
  void EliminarDetalles(TIBSQL* sql);
  // Stores every detail rule in list order (each rule reports its own
  // failure); returns how many were stored.
  int32_t InsertarDetalles(TIBSQL* sql);
  // Replaces the detail rules by the stored ones of the type's code, in the
  // database's order, each pointing back to this type. The query stays open
  // when there is none. Database errors reach the caller.
  void CargarDetalles(TIBQuery* query);
  // The rule that applies to a line of that article, subfamily and brand on
  // that date: a rule whose window holds the date (article first, then
  // brand, then subfamily), else one without a window (article, then
  // subfamily, then brand). A new rule the caller owns, with no owner set, or
  // null when none applies. The query is left closed. Database errors reach
  // the caller.
  std::unique_ptr<TDetalleTjtaFidelizacion> BuscarDetalle(TIBQuery* query,
                                                           const std::string& articulo,
                                                           const std::string& subfamilia,
                                                           const std::string& marca,
                                                           qv::TDateTime fechaLinea);

  // The defaults with redemption as articles off; the rules freed;
  // new = 1, others 0.
  void Limpiar() override;
  // Each column only when present; a flag is true exactly on "S". The rules
  // are not touched. On a failure of the data layer it keeps what it read
  // and leaves the state flags; otherwise updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the type row, then replaces the stored detail rules by the
  // held ones; the flags become new 0, modified 0, updated 0 either way. A
  // failure (of the insert or of any detail rule) is reported through the
  // error sink with an empty caption and the result is 0; otherwise the rows
  // affected by the insert.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the type row, then replaces the stored detail rules by the held
  // ones; updated 1, new 0, modified 0. The rows affected by the update, or 0
  // when a detail rule could not be stored (the rule reports it). Database
  // errors of the type row and of the delete reach the caller.
  int32_t Update(TIBSQL* sql) override;
  // Loads the type of Codigo with its detail rules; returns the record count
  // (nothing changes when there is no row). Database errors reach the
  // caller.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the type row (its detail rows stay); new, modified and updated
  // 0; the rows affected. Database errors reach the caller.
  int32_t Eliminar(TIBSQL* sql) override;
  // The type code as an integer.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The description.
  std::string GetDescripcion() override;
};

}  // namespace qv::business
