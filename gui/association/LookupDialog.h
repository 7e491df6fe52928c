// The lookup dialog of shop elements: lists the elements of one webservice
// resource (products, attribute groups and values, combinations, customers,
// tax rule groups, categories, manufacturers, order states, payment modules
// or carriers) so that the user can pick one and hand its shop id (and for
// order states and payment modules its name) back to the caller.
//
// "Cargar datos" starts a fetch on a worker thread, with the search and
// range applied on the shop side; the button then reads "Cancelar". The
// fetch owns everything it uses (its settings, its HTTP client), and a
// cancel closes its connection, so that a new load never waits for it; its memo
// lines and rows reach the dialog only through the dialog's event queue
// and only while the fetch is the current one, so a cancelled fetch, or one
// whose dialog is gone, hands nothing over. "Aceptar" takes the current row
// of the rows loaded (on an empty list the empty row: id 0); before any
// load it leaves the results as they were. Each resource keeps its column
// layout (the column chooser opens from the grid's corner cell), its field
// choices and its window's place, size and state in Quiventa_Config.ini.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "gui/shell/GridForms.h"

namespace qv::gui {

// One element type of the dialog.
struct TipoBusqueda {
  const char* caption;
  const char* resource;
  std::vector<std::pair<const char*, const char*>> columns;  // field, title (after "id")
};
// The eleven types, by index.
const std::vector<TipoBusqueda>& TiposBusqueda();

// The list address of a fetch (without the key), built from the dialog's
// choices: values encoded, the key appended by the caller's settings.
struct FetchRequest {
  std::string url;       // "URL PrestaShop"
  std::string key;
  bool keyInUrl = false;
  std::string idLang = "1";
  int timeoutSeconds = 30;
  std::string userAgent;
  std::string resource;
  std::string campoFiltro, textoFiltro;
  std::string campoRango, desde, hasta;
  std::string pedidoMinimo = "1", pedidoMaximo = "50000000000";
  std::string caFile;
};
std::string DireccionListado(const FetchRequest& r);

// The local filter and sort of the loaded rows.
class BusquedaProxy : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetCondicion(int searchColumn, const QString& text, bool searchIsId, int rangeColumn, const QString& from,
                    const QString& to, bool rangeIsId);
  // The column that sorts as whole numbers (the shop id; 0 by default).
  void SetColumnaNumerica(int column) { numericColumn_ = column; }
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
  bool lessThan(const QModelIndex& a, const QModelIndex& b) const override;

 private:
  int searchColumn_ = -1, rangeColumn_ = -1, numericColumn_ = 0;
  QString text_, from_, to_;
  bool searchIsId_ = false, rangeIsId_ = false;
};

class TFPrestaShopBusquedaGenerica : public QDialog {
  Q_OBJECT
 public:
  // layoutFile: Quiventa_Config.ini (the stored layout, field choices and window).
  TFPrestaShopBusquedaGenerica(QWidget* parent, const qv::core::SettingsHolder& settings, std::string layoutFile,
                               int tipo);
  // The lookup of one article (types 0 to 7); for combinations it lists
  // that product's combinations only, from its first opening.
  TFPrestaShopBusquedaGenerica(QWidget* parent, const qv::core::SettingsHolder& settings, std::string layoutFile,
                               const std::string& idProducto, int tipo);
  ~TFPrestaShopBusquedaGenerica() override;

  int IdSeleccionado() const { return idSeleccionado_; }
  const std::string& TextoSeleccionado() const { return textoSeleccionado_; }
  bool Cargando() const { return cargando_; }
  QPushButton* bCargarDatos() const { return bCargar_; }
  QPushButton* bAceptar() const { return bAceptar_; }
  QLineEdit* edFiltro() const { return edFiltro_; }
  QComboBox* cbCampoFiltro() const { return cbFiltro_; }
  QLineEdit* edRangoDesde() const { return edDesde_; }
  QLineEdit* edRangoHasta() const { return edHasta_; }
  QComboBox* cbCampoRango() const { return cbRango_; }
  QTableView* dbgPrestaShop() const { return grid_; }
  QPlainTextEdit* mInfo() const { return memo_; }
  QLabel* labelInfo() const { return labelInfo_; }
  QStandardItemModel& Filas() { return rows_; }
  BusquedaProxy& Vista() { return proxy_; }
  const std::string& Resource() const { return resource_; }
  // Certificate authorities for the fetch (tests).
  std::string caFile;

  void bCargarDatosClick();
  void MostrarInfo(const QString& text);
  void OrdenarPorCampo(const QString& field);
  void AplicarFiltro();
  QString ObtenerCampoColumna(const QString& title) const;
  void CargarCamposFiltro();
  // Exports the rows to a file by its kind (0 Excel ... 4 XML); false on failure.
  bool ExportarFichero(const QString& path, int kind);

 protected:
  void done(int r) override;
  void showEvent(QShowEvent* e) override;

 private:
  struct Fetch;
  void Construir(int tipo);
  void CrearColumnas();
  void CrearDataSet();
  std::vector<QString> Campos() const;
  DisposicionGrid Disposicion() const;
  void IniciarCarga();
  void FinCarga();

  const qv::core::SettingsHolder& settings_;
  std::string layoutFile_;
  std::string section_;
  int tipo_ = -1;
  std::string resource_;
  std::string caption_;
  std::string idProducto_;
  bool articulo_ = false;
  std::string userAgent_;
  int idSeleccionado_ = -1;
  std::string textoSeleccionado_;
  bool cargando_ = false;
  bool abierto_ = false;  // rows were loaded once (the row set exists)
  bool ascendente_ = true;
  QString ultimoCampo_;
  std::vector<std::pair<QString, QString>> columns_;  // field, title
  std::shared_ptr<Fetch> fetch_;
  QStandardItemModel rows_;
  BusquedaProxy proxy_;
  QLabel* title_;
  QLabel* labelInfo_;
  QLineEdit *edFiltro_, *edDesde_, *edHasta_;
  QComboBox *cbFiltro_, *cbRango_;
  QPushButton *bCargar_, *bAceptar_, *bCancelar_;
  QTableView* grid_;
  QPlainTextEdit* memo_;
  std::unique_ptr<AreaInfo> info_;
  QProgressBar* progress_;
};

}  // namespace qv::gui
