// The upload of an article's pictures as images of its shop product, each
// recorded in PS_IMAGEN_ARTICULO so that it is sent once.
#include <QApplication>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/Lookups.h"
#include "core/PictureFiles.h"
#include "core/PicturePosts.h"
#include "gui/export/ExportForm.h"
#include "gui/export/ExportImages.h"
#include "platform/folders/Folders.h"
#include "platform/http/Url.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::gui {

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
void Procesar() { QApplication::processEvents(); }

// A name that stays inside its folder.
bool NombrePlano(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
         n.find('\\') == std::string::npos;
}

}  // namespace

qv::TDateTime FechaModificacionArchivo(const std::string& ruta) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(ruta, ec);
  if (ec) return qv::EncodeDateTime(1601, 1, 1, 0, 0, 0);
  const auto sys = std::chrono::file_clock::to_sys(t);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return qv::EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                            static_cast<int>(ms % 1000));
}

int32_t TFPrestaShopExportacion::ObtenerImagenEnlazada(int32_t idProducto, const std::string& nombre) {
  const int32_t r = qv::core::LeerEnlaceImagen(*q1_, idProducto, nombre);
  if (tr1_->InTransaction()) tr1_->Commit();
  return r;
}

bool TFPrestaShopExportacion::GuardarImagenEnlazada(qv::core::TEnviosImagen& envios, int32_t idImagen,
                                                    const std::string& ruta, qv::TDateTime fecha) {
  try {
    envios.Tomada(ruta, idImagen, fecha);
    return true;
  } catch (const std::exception& e) {
    MemoYLog(0, std::string("Ha ocurrido un error al añadir la imagen en la tabla de enlace: ") + e.what());
    return false;
  }
}

bool TFPrestaShopExportacion::ExportarImagenesArticulo(const std::string& articulo) {
  int imagenStream = 0;
  if (auto ini = entorno_.settings->Get()) imagenStream = ini->ReadInteger("PrestaShop", "Imagen Stream", 0);
  // False once a picture may have to go again: its post failed or its
  // answer was lost, or the shop could not take it for now.
  bool completas = true;
  try {
    const std::string base = qv::core::ObtenerCarpetaImagenes(*q1_);
    q1_->Close();
    if (tr1_->InTransaction()) tr1_->Commit();
    Procesar();
    if (base.empty()) {
      MemoYLog(0, "La ruta por defecto de imágenes se encuentra vacía. Vuelve a seleccionarla en Ordalis ERP");
      return true;
    }
    if (!NombrePlano(articulo)) throw qv::Exception("el código de artículo " + articulo + " no es un nombre de carpeta");
    const std::string carpeta = qv::PathJoin(base, articulo);
    std::error_code ec;
    if (!fs::is_directory(carpeta, ec)) {
      Procesar();
      // No folder for the article: no pictures. One that is there and
      // cannot be read keeps the product pending until its pictures can go.
      if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return true;
      MemoYLog(0, qv::core::TextoCarpetaIlegible(carpeta, articulo, ec.message()));
      return false;
    }
    const std::string idTexto = qv::core::ObtenerIdProducto(*q1_, articulo);
    q1_->Close();
    if (tr1_->InTransaction()) tr1_->Commit();
    if (idTexto.empty()) throw qv::Exception("el artículo " + articulo + " no está enlazado a un producto");
    const int32_t idProducto = std::stoi(idTexto);
    Procesar();
    std::vector<fs::path> ficheros;
    for (const auto& e : fs::directory_iterator(carpeta))
      if (!e.is_directory()) ficheros.push_back(e.path());
    // The key goes as the basic-authentication user, as with every other
    // request, and in the URL only where "Url webservice" asks for it: a
    // key in the URL lands in the shop's and any proxy's access logs.
    const std::string url = Url("/api/images/products/" + qv::core::ShopId(idProducto), "?ws_key=");
    // Whether the shop holds a picture already (an earlier post of it, by
    // this panel or the service, whose answer was lost) is decided before
    // every post, against the product's images in the shop.
    qv::core::TEnviosImagen envios(*q1_, idProducto,
                                   [this, idProducto] { return qv::core::ImagenesProductoTienda(Tienda(), idProducto); });
    for (const fs::path& ruta : ficheros) {
      Procesar();
      const std::string nombre = ruta.filename().string();
      if (!fs::exists(ruta)) {
        MostrarInfo(Q("Error al exportar: la imagen " + ruta.string() + " no existe"));
        continue;
      }
      if (nombre.find("th_fdra_") != std::string::npos) {
        MostrarInfo(Q("La imagen " + nombre + " no se traspasa."));
        continue;
      }
      if (!qv::core::EsExtensionImagen(nombre, qv::core::kExtensionesImagenExportacion,
                                       qv::core::TComparacionExtension::SinMayusculas)) {
        MostrarInfo(QStringLiteral(
            "La extensión de la imagen no es compatible. Solo se aceptan imágenes con extensión jpg,jpeg o png"));
        continue;
      }
      const qv::TDateTime fecha = FechaModificacionArchivo(ruta.string());
      qv::http::HttpResponse respuesta;
      std::string errorCliente;  // the message of the client that raised an error status
      try {
        if (ObtenerImagenEnlazada(idProducto, nombre) != -50) continue;  // sent before
        const qv::core::TEnviosImagen::TDecision d = envios.AntesDeEnviar(ruta.string(), fecha);
        if (d.paso == qv::core::TEnviosImagen::TPaso::EnTienda) {
          MostrarInfo(Q("Imagen " + nombre + " añadida correctamente"));
          continue;
        }
        if (d.paso == qv::core::TEnviosImagen::TPaso::SinConsulta) {
          completas = false;
          // Not posted while the shop cannot say what it holds already.
          MostrarInfo(Q("Error al añadir la imagen " + nombre + ": " + qv::core::MaskWsKey(d.error)));
          continue;
        }
        qv::http::MultipartForm form;
        form.AddFileFromPath("image", ruta.string());
        if (imagenStream != 0) {
          idHttp1_.RequestHeaders().Clear();
          idHttp1_.SetFollowRedirects(true);
          idHttp1_.SetConnectTimeout(std::chrono::milliseconds(timeout_ * 1000));
          idHttp1_.SetCredentials(key_, "");
          idHttp1_.SetPreemptiveAuthentication(true);
          idHttp1_.SetUserAgent(userAgent_);
          respuesta = idHttp1_.Post(url, form);
        } else {
          net_.RequestHeaders().Clear();
          net_.SetUserAgent(userAgent_);
          respuesta = net_.Post(url, form);
        }
      } catch (const qv::http::EHttpProtocolError& e) {
        // An error status ("Imagen Stream" on): an answer, the shop's or
        // that of a server on the way.
        respuesta.statusCode = e.StatusCode();
        respuesta.statusText = e.StatusText();
        respuesta.headers = e.Headers();
        respuesta.body = e.Body();
        errorCliente = e.what();
      } catch (const std::exception& e) {
        // No answer: the shop may have taken it; the next export looks for it first.
        completas = false;
        MostrarInfo(Q("Error al añadir la imagen " + nombre + ": " + qv::core::MaskWsKey(e.what())));
        continue;
      }
      const int estado = respuesta.statusCode;
      const qv::core::TRespuestaEnvio leida = envios.Respuesta(ruta.string(), respuesta);
      if (leida.desenlace == qv::core::TRespuestaEnvio::TDesenlace::Tomada) {
        // The link is written before anything else; a picture the link
        // table cannot hold is taken back out of the shop, so that the
        // next export does not add it a second time (and, when it stays
        // there, the next export finds it).
        if (GuardarImagenEnlazada(envios, leida.imagen, ruta.string(), fecha)) {
          MostrarInfo(Q("Imagen " + nombre + " añadida correctamente"));
        } else {
          completas = false;
          if (EliminarImagenTienda(idProducto, leida.imagen))
            envios.Contestada(ruta.string());
          else
            MemoYLog(0, "La imagen " + nombre + " se ha subido a PrestaShop con el ID " + std::to_string(leida.imagen) +
                            " pero no se ha podido enlazar ni retirar de la tienda");
        }
      } else if (leida.desenlace == qv::core::TRespuestaEnvio::TDesenlace::SinSaber) {
        // The shop may have taken it: the next export looks for it first.
        completas = false;
        if (!leida.deLaTienda)
          MostrarInfo(Q("Error al añadir la imagen " + nombre + ": " + qv::core::TextoRespuestaAjena(respuesta)));
        else
          MostrarInfo(Q("Error al subir la imagen " + nombre + ": " + respuesta.body));
      } else {
        // The shop's own refusal: a picture refused for a cause foreign to
        // it (the key, the shop's load ...) keeps the product pending.
        if (estado >= 500 || qv::core::RechazoAjenoALaImagen(estado)) completas = false;
        if (!errorCliente.empty())
          MostrarInfo(Q("Error al añadir la imagen " + nombre + ": " + qv::core::MaskWsKey(errorCliente)));
        else if (leida.legible)
          MostrarInfo(Q("La imagen " + nombre + " no se ha subido correctamente."));
        else
          MostrarInfo(Q("Error al subir la imagen " + nombre + ": " + respuesta.body));
      }
      Procesar();
    }
  } catch (const std::exception& e) {
    if (tr1_->InTransaction()) tr1_->Rollback();
    MostrarInfo(Q(std::string("Error al exportar imagen: ") + e.what()));
    return false;
  }
  return completas;
}

bool TFPrestaShopExportacion::EliminarImagenTienda(int32_t idProducto, int32_t idImagen) {
  try {
    const qv::core::ShopSettings s = Ajustes();
    qv::core::PrepararClienteDelete(idHttp1_, s, userAgent_);
    idHttp1_.SetPreemptiveAuthentication(true);
    const std::string url = qv::core::ShopUrl(
        s, "/api/images/products/" + qv::core::ShopId(idProducto) + "/" + qv::core::ShopId(idImagen), "?ws_key=");
    const qv::http::HttpResponse r = idHttp1_.Delete(url);
    return r.statusCode == 200 || r.statusCode == 204;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qv::gui
