// TConfigFile: the configuration of one point-of-sale terminal: the
// settings of the database server, the till, printers and formats, drawer
// and cutter, pole display, scale, cash machines, secure mode, order cards,
// card payments, e-mail, TicketBAI, online bookings, loyalty, delegation
// sync, the hotel link and the sales screen's layout, kept in four ini files
// and two database settings storages. It owns the small objects that hold
// the structured settings: two sets of serial-port settings (TComSettings),
// two fonts, string lists, the terminal profile and the hotel-charge
// customers (TClienteGastoMarvino). Each setting is a member named after
// the key it is kept under, with its section in front where two sections
// share a key name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "business/framework/ConfigAlmacen.h"
#include "business/framework/ObjectList.h"
#include "platform/runtime/DateTime.h"

namespace qv {
class IniFile;
class TFont;
class TStringList;
}  // namespace qv
namespace qv::storage {
class SettingsStorage;
}

namespace qv::business {

class TPerfilTerminal;

// Serial-port settings of a device (the scale, the order-card reader).
class TComSettings {
 public:
  TComSettings() = default;
  virtual ~TComSettings() = default;
  TComSettings(const TComSettings&) = delete;
  TComSettings& operator=(const TComSettings&) = delete;

  uint16_t ComNumber = 0;   // serial port number
  int32_t Baud = 0;         // baud rate
  uint16_t DataBits = 0;
  uint16_t StopBits = 0;
  uint8_t Parity = 0;
  std::string SendChar;     // text sent to the device (8-bit)
  int32_t TriggerChar = 0;  // trigger character code
  int32_t TimeOut = 0;
  bool ASCII7 = false;      // 7-bit characters
};

// One hotel-charge customer: its number is its key in the storage.
class TClienteGastoMarvino {
 public:
  TClienteGastoMarvino() = default;
  TClienteGastoMarvino(int32_t numero, std::string texto)
      : Numero(numero), Texto(std::move(texto)) {}
  virtual ~TClienteGastoMarvino() = default;
  TClienteGastoMarvino(const TClienteGastoMarvino&) = delete;
  TClienteGastoMarvino& operator=(const TClienteGastoMarvino&) = delete;

  int32_t Numero = 0;
  std::string Texto;  // 8-bit
};

class TConfigFile : public TConfiguracionTerminal {
 public:
  // Opens the four ini files by name (a missing file is no error) and
  // creates the serial-port settings, fonts, string lists, the hotel-charge
  // list and the terminal profile; either storage may be null (absent) and
  // stays its owner's. Every setting starts at 0, false or empty.
  TConfigFile(const std::string& iniFile1, const std::string& iniFile2,
              const std::string& iniFile3, const std::string& iniFile4,
              qv::storage::SettingsStorage* dbStorage1, qv::storage::SettingsStorage* dbStorage2);
  // Frees the ini files, the hotel-charge entries and their list, the
  // serial-port settings, the string lists, the fonts and the terminal
  // profile; never the storages. It does not save.
  ~TConfigFile() override;
  TConfigFile(const TConfigFile&) = delete;
  TConfigFile& operator=(const TConfigFile&) = delete;

  // ---- Storages and owned objects (never null, but the storages) ----
  std::unique_ptr<qv::IniFile> IniFile1;
  std::unique_ptr<qv::IniFile> IniFile2;
  std::unique_ptr<qv::IniFile> IniFile3;
  std::unique_ptr<qv::IniFile> IniFile4;
  qv::storage::SettingsStorage* DBStorage1 = nullptr;  // not owned
  std::unique_ptr<TComSettings> BalanzaComSettings;    // the scale's port
  std::unique_ptr<qv::TStringList> Magnitudes;         // the scale's units
  std::unique_ptr<qv::TStringList> ImpresorasTickets;  // name=value lines
  std::unique_ptr<qv::TStringList> Prefijos;           // the scale's barcode prefixes
  std::unique_ptr<qv::TFont> TPVFont;                  // the sales screen's font
  std::unique_ptr<TComSettings> OrderCardComSettings;  // the order-card reader's port
  std::unique_ptr<qv::TFont> LocalizadoresFont;        // the locator buttons' font
  std::unique_ptr<qv::TStringList> ColumnasVisiblesLVTicket;
  std::unique_ptr<qv::TStringList> LogOper;  // operations to log
  std::unique_ptr<qv::TStringList> LogObj;   // objects to log
  TObjectList<TClienteGastoMarvino> ClientesGastoMarvino;
  // The terminal's profile (its code is General\IDPerfilTerminal).
  std::unique_ptr<TPerfilTerminal> PerfilTerminal;
  qv::storage::SettingsStorage* DBStorage2 = nullptr;  // not owned

  // ---- Settings: storage, section\key ----
  std::string IPServidor;  // IniFile1 Sistema\IPServidor
  int32_t PortServidor = 0;  // IniFile1 Sistema\PortServidor
  std::string Sistema_RutaBD;  // IniFile1 Sistema\RutaBD
  int32_t ConexionDefecto = 0;  // IniFile2 Sistema\ConexionDefecto
  bool ImpresorasImportadas = false;  // IniFile1 General\ImpresorasImportadas
  std::string IDTerminal;  // IniFile3 General\IDTerminal
  bool MantenSearchFirstPage = false;  // IniFile2 General\MantenSearchFirstPage
  bool MantenFirstRegBlank = false;  // IniFile2 General\MantenFirstRegBlank
  bool ConfVisualTerminal = false;  // DBStorage2 General\ConfVisualTerminal
  bool AmpliarPanelTicketClick = false;  // DBStorage2 General\AmpliarPanelTicketClick
  int32_t NumColBotonesArticulo = 0;  // DBStorage2 Botonera\NumColBotonesArticulo, per terminal profile
  int32_t NumRowBotonesArticulo = 0;  // DBStorage2 Botonera\NumRowBotonesArticulo, per terminal profile
  int32_t NumColBotonesGrupo = 0;  // DBStorage2 Botonera\NumColBotonesGrupo, per terminal profile
  int32_t NumRowBotonesGrupo = 0;  // DBStorage2 Botonera\NumRowBotonesGrupo, per terminal profile
  int32_t ButtonCtrlTicketWidth = 0;  // DBStorage2 FInicial\ButtonCtrlTicketWidth, per terminal profile
  int32_t ButtonCtrlTicketHeight = 0;  // DBStorage2 FInicial\ButtonCtrlTicketHeight, per terminal profile
  int32_t ButtonCtrlTicketFontSize = 0;  // DBStorage2 FInicial\ButtonCtrlTicketFontSize, per terminal profile
  int32_t ButtonCtrlSideWidth = 0;  // DBStorage2 FInicial\ButtonCtrlSideWidth, per terminal profile
  int32_t ButtonCtrlSideHeight = 0;  // DBStorage2 FInicial\ButtonCtrlSideHeight, per terminal profile
  int32_t ButtonCtrlSideFontSize = 0;  // DBStorage2 FInicial\ButtonCtrlSideFontSize, per terminal profile
  bool ImpTicketCobroExpressEfectivo = false;  // DBStorage2 General\ImpTicketCobroExpressEfectivo
  bool ImpTicketCobroExpressTarjeta = false;  // DBStorage2 General\ImpTicketCobroExpressTarjeta
  bool AbrirCajonSoloContado = false;  // DBStorage2 General\AbrirCajonSoloContado
  int32_t MaxMinTicketAparcado = 0;  // DBStorage2 General\MaxMinTicketAparcado
  bool MostrarSelecLocalizadorDefecto = false;  // DBStorage2 General\MostrarSelecLocalizadorDefecto
  std::string LocalizadorPorDefecto;  // DBStorage2 Localizadores\LocalizadorPorDefecto (8-bit)
  bool PedirComensalesSiCero = false;  // DBStorage2 Localizadores\PedirComensalesSiCero
  bool RecordarUltimoSalon = false;  // IniFile3 Localizadores\RecordarUltimoSalon
  bool EliminarComandaCerrarVenta = false;  // DBStorage2 General\EliminarComandaCerrarVenta
  bool AparcarAlComandar = false;  // DBStorage2 General\AparcarAlComandar
  bool AparcarAlImprimirCuenta = false;  // DBStorage2 General\AparcarAlImprimirCuenta
  bool AparcarAlCambiarLocalizador = false;  // DBStorage2 General\AparcarAlCambiarLocalizador
  bool ComandarAlCambiarLocalizador = false;  // DBStorage2 General\ComandarAlCambiarLocalizador
  bool ConsolidarTicketAlImprimirCuenta = false;  // DBStorage2 General\ConsolidarTicketAlImprimirCuenta
  bool ImprimirBonosCierreTicket = false;  // DBStorage2 General\ImprimirBonosCierreTicket
  bool PedirReferenciaNuevaComanda = false;  // DBStorage2 General\PedirReferenciaNuevaComanda
  bool IvaIncPrecios = false;  // DBStorage2 General\IvaIncPrecios
  bool RecIncPrecios = false;  // DBStorage2 General\RecIncPrecios
  uint16_t NDecimales = 0;  // DBStorage2 General\NDecimales
  bool VentanaVentasAlt = false;  // DBStorage2 General\VentanaVentasAlt, per terminal profile
  int32_t LVTicketFontSize = 0;  // DBStorage2 General\LVTicketFontSize, per terminal profile
  int32_t Ventas_IVAAltaArticulo = 0;  // DBStorage2 Ventas\IVAAltaArticulo
  int32_t Compras_IVAAltaArticulo = 0;  // DBStorage2 Compras\IVAAltaArticulo
  bool IVAFree_Enabled = false;  // DBStorage2 IVAFree\Enabled
  int32_t IVAFree_Serie = 0;  // DBStorage2 IVAFree\Serie
  std::string GUIDDelegacion;  // DBStorage2 IVAFree\GUIDDelegacion
  std::string Usuario;  // DBStorage2 IVAFree\Usuario
  std::string IVAFree_Password;  // DBStorage2 IVAFree\Password
  bool GenerarNumComanda = false;  // DBStorage2 Comanda\GenerarNumComanda
  bool ReiniciarApTurno = false;  // DBStorage2 Comanda\ReiniciarApTurno
  bool CerrarMenuAlCompletar = false;  // DBStorage2 General\CerrarMenuAlCompletar
  bool ForzarOrden = false;  // DBStorage2 General\ForzarOrden
  int16_t MaximoOrden = 0;  // DBStorage2 General\MaximoOrden
  bool MostrarTiempoTicketAparcado = false;  // DBStorage2 Localizadores\MostrarTiempoTicketAparcado
  std::string SMTPRemitente;  // DBStorage2 EMAIL\SMTPRemitente
  std::string SMTPDireccion;  // DBStorage2 EMAIL\SMTPDireccion
  std::string SMTPUsuario;  // DBStorage2 EMAIL\SMTPUsuario
  std::string SMTPHost;  // DBStorage2 EMAIL\SMTPHost
  int32_t SMTPPort = 0;  // DBStorage2 EMAIL\SMTPPort
  std::string SMTPContentType;  // DBStorage2 EMAIL\SMTPContentType
  std::string SMTPPassword;  // DBStorage2 EMAIL\SMTPPassword
  bool SMTPAuth = false;  // DBStorage2 EMAIL\SMTPAuth
  bool SMTPTLS = false;  // DBStorage2 EMAIL\SMTPTLS
  std::string EmailNotificaciones;  // DBStorage2 EMAIL\EmailNotificaciones
  bool EnviarCierreTurno = false;  // DBStorage2 EMAIL\EnviarCierreTurno
  bool EnviarCierreCaja = false;  // DBStorage2 EMAIL\EnviarCierreCaja
  bool ImprimirCierreTurno = false;  // DBStorage2 EMAIL\ImprimirCierreTurno
  bool ImprimirCierreCaja = false;  // DBStorage2 EMAIL\ImprimirCierreCaja
  std::string EMAIL_FormatoTicket;  // DBStorage2 EMAIL\FormatoTicket
  std::string EMAIL_FormatoFactura;  // DBStorage2 EMAIL\FormatoFactura
  int32_t ButtonArtFontSize = 0;  // DBStorage2 Varios\ButtonArtFontSize, per terminal profile
  int32_t Delegacion = 0;  // DBStorage2 Tandemora\Delegacion
  int32_t Tandemora_Serie = 0;  // DBStorage2 Tandemora\Serie
  int32_t TotalDelegaciones = 0;  // DBStorage2 Tandemora\TotalDelegaciones
  int32_t NClienteInicial = 0;  // DBStorage2 Tandemora\NClienteInicial
  int32_t NClienteFinal = 0;  // DBStorage2 Tandemora\NClienteFinal
  bool PedirPasswordEmpleado = false;  // DBStorage2 General\PedirPasswordEmpleado
  bool PermitirCobroSoloMismoEmpleado = false;  // DBStorage2 General\PermitirCobroSoloMismoEmpleado
  std::string ServerName;  // DBStorage2 DateTime\ServerName
  int32_t ServerPort = 0;  // DBStorage2 DateTime\ServerPort
  bool CheckOnTurno = false;  // DBStorage2 DateTime\CheckOnTurno
  std::string FileName;  // DBStorage2 AvisoCodigoNoExiste\FileName
  bool AvisoCodigoNoExiste_Enabled = false;  // DBStorage2 AvisoCodigoNoExiste\Enabled
  bool TicketBai_Activado = false;  // DBStorage2 TicketBai\Activado
  std::string TipoCertificado;  // DBStorage2 TicketBai\TipoCertificado (8-bit)
  std::string CertFile;  // DBStorage2 TicketBai\CertFile (8-bit)
  std::string KeyFile;  // DBStorage2 TicketBai\KeyFile (8-bit)
  std::string CertPass;  // DBStorage2 TicketBai\CertPass (8-bit)
  std::string AlmacenXML;  // DBStorage2 TicketBai\AlmacenXML (8-bit)
  std::string Provincia;  // DBStorage2 TicketBai\Provincia (8-bit)
  bool Log_Enabled = false;  // DBStorage2 Log\Enabled
  bool ConsolidarSaldoFideCentral = false;  // DBStorage2 Fidelizacion\ConsolidarSaldoFideCentral
  bool PedirFidelizacionCierreTicket = false;  // DBStorage2 Fidelizacion\PedirFidelizacionCierreTicket
  bool ReservasOnline_Activado = false;  // DBStorage2 ReservasOnline\Activado
  std::string ApiKey;  // DBStorage2 ReservasOnline\ApiKey (8-bit)
  std::string UserId;  // DBStorage2 ReservasOnline\UserId (8-bit)
  std::string CalendarId;  // DBStorage2 ReservasOnline\CalendarId (8-bit)
  qv::TDateTime HoraInicio = 0;  // DBStorage2 ReservasOnline\HoraInicio
  qv::TDateTime HoraFinal = 0;  // DBStorage2 ReservasOnline\HoraFinal
  std::string Rango;  // DBStorage2 ReservasOnline\Rango (8-bit)
  std::string PreguntaNombre;  // DBStorage2 ReservasOnline\PreguntaNombre (8-bit)
  std::string PreguntaTlf;  // DBStorage2 ReservasOnline\PreguntaTlf (8-bit)
  std::string Duracion;  // DBStorage2 ReservasOnline\Duracion (8-bit)
  int32_t MaxReservasIntervalo = 0;  // DBStorage2 ReservasOnline\MaxReservasIntervalo
  int32_t PaxIntervalo = 0;  // DBStorage2 ReservasOnline\PaxIntervalo
  int32_t MaxPax = 0;  // DBStorage2 ReservasOnline\MaxPax
  bool MostrarEtiquetas = false;  // DBStorage1 General\MostrarEtiquetas
  int32_t Codigo = 0;  // IniFile4 Caja\Codigo
  bool CajaPrincipal = false;  // IniFile4 Caja\CajaPrincipal
  int32_t ClienteContado = 0;  // IniFile4 Caja\ClienteContado
  int32_t ClienteFacturacion = 0;  // IniFile4 Caja\ClienteFacturacion
  uint8_t FacturaDefecto = 0;  // IniFile4 Varios\FacturaDefecto
  int32_t FormaPagoDefecto = 0;  // DBStorage1 Varios\FormaPagoDefecto
  int32_t Salon = 0;  // IniFile3 Localizadores\Salon
  bool TodosTicketsAparcados = false;  // DBStorage1 General\TodosTicketsAparcados
  bool ActivarOfertas = false;  // DBStorage1 Varios\ActivarOfertas
  bool CamareroPorDefecto = false;  // DBStorage1 Varios\CamareroPorDefecto
  bool TarifaCliente = false;  // DBStorage1 Varios\TarifaCliente
  std::string IPServidorBD;  // DBStorage1 Marvino\IPServidorBD (8-bit)
  int32_t PortServidorBD = 0;  // DBStorage1 Marvino\PortServidorBD
  std::string Marvino_RutaBD;  // DBStorage1 Marvino\RutaBD (8-bit)
  std::string Mascara_Cargo;  // DBStorage1 Marvino\Mascara_Cargo (8-bit)
  std::string ReportsPath;  // IniFile3 General\ReportsPath
  std::string CustomReportsPath;  // IniFile3 General\CustomReportsPath
  bool PreserveCRRptSettings = false;  // IniFile4 Impresoras\PreserveCRRptSettings
  std::string CodigoImpTickets;  // IniFile3 Impresoras\CodigoImpTickets
  std::string CodigoImpFacturas;  // IniFile3 Impresoras\CodigoImpFacturas
  std::string Impresoras_FormatoTicket;  // IniFile1 Impresoras\FormatoTicket (8-bit)
  std::string FormatoTicketBorrador;  // IniFile1 Impresoras\FormatoTicketBorrador (8-bit)
  std::string FormatoTicketRegalo;  // IniFile1 Impresoras\FormatoTicketRegalo (8-bit)
  std::string FormatoResumenTicket;  // IniFile1 Impresoras\FormatoResumenTicket (8-bit)
  std::string FormatoResumenCierreCaja;  // IniFile1 Impresoras\FormatoResumenCierreCaja (8-bit)
  std::string FormatoResumenCierreTurno;  // IniFile1 Impresoras\FormatoResumenCierreTurno (8-bit)
  std::string FormatoVale;  // IniFile1 Impresoras\FormatoVale (8-bit)
  std::string FormatoMvtoCaja;  // IniFile1 Impresoras\FormatoMvtoCaja (8-bit)
  std::string FormatoResumenIVA;  // IniFile1 Impresoras\FormatoResumenIVA (8-bit)
  std::string Impresoras_FormatoFactura;  // IniFile1 Impresoras\FormatoFactura (8-bit)
  std::string ParaTickets;  // IniFile1 Impresoras\ParaTickets
  std::string ParaFacturas;  // IniFile1 Impresoras\ParaFacturas
  int32_t CopiasTicket = 0;  // IniFile1 Impresoras\CopiasTicket
  std::string AperturaCajon;  // IniFile2 Impresoras\AperturaCajon (8-bit)
  bool AbrirCajonCierreTicket = false;  // IniFile2 Impresoras\AbrirCajonCierreTicket
  std::string PuertoCajon;  // IniFile2 Impresoras\PuertoCajon (8-bit)
  std::string SecuenciaCortePapel;  // IniFile2 Impresoras\SecuenciaCortePapel (8-bit)
  bool CortarPapelFinTicket = false;  // IniFile2 Impresoras\CortarPapelFinTicket
  bool ImprimirCambioLocalizador = false;  // IniFile3 Comanda\ImprimirCambioLocalizador
  std::string ParaEtiqClientes;  // IniFile3 Impresoras\ParaEtiqClientes
  std::string Informes;  // IniFile3 Impresoras\Informes
  int32_t DigitosCC = 0;  // DBStorage1 A3\DigitosCC
  std::string CCArtVentaDefecto;  // DBStorage1 A3\CCArtVentaDefecto (8-bit)
  std::string CCArtCompraDefecto;  // DBStorage1 A3\CCArtCompraDefecto (8-bit)
  int32_t DiasVales = 0;  // DBStorage1 Varios\DiasVales
  float MaxCantidad = 0;  // DBStorage1 Varios\MaxCantidad
  int32_t ModoBusquedaArt = 0;  // DBStorage1 Varios\ModoBusquedaArt
  bool PunteroRaton = false;  // DBStorage1 Varios\PunteroRaton
  bool PedirTarifaLibre = false;  // DBStorage1 Varios\PedirTarifaLibre
  bool AvisoStockMin = false;  // DBStorage1 Varios\AvisoStockMin
  qv::TDateTime HoraInicialTS = 0;  // DBStorage1 Varios\HoraInicialTS
  qv::TDateTime HoraFinalTS = 0;  // DBStorage1 Varios\HoraFinalTS
  bool TarifasEspeciales = false;  // DBStorage1 Varios\TarifasEspeciales
  bool MostrarUltimaVenta = false;  // DBStorage1 Varios\MostrarUltimaVenta
  bool AvisarCambioLocalizador = false;  // DBStorage1 Varios\AvisarCambioLocalizador
  bool PedirCamareroCierreTicket = false;  // DBStorage1 Varios\PedirCamareroCierreTicket
  bool ModoCombinadoRapido = false;  // DBStorage1 Varios\ModoCombinadoRapido
  bool AcumulaCantidadesLineaTicket = false;  // DBStorage1 Varios\AcumulaCantidadesLineaTicket
  std::string SubFamiliaServicios;  // DBStorage1 Varios\SubFamiliaServicios (8-bit)
  int32_t RangoAgendaMM = 0;  // DBStorage1 Agenda\RangoAgendaMM
  qv::TDateTime HoraInicioAgenda = 0;  // DBStorage1 Agenda\HoraInicioAgenda
  qv::TDateTime HoraFinAgenda = 0;  // DBStorage1 Agenda\HoraFinAgenda
  int32_t AntelacionCumple = 0;  // DBStorage1 Agenda\AntelacionCumple
  bool AvisoCumple = false;  // DBStorage1 Agenda\AvisoCumple
  int32_t CitasAgendaFontSize = 0;  // DBStorage1 Agenda\CitasAgendaFontSize
  bool SolaparCitas = false;  // DBStorage1 Agenda\SolaparCitas
  bool GoogleCalendarEnabled = false;  // DBStorage1 Agenda\GoogleCalendarEnabled
  std::string GoogleAuthCode;  // DBStorage1 Agenda\GoogleAuthCode (8-bit)
  std::string GoogleTokenRefresh;  // DBStorage1 Agenda\GoogleTokenRefresh (8-bit)
  bool UsarVisor = false;  // IniFile3 Visor\UsarVisor
  uint16_t VisorColCount = 0;  // IniFile3 Visor\VisorColCount
  uint16_t VisorRowCount = 0;  // IniFile3 Visor\VisorRowCount
  std::string VisorPuerto;  // IniFile3 Visor\VisorPuerto (8-bit)
  std::string VisorLinea1Bienvenida;  // DBStorage1 Visor\VisorLinea1Bienvenida (8-bit)
  std::string VisorLinea2Bienvenida;  // DBStorage1 Visor\VisorLinea2Bienvenida (8-bit)
  std::string VisorLinea1Venta;  // DBStorage1 Visor\VisorLinea1Venta (8-bit)
  std::string VisorLinea2Venta;  // DBStorage1 Visor\VisorLinea2Venta (8-bit)
  std::string VisorLinea1Total;  // DBStorage1 Visor\VisorLinea1Total (8-bit)
  std::string VisorLinea2Total;  // DBStorage1 Visor\VisorLinea2Total (8-bit)
  std::string VisorLinea1Devolucion;  // DBStorage1 Visor\VisorLinea1Devolucion (8-bit)
  std::string VisorLinea2Devolucion;  // DBStorage1 Visor\VisorLinea2Devolucion (8-bit)
  bool OcultarGruposVacios = false;  // IniFile3 Varios\OcultarGruposVacios
  std::string UltimoUsuario;  // IniFile4 Operativa\UltimoUsuario (8-bit)
  qv::TDateTime UltimaFecha = 0;  // IniFile4 Operativa\UltimaFecha
  uint16_t UltimoTurno = 0;  // IniFile4 Operativa\UltimoTurno
  uint16_t UltimaCaja = 0;  // IniFile4 Operativa\UltimaCaja
  uint8_t ModoLVSelecTicketAparcado = 0;  // IniFile4 Operativa\ModoLVSelecTicketAparcado
  bool ActivarTodosDesglosesTPV = false;  // IniFile4 General\ActivarTodosDesglosesTPV
  bool Activada = false;  // IniFile3 Balanza\Activada
  uint16_t PosIniArtEANBal = 0;  // DBStorage1 Balanza\PosIniArtEANBal
  uint16_t PosFinArtEANBal = 0;  // DBStorage1 Balanza\PosFinArtEANBal
  uint16_t PosIniImporteEANBal = 0;  // DBStorage1 Balanza\PosIniImporteEANBal
  uint16_t PosFinImporteEANBal = 0;  // DBStorage1 Balanza\PosFinImporteEANBal
  bool RecalcularCantidadEANBal = false;  // DBStorage1 Balanza\RecalcularCantidadEANBal
  std::string AlmacenArtDef;  // DBStorage1 General\AlmacenArtDef (8-bit)
  int16_t StockPropDinTPV = 0;  // DBStorage1 Stock\StockPropDinTPV
  bool CashKeeper_Activado = false;  // IniFile3 CashKeeper\Activado
  bool CashKeeper1000_Activado = false;  // IniFile3 CashKeeper1000\Activado
  std::string CashKeeper_IP;  // IniFile3 CashKeeper\IP (8-bit)
  int32_t HostPort = 0;  // IniFile3 CashKeeper\HostPort
  int32_t BackOfficePort = 0;  // IniFile3 CashKeeper\BackOfficePort
  std::string Semilla;  // IniFile3 CashKeeper\Semilla (8-bit)
  int32_t CajonWarningTime = 0;  // IniFile3 CajonesPortamonedas\CajonWarningTime
  bool CashDro_Activado = false;  // IniFile3 CashDro\Activado
  std::string PathRequest;  // IniFile3 CashDro\PathRequest
  std::string PathResponse;  // IniFile3 CashDro\PathResponse
  bool CambioAuto = false;  // IniFile3 CashDro\CambioAuto
  bool SmartTill_Activado = false;  // IniFile3 SmartTill\Activado
  std::string SmartTill_Path;  // IniFile3 SmartTill\Path
  bool Debug = false;  // IniFile3 SmartTill\Debug
  bool SegundoPlano = false;  // IniFile3 SmartTill\SegundoPlano
  bool CashDroWS_Activado = false;  // IniFile3 CashDroWS\Activado
  std::string CashDroWS_IP;  // IniFile3 CashDroWS\IP (8-bit)
  std::string User;  // IniFile3 CashDroWS\User (8-bit)
  std::string CashDroWS_Password;  // IniFile3 CashDroWS\Password (8-bit)
  std::string CashDroWS_Terminal;  // IniFile3 CashDroWS\Terminal (8-bit)
  int16_t ConceptoEntrada = 0;  // IniFile3 CashDroWS\ConceptoEntrada
  int16_t ConceptoSalida = 0;  // IniFile3 CashDroWS\ConceptoSalida
  bool Cashlogy_Activado = false;  // IniFile3 Cashlogy\Activado
  std::string Cashlogy_Path;  // IniFile3 Cashlogy\Path (8-bit)
  int32_t Cashlogy_Port = 0;  // IniFile3 Cashlogy\Port
  bool CashGuard_Activado = false;  // IniFile3 CashGuard\Activado
  std::string CashGuard_Port;  // IniFile3 CashGuard\Port (8-bit)
  int32_t CashGuard_Terminal = 0;  // IniFile3 CashGuard\Terminal
  bool Active = false;  // IniFile3 SecureMode\Active
  int16_t IntervalLock = 0;  // IniFile3 SecureMode\IntervalLock
  int16_t Trigger = 0;  // IniFile3 SecureMode\Trigger
  int16_t TagIDLength = 0;  // IniFile3 SecureMode\TagIDLength
  std::string TagIDPrefix;  // IniFile3 SecureMode\TagIDPrefix
  int32_t ReaderSpeed = 0;  // IniFile3 SecureMode\ReaderSpeed
  bool OrderCard_Enabled = false;  // IniFile3 OrderCard\Enabled
  std::string ReadTagPrefix;  // IniFile3 OrderCard\ReadTagPrefix
  int16_t TagPosStart = 0;  // IniFile3 OrderCard\TagPosStart
  int16_t TagPosEnd = 0;  // IniFile3 OrderCard\TagPosEnd
  bool TagHex = false;  // IniFile3 OrderCard\TagHex
  std::string FechaInfoAdicional;  // IniFile3 General\FechaInfoAdicional (8-bit)
  bool OcultarUltimaVenta_Enabled = false;  // IniFile3 OcultarUltimaVenta\Enabled
  int32_t Segundos = 0;  // IniFile3 OcultarUltimaVenta\Segundos
  bool CecaBank_Activado = false;  // IniFile1 CecaBank\Activado
  bool ImprimirVenta = false;  // IniFile1 CecaBank\ImprimirVenta
  std::string NumComercio;  // IniFile1 CecaBank\NumComercio (8-bit)
  std::string NumTerminal;  // IniFile1 CecaBank\NumTerminal (8-bit)
  std::string Puerto;  // IniFile1 CecaBank\Puerto (8-bit)
  std::string IdAutVenta;  // IniFile1 CecaBank\IdAutVenta (8-bit)
  std::string TimeoutConex;  // IniFile1 CecaBank\TimeoutConex (8-bit)
  std::string TimeoutUser;  // IniFile1 CecaBank\TimeoutUser (8-bit)
  std::string IPTransFinanPal;  // IniFile1 CecaBank\IPTransFinanPal (8-bit)
  std::string PortTransFinanPal;  // IniFile1 CecaBank\PortTransFinanPal (8-bit)
  std::string NRITransFinanPal;  // IniFile1 CecaBank\NRITransFinanPal (8-bit)
  std::string IPTransFinanAlt;  // IniFile1 CecaBank\IPTransFinanAlt (8-bit)
  std::string PortTransFinanAlt;  // IniFile1 CecaBank\PortTransFinanAlt (8-bit)
  std::string NRITransFinanAlt;  // IniFile1 CecaBank\NRITransFinanAlt (8-bit)
  std::string IPGesPinOnlinePal;  // IniFile1 CecaBank\IPGesPinOnlinePal (8-bit)
  std::string PortGesPinOnlinePal;  // IniFile1 CecaBank\PortGesPinOnlinePal (8-bit)
  std::string NRIGesPinOnlinePal;  // IniFile1 CecaBank\NRIGesPinOnlinePal (8-bit)
  std::string IPGesPinOnlineAlt;  // IniFile1 CecaBank\IPGesPinOnlineAlt (8-bit)
  std::string PortGesPinOnlineAlt;  // IniFile1 CecaBank\PortGesPinOnlineAlt (8-bit)
  std::string NRIGesPinOnlineAlt;  // IniFile1 CecaBank\NRIGesPinOnlineAlt (8-bit)
  std::string IPGesParamPal;  // IniFile1 CecaBank\IPGesParamPal (8-bit)
  std::string PortGesParamPal;  // IniFile1 CecaBank\PortGesParamPal (8-bit)
  std::string IPGesParamAlt;  // IniFile1 CecaBank\IPGesParamAlt (8-bit)
  std::string PortGesParamAlt;  // IniFile1 CecaBank\PortGesParamAlt (8-bit)
  std::string IPGesSoftPal;  // IniFile1 CecaBank\IPGesSoftPal (8-bit)
  std::string PortGesSoftPal;  // IniFile1 CecaBank\PortGesSoftPal (8-bit)
  std::string IPGesSoftAlt;  // IniFile1 CecaBank\IPGesSoftAlt (8-bit)
  std::string PortGesSoftAlt;  // IniFile1 CecaBank\PortGesSoftAlt (8-bit)
  bool EnvioAutFelicitaciones = false;  // IniFile1 Mailing\EnvioAutFelicitaciones
  bool EnvioAutRecCitas = false;  // IniFile1 Mailing\EnvioAutRecCitas
  int32_t AntelacionEnvioRecCitas = 0;  // IniFile1 Mailing\AntelacionEnvioRecCitas
  int32_t ModoAgenda = 0;  // IniFile1 Agenda\ModoAgenda
  bool Sinqro_Activado = false;  // IniFile1 Sinqro\Activado
  std::string Authorization;  // IniFile1 Sinqro\Authorization (8-bit)
  std::string Authentication;  // IniFile1 Sinqro\Authentication (8-bit)
  std::string SellingPointId;  // IniFile1 Sinqro\SellingPointId (8-bit)
  std::string ChannelToken;  // IniFile1 Sinqro\ChannelToken (8-bit)
  std::string VendedorDefecto;  // IniFile1 Sinqro\VendedorDefecto (8-bit)
  std::string ArticuloDefecto;  // IniFile1 Sinqro\ArticuloDefecto (8-bit)
  std::string ArticuloEnvio;  // IniFile1 Sinqro\ArticuloEnvio (8-bit)
  bool CrearClienteAuto = false;  // IniFile1 Sinqro\CrearClienteAuto
  int32_t CantidadActualizar = 0;  // IniFile1 Sinqro\CantidadActualizar
  std::string TarifaDefecto;  // IniFile1 Sinqro\TarifaDefecto (8-bit)
  bool ActualizarArticulosCarta = false;  // IniFile1 Sinqro\ActualizarArticulosCarta
  bool UsarExtras = false;  // IniFile1 Sinqro\UsarExtras
  bool ActualizarExtras = false;  // IniFile1 Sinqro\ActualizarExtras

  // Writes every setting where the key table (ConfigFileClaves.h) keeps it:
  // the ini keys of the terminal's identity always; with DBStorage2 its
  // block, between the start and the commit of its transaction; with
  // DBStorage1 the rest (its own keys and those of the four ini files, the
  // printers' section and the hotel-charge customers), the same way.
  // Nothing is caught: a failing write ends the save with its error, what
  // was written stays written and the storage's transaction stays open.
  void GuardarConfiguracion() override;
  // The path of a setting that can differ per terminal profile: unchanged
  // while ConfVisualTerminal is off; with it on, the profile's code is put
  // after the first backslash ("Botonera\T01\NumColBotonesArticulo"), or
  // replaces a path without one ("General" becomes "T01").
  std::string RutaTerminal(const std::string& ruta) const;
  // Deletes the "Marvino_CliGasto" subtree of DBStorage1 and writes one
  // value per hotel-charge customer under its number.
  void GuardarClientesGastoMarvino();
  // Section and key joined by the storage's path rule; empty without
  // DBStorage1.
  std::string RutaClienteGasto(const std::string& seccion, const std::string& clave) const;
  // Frees every hotel-charge entry and empties the list.
  void LimpiarClientesGastoMarvino();
};

}  // namespace qv::business
