#include "transform/PrecioOfertaXml.h"

#include "core/Lookups.h"
#include "core/StringsUtils.h"
#include "platform/runtime/Format.h"
#include "transform/ArticuloCargado.h"

namespace qv::transform {

namespace {
// The shop's date of a specific price without limit.
constexpr const char* kSinLimite = "0000-00-00 00:00:00";
}  // namespace

qv::XmlNode GenerarXMLPrecioEspecifico(const qv::XmlNode& root, qv::db::TIBQuery& query,
                                       const qv::business::TOfertaDto& oferta, const std::string& codArticulo,
                                       const TContextoTransform& ctx) {
  using namespace qv::core;
  bool enOferta = false;
  for (int i = 0; i < oferta.Articulos.Count() && !enOferta; ++i)
    enOferta = oferta.Articulos[i] && oferta.Articulos[i]->Codigo == codArticulo;

  const XmlNode precio = ElementoRecurso(root, "specific_price");
  const std::string idProducto = ObtenerIdProducto(query, codArticulo);
  if (idProducto.empty())
    throw qv::Exception("No es posible exportar oferta: El artículo " + codArticulo + " no está enlazado a PrestaShop");
  if (!enOferta)
    throw qv::Exception("No es posible exportar la oferta: No se encuentra el artículo " + codArticulo +
                        " en los artículos de la oferta.");

  TArticuloCargado cargado;
  cargado.Cargar(query, codArticulo);
  const double v = cargado.iva->Iva;

  const int32_t linkado = ObtenerIdPrecioEspecifico(query, oferta.Codigo, codArticulo);
  if (linkado > 0) AsignarValorNodoEntero("id", linkado, precio);
  for (const char* campo : {"id_shop_group", "id_shop", "id_cart", "id_currency", "id_country", "id_group",
                            "id_customer"})
    AsignarValorNodoEntero(campo, 0, precio);
  AsignarValorNodoEntero("from_quantity", 1, precio);
  AsignarValorNodoEntero("reduction_tax", 1, precio);
  AsignarValorNodoEntero("id_product", std::stoi(idProducto), precio);

  if (oferta.Precio > 0) {
    // The shop keeps six decimals: a net price rounded to the ERP's would
    // give back a price with VAT a cent off, as the product's would.
    const double neto = ctx.ivaIncluidoConfig ? RedondearDecimales(6, oferta.Precio / (1 + v / 100))
                                              : RedondearDecimales(ctx.decimales, oferta.Precio);
    AsignarValorNodoReal("price", precio, neto);
    AsignarValorNodoReal("reduction", precio, 0);
    AsignarValorNodo("reduction_type", "amount", precio);
  } else if (oferta.Dto > 0) {
    AsignarValorNodoReal("price", precio, -1);
    AsignarValorNodoReal("reduction", precio, oferta.Dto / 100);
    AsignarValorNodo("reduction_type", "percentage", precio);
  }
  AsignarValorNodo("from",
                   qv::FormatDateTime("yyyy-mm-dd", oferta.FechaIni) + " " +
                       qv::FormatDateTime("hh:nn:ss", oferta.HoraIni),
                   precio);
  // An offer without an end date (stored NULL, read as day 0) has no limit,
  // which the shop writes as a zero date: day 0 itself (1899-12-30) would
  // be an end long past, and the shop would never apply the price.
  const bool sinFin = oferta.FechaFin > -1 && oferta.FechaFin < 1;
  AsignarValorNodo("to",
                   sinFin ? std::string(kSinLimite)
                          : qv::FormatDateTime("yyyy-mm-dd", oferta.FechaFin) + " " +
                                qv::FormatDateTime("hh:nn:ss", oferta.HoraFin),
                   precio);
  return root;
}

}  // namespace qv::transform
