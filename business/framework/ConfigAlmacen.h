// TConfigAlmacen: the ERP's own settings, read from the ERP's ini file and
// from the company database's CONFIG table (through a settings storage),
// cached in public members once LeerConfiguracion has run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qv {
class IniFile;
class TStringList;
}
namespace qv::storage {
class SettingsStorage;
}

namespace qv::business {

// What the settings object needs of a terminal configuration it may hold
// (business/dormant's TConfigFile): its save.
class TConfiguracionTerminal {
 public:
  virtual ~TConfiguracionTerminal() = default;
  virtual void GuardarConfiguracion() = 0;
};

class TConfigAlmacen {
 public:
  // Opens iniFileName (a missing file is no error: every read gives its
  // default); either storage may be null and be assigned later.
  TConfigAlmacen(const std::string& iniFileName, qv::storage::SettingsStorage* storageEmpresa,
                 qv::storage::SettingsStorage* storageSistema);
  // A terminal configuration still held is saved and freed; a failing save
  // is reported through the error sink, never raised from here (save it
  // with GuardarConfigFile first to see the failure).
  virtual ~TConfigAlmacen();
  TConfigAlmacen(const TConfigAlmacen&) = delete;
  TConfigAlmacen& operator=(const TConfigAlmacen&) = delete;

  std::unique_ptr<qv::IniFile> IniERP;
  // The per-company ini files (common folder, user's folder) and the ini
  // file holding the "DATOS" connection list; null until set.
  std::unique_ptr<qv::IniFile> IniEmpresa;
  std::unique_ptr<qv::IniFile> IniEmpresaUsuario;
  std::unique_ptr<qv::IniFile> IniDatos;
  std::string NombreIniDatos;
  uint16_t NDecimales = 0;
  uint8_t AjustarDecimalesVentas = 0;
  uint8_t AjustarDecimalesCompras = 0;
  uint8_t RedondearLineasVentas = 0;
  uint8_t RedondearLineasCompras = 0;
  uint8_t RedondearTotalesVentas = 0;
  uint8_t RedondearTotalesCompras = 0;
  uint8_t IvaIncPrecios = 1;
  uint8_t RecIncPrecios = 0;
  uint8_t IvaIncPreciosCompras = 0;
  uint8_t RecIncPreciosCompras = 0;
  uint8_t ActualizarPrecioCoste = 0;
  uint8_t FirmaDigitalActiva = 0;
  std::unique_ptr<qv::TStringList> ModosBusqueda;
  uint8_t ActivarOfertasAlmacen = 0;
  qv::storage::SettingsStorage* StorageEmpresa = nullptr;  // not owned
  qv::storage::SettingsStorage* StorageSistema = nullptr;  // not owned
  // The terminal configuration, when one was handed over; owned.
  std::unique_ptr<TConfiguracionTerminal> ConfigFile;

  // Saves the held terminal configuration, then frees and forgets it;
  // nothing without one. A failing save reaches the caller and the object
  // stays held.
  void GuardarConfigFile();

  // Reads every cached setting from the company storage and the ini file.
  void LeerConfiguracion();

  std::string GetRutaBD();
  void SetRutaBD(const std::string& ruta);
  std::string GetIPServidor();
  void SetIPServidor(const std::string& ip);
  std::string GetIPServidorBD();
  std::string GetRutaBDAlmacen();
  void SetRutaBDAlmacen(const std::string& ruta);

  // Each frees the ini object it replaces and opens the named file.
  void SetIniEmpresa(const std::string& fichero);
  void SetIniEmpresaUsuario(const std::string& fichero);
  void SetIniDatos(const std::string& fichero);
  // "ConexionDefecto" of section "DATOS" of the "DATOS" ini file; -1 when
  // absent or when no such file was set.
  int32_t GetConexionDefecto();
  // The default ERP connection: the entry of section "DATOS" of the ERP
  // ini file chosen by GetConexionDefecto (a negative position counts as
  // the first), split as comma text: its second part is the server, the
  // folder part of its third the folder. Without entries: IPServidorBD and
  // the folder part of RutaBDAlmacen. Raises qv::Exception when the chosen
  // entry does not exist or has fewer than three parts.
  void ObtenerConexionDatos(std::string& servidor, std::string& carpeta);
  bool GetFirmaDigitalActiva();

  bool GetIvaIncPrecios();
  bool GetRecIncPrecios();
  bool GetIvaIncPreciosCompras();
  bool GetRecIncPreciosCompras();
  int32_t GetNDecimales();
  bool GetActivarOfertasAlmacen();
  bool GetActualizarPrecioCoste();
  bool GetAjustarDecimalesVentas();
  bool GetRedondearTotalesVentas();
  bool GetRedondearLineasVentas();
  bool GetRedondearTotalesCompras();
  bool GetRedondearLineasCompras();
  bool GetAjustarDecimalesCompras();
  bool GetStockNegPropDinManual();

 private:
  bool LeerBooleano(const char* seccion, const char* opcion, bool porDefecto);
  int32_t LeerEntero(const char* seccion, const char* opcion, int32_t porDefecto);
  qv::storage::SettingsStorage& Empresa();
};

}  // namespace qv::business
