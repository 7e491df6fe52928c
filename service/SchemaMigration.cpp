/*
 * Brings the link tables up to the program's version and carries the helpers that work needs.
 * Schema scripts become callable entries, and the migration picks those above the recorded
 * version, takes or reuses a backup, then runs them one by one on the data module's connection and
 * transaction. The order matters: the recorded version chooses the scripts, and a backup must
 * succeed before the first of them. What one attempt leaves for the next lives in the memory
 * object of the options, read and written under a process-wide lock. One particular script is
 * followed by a pass over the picture folders that registers the files already there.
 */
#include "service/SchemaMigration.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "service/PictureFolders.h"
#include "core/DatabaseBackup.h"
#include "service/ServiceVersions.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;
using qv::core::kLogInfo;
using qv::core::TVersion;
using qv::core::CredencialesBD;
using qv::core::DividirCadenaConexion;
using qv::core::NombreFicheroBackup;
using qv::core::RealizarBackup;

namespace {

// A function-local static is built on first use, safely even if two threads arrive together. The
// mutex is not recursive, so a script or an option callback must not call ActualizarBDModulo again
// on the same thread.
std::mutex& MigracionMutex() {
  static std::mutex m;
  return m;
}

CredencialesBD Credenciales(qv::core::TPrestaShopServerData& dm) {
  CredencialesBD c;
  auto ini = dm.Ini();
  c.usuario = ini ? ini->ReadString("Base de datos", "Usuario", "SYSDBA") : "SYSDBA";
  c.clave = ini ? ini->ReadString("Base de datos", "Clave", "quillbrok") : "quillbrok";
  return c;
}

}  // namespace

// Walks /proc and compares the last path component of each process's first argument with the given
// name. If /proc cannot be opened the answer is false, the same as for a program that is not
// running.
bool ProcesoEnEjecucion(const std::string& nombrePrograma) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::string argv0;
    try {
      std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
      // Arguments in cmdline are separated by NUL bytes, so reading up to the first one yields the
      // program path alone. A file that could not be opened leaves argv0 empty.
      std::getline(in, argv0, '\0');
    } catch (const std::ios_base::failure&) {
      continue;  // the process ended while its command line was read
    }
    const size_t slash = argv0.rfind('/');
    // With "/usr/bin/panel" the last slash is at index 8 and the comparison is made on "panel"; an
    // argv0 without a slash is compared whole.
    if ((slash == std::string::npos ? argv0 : argv0.substr(slash + 1)) == nombrePrograma) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

ResultadoMigracion ActualizarBDModulo(qv::core::TPrestaShopServerData& dm, const TVersion& versionBD,
                                      const std::vector<ScriptEsquema>& scripts,
                                      const OpcionesMigracion& opciones) {
  std::lock_guard<std::mutex> lock(MigracionMutex());
  ResultadoMigracion r;
  auto& cx = dm.Conexiones();
  auto& q = *dm.QueryQuiventa;
  EscribirLog(kLogInfo, false, "Sistema", "-", "Comprobando versión base datos del módulo PrestaShop");
  q.Close();
  if (!cx.AlmacenDB.Connected()) cx.AlmacenDB.Open();
  q.SQL().Clear();
  q.SQL().Add("SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION");
  q.Open();
  TVersion registrada(0, 0, 0, 0);
  if (q.IsEmpty()) {
    EscribirLog(kLogInfo, false, "Sistema", "-", "Version pq no hay: " + registrada.Texto());
  } else {
    auto num = [&](const char* campo) {
      auto& f = q.FieldByName(campo);
      return f.IsNull() ? 0 : f.AsInteger();
    };
    registrada = TVersion(num("V_MAYOR"), num("V_MENOR"), num("V_RELEASE"), num("V_COMPILACION"));
    EscribirLog(kLogInfo, false, "Sistema", "-", registrada.Texto());
  }
  q.Close();
  // Ends the transaction used for reading the version, so it is not left open during the wait and
  // the backup.
  if (cx.TranSIS.InTransaction()) cx.TranSIS.Commit();
  r.registrada = registrada;
  // An equal or newer recorded version ends here with ok true and atrasada false, without a
  // backup.
  if (!VersionMenor(registrada, versionBD)) return r;
  // Older until every script up to the program's version has run.
  r.atrasada = true;

  std::vector<const ScriptEsquema*> pendientes;
  for (const auto& s : scripts)
    if (VersionMenor(registrada, s.version) && !VersionMenor(versionBD, s.version)) pendientes.push_back(&s);
  // Scripts of the same version keep the order in which the caller listed them.
  std::stable_sort(pendientes.begin(), pendientes.end(),
                   [](const ScriptEsquema* a, const ScriptEsquema* b) { return VersionMenor(a->version, b->version); });
  if (pendientes.empty()) return r;
  const bool alcanza = !VersionMenor(pendientes.back()->version, versionBD);

  const bool panel = opciones.panelEnEjecucion ? opciones.panelEnEjecucion()
                                               : ProcesoEnEjecucion("QuiventaServerGUI");
  // The lock is held during this wait, so another migration in the process waits as well.
  if (panel) std::this_thread::sleep_for(std::chrono::milliseconds(opciones.esperaPanelMs));

  // With a null memory in the options this local one serves for a single call: no backup is reused
  // and a failure counts as new.
  MemoriaMigracion sinMemoria;
  MemoriaMigracion& memoria = opciones.memoria ? *opciones.memoria : sinMemoria;
  // A failure is reported at level 0 and by notice mail the first time only.
  auto informarFallo = [&](const std::string& texto) {
    r.ok = false;
    r.error = texto;
    // The whole text is compared, so a script that fails with a different exception message is
    // reported again.
    r.falloRepetido = memoria.errorAvisado == texto;
    EscribirLog(r.falloRepetido ? kLogInfo : kLogError, true, "Sistema", "-", texto);
    if (!r.falloRepetido) {
      qv::core::AgregarAvisoCorreo(texto);
      memoria.errorAvisado = texto;
    }
  };

  // The backup: no script runs unless it is complete.
  const std::string conexion = cx.AlmacenDB.DatabaseName();
  // Neither version being less than the other means they are equal.
  if (memoria.hayBackup && memoria.conexion == conexion && !VersionMenor(memoria.version, registrada) &&
      !VersionMenor(registrada, memoria.version)) {
    r.backupRealizado = r.backupReutilizado = true;
    EscribirLog(kLogInfo, true, "Sistema", "-",
                "No se hace un nuevo backup: el último (" + memoria.fichero + ") es de la versión " +
                    registrada.Texto() + " de la base de datos, que no ha cambiado desde entonces.");
  } else {
    try {
      const std::string ruta = DividirCadenaConexion(conexion).ruta;
      const std::string fichero = opciones.ficheroBackup ? opciones.ficheroBackup(ruta)
                                                         : NombreFicheroBackup(ruta, std::time(nullptr));
      EscribirLog(kLogInfo, true, "Sistema", "-", "Realizando backup de la base de datos... No pare el servicio");
      std::string escrito = fichero;
      r.backupRealizado = RealizarBackup(conexion, Credenciales(dm), fichero, &escrito);
      if (r.backupRealizado) {
        // Remembered only after a successful backup, so a failed one is tried again at the next
        // attempt.
        memoria.hayBackup = true;
        memoria.conexion = conexion;
        memoria.version = registrada;
        memoria.fichero = escrito;
      }
    } catch (const std::exception&) {
      // An exception ends like a false result: the general backup error below is reported, without
      // the exception's text.
      r.backupRealizado = false;
    }
  }
  if (!r.backupRealizado) {
    informarFallo("Error al realizar el backup de la base de datos.");
    return r;
  }

  try {
    for (const ScriptEsquema* s : pendientes) {
      EscribirLog(kLogInfo, true, "Sistema", "-", "Ejecutando script " + s->nombre);
      if (!cx.AlmacenDB.Connected()) cx.AlmacenDB.Open();
      s->ejecutar(cx.AlmacenDB, cx.TranSIS);
      // Each script is committed before the next starts, so a later failure does not undo the
      // earlier ones.
      if (cx.TranSIS.InTransaction()) cx.TranSIS.Commit();
      ++r.scriptsEjecutados;
      if (s->nombre == "V_1_02_00_000") {
        MarcarTodasImagenesSincronizadas(q);
        EscribirLog(kLogInfo, true, "Sistema", "-", "Marcando todas las imágenes como sincronizadas...");
      }
    }
  } catch (const std::exception& e) {
    informarFallo(std::string("Ha habido un problema actualizando la Base de Datos a la nueva versión \n") + e.what());
    // A rollback that fails as well is swallowed, so the caller still receives the script's own
    // error.
    try {
      if (cx.TranSIS.InTransaction()) cx.TranSIS.Rollback();
    } catch (...) {
    }
    return r;
  }
  // After a success the same failure text would be news again, and is reported in full.
  memoria.errorAvisado.clear();
  r.atrasada = !alcanza;
  // A system service cannot start a desktop program: the operator restarts it.
  if (panel)
    EscribirLog(kLogInfo, true, "Sistema", "-",
                "La base de datos se ha actualizado: reinicie Quiventa Server GUI para que la use.");
  return r;
}

void MarcarTodasImagenesSincronizadas(qv::db::TIBQuery& query) {
  const std::string carpeta = qv::core::ObtenerCarpetaImagenes(query);
  query.Close();
  if (carpeta.empty()) return;

  // A second query on the same transaction does the inserts, because the first keeps its cursor
  // open on the articles throughout the loop.
  qv::db::TIBQuery insert(query.Database(), query.Transaction());
  insert.SQL().Add("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT,DECLINATION,NOMBRE_IMAGEN,FECHA_ARCHIVO)");
  insert.SQL().Add("VALUES(:ID,:DECLINATION,:NOMBRE,:FECHA)");

  query.SQL().Clear();
  query.SQL().Add("SELECT * FROM PS_ARTICULO WHERE ID_PRODUCT IS NOT NULL");
  query.Open();
  for (; !query.Eof(); query.Next()) {
    const std::string articulo = query.FieldByName("ARTICULO_").AsString();
    const int32_t idProducto = query.FieldByName("ID_PRODUCT").AsInteger();
    // The article code becomes a folder name: a code that could leave the
    // picture folder is not followed.
    const auto dir = CarpetaImagenesArticulo(carpeta, articulo);
    if (!dir) continue;
    std::error_code ec;
    // The error_code form does not throw: an article without a folder is simply passed over.
    if (!std::filesystem::is_directory(*dir, ec)) continue;
    try {
      int posicion = 0;
      for (const auto& e : std::filesystem::directory_iterator(*dir)) {
        // The position advances for every entry, before the filters. A listing of a.jpg,
        // notes.txt, b.jpg gives the pictures 0 and -2, so gaps are normal, and the order is
        // whatever the file system returns.
        const int i = posicion++;
        if (!e.is_regular_file()) continue;
        const std::string nombre = e.path().filename().string();
        if (!EsExtensionImagen(nombre)) continue;
        // A failed insert is logged and the next picture follows; the outer handler catches errors
        // in reading the folder, which end only that article.
        try {
          insert.ParamByName("ID").SetInteger(idProducto);
          insert.ParamByName("DECLINATION").SetInteger(-i);
          insert.ParamByName("NOMBRE").SetString(nombre);
          insert.ParamByName("FECHA").SetNull();
          insert.ExecSQL();
        } catch (const std::exception& ex) {
          EscribirLog(kLogError, true, "Sistema", "-",
                      std::string("Error insertando imagen en la tabla de enlace:") + ex.what());
        }
      }
    } catch (const std::exception& ex) {
      EscribirLog(kLogError, true, "Sistema", "-",
                  std::string("Error en MarcarTodasImagenesSincronizadas: ") + ex.what());
    }
  }
  query.Close();
  if (query.Transaction()) query.Transaction()->Commit();
}

}  // namespace qv::service

#include "service/schema/LinkSchema.h"

namespace qv::service {

// The lambda captures the script by copy, since it runs after this function has returned and its
// reference parameter is gone.
ScriptEsquema ScriptDe(const qv::schema::TSchemaScript& s) {
  return {s.Name, TVersion(s.Version[0], s.Version[1], s.Version[2], s.Version[3]),
          [script = s](qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
            // Rows the script's new keys refuse are merged first, in a
            // commit of their own: each merge is told in both logs as soon
            // as it is committed, so that a script that then fails does not
            // leave links gone without a word.
            if (script.Reconcile) {
              // The copy keeps the merge but has no text, so this first run executes no statements
              // of the script; the text goes in the separate call below.
              qv::schema::TSchemaScript fusion = script;
              fusion.Text = {};
              for (const std::string& nota : qv::schema::RunSchemaScript(fusion, db, tr))
                EscribirLog(kLogInfo, true, "Sistema", "-",
                            "Ajuste de datos antes del script " + script.Name + ": " + nota);
            }
            qv::schema::RunSchemaScript(script.Text, db, tr);
          }};
}

std::vector<ScriptEsquema> ScriptsDelPrograma() {
  std::vector<ScriptEsquema> out;
  for (const auto& s : qv::schema::SchemaScripts()) out.push_back(ScriptDe(s));
  return out;
}

}  // namespace qv::service
