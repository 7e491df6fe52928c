// The shared data module of both programs: one object per process, made
// first and kept for the whole run, reachable through PrestaShopServerData().
// It holds the folders, the settings object on Quiventa.ini, the log files,
// the version values of this program and of the ERP, the TLS methods of the
// HTTP and mail clients, the ERP settings object and the ERP databases.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/AppVersionInfo.h"
#include "core/BackgroundTasks.h"
#include "core/ErpConnections.h"
#include "core/LogFiles.h"
#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "core/UpdateReadiness.h"
#include "core/Version.h"
#include "platform/http/TlsMethod.h"

namespace qv::business {
class TConfigAlmacen;
}

namespace qv::core {

class TPrestaShopServerData {
 public:
  struct Options {
    // The folder of this program (with its trailing delimiter), where the
    // ERP program lies too; empty: the running program's folder.
    std::string programFolder;
    // Opens an address in the user's browser; the administration program
    // sets it (a Gmail refusal of the notice mail opens its sign-in page),
    // the service leaves it empty.
    std::function<void(const std::string&)> openBrowser;
  };

  // Runs the start-up sequence. Raises qv::Exception when another data
  // module exists in the process.
  explicit TPrestaShopServerData(Options options);
  TPrestaShopServerData() : TPrestaShopServerData(Options{}) {}
  ~TPrestaShopServerData();
  TPrestaShopServerData(const TPrestaShopServerData&) = delete;
  TPrestaShopServerData& operator=(const TPrestaShopServerData&) = delete;

  // A new settings object on the same Quiventa.ini; readers holding the
  // previous one keep it until they let it go.
  void RecargarIni();

  void AbrirBDSistema() { conexiones_->AbrirBDSistema(); }
  bool AbrirBDEmpresa() { return conexiones_->AbrirBDEmpresa(); }

  // The settings object, as a snapshot to keep for the whole of a task.
  std::shared_ptr<qv::IniFile> Ini() const { return settings_.Get(); }
  const SettingsHolder& Settings() const { return settings_; }
  qv::business::TConfigAlmacen* ConfigAlmacen() const { return config_.get(); }
  TErpConexiones& Conexiones() { return *conexiones_; }
  std::shared_ptr<LogFiles> Logs() const { return logs_; }

  TAppVersionInfo VersionInfo;
  TAppVersionInfo MainAppVersionInfo;
  const TVersion& VersionPrograma() const { return versionPrograma_; }
  const TVersion& VersionERP() const { return versionERP_; }

  const std::string& CodigoAplicacion() const { return codigoAplicacion_; }
  const std::string& NombreAplicacion() const { return nombreAplicacion_; }
  const std::string& CodigoERP() const { return codigoERP_; }
  const std::string& NombreERP() const { return nombreERP_; }
  const std::string& RutaPrograma() const { return rutaPrograma_; }
  const std::string& RutaProgramaERP() const { return rutaProgramaERP_; }
  const std::string& CarpetaDatos() const { return carpetaDatos_; }
  const std::string& CarpetaLog() const { return carpetaLog_; }
  const std::string& CarpetaTemp() const { return carpetaTemp_; }
  const std::string& RutaIni() const { return rutaIni_; }
  const std::string& RutaConfigForms() const { return rutaConfigForms_; }
  const std::string& RutaIniERP() const { return rutaIniERP_; }
  const std::string& UserAgent() const { return userAgent_; }
  int32_t MemoriaMaxima() const { return memoriaMaxima_; }
  int32_t MemoriaMinima() const { return memoriaMinima_; }
  qv::http::TlsMethod MetodoSSL() const { return metodoSSL_; }
  qv::http::TlsMethod MetodoSSLCorreo() const { return metodoSSLCorreo_; }
  // The configuration form's mail test: the method just chosen, for the
  // notice task too.
  void SetMetodoSSLCorreo(qv::http::TlsMethod method);

  // The shop clients: IdHTTP (GETs) and IdHTTP1 (image deletions) send the
  // key with the first request and take the "ProtocoloSSL" method;
  // NetHTTPClient1 answers the shop's challenge.
  qv::http::HttpClient IdHTTP;
  qv::http::HttpClient IdHTTP1;
  qv::http::HttpClient NetHTTPClient1;

  // What the shop operations need of the data module. Its clients serve one
  // request at a time: hold the lock of BloquearTienda() around an operation
  // that uses them from a thread that may run beside others.
  ShopContext Tienda();
  std::unique_lock<std::mutex> BloquearTienda() { return std::unique_lock<std::mutex>(tienda_); }

  // The shop operations on the data module's own clients (each takes the lock).
  bool ActualizarStock(const std::string& idCombinacion, float cantidad);
  bool ActualizarStockProducto(const std::string& idProducto, float cantidad);
  bool EliminarProductoTienda(int64_t idProducto, qv::db::TIBQuery& query);
  int ExportarMarca(const std::string& marca, qv::db::TIBQuery& query);
  std::string LeerStockCombinacion(const std::string& idCombinacion);
  void EliminarImagenesBorradas(qv::db::TIBQuery& query, qv::db::TIBTransaction& lecturas,
                                const std::string& articulo);
  // Readiness against pending shop orders, the order states read on
  // QueryPedidos. Outside a round each check takes an order listing of its
  // own; inside one every check reuses the round's listing.
  bool ProductoListoParaActualizar(qv::db::TIBQuery& query, const std::string& idProducto);
  bool CombinacionListaParaActualizar(qv::db::TIBQuery& query, const std::string& idCombinacion);
  // A round of readiness checks (a timer tick, an export run): one order
  // listing, taken when the round starts (PS_PEDIDO read on `query`), serves
  // every check until it ends. Starting a round again takes a new listing.
  void IniciarRondaPedidos(qv::db::TIBQuery& query);
  void TerminarRondaPedidos();
  // A round for the life of the object.
  class RondaPedidos {
   public:
    RondaPedidos(TPrestaShopServerData& modulo, qv::db::TIBQuery& query) : modulo_(modulo) {
      modulo_.IniciarRondaPedidos(query);
    }
    ~RondaPedidos() { modulo_.TerminarRondaPedidos(); }
    RondaPedidos(const RondaPedidos&) = delete;
    RondaPedidos& operator=(const RondaPedidos&) = delete;

   private:
    TPrestaShopServerData& modulo_;
  };

  // The ERP's number of decimals (2 until the company database is read).
  int32_t NumeroDecimales = 2;
  // A query on the company database and the transaction TranSIS.
  std::unique_ptr<qv::db::TIBQuery> QueryQuiventa;
  // A query on the company database and the transaction TranPed (order checks).
  std::unique_ptr<qv::db::TIBQuery> QueryPedidos;
  // Queries on the company database with the transactions TranSIS and TranArt.
  std::unique_ptr<qv::db::TIBQuery> Query;
  std::unique_ptr<qv::db::TIBQuery> QueryArticulos;

  // The memory watchdog's own state (the service program runs the watchdog):
  // the own use in KB at the last memory report and the ticks in a row that
  // found the service stopped; both zero at start.
  uint64_t UltimaMemoriaRegistrada = 0;
  int32_t TicksServicioDetenido = 0;

  // The background tasks (notice e-mail, public address, dynamic-DNS
  // update) on the module's own pool; their shared state (the notice task's
  // failure flag, the public address and the last address sent) lives there,
  // behind locks.
  BackgroundTasks& Tareas() { return *tareas_; }
  qv::TaskHandle IniciarTareaCorreo() { return tareas_->IniciarTareaCorreo(); }
  qv::TaskHandle IniciarTareaIPExterna(int tipo) { return tareas_->IniciarTareaIPExterna(tipo); }
  std::string IpExterna() const { return tareas_->IpExterna(); }
  std::string UltimaIpExterna() const { return tareas_->UltimaIpExterna(); }

  // "ProtocoloSSL" (1 SSLv2 ... 6 TLSv1_2) and "Version SSL" (0 SSLv2 ...
  // 5 TLSv1_2); other values keep `actual`.
  static qv::http::TlsMethod MetodoDeProtocoloSSL(int32_t valor, qv::http::TlsMethod actual);
  static qv::http::TlsMethod MetodoDeVersionSSL(int32_t valor, qv::http::TlsMethod actual);
  // The ERP's code from its program's product name: the first four
  // characters (not bytes) of the name in upper case.
  static std::string CodigoDeProducto(const std::string& productName);

 private:
  SettingsHolder settings_;
  std::shared_ptr<LogFiles> logs_;
  std::unique_ptr<qv::business::TConfigAlmacen> config_;
  std::unique_ptr<TErpConexiones> conexiones_;
  TVersion versionPrograma_;
  TVersion versionERP_;
  std::string codigoAplicacion_, nombreAplicacion_, codigoERP_, nombreERP_;
  std::string rutaPrograma_, rutaProgramaERP_, subPath_, carpetaDatos_, carpetaLog_, carpetaTemp_;
  std::string rutaIni_, rutaConfigForms_, rutaIniERP_, userAgent_;
  int32_t memoriaMaxima_ = 500000;
  int32_t memoriaMinima_ = 100000;
  qv::http::TlsMethod metodoSSL_ = qv::http::TlsMethod::Default;
  qv::http::TlsMethod metodoSSLCorreo_ = qv::http::TlsMethod::Default;
  std::mutex tienda_;
  std::unique_ptr<TPedidosPendientes> rondaPedidos_;  // guarded by tienda_
  // Declared last: the tasks go first when the module is destroyed.
  std::unique_ptr<qv::ThreadPool> pool_;
  std::unique_ptr<BackgroundTasks> tareas_;
};

// The data module of this process; null before it is made and after it is gone.
TPrestaShopServerData* PrestaShopServerData();

}  // namespace qv::core
