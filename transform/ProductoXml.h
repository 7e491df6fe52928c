// The shop's product resource filled from an ERP article: names and texts,
// the net price with its eco-tax, the tax rule group, category and
// manufacturer, and the fields the shop refuses on a write taken out.
#pragma once

#include <string_view>

#include "business/catalogue/Articulo.h"
#include "platform/db/IBX.h"
#include "platform/xml/XmlDocument.h"
#include "transform/TransformContext.h"

namespace qv::transform {

// Fills the `product` child of root (the blank schema for a new product,
// the fetched product for an update) from the article, loaded with its VAT,
// subfamily, brand and extra tax. Every look-up replaces the query's SQL.
// Raises qv::Exception with the shop export's texts; returns root.
// A new product gets `state` 1 (and no tags) when "Version PrestaShop" asks
// for the 1.7 treatment or when the shop's own version (its `PSWS-Version`
// header, empty when unknown) is 1.7 or later: such a shop takes a product of
// state 0 for a draft, keeps it out of its lists and deletes it.
qv::XmlNode GenerarXMLProducto(const qv::XmlNode& root, qv::business::TArticulo& articulo,
                               qv::db::TIBQuery& query, bool actualizar, const TContextoTransform& ctx,
                               std::string_view versionTienda = {});
// Whether a shop version text ("8.2.1", "1.7.8.11") is 1.7 or later.
bool TiendaDesde17(std::string_view version);

// The net price and eco-tax the shop receives for a rate P of an article.
struct TPrecioNeto {
  double precio = 0;
  bool conEcotasa = false;
  double ecotasa = 0;
};
TPrecioNeto CalcularPrecioNeto(const qv::business::TArticulo& articulo, double tarifa, bool ivaIncluido,
                               int32_t decimales);

}  // namespace qv::transform
