/*
 * Exchanges single elements with the online shop's web service: it reads an address, a country's
 * ISO code and an order state's name, deletes a product, and can keep an XML body on disk for
 * debugging. Each request takes the shop settings afresh from the context, sets up an HTTP client,
 * builds the address with ShopUrl and sends it; the reads then parse the reply with
 * LeerRespuestaXml. The reads let their exceptions reach the caller, while the deletion and the
 * debug file turn a std::exception into a log record. Clients belong to the caller or the context
 * and keep the set-up made here.
 */
#include "core/ElementReads.h"

#include <exception>
#include <fstream>

#include "business/customers/DireccionEnvio.h"
#include "platform/folders/Folders.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/StrUtils.h"

namespace qv::core {

namespace {

const std::string kCategory = "Sistema";

// The first `count` characters of a UTF-8 text.
std::string FirstChars(const std::string& text, size_t count) {
  // Counts characters, not bytes, so a cut never splits an accented letter: "ñ" is two bytes but
  // uses up one of `count`.
  return qv::Utf8LeftStr(text, static_cast<int64_t>(count));
}

}  // namespace

// The caller owns the result. `idPais` may be null; otherwise it is written last, so a failed
// request or a reply without an address leaves it as it was.
std::unique_ptr<qv::business::TDireccionEnvio> ObtenerDireccionEnvio(const ShopContext& ctx,
                                                                     qv::http::HttpClient& client,
                                                                     const std::string& idDireccion,
                                                                     std::string* idPais) {
  const ShopSettings s = ShopSettings::Read(ctx.settings);
  PrepararClienteGet(client, s, ctx.userAgent);
  const qv::http::HttpResponse reply =
      EnviarGet(client, ShopUrl(s, "/api/addresses/" + ShopId(idDireccion), "/?ws_key="));
  const qv::XmlDocument doc = LeerRespuestaXml(reply.body);
  const qv::XmlNode address = doc.DocumentElement().FindNode("address");
  // A reply without the address would store an order with a blank delivery
  // address: refuse it, naming what is missing.
  if (!address) throw qv::Exception("La respuesta de la tienda no contiene el elemento address");
  auto result = std::make_unique<qv::business::TDireccionEnvio>();
  // The limit covers both parts and the blank between them: a 40-character address1 leaves room
  // for 4 characters of address2.
  result->SetDireccion(
      FirstChars(address.FindNode("address1").Text() + " " + address.FindNode("address2").Text(), 45));
  result->SetPoblacion(FirstChars(address.FindNode("city").Text(), 35));
  result->SetCPostal(FirstChars(address.FindNode("postcode").Text(), 10));
  result->SetTelefono1(FirstChars(address.FindNode("phone").Text(), 15));
  result->SetTelefono2(FirstChars(address.FindNode("phone_mobile").Text(), 15));
  if (idPais != nullptr) *idPais = qv::Trim(address.FindNode("id_country").Text());
  return result;
}

std::string ObtenerISOPais(const ShopContext& ctx, const std::string& baseUrl, int timeoutSeconds,
                           const std::string& idPais, const std::string& key) {
  ShopSettings s = ShopSettings::Read(ctx.settings);
  // The caller's shop address, key and time-out replace the configured ones in this local copy
  // only, and must do so before the client and the URL are prepared from it.
  s.url = baseUrl;
  s.key = key;
  s.timeoutSeconds = timeoutSeconds;
  PrepararClienteGet(ctx.idHttp, s, ctx.userAgent);
  const qv::http::HttpResponse reply =
      EnviarGet(ctx.idHttp, ShopUrl(s, "/api/countries/" + ShopId(idPais), "/?ws_key="));
  const qv::XmlDocument doc = LeerRespuestaXml(reply.body);
  return doc.DocumentElement().FindNode("country").FindNode("iso_code").Text();
}

std::string ObtenerNombreEstadoPedido(const ShopContext& ctx, qv::http::HttpClient& client,
                                      int32_t idEstado) {
  const ShopSettings s = ShopSettings::Read(ctx.settings);
  const std::shared_ptr<qv::IniFile> ini = ctx.settings.Get();
  // Without loaded settings the default user agent serves; ctx.userAgent is not used for this
  // request.
  const std::string userAgent =
      ini ? ini->ReadString(kSeccionPrestaShop, "UserAgent", kUserAgentPorDefecto) : kUserAgentPorDefecto;
  // The key goes as the user name; the caller's password and connect
  // time-out stay as the caller set them.
  const std::optional<qv::http::Credentials> anteriores = client.GetCredentials();
  client.SetFollowRedirects(true);
  client.SetReadTimeout(TiempoLectura(s));
  client.SetPreemptiveAuthentication(true);
  client.SetCredentials(s.key, anteriores ? anteriores->password : std::string());
  client.RequestHeaders().Set("Accept", "text/html, */*");
  client.SetUserAgent(userAgent);
  const qv::http::HttpResponse reply =
      EnviarGet(client, ShopUrl(s, "/api/order_states/" + ShopId(int64_t{idEstado}), "?ws_key="));
  const qv::XmlDocument doc = LeerRespuestaXml(reply.body);
  return LeerValorNodoIdioma(s.idLang, "name", doc.DocumentElement().Child("order_state"));
}

// The shop goes first: the local link is cleared only after a 200 or 204, and another status
// returns false with the table untouched.
bool EliminarProductoTienda(const ShopContext& ctx, int64_t idProducto, qv::db::TIBQuery& query) {
  const std::string id = std::to_string(idProducto);
  try {
    const ShopSettings s = ShopSettings::Read(ctx.settings);
    PrepararClienteRetado(ctx.netHttp, ctx.userAgent);
    const qv::http::HttpResponse reply =
        EnviarXml(ctx.netHttp, "DELETE", ShopUrl(s, "/api/products/" + ShopId(idProducto), "?ws_key="));
    if (reply.statusCode != 200 && reply.statusCode != 204) return false;
    // The caller's query is reused, so its open result and old text are dropped first; Add would
    // otherwise append to that text. The article rows stay, losing only their shop id and date.
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("UPDATE PS_ARTICULO SET ID_PRODUCT = NULL, FECHA = NULL");
    query.SQL().Add("WHERE ID_PRODUCT = :ID_PRODUCT");
    query.ParamByName("ID_PRODUCT").SetInt64(idProducto);
    query.ExecSQL();
    ctx.Log(kLogSuccess, kCategory, "Artículo con ID " + id + " eliminado de la tienda online correctamente.");
    return true;
  } catch (const std::exception& e) {
    ctx.Log(kLogError, kCategory, "Error al eliminar el artículo con el ID " + id + ": " + e.what());
    return false;
  }
}

// An unlisted `tipo` falls back to "product". In the format "nn" is the minutes, as "mm" is the
// month: kDebugCliente at 14:07:09 gives a name that starts with "client_" and ends with
// ".140709.xml".
std::string NombreFicheroDebug(unsigned tipo, qv::TDateTime momento) {
  const char* name = "product";
  switch (tipo) {
    case kDebugOpcionProducto: name = "product_option"; break;
    case kDebugValorOpcion: name = "product_option_value"; break;
    case kDebugCombinacion: name = "combination"; break;
    case kDebugCliente: name = "client"; break;
    case kDebugPrecioEspecifico: name = "specific_price"; break;
    default: break;
  }
  return std::string(name) + qv::FormatDateTime("_yyyymmdd.hhnnss", momento) + ".xml";
}

// Does nothing while the debug setting is 0. Two bodies of one type within the same second share a
// name, and the later replaces the earlier.
void GuardarFicheroDebug(const ShopContext& ctx, const std::string& dataFolder, const std::string& cuerpo,
                         unsigned tipo) {
  try {
    if (ShopSettings::Read(ctx.settings).debug == 0) return;
    const std::string folder = qv::PathJoin(dataFolder, "Debug");
    if (!qv::ForceDirectories(folder)) throw qv::EFileError("No se puede crear la carpeta " + folder);
    const std::string path = qv::PathJoin(folder, NombreFicheroDebug(tipo, qv::Now()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(cuerpo.data(), static_cast<std::streamsize>(cuerpo.size()));
    out.close();
    // Checked after close, which flushes the buffer, so a failed open, write or flush all show up
    // here.
    if (!out) throw qv::EFileError("No se puede escribir el fichero " + path);
    ctx.Log(kLogWarning, kCategory, "Fichero debug guardado correctamente en: " + path);
  } catch (const std::exception& e) {
    ctx.Log(kLogError, kCategory, "Error al generar el fichero de debug: " + std::string(e.what()));
  }
}

}  // namespace qv::core
