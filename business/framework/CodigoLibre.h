// A new master record takes its code from a scan for the next free one;
// nothing reserves it, so two connections that scan at once take the same
// code and the second insert fails on the primary key. A writer that
// creates such a record stores it through GuardarConCodigoLibre, which
// takes the next free code again and retries.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "business/framework/ObjetoGestion.h"
#include "platform/db/IBX.h"

namespace qv::business {

// True when `e` is Firebird's refusal of a value that a primary or unique
// key already holds (by its error code).
bool EsClaveDuplicada(const std::exception& e);

// How many times in all a writer tries to store a new record.
inline constexpr int kIntentosCodigoLibre = 5;

// Runs `guardar` (the insert of a new record under the code it holds) on
// the statement's transaction (started when it is not) inside a savepoint.
// When the database refuses the code as taken, what the attempt wrote is
// undone, `otroCodigo` gives the record another free code and the insert
// runs again, `intentos` times in all. Any other failure, or the last
// refusal, also undoes what that attempt wrote and reaches the caller. The
// "Error" reports of an attempt that is tried again are dropped, those of
// the others reach the thread's sink. The result is `guardar`'s.
int32_t GuardarConCodigoLibre(qv::db::TIBSQL& sql, const std::function<int32_t()>& guardar,
                              const std::function<void()>& otroCodigo, int intentos = kIntentosCodigoLibre);

// Gives an object with a text key the next free code after `ocupado`, a
// code just refused as taken: a code of digits asks the scan for the first
// free one above it (so that a code another connection has written but not
// committed yet, which the scan cannot see, is passed over); any other code
// (a shop reference) for the first free number.
void SiguienteCodigoLibre(TObjetoGestion& objeto, qv::db::TIBQuery& query, const std::string& ocupado);

}  // namespace qv::business
