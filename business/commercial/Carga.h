// The load pattern of the business objects' Consulta, in one place: the
// query (its SQL and parameters set) is opened; on a row, the first one is
// read into the object; the query is closed.
#pragma once

#include <cstdint>
#include <functional>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

// Opens the query and, when it returns rows, reads the first with the
// object's LeerCampos, runs `despues` (further loads on the same query) and,
// with marcarCargado, sets new and modified to 0. Closes the query and
// returns the record count. Database errors reach the caller.
int32_t CargarPrimeraFila(TObjetoGestion& objeto, TIBQuery* query, bool marcarCargado = true,
                          const std::function<void()>& despues = {});

// Sets the three state flags of a business object.
inline void FijarEstados(TObjetoGestion& objeto, uint8_t nuevo, uint8_t modificado,
                         uint8_t actualizado) {
  objeto.Nuevo = nuevo;
  objeto.Modificado = modificado;
  objeto.Actualizado = actualizado;
}

}  // namespace qv::business
