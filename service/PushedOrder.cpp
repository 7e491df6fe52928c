#include "service/PushedOrder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/LogFiles.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "service/PendingSweep.h"
#include "service/RestRoutes.h"
#include "service/ServiceStartup.h"
#include "service/SessionData.h"
#include "transform/PedidoTienda.h"

namespace qv::service {

using namespace qv::core;

namespace {

// The order element of the shop's reply for one order id.
qv::XmlDocument PedidoDeTienda(qv::http::HttpClient& cliente, const ShopSettings& s, const std::string& userAgent,
                               const std::string& idPedido) {
  PrepararClienteGet(cliente, s, userAgent);
  const std::string recurso = "/api/orders/" + ShopId(idPedido);
  return qv::transform::ConRecurso(idPedido, recurso, [&] {
    const qv::http::HttpResponse r = EnviarGet(cliente, ShopUrl(s, recurso, "/?ws_key="));
    if (r.statusCode < 200 || r.statusCode > 299)
      throw qv::Exception("Error obteniendo el pedido " + idPedido + ": " + TextoErrorEstado(r.statusCode, r.body));
    return LeerRespuestaXml(r.body);
  });
}

// The call's own order: its session is gone before a sweep runs.
void ImportarPedidoEmpujado(TPrestaShopServerData& datos, const std::string& idPedido) {
  auto ini = datos.Ini();
  TQuiventaSessionData sesion(datos);
  if (ini->ReadString(kSeccionPrestaShop, "Serie PrestaShop", "").empty() ||
      ini->ReadString(kSeccionPrestaShop, "Almacen PrestaShop", "").empty()) {
    EscribirLog(kLogError, true, "Sistema", "-", "Error al importar pedido, no hay ni serie/almacén configurados");
    return;
  }
  const std::string userAgent = ini->ReadString(kSeccionPrestaShop, "UserAgent", kUserAgentPorDefecto);
  sesion.AbrirBDEmpresa("0.0.0.0", ini->ReadString(kSeccionPrestaShop, "BD Ordalis ERP", ""));
  if (!sesion.AlmacenDB.Connected()) throw std::runtime_error("No se puede abrir la base de datos de empresa");

  TImportadorPedidos importador(datos, sesion, userAgent);
  const ShopSettings s = ShopSettings::Read(datos.Settings());
  qv::XmlDocument doc;
  std::string idTexto = idPedido;
  const auto numero = importador.Importar(
      idPedido,
      [&]() -> qv::XmlNode {
        doc = PedidoDeTienda(sesion.IdHTTP1, s, userAgent, idPedido);
        const qv::XmlNode order = doc.DocumentElement().FindNode("order");
        if (order && order.FindNode("id")) idTexto = order.FindNode("id").Text();
        return order;
      },
      TOrigenPedido::Empujado);
  if (!numero) return;  // imported before, or in a state not accepted
  if (numero->empty()) return;  // refused, with its record
  EscribirLog(kLogSuccess, true, "Sistema", "-",
              "Pedido " + idTexto + " añadido a la tabla de enlace correctamente. (" + *numero + ")");
  AgregarAvisoCorreo("Pedido " + idTexto + " importado y añadido a la tabla de enlace correctamente (" + *numero +
                     ")");
}

}  // namespace

void RecibirPedido(ModuloServicio& modulo, const std::string& idPedido) {
  if (!modulo.datos) throw std::runtime_error("El módulo de datos no está disponible");
  ExigirEsquemaAlDia(modulo);
  ImportarPedidoEmpujado(*modulo.datos, idPedido);
  auto ini = modulo.datos->Ini();
  if (ini && ini->ReadInteger(kSeccionPrestaShop, "Importar Pedidos Pendientes", 0) > 0) RecibirPedidosPendientes(modulo);
}


struct ColaPedidosRecibidos::Turno {
  int esperando = 0;  // callers waiting for the outcome
  bool hecho = false;
  std::exception_ptr error;
};

namespace {

std::string TextoDe(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return {};
  }
}

}  // namespace

ColaPedidosRecibidos::ColaPedidosRecibidos(Opciones opciones, std::function<void(const std::string&)> importar)
    : o_(std::move(opciones)), importar_(std::move(importar)) {}

ColaPedidosRecibidos::~ColaPedidosRecibidos() { Detener(); }

void ColaPedidosRecibidos::Iniciar() {
  std::lock_guard<std::mutex> l(mutex_);
  if (!parar_) return;
  if (!o_.archivo.empty()) {
    // The file is what was kept: the ids of a previous run come first.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(o_.archivo).parent_path(), ec);
    entradas_.clear();
    std::ifstream f(o_.archivo);
    std::string linea;
    while (std::getline(f, linea)) {
      if (!linea.empty() && linea.back() == '\r') linea.pop_back();
      if (!IdPedidoValido(linea)) continue;
      bool ya = false;
      for (const Entrada& e : entradas_) ya = ya || e.id == linea;
      if (!ya) entradas_.push_back(Entrada{linea, std::make_shared<Turno>()});
    }
  }
  parar_ = false;
  hilo_ = std::thread([this] { Trabajar(); });
}

void ColaPedidosRecibidos::Detener() {
  {
    std::lock_guard<std::mutex> l(mutex_);
    parar_ = true;
  }
  hay_.notify_all();
  hecho_.notify_all();
  if (hilo_.joinable()) hilo_.join();
}

bool ColaPedidosRecibidos::Guardar(const std::deque<Entrada>& entradas) {
  if (o_.archivo.empty()) return true;
  std::string texto;
  for (const Entrada& e : entradas) texto += e.id + "\n";
  const std::string temporal = o_.archivo + ".tmp";
  std::FILE* f = std::fopen(temporal.c_str(), "wb");
  if (!f) return false;
  const bool escrito = std::fwrite(texto.data(), 1, texto.size(), f) == texto.size();
  if (std::fclose(f) != 0 || !escrito) {
    std::remove(temporal.c_str());
    return false;
  }
  // Renamed over the previous one: a reader finds the old list or the new, whole.
  return std::rename(temporal.c_str(), o_.archivo.c_str()) == 0;
}

std::shared_ptr<ColaPedidosRecibidos::Turno> ColaPedidosRecibidos::Agregar(const std::string& id, bool esperara) {
  std::lock_guard<std::mutex> l(mutex_);
  for (Entrada& e : entradas_) {
    if (e.id != id) continue;
    if (esperara) {
      ++e.turno->esperando;
      e.cuando = {};  // one waiting for a new try goes now
      hay_.notify_all();
    }
    return e.turno;
  }
  std::deque<Entrada> nuevas = entradas_;
  nuevas.push_back(Entrada{id, std::make_shared<Turno>()});
  if (!Guardar(nuevas)) return nullptr;
  entradas_ = std::move(nuevas);
  if (esperara) ++entradas_.back().turno->esperando;
  hay_.notify_all();
  return entradas_.back().turno;
}

bool ColaPedidosRecibidos::Esperar(const std::shared_ptr<Turno>& turno) {
  std::unique_lock<std::mutex> l(mutex_);
  hecho_.wait(l, [&] { return turno->hecho || parar_; });
  if (!turno->hecho) return false;
  if (turno->error) std::rethrow_exception(turno->error);
  return true;
}

size_t ColaPedidosRecibidos::Pendientes() {
  std::lock_guard<std::mutex> l(mutex_);
  return entradas_.size();
}

void ColaPedidosRecibidos::Trabajar() {
  std::unique_lock<std::mutex> l(mutex_);
  while (!parar_) {
    const auto ahora = std::chrono::steady_clock::now();
    const Entrada* lista = nullptr;
    auto proxima = std::chrono::steady_clock::time_point::max();
    for (const Entrada& e : entradas_) {
      if (e.cuando <= ahora) {
        lista = &e;
        break;
      }
      proxima = std::min(proxima, e.cuando);
    }
    if (!lista) {
      if (proxima == std::chrono::steady_clock::time_point::max())
        hay_.wait(l);
      else
        hay_.wait_until(l, proxima);
      continue;
    }
    const std::string id = lista->id;
    const std::shared_ptr<Turno> turno = lista->turno;
    l.unlock();
    std::exception_ptr error;
    try {
      importar_(id);
    } catch (...) {
      error = std::current_exception();
    }
    l.lock();
    auto it = entradas_.begin();
    while (it != entradas_.end() && it->id != id) ++it;
    if (it == entradas_.end()) continue;
    bool terminado = !error || turno->esperando > 0;  // a caller waiting is told the failure
    if (!terminado) {
      const std::string texto = TextoDe(error);
      EscribirLog(kLogError, true, "Sistema", "-", "Server Error: " + texto);
      if (++it->fallos >= o_.intentos) {
        EscribirLog(kLogError, true, "Sistema", "-",
                    "Pedido " + id + " no importado tras " + std::to_string(it->fallos) + " intentos: " + texto);
        terminado = true;
      } else {
        auto espera = o_.primeraEspera;
        for (int i = 1; i < it->fallos && espera < o_.esperaMaxima; ++i) espera *= 2;
        it->cuando = std::chrono::steady_clock::now() + std::min(espera, o_.esperaMaxima);
        // Behind the others meanwhile.
        Entrada e = std::move(*it);
        entradas_.erase(it);
        entradas_.push_back(std::move(e));
        Guardar(entradas_);
      }
    }
    if (terminado) {
      entradas_.erase(it);
      Guardar(entradas_);
      turno->hecho = true;
      turno->error = error;
      hecho_.notify_all();
    }
  }
}
}  // namespace qv::service
