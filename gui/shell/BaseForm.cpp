/*
 * Gives derived dialogs their common frame and three services around it. Export turns the focused
 * control into a table with TablaDeControl and passes it to ExportarTabla, which is empty here.
 * The window's place is restored in showEvent and stored on hiding or destruction under the form's
 * objectName, so a derived form must set that name before it is shown. Keys are caught by a filter
 * on the whole application before the focused control sees them, and ManejarTecla decides which of
 * them it consumes.
 */
#include "gui/shell/BaseForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "gui/shell/Resources.h"
#include "gui/shell/WindowPlacement.h"
#include "platform/runtime/Format.h"

namespace qv::gui {

namespace {

// Removes euro signs and outer spaces and reads the rest with a decimal point, whatever the user's
// locale: "12.50 €" gives 12.5, while "12,50" and an empty text are no numbers. When the text is
// no number, value is still written, with 0.
bool EsNumero(QString text, double* value = nullptr) {
  text.remove(QChar(0x20AC));
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (value) *value = v;
  return ok;
}

// Keeps the column names of one table distinct by appending "1" until the name is free: three
// columns titled "Precio" become "Precio", "Precio1" and "Precio11". An empty title counts as
// "Campo". The comparison is case sensitive.
QString NombreCampo(QString caption, std::set<QString>& used) {
  caption = caption.trimmed();
  if (caption.isEmpty()) caption = QStringLiteral("Campo");
  while (used.count(caption)) caption += QLatin1Char('1');
  used.insert(caption);
  return caption;
}

// Works in two passes: the first names each column and settles whether it holds numbers, the
// second fills the cells. The titles fix the number of columns, so cells beyond them are dropped
// and missing ones become empty texts. inicio gets the row count before the filling, paso is
// called after each row; either may be empty.
std::unique_ptr<QStandardItemModel> TablaDeCeldas(const QStringList& titles, const std::vector<QStringList>& rows,
                                                  bool numeric, const std::function<void(int)>& inicio,
                                                  const std::function<void()>& paso) {
  auto t = std::make_unique<QStandardItemModel>(static_cast<int>(rows.size()), static_cast<int>(titles.size()));
  std::set<QString> used;
  std::vector<bool> numbers;
  for (int c = 0; c < titles.size(); ++c) {
    t->setHorizontalHeaderItem(c, new QStandardItem(NombreCampo(titles[c], used)));
    bool allNumbers = numeric;
    // One blank, missing or non-numeric cell makes the whole column text, so a column never mixes
    // numbers and texts.
    for (const auto& r : rows) allNumbers = allNumbers && c < r.size() && EsNumero(r[c]);
    numbers.push_back(allNumbers);
  }
  if (inicio) inicio(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    for (int c = 0; c < titles.size(); ++c) {
      const QString cell = c < rows[i].size() ? QString(rows[i][c]).remove(QChar(0x20AC)) : QString();
      auto* item = new QStandardItem;
      double v = 0;
      // Stored as a double, not as its text, so that whoever receives the table can tell number
      // columns by their type.
      if (numbers[static_cast<size_t>(c)] && EsNumero(cell, &v)) item->setData(v, Qt::DisplayRole);
      else item->setText(cell);
      t->setItem(static_cast<int>(i), c, item);
    }
    if (paso) paso();
  }
  return t;
}

// The decimal places of a numeric edit (0 for any other control).
int DecimalesDe(const QWidget* w) {
  if (auto* sb = qobject_cast<const QDoubleSpinBox*>(w)) return sb->decimals();
  if (w && qobject_cast<const QDoubleSpinBox*>(w->parentWidget()))  // a spin box's own line
    return static_cast<const QDoubleSpinBox*>(w->parentWidget())->decimals();
  // A plain line edit has decimals only through a QDoubleValidator; without one, ManejarTecla
  // leaves the full stop as it was typed.
  if (auto* e = qobject_cast<const QLineEdit*>(w))
    if (auto* v = qobject_cast<const QDoubleValidator*>(e->validator())) return v->decimals();
  return 0;
}

// A text ending in a line break yields one more, empty line. A control of another kind yields no
// lines.
QStringList Lineas(QWidget* w) {
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText().split(QLatin1Char('\n'));
  if (auto* m = qobject_cast<QTextEdit*>(w)) return m->toPlainText().split(QLatin1Char('\n'));
  QStringList out;
  if (auto* l = qobject_cast<QListWidget*>(w))
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

}  // namespace

// Reads the control into titles and rows according to its kind and leaves the typing to
// TablaDeCeldas. Returns null when HayQueExportar finds nothing in the control, which also covers
// a null control. Of a tree only the top-level items are taken, not their children.
std::unique_ptr<QStandardItemModel> TablaDeControl(QWidget* control, const std::function<void(int)>& inicio,
                                                  const std::function<void()>& paso) {
  if (!HayQueExportar(control)) return nullptr;
  if (auto* tree = qobject_cast<QTreeWidget*>(control)) {  // a list view
    QStringList titles;
    for (int c = 0; c < tree->columnCount(); ++c) titles << tree->headerItem()->text(c);
    std::vector<QStringList> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QStringList r;
      for (int c = 0; c < tree->columnCount(); ++c) r << tree->topLevelItem(i)->text(c);
      rows.push_back(r);
    }
    return TablaDeCeldas(titles, rows, true, inicio, paso);
  }
  // Has to be tested before QTableView, its base class; the other way round a string grid would be
  // read as a plain grid, with its title row as data.
  if (auto* sg = qobject_cast<QTableWidget*>(control)) {  // a string grid: titles in row 0
    auto celda = [sg](int r, int c) { return sg->item(r, c) ? sg->item(r, c)->text() : QString(); };
    QStringList titles;
    for (int c = 0; c < sg->columnCount(); ++c) titles << celda(0, c);
    std::vector<QStringList> rows;
    // With 5 rows, rows 1 to 3 are taken; with 2 or fewer the table has titles but no rows.
    for (int i = 1; i <= sg->rowCount() - 2; ++i) {  // neither the title row nor the last one
      QStringList r;
      for (int c = 0; c < sg->columnCount(); ++c) {
        double v = 0;
        const QString text = celda(i, c);
        // Numbers are rewritten in the notation of FloatToStr, which also drops a euro sign, but
        // the cells stay texts because the table is built with numeric off.
        r << (EsNumero(text, &v) ? QString::fromStdString(qv::FloatToStr(v)) : text);
      }
      rows.push_back(r);
    }
    return TablaDeCeldas(titles, rows, false, inicio, paso);
  }
  if (auto* view = qobject_cast<QTableView*>(control)) {  // a grid: its model as shown
    // This is the model set on the view, so when that is a proxy its filter and order apply.
    // Hidden columns are included.
    auto* m = view->model();
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c) titles << m->headerData(c, Qt::Horizontal).toString();
    std::vector<QStringList> rows;
    for (int i = 0; i < m->rowCount(); ++i) {
      QStringList r;
      for (int c = 0; c < m->columnCount(); ++c) r << m->index(i, c).data().toString();
      rows.push_back(r);
    }
    return TablaDeCeldas(titles, rows, true, inicio, paso);
  }
  std::vector<QStringList> rows;
  for (const auto& l : Lineas(control)) rows.push_back(QStringList{l});
  return TablaDeCeldas({QStringLiteral("Columna1")}, rows, false, inicio, paso);
}

// Decides both whether the export command is enabled and whether TablaDeControl builds a table.
// Text made only of blanks counts as empty, and so does a control of a kind not listed here.
bool HayQueExportar(const QWidget* control) {
  if (!control) return false;
  if (auto* tree = qobject_cast<const QTreeWidget*>(control)) return tree->topLevelItemCount() > 0;
  if (auto* sg = qobject_cast<const QTableWidget*>(control)) return sg->rowCount() > 0;
  if (auto* view = qobject_cast<const QTableView*>(control)) return view->model() && view->model()->rowCount() > 0;
  if (auto* l = qobject_cast<const QListWidget*>(control)) return l->count() > 0;
  if (auto* m = qobject_cast<const QPlainTextEdit*>(control)) return !m->toPlainText().trimmed().isEmpty();
  if (auto* m = qobject_cast<const QTextEdit*>(control)) return !m->toPlainText().trimmed().isEmpty();
  return false;
}

// Derives a name for the export from the control's object name by dropping its type prefix: the
// tree "lvStatus" gives "status". An empty result means that no useful name was found. The kinds
// are tested in the same order as in TablaDeControl, for the same reason.
QString NombreExportacion(QWidget* control) {
  if (!control) return {};
  const QString name = control->objectName();
  QString word, prefix;
  bool otherwiseEmpty = true;
  if (qobject_cast<QTreeWidget*>(control)) { word = "LISTVIEW"; prefix = "lv"; }
  else if (qobject_cast<QTableWidget*>(control)) { word = "GRID"; prefix = "sg"; }
  else if (qobject_cast<QTableView*>(control)) { word = "GRID"; prefix = "dbg"; otherwiseEmpty = false; }
  else if (qobject_cast<QListWidget*>(control)) { word = "LISTBOX"; prefix = "lb"; }
  else { word = "MEMO"; prefix = "mem"; }
  // A name under three characters or one that contains the kind's own word, such as "ListView1"
  // for a tree, says nothing about the content.
  if (name.size() < 3 || name.toUpper().contains(word)) return {};
  if (name.startsWith(prefix, Qt::CaseInsensitive)) return name.mid(prefix.size()).toLower();
  // Only grids fall back to cutting two characters, so "tvPedidos" gives "pedidos"; a memo called
  // "mInfo", without the prefix "mem", gives an empty name.
  return otherwiseEmpty ? QString() : name.mid(2).toLower();
}

// Runs before the derived form has added its controls to main_, so whatever depends on them is
// done again in showEvent.
TFBaseForm::TFBaseForm(QWidget* parent, const QString& layoutFile) : QDialog(parent), layoutFile_(layoutFile) {
  setObjectName(QStringLiteral("FBaseForm"));
  setWindowTitle(QStringLiteral("Form Title"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("pnBaseTop"));
  top->setAutoFillBackground(true);
  top->setStyleSheet(QStringLiteral("#pnBaseTop { background: white; }"));
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(8, 6, 8, 0);
  auto* head = new QHBoxLayout;
  picture_ = new QLabel(top);
  picture_->setObjectName(QStringLiteral("imgBaseMain"));
  caption_ = new QLabel(QStringLiteral("Form Title"), top);
  caption_->setObjectName(QStringLiteral("lbBaseCaption"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(20);
  f.setBold(true);
  caption_->setFont(f);
  head->addWidget(picture_);
  head->addWidget(caption_, 1);
  topLayout->addLayout(head);
  auto* strip = new QWidget(top);
  strip->setObjectName(QStringLiteral("pnAPPColor"));
  strip->setFixedHeight(5);
  strip->setStyleSheet(QStringLiteral("background: rgb(8,158,95);"));
  topLayout->addWidget(strip);
  top->setFixedHeight(63);
  root->addWidget(top);
  main_ = new QWidget(this);
  main_->setObjectName(QStringLiteral("pnBaseMain"));
  root->addWidget(main_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 5, 8, 5);
  bottom->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("&Aceptar"), this);
  ok_->setObjectName(QStringLiteral("btnOk"));
  close_ = new QPushButton(QStringLiteral("Cerrar"), this);
  close_->setObjectName(QStringLiteral("btnClose"));
  // Takes the focus by mouse but not by Tab, so stepping through the fields with Tab or Enter
  // passes it by.
  close_->setFocusPolicy(Qt::ClickFocus);
  // Enter is handled in ManejarTecla; an automatic default button would react to it as well.
  ok_->setAutoDefault(false);
  close_->setAutoDefault(false);
  ok_->setMinimumSize(100, 30);
  close_->setMinimumSize(100, 30);
  ok_->setIcon(TFResources::Get().Icono22(kImgAceptar));
  close_->setIcon(TFResources::Get().Icono22(kImgCerrar));
  bottom->addWidget(ok_);
  bottom->addWidget(close_);
  root->addLayout(bottom);
  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("sbBaseMain"));
  status_->setSizeGripEnabled(false);
  progress_ = new QProgressBar(status_);
  progress_->setObjectName(QStringLiteral("pbProgreso"));
  progress_->setFixedWidth(100);
  progress_->setVisible(false);
  progressText_ = new QLabel(status_);
  status_->addWidget(progress_);
  status_->addWidget(progressText_, 1);
  root->addWidget(status_);
  connect(ok_, &QPushButton::clicked, this, [this] { acOkExecute(); });
  connect(close_, &QPushButton::clicked, this, [this] { acCloseExecute(); });
  export_ = new QAction(QStringLiteral("Exportar"), this);
  export_->setObjectName(QStringLiteral("acExport"));
  export_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
  export_->setShortcutContext(Qt::WindowShortcut);
  export_->setIcon(TFResources::Get().Icono22(kImgExportar));
  addAction(export_);
  connect(export_, &QAction::triggered, this, [this] { acExportExecute(); });
  pmExport_ = new QMenu(this);
  pmExport_->setObjectName(QStringLiteral("pmExport"));
  // The menu has an action of its own that triggers export_, and the changed signal carries the
  // enabled state over to it.
  auto* item = pmExport_->addAction(export_->text());
  item->setObjectName(QStringLiteral("Export1"));
  item->setShortcut(export_->shortcut());
  connect(item, &QAction::triggered, export_, &QAction::trigger);
  connect(export_, &QAction::changed, item, [this, item] { item->setEnabled(export_->isEnabled()); });
  connect(pmExport_, &QMenu::aboutToShow, this, [this] { acExportUpdate(); });
  // The focus decides what would be exported, so the command is brought up to date whenever it
  // moves within this form. now is null when the focus leaves the application.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && now->window() == this) acExportUpdate();
  });
  acExportUpdate();
  AsignarMenuExportar();
  // Installed on the application, the filter sees the events of every widget, so eventFilter has
  // to pick out those of this form.
  qApp->installEventFilter(this);
  SeguirMarcoVentana(this);
}

// Called again at each show to reach controls added since. Tables and trees are found wherever
// they are in the form; a list or a text only when it has the focus at that moment.
void TFBaseForm::AsignarMenuExportar() {
  std::vector<QWidget*> controles;
  for (QAbstractItemView* v : findChildren<QAbstractItemView*>())
    if (qobject_cast<QTableView*>(v) || qobject_cast<QTreeWidget*>(v)) controles.push_back(v);
  if (QWidget* f = focusWidget())
    if (qobject_cast<QListWidget*>(f) || qobject_cast<QPlainTextEdit*>(f) || qobject_cast<QTextEdit*>(f))
      controles.push_back(f);
  for (QWidget* c : controles) {
    // Without this mark each further show would connect the menu again, or add the command to the
    // control's own menu once more.
    if (c->property("qv_pmExport").toBool()) continue;  // given it already
    c->setProperty("qv_pmExport", true);
    // A control that already shows its actions as a menu keeps it; the export goes at its end,
    // after a separator.
    if (c->contextMenuPolicy() == Qt::ActionsContextMenu && !c->actions().isEmpty()) {
      if (c->actions().contains(export_)) continue;
      auto* separador = new QAction(c);
      separador->setSeparator(true);
      c->addAction(separador);
      c->addAction(export_);
      continue;
    }
    c->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c, &QWidget::customContextMenuRequested, this, [this, c](const QPoint& p) {
      // The export works on the focused control, so the one clicked takes the focus before the
      // menu opens.
      c->setFocus(Qt::PopupFocusReason);
      pmExport_->popup(c->mapToGlobal(p));
    });
  }
}

void TFBaseForm::acExportUpdate() { export_->setEnabled(HayQueExportar(focusWidget())); }

TFBaseForm::~TFBaseForm() {
  qApp->removeEventFilter(this);
  // A form destroyed while shown; a hidden one stored its place when hidden.
  if (isVisible()) GuardarLugar();
}

// Called from the destructor and from an event handler, where an exception must not get out; a
// place that cannot be stored is simply lost.
void TFBaseForm::GuardarLugar() {
  try {
    GuardarVentana(layoutFile_.toStdString(), objectName().toStdString(), this);
  } catch (const std::exception&) {
  }
}

// A spontaneous hide comes from the window system, as when the window is minimised, and is no
// close.
void TFBaseForm::hideEvent(QHideEvent* e) {
  // Stored at each close, while the frame drawn round the window is known,
  // so that shown again it opens where it was left.
  if (!e->spontaneous() && !isMinimized()) GuardarLugar();
  QDialog::hideEvent(e);
}

void TFBaseForm::showEvent(QShowEvent* e) {
  try {
    // Restored only when the program shows the form; coming back from minimised must not move it.
    if (!e->spontaneous()) RestaurarVentana(layoutFile_.toStdString(), objectName().toStdString(), this);
  } catch (const std::exception&) {
  }
  // Without a picture the label is hidden, so that the caption starts at the left edge.
  if (picture_->pixmap().isNull()) picture_->setVisible(false);
  AsignarMenuExportar();
  acExportUpdate();
  QDialog::showEvent(e);
}

void TFBaseForm::ExportarTabla(QStandardItemModel&, const QString&) {}

// With the text "Filas", position 3 and a maximum of 10 the status reads "Filas (3/10)". Handling
// events here keeps the window painted during a long export, but it also lets the user's input in.
void TFBaseForm::FOnExportProgress(const QString& text, int position) {
  progress_->setValue(position);
  progressText_->setText(QStringLiteral("%1 (%2/%3)").arg(text).arg(position).arg(progress_->maximum()));
  QCoreApplication::processEvents();
}

void TFBaseForm::acOkExecute() {
  // Stored before done, so that a close event handled from here on finds the answer.
  resultado_ = 1;
  done(QDialog::Accepted);
}

void TFBaseForm::acCloseExecute() {
  resultado_ = 2;
  done(QDialog::Rejected);
}

void TFBaseForm::closeEvent(QCloseEvent* e) {
  // Only a stored 1 counts as accepted; any other way of closing the window gives Rejected.
  setResult(resultado_ == 1 ? QDialog::Accepted : QDialog::Rejected);
  QDialog::closeEvent(e);
}

void TFBaseForm::acExportExecute() {
  // Taken once and kept: the events handled while the table is built can move the focus, and the
  // name at the end must belong to the control that was read.
  QWidget* w = focusWidget();
  auto table = TablaDeControl(
      w,
      [this](int filas) {
        progressText_->setText(QStringLiteral("Recorriendo lista de datos ..."));
        progress_->setVisible(true);
        progress_->setRange(0, filas);
        progress_->setValue(0);
        QCoreApplication::processEvents();
      },
      [this] { progress_->setValue(progress_->value() + 1); });
  if (!table) return;
  progressText_->clear();
  progress_->setValue(0);
  ExportarTabla(*table, NombreExportacion(w));
}

// Keys come here when the focused control has left them unused, so ManejarTecla can see the same
// key a second time after the filter has let it pass.
void TFBaseForm::keyPressEvent(QKeyEvent* e) {
  if (!ManejarTecla(e)) QDialog::keyPressEvent(e);
}

bool TFBaseForm::eventFilter(QObject* watched, QEvent* event) {
  // Each open form has its own filter on the application; only the active window may act on the
  // key.
  if (event->type() == QEvent::KeyPress && isActiveWindow()) {
    auto* w = qobject_cast<QWidget*>(watched);
    // A spin box passes the keys sent to it on to its line, the focused one.
    const bool caja = w && focusWidget() && qobject_cast<QAbstractSpinBox*>(w) && focusWidget()->parentWidget() == w;
    // Only the focused control's own event is taken, not its way up through the parents. The
    // result of ManejarTecla decides whether the control still gets the key: true withholds it.
    if (w && w->window() == this && (w == focusWidget() || caja)) return ManejarTecla(static_cast<QKeyEvent*>(event));
  }
  return QDialog::eventFilter(watched, event);
}

// Goes once round the focus chain from the form and returns the first control in the same
// container as w that Tab can reach. Escape closes the form on that control and steps back from
// the others. It returns null when there is none, and then Escape steps back too.
QWidget* TFBaseForm::PrimerControl(QWidget* w) {
  // The tab order counts within the control's own container.
  for (QWidget* x = nextInFocusChain(); x && x != this; x = x->nextInFocusChain())
    if (x->parentWidget() == w->parentWidget() && (x->focusPolicy() & Qt::TabFocus) && x->isVisibleTo(this) &&
        x->isEnabled())
      return x;
  return nullptr;
}

// Returns true when the key is used up. The keys it sends itself pass through the application's
// filter again, so each replacement must be one that this method lets through.
bool TFBaseForm::ManejarTecla(QKeyEvent* e) {
  QWidget* w = focusWidget();
  if (!w) return false;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->click();
        return true;
      }
      // These controls use Enter themselves, for a new line or to activate an item; from the
      // others it moves on like Tab.
      if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QTreeWidget*>(w))
        return false;
      focusNextPrevChild(true);
      return true;
    case Qt::Key_Escape:
      if (w != PrimerControl(w)) {
        focusNextPrevChild(false);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
        return true;
      }
      acCloseExecute();
      return true;
    case Qt::Key_End:
      // The key is not used up, so the control that had the focus still receives it after the
      // focus has moved.
      if (ok_->isEnabled()) ok_->setFocus();
      else if (close_->isEnabled()) close_->setFocus();
      return false;
    case Qt::Key_Period:  // the main keyboard's full stop and the keypad's decimal point
      if (DecimalesDe(w) > 0) {
        // Sent to the control in place of the full stop. The comma comes back through the filter,
        // matches no case here and so reaches the control.
        QKeyEvent coma(QEvent::KeyPress, Qt::Key_Comma, e->modifiers() & ~Qt::KeypadModifier, QStringLiteral(","));
        QCoreApplication::sendEvent(w, &coma);
        return true;
      }
      return false;
    case Qt::Key_Plus:
      if (!(e->modifiers() & Qt::KeypadModifier)) {  // the main keyboard's plus becomes the keypad's
        // The added keypad modifier makes the second pass return false; without it the key would
        // be sent again without end.
        QKeyEvent mas(QEvent::KeyPress, Qt::Key_Plus, e->modifiers() | Qt::KeypadModifier, e->text());
        QCoreApplication::sendEvent(w, &mas);
        return true;
      }
      return false;
    default:
      if (auto* c = qobject_cast<QCheckBox*>(w)) {
        // S ticks the box and N clears it, whatever its state was.
        if (e->key() == Qt::Key_S) { c->setChecked(true); return true; }
        if (e->key() == Qt::Key_N) { c->setChecked(false); return true; }
      }
      // no letters in a number cell of a grid
      if (auto* g = qobject_cast<QTableView*>(w); g && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        // The type of the current cell's edit value decides: on a cell holding a double the letter
        // K is swallowed, on a text or integer cell it goes through to the grid.
        const QVariant v = g->currentIndex().data(Qt::EditRole);
        const int tipo = v.typeId();
        if (tipo == QMetaType::Double || tipo == QMetaType::Float) return true;
      }
      return false;
  }
}

}  // namespace qv::gui
