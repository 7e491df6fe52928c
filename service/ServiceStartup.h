// The service's start-up of the data module: the common set-up, then the
// system database, the company database with the module's version table,
// the ERP database's version check, the expected link-table version and
// the migration. It runs at the program's start (also when it only installs
// or removes the service) and again at every start retry.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/PrestaShopServerData.h"
#include "core/Version.h"
#include "service/SchemaMigration.h"

namespace qv::service {

struct ModuloServicio {
  std::unique_ptr<qv::core::TPrestaShopServerData> datos;
  // The link-table version this program expects; read only when "BD Ordalis
  // ERP" is set.
  std::optional<qv::core::TVersion> versionBD;
  // The ERP database is older than this program needs, or its version
  // cannot be read: the program ends, with this reason (the record's text).
  bool terminar = false;
  std::string motivoTerminar;
  // The link tables are older than this program's scripts (the backup or
  // a script failed): no timed work and no order import runs on them until
  // a later migration (next start, the retry timer, "update") completes.
  std::atomic<bool> esquemaAtrasado{false};
  // The start-up waits for an ERP database that does not answer (at start
  // the service may come before its database server): no import runs on it
  // until the database answers and its checks and migration are done.
  std::atomic<bool> esperandoBD{false};
  // While it waits: which database ("de empresa <its name>") and the error
  // that told it, on one line. `ajuste`: it is not opened for a setting
  // that is not valid (a stored port that is no port): no wait for its
  // server mends that, the file does.
  struct EsperaBD {
    std::string baseDatos, error;
    bool ajuste = false;
  };
  EsperaBD Espera() const {
    std::lock_guard<std::mutex> l(mEspera);
    return espera;
  }
  void SetEspera(EsperaBD e) {
    std::lock_guard<std::mutex> l(mEspera);
    espera = std::move(e);
  }
  // Held by whatever uses the data module's own connections, transactions
  // and queries from a thread that may run beside others (the timers of the
  // main thread and the remote method "update").
  std::mutex usoBD;

 private:
  mutable std::mutex mEspera;
  EsperaBD espera;
};

struct OpcionesArranque {
  qv::core::TPrestaShopServerData::Options datos;
  std::vector<ScriptEsquema> scripts = ScriptsDelPrograma();
  OpcionesMigracion migracion;
};

// Builds the data module and runs the service's start-up sequence. A
// failure to read PS_APP_VERSION before a migration passes to the caller.
// The previous module, if any, must be gone (one per process). An ERP
// database whose server cannot be reached is waited for (esperandoBD, with
// the reason in Espera()): the checks and the migration run once it answers
// (ReintentarArranque); so is one whose stored port is no port, until the
// file holds a port (Espera().ajuste). Only a check that fails on a
// database that answers ends the program (terminar).
void ArrancarModuloDatos(ModuloServicio& modulo, const OpcionesArranque& opciones);
// While the start-up waits for a database: opens it again and, once it
// answers, runs the checks and the migration that were waiting.
void ReintentarArranque(ModuloServicio& modulo, const OpcionesArranque& opciones);

// The migration again, from the version comparison on (the remote method
// "update", the service's retry timer); the error text of a failure, empty
// on success.
std::string ActualizarDesdeRemoto(ModuloServicio& modulo, const OpcionesArranque& opciones);

// Raises, with the record's text, when the link tables are older than the
// program's scripts: what an order import answers then.
void ExigirEsquemaAlDia(const ModuloServicio& modulo);

}  // namespace qv::service
