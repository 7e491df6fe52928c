#include "service/TimedUpdates.h"

#include <mutex>
#include <optional>
#include <vector>

#include "core/LogFiles.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "platform/runtime/IniFile.h"
#include "service/ImageUpload.h"
#include "transform/ArticuloCargado.h"
#include "transform/CombinacionXml.h"
#include "transform/ProductoXml.h"
#include "transform/TransformContext.h"

namespace qv::service {

using namespace qv::core;

namespace {

constexpr const char* kCatProductos = "ActualizarProductos";
constexpr const char* kCatCombinaciones = "ActualizarCombinaciones";
const char* const kNoEncontrado = "HTTP/1.1 404 Not Found";

// The settings of one run, read at its start.
struct AjustesActualizacion {
  ShopSettings tienda;
  int32_t stockExportar = -1;  // 0 all warehouses, 1 the shop's warehouse
  std::string almacen;
  bool eliminarImagenes = false;

  static AjustesActualizacion Leer(const TPrestaShopServerData& datos) {
    AjustesActualizacion a;
    a.tienda = ShopSettings::Read(datos.Settings());
    if (auto ini = datos.Ini()) {
      a.stockExportar = ini->ReadInteger(kSeccionPrestaShop, "Stock a Exportar", -1);
      a.almacen = ini->ReadString(kSeccionPrestaShop, "Almacen PrestaShop", "");
      a.eliminarImagenes = ini->ReadInteger(kSeccionPrestaShop, "Eliminar Imagenes", 0) != 0;
    }
    return a;
  }

  bool StockValido() const { return stockExportar == 0 || stockExportar == 1; }
};

// Whether a run may send anything: URL and key set (otherwise silently
// nothing), and "Stock a Exportar" chosen (otherwise one error record, no
// request: every element would be put and then fail at its stock).
bool PuedeEnviar(const AjustesActualizacion& a, const char* categoria, const std::string& elementos) {
  if (a.tienda.url.empty() || a.tienda.key.empty()) return false;
  if (a.StockValido()) return true;
  EscribirLog(kLogError, true, categoria, "-",
              "No se actualizan " + elementos + ": \"Stock a Exportar\" no tiene un valor válido (" +
                  std::to_string(a.stockExportar) +
                  "). Elija \"Suma de Todos\" o \"Almacen PS\" en la configuración de PrestaShop.");
  return false;
}

// One element of a selection: the shop id, the ERP keys, the stock to send
// and the link row's version.
struct Pendiente {
  std::string id;
  VersionEnlace enlace;
  int32_t desglose = 0;
  float stock = 0;
};

float StockDeFila(qv::db::TIBQuery& q) {
  qv::db::TField& f = q.FieldByName("STOCK");
  return f.IsNull() ? 0.0f : static_cast<float>(f.AsFloat());
}

// Reads the whole selection on QueryArticulos (transaction TranArt) and
// lets it go, so that nothing stays open while the elements are sent.
std::vector<Pendiente> LeerSeleccion(TPrestaShopServerData& datos, const std::vector<std::string>& sql,
                                     const AjustesActualizacion& a, bool combinaciones) {
  qv::db::TIBQuery& q = *datos.QueryArticulos;
  q.Close();
  q.SQL().Clear();
  for (const std::string& linea : sql) q.SQL().Add(linea);
  q.Prepare();
  if (a.stockExportar == 1) q.ParamByName("ALMACEN").SetString(a.almacen);
  q.Open();
  std::vector<Pendiente> filas;
  for (q.First(); !q.Eof(); q.Next()) {
    Pendiente p;
    p.id = q.FieldByName(combinaciones ? "ID_COMBINACION" : "ID_PRODUCT").AsString();
    p.enlace.articulo = q.FieldByName("ARTICULO_").AsString();
    p.enlace.version = q.FieldByName("VERSION_ENLACE").AsInt64();
    if (combinaciones) p.desglose = q.FieldByName("DESGLOSE_").AsInteger();
    p.stock = StockDeFila(q);
    filas.push_back(std::move(p));
  }
  q.Close();
  if (q.Transaction() && q.Transaction()->InTransaction()) q.Transaction()->Commit();
  return filas;
}

std::vector<std::string> SqlProductos(const AjustesActualizacion& a) {
  return {"SELECT A.ARTICULO_, P.ID_PRODUCT, P.RDB$RECORD_VERSION AS VERSION_ENLACE,",
          a.stockExportar == 1
              ? "  (SELECT SUM(AA.STOCK) FROM ARTALMACEN AA WHERE AA.ARTICULO_ = A.ARTICULO_ AND AA.ALMACEN_ = :ALMACEN) AS STOCK"
              : "  (SELECT SUM(AA.STOCK) FROM ARTALMACEN AA WHERE AA.ARTICULO_ = A.ARTICULO_) AS STOCK",
          "FROM ARTICULO A",
          "JOIN PS_ARTICULO P ON P.ARTICULO_ = A.ARTICULO_",
          "JOIN IVA I ON I.IVA_ = A.IVA_",
          "WHERE P.PS_SINC = 'N' AND P.ID_PRODUCT IS NOT NULL",
          "  AND (A.FECHABAJA IS NULL OR A.FECHABAJA = '1899-12-30')",
          "  AND A.ARTWEB = 1"};
}

std::vector<std::string> SqlCombinaciones(const AjustesActualizacion& a) {
  return {"SELECT C.ID_COMBINACION, C.ARTICULO_, C.DESGLOSE_, C.RDB$RECORD_VERSION AS VERSION_ENLACE,",
          a.stockExportar == 1
              ? "  (SELECT SUM(DA.STOCK) FROM DESG_ALMACEN DA WHERE DA.ARTICULO_ = C.ARTICULO_ AND DA.DESGLOSE_ = C.DESGLOSE_ AND DA.ALMACEN_ = :ALMACEN) AS STOCK"
              : "  (SELECT SUM(DA.STOCK) FROM DESG_ALMACEN DA WHERE DA.ARTICULO_ = C.ARTICULO_ AND DA.DESGLOSE_ = C.DESGLOSE_) AS STOCK",
          "FROM PS_COMBINACION C",
          "JOIN ARTICULO A ON A.ARTICULO_ = C.ARTICULO_",
          "JOIN IVA I ON I.IVA_ = A.IVA_",
          "JOIN DESGLOSE D ON D.ARTICULO_ = C.ARTICULO_ AND D.DESGLOSE_ = C.DESGLOSE_",
          "WHERE C.PS_SINC = 'N' AND C.ID_COMBINACION IS NOT NULL AND A.ARTWEB = 1",
          "  AND EXISTS (SELECT 1 FROM PS_ARTICULO P WHERE P.ARTICULO_ = C.ARTICULO_ AND P.ID_PRODUCT IS NOT NULL)"};
}

// What one run works with: a transaction of its own on the company
// database (the handlers that run between two elements keep theirs) and a
// work query in it, both under the module's lock while an element is sent.
class Trabajo {
 public:
  Trabajo(ModuloServicio& modulo, const std::function<void()>& procesar, const std::function<bool()>& parar)
      : modulo_(modulo), procesar_(procesar), parar_(parar), uso_(modulo.usoBD) {
    qv::db::TIBDatabase& db = modulo.datos->Conexiones().AlmacenDB;
    tr_.emplace(&db);
    tr_->SetParams({"read_committed", "rec_version", "nowait"});
    query_.emplace(&db, &*tr_);
  }
  ~Trabajo() {
    if (!uso_.owns_lock()) uso_.lock();
    query_.reset();
    tr_.reset();  // rolled back when still active
  }
  Trabajo(const Trabajo&) = delete;
  Trabajo& operator=(const Trabajo&) = delete;

  TPrestaShopServerData& Datos() { return *modulo_.datos; }
  qv::db::TIBQuery& Query() { return *query_; }
  qv::db::TIBTransaction& Transaccion() { return *tr_; }
  void Confirmar() {
    query_->Close();
    if (tr_->InTransaction()) tr_->Commit();
  }
  void Deshacer() {
    query_->Close();
    if (tr_->InTransaction()) tr_->Rollback();
  }
  // Lets the main loop run its due handlers, the module's lock given up
  // meanwhile.
  void Ceder() {
    if (!procesar_) return;
    uso_.unlock();
    try {
      procesar_();
    } catch (...) {
      uso_.lock();
      throw;
    }
    uso_.lock();
  }
  std::function<void()> Cesion() {
    return [this] { Ceder(); };
  }
  // Whether the service is being stopped.
  bool Parando() const { return parar_ && parar_(); }
  // The main loop's turn before an element's first request; the walk ends
  // there when the service is being stopped.
  void CederAntesDeEnviar() {
    Ceder();
    if (Parando()) throw Parada{};
  }
  struct Parada {};

 private:
  ModuloServicio& modulo_;
  const std::function<void()>& procesar_;
  const std::function<bool()>& parar_;
  std::unique_lock<std::mutex> uso_;
  std::optional<qv::db::TIBTransaction> tr_;
  std::optional<qv::db::TIBQuery> query_;
};

// The shop element of the URL, fetched for the update; raises with the
// status line on an error status.
qv::XmlDocument Descargar(TPrestaShopServerData& datos, const ShopSettings& s, const std::string& url,
                          const std::string& errorNo200) {
  qv::http::HttpResponse r;
  {
    auto cerrojo = datos.BloquearTienda();
    PrepararClienteGet(datos.IdHTTP, s, datos.UserAgent());
    r = EnviarGet(datos.IdHTTP, url);
  }
  if (r.statusCode != 200) throw qv::Exception(errorNo200);
  return LeerRespuestaXml(r.body);
}

qv::http::HttpResponse Subir(TPrestaShopServerData& datos, const std::string& url, const std::string& cuerpo) {
  auto cerrojo = datos.BloquearTienda();
  PrepararClienteRetado(datos.NetHTTPClient1, datos.UserAgent());
  return EnviarXml(datos.NetHTTPClient1, "PUT", url, cuerpo);
}

bool Marcar(qv::db::TIBQuery& query, const std::vector<std::string>& sql, const std::string& id,
            const VersionEnlace& enlace) {
  query.Close();
  query.SQL().Clear();
  for (const std::string& linea : sql) query.SQL().Add(linea);
  query.ParamByName("ID").SetString(id);
  query.ParamByName("ARTICULO").SetString(enlace.articulo);
  query.ParamByName("VERSION").SetInt64(enlace.version);
  query.ExecSQL();
  const bool marcado = query.RowsAffected() > 0;
  if (query.Transaction() && query.Transaction()->InTransaction()) query.Transaction()->Commit();
  return marcado;
}

// The record of an element that did not go through whole (the failed steps
// have said why): its link stays pending for the next tick.
void Incompleto(const char* categoria, const std::string& elemento) {
  EscribirLog(kLogWarning, true, categoria, "-",
              elemento + " no se ha actualizado por completo; queda pendiente y se enviará de nuevo en la próxima "
                         "actualización.");
}

void ActualizarProducto(Trabajo& t, const AjustesActualizacion& a, const Pendiente& p) {
  TPrestaShopServerData& datos = t.Datos();
  qv::db::TIBQuery& q = t.Query();
  const std::string& articulo = p.enlace.articulo;
  if (!datos.ProductoListoParaActualizar(q, p.id))
    throw qv::Exception("El producto " + p.id + " (" + articulo +
                        ") no se ha podido actualizar debido a que existen pedidos no sincronizados entre "
                        "PrestaShop y el ERP que contienen dicho artículo.");
  t.CederAntesDeEnviar();
  const std::string url = ShopUrl(a.tienda, "/api/products/" + ShopId(p.id), "/?ws_key=");
  qv::XmlDocument doc = Descargar(datos, a.tienda, url,
                                  "Error recibiendo la plantilla XML para modificar el artículo " + p.id +
                                      ". Es posible que el producto haya sido borrado de la tienda online.");
  qv::transform::TArticuloCargado cargado;
  cargado.Cargar(q, articulo);
  std::string cuerpo;
  {
    // The builder may create the article's manufacturer with the module's clients.
    auto cerrojo = datos.BloquearTienda();
    const ShopContext tienda = datos.Tienda();
    const qv::transform::TContextoTransform ctx{datos.Settings(), datos.NumeroDecimales, false, &tienda};
    qv::transform::GenerarXMLProducto(doc.DocumentElement(), cargado.articulo, q, true, ctx);
    cuerpo = CuerpoXml(doc);
  }
  // Stock and pictures go also after a refused put; the link is marked
  // only when every request of the product went through.
  const qv::http::HttpResponse r = Subir(datos, url, cuerpo);
  bool completo = r.statusCode == 200;
  if (!completo) {
    EscribirLog(kLogError, true, kCatProductos, "-",
                "El producto " + p.id + " no se ha actualizado correctamente " + r.body);
    EscribirLog(kLogInfo, true, kCatProductos, "-", "Procedemos a actualizar el stock del producto " + p.id);
  }
  if (!datos.ActualizarStockProducto(p.id, p.stock)) completo = false;
  const TResultadoImagenes imagenes = SubirImagenesProducto(datos, q, articulo, t.Cesion(), p.enlace.version);
  if (imagenes == TResultadoImagenes::Fallidas || imagenes == TResultadoImagenes::CarpetaIlegible) completo = false;
  // A folder that cannot be read keeps the product pending, so that its
  // pictures go once it can be read; while it stays so, nothing more of it
  // is said. The clean-up would remove nothing.
  const bool carpetaIlegible =
      imagenes == TResultadoImagenes::CarpetaIlegible || imagenes == TResultadoImagenes::CarpetaSigueIlegible;
  if (a.eliminarImagenes && !carpetaIlegible) datos.EliminarImagenesBorradas(q, t.Transaccion(), articulo);
  t.Confirmar();
  if (!completo) {
    Incompleto(kCatProductos, "Artículo " + p.id + " (" + articulo + ")");
    return;
  }
  if (carpetaIlegible) return;
  if (!MarcarProductoSincronizado(q, p.id, p.enlace)) {
    EscribirLog(kLogInfo, true, kCatProductos, "-",
                "El artículo " + articulo +
                    " ha cambiado en el ERP durante su actualización; se enviará de nuevo en la próxima actualización.");
    return;
  }
  EscribirLog(kLogSuccess, true, kCatProductos, "-",
              "Artículo " + p.id + " (" + articulo + ") actualizado correctamente.");
}

void ActualizarCombinacion(Trabajo& t, const AjustesActualizacion& a, const Pendiente& p) {
  TPrestaShopServerData& datos = t.Datos();
  qv::db::TIBQuery& q = t.Query();
  const std::string& articulo = p.enlace.articulo;
  if (!datos.CombinacionListaParaActualizar(q, p.id))
    throw qv::Exception("La combinación " + p.id + " (Desglose " + std::to_string(p.desglose) + ") del artículo " +
                        articulo +
                        " no se ha podido actualizar debido a que existen pedidos no sincronizados entre "
                        "PrestaShop y el ERP que contienen dicha combinación.");
  t.CederAntesDeEnviar();
  const std::string url = ShopUrl(a.tienda, "/api/combinations/" + ShopId(p.id), "/?ws_key=");
  qv::XmlDocument doc =
      Descargar(datos, a.tienda, url,
                "Error recibiendo la plantilla XML para modificar la combinación " + p.id +
                    ". Es posible que la combinación se haya eliminado de la tienda online.");
  qv::transform::TArticuloCargado cargado;
  cargado.Cargar(q, articulo);
  const qv::transform::TContextoTransform ctx{datos.Settings(), datos.NumeroDecimales, false, nullptr};
  qv::transform::GenerarXMLCombinacion(doc.DocumentElement(), q, cargado.articulo, p.desglose, true, ctx);
  q.Close();
  const qv::http::HttpResponse r = Subir(datos, url, CuerpoXml(doc));
  if (r.statusCode != 200) {
    EscribirLog(kLogError, true, kCatCombinaciones, "-",
                "Ha habido un error actualizando la combinación " + p.id + ": " + r.body);
    return;
  }
  const bool stock = datos.ActualizarStock(p.id, p.stock);
  t.Confirmar();
  if (!stock) {
    Incompleto(kCatCombinaciones, "Combinación " + p.id);
    return;
  }
  if (!MarcarCombinacionSincronizada(q, p.id, p.enlace)) {
    EscribirLog(kLogInfo, true, kCatCombinaciones, "-",
                "La combinación " + p.id +
                    " ha cambiado en el ERP durante su actualización; se enviará de nuevo en la próxima actualización.");
    return;
  }
  EscribirLog(kLogSuccess, true, kCatCombinaciones, "-",
              "Combinación " + p.id + " actualizada y sincronizada correctamente.");
}

// The walk shared by both updates: the selection, one round of order
// checks, then every element on its own, its failure logged and the next
// one taken.
template <typename Actualizar, typename Fallo>
void Recorrer(ModuloServicio& modulo, const std::function<void()>& procesar, const std::function<bool()>& parar,
              const AjustesActualizacion& a, const std::vector<std::string>& sql, bool combinaciones,
              const char* categoria, const std::string& todoSincronizado, const std::string& parada,
              Actualizar actualizar, Fallo fallo) {
  if (!modulo.datos) return;
  Trabajo t(modulo, procesar, parar);
  if (LeerSeleccion(t.Datos(), sql, a, combinaciones).empty()) {
    EscribirLog(kLogInfo, true, categoria, "-", todoSincronizado);
    return;
  }
  // The pending-order listing first, the stock after it: an order imported
  // while the listing is taken is then either pending in it (its elements
  // wait) or in the stock read, never missing from both with the stock of
  // before its import sent.
  TPrestaShopServerData::RondaPedidos ronda(t.Datos(), t.Query());
  const std::vector<Pendiente> filas = LeerSeleccion(t.Datos(), sql, a, combinaciones);
  for (const Pendiente& p : filas) {
    try {
      if (t.Parando()) throw Trabajo::Parada{};
      actualizar(t, a, p);
    } catch (const Trabajo::Parada&) {
      EscribirLog(kLogInfo, true, categoria, "-", parada);
      return;
    } catch (const std::exception& e) {
      try {
        t.Deshacer();
      } catch (const std::exception&) {
      }
      const std::string mensaje = OcultarClave(e.what(), a.tienda.key);
      if (mensaje == kNoEncontrado)
        EscribirLog(kLogWarning, true, categoria, "-", fallo(p, true, mensaje));
      else
        EscribirLog(kLogError, true, categoria, "-", fallo(p, false, mensaje));
    }
  }
}

}  // namespace

bool MarcarProductoSincronizado(qv::db::TIBQuery& query, const std::string& idProducto, const VersionEnlace& enlace) {
  return Marcar(query,
                {"UPDATE PS_ARTICULO SET PS_SINC='S'",
                 "WHERE ID_PRODUCT = :ID AND ARTICULO_ = :ARTICULO AND RDB$RECORD_VERSION = :VERSION"},
                idProducto, enlace);
}

bool MarcarCombinacionSincronizada(qv::db::TIBQuery& query, const std::string& idCombinacion,
                                   const VersionEnlace& enlace) {
  return Marcar(query,
                {"UPDATE PS_COMBINACION SET PS_SINC='S'",
                 "WHERE ID_COMBINACION = :ID AND ARTICULO_ = :ARTICULO AND RDB$RECORD_VERSION = :VERSION"},
                idCombinacion, enlace);
}

void ActualizarProductosProgramado(ModuloServicio& modulo, const std::function<void()>& procesarPendientes,
                                   const std::function<bool()>& parar) {
  if (!modulo.datos || (parar && parar())) return;
  const AjustesActualizacion a = AjustesActualizacion::Leer(*modulo.datos);
  if (!PuedeEnviar(a, kCatProductos, "los productos")) return;
  Recorrer(modulo, procesarPendientes, parar, a, SqlProductos(a), false, kCatProductos,
           "Todos los artículos están sincronizados en la tienda online.",
           "El servicio se está deteniendo: la actualización de productos termina aquí; los artículos pendientes se "
           "enviarán en la próxima actualización.",
           ActualizarProducto,
           [](const Pendiente& p, bool noExiste, const std::string& mensaje) {
             return noExiste ? "El artículo " + p.enlace.articulo +
                                   " no existe en la tienda online. Es necesario desasociarlo del módulo para no "
                                   "seguir intentando actualizarlo."
                             : "Artículo " + p.enlace.articulo + ": " + mensaje;
           });
}

void ActualizarCombinacionesProgramado(ModuloServicio& modulo, const std::function<void()>& procesarPendientes,
                                       const std::function<bool()>& parar) {
  if (!modulo.datos || (parar && parar())) return;
  const AjustesActualizacion a = AjustesActualizacion::Leer(*modulo.datos);
  if (!PuedeEnviar(a, kCatCombinaciones, "las combinaciones")) return;
  Recorrer(modulo, procesarPendientes, parar, a, SqlCombinaciones(a), true, kCatCombinaciones,
           "Todos las combinaciones están sincronizadas en la tienda online.",
           "El servicio se está deteniendo: la actualización de combinaciones termina aquí; las combinaciones "
           "pendientes se enviarán en la próxima actualización.",
           ActualizarCombinacion,
           [](const Pendiente& p, bool noExiste, const std::string& mensaje) {
             return noExiste ? "La combinación " + p.id +
                                   " no existe en la tienda online. Es necesario desasociarla del módulo para no "
                                   "seguir intentando actualizarla."
                             : "Combinación " + p.id + ": " + mensaje;
           });
}

}  // namespace qv::service
