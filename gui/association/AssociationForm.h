// The link-table editor "PrestaShop - Asociación de elementos": for one of
// eleven element types it lists every ERP element beside the shop id of its
// link row (empty without one), lets the user type an id or pick one from a
// lookup of the shop's elements, refuses an id that the shop does not know or that another element of the
// type holds already, and writes the link row with an upsert. A row is
// edited, then posted (leaving the row, Enter, or the question about an
// unsaved row) or cancelled (Esc); posted rows are committed at the next
// reload and when the form goes. Products also show their link flag, which
// a click toggles and which can remove the product from the shop. Search, range and sorting run in
// the statement, with every value as a parameter (products keep the
// database's order, whatever the sort marker shows); the layout of each type
// is kept in Quiventa_Config.ini; the rows can be exported to a file.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "gui/shell/GridForms.h"
#include "platform/db/IBX.h"
#include "platform/http/TlsMethod.h"

namespace qv::core {
class TPrestaShopServerData;
}

namespace qv::gui {

class TFPrestaShopBusquedaGenerica;

// A choice made in the lookup of shop elements: the id (-1 none), the text
// (payment modules) and, for combinations, the shop product it belongs to.
struct EleccionTienda {
  int id = -1;
  std::string texto;
  std::string idProducto;
};

struct ContextoAsociacion {
  explicit ContextoAsociacion(const qv::core::SettingsHolder& s) : settings(s) {}
  const qv::core::SettingsHolder& settings;
  qv::db::TIBDatabase* database = nullptr;
  std::string layoutFile;  // Quiventa_Config.ini
  std::function<qv::core::ShopContext()> tienda;
  // The lookup of one type (for combinations: of one shop product); by
  // default the lookup dialog, one per type and per product, kept while the
  // form lives.
  std::function<EleccionTienda(int tipo, const std::string& idProducto)> buscar;
  std::string caFile;
  qv::http::TlsMethod tls = qv::http::TlsMethod::Default;  // of the shop checks
};
ContextoAsociacion ContextoAsociacionDeModulo(qv::core::TPrestaShopServerData& data);

class TFPrestaShopAsociacionElementos : public QDialog {
  Q_OBJECT
 public:
  using Columna = ColumnaGrid;
  struct Tipo {
    const char* caption;
    std::vector<const char*> filas;    // the rows' select
    std::vector<Columna> columnas;     // after the first
    std::vector<const char*> modificar;
    std::vector<const char*> comprobar;
    std::vector<std::pair<const char*, bool>> claves;  // key parameters of the check (name, as an integer)
    const char* clave;                                // the column naming an element
    const char* ordenDefecto;
  };
  static const std::vector<Tipo>& Tipos();

  TFPrestaShopAsociacionElementos(ContextoAsociacion ctx, QWidget* parent = nullptr);
  ~TFPrestaShopAsociacionElementos() override;

  int TipoElemento() const { return tipo_; }
  QComboBox* cbTipoElemento() const { return cbTipo_; }
  QTableView* dbgPrestaShop() const { return grid_; }
  QStandardItemModel& Filas() { return rows_; }
  QLineEdit* edFiltro() const { return edFiltro_; }
  QLineEdit* edRangoDesde() const { return edDesde_; }
  QLineEdit* edRangoHasta() const { return edHasta_; }
  QComboBox* cbCampoFiltro() const { return cbFiltro_; }
  QComboBox* cbCampoRango() const { return cbRango_; }
  QPlainTextEdit* mInfo() const { return info_->mInfo(); }
  QWidget* sbInfo() const { return info_->sbInfo(); }
  QProgressBar* pbCarga() const { return info_->pbCarga(); }
  QPushButton* bMaximizarInfo() const { return info_->bMaximizarInfo(); }
  // The information area: enlarged by 200 pixels at the grid's expense, or
  // back to its remembered height.
  void bMaximizarInfoClick() { info_->Alternar(); }
  QStatusBar* StatusBar1() const { return status_; }
  const std::string& UltimaConsulta() const { return ultimaConsulta_; }

  QString Campo(int row, const QString& field) const;
  int ColumnaDe(const QString& field) const;
  bool Editable(int row, const QString& field) const;
  // The row being edited (-1 none) and the editing state.
  bool Editando() const { return editando_; }
  int FilaEditada() const { return editando_ ? filaEditada_ : -1; }
  // What typing a shop id (or module) into a row does: the row enters
  // editing (a row edited before is posted first) with the new text; false
  // when that earlier post was refused.
  bool Editar(int row, const QString& value);
  // Posts the row being edited: the check, then the upsert in the form's
  // transaction. False when refused (the row stays in editing) or when the
  // database refused it (its changes are cancelled).
  bool Post();
  // Drops the changes of the row being edited: it shows its stored values.
  void Cancelar();
  // Typing and posting at once.
  bool Asignar(int row, const QString& value) { return Editar(row, value) && Post(); }
  // With a row being edited: "El último registro editado no se ha
  // guardado..." Yes posts (2 when the post is refused), No cancels the
  // row; 6 yes, 7 no, 2 cancel. Without one: 7 at once.
  int PreguntarGuardarCambios();
  // The shop lookup of the row's first column: F3 on the id column, or the
  // ellipsis button that the current row's first cell carries at its right
  // edge (kAnchoBotonBusqueda pixels wide), for every type.
  void BuscarElementoTienda(int row);
  static constexpr int kAnchoBotonBusqueda = 16;
  // The link flag of a product: 'N' to 'S' is written at once; 'S' to 'N'
  // asks whether to unlink: Cancel changes nothing, No writes 'N' and keeps
  // the id, Yes writes 'N' and removes the product from the shop. A removal the shop refuses or
  // that fails is shown and logged and undoes nothing: the flag stays 'N'
  // with the id in place, committed at the next reload.
  void CambiarEnlazado(int row);
  void CambiarTipoElemento();
  void AplicarFiltro();
  void OrdenarPorCampo(const QString& field);
  void MostrarInfo(const QString& text);
  QString ObtenerCampoColumna(const QString& title) const;
  bool ExportarFichero(const QString& path, int kind);
  // "Exportar" (Ctrl+Alt+E, also in the grid's pop-up menu): the save
  // dialog, then ExportarFichero with the chosen file and type.
  QAction* acExport() const { return acExport_; }

 protected:
  void done(int r) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void CrearColumnas();
  void CargarDatos();
  void AjustarPrimeraColumna();
  // Commits what was posted since the last reload; a failure (a lost
  // connection) is told, with the posted rows' fate, and rolled back.
  bool Confirmar();
  // The commit of the close: a failure that loses rows is told in a box too.
  void ConfirmarAlCerrar();
  std::string TextoFalloGuardado(const std::string& error) const;
  // A new shop id asked of the shop before it is written: unknown (404) or
  // a combination of another product is refused; a shop that cannot answer
  // lets the user keep the row or drop it. The request runs with the window
  // alive; past kEsperaAntesDeAviso ms a notice ("dlgComprobacionTienda")
  // offers "Cancelar", which ends it as a shop that could not answer.
  static constexpr int kEsperaAntesDeAviso = 300;
  enum class Comprobacion { Aceptada, Rechazada, Descartada };
  Comprobacion ComprobarEnTienda(int row, const std::string& id);
  static std::string TextoOtroProducto(const std::string& id, const std::string& producto, const std::string& articulo);
  bool EntrarEdicion(int row);
  void EstablecerEdicion(bool on);
  void MarcarGuardada(int row);
  void RecargarFila(int row);
  void EliminarDeTienda(int row, const QString& id);
  DisposicionGrid Disposicion() const;
  std::vector<QString> Campos() const;
  EleccionTienda BuscarConDialogo(int tipo, const std::string& idProducto);

  ContextoAsociacion ctx_;
  int tipo_ = -1;
  bool ascendente_ = true;
  QString campoOrden_;
  std::string filtro_;
  std::vector<std::pair<std::string, std::string>> parametros_;  // name, value of the condition
  std::string ultimaConsulta_;
  bool cargando_ = false;
  bool editando_ = false;
  bool comprobando_ = false;  // a typed id is being asked of the shop
  int pendientes_ = 0;  // rows posted since the last commit
  int filaEditada_ = -1;
  std::vector<Columna> columnas_;
  std::map<std::string, std::unique_ptr<TFPrestaShopBusquedaGenerica>> busquedas_;
  std::unique_ptr<qv::db::TIBTransaction> tr_;
  std::unique_ptr<qv::db::TIBQuery> query_;
  QStandardItemModel rows_;
  QComboBox* cbTipo_;
  QLineEdit *edFiltro_, *edDesde_, *edHasta_;
  QComboBox *cbFiltro_, *cbRango_;
  QPushButton* bBuscar_;
  QTableView* grid_;
  std::unique_ptr<AreaInfo> info_;
  QStatusBar* status_;
  QAction* acExport_ = nullptr;
  bool tituloPulsado_ = false;  // a title click takes the next column move back
};

}  // namespace qv::gui
