/*
 * Fetches one type of element from the shop's web service, lists it in a grid and keeps the row
 * the user accepts. A load copies the controls and settings into a request, and a pool thread
 * downloads and parses the answer. That thread never touches widgets: it queues small calls that
 * run on the dialog's thread, and these are ignored once their fetch is cancelled or replaced. The
 * same search and range controls act twice, in the address sent to the shop and then in a local
 * proxy filter over the rows received. Closing with acceptance stores the selection, and either
 * way of closing saves the column layout.
 */
#include "gui/association/LookupDialog.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStatusBar>
#include <QTextStream>
#include <QTime>
#include <QVBoxLayout>
#include <mutex>

#include "core/ShopWebservice.h"
#include "gui/shell/GridForms.h"
#include "gui/shell/WindowPlacement.h"
#include "platform/http/Url.h"
#include "platform/runtime/IniFile.h"
#include "platform/tasks/ThreadPool.h"
#include "platform/xml/XmlDocument.h"

namespace qv::gui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

bool EsNumero(const std::string& t) { return qv::http::IsDecimalId(t); }

// The pool the fetches run on; each fetch owns what it uses, so the pool
// may outlive every dialog.
qv::ThreadPool& Pool() {
  // A function-local static: the pool is built at the first load and then shared by the dialogs
  // that load.
  static qv::ThreadPool pool(2, qv::ShutdownMode::DropQueued);
  return pool;
}

}  // namespace

// The position in this table is the type number, and other code relies on it: 3 is combinations, 8
// order states, 9 payment modules. New types therefore go at the end. The resource serves both as
// the path under /api and as the name of the XML node that holds the list. The columns exclude the
// id, which CrearColumnas puts first, and their order must match the order in which Fetch::Run
// fills a row.
const std::vector<TipoBusqueda>& TiposBusqueda() {
  static const std::vector<TipoBusqueda> types = {
      {"Productos (Artículos)", "products", {{"name", "Nombre"}, {"reference", "Referencia"}}},
      {"Grupos de atributos (Propiedades)", "product_options", {{"name", "Nombre"}}},
      {"Atributos (Valores de propiedades)", "product_option_values", {{"name", "Nombre"}}},
      {"Combinaciones (Desgloses)",
       "combinations",
       {{"id_product", "ID Producto"},
        {"id_product_option_value1", "ID Propiedad 1"},
        {"valor1", "Valor 1"},
        {"id_product_option_value2", "ID Propiedad 2"},
        {"valor2", "Valor 2"}}},
      {"Clientes (Clientes)", "customers", {{"firstname", "Nombre"}, {"lastname", "Apellidos"}}},
      {"Tasas (IVAs)", "tax_rule_groups", {{"name", "Nombre"}}},
      {"Categorias de productos", "categories", {{"name", "Nombre"}}},
      {"Fabricantes (Marcas)", "manufacturers", {{"name", "Nombre"}}},
      {"Estado de pedidos", "order_states", {{"name", "Nombre"}}},
      {"Módulos de pago", "orders", {{"name", "Nombre"}}},
      {"Transportistas", "carriers", {{"name", "Nombre"}}},
  };
  return types;
}

// Builds the address of the list from a request. For products with the field "name" and the text
// "mesa" and no range it gives
// /api/products/?display=full&filter[name]=%25[mesa]%25&sort=[id_ASC], where %25 is an encoded
// percent sign, so the text may stand anywhere in the name.
std::string DireccionListado(const FetchRequest& r) {
  const std::string api = r.url + "/api";
  std::string u;
  // Payment modules are read out of the orders: just id and module are requested, within the order
  // range of the settings. The search and range controls play no part in this address.
  if (r.resource == "orders") {
    u = api + "/orders/?display=[id,module]&filter[id]=[" + qv::http::UrlEncode(r.pedidoMinimo) + "," +
        qv::http::UrlEncode(r.pedidoMaximo) + "]";
  } else {
    u = api + "/" + r.resource + "/?display=full";
    // A field without text, or a text without a field, adds no condition. An id is matched
    // exactly, other fields by containment, as the local filter does.
    if (!r.campoFiltro.empty() && !r.textoFiltro.empty()) {
      if (r.campoFiltro == "id")
        u += "&filter[id]=[" + qv::http::UrlEncode(r.textoFiltro) + "]";
      else
        u += "&filter[" + qv::http::UrlEncode(r.campoFiltro) + "]=%25[" + qv::http::UrlEncode(r.textoFiltro) + "]%25";
    }
    // The upper bound decides whether there is a range; the lower one may be empty. For the id, a
    // bound that is not a number is replaced: "" to "50" is sent as [0,50], and "20" to "x" as
    // [20,9999999]. BusquedaProxy::filterAcceptsRow uses the same two limits, so both filters must
    // change together.
    if (!r.campoRango.empty() && !r.hasta.empty()) {
      std::string campo = r.campoRango, desde = r.desde, hasta = r.hasta;
      if (campo == "id") {
        if (!EsNumero(desde)) desde = "0";
        if (!EsNumero(hasta)) hasta = "9999999";
      }
      // Combinations are ranged by their product whichever range field was chosen; the chosen
      // field itself is applied afterwards by the local filter.
      if (r.resource == "combinations") campo = "id_product";
      u += "&filter[" + qv::http::UrlEncode(campo) + "]=[" + qv::http::UrlEncode(desde) + "," +
           qv::http::UrlEncode(hasta) + "]";
    }
    u += "&sort=[id_ASC]";
  }
  // With the key in the address, the text must pass through MaskWsKey before it is shown, as Run
  // does.
  if (r.keyInUrl) u += "&ws_key=" + qv::http::UrlEncode(r.key);
  return u;
}

// --- Local filter ------------------------------------------------------------

void BusquedaProxy::SetCondicion(int searchColumn, const QString& text, bool searchIsId, int rangeColumn,
                                 const QString& from, const QString& to, bool rangeIsId) {
  // A column of -1 switches its condition off. All the values are stored first and the filter is
  // invalidated once, so the rows are never judged against a half-changed condition.
  searchColumn_ = searchColumn;
  text_ = text;
  searchIsId_ = searchIsId;
  rangeColumn_ = rangeColumn;
  from_ = from;
  to_ = to;
  rangeIsId_ = rangeIsId;
  invalidateFilter();
}

// A row must pass both the search and the range; each is skipped without a column or without its
// text (for the range, the upper bound).
bool BusquedaProxy::filterAcceptsRow(int row, const QModelIndex& parent) const {
  auto* m = sourceModel();
  if (searchColumn_ >= 0 && !text_.isEmpty()) {
    const QString v = m->index(row, searchColumn_, parent).data().toString();
    if (searchIsId_) {
      // An id search that is not a plain number hides nothing: "12" keeps just the row with id 12,
      // while "12a" keeps them all.
      bool ok = false;
      const qlonglong n = text_.toLongLong(&ok);
      if (ok && EsNumero(S(text_)) && v.toLongLong() != n) return false;
    } else if (!v.contains(text_, Qt::CaseInsensitive)) {
      return false;
    }
  }
  if (rangeColumn_ >= 0 && !to_.isEmpty()) {
    const QString v = m->index(row, rangeColumn_, parent).data().toString();
    if (rangeIsId_) {
      const qlonglong lo = EsNumero(S(from_)) ? from_.toLongLong() : 0;
      const qlonglong hi = EsNumero(S(to_)) ? to_.toLongLong() : 9999999;
      const qlonglong n = v.toLongLong();
      if (n < lo || n > hi) return false;
    } else if (QString::compare(v, from_, Qt::CaseInsensitive) < 0 || QString::compare(v, to_, Qt::CaseInsensitive) > 0) {
      return false;
    }
  }
  return true;
}

QVariant BusquedaProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  // The row indicator column carries no row numbers.
  if (orientation == Qt::Vertical && role == Qt::DisplayRole) return {};
  return QSortFilterProxyModel::headerData(section, orientation, role);
}

// The numeric column is compared by value, so 9 comes before 10; as text it would come after.
// Other columns ignore case.
bool BusquedaProxy::lessThan(const QModelIndex& a, const QModelIndex& b) const {
  if (a.column() == numericColumn_) return a.data().toLongLong() < b.data().toLongLong();
  return QString::compare(a.data().toString(), b.data().toString(), Qt::CaseInsensitive) < 0;
}

// --- The fetch ----------------------------------------------------------------

struct TFPrestaShopBusquedaGenerica::Fetch {
  // Guards `dialog`. Post holds it while it uses the pointer and Cancel takes it to clear the
  // pointer, so once Cancel has returned the worker can no longer reach the dialog.
  std::mutex mutex;
  TFPrestaShopBusquedaGenerica* dialog = nullptr;  // null once the dialog is gone or has cancelled
  // Atomic because the worker reads it between steps without taking the mutex.
  std::atomic<bool> cancelled{false};
  // Closes the fetch's connection from the dialog's thread.
  std::shared_ptr<qv::http::HttpAbort> abort = std::make_shared<qv::http::HttpAbort>();
  // A copy made on the dialog's thread, so that the worker needs neither the controls nor the
  // settings.
  FetchRequest request;
  std::vector<std::string> fields;  // the row fields after "id"

  bool Cancelled() const { return cancelled.load(); }
  // From the dialog's thread: the request in flight ends at once (its
  // connection closed), no further one is sent and nothing more is handed over.
  void Cancel() {
    // The flag goes up before the connection is closed: the request then fails with an exception,
    // and the error text that its handler posts is dropped because Post already sees the
    // cancellation.
    cancelled = true;
    abort->Abort();
    std::lock_guard<std::mutex> lock(mutex);
    dialog = nullptr;
  }
  // Runs `apply` on the dialog's thread while this fetch is still its current one.
  template <typename F>
  void Post(F apply, const std::shared_ptr<Fetch>& self) {
    // The lock is held until the call is queued; otherwise the dialog could be destroyed between
    // the test of the pointer and its use.
    std::lock_guard<std::mutex> lock(mutex);
    if (!dialog || Cancelled()) return;
    QMetaObject::invokeMethod(
        dialog,
        [d = dialog, self, apply = std::move(apply)]() mutable {
          // Tested again on the dialog's thread, since the user may have cancelled or started
          // another load after this call was queued. The captured `self` keeps the fetch alive
          // until then.
          if (self->Cancelled() || d->fetch_ != self) return;
          apply(*d);
        },
        Qt::QueuedConnection);
  }
  void Run(const std::shared_ptr<Fetch>& self);
};

// Runs on a pool thread: prepares the client, requests the list, turns each element into a row and
// hands the rows over in batches. Unless cancelled, it ends by posting FinCarga, after a failure
// too, so the button and the progress bar do not stay in the loading state. After a cancellation
// it may simply return, because bCargarDatosClick has already restored them.
void TFPrestaShopBusquedaGenerica::Fetch::Run(const std::shared_ptr<Fetch>& self) {
  auto info = [&](const std::string& text) { Post([t = Q(text)](auto& d) { d.MostrarInfo(t); }, self); };
  std::vector<QStringList> rows;
  // Hands the rows gathered so far to the dialog. The model's items are created inside the posted
  // call because the model belongs to the dialog's thread.
  auto flush = [&] {
    if (rows.empty()) return;
    Post(
        [batch = std::move(rows)](auto& d) {
          for (const auto& r : batch) {
            QList<QStandardItem*> items;
            for (int i = 0; i < r.size(); ++i) {
              auto* it = new QStandardItem;
              if (i == 0) it->setData(r[i].toLongLong(), Qt::DisplayRole);
              else it->setText(r[i]);
              if (i == 0) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
              items << it;
            }
            d.Filas().appendRow(items);
          }
        },
        self);
    // The vector was moved from, which leaves its content unspecified; clearing it makes it a
    // known empty vector for the next batch.
    rows.clear();
  };
  try {
    auto client = qv::core::CrearClientePreautenticado();
    // Attached before the first request, so that a Cancel from the dialog's thread can reach the
    // connection.
    client.SetAbort(abort);
    qv::core::ShopSettings s;
    s.url = request.url;
    s.key = request.key;
    s.keyInUrl = request.keyInUrl;
    s.timeoutSeconds = request.timeoutSeconds;
    qv::core::PrepararClienteGet(client, s, request.userAgent);
    if (!request.caFile.empty()) client.SetCaFile(request.caFile);
    // A cancelled fetch waits no longer than this for a silent shop.
    client.SetReadTimeout(std::chrono::milliseconds(std::max(1, request.timeoutSeconds) * 1000));
    const std::string url = DireccionListado(request);
    // The address is shown masked, since it may carry the key.
    info("Enviando petición al servicio web en la url: " + qv::core::MaskWsKey(url) + ".");
    try {
      const auto reply = qv::core::EnviarGet(client, url);
      if (Cancelled()) return;
      // Any status but 200 shows the shop's error and leaves the rows of the previous load in
      // place.
      if (reply.statusCode != 200) {
        info(qv::core::TextoErrorEstado(reply.body));
      } else {
        // The answer is parsed before the old rows are cleared: an unreadable one throws here and
        // the previous list stays.
        auto doc = qv::core::LeerRespuestaXml(reply.body);
        Post([](auto& d) { d.CrearDataSet(); }, self);
        auto list = doc.DocumentElement().FindNode(request.resource);
        std::vector<std::string> modules;
        for (auto e = list.ChildNodes().First(); e && !Cancelled(); e = e.NextSibling()) {
          if (e.NodeType() != qv::XmlNodeType::Element) continue;
          const std::string idText = e.FindNode("id").Text();
          size_t pos = 0;
          // std::stoll stops at the first character that is not a digit, so the position is
          // checked too: "12x" gives 12 with pos 2 of 3 and is refused. An empty id throws by
          // itself. Either ends the load, with the rows read before it still listed.
          const long long id = std::stoll(idText, &pos);
          if (pos != idText.size()) throw qv::EConvertError("'" + idText + "' no es un valor entero válido");
          QStringList row{QString::number(id)};
          const auto& res = request.resource;
          // Groups whose deleted mark is anything but the exact text "0" are left out.
          if (res == "tax_rule_groups" && e.FindNode("deleted").Text() != "0") continue;
          if (res == "orders") {
            const std::string module = e.FindNode("module").Text();
            // Many orders share a module, so each module is listed once, with the id of the first
            // order that carries it.
            if (std::find(modules.begin(), modules.end(), module) != modules.end()) continue;
            modules.push_back(module);
            row << Q(module);
          } else if (res == "combinations") {
            row << Q(e.FindNode("id_product").Text());
            std::vector<std::string> ids;
            auto values = e.FindNode("associations").FindNode("product_option_values");
            for (auto v = values.ChildNodes().First(); v; v = v.NextSibling())
              if (v.NodeType() == qv::XmlNodeType::Element) ids.push_back(v.FindNode("id").Text());
            QString v1, n1, v2, n2;
            // The names of a combination's values are not in the list, so each combination with
            // one or two values costs one more request. With none, or with more than two, the four
            // value cells stay empty.
            if (ids.size() == 1 || ids.size() == 2) {
              std::string sub = request.url + "/api/product_option_values/?display=full&filter[id]=";
              // One value, say 4, gives filter[id]=4; two, 4 and 9, give filter[id]=[4|9], so a
              // single answer brings both names.
              sub += ids.size() == 1 ? qv::core::ShopId(ids[0])
                                     : "[" + qv::core::ShopId(ids[0]) + "|" + qv::core::ShopId(ids[1]) + "]";
              if (request.keyInUrl) sub += "&ws_key=" + qv::http::UrlEncode(request.key);
              const auto r = qv::core::EnviarGet(client, sub);
              if (Cancelled()) return;
              auto sd = qv::core::LeerRespuestaXml(r.body);
              int n = 0;
              auto vl = sd.DocumentElement().FindNode("product_option_values");
              for (auto v = vl.ChildNodes().First(); v; v = v.NextSibling()) {
                if (v.NodeType() != qv::XmlNodeType::Element) continue;
                const QString vid = Q(v.FindNode("id").Text());
                const QString name = Q(qv::core::LeerValorNodoIdioma(request.idLang, "name", v));
                // The pairs are filled in the order of this answer, which need not be the order of
                // the ids in the combination. Each id is stored together with its own name, so the
                // pair stays consistent.
                if (n++ == 0) {
                  v1 = vid;
                  n1 = name;
                  if (ids.size() == 1) break;
                } else {
                  v2 = vid;
                  n2 = name;
                }
              }
            }
            // Added even when empty, so that every combination has its six cells in the order of
            // the columns.
            row << v1 << n1 << v2 << n2;
          } else {
            for (const auto& f : fields) {
              // For these resources the name holds one text per language, and the one of the
              // configured language is taken; other fields are read as plain text.
              const bool language = f == "name" && (res == "products" || res == "product_options" ||
                                                    res == "product_option_values" || res == "categories" ||
                                                    res == "order_states");
              row << Q(language ? qv::core::LeerValorNodoIdioma(request.idLang, f, e) : e.FindNode(f).Text());
            }
          }
          rows.push_back(row);
          // Batches let the grid fill while the load goes on without one queued call per row: 250
          // rows arrive as 100, 100 and, through the flush after the loop, 50.
          if (rows.size() >= 100) flush();
        }
        flush();
        info("Datos cargados correctamente.");
      }
    } catch (const qv::http::EHttpReadTimeout& e) {
      // The rows read before the timeout are still shown; the same holds for the other errors
      // below.
      flush();
      info(qv::core::TextoTiempoSuperado(e.what()));
    } catch (const std::exception& e) {
      flush();
      info(qv::core::TextoExcepcionPeticion(e.what()));
    }
  } catch (const std::exception& e) {
    // Reached when the client or the address could not be prepared, before any request was sent.
    info(qv::core::TextoExcepcionFuera(e.what()));
  }
  // Queued behind the row batches, so it runs on the dialog's thread when they are already in the
  // model.
  Post([](auto& d) { d.FinCarga(); }, self);
}

// --- The dialog -------------------------------------------------------------------

TFPrestaShopBusquedaGenerica::TFPrestaShopBusquedaGenerica(QWidget* parent, const qv::core::SettingsHolder& settings,
                                                           std::string layoutFile, int tipo)
    : QDialog(parent), settings_(settings), layoutFile_(std::move(layoutFile)) {
  auto ini = settings_.Get();
  userAgent_ = ini ? ini->ReadString("PrestaShop", "UserAgent", qv::core::kUserAgentPorDefecto)
                   : qv::core::kUserAgentPorDefecto;
  Construir(tipo);
}

// The lookup of one product's items. `articulo_` and `idProducto_` are set in the initialiser list
// because Construir already needs them for the caption. The text boxes are filled with the
// product's id as both bounds and then locked. Types outside 0 to 7 fall back to 0.
TFPrestaShopBusquedaGenerica::TFPrestaShopBusquedaGenerica(QWidget* parent, const qv::core::SettingsHolder& settings,
                                                           std::string layoutFile, const std::string& idProducto,
                                                           int tipo)
    : QDialog(parent), settings_(settings), layoutFile_(std::move(layoutFile)), idProducto_(idProducto), articulo_(true) {
  Construir(tipo >= 0 && tipo <= 7 ? tipo : 0);
  edDesde_->setText(Q(idProducto));
  edHasta_->setText(Q(idProducto));
  edFiltro_->setEnabled(false);
  cbFiltro_->setEnabled(false);
  edDesde_->setEnabled(false);
  edHasta_->setEnabled(false);
  // The combo is empty until this call, and findText would give -1. Types without an "ID Producto"
  // column still get -1, which means no range.
  CargarCamposFiltro();
  cbRango_->setCurrentIndex(cbRango_->findText(QStringLiteral("ID Producto")));
}

TFPrestaShopBusquedaGenerica::~TFPrestaShopBusquedaGenerica() {
  // A load may still be running on the pool. Cancel waits for a Post in progress and clears the
  // pointer to this dialog before its members go. Closing the dialog does not stop a load, as
  // done() cancels nothing.
  if (fetch_) fetch_->Cancel();
}

// Common part of both constructors. The type and its resource come first, since the columns and
// the layout section derive from them; CrearColumnas must run before the column chooser and the
// stored layout, which both work from Campos().
void TFPrestaShopBusquedaGenerica::Construir(int tipo) {
  const auto& types = TiposBusqueda();
  // An unknown type falls back to the first: with eleven types, -1 and 11 both become 0.
  tipo_ = tipo >= 0 && tipo < static_cast<int>(types.size()) ? tipo : 0;
  resource_ = types[static_cast<size_t>(tipo_)].resource;
  caption_ = types[static_cast<size_t>(tipo_)].caption;
  if (articulo_ && tipo_ == 3) caption_ = "Combinaciones (Desgloses) del artículo " + idProducto_;
  // One section per resource, so each type remembers its own window place and filter fields.
  section_ = "FPrestaShopBusquedaGenerica\\" + resource_;
  setObjectName(QStringLiteral("FPrestaShopBusquedaGenerica"));
  setWindowTitle(QStringLiteral("Buscar"));
  setMinimumSize(700, 600);
  resize(700, 600);

  auto* root = new QVBoxLayout(this);
  title_ = new QLabel(QStringLiteral("Buscar"), this);
  title_->setObjectName(QStringLiteral("lTitulo"));
  QFont tf(QStringLiteral("DejaVu Sans"));
  tf.setPixelSize(20);
  tf.setBold(true);
  title_->setFont(tf);
  root->addWidget(title_);
  auto* top = new QHBoxLayout;
  bCargar_ = new QPushButton(QStringLiteral("Cargar datos"), this);
  bCargar_->setObjectName(QStringLiteral("bCargarDatos"));
  bCargar_->setFixedSize(100, 52);
  // Otherwise this button would become the default one while it has the focus, and Enter would
  // start or cancel a load instead of accepting.
  bCargar_->setAutoDefault(false);
  top->addWidget(bCargar_);
  auto* grid = new QGridLayout;
  const ControlesFiltro filtro = CrearControlesFiltro(this);
  edFiltro_ = filtro.edFiltro;
  cbFiltro_ = filtro.cbCampoFiltro;
  edDesde_ = filtro.edRangoDesde;
  edHasta_ = filtro.edRangoHasta;
  cbRango_ = filtro.cbCampoRango;
  cbFiltro_->setMinimumWidth(140);
  cbRango_->setMinimumWidth(140);
  grid->addWidget(new QLabel(QStringLiteral("Buscar:")), 0, 0);
  grid->addWidget(edFiltro_, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Campo:")), 0, 4);
  grid->addWidget(cbFiltro_, 0, 5);
  grid->addWidget(new QLabel(QStringLiteral("Desde:")), 1, 0);
  grid->addWidget(edDesde_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Hasta:")), 1, 2);
  grid->addWidget(edHasta_, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Campo:")), 1, 4);
  grid->addWidget(cbRango_, 1, 5);
  top->addLayout(grid, 1);
  root->addLayout(top);
  auto* res = new QHBoxLayout;
  res->addWidget(new QLabel(QString::fromUtf8("Resultados de la búsqueda:")));
  labelInfo_ = new QLabel(this);
  labelInfo_->setObjectName(QStringLiteral("labelInfo"));
  labelInfo_->setStyleSheet(QStringLiteral("color: red;"));
  labelInfo_->setAlignment(Qt::AlignRight);
  labelInfo_->setWordWrap(true);
  res->addWidget(labelInfo_, 1);
  root->addLayout(res);
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("dbgPrestaShop"));
  // The view works on the proxy, so an index taken from the grid is a proxy index; reading `rows_`
  // with it would hit another row once the list is filtered or sorted.
  proxy_.setSourceModel(&rows_);
  grid_->setModel(&proxy_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The row indicator column: its title cell opens the column chooser.
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setFixedWidth(14);
  grid_->horizontalHeader()->setSectionsMovable(true);
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  root->addWidget(grid_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bAceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
  bAceptar_->setObjectName(QStringLiteral("bAceptar"));
  bCancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
  bCancelar_->setObjectName(QStringLiteral("bCancelar"));
  bAceptar_->setDefault(true);
  bottom->addWidget(bAceptar_);
  bottom->addWidget(bCancelar_);
  root->addLayout(bottom);
  info_ = std::make_unique<AreaInfo>(this, 51);
  progress_ = info_->pbCarga();
  // A range of 0 to 1 is the idle bar; IniciarCarga sets 0 to 0, which Qt draws as busy without a
  // percentage.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  memo_ = info_->mInfo();
  root->addWidget(info_->sbInfo());

  connect(bCargar_, &QPushButton::clicked, this, [this] { bCargarDatosClick(); });
  connect(bAceptar_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(bCancelar_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(grid_, &QTableView::doubleClicked, this, [this] { done(QDialog::Accepted); });
  connect(edFiltro_, &QLineEdit::textChanged, this, [this] { AplicarFiltro(); });
  connect(cbFiltro_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { AplicarFiltro(); });
  connect(cbRango_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { AplicarFiltro(); });
  // The header reports the logical column, which stays the position in `columns_` even after the
  // user has moved columns.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
    if (col >= 0 && col < static_cast<int>(columns_.size())) OrdenarPorCampo(columns_[static_cast<size_t>(col)].first);
  });
  CrearAccionExportar(this, grid_, [this](const QString& path, int kind) {
    MostrarInfo(ExportarFichero(path, kind) ? QStringLiteral("La tabla se ha exportado correctamente")
                                            : QStringLiteral("Ha ocurrido un error al exportar la tabla"));
  });

  labelInfo_->clear();
  CrearColumnas();
  InstalarSelectorColumnas(grid_, [this] { return Campos(); });
  // The resource's column layout as last left, and its window's place,
  // size and state.
  try {
    // If the stored layout cannot be read, the error is shown and the dialog goes on with the
    // columns as built.
    LeerDisposicion(Disposicion());
  } catch (const std::exception& e) {
    MostrarInfo(QStringLiteral("Exception: ") + QString::fromUtf8(e.what()));
  }
  RecordarVentana(this, layoutFile_, section_);
}

std::vector<QString> TFPrestaShopBusquedaGenerica::Campos() const {
  std::vector<QString> f;
  for (const auto& c : columns_) f.push_back(c.first);
  return f;
}

DisposicionGrid TFPrestaShopBusquedaGenerica::Disposicion() const {
  // The field choices go with the layout; they are read again at each showing.
  return {layoutFile_, "FPrestaShopBusquedaGenerica", resource_, grid_, Campos(), cbFiltro_, cbRango_};
}

// Keeps `columns_` and the model in step: position i in one is column i in the other, with the id
// at 0. The filter, the sorting, the fetch and done() all count on this.
void TFPrestaShopBusquedaGenerica::CrearColumnas() {
  columns_.clear();
  columns_.push_back({QStringLiteral("id"), QStringLiteral("Id")});
  for (const auto& [f, t] : TiposBusqueda()[static_cast<size_t>(tipo_)].columns)
    columns_.push_back({QString::fromUtf8(f), QString::fromUtf8(t)});
  // clear() also drops the header items and the column count, so both are set again below.
  rows_.clear();
  rows_.setColumnCount(static_cast<int>(columns_.size()));
  for (size_t i = 0; i < columns_.size(); ++i) {
    auto* h = new QStandardItem(columns_[i].second);
    if (i == 0) h->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows_.setHorizontalHeaderItem(static_cast<int>(i), h);
  }
  grid_->setColumnWidth(0, 50);
  for (size_t i = 1; i < columns_.size(); ++i) {
    const bool wide = columns_[i].first == QStringLiteral("name") || columns_[i].first == QStringLiteral("firstname") ||
                      columns_[i].first == QStringLiteral("lastname");
    grid_->setColumnWidth(static_cast<int>(i), wide ? 200 : 100);
  }
  grid_->horizontalHeader()->setStretchLastSection(true);
}

// Empties the list for a new answer. removeRows keeps the titles, which clear() would remove.
// `abierto_` records that a load has answered, which done() requires before it changes the
// selection. With the last field forgotten, the next click on a title sorts ascending.
void TFPrestaShopBusquedaGenerica::CrearDataSet() {
  abierto_ = true;
  rows_.removeRows(0, rows_.rowCount());
  ascendente_ = true;
  ultimoCampo_.clear();
}

void TFPrestaShopBusquedaGenerica::CargarCamposFiltro() {
  // Without the blockers, refilling the combos would run AplicarFiltro on half-filled lists.
  const QSignalBlocker b1(cbFiltro_), b2(cbRango_);
  cbFiltro_->clear();
  cbRango_->clear();
  for (const auto& c : columns_) {
    cbFiltro_->addItem(c.second);
    cbRango_->addItem(c.second);
  }
  std::string f, r;
  if (!layoutFile_.empty()) {
    qv::IniFile ini(layoutFile_);
    f = ini.ReadString(section_, "ComboCampoFiltro", "");
    r = ini.ReadString(section_, "ComboCampoRango", "");
  }
  // The file holds column titles, not field names. A missing or unknown title leaves the combo
  // without a choice (-1), and that condition is then off.
  cbFiltro_->setCurrentIndex(f.empty() ? -1 : cbFiltro_->findText(Q(f)));
  cbRango_->setCurrentIndex(r.empty() ? -1 : cbRango_->findText(Q(r)));
  // The lookup of one article ranges over its product from the first opening.
  if (articulo_ && tipo_ == 3 && cbRango_->currentIndex() < 0)
    cbRango_->setCurrentIndex(cbRango_->findText(QStringLiteral("ID Producto")));
}

void TFPrestaShopBusquedaGenerica::showEvent(QShowEvent* e) {
  CargarCamposFiltro();
  title_->setText(QStringLiteral("Buscar ") + QString::fromUtf8(caption_.c_str()));
  setWindowTitle(title_->text());
  QDialog::showEvent(e);
}

void TFPrestaShopBusquedaGenerica::MostrarInfo(const QString& text) { info_->MostrarInfo(text); }

// The combos show titles while the filters need fields. The titles within one type must stay
// distinct, as the first match wins; an unknown title gives an empty field.
QString TFPrestaShopBusquedaGenerica::ObtenerCampoColumna(const QString& title) const {
  for (const auto& c : columns_)
    if (c.second == title) return c.first;
  return {};
}

// Passes the present state of the controls to the local filter. For products, the field "Nombre"
// with the text "mesa" becomes a containment search on column 1; a combo without a choice becomes
// column -1.
void TFPrestaShopBusquedaGenerica::AplicarFiltro() {
  auto col = [this](const QString& field) {
    for (size_t i = 0; i < columns_.size(); ++i)
      if (columns_[i].first == field) return static_cast<int>(i);
    return -1;
  };
  const QString sf = cbFiltro_->currentIndex() >= 0 ? ObtenerCampoColumna(cbFiltro_->currentText()) : QString();
  const QString rf = cbRango_->currentIndex() >= 0 ? ObtenerCampoColumna(cbRango_->currentText()) : QString();
  proxy_.SetCondicion(sf.isEmpty() ? -1 : col(sf), edFiltro_->text(), sf == QStringLiteral("id"),
                      rf.isEmpty() ? -1 : col(rf), edDesde_->text(), edHasta_->text(), rf == QStringLiteral("id"));
}

// A second click on the same title reverses the order and another title starts ascending: name,
// name, reference sorts ascending, descending, ascending. An unknown field changes nothing.
void TFPrestaShopBusquedaGenerica::OrdenarPorCampo(const QString& field) {
  int column = -1;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].first == field) column = static_cast<int>(i);
  if (column < 0) return;
  ascendente_ = field == ultimoCampo_ ? !ascendente_ : true;
  ultimoCampo_ = field;
  proxy_.sort(column, ascendente_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  grid_->horizontalHeader()->setSortIndicator(column, ascendente_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// One button both starts and cancels, and `cargando_` tells which. It is set before IniciarCarga
// because that call sets it back when there is nothing to ask.
void TFPrestaShopBusquedaGenerica::bCargarDatosClick() {
  if (!cargando_) {
    cargando_ = true;
    bCargar_->setText(QStringLiteral("Cancelar"));
    IniciarCarga();
    return;
  }
  try {
    // Once cancelled, the fetch posts no FinCarga, so the button and the bar are restored here.
    // Rows already received stay listed.
    if (fetch_) fetch_->Cancel();
    fetch_.reset();
    cargando_ = false;
    bCargar_->setText(QStringLiteral("Cargar datos"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    MostrarInfo(QStringLiteral("Carga de datos cancelada por el usuario"));
  } catch (const std::exception& e) {
    MostrarInfo(QStringLiteral("Error cancelando carga de datos: ") + QString::fromUtf8(e.what()));
  }
}

// Reads the settings anew at each load, so a change in them counts from the next one. What the
// worker needs is copied into the request before the task is started.
void TFPrestaShopBusquedaGenerica::IniciarCarga() {
  auto ini = settings_.Get();
  FetchRequest r;
  r.resource = resource_;
  r.url = ini ? ini->ReadString("PrestaShop", "URL PrestaShop", "") : "";
  r.key = ini ? ini->ReadString("PrestaShop", "Webservice API Key", "") : "";
  r.idLang = ini ? ini->ReadString("PrestaShop", "Id lang", "1") : "1";
  r.timeoutSeconds = ini ? ini->ReadInteger("PrestaShop", "Timeout", 30) : 30;
  r.keyInUrl = ini && ini->ReadInteger("PrestaShop", "Url webservice", 0) == 1;
  r.pedidoMinimo = ini ? ini->ReadString("PrestaShop", "Pedido minimo", "1") : "1";
  r.pedidoMaximo = ini ? ini->ReadString("PrestaShop", "Pedido maximo", "50000000000") : "50000000000";
  r.userAgent = userAgent_;
  r.caFile = caFile;
  // Without an address or a key no request is sent, and the button returns to its first state; the
  // absence of settings ends here as well.
  if (r.url.empty() || r.key.empty()) {
    cargando_ = false;
    bCargar_->setText(QStringLiteral("Cargar datos"));
    return;
  }
  // The same conditions under which DireccionListado adds a filter: a field with its text, or a
  // range field with an upper bound.
  const bool filtrado = (!edFiltro_->text().isEmpty() && cbFiltro_->currentIndex() >= 0) ||
                        (!edHasta_->text().isEmpty() && cbRango_->currentIndex() >= 0);
  labelInfo_->setText(filtrado ? QStringLiteral("* Datos previamente filtrados. Cargar datos sin filtrar para obtener lista completa.")
                               : QString());
  r.campoFiltro = cbFiltro_->currentIndex() >= 0 ? S(ObtenerCampoColumna(cbFiltro_->currentText())) : "";
  r.campoRango = cbRango_->currentIndex() >= 0 ? S(ObtenerCampoColumna(cbRango_->currentText())) : "";
  r.textoFiltro = S(edFiltro_->text());
  r.desde = S(edDesde_->text());
  r.hasta = S(edHasta_->text());
  if (articulo_ && tipo_ == 3) {
    // The article's own product, whatever range field is chosen or stored.
    r.campoRango = "id_product";
    r.desde = r.hasta = idProducto_;
  }
  auto fetch = std::make_shared<Fetch>();
  fetch->dialog = this;
  fetch->request = r;
  // Starts at 1 because Run writes the id itself.
  for (size_t i = 1; i < columns_.size(); ++i) fetch->fields.push_back(S(columns_[i].first));
  // The earlier fetch is cancelled before it is replaced, or its worker would go on downloading
  // for nothing.
  if (fetch_) fetch_->Cancel();
  fetch_ = fetch;
  progress_->setRange(0, 0);  // busy while the shop answers
  // The task holds its own shared pointer, so the fetch lives until Run ends even if the dialog
  // lets go of it.
  Pool().Run([fetch] { fetch->Run(fetch); });
}

// Last call of a load that was not cancelled, successful or not. The filter is applied again so
// that the controls as they stand now, perhaps changed during the load, decide what is listed.
void TFPrestaShopBusquedaGenerica::FinCarga() {
  cargando_ = false;
  bCargar_->setText(QStringLiteral("Cargar datos"));
  progress_->setRange(0, 1);
  progress_->setValue(0);
  AplicarFiltro();
  // The first row listed is the current one until the user picks another.
  if (!grid_->currentIndex().isValid() && proxy_.rowCount() > 0) grid_->setCurrentIndex(proxy_.index(0, 0));
}

// Buttons, double click and Esc all end here, so this is the one place where the selection and the
// layout are stored.
void TFPrestaShopBusquedaGenerica::done(int r) {
  if (r == QDialog::Accepted) {
    // The current row of the rows loaded (the first one listed when none
    // was picked); on an empty list that is the empty row: id 0, no name.
    // Before any load there is no row at all and nothing changes.
    if (abierto_) {
      QModelIndex current = grid_->currentIndex();
      if (!current.isValid() && proxy_.rowCount() > 0) current = proxy_.index(0, 0);
      int id = 0;
      std::string name;
      if (current.isValid()) {
        const int row = current.row();
        id = proxy_.index(row, 0).data().toInt();
        // The text is the last column in the model, whatever the order on screen. It is the name
        // for types 8 and 9, the two that keep it; for products it would be the reference.
        name = S(proxy_.index(row, static_cast<int>(columns_.size()) - 1).data().toString());
      }
      // A payment module is identified by its text alone: the id of its row is merely that of an
      // order that used it.
      if (tipo_ == 9) {
        textoSeleccionado_ = name;
      } else if (tipo_ == 8) {
        idSeleccionado_ = id;
        textoSeleccionado_ = name;
      } else {
        idSeleccionado_ = id;
      }
    }
  } else {
    idSeleccionado_ = -1;
  }
  try {
    // Saved on cancelling too, so column changes survive without a selection.
    GuardarDisposicion(Disposicion());
  } catch (const std::exception&) {
    // the layout file cannot be written: the dialog opens as built next time
  }
  QDialog::done(r);
}

// Hands over the proxy rather than `rows_`, so the export works on the filtered rows in their
// sorted order.
bool TFPrestaShopBusquedaGenerica::ExportarFichero(const QString& path, int kind) {
  return ExportarModelo(proxy_, Campos(), path, kind);
}

}  // namespace qv::gui
