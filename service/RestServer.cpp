#include "service/RestServer.h"

#include <openssl/ssl.h>
#include <sys/resource.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/LogFiles.h"
#include "service/PushedOrder.h"
#include "service/RestRoutes.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Reloj = std::chrono::steady_clock;
using Hebra = asio::strand<asio::io_context::executor_type>;
using Parser = http::request_parser<http::string_body>;

// The I/O threads: they only read, write and answer what needs no thread
// of its own.
constexpr int kHilosEntradaSalida = 2;
// Over TLS, the handshakes' work (the key exchange and the signature of
// each new connection) runs this many at a time at most, each on a strand
// of its own, on as many threads more: the I/O threads stay free to answer.
constexpr int kSaludosALaVez = 2;
// Requests a connection may make.
constexpr int kPeticionesPorConexion = 100;
// The longest request line, and apart the longest fields after it: a
// request line that does not fit is answered 414, any other head too long
// 431.
constexpr size_t kCabezaMaxima = 16 * 1024;
// The longest body by method: the methods take their argument in the
// address, a body is at most a small form or JSON text.
constexpr uint64_t kCuerpoConsulta = 8 * 1024;  // GET, HEAD
constexpr uint64_t kCuerpoEnvio = 64 * 1024;    // POST, PUT
// What an idle TLS connection reads when its caller speaks again (the
// layer below may hold the next request's bytes already, so it reads
// instead of waiting for the socket).
constexpr size_t kLecturaOciosaTls = 512;
// What a refused caller may still send after its answer before the
// connection is closed (so that it reads the answer instead of a reset).
constexpr size_t kDescarteMaximo = 4 * 1024 * 1024;
constexpr size_t kTrozoDescarte = 16 * 1024;
constexpr auto kDescarteTiempo = std::chrono::seconds(2);
// How long a stop lets the answers under way go before it closes all.
constexpr auto kCierreOrdenado = std::chrono::milliseconds(500);
// A refusal of each kind is recorded at most once in this time.
constexpr auto kIntervaloRechazos = std::chrono::seconds(1);
// How often the records' writer looks for counts whose second has passed.
constexpr auto kRevisionRechazos = std::chrono::milliseconds(200);

// A caller's text as a record may show it: its first 40 bytes, control
// characters replaced.
std::string Mostrable(std::string_view texto) {
  std::string mostrado(texto.substr(0, 40));
  for (char& c : mostrado)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return mostrado;
}

// A request target without its query.
std::string_view Ruta(std::string_view objetivo) { return objetivo.substr(0, objetivo.find('?')); }

// The kinds of refusal, each with its status: one record a second at most
// for each, the others counted.
enum class Rechazo : size_t {
  PeticionMalFormada,  // 400: the request cannot be read as one
  IdNoValido,          // 400: RecibirPedido's id is no plain number
  UpdateAjeno,         // 403: update from another machine
  MetodoNoEncontrado,  // 404: no method at that address
  VerboNoAdmitido,     // 404: a verb no method takes
  CuerpoGrande,        // 413
  DireccionLarga,      // 414
  CabezaLarga,         // 431
  Ocupado,             // 503: no thread or waiting place for the call
  PedidoNoGuardado,    // 503: the pushed id could not be kept
};
constexpr size_t kTiposDeRechazo = static_cast<size_t>(Rechazo::PedidoNoGuardado) + 1;

int EstadoDe(Rechazo tipo) {
  static constexpr std::array<int, kTiposDeRechazo> kEstados = {400, 400, 403, 404, 404, 413, 414, 431, 503, 503};
  return kEstados[static_cast<size_t>(tipo)];
}

// The record of the refusals of a kind left out of their second's record.
std::string Resumen(Rechazo tipo, long long cuantos) {
  const bool uno = cuantos == 1;
  const char* que = tipo == Rechazo::PedidoNoGuardado
                        ? (uno ? " pedido más rechazado" : " pedidos más rechazados")
                        : (uno ? " petición más rechazada" : " peticiones más rechazadas");
  return std::to_string(cuantos) + que + " en el mismo segundo por la misma causa (HTTP " +
         std::to_string(EstadoDe(tipo)) + ")";
}

// The server's records (level 0, both logs), written by a thread of their
// own, so that no I/O thread ever waits for the log. A refusal of each kind
// is recorded at most once a second; those left out meanwhile are counted
// in one record once that second has passed, or at the stop.
class RegistroServidor {
 public:
  RegistroServidor() : hilo_([this] { Escribir(); }) {}
  ~RegistroServidor() { Terminar(); }
  RegistroServidor(const RegistroServidor&) = delete;
  RegistroServidor& operator=(const RegistroServidor&) = delete;

  // A record that is always written (a call that failed).
  void Anotar(std::string texto) {
    {
      std::lock_guard<std::mutex> l(mutex_);
      pendientes_.push_back(std::move(texto));
    }
    hay_.notify_one();
  }

  // A refusal of kind `tipo`; `texto()` makes its record, only when it is
  // the one of its second.
  template <class Texto>
  void Rechazar(Rechazo tipo, Texto&& texto) {
    long long omitidos = 0;
    {
      std::lock_guard<std::mutex> l(mutex_);
      Cuenta& c = cuentas_[static_cast<size_t>(tipo)];
      const auto ahora = Reloj::now();
      if (c.registrado && ahora - c.ultimo < kIntervaloRechazos) {
        ++c.omitidos;
        // The writer looks for it once its second has passed.
        if (c.omitidos == 1) hay_.notify_one();
        return;
      }
      c.registrado = true;
      c.ultimo = ahora;
      omitidos = c.omitidos;
      c.omitidos = 0;
    }
    std::string registro = texto();
    {
      std::lock_guard<std::mutex> l(mutex_);
      if (omitidos > 0) pendientes_.push_back(Resumen(tipo, omitidos));
      pendientes_.push_back(std::move(registro));
    }
    hay_.notify_one();
  }

  // Writes what is left, the counts of the current second too, and ends.
  void Terminar() {
    {
      std::lock_guard<std::mutex> l(mutex_);
      fin_ = true;
    }
    hay_.notify_one();
    if (hilo_.joinable()) hilo_.join();
  }

 private:
  struct Cuenta {
    bool registrado = false;  // a record of this kind was written...
    Reloj::time_point ultimo{};  // ...at this moment
    long long omitidos = 0;  // refusals since, without a record of their own
  };

  void Escribir() {
    std::unique_lock<std::mutex> l(mutex_);
    for (;;) {
      const auto contando = [&] {
        return std::any_of(cuentas_.begin(), cuentas_.end(), [](const Cuenta& c) { return c.omitidos > 0; });
      };
      if (pendientes_.empty() && !fin_) {
        if (contando())
          hay_.wait_for(l, kRevisionRechazos);
        else
          hay_.wait(l, [&] { return fin_ || !pendientes_.empty() || contando(); });
      }
      const auto ahora = Reloj::now();
      for (size_t t = 0; t < kTiposDeRechazo; ++t) {
        Cuenta& c = cuentas_[t];
        if (c.omitidos == 0 || (!fin_ && ahora - c.ultimo < kIntervaloRechazos)) continue;
        pendientes_.push_back(Resumen(static_cast<Rechazo>(t), c.omitidos));
        c.omitidos = 0;
      }
      std::deque<std::string> lote;
      lote.swap(pendientes_);
      const bool terminar = fin_;
      l.unlock();
      for (const std::string& texto : lote) EscribirLog(kLogError, true, "Sistema", "-", texto);
      l.lock();
      if (terminar && pendientes_.empty()) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable hay_;
  std::deque<std::string> pendientes_;
  std::array<Cuenta, kTiposDeRechazo> cuentas_{};
  bool fin_ = false;
  std::thread hilo_;
};

// The answer to one request.
struct Respuesta {
  int estado = 200;
  std::string cuerpo;
  bool cerrar = false;      // the connection closes after it
  bool reintentar = false;  // Retry-After: 1
  bool descartar = false;   // what the caller still sends is read and dropped before the close
};

Respuesta Json(int estado, std::string cuerpo) {
  Respuesta r;
  r.estado = estado;
  r.cuerpo = std::move(cuerpo);
  return r;
}

Respuesta Ocupado() {
  Respuesta r = Json(503, RespuestaError("El servidor está ocupado; vuelva a intentarlo"));
  r.reintentar = true;
  r.cerrar = true;
  return r;
}

// A refusal before any method: no body, and the connection closes.
Respuesta SinMetodo(int estado) {
  Respuesta r;
  r.estado = estado;
  r.cerrar = true;
  r.descartar = true;
  return r;
}

// The calls that need a thread (update and the pushes), on `hilos`
// threads, at most `enEspera` waiting for one of them.
class HilosMetodos {
 public:
  HilosMetodos(size_t hilos, size_t enEspera) : enEspera_(enEspera) {
    for (size_t i = 0; i < hilos; ++i) hilos_.emplace_back([this] { Atender(); });
  }
  ~HilosMetodos() { Terminar(); }

  // False when there is no room (or the server stops): nothing will run it.
  bool Encolar(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (cerrando_ || trabajos_.size() >= enEspera_) return false;
      trabajos_.push_back(std::move(fn));
    }
    hay_.notify_one();
    return true;
  }

  // What is waiting still runs; then the threads end.
  void Terminar() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      cerrando_ = true;
    }
    hay_.notify_all();
    for (auto& t : hilos_)
      if (t.joinable()) t.join();
  }

 private:
  void Atender() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        hay_.wait(lock, [&] { return !trabajos_.empty() || cerrando_; });
        if (trabajos_.empty()) return;
        fn = std::move(trabajos_.front());
        trabajos_.pop_front();
      }
      fn();
    }
  }

  const size_t enEspera_;
  std::mutex mutex_;
  std::condition_variable hay_;
  std::deque<std::function<void()>> trabajos_;
  bool cerrando_ = false;
  std::vector<std::thread> hilos_;
};

// What a connection is doing, for a stop and for the choice of the one
// closed when there are too many.
enum class Fase { Saludo, Ociosa, Leyendo, Atendiendo, Respondiendo, Cerrando };

class ConexionRest;

// The connections and what serves them, for one start of the server.
struct Nucleo {
  explicit Nucleo(ServidorRest::Estado& e) : estado(e) {}
  ServidorRest::Estado& estado;
  OpcionesServidorRest opciones;
  std::optional<asio::ssl::context> tls;
  // The open connections, in the order they came, held weakly: the end of
  // a connection never takes this lock, so whoever holds it may let one go.
  // Those that ended are dropped as new ones come.
  std::mutex mutex;
  std::list<std::weak_ptr<ConexionRest>> conexiones;
  size_t maximo = 1024;
  // The connections that exist, and what a stop waits on for them to end.
  std::atomic<size_t> vivas{0};
  std::mutex mutexFin;
  std::condition_variable sinConexiones;
  std::atomic<bool> parando{false};
  // Declared after what the connections use: destroying it destroys the
  // connections its handlers still hold.
  asio::io_context io{kHilosEntradaSalida + kSaludosALaVez};
  Hebra hebra{asio::make_strand(io)};
  tcp::acceptor aceptador{hebra};
  asio::steady_timer reintento{hebra};  // accepting again after a failure
  // The strands the TLS handshakes run on, taken in turn.
  std::vector<Hebra> saludos;
  std::atomic<size_t> siguienteSaludo{0};
  std::vector<std::thread> hilos;
};

}  // namespace

struct ServidorRest::Estado {
  MetodosServidor metodos;
  // RecibirPedido calls waiting for their import now, and how many may.
  std::atomic<int> pedidos{0};
  int plazasPedidos = 1;
  // The pushed orders not imported yet.
  std::unique_ptr<ColaPedidosRecibidos> cola;
  // The server's records; the last to go at a stop.
  std::unique_ptr<RegistroServidor> registro;
  // The methods' threads and the connections.
  std::unique_ptr<HilosMetodos> hilos;
  std::unique_ptr<Nucleo> nucleo;
};

bool EsDireccionLoopback(const std::string& d) {
  if (d == "::1") return true;
  std::string v4 = d;
  if (v4.rfind("::ffff:", 0) == 0) v4 = v4.substr(7);
  return v4.rfind("127.", 0) == 0 && v4.find_first_not_of("0123456789.") == std::string::npos;
}

namespace {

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

// What is answered on the I/O side at once (Conectado and the refusals);
// nothing for update and a push with a good id, which need a thread.
std::optional<Respuesta> AtenderAlMomento(ServidorRest::Estado& estado, const std::optional<LlamadaRemota>& llamada,
                                          std::string_view objetivo, const std::string& llamante) {
  if (!llamada) {
    const std::string ruta(Ruta(objetivo));
    estado.registro->Rechazar(Rechazo::MetodoNoEncontrado,
                              [&] { return "Método no encontrado desde " + llamante + ": '" + Mostrable(ruta) + "'"; });
    return Json(404, RespuestaError("Método no encontrado: " + ruta));
  }
  switch (llamada->metodo) {
    case MetodoRemoto::Conectado: {
      const MetodosServidor& m = estado.metodos;
      return Json(200, RespuestaConectado(m.avisoConectado ? m.avisoConectado() : std::string()));
    }
    case MetodoRemoto::Update:
      if (!EsDireccionLoopback(llamante)) {
        estado.registro->Rechazar(Rechazo::UpdateAjeno, [&] {
          return "Llamada a update rechazada desde " + llamante + ": solo se admite desde este equipo";
        });
        return Json(403, RespuestaError("update solo se admite desde este equipo"));
      }
      return std::nullopt;
    case MetodoRemoto::RecibirPedido:
      if (!IdPedidoValido(llamada->argumento)) {
        // The id reaches a shop address and the database: nothing but a
        // plain number that fits the shop's ids goes there.
        const std::string texto = "Id de pedido no válido en RecibirPedido: '" + Mostrable(llamada->argumento) + "'";
        estado.registro->Rechazar(Rechazo::IdNoValido, [&] { return texto; });
        return Json(400, RespuestaError(texto));
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// A call that failed: the caller gets its text, the log a record unless the
// queue has recorded it already (naming the order and whether it is tried
// again).
Respuesta Fallida(ServidorRest::Estado& estado, const std::exception_ptr& fallo) {
  std::string texto;
  bool registrada = false;
  try {
    std::rethrow_exception(fallo);
  } catch (const EPedidoRegistrado& e) {
    texto = e.what();
    registrada = true;
  } catch (const std::exception& e) {
    texto = e.what();
  } catch (...) {
  }
  if (!registrada) estado.registro->Anotar("Server Error: " + texto);
  return Json(500, RespuestaError(texto));
}

// update and the pushes with a good id, on a thread of the methods.
Respuesta AtenderEnHilo(ServidorRest::Estado& estado, const LlamadaRemota& llamada, const std::string& llamante) {
  const MetodosServidor& m = estado.metodos;
  try {
    if (llamada.metodo == MetodoRemoto::Update) {
      const std::string error = m.update ? m.update() : std::string("Sin base de datos de empresa");
      if (!error.empty()) return Json(500, RespuestaError(error));
      return Json(200, RespuestaVacia());
    }
    if (!m.recibirPedido || !estado.cola) throw std::runtime_error("La importación de pedidos no está disponible");
    // Imports run one at a time on the queue's thread: only so many calls
    // wait for theirs; the others are answered at once, their orders
    // imported all the same.
    PlazaPedido plaza(estado);
    const auto turno = estado.cola->Agregar(llamada.argumento, plaza.Ocupada());
    if (!turno) {
      // The id could not be kept: this caller must come again.
      estado.registro->Rechazar(Rechazo::PedidoNoGuardado, [&] {
        return "Pedido " + llamada.argumento + " rechazado desde " + llamante +
               ": no se puede guardar para su importación (HTTP 503)";
      });
      return Ocupado();
    }
    if (!plaza.Ocupada() || !estado.cola->Esperar(turno)) return Json(202, RespuestaVacia());
    return Json(200, RespuestaVacia());
  } catch (...) {
    return Fallida(estado, std::current_exception());
  }
}

// A request body is read only in a framing this server decodes: a length,
// or chunked as the one transfer coding of an HTTP/1.1 request, with no
// length beside it. Any other coding, or chunked beside another, leaves
// the end of the body unknown to it (what it would read as the next
// request could be the body's), so the request is refused and the
// connection closed.
bool CuerpoLegible(const Parser& parser) {
  const auto& req = parser.get();
  const auto codigos = req.equal_range(http::field::transfer_encoding);
  if (codigos.first == codigos.second) return true;
  if (std::next(codigos.first) != codigos.second || req.version() < 11 ||
      req.find(http::field::content_length) != req.end())
    return false;
  beast::string_view valor = codigos.first->value();
  while (!valor.empty() && (valor.front() == ' ' || valor.front() == '\t')) valor.remove_prefix(1);
  while (!valor.empty() && (valor.back() == ' ' || valor.back() == '\t')) valor.remove_suffix(1);
  return beast::iequals(valor, "chunked") && parser.chunked();
}

// One connection, whatever its stream; known to the server's list so that
// a stop or a connection too many can close it.
class ConexionRest : public std::enable_shared_from_this<ConexionRest> {
 public:
  explicit ConexionRest(Nucleo& n) : n_(n) { ++n_.vivas; }
  virtual ~ConexionRest() {
    if (--n_.vivas > 0) return;
    std::lock_guard<std::mutex> l(n_.mutexFin);
    n_.sinConexiones.notify_all();
  }
  ConexionRest(const ConexionRest&) = delete;
  ConexionRest& operator=(const ConexionRest&) = delete;

  // Its first step, on its own strand.
  virtual void Empezar() = 0;
  // Closes the connection on the strand that owns its stream, whatever it
  // is doing.
  virtual void Cortar() = 0;

  Fase FaseActual() const { return fase_.load(); }
  Reloj::time_point Desde() const { return Reloj::time_point(Reloj::duration(desde_.load())); }

 protected:
  void Pasar(Fase f) {
    fase_ = f;
    desde_ = Reloj::now().time_since_epoch().count();
  }

  Nucleo& n_;

 private:
  std::atomic<Fase> fase_{Fase::Leyendo};
  std::atomic<Reloj::rep> desde_{Reloj::now().time_since_epoch().count()};
};

// Every step of a connection runs on its own strand, from its first one.
// Over TLS the handshake runs on one of the handshake strands, which owns
// the stream until the handshake ends and then hands it to the
// connection's strand; a close from elsewhere goes to whichever owns it.
template <class Flujo>
class SesionRest final : public ConexionRest {
  static constexpr bool kCifrada = !std::is_same_v<Flujo, beast::tcp_stream>;

 public:
  // Over TLS the stream takes the server's context, and the handshake a
  // strand of its own.
  template <class... Mas>
  SesionRest(Nucleo& n, tcp::socket&& socket, Hebra hebra, Hebra saludo, Mas&... mas)
      : ConexionRest(n),
        hebra_(std::move(hebra)),
        saludo_(std::move(saludo)),
        flujo_(std::move(socket), mas...),
        plazo_(hebra_) {
    boost::system::error_code ec;
    const auto remoto = Socket().remote_endpoint(ec);
    if (!ec) llamante_ = remoto.address().to_string();
  }

  void Empezar() override {
    asio::dispatch(hebra_, [self = Propia()] { self->Primero(); });
  }

  void Cortar() override {
    asio::post(hebra_, [self = Propia()] { self->CerrarDonde(); });
  }

 private:
  std::shared_ptr<SesionRest> Propia() { return std::static_pointer_cast<SesionRest>(shared_from_this()); }
  beast::tcp_stream& Tcp() { return beast::get_lowest_layer(flujo_); }
  tcp::socket& Socket() { return Tcp().socket(); }
  std::chrono::milliseconds Limite(int ms) const { return std::chrono::milliseconds(std::max(1, ms)); }

  void Primero() {
    if (n_.parando) return Cerrar();
    if constexpr (kCifrada) {
      Pasar(Fase::Saludo);
      // The handshake's deadline, from the connection.
      plazo_.expires_after(Limite(n_.opciones.limitePeticionMs));
      plazo_.async_wait([self = Propia()](const boost::system::error_code& ec) {
        // (An end of the handshake that came first has moved it on.)
        if (!ec && self->FaseActual() == Fase::Saludo) self->CerrarDonde();
      });
      enSaludo_ = true;
      asio::post(saludo_, [self = Propia()] { self->Saludar(); });
    } else {
      LeerCabeza(true);
    }
  }

  // On the handshake's strand, which owns the stream until it ends.
  void Saludar() {
    if (n_.parando) {
      CerrarFlujo();
      return Saludado({});
    }
    flujo_.async_handshake(asio::ssl::stream_base::server,
                           asio::bind_executor(saludo_, [self = Propia()](const boost::system::error_code& ec) {
                             self->Saludado(ec);
                           }));
  }

  void Saludado(const boost::system::error_code& ec) {
    enSaludo_ = false;
    asio::post(hebra_, [self = Propia(), ec] {
      self->plazo_.cancel();
      if (ec || self->n_.parando) return self->Cerrar();
      self->LeerCabeza(true);
    });
  }

  // Closes the connection on the strand that owns its stream now: the
  // handshake's while it lasts, the connection's own otherwise. The owner
  // changes only on the owner's strand (to the handshake's on the
  // connection's, back on the handshake's), so the owner that reads it
  // finds it stays, and any other passes the close on.
  void CerrarDonde() {
    if (enSaludo_) {
      if (!saludo_.running_in_this_thread()) return asio::post(saludo_, [self = Propia()] { self->CerrarDonde(); });
      return CerrarFlujo();
    }
    if (!hebra_.running_in_this_thread()) return asio::post(hebra_, [self = Propia()] { self->CerrarDonde(); });
    Cerrar();
  }

  // The next request: the first one from the connection (or the end of
  // its handshake), a later one from its first byte after an idle wait.
  void LeerCabeza(bool primera) {
    if (n_.parando) return Cerrar();
    if (!primera && buf_.size() == 0) return EsperarPeticion();
    Pasar(Fase::Leyendo);
    Tcp().expires_after(Limite(n_.opciones.limitePeticionMs));
    parser_ = std::make_unique<Parser>();
    parser_->header_limit(kCabezaMaxima);
    parser_->body_limit(kCuerpoEnvio);
    http::async_read_header(flujo_, buf_, *parser_,
                            [self = Propia()](const boost::system::error_code& ec, size_t) { self->OnCabeza(ec); });
  }

  // Idle between two requests, holding no buffer: a plain connection waits
  // until its socket has something to read; over TLS a few bytes are read.
  void EsperarPeticion() {
    Pasar(Fase::Ociosa);
    buf_.shrink_to_fit();
    const auto espera = Limite(n_.opciones.esperaKeepAliveMs);
    if constexpr (kCifrada) {
      Tcp().expires_after(espera);
      flujo_.async_read_some(buf_.prepare(kLecturaOciosaTls),
                             [self = Propia()](const boost::system::error_code& ec, size_t n) {
                               if (ec) return self->Cerrar();
                               self->buf_.commit(n);
                               self->LeerCabeza(true);
                             });
    } else {
      plazo_.expires_after(espera);
      plazo_.async_wait([self = Propia()](const boost::system::error_code& ec) {
        // (A request that came first has moved it on.)
        if (!ec && self->FaseActual() == Fase::Ociosa) self->Cerrar();
      });
      Socket().async_wait(tcp::socket::wait_read, [self = Propia()](const boost::system::error_code& ec) {
        self->plazo_.cancel();
        if (ec) return self->Cerrar();
        self->LeerCabeza(true);
      });
    }
  }

  // True for the errors of a request that cannot be read as one (as
  // opposed to a connection that ended or timed out).
  static bool MalFormada(const boost::system::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
  }

  void OnCabeza(const boost::system::error_code& ec) {
    const auto& req = parser_->get();
    // Known once the request line has been read, even when the rest fails.
    objetivo_ = std::string(req.target());
    // The parser reads the request line whole before its fields: with no
    // target, the line itself did not fit.
    if (ec == http::error::header_limit) return Rehusar(objetivo_.empty() ? 414 : 431);
    // A declared length past the longest body of any method.
    if (ec == http::error::body_limit) return Rehusar(413);
    if (MalFormada(ec)) return Rehusar(400);
    if (ec) return Cerrar();
    if (!CuerpoLegible(*parser_)) return Rehusar(400);
    cabeza_ = req.method() == http::verb::head;
    switch (req.method()) {
      case http::verb::get:
      case http::verb::head:
        // The parser checks a declared length only with the head.
        if (parser_->content_length() && *parser_->content_length() > kCuerpoConsulta) return Rehusar(413);
        parser_->body_limit(kCuerpoConsulta);
        break;
      case http::verb::post:
      case http::verb::put:
        break;
      default:
        // No method is reached by another verb (404 as ever).
        return Rehusar(404);
    }
    if (parser_->is_done()) return Despachar();
    // A caller that waits to be told before it sends its body is told at
    // once (under the request's deadline still).
    if (beast::iequals(req[http::field::expect], "100-continue")) {
      continuar_ = std::make_unique<http::response<http::empty_body>>(http::status::continue_, 11);
      http::async_write(flujo_, *continuar_, [self = Propia()](const boost::system::error_code& e, size_t) {
        self->continuar_.reset();
        if (e) return self->Cerrar();
        self->LeerCuerpo();
      });
      return;
    }
    LeerCuerpo();
  }

  void LeerCuerpo() {
    http::async_read(flujo_, buf_, *parser_, [self = Propia()](const boost::system::error_code& e, size_t) {
      if (e == http::error::body_limit) return self->Rehusar(413);
      if (MalFormada(e)) return self->Rehusar(400);
      if (e) return self->Cerrar();
      self->Despachar();
    });
  }

  // A refusal before any method, recorded with the caller and what it asked
  // for.
  void Rehusar(int estado) {
    const Rechazo tipo = estado == 400   ? Rechazo::PeticionMalFormada
                         : estado == 404 ? Rechazo::VerboNoAdmitido
                         : estado == 413 ? Rechazo::CuerpoGrande
                         : estado == 414 ? Rechazo::DireccionLarga
                                         : Rechazo::CabezaLarga;
    n_.estado.registro->Rechazar(tipo, [&] {
      return "Petición rechazada desde " + llamante_ + " (HTTP " + std::to_string(estado) +
             "): " + (estado == 414 ? std::string("dirección demasiado larga") : "'" + Mostrable(Ruta(objetivo_)) + "'");
    });
    Responder(SinMetodo(estado));
  }

  void Despachar() {
    Pasar(Fase::Atendiendo);
    Tcp().expires_never();
    mantener_ = parser_->get().keep_alive() && restantes_ > 1;
    // The body is not read by any method: the request is done with.
    parser_.reset();
    // The undecoded target: an argument with an encoded '/' stays one segment.
    const auto llamada = ParsearRuta(objetivo_);
    ServidorRest::Estado& estado = n_.estado;
    if (auto r = AtenderAlMomento(estado, llamada, objetivo_, llamante_)) return Responder(std::move(*r));
    const bool encolada =
        estado.hilos && estado.hilos->Encolar([self = Propia(), &estado, llamada = *llamada, llamante = llamante_] {
          Respuesta r = AtenderEnHilo(estado, llamada, llamante);
          asio::post(self->hebra_, [self, r = std::move(r)]() mutable { self->Responder(std::move(r)); });
        });
    if (encolada) return;
    estado.registro->Rechazar(Rechazo::Ocupado, [&] {
      return "Llamada rechazada desde " + llamante_ + ": el servidor está ocupado (HTTP 503)";
    });
    Responder(Ocupado());
  }

  void Responder(Respuesta r) {
    Pasar(Fase::Respondiendo);
    parser_.reset();
    cerrarTrasRespuesta_ = r.descartar;
    res_ = std::make_unique<http::response<http::string_body>>();
    res_->version(11);
    res_->result(static_cast<unsigned>(r.estado));
    if (!r.cuerpo.empty()) res_->set(http::field::content_type, "application/json");
    if (r.reintentar) res_->set(http::field::retry_after, "1");
    res_->keep_alive(mantener_ && !r.cerrar && !n_.parando);
    res_->content_length(r.cuerpo.size());
    if (!cabeza_) res_->body() = std::move(r.cuerpo);
    Tcp().expires_after(Limite(n_.opciones.limiteRespuestaMs));
    http::async_write(flujo_, *res_, [self = Propia()](const boost::system::error_code& ec, size_t) {
      self->OnEscrita(ec);
    });
  }

  void OnEscrita(const boost::system::error_code& ec) {
    const bool seguir = res_->keep_alive();
    // Nothing of this request stays for the next.
    res_.reset();
    std::string().swap(objetivo_);
    cabeza_ = false;
    if (ec) return Cerrar();
    if (cerrarTrasRespuesta_) return Descartar();
    if (!seguir || n_.parando) return Cerrar();
    --restantes_;
    LeerCabeza(false);
  }

  // The answer has gone: what the caller still sends (the rest of a
  // request too long) is read and dropped for a while, so that the close
  // does not reset the connection before the caller has read the answer.
  void Descartar() {
    Pasar(Fase::Cerrando);
    boost::system::error_code ignorado;
    Socket().shutdown(tcp::socket::shutdown_send, ignorado);
    Tcp().expires_after(kDescarteTiempo);
    buf_.clear();
    LeerYTirar();
  }

  void LeerYTirar() {
    Tcp().async_read_some(buf_.prepare(kTrozoDescarte),
                          [self = Propia()](const boost::system::error_code& ec, size_t n) {
                            self->descartado_ += n;
                            if (ec || self->descartado_ >= kDescarteMaximo || self->n_.parando)
                              return self->Cerrar();
                            self->LeerYTirar();
                          });
  }

  // On the connection's own strand.
  void Cerrar() {
    plazo_.cancel();
    CerrarFlujo();
  }

  // On the strand that owns the stream.
  void CerrarFlujo() {
    Pasar(Fase::Cerrando);
    boost::system::error_code ignorado;
    Socket().shutdown(tcp::socket::shutdown_both, ignorado);
    Socket().close(ignorado);
  }

  const Hebra hebra_;
  const Hebra saludo_;
  // Which strand owns the stream: the handshake's while it lasts.
  std::atomic<bool> enSaludo_{false};
  Flujo flujo_;
  // The deadline of the handshake and of a plain connection's idle wait.
  asio::steady_timer plazo_;
  beast::flat_buffer buf_;
  // What a request needs while it is read and answered, none of it kept
  // between two requests.
  std::unique_ptr<Parser> parser_;
  std::unique_ptr<http::response<http::string_body>> res_;
  std::unique_ptr<http::response<http::empty_body>> continuar_;
  std::string llamante_, objetivo_;
  bool cabeza_ = false, mantener_ = false, cerrarTrasRespuesta_ = false;
  int restantes_ = kPeticionesPorConexion;
  size_t descartado_ = 0;
};

using SesionPlana = SesionRest<beast::tcp_stream>;
using SesionCifrada = SesionRest<beast::ssl_stream<beast::tcp_stream>>;

// Puts a new connection on the server's list, dropping those that ended
// since the list was last cleared.
void Inscribir(Nucleo& n, const std::shared_ptr<ConexionRest>& c) {
  std::lock_guard<std::mutex> l(n.mutex);
  if (n.conexiones.size() >= 2 * n.vivas.load() + 64)
    n.conexiones.remove_if([](const std::weak_ptr<ConexionRest>& w) { return w.expired(); });
  n.conexiones.push_back(c);
}

// With too many connections, the one that goes: the first idle one, else
// the one that has been reading its request (or handshake) longest; never
// one whose call is being served.
std::shared_ptr<ConexionRest> Sobrante(Nucleo& n) {
  if (n.vivas.load() <= n.maximo) return nullptr;
  std::shared_ptr<ConexionRest> lenta;
  std::lock_guard<std::mutex> l(n.mutex);
  for (const auto& w : n.conexiones) {
    auto c = w.lock();
    if (!c) continue;
    const Fase f = c->FaseActual();
    if (f == Fase::Ociosa) return c;
    if ((f == Fase::Saludo || f == Fase::Leyendo) && (!lenta || c->Desde() < lenta->Desde())) lenta = std::move(c);
  }
  return lenta;
}

void Aceptar(Nucleo& n);

void Aceptada(Nucleo& n, const boost::system::error_code& ec, tcp::socket socket, const Hebra& hebra) {
  if (n.parando || ec == asio::error::operation_aborted || !n.aceptador.is_open()) return;
  if (ec) {
    // Out of descriptors or memory for a moment: the caller waits in the
    // backlog; accepting starts again shortly instead of spinning.
    n.reintento.expires_after(std::chrono::milliseconds(50));
    n.reintento.async_wait([&n](const boost::system::error_code& e) {
      if (!e) Aceptar(n);
    });
    return;
  }
  boost::system::error_code ignorado;
  socket.set_option(tcp::no_delay(true), ignorado);
  std::shared_ptr<ConexionRest> sesion;
  if (n.tls) {
    const Hebra& saludo = n.saludos[n.siguienteSaludo++ % n.saludos.size()];
    sesion.reset(new SesionCifrada(n, std::move(socket), hebra, saludo, *n.tls));
  } else {
    sesion.reset(new SesionPlana(n, std::move(socket), hebra, hebra));
  }
  Inscribir(n, sesion);
  sesion->Empezar();
  if (auto sobrante = Sobrante(n)) sobrante->Cortar();
  Aceptar(n);
}

void Aceptar(Nucleo& n) {
  // Each connection on a strand of its own, its socket made on it.
  Hebra hebra = asio::make_strand(n.io);
  n.aceptador.async_accept(hebra, [&n, hebra](const boost::system::error_code& ec, tcp::socket socket) {
    Aceptada(n, ec, std::move(socket), hebra);
  });
}

// The connections the process's descriptors allow, some kept for files,
// the databases and the shop.
size_t ConexionesMaximas() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 16384;
  const auto cur = static_cast<long long>(lim.rlim_cur);
  return static_cast<size_t>(std::clamp(cur - 256, 32LL, 65536LL));
}

}  // namespace

ServidorRest::ServidorRest(MetodosServidor metodos) : estado_(std::make_shared<Estado>()) {
  estado_->metodos = std::move(metodos);
}

ServidorRest::~ServidorRest() { Detener(); }

bool ServidorRest::Iniciar(const OpcionesServidorRest& o, std::string* error) {
  Detener();
  auto n = std::make_unique<Nucleo>(*estado_);
  n->opciones = o;
  n->maximo = ConexionesMaximas();
  if (o.https) {
    try {
      n->tls.emplace(asio::ssl::context::tls_server);
      n->tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                          asio::ssl::context::no_tlsv1_1);
      // An idle connection gives its record buffers back.
      SSL_CTX_set_mode(n->tls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
      // Always a phrase (empty when none is set), so that a key file under
      // a pass phrase never makes the library ask for one on a terminal.
      const std::string frase = o.fraseClave;
      n->tls->set_password_callback(
          [frase](std::size_t, asio::ssl::context::password_purpose) { return frase; });
      n->tls->use_certificate_chain_file(o.certificado);
      n->tls->use_private_key_file(o.clave, asio::ssl::context::pem);
    } catch (const std::exception&) {
      if (error) *error = "No se puede cargar el certificado o la clave de https";
      return false;
    }
    for (int i = 0; i < kSaludosALaVez; ++i) n->saludos.push_back(asio::make_strand(n->io));
  }
  const std::string noEscucha = "No se puede escuchar en " + o.direccion + ":" + std::to_string(o.puerto);
  try {
    tcp::resolver resolver(n->io);
    const auto destinos = resolver.resolve(o.direccion, std::to_string(o.puerto),
                                           tcp::resolver::numeric_service | tcp::resolver::passive);
    if (destinos.empty()) throw std::runtime_error("sin dirección");
    const tcp::endpoint punto = destinos.begin()->endpoint();
    n->aceptador.open(punto.protocol());
    n->aceptador.set_option(asio::socket_base::reuse_address(true));
    n->aceptador.bind(punto);
    // The kernel's backlog: a burst of callers waits in it.
    n->aceptador.listen(asio::socket_base::max_listen_connections);
    puerto_ = n->aceptador.local_endpoint().port();
  } catch (const std::exception&) {
    if (error) *error = noEscucha;
    return false;
  }

  int hilosPedidos = o.hilos > 0 ? o.hilos : 1;
  estado_->plazasPedidos = o.pedidosEnEspera > 0 ? o.pedidosEnEspera : std::max(1, hilosPedidos / 2);
  // At least one thread is never taken by a pushed import.
  hilosPedidos = std::max(hilosPedidos, estado_->plazasPedidos + 1);
  const size_t enEspera = static_cast<size_t>(o.enEspera > 0 ? o.enEspera : 1);
  estado_->registro = std::make_unique<RegistroServidor>();
  if (estado_->metodos.recibirPedido) {
    ColaPedidosRecibidos::Opciones oc = o.opcionesCola ? *o.opcionesCola : ColaPedidosRecibidos::Opciones{};
    oc.archivo = o.colaPedidos;
    estado_->cola = std::make_unique<ColaPedidosRecibidos>(oc, estado_->metodos.recibirPedido);
    estado_->cola->Iniciar();
  }
  estado_->hilos = std::make_unique<HilosMetodos>(static_cast<size_t>(hilosPedidos), enEspera);
  Nucleo& nucleo = *n;
  estado_->nucleo = std::move(n);
  asio::post(nucleo.hebra, [&nucleo] { Aceptar(nucleo); });
  const int hilos = kHilosEntradaSalida + (nucleo.tls ? kSaludosALaVez : 0);
  for (int i = 0; i < hilos; ++i) nucleo.hilos.emplace_back([&nucleo] { nucleo.io.run(); });
  return true;
}

void ServidorRest::Detener() {
  Estado& e = *estado_;
  // The import under way ends; the callers waiting for theirs are
  // answered, their orders kept for the next start.
  if (e.cola) e.cola->Detener();
  if (Nucleo* n = e.nucleo.get()) {
    n->parando = true;
    // No more connections; the waits, reads and idle connections end.
    asio::post(n->hebra, [n] {
      boost::system::error_code ignorado;
      n->aceptador.close(ignorado);
      n->reintento.cancel();
    });
    std::vector<std::shared_ptr<ConexionRest>> quietas;
    {
      std::lock_guard<std::mutex> l(n->mutex);
      for (const auto& w : n->conexiones) {
        auto c = w.lock();
        if (!c) continue;
        const Fase f = c->FaseActual();
        if (f != Fase::Atendiendo && f != Fase::Respondiendo) quietas.push_back(std::move(c));
      }
    }
    for (auto& c : quietas) c->Cortar();
  }
  // The calls under way end; their answers go on the I/O threads.
  if (e.hilos) e.hilos->Terminar();
  if (Nucleo* n = e.nucleo.get()) {
    {
      std::unique_lock<std::mutex> l(n->mutexFin);
      n->sinConexiones.wait_for(l, kCierreOrdenado, [n] { return n->vivas.load() == 0; });
    }
    // Whatever is left goes with the I/O threads.
    n->io.stop();
    for (auto& t : n->hilos)
      if (t.joinable()) t.join();
  }
  e.nucleo.reset();
  e.hilos.reset();
  // What the calls and refusals left to record, their counts too.
  e.registro.reset();
  e.cola.reset();
}

int ServidorRest::PedidosEsperando() const { return estado_->pedidos.load(); }

bool ServidorRest::Activo() const { return estado_->nucleo != nullptr; }

}  // namespace qv::service
