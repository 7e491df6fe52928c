// Backup and restore of a database through Firebird's services API.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv::db {

// The service manager is reached as "<server>:service_mgr", or locally (the
// embedded engine) as "service_mgr". Paths are paths on that server.
struct ServiceConnection {
  // "host/port" or "host" for a server; empty for the embedded engine.
  std::string server;
  std::string user;
  std::string password;
};

// Backs the database up into backupFile (a path on the database server);
// verbose lines of the service are appended to log when given. Raises
// EIBError on failure.
void BackupDatabase(const ServiceConnection& conn, const std::string& databasePath,
                    const std::string& backupFile, std::vector<std::string>* log = nullptr);

// The same, handing each verbose line of the service to `output` as it
// comes (on the caller's thread, between two reads of the service).
using ServiceOutput = std::function<void(const std::string& line)>;
void BackupDatabase(const ServiceConnection& conn, const std::string& databasePath,
                    const std::string& backupFile, const ServiceOutput& output);

// Restores backupFile into databasePath; replace overwrites an existing file.
void RestoreDatabase(const ServiceConnection& conn, const std::string& backupFile,
                     const std::string& databasePath, bool replace,
                     std::vector<std::string>* log = nullptr);
void RestoreDatabase(const ServiceConnection& conn, const std::string& backupFile,
                     const std::string& databasePath, bool replace, const ServiceOutput& output);

// Splits a connection string into the server part ("host" or "host/port",
// empty for a local path) and the path on that server: the server part is
// what stands before the first ':' ("127.0.0.1/3050:C:\Datos\E.FDB",
// "dbhost:/srv/e.fdb", "[::1]/3050:/srv/e.fdb"), unless that is a single
// letter, a Windows drive ("C:\Datos\E.FDB" is local, as is "/srv/e.fdb").
void SplitConnectionString(const std::string& connection, std::string& server,
                           std::string& path);

}  // namespace qv::db
