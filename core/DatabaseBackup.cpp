#include "core/DatabaseBackup.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

bool EnEstaMaquina(const std::string& servidor) {
  return servidor.empty() || servidor == "localhost" || servidor == "127.0.0.1" || servidor == "::1" ||
         servidor == "[::1]";
}

namespace {

std::string Octal(unsigned modo) {
  std::string s;
  for (int shift = 6; shift >= 0; shift -= 3) s += static_cast<char>('0' + ((modo >> shift) & 7));
  return s;
}

}  // namespace

namespace {

// Makes the empty copy `fichero` that the server writes into: the database's
// mode, and its account, or its group with write for the group. False (and
// nothing left) when the server could not write into it.
bool CopiaPreparada(const std::string& fichero, const struct stat& bd, mode_t modo) {
  const int fd = ::open(fichero.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat hecho {};
  bool escribible = ::geteuid() == bd.st_uid;
  if (!escribible && ::fchown(fd, bd.st_uid, bd.st_gid) == 0) escribible = true;
  // The group of the database: given here, or taken from a folder that
  // passes its group on (set-group-ID).
  const bool grupo = ::fstat(fd, &hecho) == 0 && hecho.st_gid == bd.st_gid;
  if (!escribible && (grupo || ::fchown(fd, static_cast<uid_t>(-1), bd.st_gid) == 0))
    escribible = (modo & S_IWGRP) != 0;
  const bool modoPuesto = ::fchmod(fd, modo) == 0;
  ::close(fd);
  if (escribible && modoPuesto) return true;
  ::unlink(fichero.c_str());
  return false;
}

std::string NombreDeFichero(const std::string& ruta) {
  const size_t barra = ruta.find_last_of('/');
  return barra == std::string::npos ? ruta : ruta.substr(barra + 1);
}

}  // namespace

std::string CarpetaBackupsPropia(const std::string& rutaBD) {
  const size_t barra = rutaBD.find_last_of('/');
  return (barra == std::string::npos ? std::string(".") : rutaBD.substr(0, barra)) + "/Copias Quiventa";
}

bool PrepararCarpetaBackupsPropia(const std::string& rutaBD, unsigned uid, std::string& error) {
  struct stat bd {};
  if (::stat(rutaBD.c_str(), &bd) != 0) {
    error = "No se encuentra la base de datos " + rutaBD;
    return false;
  }
  const std::string carpeta = CarpetaBackupsPropia(rutaBD);
  if (::mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "No se puede crear la carpeta " + carpeta + ": " + std::strerror(errno);
    return false;
  }
  struct stat c {};
  if (::lstat(carpeta.c_str(), &c) != 0 || !S_ISDIR(c.st_mode) ||
      ::chown(carpeta.c_str(), static_cast<uid_t>(uid), bd.st_gid) != 0 || ::chmod(carpeta.c_str(), 02770) != 0) {
    error = "No se puede preparar la carpeta " + carpeta;
    return false;
  }
  return true;
}

namespace {

std::string CarpetaDeLaRuta(const std::string& ruta) {
  const size_t barra = ruta.find_last_of('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? std::string("/") : ruta.substr(0, barra);
}

std::string NombreCuenta(uid_t uid) {
  if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

std::string NombreGrupo(gid_t gid) {
  if (const group* gr = ::getgrgid(gid)) return gr->gr_name;
  return std::to_string(gid);
}

// What the user does: close this copy, and give this account the
// database's group, with which it makes the next copies itself, closed,
// beside the database or in the service's own folder.
std::string QueHacerConLaCopia(const std::string& cuenta, const std::string& grupo) {
  return "ciérrela como administrador (chmod 660) y añada la cuenta " + cuenta + " al grupo " + grupo +
         " para que las siguientes queden cerradas.";
}

void AvisarCopiaDeSeguridad(const std::string& texto, std::string* aviso) {
  EscribirLog(kLogError, true, "Sistema", "-", texto);
  if (aviso) *aviso = texto;
}

}  // namespace

std::string BackupConModoDeLaBaseDeDatos(const PartesConexion& partes, const std::string& fichero,
                                         const std::function<void(const std::string& fichero)>& backup,
                                         std::string* aviso) {
  if (aviso) aviso->clear();
  struct stat bd {};
  if (!EnEstaMaquina(partes.servidor)) {
    // The database file is not here to follow.
    backup(fichero);
    return fichero;
  }
  if (::stat(partes.ruta.c_str(), &bd) != 0) {
    const int causa = errno;
    backup(fichero);
    if (causa == EACCES) {
      // A database of this machine in a folder of the server's that this
      // account may not pass through: the server wrote the copy under its
      // own account and mode, which nobody here can check.
      struct stat carpeta {};
      const std::string dondeBD = CarpetaDeLaRuta(partes.ruta);
      const std::string cuenta = NombreCuenta(::geteuid());
      const std::string grupo =
          ::stat(dondeBD.c_str(), &carpeta) == 0 ? NombreGrupo(carpeta.st_gid) : std::string("de esa carpeta");
      AvisarCopiaDeSeguridad("No se pueden comprobar los permisos de la copia de seguridad " + fichero +
                                 ": la cuenta " + cuenta + " no entra en la carpeta " + dondeBD + " (" +
                                 std::strerror(causa) +
                                 ") y el servidor pudo dejarla más abierta que la base de datos; " +
                                 QueHacerConLaCopia(cuenta, grupo),
                             aviso);
    }
    return fichero;
  }
  const mode_t modo = bd.st_mode & 0666;
  std::string destino = fichero;
  bool creado = CopiaPreparada(destino, bd, modo);
  if (!creado) {
    // The service's own folder beside the database, when INSTALL made one.
    const std::string propio = CarpetaBackupsPropia(partes.ruta) + "/" + NombreDeFichero(fichero);
    if (CopiaPreparada(propio, bd, modo)) {
      destino = propio;
      creado = true;
    }
  }
  try {
    backup(destino);
  } catch (...) {
    struct stat c {};
    if (creado && ::stat(destino.c_str(), &c) == 0 && c.st_size == 0) ::unlink(destino.c_str());
    throw;
  }
  if (::chmod(destino.c_str(), modo) != 0) {
    // Not this process's file: what the server gave it stays.
  }
  struct stat copia {};
  if (::stat(destino.c_str(), &copia) == 0 && (copia.st_mode & 0777 & ~modo) != 0)
    AvisarCopiaDeSeguridad("La copia de seguridad " + destino + " quedó con permisos " +
                               Octal(copia.st_mode & 0777) + ", más abiertos que la base de datos (" +
                               Octal(bd.st_mode & 0777) + "), y la cuenta " + NombreCuenta(::geteuid()) +
                               " no puede cerrarla: " +
                               QueHacerConLaCopia(NombreCuenta(::geteuid()), NombreGrupo(bd.st_gid)),
                           aviso);
  return destino;
}

bool RealizarBackup(const std::string& conexion, const CredencialesBD& credenciales,
                    const std::string& ficheroBackup, std::string* hecho) {
  try {
    const PartesConexion partes = DividirCadenaConexion(conexion);
    const qv::db::ServiceConnection sc = ConexionServicio(partes, credenciales);
    std::vector<std::string> salida;
    // Returns once the server has written the whole backup; a failure of the
    // backup itself comes back as an exception here.
    const std::string escrito = BackupConModoDeLaBaseDeDatos(partes, ficheroBackup, [&](const std::string& f) {
      qv::db::BackupDatabase(sc, partes.ruta, f, &salida);
    });
    if (hecho) *hecho = escrito;
    EscribirLog(kLogInfo, true, "Sistema", "-",
                "Backup de la base de datos realizado correctamente en el archivo " + NombreDeFichero(escrito) +
                    " de la carpeta " + CarpetaDeLaRuta(escrito) + ".");
    return true;
  } catch (const std::exception& e) {
    EscribirLog(kLogError, true, "Sistema", "-",
                          std::string("Excepción haciendo backup: ") + e.what());
    return false;
  }
}

}  // namespace qv::core
