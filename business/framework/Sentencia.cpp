/*
 * Runs the business objects' statements and repeats a write that meets a row held by another
 * transaction.
 */
#include "business/framework/Sentencia.h"

#include <algorithm>
#include <thread>

#include "business/framework/ValueOrNull.h"

namespace qv::business {

int32_t Ejecutar(qv::db::TIBSQL* sql) {
  if (!sql->Prepared()) sql->Prepare();
  sql->ExecQuery();
  // Read before Close, while the count still belongs to this execution.
  const int32_t filas = sql->RowsAffected();
  sql->Close();
  return filas;
}

bool EsBloqueo(const qv::db::EIBError& e) {
  switch (e.ErrorCode()) {
    case 335544336:  // isc_deadlock
    case 335544345:  // isc_lock_conflict
    case 335544451:  // isc_update_conflict
    case 335544878:  // isc_concurrent_transaction
      return true;
    default:
      return false;
  }
}

int32_t EjecutarEsperandoBloqueo(qv::db::TIBSQL* sql, std::chrono::milliseconds espera) {
  using Reloj = std::chrono::steady_clock;
  const Reloj::time_point limite = Reloj::now() + espera;
  std::chrono::milliseconds pausa(20);
  for (;;) {
    try {
      return Ejecutar(sql);
    } catch (const qv::db::EIBError& e) {
      // A failed ExecQuery skips the Close inside Ejecutar, so the statement is closed here before
      // it runs again or the error leaves.
      sql->Close();
      if (!EsBloqueo(e) || Reloj::now() + pausa > limite) throw;
    }
    std::this_thread::sleep_for(pausa);
    // The pauses run 20, 40, 80, 160, 320 and then 500 ms each; one that would end past the limit
    // is not begun.
    pausa = std::min(pausa * 2, std::chrono::milliseconds(500));
  }
}

int32_t Abrir(qv::db::TIBQuery* query) {
  if (!query->Prepared()) query->Prepare();
  query->Open();
  return query->RecordCount();
}

void CodigoONulo(qv::db::TParam& param, const std::string& codigo) { BindNullIfEmpty(param, codigo); }

}  // namespace qv::business
