#include "service/QuiventaService.h"

#include <algorithm>
#include <csignal>
#include <iostream>

#include "core/PrestaShopServerData.h"
#include "core/Lookups.h"
#include "core/PortSettings.h"
#include "service/PushedOrder.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;
using qv::core::kLogInfo;

namespace {

// The outcome of a start on the program's own output too, which the service
// manager keeps and a START typed in a terminal shows: the started server
// on the standard output, a failure on the standard error.
void AnunciarArranque(bool fallo, const std::string& texto) {
  std::ostream& salida = fallo ? std::cerr : std::cout;
  salida << texto << std::endl;
}

// What Conectado adds while the start-up waits for a database.
std::string TextoEsperaBD(const ModuloServicio::EsperaBD& e) {
  if (e.ajuste)
    return "La base de datos " + e.baseDatos +
           " no se abre por un ajuste no válido: los pedidos recibidos se guardan y se importarán cuando se corrija";
  return "Sin conexión con la base de datos " + e.baseDatos +
         ": los pedidos recibidos se guardan y se importarán cuando responda";
}

// The port of the remote methods: "HttpPort", or 8085 when it is missing,
// empty or no port (what the panel's status text names then too).
constexpr int kPuertoHttpPorDefecto = 8085;
qv::core::PuertoGuardado PuertoHttp(const qv::IniFile& ini) {
  return qv::core::LeerPuertoGuardado(ini, "DataSnap Server", "HttpPort", kPuertoHttpPorDefecto);
}

void RegistrarFalloArranque(const std::string& origen, const std::string& texto) {
  EscribirLog(kLogError, true, "Sistema", origen, texto);
  AnunciarArranque(true, texto);
}

}  // namespace

TQuiventa::TQuiventa(boost::asio::io_context& io, ModuloServicio& modulo, OpcionesServicio opciones)
    : io_(io),
      modulo_(modulo),
      o_(std::move(opciones)),
      rest_(MetodosServidor{
          [this] { return ActualizarDesdeRemoto(modulo_, o_.arranque); },
          [this](const std::string& id) {
            if (!o_.recibirPedido) throw std::runtime_error("La importación de pedidos no está disponible");
            o_.recibirPedido(modulo_, id);
          },
          // On an I/O thread: an atomic and a string under a short lock.
          [this] { return modulo_.esperandoBD ? TextoEsperaBD(modulo_.Espera()) : std::string(); }}),
      senales_(io) {
  timerActualizar_ = std::make_unique<TimerServicio>(io, 1000, true, [this] { OnTimerActualizar(); });
  timerPedidos_ = std::make_unique<TimerServicio>(io, 1000, true, [this] { OnTimerPedidos(); });
  timerMail_ = std::make_unique<TimerServicio>(io, 1000, false, [this] {
    if (modulo_.datos) modulo_.datos->IniciarTareaCorreo();
  });
  timerNoIp_ = std::make_unique<TimerServicio>(io, 600000, false, [this] {
    EscribirLog(kLogInfo, false, "Sistema", "-", "TimerNoIpTimer");
    if (modulo_.datos) modulo_.datos->IniciarTareaIPExterna(2);
  });
  timerStart_ = std::make_unique<TimerServicio>(io, 10000, false, [this] { OnTimerStart(); });
  timerMigracion_ = std::make_unique<TimerServicio>(io, o_.reintentoMigracionMs, modulo_.esquemaAtrasado.load(),
                                                    [this] { OnTimerMigracion(); });
  timerEsperaBD_ = std::make_unique<TimerServicio>(io, o_.reintentoEsperaBDMs, false, [this] { OnTimerEsperaBD(); });

  OpcionesVigilante ov;
  ov.limiteKb = modulo_.datos ? modulo_.datos->MemoriaMaxima() : 500000;
  ov.sueloLibreKb = modulo_.datos ? static_cast<uint32_t>(modulo_.datos->MemoriaMinima()) : 100000;
  // The service's own state (this process is the service): the service
  // manager is not asked five times a second.
  ov.estadoServicio = [this] {
    return static_cast<int>(detenido_ ? qv::ServiceState::StopPending
                                      : pausado_ ? qv::ServiceState::Paused : qv::ServiceState::Running);
  };
  ov.reiniciarServicio = [this] {
    if (o_.reiniciar) o_.reiniciar();
  };
  vigilante_ = std::make_unique<VigilanteMemoria>(std::move(ov));
  timerMemoria_ = std::make_unique<TimerServicio>(io, 200, true, [this] { vigilante_->Tick(); });
  ConfigurarTimers();
  // The server's port is the service object's from here on: a stored one
  // that is no port is told now, once; the server listens on the default.
  if (auto ini = modulo_.datos ? modulo_.datos->Ini() : nullptr) {
    const auto http = PuertoHttp(*ini);
    if (!http.error.empty())
      EscribirLog(kLogError, true, "Sistema", "Servicio",
                  http.error + "; el servicio escucha en el puerto " + std::to_string(kPuertoHttpPorDefecto));
  }
}

TQuiventa::~TQuiventa() { rest_.Detener(); }

void TQuiventa::ConfigurarTimers() {
  auto ini = modulo_.datos ? modulo_.datos->Ini() : nullptr;
  if (!ini) return;
  if (ini->ReadBool("Email avisos", "HabilitarEnvio", false)) {
    const int64_t cantidad = ini->ReadInteger("Email avisos", "Cantidad", 1);
    const int medida = ini->ReadInteger("Email avisos", "Medida", 0);
    timerMail_->SetInterval(IntervaloAvisosMs(cantidad, medida));
    timerMail_->SetEnabled(true);
  } else {
    timerMail_->SetEnabled(false);
  }
  timerNoIp_->SetEnabled(ini->ReadBool("No-Ip", "HabilitarNoIp", false));
  const auto minutos = IntervaloMinutosMs;
  if (ini->ReadInteger("PrestaShop", "Tipo intervalo productos", 0) == 0) {
    timerActualizar_->SetInterval(minutos(ini->ReadInteger("PrestaShop", "Intervalo productos", 30)));
    timerActualizar_->SetEnabled(true);
  } else {
    timerActualizar_->SetEnabled(false);
  }
  if (ini->ReadInteger("PrestaShop", "Tipo intervalo pedidos", 0) != 0) {
    timerPedidos_->SetEnabled(false);
  } else {
    timerPedidos_->SetInterval(minutos(ini->ReadInteger("PrestaShop", "Intervalo pedidos", 30)));
  }
}

bool TQuiventa::IniciarServidor() {
  auto ini = modulo_.datos->Ini();
  OpcionesServidorRest ro;
  ro.direccion = o_.direccionRest;
  ro.puerto = PuertoHttp(*ini).puerto.value_or(kPuertoHttpPorDefecto);
  ro.https = ini->ReadBool("DataSnap Server", "Habilitar https", false);
  // The pushed orders not imported yet outlive the service's stop.
  ro.colaPedidos = modulo_.datos->CarpetaTemp() + "/" + kArchivoPedidosRecibidos;
  // Fresh ids checked and refused ones fetched through the shop; imports
  // once the start-up has its databases.
  ro.opcionesCola = std::make_shared<const OpcionesColaPedidos>(OpcionesColaServicio(modulo_));
  if (ro.https) {
    ro.certificado = ini->ReadString("DataSnap Server", "Certificado", "");
    ro.clave = ini->ReadString("DataSnap Server", "Clave certificado", "");
    ro.fraseClave = ini->ReadString("DataSnap Server", "Frase clave certificado", "");
    EscribirLog(kLogInfo, true, "Sistema", "Servicio",
                "Iniciando conexión segura Quiventa Server en el puerto " + std::to_string(ro.puerto));
  } else {
    EscribirLog(kLogInfo, true, "Sistema", "Servicio",
                "Iniciando servicio Módulo PrestaShop en el puerto " + std::to_string(ro.puerto));
  }
  std::string error;
  if (!rest_.Iniciar(ro, &error)) {
    RegistrarFalloArranque("-", "Server Error: " + error);
    return false;
  }
  const std::string iniciado = kTextoServicioIniciado + std::to_string(rest_.Puerto());
  EscribirLog(kLogInfo, true, "Sistema", "Servicio", iniciado);
  AnunciarArranque(false, iniciado);
  return true;
}

void TQuiventa::ServiceStart() {
  try {
    if (modulo_.datos && modulo_.esperandoBD) {
      // An ERP database that does not answer yet (the service may start
      // before its database server): the server answers and keeps the
      // pushes meanwhile; the start completes once it answers.
      const auto e = modulo_.Espera();
      esperaDesde_ = esperaRegistro_ = std::chrono::steady_clock::now();
      if (e.ajuste)
        // Not an outage: what mends it is the settings file.
        EscribirLog(kLogError, true, "Sistema", "Servicio",
                    "La base de datos " + e.baseDatos + " no se abre por un ajuste no válido (" + e.error +
                        "): el servicio responde y guarda los pedidos recibidos, y completa su inicio en cuanto se "
                        "corrija el ajuste");
      else
        EscribirLog(kLogError, true, "Sistema", "Servicio",
                    "Sin conexión con la base de datos " + e.baseDatos + " al iniciar (" + e.error +
                        "): el servicio responde y guarda los pedidos recibidos, y completa su inicio cuando la base "
                        "de datos responda");
      if (!IniciarServidor()) throw std::runtime_error("no se puede iniciar el servidor");
      timerEsperaBD_->SetEnabled(true);
    } else if (modulo_.datos && !modulo_.datos->Conexiones().BDSISTEMA.DatabaseName().empty()) {
      if (!IniciarServidor()) throw std::runtime_error("no se puede iniciar el servidor");
      timerStart_->SetEnabled(false);
    } else {
      EscribirLog(kLogInfo, true, "Sistema", "Servicio", "Error conectando con base de datos de sistema. Reintentando...");
      reintentos_ = 0;
      timerStart_->SetEnabled(true);
    }
  } catch (const std::exception& e) {
    RegistrarFalloArranque("Servicio", std::string("Error iniciando servicio: ") + e.what());
    DetenerServicio();
  }
}

void TQuiventa::OnTimerStart() {
  ++reintentos_;
  if (reintentos_ >= 6) {
    RegistrarFalloArranque("-", "Error. No se ha podido conectar con la base de datos de sistema.");
    timerStart_->SetEnabled(false);
    DetenerServicio();
    return;
  }
  // No call may run on the data module that is replaced here.
  rest_.Detener();
  ArrancarModuloDatos(modulo_, o_.arranque);
  if (modulo_.terminar) {
    AnunciarArranque(true, modulo_.motivoTerminar);
    DetenerServicio();
    return;
  }
  if (modulo_.esquemaAtrasado) timerMigracion_->SetEnabled(true);
  if (!modulo_.datos->Conexiones().BDSISTEMA.DatabaseName().empty()) {
    if (IniciarServidor()) {
      EscribirLog(kLogInfo, true, "Sistema", "-", "Conectado. Servicio activo y configurado.");
      timerStart_->SetEnabled(false);
    }
  }
}

void TQuiventa::ServiceStop() {
  if (detenido_) return;
  detenido_ = true;
  vigilante_->ParadaSolicitada();
  rest_.Detener();
  EscribirLog(kLogInfo, true, "Sistema", "-", "Quiventa Server se ha detenido");
  senales_.cancel();
  io_.stop();
}

void TQuiventa::ServicePause() {
  pausado_ = true;
  rest_.Detener();
}

void TQuiventa::ServiceContinue() {
  // While the start is being retried the data module may still be built
  // anew under the server's calls: the retry starts the server itself once
  // the system database opens.
  pausado_ = false;
  if (detenido_ || rest_.Activo() || !modulo_.datos || timerStart_->Enabled()) return;
  IniciarServidor();
}

void TQuiventa::DetenerServicio() { ServiceStop(); }

void TQuiventa::Reiniciar() {
  if (detenido_) return;
  codigoSalida_ = kCodigoSalidaReinicio;
  ServiceStop();
}

void TQuiventa::EscucharSenales() {
  senales_.add(SIGTERM);
  senales_.add(SIGINT);
  senales_.add(SIGUSR1);
  senales_.add(SIGUSR2);
  senales_.async_wait([this](const boost::system::error_code& ec, int sig) {
    if (ec) return;
    if (sig == SIGUSR1) {
      ServicePause();
    } else if (sig == SIGUSR2) {
      ServiceContinue();
    } else {
      ServiceStop();
      return;
    }
    EscucharSenales();
  });
}

void TQuiventa::ProcesarMensajesPendientes() {
  if (!detenido_) io_.poll();
}

void TQuiventa::OnTimerEsperaBD() {
  ReintentarArranque(modulo_, o_.arranque);
  const auto ahora = std::chrono::steady_clock::now();
  if (modulo_.terminar) {
    // The database answers, and its check refuses it: the start ends.
    timerEsperaBD_->SetEnabled(false);
    AnunciarArranque(true, modulo_.motivoTerminar);
    codigoSalida_ = 1;
    ServiceStop();
    return;
  }
  if (modulo_.esperandoBD) {
    if (ahora - esperaRegistro_ >= std::chrono::hours(1)) {
      esperaRegistro_ = ahora;
      const auto e = modulo_.Espera();
      EscribirLog(kLogInfo, true, "Sistema", "Servicio",
                  "El servicio sigue esperando a la base de datos " + e.baseDatos + " desde hace " +
                      TextoDuracion(ahora - esperaDesde_) + " (" + e.error + ")");
    }
    return;
  }
  timerEsperaBD_->SetEnabled(false);
  const auto e = modulo_.Espera();
  EscribirLog(kLogInfo, true, "Sistema", "Servicio",
              "La base de datos " + e.baseDatos + " responde tras " + TextoDuracion(ahora - esperaDesde_) +
                  " de espera: el servicio completa su inicio y se importan los pedidos recibidos");
  if (modulo_.esquemaAtrasado) timerMigracion_->SetEnabled(true);
}

void TQuiventa::OnTimerMigracion() {
  timerMigracion_->SetEnabled(false);
  if (modulo_.esquemaAtrasado) ActualizarDesdeRemoto(modulo_, o_.arranque);
  if (!modulo_.esquemaAtrasado) {
    timerMigracion_->SetInterval(o_.reintentoMigracionMs);
    return;
  }
  // Still older: the next attempt waits twice as long as this one did.
  const uint64_t tope = std::max(o_.reintentoMigracionMaxMs, o_.reintentoMigracionMs);
  timerMigracion_->SetInterval(static_cast<uint32_t>(std::min<uint64_t>(2ull * timerMigracion_->Interval(), tope)));
  timerMigracion_->SetEnabled(true);
}

void TQuiventa::OnTimerActualizar() {
  // Link tables older than the program's scripts: nothing runs on them.
  if (modulo_.esquemaAtrasado) return;
  timerActualizar_->SetEnabled(false);
  try {
    std::unique_lock<std::mutex> lock(modulo_.usoBD);
    if (modulo_.datos) {
      auto& dm = *modulo_.datos;
      qv::core::LeerNumeroDecimales(dm.Settings(), *dm.QueryQuiventa, dm.NumeroDecimales);
      dm.QueryQuiventa->Close();
      lock.unlock();
      if (o_.actualizarProductos) o_.actualizarProductos(modulo_);
      if (o_.actualizarCombinaciones) o_.actualizarCombinaciones(modulo_);
    }
  } catch (const std::exception& e) {
    EscribirLog(kLogError, true, "Sistema", "-", std::string("Error en TimerActualizar: ") + e.what());
  }
  timerActualizar_->SetEnabled(true);
}

void TQuiventa::OnTimerPedidos() {
  if (modulo_.esquemaAtrasado) return;
  timerPedidos_->SetEnabled(false);
  try {
    if (o_.recibirPedidosPendientes) o_.recibirPedidosPendientes(modulo_);
  } catch (const std::exception& e) {
    EscribirLog(kLogError, true, "Sistema", "-", std::string("Error en TimerActualizarPedidos: ") + e.what());
  }
  timerPedidos_->SetEnabled(true);
}

}  // namespace qv::service
