// Pieces shared by the grid forms of the panel (import, element
// association, shop lookup): the information memo with the newest line
// first, the stored layout of a grid per element type in Quiventa_Config.ini
// and the export of the listed rows to a file.
#pragma once

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QIcon>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace qv::gui {

// A grid column of a form: its field, its title and its width in pixels.
struct ColumnaGrid {
  QString campo, titulo;
  int ancho;
};

// The search and range controls of a grid form (parented, not laid out):
// edFiltro, cbCampoFiltro, edRangoDesde, edRangoHasta and cbCampoRango.
struct ControlesFiltro {
  QLineEdit* edFiltro;
  QComboBox* cbCampoFiltro;
  QLineEdit* edRangoDesde;
  QLineEdit* edRangoHasta;
  QComboBox* cbCampoRango;
};
ControlesFiltro CrearControlesFiltro(QWidget* parent);

// The header of the grid forms: the shop picture (imgCabecera), "PrestaShop"
// and the form's subtitle on a colour gradient, with the colour strip of the
// panel's dialogs along its bottom edge; with a `banda` text, a caption band
// in the form's colour follows below it.
QWidget* CabeceraPrestaShop(QWidget* parent, const QString& subtitulo, const QString& banda = {});

// The picture of the grid forms' header (48 x 48).
QPixmap ImagenCabecera();

// The column-move rule of the grid forms: a title click arms `tituloPulsado`;
// the next column move is then taken back (the column returns from `hasta`
// to `desde`) and the mark cleared; every other move stands. True when it
// took the move back.
bool DeshacerMovimientoTrasTitulo(QHeaderView* cabecera, bool& tituloPulsado, int desde, int hasta);

// A column's width: the one asked for, widened where its title would not
// show whole.
int AnchoColumna(const QTableView* grid, const QString& titulo, int ancho);

// "hh:nn:ss - text" in front of what the memo holds.
void AnadirLineaInfo(QPlainTextEdit* memo, const QString& text);

// The pictures of the information area's enlarge button: collapsed, an
// arrow up (enlarge); expanded, an arrow down (reduce); each with its own
// greyed picture for the disabled button.
QIcon IconoMaximizarInfo(bool ampliada);

// The information area of a grid form (sbInfo, `alto` high): the progress
// bar pbCarga with an optional widget below it, the button bMaximizarInfo
// and the read-only memo mInfo. The button enlarges the area by 200 pixels
// at the expense of the widget that shares the form's height with it (the
// grid, in a layout with a stretch) and restores the remembered height.
class AreaInfo {
 public:
  AreaInfo(QWidget* parent, int alto, QWidget* debajo = nullptr);
  AreaInfo(const AreaInfo&) = delete;
  AreaInfo& operator=(const AreaInfo&) = delete;
  QWidget* sbInfo() const { return sbInfo_; }
  QProgressBar* pbCarga() const { return pbCarga_; }
  QPushButton* bMaximizarInfo() const { return bMaximizar_; }
  QPlainTextEdit* mInfo() const { return memo_; }
  bool Ampliada() const { return ampliada_; }
  int AlturaInfo() const { return alturaInfo_; }
  // A line in front of the memo, the button disabled while it is written.
  void MostrarInfo(const QString& text);
  // Remembers the area's height (while enlarged: the height it returns to).
  void Recordar();
  // Enlarges by 200 pixels or restores the remembered height.
  void Alternar();

 private:
  QWidget* sbInfo_;
  QProgressBar* pbCarga_;
  QPushButton* bMaximizar_;
  QPlainTextEdit* memo_;
  int alturaInfo_;
  bool ampliada_ = false;
};

// The layout of one element type: under "<form>\<type caption>" the two
// field choices, under that path + "\T<form>dbgPrestaShop" one entry
// "dbgPrestaShop.<field>" per column: its position, a comma and its width
// (-1 hidden). `fields` are the fields of the view's logical columns.
struct DisposicionGrid {
  std::string file, form, caption;
  QTableView* grid;
  std::vector<QString> fields;
  QComboBox* campoFiltro;
  QComboBox* campoRango;
};
void GuardarDisposicion(const DisposicionGrid& d);
// Applies a stored layout: the field choices (none when not stored or not
// listed), then column by column in its place at that moment: a position
// outside the columns ignores the entry, one that is no number keeps the
// column's place; a whole width shows the column with that width, -1 hides
// it; an entry without a comma changes nothing.
void LeerDisposicion(const DisposicionGrid& d);

// Writes the rows of a model to a file: 0 spreadsheet, 1 document, 2 HTML
// (spreadsheet and document programs open the HTML table), 3 CSV, 4 XML
// with one element per field. False when it could not be written.
bool ExportarModelo(const QAbstractItemModel& model, const std::vector<QString>& fields, const QString& path,
                    int kind);

// The save dialog of a grid export, filtered "MS Excel (*.xls)", "MS Word
// (*.doc)", "HTML (*.htm *.html)", "CSV (*.csv *.txt)" and "XML files
// (*.xml)": the chosen file and, in `kind`, the kind of its filter (as
// ExportarModelo). Empty when cancelled. Tests put their own answer in
// DialogoExportacion().
QString PedirFicheroExportacion(QWidget* parent, int* kind);
std::function<QString(QWidget* parent, int* kind)>& DialogoExportacion();

// The "Exportar" command of a grid form (acExport, Ctrl+Alt+E, also in the
// grid's pop-up menu): asks for the file and hands it to `exportar`.
QAction* CrearAccionExportar(QWidget* form, QTableView* grid, std::function<void(const QString&, int)> exportar);

// Enter in a grid form runs the search and nothing else: no button of the
// form acts as its default (so Enter never reloads through "Refrescar"),
// and Enter reaching the form from any control, the search boxes and the
// grid included, runs `buscar`. Call it once the form's buttons exist.
void InstalarBusquedaEnter(QWidget* form, std::function<void()> buscar);

// The column chooser of a grid: the grid's columns in their order, each
// with a check box (ticked when shown), captioned by their titles or, with
// "Con el nombre real", by their field names. "&Aceptar" shows the ticked
// columns and hides the others, unless none is ticked: then the warning
// "Debe seleccionar al menos una columna" and the chooser stays open.
class SelectorColumnas : public QDialog {
  Q_OBJECT
 public:
  // `campos`: the field of each logical column.
  SelectorColumnas(QTableView* grid, std::vector<QString> campos, QWidget* parent = nullptr);
  QListWidget* lista() const { return lista_; }
  QCheckBox* cbNombreReal() const { return nombreReal_; }
  QPushButton* bAceptar() const { return aceptar_; }
  void Aceptar();

 private:
  void Rotular();
  QTableView* grid_;
  std::vector<QString> campos_;
  std::vector<int> logicas_;  // the logical column of each list entry
  QListWidget* lista_;
  QCheckBox* nombreReal_;
  QPushButton* aceptar_;
};

// Opens the chooser from the grid's corner cell (the title of the row
// indicator), which shows an arrow; `campos` gives the fields of the
// logical columns at the moment it opens.
void InstalarSelectorColumnas(QTableView* grid, std::function<std::vector<QString>()> campos);

}  // namespace qv::gui
