/*
 * Takes the panel's windows through a fixed tour and saves PNG pictures of them. GuardarCapturas
 * leads: it opens a window, puts it in the wanted state, and Guardar lets the event loop turn for
 * a moment before grabbing it. Windows that block their caller are handled the other way round: a
 * timer is started before the blocking call, fires in the window's own event loop, takes the
 * picture and closes the window. The main window is the parent of the forms opened here, and its
 * exit command ends the tour, so that call has to stay last.
 */
#include "gui/shell/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTemporaryDir>
#include <functional>
#include <QTreeWidget>

#include "core/PrestaShopServerData.h"
#include "gui/association/AssociationForm.h"
#include "gui/association/LookupDialog.h"
#include "gui/import/ImportForm.h"
#include "gui/config/ConfigForm.h"
#include "gui/export/ExportScreenshots.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/BackupDialog.h"
#include "gui/shell/GridForms.h"
#include "gui/shell/PanelDialogs.h"
#include "gui/shell/PeticionCodigo.h"
#include "gui/shell/SeleccionarDesglose.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "platform/db/IBX.h"

namespace qv::gui {

namespace {
// Waits at least `ms` milliseconds with the event loop turning, so that paints, timers and queued
// calls go on meanwhile; a plain sleep would leave the windows unpainted. The short sleep in each
// pass keeps the wait from taking a whole processor.
void Esperar(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
}
// The pause lets pending layout and painting finish first. grab() renders the widget itself, so
// another window lying over it does not show; GuardarPantalla is there for the cases where it
// should.
void Guardar(QWidget& w, const QString& folder, const QString& name) {
  Esperar(150);
  w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Several windows as the screen shows them, one over the other (a dialog
// over the window that opened it).
void GuardarPantalla(const QList<QWidget*>& ventanas, const QString& folder, const QString& name) {
  Esperar(300);
  // A null rectangle united with another gives the other, so the union starts from the first
  // window. The list must hold at least one window, since its front one chooses the screen.
  QRect r;
  for (QWidget* w : ventanas) r |= w->frameGeometry();
  if (QScreen* screen = ventanas.front()->screen())
    screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The lookup of shop products, loaded, with its column chooser open from
// the grid's corner cell.
void CapturaSelectorColumnas(TFPrestaShopInterface& window, qv::core::TPrestaShopServerData& data,
                             const QString& folder) {
  TFPrestaShopBusquedaGenerica lookup(&window, data.Settings(), data.RutaConfigForms(), 0);
  lookup.show();
  lookup.move(40, 40);
  lookup.bCargarDatosClick();
  QElapsedTimer t;
  // Loading goes on while Esperar turns the events. After ten seconds the wait is given up and the
  // lookup is pictured with whatever it holds by then.
  t.start();
  while (lookup.Cargando() && t.elapsed() < 10000) Esperar(100);
  Guardar(lookup, folder, QStringLiteral("lookup-productos"));
  // The corner cell is a button that the table view makes for itself, so it is found by type. Only
  // direct children are searched, which leaves out buttons that lie deeper, inside the cells or
  // headers.
  auto* esquina = lookup.dbgPrestaShop()->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (!esquina) return;
  // Queued before the click, because the chooser opened by the click may hold this function until
  // it is closed; the timer then runs while the chooser is up and rejects it after the picture.
  QTimer::singleShot(0, &lookup, [&lookup, &folder] {
    auto* selector = lookup.findChild<SelectorColumnas*>();
    if (!selector) return;
    GuardarPantalla({&lookup, selector}, folder, QStringLiteral("lookup-selector-columnas"));
    selector->reject();
  });
  esquina->click();
  lookup.close();
}

// The link-table editor on a type with the current row's ellipsis button
// (the shop lookup) in its first cell.
void CapturaBotonBusqueda(TFPrestaShopAsociacionElementos& form, int tipo, const QString& folder, const QString& name) {
  // The combo's entries sit one place after the type numbers: type 0 is entry 1, type 4 is entry
  // 5. Setting the index from code does not emit the combo's `activated` signal, so the change of
  // type is applied by the call below.
  form.cbTipoElemento()->setCurrentIndex(tipo + 1);
  form.CambiarTipoElemento();
  // Row 1 is the one edited below, so the model must have at least two rows; with fewer the form
  // is pictured as it is and there is no edit to cancel.
  const bool fila = form.Filas().rowCount() > 1;
  if (fila) {
    form.dbgPrestaShop()->setFocus();
    form.dbgPrestaShop()->setCurrentIndex(form.Filas().index(1, 1));
    // A five-digit id typed in the current row, to show that the id stays
    // readable beside the button; it is never posted.
    form.Editar(1, QStringLiteral("31337"));
  }
  Guardar(form, folder, name);
  if (fila) form.Cancelar();
}

// The variant window over a demo article, as the serving of an order shows
// it; nothing it would write is kept.
void CapturaDesglose(TFPrestaShopInterface& window, qv::core::TPrestaShopServerData& data, const QString& folder,
                     const std::string& codigo, const QString& name) {
  auto& db = data.Conexiones().AlmacenDB;
  if (!db.Connected()) return;
  // The form works through this transaction, and the rollback at the end discards what was done in
  // it.
  qv::db::TIBTransaction tr(&db);
  tr.StartTransaction();
  qv::business::TArticulo articulo;
  articulo.Codigo = codigo;
  {
    qv::db::TIBQuery q(&db, &tr);
    q.SQL().Add("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = :A");
    q.ParamByName("A").SetString(codigo);
    q.Open();
    if (q.IsEmpty()) return;
    articulo.Nombre = q.Fields(0).AsString();
    q.Close();
    // The order matters: the article's properties are loaded first, then the values of each
    // property found, then the variants. One query serves for all of it and is closed before it is
    // used again.
    articulo.CargarPropiedades(&q);
    for (auto* p : articulo.Propiedades->Elementos) p->CargarValores(&q, codigo);
    articulo.Desgloses->Cargar(&q, true);
  }
  qv::business::TAlmacen almacen;
  almacen.Codigo = "001";
  TFSeleccionarDesglose form(
      AccesoDesglose{[&db] { return &db; }, [&tr] { return &tr; }, [&data] { return data.ConfigAlmacen(); }},
      &window);
  // Both quantities are set before Ejecutar, because the form builds its fields from them while it
  // is being shown. A pending quantity other than zero brings up the remaining-units labels.
  form.CantidadSeleccionar = 2;
  form.CantidadPendiente = 2;
  // Ejecutar returns only when the form is closed, so picture and closing are queued beforehand
  // and run inside its event loop.
  QTimer::singleShot(0, &form, [&] {
    Guardar(form, folder, name);
    form.btnClose()->click();
  });
  // No document line is given, so the form counts nothing as already taken from the stock,
  // although the title is that of an order being served.
  form.Ejecutar(nullptr, &articulo, &almacen, false,
                QString::fromUtf8("Sirviendo Pedido 0001/0000042 (Línea negativa). Introduzca valores para el "
                                  "artículo ..."),
                false, false);
  tr.Rollback();
}
// The backup dialog over the company database: a copy made into a folder
// of its own (the server's lines listed), then the restore form.
void CapturaBackup(TFPrestaShopInterface& window, qv::core::TPrestaShopServerData& data, const QString& folder) {
  auto ini = data.Ini();
  if (!ini) return;
  const std::string conexion = ini->ReadString("PrestaShop", "BD Ordalis ERP", "");
  if (conexion.empty()) return;
  const qv::core::CredencialesBD credenciales{ini->ReadString("Base de datos", "Usuario", "SYSDBA"),
                                              ini->ReadString("Base de datos", "Clave", "")};
  // Declared before the form, so that the folder outlives the form and the callback that refers to
  // it; the folder and the copy in it are removed when the function ends.
  QTemporaryDir copias;
  TFIBBackup form(&window, conexion, nullptr, "", "Quiventa.ini", "", credenciales);
  // Answers the file choice without a dialog: the proposed path is cut after its last backslash
  // and then after its last slash, and the bare name is placed in the temporary folder.
  // "C:\copias\a.gbk" becomes "a.gbk" there.
  form.ElegirFichero = [&copias](bool, const QString& propuesto) {
    return copias.filePath(QFileInfo(propuesto.section(QLatin1Char('\\'), -1)).fileName());
  };
  // Notices are dropped, for a message box would hold the tour until somebody closed it.
  form.Avisar = [](QMessageBox::Icon, const QString&, const QString&) {};
  form.show();
  Guardar(form, folder, QStringLiteral("backup-vacio"));
  form.acBackupExecute();
  Guardar(form, folder, QStringLiteral("backup-copia"));
  form.MostrarRestauracion();
  form.lvStatus()->clear();
  Guardar(form, folder, QStringLiteral("backup-restaurar"));
  form.close();
}

// The input box of a free supplier code, as the serving of a purchase
// order shows it.
void CapturaCodigoProveedor(TFPrestaShopInterface& window, const QString& folder) {
  PeticionCodigoPanel peticion(&window);
  // The box is made inside PedirCodigo, so this hook is the place to reach it; the timer started
  // here fires once the box runs its event loop.
  peticion.antesDeMostrar = [&folder](QInputDialog& box) {
    QTimer::singleShot(0, &box, [&box, &folder] {
      Guardar(box, folder, QStringLiteral("peticion-codigo-proveedor"));
      box.reject();
    });
  };
  std::string codigo = "TEXSUR";
  peticion.PedirCodigo("Quiventa Server",
                       "El código del posible proveedor ya existe en la tabla proveedores. Introduzca un código "
                       "válido:",
                       codigo);
}
// A message box as the panel shows it, saved once it is up and then
// closed: `mostrar` shows it (and returns when it is closed).
void CapturaMensaje(const QString& folder, const QString& name, const std::function<void()>& mostrar) {
  // The box is created by the code that `mostrar` calls and cannot be reached beforehand, so a
  // timer looks every 50 ms for an active modal message box. After ten seconds without one it
  // stops looking. The timer is on the heap and frees itself with deleteLater, because it is
  // stopped from within its own signal.
  auto* sondeo = new QTimer;
  sondeo->setInterval(50);
  QElapsedTimer t;
  t.start();
  QObject::connect(sondeo, &QTimer::timeout, [sondeo, t, folder, name] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box && t.elapsed() < 10000) return;
    sondeo->stop();
    sondeo->deleteLater();
    if (!box) return;
    Guardar(*box, folder, name);
    // Ends the box's event loop, which lets `mostrar` return and the tour go on.
    box->done(QMessageBox::Cancel);
  });
  sondeo->start();
  mostrar();
}

// An error box and a question with Qt's own standard buttons (in Spanish on
// a Spanish desktop).
void CapturaMensajes(TFPrestaShopInterface& window, const QString& folder) {
  CapturaMensaje(folder, QStringLiteral("mensaje-error"), [&window] {
    Dialogs().Error(&window, QString::fromUtf8("'5a7' no es un puerto válido (de 1 a 65535): es el valor de "
                                               "\"PuertoEmpresa\" (sección \"PrestaShop\") en Quiventa.ini"));
  });
  CapturaMensaje(folder, QStringLiteral("mensaje-pregunta"), [&window] {
    QMessageBox::question(&window, QApplication::applicationName(),
                          QStringLiteral("Hay elementos marcados para exportar.\n¿Desea exportarlos?"),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  });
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
    // Counts only the selectable entries, so the file numbers have no gaps where the tree has
    // headings. Blanks and slashes in the entry's text become underscores, as a slash would name a
    // subfolder: a third entry "A/B c" is saved as "config-3-A_B_c.png".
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
  {
    TFPrestaShopImportacion form(ContextoDeModulo(data), &window);
    form.show();
    form.cbTipoElemento()->setCurrentIndex(1);
    form.CambiarTipoElemento();
    Guardar(form, folder, QStringLiteral("importacion-productos"));
    form.cbTipoElemento()->setCurrentIndex(7);
    form.CambiarTipoElemento();
    Guardar(form, folder, QStringLiteral("importacion-pedidos"));
    form.close();
  }
  {
    TFPrestaShopAsociacionElementos form(ContextoAsociacionDeModulo(data), &window);
    form.show();
    Guardar(form, folder, QStringLiteral("asociacion-vacia"));
    form.cbTipoElemento()->setCurrentIndex(1);
    form.CambiarTipoElemento();
    Guardar(form, folder, QStringLiteral("asociacion-productos"));
    form.cbTipoElemento()->setCurrentIndex(4);
    form.CambiarTipoElemento();
    Guardar(form, folder, QStringLiteral("asociacion-combinaciones"));
    CapturaBotonBusqueda(form, 0, folder, QStringLiteral("asociacion-boton-productos"));
    CapturaBotonBusqueda(form, 4, folder, QStringLiteral("asociacion-boton-clientes"));
    form.close();
  }
  CapturaSelectorColumnas(window, data, folder);
  CapturarExportacion(folder, &window);
  CapturaDesglose(window, data, folder, "GOR001", QStringLiteral("desglose-rejilla"));
  CapturaDesglose(window, data, folder, "CAM001", QStringLiteral("desglose-propiedades"));
  CapturaBackup(window, data, folder);
  CapturaCodigoProveedor(window, folder);
  CapturaMensajes(window, folder);
  window.acSalirExecute();
}

}  // namespace qv::gui
