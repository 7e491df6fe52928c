// The pushed import of one shop order (the remote method RecibirPedido),
// in the call's own session.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
// call. Raises what the call cannot do; nothing of the order is written then.
void RecibirPedido(ModuloServicio& modulo, const std::string& idPedido);

// The pushed orders waiting for their import, imported one at a time on a
// thread of their own, in the order they came. Their ids are kept in a file
// (rewritten whole and renamed over the previous one at every change), so
// that an order whose push was answered before its import ends is imported
// after a restart all the same; PS_PEDIDO, which every import tests first,
// keeps an order from being imported twice.
class ColaPedidosRecibidos {
 public:
  struct Opciones {
    std::string archivo;  // empty: the ids are kept in memory only
    // An import without a caller waiting for it (its push was answered at
    // once, or it was kept from before a restart) that fails is tried again
    // after these waits, each twice the previous one up to the longest;
    // after `intentos` failures it is dropped with a record.
    std::chrono::milliseconds primeraEspera{5000};
    std::chrono::milliseconds esperaMaxima{300000};
    int intentos = 10;
  };
  // `importar` imports one order; it raises what the import cannot do.
  ColaPedidosRecibidos(Opciones opciones, std::function<void(const std::string&)> importar);
  ~ColaPedidosRecibidos();
  ColaPedidosRecibidos(const ColaPedidosRecibidos&) = delete;
  ColaPedidosRecibidos& operator=(const ColaPedidosRecibidos&) = delete;

  // Takes over the ids the file kept and starts importing.
  void Iniciar();
  // The import under way ends; the rest stays in the file for the next
  // start. The callers waiting are let go (Esperar answers false).
  void Detener();

  struct Turno;
  // Keeps `id` for its import (once: an id already waiting or being
  // imported shares its turn) and gives its turn; nothing when it cannot be
  // kept (the file cannot be written). `esperara`: the caller will wait for
  // the outcome, and a failure goes to it instead of being tried again.
  std::shared_ptr<Turno> Agregar(const std::string& id, bool esperara);
  // Waits for the end of the turn's import: true when it ended (raising
  // its failure again), false when the queue stopped first.
  bool Esperar(const std::shared_ptr<Turno>& turno);
  // The ids waiting or being imported.
  size_t Pendientes();

 private:
  struct Entrada {
    std::string id;
    std::shared_ptr<Turno> turno;
    int fallos = 0;
    std::chrono::steady_clock::time_point cuando{};
  };
  bool Guardar(const std::deque<Entrada>& entradas);
  void Trabajar();

  Opciones o_;
  std::function<void(const std::string&)> importar_;
  std::mutex mutex_;
  std::condition_variable hay_, hecho_;
  std::deque<Entrada> entradas_;  // the one under way among them
  bool parar_ = true;
  std::thread hilo_;
};

}  // namespace qv::service
