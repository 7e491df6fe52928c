#include "core/DatabaseBackup.h"

#include <exception>
#include <vector>

#include "core/LogFiles.h"

namespace qv::core {

PartesConexion DividirCadenaConexion(const std::string& conexion) {
  PartesConexion partes;
  std::string servidor;
  qv::db::SplitConnectionString(conexion, servidor, partes.ruta);
  // "[::1]/3050" keeps the brackets of the address; the port follows the
  // last '/' of the server part.
  const size_t close = servidor.rfind(']');
  const size_t slash = servidor.find('/', close == std::string::npos ? 0 : close);
  if (slash == std::string::npos) {
    partes.servidor = servidor;
  } else {
    partes.servidor = servidor.substr(0, slash);
    partes.puerto = servidor.substr(slash + 1);
  }
  return partes;
}

std::string NombreFicheroBackup(const std::string& rutaBD, std::time_t cuando) {
  const size_t nameStart = rutaBD.find_last_of("/\\");
  const size_t dot = rutaBD.rfind('.');
  std::string base = rutaBD;
  if (dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart)) base.resize(dot);
  std::tm tm{};
  localtime_r(&cuando, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, ".%04d%02d%02d.%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return base + stamp + ".FBK";
}

qv::db::ServiceConnection ConexionServicio(const PartesConexion& partes, const CredencialesBD& credenciales) {
  qv::db::ServiceConnection sc;
  if (!partes.servidor.empty())
    sc.server = partes.puerto.empty() ? partes.servidor : partes.servidor + "/" + partes.puerto;
  sc.user = credenciales.usuario;
  sc.password = credenciales.clave;
  return sc;
}

bool RealizarBackup(const std::string& conexion, const CredencialesBD& credenciales,
                    const std::string& ficheroBackup) {
  try {
    const PartesConexion partes = DividirCadenaConexion(conexion);
    const qv::db::ServiceConnection sc = ConexionServicio(partes, credenciales);
    std::vector<std::string> salida;
    // Returns once the server has written the whole backup; a failure of the
    // backup itself comes back as an exception here.
    qv::db::BackupDatabase(sc, partes.ruta, ficheroBackup, &salida);
    EscribirLog(kLogInfo, true, "Sistema", "-",
                          "Backup de la base de datos realizado correctamente.");
    return true;
  } catch (const std::exception& e) {
    EscribirLog(kLogError, true, "Sistema", "-",
                          std::string("Excepción haciendo backup: ") + e.what());
    return false;
  }
}

}  // namespace qv::core
