// The next-free-number scan of the tables numbered by hand (offers,
// commission tables, vouchers): the lowest number from 1 to a cap that the
// table does not hold.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/IBX.h"

namespace qv::business {

// Opens the query (its first column the numbers in use, in ascending order)
// and returns the lowest number from 1 to maximo missing from it. Raises
// qv::Exception, naming que, when every number up to maximo is in use. The
// query is left closed; database errors reach the caller.
int32_t PrimerNumeroLibre(qv::db::TIBQuery* query, int32_t maximo, const std::string& que);

}  // namespace qv::business
