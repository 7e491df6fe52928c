/*
 * Fills the shop's product element from an ERP article, for a creation or an update.
 * GenerarXMLProducto refuses an article whose VAT is not linked to the shop before it sets any
 * field, then writes texts, price, category and brand. Price and eco-tax come from
 * CalcularPrecioNeto, which works on plain numbers without the database. The look-ups share the
 * caller's query, so each result is copied into a variable before the next one runs. TiendaDesde17
 * matters to creations alone.
 */
#include "transform/ProductoXml.h"

#include <charconv>

#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "core/Lookups.h"
#include "core/ShopCatalogue.h"
#include "core/StringsUtils.h"

namespace qv::transform {

using qv::core::RedondearDecimales;

TPrecioNeto CalcularPrecioNeto(const qv::business::TArticulo& articulo, double p, bool ivaIncluido,
                               int32_t d) {
  const double v = articulo.Iva ? articulo.Iva->Iva : 0.0;
  const double f = 1 + v / 100;
  const qv::business::TTasa* tasa = articulo.Tasa.get();
  // A tax with neither a positive percentage nor a positive amount counts as no tax, so its
  // Incluida flag is not checked either.
  const bool cuenta = tasa && (tasa->Porcentaje > 0 || tasa->Importe > 0);
  TPrecioNeto r;
  if (!cuenta) {
    // The shop keeps six decimals: a net price rounded to the ERP's would
    // give back a price with VAT a cent off (10.00 at 21 % as 8.26, 9.99).
    r.precio = ivaIncluido ? RedondearDecimales(6, p / f) : p;
    return r;
  }
  if (!tasa->Incluida)
    throw qv::Exception("No es posible exportar el artículo " + articulo.Codigo +
                        ". La tasa no tiene importe incluido en precio.");
  r.conEcotasa = true;
  // The fixed amount wins over a percentage when both are set. It comes off the price with VAT:
  // 13.10 with VAT at 21 % and an amount of 1 gives (13.10 - 1) / 1.21 = 10.00.
  if (tasa->Importe != 0) {
    const double a = tasa->Importe;
    r.ecotasa = a;
    r.precio = ivaIncluido ? RedondearDecimales(6, (p - a) / f) : RedondearDecimales(d, (p * f - a) / f);
    return r;
  }
  const double pc = tasa->Porcentaje;
  // g is the price with VAT, whichever way the rate is kept. For g 121, 21 % VAT, a tax of 10 %
  // and two decimals, e is 0.10 * (121 - 12.10) / 1.21 = 9.00 and the net price (121 - 9) / 1.21 =
  // 92.561983.
  const double g = ivaIncluido ? p : p * f;
  const double e = RedondearDecimales(d, (pc / 100) * (g - g * pc / 100) / f);
  r.ecotasa = e;
  r.precio = RedondearDecimales(6, (g - e) / f);
  return r;
}

bool TiendaDesde17(std::string_view version) {
  int32_t partes[2] = {0, 0};
  const char* p = version.data();
  const char* fin = version.data() + version.size();
  for (int32_t& parte : partes) {
    const auto [resto, ec] = std::from_chars(p, fin, parte);
    // Both leading numbers must be readable, so an empty text or a lone "8" gives false. They
    // compare as integers: "1.10" is later than "1.7".
    if (ec != std::errc()) return false;
    p = resto < fin && *resto == '.' ? resto + 1 : resto;
  }
  return partes[0] > 1 || (partes[0] == 1 && partes[1] >= 7);
}

qv::XmlNode GenerarXMLProducto(const qv::XmlNode& root, qv::business::TArticulo& articulo,
                               qv::db::TIBQuery& query, bool actualizar, const TContextoTransform& ctx,
                               std::string_view versionTienda) {
  using namespace qv::core;
  const bool descripciones = ctx.Entero("Actualizar descripciones", 0) != 0;
  const bool categoria = ctx.Entero("Actualizar categoria", 0) != 0;
  const XmlNode producto = ElementoRecurso(root, "product");
  const std::string idioma = ctx.IdIdioma();

  // An article without VAT looks up code -1, and the message below then names that code.
  const int32_t codIva = articulo.Iva ? articulo.Iva->Codigo : -1;
  if (!IvaEnlazado(query, codIva))
    throw qv::Exception("Error al exportar. El IVA " + std::to_string(codIva) + " no esta asociado a PrestaShop.");
  const int32_t grupoIva = ObtenerIdGrupoIva(query, codIva);

  // On an update this also guards the reference: with "Actualizar descripciones" off, the name,
  // reference and both descriptions stay as fetched from the shop.
  const bool textos = !actualizar || descripciones;
  // A new product gets its texts in every language the template leaves
  // empty; an update rewrites only "Id lang".
  const auto texto = [&](const char* campo, const std::string& valor) {
    if (actualizar) AsignarValorNodoIdioma(idioma, campo, valor, producto);
    else AsignarValorNodoIdiomasVacios(idioma, campo, valor, producto);
  };
  if (textos) texto("name", articulo.Nombre);

  // Empty without a subfamily. An empty id skips both the visibility fields and the category
  // association below.
  const std::string idCategoria =
      articulo.SubFamilia ? ObtenerIdCategoria(query, articulo.SubFamilia->Codigo) : std::string();
  if (!idCategoria.empty() && ctx.Entero("Productos Visibles", 0) == 1) {
    AsignarValorNodo("active", "1", producto);
    AsignarValorNodo("show_price", "1", producto);
    AsignarValorNodo("available_for_order", "1", producto);
  }
  // A fetched product carries these fields, but the shop does not accept them back in a write.
  if (actualizar) {
    producto.RemoveChild("manufacturer_name");
    producto.RemoveChild("quantity");
  }
  producto.RemoveChild("position_in_category");

  const double tarifa = TarifaExportar(articulo, ctx.Entero("Tarifa exportar", 0));
  if (textos) AsignarValorNodo("reference", articulo.Codigo, producto);

  const TPrecioNeto neto = CalcularPrecioNeto(articulo, tarifa, IvaIncluidoEnPrecios(query), ctx.decimales);
  AsignarValorNodoReal("price", producto, neto.precio);
  if (neto.conEcotasa) AsignarValorNodoReal("ecotax", producto, neto.ecotasa);

  if (!actualizar) {
    if (ctx.Entero("Version PrestaShop", 0) > 0 || TiendaDesde17(versionTienda)) {
      AsignarValorNodo("state", "1", producto);
      const XmlNode asociaciones = producto.FindNode("associations");
      if (asociaciones) asociaciones.RemoveChild("tags");
    }
    AsignarValorNodo("minimal_quantity", "1", producto);
  }
  // An update moves the product to the ERP's category only when "Actualizar categoria" is on. A
  // failure is raised again with the article's code, so that the user can tell which one stopped
  // the export.
  if ((!actualizar || categoria) && !idCategoria.empty()) {
    try {
      AsignarCategoriaProducto(producto, idCategoria);
    } catch (const std::exception& e) {
      throw qv::Exception("Error al insertar categoria del artículo " + articulo.Codigo + ": " + e.what());
    }
  }
  AsignarValorNodoEntero("id_tax_rules_group", grupoIva, producto);
  if (textos) {
    texto("description", articulo.TextoAmpliado);
    texto("description_short", articulo.Texto);
  }
  AsignarValorNodoReal("weight", producto, articulo.Peso);

  const std::string marca = articulo.Marca ? articulo.Marca->Codigo : std::string();
  if (!marca.empty()) {
    int32_t fabricante = ObtenerIdFabricante(query, marca);
    // A brand not yet paired is exported first, which needs the shop access in ctx. If no id comes
    // out of it, id_manufacturer is left untouched and the product still goes out.
    if (fabricante < 1) fabricante = ctx.tienda ? ExportarMarca(*ctx.tienda, marca, query) : 0;
    if (fabricante > 0) AsignarValorNodoEntero("id_manufacturer", fabricante, producto);
  }
  // A creation names only the associations filled above: the blank
  // schema's empty placeholders would be stored as junk rows.
  if (!actualizar) QuitarAsociacionesVacias(producto);
  return root;
}

}  // namespace qv::transform
