/*
 * Takes the export form through its element types and saves a PNG of each state in carpeta. The
 * event loop is pumped before a grab so that the loaded grid has been painted. Without a database
 * or settings it returns before creating the folder or the form.
 */
#include "gui/export/ExportScreenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

namespace qv::gui {

void CapturarExportacion(const QString& carpeta, QWidget* owner) {
  CapturarExportacion(carpeta, owner, EntornoDelModulo());
}

void CapturarExportacion(const QString& carpeta, QWidget* owner, const TEntornoExportacion& entorno) {
  if (!entorno.db || !entorno.settings) return;
  static const char* const nombres[] = {"ninguno", "productos", "propiedades", "valores", "combinaciones", "precios"};
  QDir().mkpath(carpeta);
  TFPrestaShopExportacion form(owner, entorno);
  // Errors go to the form's memo, as a modal box would stop the run.
  form.MostrarError = [&form](const QString& texto) { form.MostrarInfo(texto); };
  form.show();
  for (int tipo = kTipoNinguno; tipo <= kTipoPrecios; ++tipo) {
    if (tipo != kTipoNinguno) form.ElegirTipo(tipo);
    QApplication::processEvents();
    // tipo starts at -1, so tipo + 1 gives both number and name: 0 gives export-1-productos.png.
    form.grab().save(carpeta + QStringLiteral("/export-%1-%2.png").arg(tipo + 1).arg(QLatin1String(nombres[tipo + 1])));
    if (tipo == kTipoProductos) {  // the grid's column chooser
      SelectorColumnas selector(form.dbgPrestaShop(), std::vector<QString>(form.ClientDataSet1().Campos().begin(),
                                                                           form.ClientDataSet1().Campos().end()));
      selector.show();
      QApplication::processEvents();
      selector.grab().save(carpeta + QStringLiteral("/export-selector-columnas.png"));
      selector.hide();
    }
  }
  form.hide();
}

}  // namespace qv::gui
