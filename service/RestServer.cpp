#include "service/RestServer.h"

#include <httplib.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/LogFiles.h"
#include "service/PushedOrder.h"
#include "service/RestRoutes.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;

namespace {

using Reloj = std::chrono::steady_clock;

// Requests a connection may still make after this one.
constexpr int kPeticionesPorConexion = 100;
// Connections the watching thread holds at most; beyond them the idle ones
// go first, then those nearest their limit.
constexpr size_t kConexionesVigiladas = 4096;
// The longest request (head and body) the watching thread waits for whole;
// a longer one is handed over once this much has come.
constexpr size_t kPeticionVigilada = 32 * 1024;

void Cerrar(int sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

// The length of the whole request at the start of `v`: 0 while its head
// or body has not all come; npos when it cannot be told (a chunked body,
// a body too long to wait for, a length that is not a number).
size_t LargoPeticion(std::string_view v) {
  const size_t fin = v.find("\r\n\r\n");
  if (fin == std::string_view::npos) return 0;
  const size_t cabeza = fin + 4;
  size_t cuerpo = 0;
  for (size_t p = v.find("\r\n"); p < fin;) {
    const size_t inicio = p + 2;
    p = v.find("\r\n", inicio);
    const std::string_view linea = v.substr(inicio, p - inicio);
    const size_t dos = linea.find(':');
    if (dos == std::string_view::npos) continue;
    std::string nombre(linea.substr(0, dos));
    for (char& c : nombre) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::string_view valor = linea.substr(dos + 1);
    while (!valor.empty() && (valor.front() == ' ' || valor.front() == '\t')) valor.remove_prefix(1);
    while (!valor.empty() && (valor.back() == ' ' || valor.back() == '\t')) valor.remove_suffix(1);
    if (nombre == "transfer-encoding") return std::string_view::npos;
    if (nombre != "content-length") continue;
    if (valor.empty() || valor.size() > 9 || valor.find_first_not_of("0123456789") != std::string_view::npos)
      return std::string_view::npos;
    cuerpo = static_cast<size_t>(std::stoul(std::string(valor)));
  }
  const size_t total = cabeza + cuerpo;
  if (total > kPeticionVigilada) return std::string_view::npos;
  return v.size() >= total ? total : 0;
}

// The connections that hold no thread: those whose caller is sending its
// request and those kept alive between two requests, watched by one
// thread. A request that has come whole is handed over (over TLS, which
// this thread cannot read, the first byte is); a connection is closed when
// its caller closes it, when its request is not whole within the request
// limit (counted from its connection, or from the first byte after an idle
// wait) and when it stays idle longer than the keep-alive wait.
class Antesala {
 public:
  // `entregar(sock, restantes, largo)`: the request of `largo` bytes
  // (0: not known) has come on `sock`, which may make `restantes` requests.
  using Entregar = std::function<void(int sock, int restantes, size_t largo)>;

  Antesala(bool cifrada, int limiteMs, int ociosaMs, Entregar entregar, std::function<void()> cadaVuelta)
      : cifrada_(cifrada),
        limite_(std::chrono::milliseconds(std::max(1, limiteMs))),
        ociosa_(std::chrono::milliseconds(std::max(1, ociosaMs))),
        entregar_(std::move(entregar)),
        cadaVuelta_(std::move(cadaVuelta)) {
    if (::pipe2(aviso_, O_NONBLOCK | O_CLOEXEC) != 0) aviso_[0] = aviso_[1] = -1;
    hilo_ = std::thread([this] { Vigilar(); });
  }

  ~Antesala() {
    {
      std::lock_guard<std::mutex> l(mutex_);
      parar_ = true;
    }
    Despertar();
    if (hilo_.joinable()) hilo_.join();
    for (const Conexion& c : conexiones_) Cerrar(c.sock);
    for (const Conexion& c : nuevas_) Cerrar(c.sock);
    for (int fd : aviso_)
      if (fd >= 0) ::close(fd);
  }

  // `nueva`: just accepted; otherwise kept alive after an answer.
  void Agregar(int sock, int restantes, bool nueva) {
    {
      std::lock_guard<std::mutex> l(mutex_);
      if (!parar_) {
        nuevas_.push_back(Conexion{sock, restantes, Reloj::now() + (nueva ? limite_ : ociosa_), !nueva});
        sock = -1;
      }
    }
    if (sock >= 0) {
      Cerrar(sock);
      return;
    }
    Despertar();
  }

 private:
  struct Conexion {
    int sock;
    int restantes;
    Reloj::time_point limite;
    bool ociosa;  // no byte of its next request yet
  };

  void Despertar() {
    const char c = 1;
    // A full pipe has woken the thread already.
    if (aviso_[1] >= 0 && ::write(aviso_[1], &c, 1) < 0) return;
  }

  void Vigilar() {
    std::vector<char> buf(kPeticionVigilada);
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard<std::mutex> l(mutex_);
        if (parar_) return;
        for (const Conexion& c : nuevas_) conexiones_.push_back(c);
        nuevas_.clear();
      }
      while (conexiones_.size() > kConexionesVigiladas) {
        auto victima = std::find_if(conexiones_.begin(), conexiones_.end(), [](const Conexion& c) { return c.ociosa; });
        if (victima == conexiones_.end())
          victima = std::min_element(conexiones_.begin(), conexiones_.end(),
                                     [](const Conexion& a, const Conexion& b) { return a.limite < b.limite; });
        Cerrar(victima->sock);
        conexiones_.erase(victima);
      }
      auto ahora = Reloj::now();
      auto espera = std::chrono::milliseconds(200);
      fds.assign(1, pollfd{aviso_[0], POLLIN, 0});
      for (const Conexion& c : conexiones_) {
        espera = std::min(espera, std::max(std::chrono::milliseconds(0),
                                           std::chrono::duration_cast<std::chrono::milliseconds>(c.limite - ahora) +
                                               std::chrono::milliseconds(1)));
        fds.push_back(pollfd{c.sock, POLLIN, 0});
      }
      ::poll(fds.data(), fds.size(), static_cast<int>(espera.count()));
      if (fds[0].revents) {
        char basura[64];
        while (::read(aviso_[0], basura, sizeof basura) > 0) {
        }
      }
      ahora = Reloj::now();
      std::vector<Conexion> quedan;
      quedan.reserve(conexiones_.size());
      for (size_t i = 0; i < conexiones_.size(); ++i) {
        Conexion c = conexiones_[i];
        if (fds[i + 1].revents) {
          const ssize_t n = ::recv(c.sock, buf.data(), buf.size(), MSG_PEEK | MSG_DONTWAIT);
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Cerrar(c.sock);
            continue;
          }
          if (n > 0) {
            if (c.ociosa) {
              c.ociosa = false;
              c.limite = ahora + limite_;
            }
            const size_t visto = static_cast<size_t>(n);
            const size_t largo = cifrada_ ? std::string_view::npos : LargoPeticion(std::string_view(buf.data(), visto));
            if (largo != 0 || visto >= buf.size()) {
              int uno = 1;
              ::setsockopt(c.sock, SOL_SOCKET, SO_RCVLOWAT, &uno, sizeof uno);
              entregar_(c.sock, c.restantes, largo == std::string_view::npos ? 0 : largo);
              continue;
            }
            // Woken again only once more has come.
            int mas = static_cast<int>(visto) + 1;
            ::setsockopt(c.sock, SOL_SOCKET, SO_RCVLOWAT, &mas, sizeof mas);
          }
        }
        if (ahora >= c.limite) {
          Cerrar(c.sock);
          continue;
        }
        quedan.push_back(c);
      }
      conexiones_.swap(quedan);
      cadaVuelta_();
    }
  }

  const bool cifrada_;
  const Reloj::duration limite_, ociosa_;
  Entregar entregar_;
  std::function<void()> cadaVuelta_;
  int aviso_[2] = {-1, -1};
  std::mutex mutex_;
  bool parar_ = false;
  std::vector<Conexion> nuevas_;
  std::vector<Conexion> conexiones_;  // the watching thread's own
  std::thread hilo_;
};

// A connection's socket as the library reads a request from it and writes
// its answer: reads wait for at most the read time each and never go past
// the request's own bytes when its length is known, so that what follows
// stays for the next request.
class FlujoSocket final : public httplib::Stream {
 public:
  FlujoSocket(int sock, size_t largo, int leerMs, int escribirMs)
      : sock_(sock), limitado_(largo > 0), restante_(largo), leerMs_(leerMs), escribirMs_(escribirMs) {}

  bool is_readable() const override { return off_ < len_ || Esperar(POLLIN, leerMs_); }
  bool is_writable() const override { return Esperar(POLLOUT, escribirMs_); }

  ssize_t read(char* ptr, size_t size) override {
    if (off_ >= len_) {
      if (limitado_ && restante_ == 0) return 0;
      if (!Esperar(POLLIN, leerMs_)) return -1;
      const size_t pedir = limitado_ ? std::min(sizeof buf_, restante_) : sizeof buf_;
      const ssize_t n = ::recv(sock_, buf_, pedir, 0);
      if (n <= 0) return n;
      off_ = 0;
      len_ = static_cast<size_t>(n);
      if (limitado_) restante_ -= len_;
    }
    const size_t n = std::min(size, len_ - off_);
    std::memcpy(ptr, buf_ + off_, n);
    off_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!Esperar(POLLOUT, escribirMs_)) return -1;
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Direccion(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Direccion(::getsockname, ip, port); }
  socket_t socket() const override { return sock_; }

  // The request was read to its end: nothing of it is left for the next.
  bool Leida() const { return limitado_ && restante_ == 0 && off_ >= len_; }

 private:
  bool Esperar(short evento, int ms) const {
    pollfd p{sock_, evento, 0};
    int r;
    do {
      r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (evento | POLLHUP | POLLERR));
  }

  template <typename F>
  void Direccion(F nombre, std::string& ip, int& port) const {
    sockaddr_storage dir{};
    socklen_t largo = sizeof dir;
    ip.clear();
    port = -1;
    if (nombre(sock_, reinterpret_cast<sockaddr*>(&dir), &largo) != 0) return;
    char host[NI_MAXHOST] = {}, serv[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&dir), largo, host, sizeof host, serv, sizeof serv,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
      return;
    ip = host;
    port = std::atoi(serv);
  }

  const int sock_;
  const bool limitado_;
  size_t restante_;
  const int leerMs_, escribirMs_;
  char buf_[4096];
  size_t off_ = 0, len_ = 0;
};

// The calls served at once (`hilos` threads), at most `enEspera` whole
// requests waiting for one of them, and one more thread that answers the
// requests beyond them with 503. Beyond those too, the connection is closed.
class ColaLimitada {
 public:
  ColaLimitada(size_t hilos, size_t enEspera) : enEspera_(enEspera) {
    for (size_t i = 0; i < hilos; ++i) hilos_.emplace_back([this] { Atender(trabajos_, false); });
    hilos_.emplace_back([this] { Atender(rechazos_, true); });
  }
  ~ColaLimitada() { Terminar(); }

  // False when there is no room (or the server stops): nothing will run it.
  bool Encolar(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (cerrando_) return false;
      if (trabajos_.size() < enEspera_)
        trabajos_.push_back(std::move(fn));
      else if (rechazos_.size() < kRechazosEnEspera)
        rechazos_.push_back(std::move(fn));
      else
        return false;
    }
    hay_.notify_all();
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
  static constexpr size_t kRechazosEnEspera = 256;

  void Atender(std::deque<std::function<void()>>& cola, bool sinSitio);

  const size_t enEspera_;
  std::mutex mutex_;
  std::condition_variable hay_;
  std::deque<std::function<void()>> trabajos_, rechazos_;
  bool cerrando_ = false;
  std::vector<std::thread> hilos_;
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
  // The server threads and the connections that hold none.
  std::unique_ptr<ColaLimitada> hilos;
  std::unique_ptr<Antesala> antesala;
};

bool EsDireccionLoopback(const std::string& d) {
  if (d == "::1") return true;
  std::string v4 = d;
  if (v4.rfind("::ffff:", 0) == 0) v4 = v4.substr(7);
  return v4.rfind("127.", 0) == 0 && v4.find_first_not_of("0123456789.") == std::string::npos;
}

namespace {

// Set on the thread that answers the requests the queue had no room for:
// their calls get 503 at once.
thread_local bool t_sinSitio = false;
// Set by the handler when it has written the record of a refused request,
// so that the server's logger writes one only for what never reached it.
thread_local bool t_registrado = false;
// The caller of the connection this thread serves, known before the
// library reads its request (which names it only once it is parsed).
thread_local std::string t_llamante;
// The answer just written closes its connection.
thread_local bool t_cerrar = false;

void ColaLimitada::Atender(std::deque<std::function<void()>>& cola, bool sinSitio) {
  t_sinSitio = sinSitio;
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      hay_.wait(lock, [&] { return !cola.empty() || cerrando_; });
      if (cola.empty()) return;
      fn = std::move(cola.front());
      cola.pop_front();
    }
    fn();
  }
}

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

// The library serves a connection, or one request of it, in private
// steps: the acceptor below hands each accepted connection to the watching
// thread instead, and the server threads have the server that holds the
// routes, settings and logger serve each whole request through the
// library's own step (a TLS connection through its connection step), which
// they name through explicit instantiations (the language exempts those
// from access checks).
using PasoConexion = bool (httplib::Server::*)(socket_t);
using PasoPeticion = bool (httplib::Server::*)(httplib::Stream&, bool, bool&,
                                               const std::function<void(httplib::Request&)>&);
struct EtiquetaPaso {
  friend PasoConexion PasoDeLaBiblioteca(EtiquetaPaso);
};
struct EtiquetaPeticion {
  friend PasoPeticion PeticionDeLaBiblioteca(EtiquetaPeticion);
};
template <PasoConexion Paso>
struct NombrarPaso {
  friend PasoConexion PasoDeLaBiblioteca(EtiquetaPaso) { return Paso; }
};
template <PasoPeticion Paso>
struct NombrarPeticion {
  friend PasoPeticion PeticionDeLaBiblioteca(EtiquetaPeticion) { return Paso; }
};
template struct NombrarPaso<&httplib::Server::process_and_close_socket>;
template struct NombrarPeticion<&httplib::Server::process_request>;

// The library serves a TLS connection's requests while its server's socket
// is open; the server that holds the routes does not listen itself, so it
// takes the acceptor's.
struct SocketDelServidor : httplib::Server {
  static void Fijar(httplib::Server& servidor, socket_t sock) { servidor.*(&SocketDelServidor::svr_sock_) = sock; }
};

// Runs what the library's listening loop hands over (the acceptor's step
// for a new connection) on that loop's own thread.
class EnElMismoHilo final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

class Aceptador final : public httplib::Server {
 public:
  explicit Aceptador(Antesala& antesala) : antesala_(antesala) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    antesala_.Agregar(sock, kPeticionesPorConexion, true);
    return true;
  }

  Antesala& antesala_;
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
        if (!m.recibirPedido || !estado.cola) throw std::runtime_error("La importación de pedidos no está disponible");
        // Imports run one at a time on the queue's thread: only so many
        // calls wait for theirs; the others are answered at once, their
        // orders imported all the same.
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
              texto = "Pedido " + llamada->argumento + " rechazado desde " + req.remote_addr +
                      ": no se puede guardar para su importación (HTTP 503)";
              estado.ultimoRechazo = ahora;
            } else {
              ++estado.rechazosSinRegistro;
            }
          }
          if (previos > 0) RegistrarOtrosRechazos(previos);
          if (!texto.empty()) {
            Registrar(texto);
          } else {
            t_registrado = true;  // counted in the record of its second
          }
          Ocupado(res);
          return;
        }
        if (!plaza.Ocupada() || !estado.cola->Esperar(turno)) {
          Responder(res, 202, RespuestaVacia());
          return;
        }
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
  const size_t enEspera = static_cast<size_t>(o.enEspera > 0 ? o.enEspera : 1);
  // What the server refuses before the handler runs (an address too long,
  // a request it cannot read) still leaves its record.
  srv->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    t_cerrar = res.get_header_value("Connection") == "close";
    const bool registrado = t_registrado;
    t_registrado = false;
    if (res.status < 400 || registrado) return;
    EscribirLog(kLogError, true, "Sistema", "-",
                "Petición rechazada desde " + (req.remote_addr.empty() ? t_llamante : req.remote_addr) + " (HTTP " +
                    std::to_string(res.status) + "): " +
                    (res.status == 414 ? std::string("dirección demasiado larga") : "'" + Mostrable(req.path) + "'"));
  });
  srv->set_keep_alive_max_count(kPeticionesPorConexion);
  srv->set_keep_alive_timeout(std::max(1, o.esperaKeepAliveMs / 1000));
  const int leerMs = std::max(1, o.limitePeticionMs);
  srv->set_read_timeout(leerMs / 1000, (leerMs % 1000) * 1000);
  srv->set_write_timeout(30, 0);
  auto estado = estado_;
  auto handler = [estado](const httplib::Request& req, httplib::Response& res) { Atender(*estado, req, res); };
  // Every path reaches the handler, control characters included.
  const std::string todo = R"([\s\S]*)";
  srv->Get(todo, handler);
  srv->Post(todo, handler);
  srv->Put(todo, handler);

  if (estado_->metodos.recibirPedido) {
    ColaPedidosRecibidos::Opciones oc;
    oc.archivo = o.colaPedidos;
    estado_->cola = std::make_unique<ColaPedidosRecibidos>(oc, estado_->metodos.recibirPedido);
  }
  estado_->hilos = std::make_unique<ColaLimitada>(static_cast<size_t>(hilosPedidos), enEspera);
  // A whole request goes to a server thread; the connection comes back to
  // the watching thread when it is kept alive after its answer.
  httplib::Server* rutas = srv.get();
  ServidorRest::Estado* e = estado_.get();
  const bool cifrada = o.https;
  estado_->antesala = std::make_unique<Antesala>(
      cifrada, o.limitePeticionMs, o.esperaKeepAliveMs,
      [e, rutas, cifrada, leerMs](int sock, int restantes, size_t largo) {
        const bool encolada = e->hilos->Encolar([e, rutas, cifrada, leerMs, sock, restantes, largo] {
          t_llamante = DireccionDelLlamante(sock);
          if (cifrada) {
            (rutas->*PasoDeLaBiblioteca(EtiquetaPaso{}))(sock);
            return;
          }
          FlujoSocket flujo(sock, largo, leerMs, 30000);
          bool cerrada = false;
          t_cerrar = false;
          const bool bien = (rutas->*PeticionDeLaBiblioteca(EtiquetaPeticion{}))(flujo, restantes <= 1, cerrada, {});
          if (bien && !cerrada && !t_cerrar && restantes > 1 && flujo.Leida())
            e->antesala->Agregar(sock, restantes - 1, false);
          else
            Cerrar(sock);
        });
        if (!encolada) Cerrar(sock);
      },
      [e] { RegistrarRechazosDelSegundo(*e); });

  auto aceptador = std::make_unique<Aceptador>(*estado_->antesala);
  aceptador->new_task_queue = [] { return new EnElMismoHilo(); };
  // The listening socket, remembered to give it the kernel's backlog once
  // the server has bound it (the library listens with a backlog of 5).
  auto escucha = std::make_shared<int>(-1);
  aceptador->set_socket_options([escucha](int sock) {
    int si = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    *escucha = sock;
  });
  int port = o.puerto;
  if (port == 0) {
    port = aceptador->bind_to_any_port(o.direccion.c_str());
  } else if (!aceptador->bind_to_port(o.direccion.c_str(), port)) {
    port = -1;
  }
  if (port <= 0) {
    if (error) *error = "No se puede escuchar en " + o.direccion + ":" + std::to_string(o.puerto);
    estado_->antesala.reset();
    estado_->hilos.reset();
    estado_->cola.reset();
    return false;
  }
  if (*escucha >= 0) ::listen(*escucha, SOMAXCONN);
  SocketDelServidor::Fijar(*srv, *escucha);
  if (estado_->cola) estado_->cola->Iniciar();
  puerto_ = port;
  rutas_ = std::move(srv);
  servidor_ = std::move(aceptador);
  httplib::Server* raw = servidor_.get();
  hilo_ = std::thread([raw] { raw->listen_after_bind(); });
  return true;
}

void ServidorRest::Detener() {
  // The import under way ends; the callers waiting for theirs are
  // answered, their orders kept for the next start.
  if (estado_->cola) estado_->cola->Detener();
  // The TLS connections kept alive end after their current request.
  if (rutas_) SocketDelServidor::Fijar(*rutas_, INVALID_SOCKET);
  if (servidor_) servidor_->stop();
  if (hilo_.joinable()) hilo_.join();
  // The calls under way end, then the connections still open are closed.
  if (estado_->hilos) estado_->hilos->Terminar();
  estado_->antesala.reset();
  estado_->hilos.reset();
  estado_->cola.reset();
  servidor_.reset();
  rutas_.reset();
}

int ServidorRest::PedidosEsperando() const { return estado_->pedidos.load(); }

bool ServidorRest::Activo() const { return servidor_ && servidor_->is_running(); }

}  // namespace qv::service
