/*
 * Dialog that links elements of the local database (products, customers, brands and so on) to
 * their ids in a PrestaShop shop. Choosing a type rebuilds the columns from a table of SQL
 * fragments and loads the rows; typing, the shop lookup or the linked flag puts a single row into
 * editing, and Post checks and writes it. Posted rows stay in the form's open transaction until a
 * reload, a completed shop removal or the closing commits them. Three flags steer this: cargando_
 * marks changes made by code, editando_ an open row, and comprobando_ a shop request under way.
 */
#include "gui/association/AssociationForm.h"

#include <QAbstractItemDelegate>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <thread>

#include "core/ElementReads.h"
#include "core/LogFiles.h"
#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "gui/association/LookupDialog.h"
#include "gui/shell/GridForms.h"
#include "gui/shell/PanelDialogs.h"
#include "gui/shell/WindowPlacement.h"
#include "platform/http/Url.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::gui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
const char* const kFormulario = "FPrestaShopAsociacionElementos";
// The value a cell holds in the link table (what Esc brings back).
constexpr int kGuardado = Qt::UserRole + 1;
// The lookup dialog's type of each element type (the same order but for
// the offers, which have no lookup, and the customers, listed later there).
int TipoDeBusqueda(int tipo) {
  // Type 8 has no lookup and gives -1, the same answer as a type outside 0 to 10, so callers test
  // for a negative result. A type added to Tipos() needs its place here and a longer bound below.
  static const int m[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 9, 10};
  return tipo >= 0 && tipo < 11 ? m[tipo] : -1;
}

// The first column's cell of the current row carries the ellipsis button
// of the shop lookup at its right edge; a click on it (a press and a release
// inside it) runs `pulsar` with the row instead of starting an edit.
class BotonBusqueda : public QStyledItemDelegate {
 public:
  BotonBusqueda(QTableView* grid, std::function<bool()> activo, std::function<void(int)> pulsar)
      : QStyledItemDelegate(grid), grid_(grid), activo_(std::move(activo)), pulsar_(std::move(pulsar)) {}

  // QRect::right() is left + width - 1, hence the + 1. In a cell 40 wide starting at 0, right() is
  // 39; where the half-cell limit of 20 applies, the button starts at 39 - 20 + 1 = 20. The limit
  // leaves room for the text in a narrow column.
  static QRect Rect(const QRect& celda) {
    const int ancho = std::min(TFPrestaShopAsociacionElementos::kAnchoBotonBusqueda, celda.width() / 2);
    return {celda.right() - ancho + 1, celda.top(), ancho, celda.height()};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!Visible(index)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // Kept in a mutable field because paint is const. editorEvent compares a press with it: a row
    // can have become current without having been drawn again, and Visible would then say yes for
    // a button that is not on the screen yet.
    filaPintada_ = index.row();
    const QRect boton = Rect(option.rect);
    QStyleOptionViewItem texto(option);
    texto.rect.setRight(boton.left() - 1);
    QStyledItemDelegate::paint(painter, texto, index);
    QStyleOptionButton b;
    b.rect = boton;
    b.text = QString::fromUtf8("…");
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (pulsada_ == index.row()) b.state |= QStyle::State_Sunken;
    b.palette = option.palette;
    b.fontMetrics = option.fontMetrics;
    QStyle* st = grid_->style();
    st->drawControl(QStyle::CE_PushButton, &b, painter, grid_);
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    const auto t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
      return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* m = static_cast<QMouseEvent*>(event);
    // Only a button that shows counts: the row's button was drawn before the press.
    const bool dentro = m->button() == Qt::LeftButton && index.row() == filaPintada_ && Visible(index) &&
                        Rect(option.rect).contains(m->position().toPoint());
    if (t == QEvent::MouseButtonRelease) {
      // pulsada_ holds the row whose button was pressed, or -1, and the release clears it whatever
      // comes of it. A press on row 3 released on the same button runs pulsar_(3); released
      // elsewhere in that cell it is swallowed without action; released on row 5 it does not match
      // and goes to the base class.
      const bool pulsada = pulsada_ == index.row();
      pulsada_ = -1;
      grid_->viewport()->update();
      if (!pulsada) return QStyledItemDelegate::editorEvent(event, model, option, index);
      if (dentro) pulsar_(index.row());
      return true;
    }
    if (!dentro) return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Consuming the press, and the double click that counts as one, keeps the view from opening
    // the cell editor under the button.
    pulsada_ = index.row();
    grid_->viewport()->update();
    return true;
  }

 private:
  bool Visible(const QModelIndex& index) const {
    return index.column() == 0 && activo_() && grid_->currentIndex().isValid() &&
           grid_->currentIndex().row() == index.row();
  }
  QTableView* grid_;
  std::function<bool()> activo_;
  std::function<void(int)> pulsar_;
  mutable int filaPintada_ = -1;
  int pulsada_ = -1;
};

// A shop id as the link tables hold it (a 32-bit integer); none for a text
// that is no such number.
std::optional<int32_t> IdEntero(const std::string& text) {
  // from_chars takes no leading blank or plus sign and stops at the first character that does not
  // fit, so the end pointer is compared too: "12a" parses as 12 but ends before the a and gives
  // none. "2147483648" is out of range and gives none as well, while "-5" passes, so callers that
  // need a positive id test for it themselves.
  int32_t v = 0;
  const char* fin = text.data() + text.size();
  const auto r = std::from_chars(text.data(), fin, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != fin) return std::nullopt;
  return v;
}

// A text typed where a whole number goes.
std::string TextoNoEntero(const std::string& text) { return "'" + text + "' no es un valor entero válido."; }

void Sql(qv::db::TIBQuery& q, const std::vector<const char*>& lines) {
  q.Close();
  q.SQL().Clear();
  for (const char* l : lines) q.SQL().Add(l);
}

}  // namespace

// The database pointer and the tienda function refer into data, which must therefore outlive the
// context and the form made from it. The TLS method and the layout path are read once here, while
// tienda runs again for each shop request and gives the shop data of that moment. buscar stays
// unset, and the form's constructor then supplies its own lookup dialog.
ContextoAsociacion ContextoAsociacionDeModulo(qv::core::TPrestaShopServerData& data) {
  ContextoAsociacion c{data.Settings()};
  c.tls = data.MetodoSSL();
  c.database = &data.Conexiones().AlmacenDB;
  c.layoutFile = data.RutaConfigForms();
  c.tienda = [&data] { return data.Tienda(); };
  return c;
}

// The position of an entry is its type number, and much of the form tests that number directly: 0
// products, 3 combinations, 8 offers, 9 payment methods. The combo box has a prompt line before
// these, so its index is the type plus one. An entry holds, in order, the caption, the row query,
// the columns after the first, the upsert, the query that looks for another holder of the id, the
// keys, the key named in messages and the default order.
const std::vector<TFPrestaShopAsociacionElementos::Tipo>& TFPrestaShopAsociacionElementos::Tipos() {
  auto u = [](const char* s) { return QString::fromUtf8(s); };
  // Names tie these parts together. Post gives an upsert parameter the value of the column with
  // the same name, so :PROPIEDAD_ needs a column PROPIEDAD_. The first column must come out of the
  // row query as ID, or as MODULE for payment methods. The flag beside a key tells the duplicate
  // check to bind it as an integer (true) or as text (false), as with DESGLOSE_ and ARTICULO_ for
  // combinations.
  static const std::vector<Tipo> tipos = {
      {"Productos",
       {"SELECT PSA.ID_PRODUCT AS ID, A.ARTICULO_, A.NOMBRE, PSA.ENLAZADO ", "FROM ARTICULO A ",
        "LEFT JOIN PS_ARTICULO PSA ON PSA.ARTICULO_ = A.ARTICULO_ "},
       {{u("ARTICULO_"), u("Cód. Artículo"), 80}, {u("NOMBRE"), u("Nombre"), 150}, {u("ENLAZADO"), u("Enlazado"), 50}},
       {"UPDATE OR INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO,PS_SINC) ",
        "VALUES (:ID, :ARTICULO_, :ENLAZADO,'N') ", "MATCHING (ARTICULO_); "},
       {"SELECT ID_PRODUCT, ARTICULO_ ", "FROM PS_ARTICULO ", "WHERE ID_PRODUCT = :ID AND NOT(ARTICULO_= :ARTICULO_) "},
       {{"ARTICULO_", false}},
       "ARTICULO_",
       "ARTICULO_"},
      {"Propiedades",
       {"SELECT PSP.ID_PRODUCT_OPTION AS ID, P.PROPIEDAD_, P.NOMBRE ", "FROM PROPIEDAD P ",
        "LEFT JOIN PS_PROPIEDAD PSP ON PSP.PROPIEDAD_ = P.PROPIEDAD_ "},
       {{u("PROPIEDAD_"), u("Cód. Propiedad"), 80}, {u("NOMBRE"), u("Nombre"), 150}},
       {"UPDATE OR INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) ", "VALUES (:ID, :PROPIEDAD_)",
        "MATCHING (PROPIEDAD_); "},
       {"SELECT ID_PRODUCT_OPTION, PROPIEDAD_ ", "FROM PS_PROPIEDAD ",
        "WHERE ID_PRODUCT_OPTION = :ID AND NOT(PROPIEDAD_ = :PROPIEDAD_) "},
       {{"PROPIEDAD_", false}},
       "PROPIEDAD_",
       "PROPIEDAD_"},
      {"Valores de propiedades",
       {"SELECT PSVP.ID_PRODUCT_OPTION_VALUE AS ID, VP.PROPIEDAD_, P.NOMBRE AS NOMBRE_PROPIEDAD, VP.VALOR, "
        "VP.DESCRIPCION ",
        "FROM VALOR_PROP VP ", "JOIN PROPIEDAD P ON P.PROPIEDAD_ = VP.PROPIEDAD_ ",
        "LEFT JOIN PS_VALOR_PROP PSVP ON PSVP.PROPIEDAD_ = VP.PROPIEDAD_ AND PSVP.VALOR = VP.VALOR "},
       {{u("PROPIEDAD_"), u("Cód. Propiedad"), 80},
        {u("NOMBRE_PROPIEDAD"), u("Nombre Propiedad"), 100},
        {u("VALOR"), u("Cód. Valor"), 80},
        {u("DESCRIPCION"), u("Descripción"), 120}},
       {"UPDATE OR INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) ",
        "VALUES (:ID, :PROPIEDAD_, :VALOR) ", "MATCHING (PROPIEDAD_, VALOR); "},
       {"SELECT ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR ", "FROM PS_VALOR_PROP ",
        "WHERE ID_PRODUCT_OPTION_VALUE = :ID AND NOT(PROPIEDAD_ = :PROPIEDAD_ AND VALOR = :VALOR) "},
       {{"PROPIEDAD_", false}, {"VALOR", false}},
       "VALOR",
       "PROPIEDAD_, VALOR"},
      {"Combinaciones",
       {"SELECT PSC.ID_COMBINACION AS ID, PSA.ID_PRODUCT AS ID_PRODUCT, DPV.DESGLOSE_,DPV.ARTICULO_, A.NOMBRE,",
        "(Select first 1 propiedad_ from desg_prop_val d where d.ARTICULO_=dpv.ARTICULO_ and "
        "d.DESGLOSE_=dpv.DESGLOSE_ order by propiedad_ asc) as PROPIEDAD1,",
        "(Select first 1 valor_ from desg_prop_val d where d.ARTICULO_=dpv.ARTICULO_ and d.DESGLOSE_=dpv.DESGLOSE_ "
        "order by propiedad_ asc) as VALOR1,",
        "iif((Select first 1 propiedad_ from desg_prop_val d2 where d2.ARTICULO_=dpv.ARTICULO_ and "
        "d2.DESGLOSE_=dpv.DESGLOSE_ order by propiedad_ desc)=(Select first 1 propiedad_ from desg_prop_val d where "
        "d.ARTICULO_=dpv.ARTICULO_ and d.DESGLOSE_=dpv.DESGLOSE_ order by propiedad_ asc),'',(Select first 1 "
        "propiedad_ from desg_prop_val d where d.ARTICULO_=dpv.ARTICULO_ and d.DESGLOSE_=dpv.DESGLOSE_ order by "
        "propiedad_ desc)) as PROPIEDAD2,",
        "iif((Select first 1 propiedad_ from desg_prop_val d2 where d2.ARTICULO_=dpv.ARTICULO_ and "
        "d2.DESGLOSE_=dpv.DESGLOSE_ order by propiedad_ desc)=(Select first 1 propiedad_ from desg_prop_val d where "
        "d.ARTICULO_=dpv.ARTICULO_ and d.DESGLOSE_=dpv.DESGLOSE_ order by propiedad_ asc),'',(Select first 1 valor_ "
        "from desg_prop_val d where d.ARTICULO_=dpv.ARTICULO_ and d.DESGLOSE_=dpv.DESGLOSE_ order by propiedad_ "
        "desc)) as VALOR2",
        "FROM DESG_PROP_VAL DPV", "INNER JOIN ARTICULO A ON DPV.ARTICULO_=A.ARTICULO_",
        "INNER JOIN PS_ARTICULO PSA ON PSA.ARTICULO_ = A.ARTICULO_",
        "LEFT JOIN PS_COMBINACION PSC ON PSC.DESGLOSE_=DPV.DESGLOSE_ AND PSC.ARTICULO_=DPV.ARTICULO_",
        "WHERE PSA.ID_PRODUCT IS NOT NULL", "GROUP BY 1,2,3,4,5", "ORDER BY 4,3"},
       {{u("ID_PRODUCT"), u("Id Artículo PS"), 80},
        {u("ARTICULO_"), u("Cód. Artículo"), 80},
        {u("NOMBRE"), u("Nombre Articulo"), 120},
        {u("DESGLOSE_"), u("Cód. Desglose"), 100},
        {u("PROPIEDAD1"), u("Propiedad 1"), 80},
        {u("VALOR1"), u("Valor 1"), 80},
        {u("PROPIEDAD2"), u("Propiedad 2"), 80},
        {u("VALOR2"), u("Valor 2"), 80}},
       {"UPDATE OR INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_,ARTICULO_,PS_SINC)",
        "VALUES (:ID,:DESGLOSE_,:ARTICULO_,'N')", "MATCHING (DESGLOSE_,ARTICULO_)"},
       {"SELECT ID_COMBINACION,ARTICULO_,DESGLOSE_", "FROM PS_COMBINACION",
        "WHERE ID_COMBINACION = :ID AND NOT (DESGLOSE_=:DESGLOSE_ AND ARTICULO_ = :ARTICULO_)"},
       {{"DESGLOSE_", true}, {"ARTICULO_", false}},
       "DESGLOSE_",
       "DESGLOSE_,ARTICULO_"},
      {"Clientes",
       {"SELECT PSC.ID_CLIENT AS ID, C.CLIENTE_, C.NOMBRE", "FROM CLIENTE C",
        "LEFT JOIN PS_CLIENTE PSC ON C.CLIENTE_=PSC.CLIENTE_"},
       {{u("CLIENTE_"), u("Cód. Cliente"), 80}, {u("NOMBRE"), u("Nombre Cliente"), 150}},
       {"UPDATE OR INSERT INTO PS_CLIENTE (ID_CLIENT,CLIENTE_)", "VALUES (:ID,:CLIENTE_) ", "MATCHING (CLIENTE_); "},
       {"SELECT ID_CLIENT,CLIENTE_", "FROM PS_CLIENTE", "WHERE ID_CLIENT = :ID AND NOT (CLIENTE_ = :CLIENTE_)"},
       {{"CLIENTE_", false}},
       "CLIENTE_",
       "CLIENTE_"},
      {"IVA",
       {"SELECT PSI.ID_IVA AS ID, I.IVA_, I.IVA ", "FROM IVA I ", "LEFT JOIN PS_IVA PSI ON PSI.IVA_ = I.IVA_ "},
       {{u("IVA_"), u("Cód. Iva"), 80}, {u("IVA"), u("% IVA"), 80}},
       {"UPDATE OR INSERT INTO PS_IVA (ID_IVA, IVA_) ", "VALUES (:ID,:IVA_) ", "MATCHING (IVA_); "},
       {"SELECT ID_IVA, IVA_", "FROM PS_IVA", "WHERE ID_IVA = :ID AND NOT (IVA_ = :IVA_)"},
       {{"IVA_", false}},
       "IVA_",
       "IVA"},
      {"Categorias",
       {"SELECT PCC.ID_CATEGORIA AS ID, S.SUBFAMILIA_,S.NOMBRE", "FROM SUBFAMILIA S",
        "LEFT JOIN PS_CATEGORIA PCC ON PCC.SUBFAMILIA_=S.SUBFAMILIA_"},
       {{u("SUBFAMILIA_"), u("Cód. Subfamilia"), 80}, {u("NOMBRE"), u("Nombre"), 100}},
       {"UPDATE OR INSERT INTO PS_CATEGORIA (ID_CATEGORIA,SUBFAMILIA_)", "VALUES (:ID,:SUBFAMILIA_)",
        "MATCHING (SUBFAMILIA_)"},
       {"SELECT ID_CATEGORIA, SUBFAMILIA_", "FROM PS_CATEGORIA",
        "WHERE ID_CATEGORIA = :ID AND NOT (SUBFAMILIA_ = :SUBFAMILIA_)"},
       {{"SUBFAMILIA_", false}},
       "SUBFAMILIA_",
       "SUBFAMILIA_"},
      {"Marcas",
       {"SELECT PSM.ID_MANUFACTURER AS ID, M.MARCA_,M.MARCA,M.DESCRIPCION", "FROM MARCA M",
        "LEFT JOIN PS_MARCA PSM ON PSM.MARCA_ = M.MARCA_"},
       {{u("MARCA_"), u("Cód. Marca"), 80}, {u("MARCA"), u("Nombre"), 80}, {u("DESCRIPCION"), u("Descripción"), 100}},
       {"UPDATE OR INSERT INTO PS_MARCA (ID_MANUFACTURER,MARCA_)", "VALUES (:ID,:MARCA_)", "MATCHING (MARCA_)"},
       {"SELECT ID_MANUFACTURER, MARCA_", "FROM PS_MARCA", "WHERE ID_MANUFACTURER = :ID AND NOT (MARCA_ = :MARCA_)"},
       {{"MARCA_", false}},
       "MARCA_",
       "MARCA_"},
      {"Precios específicos (Ofertas Dto.)",
       {"SELECT PSP.ID_SPECIFIC_PRICE AS ID, OD.OFERTA_,OD.ARTICULO,A.NOMBRE,O.DTO,O.PRECIO", "FROM OFERTA_DTO O",
        "INNER JOIN OFERTADETALLE OD ON OD.OFERTA_=O.OFERTA_", "INNER JOIN ARTICULO A ON A.ARTICULO_=OD.ARTICULO",
        "LEFT JOIN PS_PRECIOESPECIFICO PSP ON PSP.OFERTA_=OD.OFERTA_ AND PSP.ARTICULO_=OD.ARTICULO",
        "WHERE ARTICULO IS NOT NULL"},
       {{u("OFERTA_"), u("Cód. Oferta"), 80},
        {u("ARTICULO"), u("Artículo"), 80},
        {u("NOMBRE"), u("Nombre"), 120},
        {u("PRECIO"), u("Precio"), 80},
        {u("DTO"), u("Descuento"), 80}},
       {"UPDATE OR INSERT INTO PS_PRECIOESPECIFICO(ID_SPECIFIC_PRICE,OFERTA_,ARTICULO_,PS_SINC)",
        "VALUES (:ID,:OFERTA_,:ARTICULO,'')", "MATCHING(OFERTA_,ARTICULO_)"},
       {"SELECT ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_", "FROM PS_PRECIOESPECIFICO",
        "WHERE ID_SPECIFIC_PRICE = :ID AND NOT (OFERTA_=:OFERTA_ AND ARTICULO_=:ARTICULO_)"},
       {{"OFERTA_", true}, {"ARTICULO_", false}},
       "OFERTA_",
       "OFERTA_,ARTICULO"},
      {"Formas de pago",
       {"SELECT PSF.MODULE, FP.FORMAPAGO_, FP.DESCRIPCION", "FROM FORMAPAGO FP",
        "LEFT JOIN PS_FORMAPAGO PSF ON PSF.FORMAPAGO_=FP.FORMAPAGO_"},
       {{u("FORMAPAGO_"), u("Cód. Forma Pago"), 100}, {u("DESCRIPCION"), u("Descripcion"), 100}},
       {"UPDATE OR INSERT INTO PS_FORMAPAGO (MODULE,FORMAPAGO_)", "VALUES (:MODULE,:FORMAPAGO_)",
        "MATCHING(FORMAPAGO_)"},
       {"SELECT MODULE, FORMAPAGO_", "FROM PS_FORMAPAGO", "WHERE MODULE = :MODULE AND NOT (FORMAPAGO_ = :FORMAPAGO_)"},
       {{"FORMAPAGO_", true}},
       "FORMAPAGO_",
       "FORMAPAGO_"},
      {"Transportistas",
       {"SELECT PSE.ID_CARRIER as ID, FE.FORMAENVIO_,FE.DESCRIPCION", "FROM FORMAENVIO FE",
        "LEFT JOIN PS_FORMAENVIO PSE ON PSE.FORMAENVIO_ = FE.FORMAENVIO_"},
       {{u("FORMAENVIO_"), u("Cód. Forma Envío"), 100}, {u("DESCRIPCION"), u("Descripción"), 100}},
       {"UPDATE OR INSERT INTO PS_FORMAENVIO (ID_CARRIER,FORMAENVIO_)", "VALUES (:ID,:FORMAENVIO_)",
        "MATCHING (FORMAENVIO_)"},
       {"SELECT ID_CARRIER, FORMAENVIO_", "FROM PS_FORMAENVIO",
        "WHERE ID_CARRIER = :ID AND NOT (FORMAENVIO_ = :FORMAENVIO_)"},
       {{"FORMAENVIO_", false}},
       "FORMAENVIO_",
       "FORMAENVIO_"},
  };
  return tipos;
}

TFPrestaShopAsociacionElementos::TFPrestaShopAsociacionElementos(ContextoAsociacion ctx, QWidget* parent)
    : QDialog(parent), ctx_(std::move(ctx)) {
  setObjectName(QString::fromLatin1(kFormulario));
  setWindowTitle(QString::fromUtf8("PrestaShop - Asociación de elementos"));
  setMinimumSize(781, 600);
  resize(820, 680);
  if (!ctx_.buscar)
    ctx_.buscar = [this](int tipo, const std::string& idProducto) { return BuscarConDialogo(tipo, idProducto); };
  tr_ = std::make_unique<qv::db::TIBTransaction>(ctx_.database);
  // The form's one transaction sees what others commit meanwhile, and with nowait a row locked by
  // another connection fails the statement at once instead of freezing the window. The methods
  // that read or write start it when they need it.
  tr_->SetParams({"read_committed", "rec_version", "nowait"});
  query_ = std::make_unique<qv::db::TIBQuery>(ctx_.database, tr_.get());

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->addWidget(CabeceraPrestaShop(this, QString::fromUtf8("Asociación de elementos"), QString::fromUtf8("Asociación")));

  auto* sel = new QHBoxLayout;
  sel->addWidget(new QLabel(QStringLiteral("Tipo de elemento:"), this));
  cbTipo_ = new QComboBox(this);
  cbTipo_->setObjectName(QStringLiteral("cbTipoElemento"));
  cbTipo_->setMaxVisibleItems(12);
  cbTipo_->addItem(QStringLiteral("-- SELECCIONAR --"));
  for (const auto& t : Tipos()) cbTipo_->addItem(QString::fromUtf8(t.caption));
  cbTipo_->setMinimumWidth(260);
  cbTipo_->installEventFilter(this);
  sel->addWidget(cbTipo_);
  sel->addStretch(1);
  root->addLayout(sel);

  auto* fl = new QHBoxLayout;
  auto campo = [&](const QString& label, QWidget* w) {
    fl->addWidget(new QLabel(label, this));
    fl->addWidget(w, 1);
  };
  const ControlesFiltro filtro = CrearControlesFiltro(this);
  edFiltro_ = filtro.edFiltro;
  cbFiltro_ = filtro.cbCampoFiltro;
  edDesde_ = filtro.edRangoDesde;
  edHasta_ = filtro.edRangoHasta;
  cbRango_ = filtro.cbCampoRango;
  edFiltro_->setMinimumWidth(90);
  cbFiltro_->setMinimumWidth(100);
  cbRango_->setMinimumWidth(100);
  edDesde_->setMinimumWidth(45);
  edHasta_->setMinimumWidth(45);
  campo(QStringLiteral("Buscar:"), edFiltro_);
  campo(QStringLiteral("Campo:"), cbFiltro_);
  campo(QStringLiteral("Desde:"), edDesde_);
  campo(QStringLiteral("Hasta:"), edHasta_);
  campo(QStringLiteral("Campo:"), cbRango_);
  bBuscar_ = new QPushButton(QStringLiteral("Buscar"), this);
  bBuscar_->setObjectName(QStringLiteral("JvBitBtn1"));
  bBuscar_->setAutoDefault(false);  // Enter runs the search once, through its own handlers
  fl->addWidget(bBuscar_);
  root->addLayout(fl);

  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("dbgPrestaShop"));
  grid_->setModel(&rows_);
  grid_->verticalHeader()->setDefaultSectionSize(17);
  grid_->horizontalHeader()->setSectionsMovable(true);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->installEventFilter(this);
  // The ellipsis button of the first column: the shop lookup of the row.
  grid_->setItemDelegateForColumn(
      0, new BotonBusqueda(grid_, [this] { return tipo_ >= 0; }, [this](int row) { BuscarElementoTienda(row); }));
  root->addWidget(grid_, 1);
  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("StatusBar1"));
  status_->setSizeGripEnabled(false);
  status_->setFixedSize(200, 22);
  info_ = std::make_unique<AreaInfo>(this, 51, status_);
  root->addWidget(info_->sbInfo());

  // activated reports a choice by the user, not a setCurrentIndex from code. CambiarTipoElemento
  // and Post can therefore put the combo back on the current type without starting another change.
  connect(cbTipo_, &QComboBox::activated, this, [this](int) { CambiarTipoElemento(); });
  connect(bBuscar_, &QPushButton::clicked, this, [this] { AplicarFiltro(); });
  for (QLineEdit* e : {edFiltro_, edDesde_, edHasta_})
    connect(e, &QLineEdit::returnPressed, this, [this] { AplicarFiltro(); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int l) {
    if (l < 0 || l >= static_cast<int>(columnas_.size())) return;
    tituloPulsado_ = true;
    OrdenarPorCampo(columnas_[static_cast<size_t>(l)].campo);
  });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int desde, int hasta) {
    DeshacerMovimientoTrasTitulo(grid_->horizontalHeader(), tituloPulsado_, desde, hasta);
  });
  acExport_ = CrearAccionExportar(this, grid_, [this](const QString& ruta, int tipo) { ExportarFichero(ruta, tipo); });
  connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
    if (tipo_ == 0 && i.column() == ColumnaDe(QStringLiteral("ENLAZADO"))) CambiarEnlazado(i.row());
  });
  // Typing into a cell puts its row into editing; nothing is written yet.
  connect(&rows_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
    if (cargando_ || item->column() != 0) return;
    if (!EntrarEdicion(item->row())) {  // the row edited before could not be posted
      // Putting the old text back is itself an item change; without the flag this handler would be
      // called for it and try to edit the row again.
      cargando_ = true;
      item->setText(item->data(kGuardado).toString());
      cargando_ = false;
    }
    AjustarPrimeraColumna();  // a longer id typed in stays readable beside the button
  });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, grid_->viewport(),
          [this] { grid_->viewport()->update(); });
  // Leaving the row being edited posts it; a refused post keeps it current.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& actual, const QModelIndex&) {
            if (cargando_ || !editando_ || !actual.isValid() || actual.row() == filaEditada_) return;
            // The move back waits for the event loop because the selection model is still
            // announcing the change. editando_ is tested again there, since a post that failed by
            // cancelling the row leaves no row to return to.
            if (!Post())
              QTimer::singleShot(0, this, [this] {
                if (editando_) grid_->setCurrentIndex(rows_.index(filaEditada_, 0));
              });
          });
  // Enter in the cell's editor: the cell is taken, then the row posted and the list reloaded.
  for (QAbstractItemDelegate* d : {grid_->itemDelegate(), grid_->itemDelegateForColumn(0)})
    connect(d, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
      // SubmitModelCache is the hint Qt sends for Enter; Tab, Escape and loss of focus close the
      // editor with other hints and do not reload.
      if (hint == QAbstractItemDelegate::SubmitModelCache) QTimer::singleShot(0, this, [this] { AplicarFiltro(); });
    });
  RecordarVentana(this, ctx_.layoutFile, kFormulario);
  CambiarTipoElemento();
}

// Last resort for what is still uncommitted; a close through done() has normally ended the
// transaction already. The lookup dialogs and the query go first, so they no longer use the
// transaction when it ends. A failure is written to the log, without a box, and the inner catch
// keeps a rollback on a dead connection from throwing out of the destructor.
TFPrestaShopAsociacionElementos::~TFPrestaShopAsociacionElementos() {
  busquedas_.clear();
  query_.reset();
  // What was posted since the last reload is committed; a lost connection
  // loses it, and nothing leaves the destructor.
  if (!tr_ || !tr_->InTransaction()) return;
  try {
    tr_->Commit();
  } catch (const std::exception& e) {
    try {
      if (tr_->InTransaction()) tr_->Rollback();
    } catch (const std::exception&) {
    }
    qv::core::EscribirLog(qv::core::kLogError, true, "Sistema", "-",
                          "Asociación de elementos: " + TextoFalloGuardado(e.what()));
  }
}

// Reads pendientes_, so callers build the text before they set the counter back to zero. With
// three rows posted since the last commit the second line names 3; with none, when the transaction
// was merely opened for reading, that line is left out.
std::string TFPrestaShopAsociacionElementos::TextoFalloGuardado(const std::string& error) const {
  std::string t = "No se han podido guardar los cambios en la base de datos: " + error;
  if (pendientes_ > 0)
    t += "\nLas filas editadas desde la última recarga (" + std::to_string(pendientes_) + ") no se han guardado.";
  return t;
}

// Commits what Post has written. If the commit fails, the posted rows are lost: the transaction is
// rolled back so that the next load can start a new one, the counter is cleared and the user is
// told. The reloads call this before they read, so the list then shows what the database really
// kept.
bool TFPrestaShopAsociacionElementos::Confirmar() {
  if (!tr_->InTransaction()) {
    pendientes_ = 0;
    return true;
  }
  try {
    tr_->Commit();
    pendientes_ = 0;
    return true;
  } catch (const std::exception& e) {
    try {
      if (tr_->InTransaction()) tr_->Rollback();
    } catch (const std::exception&) {
      // the transaction is gone with its connection
    }
    const QString t = QString::fromUtf8(TextoFalloGuardado(e.what()).c_str());
    pendientes_ = 0;
    MostrarInfo(t);
    Dialogs().Error(this, t);
    return false;
  }
}

// QDialog routes accept, reject and the window's close here, so an open row is settled before the
// form goes. While a shop check is running PreguntarGuardarCambios answers 2 and the form stays.
// Saving the layout may fail without holding up the closing.
void TFPrestaShopAsociacionElementos::done(int r) {
  if (PreguntarGuardarCambios() == 2) return;  // the form stays open
  if (tipo_ >= 0) {
    try {
      GuardarDisposicion(Disposicion());
    } catch (const std::exception&) {
    }
  }
  ConfirmarAlCerrar();
  QDialog::done(r);
}

void TFPrestaShopAsociacionElementos::ConfirmarAlCerrar() {
  // What was posted since the last reload is committed as the form closes;
  // rows that a lost connection takes are told, in the log and in a box.
  if (!tr_ || !tr_->InTransaction()) return;
  try {
    tr_->Commit();
    pendientes_ = 0;
  } catch (const std::exception& e) {
    try {
      if (tr_->InTransaction()) tr_->Rollback();
    } catch (const std::exception&) {
      // the transaction is gone with its connection
    }
    const std::string t = TextoFalloGuardado(e.what());
    qv::core::EscribirLog(qv::core::kLogError, true, "Sistema", "-", "Asociación de elementos: " + t);
    MostrarInfo(Q(t));
    // The box appears when posted rows were lost; a failed commit after mere reading stays in the
    // log and the information area.
    if (pendientes_ > 0) Dialogs().Error(this, Q(t));
    pendientes_ = 0;
  }
}

bool TFPrestaShopAsociacionElementos::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (o == cbTipo_ && (k == Qt::Key_Up || k == Qt::Key_Down)) return true;
    if (o == grid_ && tipo_ >= 0) {  // an open editor has the keys itself
      const QModelIndex i = grid_->currentIndex();
      if (k == Qt::Key_F3 && i.isValid() && i.column() == 0 && tipo_ != 9) {
        BuscarElementoTienda(i.row());
        return true;
      }
      if (k == Qt::Key_Space && tipo_ == 0 && i.isValid() && i.column() == ColumnaDe(QStringLiteral("ENLAZADO"))) {
        CambiarEnlazado(i.row());
        return true;
      }
      // Escape undoes the open row and must stop here: passed on, it could reach QDialog, which
      // closes on Escape. With no row in editing it is let through.
      if (k == Qt::Key_Escape && editando_) {
        Cancelar();
        return true;
      }
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // From an open cell editor the key only passes by: the editor takes
        // the cell first, then its closing runs the search.
        for (const QWidget* w : grid_->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
          if (!w->isHidden()) return false;
        AplicarFiltro();
        return true;
      }
    }
  }
  return QDialog::eventFilter(o, e);
}

void TFPrestaShopAsociacionElementos::MostrarInfo(const QString& text) { info_->MostrarInfo(text); }

void TFPrestaShopAsociacionElementos::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  info_->Recordar();
}

std::vector<QString> TFPrestaShopAsociacionElementos::Campos() const {
  std::vector<QString> f;
  for (const auto& c : columnas_) f.push_back(c.campo);
  return f;
}

// Describes the layout of the type that tipo_ names at this moment. CambiarTipoElemento relies on
// that: before the number changes it saves the type being left, and afterwards, with the new
// columns in place, it reads that of the new one.
DisposicionGrid TFPrestaShopAsociacionElementos::Disposicion() const {
  return {ctx_.layoutFile, kFormulario, tipo_ >= 0 ? Tipos()[static_cast<size_t>(tipo_)].caption : "", grid_, Campos(),
          cbFiltro_, cbRango_};
}

int TFPrestaShopAsociacionElementos::ColumnaDe(const QString& field) const {
  for (size_t i = 0; i < columnas_.size(); ++i)
    if (columnas_[i].campo == field) return static_cast<int>(i);
  return -1;
}

// The linked flag is drawn as a check box with an empty text, so its letter is read from UserRole.
// A missing column and a database null both come back as an empty string; callers cannot tell them
// apart.
QString TFPrestaShopAsociacionElementos::Campo(int row, const QString& field) const {
  const int c = ColumnaDe(field);
  auto* i = c >= 0 ? rows_.item(row, c) : nullptr;
  if (!i) return {};
  return field == QStringLiteral("ENLAZADO") ? i->data(Qt::UserRole).toString() : i->text();
}

QString TFPrestaShopAsociacionElementos::ObtenerCampoColumna(const QString& title) const {
  for (const auto& c : columnas_)
    if (c.titulo == title) return c.campo;
  return {};
}

// A linked product keeps its id locked: the flag has to leave S before the id can be typed over.
// The flag is read from the model, so the row must be filled in before this is asked.
bool TFPrestaShopAsociacionElementos::Editable(int row, const QString& field) const {
  if (field == QStringLiteral("MODULE")) return true;
  if (field != QStringLiteral("ID")) return false;
  return tipo_ != 0 || Campo(row, QStringLiteral("ENLAZADO")) != QStringLiteral("S");
}

// The order matters. The open row is settled first, and on refusal the combo goes back to the old
// type (type 3 is index 4). The old layout is saved while tipo_ still names it. Posted rows are
// committed, the columns rebuilt and the field lists refilled before the new layout is read, as it
// works on those columns and lists. The texts in the search boxes are not cleared here, so
// AplicarFiltro applies what they hold to the new type.
void TFPrestaShopAsociacionElementos::CambiarTipoElemento() {
  if (PreguntarGuardarCambios() == 2) {
    cbTipo_->setCurrentIndex(tipo_ + 1);
    return;
  }
  if (tipo_ >= 0) {
    try {
      GuardarDisposicion(Disposicion());
    } catch (const std::exception& e) {
      MostrarInfo(QString::fromUtf8(e.what()));
    }
  }
  tipo_ = cbTipo_->currentIndex() - 1;
  ascendente_ = true;
  campoOrden_.clear();
  filtro_.clear();
  parametros_.clear();
  grid_->horizontalHeader()->setSortIndicatorShown(false);
  EstablecerEdicion(false);
  Confirmar();
  CrearColumnas();
  const QSignalBlocker b1(cbFiltro_), b2(cbRango_);
  cbFiltro_->clear();
  cbRango_->clear();
  for (const auto& c : columnas_) {
    cbFiltro_->addItem(c.titulo);
    cbRango_->addItem(c.titulo);
  }
  if (tipo_ >= 0) LeerDisposicion(Disposicion());
  else cbFiltro_->setCurrentIndex(-1), cbRango_->setCurrentIndex(-1);
  AplicarFiltro();
}

void TFPrestaShopAsociacionElementos::CrearColumnas() {
  cargando_ = true;
  rows_.clear();
  columnas_.clear();
  if (tipo_ < 0) {
    columnas_ = {{QString(), QStringLiteral("Seleccionar tipo de elemento"), 658}};
  } else {
    const auto& t = Tipos()[static_cast<size_t>(tipo_)];
    columnas_.push_back(tipo_ == 9 ? Columna{QStringLiteral("MODULE"), QString::fromUtf8("Módulo PS"), 100}
                                   : Columna{QStringLiteral("ID"), QStringLiteral("Id"), 40});
    columnas_.insert(columnas_.end(), t.columnas.begin(), t.columnas.end());
  }
  rows_.setColumnCount(static_cast<int>(columnas_.size()));
  auto* h = grid_->horizontalHeader();
  // Puts dragged columns back in table order. After step v the first v + 1 places are right: from
  // 2, 0, 1 the first step moves column 0 to the front (0, 2, 1) and the second moves column 1
  // before 2. Otherwise the new type would inherit the old order.
  for (int v = 0; v < h->count(); ++v)
    if (h->logicalIndex(v) != v) h->moveSection(h->visualIndex(v), v);
  for (size_t i = 0; i < columnas_.size(); ++i) {
    rows_.setHeaderData(static_cast<int>(i), Qt::Horizontal, columnas_[i].titulo);
    grid_->setColumnHidden(static_cast<int>(i), false);
    grid_->setColumnWidth(static_cast<int>(i), AnchoColumna(grid_, columnas_[i].titulo, columnas_[i].ancho));
  }
  rows_.setHeaderData(0, Qt::Horizontal, tipo_ < 0 ? int(Qt::AlignCenter) : int(Qt::AlignRight | Qt::AlignVCenter),
                      Qt::TextAlignmentRole);
  h->setStretchLastSection(tipo_ < 0);
  cargando_ = false;
}

// Turns the search boxes into filtro_ and parametros_, then posts, commits and reloads. Both are
// members because sorting reloads with them again. Column names come from the type's own table;
// typed values go in as parameters, whose names FILTRO, DESDE and HASTA must match those in the
// condition.
void TFPrestaShopAsociacionElementos::AplicarFiltro() {
  if (tipo_ < 0) {
    status_->showMessage(QString());
    return;
  }
  filtro_.clear();
  parametros_.clear();
  std::string busqueda, rango;
  const QString sf = cbFiltro_->currentIndex() >= 0 ? ObtenerCampoColumna(cbFiltro_->currentText()) : QString();
  if (!edFiltro_->text().isEmpty() && !sf.isEmpty()) {
    const std::string texto = S(edFiltro_->text());
    if (sf == QStringLiteral("ID")) {
      // An id is compared for equality. Text that is no decimal id adds no condition, so abc
      // against Id does not narrow the list.
      if (qv::http::IsDecimalId(texto)) {
        busqueda = "ID = :FILTRO";
        parametros_.push_back({"FILTRO", texto});
      }
    } else {
      busqueda = S(sf) + " CONTAINING :FILTRO";
      parametros_.push_back({"FILTRO", texto});
    }
  }
  const QString rf = cbRango_->currentIndex() >= 0 ? ObtenerCampoColumna(cbRango_->currentText()) : QString();
  // The range needs its upper end; a text in Desde alone is ignored. For ids an unusable bound is
  // replaced, so an empty Desde with Hasta 50 gives 0 to 50. The values are bound as text, and the
  // casts make the database compare numbers, where 9 comes before 50.
  if (!edHasta_->text().isEmpty() && !rf.isEmpty()) {
    std::string desde = S(edDesde_->text()), hasta = S(edHasta_->text());
    if (rf == QStringLiteral("ID")) {
      if (!qv::http::IsDecimalId(desde)) desde = "0";
      if (!qv::http::IsDecimalId(hasta)) hasta = "9999999";
      rango = "ID >= CAST(:DESDE AS BIGINT) AND ID <= CAST(:HASTA AS BIGINT)";
    } else {
      rango = S(rf) + " >= :DESDE AND " + S(rf) + " <= :HASTA";
    }
    parametros_.push_back({"DESDE", desde});
    parametros_.push_back({"HASTA", hasta});
  }
  std::string cond = busqueda;
  if (!rango.empty()) cond = busqueda.empty() ? rango : busqueda + " AND (" + rango + ")";
  if (!cond.empty()) filtro_ = "WHERE " + cond;
  if (!Post()) return;  // refused: the condition waits for the next reload
  Confirmar();
  CargarDatos();
  status_->showMessage(QString::number(rows_.rowCount()) + QLatin1Char(' ') + cbTipo_->currentText());
}

void TFPrestaShopAsociacionElementos::OrdenarPorCampo(const QString& field) {
  // The click has already moved Qt's own marker, so it is first set back to the order in force, in
  // case the open row stops the sort.
  auto* h = grid_->horizontalHeader();
  if (campoOrden_.isEmpty()) h->setSortIndicatorShown(false);
  else h->setSortIndicator(ColumnaDe(campoOrden_), ascendente_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  if (PreguntarGuardarCambios() == 2) return;
  if (ColumnaDe(field) < 0 || tipo_ < 0) return;
  ascendente_ = field == campoOrden_ ? !ascendente_ : true;
  campoOrden_ = field;
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  grid_->horizontalHeader()->setSortIndicator(ColumnaDe(field), ascendente_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  Confirmar();
  CargarDatos();
}

void TFPrestaShopAsociacionElementos::CargarDatos() {
  if (tipo_ < 0) return;
  const auto& t = Tipos()[static_cast<size_t>(tipo_)];
  // The type's row query becomes T1 so that the conditions and the order can use its aliases, such
  // as ID or PROPIEDAD1, which a WHERE inside that query could not name.
  std::vector<std::string> lines = {"WITH T1 AS ( "};
  for (const char* l : t.filas) lines.push_back(l);
  lines.push_back(") ");
  lines.push_back("SELECT * FROM T1 ");
  // The fixed condition for combinations begins with AND and so needs a WHERE before it, the
  // user's or 1=1.
  if (tipo_ == 3) {
    lines.push_back(filtro_.empty() ? "WHERE 1=1" : filtro_);
    lines.push_back("AND T1.PROPIEDAD1 NOT IN (SELECT PROPIEDAD_ FROM PROPIEDAD WHERE VALORESDINAMICOS=1)");
  } else if (!filtro_.empty()) {
    lines.push_back(filtro_);
  }
  // Products come in the order the database returns them, whatever the
  // sort marker shows; every other type is sorted in the statement.
  if (tipo_ != 0) {
    const std::string orden = campoOrden_.isEmpty() ? t.ordenDefecto : S(campoOrden_);
    lines.push_back("ORDER BY " + orden + (ascendente_ ? " ASC" : " DESC"));
  }
  cargando_ = true;
  // filaEditada_ would point to a row that no longer exists once the rows are removed, so editing
  // ends first. Text still open here is lost, which is why callers post or ask beforehand.
  EstablecerEdicion(false);
  rows_.removeRows(0, rows_.rowCount());
  try {
    if (!tr_->InTransaction()) tr_->StartTransaction();
    query_->Close();
    query_->SQL().Clear();
    ultimaConsulta_.clear();
    for (const auto& l : lines) {
      query_->SQL().Add(l);
      ultimaConsulta_ += l + "\n";
    }
    for (const auto& [n, v] : parametros_) query_->ParamByName(n).SetString(v);
    query_->Open();
    while (!query_->Eof()) {
      QList<QStandardItem*> fila;
      for (const auto& c : columnas_) {
        auto* item = new QStandardItem;
        const auto& f = query_->FieldByName(S(c.campo));
        item->setText(f.IsNull() ? QString() : Q(f.AsString()));  // keys as stored, blanks and all
        item->setEditable(false);
        item->setData(item->text(), kGuardado);
        if (c.campo == QStringLiteral("ENLAZADO")) {
          // The order counts: the check state is taken from the text, then the text is cleared so
          // that the cell shows just the box. The letter lives on in two roles, kGuardado for the
          // saved value and UserRole for the current one.
          item->setData(item->text() == QStringLiteral("S") ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
          item->setText(QString());
          item->setData(item->data(kGuardado), Qt::UserRole);
        }
        fila << item;
      }
      rows_.appendRow(fila);
      const int r = rows_.rowCount() - 1;
      rows_.item(r, 0)->setEditable(Editable(r, columnas_[0].campo));
      rows_.item(r, 0)->setTextAlignment(Qt::AlignCenter);
      query_->Next();
    }
    query_->Close();
  } catch (const std::exception& e) {
    MostrarInfo(QString::fromUtf8(e.what()));
  }
  cargando_ = false;
  AjustarPrimeraColumna();
}

void TFPrestaShopAsociacionElementos::AjustarPrimeraColumna() {
  // The current row's cell holds the lookup button at its right edge: the
  // column is widened so that the widest value listed stays readable beside it.
  if (tipo_ < 0) return;
  const QFontMetrics fm = grid_->fontMetrics();
  int ancho = 0;
  for (int r = 0; r < rows_.rowCount(); ++r)
    if (auto* i = rows_.item(r, 0)) ancho = std::max(ancho, fm.horizontalAdvance(i->text()));
  // Room for the margins at both sides of the text. With a focus margin of 2 this is 2 * (2 + 1) +
  // 4 = 10, so a widest id of 30 pixels needs 40 plus the button. A column already wider is left
  // alone.
  const int margen = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + 4;
  const int necesario = ancho + margen + kAnchoBotonBusqueda;
  if (grid_->columnWidth(0) < necesario) grid_->setColumnWidth(0, necesario);
}

// Reads one row again through the type's own query, with the row's keys as the condition, and
// writes the answer over the cells and their saved values. For a property value the condition is
// AND PROPIEDAD_ = :K0 AND VALOR = :K1. The first column is left out because it may be what has
// changed. If the row is no longer found, the cells stay as they are.
void TFPrestaShopAsociacionElementos::RecargarFila(int row) {
  // The row as the link table holds it now.
  if (tipo_ < 0 || row < 0 || row >= rows_.rowCount()) return;
  const auto& t = Tipos()[static_cast<size_t>(tipo_)];
  std::vector<std::string> lines = {"WITH T1 AS ( "};
  for (const char* l : t.filas) lines.push_back(l);
  lines.push_back(") ");
  lines.push_back("SELECT * FROM T1 WHERE 1=1");
  std::vector<std::pair<std::string, std::string>> p;
  for (const auto& c : columnas_) {
    if (c.campo == columnas_[0].campo || c.campo == QStringLiteral("ENLAZADO") || c.campo == QStringLiteral("NOMBRE"))
      continue;
    const bool clave = std::string(t.clave) == S(c.campo) ||
                       std::any_of(t.claves.begin(), t.claves.end(),
                                   [&](const auto& k) { return S(c.campo) == k.first; }) ||
                       (tipo_ == 8 && c.campo == QStringLiteral("ARTICULO"));
    if (!clave) continue;
    lines.push_back("AND " + S(c.campo) + " = :K" + std::to_string(p.size()));
    p.push_back({"K" + std::to_string(p.size()), S(Campo(row, c.campo))});
  }
  cargando_ = true;
  try {
    if (!tr_->InTransaction()) tr_->StartTransaction();
    query_->Close();
    query_->SQL().Clear();
    for (const auto& l : lines) query_->SQL().Add(l);
    for (const auto& [n, v] : p) query_->ParamByName(n).SetString(v);
    query_->Open();
    if (!query_->Eof()) {
      for (size_t i = 0; i < columnas_.size(); ++i) {
        const auto& f = query_->FieldByName(S(columnas_[i].campo));
        const QString v = f.IsNull() ? QString() : Q(f.AsString());
        auto* item = rows_.item(row, static_cast<int>(i));
        item->setData(v, kGuardado);
        if (columnas_[i].campo == QStringLiteral("ENLAZADO")) {
          item->setData(v, Qt::UserRole);
          item->setData(v == QStringLiteral("S") ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        } else {
          item->setText(v);
        }
      }
      rows_.item(row, 0)->setEditable(Editable(row, columnas_[0].campo));
    }
    query_->Close();
  } catch (const std::exception& e) {
    MostrarInfo(QString::fromUtf8(e.what()));
  }
  cargando_ = false;
}

// Turning it on leaves filaEditada_ to the caller; turning it off forgets the row, so callers that
// still need the number copy it first. With the search controls disabled the condition cannot be
// changed under an open row.
void TFPrestaShopAsociacionElementos::EstablecerEdicion(bool on) {
  editando_ = on;
  if (!on) filaEditada_ = -1;
  for (QWidget* w : std::initializer_list<QWidget*>{edFiltro_, edDesde_, edHasta_, cbFiltro_, cbRango_})
    w->setEnabled(!on);
}

// One row at a time: entering another posts the one before it, and a refusal there refuses this
// one. With row 2 open, asking for row 5 posts row 2 first; asking for row 2 again simply
// succeeds.
bool TFPrestaShopAsociacionElementos::EntrarEdicion(int row) {
  if (tipo_ < 0 || row < 0 || row >= rows_.rowCount()) return false;
  if (editando_) {
    if (row == filaEditada_) return true;
    if (!Post()) return false;
  }
  EstablecerEdicion(true);
  filaEditada_ = row;
  return true;
}

// Puts a looked-up value into the row as if it had been typed. The text change comes back through
// the itemChanged handler, which finds the row already in editing and just adjusts the column
// width.
bool TFPrestaShopAsociacionElementos::Editar(int row, const QString& value) {
  if (!EntrarEdicion(row)) return false;
  rows_.item(row, 0)->setText(value);
  return true;
}

void TFPrestaShopAsociacionElementos::MarcarGuardada(int row) {
  for (int c = 0; c < rows_.columnCount(); ++c) {
    auto* i = rows_.item(row, c);
    if (!i) continue;
    i->setData(columnas_[static_cast<size_t>(c)].campo == QStringLiteral("ENLAZADO") ? i->data(Qt::UserRole)
                                                                                     : QVariant(i->text()),
               kGuardado);
  }
}

// Restores the cells from their saved values, without asking the database. cargando_ keeps the
// restored id from counting as typing, which would open the row again.
void TFPrestaShopAsociacionElementos::Cancelar() {
  if (!editando_) return;
  const int row = filaEditada_;
  cargando_ = true;
  for (int c = 0; c < rows_.columnCount(); ++c) {
    auto* i = rows_.item(row, c);
    if (!i) continue;
    const QString v = i->data(kGuardado).toString();
    if (columnas_[static_cast<size_t>(c)].campo == QStringLiteral("ENLAZADO")) {
      i->setData(v, Qt::UserRole);
      i->setData(v == QStringLiteral("S") ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    } else {
      i->setText(v);
    }
  }
  cargando_ = false;
  EstablecerEdicion(false);
}

// Returns the numbers of the question box: 6 saved, 7 nothing to save or changes dropped, 2 stay
// as you are. A Yes whose post is refused also becomes 2, so callers need to test just for 2.
int TFPrestaShopAsociacionElementos::PreguntarGuardarCambios() {
  if (comprobando_) return 2;  // the row's post waits for the shop: nothing else goes on meanwhile
  if (!editando_) return 7;
  const int r = Dialogs().Question(this, QString::fromUtf8("El último registro editado no se ha guardado.\n¿Desea guardarlo?"));
  if (r == 6) return Post() ? 6 : 2;
  if (r == 7) {
    Cancelar();
    return 7;
  }
  return 2;
}

// Writes the row in editing; true means that no row is left open. The steps run in order: the form
// of the id, another holder of it in the link table, the shop, then the upsert. A refusal that the
// user can correct returns false with the row still in editing, while a discarded check or a
// failed upsert restores the saved values first.
bool TFPrestaShopAsociacionElementos::Post() {
  if (comprobando_) return false;  // the post under way waits for the shop
  if (!editando_) return true;
  const int row = filaEditada_;
  const auto& t = Tipos()[static_cast<size_t>(tipo_)];
  const bool pago = tipo_ == 9;
  const std::string v = S(Campo(row, columnas_[0].campo).trimmed());
  // The check: an id (or module) that another element of the type holds is
  // refused; an id that is no whole number (an empty one removes the link)
  // skips it.
  const bool signo = !v.empty() && (v[0] == '-' || v[0] == '+');
  const std::string digitos = signo ? v.substr(1) : v;
  const bool numero = !pago && !digitos.empty() &&
                      std::all_of(digitos.begin(), digitos.end(), [](char c) { return c >= '0' && c <= '9'; });
  // What becomes of the text: "42" is a valid id and is checked. "0", "+5" and "99999999999" are
  // digits after any sign but give no usable id, and are refused below. "abc" is no number, passes
  // the checks and fails at the upsert. An empty text passes too and is stored as a null. For
  // payment methods the value is a module name and none of this applies.
  const std::optional<int32_t> entero = numero && !signo ? IdEntero(v) : std::nullopt;
  const int32_t idValor = entero.value_or(0);
  const bool id = idValor > 0;  // a shop id to check
  if (numero && !id) {
    // A number, but no shop id: signed, zero, or more than an id can be.
    Dialogs().Error(this, Q("El Id " + v + " no es un Id válido."));
    grid_->setFocus();
    return false;
  }
  if (pago || id) {
    std::string otro;
    try {
      if (!tr_->InTransaction()) tr_->StartTransaction();
      Sql(*query_, t.comprobar);
      if (pago) query_->ParamByName("MODULE").SetString(v);
      else query_->ParamByName("ID").SetInteger(idValor);
      // The statement excludes the row's own element by its keys, so all of them must be bound.
      // For offers the grid column is ARTICULO while the parameter is ARTICULO_, hence the swap.
      // The entero of this loop is the key's integer flag and hides the optional outside: with
      // true, as for OFERTA_, a text that is no number ends the check with EConvertError.
      for (const auto& [k, entero] : t.claves) {
        const QString campo = tipo_ == 8 && std::string(k) == "ARTICULO_" ? QStringLiteral("ARTICULO") : Q(k);
        const std::string x = S(Campo(row, campo));
        const std::optional<int32_t> n = entero ? IdEntero(x) : std::nullopt;
        if (entero && !n) throw qv::EConvertError(TextoNoEntero(x));
        if (entero) query_->ParamByName(k).SetInteger(*n);
        else query_->ParamByName(k).SetString(x);
      }
      query_->Open();
      if (!query_->Eof()) otro = qv::Trim(query_->FieldByName(t.clave).AsString());
      query_->Close();
    } catch (const qv::EConvertError& e) {
      MostrarInfo(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
      MostrarInfo(Q("Error en la base de datos al comprobar el Id " + v + ": " + e.what()));
    }
    if (!otro.empty()) {
      Dialogs().Error(this, Q("El Id " + v + " que está intentando asociar al elemento " +
                              S(Campo(row, Q(tipo_ == 8 ? "OFERTA_" : t.clave))) + " ya está asociado al elemento " +
                              otro + ".\nDebe asociar el elemento a otro Id."));
      cbTipo_->setCurrentIndex(tipo_ + 1);  // the post may come from a change of type
      grid_->setFocus();
      return false;
    }
    // Reached with a positive id in the cell. An emptied cell skips this whole block, so an
    // offer's id can be removed but not entered.
    if (tipo_ == 8) {
      Dialogs().Error(this, QString::fromUtf8("No se permite añadir un nuevo ID a la oferta. Solamente se permite "
                                              "eliminar el ID para volverla a exportar a PrestaShop desde la ventana "
                                              "de exportación."));
      return false;
    }
    // A new id is asked of the shop first.
    if (id && v != S(rows_.item(row, 0)->data(kGuardado).toString())) {
      // An id equal to the saved one does not get here, so changing the linked flag alone sends no
      // such request. A refusal keeps the row open to be corrected; a discard gives back the saved
      // values. Either way the post stops.
      const Comprobacion c = ComprobarEnTienda(row, v);
      if (c == Comprobacion::Rechazada) return false;
      if (c == Comprobacion::Descartada) {
        Cancelar();
        return false;
      }
    }
  }
  // The upsert, in the form's transaction (committed at the next reload).
  try {
    if (!tr_->InTransaction()) tr_->StartTransaction();
    qv::db::TIBSQL sql(ctx_.database, tr_.get());
    for (const char* l : t.modificar) sql.SQL().Add(l);
    // Columns that the statement does not name, such as NOMBRE, are passed over. For a property
    // value the parameters ID, PROPIEDAD_ and VALOR are bound. The first column uses the trimmed v
    // rather than the cell's text, and an empty text becomes a null, which for the id means no
    // link.
    for (const auto& c : columnas_) {
      const std::string n = S(c.campo);
      if (!sql.FindParam(n)) continue;
      const std::string text = c.campo == columnas_[0].campo ? v : S(Campo(row, c.campo));
      if (text.empty()) {
        sql.ParamByName(n).Clear();
      } else if (n == "ID") {
        const std::optional<int32_t> i = IdEntero(text);
        if (!i) throw qv::EConvertError(TextoNoEntero(text));
        sql.ParamByName(n).SetInteger(*i);
      } else {
        sql.ParamByName(n).SetString(text);
      }
    }
    sql.ExecQuery();
  } catch (const qv::EConvertError& e) {
    Cancelar();  // the row shows what the link table holds
    Dialogs().Error(this, QString::fromUtf8(e.what()));
    return false;
  } catch (const std::exception& e) {
    Cancelar();
    Dialogs().Error(this, Q(std::string("No se ha podido guardar el enlace en la base de datos: ") + e.what()));
    return false;
  }
  ++pendientes_;
  cargando_ = true;  // what follows changes items, which is no typing
  rows_.item(row, 0)->setText(Q(v));
  // The trimmed text has to be in the cell before it is marked as saved. Whether the id may be
  // typed is worked out after that, from the flag just posted: a product now linked gets its id
  // locked.
  MarcarGuardada(row);
  EstablecerEdicion(false);
  rows_.item(row, 0)->setEditable(Editable(row, columnas_[0].campo));
  cargando_ = false;
  AjustarPrimeraColumna();
  return true;
}

namespace {

// What the shop said of an id: unknown (404), or the failure that kept it
// from saying, or (combinations) the product the element belongs to.
struct RespuestaComprobacion {
  bool desconocido = false;
  std::string fallo;
  std::string producto;
};

// Runs on the worker thread, so it touches no widget and turns failures into fields of the result;
// an exception leaving the thread would end the program. A request that ends without an exception
// is enough to show that the id exists. The body is parsed for combinations alone, to learn their
// product.
RespuestaComprobacion PreguntarATienda(const qv::core::ShopSettings& s, const std::string& userAgent,
                                       const std::string& url, bool combinacion, qv::http::TlsMethod tls,
                                       const std::string& caFile, const std::shared_ptr<qv::http::HttpAbort>& abort) {
  RespuestaComprobacion r;
  try {
    auto client = qv::core::CrearClientePreautenticado();
    client.SetAbort(abort);
    client.SetTlsMethod(tls);
    if (!caFile.empty()) client.SetCaFile(caFile);
    qv::core::PrepararClienteGet(client, s, userAgent);
    const auto reply = qv::core::EnviarGet(client, url);
    if (combinacion) {
      const auto doc = qv::core::LeerRespuestaXml(reply.body);
      r.producto = qv::Trim(doc.DocumentElement().FindNode("combination").FindNode("id_product").Text());
    }
  } catch (const qv::http::EHttpProtocolError& e) {
    if (e.StatusCode() == 404) r.desconocido = true;
    else r.fallo = e.what();
  } catch (const std::exception& e) {
    r.fallo = e.what();
  }
  return r;
}

}  // namespace

TFPrestaShopAsociacionElementos::Comprobacion TFPrestaShopAsociacionElementos::ComprobarEnTienda(
    int row, const std::string& id) {
  const int b = TipoDeBusqueda(tipo_);
  // No shop to ask, no lookup type (offers), or payment methods, whose value is a module name: the
  // id is accepted without a request.
  if (!ctx_.tienda || b < 0 || b == 9) return Comprobacion::Aceptada;
  const std::string resource = TiposBusqueda()[static_cast<size_t>(b)].resource;
  const std::string tipo = Tipos()[static_cast<size_t>(tipo_)].caption;
  const qv::core::ShopContext tienda = ctx_.tienda();
  const qv::core::ShopSettings s = qv::core::ShopSettings::Read(tienda.settings);
  const std::string url = qv::core::ShopUrl(s, "/api/" + resource + "/" + qv::core::ShopId(id), "/?ws_key=");
  // The request runs on a thread of its own with a client of its own while
  // the window stays alive; a notice with "Cancelar" shows when it takes a
  // while, and the cancel ends the request at once.
  auto abort = std::make_shared<qv::http::HttpAbort>();
  RespuestaComprobacion r;
  bool cancelada = false;
  {
    QEventLoop bucle;
    QProgressDialog espera(this);
    espera.setObjectName(QStringLiteral("dlgComprobacionTienda"));
    espera.setWindowTitle(QStringLiteral("Quiventa Server"));
    espera.setLabelText(Q("Comprobando en la tienda online el Id " + id + " (" + tipo + ")..."));
    espera.setCancelButtonText(QStringLiteral("Cancelar"));
    espera.setRange(0, 0);
    espera.setWindowModality(Qt::WindowModal);
    espera.setAutoClose(false);
    espera.setAutoReset(false);
    std::atomic<bool> hecho{false};
    connect(&espera, &QProgressDialog::canceled, &bucle, [&] {
      cancelada = true;
      abort->Abort();
    });
    QTimer aviso;
    aviso.setSingleShot(true);
    connect(&aviso, &QTimer::timeout, &espera, [&] {
      if (!hecho) espera.show();
    });
    aviso.start(kEsperaAntesDeAviso);
    // Set before the loop runs: bucle.exec() lets events through, and with the flag up a second
    // Post returns false and PreguntarGuardarCambios returns 2, so neither a reload nor the
    // closing can pull the row away from the post that is waiting.
    comprobando_ = true;
    // What the request needs is copied into the lambda; r, hecho, bucle and abort are used by
    // reference, and the join inside the same block makes sure they outlive the thread.
    std::thread hilo([&, s, url, combinacion = tipo_ == 3, userAgent = tienda.userAgent, tls = ctx_.tls,
                      caFile = ctx_.caFile] {
      r = PreguntarATienda(s, userAgent, url, combinacion, tls, caFile, abort);
      hecho = true;
      // A queued call, because the loop belongs to the form's thread. It also covers a very quick
      // answer: the event waits until exec() is running, where a quit() made before that would be
      // lost.
      QMetaObject::invokeMethod(&bucle, [&bucle] { bucle.quit(); }, Qt::QueuedConnection);
    });
    bucle.exec();
    hilo.join();
    comprobando_ = false;
  }
  // The request ended by the cancel (an answer that came first stands).
  if (cancelada && !r.fallo.empty()) r.fallo = "comprobación cancelada por el usuario";
  if (r.desconocido) {
    Dialogs().Error(this, Q("La tienda online no tiene ningún elemento de tipo " + tipo + " con el Id " + id +
                            ".\nDebe asociar el elemento a otro Id."));
    grid_->setFocus();
    return Comprobacion::Rechazada;
  }
  if (!r.fallo.empty()) {
    // The shop could not say: the user keeps the row (Yes) or drops it (No).
    const int q = Dialogs().Question(
        this, Q("No se ha podido comprobar en la tienda online el Id " + id + " (" + tipo + "): " +
                qv::core::OcultarClave(r.fallo, s.key) + "\n¿Desea guardarlo de todos modos?"));
    // Yes accepts the id unchecked, for a combination even without comparing its product. No
    // discards the row's changes; any other answer refuses the post and leaves the row in editing.
    if (q == 6) return Comprobacion::Aceptada;
    return q == 7 ? Comprobacion::Descartada : Comprobacion::Rechazada;
  }
  // The id_product in the shop's reply must be the one shown in the row; a combination that exists
  // under another product is refused. Other types have no such column and skip the comparison.
  const std::string propio = S(Campo(row, QStringLiteral("ID_PRODUCT")));
  if (tipo_ == 3 && r.producto != propio) {
    Dialogs().Error(this, Q(TextoOtroProducto(id, propio, S(Campo(row, QStringLiteral("ARTICULO_"))))));
    grid_->setFocus();
    return Comprobacion::Rechazada;
  }
  return Comprobacion::Aceptada;
}

std::string TFPrestaShopAsociacionElementos::TextoOtroProducto(const std::string& id, const std::string& producto,
                                                               const std::string& articulo) {
  return "La combinación " + id + " no pertenece al producto " + producto + " del artículo " + articulo + ".";
}

// Dialogs are kept by type and product, for example "3:15" for the combinations of product 15, so
// a second lookup finds the earlier one. A combination dialog that was not accepted is dropped and
// built afresh next time. d refers into the map, so nothing may use it after the erase.
EleccionTienda TFPrestaShopAsociacionElementos::BuscarConDialogo(int tipo, const std::string& idProducto) {
  const std::string key = std::to_string(tipo) + ":" + idProducto;
  auto& d = busquedas_[key];
  if (!d) {
    if (tipo == 3)
      d = std::make_unique<TFPrestaShopBusquedaGenerica>(this, ctx_.settings, ctx_.layoutFile, idProducto, 3);
    else
      d = std::make_unique<TFPrestaShopBusquedaGenerica>(this, ctx_.settings, ctx_.layoutFile, TipoDeBusqueda(tipo));
    d->caFile = ctx_.caFile;
  }
  EleccionTienda e;
  if (d->exec() != QDialog::Accepted) {
    if (tipo == 3) busquedas_.erase(key);
    return e;
  }
  e.id = d->IdSeleccionado();
  e.texto = d->TextoSeleccionado();
  if (tipo == 3 && e.id >= 0) {
    // The product the chosen combination belongs to, as the shop listed it.
    int col = -1;
    // The column is found by its heading. If there is none, col stays -1, the second loop does not
    // run and idProducto stays empty, which BuscarElementoTienda then refuses as a different
    // product.
    for (int c = 0; c < d->Filas().columnCount(); ++c)
      if (d->Filas().headerData(c, Qt::Horizontal).toString() == QStringLiteral("ID Producto")) col = c;
    for (int r = 0; r < d->Filas().rowCount() && col >= 0; ++r)
      if (d->Filas().item(r, 0)->text().toInt() == e.id) e.idProducto = S(d->Filas().item(r, col)->text());
  }
  return e;
}

// Shared by the ellipsis button and F3. A product still linked is not editable and ends here
// without a message, as does a combination whose product id is not a decimal number. The chosen id
// is merely put into the row, so the duplicate and shop checks follow when it is posted.
void TFPrestaShopAsociacionElementos::BuscarElementoTienda(int row) {
  if (tipo_ < 0 || row < 0 || row >= rows_.rowCount()) return;
  if (tipo_ == 8) {
    Dialogs().Error(this, QString::fromUtf8("Solamente se permite la eliminación de códigos de ofertas para volverlas "
                                            "a exportar, no se permite asociar una tarifa existente!"));
    return;
  }
  if (!Editable(row, columnas_[0].campo)) return;
  std::string producto;
  if (tipo_ == 3) {
    // The lookup of this row's own product, built for it.
    producto = S(Campo(row, QStringLiteral("ID_PRODUCT")));
    if (!qv::http::IsDecimalId(producto)) return;
  }
  const EleccionTienda e = ctx_.buscar(tipo_, producto);
  // The choice goes into the row, which the next post writes.
  if (tipo_ == 9) {
    if (!e.texto.empty()) Editar(row, Q(e.texto));
    return;
  }
  // Nothing chosen (-1), or the empty row of an empty list (0, which no
  // shop element has): nothing is written.
  if (e.id <= 0) return;
  if (tipo_ == 3 && e.idProducto != producto) {
    Dialogs().Error(this, Q(TextoOtroProducto(std::to_string(e.id), producto, S(Campo(row, QStringLiteral("ARTICULO_"))))));
    return;
  }
  Editar(row, QString::number(e.id));
}

// Turns the linked flag of a product round and posts the row at once. A product without an id has
// nothing to link and is left alone. The shop removal comes last, after N has been written, so if
// it fails the product is already marked as unlinked. The id is read at the start and handed on to
// the removal.
void TFPrestaShopAsociacionElementos::CambiarEnlazado(int row) {
  if (tipo_ != 0 || row < 0 || row >= rows_.rowCount()) return;
  const QString id = Campo(row, QStringLiteral("ID"));
  if (id.isEmpty()) return;
  auto* item = rows_.item(row, ColumnaDe(QStringLiteral("ENLAZADO")));
  const QString antes = item->data(Qt::UserRole).toString();
  const bool estaba = antes == QStringLiteral("S");
  // Unlinking asks first: Cancel changes nothing; No only stops the
  // sending (flag 'N', the id kept); Yes also removes the product from the
  // shop and empties its id.
  int respuesta = 6;
  if (estaba) {
    respuesta = Dialogs().Question(this, QString::fromUtf8("¿Deseas desvincular el artículo de PrestaShop?\nEste "
                                                           "proceso eliminará el artículo en la tienda online y "
                                                           "desasociará su ID."));
    if (respuesta != 6 && respuesta != 7) return;
  }
  // Noted before EntrarEdicion, which would make it true in any case. A refused post must undo
  // just the flag in a row that held typed changes before, but the whole edit in a row opened by
  // this click.
  const bool yaEditada = editando_ && filaEditada_ == row;
  if (!EntrarEdicion(row)) return;
  auto poner = [item](const QString& v) {
    item->setData(v, Qt::UserRole);
    item->setData(v == QStringLiteral("S") ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  };
  poner(estaba ? QStringLiteral("N") : QStringLiteral("S"));
  if (!Post()) {
    // Refused: the flag shows what it showed before; a row edited before
    // keeps its other changes.
    if (editando_ && yaEditada) poner(antes);
    else Cancelar();
    return;
  }
  if (estaba && respuesta == 6) EliminarDeTienda(row, id);
}

void TFPrestaShopAsociacionElementos::EliminarDeTienda(int row, const QString& id) {
  if (!ctx_.tienda) return;
  // What the removal logs as an error is also what the user is told.
  qv::core::ShopContext tienda = ctx_.tienda();
  std::string fallo;
  // The context is a local copy whose log is wrapped: errors are also kept in fallo, the last one
  // winning, and messages go on to the former log if there is one. That function is captured
  // before the assignment replaces it.
  tienda.log = [&fallo, escribir = tienda.log](uint8_t nivel, bool usuario, const std::string& categoria,
                                               const std::string& origen, const std::string& mensaje) {
    if (nivel == qv::core::kLogError) fallo = mensaje;
    if (escribir) escribir(nivel, usuario, categoria, origen, mensaje);
  };
  bool ok = false;
  try {
    if (!tr_->InTransaction()) tr_->StartTransaction();
    // The removal works through the form's query, so what it changes in the database belongs to
    // the same transaction as the posted rows.
    ok = qv::core::EliminarProductoTienda(tienda, id.toLongLong(), *query_);
  } catch (const std::exception& e) {
    fallo = "Error al eliminar el artículo con el ID " + S(id) + ": " + e.what();
    tienda.Log(qv::core::kLogError, "Sistema", fallo);
  }
  if (ok) {
    // The shop product is gone: its emptied link row is committed at once,
    // with the rows posted before it.
    Confirmar();
    RecargarFila(row);
    Dialogs().Information(this, QStringLiteral("Artículo con ID ") + id +
                                    QString::fromUtf8(" eliminado correctamente de la tienda online!"));
    return;
  }
  // Refused or failed: nothing is undone (the rows posted before and the
  // flag 'N' wait for the next reload's commit) and the id stays.
  if (fallo.empty()) {
    // A false result without a logged error still needs a text for the user and an entry in the
    // log.
    fallo = "La tienda online no ha eliminado el artículo con ID " + S(id) + ".";
    tienda.Log(qv::core::kLogError, "Sistema", fallo);
  }
  const QString texto =
      Q(fallo) + QString::fromUtf8("\nEl artículo queda desvinculado (Enlazado N) y conserva su ID.");
  MostrarInfo(Q(fallo));
  RecargarFila(row);
  Dialogs().Error(this, texto);
}

// Exports the rows as loaded, so the filter in force applies; the field names go along in model
// column order.
bool TFPrestaShopAsociacionElementos::ExportarFichero(const QString& path, int kind) {
  const bool ok = ExportarModelo(rows_, Campos(), path, kind);
  MostrarInfo(ok ? QStringLiteral("La tabla se ha exportado correctamente")
                 : QStringLiteral("Ha ocurrido un error al exportar la tabla"));
  return ok;
}

}  // namespace qv::gui
