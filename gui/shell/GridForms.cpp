/*
 * Builds the pieces a form with a table view is put together from: filter controls, coloured
 * header, info area, export command, search on Enter and column chooser. The lists of field names
 * are indexed by logical column, so layout, export and chooser still match them after the user
 * drags columns. An export runs from the action through PedirFicheroExportacion, whose path and
 * kind go to the form's callback; ExportarModelo understands the same kind numbers.
 * GuardarDisposicion and LeerDisposicion share the section names of two small helpers. Most
 * widgets and event filters made here belong to a Qt parent and are deleted with it.
 */
#include "gui/shell/GridForms.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>
#include <QPainterPath>
#include <QFontMetrics>
#include <algorithm>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <QTextStream>
#include <QTime>

#include "platform/runtime/IniFile.h"

namespace qv::gui {

ControlesFiltro CrearControlesFiltro(QWidget* parent) {
  auto edit = [parent](const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  auto combo = [parent](const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  return {edit("edFiltro"), combo("cbCampoFiltro"), edit("edRangoDesde"), edit("edRangoHasta"),
          combo("cbCampoRango")};
}

QPixmap ImagenCabecera() {
  QPixmap p(48, 48);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // a shopping bag: white body, handle and the panel's green mark
  g.setPen(QPen(Qt::white, 3));
  g.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse:
  // the handle.
  g.drawArc(QRect(15, 4, 18, 20), 0, 180 * 16);
  QPainterPath bolsa;
  bolsa.addRoundedRect(QRectF(6, 14, 36, 30), 5, 5);
  g.setPen(Qt::NoPen);
  g.setBrush(Qt::white);
  g.drawPath(bolsa);
  g.setBrush(QColor(8, 158, 95));
  g.drawEllipse(QRectF(17, 22, 14, 14));
  return p;
}

QWidget* CabeceraPrestaShop(QWidget* parent, const QString& subtitulo, const QString& banda) {
  auto* marco = new QWidget(parent);
  marco->setObjectName(QStringLiteral("pnMarcoCabecera"));
  auto* ml = new QVBoxLayout(marco);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->setSpacing(0);
  auto* header = new QWidget(marco);
  header->setObjectName(QStringLiteral("pnCabecera"));
  // The #pnCabecera selector keeps the gradient on the header itself; without it the labels inside
  // would take the background too.
  header->setStyleSheet(QStringLiteral("#pnCabecera { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                       "stop:0 #0b6e4f, stop:1 #7fc8a9); }"));
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(8, 6, 8, 6);
  auto* imagen = new QLabel(header);
  imagen->setObjectName(QStringLiteral("imgCabecera"));
  imagen->setPixmap(ImagenCabecera());
  imagen->setFixedSize(48, 48);
  hl->addWidget(imagen);
  auto* textos = new QVBoxLayout;
  textos->setSpacing(0);
  auto* t1 = new QLabel(QStringLiteral("PrestaShop"), header);
  t1->setObjectName(QStringLiteral("lbCabeceraTitulo"));
  QFont tf = t1->font();
  tf.setPixelSize(22);
  tf.setBold(true);
  t1->setFont(tf);
  t1->setStyleSheet(QStringLiteral("color: white;"));
  auto* t2 = new QLabel(subtitulo, header);
  t2->setObjectName(QStringLiteral("lbCabeceraSubtitulo"));
  t2->setStyleSheet(QStringLiteral("color: white;"));
  textos->addWidget(t1);
  textos->addWidget(t2);
  hl->addLayout(textos, 1);
  ml->addWidget(header);
  auto* strip = new QWidget(marco);
  strip->setObjectName(QStringLiteral("pnAPPColor"));
  strip->setFixedHeight(5);
  strip->setStyleSheet(QStringLiteral("background: rgb(8,158,95);"));
  ml->addWidget(strip);
  if (!banda.isEmpty()) {
    auto* b = new QLabel(banda, marco);
    b->setObjectName(QStringLiteral("lbBanda"));
    b->setStyleSheet(QStringLiteral("background: rgb(220,0,110); color: white; font-weight: bold; padding: 2px;"));
    ml->addWidget(b);
  }
  return marco;
}

// Puts a dragged column back when the drag began with a press on its title. Both places are
// visual: a section moved from 2 to 5 now stands at 5, so moveSection(5, 2) restores the order.
// Returns false, with nothing moved, when the flag is not set or there is no header.
bool DeshacerMovimientoTrasTitulo(QHeaderView* cabecera, bool& tituloPulsado, int desde, int hasta) {
  if (!tituloPulsado || !cabecera) return false;
  tituloPulsado = false;  // cleared first: the move back reports itself too
  cabecera->moveSection(hasta, desde);
  return true;
}

// The wider of `ancho` and the title plus 18 pixels: a title 90 pixels wide with `ancho` 80 gives
// 108, with `ancho` 120 it gives 120.
int AnchoColumna(const QTableView* grid, const QString& titulo, int ancho) {
  const QFontMetrics fm(grid->horizontalHeader()->font());
  return std::max(ancho, fm.horizontalAdvance(titulo) + 18);
}

// Puts the newest line on top. The whole text is set again, which also returns the cursor to the
// start, where the new line is.
void AnadirLineaInfo(QPlainTextEdit* memo, const QString& text) {
  const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + text;
  const QString old = memo->toPlainText();
  memo->setPlainText(old.isEmpty() ? line : line + QStringLiteral("\r\n") + old);
}

namespace {
std::string Seccion(const DisposicionGrid& d) { return d.form + "\\" + d.caption; }
// Form "A" with caption "B" keeps its combos under "A\B" and its columns under
// "A\B\TAdbgPrestaShop".
std::string Columnas(const DisposicionGrid& d) { return Seccion(d) + "\\T" + d.form + "dbgPrestaShop"; }
}  // namespace

// Stores the combos by text, not by index, and each column as "visual place,width" under its field
// name. A column shown third and 80 pixels wide gives "2,80"; hidden it gives "2,-1". Without a
// file name or a grid nothing is written.
void GuardarDisposicion(const DisposicionGrid& d) {
  if (d.file.empty() || !d.grid) return;
  qv::IniFile ini(d.file);
  ini.WriteString(Seccion(d), "ComboCampoFiltro", d.campoFiltro ? d.campoFiltro->currentText().toStdString() : "");
  ini.WriteString(Seccion(d), "ComboCampoRango", d.campoRango ? d.campoRango->currentText().toStdString() : "");
  auto* h = d.grid->horizontalHeader();
  for (size_t i = 0; i < d.fields.size(); ++i) {
    const int l = static_cast<int>(i);
    const int ancho = d.grid->isColumnHidden(l) ? -1 : d.grid->columnWidth(l);
    ini.WriteString(Columnas(d), "dbgPrestaShop." + d.fields[i].toStdString(),
                    std::to_string(h->visualIndex(l)) + "," + std::to_string(ancho));
  }
}

void LeerDisposicion(const DisposicionGrid& d) {
  if (d.file.empty() || !d.grid) return;
  qv::IniFile ini(d.file);
  auto elegir = [&](QComboBox* cb, const char* key) {
    if (!cb) return;
    const QString t = QString::fromStdString(ini.ReadString(Seccion(d), key, ""));
    // No stored text clears the choice, and so does a text no longer in the list, since findText
    // then returns -1.
    cb->setCurrentIndex(t.isEmpty() ? -1 : cb->findText(t));
  };
  elegir(d.campoFiltro, "ComboCampoFiltro");
  elegir(d.campoRango, "ComboCampoRango");
  auto* h = d.grid->horizontalHeader();
  const int n = static_cast<int>(d.fields.size());
  for (int v = 0; v < n; ++v) {
    const int l = h->logicalIndex(v);
    if (l < 0 || l >= n) continue;
    const QString entrada = QString::fromStdString(
        ini.ReadString(Columnas(d), "dbgPrestaShop." + d.fields[static_cast<size_t>(l)].toStdString(), ""));
    const int coma = entrada.indexOf(QLatin1Char(','));
    // A column with no entry, or one without a comma, stays as it is.
    if (coma < 0) continue;
    bool posOk = false, anchoOk = false;
    const int pos = entrada.left(coma).trimmed().toInt(&posOk);
    const int ancho = entrada.mid(coma + 1).trimmed().toInt(&anchoOk);
    // A place outside the field list drops the whole entry, width included; a place that is no
    // number ("x,80") only skips the move and still sets the width.
    if (posOk && (pos < 0 || pos >= n)) continue;
    if (posOk) h->moveSection(h->visualIndex(l), pos);
    if (anchoOk) {
      // -1 is the mark GuardarDisposicion writes for a hidden column, so it must not reach
      // setColumnWidth.
      d.grid->setColumnHidden(l, ancho == -1);
      if (ancho != -1) d.grid->setColumnWidth(l, ancho);
    }
  }
}

// Writes the model to `path`: kind 3 is text separated by semicolons, 4 is XML, and 0 to 2 share
// one HTML table. An unknown kind is turned down before the file is opened, so an existing file is
// not emptied for it.
bool ExportarModelo(const QAbstractItemModel& model, const std::vector<QString>& fields, const QString& path,
                    int kind) {
  if (kind < 0 || kind > 4) return false;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&f);
  auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
  auto celda = [&](int r, int c) {
    const QModelIndex i = model.index(r, c);
    const QVariant check = i.data(Qt::CheckStateRole);
    // A cell with a check box and no text is exported as S or N; if it has text, the text wins.
    if (check.isValid() && i.data().toString().isEmpty())
      return check.toInt() == Qt::Checked ? QStringLiteral("S") : QStringLiteral("N");
    return i.data().toString();
  };
  const int rows = model.rowCount(), cols = model.columnCount();
  if (kind == 3) {
    QStringList h;
    for (int c = 0; c < cols; ++c) h << model.headerData(c, Qt::Horizontal).toString();
    out << h.join(QLatin1Char(';')) << "\n";
    for (int r = 0; r < rows; ++r) {
      QStringList line;
      for (int c = 0; c < cols; ++c) {
        QString v = celda(r, c);
        // A value holding the separator, a quote or a line break is quoted and its quotes doubled:
        // 5" x;y becomes "5"" x;y".
        if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')))
          v = '"' + v.replace("\"", "\"\"") + '"';
        line << v;
      }
      out << line.join(QLatin1Char(';')) << "\n";
    }
  } else if (kind == 4) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n";
    for (int r = 0; r < rows; ++r) {
      out << "  <row>";
      // The element names come from `fields`, so columns beyond that list are left out.
      for (int c = 0; c < cols && c < static_cast<int>(fields.size()); ++c) {
        const QString name = fields[static_cast<size_t>(c)].isEmpty() ? QStringLiteral("campo")
                                                                      : fields[static_cast<size_t>(c)];
        out << "<" << name << ">" << esc(celda(r, c)) << "</" << name << ">";
      }
      out << "</row>\n";
    }
    out << "</rows>\n";
  } else {
    out << "<html><head><meta charset=\"utf-8\"><title>Grid to HTML Export</title></head><body><table border=\"1\"><tr>";
    for (int c = 0; c < cols; ++c) out << "<th>" << esc(model.headerData(c, Qt::Horizontal).toString()) << "</th>";
    out << "</tr>\n";
    for (int r = 0; r < rows; ++r) {
      out << "<tr>";
      for (int c = 0; c < cols; ++c) out << "<td>" << esc(celda(r, c)) << "</td>";
      out << "</tr>\n";
    }
    out << "</table></body></html>\n";
  }
  // The stream buffers its output; flushing first lets a failed last write show in f.error().
  out.flush();
  return f.error() == QFile::NoError;
}

// A replacement for the file dialog, empty until someone assigns it through the returned
// reference. When set, it answers in place of the dialog and has to fill in `kind` itself.
std::function<QString(QWidget* parent, int* kind)>& DialogoExportacion() {
  static std::function<QString(QWidget*, int*)> dialogo;
  return dialogo;
}

QString PedirFicheroExportacion(QWidget* parent, int* kind) {
  if (DialogoExportacion()) return DialogoExportacion()(parent, kind);
  const QStringList filtros{QStringLiteral("MS Excel (*.xls)"), QStringLiteral("MS Word (*.doc)"),
                            QStringLiteral("HTML (*.htm *.html)"), QStringLiteral("CSV (*.csv *.txt)"),
                            QStringLiteral("XML files (*.xml)")};
  QString elegido;
  const QString ruta =
      QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar"), {}, filtros.join(QStringLiteral(";;")), &elegido);
  // The position in the filter list is the kind, so the order of `filtros` must match
  // ExportarModelo: CSV is at 3, XML at 4. A filter that is not found gives -1, raised to 0. A
  // cancelled dialog is told by the empty path, not by the kind.
  if (kind) *kind = std::max(0, static_cast<int>(filtros.indexOf(elegido)));
  return ruta;
}

// Adds one action in two places: on the form, so that Ctrl+Alt+E works anywhere in its window, and
// on the grid, whose context menu is made of its actions. `exportar` is called only once a path
// has been chosen.
QAction* CrearAccionExportar(QWidget* form, QTableView* grid, std::function<void(const QString&, int)> exportar) {
  auto* accion = new QAction(QStringLiteral("Exportar"), form);
  accion->setObjectName(QStringLiteral("acExport"));
  accion->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
  accion->setShortcutContext(Qt::WindowShortcut);
  form->addAction(accion);
  grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  grid->addAction(accion);
  QObject::connect(accion, &QAction::triggered, form, [form, exportar = std::move(exportar)] {
    int kind = 0;
    const QString ruta = PedirFicheroExportacion(form, &kind);
    if (!ruta.isEmpty()) exportar(ruta, kind);
  });
  return accion;
}

}  // namespace qv::gui

namespace qv::gui {

namespace {

QPixmap Flecha(bool arriba, const QColor& color) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(color);
  const QPolygonF punta = arriba ? QPolygonF{{3, 11}, {13, 11}, {8, 4}} : QPolygonF{{3, 5}, {13, 5}, {8, 12}};
  g.drawPolygon(punta);
  return p;
}

}  // namespace

// The arrow shows what a click will do: up while the area is small, down once it is enlarged. The
// grey one serves the disabled button.
QIcon IconoMaximizarInfo(bool ampliada) {
  QIcon icono;
  icono.addPixmap(Flecha(!ampliada, QColor(0x20, 0x4a, 0x87)), QIcon::Normal);
  icono.addPixmap(Flecha(!ampliada, QColor(0xa0, 0xa0, 0xa0)), QIcon::Disabled);
  return icono;
}

// Builds the area at a fixed height of `alto`. `debajo` may be null; otherwise it is moved into
// the area, under the progress bar, and belongs to it from then on.
AreaInfo::AreaInfo(QWidget* parent, int alto, QWidget* debajo) : alturaInfo_(alto) {
  sbInfo_ = new QWidget(parent);
  sbInfo_->setObjectName(QStringLiteral("sbInfo"));
  sbInfo_->setFixedHeight(alto);
  auto* fila = new QHBoxLayout(sbInfo_);
  fila->setContentsMargins(0, 0, 0, 0);
  fila->setSpacing(4);
  auto* izquierda = new QVBoxLayout;
  izquierda->setContentsMargins(0, 0, 0, 0);
  izquierda->setSpacing(2);
  pbCarga_ = new QProgressBar(sbInfo_);
  pbCarga_->setObjectName(QStringLiteral("pbCarga"));
  pbCarga_->setFixedSize(125, 26);
  pbCarga_->setValue(0);
  izquierda->addWidget(pbCarga_);
  if (debajo) {
    debajo->setParent(sbInfo_);
    izquierda->addWidget(debajo);
  }
  izquierda->addStretch(1);
  fila->addLayout(izquierda);
  bMaximizar_ = new QPushButton(sbInfo_);
  bMaximizar_->setObjectName(QStringLiteral("bMaximizarInfo"));
  bMaximizar_->setFixedSize(28, 28);
  bMaximizar_->setAutoDefault(false);
  bMaximizar_->setIcon(IconoMaximizarInfo(false));
  bMaximizar_->setToolTip(QString::fromUtf8("Ampliar la información"));
  fila->addWidget(bMaximizar_, 0, Qt::AlignTop);
  memo_ = new QPlainTextEdit(sbInfo_);
  memo_->setObjectName(QStringLiteral("mInfo"));
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setMinimumHeight(26);
  fila->addWidget(memo_, 1);
  // The connection lasts as long as sbInfo_ but uses `this`, so the AreaInfo must stay in place
  // while the button can be clicked.
  QObject::connect(bMaximizar_, &QPushButton::clicked, sbInfo_, [this] { Alternar(); });
}

void AreaInfo::MostrarInfo(const QString& text) {
  bMaximizar_->setEnabled(false);
  AnadirLineaInfo(memo_, text);
  bMaximizar_->setEnabled(true);
}

// Takes the present height as the normal one, less the 200 that Alternar adds: 320 while enlarged
// is kept as 120. Alternar computes from this value, so a height set from outside is lost at the
// next toggle unless it is remembered here.
void AreaInfo::Recordar() { alturaInfo_ = ampliada_ ? sbInfo_->height() - 200 : sbInfo_->height(); }

void AreaInfo::Alternar() {
  ampliada_ = !ampliada_;
  sbInfo_->setFixedHeight(alturaInfo_ + (ampliada_ ? 200 : 0));
  bMaximizar_->setIcon(IconoMaximizarInfo(ampliada_));
  bMaximizar_->setToolTip(ampliada_ ? QString::fromUtf8("Reducir la información")
                                    : QString::fromUtf8("Ampliar la información"));
}

}  // namespace qv::gui

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include "gui/shell/PanelDialogs.h"

namespace qv::gui {

namespace {

// Runs the search when Enter reaches the form. It is a child of the form it filters, so it is
// deleted with it and parent() tells which object to listen to.
class TeclaBusqueda : public QObject {
 public:
  TeclaBusqueda(QWidget* form, std::function<void()> buscar) : QObject(form), buscar_(std::move(buscar)) {
    form->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Keys that no control kept travel up to the form.
    if (o == parent() && e->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(e);
      // Enter on the numeric keypad carries this modifier; it is masked out so that both keys
      // search, while Ctrl+Enter and the like do not.
      const Qt::KeyboardModifiers m = k->modifiers() & ~Qt::KeypadModifier;
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && m == Qt::NoModifier) {
        if (buscar_) buscar_();
        // Consumed here, or a dialog would go on to handle Enter itself.
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> buscar_;
};

}  // namespace

// An auto-default button would take Enter as its own click, so that is turned off for the key to
// reach the form. Only buttons that already exist are changed: call this after building the form.
void InstalarBusquedaEnter(QWidget* form, std::function<void()> buscar) {
  for (QPushButton* b : form->findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  new TeclaBusqueda(form, std::move(buscar));
}

// Lists the columns in the order they are seen, hidden ones included and unchecked. logicas_ keeps
// the logical column of each row, which Rotular and Aceptar need to get back from a row to its
// column.
SelectorColumnas::SelectorColumnas(QTableView* grid, std::vector<QString> campos, QWidget* parent)
    : QDialog(parent ? parent : grid->window()), grid_(grid), campos_(std::move(campos)) {
  setObjectName(QStringLiteral("SelectorColumnas"));
  setWindowTitle(QStringLiteral("Seleccione las columnas a mostrar"));
  auto* l = new QVBoxLayout(this);
  lista_ = new QListWidget(this);
  lista_->setObjectName(QStringLiteral("lbColumnas"));
  l->addWidget(lista_, 1);
  auto* pie = new QHBoxLayout;
  nombreReal_ = new QCheckBox(QStringLiteral("Con el nombre real"), this);
  nombreReal_->setObjectName(QStringLiteral("cbNombreReal"));
  pie->addWidget(nombreReal_);
  pie->addStretch(1);
  aceptar_ = new QPushButton(QStringLiteral("&Aceptar"), this);
  aceptar_->setObjectName(QStringLiteral("bAceptar"));
  aceptar_->setDefault(true);
  pie->addWidget(aceptar_);
  l->addLayout(pie);
  QHeaderView* h = grid_->horizontalHeader();
  for (int v = 0; v < h->count(); ++v) {
    const int logica = h->logicalIndex(v);
    logicas_.push_back(logica);
    auto* item = new QListWidgetItem(lista_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(grid_->isColumnHidden(logica) ? Qt::Unchecked : Qt::Checked);
  }
  Rotular();
  connect(nombreReal_, &QCheckBox::toggled, this, [this] { Rotular(); });
  connect(aceptar_, &QPushButton::clicked, this, [this] { Aceptar(); });
  resize(320, 360);
}

// Changes only the texts, so check marks survive switching names. A column without a field name,
// or beyond the list, keeps its title even with the box checked.
void SelectorColumnas::Rotular() {
  auto* m = grid_->model();
  for (int i = 0; i < lista_->count(); ++i) {
    const int logica = logicas_[static_cast<size_t>(i)];
    const bool real = nombreReal_->isChecked() && logica < static_cast<int>(campos_.size()) &&
                      !campos_[static_cast<size_t>(logica)].isEmpty();
    lista_->item(i)->setText(real ? campos_[static_cast<size_t>(logica)]
                                  : (m ? m->headerData(logica, Qt::Horizontal).toString() : QString()));
  }
}

// The grid is touched only after at least one checked row is found; otherwise the warning is shown
// and the dialog stays open. A column left unchecked is hidden, not removed.
void SelectorColumnas::Aceptar() {
  bool alguna = false;
  for (int i = 0; i < lista_->count(); ++i) alguna = alguna || lista_->item(i)->checkState() == Qt::Checked;
  if (!alguna) {
    Dialogs().Warning(this, QString::fromLatin1(kTituloAplicacion),
                      QStringLiteral("Debe seleccionar al menos una columna"));
    return;
  }
  for (int i = 0; i < lista_->count(); ++i)
    grid_->setColumnHidden(logicas_[static_cast<size_t>(i)], lista_->item(i)->checkState() != Qt::Checked);
  accept();
}

namespace {

// The corner cell paints its title and, over it, the chooser's arrow.
class FlechaEsquina : public QObject {
 public:
  explicit FlechaEsquina(QWidget* esquina) : QObject(esquina) { esquina->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // The event sent again below passes through this filter too; the flag lets it reach the cell
    // instead of recursing without end.
    if (e->type() != QEvent::Paint || pintando_) return false;
    auto* w = static_cast<QWidget*>(o);
    pintando_ = true;
    QCoreApplication::sendEvent(w, e);  // the cell as it paints itself
    pintando_ = false;
    QPainter g(w);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(w->palette().color(QPalette::ButtonText));
    const QPointF c = QRectF(w->rect()).center();
    g.drawPolygon(QPolygonF{{c.x() - 4, c.y() - 2}, {c.x() + 4, c.y() - 2}, {c.x(), c.y() + 3}});
    // The cell has already painted itself; letting the event through would paint it again over the
    // arrow.
    return true;
  }

 private:
  bool pintando_ = false;
};

}  // namespace

// Turns the table's corner button into the opener of the chooser. The button has no public
// accessor, so it is looked up as a direct child of its type; if there is none, nothing is
// installed.
void InstalarSelectorColumnas(QTableView* grid, std::function<std::vector<QString>()> campos) {
  auto* esquina = grid->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (!esquina) return;
  grid->setCornerButtonEnabled(true);
  // Drops the built-in reaction to the click, which selects the whole table.
  QObject::disconnect(esquina, &QAbstractButton::clicked, nullptr, nullptr);
  esquina->setToolTip(QStringLiteral("Seleccione las columnas a mostrar"));
  new FlechaEsquina(esquina);
  QObject::connect(esquina, &QAbstractButton::clicked, grid, [grid, campos = std::move(campos)] {
    // The names are asked for at each click, so they follow a change of fields; without `campos`
    // the list shows titles only.
    SelectorColumnas selector(grid, campos ? campos() : std::vector<QString>{});
    selector.exec();
  });
}

}  // namespace qv::gui
