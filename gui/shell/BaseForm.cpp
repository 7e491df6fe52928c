#include "gui/shell/BaseForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "platform/runtime/IniFile.h"

namespace qv::gui {

namespace {

bool EsNumero(QString text, double* value = nullptr) {
  text.remove(QChar(0x20AC));
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (value) *value = v;
  return ok;
}

QString NombreCampo(QString caption, std::set<QString>& used) {
  caption = caption.trimmed();
  if (caption.isEmpty()) caption = QStringLiteral("Campo");
  while (used.count(caption)) caption += QLatin1Char('1');
  used.insert(caption);
  return caption;
}

std::unique_ptr<QStandardItemModel> TablaDeCeldas(const QStringList& titles, const std::vector<QStringList>& rows,
                                                  bool numeric) {
  auto t = std::make_unique<QStandardItemModel>(static_cast<int>(rows.size()), static_cast<int>(titles.size()));
  std::set<QString> used;
  for (int c = 0; c < titles.size(); ++c) {
    t->setHorizontalHeaderItem(c, new QStandardItem(NombreCampo(titles[c], used)));
    bool allNumbers = numeric;
    for (const auto& r : rows) allNumbers = allNumbers && c < r.size() && EsNumero(r[c]);
    for (size_t i = 0; i < rows.size(); ++i) {
      const QString cell = c < rows[i].size() ? QString(rows[i][c]).remove(QChar(0x20AC)) : QString();
      auto* item = new QStandardItem;
      double v = 0;
      if (allNumbers && EsNumero(cell, &v)) item->setData(v, Qt::DisplayRole);
      else item->setText(cell);
      t->setItem(static_cast<int>(i), c, item);
    }
  }
  return t;
}

QStringList Lineas(QWidget* w) {
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText().split(QLatin1Char('\n'));
  if (auto* m = qobject_cast<QTextEdit*>(w)) return m->toPlainText().split(QLatin1Char('\n'));
  QStringList out;
  if (auto* l = qobject_cast<QListWidget*>(w))
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

}  // namespace

std::unique_ptr<QStandardItemModel> TablaDeControl(QWidget* control) {
  if (!control) return nullptr;
  if (auto* tree = qobject_cast<QTreeWidget*>(control)) {  // a list view
    if (tree->topLevelItemCount() == 0) return nullptr;
    QStringList titles;
    for (int c = 0; c < tree->columnCount(); ++c) titles << tree->headerItem()->text(c);
    std::vector<QStringList> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QStringList r;
      for (int c = 0; c < tree->columnCount(); ++c) r << tree->topLevelItem(i)->text(c);
      rows.push_back(r);
    }
    return TablaDeCeldas(titles, rows, true);
  }
  if (auto* view = qobject_cast<QTableView*>(control)) {  // a grid: its model as shown
    auto* m = view->model();
    if (!m || m->rowCount() == 0) return nullptr;
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c) titles << m->headerData(c, Qt::Horizontal).toString();
    std::vector<QStringList> rows;
    for (int i = 0; i < m->rowCount(); ++i) {
      QStringList r;
      for (int c = 0; c < m->columnCount(); ++c) r << m->index(i, c).data().toString();
      rows.push_back(r);
    }
    return TablaDeCeldas(titles, rows, true);
  }
  const QStringList lines = Lineas(control);
  const bool isText = qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control);
  if (lines.isEmpty() || (isText && lines.join(QString()).trimmed().isEmpty())) return nullptr;
  std::vector<QStringList> rows;
  for (const auto& l : lines) rows.push_back(QStringList{l});
  return TablaDeCeldas({QStringLiteral("Columna1")}, rows, false);
}

QString NombreExportacion(QWidget* control) {
  if (!control) return {};
  const QString name = control->objectName();
  QString word, prefix;
  bool otherwiseEmpty = true;
  if (qobject_cast<QTreeWidget*>(control)) { word = "LISTVIEW"; prefix = "lv"; }
  else if (qobject_cast<QTableView*>(control)) { word = "GRID"; prefix = "dbg"; otherwiseEmpty = false; }
  else if (qobject_cast<QListWidget*>(control)) { word = "LISTBOX"; prefix = "lb"; }
  else { word = "MEMO"; prefix = "mem"; }
  if (name.size() < 3 || name.toUpper().contains(word)) return {};
  if (name.startsWith(prefix, Qt::CaseInsensitive)) return name.mid(prefix.size()).toLower();
  return otherwiseEmpty ? QString() : name.mid(2).toLower();
}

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
  close_->setFocusPolicy(Qt::ClickFocus);
  ok_->setAutoDefault(false);
  close_->setAutoDefault(false);
  ok_->setMinimumSize(100, 30);
  close_->setMinimumSize(100, 30);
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
  addAction(export_);
  connect(export_, &QAction::triggered, this, [this] { acExportExecute(); });
  qApp->installEventFilter(this);
}

TFBaseForm::~TFBaseForm() {
  qApp->removeEventFilter(this);
  if (!layoutFile_.isEmpty()) {
    try {
      qv::IniFile ini(layoutFile_.toStdString());
      const std::string sec = objectName().toStdString();
      ini.WriteInteger(sec, "Width", width());
      ini.WriteInteger(sec, "Height", height());
    } catch (const std::exception&) {
    }
  }
}

void TFBaseForm::showEvent(QShowEvent* e) {
  if (!layoutFile_.isEmpty()) {
    qv::IniFile ini(layoutFile_.toStdString());
    const std::string sec = objectName().toStdString();
    const int w = ini.ReadInteger(sec, "Width", 0), h = ini.ReadInteger(sec, "Height", 0);
    if (w > 0 && h > 0) resize(w, h);
  }
  if (picture_->pixmap().isNull()) picture_->setVisible(false);
  QDialog::showEvent(e);
}

void TFBaseForm::ExportarTabla(QStandardItemModel&, const QString&) {}

void TFBaseForm::FOnExportProgress(const QString& text, int position) {
  progress_->setValue(position);
  progressText_->setText(QStringLiteral("%1 (%2/%3)").arg(text).arg(position).arg(progress_->maximum()));
  QCoreApplication::processEvents();
}

void TFBaseForm::acOkExecute() {
  resultado_ = 1;
  done(QDialog::Accepted);
}

void TFBaseForm::acCloseExecute() {
  resultado_ = 2;
  done(QDialog::Rejected);
}

void TFBaseForm::closeEvent(QCloseEvent* e) {
  setResult(resultado_ == 1 ? QDialog::Accepted : QDialog::Rejected);
  QDialog::closeEvent(e);
}

void TFBaseForm::acExportExecute() {
  QWidget* w = focusWidget();
  auto table = TablaDeControl(w);
  if (!table) return;
  progress_->setVisible(true);
  progress_->setRange(0, table->rowCount());
  ExportarTabla(*table, NombreExportacion(w));
  progressText_->clear();
  progress_->setValue(0);
}

void TFBaseForm::keyPressEvent(QKeyEvent* e) {
  if (!ManejarTecla(e)) QDialog::keyPressEvent(e);
}

bool TFBaseForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && isActiveWindow()) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this && w == focusWidget()) return ManejarTecla(static_cast<QKeyEvent*>(event));
  }
  return QDialog::eventFilter(watched, event);
}

QWidget* TFBaseForm::PrimerControl(QWidget* w) {
  // The tab order counts within the control's own container.
  for (QWidget* x = nextInFocusChain(); x && x != this; x = x->nextInFocusChain())
    if (x->parentWidget() == w->parentWidget() && (x->focusPolicy() & Qt::TabFocus) && x->isVisibleTo(this) &&
        x->isEnabled())
      return x;
  return nullptr;
}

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
      if (ok_->isEnabled()) ok_->setFocus();
      else if (close_->isEnabled()) close_->setFocus();
      return false;
    default:
      if (auto* c = qobject_cast<QCheckBox*>(w)) {
        if (e->key() == Qt::Key_S) { c->setChecked(true); return true; }
        if (e->key() == Qt::Key_N) { c->setChecked(false); return true; }
      }
      return false;
  }
}

}  // namespace qv::gui
