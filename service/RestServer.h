// The service's HTTP server for the remote methods (Conectado, update,
// RecibirPedido) on "HttpPort", plain or, with "Habilitar https", over TLS
// with the configured certificate and key.
//
// A connection holds no thread while its caller is sending its request or
// keeps it idle between requests: one thread watches them all, hands each
// whole request to one of a bounded set of server threads, closes a
// connection whose request is not whole within a few seconds and an idle
// one after the keep-alive time (over TLS the request is handed over at its
// first byte). Each call gets its own methods object; RecibirPedido keeps
// the order's id in the queue of pushed orders (a file of the service's
// own), whose thread imports them one at a time, each in its own session;
// only so many calls wait for their import (fewer than the threads), the
// others are answered 202 at once and their orders imported all the same,
// so that a probe always finds a free thread. update answers only callers
// on the loopback interface; a refused caller, a refused order id and a
// failed call are logged at level 0.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace qv::service {

struct OpcionesServidorRest {
  std::string direccion = "0.0.0.0";  // address to listen on
  int puerto = 8085;                   // 0: a free one (tests)
  bool https = false;
  std::string certificado;             // PEM files for https
  std::string clave;
  std::string fraseClave;              // pass phrase of the key file; empty: none. Never logged
  int hilos = 16;                      // calls served at once
  // Whole requests waiting for a thread; beyond them a caller is answered
  // 503 at once instead of waiting until it times out.
  int enEspera = 1024;
  // RecibirPedido calls that may wait for their import; one more is
  // answered 202 at once, its order kept for its import. Always fewer than
  // the threads, so that a probe or a refusal finds one free (the server
  // starts one more thread when needed). 0: half of them.
  int pedidosEnEspera = 0;
  // The file that keeps the ids of the pushed orders not imported yet;
  // empty: kept in memory only.
  std::string colaPedidos;
  // How long a caller may take to send its whole request (head and body),
  // and how long a connection may stay idle between requests.
  int limitePeticionMs = 5000;
  int esperaKeepAliveMs = 5000;
};

struct MetodosServidor {
  // The migration; returns the error text of a failure, empty on success.
  std::function<std::string()> update;
  // The pushed import of one order (the id already checked); raises on
  // failure. Run on the thread of the queue of pushed orders.
  std::function<void(const std::string& idPedido)> recibirPedido;
};

// True for 127.0.0.0/8, ::1 and their IPv4-mapped forms.
bool EsDireccionLoopback(const std::string& direccion);

class ServidorRest {
 public:
  explicit ServidorRest(MetodosServidor metodos);
  ~ServidorRest();
  ServidorRest(const ServidorRest&) = delete;
  ServidorRest& operator=(const ServidorRest&) = delete;

  // Binds and serves on a thread of its own. False, with the reason, when it
  // cannot (port in use, unreadable certificate...). A running server is
  // stopped first.
  bool Iniciar(const OpcionesServidorRest& opciones, std::string* error = nullptr);
  void Detener();
  bool Activo() const;
  int Puerto() const { return puerto_; }
  // RecibirPedido calls waiting for their import now.
  int PedidosEsperando() const;

  struct Estado;  // what the calls share (defined with the server)

 private:
  std::shared_ptr<Estado> estado_;
  // The routes and the library's settings, and the acceptor that listens
  // and hands each connection to them.
  std::unique_ptr<httplib::Server> rutas_, servidor_;
  std::thread hilo_;
  int puerto_ = 0;
};

}  // namespace qv::service
