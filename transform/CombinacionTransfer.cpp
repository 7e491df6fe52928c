#include "transform/CombinacionTransfer.h"

#include <memory>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Stock.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ImportSupport.h"
#include "transform/TransformContext.h"

namespace qv::transform {

using qv::business::TArticulo;
using qv::business::TDesglose;


double TransferirTarifaYStock(TArticulo& articulo, TDesglose& desglose, const qv::XmlNode& combination,
                            TCasoCombinacion caso, const TAjustesCombinacion& ajustes,
                            const std::function<std::string(const std::string&)>& leerStock) {
  const double p = NumeroDeElemento(combination, "price");
  const double f = 1 + (articulo.Iva ? articulo.Iva->Iva : 0.0) / 100;
  const double impacto = ajustes.ivaIncluido ? f * p : p;
  // tarifa1 follows the impact when prices include VAT, and always for one
  // value of a property the article had; then the chosen rate, in every
  // case, so that each variant of an article priced in that rate gets it.
  if (ajustes.ivaIncluido || caso == TCasoCombinacion::UnValorPropiedadExistente)
    desglose.Tarifa1 = impacto + articulo.Tarifa1;
  double* destino = ColumnaTarifa(desglose, ajustes.tarifaImportar);
  double* origen = ColumnaTarifa(articulo, ajustes.tarifaImportar);
  if (destino && origen) *destino = impacto + *origen;

  const std::string id = std::to_string(IdDeElemento(combination, "id"));
  // A combination of PrestaShop 1.7 and later has no quantity of its own
  // (older shops may send it empty): its stock is then the shop's, as in
  // the other cases. A quantity that holds anything is taken, or refused
  // by name when it is no number.
  const bool cantidadPropia = caso == TCasoCombinacion::UnValorPropiedadNueva &&
                              !qv::Trim(combination.FindNode("quantity").Text()).empty();
  const double cantidad = cantidadPropia
                              ? NumeroDeElemento(combination, "quantity")
                              : NumeroDeTexto(leerStock(id), "El stock de la combinación " + id + " que da la tienda");

  qv::business::TStock* entrada = nullptr;
  for (qv::business::TStock* s : desglose.Stocks)
    if (s && s->Almacen->GetCodigo() == ajustes.almacen) entrada = s;
  if (!entrada) {
    auto nueva = std::make_unique<qv::business::TStock>();
    nueva->Almacen->SetCodigo(ajustes.almacen);
    nueva->Desglose = &desglose;
    entrada = nueva.get();
    desglose.Stocks.Add(nueva.release());
  }
  entrada->Stock = cantidad;
  entrada->FechaAlta = qv::Now();
  desglose.SetModificado(1);
  articulo.SumarStockDesgloses();
  return cantidad;
}

}  // namespace qv::transform
