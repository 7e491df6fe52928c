// The link-table schema: the module's tables, triggers and database events in
// the ERP's company database, as an ordered set of scripts. Each script is
// named after the version it brings the database to ("V_1_02_01_001" is
// 1.2.1.1), writes that version into PS_APP_VERSION as its last step, and may
// run again on a database where it ran part-way. A script runs on any data
// its previous version allowed: where it puts a key in place that such rows
// break, those rows are first brought into the new key (merged or removed),
// and what was done is reported back as texts for the log.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/IBX.h"

namespace qv::schema {

// Major, minor, release and build.
using TSchemaVersion = std::array<int, 4>;

struct TSchemaScript {
  std::string Name;        // "V_1_00_00_000"
  TSchemaVersion Version;  // the four numbers of the name
  std::string_view Text;   // the script, statements ended by ';' or "SET TERM"'s terminator
  // Brings the rows that the script's new keys would refuse into them, in
  // `tr` (committed): one text per merged element; null for most scripts.
  std::vector<std::string> (*Reconcile)(qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) = nullptr;
};

// Every schema script, sorted by name (which is version order).
const std::vector<TSchemaScript>& SchemaScripts();

// The version of the last script: what a database holds once migrated.
TSchemaVersion LatestSchemaVersion();

// The data module's script that creates the empty version table
// PS_APP_VERSION when the company database has none.
std::string_view AppVersionScript();

// Runs one script on an open database: its reconciliation of the rows its new
// keys refuse first (committed on its own), then the script: each
// data-definition statement is committed as it runs, data statements run in
// `tr`, and "COMMIT" commits both. Raises the database's error of the first
// statement that fails, after rolling back what was not committed yet.
// Returns the reconciliation's texts (what was merged), empty when nothing was.
std::vector<std::string> RunSchemaScript(const TSchemaScript& script, qv::db::TIBDatabase& db,
                                         qv::db::TIBTransaction& tr);
void RunSchemaScript(std::string_view text, qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr);

}  // namespace qv::schema
