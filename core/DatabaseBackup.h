// The backup of the ERP company database through Firebird's services API:
// the service's before a schema migration and the panel's backup dialog.
// The backup lies beside the database file on its server: the path without
// its final extension, ".yyyymmdd.HHmmss", ".FBK".
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "platform/db/IBServices.h"

namespace qv::core {

struct PartesConexion {
  std::string servidor;  // host; empty for a local path (the embedded engine)
  std::string puerto;    // may be empty
  std::string ruta;      // the database file on its server
};

// "host/port:path", "host:path" or a local path. The server part ends at the
// first ':' after the host ("127.0.0.1/3050:/srv/e.fdb" is remote; a drive
// letter "C:\..." is a local path).
PartesConexion DividirCadenaConexion(const std::string& conexion);

// The backup file for a database path and a local time: only the final
// extension of the file name is taken away ("/d/a.fdb.fdb" keeps "/d/a.fdb").
std::string NombreFicheroBackup(const std::string& rutaBD, std::time_t cuando);

struct CredencialesBD {
  std::string usuario;
  std::string clave;
};

// The services connection for a database's server: local (the embedded
// engine) without a server, else "host" or "host/port".
qv::db::ServiceConnection ConexionServicio(const PartesConexion& partes, const CredencialesBD& credenciales);

// Runs `backup`, which has the database server write the copy `fichero` of
// the database, so that the copy ends no more open than the database file
// (its read and write bits, its account and group): when the database file
// lies on this machine the copy is made beforehand, empty, with that mode and
// the database file's account (or group) where this process may give them,
// so that the server, which may write under its own account, writes into it;
// afterwards the mode is set again, should the server have made the file
// anew. A copy left more open than the database is recorded (level 1). An
// empty copy made here is removed when the backup fails.
void BackupConModoDeLaBaseDeDatos(const PartesConexion& partes, const std::string& fichero,
                                  const std::function<void()>& backup);

// Backs the database of the connection string up into `ficheroBackup` and
// waits for the server to finish. True, with the record "Backup de la base
// de datos realizado correctamente.", only when the backup service ended
// without error; otherwise "Excepción haciendo backup: " and the message
// (level 0) and false.
bool RealizarBackup(const std::string& conexion, const CredencialesBD& credenciales,
                    const std::string& ficheroBackup);

}  // namespace qv::core
