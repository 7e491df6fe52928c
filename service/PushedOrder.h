// The pushed import of one shop order (the remote method RecibirPedido),
// in the call's own session.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <cstdint>
#include <set>
#include <vector>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/runtime/Exception.h"
#include "service/ShopOrderImport.h"

namespace qv::service {

struct ModuloServicio;

// Imports the order `idPedido` (already checked to be a plain number): an
// order that PS_PEDIDO holds already is left alone before anything is asked
// of the shop; otherwise the order is fetched with the session's own
// client, its state checked when "Pedidos estado" is on, then the customer,
// the order, its delivery note (always, whatever the settings' import
// options) and the PS_PEDIDO row are written in one transaction. Then, with
// "Importar Pedidos Pendientes" on, the pending-order sweep runs in this
// call. Raises what the call cannot do; nothing of the order is written then
// (a failure of the sweep after it raises EBarridoTrasPedido).
void RecibirPedido(ModuloServicio& modulo, const std::string& idPedido);

// A refusal of a pushed order that waiting will not change (the shop does
// not know the order id): its id is not kept for another try. `accion` says
// what the user does about it.
class EPedidoRechazadoDefinitivo : public qv::Exception {
 public:
  EPedidoRechazadoDefinitivo(const std::string& mensaje, std::string accion)
      : qv::Exception(mensaje), accion(std::move(accion)) {}
  std::string accion;
};

// The pending-order sweep run after the call's own order (with "Importar
// Pedidos Pendientes" on) failed: the order itself is done.
class EBarridoTrasPedido : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

// The failure of a kept push given to the callers waiting for it: the text
// of the import's failure, already recorded by the queue (naming the order
// and whether it is tried again), so a caller answers it without a record
// of its own.
class EPedidoRegistrado : public qv::Exception {
 public:
  EPedidoRegistrado(const std::string& mensaje, bool seReintenta) : qv::Exception(mensaje), seReintenta(seReintenta) {}
  bool seReintenta;  // the id is kept and tried again
};

// The settings of the queue of pushed orders besides its import.
struct OpcionesColaPedidos {
  std::string archivo;  // empty: the ids are kept in memory only
  // The waits before the tries again of an id that failed: the first,
  // then twice the previous one up to the longest.
  std::chrono::milliseconds primeraEspera{5000};
  std::chrono::milliseconds esperaMaxima{300000};
  // How long an id is tried, from the moment it was kept (or this queue
  // started, for one kept from before), counted on a steady clock that no
  // step of the system's clock moves; then it is dropped with a level-0
  // record and a line of the notice e-mail.
  std::chrono::seconds plazoMaximo{std::chrono::hours(24 * 7)};
  // Ids kept at most; beyond, a push is refused (the caller comes again),
  // and the range of the ids refused is fetched once there is room.
  size_t maximoIds = 5000;
  // The steady clock of the kept-since times (empty: the system's).
  std::function<std::chrono::steady_clock::time_point()> reloj;
  // Whether the imports may run now (the service's start has its
  // databases checked); empty: always. While false the ids wait, kept, and
  // it is asked again every `sondeoListo`.
  std::function<bool()> listo;
  std::chrono::milliseconds sondeoListo{250};
  // Fresh ids checked against the shop many at a time: gives those of
  // `ids` that the shop's own answer names. Raises when it cannot tell (the
  // shop out of reach, an answer not the shop's own): those ids are then
  // imported one by one. Empty: every id is imported on its own.
  std::function<std::set<std::string>(const std::vector<std::string>& ids)> comprobar;
  size_t idsPorComprobacion = 100;
  // The ids of the shop's orders from `desde` to `hasta`, lowest first, at
  // most `maximo` of them: the orders of the ids refused for lack of room,
  // fetched once there is room. Raises when it cannot.
  std::function<std::vector<std::string>(int64_t desde, int64_t hasta, size_t maximo)> listar;
  // How long a stop waits for a call under way (an import, a check) once
  // its requests are cut; past it the call is abandoned, its id kept.
  std::chrono::milliseconds esperaParada{1000};
};

// The ERP database could not be reached when an import opened it: an
// outage, told by the queue when it starts, hourly while it lasts and when
// it ends, with the orders waiting. `baseDatos` names it for a person.
class EBaseDatosSinConexion : public qv::Exception {
 public:
  EBaseDatosSinConexion(const std::string& mensaje, std::string baseDatos)
      : qv::Exception(mensaje), baseDatos(std::move(baseDatos)) {}
  std::string baseDatos;
};

// How long an outage or a wait lasted, for a record: "25 min 3 s",
// "2 h 5 min", "12 s".
std::string TextoDuracion(std::chrono::steady_clock::duration d);

// The ids of `ids` whose orders the shop has, from one request of its
// orders' list naming them; raises unless the shop's own answer came.
std::set<std::string> PedidosEnTienda(ModuloServicio& modulo, const std::vector<std::string>& ids);
// The ids of the shop's orders from `desde` to `hasta`, lowest first, at
// most `maximo`, in one request; raises unless the shop's own answer came.
std::vector<std::string> PedidosDeTiendaEntre(ModuloServicio& modulo, int64_t desde, int64_t hasta, size_t maximo);
// The service's queue: fresh ids checked and refused ones fetched through
// the shop of `modulo`, imports run once its start-up has its databases.
OpcionesColaPedidos OpcionesColaServicio(ModuloServicio& modulo);

// The pushed orders waiting for their import, imported one at a time on a
// thread of their own. Their ids are kept in a journal file: one line per
// id kept ("id") or done ("-id"), each ended by its line break, the
// additions synced before Agregar returns, so an id whose push was
// answered survives a power cut; a torn line is never read. A line
// "rechazados A B" keeps the range of the ids refused for lack of room
// until their orders are fetched. The file is emptied when nothing is kept
// and written whole again only when it has grown well past what it holds.
// Fresh ids are first checked against the shop many at a time, and those
// the shop's own answer does not name are dropped with one record for the
// lot. A failure that can pass (the ERP database or the shop out of reach,
// a reply 5xx, a time-out) keeps the id and tries it again with a growing
// wait, for `plazoMaximo` since it was first kept; a refusal that waiting
// will not change drops it with one record. PS_PEDIDO, which every import
// tests first, keeps an order from being imported twice. A stop never
// waits for an import: its requests are cut, its id stays in the file.
class ColaPedidosRecibidos {
 public:
  using Opciones = OpcionesColaPedidos;
  // `importar` imports one order; it raises what the import cannot do
  // (EPedidoRechazadoDefinitivo for a refusal that waiting will not change).
  ColaPedidosRecibidos(Opciones opciones, std::function<void(const std::string&)> importar);
  ~ColaPedidosRecibidos();
  ColaPedidosRecibidos(const ColaPedidosRecibidos&) = delete;
  ColaPedidosRecibidos& operator=(const ColaPedidosRecibidos&) = delete;

  // Takes over the ids the file kept (every line it cannot read is
  // recorded and left out) and starts importing.
  void Iniciar();
  // Ends within about `esperaParada`: the shop requests of the call under
  // way are cut, its transaction goes back with it, and its id stays in
  // the file for the next start (a call that will not end is left behind).
  // The callers waiting are let go (Esperar answers false).
  void Detener();
  // Calls left behind by a stop in this process, still running: whatever
  // they use must outlive them (the program ends without its destructors).
  static int LlamadasAbandonadas();

  struct Turno;
  // Keeps `id` for its import (once: an id already kept shares its turn; a
  // caller that will wait has one that waits for a retry tried now) and
  // gives its turn. Nothing when it can be neither kept nor imported: the
  // queue is full (the id's order is fetched once there is room), or the
  // file cannot be written and the caller will not wait (a caller that
  // waits has its id imported all the same, kept in memory). `esperara`:
  // the caller will wait for the outcome of its try.
  std::shared_ptr<Turno> Agregar(const std::string& id, bool esperara);
  // Waits for the outcome of the turn's try: true when it ended (raising
  // its failure again, as EPedidoRegistrado, whether or not the id is
  // kept for another try), false when the queue stopped first or its
  // imports wait for the service's start (`listo` false): the id is kept.
  bool Esperar(const std::shared_ptr<Turno>& turno);
  // The ids kept (waiting, being imported or waiting for a retry).
  size_t Pendientes();
  // Of them, those waiting for a retry after a failure.
  size_t EnReintento();

 private:
  struct Entrada;
  struct Diario;
  struct Llamadas;
  struct Vida;
  void Trabajar();
  // Both run a call outside the lock: false when a stop left it behind.
  bool Comprobar(std::unique_lock<std::mutex>& l);
  bool Recuperar(std::unique_lock<std::mutex>& l);
  void Resultado(const std::string& id, const std::shared_ptr<Turno>& turno, std::exception_ptr error);
  void FinDeCaida(std::chrono::steady_clock::time_point ahora);
  void RegistrarDesconocidas(bool todas);
  // Runs `llamada` outside the lock with the stop able to cut it; false
  // when the stop left it behind (nothing of this queue may be touched then).
  bool Fuera(std::unique_lock<std::mutex>& l, const std::function<void()>& llamada);
  void Quitar(const std::string& id);
  std::vector<std::string> IdsEnOrden();
  std::string LineaRechazados() const;
  bool Anotar(const std::string& linea, bool sincronizar);
  void Registrar(uint8_t nivel, bool usuario, const std::string& id, const std::string& texto);
  void VaciarOmitidos(std::chrono::steady_clock::time_point ahora);
  std::chrono::steady_clock::time_point Ahora() const;

  Opciones o_;
  std::shared_ptr<const Llamadas> llamadas_;
  std::shared_ptr<Vida> vida_;
  std::mutex mutex_;
  std::condition_variable hay_, hecho_;
  std::map<std::string, Entrada> entradas_;
  std::deque<std::string> frescas_;  // kept and never tried since, in the order they came
  std::set<std::pair<std::chrono::steady_clock::time_point, std::string>> reintentos_;
  // After a failure no retry goes before this moment (fresh ids do).
  std::chrono::steady_clock::time_point pausa_{};
  std::unique_ptr<Diario> diario_;
  bool parar_ = true;
  bool leido_ = false;
  std::thread hilo_;
  // The records of the queue: so many a minute, the rest counted in one.
  std::chrono::steady_clock::time_point ventana_{};
  int registrosVentana_ = 0;
  std::vector<std::string> omitidos_;
  // The ids refused for lack of room, lowest and highest (0: none), and
  // when their orders may be asked for again after a failed listing.
  int64_t rechazadoDesde_ = 0, rechazadoHasta_ = 0;
  bool rangoSinAnotar_ = false;
  std::chrono::steady_clock::time_point ultimoRango_{};
  std::chrono::steady_clock::time_point recuperarDesde_{};
  std::chrono::milliseconds esperaRecuperar_{0};
  // The fresh ids the shop said it does not have, not recorded yet.
  std::vector<std::string> desconocidas_;
  size_t totalDesconocidas_ = 0;
  std::chrono::steady_clock::time_point primeraDesconocida_{}, ultimaDesconocida_{};
  bool falloComprobacion_ = false;  // the last check could not be made
  // An outage of the ERP database: since when, which, its last record; and
  // after it, the orders imported until the queue has caught up.
  struct Caida {
    bool enCurso = false;
    std::string baseDatos, texto;
    std::chrono::steady_clock::time_point desde{}, ultimoRegistro{};
    bool finPendiente = false;
    std::chrono::steady_clock::duration duracion{};
    size_t importados = 0;
  } caida_;
};

}  // namespace qv::service
