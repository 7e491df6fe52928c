// The per-call session of a pushed order (RecibirPedido): its own
// connections to the ERP's system and company databases, its own
// transactions, queries, statements and settings storages, its own HTTP
// client, ERP settings object and user object, so that nothing of one call
// is shared with another call or with the timers.
#pragma once

#include <memory>
#include <string>

#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/storage/SettingsStorage.h"

namespace qv::core {
class TPrestaShopServerData;
}
namespace qv::business {
class TConfigAlmacen;
class TUsuario;
}  // namespace qv::business

namespace qv::service {

class TQuiventaSessionData {
 public:
  // Names the session's ini files, creates its ERP settings object on the
  // ERP ini file and opens the system database (AbrirBDSistema); writes a
  // default "RutaBDAlmacen" when the ERP ini file has none.
  explicit TQuiventaSessionData(qv::core::TPrestaShopServerData& dm);
  ~TQuiventaSessionData();
  TQuiventaSessionData(const TQuiventaSessionData&) = delete;
  TQuiventaSessionData& operator=(const TQuiventaSessionData&) = delete;

  // Without "IPServidor" in the ERP ini file, writes the default ERP
  // connection there first; then opens the system database named by
  // "IPServidor" and "RutaBD" and gives the ERP settings object its two
  // storages. A database error is logged and leaves it closed; a server
  // that cannot be reached is not logged (the caller tells an outage once
  // for all its tries) but kept in FaltaSistema.
  void AbrirBDSistema();

  // Opens the company database ("server:path", or the path in the
  // deployment's own form for the server "0.0.0.0"), opens the per-company
  // ini files named by the prefix and reads the ERP settings. A database
  // error is logged ("Error abriendo BD: ") and leaves the company database
  // closed; one of reaching its server is kept in FaltaEmpresa instead. A
  // prefix that could leave the folders (a separator or "..")
  // raises qv::Exception before anything is opened.
  void AbrirBDEmpresa(const std::string& servidor, const std::string& ruta, const std::string& prefijo = "");

  qv::http::HttpClient IdHTTP1;
  qv::db::TIBDatabase AlmacenDB;
  qv::db::TIBTransaction IBTransaction;
  qv::db::TIBQuery IBQuery;
  qv::db::TIBTransaction IBTransactionAux;
  qv::db::TIBQuery IBQueryAux;
  qv::db::TIBSQL IBSQL;
  qv::db::TIBSQL IBSQLAux;
  qv::db::TIBTransaction TranCfgBD;
  qv::db::TIBDatabase BDSISTEMA;
  qv::db::TIBTransaction TranSIS;
  qv::storage::DbSettingsStorage DBStorage;   // the company database's CONFIG
  qv::storage::DbSettingsStorage APPStorage;  // the system database's CONFIG

  // The session's files and folders.
  const std::string& IniERP() const { return iniERP_; }
  const std::string& IniDatos() const { return iniDatos_; }
  const std::string& IniEmpresa() const { return iniEmpresa_; }
  const std::string& IniEmpresaUsuario() const { return iniEmpresaUsuario_; }
  const std::string& CarpetaUsuario() const { return carpetaUsuario_; }
  const std::string& CarpetaComun() const { return carpetaComun_; }

  qv::business::TConfigAlmacen& ConfigAlmacen() { return *config_; }
  // The last failure to reach each database, its name first, on one line
  // (empty when the last opening reached it or failed otherwise).
  const std::string& FaltaSistema() const { return faltaSistema_; }
  const std::string& FaltaEmpresa() const { return faltaEmpresa_; }
  qv::business::TUsuario& Usuario() { return *usuario_; }

 private:
  void Credenciales(qv::db::TIBDatabase& db) const;
  qv::core::TPrestaShopServerData& dm_;
  std::string faltaSistema_, faltaEmpresa_;
  std::string iniERP_, iniDatos_, iniEmpresa_, iniEmpresaUsuario_, carpetaUsuario_, carpetaComun_;
  std::unique_ptr<qv::business::TConfigAlmacen> config_;
  std::unique_ptr<qv::business::TUsuario> usuario_;
};

}  // namespace qv::service
