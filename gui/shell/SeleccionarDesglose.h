// The variant-selection window "Seleccionar Desglose": the user picks an
// article's variant by its property values (one control per property), or
// states quantities per value in a grid when the article has a single
// fixed-value property, or types new values (lots, serial numbers, dates).
// It works on a copy of the article's variants and, on "Aceptar", writes the
// copy back with the chosen variants selected and carrying their
// quantities; new property values and new variants are inserted on the way
// (never committed here). The panel installs it as the business layer's
// variant chooser, which the serving of orders asks for negative lines.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "business/documents/SeleccionDesglose.h"
#include "gui/shell/BaseForm.h"
#include "platform/db/IBX.h"

namespace qv::business {
class TArticulo;
class TAlmacen;
class TConjuntoDesgloses;
class TDesglose;
class TConfigAlmacen;
class TLineaAlmacen;
}  // namespace qv::business

namespace qv::gui {

// Where the window reads and writes: the company database and the
// transaction of the caller's work; the ERP settings (decimals, negative
// stock of dynamic properties), may be null.
struct AccesoDesglose {
  std::function<qv::db::TIBDatabase*()> database;
  std::function<qv::db::TIBTransaction*()> transaction;
  std::function<qv::business::TConfigAlmacen*()> config;
};

class TFSeleccionarDesglose : public TFBaseForm {
  Q_OBJECT
 public:
  // The grid's fields, in order.
  enum Campo { VALOR_PROP = 0, VALOR_PROP_DT, CANTIDAD, STOCK, MAXVALUE };

  // The stock option and the two check boxes are kept between uses in the
  // layout file ("rgOpciones.ItemIndex", "cbEnterNextField.Checked",
  // "cbGenAuto.Checked" under the form's name).
  explicit TFSeleccionarDesglose(AccesoDesglose acceso, QWidget* parent = nullptr, const QString& layoutFile = {});
  ~TFSeleccionarDesglose() override;

  double CantidadSeleccionar = 0;  // the most that may be selected in total
  double CantidadPendiente = 0;    // still to be placed, shown as "Restan:"

  // Runs the window modally; 1 when accepted, 2 otherwise.
  int Ejecutar(qv::business::TLineaAlmacen* linea, qv::business::TArticulo* articulo,
               qv::business::TAlmacen* almacen, bool generar, const QString& titulo, bool layoutFijo,
               bool flagGrid);

  // Reached by tests and the pictures.
  QLabel* LReferencia() const { return referencia_; }
  QLabel* LConcepto() const { return concepto_; }
  QLabel* LStockTeorico() const { return stockTeorico_; }
  QLabel* lbRestan() const { return restan_; }
  QWidget* pnGridValores() const { return pnGrid_; }
  QTableView* dbgValores() const { return grid_; }
  QStandardItemModel* mdsValores() const { return valores_; }
  QGroupBox* cpDesgloses() const { return desgloses_; }
  QCheckBox* cbEnterNextField() const { return enterNext_; }
  QCheckBox* cbGenAuto() const { return genAuto_; }
  QButtonGroup* rgOpciones() const { return opciones_; }
  const std::vector<QWidget*>& Controles() const { return controles_; }
  // The "&Aceptar" command's state as its update rule gives it.
  bool AceptarHabilitado() const;
  double TotalSeleccionado() const;
  // Appends a grid row (generating only) and makes it current.
  void AnadirFila();
  // Deletes the grid's current row (generating only; refused silently
  // otherwise) once the user confirms "¿Eliminar el registro?"; true when a
  // row went.
  bool BorrarFila();
  // The quantity of the variant already taken in the line's document: on a
  // delivery note the other lines whose article's first selected variant
  // is it, on an order the variants of the line's article equal to it; 0
  // without a line or document and for any other document.
  double CantidadYaSeleccionada(const qv::business::TDesglose* desglose) const;

 protected:
  void showEvent(QShowEvent* e) override;
  void acOkExecute() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool TestGrid() const;
  void CrearControles();
  void FiltrarCombos();
  void CargarValores();
  void MostrarRestante(bool restar);
  void ComboPropiedadSelect();
  void FilaCambiada(QStandardItem* item);
  void GenerarDesdePrimero();
  void ActualizarOk();
  bool Teclas(QKeyEvent* e);
  QString TextoControl(int k) const;
  QString Numero(double v) const;
  void Aplicar();
  // What the stock rules take off a variant's stock in the grid.
  double Tomado(const qv::business::TDesglose* d) const;
  void LeerOpciones();
  void GuardarOpciones();

  AccesoDesglose acceso_;
  qv::business::TArticulo* articulo_ = nullptr;
  qv::business::TAlmacen* almacen_ = nullptr;
  qv::business::TLineaAlmacen* linea_ = nullptr;
  std::unique_ptr<qv::business::TConjuntoDesgloses> copia_;
  std::vector<QWidget*> controles_;
  bool layoutFijo_ = false, flagGrid_ = false, generar_ = false, stockNegativo_ = false;
  bool cargando_ = false;
  double stockTeoricoValor_ = 0;

  QLabel *referencia_, *concepto_;
  QGroupBox* desgloses_;
  QWidget* controlesPanel_;
  QWidget* pnGrid_;
  QTableView* grid_;
  QStandardItemModel* valores_;
  QCheckBox *enterNext_, *genAuto_;
  QLabel *lbStock_, *alma_, *stock_, *restan_, *stockTeorico_;
  QGroupBox* opcionesBox_;
  QButtonGroup* opciones_;
};

// The business layer's chooser that shows the window on the panel's main
// thread (asked from another thread, it waits for the answer).
class SelectorDesglosePanel : public qv::business::SelectorDesglose {
 public:
  SelectorDesglosePanel(AccesoDesglose acceso, QWidget* parent, QString layoutFile = {});
  bool SeleccionarDesglose(qv::business::TLineaAlmacen* linea, qv::business::TArticulo* articulo,
                           qv::business::TAlmacen* almacen, double cantidad, double pendiente,
                           const std::string& titulo) override;
  // Called with each window before it runs (tests answer it from here).
  std::function<void(TFSeleccionarDesglose&)> antesDeMostrar;

 private:
  AccesoDesglose acceso_;
  QWidget* parent_;
  QString layoutFile_;
};

}  // namespace qv::gui
