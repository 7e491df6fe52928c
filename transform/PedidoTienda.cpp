/*
 * Checks a shop order against the ERP's links before the import writes anything, and works out its
 * document discount and carriage VAT. ComprobarPedidoTienda only reads the database and hands back
 * the links it found, so that the caller has each row's article without another look-up. The
 * discount functions are plain arithmetic on the order's totals. IvaPortesPedido asks the shop for
 * the carrier first and the database for the linked VAT type after. A refusal leaves each of them
 * as an exception.
 */
#include "transform/PedidoTienda.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <algorithm>

#include "core/Lookups.h"
#include "core/StringsUtils.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ImportSupport.h"

namespace qv::transform {

TEnlacesPedido ComprobarPedidoTienda(const TPedidoTienda& p, qv::db::TIBQuery& query,
                                     const qv::core::SettingsHolder& settings, bool fechaEnlace) {
  using namespace qv::core;
  // Tested first, so an order already imported gets this message even when the settings are blank
  // or its rows are no longer linked.
  if (PedidoImportado(query, p.idTexto))
    throw qv::Exception("El pedido " + p.idTexto + " ya ha sido importado a Ordalis ERP con anterioridad.");
  // Without a settings file both texts stay empty, and the order is refused just as when the
  // settings are blank.
  const auto ini = settings.Get();
  const std::string serie = ini ? ini->ReadString(kSeccionPrestaShop, "Serie PrestaShop", "") : "";
  const std::string almacen = ini ? ini->ReadString(kSeccionPrestaShop, "Almacen PrestaShop", "") : "";
  if (serie.empty() || almacen.empty())
    throw qv::Exception(
        "Error al importar pedidos: la serie o almacén por defecto no están asignados en el Módulo de PrestaShop.");

  // The rows' links in two statements for the whole order (products with
  // whether they were linked before the order's date, combinations), then
  // the rows checked in order: the first bad row decides the message.
  std::map<int32_t, bool> productos;  // linked product -> linked before the order
  TEnlacesPedido enlaces;
  std::vector<int32_t> idsProducto, idsCombinacion;
  for (const TLineaPedidoTienda& l : p.lineas) {
    // Two rows of one product add its id twice; the maps filled below are keyed by id, so they
    // still hold one entry for it.
    idsProducto.push_back(l.productId);
    if (l.productAttributeId != 0) idsCombinacion.push_back(l.productAttributeId);
  }
  // The comparison is strict: a link dated at the very moment of the order gives 0, and so does a
  // NULL FECHA, which falls to the ELSE. The last callback sets FECHA, the one parameter outside
  // the IN list.
  EnLotes(
      query,
      "SELECT ID_PRODUCT, ARTICULO_, CASE WHEN FECHA < :FECHA THEN 1 ELSE 0 END AS ANTES FROM PS_ARTICULO "
      "WHERE ID_PRODUCT IN ",
      idsProducto.size(), [&](qv::db::TParam& param, size_t i) { param.SetInteger(idsProducto[i]); },
      [&](qv::db::TIBQuery& q) {
        const int32_t id = q.FieldByName("ID_PRODUCT").AsInteger();
        productos[id] = q.FieldByName("ANTES").AsInteger() == 1;
        enlaces.articulos[id] = q.FieldByName("ARTICULO_").AsString();
      },
      [&](qv::db::TIBQuery& q) { q.ParamByName("FECHA").SetDateTime(p.fecha); });
  EnLotes(query, "SELECT ID_COMBINACION, ARTICULO_, DESGLOSE_ FROM PS_COMBINACION WHERE ID_COMBINACION IN ",
          idsCombinacion.size(), [&](qv::db::TParam& param, size_t i) { param.SetInteger(idsCombinacion[i]); },
          [&](qv::db::TIBQuery& q) {
            enlaces.desgloses[q.FieldByName("ID_COMBINACION").AsInteger()] = {
                q.FieldByName("ARTICULO_").AsString(), q.FieldByName("DESGLOSE_").AsInteger()};
          });

  const std::string noEnlazado = "Error al imortar el pedido " + p.idTexto + ". ";
  // The order of the rows outweighs the kind of refusal: with a late link in row 1 and an unlinked
  // product in row 2, the late link is reported.
  for (const TLineaPedidoTienda& l : p.lineas) {
    const std::string producto = std::to_string(l.productId);
    const auto enlace = productos.find(l.productId);
    if (enlace == productos.end())
      throw EPedidoRechazado(EPedidoRechazado::Motivo::ArticulosNoEnlazados,
                             noEnlazado + "El artículo con ID " + producto + " no está enlazado a Ordalis ERP.");
    if (fechaEnlace && !enlace->second)
      throw EPedidoRechazado(EPedidoRechazado::Motivo::FechaEnlacePosterior,
                             p.PrefijoError() +
                                 ". Contiene artículos cuya fecha de importación a Ordalis ERP es posterior a la "
                                 "fecha del pedido.");
    if (l.productAttributeId != 0 && !enlaces.desgloses.count(l.productAttributeId))
      throw EPedidoRechazado(EPedidoRechazado::Motivo::ArticulosNoEnlazados, noEnlazado + "La combinación " + std::to_string(l.productAttributeId) + " del artículo " +
                          producto + " no está enlazada a Ordalis ERP.");
  }
  return enlaces;
}

// The test for an order paid with nothing must come before the division. With 0 paid, a discount
// of 55 and a carriage of 5, PorcentajeDescuento would work on 0 + 55 - 5 = 50 and give 110 %,
// where this gives 100.
double DescuentoPedido(const TPedidoTienda& p, double actual) {
  const double d = p.totalDiscountsTaxIncl;
  if (d == 0) return actual;
  if (NadaPagado(p)) return 100;
  return PorcentajeDescuento(p);
}

// A total of 0.004 or -0.004 counts as nothing paid, one of 0.01 does not.
bool NadaPagado(const TPedidoTienda& p) { return std::fabs(p.totalPaidTaxIncl) < 0.005; }

double PorcentajeDescuento(const TPedidoTienda& p) {
  const double d = p.totalDiscountsTaxIncl;
  // The total paid is goods plus carriage less discount, so adding the discount back and taking
  // the carriage off leaves the goods. With 95 paid, a discount of 10 and a carriage of 5 the base
  // is 100 and the result 10 %.
  const double base = p.totalPaidTaxIncl + d - p.totalShippingTaxIncl;
  if (base <= 0)
    throw qv::Exception(p.PrefijoError() + ". El descuento de " + qv::core::TextoReal(d) +
                        " no puede repartirse: los artículos del pedido no suman nada sin los portes.");
  return d * 100 / base;
}

TIvaPortes IvaPortesPedido(const TPedidoTienda& p, qv::http::HttpClient& cliente, qv::db::TIBQuery& query,
                           const qv::core::SettingsHolder& settings) {
  using namespace qv::core;
  const double si = p.totalShippingTaxIncl, se = p.totalShippingTaxExcl;
  // Returning here leaves the client and the query untouched. The amounts are compared exactly, so
  // any difference between them, however small, goes on to the carrier request.
  if (si == 0 || se == si) return TIvaPortes{};
  const ShopSettings s = ShopSettings::Read(settings);
  const auto ini = settings.Get();
  const std::string userAgent =
      ini ? ini->ReadString(kSeccionPrestaShop, "UserAgent", kUserAgentPorDefecto) : kUserAgentPorDefecto;
  PrepararClienteGet(cliente, s, userAgent);
  const std::string recurso = "/api/carriers/" + ShopId(p.idCarrier);
  int32_t grupo = 0;
  // The try takes in the request, the status, the parsing and the id, so a failure in any of them
  // names the order and the carrier. The database step stays outside it and its errors keep their
  // own text.
  try {
    const qv::http::HttpResponse r = EnviarGet(cliente, ShopUrl(s, recurso, "/?ws_key="));
    if (r.statusCode < 200 || r.statusCode > 299) throw qv::Exception(TextoErrorEstado(r.statusCode, r.body));
    const qv::XmlDocument doc = LeerRespuestaXml(r.body);
    const qv::XmlNode carrier = doc.DocumentElement().FindNode("carrier");
    if (!carrier) throw qv::Exception("La respuesta de la tienda no contiene el elemento carrier");
    grupo = IdDeElemento(carrier, "id_tax_rules_group");
  } catch (const std::exception& e) {
    throw qv::Exception(p.PrefijoError() + ": no se ha podido leer el transportista " + std::to_string(p.idCarrier) +
                        " de la tienda (" + recurso + "): " + e.what());
  }
  // The code of the VAT type linked to the carrier's group, not one made
  // up from its rate: two ERP types may share a rate, and a rate such as 21
  // need not be the code of any.
  // The link row (ObtenerIvaDeGrupo: code 0 without one) and the VAT
  // type it names, in one statement.
  TIvaPortes iva;
  query.Close();
  query.SQL().Clear();
  // The outer join keeps the link row when the VAT type it names does not exist: TIPO then comes
  // back NULL, which tells that case from a good link.
  query.SQL().Add(
      "SELECT P.IVA_ AS CODIGO, I.IVA_ AS TIPO, I.IVA, I.REC FROM PS_IVA P LEFT OUTER JOIN IVA I ON I.IVA_ = P.IVA_ "
      "WHERE P.ID_IVA = :GRUPOIVA");
  query.ParamByName("GRUPOIVA").SetInteger(grupo);
  query.Open();
  iva.codigo = query.IsEmpty() ? 0 : query.FieldByName("CODIGO").AsInteger();
  // No link row, a link with code 0 and a link to a VAT type that does not exist all end as false.
  // The code is tested first, so TIPO is not read from an empty result.
  const bool existe = iva.codigo > 0 && !query.FieldByName("TIPO").IsNull();
  iva.porcentaje = existe ? query.FieldByName("IVA").AsDouble() : 0;
  iva.recargo = existe && !query.FieldByName("REC").IsNull() ? query.FieldByName("REC").AsDouble() : 0;
  // The fields are copied out by now, and closing ahead of the refusal leaves the query closed on
  // both ways out.
  query.Close();
  if (!existe)
    throw EPedidoRechazado(EPedidoRechazado::Motivo::IvaPortesNoEnlazado,
                           p.PrefijoError() + ". El IVA de los portes no está asociado.");
  return iva;
}

}  // namespace qv::transform
