// Whether the shop already holds a picture of an article for the article's
// product, decided before any post of it, by the service's timed update and
// by the panel's export alike.
//
// A picture is one file name of one shop product. Its link row in
// PS_IMAGEN_ARTICULO names the shop image it became. A post whose answer is
// lost (no reply, a success that cannot be read, a link row that could not be
// written) leaves an image in the shop that no link row names; so before
// every post the post is recorded in PS_IMAGEN_ENVIO with the highest image
// id the product had in the shop, committed, and the record goes when the
// shop's answer arrives. The next attempt of a picture whose record is still
// there, by either program and after a restart too, looks among the
// product's images for the one its post created (image ids grow: the lowest
// above the recorded one that no link row names) and links it in place of
// posting the picture a second time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"

namespace qv::core {

// The product's images in the shop as last asked for: their ids (an empty
// set when it has none), or nothing, with why, when the shop could not be
// asked or its answer could not be read.
struct TImagenesTienda {
  std::optional<std::set<int32_t>> ids;
  std::string error;
};

// Asks the shop for the product's images (a GET on ctx.idHttp); the shop's
// own 404 is a product without images (that of a gateway or another server
// on the way says nothing, and leaves the images unknown).
TImagenesTienda ImagenesProductoTienda(const ShopContext& ctx, int32_t idProducto);

// The DECLINATION of the last link row of that file name for the product,
// -50 when there is none. Database failures raise.
int32_t LeerEnlaceImagen(qv::db::TIBQuery& query, int32_t idProducto, const std::string& nombre);

// Whether a status of the shop's answer to a post says nothing of the
// picture itself (the key, the product, the shop's load or a gateway on the
// way, a redirection): the picture goes again, whatever the shop said.
bool RechazoAjenoALaImagen(int estado);

// What an answer to a picture's post says of the picture, read one way by
// every road that posts one. Only an answer that is the shop's own
// (EsRespuestaDeLaTienda) settles the post: a gateway's 502, 503 or 504, or
// a page of any other server on the way, says nothing of whether the shop
// took the picture.
struct TRespuestaEnvio {
  enum class TDesenlace {
    Tomada,     // the shop took it as `imagen`: the caller links it (TEnviosImagen::Tomada)
    SinSaber,   // not the shop's own answer, or a success that cannot be read:
                // the post's record stays, and the next attempt looks for
                // the image the post may have left before posting again
    Rechazada,  // the shop's own answer without an image: the post's record is gone
  };
  TDesenlace desenlace = TDesenlace::SinSaber;
  int32_t imagen = 0;
  bool deLaTienda = false;  // the answer is the shop's own
  bool legible = false;     // the body is an XML document with no image id, or a valid one
};

// What a record says of an answer that is not the shop's own: its status
// line, and that the shop may hold the picture all the same.
std::string TextoRespuestaAjena(const qv::http::HttpResponse& respuesta);

// The posts of the pictures of one product during one upload of its
// article's folder. `query` is bound to the company database; every write
// is committed on its transaction at once. `imagenesTienda` lists the
// product's images in the shop (ImagenesProductoTienda, under whatever lock
// the caller's clients need); it is asked once, and again after a post.
class TEnviosImagen {
 public:
  using Listar = std::function<TImagenesTienda()>;
  TEnviosImagen(qv::db::TIBQuery& query, int32_t idProducto, Listar imagenesTienda);

  enum class TPaso {
    EnTienda,     // an earlier post's image, found and linked now (`imagen`)
    Enviar,       // to be posted: the post is recorded
    SinConsulta,  // the shop's images cannot be asked for: not posted now
  };
  struct TDecision {
    TPaso paso;
    int32_t imagen = 0;
    std::string error;  // SinConsulta: why the shop could not be asked
  };
  // Before a post of the picture file `ruta` taken at `fecha`, which no
  // link row names (LeerEnlaceImagen). Database failures raise (nothing is
  // then posted); so does a failure to write the link of a found image, its
  // post's record kept.
  TDecision AntesDeEnviar(const std::string& ruta, qv::TDateTime fecha);

  // The shop took the picture as image `id`: its link row, committed with
  // the end of its post's record (on failure both stay as they were and
  // this raises, so that the next attempt links the image).
  void Tomada(const std::string& ruta, int32_t id, qv::TDateTime fecha);
  // What the answer to the post of `ruta` says (TRespuestaEnvio); the
  // shop's own refusal ends the post's record (Contestada). An error status
  // that a client raises comes here as the answer it was.
  TRespuestaEnvio Respuesta(const std::string& ruta, const qv::http::HttpResponse& respuesta);
  // The shop answered and did not take it (or its image went back out of
  // the shop): the post's record goes. False when it could not.
  bool Contestada(const std::string& ruta);

 private:
  qv::db::TIBQuery& query_;
  int32_t idProducto_;
  Listar listar_;
  TImagenesTienda tienda_;
  bool vigente_ = false;
  std::optional<std::set<int32_t>> antes_;  // the product's images before the last post
};

}  // namespace qv::core
