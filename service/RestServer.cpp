#include "service/RestServer.h"

#include <httplib.h>

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include "core/LogFiles.h"
#include "service/RestRoutes.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;

struct ServidorRest::Estado {
  MetodosServidor metodos;
  // RecibirPedido calls holding a thread now, and how many may.
  std::atomic<int> pedidos{0};
  int plazasPedidos = 1;
  // The records of the calls refused for want of a place: one a second at
  // most, the next one counting those left out meanwhile, so that a burst
  // never keeps the threads writing the log.
  std::mutex registroRechazos;
  std::chrono::steady_clock::time_point ultimoRechazo{};
  int rechazosSinRegistro = 0;
};

bool EsDireccionLoopback(const std::string& d) {
  if (d == "::1") return true;
  std::string v4 = d;
  if (v4.rfind("::ffff:", 0) == 0) v4 = v4.substr(7);
  return v4.rfind("127.", 0) == 0 && v4.find_first_not_of("0123456789.") == std::string::npos;
}

namespace {

// Set on the thread that answers the connections the queue had no room
// for: their calls get 503 at once.
thread_local bool t_sinSitio = false;
// Set by the handler when it has written the record of a refused request,
// so that the server's logger writes one only for what never reached it.
thread_local bool t_registrado = false;
// The caller of the connection this thread serves, known before the
// library reads its first request (which names it only once it is parsed).
thread_local std::string t_llamante;

// The numeric address of the peer of a connected socket; empty when unknown.
std::string DireccionDelLlamante(int sock) {
  sockaddr_storage dir{};
  socklen_t largo = sizeof dir;
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&dir), &largo) != 0) return {};
  char texto[NI_MAXHOST] = {};
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&dir), largo, texto, sizeof texto, nullptr, 0, NI_NUMERICHOST) != 0)
    return {};
  return texto;
}

// The library serves each accepted connection in a private virtual step,
// and a request it refuses before parsing it (an address too long: 414)
// reaches the logger without the caller's address. The acceptor below
// overrides that step to learn the address from the socket, then has the
// server that holds the routes, settings and logger serve the connection
// through the library's own step, which it names through an explicit
// instantiation (the language exempts those from access checks).
using PasoConexion = bool (httplib::Server::*)(socket_t);
struct EtiquetaPaso {
  friend PasoConexion PasoDeLaBiblioteca(EtiquetaPaso);
};
template <PasoConexion Paso>
struct NombrarPaso {
  friend PasoConexion PasoDeLaBiblioteca(EtiquetaPaso) { return Paso; }
};
template struct NombrarPaso<&httplib::Server::process_and_close_socket>;

// The library serves a connection's requests while its server's socket is
// open; the server that holds the routes does not listen itself, so it
// takes the acceptor's.
struct SocketDelServidor : httplib::Server {
  static void Fijar(httplib::Server& servidor, socket_t sock) { servidor.*(&SocketDelServidor::svr_sock_) = sock; }
};

class Aceptador final : public httplib::Server {
 public:
  explicit Aceptador(httplib::Server& rutas) : rutas_(rutas) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    t_llamante = DireccionDelLlamante(sock);
    return (rutas_.*PasoDeLaBiblioteca(EtiquetaPaso{}))(sock);
  }

  httplib::Server& rutas_;
};

// The calls served at once (`hilos` threads), at most `enEspera` accepted
// connections waiting for one of them, and one more thread that answers the
// connections beyond them with 503. Accepting stops while that thread too is
// behind, so that the kernel's backlog holds the rest: memory stays bounded.
class ColaLimitada : public httplib::TaskQueue {
 public:
  ColaLimitada(size_t hilos, size_t enEspera) : enEspera_(enEspera) {
    for (size_t i = 0; i < hilos; ++i) hilos_.emplace_back([this] { Atender(trabajos_, false); });
    hilos_.emplace_back([this] { Atender(rechazos_, true); });
  }
  ~ColaLimitada() override = default;

  void enqueue(std::function<void()> fn) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (trabajos_.size() < enEspera_) {
      trabajos_.push_back(std::move(fn));
      hay_.notify_all();
      return;
    }
    sitio_.wait(lock, [this] { return rechazos_.size() < kRechazosEnEspera || cerrando_; });
    rechazos_.push_back(std::move(fn));
    hay_.notify_all();
  }

  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      cerrando_ = true;
    }
    hay_.notify_all();
    sitio_.notify_all();
    for (auto& t : hilos_) t.join();
  }

 private:
  static constexpr size_t kRechazosEnEspera = 256;

  void Atender(std::deque<std::function<void()>>& cola, bool sinSitio) {
    t_sinSitio = sinSitio;
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        hay_.wait(lock, [&] { return !cola.empty() || cerrando_; });
        if (cola.empty()) return;
        fn = std::move(cola.front());
        cola.pop_front();
        sitio_.notify_all();
      }
      fn();
    }
  }

  const size_t enEspera_;
  std::mutex mutex_;
  std::condition_variable hay_, sitio_;
  std::deque<std::function<void()>> trabajos_, rechazos_;
  bool cerrando_ = false;
  std::vector<std::thread> hilos_;
};

void Registrar(const std::string& texto) {
  EscribirLog(kLogError, true, "Sistema", "-", texto);
  t_registrado = true;
}

// A caller's text as a record may show it: its first 40 bytes, control
// characters replaced.
std::string Mostrable(const std::string& texto) {
  std::string mostrado = texto.substr(0, 40);
  for (char& c : mostrado)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return mostrado;
}

void Responder(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json");
}

// Holds one of the waiting places of the pushed imports for one call.
class PlazaPedido {
 public:
  explicit PlazaPedido(ServidorRest::Estado& e) : e_(e) {
    int ahora = e_.pedidos.load();
    while (ahora < e_.plazasPedidos && !e_.pedidos.compare_exchange_weak(ahora, ahora + 1)) {
    }
    ocupada_ = ahora < e_.plazasPedidos;
  }
  ~PlazaPedido() {
    if (ocupada_) --e_.pedidos;
  }
  PlazaPedido(const PlazaPedido&) = delete;
  PlazaPedido& operator=(const PlazaPedido&) = delete;
  bool Ocupada() const { return ocupada_; }

 private:
  ServidorRest::Estado& e_;
  bool ocupada_ = false;
};

void Ocupado(httplib::Response& res) {
  res.set_header("Retry-After", "1");
  res.set_header("Connection", "close");
  Responder(res, 503, RespuestaError("El servidor está ocupado; vuelva a intentarlo"));
}

void Atender(ServidorRest::Estado& estado, const httplib::Request& req, httplib::Response& res) {
  const MetodosServidor& m = estado.metodos;
  t_registrado = false;
  if (t_sinSitio) {
    Registrar("Llamada rechazada desde " + req.remote_addr + ": el servidor está ocupado (HTTP 503)");
    Ocupado(res);
    return;
  }
  // The undecoded target: an argument with an encoded '/' stays one segment.
  auto llamada = ParsearRuta(req.target.empty() ? req.path : req.target);
  if (!llamada) {
    Registrar("Método no encontrado desde " + req.remote_addr + ": '" + Mostrable(req.path) + "'");
    Responder(res, 404, RespuestaError("Método no encontrado: " + req.path));
    return;
  }
  try {
    switch (llamada->metodo) {
      case MetodoRemoto::Conectado:
        Responder(res, 200, RespuestaBooleana(true));
        return;
      case MetodoRemoto::Update: {
        if (!EsDireccionLoopback(req.remote_addr)) {
          Registrar("Llamada a update rechazada desde " + req.remote_addr + ": solo se admite desde este equipo");
          Responder(res, 403, RespuestaError("update solo se admite desde este equipo"));
          return;
        }
        const std::string error = m.update ? m.update() : std::string("Sin base de datos de empresa");
        if (!error.empty()) {
          Responder(res, 500, RespuestaError(error));
          return;
        }
        Responder(res, 200, RespuestaVacia());
        return;
      }
      case MetodoRemoto::RecibirPedido: {
        if (!IdPedidoValido(llamada->argumento)) {
          // The id reaches a shop address and the database: nothing but a
          // plain number that fits the shop's ids goes there.
          const std::string texto = "Id de pedido no válido en RecibirPedido: '" + Mostrable(llamada->argumento) + "'";
          Registrar(texto);
          Responder(res, 400, RespuestaError(texto));
          return;
        }
        if (!m.recibirPedido) throw std::runtime_error("La importación de pedidos no está disponible");
        // Imports run one at a time: the calls waiting for their turn hold
        // their threads, so only so many may wait; the others come again.
        PlazaPedido plaza(estado);
        if (!plaza.Ocupada()) {
          std::string texto;
          {
            std::lock_guard<std::mutex> l(estado.registroRechazos);
            const auto ahora = std::chrono::steady_clock::now();
            if (ahora - estado.ultimoRechazo >= std::chrono::seconds(1)) {
              texto = "Pedido " + llamada->argumento + " rechazado desde " + req.remote_addr + ": hay " +
                      std::to_string(estado.plazasPedidos) + " pedidos esperando su turno (HTTP 503)";
              if (estado.rechazosSinRegistro > 0)
                texto += "; " + std::to_string(estado.rechazosSinRegistro) + " más rechazados antes por la misma causa";
              estado.rechazosSinRegistro = 0;
              estado.ultimoRechazo = ahora;
            } else {
              ++estado.rechazosSinRegistro;
            }
          }
          if (!texto.empty()) {
            Registrar(texto);
          } else {
            t_registrado = true;  // counted in the next record
          }
          Ocupado(res);
          return;
        }
        m.recibirPedido(llamada->argumento);
        Responder(res, 200, RespuestaVacia());
        return;
      }
    }
  } catch (const std::exception& e) {
    Registrar(std::string("Server Error: ") + e.what());
    Responder(res, 500, RespuestaError(e.what()));
  } catch (...) {
    Registrar("Server Error: ");
    Responder(res, 500, RespuestaError(""));
  }
}

}  // namespace

ServidorRest::ServidorRest(MetodosServidor metodos) : estado_(std::make_shared<Estado>()) {
  estado_->metodos = std::move(metodos);
}

ServidorRest::~ServidorRest() { Detener(); }

bool ServidorRest::Iniciar(const OpcionesServidorRest& o, std::string* error) {
  Detener();
  std::unique_ptr<httplib::Server> srv;
  if (o.https) {
    // Always a phrase (empty when none is set), so that a key file under a
    // pass phrase never makes the library ask for one on a terminal.
    auto ssl = std::make_unique<httplib::SSLServer>(o.certificado.c_str(), o.clave.c_str(), nullptr, nullptr,
                                                    o.fraseClave.c_str());
    if (!ssl->is_valid()) {
      if (error) *error = "No se puede cargar el certificado o la clave de https";
      return false;
    }
    srv = std::move(ssl);
  } else {
    srv = std::make_unique<httplib::Server>();
  }
  int hilosPedidos = o.hilos > 0 ? o.hilos : 1;
  estado_->plazasPedidos = o.pedidosEnEspera > 0 ? o.pedidosEnEspera : std::max(1, hilosPedidos / 2);
  // At least one thread is never taken by a pushed import.
  hilosPedidos = std::max(hilosPedidos, estado_->plazasPedidos + 1);
  const size_t hilos = static_cast<size_t>(hilosPedidos);
  const size_t enEspera = static_cast<size_t>(o.enEspera > 0 ? o.enEspera : 1);
  auto aceptador = std::make_unique<Aceptador>(*srv);
  aceptador->new_task_queue = [hilos, enEspera] { return new ColaLimitada(hilos, enEspera); };
  // The listening socket, remembered to give it the kernel's backlog once
  // the server has bound it (the library listens with a backlog of 5).
  auto escucha = std::make_shared<int>(-1);
  aceptador->set_socket_options([escucha](int sock) {
    int si = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    *escucha = sock;
  });
  // What the server refuses before the handler runs (an address too long,
  // a request it cannot read) still leaves its record.
  srv->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    const bool registrado = t_registrado;
    t_registrado = false;
    if (res.status < 400 || registrado) return;
    EscribirLog(kLogError, true, "Sistema", "-",
                "Petición rechazada desde " + (req.remote_addr.empty() ? t_llamante : req.remote_addr) + " (HTTP " +
                    std::to_string(res.status) + "): " +
                    (res.status == 414 ? std::string("dirección demasiado larga") : "'" + Mostrable(req.path) + "'"));
  });
  srv->set_keep_alive_max_count(100);
  for (httplib::Server* s : {srv.get(), static_cast<httplib::Server*>(aceptador.get())}) {
    s->set_read_timeout(30, 0);
    s->set_write_timeout(30, 0);
  }
  auto estado = estado_;
  auto handler = [estado](const httplib::Request& req, httplib::Response& res) { Atender(*estado, req, res); };
  // Every path reaches the handler, control characters included.
  const std::string todo = R"([\s\S]*)";
  srv->Get(todo, handler);
  srv->Post(todo, handler);
  srv->Put(todo, handler);
  int port = o.puerto;
  if (port == 0) {
    port = aceptador->bind_to_any_port(o.direccion.c_str());
  } else if (!aceptador->bind_to_port(o.direccion.c_str(), port)) {
    port = -1;
  }
  if (port <= 0) {
    if (error) *error = "No se puede escuchar en " + o.direccion + ":" + std::to_string(o.puerto);
    return false;
  }
  if (*escucha >= 0) ::listen(*escucha, SOMAXCONN);
  SocketDelServidor::Fijar(*srv, *escucha);
  puerto_ = port;
  rutas_ = std::move(srv);
  servidor_ = std::move(aceptador);
  httplib::Server* raw = servidor_.get();
  hilo_ = std::thread([raw] { raw->listen_after_bind(); });
  return true;
}

void ServidorRest::Detener() {
  // The connections kept alive end after their current request.
  if (rutas_) SocketDelServidor::Fijar(*rutas_, INVALID_SOCKET);
  if (servidor_) servidor_->stop();
  if (hilo_.joinable()) hilo_.join();
  servidor_.reset();
  rutas_.reset();
}

bool ServidorRest::Activo() const { return servidor_ && servidor_->is_running(); }

}  // namespace qv::service
