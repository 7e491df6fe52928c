/*
 * Builds, serves and takes down the one data module of the process. The constructor works in a
 * fixed order, because each stage uses the one before: version data, folders, log files, settings,
 * TLS methods, background tasks and lastly databases. The shop operations all follow one path:
 * take the shop lock, build a ShopContext with Tienda and call the free function of the same
 * purpose. An order round, while open, changes where the readiness checks get the pending orders.
 */
#include "core/PrestaShopServerData.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "business/framework/ConfigAlmacen.h"
#include "core/ElementReads.h"
#include "core/ImagesCleanup.h"
#include "core/Lookups.h"
#include "core/UpdateReadiness.h"
#include "core/ShopCatalogue.h"
#include "core/StockUpdates.h"
#include "core/VistaPaths.h"
#include "platform/folders/Folders.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StrUtils.h"

namespace qv::core {

namespace {

// Set at the very start of construction, so code that runs during it can already reach the module.
// It is null before that and after destruction.
std::atomic<TPrestaShopServerData*> g_dataModule{nullptr};

// A failure stays in ec and is not reported; the start goes on without the folder.
void CreateFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
}

// The settings file cannot be read: the record and the error of the start,
// in Spanish, with the system's reason when opening it again gives one.
[[noreturn]] void ConfiguracionIlegible(const std::string& ruta, const std::exception& e) {
  std::string razon = e.what();
  // The file is opened again only to learn the system's reason from errno. If it opens this time,
  // the text of the exception is kept.
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    razon = std::strerror(errno);
  } else {
    ::close(fd);
  }
  const std::string texto = "No se puede leer el archivo de configuración " + ruta + ": " + razon;
  EscribirLog(kLogError, true, "Sistema", "-", texto);
  throw qv::EFileError(texto);
}

}  // namespace

TPrestaShopServerData* PrestaShopServerData() { return g_dataModule.load(); }

// Values outside 1 to 6 keep the current method; 0, which the constructor uses for a missing key,
// is one of them.
qv::http::TlsMethod TPrestaShopServerData::MetodoDeProtocoloSSL(int32_t valor, qv::http::TlsMethod actual) {
  using M = qv::http::TlsMethod;
  switch (valor) {
    case 1: return M::SSLv2;
    case 2: return M::SSLv23;
    case 3: return M::SSLv3;
    case 4: return M::TLSv1;
    case 5: return M::TLSv1_1;
    case 6: return M::TLSv1_2;
    default: return actual;
  }
}

// The tasks were given the method when they were built, so a change must be passed on to them as
// well as kept here. It needs tareas_ to exist.
void TPrestaShopServerData::SetMetodoSSLCorreo(qv::http::TlsMethod method) {
  metodoSSLCorreo_ = method;
  tareas_->SetMetodoTlsCorreo(method);
}

// The same list counted from 0: 0 stands for SSLv2 and 5 for TLSv1_2, while -1 or 6 keeps the
// current method.
qv::http::TlsMethod TPrestaShopServerData::MetodoDeVersionSSL(int32_t valor, qv::http::TlsMethod actual) {
  return valor >= 0 && valor <= 5 ? MetodoDeProtocoloSSL(valor + 1, actual) : actual;
}

TPrestaShopServerData::TPrestaShopServerData(Options options)
    : IdHTTP(CrearClientePreautenticado()),
      IdHTTP1(CrearClientePreautenticado()),
      NetHTTPClient1(CrearClienteRetado(settings_)) {
  TPrestaShopServerData* expected = nullptr;
  // Claimed outside the try: a second instance throws here without entering the catch below, which
  // would clear the pointer to the first one.
  if (!g_dataModule.compare_exchange_strong(expected, this))
    throw qv::Exception("The data module exists already");
  try {
    codigoAplicacion_ = "QXPV";
    nombreAplicacion_ = "Quiventa Server";

    // File names are appended directly to this path, so a folder given in the options gets its
    // trailing delimiter here.
    rutaPrograma_ = options.programFolder.empty() ? qv::ProgramFolder()
                                                  : qv::IncludeTrailingPathDelimiter(options.programFolder);
    rutaProgramaERP_ = rutaPrograma_ + "Ordalis_ERP.exe";

    // Version values of this program and of the ERP.
    VersionInfo.SetEnabled(true);
    versionPrograma_ = TVersion(static_cast<int32_t>(VersionInfo.ProductVersionMajor()),
                                static_cast<int32_t>(VersionInfo.ProductVersionMinor()),
                                static_cast<int32_t>(VersionInfo.ProductVersionRelease()),
                                static_cast<int32_t>(VersionInfo.ProductVersionBuild()));
    MainAppVersionInfo.SetEnabled(false);
    MainAppVersionInfo.SetFileName(rutaProgramaERP_);
    MainAppVersionInfo.SetEnabled(true);
    codigoERP_ = CodigoDeProducto(MainAppVersionInfo.ProductName());
    nombreERP_ = MainAppVersionInfo.FileDescription();
    // The build part is fixed at 0, unlike in versionPrograma_.
    versionERP_ = TVersion(static_cast<int32_t>(MainAppVersionInfo.ProductVersionMajor()),
                           static_cast<int32_t>(MainAppVersionInfo.ProductVersionMinor()),
                           static_cast<int32_t>(MainAppVersionInfo.ProductVersionRelease()), 0);

    // Folders.
    TVistaPaths& paths = TVistaPaths::GetInstance();
    // The ERP's description names the data folder, so its version data must have been read by now.
    // The log, temporary and settings paths below all hang from it.
    subPath_ = "/Orvalde sistemas/" + nombreERP_;
    paths.SetSubPath(subPath_);
    carpetaDatos_ = paths.GetCommonAppDataPath() + subPath_;
    carpetaLog_ = carpetaDatos_ + "/Log";
    CreateFolder(carpetaLog_);
    carpetaTemp_ = carpetaDatos_ + "/Temp";
    CreateFolder(carpetaTemp_);

    // Log files, reachable by the writers from here on.
    logs_ = std::make_shared<LogFiles>(carpetaLog_ + "/" + codigoAplicacion_ + ".log",
                                       carpetaLog_ + "/user_" + codigoAplicacion_ + ".log",
                                       carpetaTemp_ + "/temp_ps_mail.eml");
    LogFiles::Install(logs_);

    // Settings.
    paths.SetSubPath(subPath_);
    rutaIni_ = carpetaDatos_ + "/Quiventa.ini";
    rutaConfigForms_ = carpetaDatos_ + "/Quiventa_Config.ini";
    settings_.Load(rutaIni_);
    auto ini = settings_.Get();
    // The first read of the settings is where an unreadable file is caught: it is logged and
    // raised again with its path, which ends the start.
    try {
      userAgent_ = ini->ReadString("PrestaShop", "UserAgent", "Embarcadero URI Client/1.0");
    } catch (const qv::EFileError& e) {
      ConfiguracionIlegible(rutaIni_, e);
    }
    paths.SetSubPath(subPath_);
    // Named after the ERP's code, so a code of ORDA gives ORDA.ini in the same folder.
    rutaIniERP_ = carpetaDatos_ + "/" + codigoERP_ + ".ini";
    // The stored figure is multiplied by 1000: the default of 500 becomes 500000.
    memoriaMaxima_ = ini->ReadInteger("DataSnap Server", "MaxMem", 500) * 1000;
    // A method that cannot be set is logged and the start continues. Only IdHTTP and IdHTTP1
    // receive it here.
    try {
      metodoSSL_ = MetodoDeProtocoloSSL(ini->ReadInteger("PrestaShop", "ProtocoloSSL", 0), metodoSSL_);
      IdHTTP.SetTlsMethod(metodoSSL_);
      IdHTTP1.SetTlsMethod(metodoSSL_);
    } catch (const std::exception& e) {
      EscribirLog(kLogError, false, "Sistema", "-", std::string("Error al asignar protocolo SSL: ") + e.what());
    }
    try {
      metodoSSLCorreo_ = MetodoDeVersionSSL(ini->ReadInteger("Email avisos", "Version SSL", 0), metodoSSLCorreo_);
    } catch (const std::exception& e) {
      EscribirLog(kLogError, false, "Sistema", "-",
                  std::string("Error al asignar protocolo SSL del e-mail: ") + e.what());
    }

    for (qv::http::HttpClient* c : {&IdHTTP, &IdHTTP1, &NetHTTPClient1}) c->SetLogCallback(EscribirAvisoUnaVez);

    // The background tasks read the settings, the log files and the mail
    // TLS method through the module.
    pool_ = std::make_unique<qv::ThreadPool>(2);
    // The mail method and the user agent are handed over as they stand now, so both must be
    // settled before this point.
    BackgroundTaskOptions opcionesTareas;
    opcionesTareas.mailTlsMethod = metodoSSLCorreo_;
    opcionesTareas.userAgent = userAgent_;
    opcionesTareas.openBrowser = options.openBrowser;
    tareas_ = std::make_unique<BackgroundTasks>(*pool_, settings_, logs_, opcionesTareas);

    // The ERP settings and databases.
    config_ = std::make_unique<qv::business::TConfigAlmacen>(rutaIniERP_, nullptr, nullptr);
    conexiones_ = std::make_unique<TErpConexiones>(&settings_, config_.get());
    // This query and Query share TranSIS, so a commit or rollback through one also ends the
    // transaction of the other. Orders and articles have transactions of their own.
    QueryQuiventa = std::make_unique<qv::db::TIBQuery>(&conexiones_->AlmacenDB, &conexiones_->TranSIS);
    QueryPedidos = std::make_unique<qv::db::TIBQuery>(&conexiones_->AlmacenDB, &conexiones_->TranPed);
    Query = std::make_unique<qv::db::TIBQuery>(&conexiones_->AlmacenDB, &conexiones_->TranSIS);
    QueryArticulos = std::make_unique<qv::db::TIBQuery>(&conexiones_->AlmacenDB, &conexiones_->TranArt);
    conexiones_->AbrirBDSistema();
    // The company database is tried only when its setting is not empty. If it is empty or the
    // opening fails, the module still starts, without the stored number of decimals or the ERP
    // configuration.
    if (!ini->ReadString("PrestaShop", "BD Ordalis ERP", "").empty() && conexiones_->AbrirBDEmpresa()) {
      LeerNumeroDecimales(settings_, *QueryQuiventa, NumeroDecimales);
      QueryQuiventa->Close();
      // Without the system database there is no company settings storage:
      // the ERP settings keep their defaults.
      if (config_->StorageEmpresa) config_->LeerConfiguracion();
    }
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the parts are released here by
    // hand, users before what they use: tasks before their pool, queries before the connections,
    // connections before config_.
    tareas_.reset();
    pool_.reset();
    QueryArticulos.reset();
    Query.reset();
    QueryPedidos.reset();
    QueryQuiventa.reset();
    conexiones_.reset();
    config_.reset();
    // Uninstalls the log files only if the installed ones are this module's.
    if (LogFiles::Current() == logs_) LogFiles::Install(nullptr);
    g_dataModule.store(nullptr);
    throw;
  }
}

std::string TPrestaShopServerData::CodigoDeProducto(const std::string& productName) {
  // A product name such as "Ordalis ERP" gives "ORDA".
  return qv::Utf8LeftStr(qv::AnsiUpperCase(productName), 4);
}

// Takes no lock itself: the methods below call it with the shop lock already held.
ShopContext TPrestaShopServerData::Tienda() {
  return ShopContext{settings_, userAgent_, IdHTTP, IdHTTP1, NetHTTPClient1, &EscribirLog};
}

bool TPrestaShopServerData::ActualizarStock(const std::string& idCombinacion, float cantidad) {
  auto lock = BloquearTienda();
  // The qualified name is needed, since the plain one would find this member. The lock is held
  // until the call has returned, so operations of different threads do not mix on the shared
  // clients.
  return qv::core::ActualizarStock(Tienda(), idCombinacion, cantidad);
}

bool TPrestaShopServerData::ActualizarStockProducto(const std::string& idProducto, float cantidad) {
  auto lock = BloquearTienda();
  return qv::core::ActualizarStockProducto(Tienda(), idProducto, cantidad);
}

bool TPrestaShopServerData::EliminarProductoTienda(int64_t idProducto, qv::db::TIBQuery& query) {
  auto lock = BloquearTienda();
  return qv::core::EliminarProductoTienda(Tienda(), idProducto, query);
}

int TPrestaShopServerData::ExportarMarca(const std::string& marca, qv::db::TIBQuery& query) {
  auto lock = BloquearTienda();
  return qv::core::ExportarMarca(Tienda(), marca, query);
}

std::string TPrestaShopServerData::LeerStockCombinacion(const std::string& idCombinacion) {
  auto lock = BloquearTienda();
  return qv::core::LeerStockCombinacion(Tienda(), idCombinacion);
}

void TPrestaShopServerData::EliminarImagenesBorradas(qv::db::TIBQuery& query, qv::db::TIBTransaction& lecturas,
                                                     const std::string& articulo) {
  auto lock = BloquearTienda();
  qv::core::EliminarImagenesBorradas(Tienda(), query, lecturas, articulo);
}

bool TPrestaShopServerData::ProductoListoParaActualizar(qv::db::TIBQuery& query, const std::string& idProducto) {
  auto lock = BloquearTienda();
  // During a round the orders read by IniciarRondaPedidos are used, and query is ignored. Outside
  // one, the check works with query and QueryPedidos.
  if (rondaPedidos_) return qv::core::ProductoListoParaActualizar(Tienda(), *rondaPedidos_, idProducto);
  return qv::core::ProductoListoParaActualizar(Tienda(), query, *QueryPedidos, idProducto);
}

bool TPrestaShopServerData::CombinacionListaParaActualizar(qv::db::TIBQuery& query,
                                                           const std::string& idCombinacion) {
  auto lock = BloquearTienda();
  // Chooses between the open round and the database as ProductoListoParaActualizar does, so both
  // checks within a round rest on the same orders.
  if (rondaPedidos_) return qv::core::CombinacionListaParaActualizar(Tienda(), *rondaPedidos_, idCombinacion);
  return qv::core::CombinacionListaParaActualizar(Tienda(), query, *QueryPedidos, idCombinacion);
}

void TPrestaShopServerData::IniciarRondaPedidos(qv::db::TIBQuery& query) {
  auto lock = BloquearTienda();
  // The new round replaces the old one only once it has been read; if the reading throws, the
  // earlier state stays. Checks go on using it until TerminarRondaPedidos.
  rondaPedidos_ = std::make_unique<TPedidosPendientes>(TPedidosPendientes::Leer(Tienda(), query, *QueryPedidos));
}

void TPrestaShopServerData::TerminarRondaPedidos() {
  // The readiness checks use the round under this same lock, so it cannot disappear in the middle
  // of one.
  auto lock = BloquearTienda();
  rondaPedidos_.reset();
}

TPrestaShopServerData::~TPrestaShopServerData() {
  // Same order as in the constructor's catch: the tasks go first, because they were built on the
  // pool, the settings and the log files released further down.
  tareas_.reset();
  pool_.reset();
  QueryArticulos.reset();
  Query.reset();
  QueryPedidos.reset();
  QueryQuiventa.reset();
  conexiones_.reset();
  config_.reset();
  if (logs_ && LogFiles::Current() == logs_) LogFiles::Install(nullptr);
  logs_.reset();
  settings_.Replace(nullptr);
  TPrestaShopServerData* self = this;
  // Cleared last, so the module can still be reached while its parts are being released, and only
  // if the pointer is this instance.
  g_dataModule.compare_exchange_strong(self, nullptr);
}

void TPrestaShopServerData::RecargarIni() {
  // The sub path belongs to a shared singleton, so it is set again before the common folder is
  // asked for.
  TVistaPaths::GetInstance().SetSubPath(subPath_);
  // Only settings_ is refreshed. Values copied at construction, such as userAgent_, metodoSSL_ and
  // memoriaMaxima_, keep what they had.
  settings_.Load(TVistaPaths::GetInstance().GetCommonAppDataPath() + subPath_ + "/Quiventa.ini");
}

}  // namespace qv::core
