// The migration of the link tables: from the version PS_APP_VERSION records
// to the version this program expects, backing the company database up
// first and then running every newer schema script in version order.
//
// At most one migration runs at a time in the process (the start-up and the
// remote method "update" share one lock).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Version.h"
#include "platform/db/IBX.h"

namespace qv::core {
class TPrestaShopServerData;
}
namespace qv::schema {
struct TSchemaScript;
}

namespace qv::service {

// One schema script: its name ("V_1_02_00_000"), the version it brings the
// database to, and how to run it on the company database.
struct ScriptEsquema {
  std::string nombre;
  qv::core::TVersion version;
  std::function<void(qv::db::TIBDatabase&, qv::db::TIBTransaction&)> ejecutar;
};

// The schema scripts this program carries, in version order.
std::vector<ScriptEsquema> ScriptsDelPrograma();
// One of them (or one like them): its merge of the rows its new keys refuse,
// each merge told in both logs as it is committed, then the script.
ScriptEsquema ScriptDe(const qv::schema::TSchemaScript& script);

// What the migrations of this process remember from one attempt to the next:
// the last backup (of which database, at which recorded version) and the
// failure already reported. Guarded by the migration's own lock.
struct MemoriaMigracion {
  bool hayBackup = false;
  std::string conexion;  // the database the backup is of
  qv::core::TVersion version{0, 0, 0, 0};  // PS_APP_VERSION when it was taken
  std::string fichero;
  std::string errorAvisado;  // the failure reported at level 0 and by notice mail
};

struct ResultadoMigracion {
  bool ok = true;
  std::string error;         // the failure when !ok
  int scriptsEjecutados = 0;
  bool backupRealizado = false;
  // No new backup was taken: the last one is of the same database at the
  // same version, and nothing has migrated since.
  bool backupReutilizado = false;
  // The failure is the one an earlier attempt already reported.
  bool falloRepetido = false;
  // The link tables are still older than the program's version after the
  // call (a failed backup or script, or no script that reaches it): the
  // service must not work on them.
  bool atrasada = false;
  qv::core::TVersion registrada{0, 0, 0, 0};  // the version PS_APP_VERSION held at the start
};

struct OpcionesMigracion {
  // Whether the admin panel runs (it is then given 5 s before the backup).
  std::function<bool()> panelEnEjecucion;
  // The wait before the backup while the panel runs.
  int esperaPanelMs = 5000;
  // The backup file for the database path; empty: beside the database file
  // with the date and time (NombreFicheroBackup).
  std::function<std::string(const std::string& rutaBD)> ficheroBackup;
  // Shared by every copy of these options (the start-up, its retries, the
  // retry timer and "update" of one process).
  std::shared_ptr<MemoriaMigracion> memoria = std::make_shared<MemoriaMigracion>();
};

// The migration. A failure to read PS_APP_VERSION raises (as at start-up);
// a failed backup or script is logged and returned: after a failed backup no
// script runs, after a failed script no later one. A failure is reported at
// level 0 and by notice mail once; the same failure again is logged at
// level 2. A new attempt takes no new backup while the last one is of the
// same database at the version it still records.
ResultadoMigracion ActualizarBDModulo(qv::core::TPrestaShopServerData& dm,
                                      const qv::core::TVersion& versionBD,
                                      const std::vector<ScriptEsquema>& scripts,
                                      const OpcionesMigracion& opciones = {});

// True when a process of this machine runs a program of that file name.
bool ProcesoEnEjecucion(const std::string& nombrePrograma);

// Fills PS_IMAGEN_ARTICULO with a row for every picture that already lies
// in the folder of a linked article (DECLINATION minus its position in the
// listing, no date), so that those pictures are not sent again. The query
// is bound to the company database and its transaction, which is committed.
void MarcarTodasImagenesSincronizadas(qv::db::TIBQuery& query);

}  // namespace qv::service
