// QuiventaServerSvc: the service program. Without arguments it runs as the
// service "Quiventa"; "INSTALL" registers it with the machine's service
// manager (under the system account "quiventa", made when missing; run
// again over an installation of this program, it brings the registration up
// to date), "UNINSTALL" removes it, "SILENT" leaves out the messages of
// both; "START" and "STOP" ask the service manager to start or stop it
// (what "net start" and "net stop" do for a Windows service). Every start
// and INSTALL runs the data module's start-up first, the database checks
// and a due migration included; UNINSTALL, START and STOP never depend on
// the databases.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/DatabaseBackup.h"
#include "core/LogFiles.h"
#include "core/QuiventaVersion.h"
#include "platform/service/ServiceControl.h"
#include "platform/service/ServiceProcess.h"
#include "service/PendingSweep.h"
#include "service/PushedOrder.h"
#include "service/QuiventaService.h"
#include "service/TimedUpdates.h"

namespace {

using namespace qv::service;

std::string Switch(std::string a) {
  while (!a.empty() && (a[0] == '/' || a[0] == '-')) a.erase(0, 1);
  std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::toupper(c); });
  return a;
}

std::string ProgramPath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// The account the service runs under: "quiventa" unless QV_SERVICE_ACCOUNT
// names another (empty: the account of whoever starts it).
std::string ServiceAccount() {
  const char* v = std::getenv("QV_SERVICE_ACCOUNT");
  return v ? std::string(v) : std::string("quiventa");
}

// Makes the system account (no login shell, no home) when it is missing and
// hands it the data folder.
bool PrepareAccount(const std::string& account, const std::string& dataFolder, std::string& error) {
  if (account.empty() || ::geteuid() != 0) return true;
  if (!::getpwnam(account.c_str())) {
    auto r = qv::service_detail::RunCommand({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                                             "--shell", "/usr/sbin/nologin", account});
    if (r.exit_code != 0) {
      error = "No se puede crear la cuenta " + account + ": " + r.err + r.spawn_error;
      return false;
    }
  }
  const passwd* pw = ::getpwnam(account.c_str());
  if (!pw) {
    error = "No existe la cuenta " + account;
    return false;
  }
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dataFolder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (::lchown(it->path().c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      // A file that cannot be handed over stays as it is.
    }
  }
  if (::chown(dataFolder.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
    error = "No se puede entregar la carpeta de datos a la cuenta " + account;
    return false;
  }
  return true;
}

// How a START follows the service it asked for: the number of its process
// and what it has written to its output since the request.
struct SeguimientoArranque {
  std::function<int()> proceso;
  std::function<std::string()> salida;
};

std::string LeerSalidaDesde(const std::string& ruta, std::streamoff desde) {
  std::ifstream in(ruta, std::ios::binary);
  if (!in || !in.seekg(desde)) return {};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::streamoff TamanoDeLaSalida(const std::string& ruta) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(ruta, ec);
  return ec ? 0 : static_cast<std::streamoff>(n);
}

// Set up before the request: the runner keeps the output in "output.log"
// of the service's state folder; systemd in its journal, with the unit's
// main process.
SeguimientoArranque Seguimiento(qv::ServiceManager& manager) {
  if (auto* runner = dynamic_cast<qv::ServiceRunner*>(&manager)) {
    const std::string ruta = runner->StateFolder(kNombreServicio) + "/output.log";
    const std::streamoff desde = TamanoDeLaSalida(ruta);
    return {[runner] { return runner->ProcessId(kNombreServicio); },
            [ruta, desde] { return LeerSalidaDesde(ruta, desde); }};
  }
  const std::string unidad = qv::SystemdServiceManager::UnitName(kNombreServicio);
  const std::string desde = "@" + std::to_string(std::time(nullptr) - 1);
  return {[unidad] {
            const auto r = qv::service_detail::RunCommand(
                {"systemctl", "show", "--property=MainPID", "--value", unidad}, std::chrono::seconds(10));
            return r.exit_code == 0 ? std::atoi(r.out.c_str()) : 0;
          },
          [unidad, desde] {
            const auto r = qv::service_detail::RunCommand(
                {"journalctl", "--unit=" + unidad, "--since=" + desde, "--output=cat", "--no-pager", "--quiet"},
                std::chrono::seconds(10));
            return r.out;
          }};
}

// After the service manager took the start: waits until the service says
// it has started, its first process ends (the start failed: what it wrote,
// its reason among it, is shown and the command fails) or the wait is over
// (a start that takes longer, a long migration for one, goes on).
int SeguirArranque(const SeguimientoArranque& s, bool silent) {
  const int proceso = s.proceso();
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const bool termino = proceso <= 0 || s.proceso() != proceso;
    const std::string escrito = s.salida();
    if (escrito.find(kTextoServicioIniciado) != std::string::npos) {
      if (!silent) std::cout << "Servicio Quiventa iniciado\n";
      return 0;
    }
    if (termino) {
      if (!silent)
        std::cerr << "El servicio Quiventa no ha podido iniciarse" << (escrito.empty() ? ".\n" : ":\n" + escrito);
      return 1;
    }
    if (std::chrono::steady_clock::now() >= fin) {
      if (!silent) std::cout << "Servicio Quiventa iniciándose (vea su registro para el resultado)\n";
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

}  // namespace

int main(int argc, char** argv) {
  qv::core::IgnorarSenalLimiteFichero();
  std::vector<std::string> switches;
  for (int i = 1; i < argc; ++i) switches.push_back(Switch(argv[i]));
  auto has = [&](const char* s) { return std::find(switches.begin(), switches.end(), s) != switches.end(); };
  if (has("START") || has("STOP")) {
    auto manager = qv::CreateServiceManager();
    if (has("START")) {
      const SeguimientoArranque seguimiento = Seguimiento(*manager);
      const qv::ServiceResult r = manager->Start(kNombreServicio);
      if (!r) {
        if (!has("SILENT")) std::cerr << r.message << "\n";
        return 1;
      }
      return SeguirArranque(seguimiento, has("SILENT"));
    }
    const qv::ServiceResult r = manager->Stop(kNombreServicio);
    if (!r && !has("SILENT")) std::cerr << r.message << "\n";
    return r ? 0 : 1;
  }
  const bool install = has("INSTALL"), uninstall = has("UNINSTALL"), silent = has("SILENT");
  if (uninstall && !install) {
    // Removing the service never depends on its databases or settings (a
    // database that moved, a server that is down).
    auto manager = qv::CreateServiceManager();
    const qv::ServiceResult r = manager->Uninstall(kNombreServicio);
    if (!silent) {
      if (r)
        std::cout << "Servicio Quiventa desinstalado\n";
      else
        std::cerr << r.message << "\n";
    }
    return r ? 0 : 1;
  }

  try {
    qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Service);
    ModuloServicio modulo;
    OpcionesServicio opciones;
    ArrancarModuloDatos(modulo, opciones.arranque);
    if (modulo.terminar) {
      // Why, where the command was typed (or in the service manager's
      // record of the service's output), not only in the log.
      if (!silent) std::cerr << modulo.motivoTerminar << "\n";
      return 1;
    }

    std::shared_ptr<qv::ServiceManager> manager = qv::CreateServiceManager();
    if (install || uninstall) {
      qv::ServiceResult r;
      bool actualizado = false;
      if (install) {
        std::string error;
        const std::string account = ServiceAccount();
        if (!PrepareAccount(account, modulo.datos->CarpetaDatos(), error)) {
          if (!silent) std::cerr << error << "\n";
          return 1;
        }
        // The account's backups beside a database of this machine, which it
        // could not keep closed in the server's own folder.
        const qv::core::PartesConexion bd =
            qv::core::DividirCadenaConexion(modulo.datos->Conexiones().AlmacenDB.DatabaseName());
        const passwd* pw = account.empty() || ::geteuid() != 0 ? nullptr : ::getpwnam(account.c_str());
        if (pw && !bd.ruta.empty() && qv::core::EnEstaMaquina(bd.servidor) &&
            !qv::core::PrepararCarpetaBackupsPropia(bd.ruta, pw->pw_uid, error) && !silent)
          std::cerr << error << "\n";
        qv::ServiceRegistration reg;
        reg.name = kNombreServicio;
        reg.display_name = kNombreServicio;
        reg.description = kDescripcionServicio;
        reg.command = {ProgramPath()};
        reg.working_dir = std::filesystem::path(reg.command[0]).parent_path().string();
        reg.user = ::geteuid() == 0 ? account : std::string();
        // The watchdog's restart is an exit with a failure status.
        reg.restart_on_failure = true;
        r = manager->Install(reg);
        if (r.error == qv::ServiceError::AlreadyInstalled) {
          // INSTALL run again over an installation of this program (of an
          // earlier version, whose registration or unit may lack the
          // restart on failure the watchdog's exit needs): it is brought up
          // to date, its state left as it is.
          const auto existing = manager->QueryRegistration(kNombreServicio);
          if (existing && existing->command == reg.command && *existing != reg) {
            r = manager->Update(reg);
            actualizado = r.ok();
          }
        }
        if (r) qv::core::EscribirLog(qv::core::kLogInfo, true, "Sistema", "-", "ServiceAfterInstall");
      } else {
        r = manager->Uninstall(kNombreServicio);
      }
      if (!silent) {
        if (r)
          std::cout << (actualizado ? "Servicio Quiventa actualizado"
                        : install   ? "Servicio Quiventa instalado"
                                    : "Servicio Quiventa desinstalado")
                    << "\n";
        else
          std::cerr << r.message << "\n";
      }
      return r ? 0 : 1;
    }

    boost::asio::io_context io;
    opciones.gestor = manager;
    TQuiventa* activo = nullptr;
    opciones.reiniciar = [&activo] {
      if (activo) activo->Reiniciar();
    };
    opciones.recibirPedido = [](ModuloServicio& m, const std::string& id) { RecibirPedido(m, id); };
    const std::function<void()> pendientes = [&activo] {
      if (activo) activo->ProcesarMensajesPendientes();
    };
    const std::function<bool()> parando = [&activo] { return activo && activo->Detenido(); };
    opciones.actualizarProductos = [&pendientes, &parando](ModuloServicio& m) {
      ActualizarProductosProgramado(m, pendientes, parando);
    };
    opciones.actualizarCombinaciones = [&pendientes, &parando](ModuloServicio& m) {
      ActualizarCombinacionesProgramado(m, pendientes, parando);
    };
    opciones.recibirPedidosPendientes = [](ModuloServicio& m) { RecibirPedidosPendientes(m); };
    TQuiventa servicio(io, modulo, opciones);
    activo = &servicio;
    servicio.EscucharSenales();
    servicio.ServiceStart();
    io.run();
    if (ColaPedidosRecibidos::LlamadasAbandonadas() > 0) {
      // An import the stop left behind still runs on what this program
      // holds: the program ends without its destructors (the database
      // server takes its transaction back; its id is kept in the file).
      std::cout.flush();
      std::cerr.flush();
      std::_Exit(servicio.CodigoSalida());
    }
    return servicio.CodigoSalida();
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (...) {
    std::cerr << "\n";
    return 1;
  }
}
