// The shop's combination resource filled from one variant of an ERP article:
// its price impact, its image and, for a new combination, its product and
// attribute values.
#pragma once

#include <cstdint>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "platform/db/IBX.h"
#include "platform/xml/XmlDocument.h"
#include "transform/TransformContext.h"

namespace qv::transform {

// The article's variant of that number (DESGLOSE_). Raises qv::Exception
// naming the variant and the article when the article has none of that
// number, whatever the numbering of its other variants.
qv::business::TDesglose& DesgloseDeNumero(const qv::business::TArticulo& articulo, int32_t numero);

// Fills the `combination` child of root (the blank schema for a new
// combination, the fetched one for an update, where only price and image
// change) from the variant of that number of the article, loaded with its
// variants and properties. Returns root.
qv::XmlNode GenerarXMLCombinacion(const qv::XmlNode& root, qv::db::TIBQuery& query,
                                  const qv::business::TArticulo& articulo, int32_t numeroDesglose,
                                  bool actualizar, const TContextoTransform& ctx);

}  // namespace qv::transform
