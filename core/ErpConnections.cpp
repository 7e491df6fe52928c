/*
 * Opens and closes the two ERP databases and builds their connection strings from the deployment
 * settings. The constructor ties the transactions and CONFIG storages to the databases and reads
 * addresses and ports, but connects nothing; the two opening methods do that. Each opening closes
 * what was open, stops early on an invalid port, then sets name and credentials and connects.
 * Failures end up in the log, or in a per-database fault text when the process-wide logging flag
 * was off at construction.
 */
#include "core/ErpConnections.h"

#include <atomic>
#include <string_view>

#include "business/framework/ConfigAlmacen.h"
#include "core/LogFiles.h"
#include "core/PortSettings.h"
#include "platform/runtime/IniFile.h"

namespace qv::core {

namespace {

// Firebird options: each statement sees what others have committed, a row with an uncommitted
// change is read in its last committed version, and a lock conflict fails at once instead of
// waiting.
const std::vector<std::string> kTransactionParams = {"read_committed", "rec_version", "nowait"};

constexpr const char* kSection = "PrestaShop";
constexpr const char* kDbSection = "Base de datos";

std::atomic<bool> g_registrarFaltas{true};

}  // namespace

// Decides by the start of the message, not by error code, so it depends on the database layer
// keeping that wording and putting nothing before it.
bool EsFaltaDeConexion(const qv::db::EIBError& e) {
  return std::string_view(e.what()).starts_with("Sin conexión con la base de datos");
}

void TErpConexiones::RegistrarFaltasDeConexion(bool registrar) { g_registrarFaltas = registrar; }

TErpConexiones::TErpConexiones(const SettingsHolder* settings, qv::business::TConfigAlmacen* config)
    : TranSIS(&AlmacenDB),
      TranConfigSIS(&BDSISTEMA),
      TranPed(&AlmacenDB),
      TranArt(&AlmacenDB),
      TranCfgBD(&AlmacenDB),
      APPStorage(&BDSISTEMA, &TranConfigSIS, "CONFIG"),
      DBStorage(&AlmacenDB, &TranCfgBD, "CONFIG"),
      settings_(settings),
      config_(config),
      registrarFaltas_(g_registrarFaltas.load()) {
  for (qv::db::TIBTransaction* tr : {&TranSIS, &TranConfigSIS, &TranPed, &TranArt, &TranCfgBD})
    tr->SetParams(kTransactionParams);
  AlmacenDB.SetDefaultTransaction(&TranSIS);
  BDSISTEMA.SetDefaultTransaction(&TranConfigSIS);
  if (auto ini = Ini()) {
    ipServidor_ = ini->ReadString(kSection, "IpServidor", "127.0.0.1");
    ipEmpresa_ = ini->ReadString(kSection, "IpEmpresa", "127.0.0.1");
    LeerPuerto(*ini, "PuertoServidor", puertoServidor_, errorPuertoServidor_);
    LeerPuerto(*ini, "PuertoEmpresa", puertoEmpresa_, errorPuertoEmpresa_);
  } else {
    ipServidor_ = ipEmpresa_ = "127.0.0.1";
  }
}

// The storages close before the databases they read from. The settings object loses a storage
// pointer only if it still points to this object's own, so storages set by another connection
// object stay. No exception may leave a destructor.
TErpConexiones::~TErpConexiones() {
  try {
    APPStorage.Close();
    DBStorage.Close();
    if (config_) {
      if (config_->StorageSistema == &APPStorage) config_->StorageSistema = nullptr;
      if (config_->StorageEmpresa == &DBStorage) config_->StorageEmpresa = nullptr;
    }
    BDSISTEMA.Close();
    AlmacenDB.Close();
  } catch (...) {
  }
}

std::shared_ptr<qv::IniFile> TErpConexiones::Ini() const {
  return settings_ ? settings_->Get() : nullptr;
}

void TErpConexiones::SetCredentials(qv::db::TIBDatabase& db) const {
  auto ini = Ini();
  db.SetUser(ini ? ini->ReadString(kDbSection, "Usuario", "SYSDBA") : "SYSDBA");
  db.SetPassword(ini ? ini->ReadString(kDbSection, "Clave", "quillbrok") : "quillbrok");
}

bool TErpConexiones::Embebido() const {
  auto ini = Ini();
  return ini && ini->ReadBool(kDbSection, "Embebido", false);
}

// The fault text is overwritten on each read, so a mended value clears it. The port changes only
// when a value was obtained; otherwise the old number stays, but the getters raise while the fault
// text is set.
void TErpConexiones::LeerPuerto(const qv::IniFile& ini, const char* clave, int& puerto, std::string& error) const {
  const PuertoGuardado leido = LeerPuertoGuardado(ini, kSection, clave, 3050);
  error = leido.error;
  if (leido.puerto) puerto = *leido.puerto;
}

// The condition groups as (no fault or embedded): either one gives an empty text.
std::string TErpConexiones::PuertoNoValidoSistema() const {
  return errorPuertoServidor_.empty() || Embebido() ? std::string() : errorPuertoServidor_;
}

std::string TErpConexiones::PuertoNoValidoEmpresa() const {
  return errorPuertoEmpresa_.empty() || Embebido() ? std::string() : errorPuertoEmpresa_;
}

int TErpConexiones::PuertoServidor() const {
  if (!errorPuertoServidor_.empty()) throw qv::db::EIBError(errorPuertoServidor_, 0, 0);
  return puertoServidor_;
}

int TErpConexiones::PuertoEmpresa() const {
  if (!errorPuertoEmpresa_.empty()) throw qv::db::EIBError(errorPuertoEmpresa_, 0, 0);
  return puertoEmpresa_;
}

std::string TErpConexiones::NormalizarServidor(const std::string& ip) {
  if (ip.empty() || ip == "0.0.0.0") return "127.0.0.1";
  return ip;
}

// "/srv/erp" gives "/srv/erp/" plus the file, "C:\erp" gives "C:\erp\" plus the file, and a folder
// already ending in either delimiter is used as it stands. An empty folder counts as non-POSIX and
// yields a backslash before the file.
std::string TErpConexiones::UnirRutaServidor(const std::string& carpeta, const std::string& fichero) {
  const bool posix = !carpeta.empty() && carpeta[0] == '/' && carpeta.find('\\') == std::string::npos;
  const char delim = posix ? '/' : '\\';
  if (!carpeta.empty() && (carpeta.back() == '/' || carpeta.back() == '\\')) return carpeta + fichero;
  return carpeta + delim + fichero;
}

std::string TErpConexiones::NombreBDSistema(const std::string& rutaBD) const {
  const std::string path = UnirRutaServidor(rutaBD, kSystemDatabaseFile);
  if (Embebido()) return path;
  return NormalizarServidor(ipServidor_) + "/" + std::to_string(PuertoServidor()) + ":" + path;
}

// Unlike the system database, `ruta` already names the file, so nothing is joined to it.
std::string TErpConexiones::NombreBDEmpresa(const std::string& ruta) const {
  if (Embebido()) return ruta;
  return NormalizarServidor(ipEmpresa_) + "/" + std::to_string(PuertoEmpresa()) + ":" + ruta;
}

void TErpConexiones::AbrirBDSistema() {
  if (auto ini = Ini()) {
    ipServidor_ = ini->ReadString(kSection, "IpServidor", "127.0.0.1");
    // Only a faulty port is read again; a valid one holds for the life of this object, while the
    // address above is refreshed each time.
    if (!errorPuertoServidor_.empty()) LeerPuerto(*ini, "PuertoServidor", puertoServidor_, errorPuertoServidor_);
  }
  APPStorage.Close();
  if (BDSISTEMA.Connected()) BDSISTEMA.Close();
  if (const std::string puerto = PuertoNoValidoSistema(); !puerto.empty()) {
    // A fault of the settings: no server is asked, on this port or another.
    BDSISTEMA.SetDatabaseName("");
    faltaSistema_.clear();
    if (registrarFaltas_) EscribirLog(kLogError, true, "Sistema", "-", "Error abriendo BD de sistema: " + puerto);
    return;
  }
  try {
    BDSISTEMA.SetDatabaseName(NombreBDSistema(config_ ? config_->GetRutaBD() : std::string()));
    SetCredentials(BDSISTEMA);
    BDSISTEMA.Open();
    if (config_) {
      // Both storages are handed over here, although the company database is opened separately by
      // AbrirBDEmpresa.
      config_->StorageSistema = &APPStorage;
      config_->StorageEmpresa = &DBStorage;
    }
    faltaSistema_.clear();
  } catch (const qv::db::EIBError& e) {
    // Copied before the name is cleared, because the fault text below still needs it.
    const std::string nombre = BDSISTEMA.DatabaseName();
    BDSISTEMA.SetDatabaseName("");
    faltaSistema_.clear();
    if (EsFaltaDeConexion(e)) faltaSistema_ = nombre + ": " + TextoEnUnaLinea(e.what());
    if (!faltaSistema_.empty() && !registrarFaltas_) {
      // Told by the program's own records of the outage.
    } else if (e.ErrorCode() == kIscIoError) {
      // This code gets a plain message saying the database does not exist, in place of the
      // engine's own text.
      EscribirLog(kLogError, true, "Sistema", "-",
                  "Error abriendo BD de sistema: No existe la base de datos de sistema");
    } else {
      EscribirLog(kLogError, true, "Sistema", "-",
                  std::string("Error abriendo BD de sistema: BDSistema: ") + kSystemDatabaseFile +
                      ";\nErrorCode: " + std::to_string(e.ErrorCode()) + ";\nError: " + e.what());
    }
  }
}

bool TErpConexiones::AbrirBDEmpresa() {
  auto ini = Ini();
  const std::string ruta = ini ? ini->ReadString(kSection, "BD Ordalis ERP", "") : std::string();
  // The company address is not refreshed here: only the path, and a port that was faulty, are read
  // again.
  if (ini && !errorPuertoEmpresa_.empty()) LeerPuerto(*ini, "PuertoEmpresa", puertoEmpresa_, errorPuertoEmpresa_);
  DBStorage.Close();
  AlmacenDB.Close();
  if (const std::string puerto = PuertoNoValidoEmpresa(); !puerto.empty()) {
    AlmacenDB.SetDatabaseName("");
    faltaEmpresa_.clear();
    if (registrarFaltas_) EscribirLog(kLogError, true, "Sistema", "-", "Error abriendo BD: " + puerto);
    return false;
  }
  try {
    AlmacenDB.SetDatabaseName(NombreBDEmpresa(ruta));
    SetCredentials(AlmacenDB);
    AlmacenDB.Open();
    faltaEmpresa_.clear();
    return true;
  } catch (const qv::db::EIBError& e) {
    faltaEmpresa_.clear();
    // The name can be read directly, since this failure path does not clear it as AbrirBDSistema
    // does.
    if (EsFaltaDeConexion(e)) faltaEmpresa_ = AlmacenDB.DatabaseName() + ": " + TextoEnUnaLinea(e.what());
    // Silent only for an unreachable server with logging off; a refused login, for instance, is
    // still logged. Commas in the error become blanks, as commas separate the fields of a log
    // record.
    if (faltaEmpresa_.empty() || registrarFaltas_)
      EscribirLogSinComas(kLogError, "Sistema", "-", std::string("Error abriendo BD: ") + e.what());
    return false;
  }
}

}  // namespace qv::core
