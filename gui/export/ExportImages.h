// The file time the image links of the export record.
#pragma once

#include <string>

#include "platform/runtime/DateTime.h"

namespace qv::gui {

// The file's last-write time as a date-time in UTC; 1 January 1601 when the
// file cannot be read.
qv::TDateTime FechaModificacionArchivo(const std::string& ruta);

}  // namespace qv::gui
