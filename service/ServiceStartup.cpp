#include "service/ServiceStartup.h"

#include "service/ServiceVersions.h"

#include <stdexcept>

#include "core/LogFiles.h"
#include "core/ServingSettings.h"
#include "core/ErpConnections.h"
#include "core/Lookups.h"
#include "business/framework/ConfigAlmacen.h"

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

namespace {

// `falta`: the database's name, ": " and the error (TErpConexiones::Falta*).
void Esperar(ModuloServicio& modulo, const std::string& cual, const std::string& nombre, const std::string& falta) {
  const std::string error = falta.rfind(nombre + ": ", 0) == 0 ? falta.substr(nombre.size() + 2) : falta;
  modulo.SetEspera({cual + " " + nombre, error});
  modulo.esperandoBD = true;
}

// A stored port of the database that is no port: a fault of the
// settings, not an outage. The start waits as for a database that does not
// answer (the server answers and keeps the pushes), told once by the start
// handler; each try reads the port again and asks no server while it is no
// port, so that the start completes as soon as the file holds one.
void EsperarAjuste(ModuloServicio& modulo, const std::string& cual, const std::string& ruta,
                   const std::string& texto) {
  modulo.SetEspera({cual + " " + ruta, texto, true});
  modulo.esperandoBD = true;
}

// Under usoBD: from the databases' openings on, as far as they answer.
void PasosConBasesDeDatos(ModuloServicio& modulo, const OpcionesArranque& opciones, bool reintento) {
  auto& dm = *modulo.datos;
  auto& cx = dm.Conexiones();
  if (reintento && (!cx.FaltaSistema().empty() || !cx.PuertoNoValidoSistema().empty())) cx.AbrirBDSistema();
  const std::string carpetaSistema = dm.ConfigAlmacen() ? dm.ConfigAlmacen()->GetRutaBD() : "";
  if (const std::string puerto = cx.PuertoNoValidoSistema(); !puerto.empty())
    return EsperarAjuste(modulo, "de sistema",
                         qv::core::TErpConexiones::UnirRutaServidor(carpetaSistema, qv::core::kSystemDatabaseFile),
                         puerto);
  if (!cx.FaltaSistema().empty())
    return Esperar(modulo, "de sistema", cx.NombreBDSistema(carpetaSistema), cx.FaltaSistema());
  auto ini = dm.Ini();
  const std::string ruta = ini ? ini->ReadString("PrestaShop", "BD Ordalis ERP", "") : std::string();
  if (ruta.empty()) {
    modulo.esperandoBD = false;
    return;
  }
  std::string falta;
  const bool abierta = AbrirBDEmpresaServicio(dm, &falta);
  if (const std::string puerto = cx.PuertoNoValidoEmpresa(); !puerto.empty())
    return EsperarAjuste(modulo, "de empresa", ruta, puerto);
  const std::string empresa = cx.NombreBDEmpresa(ruta);
  if (!falta.empty()) return Esperar(modulo, "de empresa", empresa, falta);
  if (abierta && reintento) {
    // What the data module's start read when the database answered then.
    cx.AlmacenDB.Open();
    qv::core::LeerNumeroDecimales(dm.Settings(), *dm.QueryQuiventa, dm.NumeroDecimales);
    dm.QueryQuiventa->Close();
    if (auto* config = dm.ConfigAlmacen(); config && config->StorageEmpresa) config->LeerConfiguracion();
    cx.AlmacenDB.Close();
  }
  if (!ComprobarVersionBDERP(dm, &modulo.motivoTerminar, &falta)) {
    if (!falta.empty()) return Esperar(modulo, "de empresa", empresa, falta);
    modulo.terminar = true;
    modulo.esperandoBD = false;
    return;
  }
  modulo.versionBD = LeerVersionBD(dm);
  // The wait ends once the migration has run (or failed, and said so): what
  // waits for the start, the queue of pushed orders among them, never works
  // on link tables a script is still changing.
  struct FinEspera {
    ModuloServicio& m;
    ~FinEspera() { m.esperandoBD = false; }
  } fin{modulo};
  AnotarMigracion(modulo, ActualizarBDModulo(dm, *modulo.versionBD, opciones.scripts, opciones.migracion));
}

}  // namespace

void ArrancarModuloDatos(ModuloServicio& modulo, const OpcionesArranque& opciones) {
  std::lock_guard<std::mutex> lock(modulo.usoBD);
  modulo.datos.reset();
  modulo.versionBD.reset();
  modulo.terminar = false;
  modulo.motivoTerminar.clear();
  modulo.esquemaAtrasado = false;
  modulo.esperandoBD = false;
  modulo.SetEspera({});
  // A database that cannot be reached is told by the service's own records
  // of the wait or the outage, not at every try.
  qv::core::TErpConexiones::RegistrarFaltasDeConexion(false);
  // The common set-up opens the log files, the settings, the system database
  // and the company database.
  modulo.datos = std::make_unique<qv::core::TPrestaShopServerData>(opciones.datos);
  auto& dm = *modulo.datos;
  // Serving an order (pushed or swept) follows the settings file, as in the panel.
  qv::core::InstalarAjustesServirPedido();
  dm.Conexiones().AlmacenDB.SetStatementCache(qv::core::TErpConexiones::kSentenciasServicio);
  if (auto logs = dm.Logs()) logs->EnableRotation(dm.CarpetaLog(), dm.CodigoAplicacion());
  PasosConBasesDeDatos(modulo, opciones, false);
}

void ReintentarArranque(ModuloServicio& modulo, const OpcionesArranque& opciones) {
  std::lock_guard<std::mutex> lock(modulo.usoBD);
  if (!modulo.datos || !modulo.esperandoBD) return;
  PasosConBasesDeDatos(modulo, opciones, true);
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
