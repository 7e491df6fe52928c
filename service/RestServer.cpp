#include "service/RestServer.h"

#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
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

// The I/O threads: they only read, write and answer what needs no thread
// of its own.
constexpr int kHilosEntradaSalida = 2;
// Requests a connection may make.
constexpr int kPeticionesPorConexion = 100;
// The longest request head; a longer request line is answered 414.
constexpr size_t kCabezaMaxima = 16 * 1024;
// The longest body by method: the methods take their argument in the
// address, a body is at most a small form or JSON text.
constexpr uint64_t kCuerpoConsulta = 8 * 1024;   // GET, HEAD
constexpr uint64_t kCuerpoEnvio = 64 * 1024;     // POST, PUT
// What a refused caller may still send after its answer before the
// connection is closed (so that it reads the answer instead of a reset).
constexpr size_t kDescarteMaximo = 4 * 1024 * 1024;
constexpr auto kDescarteTiempo = std::chrono::seconds(2);
// How long a stop lets the answers under way go before it closes all.
constexpr auto kCierreOrdenado = std::chrono::milliseconds(500);

// A caller's text as a record may show it: its first 40 bytes, control
// characters replaced.
std::string Mostrable(std::string_view texto) {
  std::string mostrado(texto.substr(0, 40));
  for (char& c : mostrado)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return mostrado;
}

void Registrar(const std::string& texto) { EscribirLog(kLogError, true, "Sistema", "-", texto); }

// The answer to one request.
struct Respuesta {
  int estado = 200;
  std::string cuerpo;
  bool registrada = false;  // its refusal has its record already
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

Respuesta Ocupado(bool registrada) {
  Respuesta r = Json(503, RespuestaError("El servidor está ocupado; vuelva a intentarlo"));
  r.reintentar = true;
  r.cerrar = true;
  r.registrada = registrada;
  return r;
}

// A refusal before any method: the record names the status and the path.
Respuesta Rechazo(int estado) {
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
  // The open connections, in the order they came; at most `maximo`.
  std::mutex mutex;
  std::condition_variable sinConexiones;
  std::list<ConexionRest*> conexiones;
  size_t maximo = 1024;
  std::atomic<bool> parando{false};
  // Declared after what the connections use: destroying it destroys the
  // connections its handlers still hold.
  asio::io_context io{kHilosEntradaSalida};
  asio::strand<asio::io_context::executor_type> hebra{asio::make_strand(io)};
  tcp::acceptor aceptador{hebra};
  asio::steady_timer reloj{hebra};  // the rejections' records, and accepting again after a failure
  asio::steady_timer reintento{hebra};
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
  // The records of the pushes refused: one a second at most; those left
  // out meanwhile are counted in a record of their own once that second
  // has passed, so that a burst never keeps the threads writing the log.
  std::mutex registroRechazos;
  Reloj::time_point ultimoRechazo{};
  int rechazosSinRegistro = 0;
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

void RegistrarOtrosRechazos(int rechazos) {
  EscribirLog(kLogError, true, "Sistema", "-",
              std::to_string(rechazos) + " pedidos más rechazados en el mismo segundo por la misma causa (HTTP 503)");
}

// The refused pushes left out of the record of their second, in a record
// of their own once that second has passed.
void RegistrarRechazosDelSegundo(ServidorRest::Estado& estado) {
  int sinRegistro = 0;
  {
    std::lock_guard<std::mutex> l(estado.registroRechazos);
    if (estado.rechazosSinRegistro == 0 || Reloj::now() - estado.ultimoRechazo < std::chrono::seconds(1)) return;
    sinRegistro = estado.rechazosSinRegistro;
    estado.rechazosSinRegistro = 0;
  }
  RegistrarOtrosRechazos(sinRegistro);
}

// What is answered on the I/O side at once (Conectado and the refusals);
// nothing for update and a push with a good id, which need a thread.
std::optional<Respuesta> AtenderAlMomento(const MetodosServidor& metodos, const std::string& objetivo,
                                          const std::string& llamante) {
  // The undecoded target: an argument with an encoded '/' stays one segment.
  const auto llamada = ParsearRuta(objetivo);
  if (!llamada) {
    const std::string ruta(std::string_view(objetivo).substr(0, objetivo.find('?')));
    Registrar("Método no encontrado desde " + llamante + ": '" + Mostrable(ruta) + "'");
    Respuesta r = Json(404, RespuestaError("Método no encontrado: " + ruta));
    r.registrada = true;
    return r;
  }
  switch (llamada->metodo) {
    case MetodoRemoto::Conectado:
      return Json(200, RespuestaConectado(metodos.avisoConectado ? metodos.avisoConectado() : std::string()));
    case MetodoRemoto::Update:
      if (!EsDireccionLoopback(llamante)) {
        Registrar("Llamada a update rechazada desde " + llamante + ": solo se admite desde este equipo");
        Respuesta r = Json(403, RespuestaError("update solo se admite desde este equipo"));
        r.registrada = true;
        return r;
      }
      return std::nullopt;
    case MetodoRemoto::RecibirPedido:
      if (!IdPedidoValido(llamada->argumento)) {
        // The id reaches a shop address and the database: nothing but a
        // plain number that fits the shop's ids goes there.
        const std::string texto = "Id de pedido no válido en RecibirPedido: '" + Mostrable(llamada->argumento) + "'";
        Registrar(texto);
        Respuesta r = Json(400, RespuestaError(texto));
        r.registrada = true;
        return r;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// update and the pushes with a good id, on a thread of the methods.
Respuesta AtenderEnHilo(ServidorRest::Estado& estado, const std::string& objetivo, const std::string& llamante) {
  const MetodosServidor& m = estado.metodos;
  const auto llamada = ParsearRuta(objetivo);
  try {
    if (!llamada) throw std::runtime_error("Método no encontrado");
    if (llamada->metodo == MetodoRemoto::Update) {
      const std::string error = m.update ? m.update() : std::string("Sin base de datos de empresa");
      if (!error.empty()) return Json(500, RespuestaError(error));
      return Json(200, RespuestaVacia());
    }
    if (!m.recibirPedido || !estado.cola) throw std::runtime_error("La importación de pedidos no está disponible");
    // Imports run one at a time on the queue's thread: only so many calls
    // wait for theirs; the others are answered at once, their orders
    // imported all the same.
    PlazaPedido plaza(estado);
    const auto turno = estado.cola->Agregar(llamada->argumento, plaza.Ocupada());
    if (!turno) {
      // The id could not be kept: this caller must come again.
      std::string texto;
      int previos = 0;  // of a second before, not recorded yet
      {
        std::lock_guard<std::mutex> l(estado.registroRechazos);
        const auto ahora = Reloj::now();
        if (ahora - estado.ultimoRechazo >= std::chrono::seconds(1)) {
          previos = estado.rechazosSinRegistro;
          estado.rechazosSinRegistro = 0;
          texto = "Pedido " + llamada->argumento + " rechazado desde " + llamante +
                  ": no se puede guardar para su importación (HTTP 503)";
          estado.ultimoRechazo = ahora;
        } else {
          ++estado.rechazosSinRegistro;
        }
      }
      if (previos > 0) RegistrarOtrosRechazos(previos);
      if (!texto.empty()) Registrar(texto);
      // Counted in the record of its second when it has none of its own.
      return Ocupado(true);
    }
    if (!plaza.Ocupada() || !estado.cola->Esperar(turno)) return Json(202, RespuestaVacia());
    return Json(200, RespuestaVacia());
  } catch (const EPedidoRegistrado& e) {
    // The queue has recorded this failure already, naming the order and
    // whether it is tried again: the caller gets its text, the log no copy.
    Respuesta r = Json(500, RespuestaError(e.what()));
    r.registrada = true;
    return r;
  } catch (const std::exception& e) {
    Registrar(std::string("Server Error: ") + e.what());
    Respuesta r = Json(500, RespuestaError(e.what()));
    r.registrada = true;
    return r;
  } catch (...) {
    Registrar("Server Error: ");
    Respuesta r = Json(500, RespuestaError(""));
    r.registrada = true;
    return r;
  }
}

// One connection, whatever its stream; known to the server's list so that
// a stop or a connection too many can close it.
class ConexionRest : public std::enable_shared_from_this<ConexionRest> {
 public:
  explicit ConexionRest(Nucleo& n) : n_(n) {
    std::lock_guard<std::mutex> l(n_.mutex);
    sitio_ = n_.conexiones.insert(n_.conexiones.end(), this);
  }
  virtual ~ConexionRest() {
    std::lock_guard<std::mutex> l(n_.mutex);
    n_.conexiones.erase(sitio_);
    if (n_.conexiones.empty()) n_.sinConexiones.notify_all();
  }
  ConexionRest(const ConexionRest&) = delete;
  ConexionRest& operator=(const ConexionRest&) = delete;

  virtual void Empezar() = 0;
  // Closes the connection on its own strand, whatever it is doing.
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
  std::list<ConexionRest*>::iterator sitio_;
  std::atomic<Fase> fase_{Fase::Saludo};
  std::atomic<Reloj::rep> desde_{Reloj::now().time_since_epoch().count()};
};

template <class Flujo>
class SesionRest final : public ConexionRest {
  static constexpr bool kCifrada = !std::is_same_v<Flujo, beast::tcp_stream>;

 public:
  // Over TLS the stream takes the server's context.
  template <class... Mas>
  SesionRest(Nucleo& n, tcp::socket&& socket, Mas&... mas) : ConexionRest(n), flujo_(std::move(socket), mas...) {
    boost::system::error_code ec;
    const auto remoto = Socket().remote_endpoint(ec);
    if (!ec) llamante_ = remoto.address().to_string();
  }

  void Empezar() override {
    const auto limite = std::chrono::milliseconds(std::max(1, n_.opciones.limitePeticionMs));
    if constexpr (kCifrada) {
      Pasar(Fase::Saludo);
      Tcp().expires_after(limite);
      flujo_.async_handshake(asio::ssl::stream_base::server,
                             [self = Propia()](const boost::system::error_code& ec) {
                               if (ec) return self->Cerrar();
                               self->LeerCabeza(true);
                             });
    } else {
      LeerCabeza(true);
    }
  }

  void Cortar() override {
    asio::post(Tcp().get_executor(), [self = Propia()] { self->Cerrar(); });
  }

 private:
  std::shared_ptr<SesionRest> Propia() { return std::static_pointer_cast<SesionRest>(shared_from_this()); }
  beast::tcp_stream& Tcp() { return beast::get_lowest_layer(flujo_); }
  tcp::socket& Socket() { return Tcp().socket(); }

  // The next request: the first one from the connection (or the end of
  // its handshake), a later one from its first byte after an idle wait.
  void LeerCabeza(bool primera) {
    if (n_.parando) return Cerrar();
    if (!primera && buf_.size() == 0) {
      Pasar(Fase::Ociosa);
      Tcp().expires_after(std::chrono::milliseconds(std::max(1, n_.opciones.esperaKeepAliveMs)));
      flujo_.async_read_some(buf_.prepare(4096),
                             [self = Propia()](const boost::system::error_code& ec, size_t n) {
                               if (ec) return self->Cerrar();
                               self->buf_.commit(n);
                               self->LeerCabeza(true);
                             });
      return;
    }
    Pasar(Fase::Leyendo);
    Tcp().expires_after(std::chrono::milliseconds(std::max(1, n_.opciones.limitePeticionMs)));
    parser_.emplace();
    parser_->header_limit(kCabezaMaxima);
    parser_->body_limit(kCuerpoEnvio);
    http::async_read_header(flujo_, buf_, *parser_,
                            [self = Propia()](const boost::system::error_code& ec, size_t) { self->OnCabeza(ec); });
  }

  // True for the errors of a request that cannot be read as one (as
  // opposed to a connection that ended or timed out).
  static bool MalFormada(const boost::system::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
  }

  void OnCabeza(const boost::system::error_code& ec) {
    if (ec == http::error::header_limit) {
      // A request line that does not end within the limit is an address
      // too long; otherwise its fields are.
      const auto datos = buf_.cdata();
      const std::string_view visto(static_cast<const char*>(datos.data()), std::min(datos.size(), kCabezaMaxima));
      return Responder(Rechazo(visto.find("\r\n") == std::string_view::npos ? 414 : 431));
    }
    // A length past the longest body of any method.
    if (ec == http::error::body_limit) return Responder(Rechazo(413));
    if (MalFormada(ec)) return Responder(Rechazo(400));
    if (ec) return Cerrar();
    const auto& req = parser_->get();
    objetivo_ = std::string(req.target());
    cabeza_ = req.method() == http::verb::head;
    switch (req.method()) {
      case http::verb::get:
      case http::verb::head:
        // The parser checks a declared length only with the head.
        if (parser_->content_length() && *parser_->content_length() > kCuerpoConsulta)
          return Responder(Rechazo(413));
        parser_->body_limit(kCuerpoConsulta);
        break;
      case http::verb::post:
      case http::verb::put:
        break;
      default:
        // No method is reached by another verb (404 as ever).
        return Responder(Rechazo(404));
    }
    if (parser_->is_done()) return Despachar();
    // A caller that waits to be told before it sends its body is told at
    // once (under the request's deadline still).
    if (beast::iequals(req[http::field::expect], "100-continue")) {
      continuar_.emplace(http::status::continue_, 11);
      http::async_write(flujo_, *continuar_, [self = Propia()](const boost::system::error_code& e, size_t) {
        if (e) return self->Cerrar();
        self->LeerCuerpo();
      });
      return;
    }
    LeerCuerpo();
  }

  void LeerCuerpo() {
    http::async_read(flujo_, buf_, *parser_, [self = Propia()](const boost::system::error_code& e, size_t) {
      if (e == http::error::body_limit) return self->Responder(Rechazo(413));
      if (MalFormada(e)) return self->Responder(Rechazo(400));
      if (e) return self->Cerrar();
      self->Despachar();
    });
  }

  void Despachar() {
    Pasar(Fase::Atendiendo);
    Tcp().expires_never();
    mantener_ = parser_->get().keep_alive() && restantes_ > 1;
    if (auto r = AtenderAlMomento(n_.estado.metodos, objetivo_, llamante_)) return Responder(std::move(*r));
    ServidorRest::Estado& estado = n_.estado;
    const bool encolada =
        estado.hilos && estado.hilos->Encolar([self = Propia(), &estado, objetivo = objetivo_, llamante = llamante_] {
          Respuesta r = AtenderEnHilo(estado, objetivo, llamante);
          auto ejecutor = self->Tcp().get_executor();
          asio::post(ejecutor, [self = std::move(self), r = std::move(r)]() mutable { self->Responder(std::move(r)); });
        });
    if (encolada) return;
    Registrar("Llamada rechazada desde " + llamante_ + ": el servidor está ocupado (HTTP 503)");
    Responder(Ocupado(true));
  }

  void Responder(Respuesta r) {
    Pasar(Fase::Respondiendo);
    actual_ = std::move(r);
    res_ = {};
    res_.version(11);
    res_.result(static_cast<unsigned>(actual_.estado));
    if (!actual_.cuerpo.empty()) res_.set(http::field::content_type, "application/json");
    if (actual_.reintentar) res_.set(http::field::retry_after, "1");
    res_.keep_alive(mantener_ && !actual_.cerrar && !n_.parando);
    res_.content_length(actual_.cuerpo.size());
    if (!cabeza_) res_.body() = actual_.cuerpo;
    Tcp().expires_after(std::chrono::milliseconds(std::max(1, n_.opciones.limiteRespuestaMs)));
    http::async_write(flujo_, res_, [self = Propia()](const boost::system::error_code& ec, size_t) {
      self->OnEscrita(ec);
    });
  }

  void OnEscrita(const boost::system::error_code& ec) {
    // A refusal's record is written once its reply has gone (or failed):
    // what the server refuses before any method still leaves one.
    if (actual_.estado >= 400 && !actual_.registrada)
      Registrar("Petición rechazada desde " + llamante_ + " (HTTP " + std::to_string(actual_.estado) + "): " +
                (actual_.estado == 414
                     ? std::string("dirección demasiado larga")
                     : "'" + Mostrable(std::string_view(objetivo_).substr(0, objetivo_.find('?'))) + "'"));
    if (ec) return Cerrar();
    if (actual_.descartar) return Descartar();
    if (!res_.keep_alive() || n_.parando) return Cerrar();
    --restantes_;
    cabeza_ = false;
    objetivo_.clear();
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
    Tcp().async_read_some(buf_.prepare(64 * 1024), [self = Propia()](const boost::system::error_code& ec, size_t n) {
      self->descartado_ += n;
      if (ec || self->descartado_ >= kDescarteMaximo || self->n_.parando) return self->Cerrar();
      self->LeerYTirar();
    });
  }

  void Cerrar() {
    Pasar(Fase::Cerrando);
    boost::system::error_code ignorado;
    Socket().shutdown(tcp::socket::shutdown_both, ignorado);
    Socket().close(ignorado);
  }

  Flujo flujo_;
  beast::flat_buffer buf_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> res_;
  std::optional<http::response<http::empty_body>> continuar_;
  Respuesta actual_;
  std::string llamante_, objetivo_;
  bool cabeza_ = false, mantener_ = false;
  int restantes_ = kPeticionesPorConexion;
  size_t descartado_ = 0;
};

using SesionPlana = SesionRest<beast::tcp_stream>;
using SesionCifrada = SesionRest<beast::ssl_stream<beast::tcp_stream>>;

// With too many connections, the one that goes: the first idle one, else
// the one that has been reading its request (or handshake) longest; never
// one whose call is being served.
std::shared_ptr<ConexionRest> Sobrante(Nucleo& n) {
  std::lock_guard<std::mutex> l(n.mutex);
  if (n.conexiones.size() <= n.maximo) return nullptr;
  ConexionRest* lenta = nullptr;
  for (ConexionRest* c : n.conexiones) {
    const Fase f = c->FaseActual();
    if (f == Fase::Ociosa) {
      if (auto s = c->weak_from_this().lock()) return s;
      continue;
    }
    if ((f == Fase::Saludo || f == Fase::Leyendo) && (!lenta || c->Desde() < lenta->Desde())) lenta = c;
  }
  return lenta ? lenta->weak_from_this().lock() : nullptr;
}

void Aceptar(Nucleo& n);

void Aceptada(Nucleo& n, const boost::system::error_code& ec, tcp::socket socket) {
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
  if (n.tls)
    sesion = std::make_shared<SesionCifrada>(n, std::move(socket), *n.tls);
  else
    sesion = std::make_shared<SesionPlana>(n, std::move(socket));
  sesion->Empezar();
  if (auto sobrante = Sobrante(n)) sobrante->Cortar();
  Aceptar(n);
}

void Aceptar(Nucleo& n) {
  // Each connection on a strand of its own.
  n.aceptador.async_accept(asio::make_strand(n.io), [&n](const boost::system::error_code& ec, tcp::socket socket) {
    Aceptada(n, ec, std::move(socket));
  });
}

void Vigilar(Nucleo& n) {
  n.reloj.expires_after(std::chrono::milliseconds(200));
  n.reloj.async_wait([&n](const boost::system::error_code& ec) {
    if (ec || n.parando) return;
    RegistrarRechazosDelSegundo(n.estado);
    Vigilar(n);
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
  if (estado_->metodos.recibirPedido) {
    ColaPedidosRecibidos::Opciones oc = o.opcionesCola ? *o.opcionesCola : ColaPedidosRecibidos::Opciones{};
    oc.archivo = o.colaPedidos;
    estado_->cola = std::make_unique<ColaPedidosRecibidos>(oc, estado_->metodos.recibirPedido);
    estado_->cola->Iniciar();
  }
  estado_->hilos = std::make_unique<HilosMetodos>(static_cast<size_t>(hilosPedidos), enEspera);
  Nucleo& nucleo = *n;
  estado_->nucleo = std::move(n);
  asio::post(nucleo.hebra, [&nucleo] {
    Aceptar(nucleo);
    Vigilar(nucleo);
  });
  for (int i = 0; i < kHilosEntradaSalida; ++i) nucleo.hilos.emplace_back([&nucleo] { nucleo.io.run(); });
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
      n->reloj.cancel();
      n->reintento.cancel();
    });
    const auto cortarQuietas = [n] {
      std::vector<std::shared_ptr<ConexionRest>> quietas;
      std::lock_guard<std::mutex> l(n->mutex);
      for (ConexionRest* c : n->conexiones) {
        const Fase f = c->FaseActual();
        if (f == Fase::Atendiendo || f == Fase::Respondiendo) continue;
        if (auto s = c->weak_from_this().lock()) quietas.push_back(std::move(s));
      }
      return quietas;
    };
    for (auto& c : cortarQuietas()) c->Cortar();
  }
  // The calls under way end; their answers go on the I/O threads.
  if (e.hilos) e.hilos->Terminar();
  if (Nucleo* n = e.nucleo.get()) {
    {
      std::unique_lock<std::mutex> l(n->mutex);
      n->sinConexiones.wait_for(l, kCierreOrdenado, [n] { return n->conexiones.empty(); });
    }
    // Whatever is left goes with the I/O threads.
    n->io.stop();
    for (auto& t : n->hilos)
      if (t.joinable()) t.join();
  }
  e.nucleo.reset();
  e.hilos.reset();
  e.cola.reset();
}

int ServidorRest::PedidosEsperando() const { return estado_->pedidos.load(); }

bool ServidorRest::Activo() const { return estado_->nucleo != nullptr; }

}  // namespace qv::service
