#include "gui/shell/OrderReceipt.h"

#include "business/documents/PedidoCliente.h"
#include "business/lines/Serie.h"
#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "platform/runtime/Exception.h"
#include "transform/PedidoImport.h"

namespace qv::gui {

namespace {

std::string YaImportado(const std::string& id) {
  return "El pedido " + id + " ya ha sido importado a Ordalis ERP con anterioridad.";
}

}  // namespace

OrderImporter ImportadorPedidos(std::function<qv::core::ShopContext()> tienda,
                                std::function<qv::transform::TContextoTransform()> contexto) {
  return [tienda = std::move(tienda), contexto = std::move(contexto)](
             const qv::XmlNode& order, qv::db::TIBQuery& query) -> std::pair<std::string, int> {
    const qv::XmlNode idNodo = order.FindNode("id");
    const std::string id = idNodo ? idNodo.Text() : std::string();
    auto* tr = query.Transaction();
    // Looked at first, in a fresh transaction: an order the service
    // imported since the list was made is never imported twice.
    if (tr && tr->InTransaction()) tr->Commit();
    if (tr) tr->StartTransaction();
    const bool importado = qv::core::PedidoImportado(query, id);
    query.Close();
    if (importado) throw qv::Exception(YaImportado(id));
    qv::business::TPedidoCliente pedido;
    try {
      const qv::core::ShopContext shop = tienda();
      const qv::transform::TContextoTransform ctx = contexto();
      qv::transform::ImportarPedidoXML(order, query, pedido, shop, ctx);
    } catch (const std::exception&) {
      // Everything of this import is rolled back. A push the service
      // imported meanwhile makes the link row's insert fail: said as such,
      // not as the database's key violation.
      bool yaImportado = false;
      try {
        if (tr && tr->InTransaction()) tr->Rollback();
        if (tr) tr->StartTransaction();
        yaImportado = qv::core::PedidoImportado(query, id);
        query.Close();
        if (tr) tr->Commit();
      } catch (const std::exception&) {
        yaImportado = false;
      }
      if (yaImportado) throw qv::Exception(YaImportado(id));
      throw;
    }
    return {std::to_string(pedido.Serie ? pedido.Serie->SERIE_ : 0), pedido.Numero};
  };
}

OrderImporter ImportadorPedidos(qv::core::TPrestaShopServerData& data) {
  return ImportadorPedidos([&data] { return data.Tienda(); },
                           [&data] {
                             qv::transform::TContextoTransform ctx{data.Settings()};
                             ctx.decimales = data.NumeroDecimales;
                             return ctx;
                           });
}

}  // namespace qv::gui
