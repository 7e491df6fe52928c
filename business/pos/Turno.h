// TTurno: the point-of-sale shift a document was made in. Every document
// base embeds one; point-of-sale documents read and write its number
// (TURNO) and opening date-time (FECHA_APERTURA), and use its till as their
// till (CAJA_, SERIE_, ALMACEN_). The shift owns that till.
#pragma once

#include <cstdint>
#include <memory>

#include "business/pos/Caja.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TVendedor;
class TRecuentoSaldoFinal;

class TTurno {
 public:
  // Creates the till, the first and the second cash count and the
  // cash-movement list (whose shift back-reference is this shift).
  TTurno();
  // Frees the till, the two cash counts and the cash-movement list, then the
  // two salespeople.
  virtual ~TTurno();
  TTurno(const TTurno&) = delete;
  TTurno& operator=(const TTurno&) = delete;

  int32_t Numero = 0;              // TURNO
  qv::TDateTime FechaApertura = 0;  // FECHA_APERTURA
  // Its time of day, put on the opening date, is the moment at which a
  // ticket takes the offers in force; nothing in the library sets it.
  qv::TDateTime HoraTurno = 0;
  // Three more moments of the shift; nothing in the library reads them.
  qv::TDateTime FechaCierre = 0;
  qv::TDateTime HoraCierre = 0;
  qv::TDateTime FechaArqueo = 0;
  // Who opened and who closed the shift; constructed empty, owned.
  std::unique_ptr<TVendedor> VendedorApertura;
  std::unique_ptr<TVendedor> VendedorCierre;
  // The shift's till; owned.
  std::unique_ptr<TCaja> Caja;
  // Cash count at the opening of the shift; owned.
  std::unique_ptr<TRecuentoSaldoFinal> RecuentoApertura;
  // The shift's cash movements; owned, its Turno is this shift.
  std::unique_ptr<TConjuntoMovimientosCaja> MovimientosCaja;
  // Cash count at the closing of the shift; owned.
  std::unique_ptr<TRecuentoSaldoFinal> RecuentoCierre;

  void SetNumero(int32_t v) { Numero = v; }
  // The same setter under the name the point-of-sale documents use.
  void SetTurno(int32_t v) { Numero = v; }
  void SetFechaApertura(qv::TDateTime v) { FechaApertura = v; }
};

}  // namespace qv::business
