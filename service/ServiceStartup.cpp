#include "service/ServiceStartup.h"

#include "service/ServiceVersions.h"

#include <stdexcept>

#include "core/LogFiles.h"
#include "core/ServingSettings.h"

namespace qv::service {

namespace {

std::string TextoEsquemaAtrasado() {
  return "La base de datos de enlaces es anterior a la versión del servicio: no se importan pedidos ni se "
         "actualizan productos hasta que se complete su actualización (se reintentará).";
}

// The outcome of a migration on the module: an older schema stops the
// service's work, with its record (level 0 the first time; a retry that
// finds it still older, or fails as before, logs it at level 2); a completed
// one lets it go on.
void AnotarMigracion(ModuloServicio& modulo, const ResultadoMigracion& r) {
  const bool antes = modulo.esquemaAtrasado.exchange(r.atrasada);
  if (r.atrasada) {
    const bool nuevo = !antes && !r.falloRepetido;
    qv::core::EscribirLog(nuevo ? qv::core::kLogError : qv::core::kLogInfo, true, "Sistema", "-",
                          TextoEsquemaAtrasado() + " Versión de la base de datos: " + r.registrada.Texto() +
                              "; versión del servicio: " + (modulo.versionBD ? modulo.versionBD->Texto() : "") + ".");
  } else if (antes) {
    qv::core::EscribirLog(qv::core::kLogInfo, true, "Sistema", "-",
                          "La base de datos de enlaces está actualizada: el servicio reanuda su trabajo.");
  }
}

}  // namespace

void ExigirEsquemaAlDia(const ModuloServicio& modulo) {
  if (modulo.esquemaAtrasado) throw std::runtime_error(TextoEsquemaAtrasado());
}

void ArrancarModuloDatos(ModuloServicio& modulo, const OpcionesArranque& opciones) {
  std::lock_guard<std::mutex> lock(modulo.usoBD);
  modulo.datos.reset();
  modulo.versionBD.reset();
  modulo.terminar = false;
  modulo.motivoTerminar.clear();
  modulo.esquemaAtrasado = false;
  // The common set-up opens the log files, the settings, the system database
  // and the company database.
  modulo.datos = std::make_unique<qv::core::TPrestaShopServerData>(opciones.datos);
  auto& dm = *modulo.datos;
  // Serving an order (pushed or swept) follows the settings file, as in the panel.
  qv::core::InstalarAjustesServirPedido();
  dm.Conexiones().AlmacenDB.SetStatementCache(qv::core::TErpConexiones::kSentenciasServicio);
  if (auto logs = dm.Logs()) logs->EnableRotation(dm.CarpetaLog(), dm.CodigoAplicacion());
  auto ini = dm.Ini();
  if (!ini || ini->ReadString("PrestaShop", "BD Ordalis ERP", "").empty()) return;
  AbrirBDEmpresaServicio(dm);
  if (!ComprobarVersionBDERP(dm, &modulo.motivoTerminar)) {
    modulo.terminar = true;
    return;
  }
  modulo.versionBD = LeerVersionBD(dm);
  AnotarMigracion(modulo, ActualizarBDModulo(dm, *modulo.versionBD, opciones.scripts, opciones.migracion));
}

std::string ActualizarDesdeRemoto(ModuloServicio& modulo, const OpcionesArranque& opciones) {
  std::lock_guard<std::mutex> lock(modulo.usoBD);
  if (!modulo.datos) return "El módulo de datos no está disponible";
  if (!modulo.versionBD) return "No hay base de datos de empresa configurada (BD Ordalis ERP)";
  try {
    const ResultadoMigracion r = ActualizarBDModulo(*modulo.datos, *modulo.versionBD, opciones.scripts, opciones.migracion);
    AnotarMigracion(modulo, r);
    return r.ok ? std::string() : r.error;
  } catch (const std::exception& e) {
    qv::core::EscribirLog(qv::core::kLogError, true, "Sistema", "-",
                          std::string("Ha habido un problema actualizando la Base de Datos a la nueva versión \n") + e.what());
    return e.what();
  }
}

}  // namespace qv::service
