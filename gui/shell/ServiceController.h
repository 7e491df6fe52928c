// Watching and driving the service "Quiventa" from the panel: a timer reads
// the service's state every 2 seconds, gives the status text and the
// actions that fit it, and starts the service when it finds it stopped
// while automatic start is on (then every 10 seconds until it runs). The
// state is asked on a thread of its own, one question at a time, and its
// answer handled on the window's thread: a service manager that stalls
// never holds the window, and an answer that has not come within the
// state time-out (10 seconds) reads as unknown (0) until it comes. Start,
// stop and restart run on one worker thread, one command at a time, so the
// window never waits for the service manager: a command given while another
// runs waits its turn, and a command given again while the same one is
// still waiting is the one waiting (a start every 10 seconds at a service
// that hangs never piles up). The controller never waits for the worker:
// when it goes, the commands not begun are dropped and a command that runs
// (a service manager that hangs) ends on its own, so the panel can always
// close.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "core/Settings.h"
#include "platform/runtime/Exception.h"
#include "platform/service/ServiceControl.h"

namespace qv::gui {

// The machine's first IPv4 address that is not a loopback one; "127.0.0.1"
// when there is none.
QString DireccionLocal();

// The status-bar text of a state (reading "HttpIp", "HttpPort" and
// "Habilitar https" for the running one).
QString TextoEstadoServicio(int state, const qv::IniFile* ini);
// The status-bar text while the service starts or is tried again (states 2
// and 5), with why its last try failed when that is known: the last line of
// `motivo` (the service's own reason and how it ended).
QString TextoArranqueFallido(int state, const QString& motivo);
// "http://" + address + ":" + port + "/datasnap/rest/TPrestaShopServermethods/conectado".
QString DireccionConectado(const qv::IniFile* ini);

class ServiceController : public QObject {
  Q_OBJECT
 public:
  ServiceController(std::shared_ptr<qv::ServiceManager> manager, const qv::core::SettingsHolder& settings,
                    std::string serviceName = "Quiventa", QObject* parent = nullptr);
  ~ServiceController() override;

  int UltimoEstadoServicio() const { return ultimoEstado_; }
  bool AutoArranque() const { return autoArranque_; }
  void SetAutoArranque(bool on) { autoArranque_ = on; }
  QTimer& Timer() { return timer_; }
  void Start() { timer_.start(); }

  // The enabling rules of the actions. A service that is starting, or
  // whose start is tried again after a failure, can be stopped, so that a
  // start that keeps failing (settings it cannot read) can be ended and the
  // configuration opened.
  bool PuedeIniciar() const { return ultimoEstado_ == 1; }
  bool PuedeParar() const { return ultimoEstado_ == 4 || ultimoEstado_ == 2 || ultimoEstado_ == 5; }
  bool PuedeReiniciar() const { return ultimoEstado_ == 4; }
  bool PuedeConfigurar() const { return ultimoEstado_ == 1; }
  bool ServicioActivo() const { return ultimoEstado_ == 4; }
  // While the service starts or is tried again: why its last try failed
  // (what it wrote and how it ended), as the service manager tells it;
  // empty otherwise.
  const QString& MotivoArranque() const { return motivoArranque_; }

  // One status tick (what the timer runs): asks the state unless a
  // question is still out; returns at once.
  void Tick();
  // Processes the window's events until the question out has been answered
  // (tests); false when none came within ms.
  bool EsperarEstado(int ms = 30000);
  // How long the state's question may take before it reads as unknown.
  void SetLimiteEstado(std::chrono::milliseconds ms) { limiteEstado_ = ms; }
  // Writes the machine's local address to "HttpIp" (at the panel's start
  // and at each start command); a failure is logged, once for as long as
  // the same one lasts.
  void EscribirDireccionLocal();
  // The commands; each returns at once.
  void Iniciar();
  void Parar();
  void Reiniciar();
  // Waits until the commands given so far have run (tests).
  void EsperarComandos();
  // How long a restart waits between its polls (1 s; tests shorten it).
  void SetIntervaloSondeo(std::chrono::milliseconds ms) { sondeo_ = ms; }

 signals:
  void EstadoCambiado(int state, const QString& text);

 private:
  enum class Comando { Iniciar, Parar, Reiniciar };
  void Lanzar(Comando c, std::function<void()> work);
  // The state found, handled on the window's thread.
  void Aplicar(int state, const QString& motivo = {});
  // Whether the settings file can be read; the tick that finds it
  // unreadable logs why (naming the file) and the one that finds it
  // readable again says so: two records, however long it lasts.
  bool ComprobarAjustes(const qv::IniFile* ini);
  void AjustesIlegibles(const qv::EFileError& e);

  std::shared_ptr<qv::ServiceManager> manager_;
  const qv::core::SettingsHolder& settings_;
  std::string name_;
  QTimer timer_;
  int ultimoEstado_ = -1;
  QString motivoArranque_;
  bool ajustesIlegibles_ = false;
  std::string errorDireccion_;  // the last failure to write "HttpIp" told
  bool autoArranque_ = true;
  std::chrono::milliseconds sondeo_{1000};
  std::chrono::milliseconds limiteEstado_{10000};
  // The state's question: whether one is out, since when, whether it was
  // given up as unknown; the shared part tells its thread that the
  // controller is gone.
  bool consultando_ = false;
  bool vencida_ = false;
  std::chrono::steady_clock::time_point desde_;
  struct Consulta {
    std::mutex mutex;
    bool fin = false;
  };
  std::shared_ptr<Consulta> consulta_ = std::make_shared<Consulta>();
  // The command worker's state, shared with the worker so that it may
  // outlive the controller: the commands waiting (each kind at most once, in
  // the order given), whether one runs, and whether the controller is gone.
  struct Cola {
    std::mutex mutex;
    std::condition_variable cambio;
    std::deque<std::pair<Comando, std::function<void()>>> pendientes;
    bool corriendo = false;
    bool fin = false;
    bool worker = false;
  };
  static void Trabajar(const std::shared_ptr<Cola>& cola);
  std::shared_ptr<Cola> cola_ = std::make_shared<Cola>();
};

}  // namespace qv::gui
