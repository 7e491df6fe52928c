// A shop order becomes an ERP customer order: the customer found through
// PS_CLIENTE or imported with its addresses, the header from the order and
// the customer, one line per order row from the linked articles and
// variants, the save, the serving into a delivery note and the PS_PEDIDO
// row, all in the query's one transaction.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/PedidoCliente.h"
#include "business/lines/LineaAlmacen.h"
#include "core/ShopWebservice.h"
#include "platform/db/IBX.h"
#include "platform/xml/XmlDocument.h"
#include "transform/ArticuloCargado.h"
#include "transform/PedidoTienda.h"
#include "transform/TransformContext.h"

namespace qv::transform {

// Which of the settings' additional import options an order import follows
// ("No servir pedidos", "Litros Observaciones", "Aplicar Tarifa Cliente",
// "Aplicar Forma Pago", "DtoFamilia", "Calcular IVA Pedidos").
// A pushed order follows none of them and keeps, besides, the few values
// its own road gives: the shop's reference alone, the discount without its
// case of a 100 % order (so the carriage always counts), the whole row
// name and no test of the link's date.
enum class TOpcionesImportPedido {
  DeLaConfiguracion,  // each as the settings say (the sweep, the panel)
  Ninguna,            // all off and the order always served (a pushed order)
};

// Imports the `order` element of a shop reply into `pedido` (new and empty,
// made and freed by the caller; on return it holds the saved order). Every
// look-up, load and write runs on the query's database and transaction: a
// customer imported on the way, the order with its lines, its delivery note
// (unless "No servir pedidos" is followed and on) and the PS_PEDIDO row are committed together
// once at the end, and any failure rolls all of them back, so that a shop
// order never leaves a half-written ERP order, an order without its link or
// a customer of an order that failed. An order already in PS_PEDIDO is
// refused before any request or write. Shop requests go through a client of
// the call's own; records go to the shop context's log writer. Raises
// qv::Exception with the import's texts.
//
// The ERP works its VAT out line by line, the shop on the whole base, so
// that the two totals may part by a cent or more: when the saved order's
// TOTAL is not the shop's total_paid_tax_incl, a level-1 record (user log
// too) names the shop order, the ERP order, both totals and what differs
// (DiferenciaTotales). An order whose note leaves lines out or serves them
// in part gets a level-1 record naming them. The texts of both records are
// returned for the caller's notice e-mail, one line each; otherwise the
// result is empty. A gift message that the notes' column cannot hold whole
// is cut on a whole character, and a level-1 record (user log too) names
// the order and how many characters were cut.
std::string ImportarPedidoXML(const qv::XmlNode& order, qv::db::TIBQuery& query, qv::business::TPedidoCliente& pedido,
                       const qv::core::ShopContext& tienda, const TContextoTransform& ctx,
                       TOpcionesImportPedido opciones = TOpcionesImportPedido::DeLaConfiguracion);

// The series code of the "Serie PrestaShop" setting; a text that is not a
// whole number is refused naming the setting.
int32_t SerieDeAjuste(const std::string& texto);

// The order's customer: the ERP customer `codCliente` that PS_CLIENTE pairs
// with the order's shop customer, set and loaded into `pedido`. A link that
// names no ERP customer (code 0) is refused naming the order: never an order
// of customer 0.
void CargarClientePedido(const TPedidoTienda& p, qv::db::TIBQuery& query, qv::business::TPedidoCliente& pedido,
                         int32_t codCliente);

// The ERP articles of one order's rows, each loaded once however many rows
// name it: a row's line takes a copy of its article's load.
class TArticulosPedido {
 public:
  // Loads the articles of `codigos` not loaded yet, together
  // (TArticulo::ConsultaVarios); one the ERP does not have is remembered as
  // such.
  void Cargar(qv::db::TIBQuery& query, const std::vector<std::string>& codigos);
  // The article `codigo` as loaded, or nullptr when it was not found or not
  // loaded.
  const qv::business::TArticulo* Cargado(const std::string& codigo) const;

 private:
  std::map<std::string, std::unique_ptr<TArticuloCargado>> cargados_;  // nullptr: not in the ERP
};

// The line of the shop order row `l` appended to `pedido` (which owns it),
// with the ERP article `codigo` as `articulos` loaded it and CONCEPTO the
// row's name (its first `caracteres` characters). An article the ERP does
// not have is refused naming the order, the article and the row's product.
qv::business::TLineaAlmacen& AgregarLineaDeFila(const TPedidoTienda& p, const TLineaPedidoTienda& l,
                                                const std::string& codigo, const TArticulosPedido& articulos,
                                                qv::business::TPedidoCliente& pedido, size_t caracteres = 100);

// What makes a saved order's total part from what the shop charged, in
// cents: the surcharge (the shop charges none), the ERP's VAT rounded line
// by line against the same order with its VAT rounded once on the total,
// the carriage with its VAT against the shop's, and what is left in the
// lines' amounts (the customer's rate, or what nothing explains). Each part
// is worked out in whole cents, so that
// erp - tienda = recargo + redondeoIva + portes + lineas exactly.
struct TPartesDiferencia {
  int64_t tienda = 0, erp = 0;
  int64_t recargo = 0, redondeoIva = 0, portes = 0, lineas = 0;
};
TPartesDiferencia PartesDiferencia(const TPedidoTienda& p, const qv::business::TPedidoCliente& pedido);

// The reconciliation record of a saved order whose TOTAL is not what the
// shop charged, with both totals and what differs (the surcharge, the
// customer's rate when `tarifaCliente` says it applied, the carriage); the
// VAT's rounding is named only when it accounts for the rest, otherwise the
// rest is given as a difference to look into. The lines' share and the
// VAT's rounding are weighed together: where they cancel out (a cent each
// way) neither is named. Only causes that are not 0.00 are named, and the
// amounts named add up to the difference. Empty when both agree to the
// cent.
std::string DiferenciaTotales(const TPedidoTienda& p, const qv::business::TPedidoCliente& pedido,
                              bool tarifaCliente = false);

// The PS_PEDIDO row pairing shop order `idOrder` with the saved `pedido`
// (the reference column empty), in the query's transaction, uncommitted.
void EnlazarPedido(qv::db::TIBQuery& query, int32_t idOrder, const qv::business::TPedidoCliente& pedido);

}  // namespace qv::transform
