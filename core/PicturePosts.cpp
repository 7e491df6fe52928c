#include "core/PicturePosts.h"

#include <exception>
#include <filesystem>

#include "platform/http/HttpClient.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/StrUtils.h"

namespace qv::core {

namespace {

// The file name without its folder is the key in both tables, so two files of the same name in
// different folders count as one picture of the product.
std::string NombreDeRuta(const std::string& ruta) { return std::filesystem::path(ruta).filename().string(); }

// Commits all that is pending on the query's transaction, not just the rows written here. Without
// an assigned or active transaction it does nothing.
void ConfirmarEnvios(qv::db::TIBQuery& query) {
  if (auto* t = query.Transaction(); t && t->InTransaction()) t->Commit();
}

// Called from catch blocks, where a SELECT may still be open, so the query is closed before its
// transaction is rolled back.
void DeshacerEnvios(qv::db::TIBQuery& query) {
  query.Close();
  if (auto* t = query.Transaction(); t && t->InTransaction()) t->Rollback();
}

// Each element becomes its own line of SQL, so clauses need no trailing blank. Literals with no
// comma between them are joined into one element and must carry their own blanks.
void SentenciaEnvios(qv::db::TIBQuery& query, std::initializer_list<const char*> lineas) {
  query.Close();
  query.SQL().Clear();
  for (const char* l : lineas) query.SQL().Add(l);
}

// The record of the picture's post goes (not committed).
void QuitarEnvio(qv::db::TIBQuery& query, int32_t idProducto, const std::string& nombre) {
  // Deleting a record that is not there is no error, so callers need not know whether one exists.
  SentenciaEnvios(query, {"DELETE FROM PS_IMAGEN_ENVIO",
                          "WHERE ID_PRODUCT = :ID_PRODUCT AND NOMBRE_IMAGEN = :NOMBRE_IMAGEN"});
  query.ParamByName("ID_PRODUCT").SetInteger(idProducto);
  query.ParamByName("NOMBRE_IMAGEN").SetString(nombre);
  query.ExecSQL();
}

}  // namespace

// Gives either ids or error: standard exceptions from reading the settings, from the request or
// from parsing end up in error and do not reach the caller.
TImagenesTienda ImagenesProductoTienda(const ShopContext& ctx, int32_t idProducto) {
  TImagenesTienda t;
  try {
    const ShopSettings s = ShopSettings::Read(ctx.settings);
    PrepararClienteGet(ctx.idHttp, s, ctx.userAgent);
    const qv::http::HttpResponse r =
        EnviarGet(ctx.idHttp, ShopUrl(s, "/api/images/products/" + ShopId(idProducto), "?ws_key="));
    // Filled apart and moved into the result only after the whole answer has been read, so a
    // failure halfway leaves the images unknown and not a partial list.
    std::set<int32_t> ids;
    const qv::XmlDocument doc = LeerRespuestaXml(SinTabuladorInicial(r.body));
    for (const qv::XmlNode d : doc.DocumentElement().FindNode("image").ChildNodes()) {
      if (d.NodeType() != qv::XmlNodeType::Element || d.NodeName() != "declination") continue;
      int32_t id = 0;
      // An id that is no number, or is below 1, is skipped without spoiling the rest. The set
      // drops duplicates and keeps the ids ascending, which AntesDeEnviar relies on.
      if (qv::TryStrToInt(d.Attribute("id"), id) && id > 0) ids.insert(id);
    }
    t.ids = std::move(ids);
  } catch (const qv::http::EHttpProtocolError& e) {
    // Only the shop's own 404 is a product without images.
    if (e.StatusCode() == 404 && EsRespuestaDeLaTienda(e.Headers()))
      t.ids = std::set<int32_t>{};
    else
      t.error = e.what();
  } catch (const std::exception& e) {
    t.error = e.what();
  }
  return t;
}

// Only reads, and neither commits nor rolls back: the transaction is left to the caller.
int32_t LeerEnlaceImagen(qv::db::TIBQuery& query, int32_t idProducto, const std::string& nombre) {
  SentenciaEnvios(query, {"SELECT FECHA_ARCHIVO,DECLINATION  FROM PS_IMAGEN_ARTICULO PIA WHERE PIA.ID_PRODUCT = "
                          ":ID_PRODUCT AND NOMBRE_IMAGEN = :PATH_IMAGEN"});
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

bool RechazoAjenoALaImagen(int estado) {
  switch (estado) {
    case 401: case 403: case 404: case 407: case 408: case 429: case 502: case 503: case 504: return true;
    // Below 200 and the 3xx range also say nothing of the picture. Thus 302 and 503 give true,
    // while 200, 400 and 500 give false.
    default: return estado < 200 || (estado >= 300 && estado < 400);
  }
}

// Keeps a reference to the query, which must outlive this object. The shop is not asked here but
// at the first AntesDeEnviar.
TEnviosImagen::TEnviosImagen(qv::db::TIBQuery& query, int32_t idProducto, Listar imagenesTienda)
    : query_(query), idProducto_(idProducto), listar_(std::move(imagenesTienda)) {}

TEnviosImagen::TDecision TEnviosImagen::AntesDeEnviar(const std::string& ruta, qv::TDateTime fecha) {
  const std::string nombre = NombreDeRuta(ruta);
  if (!vigente_) {
    tienda_ = listar_();
    // Set after a failed listing too: later pictures then get SinConsulta with the same error,
    // without another request for each.
    vigente_ = true;
  }
  if (!tienda_.ids) return {TPaso::SinConsulta, 0, tienda_.error};
  const std::set<int32_t>& ids = *tienda_.ids;
  try {
    // A post of this picture whose answer never came: the image it left is
    // above the highest the product had before it, and no link names it.
    SentenciaEnvios(query_, {"SELECT ULTIMA_IMAGEN FROM PS_IMAGEN_ENVIO WHERE ID_PRODUCT = :ID_PRODUCT AND "
                             "NOMBRE_IMAGEN = :NOMBRE_IMAGEN"});
    query_.ParamByName("ID_PRODUCT").SetInteger(idProducto_);
    query_.ParamByName("NOMBRE_IMAGEN").SetString(nombre);
    query_.Open();
    // No record and a recorded 0 are different: 0 means the product had no images before the post,
    // so any unlinked image may be the lost one.
    const std::optional<int32_t> ultima =
        query_.IsEmpty() ? std::nullopt : std::optional<int32_t>(query_.FieldByName("ULTIMA_IMAGEN").AsInteger());
    query_.Close();
    if (ultima) {
      // Reads the links of the whole product, not just this picture's, so an image that belongs to
      // another picture is not taken for this one.
      SentenciaEnvios(query_, {"SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = :ID_PRODUCT"});
      query_.ParamByName("ID_PRODUCT").SetInteger(idProducto_);
      query_.Open();
      std::set<int32_t> enlazadas;
      for (query_.First(); !query_.Eof(); query_.Next()) enlazadas.insert(query_.FieldByName("DECLINATION").AsInteger());
      query_.Close();
      // Ascending, so the lowest candidate wins. With 12 recorded, 10, 12, 13 and 14 in the shop
      // and 13 linked, 14 is chosen. With no candidate, the picture is posted again.
      for (const int32_t id : ids) {
        if (id <= *ultima || enlazadas.count(id) != 0) continue;
        // vigente_ is true here, so Tomada leaves tienda_ alone while ids still refers to it.
        Tomada(ruta, id, fecha);
        return {TPaso::EnTienda, id, {}};
      }
    }
    // The post is on its way: recorded before it goes.
    SentenciaEnvios(query_, {"UPDATE OR INSERT INTO PS_IMAGEN_ENVIO (ID_PRODUCT, NOMBRE_IMAGEN, ULTIMA_IMAGEN)",
                             "VALUES (:ID_PRODUCT, :NOMBRE_IMAGEN, :ULTIMA_IMAGEN)",
                             "MATCHING (ID_PRODUCT, NOMBRE_IMAGEN)"});
    query_.ParamByName("ID_PRODUCT").SetInteger(idProducto_);
    query_.ParamByName("NOMBRE_IMAGEN").SetString(nombre);
    // The last element of the ordered set is the highest id. A repeated attempt overwrites the
    // older value.
    query_.ParamByName("ULTIMA_IMAGEN").SetInteger(ids.empty() ? 0 : *ids.rbegin());
    query_.ExecSQL();
    ConfirmarEnvios(query_);
  } catch (const std::exception&) {
    DeshacerEnvios(query_);
    throw;
  }
  // Kept so that Tomada can work out the new listing without another request.
  antes_ = tienda_.ids;
  vigente_ = false;  // asked for again before the next post
  return {TPaso::Enviar, 0, {}};
}

void TEnviosImagen::Tomada(const std::string& ruta, int32_t id, qv::TDateTime fecha) {
  // After a post the new listing is the former one plus the new image: {10, 12} and 15 give {10,
  // 12, 15}. This precedes the database work because the image is in the shop even if its link
  // cannot be written, and the next attempt must find it there.
  if (!vigente_ && antes_) {
    tienda_ = {antes_, {}};
    tienda_.ids->insert(id);
    vigente_ = true;
  }
  const std::string nombre = NombreDeRuta(ruta);
  try {
    // Matched by image and not by name: a row already held by this image id gets the new name and
    // date.
    SentenciaEnvios(query_, {"UPDATE OR INSERT INTO PS_IMAGEN_ARTICULO",
                             "(ID_PRODUCT,DECLINATION,NOMBRE_IMAGEN,FECHA_ARCHIVO)",
                             "VALUES (:ID_PRODUCT,:DECLINATION,:NOMBRE_IMAGEN,:FECHA_ARCHIVO)",
                             "MATCHING (ID_PRODUCT,DECLINATION)"});
    query_.ParamByName("ID_PRODUCT").SetInteger(idProducto_);
    query_.ParamByName("DECLINATION").SetInteger(id);
    query_.ParamByName("NOMBRE_IMAGEN").SetString(nombre);
    query_.ParamByName("FECHA_ARCHIVO").SetDateTime(fecha);
    query_.ExecSQL();
    QuitarEnvio(query_, idProducto_, nombre);
    ConfirmarEnvios(query_);
  } catch (const std::exception&) {
    DeshacerEnvios(query_);
    throw;
  }
}

std::string TextoRespuestaAjena(const qv::http::HttpResponse& respuesta) {
  const std::string linea = qv::Trim(respuesta.statusText);
  // A blank status line is replaced by the code, as in "HTTP 502".
  return (linea.empty() ? "HTTP " + std::to_string(respuesta.statusCode) : linea) +
         " (la respuesta no es de la tienda; antes de enviarla de nuevo se comprobará si la tienda ya la tiene)";
}

TRespuestaEnvio TEnviosImagen::Respuesta(const std::string& ruta, const qv::http::HttpResponse& respuesta) {
  TRespuestaEnvio r;
  r.deLaTienda = EsRespuestaDeLaTienda(respuesta.headers);
  try {
    // Below the document element, image/id: the shop's id of the image it
    // took; none when it took nothing.
    const qv::XmlDocument doc = LeerRespuestaXml(SinTabuladorInicial(respuesta.body));
    const qv::XmlNode imagen = doc.DocumentElement().FindNode("image");
    const qv::XmlNode id = imagen ? imagen.FindNode("id") : qv::XmlNode();
    // A missing image or id node gives an empty text, the same as an empty id: readable, but
    // nothing taken.
    const std::string texto = id ? id.Text() : std::string();
    if (!texto.empty()) {
      int32_t valor = 0;
      // "abc" or "0" lands in the catch below and makes the answer unreadable; the message itself
      // is not kept.
      if (!qv::TryStrToInt(texto, valor) || valor < 1) throw qv::Exception("'" + texto + "' no es un identificador");
      // An image id decides the outcome before the status is looked at. The post's record stays
      // until the caller runs Tomada.
      r.desenlace = TRespuestaEnvio::TDesenlace::Tomada;
      r.imagen = valor;
      r.legible = true;
      return r;
    }
    r.legible = true;
  } catch (const std::exception&) {
    r.legible = false;
  }
  const bool exito = respuesta.statusCode >= 200 && respuesta.statusCode <= 299;
  // A page of a server on the way, or a success of the shop's that cannot
  // be read: the shop may hold the picture, and the record says so.
  if (!r.deLaTienda || (exito && !r.legible)) return r;
  // Reached by the shop's own error status, readable or not, and by its readable success without
  // an id.
  r.desenlace = TRespuestaEnvio::TDesenlace::Rechazada;
  // The result is not needed: if the record cannot be deleted, the next AntesDeEnviar finds it and
  // searches the shop's images first.
  Contestada(ruta);
  return r;
}

bool TEnviosImagen::Contestada(const std::string& ruta) {
  try {
    QuitarEnvio(query_, idProducto_, NombreDeRuta(ruta));
    ConfirmarEnvios(query_);
    return true;
  } catch (const std::exception&) {
    DeshacerEnvios(query_);
    return false;
  }
}

}  // namespace qv::core
