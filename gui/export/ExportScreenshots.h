// Pictures of the export form for the panel's screenshot run: the form with
// no type chosen and then with each of the five element types loaded, and
// the grid's column chooser.
#pragma once

#include <QString>
#include <QWidget>

#include "gui/export/ExportForm.h"

namespace qv::gui {

// Saves "export-0-ninguno.png" and "export-1-productos.png" ...
// "export-5-precios.png" and "export-selector-columnas.png" in `carpeta`. Without an entorno, the data
// module's is used. The form is shown over `owner` and closed afterwards.
void CapturarExportacion(const QString& carpeta, QWidget* owner = nullptr);
void CapturarExportacion(const QString& carpeta, QWidget* owner, const TEntornoExportacion& entorno);

}  // namespace qv::gui
