// The two Firebird databases of the ERP and their components: the system
// database (ORDALISERP.SISTEMA.FDB in the ERP's data folder, whose CONFIG
// table is the system settings storage) and the company database (its
// CONFIG table is the company settings storage), with the transactions the
// connector works in.
//
// Connection strings take Firebird's TCP form "address/port:path". The
// path keeps the form of the database server (a Windows server's "C:\..."
// or a POSIX server's "/..."). With the deployment setting "Embebido" of
// section "Base de datos" on, the databases are opened by their paths alone
// through the embedded engine of this machine.
//
// The database administrator's user name and password are deployment
// settings ("Usuario" and "Clave" of section "Base de datos"); they are
// never written to a log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Settings.h"
#include "platform/db/IBX.h"
#include "platform/runtime/StrUtils.h"
#include "platform/storage/SettingsStorage.h"

namespace qv::business {
class TConfigAlmacen;
}

namespace qv::core {

inline constexpr const char* kSystemDatabaseFile = "ORDALISERP.SISTEMA.FDB";
inline constexpr int64_t kIscIoError = 335544344;  // the database file cannot be read (missing)

// A database error that says the server could not be reached or the
// connection broke (the database layer's "Sin conexión con la base de
// datos: " errors): waiting may mend it, unlike a refused login or a
// missing file.
bool EsFaltaDeConexion(const qv::db::EIBError& e);

class TErpConexiones {
 public:
  // Reads the company database's address and both ports now (they hold
  // until the next start; a port that is no port, below, is read again at
  // each opening) and the rest at every opening. `config` is the ERP
  // settings object that receives the storages; neither is owned.
  TErpConexiones(const SettingsHolder* settings, qv::business::TConfigAlmacen* config);
  ~TErpConexiones();
  TErpConexiones(const TErpConexiones&) = delete;
  TErpConexiones& operator=(const TErpConexiones&) = delete;

  // Connects the system database and, on success, gives the ERP settings
  // object its storages. A database error is logged and leaves it closed
  // with an empty database name.
  void AbrirBDSistema();
  // Connects the company database from the current "BD Ordalis ERP"; false
  // after a database error (logged). Other errors pass to the caller.
  bool AbrirBDEmpresa();
  // For a program that tells an outage in records of its own (the
  // service): a failure to reach a database is not logged by the two
  // openings above but kept, on one line, for FaltaSistema / FaltaEmpresa;
  // nor is a port that is no port (PuertoNoValidoSistema / Empresa). Read
  // by the connections made after the call.
  static void RegistrarFaltasDeConexion(bool registrar);
  // The last failure to reach each database (empty after an opening that
  // reached it, or failed otherwise).
  const std::string& FaltaSistema() const { return faltaSistema_; }
  const std::string& FaltaEmpresa() const { return faltaEmpresa_; }

  // A stored "PuertoServidor" / "PuertoEmpresa" that is no port ("5a7";
  // a missing or empty key is none: 3050 stands): the text that tells it,
  // naming the key, the section and the file; empty when the port is one,
  // or plays no part (the embedded engine). No server is asked for that
  // database then: its opening fails with this text (logged "Error
  // abriendo BD de sistema: " / "Error abriendo BD: " and the text), its
  // database name is left empty, and the names and ports below raise it as
  // a database error. While it is no port it is read again at each opening,
  // so that the file, once mended, counts from the next one.
  std::string PuertoNoValidoSistema() const;
  std::string PuertoNoValidoEmpresa() const;

  // "address/port:path" (or the path alone on the embedded engine).
  std::string NombreBDSistema(const std::string& rutaBD) const;
  std::string NombreBDEmpresa(const std::string& ruta) const;

  // The address part as used: empty and "0.0.0.0" become "127.0.0.1".
  static std::string NormalizarServidor(const std::string& ip);
  // The folder and the file joined with the folder's own delimiter (a
  // backslash unless the folder is a POSIX path).
  static std::string UnirRutaServidor(const std::string& carpeta, const std::string& fichero);

  const std::string& IpServidor() const { return ipServidor_; }
  const std::string& IpEmpresa() const { return ipEmpresa_; }
  int PuertoServidor() const;
  int PuertoEmpresa() const;

  // How many prepared statements the service's company connections keep
  // for the next statement of the same text (TIBDatabase::SetStatementCache):
  // the order road's documents set the same texts again for every line and
  // every order. The admin panel keeps none, so that its connection never
  // holds a table that the service's migration changes.
  static constexpr size_t kSentenciasServicio = 64;

  qv::db::TIBDatabase BDSISTEMA;
  qv::db::TIBDatabase AlmacenDB;
  qv::db::TIBTransaction TranSIS;     // the company database's general transaction
  qv::db::TIBTransaction TranConfigSIS;  // reads of the system CONFIG table
  qv::db::TIBTransaction TranPed;
  qv::db::TIBTransaction TranArt;
  qv::db::TIBTransaction TranCfgBD;   // reads of the company CONFIG table
  qv::storage::DbSettingsStorage APPStorage;
  qv::storage::DbSettingsStorage DBStorage;

 private:
  std::shared_ptr<qv::IniFile> Ini() const;
  void SetCredentials(qv::db::TIBDatabase& db) const;
  bool Embebido() const;
  // Reads one of the two ports into its value and its fault text.
  void LeerPuerto(const qv::IniFile& ini, const char* clave, int& puerto, std::string& error) const;

  const SettingsHolder* settings_;
  qv::business::TConfigAlmacen* config_;
  std::string ipServidor_;
  std::string ipEmpresa_;
  int puertoServidor_ = 3050;
  int puertoEmpresa_ = 3050;
  std::string errorPuertoServidor_, errorPuertoEmpresa_;
  bool registrarFaltas_ = true;
  std::string faltaSistema_, faltaEmpresa_;
};

}  // namespace qv::core
