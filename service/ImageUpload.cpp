#include "service/ImageUpload.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>
#include <vector>

#include "core/LogFiles.h"
#include "core/Lookups.h"
#include "core/PictureFiles.h"
#include "core/PictureHelpers.h"
#include "core/PicturePosts.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "platform/http/Url.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StrUtils.h"
#include "service/PictureFolders.h"

namespace qv::service {

using namespace qv::core;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCategoria = "Sistema";

void Registrar(uint8_t nivel, bool usuario, const std::string& mensaje) {
  EscribirLog(nivel, usuario, kCategoria, "-", mensaje);
}

void Ceder(const std::function<void()>& procesarPendientes) {
  if (procesarPendientes) procesarPendientes();
}

struct AjustesImagenes {
  bool indy = false;  // "Imagen Stream" not 0: the pre-authenticating client
  ShopSettings tienda;
};

int32_t EnteroEstricto(const std::string& texto) {
  size_t usados = 0;
  const long long v = std::stoll(texto, &usados);
  if (usados != texto.size() || v < 1 || v > INT32_MAX)
    throw qv::Exception("'" + texto + "' no es un identificador de imagen");
  return static_cast<int32_t>(v);
}

// Posts the file to the product's images; the shop's reply. On the
// pre-authenticating client ("Imagen Stream" not 0) an error status raises.
qv::http::HttpResponse EnviarImagen(TPrestaShopServerData& datos, const AjustesImagenes& a, int32_t idProducto,
                                    const std::string& ruta) {
  // The key travels as the basic-authentication user, as with every other
  // request, and in the URL only where "Url webservice" asks for it: a key
  // in the URL lands in the shop's and any proxy's access logs.
  const std::string url = ShopUrl(a.tienda, "/api/images/products/" + ShopId(idProducto), "?ws_key=");
  qv::http::MultipartForm form;
  form.AddFileFromPath("image", ruta);
  auto cerrojo = datos.BloquearTienda();
  if (!a.indy) {
    PrepararClienteRetado(datos.NetHTTPClient1, datos.UserAgent());
    return datos.NetHTTPClient1.Post(url, form);
  }
  qv::http::HttpClient& cliente = datos.IdHTTP1;
  cliente.RequestHeaders().Clear();
  cliente.SetFollowRedirects(true);
  cliente.SetConnectTimeout(std::chrono::milliseconds(static_cast<int64_t>(a.tienda.timeoutSeconds) * 1000));
  cliente.SetReadTimeout(TiempoLectura(a.tienda));
  cliente.SetCredentials(a.tienda.key, "");
  cliente.SetPreemptiveAuthentication(true);
  cliente.SetUserAgent(datos.UserAgent());
  return cliente.Post(url, form);  // an error status raises here
}

// What the process remembers of a picture between two attempts: the
// shop's last refusal of it, so that the same refusal at the next attempt
// counts as one that will not change. (A post whose answer never came is
// kept in the database, where the next attempt finds it after a restart
// too, and so does the panel's export.) A picture is one file name of one
// product of one shop.
class MemoriaImagenes {
 public:
  using Clave = std::tuple<std::string, int32_t, std::string>;

  // Whether the shop refused the picture so at its last attempt too; the
  // refusal is remembered for the next one.
  bool MismoRechazo(const Clave& clave, const std::string& rechazo) {
    std::lock_guard<std::mutex> l(m_);
    std::optional<std::string>& anterior = estados_[clave].rechazo;
    const bool mismo = anterior == rechazo;
    anterior = rechazo;
    return mismo;
  }
  // The picture was refused for good while sending the article's change
  // `cambio` (0: none known).
  void RecordarRechazoFinal(const Clave& clave, int64_t cambio) {
    std::lock_guard<std::mutex> l(m_);
    estados_[clave].cambioRechazado = cambio;
  }
  bool RechazadaEnCambio(const Clave& clave, int64_t cambio) const {
    if (cambio == 0) return false;
    std::lock_guard<std::mutex> l(m_);
    const auto it = estados_.find(clave);
    return it != estados_.end() && it->second.cambioRechazado == cambio;
  }
  // The picture is in the shop and recorded.
  void Olvidar(const Clave& clave) {
    std::lock_guard<std::mutex> l(m_);
    estados_.erase(clave);
  }
  // Whether an article's picture folder (of one shop) could not be read at
  // its last attempt; `ilegible` is what the folder is now. The answer
  // says whether the folder's state changed since.
  bool CambioDeCarpeta(const std::string& tienda, const std::string& articulo, bool ilegible) {
    std::lock_guard<std::mutex> l(m_);
    const auto clave = std::make_pair(tienda, articulo);
    return ilegible ? carpetasIlegibles_.insert(clave).second : carpetasIlegibles_.erase(clave) > 0;
  }

 private:
  struct Estado {
    std::optional<std::string> rechazo;
    int64_t cambioRechazado = 0;
  };
  mutable std::mutex m_;
  std::map<Clave, Estado> estados_;
  std::set<std::pair<std::string, std::string>> carpetasIlegibles_;
};

MemoriaImagenes& Memoria() {
  static MemoriaImagenes memoria;
  return memoria;
}

// The messages of the shop's error document, or the reply itself (cut)
// when it holds none.
std::string MotivoDelRechazo(const std::string& respuesta) {
  std::string motivo;
  try {
    const qv::XmlDocument doc = LeerRespuestaXml(SinTabuladorInicial(respuesta));
    for (const qv::XmlNode e : doc.DocumentElement().FindNode("errors").ChildNodes()) {
      if (e.NodeType() != qv::XmlNodeType::Element) continue;
      const std::string m = qv::Trim(e.FindNode("message").Text());
      if (m.empty()) continue;
      if (!motivo.empty()) motivo += "; ";
      motivo += m;
    }
  } catch (const std::exception&) {
  }
  if (motivo.empty()) motivo = qv::Trim(respuesta).substr(0, 200);
  return motivo;
}

// Records the shop image `id` as the picture `ruta` of the product (and
// ends its post's record), committed at once: the picture is never sent
// again, whatever happens next. False when the link row could not be
// written (logged); the image is then linked at the next attempt.
bool EnlazarImagen(TEnviosImagen& envios, int32_t id, const std::string& ruta, const std::string& nombre) {
  Registrar(kLogSuccess, true, "Imagen " + nombre + " añadida correctamente");
  try {
    envios.Tomada(ruta, id, FechaModificacionArchivo(ruta));
    return true;
  } catch (const std::exception& e) {
    Registrar(kLogError, true, std::string("Ha ocurrido un error al añadir la imagen en la tabla de enlace: ") + e.what());
    return false;
  }
}

// One picture of the folder that the shop may not have yet: linked to the
// image a lost answer left in the shop, or posted, and what the shop said
// recorded. `resultado` turns Fallidas when the picture must go again at
// the next update of the product; a refusal that will not change is
// recorded and does not hold the product.
void SubirImagen(TPrestaShopServerData& datos, const AjustesImagenes& a, qv::db::TIBQuery& query, int32_t idProducto,
                 const std::string& ruta, int64_t cambio, TEnviosImagen& envios, TResultadoImagenes& resultado) {
  const std::string& key = a.tienda.key;
  const std::string nombre = fs::path(ruta).filename().string();
  const MemoriaImagenes::Clave clave{a.tienda.url, idProducto, nombre};
  qv::http::HttpResponse respuesta;
  try {
    if (LeerEnlaceImagen(query, idProducto, nombre) != -50) return;  // in the shop already
    if (Memoria().RechazadaEnCambio(clave, cambio)) return;          // said already, for this change
    if (!EsImagenDeSuExtension(ruta)) {
      Registrar(kLogInfo, true, "La imagen " + nombre + " no es una imagen válida.");
      return;
    }
    const TEnviosImagen::TDecision d = envios.AntesDeEnviar(ruta, FechaModificacionArchivo(ruta));
    if (d.paso == TEnviosImagen::TPaso::EnTienda) {
      // An earlier post whose answer never came left it in the shop.
      Registrar(kLogSuccess, true, "Imagen " + nombre + " añadida correctamente");
      Memoria().Olvidar(clave);
      return;
    }
    if (d.paso == TEnviosImagen::TPaso::SinConsulta) {
      resultado = TResultadoImagenes::Fallidas;
      // Not posted while the shop cannot say what it holds already.
      Registrar(kLogInfo, true, "Error al añadir la imagen " + nombre + ": " + OcultarClave(d.error, key));
      return;
    }
    respuesta = EnviarImagen(datos, a, idProducto, ruta);
  } catch (const qv::http::EHttpProtocolError& e) {
    // The pre-authenticating client's error status: an answer, the shop's
    // or that of a server on the way.
    respuesta.statusCode = e.StatusCode();
    respuesta.statusText = e.StatusText();
    respuesta.headers = e.Headers();
    respuesta.body = e.Body();
  } catch (const std::exception& e) {
    // A failed look-up, or no answer: the shop may have taken the picture
    // all the same, and the next attempt looks for it first.
    resultado = TResultadoImagenes::Fallidas;
    Registrar(kLogInfo, true, "Error al añadir la imagen " + nombre + ": " + OcultarClave(e.what(), key));
    return;
  }

  const int estado = respuesta.statusCode;
  const TRespuestaEnvio leida = envios.Respuesta(ruta, respuesta);
  if (leida.desenlace == TRespuestaEnvio::TDesenlace::Tomada) {
    Memoria().Olvidar(clave);
    // An image the link table does not name is linked at the next
    // attempt, as after a lost answer.
    if (!EnlazarImagen(envios, leida.imagen, ruta, nombre)) resultado = TResultadoImagenes::Fallidas;
    return;
  }
  if (leida.desenlace == TRespuestaEnvio::TDesenlace::SinSaber) {
    // The shop may have taken the picture: the next attempt looks for it
    // before posting it again.
    resultado = TResultadoImagenes::Fallidas;
    if (!leida.deLaTienda)
      Registrar(kLogInfo, true, "Error al añadir la imagen " + nombre + ": " + TextoRespuestaAjena(respuesta));
    else
      Registrar(kLogError, true, "Error al subir la imagen " + nombre + ": " + OcultarClave(respuesta.body, key));
    return;
  }
  const bool legible = leida.legible;
  // The shop answered and did not take the picture. A refusal of the
  // picture itself that will not change (a 4xx about it, or the very same
  // refusal as at its last attempt) is said once and holds nothing: the
  // picture goes again at the article's next change.
  bool definitivo = false;
  if (!RechazoAjenoALaImagen(estado))
    definitivo = Memoria().MismoRechazo(clave, std::to_string(estado) + " " + respuesta.body) ||
                 (estado >= 400 && estado <= 499);
  if (definitivo) {
    Memoria().RecordarRechazoFinal(clave, cambio);
    Registrar(kLogError, true,
              "La imagen " + nombre + " no se ha subido correctamente. La tienda no la acepta (" +
                  std::to_string(estado) + ": " + OcultarClave(MotivoDelRechazo(respuesta.body), key) +
                  "); se enviará de nuevo cuando cambie el artículo.");
    return;
  }
  resultado = TResultadoImagenes::Fallidas;
  if (a.indy && estado >= 400)
    Registrar(kLogInfo, true, "Error al añadir la imagen " + nombre + ": " + OcultarClave(respuesta.statusText, key));
  else if (legible)
    Registrar(kLogError, true, "La imagen " + nombre + " no se ha subido correctamente.");
  else
    Registrar(kLogError, true, "Error al subir la imagen " + nombre + ": " + OcultarClave(respuesta.body, key));
}

}  // namespace

qv::TDateTime FechaModificacionArchivo(const std::string& ruta) {
  std::error_code ec;
  const auto t = fs::last_write_time(ruta, ec);
  if (ec) return 0;
  const auto sys = std::chrono::file_clock::to_sys(t);
  const double segundos =
      std::chrono::duration<double>(sys.time_since_epoch()).count();
  return 25569.0 + segundos / 86400.0;  // 1970-01-01 in the day count of 1899-12-30
}

TResultadoImagenes SubirImagenesProducto(TPrestaShopServerData& datos, qv::db::TIBQuery& query,
                                         const std::string& articulo,
                                         const std::function<void()>& procesarPendientes, int64_t cambio) {
  AjustesImagenes a;
  a.tienda = ShopSettings::Read(datos.Settings());
  if (auto ini = datos.Ini()) a.indy = ini->ReadInteger(kSeccionPrestaShop, "Imagen Stream", 0) != 0;
  const std::string& key = a.tienda.key;
  TResultadoImagenes resultado = TResultadoImagenes::Enviadas;
  try {
    const std::string carpeta = ObtenerCarpetaImagenes(query);
    query.Close();
    Ceder(procesarPendientes);
    if (carpeta.empty()) {
      Registrar(kLogWarning, true,
                "La ruta por defecto de imágenes se encuentra vacía. Vuelve a seleccionarla en Ordalis ERP");
      return resultado;
    }
    // The article code names a folder below the picture folder: a code that
    // could lead anywhere else is refused.
    const TCarpetaArticulo dir = ResolverCarpetaImagenesArticulo(carpeta, articulo);
    if (dir.estado == TCarpetaArticulo::Estado::CodigoNoValido)
      throw qv::Exception("el código de artículo '" + articulo + "' no es un nombre de carpeta válido");
    // Why the folder cannot be read; empty while it can.
    std::string ilegible = dir.error;
    std::vector<std::string> ficheros;
    if (dir.estado == TCarpetaArticulo::Estado::Valida) {
      std::error_code ec;
      const bool existe = fs::is_directory(dir.ruta, ec);
      if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        ilegible = ec.message();
      } else if (!existe) {
        // No folder for the article (or a file on the way): nothing said.
        Memoria().CambioDeCarpeta(a.tienda.url, articulo, false);
        return resultado;
      } else {
        fs::directory_iterator it(dir.ruta, ec);
        for (const fs::directory_iterator fin; !ec && it != fin; it.increment(ec)) {
          std::error_code tipo;
          if (!it->is_directory(tipo)) ficheros.push_back(it->path().string());
        }
        if (ec) ilegible = ec.message();
      }
    }
    if (dir.estado == TCarpetaArticulo::Estado::Ilegible || !ilegible.empty()) {
      // Said once, not at every attempt while it stays so.
      if (!Memoria().CambioDeCarpeta(a.tienda.url, articulo, true)) return TResultadoImagenes::CarpetaSigueIlegible;
      Registrar(kLogError, true, TextoCarpetaIlegible(dir.ruta, articulo, ilegible));
      return TResultadoImagenes::CarpetaIlegible;
    }
    if (Memoria().CambioDeCarpeta(a.tienda.url, articulo, false))
      Registrar(kLogInfo, true,
                "La carpeta de imágenes " + dir.ruta + " del artículo " + articulo +
                    " vuelve a poder leerse; se envían sus imágenes");

    const std::string id = ObtenerIdProducto(query, articulo);
    query.Close();
    if (id.empty()) throw qv::Exception("el artículo " + articulo + " no está enlazado a un producto de la tienda");
    const int32_t idProducto = EnteroEstricto(id);

    // The product's images in the shop, asked for before the first post:
    // the image an earlier post whose answer was lost left behind is found
    // among them.
    TEnviosImagen envios(query, idProducto, [&datos, idProducto] {
      auto cerrojo = datos.BloquearTienda();
      return ImagenesProductoTienda(datos.Tienda(), idProducto);
    });
    Ceder(procesarPendientes);
    for (const std::string& ruta : ficheros) {
      Ceder(procesarPendientes);
      const std::string nombre = fs::path(ruta).filename().string();
      std::error_code ec;
      if (!fs::exists(ruta, ec)) {
        Registrar(kLogError, true, "Error al exportar: la imagen " + ruta + " no existe");
      } else if (nombre.find("th_fdra_") != std::string::npos) {
        Registrar(kLogWarning, false, "La imagen " + nombre + " no se traspasa.");
      } else if (!EsExtensionImagen(nombre)) {
        Registrar(kLogInfo, true,
                  "La extensión de la imagen no es compatible. Solo se aceptan imágenes con extensión jpg,jpeg,bmp o png");
      } else {
        SubirImagen(datos, a, query, idProducto, ruta, cambio, envios, resultado);
      }
      Ceder(procesarPendientes);
    }
  } catch (const std::exception& e) {
    Registrar(kLogError, true, std::string("Error al exportar imagen: ") + OcultarClave(e.what(), key));
  }
  return resultado;
}

}  // namespace qv::service
