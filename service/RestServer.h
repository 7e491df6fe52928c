// The service's HTTP server for the remote methods (Conectado, update,
// RecibirPedido) on "HttpPort", plain or, with "Habilitar https", over TLS
// with the configured certificate and key.
//
// A connection holds no thread: a few I/O threads accept, read and write
// every connection asynchronously, each phase under a deadline of its own
// (the TLS handshake, the request's head and body, the idle wait between
// two requests kept alive, the reply), so that a slow, idle or hostile
// caller costs a socket and a timer. Conectado and the refusals are
// answered from the I/O side at once; update and RecibirPedido run on a
// bounded set of threads of their own, and a call beyond them and their
// waiting room is answered 503 at once. RecibirPedido keeps the order's id
// in the queue of pushed orders (a file of the service's own), whose
// thread imports them one at a time, each in its own session; only so many
// calls wait for their import (fewer than the threads), the others are
// answered 202 at once and their orders imported all the same. update
// answers only callers on the loopback interface. A failed call is logged
// at level 0, and so is a refusal (a refused caller, order id or request),
// at most once a second for each kind of refusal, those left out counted in
// a record of their own; the records are written off the I/O threads. Over
// TLS the handshakes' work runs a few at a time on threads of their own.
// A stop, before, during or after a start, ends the server within a second
// of the end of the calls under way (an import or a migration that runs
// ends first).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qv::service {

struct OpcionesColaPedidos;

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
  // the threads, so that an update or a push finds one free (the server
  // starts one more thread when needed). 0: half of them.
  int pedidosEnEspera = 0;
  // The file that keeps the ids of the pushed orders not imported yet;
  // empty: kept in memory only.
  std::string colaPedidos;
  // The rest of the queue's settings (how it checks ids against the shop,
  // when its imports may run...); null: its defaults.
  std::shared_ptr<const OpcionesColaPedidos> opcionesCola;
  // How long a caller may take for the TLS handshake and, apart, to send
  // its whole request (head and body, from the connection or from the
  // first byte after an idle wait); how long a connection may stay idle
  // between requests; how long the reply may take to go.
  int limitePeticionMs = 5000;
  int esperaKeepAliveMs = 5000;
  int limiteRespuestaMs = 10000;
};

struct MetodosServidor {
  // The migration; returns the error text of a failure, empty on success.
  std::function<std::string()> update;
  // The pushed import of one order (the id already checked); raises on
  // failure. Run on the thread of the queue of pushed orders.
  std::function<void(const std::string& idPedido)> recibirPedido;
  // What Conectado adds to its true while something the service needs is
  // not there (the ERP database at start, say); empty when all is well.
  // Called on an I/O thread: it only reads what the service keeps, never
  // waits.
  std::function<std::string()> avisoConectado = {};
};

// True for 127.0.0.0/8, ::1 and their IPv4-mapped forms.
bool EsDireccionLoopback(const std::string& direccion);

class ServidorRest {
 public:
  explicit ServidorRest(MetodosServidor metodos);
  ~ServidorRest();
  ServidorRest(const ServidorRest&) = delete;
  ServidorRest& operator=(const ServidorRest&) = delete;

  // Binds and serves on threads of its own. False, with the reason, when
  // it cannot (port in use, unreadable certificate...). A running server is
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
  int puerto_ = 0;
};

}  // namespace qv::service
