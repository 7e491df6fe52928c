#include "core/DatabaseBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

bool EnEstaMaquina(const std::string& servidor) {
  return servidor.empty() || servidor == "localhost" || servidor == "127.0.0.1" || servidor == "::1" ||
         servidor == "[::1]";
}

std::string Octal(unsigned modo) {
  std::string s;
  for (int shift = 6; shift >= 0; shift -= 3) s += static_cast<char>('0' + ((modo >> shift) & 7));
  return s;
}

}  // namespace

void BackupConModoDeLaBaseDeDatos(const PartesConexion& partes, const std::string& fichero,
                                  const std::function<void()>& backup) {
  struct stat bd {};
  if (!EnEstaMaquina(partes.servidor) || ::stat(partes.ruta.c_str(), &bd) != 0) {
    // The database file is not here to follow.
    backup();
    return;
  }
  const mode_t modo = bd.st_mode & 0666;
  bool creado = false;
  const int fd = ::open(fichero.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // The server writes the copy as the database file's account: the copy
    // gets that account, or at least its group, and the database's mode.
    bool escribible = ::geteuid() == bd.st_uid;
    if (!escribible && ::fchown(fd, bd.st_uid, bd.st_gid) == 0) escribible = true;
    if (!escribible && ::fchown(fd, static_cast<uid_t>(-1), bd.st_gid) == 0) escribible = (modo & S_IWGRP) != 0;
    const bool modoPuesto = ::fchmod(fd, modo) == 0;
    ::close(fd);
    creado = true;
    if (!escribible || !modoPuesto) {
      // The server could not write into it: it makes the file itself.
      ::unlink(fichero.c_str());
      creado = false;
    }
  }
  try {
    backup();
  } catch (...) {
    struct stat c {};
    if (creado && ::stat(fichero.c_str(), &c) == 0 && c.st_size == 0) ::unlink(fichero.c_str());
    throw;
  }
  if (::chmod(fichero.c_str(), modo) != 0) {
    // Not this process's file: what the server gave it stays.
  }
  struct stat copia {};
  if (::stat(fichero.c_str(), &copia) == 0 && (copia.st_mode & 0777 & ~modo) != 0)
    EscribirLog(kLogWarning, true, "Sistema", "-",
                "La copia de seguridad " + fichero + " tiene permisos " + Octal(copia.st_mode & 0777) +
                    ", más abiertos que los de la base de datos (" + Octal(bd.st_mode & 0777) + ").");
}

bool RealizarBackup(const std::string& conexion, const CredencialesBD& credenciales,
                    const std::string& ficheroBackup) {
  try {
    const PartesConexion partes = DividirCadenaConexion(conexion);
    const qv::db::ServiceConnection sc = ConexionServicio(partes, credenciales);
    std::vector<std::string> salida;
    // Returns once the server has written the whole backup; a failure of the
    // backup itself comes back as an exception here.
    BackupConModoDeLaBaseDeDatos(partes, ficheroBackup,
                                 [&] { qv::db::BackupDatabase(sc, partes.ruta, ficheroBackup, &salida); });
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
