/*
 * Gives access to settings kept in two places: ini files, and the company's settings storage,
 * reached through Empresa(). The getters read their source again on each call; LeerConfiguracion
 * copies most of the results into the public fields, which hold their initial values until then.
 * The connection lookup combines two ini files, one with the list of connections and one with the
 * position to use. A terminal configuration handed over in ConfigFile is saved at the latest by
 * the destructor.
 */
#include "business/framework/ConfigAlmacen.h"

#include <exception>

#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StringList.h"
#include "platform/storage/SettingsStorage.h"

namespace qv::business {

TConfigAlmacen::TConfigAlmacen(const std::string& iniFileName,
                               qv::storage::SettingsStorage* storageEmpresa,
                               qv::storage::SettingsStorage* storageSistema)
    : IniERP(std::make_unique<qv::IniFile>(iniFileName)),
      ModosBusqueda(std::make_unique<qv::TStringList>()),
      StorageEmpresa(storageEmpresa),
      StorageSistema(storageSistema) {
  // Each entry has the form of comma text, a caption and a three-letter code; the quotes keep the
  // caption's spaces inside one part.
  ModosBusqueda->Add("\"por Código\",COD");
  ModosBusqueda->Add("\"por Descripción\",DES");
  ModosBusqueda->Add("\"por Código de Barras\",BAR");
  ModosBusqueda->Add("\"por Referencia de Proveedor\",PRO");
}

TConfigAlmacen::~TConfigAlmacen() {
  if (!ConfigFile) return;
  try {
    // An exception that left a destructor would end the program, so a failed save becomes a
    // report.
    GuardarConfigFile();
  } catch (const std::exception& e) {
    qv::ReportError("Error", std::string("No se pudo guardar la configuración del terminal: ") + e.what());
  }
  // Still holds the object only after a failed save, since a successful one has already freed it.
  ConfigFile.reset();
}

void TConfigAlmacen::GuardarConfigFile() {
  if (!ConfigFile) return;
  ConfigFile->GuardarConfiguracion();
  ConfigFile.reset();
}

// The storage pointer is public and may be assigned late, so it is checked on each call. Opening
// waits for the first read, and a storage closed in between is opened again.
qv::storage::SettingsStorage& TConfigAlmacen::Empresa() {
  if (StorageEmpresa == nullptr) {
    throw qv::Exception("No hay almacenamiento de configuración de la empresa");
  }
  if (!StorageEmpresa->Active()) StorageEmpresa->Open();
  return *StorageEmpresa;
}

bool TConfigAlmacen::LeerBooleano(const char* seccion, const char* opcion, bool porDefecto) {
  return Empresa().ReadBoolean(seccion, opcion, porDefecto);
}

int32_t TConfigAlmacen::LeerEntero(const char* seccion, const char* opcion, int32_t porDefecto) {
  return Empresa().ReadInteger(seccion, opcion, porDefecto);
}

void TConfigAlmacen::LeerConfiguracion() {
  // Being the first read, this raises on a null company storage before any field has changed. A
  // failure further down leaves the fields above it new and those below it old.
  NDecimales = static_cast<uint16_t>(GetNDecimales());
  AjustarDecimalesVentas = GetAjustarDecimalesVentas();
  AjustarDecimalesCompras = GetAjustarDecimalesCompras();
  RedondearLineasVentas = GetRedondearLineasVentas();
  RedondearLineasCompras = GetRedondearLineasCompras();
  RedondearTotalesVentas = GetRedondearTotalesVentas();
  RedondearTotalesCompras = GetRedondearTotalesCompras();
  // The getter takes the field's present value as its default, so an absent entry leaves the field
  // as it was.
  IvaIncPrecios = GetIvaIncPrecios();
  RecIncPrecios = GetRecIncPrecios();
  IvaIncPreciosCompras = GetIvaIncPreciosCompras();
  RecIncPreciosCompras = GetRecIncPreciosCompras();
  ActualizarPrecioCoste = GetActualizarPrecioCoste();
  ActivarOfertasAlmacen = GetActivarOfertasAlmacen();
  // The result is dropped because this getter stores it in FirmaDigitalActiva itself.
  GetFirmaDigitalActiva();
}

std::string TConfigAlmacen::GetRutaBD() { return IniERP->ReadString("Sistema", "RutaBD", ""); }
void TConfigAlmacen::SetRutaBD(const std::string& ruta) { IniERP->WriteString("Sistema", "RutaBD", ruta); }
std::string TConfigAlmacen::GetIPServidor() { return IniERP->ReadString("Sistema", "IPServidor", "127.0.0.1"); }
void TConfigAlmacen::SetIPServidor(const std::string& ip) { IniERP->WriteString("Sistema", "IPServidor", ip); }
// This entry and RutaBDAlmacen live in section "General", apart from IPServidor and RutaBD in
// "Sistema". Without an entry it gives an empty text, where GetIPServidor gives the local machine.
std::string TConfigAlmacen::GetIPServidorBD() { return IniERP->ReadString("General", "IPServidorBD", ""); }
std::string TConfigAlmacen::GetRutaBDAlmacen() { return IniERP->ReadString("General", "RutaBDAlmacen", ""); }
void TConfigAlmacen::SetRutaBDAlmacen(const std::string& ruta) {
  IniERP->WriteString("General", "RutaBDAlmacen", ruta);
}

void TConfigAlmacen::SetIniEmpresa(const std::string& fichero) {
  // The old object is destroyed before the new one opens, so the two never hold the same file at
  // once. If opening raises, the pointer stays null.
  IniEmpresa.reset();
  IniEmpresa = std::make_unique<qv::IniFile>(fichero);
}
void TConfigAlmacen::SetIniEmpresaUsuario(const std::string& fichero) {
  IniEmpresaUsuario.reset();
  IniEmpresaUsuario = std::make_unique<qv::IniFile>(fichero);
}
void TConfigAlmacen::SetIniDatos(const std::string& fichero) {
  NombreIniDatos = fichero;
  IniDatos.reset();
  IniDatos = std::make_unique<qv::IniFile>(fichero);
}

int32_t TConfigAlmacen::GetConexionDefecto() {
  return IniDatos ? IniDatos->ReadInteger("DATOS", "ConexionDefecto", -1) : -1;
}

namespace {
// Up to and including the last backslash, colon or slash; empty without one.
std::string ParteCarpeta(const std::string& fichero) {
  // "C:\Datos\BASE.FDB" gives "C:\Datos\", separator included, and a plain "BASE" gives an empty
  // folder.
  const auto pos = fichero.find_last_of("\\:/");
  return pos == std::string::npos ? std::string() : fichero.substr(0, pos + 1);
}
}  // namespace

// The connection list comes from the ERP ini file but the position from IniDatos, so without
// SetIniDatos the first entry is used. Both outputs are assigned after the checks, so they keep
// their values when an entry is refused.
void TConfigAlmacen::ObtenerConexionDatos(std::string& servidor, std::string& carpeta) {
  qv::TStringList lineas;
  IniERP->ReadSectionValues("DATOS", lineas);
  if (lineas.Count() == 0) {
    servidor = GetIPServidorBD();
    carpeta = ParteCarpeta(GetRutaBDAlmacen());
    return;
  }
  int32_t indice = GetConexionDefecto();
  if (indice < 0) indice = 0;
  // Positions count from 0: with three entries, 2 is the last one accepted and 3 raises.
  if (indice >= lineas.Count())
    throw qv::Exception("La conexión por defecto " + std::to_string(indice) + " no existe en la sección DATOS");
  std::string valor = lineas.ValueFromIndex(indice);
  // The value stands between quotes: drop the first and the last character.
  valor = valor.size() >= 2 ? valor.substr(1, valor.size() - 2) : std::string();
  // The outer quotes must be gone by now, or comma text would take the whole value as one part.
  // The value "Central,SRV,C:\Datos\BASE.FDB" gives the server SRV and the folder C:\Datos\; the
  // first part is not used. A value shorter than two characters has become empty and fails the
  // count check.
  qv::TStringList partes;
  partes.SetCommaText(valor);
  if (partes.Count() < 3)
    throw qv::Exception("La conexión " + std::to_string(indice) + " de la sección DATOS está incompleta");
  servidor = partes[1];
  carpeta = ParteCarpeta(partes[2]);
}

bool TConfigAlmacen::GetFirmaDigitalActiva() {
  FirmaDigitalActiva = IniERP->ReadBool("ePadInk", "Enabled", false);
  return FirmaDigitalActiva;
}

// The default is the cached field, which starts at 1: prices count as including IVA until an entry
// or an assignment says otherwise.
bool TConfigAlmacen::GetIvaIncPrecios() {
  return LeerBooleano("General", "IvaIncPrecios", IvaIncPrecios != 0);
}
bool TConfigAlmacen::GetRecIncPrecios() {
  return LeerBooleano("General", "RecIncPrecios", RecIncPrecios != 0);
}
bool TConfigAlmacen::GetIvaIncPreciosCompras() {
  return LeerBooleano("General", "IvaIncPreciosCompras", IvaIncPreciosCompras != 0);
}
bool TConfigAlmacen::GetRecIncPreciosCompras() {
  return LeerBooleano("General", "RecIncPreciosCompras", RecIncPreciosCompras != 0);
}
int32_t TConfigAlmacen::GetNDecimales() { return LeerEntero("General", "NDecimales", 2); }
bool TConfigAlmacen::GetActivarOfertasAlmacen() {
  return LeerBooleano("General", "ActivarOfertasAlmacen", ActivarOfertasAlmacen != 0);
}
// The default is fixed here, so an absent entry turns the cached field off on the next load,
// unlike the getters that fall back on their own field.
bool TConfigAlmacen::GetActualizarPrecioCoste() {
  return LeerBooleano("Compras", "ActualizarPrecioCoste", false);
}
bool TConfigAlmacen::GetAjustarDecimalesVentas() {
  return LeerBooleano("Ventas", "AjustarDecimales", true);
}
// Sales and purchases use the same option names and are told apart by section alone.
bool TConfigAlmacen::GetRedondearTotalesVentas() {
  return LeerBooleano("Ventas", "RedondearTotales", false);
}
bool TConfigAlmacen::GetRedondearLineasVentas() {
  return LeerBooleano("Ventas", "RedondearLineas", false);
}
bool TConfigAlmacen::GetRedondearTotalesCompras() {
  return LeerBooleano("Compras", "RedondearTotales", false);
}
bool TConfigAlmacen::GetRedondearLineasCompras() {
  return LeerBooleano("Compras", "RedondearLineas", false);
}
bool TConfigAlmacen::GetAjustarDecimalesCompras() {
  return LeerBooleano("Compras", "AjustarDecimales", true);
}
// LeerConfiguracion keeps no field for this one, so each use reads the storage.
bool TConfigAlmacen::GetStockNegPropDinManual() {
  return LeerBooleano("Stock", "StockNegPropDinManual", true);
}

}  // namespace qv::business
