// What the imports of shop resources share: reading ids and numbers out of
// a shop element (outside input, refused by name when damaged) and the
// treatment of the caller's transaction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/IBX.h"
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

}  // namespace qv::transform
