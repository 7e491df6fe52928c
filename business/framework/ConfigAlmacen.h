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
