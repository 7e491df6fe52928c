#include "service/PushedOrder.h"

#include <stdexcept>

#include "core/LogFiles.h"
#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "service/ServiceStartup.h"
#include "service/SessionData.h"

namespace qv::service {

void RecibirPedido(ModuloServicio& modulo, const std::string& idPedido) {
  if (!modulo.datos) throw std::runtime_error("El módulo de datos no está disponible");
  auto ini = modulo.datos->Ini();
  TQuiventaSessionData sesion(*modulo.datos);
  if (ini->ReadString("PrestaShop", "Serie PrestaShop", "").empty() ||
      ini->ReadString("PrestaShop", "Almacen PrestaShop", "").empty()) {
    qv::core::EscribirLog(qv::core::kLogError, true, "Sistema", "-",
                          "Error al importar pedido, no hay ni serie/almacén configurados");
    return;
  }
  sesion.AbrirBDEmpresa("0.0.0.0", ini->ReadString("PrestaShop", "BD Ordalis ERP", ""));
  if (!sesion.AlmacenDB.Connected()) throw std::runtime_error("No se puede abrir la base de datos de empresa");
  if (qv::core::PedidoImportado(sesion.IBQuery, idPedido)) {
    sesion.IBQuery.Close();
    return;
  }
  sesion.IBQuery.Close();
  throw std::runtime_error("El pedido " + idPedido +
                           " no se ha importado: la importación de pedidos no está disponible en esta versión del servicio");
}

}  // namespace qv::service
