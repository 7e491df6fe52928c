// TVale: a point-of-sale voucher, a row of VALE: an amount issued to a
// customer at a till on a date, which a later sale can redeem. It owns the
// till object whose code it stores.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TCaja;

class TVale : public TObjetoGestion {
 public:
  // The values of Limpiar; a new till.
  TVale();
  // Frees the till.
  ~TVale() override;
  TVale(const TVale&) = delete;
  TVale& operator=(const TVale&) = delete;

  int32_t Numero = 0;              // VALE_
  int32_t Cliente = 0;             // CLIENTE_ (customer code)
  double Importe = 0;              // IMPORTE
  TDateTime FechaExped = 0;        // FECHAEXPED
  TDateTime Caducidad = 0;         // CADUCIDAD
  TDateTime FechaCancelacion = 0;  // FECHACANCELACION
  // CAJA_ is its code; owned, never null.
  std::unique_ptr<TCaja> Caja;
  bool Sincronizado = false;       // SINCRONIZADO 'S'/'N'
  TDateTime TimeUpdate = 0;        // TIMEUPDATE; now after Limpiar
  int32_t Delegacion = 0;          // DELEGACION; Limpiar leaves it
  std::string Observaciones;       // OBSERVACIONES

  // Everything 0 or empty, the till cleared, the last change now, the
  // delegation kept; new = 1, others 0.
  void Limpiar() override;
  // Reads every column of a VALE row (all required);
  // updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;
  // The lowest free voucher number from 1 to 9999, as an integer; raises
  // qv::Exception when every number is taken. The query is left closed.
  Variant NuevoCodigo(TIBQuery* query) override;
  // Inserts the voucher without expiry or cancellation date; every flag 0;
  // rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Loads the voucher of Numero; the record count.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the row; new and modified 0, updated 1; rows affected.
  int32_t Eliminar(TIBSQL* sql) override;
  // Rewrites the row (never the expiry or the cancellation date); every
  // flag 0; rows affected.
  int32_t Update(TIBSQL* sql) override;
  // The number as an integer.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
};

}  // namespace qv::business
