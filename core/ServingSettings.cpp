/*
 * Supplies the settings for serving an order through a function installed in the business layer,
 * which therefore needs no data module of its own.
 */
#include "core/ServingSettings.h"

#include "core/PrestaShopServerData.h"

namespace qv::core {

qv::business::AjustesServirPedido AjustesServirPedidoDe(const qv::IniFile& ini) {
  qv::business::AjustesServirPedido a;
  a.propiedadesDinamicas = ini.ReadInteger("PrestaShop", "Propiedades dinamicas", 0);
  a.pedidosPropiedadesDinamicas = ini.ReadString("PrestaShop", "Pedidos propiedades dinamicas", "1");
  return a;
}

void InstalarAjustesServirPedido() {
  qv::business::SetFuenteAjustesServirPedido([] {
    // Looked up at each call, so a reloaded settings object takes effect without installing again;
    // `ini` holds the snapshot while it is read.
    if (TPrestaShopServerData* datos = PrestaShopServerData())
      if (auto ini = datos->Ini()) return AjustesServirPedidoDe(*ini);
    return qv::business::AjustesServirPedido{};
  });
}

}  // namespace qv::core
