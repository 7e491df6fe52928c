#include "service/RestServer.h"

#include <httplib.h>

#include <clocale>
#include <exception>

#include "core/LogFiles.h"
#include "service/RestRoutes.h"

namespace qv::service {

using qv::core::EscribirLog;
using qv::core::kLogError;

struct ServidorRest::Estado {
  MetodosServidor metodos;
};

bool EsDireccionLoopback(const std::string& d) {
  if (d == "::1") return true;
  std::string v4 = d;
  if (v4.rfind("::ffff:", 0) == 0) v4 = v4.substr(7);
  return v4.rfind("127.", 0) == 0 && v4.find_first_not_of("0123456789.") == std::string::npos;
}

namespace {

// A task queue of a fixed number of threads: the calls served at once.
class ColaLimitada : public httplib::ThreadPool {
 public:
  explicit ColaLimitada(size_t n) : httplib::ThreadPool(n) {}
};

void Responder(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json");
}

void Atender(const ServidorRest* /*servidor*/, const MetodosServidor& m, const httplib::Request& req,
             httplib::Response& res) {
  // The undecoded target: an argument with an encoded '/' stays one segment.
  auto llamada = ParsearRuta(req.target.empty() ? req.path : req.target);
  if (!llamada) {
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
          EscribirLog(kLogError, true, "Sistema", "-",
                      "Llamada a update rechazada desde " + req.remote_addr + ": solo se admite desde este equipo");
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
          // The id reaches a shop address: nothing but a plain number goes there.
          std::string mostrado = llamada->argumento.substr(0, 40);
          for (char& c : mostrado)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
          const std::string texto = "Id de pedido no válido en RecibirPedido: '" + mostrado + "'";
          EscribirLog(kLogError, true, "Sistema", "-", texto);
          Responder(res, 400, RespuestaError(texto));
          return;
        }
        if (!m.recibirPedido) throw std::runtime_error("La importación de pedidos no está disponible");
        m.recibirPedido(llamada->argumento);
        Responder(res, 200, RespuestaVacia());
        return;
      }
    }
  } catch (const std::exception& e) {
    EscribirLog(kLogError, true, "Sistema", "-", std::string("Server Error: ") + e.what());
    Responder(res, 500, RespuestaError(e.what()));
  } catch (...) {
    EscribirLog(kLogError, true, "Sistema", "-", "Server Error: ");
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
    auto ssl = std::make_unique<httplib::SSLServer>(o.certificado.c_str(), o.clave.c_str());
    if (!ssl->is_valid()) {
      if (error) *error = "No se puede cargar el certificado o la clave de https";
      return false;
    }
    srv = std::move(ssl);
  } else {
    srv = std::make_unique<httplib::Server>();
  }
  const size_t hilos = static_cast<size_t>(o.hilos > 0 ? o.hilos : 1);
  srv->new_task_queue = [hilos] { return new ColaLimitada(hilos); };
  srv->set_keep_alive_max_count(100);
  srv->set_read_timeout(30, 0);
  srv->set_write_timeout(30, 0);
  auto estado = estado_;
  auto handler = [this, estado](const httplib::Request& req, httplib::Response& res) {
    Atender(this, estado->metodos, req, res);
  };
  // Every path reaches the handler, control characters included.
  const std::string todo = R"([\s\S]*)";
  srv->Get(todo, handler);
  srv->Post(todo, handler);
  srv->Put(todo, handler);
  int port = o.puerto;
  if (port == 0) {
    port = srv->bind_to_any_port(o.direccion.c_str());
  } else if (!srv->bind_to_port(o.direccion.c_str(), port)) {
    port = -1;
  }
  if (port <= 0) {
    if (error) *error = "No se puede escuchar en " + o.direccion + ":" + std::to_string(o.puerto);
    return false;
  }
  puerto_ = port;
  servidor_ = std::move(srv);
  httplib::Server* raw = servidor_.get();
  hilo_ = std::thread([raw] { raw->listen_after_bind(); });
  return true;
}

void ServidorRest::Detener() {
  if (servidor_) servidor_->stop();
  if (hilo_.joinable()) hilo_.join();
  servidor_.reset();
}

bool ServidorRest::Activo() const { return servidor_ && servidor_->is_running(); }

}  // namespace qv::service
