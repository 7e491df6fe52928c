/*
 * Opens the ERP company database for the service's start, creates the module's version table when
 * it is missing, and checks the versions the start depends on. Version texts become four numbers
 * in ParsearVersion, and VersionMenor sets the minimum against the ERP database's own row. The
 * functions work on the data module's shared AlmacenDB connection with TranSIS as its transaction,
 * so whatever opens the connection closes it again before reporting success. A server that cannot
 * be reached is told through `falta` when the caller gives one; other database errors go to the
 * log.
 */
#include "service/ServiceVersions.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "core/ErpConnections.h"
#include "core/PrestaShopServerData.h"
#include "platform/runtime/StrUtils.h"
#include "service/schema/LinkSchema.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;
using qv::core::kLogInfo;
using qv::core::TVersion;

bool VersionMenor(const TVersion& a, const TVersion& b) {
  // The first part that differs decides, and equal versions answer false, so a database exactly at
  // the minimum passes the check.
  return std::tie(a.Major, a.Minor, a.Release, a.Build) < std::tie(b.Major, b.Minor, b.Release, b.Build);
}

std::optional<TVersion> ParsearVersion(const std::string& texto) {
  int32_t parts[4] = {0, 0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three parts end at a point and the fourth takes all that is left. "1.6.1" fails at
    // its third part, which has no point after it; "1.6.1.0.5" leaves "0.5" as the fourth, whose
    // point fails the digit test below.
    const size_t end = i < 3 ? texto.find('.', pos) : texto.size();
    if (end == std::string::npos) return std::nullopt;
    const std::string part = texto.substr(pos, end - pos);
    // Nine digits reach 999999999, which fits int32_t, so the conversion cannot overflow. The
    // digit test also refuses signs and blanks, which std::stol would let through.
    if (part.empty() || part.size() > 9 ||
        !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
      return std::nullopt;
    parts[i] = static_cast<int32_t>(std::stol(part));
    pos = end + 1;
  }
  return TVersion(parts[0], parts[1], parts[2], parts[3]);
}

bool ExisteTablaAppVersion(qv::core::TPrestaShopServerData& dm) {
  auto& db = dm.Conexiones().AlmacenDB;
  if (!db.Connected()) db.Open();
  EscribirLog(kLogInfo, false, "Sistema", "-", "Comprobando PS_APP_VERSION.");
  bool existe = false;
  try {
    if (db.Connected()) {
      for (const auto& nombre : db.GetTableNames()) {
        // Compared trimmed and in upper case, so neither padding nor case hides the table and has
        // it created twice.
        if (qv::AnsiUpperCase(qv::Trim(nombre)) == "PS_APP_VERSION") {
          existe = true;
          break;
        }
      }
    }
  } catch (...) {
    // Closed before the error goes on, so that a failed listing leaves no open connection behind
    // for the next caller.
    db.Close();
    throw;
  }
  if (existe) EscribirLog(kLogInfo, false, "Sistema", "-", "PS_APP_VERSION existe.");
  db.Close();
  return existe;
}

bool AbrirBDEmpresaServicio(qv::core::TPrestaShopServerData& dm, std::string* falta) {
  auto& cx = dm.Conexiones();
  if (falta) falta->clear();
  try {
    if (!cx.AbrirBDEmpresa()) {
      // Logged, unless its server could not be reached (told by the caller).
      if (falta) *falta = cx.FaltaEmpresa();
      return false;
    }
    if (!ExisteTablaAppVersion(dm)) {
      // The table test has closed the connection, so the script needs it opened again. TranSIS is
      // tied to AlmacenDB before it starts, and a transaction already running is used as it is.
      cx.AlmacenDB.Open();
      cx.TranSIS.SetDefaultDatabase(&cx.AlmacenDB);
      if (!cx.TranSIS.InTransaction()) cx.TranSIS.StartTransaction();
      qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), cx.AlmacenDB, cx.TranSIS);
      cx.AlmacenDB.Close();
    }
    return true;
  } catch (const qv::db::EIBError& e) {
    // Without `falta`, an unreachable server is logged like any other database error.
    if (falta && qv::core::EsFaltaDeConexion(e)) {
      *falta = cx.AlmacenDB.DatabaseName() + ": " + qv::TextoEnUnaLinea(e.what());
      return false;
    }
    qv::core::EscribirLogSinComas(kLogError, "Sistema", "-", std::string("Error abriendo BD: ") + e.what());
    return false;
  }
}

TVersion LeerVersionBD(qv::core::TPrestaShopServerData& dm) {
  const std::string texto = dm.VersionInfo.QueryStringValue("DBVersion");
  auto version = ParsearVersion(texto);
  if (!version) {
    EscribirLog(kLogError, true, "Sistema", "-",
                "'" + texto + "' no es una versión válida (DBVersion)");
    // The start goes on with this version as the expected one instead of stopping.
    return TVersion(1, 0, 0, 0);
  }
  EscribirLog(kLogInfo, false, "Sistema", "-", "La versión de la bbdd : " + texto);
  return *version;
}

// Answers false both for a failed check and for an unreachable database; the caller tells them
// apart by `falta`. The start-up waits and tries again when it holds text, and ends the program
// when it is empty.
bool ComprobarVersionBDERP(qv::core::TPrestaShopServerData& dm, std::string* motivo, std::string* falta) {
  auto& cx = dm.Conexiones();
  bool resultado = false;
  if (falta) falta->clear();
  auto fallo = [motivo](const std::string& texto) {
    EscribirLog(kLogError, true, "Sistema", "-", texto);
    if (motivo) *motivo = texto;
  };
  try {
    auto& q = *dm.QueryQuiventa;
    q.Close();
    if (!cx.AlmacenDB.Connected()) cx.AlmacenDB.Open();
    q.SQL().Clear();
    q.SQL().Add("SELECT V_MAYOR,V_MENOR,V_RELEASE,V_COMPILACION FROM APP_VERSION");
    q.Open();
    TVersion actual(0, 0, 0, 0);
    if (!q.IsEmpty()) {
      actual = TVersion(q.FieldByName("V_MAYOR").AsInteger(), q.FieldByName("V_MENOR").AsInteger(),
                        q.FieldByName("V_RELEASE").AsInteger(), q.FieldByName("V_COMPILACION").AsInteger());
      EscribirLog(kLogInfo, false, "Sistema", "-", "VersionERPDB: " + actual.Texto());
    }
    q.Close();
    if (cx.TranSIS.InTransaction()) cx.TranSIS.Commit();
    const std::string texto = dm.VersionInfo.QueryStringValue("DBVersionERP");
    auto minima = ParsearVersion(texto);
    if (!minima) throw qv::Exception("'" + texto + "' no es una versión válida (DBVersionERP)");
    if (VersionMenor(actual, *minima)) {
      fallo("No es posible iniciar el servicio. La versión mínima de la BD de ERP debe de ser: " + texto);
    } else {
      resultado = true;
    }
  } catch (const qv::db::EIBError& e) {
    if (falta && qv::core::EsFaltaDeConexion(e))
      *falta = cx.AlmacenDB.DatabaseName() + ": " + qv::TextoEnUnaLinea(e.what());
    else
      fallo(std::string("Error al comprobar la versión de DB del ERP: ") + e.what());
    resultado = false;
  } catch (const std::exception& e) {
    fallo(std::string("Error al comprobar la versión de DB del ERP: ") + e.what());
    resultado = false;
  }
  // Reached on success and after the failures caught above, where the read transaction may still
  // be open. The result is already decided, so an error while cleaning up does not change it.
  try {
    if (cx.TranSIS.InTransaction()) cx.TranSIS.Rollback();
    cx.AlmacenDB.Close();
  } catch (...) {
  }
  return resultado;
}

}  // namespace qv::service
