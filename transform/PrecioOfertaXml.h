// The shop's specific price filled from an ERP discount offer on one of its
// articles: a fixed price or a percentage, for every shop, customer,
// currency and country, from the offer's start to its end.
#pragma once

#include <string>

#include "business/commercial/OfertaDto.h"
#include "platform/db/IBX.h"
#include "platform/xml/XmlDocument.h"
#include "transform/TransformContext.h"

namespace qv::transform {

// Fills the `specific_price` child of root. The article must be linked to a
// shop product and be one of the offer's articles; otherwise raises
// qv::Exception with the export's text. Returns root.
qv::XmlNode GenerarXMLPrecioEspecifico(const qv::XmlNode& root, qv::db::TIBQuery& query,
                                       const qv::business::TOfertaDto& oferta, const std::string& codArticulo,
                                       const TContextoTransform& ctx);

}  // namespace qv::transform
