/*
 * Sets up one session's own connections to the ERP's system and company databases, with their
 * transactions, queries and configuration. The constructor wires these objects together, works out
 * the ini paths, creates config_ and opens the system database; the company database is opened
 * later, by AbrirBDEmpresa, once the caller names a server, a path and a prefix. Settings and name
 * building come from the data module passed in, which must outlive the session. Connection outages
 * are kept in faltaSistema_ and faltaEmpresa_ for the caller, while other database errors are
 * logged, so a constructed session does not prove that a database is open.
 */
#include "service/SessionData.h"

#include <filesystem>
#include <mutex>

#include "business/commercial/Usuario.h"
#include "business/framework/ConfigAlmacen.h"
#include "core/ErpConnections.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "core/VistaPaths.h"
#include "platform/folders/Folders.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;
using qv::core::TErpConexiones;

namespace {
// Reads see what others have committed, taking the last committed version of a row with a change
// pending, and a lock conflict is reported at once instead of waited for.
const std::vector<std::string> kParams = {"read_committed", "rec_version", "nowait"};

// The ERP ini file is shared by every session and the data module: its
// check-and-write steps run one at a time, so that no writer's value is
// lost to another's rewrite of the file.
std::mutex& MutexIniERP() {
  // Created at the first call, which C++ makes safe between threads, and then shared by all
  // sessions of the process.
  static std::mutex m;
  return m;
}

// A part of a file name that comes from outside: no separator, no "..".
bool ParteDeNombreSegura(const std::string& parte) {
  // "../x" and "a/b" are refused, so a file name built from the part stays in its folder. A zero
  // byte is refused too, since calls that take C strings would cut the name there. An empty part
  // passes.
  return parte.find_first_of("/\\") == std::string::npos && parte.find("..") == std::string::npos &&
         parte.find('\0') == std::string::npos;
}
}  // namespace

TQuiventaSessionData::TQuiventaSessionData(qv::core::TPrestaShopServerData& dm)
    : IdHTTP1(qv::core::CrearClientePreautenticado()),
      IBTransaction(&AlmacenDB),
      IBQuery(&AlmacenDB, &IBTransaction),
      IBTransactionAux(&AlmacenDB),
      IBQueryAux(&AlmacenDB, &IBTransactionAux),
      TranCfgBD(&AlmacenDB),
      TranSIS(&BDSISTEMA),
      DBStorage(&AlmacenDB, &TranCfgBD, "CONFIG"),
      APPStorage(&BDSISTEMA, &TranSIS, "CONFIG"),
      dm_(dm) {
  // IBQuery and IBQueryAux share the connection but not the transaction, so a commit or rollback
  // of one leaves the other's work alone. AlmacenDB gets its default transaction here, before
  // anything opens it.
  for (auto* tr : {&IBTransaction, &IBTransactionAux, &TranCfgBD, &TranSIS}) tr->SetParams(kParams);
  AlmacenDB.SetDefaultTransaction(&IBTransaction);
  AlmacenDB.SetStatementCache(qv::core::TErpConexiones::kSentenciasServicio);
  BDSISTEMA.SetDefaultTransaction(&TranSIS);
  IBSQL.SetDatabase(&AlmacenDB);
  IBSQL.SetTransaction(&IBTransaction);
  IBSQLAux.SetDatabase(&AlmacenDB);
  IBSQLAux.SetTransaction(&IBTransactionAux);
  IdHTTP1.SetTlsMethod(dm.MetodoSSL());

  // The folders under both application-data folders (the data module set
  // the sub-path at start-up; setting it again creates missing folders).
  qv::core::TVistaPaths& paths = qv::core::TVistaPaths::GetInstance();
  const std::string subPath = paths.GetSubPath();
  paths.SetSubPath(subPath);
  carpetaComun_ = paths.GetCommonAppDataPath() + subPath;
  carpetaUsuario_ = paths.GetAppDataPath() + subPath;
  iniERP_ = dm.RutaIniERP();
  // The "DATOS" choice lies directly in the common application-data folder,
  // under the ERP ini file's own name.
  iniDatos_ = paths.GetCommonAppDataPath() + "/" + std::filesystem::path(iniERP_).filename().string();

  // Must exist before AbrirBDSistema, which reads the server and folder from it and attaches the
  // two storages only once the system database has opened.
  config_ = std::make_unique<qv::business::TConfigAlmacen>(iniERP_, nullptr, nullptr);
  config_->SetIniDatos(iniDatos_);
  AbrirBDSistema();
  {
    // Taken only after AbrirBDSistema has returned: that method locks the same mutex, which a
    // thread cannot take twice. Test and write stay under one lock, so a path set by another
    // session is not replaced by the default.
    std::lock_guard<std::mutex> lock(MutexIniERP());
    if (config_->GetRutaBDAlmacen().empty()) {
      const std::string datos = carpetaComun_ + "/Data";
      if (!qv::DirectoryExists(datos)) qv::ForceDirectories(datos);
      config_->SetRutaBDAlmacen(datos + "/ORDALIS.GDB");
    }
  }
  usuario_ = std::make_unique<qv::business::TUsuario>();
}

TQuiventaSessionData::~TQuiventaSessionData() {
  // config_ keeps the addresses of both storages, so they are detached before the storages close,
  // and these close before the databases they read from. Errors are swallowed because an exception
  // leaving a destructor would end the program.
  try {
    if (config_) {
      config_->StorageEmpresa = nullptr;
      config_->StorageSistema = nullptr;
    }
    DBStorage.Close();
    APPStorage.Close();
    AlmacenDB.Close();
    BDSISTEMA.Close();
  } catch (...) {
  }
}

void TQuiventaSessionData::Credenciales(qv::db::TIBDatabase& db) const {
  auto ini = dm_.Ini();
  db.SetUser(ini ? ini->ReadString("Base de datos", "Usuario", "SYSDBA") : "SYSDBA");
  db.SetPassword(ini ? ini->ReadString("Base de datos", "Clave", "quillbrok") : "quillbrok");
}

void TQuiventaSessionData::AbrirBDSistema() {
  {
    std::lock_guard<std::mutex> lock(MutexIniERP());
    // A missing IPServidor means that the connection has not been written yet: server and folder
    // are then stored together, and later sessions find the key and leave both alone. The lock
    // ends with this block, so a slow connection does not hold up other sessions.
    if (!config_->IniERP->ValueExists("Sistema", "IPServidor")) {
      std::string servidor, carpeta;
      config_->ObtenerConexionDatos(servidor, carpeta);
      if (carpeta.empty()) carpeta = carpetaComun_ + "/data";
      config_->SetIPServidor(servidor);
      config_->SetRutaBD(carpeta);
    }
  }
  try {
    const std::string servidor = config_->GetIPServidor();
    const std::string carpeta = config_->GetRutaBD();
    auto ini = dm_.Ini();
    const bool embebido = ini && ini->ReadBool("Base de datos", "Embebido", false);
    if (servidor == "0.0.0.0")
      BDSISTEMA.SetDatabaseName(dm_.Conexiones().NombreBDSistema(carpeta));
    else if (embebido)
      BDSISTEMA.SetDatabaseName(TErpConexiones::UnirRutaServidor(carpeta, qv::core::kSystemDatabaseFile));
    else
      // The ERP's ini names the host; the port is the deployment's, as for
      // every other connection of the program ("PuertoServidor").
      BDSISTEMA.SetDatabaseName(
          (servidor.find('/') != std::string::npos
               ? servidor
               : TErpConexiones::NormalizarServidor(servidor) + "/" + std::to_string(dm_.Conexiones().PuertoServidor())) +
          ":" + TErpConexiones::UnirRutaServidor(carpeta, qv::core::kSystemDatabaseFile));
    Credenciales(BDSISTEMA);
    BDSISTEMA.Open();
    // Attached only after the opening has succeeded, so that the configuration never works through
    // a database that failed to open here.
    config_->StorageEmpresa = &DBStorage;
    config_->StorageSistema = &APPStorage;
    faltaSistema_.clear();
  } catch (const qv::db::EIBError& e) {
    // Cleared before the error is sorted, so that a failure of another kind does not leave an
    // earlier outage's text standing.
    faltaSistema_.clear();
    if (qv::core::EsFaltaDeConexion(e)) {
      // An outage: the caller tells it, once for all its tries.
      faltaSistema_ = BDSISTEMA.DatabaseName() + ": " + qv::TextoEnUnaLinea(e.what());
    } else if (e.ErrorCode() == qv::core::kIscIoError) {
      EscribirLog(kLogError, true, "Sistema", "-",
                  "No existe la base de datos de sistema\n\n\tEjecute Ordalis ERP para recrearla.");
    } else {
      EscribirLog(kLogError, true, "Sistema", "-",
                  std::string("No se puede abrir la base de datos de sistema: ") + e.what());
    }
  }
}

void TQuiventaSessionData::AbrirBDEmpresa(const std::string& servidor, const std::string& ruta,
                                          const std::string& prefijo) {
  const std::string producto = dm_.VersionInfo.ProductName();
  // Tested outside the try block and before the connection is touched: a bad name reaches the
  // caller as an exception and leaves the company already open as it was.
  if (!ParteDeNombreSegura(prefijo) || !ParteDeNombreSegura(producto))
    throw qv::Exception("Nombre de empresa no válido para sus ficheros de configuración: " + prefijo);
  try {
    // Closing first lets one session move from one company database to another.
    AlmacenDB.Close();
    auto ini = dm_.Ini();
    const bool embebido = ini && ini->ReadBool("Base de datos", "Embebido", false);
    if (embebido || servidor == "0.0.0.0")
      AlmacenDB.SetDatabaseName(servidor == "0.0.0.0" ? dm_.Conexiones().NombreBDEmpresa(ruta) : ruta);
    else
      AlmacenDB.SetDatabaseName(servidor + ":" + ruta);
    Credenciales(AlmacenDB);
    AlmacenDB.Open();

    // With the prefix "A1_" and the product "X" the files are "A1_X.ini" in the common and in the
    // user folder. They are set after the opening, so a failed one keeps the former paths, and
    // before LeerConfiguracion, so that it runs with this company's files.
    iniEmpresa_ = carpetaComun_ + "/" + prefijo + producto + ".ini";
    iniEmpresaUsuario_ = carpetaUsuario_ + "/" + prefijo + producto + ".ini";
    config_->SetIniEmpresa(iniEmpresa_);
    config_->SetIniEmpresaUsuario(iniEmpresaUsuario_);

    config_->LeerConfiguracion();
    // Closed and tied again to AlmacenDB, so that nothing it held from the former company database
    // is carried over.
    DBStorage.Close();
    DBStorage.SetDatabase(&AlmacenDB, &TranCfgBD);
    faltaEmpresa_.clear();
  } catch (const qv::db::EIBError& e) {
    faltaEmpresa_.clear();
    if (qv::core::EsFaltaDeConexion(e))
      faltaEmpresa_ = AlmacenDB.DatabaseName() + ": " + qv::TextoEnUnaLinea(e.what());
    else
      EscribirLog(kLogError, true, "Sistema", "-", std::string("Error abriendo BD: ") + qv::TextoEnUnaLinea(e.what()));
  }
}

}  // namespace qv::service
