// The panel's main window "Módulo PrestaShop": the menus, the title with the
// service's version, the tabs "Incidencias" (the user log) and
// "Sincronización pedidos PrestaShop" (the pending shop orders), the status
// bar with the service's state (a click opens the service's Conectado
// address) and the tray icon with its menu "Salir". Closing the window
// hides it to the tray (or, where the desktop has no tray, minimises it);
// only "Salir" ends the program.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "gui/shell/FolderWatcher.h"
#include "gui/shell/PendingOrders.h"
#include "gui/shell/ServiceController.h"
#include "gui/shell/UserLogModel.h"

namespace qv::core {
class TPrestaShopServerData;
}

namespace qv::gui {

class TFSplash;

class TFPrestaShopInterface : public QMainWindow {
  Q_OBJECT
 public:
  TFPrestaShopInterface(qv::core::TPrestaShopServerData& data, std::shared_ptr<qv::ServiceManager> manager,
                        QWidget* parent = nullptr);
  ~TFPrestaShopInterface() override;

  void SetAbout(TFSplash* about) { about_ = about; }
  // The shop order import used by "Recibir pedidos pendientes"; without one
  // the button stays hidden.
  void SetOrderImporter(OrderImporter importer);
  // Opens an address (the desktop's browser unless a test sets another).
  std::function<void(const QString&)> openUrl;

  ServiceController& Servicio() { return *service_; }
  // The window's transaction on the company database: the pending orders'
  // reads and imports run in it, and so do the writes of the variant window
  // that serving an order may show.
  qv::db::TIBTransaction* Transaccion();
  UserLogModel& LogModel() { return *logModel_; }
  QTableView* lvLog() const { return lvLog_; }
  QTreeWidget* lvPrestaShop() const { return lvPrestaShop_; }
  QTabWidget* pcQuiventa() const { return tabs_; }
  QLabel* Estado() const { return estado_; }
  QLabel* lbSVCVersion() const { return svcVersion_; }
  QPushButton* bActualizarLista() const { return bActualizar_; }
  QPushButton* bRecibirPedidos() const { return bRecibir_; }
  QSystemTrayIcon* Tray() const { return tray_; }
  bool Ocupado() const { return ocupado_; }
  QAction* acIniciarServer() const { return acIniciar_; }
  QAction* acPararServer() const { return acParar_; }
  QAction* acReiniciarServer() const { return acReiniciar_; }
  QAction* acPrestashopConfig() const { return acConfig_; }
  QAction* acPrestashopExportacion() const { return acExportacion_; }
  QAction* acPrestashopImportacion() const { return acImportacion_; }
  QAction* acAsociacionElementos() const { return acAsociacion_; }

  void ActualizarVistaLog();
  void ActualizarAcciones();
  void bActualizarListaClick();
  void bRecibirPedidosClick();
  void acPrestashopConfigExecute();
  void MostrarDesdeBandeja();
  void acSalirExecute();
  // From now on SIGTERM and SIGHUP (a `kill`, the desktop session ending)
  // end the program as "Salir" does, on the window's thread: their handler
  // only writes to a pipe that the window watches. Once one has come, the
  // next one ends the process at once.
  void SalirConSenales();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void CrearMenus();
  void CrearPaginas();
  void MostrarPedidos(const std::vector<PendingOrder>& rows);

  qv::core::TPrestaShopServerData& data_;
  std::unique_ptr<ServiceController> service_;
  std::unique_ptr<UserLogModel> logModel_;
  FolderWatcher* watcher_;
  TFSplash* about_ = nullptr;
  QTabWidget* tabs_;
  QTableView* lvLog_;
  QTreeWidget* lvPrestaShop_;
  QLabel* labelActualizacion_;
  QLabel* estado_;
  QLabel* svcVersion_;
  QPushButton* bActualizar_;
  QPushButton* bRecibir_;
  QProgressBar* pbProgreso_;
  QSystemTrayIcon* tray_ = nullptr;
  QAction *acIniciar_, *acParar_, *acReiniciar_, *acConfig_, *acExportacion_, *acImportacion_, *acAsociacion_;
  QAction *acAcerca_, *acSalir_, *acAbrirCarpetaLog_;
  std::unique_ptr<qv::http::HttpClient> http_;
  std::unique_ptr<qv::db::TIBTransaction> tr_;
  std::unique_ptr<qv::db::TIBQuery> query_;
  OrderImporter importer_;
  int timeout_ = 30;
  bool ocupado_ = false;
  bool saliendo_ = false;
  bool senales_ = false;  // the ending signals come to this window
};

}  // namespace qv::gui
