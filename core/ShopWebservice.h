// The one way the connector talks to the shop's webservice: the settings an
// access reads, the preparation of the two client kinds, the URL forms with
// the placing of the webservice key, the XML body conventions and the helpers
// that set and read fields of a shop XML node.
//
// Every operation reads the settings again at each call (ShopSettings::Read),
// so a saved change reaches the next request.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/LogFiles.h"
#include "core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace qv::core {

inline constexpr const char* kSeccionPrestaShop = "PrestaShop";
inline constexpr const char* kUserAgentPorDefecto = "Embarcadero URI Client/1.0";

// A request refused before anything is sent (an id that is not a plain
// decimal number, for example).
class EShopRequestRefused : public qv::Exception {
 public:
  using Exception::Exception;
};

// The log writer the shop units write their records with (level, to the user
// log too, category, origin, message); the data module hands in EscribirLog.
using ShopLogWriter = std::function<void(uint8_t nivel, bool usuario, const std::string& categoria,
                                         const std::string& origen, const std::string& mensaje)>;

// The settings of section "PrestaShop" that a shop access reads.
struct ShopSettings {
  std::string url;          // "URL PrestaShop", used as stored
  std::string key;          // "Webservice API Key"
  bool keyInUrl = false;    // "Url webservice" 1
  int timeoutSeconds = 30;  // "Timeout"
  std::string idLang = "1"; // "Id lang"
  int debug = 0;            // "Debug"

  // A snapshot of the current settings object; defaults when there is none.
  static ShopSettings Read(const SettingsHolder& settings);
};

// What the shop units need of the data module: its settings, its user agent
// (read once at start), its three shop clients and its log writer. A client
// serves one request at a time: callers on several threads either hold the
// data module's lock around an operation or hand in clients of their own.
struct ShopContext {
  const SettingsHolder& settings;
  std::string userAgent;
  qv::http::HttpClient& idHttp;   // pre-authenticating: the GETs
  qv::http::HttpClient& idHttp1;  // pre-authenticating: the image DELETEs
  qv::http::HttpClient& netHttp;  // challenged: PUT, POST and the rest
  ShopLogWriter log;

  void Log(uint8_t nivel, const std::string& categoria, const std::string& mensaje) const;
};

// --- URLs -------------------------------------------------------------------

// The id as it stands when it is a plain decimal number (1 to 18 digits);
// otherwise EShopRequestRefused, so that no outside text reaches a URL path.
std::string ShopId(std::string_view id);
std::string ShopId(int64_t id);

// The URL of a request: the base URL, then `pathAndQuery` (the caller builds
// it with ShopId for ids and qv::http::UrlEncode for any other value, the
// literal brackets and commas of the query forms written by the caller), and,
// when "Url webservice" is 1, `keyPart` ("?ws_key=", "/?ws_key=" or
// "&ws_key=") with the key percent-encoded.
std::string ShopUrl(const ShopSettings& s, std::string_view pathAndQuery, std::string_view keyPart);

// The URL with the value of every ws_key parameter replaced by asterisks: the
// only form in which a URL may be logged or shown.
std::string MaskWsKey(std::string_view url);
// A text to log that may carry the webservice key (a URL, a client's or the
// shop's message): every ws_key value masked and the key itself, as given
// and percent-encoded, replaced by asterisks.
std::string OcultarClave(std::string_view texto, const std::string& key);

// --- Clients ----------------------------------------------------------------

// The data module's clients as created at start.
qv::http::HttpClient CrearClientePreautenticado();
// Challenged, its time-outs those of TiemposTienda read from `settings` at
// every request, redirects followed, cookies kept, the authentication event
// answering with the key (read at each challenge from `settings`, which
// must outlive the client).
qv::http::HttpClient CrearClienteRetado(const SettingsHolder& settings);

// The read time-out of every shop request: "Timeout" seconds (its default,
// 30, when the setting is 0 or below), so that a shop that accepts the
// connection and never answers fails the request instead of holding the
// caller (and the data module's lock) for ever; the client's overall limit
// follows from it.
std::chrono::milliseconds TiempoLectura(const ShopSettings& s);
// The time-outs of every shop request: "Timeout" seconds to connect, and
// the read time-out above.
qv::http::HttpClient::Timeouts TiemposTienda(const ShopSettings& s);

// Prepares a pre-authenticating client for a GET: redirects, connect time-out
// from "Timeout", the read time-out (TiempoLectura), the key as basic user
// name with an empty password, Accept "text/html, */*" and the user agent.
void PrepararClienteGet(qv::http::HttpClient& client, const ShopSettings& s,
                        const std::string& userAgent);
// The same with the given basic credentials.
void PrepararClienteGet(qv::http::HttpClient& client, const ShopSettings& s,
                        const std::string& userAgent, const std::string& usuario,
                        const std::string& clave);
// The same for a DELETE, the client's request headers cleared first.
void PrepararClienteDelete(qv::http::HttpClient& client, const ShopSettings& s,
                           const std::string& userAgent);
// Prepares the challenged client: Accept "text/html,*/*" and the user agent.
void PrepararClienteRetado(qv::http::HttpClient& client, const std::string& userAgent);

// The GET of a prepared pre-authenticating client (content type
// "application/x-www-form-urlencoded", no body).
qv::http::HttpResponse EnviarGet(qv::http::HttpClient& client, const std::string& url);
// A request of the challenged client with an XML body (content type "text/xml").
qv::http::HttpResponse EnviarXml(qv::http::HttpClient& client, std::string_view method,
                                 const std::string& url, const std::string& body = {});

// Notes the requests that EnviarGet and EnviarXml send on this thread while
// it lives (the innermost one when they nest), so that a step of several
// requests that fails can name the request it was making when it failed.
class TPeticionesDelPaso {
 public:
  TPeticionesDelPaso();
  ~TPeticionesDelPaso();
  TPeticionesDelPaso(const TPeticionesDelPaso&) = delete;
  TPeticionesDelPaso& operator=(const TPeticionesDelPaso&) = delete;

  // The last request sent in the step, as a record may show it: its path
  // and query without the shop's address and without the key ("/api/
  // countries/6"); empty while none was sent.
  const std::string& Ultima() const { return ultima_; }

  // Notes a request's URL in the step of this thread, if any.
  static void Notar(std::string_view url);

 private:
  TPeticionesDelPaso* anterior_;
  std::string ultima_;
};

enum class AuthTarget { Server, Proxy };
// The answer to an authentication challenge: the key as user name and as
// password for the server; nothing for a proxy.
std::optional<qv::http::Credentials> NetHTTPClient1AuthEvent(const SettingsHolder& settings,
                                                             AuthTarget target);

// --- XML --------------------------------------------------------------------

// A reply parsed as a shop document (EXmlError when malformed).
qv::XmlDocument LeerRespuestaXml(std::string_view reply);
// The body of a request: the XML text of the `prestashop` element.
std::string CuerpoXml(const qv::XmlDocument& doc);
// The reply without a leading tab character.
std::string_view SinTabuladorInicial(std::string_view reply);

// A real in the invariant form: '.', no thousands separator, up to 15
// significant digits, a whole number without decimals.
std::string TextoReal(double value);
// A single-precision quantity: its shortest text that reads back as the same
// single, in the same form.
std::string TextoRealSimple(float value);

void AsignarValorNodo(const std::string& campo, const std::string& valor, const qv::XmlNode& nodo);
void AsignarValorNodoReal(const std::string& campo, const qv::XmlNode& nodo, double valor);
void AsignarValorNodoEntero(const std::string& campo, int32_t valor, const qv::XmlNode& nodo);
// Sets every `language` entry of the field whose id is "Id lang"; adds none.
void AsignarValorNodoIdioma(const SettingsHolder& settings, const std::string& campo,
                            const std::string& valor, const qv::XmlNode& nodo);
// The text of the first `language` entry of the field whose id is "Id lang";
// empty text when there is none.
std::string LeerValorNodoIdioma(const SettingsHolder& settings, const std::string& campo,
                                const qv::XmlNode& nodo);
// The same with the language id given.
void AsignarValorNodoIdioma(std::string_view idLang, const std::string& campo,
                            const std::string& valor, const qv::XmlNode& nodo);
std::string LeerValorNodoIdioma(std::string_view idLang, const std::string& campo,
                                const qv::XmlNode& nodo);
// For a creation: the entry of "Id lang" and every other language entry
// that is still empty, since the shop copies nothing into its other
// languages (an update writes only "Id lang", so that the shop's
// translations stay).
void AsignarValorNodoIdiomasVacios(std::string_view idLang, const std::string& campo,
                                   const std::string& valor, const qv::XmlNode& nodo);

// --- Words the interactive forms show around a request -----------------------

std::string TextoEnviandoPeticion(const std::string& url);  // the key masked
std::string TextoErrorEstado(const std::string& reply);
// True when a reply's headers show it came from the shop's webservice itself
// (it signs its replies), not from a proxy or another server on the way: only
// such a reply says something lasting of a resource (a 404 of an order, say).
bool EsRespuestaDeLaTienda(const qv::http::HttpHeaders& headers);
std::string TextoErrorEstado(int status, const std::string& reply);
std::string TextoTiempoSuperado(const std::string& message);
std::string TextoExcepcionPeticion(const std::string& message);
std::string TextoExcepcionFuera(const std::string& message);

}  // namespace qv::core
