// The service object "Quiventa": its remote-method server, its five timers
// on the main event loop, the memory watchdog and the answers to the
// service manager's requests (start, stop, pause, continue), which reach
// the process as signals: SIGTERM (and SIGINT) stop it, SIGUSR1 pauses and
// SIGUSR2 continues. Everything runs on the thread of the event loop.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/service/ServiceControl.h"
#include "service/MemoryWatchdog.h"
#include "service/RestServer.h"
#include "service/ServiceStartup.h"
#include "service/ServiceTimers.h"

namespace qv::service {

inline constexpr const char* kNombreServicio = "Quiventa";
// In the "Temp" folder: the ids of the pushed orders not imported yet.
inline constexpr const char* kArchivoPedidosRecibidos = "PedidosRecibidos.txt";
// The exit status of a restart the service asks for itself (the memory
// watchdog): a failure, which its service manager answers with a new start
// (the registration's restart on failure).
inline constexpr int kCodigoSalidaReinicio = 75;
// The record of a completed start, followed by the port; the program
// writes it on its standard output too, where a START waits for it.
inline constexpr const char* kTextoServicioIniciado = "Módulo PrestaShop se ha iniciado en el puerto ";
inline constexpr const char* kDescripcionServicio =
    "Servicio de Orvalde Software para conexión PrestaShop - Ordalis ERP";

struct OpcionesServicio {
  OpcionesArranque arranque;
  // The service manager the service is registered with. The service asks
  // it nothing while it runs: the watchdog reads the service's own state.
  std::shared_ptr<qv::ServiceManager> gestor;
  std::string nombreServicio = kNombreServicio;
  // The watchdog's restart (the program: TQuiventa::Reiniciar); empty:
  // nothing is done.
  std::function<void()> reiniciar;
  // The address the remote methods listen on.
  std::string direccionRest = "0.0.0.0";
  // The timed work, wired in by the program.
  std::function<void(ModuloServicio&)> actualizarProductos;
  std::function<void(ModuloServicio&)> actualizarCombinaciones;
  std::function<void(ModuloServicio&)> recibirPedidosPendientes;
  std::function<void(ModuloServicio&, const std::string&)> recibirPedido;
  // While the link tables are older than the program's scripts, the backup
  // and the migration are tried again: first after this interval, then
  // after twice the previous wait each time, up to the longest wait.
  uint32_t reintentoMigracionMs = 300000;
  uint32_t reintentoMigracionMaxMs = 3600000;
  // While the start-up waits for an ERP database that does not answer, it
  // is tried again at this interval; the REST server answers meanwhile.
  uint32_t reintentoEsperaBDMs = 10000;
};

class TQuiventa {
 public:
  // Builds the timers from the settings of the module's data module.
  TQuiventa(boost::asio::io_context& io, ModuloServicio& modulo, OpcionesServicio opciones);
  ~TQuiventa();
  TQuiventa(const TQuiventa&) = delete;
  TQuiventa& operator=(const TQuiventa&) = delete;

  // The start handler: the remote server starts when the system database is
  // open, otherwise the start is retried every 10 seconds, five times.
  void ServiceStart();
  void ServiceStop();
  void ServicePause();
  void ServiceContinue();
  // Ends the service from inside: the stop handler, then the loop ends.
  void DetenerServicio();
  // Ends the service as DetenerServicio does, with the exit status
  // kCodigoSalidaReinicio, so that its service manager starts it again.
  void Reiniciar();
  // What the program returns once the loop has ended: 0, or
  // kCodigoSalidaReinicio after Reiniciar.
  int CodigoSalida() const { return codigoSalida_; }
  // Listens for the service manager's signals on the loop.
  void EscucharSenales();

  // Lets the loop run what is due (the other timers' handlers, the signals)
  // between two elements of a long update.
  void ProcesarMensajesPendientes();

  int PuertoRest() const { return rest_.Puerto(); }
  bool RestActivo() const { return rest_.Activo(); }
  TimerServicio& TimerActualizar() { return *timerActualizar_; }
  TimerServicio& TimerActualizarPedidos() { return *timerPedidos_; }
  TimerServicio& TimerMail() { return *timerMail_; }
  TimerServicio& TimerNoIp() { return *timerNoIp_; }
  TimerServicio& TimerStart() { return *timerStart_; }
  TimerServicio& TimerMigracion() { return *timerMigracion_; }
  // Tries again, while the start-up waits for an ERP database that does
  // not answer, every `reintentoEsperaBDMs`.
  TimerServicio& TimerEsperaBD() { return *timerEsperaBD_; }
  int ReintentosArranque() const { return reintentos_; }
  VigilanteMemoria& Vigilante() { return *vigilante_; }
  bool Detenido() const { return detenido_; }

 private:
  void ConfigurarTimers();
  bool IniciarServidor();
  void OnTimerActualizar();
  void OnTimerPedidos();
  void OnTimerStart();
  void OnTimerMigracion();
  void OnTimerEsperaBD();

  boost::asio::io_context& io_;
  ModuloServicio& modulo_;
  OpcionesServicio o_;
  ServidorRest rest_;
  boost::asio::signal_set senales_;
  std::unique_ptr<TimerServicio> timerActualizar_, timerPedidos_, timerMail_, timerNoIp_, timerStart_, timerMemoria_,
      timerMigracion_, timerEsperaBD_;
  std::unique_ptr<VigilanteMemoria> vigilante_;
  int reintentos_ = 0;
  bool detenido_ = false;
  bool pausado_ = false;
  int codigoSalida_ = 0;
  // The wait for an ERP database at start: since when, its last record.
  std::chrono::steady_clock::time_point esperaDesde_{}, esperaRegistro_{};
};

}  // namespace qv::service
