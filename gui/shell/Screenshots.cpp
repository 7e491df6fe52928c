#include "gui/shell/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>

#include "core/PrestaShopServerData.h"
#include "gui/association/LookupDialog.h"
#include "gui/config/ConfigForm.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/MainWindow.h"

namespace qv::gui {

namespace {
void Esperar(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
}
void Guardar(QWidget& w, const QString& folder, const QString& name) {
  Esperar(150);
  w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
}  // namespace

void GuardarCapturas(TFPrestaShopInterface& window, TFSplash& about, qv::core::TPrestaShopServerData& data,
                     const QString& folder) {
  QDir().mkpath(folder);
  window.showNormal();
  Esperar(2500);  // the first status tick
  window.pcQuiventa()->setCurrentIndex(0);
  Guardar(window, folder, QStringLiteral("main-incidencias"));
  window.pcQuiventa()->setCurrentIndex(1);
  window.bActualizarListaClick();
  Guardar(window, folder, QStringLiteral("main-pedidos"));
  {
    TFPrestaShopConfig form(data, &window);
    form.show();
    auto* tree = form.tvOpciones();
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      if (!((*it)->flags() & Qt::ItemIsSelectable)) continue;
      tree->setCurrentItem(*it);
      Guardar(form, folder, QStringLiteral("config-%1-%2").arg(++n).arg((*it)->text(0).replace(' ', '_').replace('/', '_')));
    }
    form.close();
  }
  about.show();
  Guardar(about, folder, QStringLiteral("about"));
  about.hide();
  {
    TFPrestaShopBusquedaGenerica lookup(&window, data.Settings(), data.RutaConfigForms(), 8);
    lookup.show();
    lookup.bCargarDatosClick();
    QElapsedTimer t;
    t.start();
    while (lookup.Cargando() && t.elapsed() < 10000) Esperar(100);
    Guardar(lookup, folder, QStringLiteral("lookup-estados"));
    lookup.close();
  }
  window.acSalirExecute();
}

}  // namespace qv::gui
