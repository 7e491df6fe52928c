// What the imports of shop resources share: reading ids and numbers out of
// a shop element (outside input, refused by name when damaged), the
// treatment of the caller's transaction, and the one way every import
// writes what another writer may be writing at the same moment (the pairing
// of a shop element, a shared ERP row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/IBX.h"
#include "platform/runtime/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace qv::transform {

// How an import treats the caller's transaction: on its own it commits its
// rows at the end and rolls everything back on a failure; inside a larger
// import (an order) it neither commits nor rolls back, leaving both to the
// caller, which must roll back on a failure.
enum class TTransaccionImport { Propia, DelLlamador };

// The shop id held by the direct child of that name, refused with a
// message naming the element when it is empty, negative or not a whole number.
int32_t IdDeElemento(const qv::XmlNode& elemento, const std::string& campo);

// The number (decimal separator '.') held by the direct child of that name,
// refused with a message naming the element when it is empty or no number.
double NumeroDeElemento(const qv::XmlNode& elemento, const std::string& campo);

// The same for a text from elsewhere in a reply; `que` names it in the
// refusal ("... no es un número: 'x'").
double NumeroDeTexto(const std::string& texto, const std::string& que);

// The first characters of a shop text that an import writes into a text
// column: at most `corte` characters (the import's own cut) and never more
// than the column holds, its width in characters as the company database
// declares it (a column the database does not know keeps `corte`). A
// character is never split. Replaces the query's SQL.
std::string TextoParaColumna(qv::db::TIBQuery& query, const std::string& texto, size_t corte,
                             const std::string& tabla, const std::string& columna);

// Runs `inicio` + "(:P0, :P1 ...)" for `n` values in groups small enough
// for the server's IN lists, each value a parameter that `valor` sets (with
// the value's index), `otros` setting any other parameter, and hands every
// row found to `fila`.
void EnLotes(qv::db::TIBQuery& query, const std::string& inicio, size_t n,
             const std::function<void(qv::db::TParam&, size_t)>& valor,
             const std::function<void(qv::db::TIBQuery&)>& fila,
             const std::function<void(qv::db::TIBQuery&)>& otros = {});

// Rolls the query's transaction back when it is active, swallowing a
// failure of the rollback itself (the original failure is what counts).
void DeshacerTransaccion(qv::db::TIBQuery& query);

// --- Writers at once ---------------------------------------------------------
//
// Two writers at once are the normal case: two panels, the panel and a
// pushed order, the service's timers. A pairing of a shop element with an
// ERP element is held by the unique key of its link table on the shop id.
// The programs' transactions do not wait on locks: the database refuses the
// second writer's link row at once, while the first writer has not
// committed yet, and refuses a row that another writer has changed and not
// committed. SinOtroEscritor then undoes the second writer's attempt, lets
// it wait for the first writer's transaction to end, and runs the step
// again from its look-up, which then finds the first writer's pairing (or,
// when the first writer rolled back, writes its own). A look-up before the
// write only spares the common case the attempt. The look-up after the wait
// sees the other writer's commit because the callers' transactions are read
// committed, as every road of the programs has them.

// True when the database refused a write because another transaction holds
// what it writes: a key value another writer has stored (committed or not),
// or a row another writer has changed and not committed.
bool EsConflictoDeEscritura(const std::exception& e);

// The other writer did not end within the wait: the step is not done, and
// nothing of it is written. The message names the element and says why.
class EOtroEscritor : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

// How long a writer waits for another that holds what it writes.
inline constexpr int kSegundosEsperaOtroEscritor = 30;
// How many times a step runs in all before its last refusal reaches the caller.
inline constexpr int kIntentosOtroEscritor = 4;

// A read of rows that another writer doing the same step holds: the link
// row of the shop element, or an ERP row the step changes. The text is one
// of the program's own statements; its values are parameters.
struct TFilaDisputada {
  std::string sql;  // e.g. "SELECT MARCA_ FROM PS_MARCA WHERE ID_MANUFACTURER = :ID"
  std::function<void(qv::db::TIBQuery&)> parametros;
};
// The row of the shop element `id` in a link table: "SELECT 1 FROM tabla
// WHERE columna = :ID" (table and column are the program's constants).
TFilaDisputada EnlaceDisputado(const char* tabla, const char* columna, int32_t id);

// Waits, on a read-only transaction of its own on the query's connection
// that reads each row without record versions (a read that waits on the
// lock of an uncommitted change it meets), until the writers holding the
// rows have committed or rolled back. Raises EOtroEscritor naming
// `elemento` ("el fabricante 5") when one of them has not ended within
// `segundos`.
void EsperarOtroEscritor(qv::db::TIBQuery& query, const std::string& elemento,
                         const std::vector<TFilaDisputada>& filas, int segundos = kSegundosEsperaOtroEscritor);

// Runs `paso` on the query's transaction (started when it is not) inside a
// savepoint of its own; `paso` neither commits nor rolls back. When the
// database refuses it because another writer holds what it writes
// (EsConflictoDeEscritura), what that attempt wrote is undone, the other
// writer is waited for (EsperarOtroEscritor on `filas`) and `paso` runs
// again with `trasEspera` true, from its first step: its look-up then finds
// what the other writer left. A failure of another kind, or the refusal of
// the last attempt, undoes what that attempt wrote and reaches the caller.
void SinOtroEscritor(qv::db::TIBQuery& query, const std::string& elemento, const std::vector<TFilaDisputada>& filas,
                     const std::function<void(bool trasEspera)>& paso);

}  // namespace qv::transform
