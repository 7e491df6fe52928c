#include "service/PushedOrder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/LogFiles.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "platform/http/HttpClient.h"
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
    qv::http::HttpResponse r;
    try {
      r = EnviarGet(cliente, ShopUrl(s, recurso, "/?ws_key="));
    } catch (const qv::http::EHttpProtocolError& e) {
      // The shop's own answer that it has no such order (its webservice
      // signs its replies): waiting will not change it. A 404 of anything
      // else on the way (a proxy, a wrong address) may pass, and is tried again.
      if (e.StatusCode() == 404 && EsRespuestaDeLaTienda(e.Headers()))
        throw EPedidoRechazadoDefinitivo(
            qv::transform::PrefijoErrorPedido(idPedido) + " (" + recurso + "): " + e.what(),
            "la tienda no tiene el pedido " + idPedido + ": compruebe el número del pedido en la tienda");
      throw;
    }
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
  if (!sesion.FaltaSistema().empty())
    throw EBaseDatosSinConexion("No se puede abrir la base de datos de sistema " + sesion.FaltaSistema(),
                                "de sistema " + sesion.BDSISTEMA.DatabaseName());
  sesion.AbrirBDEmpresa("0.0.0.0", ini->ReadString(kSeccionPrestaShop, "BD Ordalis ERP", ""));
  if (!sesion.FaltaEmpresa().empty())
    throw EBaseDatosSinConexion("No se puede abrir la base de datos de empresa " + sesion.FaltaEmpresa(),
                                "de empresa " + sesion.AlmacenDB.DatabaseName());
  if (!sesion.AlmacenDB.Connected()) throw std::runtime_error("No se puede abrir la base de datos de empresa");

  TImportadorPedidos importador(datos, sesion, userAgent);
  const ShopSettings s = ShopSettings::Read(datos.Settings());
  qv::XmlDocument doc;
  std::string idTexto = idPedido, estado;
  bool pedido = false;  // the shop was asked for it: not imported before
  const auto numero = importador.Importar(
      idPedido,
      [&]() -> qv::XmlNode {
        doc = PedidoDeTienda(sesion.IdHTTP1, s, userAgent, idPedido);
        const qv::XmlNode order = doc.DocumentElement().FindNode("order");
        if (order && order.FindNode("id")) idTexto = order.FindNode("id").Text();
        if (order) estado = order.FindNode("current_state") ? order.FindNode("current_state").Text() : "";
        pedido = true;
        return order;
      },
      TOrigenPedido::Empujado);
  if (!numero) {
    // Imported before (nothing to say), or in a state not accepted: said
    // once, for this push, with what the user does about it.
    if (pedido)
      EscribirLog(kLogInfo, true, "Sistema", "-",
                  "Pedido " + idTexto + " no importado: su estado (" + estado +
                      ") no está entre los aceptados (\"Pedidos estado\"). Cuando la tienda lo cambie a un estado "
                      "aceptado, recíbalo desde los pedidos pendientes del panel o vuelva a enviarlo");
    return;
  }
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
  if (!ini || ini->ReadInteger(kSeccionPrestaShop, "Importar Pedidos Pendientes", 0) <= 0) return;
  try {
    RecibirPedidosPendientes(modulo);
  } catch (const std::exception& e) {
    // The call's own order is done: what failed is the sweep after it.
    throw EBarridoTrasPedido(e.what());
  }
}


namespace {

// The ids an orders' list of the shop names (`<order id="…">`, or an `id`
// child with display), from a request whose path and query are given;
// raises unless the reply is the shop's own, 2xx and well formed.
std::vector<std::string> IdsDeListaDePedidos(ModuloServicio& modulo, const std::string& consulta) {
  if (!modulo.datos) throw std::runtime_error("El módulo de datos no está disponible");
  TPrestaShopServerData& datos = *modulo.datos;
  const ShopSettings s = ShopSettings::Read(datos.Settings());
  qv::http::HttpClient cliente = CrearClientePreautenticado();
  PrepararClienteGet(cliente, s, datos.UserAgent());
  qv::http::HttpResponse r;
  try {
    r = EnviarGet(cliente, ShopUrl(s, consulta, "&ws_key="));
  } catch (const qv::http::EHttpProtocolError& e) {
    throw qv::Exception("Error pidiendo la lista de pedidos a la tienda: " + std::string(e.what()));
  }
  if (r.statusCode < 200 || r.statusCode > 299)
    throw qv::Exception("Error pidiendo la lista de pedidos a la tienda: " + TextoErrorEstado(r.statusCode, r.body));
  // Only the shop's own answer says which orders it has: a page of a proxy
  // or of another server on the way says nothing of them.
  if (!EsRespuestaDeLaTienda(r.headers))
    throw qv::Exception("La lista de pedidos no es una respuesta del servicio web de la tienda");
  const qv::XmlDocument doc = LeerRespuestaXml(r.body);
  const qv::XmlNode orders = doc.DocumentElement().FindNode("orders");
  if (!orders) throw qv::Exception("La respuesta de la tienda no contiene la lista de pedidos");
  std::vector<std::string> ids;
  for (pugi::xml_node n = orders.Raw().first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    const qv::XmlNode order(n);
    std::string id = order.Attribute("id");
    if (id.empty() && order.FindNode("id")) id = order.FindNode("id").Text();
    if (IdPedidoValido(id)) ids.push_back(id);
  }
  return ids;
}

}  // namespace

std::set<std::string> PedidosEnTienda(ModuloServicio& modulo, const std::vector<std::string>& ids) {
  if (ids.empty()) return {};
  std::string filtro;
  for (const std::string& id : ids) filtro += (filtro.empty() ? "" : "|") + ShopId(id);
  const std::vector<std::string> listados = IdsDeListaDePedidos(modulo, "/api/orders/?filter[id]=[" + filtro + "]");
  return std::set<std::string>(listados.begin(), listados.end());
}

std::vector<std::string> PedidosDeTiendaEntre(ModuloServicio& modulo, int64_t desde, int64_t hasta, size_t maximo) {
  return IdsDeListaDePedidos(modulo, "/api/orders/?filter[id]=[" + ShopId(desde) + "," + ShopId(hasta) +
                                         "]&sort=[id_ASC]&limit=" + std::to_string(std::max<size_t>(1, maximo)));
}

OpcionesColaPedidos OpcionesColaServicio(ModuloServicio& modulo) {
  OpcionesColaPedidos o;
  o.listo = [&modulo] { return !modulo.esperandoBD.load(); };
  o.comprobar = [&modulo](const std::vector<std::string>& ids) { return PedidosEnTienda(modulo, ids); };
  o.listar = [&modulo](int64_t desde, int64_t hasta, size_t maximo) {
    return PedidosDeTiendaEntre(modulo, desde, hasta, maximo);
  };
  return o;
}

struct ColaPedidosRecibidos::Turno {
  int esperando = 0;  // callers waiting for the outcome
  bool hecho = false;
  std::exception_ptr error;
};

struct ColaPedidosRecibidos::Entrada {
  std::shared_ptr<Turno> turno = std::make_shared<Turno>();
  std::chrono::steady_clock::time_point desde{};  // first kept, on the queue's steady clock
  int fallos = 0;
  bool duradera = true;  // its addition is in the file
  bool enReintento = false;
  bool comprobada = false;  // the shop named it, or it needs no check
  std::chrono::steady_clock::time_point cuando{};  // its next try, when waiting for one
  std::string ultimoFallo;  // the text of its last failure recorded
  std::chrono::steady_clock::time_point ultimoRegistro{};
};

// What the queue's thread calls outside its lock: held by the thread, so
// that a call left behind by a stop never runs on what the queue freed.
struct ColaPedidosRecibidos::Llamadas {
  std::function<void(const std::string&)> importar;
  std::function<std::set<std::string>(const std::vector<std::string>&)> comprobar;
  std::function<std::vector<std::string>(int64_t, int64_t, size_t)> listar;
};

// The call under way outside the queue's lock, shared by the queue's thread
// and a stop: the switch that cuts its shop requests, and whether the stop
// left it behind.
struct ColaPedidosRecibidos::Vida {
  std::mutex m;
  std::condition_variable cv;
  bool fuera = false;
  bool abandonada = false;
  std::shared_ptr<qv::http::HttpAbort> corte;
};

std::string TextoDuracion(std::chrono::steady_clock::duration d) {
  const int64_t s = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(d).count());
  if (s >= 3600) return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
  if (s >= 60) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s) + " s";
}

namespace {

std::string TextoDeFalloDeCola(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return TextoEnUnaLinea(x.what());
  } catch (...) {
    return "error desconocido";
  }
}

// Runs `llamada`: empty when it ends, the text of its failure otherwise
// (never empty then).
std::string FalloDe(const std::function<void()>& llamada) {
  try {
    llamada();
    return std::string();
  } catch (...) {
    const std::string texto = TextoDeFalloDeCola(std::current_exception());
    return texto.empty() ? "error desconocido" : texto;
  }
}

std::string SegundosDeCola(std::chrono::milliseconds ms) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(ms + std::chrono::milliseconds(999)).count();
  return std::to_string(s) + " s";
}

constexpr int kRegistrosPorMinuto = 30;
constexpr const char* kLineaRechazados = "rechazados ";
// How long no unknown id must come for a flood of them to be told as ended.
constexpr auto kCalmaDesconocidas = std::chrono::seconds(2);

std::atomic<int> g_llamadasAbandonadas{0};

// Up to 20 ids joined by commas, "..." after them when there are more.
std::string ListaIds(const std::vector<std::string>& ids, size_t total) {
  std::string r;
  for (size_t i = 0; i < ids.size() && i < 20; ++i) r += (i ? ", " : "") + ids[i];
  if (total > 20) r += "...";
  return r;
}

std::optional<int64_t> NumeroDeId(const std::string& id) {
  if (!IdPedidoValido(id)) return std::nullopt;
  int64_t v = 0;
  const auto [fin, ec] = std::from_chars(id.data(), id.data() + id.size(), v);
  if (ec != std::errc() || fin != id.data() + id.size() || v <= 0) return std::nullopt;
  return v;
}

bool EscribirTodoEnDiario(int fd, const std::string& texto) {
  size_t hecho = 0;
  while (hecho < texto.size()) {
    const ssize_t n = ::write(fd, texto.data() + hecho, texto.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    hecho += static_cast<size_t>(n);
  }
  return true;
}

void SincronizarCarpetaDeDiario(const std::string& archivo) {
  const std::string carpeta = std::filesystem::path(archivo).parent_path().string();
  const int fd = ::open(carpeta.empty() ? "." : carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// The journal file of the kept ids: a line "id" when one is kept, "-id"
// when it is done, each ended by its line break; emptied when nothing is
// kept. A line without its line break (torn by a cut) is not read. A write
// that fails is cut away again, so the next line never joins a torn one;
// when even that fails, the file is written anew before the next line.
struct ColaPedidosRecibidos::Diario {
  explicit Diario(std::string archivo) : archivo(std::move(archivo)) {}
  ~Diario() { Cerrar(); }

  std::string archivo;
  int fd = -1;
  size_t lineas = 0;  // lines in the file
  bool roto = false;  // it may end in a torn line: written anew first

  void Cerrar() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  bool Abrir() {
    if (fd >= 0) return true;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(archivo).parent_path(), ec);
    struct stat antes{};
    const bool existia = ::stat(archivo.c_str(), &antes) == 0;
    fd = ::open(archivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (!existia) SincronizarCarpetaDeDiario(archivo);  // the new file's name lasts too
    return true;
  }

  // Appends one line; `sincronizar`: on the disk before it returns.
  bool Anotar(const std::string& linea, bool sincronizar) {
    if (roto || !Abrir()) return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return false;
    if (!EscribirTodoEnDiario(fd, linea + "\n") || (sincronizar && ::fdatasync(fd) != 0)) {
      // Cut back to what it held; the next line starts where it ended.
      roto = ::ftruncate(fd, st.st_size) != 0;
      Cerrar();  // opened again at the next line: a disk made free, a folder given back
      return false;
    }
    ++lineas;
    return true;
  }

  // Nothing kept: the file emptied (one line "-id" appended when it cannot be).
  bool Vaciar() {
    if (roto || !Abrir() || ::ftruncate(fd, 0) != 0) return false;
    ::fdatasync(fd);
    lineas = 0;
    return true;
  }

  // Writes the whole file anew with the ids given (in this order): a file
  // of its own, synced, put in place of the old one.
  bool Reescribir(const std::vector<std::string>& ids) {
    std::string texto;
    for (const auto& id : ids) texto += id + "\n";
    const std::string temporal = archivo + ".tmp";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(archivo).parent_path(), ec);
    const int t = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (t < 0) return false;
    const bool bien = EscribirTodoEnDiario(t, texto) && ::fsync(t) == 0;
    if (::close(t) != 0 || !bien || std::rename(temporal.c_str(), archivo.c_str()) != 0) {
      std::remove(temporal.c_str());
      return false;
    }
    SincronizarCarpetaDeDiario(archivo);
    Cerrar();
    roto = false;
    lineas = ids.size();
    return true;
  }
};

ColaPedidosRecibidos::ColaPedidosRecibidos(Opciones opciones, std::function<void(const std::string&)> importar)
    : o_(std::move(opciones)), vida_(std::make_shared<Vida>()) {
  auto l = std::make_shared<Llamadas>();
  l->importar = std::move(importar);
  l->comprobar = o_.comprobar;
  l->listar = o_.listar;
  llamadas_ = std::move(l);
  if (!o_.archivo.empty()) diario_ = std::make_unique<Diario>(o_.archivo);
}

ColaPedidosRecibidos::~ColaPedidosRecibidos() { Detener(); }

int ColaPedidosRecibidos::LlamadasAbandonadas() { return g_llamadasAbandonadas.load(); }

std::chrono::steady_clock::time_point ColaPedidosRecibidos::Ahora() const {
  return o_.reloj ? o_.reloj() : std::chrono::steady_clock::now();
}

void ColaPedidosRecibidos::Iniciar() {
  std::lock_guard<std::mutex> l(mutex_);
  if (!parar_) return;
  if (diario_ && !leido_) {
    leido_ = true;
    std::string texto;
    {
      std::ifstream f(o_.archivo, std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      texto = ss.str();
    }
    size_t descartadas = 0;
    const auto ilegible = [&](size_t numero, const std::string& linea, const char* porque) {
      if (++descartadas > 20) return;  // the rest counted in one record below
      EscribirLog(kLogError, true, "Sistema", "-",
                  "Cola de pedidos recibidos " + o_.archivo + ": línea " + std::to_string(numero) + " descartada (" +
                      porque + "): '" + TextoEnUnaLinea(linea.substr(0, 40)) + "'");
    };
    std::vector<std::string> orden;  // additions in the order they came
    std::set<std::string> vivas;
    size_t lineas = 0, inicio = 0, numero = 0;
    while (inicio < texto.size()) {
      const size_t fin = texto.find('\n', inicio);
      std::string linea = texto.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio);
      ++numero;
      if (fin == std::string::npos) {
        // A line cut short: whatever it held is not read.
        ilegible(numero, linea, "incompleta");
        break;
      }
      inicio = fin + 1;
      ++lineas;
      if (!linea.empty() && linea.back() == '\r') linea.pop_back();
      if (linea.empty()) continue;
      if (linea.rfind(kLineaRechazados, 0) == 0) {
        // The range of the ids refused for lack of room (the last line holds).
        std::istringstream in(linea.substr(std::string(kLineaRechazados).size()));
        std::string a, b;
        in >> a >> b;
        const auto desde = NumeroDeId(a), hasta = NumeroDeId(b);
        if (a == "-") {
          rechazadoDesde_ = rechazadoHasta_ = 0;
        } else if (desde && hasta && *desde <= *hasta) {
          rechazadoDesde_ = *desde;
          rechazadoHasta_ = *hasta;
        } else {
          ilegible(numero, linea, "ilegible");
        }
        continue;
      }
      const bool baja = linea.front() == '-';
      const std::string id = baja ? linea.substr(1) : linea;
      if (!IdPedidoValido(id)) {
        ilegible(numero, linea, "ilegible");
        continue;
      }
      if (baja)
        vivas.erase(id);
      else if (vivas.insert(id).second)
        orden.push_back(id);
    }
    if (descartadas > 20)
      EscribirLog(kLogError, true, "Sistema", "-",
                  "Cola de pedidos recibidos " + o_.archivo + ": otras " + std::to_string(descartadas - 20) +
                      " líneas descartadas");
    // What was kept from before comes first, then what came since.
    std::vector<std::string> previas(frescas_.begin(), frescas_.end());
    frescas_.clear();
    for (const auto& id : orden) {
      if (!vivas.count(id) || entradas_.count(id)) continue;
      Entrada e;
      e.desde = Ahora();
      entradas_.emplace(id, std::move(e));
      frescas_.push_back(id);
    }
    for (const auto& id : previas) frescas_.push_back(id);
    diario_->lineas = lineas;
    // Written anew when it held lines it could not read (a line never
    // joins a torn one) or has grown well past what it keeps.
    if (descartadas > 0 || lineas > 2 * entradas_.size() + 64) {
      if (diario_->Reescribir(IdsEnOrden()))
        for (auto& [id, e] : entradas_) e.duradera = true;
      else
        diario_->roto = true;
    }
  }
  parar_ = false;
  hilo_ = std::thread([this] { Trabajar(); });
}

// Under the lock: every line the journal holds when written whole: the
// ids kept, the fresh ones first in the order they came, then the range of
// the ids refused.
std::vector<std::string> ColaPedidosRecibidos::IdsEnOrden() {
  std::vector<std::string> ids;
  std::set<std::string> puestas;
  for (const auto& f : frescas_)
    if (entradas_.count(f) && puestas.insert(f).second) ids.push_back(f);
  for (const auto& [i, e] : entradas_)
    if (!puestas.count(i)) ids.push_back(i);
  if (rechazadoDesde_ > 0) ids.push_back(LineaRechazados());
  return ids;
}

std::string ColaPedidosRecibidos::LineaRechazados() const {
  if (rechazadoDesde_ <= 0) return std::string(kLineaRechazados) + "-";
  return kLineaRechazados + std::to_string(rechazadoDesde_) + " " + std::to_string(rechazadoHasta_);
}

// Under the lock: one line of the journal. A journal that may end in a
// torn line is written anew first (with every id kept, which are then all
// on the disk).
bool ColaPedidosRecibidos::Anotar(const std::string& linea, bool sincronizar) {
  if (!diario_) return true;
  if (diario_->roto) {
    if (!diario_->Reescribir(IdsEnOrden())) return false;
    for (auto& [id, e] : entradas_) e.duradera = true;
  }
  return diario_->Anotar(linea, sincronizar);
}

void ColaPedidosRecibidos::Detener() {
  {
    std::lock_guard<std::mutex> l(mutex_);
    parar_ = true;
    if (rangoSinAnotar_) rangoSinAnotar_ = !Anotar(LineaRechazados(), true);
  }
  hay_.notify_all();
  hecho_.notify_all();
  if (!hilo_.joinable()) return;
  std::unique_lock<std::mutex> g(vida_->m);
  // The call under way (an import, a check of the shop) loses its shop
  // requests at once; its transaction goes back as it unwinds.
  if (vida_->corte) vida_->corte->Abort();
  if (vida_->cv.wait_for(g, o_.esperaParada, [this] { return !vida_->fuera; })) {
    g.unlock();
    hilo_.join();
    return;
  }
  // A call that does not end (a database that does not answer): left
  // behind, its id kept in the file for the next start.
  vida_->abandonada = true;
  ++g_llamadasAbandonadas;
  g.unlock();
  hilo_.detach();
  vida_ = std::make_shared<Vida>();
  EscribirLog(kLogInfo, false, "Sistema", "-",
              "Parada sin esperar a la importación en curso: sus pedidos quedan guardados y se importarán en el "
              "próximo inicio");
}

std::shared_ptr<ColaPedidosRecibidos::Turno> ColaPedidosRecibidos::Agregar(const std::string& id, bool esperara) {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = entradas_.find(id);
  if (it != entradas_.end()) {
    Entrada& e = it->second;
    if (esperara) {
      ++e.turno->esperando;
      if (e.enReintento) {
        // One waiting for a new try goes now, among the fresh ones.
        reintentos_.erase({e.cuando, id});
        e.enReintento = false;
        frescas_.push_back(id);
        hay_.notify_all();
      }
    }
    return e.turno;
  }
  if (entradas_.size() >= o_.maximoIds) {
    // No room: the range of the ids refused, whose orders are fetched once
    // there is room (noted at most once a second; a stop notes the rest).
    if (const auto v = NumeroDeId(id)) {
      bool cambio = false;
      if (rechazadoDesde_ <= 0 || *v < rechazadoDesde_) cambio = (rechazadoDesde_ = *v, true);
      if (*v > rechazadoHasta_) cambio = (rechazadoHasta_ = *v, true);
      if (cambio) {
        const auto ahora = std::chrono::steady_clock::now();
        if (ahora - ultimoRango_ >= std::chrono::seconds(1)) {
          ultimoRango_ = ahora;
          rangoSinAnotar_ = !Anotar(LineaRechazados(), false);
        } else {
          rangoSinAnotar_ = true;
        }
      }
    }
    return nullptr;
  }
  Entrada e;
  e.desde = Ahora();
  e.duradera = Anotar(id, true);
  // Not kept on disk: only a caller that waits for its import has it imported.
  if (!e.duradera && !esperara) return nullptr;
  if (esperara) ++e.turno->esperando;
  auto turno = e.turno;
  entradas_.emplace(id, std::move(e));
  frescas_.push_back(id);
  hay_.notify_all();
  return turno;
}

bool ColaPedidosRecibidos::Esperar(const std::shared_ptr<Turno>& turno) {
  std::unique_lock<std::mutex> l(mutex_);
  // While the service's start waits for its databases nothing is imported,
  // maybe for hours: the caller is let go at once, its id kept.
  hecho_.wait(l, [&] { return turno->hecho || parar_ || (o_.listo && !o_.listo()); });
  if (!turno->hecho) return false;
  if (turno->error) std::rethrow_exception(turno->error);
  return true;
}

size_t ColaPedidosRecibidos::Pendientes() {
  std::lock_guard<std::mutex> l(mutex_);
  return entradas_.size();
}

size_t ColaPedidosRecibidos::EnReintento() {
  std::lock_guard<std::mutex> l(mutex_);
  return reintentos_.size();
}

// Under the lock.
void ColaPedidosRecibidos::Quitar(const std::string& id) {
  auto it = entradas_.find(id);
  if (it == entradas_.end()) return;
  if (it->second.enReintento) reintentos_.erase({it->second.cuando, id});
  const bool duradera = it->second.duradera;
  entradas_.erase(it);
  if (!diario_) return;
  if (entradas_.empty() && diario_->Vaciar()) {
    if (rechazadoDesde_ > 0) rangoSinAnotar_ = !Anotar(LineaRechazados(), false);
    return;
  }
  // Not synced: an id done whose line a cut takes is tried once more, and
  // PS_PEDIDO says it is imported.
  if (duradera) Anotar("-" + id, false);
  if (diario_->lineas > 2 * entradas_.size() + 64 && diario_->Reescribir(IdsEnOrden()))
    for (auto& [i, e] : entradas_) e.duradera = true;
}

// Under the lock. So many records a minute; those left out are named in
// one record when the minute ends.
void ColaPedidosRecibidos::Registrar(uint8_t nivel, bool usuario, const std::string& id, const std::string& texto) {
  const auto ahora = std::chrono::steady_clock::now();
  VaciarOmitidos(ahora);
  if (registrosVentana_ >= kRegistrosPorMinuto) {
    omitidos_.push_back(id);
    return;
  }
  ++registrosVentana_;
  EscribirLog(nivel, usuario, "Sistema", "-", texto);
}

void ColaPedidosRecibidos::VaciarOmitidos(std::chrono::steady_clock::time_point ahora) {
  if (ahora - ventana_ < std::chrono::minutes(1)) return;
  ventana_ = ahora;
  registrosVentana_ = 0;
  if (omitidos_.empty()) return;
  EscribirLog(kLogError, true, "Sistema", "-",
              "Otros " + std::to_string(omitidos_.size()) +
                  " registros de la cola de pedidos recibidos no escritos en el último minuto (pedidos " +
                  ListaIds(omitidos_, omitidos_.size()) + ")");
  omitidos_.clear();
  ++registrosVentana_;
}

bool ColaPedidosRecibidos::Fuera(std::unique_lock<std::mutex>& l, const std::function<void()>& llamada) {
  const std::shared_ptr<Vida> vida = vida_;  // the queue may be gone when the call returns
  {
    std::lock_guard<std::mutex> g(vida->m);
    vida->fuera = true;
    vida->corte = std::make_shared<qv::http::HttpAbort>();
  }
  l.unlock();
  {
    qv::http::HttpAbortScope ambito(vida->corte);
    llamada();
  }
  {
    std::lock_guard<std::mutex> g(vida->m);
    if (vida->abandonada) {
      --g_llamadasAbandonadas;
      return false;
    }
    vida->fuera = false;
    vida->corte.reset();
  }
  vida->cv.notify_all();
  l.lock();
  return true;
}

// Under the lock: the unknown ids dropped since the last record, in one.
// A flood is told in one record once it has passed (no unknown id for a
// moment) or, while it lasts, once a minute.
void ColaPedidosRecibidos::RegistrarDesconocidas(bool todas) {
  if (totalDesconocidas_ == 0) return;
  const auto ahora = std::chrono::steady_clock::now();
  if (!todas && ahora - primeraDesconocida_ < std::chrono::minutes(1) &&
      ahora - ultimaDesconocida_ < kCalmaDesconocidas)
    return;
  EscribirLog(kLogError, true, "Sistema", "-",
              std::to_string(totalDesconocidas_) +
                  " pedidos recibidos no importados y no se volverán a intentar: la tienda no los tiene (pedidos " +
                  ListaIds(desconocidas_, totalDesconocidas_) + "). Compruebe los números de los pedidos en la tienda");
  desconocidas_.clear();
  totalDesconocidas_ = 0;
}

// Under the lock: the fresh ids not checked yet, the first of them in the
// order they came, checked against the shop in one request.
bool ColaPedidosRecibidos::Comprobar(std::unique_lock<std::mutex>& l) {
  std::vector<std::string> lote;
  std::set<std::string> puestas;
  for (const auto& f : frescas_) {
    if (lote.size() >= std::max<size_t>(1, o_.idsPorComprobacion)) break;
    const auto it = entradas_.find(f);
    if (it == entradas_.end() || it->second.comprobada || !puestas.insert(f).second) continue;
    lote.push_back(f);
  }
  const std::shared_ptr<const Llamadas> llamadas = llamadas_;
  std::set<std::string> conocidas;
  std::string fallo;
  if (!Fuera(l, [&] { fallo = FalloDe([&] { conocidas = llamadas->comprobar(lote); }); })) return false;
  if (parar_) return true;
  if (!fallo.empty()) {
    // The shop could not tell: each is imported on its own, which waits
    // for the shop as an import does.
    if (!falloComprobacion_)
      EscribirLog(kLogInfo, false, "Sistema", "-",
                  "No se ha podido comprobar en la tienda los pedidos recibidos " + ListaIds(lote, lote.size()) +
                      ": se importan uno a uno (" + fallo + ")");
    falloComprobacion_ = true;
  } else {
    falloComprobacion_ = false;
  }
  for (const std::string& id : lote) {
    const auto it = entradas_.find(id);
    if (it == entradas_.end()) continue;
    if (!fallo.empty() || conocidas.count(id)) {
      it->second.comprobada = true;
      continue;
    }
    // The shop's own answer does not name it: it has no such order.
    if (totalDesconocidas_ == 0) primeraDesconocida_ = std::chrono::steady_clock::now();
    ultimaDesconocida_ = std::chrono::steady_clock::now();
    if (desconocidas_.size() < 20) desconocidas_.push_back(id);
    ++totalDesconocidas_;
    const std::shared_ptr<Turno> turno = it->second.turno;
    Quitar(id);
    turno->error = std::make_exception_ptr(
        EPedidoRegistrado("Pedido " + id + " no importado y no se volverá a intentar (la tienda no tiene el pedido " +
                              id + ": compruebe el número del pedido en la tienda)",
                          false));
    turno->hecho = true;
    hecho_.notify_all();
  }
  RegistrarDesconocidas(false);
  return true;
}

// Under the lock: the orders of the ids refused for lack of room, listed
// by the shop and kept as fresh ids, as many as there is room for.
bool ColaPedidosRecibidos::Recuperar(std::unique_lock<std::mutex>& l) {
  const int64_t desde = rechazadoDesde_, hasta = rechazadoHasta_;
  const size_t maximo = o_.maximoIds - entradas_.size();
  const std::shared_ptr<const Llamadas> llamadas = llamadas_;
  std::vector<std::string> ids;
  std::string fallo;
  if (!Fuera(l, [&] { fallo = FalloDe([&] { ids = llamadas->listar(desde, hasta, maximo); }); })) return false;
  if (parar_) return true;
  const std::string rango = "del " + std::to_string(desde) + " al " + std::to_string(hasta);
  if (!fallo.empty()) {
    const bool primero = esperaRecuperar_.count() == 0;
    esperaRecuperar_ = primero ? o_.primeraEspera : std::min(esperaRecuperar_ * 2, o_.esperaMaxima);
    recuperarDesde_ = std::chrono::steady_clock::now() + esperaRecuperar_;
    if (primero)
      EscribirLog(kLogError, true, "Sistema", "-",
                  "No se han podido pedir a la tienda los pedidos rechazados por la cola llena (" + rango +
                      "), se intentará de nuevo: " + fallo);
    return true;
  }
  esperaRecuperar_ = std::chrono::milliseconds(0);
  int64_t ultimo = 0;
  size_t nuevos = 0;
  for (const std::string& id : ids) {
    const auto v = NumeroDeId(id);
    if (!v || *v < desde || *v > hasta) continue;
    ultimo = std::max(ultimo, *v);
    if (entradas_.count(id) || entradas_.size() >= o_.maximoIds) continue;
    Entrada e;
    e.desde = Ahora();
    e.comprobada = true;  // the shop listed it
    e.duradera = Anotar(id, false);
    entradas_.emplace(id, std::move(e));
    frescas_.push_back(id);
    ++nuevos;
  }
  // What was listed is done, unless more were refused meanwhile (then the
  // whole range is listed again: what is kept or imported costs nothing).
  if (rechazadoDesde_ == desde && rechazadoHasta_ == hasta) {
    if (ids.size() >= maximo && ultimo > 0 && ultimo < hasta)
      rechazadoDesde_ = ultimo + 1;
    else
      rechazadoDesde_ = rechazadoHasta_ = 0;
  }
  rangoSinAnotar_ = !Anotar(LineaRechazados(), true);  // syncs the ids above too
  if (nuevos > 0)
    EscribirLog(kLogInfo, true, "Sistema", "-",
                std::to_string(nuevos) + " pedidos que la cola rechazó por estar llena (" + rango +
                    ") se han pedido a la tienda y se importan ahora");
  return true;
}

// Under the lock: the ERP database answers again after an outage. The ids
// that waited for it go now; the record of the outage's end waits until
// they are done, to say how many were imported.
void ColaPedidosRecibidos::FinDeCaida(std::chrono::steady_clock::time_point ahora) {
  caida_.enCurso = false;
  caida_.finPendiente = true;
  caida_.duracion = ahora - caida_.desde;
  caida_.importados = 0;
  std::set<std::pair<std::chrono::steady_clock::time_point, std::string>> ya;
  for (const auto& [cuando, id] : reintentos_) {
    ya.insert({ahora, id});
    entradas_[id].cuando = ahora;
  }
  reintentos_.swap(ya);
  pausa_ = {};
}

// Under the lock: what an import's outcome does to its id, its callers and
// the records.
void ColaPedidosRecibidos::Resultado(const std::string& id, const std::shared_ptr<Turno>& turno,
                                     std::exception_ptr error) {
  bool definitivo = false, barrido = false, sinConexion = false;
  std::string accion, baseDatos;
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const EPedidoRechazadoDefinitivo& e) {
      definitivo = true;
      accion = e.accion;
    } catch (const qv::transform::EPedidoRechazado&) {
      // A refusal of the order's own content (its date, its links).
      definitivo = true;
    } catch (const EBarridoTrasPedido&) {
      barrido = true;
    } catch (const EBaseDatosSinConexion& e) {
      sinConexion = true;
      baseDatos = e.baseDatos;
    } catch (...) {
    }
  }
  auto it = entradas_.find(id);
  if (it == entradas_.end()) return;
  Entrada& e = it->second;
  const std::string texto = error ? TextoDeFalloDeCola(error) : std::string();
  const auto ahora = std::chrono::steady_clock::now();
  if (sinConexion) {
    // An outage: told when it starts and hourly while it lasts, with the
    // orders waiting for it.
    const bool nueva = !caida_.enCurso;
    if (nueva) {
      caida_ = Caida{};
      caida_.enCurso = true;
      caida_.desde = ahora;
      caida_.baseDatos = baseDatos;
    }
    if (nueva || ahora - caida_.ultimoRegistro >= std::chrono::hours(1)) {
      std::vector<std::string> ids;
      for (const auto& [i, x] : entradas_) ids.push_back(i);
      const std::string espera = std::to_string(entradas_.size()) + " pedidos recibidos en espera (" +
                                 ListaIds(ids, ids.size()) + ")";
      if (nueva)
        EscribirLog(kLogError, true, "Sistema", "-",
                    texto + ". " + espera + ": se importarán en cuanto responda");
      else
        EscribirLog(kLogInfo, true, "Sistema", "-",
                    "Sigue sin conexión con la base de datos " + caida_.baseDatos + " desde hace " +
                        TextoDuracion(ahora - caida_.desde) + ": " + espera);
      caida_.ultimoRegistro = ahora;
    }
  } else if (caida_.enCurso) {
    FinDeCaida(ahora);
  }
  if (!error && caida_.finPendiente) ++caida_.importados;
  bool seReintenta = false;
  if (barrido) {
    Registrar(kLogError, true, id,
              "Pedido " + id + " importado, pero el barrido de los pedidos pendientes que le sigue ha fallado: " +
                  texto);
  } else if (error && !definitivo) {
    ++e.fallos;
    if (Ahora() - e.desde >= o_.plazoMaximo) {
      const auto dias = std::chrono::duration_cast<std::chrono::hours>(o_.plazoMaximo).count() / 24;
      const std::string fin = "Pedido " + id + " no importado tras " +
                              (dias >= 1 ? std::to_string(dias) + " días"
                                         : SegundosDeCola(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               o_.plazoMaximo))) +
                              " de intentos: no se volverá a intentar. Recíbalo desde los pedidos pendientes del "
                              "panel cuando se resuelva el fallo: " +
                              texto;
      EscribirLog(kLogError, true, "Sistema", "-", fin);
      AgregarAvisoCorreo(fin);
    } else {
      seReintenta = true;
      auto espera = o_.primeraEspera;
      for (int i = 1; i < e.fallos && espera < o_.esperaMaxima; ++i) espera *= 2;
      espera = std::min(espera, o_.esperaMaxima);
      e.cuando = ahora + espera;
      // What failed (the database, the shop) most likely fails the others
      // too: no other retry before this one's, so an outage costs one try
      // per wait, not one per id kept. Fresh pushes still go at once.
      pausa_ = e.cuando;
      e.enReintento = true;
      reintentos_.insert({e.cuando, id});
      // The first failure and every new one are recorded; the same one
      // again once an hour.
      if (texto != e.ultimoFallo || ahora - e.ultimoRegistro >= std::chrono::hours(1)) {
        Registrar(e.ultimoFallo.empty() ? kLogError : kLogInfo, e.ultimoFallo.empty(), id,
                  "Pedido " + id + " no importado, se intentará de nuevo en " + SegundosDeCola(espera) + ": " + texto);
        e.ultimoFallo = texto;
        e.ultimoRegistro = ahora;
      }
      if (!e.duradera) e.duradera = Anotar(id, true);
    }
  } else if (definitivo) {
    Registrar(kLogError, true, id,
              "Pedido " + id + " no importado y no se volverá a intentar" + (accion.empty() ? "" : " (" + accion + ")") +
                  ": " + texto);
  }
  if (!error) pausa_ = {};  // it works again: the retries go now
  const bool contado = !seReintenta || turno->esperando > 0;
  if (!seReintenta)
    Quitar(id);
  else if (contado)
    entradas_[id].turno = std::make_shared<Turno>();  // a later caller waits for the next try
  if (contado) {
    // Those waiting are told this try's outcome.
    turno->error = error ? std::make_exception_ptr(EPedidoRegistrado(texto, seReintenta)) : nullptr;
    turno->hecho = true;
    hecho_.notify_all();
  }
}

void ColaPedidosRecibidos::Trabajar() {
  const std::shared_ptr<const Llamadas> llamadas = llamadas_;
  std::unique_lock<std::mutex> l(mutex_);
  while (!parar_) {
    const auto ahora = std::chrono::steady_clock::now();
    if (!omitidos_.empty()) VaciarOmitidos(ahora);
    // The service's start has not checked its databases yet: the ids wait.
    if (o_.listo && !o_.listo()) {
      hay_.wait_for(l, o_.sondeoListo);
      continue;
    }
    while (!frescas_.empty() && !entradas_.count(frescas_.front())) frescas_.pop_front();
    std::string id;
    if (!frescas_.empty()) {
      if (llamadas->comprobar && !entradas_[frescas_.front()].comprobada) {
        if (!Comprobar(l)) return;  // left behind by a stop
        continue;
      }
      id = frescas_.front();
      frescas_.pop_front();
    } else if (!reintentos_.empty() && reintentos_.begin()->first <= ahora && pausa_ <= ahora) {
      id = reintentos_.begin()->second;
      reintentos_.erase(reintentos_.begin());
      entradas_[id].enReintento = false;
    } else if (llamadas->listar && rechazadoDesde_ > 0 && entradas_.size() < o_.maximoIds &&
               recuperarDesde_ <= ahora) {
      if (!Recuperar(l)) return;
      continue;
    } else {
      // Nothing to do now: what waited to be told is told.
      RegistrarDesconocidas(false);
      if (caida_.finPendiente) {
        caida_.finPendiente = false;
        EscribirLog(kLogSuccess, true, "Sistema", "-",
                    "La base de datos " + caida_.baseDatos + " vuelve a responder tras " +
                        TextoDuracion(caida_.duracion) + " sin conexión: " + std::to_string(caida_.importados) +
                        " pedidos recibidos importados desde entonces");
      }
      if (rangoSinAnotar_ && ahora - ultimoRango_ >= std::chrono::seconds(1)) {
        ultimoRango_ = ahora;
        rangoSinAnotar_ = !Anotar(LineaRechazados(), false);
      }
      auto hasta = reintentos_.empty() ? std::chrono::steady_clock::time_point::max()
                                       : std::max(reintentos_.begin()->first, pausa_);
      if (!omitidos_.empty()) hasta = std::min(hasta, ventana_ + std::chrono::minutes(1));
      if (llamadas->listar && rechazadoDesde_ > 0) hasta = std::min(hasta, std::max(recuperarDesde_, ahora + std::chrono::milliseconds(100)));
      if (rangoSinAnotar_) hasta = std::min(hasta, ultimoRango_ + std::chrono::seconds(1));
      if (totalDesconocidas_ > 0) hasta = std::min(hasta, ultimaDesconocida_ + kCalmaDesconocidas);
      if (hasta == std::chrono::steady_clock::time_point::max())
        hay_.wait(l);
      else
        hay_.wait_until(l, hasta);
      continue;
    }
    const std::shared_ptr<Turno> turno = entradas_[id].turno;
    std::exception_ptr error;
    if (!Fuera(l, [&] {
          try {
            llamadas->importar(id);
          } catch (...) {
            error = std::current_exception();
          }
        }))
      return;  // left behind by a stop: its id stays in the file
    if (parar_ && error) {
      // Cut by the stop: kept as it is, for the next start.
      EscribirLog(kLogInfo, false, "Sistema", "-",
                  "Importación del pedido " + id + " interrumpida por la parada del servicio: se importará en el "
                  "próximo inicio");
      break;
    }
    Resultado(id, turno, error);
  }
  RegistrarDesconocidas(true);
}
}  // namespace qv::service
