// Small helpers the treasury and purchase objects share: the
// first-free-number walk of the numbered tables, the money rounding of the
// balances and the zero-padded numbers of the refusal messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "business/framework/ObjetoGestion.h"
#include "platform/db/IBX.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

// A next-number scan that found every number up to the key's limit taken.
class ESinNumeroLibre : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

// Walks the open query's first column in ascending order from candidate 1
// and answers the first number not taken. When every number up to `limite`
// is taken, raises ESinNumeroLibre naming `que`. The query stays open.
int32_t PrimerNumeroLibre(qv::db::TIBQuery* query, int64_t limite, const std::string& que);

// The browse moves of the records keyed by several columns: `localizar`
// puts the dataset on the object's row, `tomar` reads the key of the row
// the move lands on. Siguiente / Anterior move one row from the object's
// row (true, also without a dataset); Primero / Ultimo go to the first or
// last row (false on a missing or empty dataset).
enum class TPaso { Siguiente, Anterior, Primero, Ultimo };
bool Navegar(qv::db::TDataSet* ds, TPaso paso, const std::function<void()>& localizar,
             const std::function<void(qv::db::TDataSet*)>& tomar);

// Opens the object's load query (its text and parameters set); on its first
// row lets the object read it and sets new = 0, modified = 0. Closes the
// query and answers the rows found (0 leaves the object as it was).
int32_t ConsultarFila(TObjetoGestion& objeto, qv::db::TIBQuery* query);

// Runs a write of the object (text and parameters set) and leaves it with
// new = 0, modified = 0 and the given updated flag; the rows affected.
int32_t EjecutarEscritura(TObjetoGestion& objeto, qv::db::TIBSQL* sql, uint8_t actualizado);

// The first character of a column's text; the zero character when empty.
char PrimeraLetra(const qv::db::TField& f);
// A one-letter flag as text; the zero character travels as an empty text.
std::string TextoLetra(char c);

// Half away from zero to 2 decimals.
double RedondearCentimos(double valor);

// The number with at least `ancho` digits, zero-padded ("%0.7d").
std::string ConCeros(int64_t numero, int ancho);

}  // namespace qv::business
