// The upload of an article's pictures to its shop product: every picture of
// the article's folder that PS_IMAGEN_ARTICULO does not list for the product
// is posted to the shop's images of the product, and the shop's new image id
// is recorded (and committed) at once, so that no picture goes twice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"

namespace qv::core {
class TPrestaShopServerData;
}

namespace qv::service {

// How an upload of an article's pictures ended.
enum class TResultadoImagenes {
  Enviadas,        // every picture posted was taken, or refused for good (none was due, too)
  Fallidas,        // a post failed or the shop did not take the picture for now: it goes again
  CarpetaIlegible, // the article's folder could not be read: nothing was posted (said now)
  // The same, already said at an earlier attempt and said no more until
  // the folder can be read again (which is said once too).
  CarpetaSigueIlegible,
};

// Posts the new pictures of the article. `query` is bound to the company
// database and a transaction that this operation commits after each
// recorded image. `procesarPendientes` runs between two files. Every
// failure becomes a log record (category "Sistema"); nothing is raised.
//
// Before every post the picture's post is recorded in the database with
// the product's images in the shop (qv::core::TEnviosImagen): a post whose
// answer was lost (no reply, or a success that cannot be read) is found
// there by the next attempt, after a restart too and by the panel's export
// alike, which links the image the shop has got since in place of posting
// a second copy; a picture is not posted while the product's images cannot
// be asked for. A refusal of the picture itself that will not change (a
// 4xx about it other than the key's, the product's or the shop's load, or
// the same refusal as at the picture's last attempt) is recorded once and
// leaves the result Enviadas: no link row is written, so the picture goes
// again at the article's next change. `cambio` names the change of the
// article that this upload sends (the version of its link row; 0: none): a
// picture refused for good while sending one change is not posted, nor
// recorded, again for the same change (its product held back for another
// reason comes again with the same change).
TResultadoImagenes SubirImagenesProducto(qv::core::TPrestaShopServerData& datos, qv::db::TIBQuery& query,
                                         const std::string& articulo,
                                         const std::function<void()>& procesarPendientes = {},
                                         int64_t cambio = 0);

// The last-write time of the file in UTC; 0 when it cannot be read.
qv::TDateTime FechaModificacionArchivo(const std::string& ruta);

}  // namespace qv::service
