/*
 * Lets the user choose, or generate, the variants of an article in a modal window, and writes the
 * choice back into the article. Ejecutar works on a copy of the article's variants; showing the
 * window builds its fields, and after acceptance Aplicar turns the entries into selected variants,
 * saves new ones to the database and assigns the copy to the article. TestGrid decides between two
 * layouts: a grid of values with quantities, or one control per property. The public quantities
 * must be set before Ejecutar. SelectorDesglosePanel wraps all this for callers in any thread.
 */
#include "gui/shell/SeleccionarDesglose.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cmath>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/ConfigAlmacen.h"
#include "business/lines/LineaAlmacen.h"
#include "core/Lookups.h"
#include "core/StringsUtils.h"
#include "gui/shell/PanelDialogs.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/IniFile.h"

namespace qv::gui {

using namespace qv::business;

namespace {

// Layout of the property controls in pixels. Column c starts at kPaso * c + kMargen, so column 2
// is at 198 * 2 + 8 = 404, and the step leaves 8 pixels between controls 190 wide.
constexpr int kPaso = 198, kAncho = 190, kMargen = 8, kTop = 30;

// Texts are trimmed here on their way to the window, so that stored values with trailing blanks
// compare equal to what the combos and edits hold.
QString Q(const std::string& s) { return QString::fromStdString(s).trimmed(); }

// Value k of a variant, trimmed; empty when it has no such value.
QString ValorK(const TDesglose* d, int k) {
  if (k < 0 || k >= d->Valores.Count()) return {};
  return Q(d->Valores[static_cast<size_t>(k)]->Valor);
}

qv::TDateTime FechaDe(const QDate& d) { return qv::EncodeDate(d.year(), d.month(), d.day()); }

QDate FechaQt(qv::TDateTime t) {
  const auto p = qv::DecodeDate(t);
  return QDate(p.year, p.month, p.day);
}

// A missing article counts as one without dynamic values.
bool Dinamico(const TArticulo* a) { return a && a->TienePropiedadesDinamicas(); }

// The numeric edits read and show the ERP's decimal comma, whatever the
// desktop's locale (the full stop and the keypad's decimal key type it).
QLocale LocaleNumerico() {
  QLocale l(QLocale::Spanish, QLocale::Spain);
  // Without thousands separators a number being edited reads 12345,6 and not 12.345,6.
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l;
}

// The grid's numbers in the ERP's format (its decimals, thousands
// separators, the decimal comma), shown and edited alike.
class DelegadoNumeros : public QStyledItemDelegate {
 public:
  // Format and number of decimals come in as functions, so they are asked for at each painting and
  // each edit and follow the configuration as it is then.
  DelegadoNumeros(std::function<QString(double)> formato, std::function<int()> decimales, QObject* parent)
      : QStyledItemDelegate(parent), formato_(std::move(formato)), decimales_(std::move(decimales)) {}
  QString displayText(const QVariant& v, const QLocale& locale) const override {
    // Only cells that hold a double get the number format. Quantities and stocks must therefore be
    // stored as doubles (0.0, not 0), or they would be shown and edited as plain integers.
    if (v.typeId() == QMetaType::Double) return formato_(v.toDouble());
    return QStyledItemDelegate::displayText(v, locale);
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
    // For a double Qt's standard editor is a QDoubleSpinBox, whose default range ends at 99.99
    // with two decimals; range and decimals are widened so that larger or finer quantities are not
    // cut.
    if (auto* sb = qobject_cast<QDoubleSpinBox*>(w)) {
      sb->setLocale(LocaleNumerico());
      sb->setDecimals(decimales_());
      sb->setRange(-1e12, 1e12);
    }
    return w;
  }
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    QStyledItemDelegate::initStyleOption(o, i);
    if (i.data(Qt::EditRole).typeId() == QMetaType::Double) o->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
  }

 private:
  std::function<QString(double)> formato_;
  std::function<int()> decimales_;
};

}  // namespace

TFSeleccionarDesglose::TFSeleccionarDesglose(AccesoDesglose acceso, QWidget* parent, const QString& layoutFile)
    : TFBaseForm(parent, layoutFile), acceso_(std::move(acceso)) {
  setObjectName(QStringLiteral("FSeleccionarDesglose"));
  setWindowTitle(QStringLiteral("Seleccionar Desglose"));
  lbBaseCaption()->setText(QStringLiteral("Seleccionar Desglose"));
  btnClose()->setText(QStringLiteral("&Cancelar"));
  setMinimumSize(570, 375);
  resize(554, 561);

  auto* root = new QVBoxLayout(pnBaseMain());
  root->setContentsMargins(4, 4, 4, 4);
  auto* cabecera = new QWidget(pnBaseMain());
  cabecera->setObjectName(QStringLiteral("pnCabecera"));
  cabecera->setFixedHeight(35);
  auto* hl = new QHBoxLayout(cabecera);
  hl->setContentsMargins(4, 0, 4, 0);
  QFont negrita(QStringLiteral("Arial"));
  negrita.setPixelSize(13);
  negrita.setBold(true);
  auto etiqueta = [&](const QString& text, const char* name) {
    auto* l = new QLabel(text, cabecera);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(negrita);
    hl->addWidget(l);
    return l;
  };
  etiqueta(QStringLiteral("Referencia:"), "Label1");
  referencia_ = etiqueta(QString(), "LReferencia");
  hl->addSpacing(16);
  etiqueta(QStringLiteral("Concepto:"), "Label2");
  concepto_ = etiqueta(QString(), "LConcepto");
  hl->addStretch(1);
  root->addWidget(cabecera);

  desgloses_ = new QGroupBox(QStringLiteral("Desgloses"), pnBaseMain());
  desgloses_->setObjectName(QStringLiteral("cpDesgloses"));
  auto* dl = new QVBoxLayout(desgloses_);
  controlesPanel_ = new QWidget(desgloses_);
  controlesPanel_->setObjectName(QStringLiteral("pnControles"));
  controlesPanel_->setMinimumHeight(kTop + 70);  // a label and a control below it, whole
  dl->addWidget(controlesPanel_, 1);
  pnGrid_ = new QWidget(desgloses_);
  pnGrid_->setObjectName(QStringLiteral("pnGridValores"));
  auto* gl = new QVBoxLayout(pnGrid_);
  gl->setContentsMargins(0, 0, 0, 0);
  // The five columns are in the order of the column constants used throughout (VALOR_PROP to
  // MAXVALUE). MAXVALUE stays hidden and carries the highest quantity a row accepts; an empty cell
  // means no limit.
  valores_ = new QStandardItemModel(0, 5, this);
  valores_->setHorizontalHeaderLabels({QStringLiteral("VALOR_PROP"), QStringLiteral("VALOR_PROP_DT"),
                                       QStringLiteral("Cantidad"), QStringLiteral("Stock"),
                                       QStringLiteral("MAXVALUE")});
  grid_ = new QTableView(pnGrid_);
  grid_->setObjectName(QStringLiteral("dbgValores"));
  grid_->setModel(valores_);
  grid_->setItemDelegate(new DelegadoNumeros([this](double v) { return Numero(v); },
                                             [this] {
                                               if (acceso_.config)
                                                 if (auto* c = acceso_.config()) return int(c->NDecimales);
                                               return 2;
                                             },
                                             grid_));
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setColumnWidth(VALOR_PROP, 321);
  grid_->setColumnHidden(MAXVALUE, true);
  // The grid handles keys itself before the form would see them, so the form watches the grid's
  // events to catch F7, F8, Enter and Ctrl+Delete first.
  grid_->installEventFilter(this);
  gl->addWidget(grid_, 1);
  auto* checks = new QHBoxLayout;
  enterNext_ = new QCheckBox(QStringLiteral("Intro pasa a siguiente campo (F7)"), pnGrid_);
  enterNext_->setObjectName(QStringLiteral("cbEnterNextField"));
  enterNext_->setChecked(true);
  // Neither check box takes the focus, so a click on one leaves the user in the grid cell being
  // worked on.
  enterNext_->setFocusPolicy(Qt::NoFocus);
  genAuto_ = new QCheckBox(QStringLiteral("Generar a partir del primer valor (F8)"), pnGrid_);
  genAuto_->setObjectName(QStringLiteral("cbGenAuto"));
  genAuto_->setFocusPolicy(Qt::NoFocus);
  checks->addWidget(enterNext_);
  checks->addWidget(genAuto_);
  checks->addStretch(1);
  gl->addLayout(checks);
  dl->addWidget(pnGrid_, 3);
  root->addWidget(desgloses_, 1);

  auto* pie = new QWidget(pnBaseMain());
  pie->setObjectName(QStringLiteral("pnPie"));
  pie->setFixedHeight(107);
  auto* pl = new QHBoxLayout(pie);
  auto* stockCol = new QVBoxLayout;
  auto* fila = new QHBoxLayout;
  lbStock_ = new QLabel(QStringLiteral("Stock :"), pie);
  lbStock_->setObjectName(QStringLiteral("LbStock"));
  restan_ = new QLabel(QStringLiteral("Restan:"), pie);
  restan_->setObjectName(QStringLiteral("lbRestan"));
  alma_ = new QLabel(QStringLiteral("( )"), pie);
  alma_->setObjectName(QStringLiteral("LAlma"));
  stock_ = new QLabel(QStringLiteral("0,00"), pie);
  stock_->setObjectName(QStringLiteral("LStock"));
  stockTeorico_ = new QLabel(QStringLiteral("0,00"), pie);
  stockTeorico_->setObjectName(QStringLiteral("LStockTeorico"));
  stockTeorico_->setStyleSheet(QStringLiteral("color: red;"));
  QFont grande = negrita;
  grande.setPixelSize(16);
  for (QLabel* l : {lbStock_, restan_, alma_, stock_, stockTeorico_}) {
    l->setFont(grande);
    fila->addWidget(l);
  }
  fila->addStretch(1);
  stockCol->addLayout(fila);
  stockCol->addStretch(1);
  pl->addLayout(stockCol, 1);
  opcionesBox_ = new QGroupBox(QStringLiteral("Opciones"), pie);
  opcionesBox_->setObjectName(QStringLiteral("rgOpciones"));
  auto* ol = new QVBoxLayout(opcionesBox_);
  ol->setSpacing(0);
  opciones_ = new QButtonGroup(this);
  const QString textos[] = {QString::fromUtf8("Con Stocks en almacén del documento"),
                            QString::fromUtf8("Con Stocks en cualquier almacén"),
                            QStringLiteral("Todos los Desgloses")};
  // The button ids are the option numbers that FiltrarCombos, CargarValores and the layout file
  // use: 0 the document's warehouse, 1 any warehouse, 2 all the variants.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(textos[i], opcionesBox_);
    opciones_->addButton(b, i);
    ol->addWidget(b);
  }
  opciones_->button(2)->setChecked(true);
  // idClicked comes from the user's clicks and not from setChecked, so restoring the stored option
  // does not reload anything.
  connect(opciones_, &QButtonGroup::idClicked, this, [this](int) {
    if (!opcionesBox_->isEnabled()) return;
    FiltrarCombos();
    CargarValores();
  });
  pl->addWidget(opcionesBox_);
  root->addWidget(pie);

  // The signal also comes for changes made by code; cargando_ tells FilaCambiada to ignore those.
  connect(valores_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* i) { FilaCambiada(i); });
  // The command's state follows its rule, as an idle update would.
  auto* update = new QTimer(this);
  connect(update, &QTimer::timeout, this, [this] { ActualizarOk(); });
  update->start(150);
}

TFSeleccionarDesglose::~TFSeleccionarDesglose() {
  // An exception leaving a destructor would end the program, so a failed write of the options is
  // dropped.
  try {
    GuardarOpciones();
  } catch (const std::exception&) {
  }
}

namespace {
const char* const kOpcion = "rgOpciones.ItemIndex";
const char* const kEnterNext = "cbEnterNextField.Checked";
const char* const kGenAuto = "cbGenAuto.Checked";

// The layout storage's booleans: "TRUE" written; TRUE, YES, Y or FALSE, NO,
// N read (any case).
bool LeerBooleano(const qv::IniFile& ini, const std::string& sec, const char* key, bool def) {
  const QString v = QString::fromStdString(ini.ReadString(sec, key, "")).trimmed().toUpper();
  if (v == "TRUE" || v == "YES" || v == "Y") return true;
  if (v == "FALSE" || v == "NO" || v == "N") return false;
  // A missing key or any other text keeps the value the caller passed in.
  return def;
}
}  // namespace

void TFSeleccionarDesglose::LeerOpciones() {
  if (LayoutFile().isEmpty()) return;
  const qv::IniFile ini(LayoutFile().toStdString());
  const std::string sec = objectName().toStdString();
  const int opcion = ini.ReadInteger(sec, kOpcion, opciones_->checkedId());
  // A stored number outside 0 to 2 has no button, and button() would return null for it; the
  // current option then stays.
  if (opcion >= 0 && opcion <= 2) opciones_->button(opcion)->setChecked(true);
  enterNext_->setChecked(LeerBooleano(ini, sec, kEnterNext, enterNext_->isChecked()));
  genAuto_->setChecked(LeerBooleano(ini, sec, kGenAuto, genAuto_->isChecked()));
}

void TFSeleccionarDesglose::GuardarOpciones() {
  if (LayoutFile().isEmpty()) return;
  qv::IniFile ini(LayoutFile().toStdString());
  const std::string sec = objectName().toStdString();
  ini.WriteInteger(sec, kOpcion, opciones_->checkedId());
  ini.WriteString(sec, kEnterNext, enterNext_->isChecked() ? "TRUE" : "FALSE");
  ini.WriteString(sec, kGenAuto, genAuto_->isChecked() ? "TRUE" : "FALSE");
}

double TFSeleccionarDesglose::CantidadYaSeleccionada(const TDesglose* desglose) const {
  if (!linea_ || !linea_->SalidaAlmacen || !desglose) return 0;
  double total = 0;
  if (linea_->SalidaAlmacen->TIPO_ == 10) {  // a delivery note: the other lines
    for (TLineaAlmacen* l : linea_->SalidaAlmacen->Lineas) {
      if (!l || l->NUM_LIN == linea_->NUM_LIN || !l->Articulo) continue;
      const TDesglose* d = l->Articulo->Desgloses->GetPrimerSeleccionado();
      if (d && *d == *desglose) total += l->CANTIDAD;
    }
  } else if (linea_->SalidaAlmacen->TIPO_ == 9 && linea_->Articulo) {  // an order: the line's own variants
    for (const TDesglose* d : linea_->Articulo->Desgloses->Desgloses)
      if (d && *d == *desglose) total += d->CantidadSeleccionada;
  }
  return total;
}

// The window title decides whether taken units are subtracted from the stock, so the titles that
// callers pass are part of the logic. "Sirviendo" must match in case and needs a document line;
// the other phrase is compared in capitals.
double TFSeleccionarDesglose::Tomado(const TDesglose* d) const {
  const QString t = windowTitle();
  if ((linea_ && t.contains(QStringLiteral("Sirviendo"))) ||
      t.toUpper().contains(QStringLiteral("VALIDANDO MATERIA PRIMA PARTE")))
    return CantidadYaSeleccionada(d);
  return 0;
}

bool TFSeleccionarDesglose::BorrarFila() {
  const QModelIndex i = grid_->currentIndex();
  if (!generar_ || !i.isValid()) return false;  // deletions only while generating
  // The grid confirms a deletion: any answer but Yes keeps the row.
  if (Dialogs().Question(this, QString::fromUtf8("¿Eliminar el registro?")) != 6) return false;
  // Removing a row does not emit itemChanged, so the remaining quantity is refreshed by hand.
  valores_->removeRow(i.row());
  MostrarRestante(true);
  return true;
}

// The grid serves an article with exactly one property, whose values are not variable, and with no
// variant selected yet. A fixed layout rules the grid out unless flagGrid_ asks for it. The answer
// depends on the selection in copia_, so it can change once Aplicar has cleared that selection.
bool TFSeleccionarDesglose::TestGrid() const {
  if (!articulo_ || articulo_->Propiedades->Elementos.Count() != 1) return false;
  if (copia_ && copia_->GetPrimerSeleccionado()) return false;
  if (!articulo_->SinPropiedadesVariables()) return false;
  return !layoutFijo_ || flagGrid_;
}

// Two decimals serve when there is no configuration: 12345.6 is then shown as "12.345,60".
QString TFSeleccionarDesglose::Numero(double v) const {
  int dec = 2;
  if (acceso_.config)
    if (auto* c = acceso_.config()) dec = c->NDecimales;
  return QLocale(QLocale::Spanish, QLocale::Spain).toString(v, 'f', dec);
}

// Returns 1 when the choice was accepted and applied; without an article it returns 2 and no
// window is shown. The article's own variants change only in Aplicar, since the form works on
// copia_ until then.
int TFSeleccionarDesglose::Ejecutar(TLineaAlmacen* linea, TArticulo* articulo, TAlmacen* almacen, bool generar,
                                    const QString& titulo, bool layoutFijo, bool flagGrid) {
  stockTeoricoValor_ = 0;
  linea_ = linea;
  setWindowTitle(titulo.isEmpty() ? QStringLiteral("Seleccionar Desglose") : titulo);
  generar_ = generar;
  layoutFijo_ = layoutFijo;
  flagGrid_ = flagGrid;
  copia_ = std::make_unique<TConjuntoDesgloses>();
  articulo_ = articulo;
  almacen_ = almacen;
  int resultado = 2;
  if (articulo_) {
    *copia_ = *articulo_->Desgloses;
    // Showing the window triggers showEvent, which builds the fields from the members set above;
    // they must all be in place by now.
    exec();
    resultado = Resultado();
    if (resultado == 1) Aplicar();
  }
  CantidadSeleccionar = 0;
  // FiltrarCombos returns at once without the copy, so a focus event that arrives later does no
  // work on it.
  copia_.reset();
  return resultado;
}

void TFSeleccionarDesglose::showEvent(QShowEvent* e) {
  TFBaseForm::showEvent(e);
  try {
    // The stored option is read before the fields are built, because filling them already filters
    // by it. A layout file that cannot be read leaves the defaults.
    LeerOpciones();
  } catch (const std::exception&) {
  }
  if (TestGrid()) {
    resize(std::max(width(), 570), 600);
    pnGrid_->setVisible(true);
    controlesPanel_->setVisible(false);
  } else {
    pnGrid_->setVisible(false);
    controlesPanel_->setVisible(true);
  }
  CrearControles();
  referencia_->setText(Q(articulo_->Codigo));
  concepto_->setText(Q(articulo_->Nombre));
  if (!TestGrid()) {
    // The size follows the controls, so it is worked out after they exist: three controls need 198
    // * 3 + 2 * 8 + 24 = 634 pixels, while a single one falls back to the lower bound of 554.
    const int columnas = std::max<int>(1, static_cast<int>(controles_.size()));
    resize(std::max(554, kPaso * columnas + 2 * kMargen + 24), std::max(375, sizeHint().height()));
  }
}

// Rebuilds the contents of the window from the article at each showing. With the grid layout it
// sets up the columns and loads the rows; otherwise it makes one control per property in
// controles_, followed where they apply by an expiry date and a quantity, fills the combos and
// presets the variant already selected.
void TFSeleccionarDesglose::CrearControles() {
  stockNegativo_ = false;
  if (acceso_.config)
    if (auto* c = acceso_.config()) stockNegativo_ = c->GetStockNegPropDinManual();
  alma_->setText(QStringLiteral("( )"));
  stock_->setText(QStringLiteral("0,00"));
  stockTeorico_->setText(QStringLiteral("0,00"));
  for (QLabel* l : {restan_, alma_, stock_, stockTeorico_}) l->setVisible(false);
  // The stockTeorico_ label has two uses: here it shows the units still to be served, beside
  // restan_, and in ComboPropiedadSelect the free stock of the chosen variant.
  if (CantidadPendiente != 0) {
    stockTeorico_->setVisible(true);
    restan_->setVisible(true);
    lbStock_->setVisible(false);
    MostrarRestante(false);
  } else {
    lbStock_->setVisible(true);
  }
  if (!almacen_) opciones_->button(0)->setChecked(true);

  // The list is emptied before the widgets it points to are destroyed, so FiltrarCombos finds no
  // dead control if a focus change calls it meanwhile. Only direct children are deleted, as each
  // takes its own children along.
  controles_.clear();
  for (QWidget* w : controlesPanel_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
  grid_->setColumnHidden(VALOR_PROP, false);
  grid_->setColumnHidden(VALOR_PROP_DT, true);
  grid_->setColumnHidden(STOCK, true);
  cargando_ = true;
  valores_->removeRows(0, valores_->rowCount());
  cargando_ = false;
  // Generating and choosing exclude each other's tools: automatic numbering works only while
  // generating, the stock options only while choosing from existing variants.
  genAuto_->setEnabled(generar_);
  opcionesBox_->setEnabled(!generar_);

  const int n = articulo_->Propiedades->Elementos.Count();
  if (n == 0) return;
  if (TestGrid()) {
    TPropiedad* p = articulo_->Propiedades->GetPropiedad(0);
    // When dates are generated the date column takes the place of the text column. For values with
    // an expiry date both are shown, the date beside the value. When choosing among existing
    // variants a date property stays in the text column.
    if (p->ValoresFecha && generar_) {
      grid_->setColumnHidden(VALOR_PROP, true);
      grid_->setColumnHidden(VALOR_PROP_DT, false);
    } else if (p->ValoresFechaCad) {
      grid_->setColumnHidden(VALOR_PROP_DT, false);
      valores_->setHeaderData(VALOR_PROP_DT, Qt::Horizontal, QStringLiteral("Fecha Caducidad"));
    }
    valores_->setHeaderData(VALOR_PROP, Qt::Horizontal, Q(p->Nombre).isEmpty() ? Q(p->Codigo) : Q(p->Nombre));
    // While generating the grid starts empty, and the user adds rows with Enter.
    if (!generar_) CargarValores();
    grid_->setFocus();
    return;
  }

  QFont negrita = font();
  negrita.setBold(true);
  // Counts positions on screen apart from the properties, because an expiry date takes a column of
  // its own.
  int columna = 0;
  for (int i = 0; i < n; ++i, ++columna) {
    TPropiedad* p = articulo_->Propiedades->GetPropiedad(i);
    const int left = kPaso * columna + kMargen;
    auto* l = new QLabel(Q(p->Nombre).isEmpty() ? Q(p->Codigo) : Q(p->Nombre), controlesPanel_);
    l->setObjectName(QStringLiteral("l_prop_%1").arg(i));
    l->setFont(negrita);
    l->setGeometry(left, kTop, kAncho, l->sizeHint().height());
    const int top = kTop + l->height() + 3;
    QWidget* c = nullptr;
    if (p->ValoresVariables) {
      if (p->ValoresNumericos) {
        auto* e = new QDoubleSpinBox(controlesPanel_);
        e->setDecimals(6);
        e->setRange(-1e12, 1e12);
        e->setLocale(LocaleNumerico());
        e->setValue(0);
        c = e;
      } else if (p->ValoresFecha) {
        auto* e = new QDateEdit(QDate::currentDate(), controlesPanel_);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        c = e;
      } else {
        auto* e = new QLineEdit(controlesPanel_);
        e->setMaxLength(50);
        if (p->ValoresDinamicos)
          connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // setText moves the cursor to the end, so its position is put back to allow typing in
            // the middle of the text. setText does not emit textEdited, so the handler does not
            // call itself.
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
          });
        // In the fixed layout without the grid flag the edit starts with a value from the
        // property's counter. The counter is advanced right here, when the control is built, and
        // not when the form is accepted.
        if (layoutFijo_ && !flagGrid_) {
          e->setText(Q(p->GenerarValorContador()));
          auto sql = std::make_unique<qv::db::TIBSQL>(acceso_.database(), acceso_.transaction());
          p->IncrementarContador(sql.get());
        }
        c = e;
      }
      opcionesBox_->setEnabled(false);
    } else {
      auto* cb = new QComboBox(controlesPanel_);
      cb->setEditable(false);
      // The combos are watched so that leaving one refilters the others.
      cb->installEventFilter(this);
      // `activated` comes only from a choice by the user, so refilling the combos does not call
      // this. The refilter goes first, since it can blank a choice that no longer fits, and the
      // stock lookup then reads the final texts.
      connect(cb, &QComboBox::activated, this, [this](int) {
        FiltrarCombos();
        ComboPropiedadSelect();
      });
      c = cb;
    }
    c->setObjectName(QStringLiteral("e_prop_%1").arg(i));
    if (qobject_cast<QComboBox*>(c)) c->setObjectName(QStringLiteral("cb_prop_%1").arg(i));
    c->setGeometry(left, top, kAncho, c->sizeHint().height());
    c->setToolTip(Q(p->Descripcion));
    controles_.push_back(c);
    // The expiry edit goes into controles_ right after the control of its property; Aplicar looks
    // for it at that place.
    if (p->ValoresVariables && p->ValoresFechaCad) {
      auto* fc = new QDateEdit(QDate::currentDate(), controlesPanel_);
      fc->setObjectName(QStringLiteral("e_prop_fc_%1").arg(i));
      fc->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
      fc->setToolTip(QStringLiteral("Fecha de Caducidad"));
      ++columna;
      fc->setGeometry(kPaso * columna + kMargen, top, kAncho, fc->sizeHint().height());
      controles_.push_back(fc);
    }
  }
  // The quantity edit must be the last entry of controles_: Aplicar recognises it by the object
  // name of the last control.
  if (Dinamico(articulo_) && CantidadSeleccionar != 0) {
    const int left = kPaso * columna + kMargen;
    auto* l = new QLabel(QStringLiteral("Cantidad"), controlesPanel_);
    l->setObjectName(QStringLiteral("l_cantsel_"));
    l->setFont(negrita);
    l->setGeometry(left, kTop, kAncho, l->sizeHint().height());
    auto* e = new QDoubleSpinBox(controlesPanel_);
    e->setObjectName(QStringLiteral("e_cantsel_"));
    e->setDecimals(4);
    e->setRange(-1e12, 1e12);
    e->setLocale(LocaleNumerico());
    e->setValue(CantidadSeleccionar);
    e->setToolTip(QStringLiteral("Cantidad seleccionada para este desglose"));
    e->setGeometry(left, kTop + l->height() + 3, kAncho, e->sizeHint().height());
    controles_.push_back(e);
  }
  // Qt does not show widgets added to a parent that is already visible until they are shown
  // explicitly.
  for (QWidget* w : controlesPanel_->findChildren<QWidget*>()) w->show();
  FiltrarCombos();

  // Presets the controls with the values of the selected variant. The combos had to be filled
  // first, for a text that is not in the list leaves the combo blank; the second filtering then
  // narrows the lists to these values.
  if (TDesglose* d = copia_->GetPrimerSeleccionado()) {
    for (int j = 0; j < d->Valores.Count() && j < static_cast<int>(controles_.size()); ++j) {
      const QString v = ValorK(d, j);
      QWidget* c = controles_[static_cast<size_t>(j)];
      if (auto* cb = qobject_cast<QComboBox*>(c)) cb->setCurrentIndex(cb->findText(v));
      else if (auto* e = qobject_cast<QLineEdit*>(c)) e->setText(v);
      else if (auto* de = qobject_cast<QDateEdit*>(c)) {
        // Dates are stored as yyyy/MM/dd, so year, month and day are at positions 0, 5 and 8. A
        // text that gives no valid date becomes today.
        const QDate f(v.mid(0, 4).toInt(), v.mid(5, 2).toInt(), v.mid(8, 2).toInt());
        de->setDate(f.isValid() ? f : QDate::currentDate());
      } else if (auto* ne = qobject_cast<QDoubleSpinBox*>(c)) {
        bool ok = false;
        const double x = v.toDouble(&ok);
        ne->setValue(ok ? x : 0);
      }
    }
    FiltrarCombos();
  }
  if (!controles_.empty()) {
    controles_.front()->setFocus();
    // The list of a blank first combo opens by itself, but only after the showing is over, hence
    // the zero timer. With the combo as context the call is dropped if the combo is deleted
    // before.
    if (auto* cb = qobject_cast<QComboBox*>(controles_.front()))
      if (cb->currentText().isEmpty() && isVisible()) QTimer::singleShot(0, cb, [cb] { cb->showPopup(); });
  }
}

// Gives the content of a control as the text in which variants store it: dates as yyyy/MM/dd,
// numbers with a decimal point and no trailing zeros (2,50 gives "2.5"). Date and number controls
// always have a text, so only combos and line edits can come out empty.
QString TFSeleccionarDesglose::TextoControl(int k) const {
  if (k < 0 || k >= static_cast<int>(controles_.size())) return {};
  QWidget* c = controles_[static_cast<size_t>(k)];
  if (auto* cb = qobject_cast<QComboBox*>(c)) return cb->currentText().trimmed();
  if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text().trimmed();
  if (auto* de = qobject_cast<QDateEdit*>(c)) return de->date().toString(QStringLiteral("yyyy/MM/dd"));
  if (auto* ne = qobject_cast<QDoubleSpinBox*>(c)) return QString::number(ne->value(), 'g', 15);
  return {};
}

// Refills each combo with the values of the variants that fit what the other controls say. Its own
// choice is left out of the test, so it can still be changed. With variants Rojo/S, Rojo/M and
// Azul/S and only M chosen, the colour combo offers Rojo alone, while the size combo still offers
// S and M.
void TFSeleccionarDesglose::FiltrarCombos() {
  if (!articulo_ || !copia_) return;
  const int n = articulo_->Propiedades->Elementos.Count();
  const bool variables = !articulo_->SinPropiedadesVariables();
  const int opcion = opciones_->checkedId();
  for (int p = 0; p < n && p < static_cast<int>(controles_.size()); ++p) {
    auto* cb = qobject_cast<QComboBox*>(controles_[static_cast<size_t>(p)]);
    if (!cb) continue;
    // Emptying and filling would emit index changes; the choice is remembered, and put back once
    // the list is complete.
    const QSignalBlocker block(cb);
    const QString recordado = cb->currentText().trimmed();
    cb->clear();
    cb->addItem(QString());
    if (variables)
      for (TValorPropiedad* v : articulo_->Propiedades->GetPropiedad(p)->Valores)
        if (cb->findText(Q(v->Valor)) < 0) cb->addItem(Q(v->Valor));
    for (TDesglose* d : copia_->Desgloses) {
      bool compatible = true;
      for (int k = 0; k < n && compatible; ++k) {
        // Besides the combo's own property, those with variable values are skipped, because a
        // freely typed text need not match an existing variant.
        if (k == p || articulo_->Propiedades->GetPropiedad(k)->ValoresVariables) continue;
        const QString t = TextoControl(k);
        compatible = t.isEmpty() || t == ValorK(d, k);
      }
      // The stock options apply only with a warehouse and to variants without variable values; the
      // rest pass on their values alone.
      if (compatible && d->SinValoresVariables() && almacen_) {
        if (opcion == 1) {
          compatible = d->Stocks.Count() > 0;
        } else if (opcion == 0) {
          const int i = d->BuscarStock(almacen_);
          compatible = i >= 0;
          if (compatible && Dinamico(articulo_)) {
            // With dynamic values a stock record is not enough, some units must be free: a stock
            // of 5 with 5 already taken gives 0 and the value is not offered.
            stockTeoricoValor_ = d->GetStock(i)->Stock - CantidadYaSeleccionada(d);
            compatible = stockTeoricoValor_ > 0;
          }
        }
      }
      if (compatible && cb->findText(ValorK(d, p)) < 0) cb->addItem(ValorK(d, p));
    }
    // A remembered value that is no longer listed gives index -1 and blanks the combo. Combos
    // further along then filter without it, as they are handled in order.
    cb->setCurrentIndex(cb->findText(recordado));
  }
}

// Fills the grid with one row per value, according to the stock option. Rows get the value, the
// expiry date, a quantity of 0 and a stock figure and, where one applies, a hidden limit for the
// quantity.
void TFSeleccionarDesglose::CargarValores() {
  if (!pnGrid_->isVisible() && !TestGrid()) return;
  stockTeoricoValor_ = 0;
  grid_->setColumnHidden(STOCK, false);
  cargando_ = true;
  valores_->removeRows(0, valores_->rowCount());
  const int opcion = opciones_->checkedId();
  const bool dinamico = Dinamico(articulo_);
  for (TDesglose* d : copia_->Desgloses) {
    bool mostrado = true;
    bool calculado = false;  // a theoretical stock of this very variant
    // Without a warehouse, or with variable values in the variant, no stock test is made and the
    // row is shown.
    if (d->SinValoresVariables() && almacen_) {
      mostrado = false;
      if (opcion == 2) {
        mostrado = true;
      } else if (opcion == 1) {
        if (!dinamico) {
          mostrado = d->Stocks.Count() > 0;
        } else {
          // Stops at the first warehouse with free units. With 3 units taken and stocks of 2 and
          // 6, the first gives -1 and the second 3, so the row is shown with 3. If none is above
          // zero the variant is left out.
          for (TStock* s : d->Stocks) {
            stockTeoricoValor_ = s->Stock - Tomado(d);
            calculado = true;
            if (stockTeoricoValor_ > 0) {
              mostrado = true;
              break;
            }
          }
        }
      } else {
        const int i = d->BuscarStock(almacen_);
        if (i >= 0) {
          if (!dinamico) {
            mostrado = true;
          } else {
            stockTeoricoValor_ = d->GetStock(i)->Stock - Tomado(d);
            calculado = true;
            mostrado = stockTeoricoValor_ > 0;
          }
        }
      }
    }
    if (!mostrado) continue;
    const QString s = ValorK(d, 0);
    // A value has one row: a later variant with the same first value is passed over.
    if (!valores_->findItems(s, Qt::MatchExactly, VALOR_PROP).isEmpty()) continue;
    QList<QStandardItem*> fila;
    auto* valor = new QStandardItem(s);
    valor->setEditable(false);
    auto* fecha = new QStandardItem;
    fecha->setEditable(false);
    // A number below 1 stands for no expiry date, and the cell stays empty.
    if (d->FechaCaducidad >= 1) fecha->setData(FechaQt(d->FechaCaducidad), Qt::EditRole);
    auto* cantidad = new QStandardItem;
    cantidad->setData(0.0, Qt::EditRole);
    // The row's stock: the theoretical figure of this variant where one was
    // worked out (dynamic values), else its stock in the document's
    // warehouse; the figure bounds the quantity only where it was worked
    // out, so that an article without dynamic values is never capped at a
    // figure of another variant.
    double figura = calculado ? stockTeoricoValor_ : 0;
    if (!calculado && almacen_) {
      const int i = d->BuscarStock(almacen_);
      if (i >= 0) figura = d->GetStock(i)->Stock;
    }
    auto* stock = new QStandardItem;
    stock->setData(figura, Qt::EditRole);
    stock->setEditable(false);
    auto* maximo = new QStandardItem;
    // The limit is left out while generating and when the configuration allows negative stock;
    // FilaCambiada then accepts any quantity.
    if (calculado && !generar_ && !stockNegativo_) maximo->setData(figura, Qt::EditRole);
    fila << valor << fecha << cantidad << stock << maximo;
    valores_->appendRow(fila);
  }
  cargando_ = false;
}

void TFSeleccionarDesglose::AnadirFila() {
  if (!generar_) return;  // new rows only while generating
  QList<QStandardItem*> fila;
  for (int c = 0; c < 5; ++c) fila << new QStandardItem;
  cargando_ = true;
  fila[CANTIDAD]->setData(1.0, Qt::EditRole);
  valores_->appendRow(fila);
  cargando_ = false;
  grid_->setCurrentIndex(valores_->index(valores_->rowCount() - 1, VALOR_PROP));
  // Adding a row does not emit itemChanged, so the new unit is subtracted from the remaining
  // quantity by this call.
  MostrarRestante(true);
}

// Corrects a cell after an edit: values become capitals, and a quantity above the row's limit is
// lowered to it (limit 4, typed 7, stored 4). The corrections emit itemChanged themselves, so
// cargando_ is held meanwhile to keep the method from entering itself.
void TFSeleccionarDesglose::FilaCambiada(QStandardItem* item) {
  if (cargando_) return;
  cargando_ = true;
  const int r = item->row();
  if (item->column() == VALOR_PROP) {
    const QString upper = item->text().toUpper();
    if (upper != item->text()) item->setText(upper);
  } else if (item->column() == CANTIDAD) {
    const QVariant max = valores_->item(r, MAXVALUE) ? valores_->item(r, MAXVALUE)->data(Qt::EditRole) : QVariant();
    if (max.isValid() && max.toDouble() < item->data(Qt::EditRole).toDouble())
      item->setData(max.toDouble(), Qt::EditRole);
  }
  cargando_ = false;
  if (generar_) GenerarDesdePrimero();
  MostrarRestante(true);
}

// Splits a first row with a quantity above 1 into numbered rows of one unit. "AB098" with quantity
// 3 has prefix "AB", digits "098", width 3 and number 98, which gives AB098, AB099 and AB100. It
// acts only on a grid with a single row, so rows already made are not expanded again.
void TFSeleccionarDesglose::GenerarDesdePrimero() {
  if (!genAuto_->isChecked() || valores_->rowCount() != 1) return;
  const int actual = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
  if (actual != 0) return;
  const double cantidad = valores_->item(0, CANTIDAD)->data(Qt::EditRole).toDouble();
  if (cantidad <= 1) return;
  // Fractions are cut off: a quantity of 2.9 makes two rows.
  const int cuenta = static_cast<int>(std::trunc(cantidad));
  const QString valor = valores_->item(0, VALOR_PROP)->text().trimmed();
  // Walks back over the digits at the end of the value. The limit of 128 keeps to the digits 0 to
  // 9, since isDigit also accepts those of other scripts.
  int fin = static_cast<int>(valor.size());
  while (fin > 0 && valor[fin - 1].isDigit() && valor[fin - 1].unicode() < 128) --fin;
  const QString prefijo = valor.left(fin);
  QString digitos = valor;
  digitos.remove(digitos.indexOf(prefijo), prefijo.size());
  // A value without final digits counts from 0, so "LOTE" is followed by "LOTE1".
  if (digitos.isEmpty()) digitos = QStringLiteral("0");
  const int ancho = static_cast<int>(digitos.size());
  const qlonglong numero = digitos.toLongLong();
  cargando_ = true;
  valores_->item(0, CANTIDAD)->setData(1.0, Qt::EditRole);
  for (int i = 1; i < cuenta; ++i) {
    QList<QStandardItem*> fila;
    for (int c = 0; c < 5; ++c) fila << new QStandardItem;
    fila[VALOR_PROP]->setText(prefijo + QStringLiteral("%1").arg(numero + i, ancho, 10, QLatin1Char('0')));
    fila[CANTIDAD]->setData(1.0, Qt::EditRole);
    valores_->appendRow(fila);
  }
  cargando_ = false;
}

double TFSeleccionarDesglose::TotalSeleccionado() const {
  // Without a visible grid nothing counts as selected, so the quantity check of acOkExecute does
  // not hold back the layout with controls.
  if (!pnGrid_->isVisible()) return 0;
  double total = 0;
  for (int r = 0; r < valores_->rowCount(); ++r)
    if (auto* i = valores_->item(r, CANTIDAD)) total += i->data(Qt::EditRole).toDouble();
  return total;
}

// `restar` says whether the grid's quantities are taken off: with 10 pending and rows of 3 and 2
// the label shows 5, and without subtracting it shows 10.
void TFSeleccionarDesglose::MostrarRestante(bool restar) {
  stockTeorico_->setText(Numero(CantidadPendiente - (restar ? TotalSeleccionado() : 0)));
}

// Looks for the variant that matches all the combos and shows its stock in the document's
// warehouse. A property whose control is not a combo prevents a match, as its value is typed and
// not chosen.
void TFSeleccionarDesglose::ComboPropiedadSelect() {
  const int n = articulo_->Propiedades->Elementos.Count();
  TDesglose* hallado = nullptr;
  for (TDesglose* d : copia_->Desgloses) {
    bool igual = true;
    for (int k = 0; k < n && igual; ++k)
      igual = k < static_cast<int>(controles_.size()) && qobject_cast<QComboBox*>(controles_[static_cast<size_t>(k)]) &&
              TextoControl(k) == ValorK(d, k);
    if (igual) {
      hallado = d;
      break;
    }
  }
  // The labels are cleared and hidden first, so that a choice without a match, or without free
  // units, does not leave the figures of the previous one on view.
  alma_->setText(QStringLiteral("( )"));
  stock_->setText(QStringLiteral("0,00"));
  stockTeorico_->setText(QStringLiteral("0,00"));
  for (QLabel* l : {alma_, stock_, stockTeorico_}) l->setVisible(false);
  if (hallado && hallado->SinValoresVariables() && almacen_ && opciones_->checkedId() == 0 &&
      hallado->Stocks.Count() > 0) {
    const int i = hallado->BuscarStock(almacen_);
    if (i < 0) return;
    stockTeoricoValor_ = hallado->GetStock(i)->Stock - CantidadYaSeleccionada(hallado);
    if (stockTeoricoValor_ > 0) {
      alma_->setText(QStringLiteral("(") + Q(almacen_->GetCodigo()) + QStringLiteral(")"));
      stock_->setText(Numero(hallado->GetStock(i)->Stock));
      stockTeorico_->setText(Numero(stockTeoricoValor_));
      for (QLabel* l : {alma_, stock_, stockTeorico_}) l->setVisible(true);
    }
  }
}

// Acceptance needs a text in every control. While generating in the grid the test is instead that
// there is at least one row, and flagGrid_ allows acceptance in any case. A grid for choosing has
// no controls and so passes.
bool TFSeleccionarDesglose::AceptarHabilitado() const {
  bool ok = true;
  for (int k = 0; k < static_cast<int>(controles_.size()); ++k) ok = ok && !TextoControl(k).isEmpty();
  if (generar_ && pnGrid_->isVisible()) ok = valores_->rowCount() > 0;
  return ok || flagGrid_;
}

void TFSeleccionarDesglose::ActualizarOk() { btnOk()->setEnabled(AceptarHabilitado()); }

void TFSeleccionarDesglose::acOkExecute() {
  // Tested again because the button's state is refreshed only every 150 ms and may lag behind the
  // last edit.
  if (!AceptarHabilitado()) return;
  // The total is limited for an order line, and also when there is no line at all.
  const bool pedido = !linea_ || (linea_->SalidaAlmacen && linea_->SalidaAlmacen->TIPO_ == 9);
  if (pedido) {
    const double total = TotalSeleccionado();
    // Absolute values let the same test serve for negative lines: -3 exceeds -2. Rounding to four
    // decimals keeps tiny binary differences from counting, so 0.1 + 0.2 does not exceed 0.3.
    if (std::fabs(qv::core::RedondearDecimales(4, total)) >
        std::fabs(qv::core::RedondearDecimales(4, CantidadSeleccionar))) {
      const qv::TFormatSettings fs;  // '.' whatever the desktop's locale
      const std::string texto = "La cantidad total seleccionada es de " + qv::FormatFloat("0.00", total, fs) +
                                " y no puede exceder de " + qv::FormatFloat("0.00", CantidadSeleccionar, fs);
      Dialogs().Warning(this, QStringLiteral("Advertencia"), QString::fromStdString(texto));
      return;
    }
  }
  TFBaseForm::acOkExecute();
}

// Turns the entries into selected variants of the copy, one per grid row or a single one from the
// controls. A candidate is appended, given its values, and then saved as new, matched to an
// existing variant for its code, or taken out again if a value is missing. At the end the copy
// replaces the article's variants.
void TFSeleccionarDesglose::Aplicar() {
  TConjuntoDesgloses& copia = *copia_;
  // The former selection goes first, so that only what is chosen now ends up selected.
  copia.Deseleccionar(false);
  // The window is already closed when this runs and its grid no longer counts as visible, so
  // TestGrid has to answer as well. If the grid has no rows, the loop runs once and reads the
  // controls.
  const bool grid = pnGrid_->isVisible() || TestGrid();
  const int n = grid && valores_->rowCount() >= 1 ? valores_->rowCount() : 1;
  const int props = articulo_->Propiedades->Elementos.Count();
  qv::db::TIBQuery query(acceso_.database(), acceso_.transaction());
  qv::db::TIBSQL sql(acceso_.database(), acceso_.transaction());
  const bool fechaEnGrid = grid && !grid_->isColumnHidden(VALOR_PROP_DT);
  for (int r = 0; r < n; ++r) {
    auto* cand = new TDesglose;
    copia.Anadir(cand);
    cand->Seleccionado = true;
    bool falta = false, dinamico = false, nuevo = false;
    for (int k = 0; k < props; ++k) {
      TPropiedad* origen = articulo_->Propiedades->GetPropiedad(k);
      // The value gets its own copy of the property, so it does not share the article's object.
      // "-1" stands as its value until a text is found below.
      auto* v = new TValorPropiedad;
      v->Propiedad = new TPropiedad;
      *v->Propiedad = *origen;
      v->Desglose = cand;
      v->Valor = "-1";
      cand->Valores.Add(v);
      QString s;
      if (!controles_.empty() && k < static_cast<int>(controles_.size())) {
        QWidget* c = controles_[static_cast<size_t>(k)];
        if (auto* cb = qobject_cast<QComboBox*>(c)) {
          s = cb->currentText().trimmed();
        } else {
          s = TextoControl(k);
          if (origen->ValoresFechaCad && k + 1 < static_cast<int>(controles_.size()))
            if (auto* fc = qobject_cast<QDateEdit*>(controles_[static_cast<size_t>(k + 1)]))
              cand->SetFechaCaducidad(FechaDe(fc->date()));
        }
      }
      if (grid && valores_->rowCount() > r) {
        s = valores_->item(r, VALOR_PROP)->text().trimmed();
        if (fechaEnGrid) {
          // In the date column an expiry property gives the variant's expiry date and keeps the
          // text as its value; for a date property the date itself is the value, and an empty one
          // counts as missing.
          const QDate f = valores_->item(r, VALOR_PROP_DT)->data(Qt::EditRole).toDate();
          if (origen->ValoresFechaCad) {
            if (f.isValid()) cand->SetFechaCaducidad(FechaDe(f));
          } else {
            s = f.isValid() ? f.toString(QStringLiteral("yyyy/MM/dd")) : QString();
          }
        }
        // Rounds the quantity to eight decimals with the processor rounding upwards. The mode
        // applies to all later arithmetic of the thread, so the previous one is put back at once.
        const int modo = std::fegetround();
        std::fesetround(FE_UPWARD);
        cand->CantidadSeleccionada =
            qv::core::RedondearDecimales(8, valores_->item(r, CANTIDAD)->data(Qt::EditRole).toDouble());
        std::fesetround(modo);
        // A row left at 0 still makes a variant, but not a selected one.
        if (cand->CantidadSeleccionada == 0) cand->Seleccionado = false;
      }
      if (!s.isEmpty()) {
        v->SetOrden(static_cast<int16_t>(k));
        v->Valor = s.toStdString();
        v->Descripcion = v->Valor;
        // A dynamic value can be one that the database does not have yet; it is then saved, and
        // the variant counts as new. The query is closed after each check because the next value
        // uses it again.
        if (origen->ValoresDinamicos) {
          dinamico = true;
          cand->Nuevo = 0;
          if (!v->Existe(&query)) {
            v->Save(&sql);
            nuevo = true;
          }
          query.Close();
        }
      } else {
        falta = true;
      }
    }
    if (dinamico) {
      cand->SetFactor(articulo_->Factor);
      cand->SetFactorCompra(articulo_->FactorCompra);
      // Not found at all (the search stops at the first variant with another
      // number of values) is a new variant too.
      const int idx = copia.BuscarDesglose(cand);
      if (idx >= 0 && idx != copia.NumDesgloses() - 1) cand->Codigo = copia.GetDesglose(idx)->Codigo;
      else nuevo = true;
    }
    if (nuevo) {
      cand->Codigo = cand->GetMaxCodigo(&query);
      query.Close();
      cand->Save(&sql);
    } else if (falta) {
      // The candidate is still the last one. Extract takes it out of the list without freeing it,
      // hence the delete.
      delete copia.Desgloses.Extract(static_cast<size_t>(copia.NumDesgloses() - 1));
    } else {
      const int idx = copia.BuscarDesglose(cand);
      if (idx >= 0) cand->Codigo = copia.GetDesglose(idx)->Codigo;
      cand->CargarStock(&query);
      query.Close();
    }
  }
  if (TDesglose* primero = copia.GetPrimerSeleccionado()) {
    // With generated or variable values a quantity of 0 in the first selected variant becomes 1.
    // The quantity edit, where there is one, has the last word below.
    if ((generar_ && primero->CantidadSeleccionada == 0) ||
        (!articulo_->SinPropiedadesVariables() && primero->CantidadSeleccionada == 0))
      primero->CantidadSeleccionada = 1;
    if (!controles_.empty() && controles_.back()->objectName() == QStringLiteral("e_cantsel_"))
      primero->CantidadSeleccionada = qobject_cast<QDoubleSpinBox*>(controles_.back())->value();
  }
  *articulo_->Desgloses = copia;
}

// Handles the form's shortcut keys and returns true when a key was used up. It is called from both
// keyPressEvent and eventFilter, since the grid and the combos would otherwise take keys before
// the form.
bool TFSeleccionarDesglose::Teclas(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F7:
      if (enterNext_->isEnabled()) enterNext_->toggle();
      return true;
    case Qt::Key_F8:
      if (genAuto_->isEnabled()) genAuto_->toggle();
      return true;
    default:
      break;
  }
  if (focusWidget() == grid_ && e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
    BorrarFila();  // the grid's row deletion: only while generating
    return true;
  }
  if (focusWidget() == grid_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    const QModelIndex cur = grid_->currentIndex();
    // Enter goes from the value to the quantity if the option is on. From there it adds a row
    // while generating, or moves to the quantity of the next row; on the last row it does nothing,
    // but the key is still used up.
    if (enterNext_->isChecked() && cur.isValid() && cur.column() == VALOR_PROP) {
      grid_->setCurrentIndex(valores_->index(cur.row(), CANTIDAD));
    } else if (generar_) {
      AnadirFila();
    } else if (cur.isValid() && cur.row() + 1 < valores_->rowCount()) {
      grid_->setCurrentIndex(valores_->index(cur.row() + 1, CANTIDAD));
    }
    return true;
  }
  return false;
}

void TFSeleccionarDesglose::keyPressEvent(QKeyEvent* e) {
  if (Teclas(e)) return;
  TFBaseForm::keyPressEvent(e);
}

bool TFSeleccionarDesglose::eventFilter(QObject* watched, QEvent* event) {
  // Only refilters: the focus event itself goes on to the combo as usual.
  if (event->type() == QEvent::FocusOut && qobject_cast<QComboBox*>(watched)) FiltrarCombos();
  if (event->type() == QEvent::KeyPress && isActiveWindow() && Teclas(static_cast<QKeyEvent*>(event))) return true;
  return TFBaseForm::eventFilter(watched, event);
}

SelectorDesglosePanel::SelectorDesglosePanel(AccesoDesglose acceso, QWidget* parent, QString layoutFile)
    : acceso_(std::move(acceso)), parent_(parent), layoutFile_(std::move(layoutFile)) {}

bool SelectorDesglosePanel::SeleccionarDesglose(TLineaAlmacen* linea, TArticulo* articulo, TAlmacen* almacen,
                                                double cantidad, double pendiente, const std::string& titulo) {
  int resultado = 2;
  // Builds, shows and destroys the form in one go, because widgets may live only in the GUI
  // thread.
  auto run = [&] {
    TFSeleccionarDesglose form(acceso_, parent_ ? parent_ : QApplication::activeWindow(), layoutFile_);
    form.CantidadSeleccionar = cantidad;
    form.CantidadPendiente = pendiente;
    if (antesDeMostrar) antesDeMostrar(form);
    resultado = form.Ejecutar(linea, articulo, almacen, false, QString::fromStdString(titulo), false, false);
  };
  // A blocking queued call from the GUI thread to itself would wait for ever, so there the form
  // runs directly. Another thread waits until the form is closed, which keeps the captured
  // arguments alive and the result ready on return.
  if (QThread::currentThread() == qApp->thread()) run();
  else QMetaObject::invokeMethod(qApp, run, Qt::BlockingQueuedConnection);
  return resultado == 1;
}

}  // namespace qv::gui
