// Where serving an order reads its settings, the same in both programs:
// section "PrestaShop" of the settings file of the process's data module,
// read at every call.
#pragma once

#include "business/documents/SeleccionDesglose.h"
#include "platform/runtime/IniFile.h"

namespace qv::core {

// "Propiedades dinamicas" (default 0) and "Pedidos propiedades dinamicas"
// (default "1") of a settings file.
qv::business::AjustesServirPedido AjustesServirPedidoDe(const qv::IniFile& ini);

// Installs the source of the serving settings: the settings of the data
// module of the process at each call (the defaults while there is none).
void InstalarAjustesServirPedido();

}  // namespace qv::core
