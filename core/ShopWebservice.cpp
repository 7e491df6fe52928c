/*
 * Builds and sends the requests to the shop's webservice and handles the XML they carry.
 * ShopSettings::Read takes a snapshot of the settings, ShopUrl forms the address from it and the
 * Preparar functions set up a client; EnviarGet or EnviarXml then sends, noting the address for
 * the step active on the thread. LeerRespuestaXml turns a reply into a document, the
 * AsignarValorNodo family fills it and CuerpoXml makes it a body again. MaskWsKey and OcultarClave
 * hide the key in texts.
 */
#include "core/ShopWebservice.h"

#include <charconv>
#include <chrono>
#include <system_error>

#include "platform/http/Url.h"
#include "platform/runtime/Format.h"

namespace qv::core {

using qv::http::HttpClient;
using qv::http::HttpResponse;

namespace {
constexpr const char* kClaveWebservice = "Webservice API Key";
}  // namespace

// The values come from one settings object, even if another is swapped in meanwhile. Without an
// object the defaults of ShopSettings stand.
ShopSettings ShopSettings::Read(const SettingsHolder& settings) {
  ShopSettings s;
  const std::shared_ptr<qv::IniFile> ini = settings.Get();
  if (!ini) return s;
  s.url = ini->ReadString(kSeccionPrestaShop, "URL PrestaShop", "");
  s.key = ini->ReadString(kSeccionPrestaShop, kClaveWebservice, "");
  // Just the value 1 puts the key in the address; other numbers leave it to the credentials.
  s.keyInUrl = ini->ReadInteger(kSeccionPrestaShop, "Url webservice", 0) == 1;
  s.timeoutSeconds = ini->ReadInteger(kSeccionPrestaShop, "Timeout", 30);
  s.idLang = ini->ReadString(kSeccionPrestaShop, "Id lang", "1");
  s.debug = ini->ReadInteger(kSeccionPrestaShop, "Debug", 0);
  return s;
}

// Without a log function the message is dropped, so callers need no check of their own.
void ShopContext::Log(uint8_t nivel, const std::string& categoria, const std::string& mensaje) const {
  if (log) log(nivel, true, categoria, "-", mensaje);
}

// Ids end up in the path of an address, so a text that is not a decimal id is refused before it
// could change the path or the query.
std::string ShopId(std::string_view id) {
  if (!qv::http::IsDecimalId(id))
    throw EShopRequestRefused("Identificador no válido para el servicio web: '" + std::string(id) + "'");
  return std::string(id);
}

std::string ShopId(int64_t id) {
  if (id < 0) throw EShopRequestRefused("Identificador no válido para el servicio web: " + std::to_string(id));
  return std::to_string(id);
}

// The caller chooses the joining sign in `keyPart`: "?ws_key=" when the address has no query yet,
// "&ws_key=" when it has one. With the key kept out of addresses, `keyPart` is dropped whole,
// including a '/' it may begin with.
std::string ShopUrl(const ShopSettings& s, std::string_view pathAndQuery, std::string_view keyPart) {
  std::string url = s.url;
  url += pathAndQuery;
  if (s.keyInUrl) {
    url += keyPart;
    url += qv::http::UrlEncode(s.key);
  }
  return url;
}

std::string MaskWsKey(std::string_view url) {
  std::string out(url);
  static constexpr std::string_view kName = "ws_key=";
  size_t pos = 0;
  while ((pos = out.find(kName, pos)) != std::string::npos) {
    // The name counts only at the start of a parameter: "?ws_key=AB&x=1" becomes
    // "?ws_key=********&x=1", while "?my_ws_key=AB" stays as it is.
    const bool starts = pos == 0 || out[pos - 1] == '?' || out[pos - 1] == '&';
    pos += kName.size();
    if (!starts) continue;
    size_t end = out.find_first_of("&#", pos);
    if (end == std::string::npos) end = out.size();
    out.replace(pos, end - pos, "********");
    // Steps over the eight asterisks just written, so the search goes on behind them.
    pos += 8;
  }
  return out;
}

std::string OcultarClave(std::string_view texto, const std::string& key) {
  std::string out = MaskWsKey(texto);
  // An empty key would be found at every position and the loop below would not end.
  if (key.empty()) return out;
  // The key may stand in a text as it is or as ShopUrl encodes it, so both forms are replaced.
  for (const std::string& forma : {key, qv::http::UrlEncode(key)}) {
    size_t pos = 0;
    while ((pos = out.find(forma, pos)) != std::string::npos) {
      out.replace(pos, forma.size(), "********");
      pos += 8;
    }
  }
  return out;
}

HttpClient CrearClientePreautenticado() {
  HttpClient client(qv::http::ClientKind::PreAuthenticating);
  client.SetFollowRedirects(true);
  return client;
}

// Both functions set here keep a reference to `settings`, not a copy: the holder has to outlive
// the client. In return, a reloaded key or timeout applies without making the client again.
HttpClient CrearClienteRetado(const SettingsHolder& settings) {
  HttpClient client(qv::http::ClientKind::Challenged);
  // The PUTs, POSTs and picture posts wait as long as the GETs do: a shop
  // that trickles its reply holds the caller (and the data module's lock)
  // no longer than "Timeout" allows, read again at every request.
  client.SetTimeoutSource([&settings] { return TiemposTienda(ShopSettings::Read(settings)); });
  client.SetFollowRedirects(true);
  client.SetAuthEvent([&settings](const qv::http::AuthChallenge&) {
    return NetHTTPClient1AuthEvent(settings, AuthTarget::Server);
  });
  // The key goes with the first request: the shop asks for it anyway, and
  // waiting for its 401 costs a round trip on every first request.
  client.SetPreemptiveAuthentication(true);
  return client;
}

// A "Timeout" of zero or less falls back to the default of ShopSettings for reading.
std::chrono::milliseconds TiempoLectura(const ShopSettings& s) {
  const int64_t segundos = s.timeoutSeconds > 0 ? s.timeoutSeconds : ShopSettings().timeoutSeconds;
  return std::chrono::milliseconds(segundos * 1000);
}

HttpClient::Timeouts TiemposTienda(const ShopSettings& s) {
  // The connect time takes the setting as it is, without that fallback. The widening to 64 bits
  // comes before the multiplication, which would overflow 32 bits from 2147484 seconds on.
  return {std::chrono::milliseconds(static_cast<int64_t>(s.timeoutSeconds) * 1000), TiempoLectura(s)};
}

namespace {
void PrepararTiempos(HttpClient& client, const ShopSettings& s) {
  const HttpClient::Timeouts t = TiemposTienda(s);
  client.SetConnectTimeout(t.connect);
  client.SetReadTimeout(t.read);
}
}  // namespace

void PrepararClienteGet(HttpClient& client, const ShopSettings& s, const std::string& userAgent) {
  // The webservice takes the key as the user name, with an empty password.
  PrepararClienteGet(client, s, userAgent, s.key, "");
}

void PrepararClienteGet(HttpClient& client, const ShopSettings& s, const std::string& userAgent,
                        const std::string& usuario, const std::string& clave) {
  client.SetFollowRedirects(true);
  PrepararTiempos(client, s);
  client.SetPreemptiveAuthentication(true);
  client.SetCredentials(usuario, clave);
  client.RequestHeaders().Set("Accept", "text/html, */*");
  client.SetUserAgent(userAgent);
}

// Clears the headers first, so none set for an earlier request goes out with the deletion;
// PrepararClienteGet replaces its own headers and leaves others in place.
void PrepararClienteDelete(HttpClient& client, const ShopSettings& s, const std::string& userAgent) {
  client.RequestHeaders().Clear();
  client.SetFollowRedirects(true);
  PrepararTiempos(client, s);
  client.SetPreemptiveAuthentication(true);
  client.SetCredentials(s.key, "");
  client.SetUserAgent(userAgent);
}

// Sets neither times nor credentials: a client from CrearClienteRetado gets both from the
// functions installed there.
void PrepararClienteRetado(HttpClient& client, const std::string& userAgent) {
  client.RequestHeaders().Clear();
  client.RequestHeaders().Set("Accept", "text/html,*/*");
  client.SetUserAgent(userAgent);
}

namespace {

// The innermost step of this thread, null outside a step; being thread_local, it keeps the
// requests of parallel tasks apart without a lock.
thread_local TPeticionesDelPaso* t_paso = nullptr;

// The URL without the scheme and the address, and without any ws_key
// parameter: "/api/countries/6".
std::string RecursoDeUrl(std::string_view url) {
  const size_t esquema = url.find("://");
  // The search starts behind "://", so the first '/' found begins the path; an address that ends
  // with the host gives "/".
  const size_t inicio = esquema == std::string_view::npos ? 0 : url.find('/', esquema + 3);
  std::string recurso(inicio == std::string_view::npos ? std::string_view("/") : url.substr(inicio));
  static constexpr std::string_view kClave = "ws_key=";
  for (size_t pos = recurso.find(kClave); pos != std::string::npos; pos = recurso.find(kClave, pos)) {
    if (pos == 0 || (recurso[pos - 1] != '?' && recurso[pos - 1] != '&')) {
      pos += kClave.size();
      continue;
    }
    size_t fin = recurso.find('&', pos);
    if (fin == std::string::npos) {
      // Last parameter: "/api/x?a=1&ws_key=K" becomes "/api/x?a=1".
      recurso.erase(pos - 1);  // the parameter and its '?' or '&'
    } else {
      // More parameters follow: "?ws_key=K&a=1" becomes "?a=1". The search resumes at the same
      // position, where the next parameter now begins.
      recurso.erase(pos, fin + 1 - pos);  // the parameter and the '&' after it
    }
  }
  // Removing "?ws_key=K" can leave the '/' that stood before it; without this, one resource would
  // be noted in two ways. A lone "/" stays.
  if (recurso.size() > 1 && recurso.back() == '/') recurso.pop_back();
  return MaskWsKey(recurso);
}

}  // namespace

// Steps nest: the new one remembers the one it covers and the destructor puts that back, so they
// have to end in reverse order and on the thread that began them.
TPeticionesDelPaso::TPeticionesDelPaso() : anterior_(t_paso) { t_paso = this; }

TPeticionesDelPaso::~TPeticionesDelPaso() { t_paso = anterior_; }

void TPeticionesDelPaso::Notar(std::string_view url) {
  // Each request overwrites the one before, and just the innermost step gets it; outside a step
  // nothing is noted.
  if (t_paso) t_paso->ultima_ = RecursoDeUrl(url);
}

HttpResponse EnviarGet(HttpClient& client, const std::string& url) {
  // Noted before sending, so the step knows the address even when Send raises.
  TPeticionesDelPaso::Notar(url);
  return client.Send("GET", url, {}, "application/x-www-form-urlencoded");
}

HttpResponse EnviarXml(HttpClient& client, std::string_view method, const std::string& url,
                       const std::string& body) {
  TPeticionesDelPaso::Notar(url);
  return client.Send(method, url, body, "text/xml");
}

std::optional<qv::http::Credentials> NetHTTPClient1AuthEvent(const SettingsHolder& settings,
                                                             AuthTarget target) {
  // A challenge from something other than the server, such as a proxy, gets no answer, so the
  // shop's key does not go there.
  if (target != AuthTarget::Server) return std::nullopt;
  // The key alone, read as ShopSettings::Read reads it: the answer goes with
  // every request of the challenged client.
  const std::shared_ptr<qv::IniFile> ini = settings.Get();
  const std::string key = ini ? ini->ReadString(kSeccionPrestaShop, kClaveWebservice, "") : std::string();
  // The key is given both as user name and as password; without a settings object both are empty.
  return qv::http::Credentials{key, key};
}

qv::XmlDocument LeerRespuestaXml(std::string_view reply) { return qv::XmlDocument::FromXml(reply); }

// Written from the root element down, so what stands before it in the document is not part of the
// body.
std::string CuerpoXml(const qv::XmlDocument& doc) { return doc.DocumentElement().Xml(); }

// Takes off one tab at most. The result is a view into the caller's text and is valid only as long
// as that text: copy it, as ExportarMarca does, to keep it longer.
std::string_view SinTabuladorInicial(std::string_view reply) {
  if (!reply.empty() && reply.front() == '\t') reply.remove_prefix(1);
  return reply;
}

std::string TextoReal(double value) { return qv::FloatToStr(value, qv::TFormatSettings{}); }

// Writes the shortest digits that read back as the same float, without an exponent: 0.1f gives
// "0.1", where widening it to double first could show the float's rounding error. Should the
// buffer be too small, TextoReal takes over.
std::string TextoRealSimple(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return TextoReal(value);
  std::string text(buffer, result.ptr);
  // Negative zero would otherwise reach the shop with a sign.
  return text == "-0" ? "0" : text;
}

void AsignarValorNodo(const std::string& campo, const std::string& valor, const qv::XmlNode& nodo) {
  nodo.Child(campo).SetText(valor);
}

void AsignarValorNodoReal(const std::string& campo, const qv::XmlNode& nodo, double valor) {
  nodo.Child(campo).SetText(TextoReal(valor));
}

void AsignarValorNodoEntero(const std::string& campo, int32_t valor, const qv::XmlNode& nodo) {
  nodo.Child(campo).SetText(std::to_string(valor));
}

namespace {

// Sets the language entries of `campo` that are "Id lang" or, with
// `tambienVacias`, still empty.
void AsignarEntradasIdioma(std::string_view idLang, const std::string& campo, const std::string& valor,
                           const qv::XmlNode& nodo, bool tambienVacias) {
  // Works on the entries already in the field and adds none: without a matching "language" entry
  // the value is not written. With `idLang` "1" and entries 1 ("Old"), 2 (empty) and 3 ("Text"),
  // entry 1 changes, 2 only with `tambienVacias`, and 3 keeps its text.
  const qv::XmlNode field = nodo.Child(campo);
  for (const qv::XmlNode entry : field.ChildNodes())
    if (entry.NodeName() == "language" &&
        (entry.Attribute("id") == idLang || (tambienVacias && entry.Text().empty())))
      entry.SetText(valor);
}

}  // namespace

void AsignarValorNodoIdioma(std::string_view idLang, const std::string& campo,
                            const std::string& valor, const qv::XmlNode& nodo) {
  AsignarEntradasIdioma(idLang, campo, valor, nodo, false);
}

void AsignarValorNodoIdiomasVacios(std::string_view idLang, const std::string& campo,
                                   const std::string& valor, const qv::XmlNode& nodo) {
  AsignarEntradasIdioma(idLang, campo, valor, nodo, true);
}

// An empty result can mean an empty entry or no entry for that language; the two cannot be told
// apart here.
std::string LeerValorNodoIdioma(std::string_view idLang, const std::string& campo,
                                const qv::XmlNode& nodo) {
  const qv::XmlNode field = nodo.Child(campo);
  for (const qv::XmlNode entry : field.ChildNodes())
    if (entry.NodeName() == "language" && entry.Attribute("id") == idLang) return entry.Text();
  return {};
}

void AsignarValorNodoIdioma(const SettingsHolder& settings, const std::string& campo,
                            const std::string& valor, const qv::XmlNode& nodo) {
  // Reads the settings again at each call. To fill several fields in one language, take `idLang`
  // once from a ShopSettings and use the other overload, since a reload between calls could change
  // it.
  AsignarValorNodoIdioma(ShopSettings::Read(settings).idLang, campo, valor, nodo);
}

std::string LeerValorNodoIdioma(const SettingsHolder& settings, const std::string& campo,
                                const qv::XmlNode& nodo) {
  return LeerValorNodoIdioma(ShopSettings::Read(settings).idLang, campo, nodo);
}

std::string TextoEnviandoPeticion(const std::string& url) {
  // Masked because the address holds the key when "Url webservice" is 1.
  return "Enviando petición al servicio web en la url: " + MaskWsKey(url);
}

// Tells by the headers whether PrestaShop itself answered, rather than a web server or proxy in
// front of it; PonerPortadaSiFalta accepts a 404 as "product gone" only then. Either header is
// enough.
bool EsRespuestaDeLaTienda(const qv::http::HttpHeaders& headers) {
  return headers.Has("PSWS-Version") || headers.Get("X-Powered-By").find("PrestaShop") != std::string::npos;
}

std::string TextoErrorEstado(const std::string& reply) {
  return "Error enviando petición al servicio web: " + reply;
}

std::string TextoErrorEstado(int status, const std::string& reply) {
  return "Error enviando petición al servicio web (" + std::to_string(status) + "): " + reply;
}

std::string TextoTiempoSuperado(const std::string& message) {
  return "Error enviando petición al servicio web: tiempo de espera superado. " + message;
}

std::string TextoExcepcionPeticion(const std::string& message) {
  return "Excepción enviando petición al servicio web: " + message;
}

std::string TextoExcepcionFuera(const std::string& message) {
  return "Excepcion enviando petición al servicio web: " + message;
}

}  // namespace qv::core
