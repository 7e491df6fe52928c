// The link tables (PS_...) between shop ids and ERP keys, with the columns
// the connector reads, for tests that need them in a fixture company
// database.
#pragma once

#include "standins/erp/testing/ErpTestDb.h"

namespace qv::testing {

// Creates every link table in the fixture's database and commits, so that
// the tables are usable by any transaction afterwards (the fixture's own
// transaction starts again at its next Exec or query).
void CrearTablasEnlace(ErpTestDb& db);

}  // namespace qv::testing
