// The statement pattern every business object follows for its writes, in
// one place: run the statement as it stands (preparing it when needed), take
// the rows affected, close it; open a read query and count its rows. And the write rule for codes: an empty code
// travels as NULL.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/db/IBX.h"

namespace qv::business {

// Prepares the statement when it is not prepared yet, executes it, closes it
// and returns the rows affected. Database errors reach the caller.
int32_t Ejecutar(qv::db::TIBSQL* sql);

// True for Firebird's "another transaction holds that row" failures: a lock
// or update conflict, a deadlock, a concurrent transaction.
bool EsBloqueo(const qv::db::EIBError& e);

// Runs the statement as Ejecutar does; while another transaction holds a row
// it writes (a conflict that a no-wait transaction reports at once), waits a
// little and runs it again, for up to `espera` in all; the last conflict
// then reaches the caller, like any other database error.
int32_t EjecutarEsperandoBloqueo(qv::db::TIBSQL* sql,
                                 std::chrono::milliseconds espera = std::chrono::seconds(30));

// Prepares the query when it is not prepared yet, opens it and returns its
// record count. Database errors reach the caller.
int32_t Abrir(qv::db::TIBQuery* query);

// Binds the code as text, or NULL when it is empty (BindNullIfEmpty).
void CodigoONulo(qv::db::TParam& param, const std::string& codigo);

}  // namespace qv::business
