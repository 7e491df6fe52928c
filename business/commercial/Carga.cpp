/*
 * Loads an object from the first row of a prepared query and reports how many records there were.
 */
#include "business/commercial/Carga.h"

#include "business/framework/Sentencia.h"

namespace qv::business {

int32_t CargarPrimeraFila(TObjetoGestion& objeto, TIBQuery* query, bool marcarCargado,
                          const std::function<void()>& despues) {
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    objeto.LeerCampos(query);
    // Runs before the flags are cleared, so marcarCargado has the last word.
    if (despues) despues();
    if (marcarCargado) {
      objeto.Nuevo = 0;
      objeto.Modificado = 0;
    }
  }
  query->Close();
  return filas;
}

}  // namespace qv::business
