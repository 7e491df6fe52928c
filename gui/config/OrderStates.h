// The accepted shop order states: rows of PS_CONFIG named 'ESTADOSPEDIDOS'
// whose value is the state id, "-" and the state's name (cut to 50
// characters). They are read and written only once the link tables' schema
// is at 1.2.1.1 or later.
#pragma once

#include <string>
#include <vector>

#include "platform/db/IBX.h"

namespace qv::gui {

inline constexpr const char* kMensajeVersionEstados =
    "Es necesario iniciar el servicio para guardar la configuración de Estados de Pedidos!";

struct EstadoPedido {
  std::string id;
  std::string nombre;
};

enum class GateEstados { SinTabla, SinVersion, Antigua, Correcta };

// The schema check, run on `query` (its text replaced).
GateEstados ComprobarVersionEstados(qv::db::TIBQuery& query);
// The stored states, in the order the database returns them.
std::vector<EstadoPedido> CargarEstadosPedidos(qv::db::TIBQuery& query);
// Replaces the stored states with `estados` inside the query's transaction;
// on a failed insert the transaction is rolled back and the error raised.
void GuardarEstadosPedidos(qv::db::TIBQuery& query, const std::vector<EstadoPedido>& estados);
// The stored value of a state: id + "-" + name, cut to 50 characters.
std::string ValorEstado(const EstadoPedido& e);

}  // namespace qv::gui
