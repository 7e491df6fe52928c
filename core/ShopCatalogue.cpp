/*
 * Keeps brands, categories and covers of the shop in step with the ERP through the webservice.
 * ExportarMarca reads the brand, looks for a manufacturer to reuse, otherwise posts a new one
 * built on the shop's blank schema, and records the link in PS_MARCA. It logs its failures and
 * returns 0, whereas PonerPortadaSiFalta lets them out as exceptions. Both use the context's
 * clients, which serve one request at a time, so a caller on a thread that may run beside others
 * has to hold the shop lock.
 */
#include "core/ShopCatalogue.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/http/Url.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/StrUtils.h"

namespace qv::core {

namespace {

// MATCHING (MARCA_) makes the brand the key: a brand already linked gets the new id in its row
// instead of a second row. The commit ends the query's transaction, so other uncommitted work on
// that transaction is committed with it.
void GuardarMarcaEnlazada(qv::db::TIBQuery& query, int id, const std::string& marca) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("UPDATE OR INSERT INTO PS_MARCA (ID_MANUFACTURER,MARCA_) VALUES (:ID,:MARCA_)");
  query.SQL().Add("MATCHING (MARCA_)");
  query.ParamByName("ID").SetInteger(id);
  query.ParamByName("MARCA_").SetString(marca);
  query.ExecSQL();
  query.Transaction()->Commit();
}

}  // namespace

int ExportarMarca(const ShopContext& ctx, const std::string& marca, qv::db::TIBQuery& query) {
  static const std::string kCategory = "Sistema";
  try {
    const ShopSettings s = ShopSettings::Read(ctx.settings);
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("SELECT * FROM MARCA WHERE MARCA_ = :MARCA_");
    query.ParamByName("MARCA_").SetString(marca);
    query.Open();
    const bool found = !query.IsEmpty();
    // Both texts are copied out before Close because the same query object runs the PS_MARCA
    // statements further down, which replace its SQL and its rows.
    const std::string name = found ? query.FieldByName("MARCA").AsString() : std::string();
    const std::string description = found ? query.FieldByName("DESCRIPCION").AsString() : std::string();
    query.Close();

    PrepararClienteRetado(ctx.netHttp, ctx.userAgent);
    // A manufacturer of that name that no other brand is linked to (one this
    // brand created before its link was written, or made in the shop) is
    // linked instead of created a second time.
    if (!name.empty()) {
      // The key part starts with '&' because the address already has a query; the POST below has
      // none and passes "?ws_key=". The name is encoded since a brand may hold blanks or '&'. A
      // reply other than 200 here is no failure: the work goes on to creating the manufacturer.
      const qv::http::HttpResponse list = EnviarXml(
          ctx.netHttp, "GET",
          ShopUrl(s, "/api/manufacturers?display=[id,name]&filter[name]=[" + qv::http::UrlEncode(name) + "]",
                  "&ws_key="));
      if (list.statusCode == 200) {
        const qv::XmlDocument found = LeerRespuestaXml(list.body);
        for (qv::XmlNode m : found.DocumentElement().FindNode("manufacturers").ChildNodes()) {
          // The name is compared again, exactly, so the choice does not depend on how the shop's
          // filter matches, for instance in upper and lower case.
          if (m.NodeType() != qv::XmlNodeType::Element || m.FindNode("name").Text() != name) continue;
          const int value = qv::StrToInt(qv::Trim(m.FindNode("id").Text()));
          query.Close();
          query.SQL().Clear();
          query.SQL().Add("SELECT MARCA_ FROM PS_MARCA WHERE ID_MANUFACTURER = :ID AND MARCA_ <> :MARCA_");
          query.ParamByName("ID").SetInteger(value);
          query.ParamByName("MARCA_").SetString(marca);
          query.Open();
          const bool other = !query.IsEmpty();
          query.Close();
          // This manufacturer belongs to another brand, so the search goes on: with ids 5 and 8 of
          // the same name and 5 linked elsewhere, 8 gets linked.
          if (other) continue;
          GuardarMarcaEnlazada(query, value, marca);
          return value;
        }
      }
    }
    // The blank schema brings the field layout and the language entries the shop expects; the
    // values are filled into it and the whole is posted.
    const qv::http::HttpResponse blank =
        EnviarXml(ctx.netHttp, "GET", ShopUrl(s, "/api/manufacturers/?schema=blank", "&ws_key="));
    qv::XmlDocument doc = LeerRespuestaXml(blank.body);
    const qv::XmlNode manufacturer = doc.DocumentElement().Child("manufacturer");
    AsignarValorNodo("name", name, manufacturer);
    AsignarValorNodo("active", "1", manufacturer);
    // The description goes to the "Id lang" entry and to the entries still empty, so the other
    // languages do not stay blank.
    AsignarValorNodoIdiomasVacios(s.idLang, "description", description, manufacturer);
    const std::string body = CuerpoXml(doc);

    // Declared outside the inner try so that the catch can log what the shop answered, even when
    // reading that answer is what failed.
    std::string reply;
    try {
      const qv::http::HttpResponse post =
          EnviarXml(ctx.netHttp, "POST", ShopUrl(s, "/api/manufacturers", "?ws_key="), body);
      reply = std::string(SinTabuladorInicial(post.body));
      if (post.statusCode == 201) {
        const qv::XmlDocument created = LeerRespuestaXml(reply);
        const std::string id = created.DocumentElement().FindNode("manufacturer").FindNode("id").Text();
        if (!id.empty()) {
          const int value = qv::StrToInt(id);
          GuardarMarcaEnlazada(query, value, marca);
          return value;
        }
      }
      ctx.Log(kLogError, kCategory, "No se ha exportado la marca " + marca + ":" + reply);
      return 0;
    } catch (const std::exception& e) {
      ctx.Log(kLogError, kCategory, "Error al insertar la marca en PS: " + std::string(e.what()) + " - " + reply);
      return 0;
    }
  } catch (const std::exception& e) {
    ctx.Log(kLogError, kCategory, "Error al exportar marca: " + std::string(e.what()));
    return 0;
  }
}

// Changes just the document in memory; the caller has to send it for the shop to take the
// category.
void AsignarCategoriaProducto(const qv::XmlNode& producto, const std::string& idCategoria) {
  AsignarValorNodo("id_category_default", idCategoria, producto);
  const qv::XmlNode categories = producto.Child("associations").Child("categories");
  // Without this the product would also stay in the categories it had before, next to the new one.
  categories.ClearChildNodes();
  categories.AddChild("category").AddChild("id").SetText(idCategoria);
}

// Reads the product, collects its image ids and compares them with its cover; when the cover is
// not among them, the first image is set in the same document, which is then put back.
int64_t PonerPortadaSiFalta(const ShopContext& ctx, int64_t idProducto) {
  const ShopSettings s = ShopSettings::Read(ctx.settings);
  // A negative id raises here, before a request is sent.
  const std::string id = ShopId(idProducto);
  const std::string url = ShopUrl(s, "/api/products/" + id, "/?ws_key=");
  PrepararClienteGet(ctx.idHttp, s, ctx.userAgent);
  qv::http::HttpResponse r;
  try {
    r = EnviarGet(ctx.idHttp, url);
  } catch (const qv::http::EHttpProtocolError& e) {
    // The shop itself says the product is gone: no cover to give.
    if (e.StatusCode() == 404 && EsRespuestaDeLaTienda(e.Headers())) return 0;
    throw;
  }
  if (r.statusCode != 200)
    throw qv::Exception("No se ha podido leer el producto " + id + " para comprobar su portada (" +
                        std::to_string(r.statusCode) + ")");
  qv::XmlDocument doc = LeerRespuestaXml(SinTabuladorInicial(r.body));
  const qv::XmlNode producto = doc.DocumentElement().FindNode("product");
  if (!producto) throw qv::Exception("La respuesta de la tienda no contiene el producto " + id);
  std::vector<std::string> imagenes;
  if (const qv::XmlNode lista = producto.FindNode("associations").FindNode("images"))
    for (const qv::XmlNode imagen : lista.ChildNodes()) {
      // Skips what is not an element, such as text between the entries.
      if (imagen.NodeType() != qv::XmlNodeType::Element) continue;
      const std::string idImagen = qv::Trim(imagen.FindNode("id").Text());
      if (!idImagen.empty()) imagenes.push_back(idImagen);
    }
  const qv::XmlNode portada = producto.FindNode("id_default_image");
  const std::string actual = portada ? qv::Trim(portada.Text()) : std::string();
  // The cover counts as missing when its id is not in the list, which covers an empty value as
  // well as a deleted image: with images 41 and 42, a cover of 40 leads to 41, while a cover of 42
  // returns 0 and sends nothing.
  if (imagenes.empty() || std::find(imagenes.begin(), imagenes.end(), actual) != imagenes.end()) return 0;

  // The product goes back as the shop gave it, with its cover: the fields
  // the shop will not take in a PUT left out, and its place in its
  // category kept as the shop has it.
  AsignarValorNodo("id_default_image", imagenes.front(), producto);
  // Has to come before CuerpoXml, which writes the document as it stands at that moment.
  for (const char* campo : {"manufacturer_name", "quantity", "position_in_category"}) producto.RemoveChild(campo);
  PrepararClienteRetado(ctx.netHttp, ctx.userAgent);
  const qv::http::HttpResponse p = EnviarXml(ctx.netHttp, "PUT", url, CuerpoXml(doc));
  if (p.statusCode != 200)
    throw qv::Exception("No se ha podido asignar la imagen " + imagenes.front() + " como portada del producto " + id +
                        " (" + std::to_string(p.statusCode) + "): " + std::string(SinTabuladorInicial(p.body)));
  ctx.Log(kLogSuccess, "Sistema",
          "La imagen " + imagenes.front() + " es ahora la portada del producto " + id + " en PrestaShop");
  int64_t nueva = 0;
  qv::TryStrToInt64(imagenes.front(), nueva);
  return nueva;
}

}  // namespace qv::core
