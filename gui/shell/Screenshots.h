// Pictures of the panel's windows for a visual check (scripts/screenshots.sh
// asks for them through QV_GUI_SCREENSHOTS): the main window with each tab,
// the configuration form with each panel, the about box, the lookup
// dialog (also with its column chooser open), the export form with each
// element type, the import and element association forms (also with the
// first cell's lookup button), the variant-selection window, the backup
// dialog, the supplier-code prompt and two message boxes (an error, a
// question with Qt's own standard buttons, in Spanish on a Spanish desktop),
// saved as PNG files into a folder; the program then ends.
#pragma once

#include <QString>

namespace qv::core {
class TPrestaShopServerData;
}

namespace qv::gui {

class TFPrestaShopInterface;
class TFSplash;

void GuardarCapturas(TFPrestaShopInterface& window, TFSplash& about, qv::core::TPrestaShopServerData& data,
                     const QString& folder);

}  // namespace qv::gui
