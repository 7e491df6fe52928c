/*
 * Finds the lowest gap by walking a candidate along the ascending rows.
 */
#include "business/commercial/NumeroLibre.h"

#include "business/framework/Sentencia.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

int32_t PrimerNumeroLibre(qv::db::TIBQuery* query, int32_t maximo, const std::string& que) {
  Abrir(query);
  int32_t candidato = 1;
  for (query->First(); !query->Eof() && candidato <= maximo; query->Next()) {
    const int32_t numero = query->Fields(0).AsInteger();
    // A repeated number also falls below the candidate and is skipped.
    if (numero < candidato) continue;  // 0 or below: not a number in use
    // With rows 1, 2, 4 the candidate is 3 on meeting 4.
    if (numero != candidato) break;
    ++candidato;
  }
  query->Close();
  if (candidato > maximo) {
    throw qv::Exception("No hay ningún número libre de " + que + " (1 a " +
                        std::to_string(maximo) + ")");
  }
  return candidato;
}

}  // namespace qv::business
