/*
 * Polls a service from the window's thread and sends it start, stop and restart commands without
 * waiting for them. Tick asks the state on a detached thread, whose answer is queued back to
 * Aplicar; that derives the text, emits EstadoCambiado and may call Iniciar. Commands pass through
 * Lanzar into a queue that Trabajar empties on one detached worker. Each thread shares with the
 * controller a small part holding a mutex and a fin flag, so it can outlive the controller; the
 * controller's other members are changed on the window's thread alone.
 */
#include "gui/shell/ServiceController.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "core/LogFiles.h"
#include "core/ServiceStatus.h"
#include "platform/runtime/Exception.h"

namespace qv::gui {

namespace {
constexpr const char* kSecDataSnapServer = "DataSnap Server";

void Log(uint8_t level, const std::string& text) { qv::core::EscribirLog(level, true, "Sistema", "-", text); }

// The access-denied answer is the one failure the panel reports.
void Informar(const qv::ServiceResult& r) {
  if (r.error == qv::ServiceError::AccessDenied) Log(0, "Se requieren privilegios de Administrador.");
}
}  // namespace

QString DireccionLocal() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
  return QStringLiteral("127.0.0.1");
}

// A null ini gives the defaults, so state 4 reads as plain http on port 8085. A number outside 0
// to 7 gives an empty text. Only state 4 reads the settings, so only it can throw EFileError.
QString TextoEstadoServicio(int state, const qv::IniFile* ini) {
  switch (state) {
    case 0: return QString::fromUtf8("El servicio Quiventa no está instalado.");
    case 1: return QString::fromUtf8("Estado del servicio: Detenido");
    case 2:
    case 5: return QString::fromUtf8("Estado del servicio: Iniciando...");
    case 3:
    case 6: return QString::fromUtf8("Estado del servicio: Deteniendo...");
    case 7: return QString::fromUtf8("Estado del servicio: En pausa");
    case 4: {
      const bool https = ini && ini->ReadBool(kSecDataSnapServer, "Habilitar https", false);
      const int port = ini ? ini->ReadInteger(kSecDataSnapServer, "HttpPort", 8085) : 8085;
      const std::string ip = ini ? ini->ReadString(kSecDataSnapServer, "HttpIp", "127.0.0.1") : "127.0.0.1";
      return QString::fromUtf8("Estado del servicio: Activo en ") + (https ? "https://" : "http://") +
             QString::fromStdString(ip) + ":" + QString::number(port);
    }
  }
  return {};
}

QString DireccionConectado(const qv::IniFile* ini) {
  const int port = ini ? ini->ReadInteger(kSecDataSnapServer, "HttpPort", 8085) : 8085;
  const std::string ip = ini ? ini->ReadString(kSecDataSnapServer, "HttpIp", "127.0.0.1") : "127.0.0.1";
  return QStringLiteral("http://") + QString::fromStdString(ip) + ":" + QString::number(port) +
         QStringLiteral("/datasnap/rest/TPrestaShopServermethods/conectado");
}

// The settings are kept by reference, so their holder must outlive the controller. The timer is
// only prepared here and runs once Start() is called.
ServiceController::ServiceController(std::shared_ptr<qv::ServiceManager> manager,
                                     const qv::core::SettingsHolder& settings, std::string serviceName,
                                     QObject* parent)
    : QObject(parent), manager_(std::move(manager)), settings_(settings), name_(std::move(serviceName)) {
  timer_.setInterval(2000);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

ServiceController::~ServiceController() {
  {
    std::lock_guard<std::mutex> lock(consulta_->mutex);
    consulta_->fin = true;  // an answer still to come is dropped
  }
  {
    std::lock_guard<std::mutex> lock(cola_->mutex);
    cola_->fin = true;
    cola_->pendientes.clear();  // commands not begun are dropped; the one running ends on its own
  }
  // Wakes an idle worker so that it sees fin and returns; without this the detached thread would
  // wait on the queue for ever.
  cola_->cambio.notify_all();
}

void ServiceController::EsperarComandos() {
  std::unique_lock<std::mutex> lock(cola_->mutex);
  // Both parts are needed: the worker takes a command off the queue before running it, so an empty
  // queue alone does not mean that the work is done.
  cola_->cambio.wait(lock, [this] { return cola_->pendientes.empty() && !cola_->corriendo; });
}

void ServiceController::Tick() {
  if (consultando_) {
    // Gives up only once per question. With the 10 s limit, earlier ticks just return, the first
    // tick at or past 10 s applies state 0, and later ones return again. consultando_ stays true,
    // so no second thread is made while the first hangs, and the late answer is still applied.
    if (!vencida_ && std::chrono::steady_clock::now() - desde_ >= limiteEstado_) {
      vencida_ = true;
      Aplicar(0);
    }
    return;
  }
  consultando_ = true;
  vencida_ = false;
  desde_ = std::chrono::steady_clock::now();
  try {
    // Detached: it holds the manager and the shared part, never the controller.
    std::thread([manager = manager_, name = name_, consulta = consulta_, self = this] {
      const int state = qv::core::EstadoServicio(manager.get(), name);
      // While it is starting (or tried again), why the last try failed.
      std::string motivo;
      if (state == 2 || state == 5) {
        try {
          motivo = manager->LastStartFailure(name);
        } catch (const std::exception&) {
        }
      }
      // The lock is held across the post. The destructor sets fin under the same mutex, so while
      // fin is false self is still alive here; a call already queued but not delivered is dropped
      // by Qt along with the QObject.
      std::lock_guard<std::mutex> lock(consulta->mutex);
      if (consulta->fin) return;
      QMetaObject::invokeMethod(
          self,
          [self, state, motivo = QString::fromStdString(motivo)] {
            self->consultando_ = false;
            self->Aplicar(state, motivo);
          },
          Qt::QueuedConnection);
    }).detach();
  } catch (const std::system_error&) {
    // No thread will answer, so the flag is cleared here; left set, it would keep every later tick
    // from asking.
    consultando_ = false;
    Aplicar(0);
  }
}

bool ServiceController::EsperarEstado(int ms) {
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (consultando_ && std::chrono::steady_clock::now() < hasta) {
    // The answer arrives as a queued call, so events must be processed here for consultando_ to
    // change; sleeping alone would run into the time-out.
    QCoreApplication::processEvents();
    if (consultando_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !consultando_;
}

void ServiceController::AjustesIlegibles(const qv::EFileError& e) {
  if (!ajustesIlegibles_) Log(0, e.what());
  ajustesIlegibles_ = true;
}

bool ServiceController::ComprobarAjustes(const qv::IniFile* ini) {
  if (!ini) return false;
  // Only whether the read throws matters; whether the key exists is ignored.
  try {
    (void)ini->ValueExists(kSecDataSnapServer, "HttpPort");
  } catch (const qv::EFileError& e) {
    AjustesIlegibles(e);
    return false;
  }
  if (ajustesIlegibles_)
    Log(2, "El fichero de configuración " + ini->FileName() + " se puede leer de nuevo");
  ajustesIlegibles_ = false;
  return true;
}

QString TextoArranqueFallido(int state, const QString& motivo) {
  const QString base = TextoEstadoServicio(state, nullptr);
  if ((state != 2 && state != 5) || motivo.trimmed().isEmpty()) return base;
  // Trimming comes first because a final line break would make the last section empty: "no
  // config\nexit 1\n" gives "exit 1".
  const QString ultima = motivo.trimmed().section(QLatin1Char('\n'), -1);
  return base + QString::fromUtf8(" (el último intento de iniciarlo ha fallado: ") + ultima + QStringLiteral(")");
}

// Reached from the queued answer or directly from Tick with state 0. The state and the reason are
// stored before the signal, so slots that ask PuedeIniciar and the like see the new values.
// Exceptions are logged here instead of escaping into Qt's event loop.
void ServiceController::Aplicar(int state, const QString& motivo) {
  try {
    ultimoEstado_ = state;
    motivoArranque_ = state == 2 || state == 5 ? motivo.trimmed() : QString();
    auto ini = settings_.Get();
    // While the settings cannot be read, the running text goes without
    // the address they hold.
    const bool legibles = ComprobarAjustes(ini.get());
    const QString activo = QString::fromUtf8("Estado del servicio: Activo");
    QString texto;
    try {
      // A null ini does not count as unreadable: it falls through to TextoEstadoServicio and its
      // defaults.
      texto = state == 4 && !legibles && ini ? activo
              : state == 2 || state == 5     ? TextoArranqueFallido(state, motivoArranque_)
                                             : TextoEstadoServicio(state, ini.get());
    } catch (const qv::EFileError& e) {  // unreadable since the look just now
      AjustesIlegibles(e);
      texto = activo;
    }
    if (state == 1) {
      // Emitted before Iniciar, so listeners hear of the stopped state before the start is queued.
      emit EstadoCambiado(state, texto);
      if (autoArranque_) {
        Log(2, "El servicio Quiventa está detenido. Intentando iniciarlo...");
        timer_.setInterval(10000);
        Iniciar();
      }
    } else {
      if (state == 4) {
        autoArranque_ = true;
        timer_.setInterval(2000);
      }
      emit EstadoCambiado(state, texto);
    }
  } catch (const std::exception& e) {
    Log(0, std::string("Error al comprobar el estado del servicio: ") + e.what());
  }
}

void ServiceController::EscribirDireccionLocal() {
  if (auto ini = settings_.Get()) {
    try {
      ini->WriteString(kSecDataSnapServer, "HttpIp", DireccionLocal().toStdString());
      errorDireccion_.clear();
    } catch (const qv::EFileError& e) {
      // Told once for as long as it lasts; a file that cannot be read is
      // told by the status tick.
      const std::string texto = std::string("Error guardando HttpIp: ") + e.what();
      // The order of the tests matters: a repeated text stops at the first, and ComprobarAjustes
      // comes last because it logs an unreadable file itself. A file that can be read but not
      // written thus gives one record, however many starts are tried; a successful write clears
      // the text, so a later failure is told again.
      if (texto != errorDireccion_ && !ajustesIlegibles_ && ComprobarAjustes(ini.get())) Log(0, texto);
      errorDireccion_ = texto;
    } catch (const std::exception& e) {
      Log(0, std::string("Error guardando HttpIp: ") + e.what());
    }
  }
}

void ServiceController::Trabajar(const std::shared_ptr<Cola>& cola) {
  std::unique_lock<std::mutex> l(cola->mutex);
  for (;;) {
    // Releases the mutex while it waits. fin is tested before the queue is used, so nothing more
    // begins once the controller is gone.
    cola->cambio.wait(l, [&cola] { return cola->fin || !cola->pendientes.empty(); });
    if (cola->fin) return;
    std::function<void()> w = std::move(cola->pendientes.front().second);
    cola->pendientes.pop_front();
    cola->corriendo = true;
    // The command runs unlocked, so Lanzar and the destructor never wait for a slow service
    // manager.
    l.unlock();
    // An exception leaving a thread's function would end the whole program, so it stops here and
    // the next command still runs.
    try {
      w();
    } catch (...) {
    }
    l.lock();
    cola->corriendo = false;
    cola->cambio.notify_all();
  }
}

void ServiceController::Lanzar(Comando c, std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(cola_->mutex);
    // Only waiting commands are compared, not the running one: with a start running, a second
    // start is queued and a third is dropped.
    for (const auto& p : cola_->pendientes)
      if (p.first == c) return;  // the same command waits already
    cola_->pendientes.emplace_back(c, std::move(work));
    if (!cola_->worker) {
      try {
        // Detached: it holds the queue, never the controller.
        std::thread([cola = cola_] { Trabajar(cola); }).detach();
        cola_->worker = true;
      } catch (const std::system_error&) {
        std::_Exit(1);  // a command thread that cannot be made ends the program
      }
    }
  }
  cola_->cambio.notify_all();
}

void ServiceController::Iniciar() {
  // Written before the command is queued, so the address is already in place when the worker
  // starts the service.
  EscribirDireccionLocal();
  // The command gets its own copies because it may still be running after the controller is
  // destroyed.
  auto manager = manager_;
  auto name = name_;
  Lanzar(Comando::Iniciar, [manager, name] { Informar(manager->Start(name)); });
}

void ServiceController::Parar() {
  autoArranque_ = false;
  auto manager = manager_;
  auto name = name_;
  Lanzar(Comando::Parar, [manager, name] { Informar(manager->Stop(name)); });
}

void ServiceController::Reiniciar() {
  auto manager = manager_;
  auto name = name_;
  auto sondeo = sondeo_;
  Lanzar(Comando::Reiniciar, [manager, name, sondeo] {
    Log(2, "Reiniciando servicio...");
    // Only access denied ends the restart here. After any other result the polls decide: if the
    // service was already stopped, the first poll reads 1 and the start follows at once.
    const qv::ServiceResult stop = manager->Stop(name);
    if (stop.error == qv::ServiceError::AccessDenied) {
      Informar(stop);
      return;
    }
    int last = 0;
    // At most 30 polls, about 30 s at the default 1 s interval plus the time the queries take. If
    // state 1 is never read, this command starts nothing. Other commands wait in the queue
    // meanwhile.
    for (int i = 0; i < 30; ++i) {
      last = qv::core::EstadoServicio(manager.get(), name);
      if (last == 1) break;
      std::this_thread::sleep_for(sondeo);
    }
    if (last == 1) Informar(manager->Start(name));
  });
}

}  // namespace qv::gui
