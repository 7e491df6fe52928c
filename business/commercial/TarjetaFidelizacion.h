// TTarjetaFidelizacion: a customer's loyalty card, kept in six columns of
// the customer's CLIENTE row (number, type, balances, consolidation date,
// active flag). It owns its card type; the customer that owns the card is
// only referred to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TCliente;
class TTipoTarjetaFidelizacion;

class TTarjetaFidelizacion : public TObjetoGestion {
 public:
  // Empty, active, no owning customer, a new card type.
  TTarjetaFidelizacion();
  // Frees the card type.
  ~TTarjetaFidelizacion() override;
  TTarjetaFidelizacion(const TTarjetaFidelizacion&) = delete;
  // Copies number, balances, consolidation date, active flag and customer
  // code, and the other card's type into this card's type; the owning
  // customer and the state flags stay.
  void operator=(const TTarjetaFidelizacion& o);

  std::string Numero;         // TFIDE_NUMERO_, up to 15 characters
  int32_t Saldo = 0;          // TFIDE_SALDO
  int32_t SaldoConsol = 0;    // TFIDE_SALDO_CONSOL
  TDateTime FechaConsol = 0;  // TFIDE_FECHA_CONSOL; 0 = none
  bool Activa = true;         // TFIDE_ACTIVA 'S'/'N'
  int32_t CodigoCliente = 0;  // CLIENTE_ (read only)
  // The customer owning the card; not owned. The customer sets it.
  TCliente* Cliente = nullptr;
  // TFIDE_TIPO_ (its code); owned, never null, never replaced.
  std::unique_ptr<TTipoTarjetaFidelizacion> TipoTarjeta;

  // The defaults and the type's Limpiar; the owning customer stays;
  // new = 1, others 0.
  void Limpiar() override;
  // Each column only when present (see the .cpp); the card type reads the
  // same row. On a failure of the data layer it keeps what it read and
  // leaves the state flags; otherwise updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;
  // The card lives in its customer's row: nothing is written here; 0.
  int32_t Save(TIBSQL* sql) override;
  // Loads the card of Numero from the customer row that holds it, with its
  // type and the type's detail rules; the record count (0: nothing changes).
  int32_t Consulta(TIBQuery* query) override;
  // Empties the six card columns of the owning customer's row and marks it
  // not synchronised; every flag 0; rows affected. The values stay.
  int32_t Eliminar(TIBSQL* sql) override;
  // Writes the card into the owning customer's row when that row holds the
  // card's number (not synchronised then); updated 1, new and modified 0;
  // rows affected.
  int32_t Update(TIBSQL* sql) override;
  // The customer whose row Eliminar and Update write: the owning customer's
  // code, else the code read with the card (CLIENTE_). A card with neither
  // raises qv::Exception: no row is written for it.
  int32_t CodigoClienteDestino() const;
  // The card number as text.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
};

}  // namespace qv::business
