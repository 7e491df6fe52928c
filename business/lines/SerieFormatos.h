// The series' report formats and printers, in the order in which the long
// insert lists them and the load reads them: the second optional column
// group of SERIE, shared by the load and the writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "business/lines/Serie.h"

namespace qv::business {

const std::vector<std::pair<const char*, std::string TSerie::*>>& FormatosSerie();

}  // namespace qv::business
