// The service's checks of the ERP company database at start: its own way of
// opening the company database (which creates the module's version table
// PS_APP_VERSION when missing), the test for that table, the module schema
// version this program expects ("DBVersion" of its version values) and the
// check that the ERP database is at least at "DBVersionERP".
//
// Versions are compared as four numbers, major first (7.4.0.1000 is older
// than 7.5.0.0), never through their joined digits.
#pragma once

#include <optional>
#include <string>

#include "core/Version.h"

namespace qv::core {
class TPrestaShopServerData;
}

namespace qv::service {

// a < b, comparing major, minor, release and build in that order.
bool VersionMenor(const qv::core::TVersion& a, const qv::core::TVersion& b);
// "1.6.1.0" -> 1.6.1.0; nullopt unless the text is four decimal numbers
// joined by points (each of at most 9 digits).
std::optional<qv::core::TVersion> ParsearVersion(const std::string& texto);

// Opens the company database from "BD Ordalis ERP" and creates
// PS_APP_VERSION when it is missing; leaves the connection closed. A
// database error is logged ("Error abriendo BD: ") and answers false; with
// `falta` given, a server that cannot be reached is not logged but told
// there (its name and the error, on one line).
bool AbrirBDEmpresaServicio(qv::core::TPrestaShopServerData& dm, std::string* falta = nullptr);
// True when PS_APP_VERSION exists; opens and closes the company database.
bool ExisteTablaAppVersion(qv::core::TPrestaShopServerData& dm);
// "DBVersion" of this program's version values; 1.0.0.0, with the failure
// logged, when it is missing or malformed.
qv::core::TVersion LeerVersionBD(qv::core::TPrestaShopServerData& dm);
// False when the ERP database's APP_VERSION is older than "DBVersionERP"
// or cannot be read (both logged, and the record's text in `motivo` when
// given); closes the company database. With `falta` given, a database
// that cannot be reached is not logged but told there, and answers false.
bool ComprobarVersionBDERP(qv::core::TPrestaShopServerData& dm, std::string* motivo = nullptr,
                           std::string* falta = nullptr);

}  // namespace qv::service
