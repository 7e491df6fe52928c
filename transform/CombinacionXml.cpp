/*
 * Fills the shop's combination element from one variant of an article. The variant is found by its
 * number. Price and image are then written the same way for a new combination and for an update. A
 * new one also gets its product id and the shop ids of its one or two attribute values, and loses
 * the associations left empty. The tree under root is changed in place, so an exception can leave
 * it partly filled.
 */
#include "transform/CombinacionXml.h"

#include "business/catalogue/Iva.h"
#include "business/catalogue/Propiedad.h"
#include "core/Lookups.h"
#include "core/StringsUtils.h"

namespace qv::transform {

using qv::business::TDesglose;
using qv::business::TValorPropiedad;

// The search compares Codigo and not the position in the set, so numbers 1, 2 and 5 are found
// alike. The reference is to the article's own object, so it lasts no longer than the article, and
// a change made through it changes the article.
TDesglose& DesgloseDeNumero(const qv::business::TArticulo& articulo, int32_t numero) {
  const qv::business::TConjuntoDesgloses& desgloses = *articulo.Desgloses;
  for (int32_t i = 0; i < desgloses.NumDesgloses(); ++i) {
    TDesglose* d = desgloses.GetDesglose(i);
    if (d && d->Codigo == numero) return *d;
  }
  throw qv::Exception("El desglose " + std::to_string(numero) + " del artículo " + articulo.Codigo +
                      " no existe.");
}

namespace {

// A negative id means the value has no link to the shop. Raising here keeps a combination from
// being sent without one of its attributes.
int32_t IdValor(qv::db::TIBQuery& query, const TValorPropiedad& valor) {
  const std::string propiedad = valor.Propiedad ? valor.Propiedad->Codigo : std::string();
  const int32_t id = qv::core::ObtenerIdValorPropiedad(query, propiedad, valor.Valor);
  if (id < 0)
    throw qv::Exception("La propiedad - valor " + propiedad + " - " + valor.Valor +
                        " no está enlazada a la tienda online de PrestaShop.");
  return id;
}

void EscribirPrecioEImagen(const qv::XmlNode& combinacion, qv::db::TIBQuery& query,
                           const qv::business::TArticulo& articulo, const TDesglose& desglose,
                           const TContextoTransform& ctx) {
  using namespace qv::core;
  const int32_t posicion = ctx.Entero("Tarifa exportar", 0);
  const double a = TarifaExportar(articulo, posicion);
  const double b = TarifaExportar(desglose, posicion);
  // The shop takes a difference from the product's price, not a price. With 10 for the article and
  // 12.5 for the variant the impact is 2.5. A variant rate of 0 counts as having no rate of its
  // own and gives impact 0, not -10.
  const double impacto = b != 0 ? RedondearDecimales(2, b - a) : 0.0;
  // VAT of 21 gives 1.21, and an article without VAT gives 1. An impact of 2.5 with VAT included
  // is then sent as 2.066116.
  const double f = 1 + (articulo.Iva ? articulo.Iva->Iva : 0.0) / 100;
  // Six decimals without VAT, as the shop keeps them, so that the shop's
  // price with VAT gives back the variant's price to the cent.
  const double precio = IvaIncluidoEnPrecios(query) ? RedondearDecimales(6, impacto / f)
                                                    : RedondearDecimales(ctx.decimales, impacto);
  AsignarValorNodoReal("price", combinacion, precio);

  if (ctx.Entero("Imagenes Combinaciones", 1) != 0 && !desglose.Imagen.empty()) {
    // With -1 the image node is left as it came, so an update keeps the image the shop already
    // had.
    const int32_t imagen = ObtenerDeclinacionImagen(query, desglose.Imagen, articulo.Codigo);
    if (imagen != -1)
      AsignarValorNodoEntero("id", imagen, combinacion.Child("associations").Child("images").Child("image"));
  }
}

}  // namespace

qv::XmlNode GenerarXMLCombinacion(const qv::XmlNode& root, qv::db::TIBQuery& query,
                                  const qv::business::TArticulo& articulo, int32_t numeroDesglose,
                                  bool actualizar, const TContextoTransform& ctx) {
  using namespace qv::core;
  const XmlNode combinacion = ElementoRecurso(root, "combination");
  const TDesglose& desglose = DesgloseDeNumero(articulo, numeroDesglose);
  // An update stops here, so its attribute values are not looked up and an unlinked one does not
  // make it fail.
  if (actualizar) {
    EscribirPrecioEImagen(combinacion, query, articulo, desglose, ctx);
    return root;
  }

  // Resolved before the first node is written, so an unlinked first value raises with the tree
  // untouched. The variant must hold at least one value.
  const int32_t primero = IdValor(query, *desglose.Valores[0]);
  AsignarValorNodo("id_product", ObtenerIdProducto(query, articulo.Codigo), combinacion);
  AsignarValorNodo("minimal_quantity", "1", combinacion);
  const XmlNode valores = combinacion.Child("associations").Child("product_option_values");
  AsignarValorNodoEntero("id", primero, valores.Child("product_option_value"));
  EscribirPrecioEImagen(combinacion, query, articulo, desglose, ctx);

  const int32_t propiedades = articulo.Propiedades->NumElementos();
  if (propiedades == 2) {
    const int32_t segundo = IdValor(query, *desglose.Valores[1]);
    // The second value goes in ahead of the first. The first id was written before this, while its
    // node was still the one that the name alone finds.
    AsignarValorNodoEntero("id", segundo, valores.InsertChild(0, "product_option_value"));
  } else if (propiedades > 2) {
    throw qv::Exception("El desglose " + std::to_string(numeroDesglose) + " del artículo " + articulo.Codigo +
                        " posee más de 2 propiedades.");
  }
  // Must come last, when the image and the values have already been filled in and only what got
  // nothing is still empty.
  QuitarAsociacionesVacias(combinacion);
  return root;
}

}  // namespace qv::transform
