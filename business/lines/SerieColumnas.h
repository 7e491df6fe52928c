// The series' optional column groups as the load reads them and the writes
// bind them, in one place: the purchase accounts and the counters that open
// the first group (in the order both list them), and the report formats and
// printers of the second (in the order of the long insert).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "business/lines/Serie.h"

namespace qv::business {

const std::vector<std::pair<const char*, std::string TSerie::*>>& CuentasCompraSerie();
const std::vector<std::pair<const char*, int32_t TSerie::*>>& ContadoresSerie();
const std::vector<std::pair<const char*, std::string TSerie::*>>& FormatosSerie();

}  // namespace qv::business
