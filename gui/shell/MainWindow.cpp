/*
 * Builds the panel's main window and carries out its commands: control of the service, the
 * module's dialogs, the user log and the list of pending shop orders. The constructor makes the
 * controller, the log model and the folder watcher, then actions and pages, and last connects the
 * signals that refresh them. The flag ocupado_ keeps an order operation from overlapping another
 * one or the module's dialogs, and ActualizarAcciones turns it and the service's state into
 * enabled commands. Orders are read and received in one transaction that Transaccion() makes on
 * first use. Closing the window merely hides or minimises it; the real end goes through
 * acSalirExecute, reached from the menus or from a signal sent through a pipe.
 */
#include "gui/shell/MainWindow.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/LogFiles.h"
#include "core/PrestaShopServerData.h"
#include "core/ServiceStatus.h"
#include "gui/association/AssociationForm.h"
#include "gui/config/ConfigForm.h"
#include "gui/export/ExportForm.h"
#include "gui/import/ImportForm.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/PanelDialogs.h"
#include "gui/shell/SafeSlot.h"

namespace qv::gui {

namespace {

// The transparent fill comes first, as a new pixmap holds undefined pixels. The circle takes 12 of
// the 16 pixels, from 2 to 14, which leaves room for its darker outline.
QIcon IconoNivel(const QColor& c) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(c);
  g.setPen(c.darker());
  g.drawEllipse(2, 2, 12, 12);
  return QIcon(p);
}

// The pipe between the handler of the ending signals and the window.
int g_pipeSenales[2] = {-1, -1};

// Runs in signal context, where it may interrupt any instruction, so it does no more than write
// one byte; the window does the real work later, in the event loop. errno is put back so that the
// interrupted code still reads its own value. The pipe does not block: when it is full the byte is
// dropped, and the bytes already waiting wake the window just the same.
extern "C" void AvisarSenalFin(int senal) {
  const int guardado = errno;
  const unsigned char byte = static_cast<unsigned char>(senal);
  [[maybe_unused]] const ssize_t n = ::write(g_pipeSenales[1], &byte, 1);  // async-signal-safe
  errno = guardado;
}

// Sets one handler for both ending signals: AvisarSenalFin while the window listens, SIG_DFL once
// it no longer does.
void ManejarSenalesFin(void (*manejador)(int)) {
  struct sigaction sa {};
  sa.sa_handler = manejador;
  sigemptyset(&sa.sa_mask);
  // System calls that can be restarted go on after the handler instead of failing with EINTR in
  // code that does not expect it.
  sa.sa_flags = SA_RESTART;
  for (int senal : {SIGTERM, SIGHUP}) ::sigaction(senal, &sa, nullptr);
}

}  // namespace

// The tray's picture, also the window's.
QIcon IconoAplicacion() {
  QPixmap p(32, 32);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(8, 158, 95));
  g.setPen(Qt::NoPen);
  g.drawRoundedRect(1, 1, 30, 30, 6, 6);
  g.setPen(Qt::white);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  // Pixels, not points: the letter keeps its size within the 32-pixel square whatever the screen's
  // resolution.
  f.setPixelSize(20);
  g.setFont(f);
  g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("Q"));
  return QIcon(p);
}

// Keeps a reference to `data`, which must outlive the window, and hands `manager` over to the
// service controller. The order matters: logModel_ exists before CrearPaginas puts it in the
// table, the widgets exist before the slots that write to them, and the state slot is connected
// before service_->Start(), so that the first state reported finds a listener.
TFPrestaShopInterface::TFPrestaShopInterface(qv::core::TPrestaShopServerData& data,
                                             std::shared_ptr<qv::ServiceManager> manager, QWidget* parent)
    : QMainWindow(parent), data_(data) {
  setObjectName(QStringLiteral("FPrestaShopInterface"));
  setWindowTitle(QString::fromUtf8("Módulo PrestaShop"));
  setWindowIcon(IconoAplicacion());
  // This replaces the whole set of window flags; a button not named here, such as maximise, is not
  // asked for.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(925, 400);
  resize(932, 440);
  // A replaceable function: the status label and the log folder command both go through it, and
  // both test that it is not empty.
  openUrl = [](const QString& u) { QDesktopServices::openUrl(QUrl(u)); };

  service_ = std::make_unique<ServiceController>(std::move(manager), data_.Settings(), qv::core::kServiceName);
  logModel_ = std::make_unique<UserLogModel>();
  logModel_->SetLevelIcons({IconoNivel(QColor(220, 40, 40)), IconoNivel(QColor(240, 180, 0)),
                            IconoNivel(QColor(40, 110, 220)), IconoNivel(QColor(30, 160, 60))});
  watcher_ = new FolderWatcher(this);

  CrearMenus();
  CrearPaginas();

  // Construction, in its order.
  tabs_->setCurrentIndex(0);
  watcher_->SetFolder(QString::fromStdString(data_.CarpetaLog()));
  if (auto logs = data_.Logs()) logModel_->SetPath(QString::fromStdString(logs->UserLogPath()));
  auto ini = data_.Ini();
  service_->EscribirDireccionLocal();
  service_->SetAutoArranque(true);
  // A hidden window skips the refresh and catches up in showEvent. A minimised one still counts as
  // visible for Qt, so it is refreshed here.
  connect(watcher_, &FolderWatcher::Changed, this, [this] {
    EjecutarProtegido(this, [this] {
      if (isVisible()) ActualizarVistaLog();
    });
  });
  labelActualizacion_->setText(QString::fromUtf8("Última actualización lista: "));
  svcVersion_->setText(QStringLiteral("Ver.: ") + QString::fromStdString(qv::core::VersionServicio()));
  // Withdraws the automatic start set above when there are no settings or they name no company
  // database. It comes before service_->Start(), so the controller starts with the final choice.
  if (!ini || ini->ReadString("PrestaShop", "BD Ordalis ERP", "").empty()) service_->SetAutoArranque(false);
  timeout_ = ini ? ini->ReadInteger("PrestaShop", "Timeout", 30) : 30;
  ActualizarVistaLog();

  connect(service_.get(), &ServiceController::EstadoCambiado, this, [this](int state, const QString& text) {
    EjecutarProtegido(this, [&] {
      estado_->setText(text);
      estado_->setToolTip(service_->MotivoArranque());
      // State 1 disables both order buttons and state 4 enables them; other states leave them as
      // they are. While an order operation runs, state 4 does not touch them, because the
      // operation sets them itself when it ends.
      if (state == 1) {
        bActualizar_->setEnabled(false);
        bRecibir_->setEnabled(false);
      } else if (state == 4 && !ocupado_) {
        bActualizar_->setEnabled(true);
        bRecibir_->setEnabled(true);
      }
      ActualizarAcciones();
    });
  });
  ActualizarAcciones();
  service_->Start();

  // The tray, where the desktop has one.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    // Without a tray tray_ stays null, which closeEvent and acSalirExecute test before using it.
    tray_ = new QSystemTrayIcon(IconoAplicacion(), this);
    tray_->setToolTip(QString::fromUtf8("Módulo PrestaShop"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PMIconTray"));
    menu->addAction(acSalir_);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      EjecutarProtegido(this, [&] {
        // A plain click toggles the window: one that is open and not minimised is hidden, one that
        // is hidden or minimised comes to the front. Other kinds of click do nothing here; Qt
        // opens the context menu by itself.
        if (r == QSystemTrayIcon::Trigger) {
          if (isVisible() && !isMinimized()) hide();
          else MostrarDesdeBandeja();
        }
      });
    });
    tray_->show();
  }
}

// The timer stops first, so that no tick reaches a window being taken apart. query_ goes before
// tr_ because it was built with a pointer to that transaction.
TFPrestaShopInterface::~TFPrestaShopInterface() {
  if (senales_) ManejarSenalesFin(SIG_DFL);  // nobody watches the pipe any more
  service_->Timer().stop();
  query_.reset();
  tr_.reset();
}

// Must run before the tray is built, whose menu reuses acSalir_, and before the first
// ActualizarAcciones. The actions are children of the window, which deletes them.
void TFPrestaShopInterface::CrearMenus() {
  auto mk = [this](const QString& text, const char* name) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromUtf8(name));
    return a;
  };
  acIniciar_ = mk(QStringLiteral("&Iniciar"), "acIniciarServer");
  acReiniciar_ = mk(QStringLiteral("&Reiniciar"), "acReiniciarServer");
  acParar_ = mk(QStringLiteral("&Parar"), "acPararServer");
  acSalir_ = mk(QStringLiteral("&Salir"), "acSalir");
  acExportacion_ = mk(QString::fromUtf8("&Exportación - Actualización"), "acPrestashopExportacion");
  acImportacion_ = mk(QString::fromUtf8("&Importación"), "acPrestashopImportacion");
  acAsociacion_ = mk(QStringLiteral("&Asociacion de elementos"), "acAsociacionElementos");
  acConfig_ = mk(QString::fromUtf8("&Configuración enlace PrestaShop"), "acPrestashopConfig");
  acAcerca_ = mk(QStringLiteral("&Acerca"), "acAcerca");
  acAbrirCarpetaLog_ = mk(QStringLiteral("Abrir carpeta log"), "acAbrirCarpetaLog");
  acAbrirCarpetaLog_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
  // This action is in no menu, so it is added to the window itself; otherwise its shortcut would
  // never fire.
  addAction(acAbrirCarpetaLog_);

  auto* archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
  archivo->addAction(acIniciar_);
  archivo->addAction(acReiniciar_);
  archivo->addAction(acParar_);
  archivo->addSeparator();
  archivo->addSeparator();
  archivo->addAction(acSalir_);
  auto* ps = menuBar()->addMenu(QStringLiteral("&Prestashop"));
  ps->addAction(acExportacion_);
  ps->addAction(acImportacion_);
  ps->addAction(acAsociacion_);
  ps->addSeparator();
  ps->addAction(acConfig_);
  auto* ayuda = menuBar()->addMenu(QStringLiteral("A&yuda"));
  ayuda->addAction(acAcerca_);

  // Every command of the window: what it lets through is told, never thrown at Qt.
  auto orden = [this](QAction* a, auto cuerpo) {
    connect(a, &QAction::triggered, this, [this, cuerpo] { EjecutarProtegido(this, cuerpo); });
  };
  orden(acIniciar_, [this] { service_->Iniciar(); });
  orden(acParar_, [this] { service_->Parar(); });
  orden(acReiniciar_, [this] { service_->Reiniciar(); });
  orden(acSalir_, [this] { acSalirExecute(); });
  orden(acConfig_, [this] { acPrestashopConfigExecute(); });
  // The form lives on the stack and exec() returns when it closes. Meanwhile its own event loop
  // keeps running, so timers, state changes and ending signals still reach the window. The import
  // and association commands work alike.
  orden(acExportacion_, [this] {
    if (ocupado_) return;
    TFPrestaShopExportacion form(this, EntornoDelModulo());
    form.exec();
  });
  orden(acImportacion_, [this] {
    if (ocupado_) return;
    TFPrestaShopImportacion form(ContextoDeModulo(data_), this);
    form.exec();
  });
  orden(acAsociacion_, [this] {
    if (ocupado_) return;
    TFPrestaShopAsociacionElementos form(ContextoAsociacionDeModulo(data_), this);
    form.exec();
  });
  orden(acAcerca_, [this] {
    // The dialog is given from outside after construction, so the command does nothing until then.
    // It is a single object shown again at each call.
    if (!about_) return;
    about_->exec();
    about_->bCerrar()->setVisible(false);
  });
  orden(acAbrirCarpetaLog_, [this] {
    if (openUrl) openUrl(QUrl::fromLocalFile(QString::fromStdString(data_.CarpetaLog())).toString());
  });
}

// Needs logModel_, which the table uses but does not own. The widgets hang from the central widget
// or the window, so the raw pointers kept in members need no delete.
void TFPrestaShopInterface::CrearPaginas() {
  auto* central = new QWidget(this);
  auto* root = new QVBoxLayout(central);
  root->setContentsMargins(4, 4, 4, 4);
  auto* header = new QWidget(central);
  header->setObjectName(QStringLiteral("JvPanel1"));
  auto* hl = new QHBoxLayout(header);
  auto* title = new QLabel(QString::fromUtf8("Módulo PrestaShop"), header);
  title->setObjectName(QStringLiteral("Label1"));
  QFont tf(QStringLiteral("DejaVu Sans"));
  tf.setPixelSize(24);
  tf.setBold(true);
  title->setFont(tf);
  title->setAlignment(Qt::AlignCenter);
  svcVersion_ = new QLabel(header);
  svcVersion_->setObjectName(QStringLiteral("lbSVCVersion"));
  svcVersion_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  svcVersion_->setMinimumWidth(120);
  // An empty widget as wide as the version label opposite, 120 pixels at least, keeps the title in
  // the middle of the header.
  auto* spacer = new QWidget(header);
  spacer->setMinimumWidth(120);
  hl->addWidget(spacer);
  hl->addWidget(title, 1);
  hl->addWidget(svcVersion_);
  root->addWidget(header);

  tabs_ = new QTabWidget(central);
  tabs_->setObjectName(QStringLiteral("pcQuiventa"));
  // "Incidencias": the user log.
  lvLog_ = new QTableView(tabs_);
  lvLog_->setObjectName(QStringLiteral("lvLog"));
  lvLog_->setModel(logModel_.get());
  lvLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvLog_->verticalHeader()->setVisible(false);
  lvLog_->verticalHeader()->setDefaultSectionSize(20);
  lvLog_->setShowGrid(false);
  lvLog_->setWordWrap(false);
  lvLog_->horizontalHeader()->setStretchLastSection(true);
  const int widths[] = {25, 150, 100, 100, 500};
  for (int i = 0; i < 5; ++i) lvLog_->setColumnWidth(i, widths[i]);
  tabs_->addTab(lvLog_, QStringLiteral("Incidencias"));

  // "Sincronización pedidos PrestaShop": the pending orders.
  auto* orders = new QWidget(tabs_);
  orders->setObjectName(QStringLiteral("TabSheet1"));
  auto* ol = new QVBoxLayout(orders);
  lvPrestaShop_ = new QTreeWidget(orders);
  lvPrestaShop_->setObjectName(QStringLiteral("lvPrestaShop"));
  lvPrestaShop_->setRootIsDecorated(false);
  lvPrestaShop_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvPrestaShop_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The position links four places: these titles, the widths in `ow`, the cells in MostrarPedidos
  // and the column read by bRecibirPedidosClick. "Fecha", for instance, is column 6, 125 pixels
  // wide and filled from r.fecha. A column added or moved here must change in the others too, and
  // so must the count of 12 in both loops.
  const QStringList cols = {QStringLiteral("Estado"),       QStringLiteral("ID"),
                            QStringLiteral("Referencia"),   QStringLiteral("ID cliente"),
                            QStringLiteral("ID Transp."),   QString::fromUtf8("ID Dir. Envío"),
                            QStringLiteral("Fecha"),        QStringLiteral("Portes s/IVA"),
                            QStringLiteral("Portes"),       QString::fromUtf8("Dto. (€)"),
                            QStringLiteral("Base imponible"), QStringLiteral("Importe total")};
  lvPrestaShop_->setHeaderLabels(cols);
  const int ow[] = {140, 50, 80, 70, 75, 85, 125, 80, 55, 60, 95, 90};
  for (int i = 0; i < 12; ++i) lvPrestaShop_->setColumnWidth(i, ow[i]);
  ol->addWidget(lvPrestaShop_, 1);
  auto* bar = new QHBoxLayout;
  bActualizar_ = new QPushButton(QStringLiteral("Actualizar lista"), orders);
  bActualizar_->setObjectName(QStringLiteral("bActualizarLista"));
  bRecibir_ = new QPushButton(QStringLiteral("Recibir pedidos pendientes"), orders);
  bRecibir_->setObjectName(QStringLiteral("bRecibirPedidos"));
  bRecibir_->setVisible(false);
  // Both buttons wait for the service's state before they can be used, and bRecibir_ also stays
  // hidden until SetOrderImporter receives an importer.
  bActualizar_->setEnabled(false);
  bRecibir_->setEnabled(false);
  pbProgreso_ = new QProgressBar(orders);
  pbProgreso_->setObjectName(QStringLiteral("pbProgreso"));
  pbProgreso_->setValue(0);
  labelActualizacion_ = new QLabel(orders);
  labelActualizacion_->setObjectName(QStringLiteral("labelActualizacionLista"));
  bar->addWidget(bActualizar_);
  bar->addWidget(bRecibir_);
  bar->addWidget(pbProgreso_, 1);
  bar->addWidget(labelActualizacion_);
  ol->addLayout(bar);
  tabs_->addTab(orders, QString::fromUtf8("Sincronización pedidos PrestaShop"));
  root->addWidget(tabs_, 1);
  setCentralWidget(central);

  estado_ = new QLabel(this);
  estado_->setObjectName(QStringLiteral("lbEstado"));
  // A long state (why a start fails) never widens the window: the tooltip holds it whole.
  estado_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  estado_->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the window watches the label's events in eventFilter.
  estado_->installEventFilter(this);
  statusBar()->addWidget(estado_, 1);
  connect(bActualizar_, &QPushButton::clicked, this, [this] { EjecutarProtegido(this, [this] { bActualizarListaClick(); }); });
  connect(bRecibir_, &QPushButton::clicked, this, [this] { EjecutarProtegido(this, [this] { bRecibirPedidosClick(); }); });
}

// An empty importer hides the button again; bRecibirPedidosClick tests for it as well.
void TFPrestaShopInterface::SetOrderImporter(OrderImporter importer) {
  importer_ = std::move(importer);
  bRecibir_->setVisible(static_cast<bool>(importer_));
}

// A click on the status label opens the address taken from the settings, read anew each time. The
// exception is caught here because it must not travel through Qt's event delivery. The handled
// release goes no further; other events follow the normal path.
bool TFPrestaShopInterface::eventFilter(QObject* o, QEvent* e) {
  if (o == estado_ && e->type() == QEvent::MouseButtonRelease) {
    try {
      auto ini = data_.Ini();
      if (openUrl) openUrl(DireccionConectado(ini.get()));
    } catch (const std::exception& e) {  // the settings file cannot be read
      Dialogs().Error(this, QString::fromUtf8(e.what()));
    }
    return true;
  }
  return QMainWindow::eventFilter(o, e);
}

// To be called after each change of ocupado_ or of the service's state, as nothing else keeps
// these commands in step. Start, stop and restart depend on the service alone, so they stay
// available during an order operation.
void TFPrestaShopInterface::ActualizarAcciones() {
  const auto& s = *service_;
  acIniciar_->setEnabled(s.PuedeIniciar());
  acParar_->setEnabled(s.PuedeParar());
  acReiniciar_->setEnabled(s.PuedeReiniciar());
  acConfig_->setEnabled(s.PuedeConfigurar() && !ocupado_);
  acExportacion_->setEnabled(s.ServicioActivo() && !ocupado_);
  acImportacion_->setEnabled(s.ServicioActivo() && !ocupado_);
  acAsociacion_->setEnabled(s.ServicioActivo() && !ocupado_);
}

// Each refresh goes back to the last row, even if the user had scrolled up.
void TFPrestaShopInterface::ActualizarVistaLog() {
  logModel_->Refresh();
  if (logModel_->rowCount() > 0) lvLog_->scrollToBottom();
}

void TFPrestaShopInterface::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  ActualizarVistaLog();
}

// Refuses the close unless acSalirExecute has set saliendo_. Without a tray the window is
// minimised rather than hidden, since no icon would be there to bring it back.
void TFPrestaShopInterface::closeEvent(QCloseEvent* e) {
  if (saliendo_) {
    e->accept();
    return;
  }
  e->ignore();
  if (tray_) hide();
  else showMinimized();
}

// Serves the tray click and a second start of the panel. showNormal undoes both hiding and
// minimising; the other two calls bring the window in front and give it the focus.
void TFPrestaShopInterface::MostrarDesdeBandeja() {
  showNormal();
  raise();
  activateWindow();
}

// saliendo_ must be set before close(), or closeEvent would refuse it and hide the window. quit()
// is needed too, because main turns off the ending of the application with its last window.
void TFPrestaShopInterface::acSalirExecute() {
  QCoreApplication::processEvents();
  saliendo_ = true;
  if (tray_) tray_->hide();
  close();
  QCoreApplication::quit();
}

// Call it once the window is built. If the pipe cannot be made it returns with the signals
// untouched, so they keep their usual effect. The notifier turns a byte in the pipe into an
// ordinary slot call, where Qt may be used freely, unlike in the handler.
void TFPrestaShopInterface::SalirConSenales() {
  if (g_pipeSenales[0] < 0 && ::pipe2(g_pipeSenales, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* aviso = new QSocketNotifier(g_pipeSenales[0], QSocketNotifier::Read, this);
  auto* vigilancia = new QTimer(this);
  connect(aviso, &QSocketNotifier::activated, this, [this, vigilancia] {
    unsigned char bytes[64];
    // Empties the pipe, so that several signals lead to one ending. The loop stops because the
    // pipe does not block: read returns -1 once nothing is left.
    while (::read(g_pipeSenales[0], bytes, sizeof bytes) > 0) {
    }
    // Stopped before the handlers are reset; otherwise its next tick would find SIG_DFL in place
    // and install AvisarSenalFin again.
    vigilancia->stop();
    ManejarSenalesFin(SIG_DFL);  // a second one, should the ending hang, ends the process
    EjecutarProtegido(this, [this] { acSalirExecute(); });
  });
  ManejarSenalesFin(AvisarSenalFin);
  senales_ = true;
  // A library that takes SIGTERM for itself later (the database client
  // does when it is first used, and goes on running) is overruled.
  connect(vigilancia, &QTimer::timeout, this, [] {
    // With a null new action sigaction merely reports the present handler. One signal found in
    // other hands is enough to stop looking, since ManejarSenalesFin sets both again.
    for (int senal : {SIGTERM, SIGHUP}) {
      struct sigaction actual {};
      if (::sigaction(senal, nullptr, &actual) == 0 && actual.sa_handler != AvisarSenalFin) {
        ManejarSenalesFin(AvisarSenalFin);
        return;
      }
    }
  });
  vigilancia->start(2000);
}

// Replaces the whole list. Building an item with the tree as parent both appends it and gives the
// tree its ownership. The cells follow the order of the column titles; column 1, the id, is read
// back when the orders are received.
void TFPrestaShopInterface::MostrarPedidos(const std::vector<PendingOrder>& rows) {
  lvPrestaShop_->clear();
  for (const auto& r : rows) {
    auto* item = new QTreeWidgetItem(lvPrestaShop_);
    const std::string cells[] = {r.estado,  r.id,     r.referencia,   r.idCliente,  r.idTransportista, r.idDireccion,
                                 r.fecha,   r.portesSinIva, r.portes, r.descuentos, r.base,             r.total};
    for (int i = 0; i < 12; ++i) item->setText(i, QString::fromStdString(cells[i]));
  }
}

// Fetches the pending orders and shows them, with ocupado_ set throughout. The time in the label
// is that of the attempt: it is written before the request and stays if that fails. A failure,
// reported in the result or thrown as an exception, brings the log tab to the front.
void TFPrestaShopInterface::bActualizarListaClick() {
  if (ocupado_) return;  // an operation runs: the click is ignored
  ocupado_ = true;
  bActualizar_->setEnabled(false);
  bRecibir_->setEnabled(false);
  ActualizarAcciones();
  // Qt stacks override cursors, so this one needs exactly one restore; the catch below lets a
  // failed request reach it too.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lvPrestaShop_->clear();
  labelActualizacion_->setText(QString::fromUtf8("Última actualización lista: ") +
                               QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
  try {
    if (!http_) http_ = std::make_unique<qv::http::HttpClient>(qv::core::CrearClientePreautenticado());
    http_->SetTlsMethod(data_.MetodoSSL());
    // Called for its effect: it makes tr_ and query_, both used just below, if they do not exist
    // yet.
    Transaccion();
    if (!tr_->InTransaction()) tr_->StartTransaction();
    PendingOrders orders(data_.Tienda(), *http_, *query_, timeout_);
    const auto result = orders.Refresh();
    MostrarPedidos(result.rows);
    if (tr_->InTransaction()) tr_->Commit();
    if (result.failed) tabs_->setCurrentIndex(0);
  } catch (const std::exception& e) {
    qv::core::EscribirLog(0, true, "Sistema", "-", std::string("Error al obtener los pedidos de PrestaShop: ") + e.what());
    tabs_->setCurrentIndex(0);
  }
  QApplication::restoreOverrideCursor();
  ocupado_ = false;
  // Asks the service again instead of simply enabling: it may have stopped meanwhile, and the
  // state slot does not enable the buttons while ocupado_ is set.
  bActualizar_->setEnabled(service_->ServicioActivo());
  bRecibir_->setEnabled(service_->ServicioActivo());
  ActualizarAcciones();
}

// Makes the transaction and its query on first use and returns the same one afterwards, so the
// order import and the windows it opens share one view of the data. The window keeps ownership:
// callers must not delete it, nor use it after the window is gone.
qv::db::TIBTransaction* TFPrestaShopInterface::Transaccion() {
  if (!tr_) {
    tr_ = std::make_unique<qv::db::TIBTransaction>(&data_.Conexiones().AlmacenDB);
    // Reads see what others have committed, taking the last committed version of a row that is
    // being changed; a lock conflict fails at once instead of making the panel wait.
    tr_->SetParams({"read_committed", "rec_version", "nowait"});
    query_ = std::make_unique<qv::db::TIBQuery>(&data_.Conexiones().AlmacenDB, tr_.get());
  }
  return tr_.get();
}

// Refreshes the list, receives what it shows and refreshes it again. bActualizarListaClick returns
// at once while ocupado_ is set, so the flag is raised after the first call and lowered before the
// last.
void TFPrestaShopInterface::bRecibirPedidosClick() {
  if (ocupado_ || !importer_) return;
  bActualizarListaClick();
  ocupado_ = true;
  bRecibir_->setEnabled(false);
  bActualizar_->setEnabled(false);
  ActualizarAcciones();
  std::vector<PendingOrder> rows;
  // Takes the listed orders, selected or not. Just the id is filled in; the other fields of each
  // PendingOrder stay empty.
  for (int i = 0; i < lvPrestaShop_->topLevelItemCount(); ++i) {
    PendingOrder o;
    o.id = lvPrestaShop_->topLevelItem(i)->text(1).toStdString();
    rows.push_back(o);
  }
  try {
    Transaccion();
    if (!tr_->InTransaction()) tr_->StartTransaction();
    pbProgreso_->setMaximum(static_cast<int>(rows.size()));
    // The bar starts on the first order, not at zero: with 3 orders it shows 1 of 3, and then the
    // callback sets the position.
    pbProgreso_->setValue(rows.empty() ? 0 : 1);
    PendingOrders orders(data_.Tienda(), *http_, *query_, timeout_);
    orders.Receive(rows, importer_, [this](int i) { pbProgreso_->setValue(i); });
    if (tr_->InTransaction()) tr_->Commit();
  } catch (const std::exception& e) {
    qv::core::EscribirLog(0, true, "Sistema", "-", e.what());
  }
  ocupado_ = false;
  pbProgreso_->setValue(0);
  bActualizarListaClick();
}

// The database step has its own try block and ignores the form's result, so it runs after the form
// is accepted, cancelled or has failed. Its errors are always logged, but shown only if the form's
// failure has not already been.
void TFPrestaShopInterface::acPrestashopConfigExecute() {
  if (ocupado_) return;
  bool avisado = false;
  try {
    TFPrestaShopConfig form(data_, this);
    form.exec();
  } catch (const std::exception& e) {  // the settings file cannot be read
    Dialogs().Error(this, QString::fromUtf8(e.what()));
    avisado = true;
  }
  // The company database again, as the settings may name another now (none
  // named: none opened, as at start). A settings file that cannot be read
  // (since the form opened, say) is told once.
  try {
    auto ini = data_.Ini();
    if (ini && !ini->ReadString("PrestaShop", "BD Ordalis ERP", "").empty()) data_.AbrirBDEmpresa();
    else data_.Conexiones().AlmacenDB.Close();
  } catch (const std::exception& e) {
    qv::core::EscribirLog(0, true, "Sistema", "-", std::string("Error abriendo BD: ") + e.what());
    if (!avisado) Dialogs().Error(this, QString::fromUtf8(e.what()));
  }
}

}  // namespace qv::gui
