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

// Whether a server part names this machine (or none: the embedded engine).
bool EnEstaMaquina(const std::string& servidor);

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

// Runs `backup`, which has the database server write a copy of the
// database into the file it is given, so that the copy ends no more open
// than the database file (its read and write bits, its account and group):
// when the database file lies on this machine the copy is made beforehand,
// empty, with that mode and the database file's account (or group) where
// this process may give them, so that the server, which may write under its
// own account, writes into it; afterwards the mode is set again, should the
// server have made the file anew. Where this process cannot make it so
// beside the database (the server's own folder, or an account that cannot
// hand a file to the server's group), the copy goes into the folder of the
// service's own backups beside the database (CarpetaBackupsPropia), when
// there is one. Returns the file written: `fichero` or the one in that
// folder. A copy left more open than the database, and one whose mode this
// account cannot check (a database of this machine in a folder it may not
// pass through), is recorded at level 0 with what the user does about it;
// `aviso`, when given, receives that record's text (empty otherwise).
// An empty copy made here is removed when the backup fails.
std::string BackupConModoDeLaBaseDeDatos(const PartesConexion& partes, const std::string& fichero,
                                         const std::function<void(const std::string& fichero)>& backup,
                                         std::string* aviso = nullptr);

// The folder of the service's own backups beside a database file:
// "<folder of the database>/Copias Quiventa". INSTALL (run as root) makes it
// for the service's account: that account's, with the database file's group
// (the server's), mode 2770, so that the server writes there, the files it
// writes keep that group and nobody else reaches them.
std::string CarpetaBackupsPropia(const std::string& rutaBD);
// Makes (or brings to that owner, group and mode) the folder for a local
// database file; false with the reason when that fails.
bool PrepararCarpetaBackupsPropia(const std::string& rutaBD, unsigned uid, std::string& error);

// Backs the database of the connection string up into `ficheroBackup` and
// waits for the server to finish. True, with the record "Backup de la base
// de datos realizado correctamente en el archivo <name> de la carpeta
// <folder>." (of the file written), only when the backup service ended
// without error; otherwise "Excepción haciendo backup: " and the message
// (level 0) and false.
// `hecho`, when given, receives the file written (see BackupConModoDeLaBaseDeDatos).
bool RealizarBackup(const std::string& conexion, const CredencialesBD& credenciales,
                    const std::string& ficheroBackup, std::string* hecho = nullptr);

}  // namespace qv::core
