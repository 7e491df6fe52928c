/*
 * Moves the dialog's settings between the ini file and a PanelSettings value. Loading fills the
 * fields, keeping ports and typed numbers as text; the checks work on that text; saving turns the
 * fields into a list of ini entries that Save hands to the file in one call. The Campos lists,
 * which pair a control's name with a pointer to its field, serve both sides: the Invalid methods
 * return the name of the first bad control, and the Entradas methods throw on the same fields
 * before they build anything.
 */
#include "gui/config/PanelSettings.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <utility>
#include <vector>

#include "platform/runtime/Exception.h"
#include "platform/runtime/UUE.h"

namespace qv::gui {

namespace {

// Returns text because the fields behind number edits hold what the user typed, which may not be a
// number until it is checked.
std::string Int(const qv::IniFile& ini, const char* sec, const char* key, int def) {
  return std::to_string(ini.ReadInteger(sec, key, def));
}

}  // namespace

// Accepts spaces around the number, one optional sign and then digits only, within 32 bits. " +7 "
// gives 7, while "", "-", "1 2" and "3.5" give no value. Other blanks, such as a tab, are refused.
std::optional<int32_t> EnteroEstricto(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  if (i == n) return std::nullopt;
  bool neg = false;
  if (text[i] == '+' || text[i] == '-') {
    neg = text[i] == '-';
    ++i;
  }
  if (i == n) return std::nullopt;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    v = v * 10 + (text[i] - '0');
    // The limit is one above INT32_MAX so that the digits of "-2147483648" get through before the
    // sign is applied. Stopping here also keeps v far from the 64-bit limit, however many digits
    // the text has.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (neg) v = -v;
  // Without a sign, 2147483648 passes the loop and is refused here; with a minus it is exactly
  // INT32_MIN and is accepted.
  if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(v);
}

std::string CodificarPassword(const std::string& clear) { return qv::UUEncode(clear, ' ', ""); }

std::string DecodificarPassword(const std::string& stored) { return qv::UUDecode(stored); }

bool ProtegerFicheroAjustes(const std::string& path) {
  // The uid of -1 leaves the owner unchanged, so only the group is set. A missing group or a
  // failed chown does not alter the result, which tells only whether the mode was set.
  if (struct group* g = ::getgrnam("quiventa")) (void)::chown(path.c_str(), static_cast<uid_t>(-1), g->gr_gid);
  // Mode 0640: the owner reads and writes, the group only reads, and others have no access.
  return ::chmod(path.c_str(), 0640) == 0;
}

// Each default here applies when the key is missing from the file. The key names must stay equal
// to those in EntradasPrestaShop, or a saved value would not be found at the next load.
void PanelSettings::LoadPrestaShop(const qv::IniFile& ini) {
  const char* s = kSecPrestaShop;
  bdOrdalisERP = ini.ReadString(s, "BD Ordalis ERP", "");
  urlPrestaShop = ini.ReadString(s, "URL PrestaShop", "");
  intervaloPedidos = Int(ini, s, "Intervalo pedidos", 30);
  tipoIntervaloPedidos = ini.ReadInteger(s, "Tipo intervalo pedidos", 1);
  intervaloProductos = Int(ini, s, "Intervalo productos", 30);
  tipoIntervaloProductos = ini.ReadInteger(s, "Tipo intervalo productos", 1);
  versionPrestaShop = ini.ReadInteger(s, "Version PrestaShop", 0);
  pedidoMinimo = Int(ini, s, "Pedido minimo", 1);
  timeout = Int(ini, s, "Timeout", 30);
  idLang = ini.ReadString(s, "Id lang", "1");
  idAlmacen = ini.ReadInteger(s, "Id Almacen PrestaShop", -1);
  almacen = ini.ReadString(s, "Almacen PrestaShop", "");
  stockExportar = ini.ReadInteger(s, "Stock a Exportar", -1);
  webserviceApiKey = ini.ReadString(s, "Webservice API Key", "");
  idSerie = ini.ReadInteger(s, "Id Serie PrestaShop", -1);
  serie = ini.ReadString(s, "Serie PrestaShop", "");
  importarStock = ini.ReadBool(s, "Importar Stock", false);
  importarPedidosPendientes = ini.ReadBool(s, "Importar Pedidos Pendientes", false);
  productosVisibles = ini.ReadBool(s, "Productos Visibles", false);
  urlWebservice = ini.ReadBool(s, "Url webservice", false);
  tarifaImportar = ini.ReadInteger(s, "Tarifa importar", 0);
  tarifaExportar = ini.ReadInteger(s, "Tarifa exportar", 0);
  notificaciones = ini.ReadBool(s, "Notificaciones", false);
  ipServidor = ini.ReadString(s, "IpServidor", "127.0.0.1");
  ipEmpresa = ini.ReadString(s, "IpEmpresa", "127.0.0.1");
  // Both ports are read as text, for the same reason as HttpPort in LoadService.
  puertoServidor = ini.ReadString(s, "PuertoServidor", "3050");
  puertoEmpresa = ini.ReadString(s, "PuertoEmpresa", "3050");
  automatizarValores = ini.ReadBool(s, "Automatizar valores", false);
  // A missing key means on for this switch and the next two, and also for
  // pedidosPropiedadesDinamicas and actualizarPedidoMin; the other switches of this section start
  // off.
  imagenStream = ini.ReadBool(s, "Imagen Stream", true);
  imagenesCombinaciones = ini.ReadBool(s, "Imagenes Combinaciones", true);
  actualizarDescripciones = ini.ReadBool(s, "Actualizar descripciones", true);
  actualizarCategoria = ini.ReadBool(s, "Actualizar categoria", false);
  subfamiliaAsociada = ini.ReadBool(s, "Subfamilia asociada", false);
  userAgent = ini.ReadString(s, "UserAgent", "Embarcadero URI Client/1.0");
  protocoloSSL = ini.ReadInteger(s, "ProtocoloSSL", 0);
  pedidosEstado = ini.ReadBool(s, "Pedidos estado", false);
  propiedadesDinamicas = ini.ReadInteger(s, "Propiedades dinamicas", 0);
  pedidosPropiedadesDinamicas = ini.ReadBool(s, "Pedidos propiedades dinamicas", true);
  noServirPedidos = ini.ReadBool(s, "No servir pedidos", false);
  litrosObservaciones = ini.ReadBool(s, "Litros Observaciones", false);
  aplicarTarifaCliente = ini.ReadBool(s, "Aplicar Tarifa Cliente", false);
  aplicarFormaPago = ini.ReadBool(s, "Aplicar Forma Pago", false);
  actualizarPedidoMin = ini.ReadBool(s, "Actualizar Pedido Min", true);
  eliminarImagenes = ini.ReadBool(s, "Eliminar Imagenes", false);
  debug = ini.ReadBool(s, "Debug", false);
  calcularIVAPedidos = ini.ReadBool(s, "Calcular IVA Pedidos", false);
}

void PanelSettings::LoadService(const qv::IniFile& ini) {
  // Shown as stored, so that a stored value that is no port is seen (and
  // refused at the save) instead of turning into the default unseen.
  httpPort = ini.ReadString(kSecDataSnap, "HttpPort", "8085");
  // Unlike the port above, this and the other limits go through ReadInteger, so the edit shows the
  // number that was read and not the stored characters.
  maxMBDoc = Int(ini, kSecDataSnap, "MaxMBDoc", 5);
  maxMem = Int(ini, kSecDataSnap, "MaxMem", 500);
  habilitarNoIp = ini.ReadBool(kSecNoIp, "HabilitarNoIp", false);
  noIpHost = ini.ReadString(kSecNoIp, "Host", "");
  noIpUsuario = ini.ReadString(kSecNoIp, "Usuario", "");
  // A password whose decoding throws a qv::Exception leaves the field as it was, and the rest of
  // the service settings still load. The mail password below is handled the same way.
  try {
    noIpPassword = DecodificarPassword(ini.ReadString(kSecNoIp, "Password", ""));
  } catch (const qv::Exception&) {
  }
  habilitarEnvio = ini.ReadBool(kSecEmail, "HabilitarEnvio", false);
  destinatarios = ini.ReadString(kSecEmail, "Destinatarios", "");
  remitente = ini.ReadString(kSecEmail, "Remitente", "");
  dirRemitente = ini.ReadString(kSecEmail, "DirRemitente", kRemitentePorDefecto);
  smtp = ini.ReadString(kSecEmail, "SMTP", "");
  smtpPort = ini.ReadString(kSecEmail, "SMTPPort", "587");
  mailUsuario = ini.ReadString(kSecEmail, "Usuario", "");
  try {
    mailPassword = DecodificarPassword(ini.ReadString(kSecEmail, "Password", ""));
  } catch (const qv::Exception&) {
  }
  tls = ini.ReadBool(kSecEmail, "TLS", false);
  autenticacion = ini.ReadBool(kSecEmail, "Autenticacion", false);
  medida = ini.ReadInteger(kSecEmail, "Medida", 0);
  cantidad = Int(ini, kSecEmail, "Cantidad", 10);
  versionSSL = ini.ReadInteger(kSecEmail, "Version SSL", 0);
}

namespace {
using Campos = std::vector<std::pair<const char*, const std::string*>>;
// The result points into the list that was passed in, so it is valid only while that list lives.
// The order of the list decides which of several bad fields is reported.
const Campos::value_type* PrimerInvalido(const Campos& fields) {
  for (const auto& f : fields)
    if (!EnteroEstricto(*f.second)) return &f;
  return nullptr;
}
const Campos::value_type* PrimerPuertoInvalido(const Campos& fields) {
  for (const auto& f : fields)
    if (!Puerto(*f.second)) return &f;
  return nullptr;
}
// Copies the name into a string of its own. The callers pass a pointer into a temporary list that
// is gone at the end of their return statement, so the pointer itself must not be kept. A null
// pointer, meaning no bad field, becomes an empty optional.
std::optional<std::string> Nombre(const Campos::value_type* f) {
  if (!f) return std::nullopt;
  return std::string(f->first);
}
}  // namespace

std::vector<std::string> PuertosGuardadosNoValidos(const qv::IniFile& ini) {
  std::vector<std::string> out;
  // The first pair is written with its type because the braced list needs one typed element to
  // deduce from; the others are converted to it.
  for (const auto& [sec, key] : {std::pair<const char*, const char*>{kSecPrestaShop, "PuertoServidor"},
                                 {kSecPrestaShop, "PuertoEmpresa"},
                                 {kSecDataSnap, "HttpPort"},
                                 {kSecEmail, "SMTPPort"}}) {
    // A missing key is skipped because the load then uses its default. A key that is present with
    // an empty value is still checked.
    if (!ini.ValueExists(sec, key)) continue;
    const std::string value = ini.ReadString(sec, key, "");
    if (!Puerto(value))
      out.push_back(qv::core::TextoPuertoGuardadoNoValido(value, sec, key, ini.FileName()));
  }
  return out;
}

namespace {
// The list holds pointers to the fields of s, so s must outlive it. A number field added to the
// settings belongs here too if EntradasPrestaShop converts it with num.
Campos CamposEnteroPrestaShop(const PanelSettings& s) {
  return {{"edPedidoMinimo", &s.pedidoMinimo},
          {"edIntervaloPedidos", &s.intervaloPedidos},
          {"edIntervaloActualizarProductos", &s.intervaloProductos},
          {"edTimeout", &s.timeout}};
}
// The port of the REST server is a port edit like the others, checked as one.
Campos CamposEnteroServicio(const PanelSettings& s) {
  return {{"edMaxMBDoc", &s.maxMBDoc}, {"edMaxMem", &s.maxMem}, {"edRepeticionMail", &s.cantidad}};
}
Campos CamposPuertoPrestaShop(const PanelSettings& s) {
  return {{"edPuertoSistema", &s.puertoServidor}, {"edPuertoEmpresa", &s.puertoEmpresa}};
}
Campos CamposPuertoServicio(const PanelSettings& s) {
  // edPuerto is the edit of the SMTP port, not one of the two ports listed in
  // CamposPuertoPrestaShop.
  return {{"edHttpPort", &s.httpPort}, {"edPuerto", &s.smtpPort}};
}
}  // namespace

// An empty result means that every number of this section is valid. The ports are asked for
// separately, so a caller needs both methods to know that EntradasPrestaShop will not throw.
std::optional<std::string> PanelSettings::InvalidPrestaShopField() const {
  return Nombre(PrimerInvalido(CamposEnteroPrestaShop(*this)));
}

std::optional<std::string> PanelSettings::InvalidPrestaShopPort() const {
  return Nombre(PrimerPuertoInvalido(CamposPuertoPrestaShop(*this)));
}

std::optional<std::string> PanelSettings::InvalidServicePort() const {
  return Nombre(PrimerPuertoInvalido(CamposPuertoServicio(*this)));
}

std::optional<std::string> PanelSettings::InvalidServiceField() const {
  return Nombre(PrimerInvalido(CamposEnteroServicio(*this)));
}

namespace {

// The entries of a save, as the ini writer's calls would give them.
struct Entradas {
  // Held by reference: the entries go straight into the caller's vector, in the order of the
  // calls, and the vector must outlive this object.
  std::vector<qv::IniEntry>& out;
  void WriteString(const char* sec, const char* key, const std::string& value) { out.push_back({sec, key, value}); }
  void WriteInteger(const char* sec, const char* key, int32_t value) { WriteString(sec, key, std::to_string(value)); }
  void WriteBool(const char* sec, const char* key, bool value) { WriteString(sec, key, value ? "1" : "0"); }
};

// The first field that is no whole number, then the first that is no port,
// told by its text as the form tells it.
void Comprobar(const Campos& enteros, const Campos& puertos) {
  // Whole numbers come before ports, so with a bad timeout "abc" and a bad port the message is
  // about 'abc'.
  if (const auto* f = PrimerInvalido(enteros)) throw qv::EConvertError("'" + *f->second + "' no es un valor entero válido");
  if (const auto* f = PrimerPuertoInvalido(puertos)) throw qv::EConvertError(TextoPuertoNoValido(*f->second));
}

}  // namespace

std::vector<qv::IniEntry> PanelSettings::EntradasPrestaShop() const {
  // Must stay first: num below dereferences the result of EnteroEstricto without testing it, which
  // is valid only because each field given to it has passed this check.
  Comprobar(CamposEnteroPrestaShop(*this), CamposPuertoPrestaShop(*this));
  std::vector<qv::IniEntry> out;
  Entradas ini{out};
  const char* s = kSecPrestaShop;
  auto num = [](const std::string& t) { return *EnteroEstricto(t); };
  ini.WriteString(s, "BD Ordalis ERP", bdOrdalisERP);
  ini.WriteString(s, "URL PrestaShop", urlPrestaShop);
  // Numbers are written back from their value, so " +05 " is saved as "5".
  ini.WriteString(s, "Pedido minimo", std::to_string(num(pedidoMinimo)));
  ini.WriteInteger(s, "Intervalo pedidos", num(intervaloPedidos));
  ini.WriteInteger(s, "Tipo intervalo pedidos", tipoIntervaloPedidos);
  ini.WriteInteger(s, "Intervalo productos", num(intervaloProductos));
  ini.WriteInteger(s, "Tipo intervalo productos", tipoIntervaloProductos);
  ini.WriteInteger(s, "Version PrestaShop", versionPrestaShop);
  ini.WriteInteger(s, "Timeout", num(timeout));
  // Stays text throughout and is in neither list of Comprobar, so it is saved exactly as it
  // stands.
  ini.WriteString(s, "Id lang", idLang);
  ini.WriteString(s, "Webservice API Key", webserviceApiKey);
  ini.WriteInteger(s, "Id Almacen PrestaShop", idAlmacen);
  ini.WriteString(s, "Almacen PrestaShop", almacen);
  ini.WriteString(s, "Id Serie PrestaShop", std::to_string(idSerie));
  ini.WriteString(s, "Serie PrestaShop", serie);
  ini.WriteInteger(s, "Stock a Exportar", stockExportar);
  // The switches of this section go through WriteInteger as 1 or 0, which gives the same text as
  // WriteBool does in EntradasServicio.
  ini.WriteInteger(s, "Importar Stock", importarStock ? 1 : 0);
  ini.WriteInteger(s, "Importar Pedidos Pendientes", importarPedidosPendientes ? 1 : 0);
  ini.WriteInteger(s, "Productos Visibles", productosVisibles ? 1 : 0);
  ini.WriteInteger(s, "Url webservice", urlWebservice ? 1 : 0);
  ini.WriteInteger(s, "Tarifa importar", tarifaImportar);
  ini.WriteInteger(s, "Tarifa exportar", tarifaExportar);
  ini.WriteInteger(s, "Notificaciones", notificaciones ? 1 : 0);
  ini.WriteString(s, "IpServidor", ipServidor);
  ini.WriteString(s, "IpEmpresa", ipEmpresa);
  // The two ports are checked above but saved as their text stands, without the conversion the
  // other numbers get.
  ini.WriteString(s, "PuertoServidor", puertoServidor);
  ini.WriteString(s, "PuertoEmpresa", puertoEmpresa);
  ini.WriteInteger(s, "Automatizar valores", automatizarValores ? 1 : 0);
  ini.WriteInteger(s, "Imagen Stream", imagenStream ? 1 : 0);
  ini.WriteInteger(s, "Imagenes Combinaciones", imagenesCombinaciones ? 1 : 0);
  ini.WriteInteger(s, "Actualizar descripciones", actualizarDescripciones ? 1 : 0);
  ini.WriteInteger(s, "Actualizar categoria", actualizarCategoria ? 1 : 0);
  ini.WriteInteger(s, "Subfamilia asociada", subfamiliaAsociada ? 1 : 0);
  ini.WriteString(s, "UserAgent", userAgent);
  ini.WriteInteger(s, "ProtocoloSSL", protocoloSSL);
  ini.WriteInteger(s, "Pedidos estado", pedidosEstado ? 1 : 0);
  ini.WriteInteger(s, "Propiedades dinamicas", propiedadesDinamicas);
  ini.WriteInteger(s, "Pedidos propiedades dinamicas", pedidosPropiedadesDinamicas ? 1 : 0);
  ini.WriteInteger(s, "No servir pedidos", noServirPedidos ? 1 : 0);
  ini.WriteInteger(s, "Litros Observaciones", litrosObservaciones ? 1 : 0);
  ini.WriteInteger(s, "Aplicar Tarifa Cliente", aplicarTarifaCliente ? 1 : 0);
  ini.WriteInteger(s, "Aplicar Forma Pago", aplicarFormaPago ? 1 : 0);
  ini.WriteInteger(s, "Actualizar Pedido Min", actualizarPedidoMin ? 1 : 0);
  ini.WriteInteger(s, "Eliminar Imagenes", eliminarImagenes ? 1 : 0);
  ini.WriteInteger(s, "Debug", debug ? 1 : 0);
  ini.WriteInteger(s, "Calcular IVA Pedidos", calcularIVAPedidos ? 1 : 0);
  return out;
}

std::vector<qv::IniEntry> PanelSettings::EntradasServicio() const {
  Comprobar(CamposEnteroServicio(*this), CamposPuertoServicio(*this));
  std::vector<qv::IniEntry> out;
  Entradas ini{out};
  auto num = [](const std::string& t) { return *EnteroEstricto(t); };
  // httpPort is checked as a port and not as a whole number, so num may be used on it only as long
  // as Puerto accepts nothing that EnteroEstricto refuses.
  ini.WriteInteger(kSecDataSnap, "HttpPort", num(httpPort));
  ini.WriteInteger(kSecDataSnap, "MaxMBDoc", num(maxMBDoc));
  ini.WriteInteger(kSecDataSnap, "MaxMem", num(maxMem));
  ini.WriteBool(kSecNoIp, "HabilitarNoIp", habilitarNoIp);
  ini.WriteString(kSecNoIp, "Host", noIpHost);
  ini.WriteString(kSecNoIp, "Usuario", noIpUsuario);
  // The field holds the clear text and only the entry is encoded; LoadService does the reverse.
  ini.WriteString(kSecNoIp, "Password", CodificarPassword(noIpPassword));
  ini.WriteString(kSecEmail, "Destinatarios", destinatarios);
  ini.WriteString(kSecEmail, "Remitente", remitente);
  ini.WriteString(kSecEmail, "DirRemitente", dirRemitente);
  ini.WriteString(kSecEmail, "SMTP", smtp);
  // Saved as text, unlike HttpPort, which is converted to a number first.
  ini.WriteString(kSecEmail, "SMTPPort", smtpPort);
  // The keys "Usuario" and "Password" also exist in the No-IP section; only the section name keeps
  // the two accounts apart.
  ini.WriteString(kSecEmail, "Usuario", mailUsuario);
  ini.WriteString(kSecEmail, "Password", CodificarPassword(mailPassword));
  ini.WriteBool(kSecEmail, "TLS", tls);
  ini.WriteBool(kSecEmail, "Autenticacion", autenticacion);
  ini.WriteInteger(kSecEmail, "Cantidad", num(cantidad));
  ini.WriteInteger(kSecEmail, "Medida", medida);
  ini.WriteBool(kSecEmail, "HabilitarEnvio", habilitarEnvio);
  ini.WriteInteger(kSecEmail, "Version SSL", versionSSL);
  return out;
}

// Writes the chosen sections together or not at all as far as validation goes: a bad field throws
// qv::EConvertError while the entries are being built, before the file is touched. With both flags
// true, a bad SMTP port therefore keeps the PrestaShop section from being written too.
void PanelSettings::Save(qv::IniFile& ini, bool prestashop, bool service) const {
  std::vector<qv::IniEntry> all;
  if (prestashop) all = EntradasPrestaShop();
  if (service) {
    const auto more = EntradasServicio();
    all.insert(all.end(), more.begin(), more.end());
  }
  // The single write comes after both lists are complete; writing each section as it is built
  // would leave the first one saved when the second throws.
  ini.WriteStrings(all);
}

}  // namespace qv::gui
