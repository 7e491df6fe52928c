/*
 * Lists the shop elements of one chosen type that have no link row in the database yet, and
 * imports the ones the user marks. Choosing a type rebuilds the columns, asks the shop's web
 * service for the list and turns its XML into rows of rows_; the grid shows them through proxy_,
 * which filters and sorts, so view rows must be mapped to source rows before use. An import
 * fetches each marked visible element again by id, hands its XML to that type's routine and then
 * reloads the list. tipo_ indexes Tipos() and steers all of this, with -1 for no type. Loads and
 * runs process window events halfway, so ocupado_ keeps a second one from starting and the form
 * from closing. Both share one HTTP client, one transaction and one query.
 */
#include "gui/import/ImportForm.h"

#include <QApplication>
#include <algorithm>
#include <map>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTime>
#include <QVBoxLayout>

#include "business/catalogue/Familia.h"
#include "business/catalogue/Propiedad.h"
#include "business/customers/Cliente.h"
#include "core/ElementReads.h"
#include "core/LogFiles.h"
#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "core/StockUpdates.h"
#include "core/StringsUtils.h"
#include "core/UpdateReadiness.h"
#include "gui/shell/GridForms.h"
#include "gui/shell/WindowPlacement.h"
#include "gui/shell/OrderReceipt.h"
#include "gui/shell/PendingOrders.h"
#include "platform/http/Url.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ArticuloCargado.h"
#include "transform/CatalogoImport.h"
#include "transform/ClienteImport.h"
#include "transform/CombinacionImport.h"
#include "transform/ProductoImport.h"

namespace qv::gui {

namespace {

// Both conversions take the std::string as UTF-8, which is also what the accented literals passed
// through them must be.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// The mark itself ("S", "N" or empty) is kept under this role of column 0; the check state beside
// it is only what the grid draws.
constexpr int kRolMarca = Qt::UserRole + 1;
// Serves both as the form's object name and as its key in the layout file, so a change here would
// lose the layouts already saved.
const char* const kFormulario = "FPrestaShopImportacion";

// A failure of the database, told as one (the system's message after it).
std::string TextoErrorBaseDatos(const std::string& message) { return "Error en la base de datos: " + message; }

// An absent field reads as empty text, so callers need no test for a missing node.
std::string Texto(const qv::XmlNode& e, const char* field) {
  const qv::XmlNode n = e.FindNode(field);
  return n ? n.Text() : std::string();
}

// The first `n` characters of a text (whole characters, never part of one).
QString Cortar(const QString& text, int n) {
  // In UCS-4 each character is one unit, so a cut can't split one that QString holds as two (an
  // emoji, for example).
  QList<uint> chars = text.toUcs4();
  if (chars.size() <= n) return text;
  chars.resize(n);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), n);
}

// An absent number reads as 0.
double Numero(const std::string& text) { return qv::Trim(text).empty() ? 0 : qv::TextToReal(text); }

// The record of an element that was not imported: the type's prefix naming
// the element ("Error al importar el producto " + id), then why. A reason
// that the import gives under the same words without the element ("Error
// al importar el producto: ...") takes the element in place of a second
// prefix; one that names the element already stands as it is.
std::string TextoFallo(const std::string& prefijo, const std::string& id, const std::string& motivo) {
  // Example with the prefix "Error al importar el producto " and id 12: the reason "sin nombre"
  // becomes "Error al importar el producto 12: sin nombre". Types with an empty prefix give the
  // reason alone, without the id.
  if (prefijo.empty()) return motivo;
  const std::string palabras = prefijo.substr(0, prefijo.size() - 1);  // without its closing blank
  // The reason is taken from just after its colon, blank included: "Error al importar el producto:
  // sin nombre" becomes "Error al importar el producto 12: sin nombre".
  if (motivo.rfind(palabras + ":", 0) == 0) return prefijo + id + ":" + motivo.substr(palabras.size() + 1);
  const std::string nombrado = prefijo + id;
  // The character after the id must end it. Without that test, a reason naming product 123 would
  // pass as one that already names product 12.
  if (motivo.rfind(nombrado, 0) == 0 && (motivo.size() == nombrado.size() || motivo[nombrado.size()] == ' ' ||
                                         motivo[nombrado.size()] == ':'))
    return motivo;
  return nombrado + ": " + motivo;
}

}  // namespace

// The context holds a pointer into data and callbacks that capture it by reference, so data must
// outlive the context and the form built on it.
ContextoImportacion ContextoDeModulo(qv::core::TPrestaShopServerData& data) {
  ContextoImportacion c{data.Settings()};
  c.database = &data.Conexiones().AlmacenDB;
  c.layoutFile = data.RutaConfigForms();
  // A failed read is swallowed and the value data already holds is returned, so the form opens
  // even when the setting can't be read.
  c.decimales = [&data] {
    try {
      qv::core::LeerNumeroDecimales(data.Settings(), *data.QueryQuiventa, data.NumeroDecimales);
    } catch (const std::exception&) {
    }
    return data.NumeroDecimales;
  };
  c.tienda = [&data] { return data.Tienda(); };
  c.tls = data.MetodoSSL();
  return c;
}

// The position of an entry is its type number: the switches on the type, the prefixes of the
// failure messages and the type list (entry + 1) all rely on it. Reordering or inserting here
// means changing them too. The table and column names go straight into the SQL of
// ElementoEnlazado.
const std::vector<TFPrestaShopImportacion::Tipo>& TFPrestaShopImportacion::Tipos() {
  static const std::vector<Tipo> tipos = {
      {"Productos", "products", "product", "PS_ARTICULO", "ID_PRODUCT"},
      {"Propiedades", "product_options", "product_option", "PS_PROPIEDAD", "ID_PRODUCT_OPTION"},
      {"Valores de propiedades", "product_option_values", "product_option_value", "PS_VALOR_PROP",
       "ID_PRODUCT_OPTION_VALUE"},
      {"Clientes", "customers", "customer", "PS_CLIENTE", "ID_CLIENT"},
      {"Categorias", "categories", "category", "PS_CATEGORIA", "ID_CATEGORIA"},
      {"Combinaciones - Desgloses", "combinations", "combination", "PS_COMBINACION", "ID_COMBINACION"},
      {"Pedidos", "orders", "order", "PS_PEDIDO", "ID_ORDER"},
  };
  return tipos;
}

// For types 0 to 4 the field names are also sent to the shop as the list of fields to return, so
// they must be names its web service knows. Types 5 and 6 ask for full elements, so their columns
// may have names that AnadirFila makes up, such as "valor1". Titles must differ within a type,
// because ObtenerCampoColumna finds the field by its title.
std::vector<TFPrestaShopImportacion::Columna> TFPrestaShopImportacion::ColumnasTipo(int tipo) {
  auto u = [](const char* s) { return QString::fromUtf8(s); };
  std::vector<Columna> c;
  // With no type there is a single column, without a field, whose title tells the user what to do.
  if (tipo < 0) return {{QString(), u("Seleccionar tipo de elemento"), 658}};
  // The mark stays in column 0 and the id in column 1 for every type: Campo, Marca, the cell click
  // and the proxy's numeric column count on it.
  c = {{u("importar"), u("Importar"), 50}, {u("id"), u("ID"), 30}};
  std::vector<Columna> mas;
  switch (tipo) {
    case 0:
      mas = {{u("name"), u("Nombre"), 150},        {u("price"), u("Precio"), 60},
             {u("ecotax"), u("Ecotasa"), 60},      {u("description"), u("Descripción"), 60},
             {u("description_short"), u("Resumen"), 60}, {u("weight"), u("Peso"), 40},
             {u("id_manufacturer"), u("ID Marca"), 40}, {u("id_category_default"), u("Categoria defecto"), 90},
             {u("id_tax_rules_group"), u("Grupo de IVA"), 80}};
      break;
    case 1: mas = {{u("name"), u("Nombre"), 200}, {u("public_name"), u("Descripción"), 200}}; break;
    case 2: mas = {{u("id_attribute_group"), u("Cód. Propiedad"), 80}, {u("name"), u("Valor"), 100}}; break;
    case 3:
      mas = {{u("firstname"), u("Nombre"), 100}, {u("lastname"), u("Apellidos"), 200}, {u("email"), u("Email"), 150}};
      break;
    case 4: mas = {{u("name"), u("Nombre"), 200}}; break;
    case 5:
      // There is room for two property values per combination; AnadirFila leaves out combinations
      // with more.
      mas = {{u("id_product"), u("ID articulo"), 60},        {u("id_attribute_group1"), u("ID propiedad 1"), 80},
             {u("id_product_option_value1"), u("ID valor 1"), 50}, {u("valor1"), u("Valor"), 60},
             {u("id_attribute_group2"), u("ID propiedad 2"), 80}, {u("id_product_option_value2"), u("ID valor 2"), 50},
             {u("valor2"), u("Valor 2"), 60},              {u("price"), u("Impacto"), 60},
             {u("quantity"), u("Stock"), 60}};
      break;
    case 6:
      mas = {{u("current_state"), u("Estado"), 140},
             {u("reference"), u("Referencia"), 80},
             {u("id_customer"), u("ID Cliente"), 60},
             {u("id_carrier"), u("ID transportista"), 80},
             {u("id_address_delivery"), u("Dir. Envío"), 60},
             {u("date_add"), u("Fecha pedido"), 80},
             {u("total_shipping_tax_excl"), u("Portes s/IVA"), 70},
             {u("total_shipping_tax_incl"), u("Portes"), 50},
             {u("total_discounts_tax_incl"), u("Dto (€)"), 60},
             {u("total_paid_tax_excl"), u("Subtotal"), 80},
             {u("total_paid_tax_incl"), u("Importe total"), 80}};
      break;
    default: break;
  }
  c.insert(c.end(), mas.begin(), mas.end());
  return c;
}

// Reads the settings, opens the HTTP client and the database objects, builds the controls and
// connects them, and ends with a first pass of CambiarTipoElemento, which needs all of these in
// place.
TFPrestaShopImportacion::TFPrestaShopImportacion(ContextoImportacion ctx, QWidget* parent)
    : QDialog(parent), ctx_(std::move(ctx)) {
  setObjectName(QString::fromLatin1(kFormulario));
  setWindowTitle(QString::fromUtf8("PrestaShop - Importación"));
  setMinimumSize(781, 702);
  resize(804, 702);

  // The settings as they stand now; a later save reaches the next form.
  shop_ = qv::core::ShopSettings::Read(ctx_.settings);
  auto ini = ctx_.settings.Get();
  userAgent_ = ini ? ini->ReadString("PrestaShop", "UserAgent", qv::core::kUserAgentPorDefecto)
                   : qv::core::kUserAgentPorDefecto;
  // The limits of the order range stay as text, since they only go into the request's URL. Without
  // a settings file the same defaults apply as for a missing key.
  pedidoMinimo_ = qv::Trim(ini ? ini->ReadString("PrestaShop", "Pedido minimo", "1") : "1");
  pedidoMaximo_ = qv::Trim(ini ? ini->ReadString("PrestaShop", "Pedido maximo", "50000000000") : "50000000000");
  // When set, the order list leaves out orders whose state EstadoPedidoAceptado turns down.
  pedidosEstado_ = ini && ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
  if (ctx_.decimales) decimales_ = ctx_.decimales();

  http_ = std::make_unique<qv::http::HttpClient>(qv::core::CrearClientePreautenticado());
  http_->SetTlsMethod(ctx_.tls);
  if (!ctx_.caFile.empty()) http_->SetCaFile(ctx_.caFile);
  tr_ = std::make_unique<qv::db::TIBTransaction>(ctx_.database);
  // Reads see what other connections have committed, and a row locked by another transaction fails
  // at once instead of making the form wait.
  tr_->SetParams({"read_committed", "rec_version", "nowait"});
  query_ = std::make_unique<qv::db::TIBQuery>(ctx_.database, tr_.get());

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->addWidget(CabeceraPrestaShop(this, QString::fromUtf8("Importación"), QString::fromUtf8("Importación")));

  auto* sel = new QHBoxLayout;
  sel->addWidget(new QLabel(QStringLiteral("Tipo de elemento:"), this));
  cbTipo_ = new QComboBox(this);
  cbTipo_->setObjectName(QStringLiteral("cbTipoElemento"));
  cbTipo_->addItem(QStringLiteral("-- SELECCIONAR --"));
  for (const auto& t : Tipos()) cbTipo_->addItem(QString::fromUtf8(t.caption));
  cbTipo_->setMinimumWidth(220);
  // The filter keeps the arrow keys from changing the type, as each change would send a request to
  // the shop.
  cbTipo_->installEventFilter(this);
  sel->addWidget(cbTipo_);
  bRefresh_ = new QPushButton(QStringLiteral("Refrescar"), this);
  bRefresh_->setObjectName(QStringLiteral("bRefresh"));
  sel->addWidget(bRefresh_);
  sel->addStretch(1);
  root->addLayout(sel);

  const ControlesFiltro filtro = CrearControlesFiltro(this);
  edFiltro_ = filtro.edFiltro;
  cbFiltro_ = filtro.cbCampoFiltro;
  edDesde_ = filtro.edRangoDesde;
  edHasta_ = filtro.edRangoHasta;
  cbRango_ = filtro.cbCampoRango;
  cbFiltro_->setMinimumWidth(130);
  cbRango_->setMinimumWidth(130);
  auto* fl = new QHBoxLayout;
  const std::pair<const char*, std::pair<QWidget*, int>> campos[] = {
      {"Buscar:", {edFiltro_, 2}}, {"Campo:", {cbFiltro_, 1}}, {"Desde:", {edDesde_, 1}},
      {"Hasta:", {edHasta_, 1}},   {"Campo:", {cbRango_, 1}}};
  for (const auto& [etiqueta, control] : campos) {
    fl->addWidget(new QLabel(QString::fromLatin1(etiqueta), this));
    fl->addWidget(control.first, control.second);
  }
  bBuscar_ = new QPushButton(QStringLiteral("Buscar"), this);
  bBuscar_->setObjectName(QStringLiteral("bBuscar"));
  fl->addWidget(bBuscar_);
  root->addLayout(fl);

  panelGrid_ = new QWidget(this);
  panelGrid_->setObjectName(QStringLiteral("panelGrid"));
  auto* gl = new QVBoxLayout(panelGrid_);
  gl->setContentsMargins(0, 0, 0, 0);
  proxy_.setSourceModel(&rows_);
  proxy_.setFilterCaseSensitivity(Qt::CaseInsensitive);
  // Column 1 is the id, which has to sort as a number: as text, 10 would come before 9.
  proxy_.SetColumnaNumerica(1);
  grid_ = new QTableView(panelGrid_);
  grid_->setObjectName(QStringLiteral("dbgPrestaShop"));
  grid_->setModel(&proxy_);
  // Cells can't be edited; marks change only through the click handlers below.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->verticalHeader()->setDefaultSectionSize(17);
  grid_->horizontalHeader()->setSectionsMovable(true);
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->setWordWrap(true);
  gl->addWidget(grid_, 1);
  bImportar_ = new QPushButton(QStringLiteral("Importar elementos seleccionados"), panelGrid_);
  bImportar_->setObjectName(QStringLiteral("bImportar"));
  gl->addWidget(bImportar_, 0, Qt::AlignLeft);
  root->addWidget(panelGrid_, 1);

  info_ = std::make_unique<AreaInfo>(this, 110);
  sbInfo_ = info_->sbInfo();
  progress_ = info_->pbCarga();
  bMaximizar_ = info_->bMaximizarInfo();
  memo_ = info_->mInfo();
  root->addWidget(sbInfo_);
  status_ = new QStatusBar(this);
  status_->setObjectName(QStringLiteral("StatusBar1"));
  status_->setSizeGripEnabled(false);
  root->addWidget(status_);

  // activated fires on a choice by the user, even of the type already shown, and not when code
  // sets the index.
  connect(cbTipo_, &QComboBox::activated, this, [this](int) { CambiarTipoElemento(); });
  connect(bRefresh_, &QPushButton::clicked, this, [this] { CambiarTipoElemento(); });
  connect(bBuscar_, &QPushButton::clicked, this, [this] { AplicarFiltro(); });
  connect(bImportar_, &QPushButton::clicked, this, [this] { bImportarClick(); });
  connect(grid_, &QTableView::clicked, this,
          [this](const QModelIndex& i) { dbgPrestaShopCellClick(i.row(), i.column()); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
    // The header is checked against ocupado_ by itself, and the index against columnas_, before it
    // is used as a subscript.
    if (ocupado_ || logical < 0 || logical >= static_cast<int>(columnas_.size())) return;
    // The title of the mark column marks or unmarks the visible rows instead of sorting by them.
    if (columnas_[static_cast<size_t>(logical)].campo == QStringLiteral("importar")) {
      MarcarTodos();
      return;
    }
    // The flag is handed to the sectionMoved handler below, which gets it together with the two
    // positions.
    tituloPulsado_ = true;
    OrdenarPorCampo(columnas_[static_cast<size_t>(logical)].campo);
  });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int desde, int hasta) {
    DeshacerMovimientoTrasTitulo(grid_->horizontalHeader(), tituloPulsado_, desde, hasta);
  });
  InstalarBusquedaEnter(this, [this] {
    if (!ocupado_) AplicarFiltro();
  });
  // The field names are gathered at the time of use, since columnas_ changes with the type.
  InstalarSelectorColumnas(grid_, [this] {
    std::vector<QString> campos;
    for (const auto& c : columnas_) campos.push_back(c.campo);
    return campos;
  });
  RecordarVentana(this, ctx_.layoutFile, kFormulario);

  // The list still stands on "-- SELECCIONAR --", so this gives type -1: the one-column grid, and
  // no request to the shop.
  CambiarTipoElemento();
}

// The query is released first because it works over the transaction. The rollback sits in a try
// because an exception leaving a destructor would end the program.
TFPrestaShopImportacion::~TFPrestaShopImportacion() {
  query_.reset();
  try {
    if (tr_ && tr_->InTransaction()) tr_->Rollback();
  } catch (const std::exception&) {
    // the connection is gone, and the transaction with it
  }
}

// Called at the end of each load, whether it went well or not. If the commit fails, a rollback is
// tried so that the next load doesn't inherit the open transaction; a failure of that one is
// ignored, as the first error is the one shown.
void TFPrestaShopImportacion::Confirmar() {
  // The link-table reads of a load end here; a lost connection is told.
  try {
    if (tr_->InTransaction()) tr_->Commit();
  } catch (const std::exception& e) {
    try {
      if (tr_->InTransaction()) tr_->Rollback();
    } catch (const std::exception&) {
    }
    MostrarInfo(Q(TextoErrorBaseDatos(e.what())));
  }
}

// Escape, the close button, accept and reject all come through here in a QDialog, so this one test
// keeps the window open while work that uses its members is still on the stack.
void TFPrestaShopImportacion::done(int r) {
  if (ocupado_) return;  // not while a load or a run goes on
  QDialog::done(r);
}

bool TFPrestaShopImportacion::eventFilter(QObject* o, QEvent* e) {
  // The type changes only by choosing it from the list.
  if (o == cbTipo_ && e->type() == QEvent::KeyPress) {
    // Returning true swallows the key; other keys go on to the base class.
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Up || k == Qt::Key_Down) return true;
  }
  return QDialog::eventFilter(o, e);
}

// Disabling the controls stops the clicks, while the ocupado_ flag stops what reaches the form by
// other ways, such as Enter in the search or a direct call to CambiarTipoElemento.
void TFPrestaShopImportacion::Ocupar(bool on) {
  ocupado_ = on;
  for (QWidget* w : std::initializer_list<QWidget*>{cbTipo_, bRefresh_, bBuscar_, bImportar_}) w->setEnabled(!on);
  grid_->setEnabled(!on);
}

void TFPrestaShopImportacion::MostrarInfo(const QString& text) {
  info_->MostrarInfo(text);
}

// The log always gets the text; memo decides whether the user sees it in the form as well.
void TFPrestaShopImportacion::Registrar(uint8_t level, const std::string& text, bool memo) {
  if (memo) MostrarInfo(Q(text));
  qv::core::EscribirLog(level, true, "Sistema", "-", text);
}

// Gives the import routines a shop context whose messages also reach the memo when they are meant
// for the user. The earlier log function is copied into the lambda before c.log is replaced, so
// the wrapper calls that one and not itself. The lambda holds this, so the context must not
// outlive the form.
qv::core::ShopContext TFPrestaShopImportacion::TiendaConMemo() {
  qv::core::ShopContext c = ctx_.tienda();
  c.log = [this, log = c.log](uint8_t nivel, bool usuario, const std::string& categoria, const std::string& origen,
                              const std::string& mensaje) {
    if (log) log(nivel, usuario, categoria, origen, mensaje);
    if (usuario) MostrarInfo(Q(mensaje));
  };
  return c;
}

// row is a row of rows_, not of the grid. An unknown field or a row out of range gives empty text;
// column 0 has no text of its own and gives its mark.
QString TFPrestaShopImportacion::Campo(int row, const QString& field) const {
  const int c = ColumnaDe(field);
  if (c < 0 || row < 0 || row >= rows_.rowCount()) return {};
  if (c == 0) return Marca(row);
  return rows_.item(row, c) ? rows_.item(row, c)->text() : QString();
}

QString TFPrestaShopImportacion::Marca(int row) const {
  auto* i = rows_.item(row, 0);
  return i ? i->data(kRolMarca).toString() : QString();
}

// Sets both roles together, so the box drawn and the mark that the import reads can't differ.
void TFPrestaShopImportacion::PonerMarca(int row, const QString& mark) {
  auto* i = rows_.item(row, 0);
  if (!i) return;
  i->setData(mark, kRolMarca);
  i->setData(mark == QStringLiteral("S") ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// The position in columnas_ is also the column number in rows_, as CrearDataSet and AnadirFila
// follow the same order. Gives -1 for a field the type doesn't have.
int TFPrestaShopImportacion::ColumnaDe(const QString& field) const {
  for (size_t i = 0; i < columnas_.size(); ++i)
    if (columnas_[i].campo == field) return static_cast<int>(i);
  return -1;
}

QString TFPrestaShopImportacion::ObtenerCampoColumna(const QString& title) const {
  for (const auto& c : columnas_)
    if (c.titulo == title) return c.campo;
  return {};
}

// --- Types, columns and the list ---------------------------------------------

void TFPrestaShopImportacion::CambiarTipoElemento() {
  if (ocupado_) return;
  cbTipo_->setEnabled(false);
  // Must come before tipo_ changes: the layout is saved under the caption and the fields of the
  // type being left.
  GuardarConfiguracionGrid();
  // Entry 0 of the list is "-- SELECCIONAR --", so it gives -1, and "Productos", entry 1, gives
  // type 0.
  tipo_ = cbTipo_->currentIndex() - 1;
  ultimoCampo_.clear();
  ascendente_ = true;
  grid_->horizontalHeader()->setSortIndicatorShown(false);
  CrearColumnas();
  // Loads before CargarCamposFiltro empties the filter lists, because the request for combinations
  // still reads the field chosen there.
  CargarElementos();
  CargarCamposFiltro();
  // The saved layout takes in the two field lists, so it is read once they are filled; the filter
  // comes last and works with whatever was restored.
  LeerConfiguracionGrid();
  AplicarFiltro();
  cbTipo_->setEnabled(!ocupado_);
}

void TFPrestaShopImportacion::CrearColumnas() {
  try {
    columnas_ = ColumnasTipo(tipo_);
    CrearDataSet();
  } catch (const std::exception& e) {
    MostrarInfo(QStringLiteral("Exception: ") + QString::fromUtf8(e.what()));
  }
}

// Runs once when the columns are made and again when a good reply arrives. A failed request
// therefore leaves the grid empty under the new type's titles, not showing the rows of the former
// one.
void TFPrestaShopImportacion::CrearDataSet() {
  ultimoCampo_.clear();
  ascendente_ = true;
  // Sorting by column -1 puts the proxy back in the order of the source rows, which is the shop's
  // order by id.
  proxy_.sort(-1);
  // clear() drops the columns and titles along with the rows, so both are set again right after.
  rows_.clear();
  rows_.setColumnCount(static_cast<int>(columnas_.size()));
  for (size_t i = 0; i < columnas_.size(); ++i)
    rows_.setHeaderData(static_cast<int>(i), Qt::Horizontal, columnas_[i].titulo);
  auto* h = grid_->horizontalHeader();
  for (int v = 0; v < h->count(); ++v) {
    const int l = h->logicalIndex(v);
    if (l != v) h->moveSection(v, l);
  }
  for (size_t i = 0; i < columnas_.size(); ++i) {
    grid_->setColumnHidden(static_cast<int>(i), false);
    grid_->setColumnWidth(static_cast<int>(i), AnchoColumna(grid_, columnas_[i].titulo, columnas_[i].ancho));
  }
  rows_.setHeaderData(0, Qt::Horizontal, tipo_ < 0 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter),
                      Qt::TextAlignmentRole);
  h->setStretchLastSection(tipo_ < 0);
}

void TFPrestaShopImportacion::CargarElementos() {
  // New rows come unmarked, so the next click on the mark title must mark them all.
  marcarTodos_ = false;
  if (tipo_ < 0) return;
  try {
    std::string display = "full";
    // Types 0 to 4 ask only for the fields of their columns; type 1, for example, gives
    // "id,name,public_name". The mark is the form's own column and is left out.
    if (tipo_ <= 4) {
      display.clear();
      for (const auto& c : columnas_) {
        if (c.campo == QStringLiteral("importar")) continue;
        if (!display.empty()) display += ",";
        display += S(c.campo);
      }
    }
    CargarElementosPrestaShop(Tipos()[static_cast<size_t>(tipo_)].resource, display);
  } catch (const std::exception& e) {
    MostrarInfo(QStringLiteral("Exception: ") + QString::fromUtf8(e.what()));
  }
}

// The import routines use this same client, so its headers are cleared and set again for each
// request; otherwise those of an earlier one would go along.
qv::http::HttpResponse TFPrestaShopImportacion::Get(const std::string& url) {
  http_->RequestHeaders().Clear();
  qv::core::PrepararClienteGet(*http_, shop_, userAgent_);
  return qv::core::EnviarGet(*http_, url);
}

// Asks for the list, counts the rows to come, adds them and ends the reading transaction. Failures
// of the request, the XML or the database end as a text in the memo and don't reach the caller.
void TFPrestaShopImportacion::CargarElementosPrestaShop(const std::string& resource, const std::string& display) {
  Ocupar(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Whatever happens below, the form is usable again afterwards.
  struct FinDeCarga {
    TFPrestaShopImportacion* f;
    ~FinDeCarga() {
      QApplication::restoreOverrideCursor();
      f->Ocupar(false);
    }
  } fin{this};
  std::string path;
  if (resource == "orders") {
    // The brackets with a comma mean a range to the web service: the defaults give
    // filter[id]=[1,50000000000].
    path = "/api/orders/?display=full&filter[id]=[" + qv::http::UrlEncode(pedidoMinimo_) + "," +
           qv::http::UrlEncode(pedidoMaximo_) + "]";
  } else if (resource == "combinations") {
    path = "/api/combinations/?display=full";
    // A search by product is sent to the shop as well, because each combination listed costs a
    // further request for its values; fewer combinations make the load much shorter.
    if (cbFiltro_->currentIndex() >= 0 && ObtenerCampoColumna(cbFiltro_->currentText()) == QStringLiteral("id_product")) {
      // The trimmed text goes back into the box, so the filter applied after the load compares
      // with the same text that was sent.
      edFiltro_->setText(edFiltro_->text().trimmed());
      if (!edFiltro_->text().isEmpty()) path += "&filter[id_product]=" + qv::http::UrlEncode(S(edFiltro_->text()));
    }
  } else {
    path = "/api/" + resource + "/?display=[" + display + "]";
  }
  // The key goes in by ShopUrl after this, so filters and sorting have to be in the path by now.
  path += "&sort=[id_ASC]";
  const std::string url = qv::core::ShopUrl(shop_, path, "&ws_key=");
  MostrarInfo(Q(qv::core::TextoEnviandoPeticion(url) + "."));
  // Declared outside the try so that the last handler can show what had arrived when, for
  // instance, the XML can't be read.
  std::string body;
  try {
    const auto reply = Get(url);
    body = reply.body;
    if (reply.statusCode != 200) {
      MostrarInfo(Q(qv::core::TextoErrorEstado(body)));
    } else {
      const auto doc = qv::core::LeerRespuestaXml(body);
      const qv::XmlNode lista = doc.DocumentElement().FindNode(resource);
      CrearDataSet();
      grid_->setUpdatesEnabled(false);
      // A first pass only counts, so the bar has its full range before rows are added. It skips
      // what AnadirFila leaves out without moving the bar: elements already linked and
      // combinations whose product isn't.
      int total = 0;
      for (auto e = lista ? lista.ChildNodes().First() : qv::XmlNode(); e; e = e.NextSibling()) {
        if (e.NodeType() != qv::XmlNodeType::Element) continue;
        if (ElementoEnlazado(Texto(e, "id"))) continue;
        if (resource == "combinations" && !ProductoEnlazado(Texto(e, "id_product"))) continue;
        ++total;
      }
      progress_->setRange(0, total);
      progress_->setValue(0);
      try {
        for (auto e = lista ? lista.ChildNodes().First() : qv::XmlNode(); e; e = e.NextSibling()) {
          if (e.NodeType() != qv::XmlNodeType::Element) continue;
          if (!ElementoEnlazado(Texto(e, "id"))) AnadirFila(e);
          // Keeps the window painted during a long load; the controls are disabled meanwhile, so
          // the events let in can't start another.
          QApplication::processEvents();
        }
      } catch (...) {
        // Drawing has to come back on before the error goes on to the handlers outside, or the
        // grid would stay frozen.
        grid_->setUpdatesEnabled(true);
        throw;
      }
      grid_->setUpdatesEnabled(true);
      // With nothing to count the bar stays idle (0..0 would draw it busy).
      if (progress_->maximum() <= progress_->minimum()) progress_->setRange(0, 1);
      progress_->setValue(0);
      MostrarInfo(QStringLiteral("Datos cargados correctamente."));
    }
  } catch (const qv::http::EHttpReadTimeout& e) {
    // The key is part of the URL, so it is taken out of error texts before they are shown.
    MostrarInfo(Q(qv::core::OcultarClave(qv::core::TextoTiempoSuperado(e.what()), shop_.key)));
  } catch (const qv::db::EIBError& e) {
    // The link tables could not be read (a lost connection): a database
    // failure, told as one, without the shop's reply (its customers' names
    // and addresses have no place in the memo).
    MostrarInfo(Q(TextoErrorBaseDatos(e.what())));
  } catch (const qv::db::EIBClientError& e) {
    MostrarInfo(Q(TextoErrorBaseDatos(e.what())));
  } catch (const std::exception& e) {
    // A refused request carries the body the shop sent with its status.
    if (const auto* p = dynamic_cast<const qv::http::EHttpProtocolError*>(&e)) body = p->Body();
    MostrarInfo(Q(qv::core::OcultarClave(qv::core::TextoExcepcionPeticion(std::string(e.what()) + " - " + body),
                                         shop_.key)));
  }
  // Reached after a good load and after a handled failure alike, so no reading transaction stays
  // open while the user looks at the list.
  Confirmar();
}

// Gathers the values by field name and then builds the row in the order of columnas_; a field
// without a value leaves its cell blank. An element that must not be listed returns before any row
// is made.
void TFPrestaShopImportacion::AnadirFila(const qv::XmlNode& e) {
  const std::string resource = Tipos()[static_cast<size_t>(tipo_)].resource;
  const std::string idLang = shop_.idLang;
  auto idioma = [&](const char* f) { return qv::core::LeerValorNodoIdioma(idLang, f, e); };
  auto redondeado = [&](const char* f) {
    return qv::core::TextoReal(qv::core::RedondearDecimales(decimales_, Numero(Texto(e, f))));
  };
  auto dinero = [&](const char* f) { return FormatoDosDecimales(Numero(Texto(e, f))); };
  std::map<QString, std::string> v;
  std::string marca = "N";
  v["id"] = Texto(e, "id");
  if (resource == "products") {
    v["name"] = idioma("name");
    v["price"] = redondeado("price");
    v["ecotax"] = redondeado("ecotax");
    // The weight keeps all its decimals; only the price and the ecotax are rounded to the
    // configured number.
    v["weight"] = qv::core::TextoReal(Numero(Texto(e, "weight")));
    const std::string fab = Texto(e, "id_manufacturer");
    // An id of 0 stands for no brand, and the cell stays blank.
    if (fab != "0") v["id_manufacturer"] = fab;
    v["description"] = idioma("description");
    v["description_short"] = idioma("description_short");
    v["id_category_default"] = Texto(e, "id_category_default");
    v["id_tax_rules_group"] = Texto(e, "id_tax_rules_group");
  } else if (resource == "product_options") {
    v["name"] = idioma("name");
    v["public_name"] = idioma("public_name");
  } else if (resource == "product_option_values") {
    v["id_attribute_group"] = Texto(e, "id_attribute_group");
    v["name"] = idioma("name");
  } else if (resource == "customers") {
    v["firstname"] = Texto(e, "firstname");
    v["lastname"] = Texto(e, "lastname");
    v["email"] = Texto(e, "email");
  } else if (resource == "categories") {
    v["name"] = idioma("name");
  } else if (resource == "combinations") {
    const std::string producto = Texto(e, "id_product");
    // A combination can't be listed until its product has a link row. It wasn't counted either, so
    // the bar doesn't move.
    if (!ProductoEnlazado(producto)) return;
    std::vector<std::string> valores;
    const qv::XmlNode pov = e.FindNode("associations").FindNode("product_option_values");
    for (auto x = pov ? pov.ChildNodes().First() : qv::XmlNode(); x; x = x.NextSibling())
      if (x.NodeType() == qv::XmlNodeType::Element) valores.push_back(Texto(x, "id"));
    // The bar moves here and not at the end, because a combination with more than two values was
    // counted but returns on the next line.
    progress_->setValue(progress_->value() + 1);
    if (valores.size() > 2) return;
    QApplication::processEvents();
    v["id_product"] = producto;
    if (!valores.empty()) {
      // One value asks for its id alone, as in filter[id]=5; two ask for either of them, as in
      // filter[id]=[5|8].
      std::string filtro = valores.size() == 1 ? qv::core::ShopId(valores[0])
                                               : "[" + qv::core::ShopId(valores[0]) + "|" +
                                                     qv::core::ShopId(valores[1]) + "]";
      const std::string url =
          qv::core::ShopUrl(shop_, "/api/product_option_values/?display=full&filter[id]=" + filtro, "&ws_key=");
      QApplication::processEvents();
      const auto reply = Get(url);
      QApplication::processEvents();
      const auto doc = qv::core::LeerRespuestaXml(reply.body);
      const qv::XmlNode lista = doc.DocumentElement().FindNode("product_option_values");
      int n = 0;
      for (auto x = lista ? lista.ChildNodes().First() : qv::XmlNode(); x; x = x.NextSibling()) {
        if (x.NodeType() != qv::XmlNodeType::Element) continue;
        // The first value in the reply fills the columns ending in 1 and the next those ending in
        // 2, so the order is the reply's and not that of the combination's own list.
        const QString k = n++ == 0 ? QStringLiteral("1") : QStringLiteral("2");
        v[QStringLiteral("id_attribute_group") + k] = Texto(x, "id_attribute_group");
        v[QStringLiteral("id_product_option_value") + k] = Texto(x, "id");
        v[QStringLiteral("valor") + k] = qv::core::LeerValorNodoIdioma(idLang, "name", x);
      }
    }
    v["price"] = redondeado("price");
    v["quantity"] = ctx_.tienda ? qv::core::LeerStockCombinacion(ctx_.tienda(), v["id"]) : std::string();
  } else if (resource == "orders") {
    const std::string estado = Texto(e, "current_state");
    if (pedidosEstado_ && !qv::core::EstadoPedidoAceptado(*query_, std::stoi(estado))) return;
    // Orders start with an empty mark instead of "N". The import takes only "S", and a click turns
    // anything else into "S", so both behave alike.
    marca.clear();
    v["current_state"] = estado + " - " +
                         (ctx_.tienda ? qv::core::ObtenerNombreEstadoPedido(ctx_.tienda(), *http_, std::stoi(estado))
                                      : std::string());
    v["reference"] = Texto(e, "reference");
    v["id_customer"] = Texto(e, "id_customer");
    v["id_carrier"] = Texto(e, "id_carrier");
    v["id_address_delivery"] = Texto(e, "id_address_delivery");
    std::string fecha = Texto(e, "date_add");
    // The shop's 2024-03-05 is shown as 2024/03/05; a time after it is left as it is.
    std::replace(fecha.begin(), fecha.end(), '-', '/');
    v["date_add"] = fecha;
    for (const char* f : {"total_discounts_tax_incl", "total_shipping_tax_incl", "total_shipping_tax_excl",
                          "total_paid_tax_excl", "total_paid_tax_incl"})
      v[QString::fromLatin1(f)] = dinero(f);
  }
  QList<QStandardItem*> fila;
  // Each column gets an item, even a blank one, so item numbers match column numbers. appendRow
  // takes ownership of the items.
  for (const auto& c : columnas_) {
    auto* item = new QStandardItem;
    if (c.campo == QStringLiteral("importar")) {
      item->setData(Q(marca), kRolMarca);
      item->setData(marca == "S" ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    } else {
      auto it = v.find(c.campo);
      // The row set's fields hold 255 characters, the description 1000.
      if (it != v.end()) item->setText(Cortar(Q(it->second), c.campo == QStringLiteral("description") ? 1000 : 255));
    }
    fila << item;
  }
  rows_.appendRow(fila);
  // Combinations have already moved the bar above.
  if (resource != "combinations") progress_->setValue(progress_->value() + 1);
}

// True when the element's shop id is in the link table of the current type, that is, when it was
// imported before. Only the id is a parameter, as SQL takes none for table and column names; those
// come from the fixed list in Tipos(). The query is closed at the end because the form's other
// lookups share it.
bool TFPrestaShopImportacion::ElementoEnlazado(const std::string& id) {
  if (tipo_ < 0) return false;
  const auto& t = Tipos()[static_cast<size_t>(tipo_)];
  query_->Close();
  query_->SQL().Clear();
  query_->SQL().Add(std::string("SELECT ") + t.columna + " FROM " + t.tabla + " WHERE " + t.columna + " = :ID");
  query_->ParamByName("ID").SetString(id);
  query_->Open();
  const bool r = !query_->IsEmpty();
  query_->Close();
  return r;
}

// Looks in the product table whatever the current type, since combinations depend on their
// product.
bool TFPrestaShopImportacion::ProductoEnlazado(const std::string& id) {
  query_->Close();
  query_->SQL().Clear();
  query_->SQL().Add("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ID_PRODUCT= :ID");
  query_->ParamByName("ID").SetString(id);
  query_->Open();
  const bool r = !query_->IsEmpty();
  query_->Close();
  return r;
}

// Gives the local code linked to a shop attribute group, or empty text when there is no link. It
// starts a transaction if none is open, because AutomatizarValores calls it again after its
// commits.
std::string TFPrestaShopImportacion::ObtenerPropiedad(const std::string& idGrupo) {
  if (!tr_->InTransaction()) tr_->StartTransaction();
  query_->Close();
  query_->SQL().Clear();
  query_->SQL().Add("SELECT PROPIEDAD_ FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = :id");
  query_->ParamByName("id").SetString(idGrupo);
  query_->Open();
  const std::string r = query_->IsEmpty() ? std::string() : query_->FieldByName("PROPIEDAD_").AsString();
  query_->Close();
  return r;
}

// --- Filter, sort, marks and layout ------------------------------------------

void TFPrestaShopImportacion::CargarCamposFiltro() {
  // Filling the lists would otherwise fire their change signals with half the fields in them.
  const QSignalBlocker b1(cbFiltro_), b2(cbRango_);
  cbFiltro_->clear();
  cbRango_->clear();
  if (tipo_ < 0) return;
  for (const auto& c : columnas_) {
    cbFiltro_->addItem(c.titulo);
    cbRango_->addItem(c.titulo);
  }
  // A combo box selects its first item by itself when filled; -1 leaves both without a field,
  // which AplicarFiltro takes as no condition.
  cbFiltro_->setCurrentIndex(-1);
  cbRango_->setCurrentIndex(-1);
}

void TFPrestaShopImportacion::AplicarFiltro() {
  if (tipo_ < 0) {
    proxy_.SetCondicion(-1, {}, false, -1, {}, {}, false);
    status_->showMessage(QString());
    return;
  }
  const QString sf = cbFiltro_->currentIndex() >= 0 ? ObtenerCampoColumna(cbFiltro_->currentText()) : QString();
  const QString rf = cbRango_->currentIndex() >= 0 ? ObtenerCampoColumna(cbRango_->currentText()) : QString();
  // A column of -1 means no condition on that side. The flags tell the proxy when the field
  // compared is the id.
  proxy_.SetCondicion(sf.isEmpty() ? -1 : ColumnaDe(sf), edFiltro_->text(), sf == QStringLiteral("id"),
                      rf.isEmpty() ? -1 : ColumnaDe(rf), edDesde_->text(), edHasta_->text(),
                      rf == QStringLiteral("id"));
  // Counts the rows that pass the filter, not those loaded, as in "12 Productos".
  status_->showMessage(QString::number(proxy_.rowCount()) + QLatin1Char(' ') +
                       QString::fromUtf8(Tipos()[static_cast<size_t>(tipo_)].caption));
}

void TFPrestaShopImportacion::OrdenarPorCampo(const QString& field) {
  const int column = ColumnaDe(field);
  if (column < 0 || tipo_ < 0) return;
  // A second click on the same title turns the order round; another title starts ascending.
  ascendente_ = field == ultimoCampo_ ? !ascendente_ : true;
  ultimoCampo_ = field;
  proxy_.sort(column, ascendente_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  grid_->horizontalHeader()->setSortIndicator(column, ascendente_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFPrestaShopImportacion::dbgPrestaShopCellClick(int viewRow, int column) {
  if (ocupado_ || tipo_ < 0 || column != 0) return;
  // The click gives a grid row, which sorting and filtering set apart from the row in rows_.
  const QModelIndex src = proxy_.mapToSource(proxy_.index(viewRow, 0));
  if (!src.isValid()) return;
  auto flip = [this](int row) { PonerMarca(row, Marca(row) == QStringLiteral("S") ? QStringLiteral("N") : QStringLiteral("S")); };
  if (tipo_ != 2) {
    flip(src.row());
    return;
  }
  // A value's mark: every visible value of the same property flips.
  const qlonglong grupo = Campo(src.row(), QStringLiteral("id_attribute_group")).toLongLong();
  // Keeps the last grid row flipped, which becomes the current one when the loop ends.
  int ultimo = 0;
  for (int r = 0; r < proxy_.rowCount(); ++r) {
    const int s = proxy_.mapToSource(proxy_.index(r, 0)).row();
    if (Campo(s, QStringLiteral("id_attribute_group")) == QString::number(grupo)) {
      flip(s);
      ultimo = r;
    }
  }
  grid_->setCurrentIndex(proxy_.index(ultimo, 0));
}

// Reaches only the rows that pass the filter. Which way it goes depends on the last use of the
// title and not on the marks, so rows marked one by one don't change what the next click does.
void TFPrestaShopImportacion::MarcarTodos() {
  if (tipo_ < 0) return;
  const QString m = marcarTodos_ ? QStringLiteral("N") : QStringLiteral("S");
  marcarTodos_ = !marcarTodos_;
  for (int r = 0; r < proxy_.rowCount(); ++r) PonerMarca(proxy_.mapToSource(proxy_.index(r, 0)).row(), m);
  if (proxy_.rowCount() > 0) grid_->setCurrentIndex(proxy_.index(0, 0));
}

void TFPrestaShopImportacion::bMaximizarInfoClick() {
  info_->Alternar();
}

// The caption keys the layout, so each type keeps its own. The fields go in column order, which
// ties saved positions to names.
DisposicionGrid TFPrestaShopImportacion::Disposicion() const {
  DisposicionGrid d{ctx_.layoutFile, kFormulario, tipo_ >= 0 ? Tipos()[static_cast<size_t>(tipo_)].caption : "",
                    grid_, {}, cbFiltro_, cbRango_};
  for (const auto& c : columnas_) d.fields.push_back(c.campo);
  return d;
}

void TFPrestaShopImportacion::GuardarConfiguracionGrid() {
  if (tipo_ < 0) return;
  try {
    GuardarDisposicion(Disposicion());
  } catch (const std::exception& e) {
    MostrarInfo(QString::fromUtf8(e.what()));
  }
}

void TFPrestaShopImportacion::LeerConfiguracionGrid() {
  if (tipo_ >= 0) LeerDisposicion(Disposicion());
}

// --- The import run -------------------------------------------------------------

void TFPrestaShopImportacion::bImportarClick() {
  if (ocupado_) return;
  // Buttons and grid stay off for the whole run, so the marks can't change under it.
  Ocupar(true);
  try {
    ImportarSeleccionados();
  } catch (const std::exception& e) {
    // Failures of single elements are handled inside the run; what gets here is one outside them,
    // such as the final commit. The list is still reloaded.
    MostrarInfo(QString::fromUtf8(e.what()));
  }
  // Must come before the reload, because CambiarTipoElemento returns at once while ocupado_ is
  // set.
  Ocupar(false);
  // The list again: the imported elements have their link rows now.
  if (tipo_ == 1 || tipo_ == 2 || tipo_ == 4) {
    // Properties, values and categories reload only the rows and keep the search fields as they
    // are; the other types go through the whole change of type, which fills those fields anew.
    CargarElementos();
    AplicarFiltro();
  } else if (tipo_ >= 0) {
    CambiarTipoElemento();
  }
  if (cursorValores_) {  // the values of an attribute group were being imported
    // AutomatizarValores sets a single wait cursor per run, so a single restore matches it. It
    // comes after the reload, which keeps the cursor busy until the new list is there.
    cursorValores_ = false;
    QApplication::restoreOverrideCursor();
  }
}

void TFPrestaShopImportacion::ImportarSeleccionados() {
  if (tipo_ < 0) return;
  const auto& t = Tipos()[static_cast<size_t>(tipo_)];
  auto ini = ctx_.settings.Get();
  // Importing a property brings in its values too, but only when the setting is exactly 1.
  const bool automatizar = tipo_ == 1 && ini && ini->ReadInteger("PrestaShop", "Automatizar valores", 0) == 1;
  // Made once for the run and only for orders; for the other types it stays empty and is never
  // called.
  const OrderImporter pedidos =
      tipo_ == 6 ? ImportadorPedidos(ctx_.tienda, [this] {
        qv::transform::TContextoTransform c{ctx_.settings};
        c.decimales = decimales_;
        return c;
      })
                 : OrderImporter();
  // The run's progress: the bar over the marked rows and, below it, the
  // element in hand.
  // The marked rows that the search lets through, in the grid's order.
  std::vector<int> filas;
  // The rows are gathered up front as rows of rows_, which sorting doesn't renumber. A marked row
  // hidden by the search isn't imported.
  for (int v = 0; v < proxy_.rowCount(); ++v) {
    const int r = proxy_.mapToSource(proxy_.index(v, 0)).row();
    if (Marca(r) == QStringLiteral("S")) filas.push_back(r);
  }
  const int marcadas = static_cast<int>(filas.size());
  int hechas = 0;
  // With nothing marked the range is 0 to 1, since 0 to 0 would draw the bar as busy.
  progress_->setRange(0, std::max(marcadas, 1));
  progress_->setValue(0);
  progress_->setFormat(QStringLiteral("%v/%m"));
  // A destructor puts the bar and the status line back on every way out, also when the final
  // commit throws.
  struct FinDeProgreso {
    TFPrestaShopImportacion* f;
    ~FinDeProgreso() {
      f->progress_->setValue(0);
      f->progress_->resetFormat();
      f->status_->clearMessage();
    }
  } fin{this};
  for (const int r : filas) {
    // Checked again because events are processed between elements.
    if (r >= rows_.rowCount() || Marca(r) != QStringLiteral("S")) continue;
    const std::string id = S(Campo(r, QStringLiteral("id")));
    status_->showMessage(QStringLiteral("Importando ") + cbTipo_->currentText() + QLatin1Char(' ') + Q(id) +
                         QStringLiteral(" (%1/%2)").arg(hechas + 1).arg(marcadas));
    status_->repaint();  // painted now: some types process no messages until the run ends
    try {
      const std::string url =
          qv::core::ShopUrl(shop_, std::string("/api/") + t.resource + "/" + qv::core::ShopId(id), "/?ws_key=");
      const auto reply = Get(url);
      // An error status is thrown, so it takes the same path as a failed import: rollback, one
      // message, next element.
      if (reply.statusCode < 200 || reply.statusCode > 299)
        throw qv::Exception(qv::core::TextoErrorEstado(reply.statusCode, reply.body));
      const auto doc = qv::core::LeerRespuestaXml(reply.body);
      const qv::XmlNode e = doc.DocumentElement().FindNode(t.element);
      // Without this test a reply lacking the element would reach the import routine as an empty
      // node.
      if (!e) throw qv::Exception(std::string("La respuesta de la tienda no contiene el elemento ") + t.element);
      const std::string eid = Texto(e, "id");
      // The element before may have ended its transaction by a commit or a rollback.
      if (!tr_->InTransaction()) tr_->StartTransaction();
      switch (tipo_) {
        case 0: {
          qv::transform::TArticuloCargado a;
          qv::transform::ImportarProductoXML(e, *query_, *http_, a.articulo, TiendaConMemo());
          Registrar(3, "Artículo " + id + " importado a Ordalis ERP correctamente.", false);
          break;
        }
        case 1: {
          qv::business::TPropiedad p;
          qv::transform::ImportarPropiedadXML(e, *query_, p, ctx_.settings);
          Registrar(3, "Propiedad " + eid + " añadida a Ordalis ERP correctamente.", true);
          // Comes after the property's own import, since it looks up the link row by which
          // ObtenerPropiedad finds the local code. If it throws, the property is reported as
          // failed.
          if (automatizar) AutomatizarValores(eid);
          break;
        }
        case 2: {
          qv::business::TPropiedad p;
          qv::transform::ImportarValorPropiedadXML(e, *query_, p, ctx_.settings);
          Registrar(3, "Valor de propiedad " + S(Campo(r, QStringLiteral("name"))) + " añadido correctamente a Ordalis ERP.",
                    false);
          break;
        }
        case 3: {
          qv::business::TCliente c;
          c.Limpiar();
          qv::transform::ImportarClienteXML(e, *http_, *query_, c, TiendaConMemo());
          Registrar(3, "Cliente " + eid + " añadido correctamente a Ordalis ERP.", true);
          break;
        }
        case 4: {
          qv::business::TSubFamilia sub;
          qv::business::TFamilia fam;
          sub.Familia = &fam;
          sub.Limpiar();
          // Set again after Limpiar, so the import finds the family whatever the clearing leaves
          // in the pointer.
          sub.Familia = &fam;
          qv::transform::ImportarCategoriaXML(e, *query_, sub, ctx_.settings);
          Registrar(3, "Categoría " + eid + " añadida como subfamilia " + sub.Nombre, true);
          break;
        }
        case 5:
          qv::transform::ImportarCombinacionXML(e, *query_, *http_, TiendaConMemo());
          Registrar(3, "Combinación " + eid + " añadida correctamente a Ordalis ERP.", true);
          break;
        case 6: {
          const auto [serie, numero] = pedidos(e, *query_);
          Registrar(3,
                    "Pedido " + eid + " importado correctamente a Ordalis ERP. (" +
                        qv::core::FormatearNumeroConCeros(serie, 2) + "/" +
                        qv::core::FormatearNumeroConCeros(std::to_string(numero), 7) + ")",
                    true);
          break;
        }
        default: break;
      }
    } catch (const std::exception& ex) {
      try {
        if (tr_->InTransaction()) tr_->Rollback();
      } catch (const std::exception&) {
        // a lost connection takes the transaction with it
      }
      // Indexed by type, in the order of Tipos(). Property values and orders have an empty prefix,
      // so TextoFallo gives their reason alone.
      static const char* const prefijos[] = {"Error al importar el producto ", "Error al importar la propiedad ", "",
                                             "Error al importar el cliente ",  "Error al importar la categoría ",
                                             "Error al importar combinación ", ""};
      Registrar(0, TextoFallo(prefijos[tipo_], id, qv::core::OcultarClave(ex.what(), shop_.key)), true);
    }
    // Failed elements count too, so the bar reaches its end whatever the outcome.
    progress_->setValue(++hechas);
    progress_->repaint();
    // For properties and categories only the explicit repaints show the progress, as their run
    // handles no events between elements.
    if (tipo_ != 1 && tipo_ != 4) QApplication::processEvents();
  }
  // Ends whatever the last element left open; after a rollback there is nothing to commit.
  if (tr_->InTransaction()) tr_->Commit();
}

// Fetches all the values of a shop attribute group and adds the new ones to the local property.
// Each value takes two commits: the property with its new value first, then the link row, which is
// written only if the first saved something.
void TFPrestaShopImportacion::AutomatizarValores(const std::string& idGrupo) {
  // The key travels only as the user name here.
  const std::string url = shop_.url + "/api/product_option_values/?display=full&filter[id_attribute_group]=" +
                          qv::core::ShopId(idGrupo);
  MostrarInfo(Q(qv::core::TextoEnviandoPeticion(url) + "."));
  const auto reply = Get(url);
  if (reply.statusCode != 200) {
    MostrarInfo(Q(qv::core::TextoErrorEstado(reply.body)));
    return;
  }
  // Busy from here on; the list reload at the end of the run ends it.
  if (!cursorValores_) {
    cursorValores_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  const auto doc = qv::core::LeerRespuestaXml(reply.body);
  const qv::XmlNode lista = doc.DocumentElement().FindNode("product_option_values");
  for (auto x = lista ? lista.ChildNodes().First() : qv::XmlNode(); x; x = x.NextSibling()) {
    if (x.NodeType() != qv::XmlNodeType::Element) continue;
    // The value before ended its transaction with a commit or a rollback.
    if (!tr_->InTransaction()) tr_->StartTransaction();
    qv::business::TPropiedad propiedad;
    const std::string nombre = qv::core::LeerValorNodoIdioma(shop_.idLang, "name", x);
    // The property is read again for each value, so the count and the duplicate test below include
    // the values just saved.
    propiedad.SetCodigo(ObtenerPropiedad(idGrupo));
    propiedad.Consulta(query_.get());
    query_->Close();
    auto valor = std::make_unique<qv::business::TValorPropiedad>();
    valor->Propiedad = &propiedad;
    valor->SetValor(nombre);
    // The new value goes last: with 3 values already there it gets order 4, and it is inserted at
    // index 3.
    valor->SetOrden(static_cast<int16_t>(propiedad.Valores.Count() + 1));
    valor->SetDescripcion(nombre);
    // A value the property already has is told and skipped, without a link row; valor still owns
    // the object, which is freed here.
    if (propiedad.BuscarValorPropiedad(*valor) >= 0) {
      MostrarInfo(Q("El código o descripción del valor de propiedad " + valor->Descripcion + " ya existe en la propiedad " +
                    propiedad.Codigo + " ."));
      continue;
    }
    // Copied now because valor is null after the release below, which hands the object over to the
    // property's list.
    const std::string texto = valor->Valor;
    propiedad.Valores.Insert(static_cast<size_t>(propiedad.Valores.Count()), valor.release());
    propiedad.SetModificado(1);
    int filas = 0;
    try {
      qv::db::TIBSQL sql(ctx_.database, tr_.get());
      filas = propiedad.Update(&sql);
      tr_->Commit();
    } catch (...) {
      // Nothing of a half-done save reaches a later commit.
      if (tr_->InTransaction()) tr_->Rollback();
      // Goes on to the run's handler, so the remaining values of this property aren't tried.
      throw;
    }
    // With no row saved there is nothing to link.
    if (filas < 1) continue;
    try {
      if (!tr_->InTransaction()) tr_->StartTransaction();
      const std::string codigo = qv::Trim(ObtenerPropiedad(idGrupo));
      query_->SQL().Clear();
      query_->SQL().Add("INSERT INTO PS_VALOR_PROP VALUES (:id,:propiedad_,:valor) ");
      query_->ParamByName("id").SetInteger(std::stoi(Texto(x, "id")));
      query_->ParamByName("propiedad_").SetString(codigo);
      query_->ParamByName("valor").SetString(texto);
      query_->ExecSQL();
      tr_->Commit();
      MostrarInfo(Q("Valor de propiedad '" + texto + "' añadido satisfactoriamente a Ordalis ERP."));
    } catch (const std::exception& ex) {
      // Undoes only the link row, as the value itself was committed above. The loop goes on with
      // the next value.
      if (tr_->InTransaction()) tr_->Rollback();
      MostrarInfo(QString::fromUtf8("Error añadiendo el valor de la propiedad a la tabla de enlace: ") +
                  QString::fromUtf8(ex.what()));
    }
  }
}

}  // namespace qv::gui
