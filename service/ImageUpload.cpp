#include "service/ImageUpload.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/LogFiles.h"
#include "core/Lookups.h"
#include "core/PictureHelpers.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "platform/http/Url.h"
#include "platform/runtime/IniFile.h"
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

// The reply's image id: below the document element, image/id; empty text
// when the shop did not take the picture. Raises on a reply that is no XML.
std::string IdImagenDeRespuesta(const std::string& respuesta) {
  const qv::XmlDocument doc = LeerRespuestaXml(SinTabuladorInicial(respuesta));
  const qv::XmlNode imagen = doc.DocumentElement().FindNode("image");
  if (!imagen) return {};
  const qv::XmlNode id = imagen.FindNode("id");
  return id ? id.Text() : std::string();
}

int32_t EnteroEstricto(const std::string& texto) {
  size_t usados = 0;
  const long long v = std::stoll(texto, &usados);
  if (usados != texto.size() || v < 1 || v > INT32_MAX)
    throw qv::Exception("'" + texto + "' no es un identificador de imagen");
  return static_cast<int32_t>(v);
}

// Posts the file to the product's images; the shop's reply body.
std::string EnviarImagen(TPrestaShopServerData& datos, const AjustesImagenes& a, int32_t idProducto,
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
    return datos.NetHTTPClient1.Post(url, form).body;
  }
  qv::http::HttpClient& cliente = datos.IdHTTP1;
  cliente.RequestHeaders().Clear();
  cliente.SetFollowRedirects(true);
  cliente.SetConnectTimeout(std::chrono::milliseconds(static_cast<int64_t>(a.tienda.timeoutSeconds) * 1000));
  cliente.SetReadTimeout(TiempoLectura(a.tienda));
  cliente.SetCredentials(a.tienda.key, "");
  cliente.SetPreemptiveAuthentication(true);
  cliente.SetUserAgent(datos.UserAgent());
  return cliente.Post(url, form).body;  // an error status raises here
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

int32_t LeerEnlaceImagen(qv::db::TIBQuery& query, int32_t idProducto, const std::string& nombre) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT FECHA_ARCHIVO,DECLINATION  FROM PS_IMAGEN_ARTICULO PIA WHERE PIA.ID_PRODUCT = :ID_PRODUCT AND NOMBRE_IMAGEN = :PATH_IMAGEN");
  query.ParamByName("ID_PRODUCT").SetInteger(idProducto);
  query.ParamByName("PATH_IMAGEN").SetString(nombre);
  query.Open();
  int32_t declinacion = -50;
  if (!query.IsEmpty()) {
    query.Last();
    declinacion = query.FieldByName("DECLINATION").AsInteger();
  }
  query.Close();
  return declinacion;
}

bool GuardarEnlaceImagen(qv::db::TIBQuery& query, int32_t idProducto, int32_t declinacion,
                         const std::string& ruta, qv::TDateTime fecha) {
  try {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("UPDATE OR INSERT INTO PS_IMAGEN_ARTICULO");
    query.SQL().Add("(ID_PRODUCT,DECLINATION,NOMBRE_IMAGEN,FECHA_ARCHIVO)");
    query.SQL().Add("VALUES (:ID_PRODUCT,:DECLINATION,:NOMBRE_IMAGEN,:FECHA_ARCHIVO)");
    query.SQL().Add("MATCHING (ID_PRODUCT,DECLINATION)");
    query.ParamByName("ID_PRODUCT").SetInteger(idProducto);
    query.ParamByName("DECLINATION").SetInteger(declinacion);
    query.ParamByName("NOMBRE_IMAGEN").SetString(fs::path(ruta).filename().string());
    query.ParamByName("FECHA_ARCHIVO").SetDateTime(fecha);
    query.ExecSQL();
    return true;
  } catch (const std::exception& e) {
    Registrar(kLogError, true, std::string("Ha ocurrido un error al añadir la imagen en la tabla de enlace: ") + e.what());
    return false;
  }
}

TResultadoImagenes SubirImagenesProducto(TPrestaShopServerData& datos, qv::db::TIBQuery& query,
                                         const std::string& articulo,
                                         const std::function<void()>& procesarPendientes) {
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
        return resultado;  // no folder for the article (or a file on the way): nothing said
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
      Registrar(kLogError, true,
                "Error al exportar imagen: no se puede leer la carpeta de imágenes " + dir.ruta + " del artículo " +
                    articulo + " (" + ilegible + "); no se envía ninguna imagen");
      return TResultadoImagenes::CarpetaIlegible;
    }

    const std::string id = ObtenerIdProducto(query, articulo);
    query.Close();
    if (id.empty()) throw qv::Exception("el artículo " + articulo + " no está enlazado a un producto de la tienda");
    const int32_t idProducto = EnteroEstricto(id);

    Ceder(procesarPendientes);
    for (const std::string& ruta : ficheros) {
      std::string respuesta;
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
        bool enviada = false;
        try {
          if (LeerEnlaceImagen(query, idProducto, nombre) == -50) {
            if (!EsImagenDeSuExtension(ruta)) {
              Registrar(kLogInfo, true, "La imagen " + nombre + " no es una imagen válida.");
            } else {
              respuesta = EnviarImagen(datos, a, idProducto, ruta);
              enviada = true;
            }
          }
        } catch (const std::exception& e) {
          resultado = TResultadoImagenes::Fallidas;
          Registrar(kLogInfo, true, "Error al añadir la imagen " + nombre + ": " + OcultarClave(e.what(), key));
        }
        if (enviada) {
          try {
            const std::string idImagen = IdImagenDeRespuesta(respuesta);
            if (idImagen.empty()) {
              resultado = TResultadoImagenes::Fallidas;
              Registrar(kLogError, true, "La imagen " + nombre + " no se ha subido correctamente.");
            } else {
              // The link first, committed at once: the picture is never
              // sent again, whatever happens next.
              if (GuardarEnlaceImagen(query, idProducto, EnteroEstricto(idImagen), ruta,
                                      FechaModificacionArchivo(ruta)) &&
                  query.Transaction())
                query.Transaction()->Commit();
              Registrar(kLogSuccess, true, "Imagen " + nombre + " añadida correctamente");
            }
          } catch (const std::exception&) {
            resultado = TResultadoImagenes::Fallidas;
            Registrar(kLogError, true, "Error al subir la imagen " + nombre + ": " + OcultarClave(respuesta, key));
          }
        }
      }
      Ceder(procesarPendientes);
    }
  } catch (const std::exception& e) {
    Registrar(kLogError, true, std::string("Error al exportar imagen: ") + OcultarClave(e.what(), key));
  }
  return resultado;
}

}  // namespace qv::service
