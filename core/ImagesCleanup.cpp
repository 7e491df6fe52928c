#include "core/ImagesCleanup.h"

#include <exception>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "core/Lookups.h"
#include "core/ShopCatalogue.h"
#include "platform/folders/Folders.h"
#include "platform/runtime/StrUtils.h"
#include "platform/xml/XmlDocument.h"

namespace qv::core {

namespace {

const std::string kCategory = "Sistema";

// A folder's listing: the names of its entries, folded to lower case (the
// ERP's file system compares names without regard to case), or why there is
// none. Only a name absent from a complete listing counts as removed.
struct Listado {
  enum class Estado { Completo, NoExiste, Ilegible };
  Estado estado = Estado::NoExiste;
  std::set<std::string> nombres;
  std::string error;  // the file system's reason, for Ilegible
};

Listado ListarCarpeta(const std::string& path) {
  namespace fs = std::filesystem;
  Listado l;
  const auto ilegible = [&l](const std::error_code& ec) {
    l.estado = Listado::Estado::Ilegible;
    l.error = ec.message();
    l.nombres.clear();
    return l;
  };
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) return ilegible(ec);
  if (ec || !fs::is_directory(st)) return l;  // no folder of its own: the article has no pictures
  fs::directory_iterator it(path, ec);
  if (ec) return ilegible(ec);
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return ilegible(ec);
    l.nombres.insert(qv::AnsiLowerCase(it->path().filename().string()));
  }
  if (ec) return ilegible(ec);
  l.estado = Listado::Estado::Completo;
  return l;
}

// A stored picture name that is a plain file name: no separator, no "..".
bool NombrePlano(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
         name.find("..") == std::string::npos;
}

// The shop's own answer for an image that is gone already: 404, or the
// real shop's 400 with error code 57 ("This image id does not exist"). A
// gateway's or another server's page says nothing of the image.
bool ImagenYaBorrada(const qv::http::EHttpProtocolError& e) {
  if (!EsRespuestaDeLaTienda(e.Headers())) return false;
  if (e.StatusCode() == 404) return true;
  if (e.StatusCode() != 400) return false;
  try {
    const qv::XmlDocument doc = LeerRespuestaXml(e.Body());
    for (const qv::XmlNode error : doc.DocumentElement().FindNode("errors").ChildNodes()) {
      if (error.NodeType() != qv::XmlNodeType::Element) continue;
      if (qv::Trim(error.FindNode("code").Text()) == "57") return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

struct ImageLink {
  int32_t product = 0;
  int32_t image = 0;
  std::string name;
};

}  // namespace

void EliminarImagenesBorradas(const ShopContext& ctx, qv::db::TIBQuery& query,
                              qv::db::TIBTransaction& reads, const std::string& articulo) {
  const ShopSettings s = ShopSettings::Read(ctx.settings);
  qv::db::TIBQuery local(query.Database(), &reads);
  const std::string folder = ObtenerCarpetaImagenes(local);
  local.Close();

  if (folder.empty()) {
    ctx.Log(kLogWarning, kCategory,
            "La ruta por defecto de imágenes se encuentra vacía. Vuelve a seleccionarla en Ordalis ERP");
    return;
  }
  // A code that could lead out of the picture folder names no folder of the
  // article; a missing folder (an article without pictures, or a share that
  // is not there) and one that cannot be listed would make every picture
  // look removed: nothing is deleted. Only a folder that is there and cannot
  // be read is a fault worth a record.
  if (!NombrePlano(articulo)) return;
  const std::string articleFolder = qv::PathJoin(folder, articulo);
  const Listado present = ListarCarpeta(articleFolder);
  if (present.estado == Listado::Estado::NoExiste) return;
  if (present.estado == Listado::Estado::Ilegible) {
    ctx.Log(kLogWarning, kCategory,
            "No se puede leer la ruta de imágenes " + articleFolder + " del artículo " + articulo + " (" +
                present.error + "): no se elimina ninguna imagen de PrestaShop");
    return;
  }

  local.SQL().Clear();
  local.SQL().Add("SELECT ID_PRODUCT,DECLINATION,NOMBRE_IMAGEN FROM PS_IMAGEN_ARTICULO");
  local.SQL().Add("WHERE ID_PRODUCT = (SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_=:ARTICULO_)");
  local.ParamByName("ARTICULO_").SetString(articulo);
  local.Open();
  std::vector<ImageLink> links;
  for (local.First(); !local.Eof(); local.Next())
    links.push_back({local.FieldByName("ID_PRODUCT").AsInteger(), local.FieldByName("DECLINATION").AsInteger(),
                     local.FieldByName("NOMBRE_IMAGEN").AsString()});
  local.Close();

  // The product whose images went out of the shop: it may have lost its cover.
  int32_t sinPortada = 0;
  for (const ImageLink& link : links) {
    // A name that is no plain file name is never taken as removed.
    if (!NombrePlano(link.name) || present.nombres.count(qv::AnsiLowerCase(link.name)) != 0) continue;
    const std::string product = ShopId(link.product);
    if (link.image <= 0) {
      // A link of the marking after the migration (0 or below) names no
      // shop image: there is nothing to ask the shop, only the link to drop.
      EliminarEnlaceImagen(ctx, query, link.product, link.image);
      ctx.Log(kLogInfo, kCategory,
              "La imagen " + link.name + " del artículo " + articulo + " (ID: " + product +
                  ") ya no está en la carpeta de imágenes; se ha eliminado su enlace");
      continue;
    }
    const std::string url =
        ShopUrl(s, "/api/images/products/" + product + "/" + ShopId(link.image), "?ws_key=");
    PrepararClienteDelete(ctx.idHttp1, s, ctx.userAgent);
    int status = 0;
    try {
      status = ctx.idHttp1.Delete(url).statusCode;
    } catch (const qv::http::EHttpProtocolError& e) {
      if (!ImagenYaBorrada(e)) throw;
      // The shop has lost the image already: only the link is left to drop.
      EliminarEnlaceImagen(ctx, query, link.product, link.image);
      sinPortada = link.product;
      ctx.Log(kLogInfo, kCategory,
              "La imagen " + link.name + " del artículo " + articulo + " (ID: " + product +
                  ") ya no estaba en PrestaShop; se ha eliminado su enlace");
      continue;
    }
    if (status == 200) {
      EliminarEnlaceImagen(ctx, query, link.product, link.image);
      sinPortada = link.product;
      ctx.Log(kLogSuccess, kCategory,
              "Se ha eliminado correctamente la imagen " + link.name + " del artículo " + articulo +
                  " (ID: " + product + ")");
    } else {
      ctx.Log(kLogError, kCategory,
              "No se ha podido eliminar de PrestaShop la imagen " + link.name + " del artículo " + articulo +
                  "(ID: " + product + ". Declination: " + std::to_string(link.image) + ")");
    }
  }
  // The shop chooses no new cover when its cover is deleted: a product left
  // with images and no cover gets its first one.
  if (sinPortada > 0) PonerPortadaSiFalta(ctx, sinPortada);
}

void EliminarEnlaceImagen(const ShopContext& ctx, qv::db::TIBQuery& query, int32_t idProducto,
                          int32_t idImagen) {
  try {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("DELETE FROM PS_IMAGEN_ARTICULO");
    query.SQL().Add("WHERE ID_PRODUCT = :ID_PRODUCT AND DECLINATION=:DECLINATION");
    query.ParamByName("ID_PRODUCT").SetInteger(idProducto);
    query.ParamByName("DECLINATION").SetInteger(idImagen);
    query.ExecSQL();
  } catch (const std::exception& e) {
    ctx.Log(kLogError, kCategory,
            "Ha ocurrido un error al eliminar la imagen en la tabla de enlace: " + std::string(e.what()));
  }
}

}  // namespace qv::core
