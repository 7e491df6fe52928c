// The shop's attribute groups and attribute values filled from ERP
// properties and their values.
#pragma once

#include "business/catalogue/Propiedad.h"
#include "platform/db/IBX.h"
#include "platform/xml/XmlDocument.h"
#include "transform/TransformContext.h"

namespace qv::transform {

// Fills the `product_option` child of root from the property; returns root.
// A creation (actualizar false) writes the texts into every language entry
// the template leaves empty, an update only into "Id lang".
qv::XmlNode GenerarXMLPropiedad(const qv::XmlNode& root, const qv::business::TPropiedad& propiedad,
                                const TContextoTransform& ctx, bool actualizar = false);

// Fills the `product_option_value` child of root (a blank template) from the
// value, named in every empty language entry, attached to the attribute
// group its property is linked to. Commits the query's
// transaction first (starting it when idle). Raises qv::Exception when the
// property has no linked group; returns root.
qv::XmlNode GenerarXMLValorPropiedad(const qv::XmlNode& root, const qv::business::TValorPropiedad& valor,
                                     qv::db::TIBQuery& query, const TContextoTransform& ctx);

}  // namespace qv::transform
