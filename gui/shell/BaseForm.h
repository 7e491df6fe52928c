// The base window of the dialogs: a header with picture, title and colour
// strip, the client panel where a derived dialog puts its content, the
// "&Aceptar" / "Cerrar" buttons, a status bar with a progress bar, the
// dialog keyboard (Enter moves on, Esc goes back or closes on the first
// control, End goes to the buttons) and the "Exportar" command (Ctrl+Alt+E)
// that copies the focused list, table or text into a table and hands it to
// ExportarTabla. Every close gives the stored result: accepted only after
// "&Aceptar". The window's place, size and state are kept in
// KestraMaestros.ini under the form's name: restored at each show, stored
// at each close (and when destroyed while shown).
#pragma once

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QString>
#include <functional>
#include <memory>

namespace qv::gui {

// The table made of a control for the export: field names from the column
// titles ("Campo" when empty, "1" appended while taken), numeric columns
// (every cell a number once the euro sign is removed) hold numbers. Null
// for a control that has nothing to export. A string grid (a table
// widget) takes its field names from row 0 and exports the rows from 1 to
// the one before its last, each cell as text (a number in general format).
// `inicio` is told the number of rows, `paso` once per row copied.
std::unique_ptr<QStandardItemModel> TablaDeControl(QWidget* control, const std::function<void(int)>& inicio = {},
                                                  const std::function<void()>& paso = {});
// Whether the control has something to export (the rule of the command's
// enabling): rows in a grid, list or string grid, text in a memo.
bool HayQueExportar(const QWidget* control);
// The name handed to the export for a control (its name without the prefix
// of its kind, lower-cased; empty by the rules of the kind).
QString NombreExportacion(QWidget* control);

class TFBaseForm : public QDialog {
  Q_OBJECT
 public:
  // layoutFile: the ini file of the window layouts (empty: none kept).
  explicit TFBaseForm(QWidget* parent = nullptr, const QString& layoutFile = {});
  ~TFBaseForm() override;

  QWidget* pnBaseMain() const { return main_; }
  QLabel* lbBaseCaption() const { return caption_; }
  QLabel* imgBaseMain() const { return picture_; }
  QPushButton* btnOk() const { return ok_; }
  QPushButton* btnClose() const { return close_; }
  QProgressBar* pbProgreso() const { return progress_; }
  QStatusBar* sbBaseMain() const { return status_; }
  QAction* acExport() const { return export_; }
  QMenu* pmExport() const { return pmExport_; }
  QLabel* PanelProgreso() const { return progressText_; }
  const QString& LayoutFile() const { return layoutFile_; }
  int Resultado() const { return resultado_; }

  // The export of a table made from a control; this form does nothing.
  virtual void ExportarTabla(QStandardItemModel& table, const QString& name);
  // Progress of a long operation in the status bar.
  void FOnExportProgress(const QString& text, int position);
  // Gives the form's grids, list views and string grids (and the focused
  // list box or memo) the export command: a control without a pop-up menu
  // gets pmExport, one with its own menu gets a separator and "Exportar"
  // appended (once).
  void AsignarMenuExportar();
  // Enables "Exportar" when the focused control has something to export.
  void acExportUpdate();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  virtual void acOkExecute();
  void acCloseExecute();
  void acExportExecute();
  // True when the key was dealt with.
  bool ManejarTecla(QKeyEvent* e);
  // The control first in tab order in the container of w.
  QWidget* PrimerControl(QWidget* w);

 private:
  void GuardarLugar();
  QLabel* picture_;
  QLabel* caption_;
  QWidget* main_;
  QPushButton* ok_;
  QPushButton* close_;
  QStatusBar* status_;
  QProgressBar* progress_;
  QLabel* progressText_;
  QAction* export_;
  QMenu* pmExport_;
  QString layoutFile_;
  int resultado_ = 2;
};

}  // namespace qv::gui
