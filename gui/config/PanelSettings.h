// The settings that the configuration form edits in Quiventa.ini: every key
// of the sections "PrestaShop", "DataSnap Server", "No-Ip" and "Email
// avisos" with its stored form and the default the form shows.
//
// PanelSettings holds the values as the form's controls hold them (numbers
// still as typed text, so that a bad entry can be reported by its field).
// Save checks every field first and writes nothing when one is wrong; then
// it writes the keys in the order the file has always been written in, all
// in one write of the file. The two passwords are kept in the file
// UUE-encoded (fill character a blank), on one line whatever their length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/PortSettings.h"
#include "platform/runtime/IniFile.h"

namespace qv::gui {

inline constexpr const char* kSecPrestaShop = "PrestaShop";
inline constexpr const char* kSecDataSnap = "DataSnap Server";
inline constexpr const char* kSecNoIp = "No-Ip";
inline constexpr const char* kSecEmail = "Email avisos";
// The sender address shown when "DirRemitente" is missing.
inline constexpr const char* kRemitentePorDefecto = "avisos@orvalde.com";

struct PanelSettings {
  // PrestaShop
  std::string bdOrdalisERP;
  std::string urlPrestaShop;
  std::string pedidoMinimo = "1";
  std::string intervaloPedidos = "30";
  int tipoIntervaloPedidos = 1;
  std::string intervaloProductos = "30";
  int tipoIntervaloProductos = 1;
  int versionPrestaShop = 0;
  std::string timeout = "30";
  std::string idLang = "1";
  std::string webserviceApiKey;
  int idAlmacen = -1;         // position in the warehouse list
  std::string almacen;        // the chosen warehouse's code
  int idSerie = -1;           // position in the series list
  std::string serie;          // the chosen series' code
  int stockExportar = -1;
  bool importarStock = false;
  bool importarPedidosPendientes = false;
  bool productosVisibles = false;
  bool urlWebservice = false;
  int tarifaImportar = 0;
  int tarifaExportar = 0;
  bool notificaciones = false;
  std::string ipServidor = "127.0.0.1";
  std::string ipEmpresa = "127.0.0.1";
  std::string puertoServidor = "3050";
  std::string puertoEmpresa = "3050";
  bool automatizarValores = false;
  bool imagenStream = true;
  bool imagenesCombinaciones = true;
  bool actualizarDescripciones = true;
  bool actualizarCategoria = false;
  bool subfamiliaAsociada = false;
  std::string userAgent = "Embarcadero URI Client/1.0";
  int protocoloSSL = 0;
  bool pedidosEstado = false;
  int propiedadesDinamicas = 0;
  bool pedidosPropiedadesDinamicas = true;
  bool noServirPedidos = false;
  bool litrosObservaciones = false;
  bool aplicarTarifaCliente = false;
  bool aplicarFormaPago = false;
  bool actualizarPedidoMin = true;
  bool eliminarImagenes = false;
  bool debug = false;
  bool calcularIVAPedidos = false;
  // DataSnap Server
  std::string httpPort = "8085";
  std::string maxMBDoc = "5";
  std::string maxMem = "500";
  // No-Ip
  bool habilitarNoIp = false;
  std::string noIpHost;
  std::string noIpUsuario;
  std::string noIpPassword;  // clear text in memory only
  // Email avisos
  bool habilitarEnvio = false;
  std::string destinatarios;
  std::string remitente;
  std::string dirRemitente = kRemitentePorDefecto;
  std::string smtp;
  std::string smtpPort = "587";
  std::string mailUsuario;
  std::string mailPassword;  // clear text in memory only
  bool tls = false;
  bool autenticacion = false;
  int medida = 0;
  std::string cantidad = "10";
  int versionSSL = 0;

  // Fills section "PrestaShop" / the three service sections from the file.
  void LoadPrestaShop(const qv::IniFile& ini);
  // A password that does not decode leaves its field as it was.
  void LoadService(const qv::IniFile& ini);
  void Load(const qv::IniFile& ini) {
    LoadPrestaShop(ini);
    LoadService(ini);
  }

  // The first field whose text is not a whole number, by the name of its
  // control (e.g. "edTimeout"); nothing when all are. PrestaShop fields come
  // first, then the service's.
  std::optional<std::string> InvalidPrestaShopField() const;
  std::optional<std::string> InvalidServiceField() const;
  std::optional<std::string> InvalidField() const {
    auto f = InvalidPrestaShopField();
    return f ? f : InvalidServiceField();
  }

  // The first port edit ("edPuertoSistema", "edPuertoEmpresa"; "edHttpPort",
  // "edPuerto") that does not hold a port (Puerto below); nothing when all
  // do. The port edits are not among the whole-number fields above.
  std::optional<std::string> InvalidPrestaShopPort() const;
  std::optional<std::string> InvalidServicePort() const;

  // The keys of section "PrestaShop" / of the three service sections in the
  // order they are written; EConvertError when a field of theirs is invalid.
  std::vector<qv::IniEntry> EntradasPrestaShop() const;
  std::vector<qv::IniEntry> EntradasServicio() const;
  // Writes the chosen sections in their order in one write of the whole
  // file: EConvertError (nothing written) when a field is invalid,
  // EFileError (nothing written) when the file cannot be written.
  void Save(qv::IniFile& ini, bool prestashop, bool service) const;
  void SavePrestaShop(qv::IniFile& ini) const { Save(ini, true, false); }
  void SaveService(qv::IniFile& ini) const { Save(ini, false, true); }
};

// Encoded form of a password as stored, and back (EConvertError when the
// text is not an encoded one).
std::string CodificarPassword(const std::string& clear);
std::string DecodificarPassword(const std::string& stored);

// Narrows the settings file to its owner and the service's group (mode
// 0640; the group "quiventa" when that group exists). False when the mode
// could not be set.
bool ProtegerFicheroAjustes(const std::string& path);

// The strict text-to-integer conversion of the numeric edits: optional
// blanks, an optional sign and decimal digits only.
std::optional<int32_t> EnteroEstricto(const std::string& text);

// What a port is, and the text that refuses one that is not, the same for
// every port edit as for the data module and the service.
using qv::core::Puerto;
using qv::core::TextoPuertoNoValido;
// The ports stored in the settings file ("PuertoServidor", "PuertoEmpresa",
// "HttpPort", "SMTPPort") that are there but are no port, each told with its
// key and the file (qv::core::TextoPuertoGuardadoNoValido); a missing key is
// no fault (its default stands).
std::vector<std::string> PuertosGuardadosNoValidos(const qv::IniFile& ini);

}  // namespace qv::gui
