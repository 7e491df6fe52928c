// The configuration dialog "Configuración del enlace con PrestaShop": an
// option tree on the left and its panels (database, shop general, export,
// import, additional, service with dynamic DNS, notice e-mail and tests),
// loading and saving every setting, its own connection to the ERP company
// database for the warehouse and series lists and the accepted order
// states, the shop connection and write tests, the SMTP autoconfiguration
// and test mail and the dynamic-DNS update test.
//
// "&Aceptar" checks every numeric field before anything is written: on a
// bad one it shows the error, focuses the field and stays open with all
// edits kept. While a test or a load runs, the dialog's commands are
// ignored.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>

#include "gui/config/OrderStates.h"
#include "gui/config/PanelSettings.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/http/TlsMethod.h"

namespace qv::core {
class TPrestaShopServerData;
}

namespace qv::gui {

// The TLS method the panel's own connections use for a stored choice: the
// stored values stay as they are, but anything chosen negotiates TLS 1.2 or
// higher (0: the library's default, which is the same on this system).
qv::http::TlsMethod MetodoTlsSeguro(int protocoloSSL);

// The No-IP update request of the test: the base URL (https), the host
// and address query values encoded; the credentials go only in the
// Authorization header.
std::string UrlActualizacionNoIp(const std::string& base, const std::string& host, const std::string& ip);

// The up-down arrows beside a number edit: each arrow, and the Up and Down
// keys in the edit, move the edit's number by one within [min, max] (a text
// that is no number starts from min); the edit keeps its text otherwise,
// and the arrows are enabled while the edit is.
class UpDown : public QWidget {
  Q_OBJECT
 public:
  UpDown(QLineEdit* edit, int min, int max, const char* name, QWidget* parent);
  int Minimo() const { return min_; }
  int Maximo() const { return max_; }
  QToolButton* Arriba() const { return up_; }
  QToolButton* Abajo() const { return down_; }
  void Paso(int delta);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QLineEdit* edit_;
  int min_, max_;
  QToolButton *up_, *down_;
};

class TFPrestaShopConfig : public QDialog {
  Q_OBJECT
 public:
  TFPrestaShopConfig(qv::core::TPrestaShopServerData& data, QWidget* parent = nullptr);
  ~TFPrestaShopConfig() override;

  // Addresses of the installation (tests point them at local servers).
  std::string noIpBaseUrl;
  std::string autoconfigBaseUrl;
  std::string caFile;  // certificate authorities for those requests (empty: the system's)

  // The named control (e.g. "edTimeout").
  template <typename T>
  T* Control(const char* name) const {
    return findChild<T*>(QString::fromUtf8(name));
  }
  QTreeWidget* tvOpciones() const { return tree_; }
  QStackedWidget* Paneles() const { return stack_; }
  QTreeWidget* lvEstadosPedidos() const { return estados_; }
  bool Ocupado() const { return ocupado_; }
  bool Guardado() const { return guardado_; }

  void CargarConfiguracionPrestaShop();
  void CargarConfiguracionServicio();
  void CargarEstadosPedidosLista();
  void ActualizarIntervalos();
  // Reads the controls into settings values.
  PanelSettings LeerControles() const;
  // Save: false (nothing written, the dialog stays open) on a bad field.
  bool Guardar();
  void btnAceptarClick();
  void btnRefreshClick();
  void btnTestConexionClick();
  void bTestWebClick();
  void FAutoConfigSMTP();
  void btProbarClick();
  void btnoipClick();
  void BitBtn1Click();
  void BitBtn2Click();
  // Adds a chosen state; an id of -1 (no choice) is ignored.
  void AgregarEstado(int id, const QString& nombre);
  // (Re)connects the form's database on the port of edPuertoEmpresa (the
  // stored one while that edit is empty); a port that is no port leaves it
  // closed and asks no server.
  void ConectarBD(const QString& address, const QString& path);
  bool BDConectada() const { return db_ && db_->Connected(); }

 private:
  void CrearControles();
  // Tells, in one box, each stored port that is no port, naming its key.
  void AvisarPuertosGuardados();
  // Fills a drop-down list from one column of a statement, nothing chosen.
  void CargarLista(const char* combo, const char* sql, const char* field);
  void CargarAlmacenes();
  void CargarSeries();
  void CargarOpcionesStock();
  void edRutaChange();
  void Escribir(const PanelSettings& s, bool prestashop, bool service);
  void AgregarLineaTest(const QString& text);
  bool GuardarServicio();
  // Shows the first invalid number or port of the chosen sections and
  // focuses its edit; false when all are valid.
  bool MostrarCampoInvalido(const PanelSettings& s, bool prestashop, bool service);
  void Ocupar(bool on);
  // Runs a command of the dialog's controls: what it lets through is shown
  // in a box, and the dialog is usable again (not busy, no wait cursor).
  void Orden(const std::function<void()>& orden);

  qv::core::TPrestaShopServerData& data_;
  QTreeWidget* tree_;
  QStackedWidget* stack_;
  QTreeWidget* estados_;
  std::map<int, int> panelIndex_;  // panel number -> stack page
  std::unique_ptr<qv::db::TIBDatabase> db_;
  std::unique_ptr<qv::db::TIBTransaction> tr_;
  std::unique_ptr<qv::db::TIBQuery> query_;
  PanelSettings guardados_;  // section "PrestaShop" as last loaded
  bool ocupado_ = false;
  bool cargando_ = false;
  bool guardado_ = false;
};

}  // namespace qv::gui
