// QuiventaServerGUI: the admin panel. One instance per user session; it
// starts in the tray (minimised where the desktop has no tray) and runs
// until "Salir".
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <memory>

#include "business/documents/SeleccionDesglose.h"
#include "core/LogFiles.h"
#include "core/PrestaShopServerData.h"
#include "core/QuiventaVersion.h"
#include "core/ServingSettings.h"
#include "core/ServiceStatus.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/OrderReceipt.h"
#include "gui/shell/SeleccionarDesglose.h"
#include "gui/shell/PanelDialogs.h"
#include "gui/shell/PeticionCodigo.h"
#include "gui/shell/Screenshots.h"
#include "gui/shell/SingleInstance.h"

int main(int argc, char** argv) {
  qv::core::IgnorarSenalLimiteFichero();
  QApplication app(argc, argv);
  // Qt's own texts in Spanish on a Spanish desktop, before any window.
  qv::gui::InstalarTraduccionesQt();
  qv::gui::SingleInstance instance;
  if (!instance.Acquire()) return 0;  // the running one shows its window
  app.setApplicationName(QStringLiteral("Quiventa Server"));
  app.setApplicationDisplayName(QStringLiteral("Quiventa Server"));
  app.setQuitOnLastWindowClosed(false);
  int rc = 0;
  try {
    qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Admin);
    qv::core::TPrestaShopServerData::Options options;
    options.openBrowser = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
    qv::core::TPrestaShopServerData data(options);
    // Serving an order reads its settings from the settings file at each call.
    qv::core::InstalarAjustesServirPedido();
    std::shared_ptr<qv::ServiceManager> manager = qv::CreateServiceManager();
    qv::gui::TFPrestaShopInterface window(data, manager);
    qv::gui::TFSplash about(data.VersionInfo, QString::fromStdString(qv::core::VersionServicio(manager.get())), &window);
    window.SetAbout(&about);
    window.SetOrderImporter(qv::gui::ImportadorPedidos(data));
    // Serving an order asks the user through the variant window, on the
    // connection and in the transaction of the order's import.
    const qv::gui::AccesoDesglose acceso{[&data] { return &data.Conexiones().AlmacenDB; },
                                         [&window] { return window.Transaccion(); },
                                         [&data] { return data.ConfigAlmacen(); }};
    const qv::gui::TFSeleccionarDesglose desglose(acceso, &window);  // made at start, as the other windows
    auto selector = std::make_shared<qv::gui::SelectorDesglosePanel>(
        acceso, &window, QString::fromStdString(data.CarpetaDatos() + "/KestraMaestros.ini"));
    qv::business::SetSelectorDesglose(selector);
    // Serving a purchase order asks for a free supplier code in an input box.
    qv::business::SetPeticionCodigoProveedor(std::make_shared<qv::gui::PeticionCodigoPanel>(&window));
    struct QuitarSelector {
      ~QuitarSelector() {
        qv::business::SetSelectorDesglose(nullptr);
        qv::business::SetPeticionCodigoProveedor(nullptr);
      }
    } quitarSelector;
    QObject::connect(&instance, &qv::gui::SingleInstance::ActivationRequested, &window,
                     [&window] { window.MostrarDesdeBandeja(); });
    // A `kill` or the end of the desktop session ends the panel as "Salir" does.
    window.SalirConSenales();
    if (!window.Tray()) window.showMinimized();
    const QByteArray shots = qgetenv("QV_GUI_SCREENSHOTS");
    // The pictures show the service as it is: it is not started for them
    // (before the first status tick, which may come before the pictures).
    if (!shots.isEmpty()) window.Servicio().SetAutoArranque(false);
    if (!shots.isEmpty())
      QTimer::singleShot(500, &window, [&] { qv::gui::GuardarCapturas(window, about, data, QString::fromLocal8Bit(shots)); });
    rc = app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Quiventa Server"), QString::fromUtf8(e.what()));
    rc = 0;
  } catch (...) {
    QMessageBox::critical(nullptr, QStringLiteral("Quiventa Server"), QString());
    rc = 0;
  }
  return rc;
}
