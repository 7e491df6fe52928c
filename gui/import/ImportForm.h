// The import form "PrestaShop - Importación": lists the shop's elements of
// one of seven types that the ERP has no link row for yet (products,
// attribute groups and values, customers, categories, combinations, orders),
// lets the user mark some of them and imports the marked ones that the
// search lets through, in the grid's order, through the
// transform's per-type imports, one after the other, each outcome in the
// information memo and the user log; the list is reloaded afterwards so
// that the imported elements drop out. An attribute group's values can
// follow it ("Automatizar valores"). While a list loads or an import runs
// the form is busy: its commands are disabled and ignored.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "gui/association/LookupDialog.h"
#include "gui/shell/GridForms.h"
#include "platform/db/IBX.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"

namespace qv::core {
class TPrestaShopServerData;
}

namespace qv::gui {

// What the form works with: the settings, the company database, the layout
// file, the ERP's decimals and the data module's shop access (its clients
// and log writer, for the imports and the stock and state reads).
struct ContextoImportacion {
  explicit ContextoImportacion(const qv::core::SettingsHolder& s) : settings(s) {}
  const qv::core::SettingsHolder& settings;
  qv::db::TIBDatabase* database = nullptr;
  std::string layoutFile;                           // Quiventa_Config.ini
  std::function<int()> decimales;                   // refreshed when the form is built
  std::function<qv::core::ShopContext()> tienda;
  qv::http::TlsMethod tls = qv::http::TlsMethod::Default;
  std::string caFile;                               // certificate authorities (tests)
};
ContextoImportacion ContextoDeModulo(qv::core::TPrestaShopServerData& data);

class TFPrestaShopImportacion : public QDialog {
  Q_OBJECT
 public:
  using Columna = ColumnaGrid;
  // The seven types, by index: caption, resource, link table and column.
  struct Tipo {
    const char* caption;
    const char* resource;
    const char* element;
    const char* tabla;
    const char* columna;
  };
  static const std::vector<Tipo>& Tipos();
  static std::vector<Columna> ColumnasTipo(int tipo);

  TFPrestaShopImportacion(ContextoImportacion ctx, QWidget* parent = nullptr);
  ~TFPrestaShopImportacion() override;

  int TipoActual() const { return tipo_; }
  bool Ocupado() const { return ocupado_; }
  QComboBox* cbTipoElemento() const { return cbTipo_; }
  QPushButton* bRefresh() const { return bRefresh_; }
  QPushButton* bImportar() const { return bImportar_; }
  QPushButton* bBuscar() const { return bBuscar_; }
  QPushButton* bMaximizarInfo() const { return bMaximizar_; }
  QLineEdit* edFiltro() const { return edFiltro_; }
  QLineEdit* edRangoDesde() const { return edDesde_; }
  QLineEdit* edRangoHasta() const { return edHasta_; }
  QComboBox* cbCampoFiltro() const { return cbFiltro_; }
  QComboBox* cbCampoRango() const { return cbRango_; }
  QTableView* dbgPrestaShop() const { return grid_; }
  QPlainTextEdit* mInfo() const { return memo_; }
  QStatusBar* StatusBar1() const { return status_; }
  QProgressBar* pbCarga() const { return progress_; }
  QStandardItemModel& Filas() { return rows_; }
  BusquedaProxy& Vista() { return proxy_; }
  // The text of a field of a source row; the mark of a source row.
  QString Campo(int row, const QString& field) const;
  QString Marca(int row) const;
  void PonerMarca(int row, const QString& mark);

  void CambiarTipoElemento();
  void CargarElementos();
  void bImportarClick();
  void MostrarInfo(const QString& text);
  void AplicarFiltro();
  void OrdenarPorCampo(const QString& field);
  // A click on a cell of the visible row / column.
  void dbgPrestaShopCellClick(int viewRow, int column);
  void MarcarTodos();
  void bMaximizarInfoClick();
  void GuardarConfiguracionGrid();
  void LeerConfiguracionGrid();
  QString ObtenerCampoColumna(const QString& title) const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void done(int r) override;

 private:
  DisposicionGrid Disposicion() const;
  void CrearColumnas();
  void CrearDataSet();
  void CargarElementosPrestaShop(const std::string& resource, const std::string& display);
  void AnadirFila(const qv::XmlNode& e);
  int ColumnaDe(const QString& field) const;
  bool ElementoEnlazado(const std::string& id);
  bool ProductoEnlazado(const std::string& id);
  std::string ObtenerPropiedad(const std::string& idGrupo);
  void AutomatizarValores(const std::string& idGrupo);
  void ImportarSeleccionados();
  void CargarCamposFiltro();
  void Ocupar(bool on);
  void Confirmar();
  void Registrar(uint8_t level, const std::string& text, bool memo);
  // The shop context of an import whose records for the user (why a
  // combination comes without stock, say) reach the memo too.
  qv::core::ShopContext TiendaConMemo();
  std::string Leer(const std::string& path);  // a GET prepared for the list, the body (raises on a failure)
  qv::http::HttpResponse Get(const std::string& url);

  ContextoImportacion ctx_;
  qv::core::ShopSettings shop_;
  std::string userAgent_, pedidoMinimo_, pedidoMaximo_;
  bool pedidosEstado_ = false;
  int decimales_ = 2;
  int tipo_ = -1;
  bool ocupado_ = false;
  bool cursorValores_ = false;  // the busy cursor of an attribute group's values
  bool tituloPulsado_ = false;  // a title click takes the next column move back
  bool marcarTodos_ = false;
  bool ascendente_ = true;
  QString ultimoCampo_;
  std::vector<Columna> columnas_;
  std::unique_ptr<qv::http::HttpClient> http_;
  std::unique_ptr<qv::db::TIBTransaction> tr_;
  std::unique_ptr<qv::db::TIBQuery> query_;
  QStandardItemModel rows_;
  BusquedaProxy proxy_;
  QComboBox* cbTipo_;
  QPushButton *bRefresh_, *bBuscar_, *bImportar_, *bMaximizar_;
  QLineEdit *edFiltro_, *edDesde_, *edHasta_;
  QComboBox *cbFiltro_, *cbRango_;
  QTableView* grid_;
  QWidget* panelGrid_;
  QWidget* sbInfo_;
  QPlainTextEdit* memo_;
  QProgressBar* progress_;
  QStatusBar* status_;
  std::unique_ptr<AreaInfo> info_;
};

}  // namespace qv::gui
