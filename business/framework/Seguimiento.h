// Two plain value classes that their owners load: a follow-up note about a
// customer (a row of OBSERVACIONES) and a cash count by denomination.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TCliente;

class TObservacionSeguimiento {
 public:
  TObservacionSeguimiento() = default;
  virtual ~TObservacionSeguimiento() = default;
  TObservacionSeguimiento(const TObservacionSeguimiento&) = delete;
  TObservacionSeguimiento& operator=(const TObservacionSeguimiento&) = delete;

  qv::TDateTime Fecha = 0;
  // The note's text; null while none was read.
  std::unique_ptr<std::string> Observaciones;
  TCliente* Cliente = nullptr;  // not owned

  // FECHA and OBSERVACIONES, each only when the dataset has the column; a
  // text read replaces the one held before.
  void LeerCampos(qv::db::TDataSet* dataset);
};

class TRecuentoSaldoFinal {
 public:
  TRecuentoSaldoFinal() = default;
  virtual ~TRecuentoSaldoFinal() = default;

  int32_t Cant001C = 0, Cant002C = 0, Cant005C = 0, Cant010C = 0, Cant020C = 0, Cant050C = 0;
  int32_t Cant001E = 0, Cant002E = 0;
  int32_t Cant005E = 0, Cant010E = 0, Cant020E = 0, Cant050E = 0, Cant100E = 0, Cant200E = 0,
          Cant500E = 0;
  double Importe = 0;
  int32_t Dato = 0;

  void Limpiar() { *this = TRecuentoSaldoFinal(); }

  void SetCant001C(int32_t v) { Cant001C = v; }
  void SetCant002C(int32_t v) { Cant002C = v; }
  void SetCant005C(int32_t v) { Cant005C = v; }
  void SetCant010C(int32_t v) { Cant010C = v; }
  void SetCant020C(int32_t v) { Cant020C = v; }
  void SetCant050C(int32_t v) { Cant050C = v; }
  void SetCant001E(int32_t v) { Cant001E = v; }
  void SetCant002E(int32_t v) { Cant002E = v; }
  void SetCant005E(int32_t v) { Cant005E = v; }
  void SetCant010E(int32_t v) { Cant010E = v; }
  void SetCant020E(int32_t v) { Cant020E = v; }
  void SetCant050E(int32_t v) { Cant050E = v; }
  void SetCant100E(int32_t v) { Cant100E = v; }
  void SetCant200E(int32_t v) { Cant200E = v; }
  void SetCant500E(int32_t v) { Cant500E = v; }
};

}  // namespace qv::business
