// The step of the combination import that gives the chosen variant its
// data from the shop: one sales rate from the combination's price impact
// and the stock of the configured warehouse. It changes the objects only;
// the article's save writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "platform/db/IBX.h"
#include "platform/xml/XmlDocument.h"

namespace qv::transform {

enum class TCasoCombinacion {
  UnValorPropiedadExistente,  // one option value, the article had its property
  UnValorPropiedadNueva,      // one option value, its property added now
  DosValores,                 // two option values, either way
};

struct TAjustesCombinacion {
  int32_t tarifaImportar = 1;  // "Tarifa importar"
  std::string almacen;         // "Almacen PrestaShop"
  bool ivaIncluido = false;    // the ERP's sales prices include VAT
};

// Sets the variant's rates from the combination's `price` (the rate that
// "Tarifa importar" chooses in every case, tarifa1 too when prices include
// VAT or for one value of a property the article had) and its stock in
// the warehouse (the combination's `quantity` for one new property when it
// holds one, the shop's stock that `leerStock` reads for the combination
// otherwise: a combination without `quantity`, or with an empty one), marks
// the variant modified and brings the article's warehouse totals up to
// date. A variant that already holds an entry for that warehouse gets the
// shop quantity in that entry instead of a second one counted twice.
// Damaged numbers are refused naming their element. Answers the quantity
// the variant's entry took.
double TransferirTarifaYStock(qv::business::TArticulo& articulo, qv::business::TDesglose& desglose,
                            const qv::XmlNode& combination, TCasoCombinacion caso, const TAjustesCombinacion& ajustes,
                            const std::function<std::string(const std::string& idCombinacion)>& leerStock);

}  // namespace qv::transform
