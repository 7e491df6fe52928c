/*
 * Builds and runs the settings dialog of the shop link: a tree of options selects one page of a
 * stack, and buttons reload, discard or save. Settings travel from the ini file through a
 * PanelSettings into the controls; LeerControles gathers them again, and Guardar checks the fields
 * before it writes. Controls are found by object name, so the names tie building, loading, reading
 * and checking together. The dialog holds its own ERP database connection, which must be open
 * before warehouses, series and order states can be listed. Two flags guard it: cargando_ silences
 * change handlers during a load, ocupado_ blocks buttons during a test.
 */
#include "gui/config/ConfigForm.h"

#include <QApplication>
#include <algorithm>
#include <string_view>
#include <QKeyEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ErpConnections.h"
#include "core/LogFiles.h"
#include "core/PrestaShopServerData.h"
#include "core/ShopWebservice.h"
#include "core/StringsUtils.h"
#include "gui/association/LookupDialog.h"
#include "gui/config/AutoConfigDocument.h"
#include "gui/config/ShopWriteTest.h"
#include "gui/shell/PanelDialogs.h"
#include "gui/shell/SafeSlot.h"
#include "platform/http/Url.h"
#include "platform/runtime/StrUtils.h"
#include "platform/runtime/UUE.h"

namespace qv::gui {

namespace {

// Settings travel as UTF-8 in std::string and controls hold QString. Both conversions go by UTF-8,
// so accented names and paths come back unchanged after a load and a save.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QLabel* Caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("background: rgb(0,84,147); color: white; font-weight: bold; padding: 4px;"));
  return l;
}

// An edit that takes digits only (typed or pasted).
void SoloDigitos(QLineEdit* e) {
  // The pattern accepts the empty text and a number of any length, and a validator does not hold
  // back setText. A stored port can therefore be shown here even when it is no valid one; the
  // check of the value itself comes with MostrarCampoInvalido at saving. The edit owns its
  // validator.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
}

// What the panel lambda hands back for filling a page: form takes the rows with a label, box takes
// what spans the full width (a memo, a second caption, the closing stretch). The pointers are
// plain because the Qt parents own the widgets.
struct PanelBuilder {
  QWidget* page;
  QVBoxLayout* box;
  QFormLayout* form;
};

}  // namespace

// Takes the index of cbSSL, where 0 is the blank entry and 1 to 6 run from SSLv2 to TLSv1_2. Every
// named protocol gives TLSv1_2, so index 4 (TLSv1) does too; the blank entry and -1 (no choice)
// leave the client's default.
qv::http::TlsMethod MetodoTlsSeguro(int protocoloSSL) {
  return protocoloSSL >= 1 && protocoloSSL <= 6 ? qv::http::TlsMethod::TLSv1_2 : qv::http::TlsMethod::Default;
}

// The base must come without a closing slash, since the path is appended with its own. Host and
// address are encoded because a character such as & in the host would otherwise begin a new
// parameter of the query.
std::string UrlActualizacionNoIp(const std::string& base, const std::string& host, const std::string& ip) {
  return base + "/nic/update?hostname=" + qv::http::UrlEncode(host) + "&myip=" + qv::http::UrlEncode(ip);
}

// A pair of arrow buttons that steps the number in an edit standing next to it. The edit is
// borrowed, not owned: it has to live as long as this widget, which watches it through an event
// filter.
UpDown::UpDown(QLineEdit* edit, int min, int max, const char* name, QWidget* parent)
    : QWidget(parent), edit_(edit), min_(min), max_(max) {
  // The name has to be set before the arrows are made, since theirs are derived from it:
  // "udTimeout" gives "udTimeoutArriba" and "udTimeoutAbajo".
  setObjectName(QString::fromUtf8(name));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  auto flecha = [this, l](Qt::ArrowType a, const char* sufijo, int delta) {
    auto* b = new QToolButton(this);
    b->setObjectName(objectName() + QString::fromUtf8(sufijo));
    b->setArrowType(a);
    b->setAutoRepeat(true);
    // Without a focus of their own the arrows leave the cursor in the edit, so that the user can
    // click and go on typing.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(16, 11);
    // The step is captured by value because the click comes long after the lambda that made the
    // button has returned.
    connect(b, &QToolButton::clicked, this, [this, delta] { Paso(delta); });
    l->addWidget(b);
    return b;
  };
  up_ = flecha(Qt::UpArrow, "Arriba", 1);
  down_ = flecha(Qt::DownArrow, "Abajo", -1);
  // The event filter reports later changes only, so the present state of the edit is copied once
  // here.
  setEnabled(edit_->isEnabled());
  edit_->installEventFilter(this);
}

// Steps the number and keeps it in the range. With 0 to 60, an up step at 60 stays at 60 and a
// down step from a typed 75 gives 60, the clamped 74. A text that is no number, the empty one
// included, becomes the minimum itself, whatever the direction.
void UpDown::Paso(int delta) {
  bool ok = false;
  int v = edit_->text().trimmed().toInt(&ok);
  v = ok ? std::clamp(v + delta, min_, max_) : min_;
  edit_->setText(QString::number(v));
}

// Keeps the arrows in step with their edit and gives the edit the up and down keys. Other events
// pass on untouched.
bool UpDown::eventFilter(QObject* o, QEvent* e) {
  if (o == edit_) {
    // When ActualizarIntervalos switches the edit off or on, the arrows follow from here, so
    // callers need to care for the edit alone.
    if (e->type() == QEvent::EnabledChange) {
      setEnabled(edit_->isEnabled());
    } else if (e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      if (k == Qt::Key_Up || k == Qt::Key_Down) {
        Paso(k == Qt::Key_Up ? 1 : -1);
        // True consumes the key: the edit does not see the press that has already changed its
        // number.
        return true;
      }
    }
  }
  return QWidget::eventFilter(o, e);
}

// The order of the steps matters. The controls come first because everything after looks them up
// by name; the database is connected before the settings are loaded because loading fills the
// warehouse and series lists from it; the order states come after the settings because they need
// the path shown in its edit.
TFPrestaShopConfig::TFPrestaShopConfig(qv::core::TPrestaShopServerData& data, QWidget* parent)
    : QDialog(parent), data_(data) {
  // Both base addresses are set here and read at each request, so they can be replaced once the
  // dialog exists.
  noIpBaseUrl = qv::core::kDireccionNoIp;
  autoconfigBaseUrl = "https://autoconfig.thunderbird.net";
  setObjectName(QStringLiteral("FPrestaShopConfig"));
  setWindowTitle(QString::fromUtf8("Configuración del enlace con PrestaShop"));
  CrearControles();
  tree_->expandAll();
  tree_->setCurrentItem(tree_->topLevelItem(0));
  stack_->setCurrentIndex(panelIndex_[0]);
  auto ini = data_.Ini();
  const std::string bd = ini ? ini->ReadString(kSecPrestaShop, "BD Ordalis ERP", "") : "";
  // Told before connecting, because ConectarBD gives no message for a stored port that is not
  // valid: it just leaves the dialog without a connection.
  AvisarPuertosGuardados();
  if (!bd.empty()) ConectarBD(Q(ini->ReadString(kSecPrestaShop, "IpEmpresa", "127.0.0.1")), Q(bd));
  // Show: everything is loaded.
  CargarConfiguracionPrestaShop();
  CargarConfiguracionServicio();
  CargarEstadosPedidosLista();
  ActualizarIntervalos();
}

TFPrestaShopConfig::~TFPrestaShopConfig() {
  // Closing the form's connection keeps what the dialog saved.
  try {
    // Nothing may be thrown out of a destructor, so a commit that fails is dropped here and the
    // objects are released all the same.
    if (tr_ && tr_->InTransaction()) tr_->Commit();
  } catch (const std::exception&) {
  }
  // Released in the reverse order of creation: the query was made with pointers to the transaction
  // and the database, and the transaction with one to the database.
  query_.reset();
  tr_.reset();
  db_.reset();
}

// Builds the whole window once. The object names given here are the keys used by the load and save
// methods, by Ocupar and by the search for a wrong field, so renaming a control means changing its
// name in those places too. A new option needs its control here, a line in the matching load
// method and one in LeerControles.
void TFPrestaShopConfig::CrearControles() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("JvGradientHeaderPanel1"));
  header->setStyleSheet(QStringLiteral(
      "#JvGradientHeaderPanel1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(8,158,95), "
      "stop:1 white); }"));
  header->setFixedHeight(81);
  auto* hl = new QVBoxLayout(header);
  auto* t = new QLabel(QString::fromUtf8("Módulo PrestaShop"), header);
  t->setObjectName(QStringLiteral("Label3"));
  QFont tf(QStringLiteral("DejaVu Sans"));
  tf.setPixelSize(20);
  tf.setBold(true);
  t->setFont(tf);
  t->setStyleSheet(QStringLiteral("color: white;"));
  auto* st = new QLabel(QString::fromUtf8("Configuración del enlace y servicio con PrestaShop"), header);
  st->setObjectName(QStringLiteral("Label5"));
  st->setStyleSheet(QStringLiteral("color: white;"));
  hl->addWidget(t);
  hl->addWidget(st);
  root->addWidget(header);

  auto* middle = new QHBoxLayout;
  auto* left = new QWidget(this);
  left->setObjectName(QStringLiteral("panelOpciones"));
  left->setFixedWidth(250);
  auto* ll = new QVBoxLayout(left);
  ll->addWidget(new QLabel(QString::fromUtf8("Selecciona opción:"), left));
  tree_ = new QTreeWidget(left);
  tree_->setObjectName(QStringLiteral("tvOpciones"));
  tree_->setHeaderHidden(true);
  ll->addWidget(tree_, 1);
  middle->addWidget(left);
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("panelGeneral"));
  middle->addWidget(stack_, 1);
  root->addLayout(middle, 1);

  // Makes a page with its caption and an empty form, and notes under the option number of the tree
  // where the page stands in the stack. Thanks to this map the pages need not be added in the
  // order of their numbers: number 2 is added second, number 7 sixth.
  auto panel = [this](const char* name, const QString& caption, int number) {
    auto* page = new QWidget(stack_);
    page->setObjectName(QString::fromUtf8(name));
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 6, 0);
    box->addWidget(Caption(caption, page));
    auto* form = new QFormLayout;
    form->setContentsMargins(8, 8, 8, 8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    box->addLayout(form);
    panelIndex_[number] = stack_->addWidget(page);
    return PanelBuilder{page, box, form};
  };
  auto edit = [](QWidget* p, const char* name, bool password = false) {
    auto* e = new QLineEdit(p);
    e->setObjectName(QString::fromUtf8(name));
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
  };
  auto combo = [](QWidget* p, const char* name, const QStringList& items = {}) {
    auto* c = new QComboBox(p);
    c->setObjectName(QString::fromUtf8(name));
    c->addItems(items);
    return c;
  };
  auto check = [](QWidget* p, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, p);
    c->setObjectName(QString::fromUtf8(name));
    return c;
  };
  auto note = [](QWidget* p, const QString& text, const char* style = "color: #404040;") {
    auto* l = new QLabel(text, p);
    l->setWordWrap(true);
    l->setStyleSheet(QString::fromUtf8(style));
    return l;
  };
  // Puts up to three widgets side by side; b and c may be null. The stretch at the end keeps them
  // at the left with their own widths, and the container gets its parent when the form takes it.
  auto row = [](QWidget* a, QWidget* b, QWidget* c = nullptr) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(a);
    if (b) l->addWidget(b);
    if (c) l->addWidget(c);
    l->addStretch(1);
    return w;
  };
  // A number edit with its up-down arrows at its right.
  auto conFlechas = [](QLineEdit* e, int min, int max, const char* name) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(e);
    // The range binds the arrows and the up and down keys, which go through Paso. A number typed
    // by hand is not limited by it.
    l->addWidget(new UpDown(e, min, max, name, w));
    return w;
  };
  // The settings keep the index of the choice, not its text, so the order is part of the stored
  // format: putting a new rate between two others would change the meaning of the choices already
  // saved.
  const QStringList tarifas = {QStringLiteral("Tarifa 1"), QStringLiteral("Tarifa 1 especial"),
                               QStringLiteral("Tarifa 2"), QStringLiteral("Tarifa 2 especial"),
                               QStringLiteral("Tarifa 3"), QStringLiteral("Tarifa 3 especial")};
  // Index 0 is the one that makes the number count: ActualizarIntervalos enables the edit for it
  // and disables it for the other entry.
  const QStringList intervalo = {QStringLiteral("Minutos"), QStringLiteral("Desactivado")};

  // Base de datos (0)
  {
    auto p = panel("pnBaseDatos", QStringLiteral("Base de datos"), 0);
    auto* ipSis = edit(p.page, "EIPSistema");
    auto* ptoSis = edit(p.page, "edPuertoSistema");
    SoloDigitos(ptoSis);
    ipSis->setMaximumWidth(140);
    ptoSis->setMaximumWidth(70);
    p.form->addRow(QStringLiteral("IP BD Sistema:"), row(ipSis, new QLabel(QStringLiteral("Puerto:")), ptoSis));
    auto* ipEmp = edit(p.page, "EIPEmpresa");
    auto* ptoEmp = edit(p.page, "edPuertoEmpresa");
    ipEmp->setMaximumWidth(140);
    ptoEmp->setMaximumWidth(70);
    SoloDigitos(ptoEmp);
    p.form->addRow(QStringLiteral("IP BD Empresa:"), row(ipEmp, new QLabel(QStringLiteral("Puerto:")), ptoEmp));
    auto* ruta = edit(p.page, "edRutaBDOrdalisERPPrestaShop");
    auto* browse = new QToolButton(p.page);
    browse->setText(QStringLiteral("..."));
    auto* rw = new QWidget;
    auto* rl = new QHBoxLayout(rw);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(ruta, 1);
    rl->addWidget(browse);
    p.form->addRow(QStringLiteral("Base de datos:"), rw);
    connect(browse, &QToolButton::clicked, this, [this, ruta] {
      Orden([this, ruta] {
        const QString f = QFileDialog::getOpenFileName(
            this, QStringLiteral("Elige base de datos"), ruta->text(),
            QStringLiteral("Base de datos Firebird (*.fdb);;Base de datos Interbase (*.ib *.gdb);;Todos los Archivos (*)"));
        // Setting the text is enough to connect: it fires textChanged, which runs edRutaChange. A
        // cancelled file dialog gives an empty name and leaves the path alone.
        if (!f.isEmpty()) ruta->setText(f);
      });
    });
    // This fires at each change of the text, so a path typed by hand passes through edRutaChange
    // letter by letter; a path picked with the button passes once.
    connect(ruta, &QLineEdit::textChanged, this, [this] { Orden([this] { edRutaChange(); }); });
    p.form->addRow(QString::fromUtf8("Tarifa ERP para importación:"), combo(p.page, "cbTarifaImportacion", tarifas));
    p.form->addRow(QString::fromUtf8("Tarifa ERP para exportación:"), combo(p.page, "cbTarifaExportacion", tarifas));
    p.form->addRow(QString::fromUtf8("Almacén PrestaShop: "), combo(p.page, "cbAlmacenPs"));
    p.form->addRow(QStringLiteral("Serie PrestaShop:"), combo(p.page, "cbSeriePrestaShop"));
    p.form->addRow(QString::fromUtf8("Stock de almacén a exportar:"), combo(p.page, "cbStockExportar"));
    for (const char* n : {"cbAlmacenPs", "cbTarifaImportacion", "cbSeriePrestaShop"})
      connect(Control<QComboBox>(n), qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        Orden([this] {
          // Filling the lists during a load changes their current index too. Without this test
          // each such change would rebuild the stock list, which ends with no choice selected.
          if (!cargando_) CargarOpcionesStock();
        });
      });
    p.box->addStretch(1);
  }
  // PrestaShop group (1) and general (2)
  {
    auto p = panel("pnPrestaShop", QString::fromUtf8("PrestaShop - Configuración General"), 2);
    // The group entry of the tree shares the page of its first child, so that moving onto the
    // group still shows something useful.
    panelIndex_[1] = panelIndex_[2];
    p.form->addRow(QStringLiteral("URL PrestaShop:"), edit(p.page, "edURLPrestaShop"));
    auto* warn = note(p.page, QString(), "color: #b00000;");
    warn->setObjectName(QStringLiteral("lbAvisoHttps"));
    warn->setVisible(false);
    p.form->addRow(QString(), warn);
    connect(Control<QLineEdit>("edURLPrestaShop"), &QLineEdit::textChanged, this, [warn](const QString& u) {
      // The warning depends on the start of the address alone, without regard to case or
      // surrounding blanks. An empty edit gives no warning, while an address without any scheme
      // does, since it does not begin with https.
      const bool plain = !u.trimmed().isEmpty() && !u.trimmed().startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
      warn->setText(QString::fromUtf8("* La URL no usa https: la clave del webservice viajará sin cifrar."));
      warn->setVisible(plain);
    });
    auto* ip = edit(p.page, "edIntervaloPedidos");
    ip->setMaximumWidth(60);
    p.form->addRow(new QLabel(QString::fromUtf8("Comprobar y recibir pedidos pendientes en Ordalis ERP cada:")));
    p.form->addRow(QString(), row(conFlechas(ip, 0, 60, "udIntervaloPedidos"),
                                  combo(p.page, "cbIntervaloPedidos", intervalo)));
    auto* iprod = edit(p.page, "edIntervaloActualizarProductos");
    iprod->setMaximumWidth(60);
    p.form->addRow(new QLabel(QString::fromUtf8("Actualizar productos y combinaciones en la tienda online cada:")));
    p.form->addRow(QString(), row(conFlechas(iprod, 0, 100, "udIntervaloProductos"),
                                  combo(p.page, "cbIntervaloProductos", intervalo)));
    auto* to = edit(p.page, "edTimeout");
    to->setMaximumWidth(60);
    p.form->addRow(QString::fromUtf8("Tiempo de espera de la conexión con PrestaShop:"),
                   row(conFlechas(to, 0, 60, "udTimeout"), new QLabel(QStringLiteral("Segundos"))));
    p.form->addRow(QString::fromUtf8("Versión PrestaShop:"),
                   combo(p.page, "cbVersionPrestaShop", {QStringLiteral("1.6.X.X"), QStringLiteral("1.7.X.X")}));
    auto* lang = edit(p.page, "edIdLang");
    lang->setMaximumWidth(60);
    p.form->addRow(QStringLiteral("ID idioma PrestaShop:"), lang);
    p.form->addRow(QString(), check(p.page, "cbWebserviceUrl",
                                    QString::fromUtf8("Enviar el WebService API Key a través de la URL")));
    p.form->addRow(QStringLiteral("Webservice API Key:"), edit(p.page, "edWebserviceAPIKey"));
    // MetodoTlsSeguro relies on this order: the blank entry must stay at index 0 and the named
    // protocols at 1 to 6. The index is also what the settings store.
    p.form->addRow(QStringLiteral("Protocolo:"),
                   combo(p.page, "cbSSL",
                         {QString(), QStringLiteral("SSLv2"), QStringLiteral("SSLv23"), QStringLiteral("SSLv3"),
                          QStringLiteral("TLSv1"), QStringLiteral("TLSv1_1"), QStringLiteral("TLSv1_2")}));
    auto* test = new QPushButton(QString::fromUtf8("Test conexión"), p.page);
    test->setObjectName(QStringLiteral("btnTestConexion"));
    p.form->addRow(QString(), row(test, nullptr));
    connect(test, &QPushButton::clicked, this, [this] { Orden([this] { btnTestConexionClick(); }); });
    // The edit of the interval is switched at once when the unit changes. During a load the same
    // call does no harm, as it depends on the two lists alone.
    connect(Control<QComboBox>("cbIntervaloPedidos"), qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { Orden([this] { ActualizarIntervalos(); }); });
    connect(Control<QComboBox>("cbIntervaloProductos"), qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { Orden([this] { ActualizarIntervalos(); }); });
    p.box->addStretch(1);
  }
  // Exportación (3)
  {
    auto p = panel("pnExportacion", QString::fromUtf8("PrestaShop - Exportación / Actualización"), 3);
    // Pairs of object name and label. The label is UTF-8 text; the name is the one under which the
    // load and LeerControles find the box, so a new pair needs a line in each of them.
    const std::pair<const char*, const char*> checks[] = {
        {"cbProductosVisibles", "Productos visibles en la web"},
        {"cbExportImageStream", "Exportar imágenes como stream"},
        {"cbValoresPropiedadAutom",
         "Importar/Exportar automáticamente valores de propiedad al importar/exportar propiedades"},
        {"cbActualizarDescripciones",
         "Actualizar nombre, referencia, descripción corta y descripción larga al actualizar productos a PrestaShop"},
        {"cbActualizarCategoria", "Actualizar categoría al actualizar productos a PrestaShop"},
        {"cbSubfamiliaNoAsociada",
         "Aviso en la exportación de artículos si existen productos con subfamilias sin asociar"},
        {"cbAsociarImgCombinaciones", "Asociar imágenes al exportar combinaciones"},
        {"cbEliminarImagenes",
         "Eliminar imágenes de artículos en la tienda online no existentes en la carpeta de documentación"},
    };
    for (const auto& [n, text] : checks) p.form->addRow(check(p.page, n, QString::fromUtf8(text)));
    p.box->addStretch(1);
  }
  // Importación (4)
  {
    auto p = panel("pnImportacion", QString::fromUtf8("PrestaShop - Importación"), 4);
    p.form->addRow(check(p.page, "cbImportStock", QString::fromUtf8("Importar stock al importar productos a Ordalis ERP")));
    p.form->addRow(check(p.page, "cbImportarPedidosPendientes",
                         QString::fromUtf8("Importar pedidos pendientes automáticamente al recibir uno nuevo")));
    p.form->addRow(check(p.page, "cbNotificaciones", QString::fromUtf8("Notificar en Windows al recibir nuevos pedidos")));
    auto* pm = edit(p.page, "edPedidoMinimo");
    pm->setMaximumWidth(100);
    p.form->addRow(QString::fromUtf8("ID pedido mínimo a importar:"), pm);
    p.form->addRow(QString::fromUtf8("Método de stock en pedidos con propiedades dinámicas:"),
                   combo(p.page, "cbPropiedadesDinamicas", {QStringLiteral("FIFO"), QStringLiteral("LIFO")}));
    p.form->addRow(check(p.page, "cbPedidosServidosTotal",
                         QString::fromUtf8("Importar pedidos con propiedades dinámicas que puedan servirse completamente")));
    p.form->addRow(check(p.page, "cbCalcularIVAPedidos",
                         QString::fromUtf8("Calcular % de IVA a partir de precios en la importación de pedidos")));
    p.form->addRow(note(p.page, QString::fromUtf8("* Para tiendas online con ventas de artículos a diferentes % de IVA "
                                                  "dependiendo la localización del comprador.")));
    p.form->addRow(check(p.page, "cbRecibirPedidosEstado",
                         QString::fromUtf8("Recibir solamente pedidos de PrestaShop con los siguientes estados:")));
    estados_ = new QTreeWidget(p.page);
    estados_->setObjectName(QStringLiteral("lvEstadosPedidos"));
    estados_->setRootIsDecorated(false);
    // Column 0 is the state's id as text and column 1 its name. AgregarEstado looks for duplicates
    // in column 0, and Guardar reads both columns back by position.
    estados_->setHeaderLabels({QStringLiteral("ID Estados Aceptados"), QString::fromUtf8("Descripción")});
    estados_->setColumnWidth(0, 140);
    estados_->setColumnWidth(1, 250);
    estados_->setMinimumHeight(110);
    auto* add = new QPushButton(QStringLiteral("+"), p.page);
    add->setObjectName(QStringLiteral("BitBtn1"));
    add->setToolTip(QString::fromUtf8("Añadir estado"));
    auto* del = new QPushButton(QStringLiteral("-"), p.page);
    del->setObjectName(QStringLiteral("BitBtn2"));
    del->setToolTip(QStringLiteral("Eliminar estado"));
    add->setFixedWidth(32);
    del->setFixedWidth(32);
    auto* lw = new QWidget;
    auto* lh = new QHBoxLayout(lw);
    lh->setContentsMargins(0, 0, 0, 0);
    lh->addWidget(estados_, 1);
    auto* bv = new QVBoxLayout;
    bv->addWidget(add);
    bv->addWidget(del);
    bv->addStretch(1);
    lh->addLayout(bv);
    p.form->addRow(lw);
    connect(add, &QPushButton::clicked, this, [this] { Orden([this] { BitBtn1Click(); }); });
    connect(del, &QPushButton::clicked, this, [this] { Orden([this] { BitBtn2Click(); }); });
    p.box->addStretch(1);
  }
  // Configuración adicional (5)
  {
    auto p = panel("pnConfigAdicional", QString::fromUtf8("PrestaShop - Configuración Adicional"), 5);
    p.form->addRow(note(p.page,
                        QString::fromUtf8("Esta sección es crítica, si no estás segur@ de cómo debes proceder, "
                                          "consulta con el departamento de soporte."),
                        "color: #c00000;"));
    p.form->addRow(check(p.page, "cbNoServirPedidos", QString::fromUtf8("No servir pedidos a albarán automáticamente")));
    p.form->addRow(note(p.page, QString::fromUtf8("* Al descargar el pedido en Ordalis ERP no se descuenta stock, se "
                                                  "deberá de hacer manualmente el paso a albarán.")));
    p.form->addRow(check(p.page, "cbLitrosObservaciones",
                         QString::fromUtf8("Añadir total de litros en las observaciones del pedido")));
    p.form->addRow(check(p.page, "cbAplicarTarifaCliente",
                         QString::fromUtf8("Aplicar tarifa y descuento del cliente al importar pedidos a Ordalis ERP")));
    p.form->addRow(note(p.page, QString::fromUtf8("* El pedido de PrestaShop y el de Ordalis ERP podrán tener "
                                                  "diferentes importes.")));
    p.form->addRow(check(p.page, "cbAplicarFormaPago",
                         QString::fromUtf8("Aplicar forma de pago del cliente al importar pedidos a Ordalis ERP")));
    p.form->addRow(check(p.page, "cbActualizarIdPedidoMinimo",
                         QString::fromUtf8("Actualizar el ID del pedido mínimo a importar automáticamente")));
    p.form->addRow(note(p.page, QString::fromUtf8("* Opción válida si no tenemos la importación de pedidos a partir "
                                                  "de determinados estados (Pestaña importación)")));
    auto* dbg = check(p.page, "cbDebugMode",
                      QString::fromUtf8("Modo depuración (Solamente activar para detectar una incidencia concreta)"));
    dbg->setStyleSheet(QStringLiteral("font-weight: bold;"));
    p.form->addRow(dbg);
    p.box->addStretch(1);
  }
  // Servicio (6, 7) with the dynamic DNS
  {
    auto p = panel("pnServicio", QStringLiteral("Servicio"), 7);
    // As with the shop group: number 6 is the heading in the tree and shows the page of its first
    // child, number 7.
    panelIndex_[6] = panelIndex_[7];
    for (const auto& [n, text] : {std::pair<const char*, const char*>{"edHttpPort", "Puerto servidor http:   "},
                                  {"edMaxMBDoc", "Tamaño máximo de documentos a enviar (MB):   "},
                                  {"edMaxMem", "Máxima memoria a utilizar (MB):   "}}) {
      auto* e = edit(p.page, n);
      e->setMaximumWidth(80);
      // The names are char pointers, so == alone would compare addresses; the string_view makes it
      // compare the characters.
      if (std::string_view(n) == "edHttpPort") SoloDigitos(e);
      p.form->addRow(QString::fromUtf8(text), e);
    }
    p.box->addSpacing(12);
    p.box->addWidget(Caption(QString::fromUtf8("Manteniento IP dinámica (no-ip)"), p.page));
    auto* nf = new QFormLayout;
    nf->setContentsMargins(8, 8, 8, 8);
    nf->addRow(check(p.page, "cbnoip", QString::fromUtf8("Habilitar IP dinámica")));
    nf->addRow(QStringLiteral("Host:"), edit(p.page, "ednoipHost"));
    nf->addRow(QStringLiteral("Usuario:"), edit(p.page, "ednoipUsuario"));
    nf->addRow(QStringLiteral("Password:"), edit(p.page, "ednoipPassword", true));
    auto* b = new QPushButton(QStringLiteral("Actualizar ahora"), p.page);
    b->setObjectName(QStringLiteral("btnoip"));
    nf->addRow(QString(), row(b, nullptr));
    nf->addRow(note(p.page, QString::fromUtf8("* Recuerde revisar la configuración de su red interna para redirigir "
                                              "los puertos necesarios a este equipo. ")));
    p.box->addLayout(nf);
    connect(b, &QPushButton::clicked, this, [this] { Orden([this] { btnoipClick(); }); });
    p.box->addStretch(1);
  }
  // Avisos por Email (8)
  {
    auto p = panel("pnCorreo", QStringLiteral("Avisos por Email"), 8);
    p.form->addRow(check(p.page, "cbEnvioMail", QString::fromUtf8("Habilitar envío de avisos por mail")));
    // The range of the arrows starts at 1 here, not at 0 as for the shop intervals, so an empty
    // edit steps to 1.
    auto* rep = edit(p.page, "edRepeticionMail");
    rep->setMaximumWidth(60);
    p.form->addRow(QStringLiteral("Enviar cada:"),
                   row(conFlechas(rep, 1, 60, "udCantidadRepeticion"), combo(p.page, "cbMedidaRepeticion",
                                  {QStringLiteral("Minutos"), QStringLiteral("Horas"), QStringLiteral("Dias")})));
    p.form->addRow(QStringLiteral("Emails destinatarios:"), edit(p.page, "edDestinatarios"));
    p.form->addRow(QStringLiteral("Nombre del remitente:"), edit(p.page, "edRemitente"));
    p.form->addRow(QString::fromUtf8("Dirección del remitente:"), edit(p.page, "edDirRemitente"));
    p.form->addRow(QStringLiteral("Nombre servidor SMTP:"), edit(p.page, "edSMTP"));
    auto* port = edit(p.page, "edPuerto");
    port->setMaxLength(6);
    SoloDigitos(port);
    port->setMaximumWidth(70);
    port->setAlignment(Qt::AlignRight);
    p.form->addRow(QStringLiteral("Puerto:"), port);
    p.form->addRow(QStringLiteral("Usuario:"), edit(p.page, "edUsuario"));
    p.form->addRow(QStringLiteral("Password:"), edit(p.page, "edPassword", true));
    // This list has no blank entry, so its indexes are one lower than those of cbSSL: TLSv1_2 is 5
    // here and 6 there. The two must not be mixed.
    p.form->addRow(QStringLiteral("Usar TLS:"),
                   row(check(p.page, "cbTLS", QString()),
                       combo(p.page, "cbVersionSSL",
                             {QStringLiteral("SSLv2"), QStringLiteral("SSLv23"), QStringLiteral("SSLv3"),
                              QStringLiteral("TLSv1"), QStringLiteral("TLSv1_1"), QStringLiteral("TLSv1_2")})));
    p.form->addRow(QString::fromUtf8("Usar autenticación:"), check(p.page, "cbAutenticacion", QString()));
    auto* ac = new QPushButton(QStringLiteral("Autoconfigurar SMTP"), p.page);
    ac->setObjectName(QStringLiteral("btSMTPAutoconfig"));
    auto* pr = new QPushButton(QStringLiteral("Probar"), p.page);
    pr->setObjectName(QStringLiteral("btProbar"));
    p.form->addRow(QString(), row(ac, pr));
    auto* est = new QLabel(p.page);
    est->setObjectName(QStringLiteral("lbSMTPEstado"));
    est->setWordWrap(true);
    // Hidden until FAutoConfigSMTP has something to say; it hides again after a success.
    est->setVisible(false);
    p.form->addRow(QString(), est);
    connect(ac, &QPushButton::clicked, this, [this] { Orden([this] { FAutoConfigSMTP(); }); });
    connect(pr, &QPushButton::clicked, this, [this] { Orden([this] { btProbarClick(); }); });
    p.box->addStretch(1);
  }
  // Test Funcionamiento (9)
  {
    auto p = panel("pnTest", QStringLiteral("Test Funcionamiento"), 9);
    p.form->addRow(QStringLiteral("User-Agent peticiones HTTP:"), edit(p.page, "edUserAgent"));
    p.form->addRow(note(p.page, QString::fromUtf8("* Solamente se recomienda modificar este valor si en el test de "
                                                  "la tienda online existe algún error.")));
    p.box->addWidget(new QLabel(QStringLiteral("Test tienda online"), p.page));
    auto* memo = new QPlainTextEdit(p.page);
    memo->setObjectName(QStringLiteral("mTestWeb"));
    memo->setReadOnly(true);
    p.box->addWidget(memo, 1);
    auto* bar = new QHBoxLayout;
    auto* pb = new QProgressBar(p.page);
    pb->setObjectName(QStringLiteral("pbTestWeb"));
    // The shop test raises the bar by one for each step it reports. A value past the maximum would
    // have no effect on a QProgressBar, so a test with more steps needs a larger range here.
    pb->setRange(0, 7);
    pb->setValue(0);
    auto* go = new QPushButton(QStringLiteral("Comenzar"), p.page);
    go->setObjectName(QStringLiteral("bTestWeb"));
    bar->addWidget(pb, 1);
    bar->addWidget(go);
    p.box->addLayout(bar);
    connect(go, &QPushButton::clicked, this, [this] { Orden([this] { bTestWebClick(); }); });
  }

  // The option tree.
  auto node = [this](QTreeWidgetItem* parent, const QString& text, int number, bool enabled = true) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, text);
    // The number kept in the item is the link between tree and page: it is looked up in
    // panelIndex_ when the item becomes the current one.
    item->setData(0, Qt::UserRole, number);
    // The headings lose their selectable flag, yet such an item can still become the current one.
    // That is why numbers 1 and 6 have a page in the map as well.
    if (!enabled) item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    return item;
  };
  node(nullptr, QStringLiteral("Base de Datos"), 0);
  auto* shop = node(nullptr, QStringLiteral("Tienda PrestaShop"), 1, false);
  node(shop, QString::fromUtf8("Configuración General"), 2);
  node(shop, QString::fromUtf8("Exportación / Actualización"), 3);
  node(shop, QString::fromUtf8("Importación"), 4);
  node(shop, QString::fromUtf8("Configuración Adicional"), 5);
  auto* svc = node(nullptr, QStringLiteral("Servicio"), 6, false);
  node(svc, QString::fromUtf8("Configuración General"), 7);
  node(svc, QStringLiteral("Avisos Correo"), 8);
  node(nullptr, QStringLiteral("Test Funcionamiento"), 9);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    Orden([this, item] {
      // There is no current item when the tree is emptied, and the handler is then called with
      // null.
      if (!item) return;
      const int n = item->data(0, Qt::UserRole).toInt();
      // find is used and not the brackets, which would add an entry with index 0 for an unknown
      // number and so show the first page.
      auto it = panelIndex_.find(n);
      if (it != panelIndex_.end()) stack_->setCurrentIndex(it->second);
    });
  });

  // The buttons.
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 8, 8, 8);
  auto* refresh = new QPushButton(QStringLiteral("&Recargar"), this);
  refresh->setObjectName(QStringLiteral("btnRefresh"));
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancel->setObjectName(QStringLiteral("btnCancelar"));
  auto* ok = new QPushButton(QStringLiteral("&Aceptar"), this);
  ok->setObjectName(QStringLiteral("btnAceptar"));
  for (auto* b : {refresh, cancel, ok}) {
    // In a dialog a push button is an auto default one unless told otherwise; without this line
    // Enter in an edit could press one of these three, saving or closing by surprise.
    b->setAutoDefault(false);
    b->setMinimumSize(100, 30);
  }
  bottom->addWidget(refresh);
  bottom->addStretch(1);
  bottom->addWidget(cancel);
  bottom->addWidget(ok);
  root->addLayout(bottom);
  connect(refresh, &QPushButton::clicked, this, [this] { Orden([this] { btnRefreshClick(); }); });
  connect(cancel, &QPushButton::clicked, this, [this] {
    Orden([this] {
      // The tests let events through while they run, and the dialog must not close under them, as
      // they go on using its controls when the event loop returns.
      if (!ocupado_) reject();
    });
  });
  connect(ok, &QPushButton::clicked, this, [this] { Orden([this] { btnAceptarClick(); }); });
  resize(880, 560);
}

void TFPrestaShopConfig::Orden(const std::function<void()>& orden) {
  // Runs a command of the dialog through EjecutarProtegido and hands it the clean-up for a command
  // that did not reach its own end: the loading flag is cleared, the buttons come back and any
  // wait cursors are taken off the stack. The cursor loop is needed because each setOverrideCursor
  // adds one more.
  EjecutarProtegido(this, orden, [this] {
    cargando_ = false;
    if (ocupado_) Ocupar(false);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  });
}

// --- Loading --------------------------------------------------------------

void TFPrestaShopConfig::CargarConfiguracionPrestaShop() {
  auto ini = data_.Ini();
  // Without a settings file the controls stay as they are.
  if (!ini) return;
  PanelSettings s;
  s.LoadPrestaShop(*ini);
  // Kept aside for LeerControles, which falls back on it for a list that shows no choice.
  guardados_ = s;
  // From here the change handlers stand back: setting the path would otherwise run edRutaChange
  // and connect again, and setting the warehouse would rebuild the stock list.
  cargando_ = true;
  Control<QLineEdit>("edRutaBDOrdalisERPPrestaShop")->setText(Q(s.bdOrdalisERP));
  if (!s.bdOrdalisERP.empty()) {
    try {
      // The lists must be filled before their stored index can be selected below. An error here is
      // shown, but the load goes on, so that the rest of the settings still appears when the
      // database cannot be reached.
      CargarAlmacenes();
      CargarSeries();
    } catch (const std::exception& e) {
      Dialogs().Error(this, QString::fromUtf8(e.what()));
    }
  }
  Control<QLineEdit>("edURLPrestaShop")->setText(Q(s.urlPrestaShop));
  Control<QLineEdit>("edIntervaloPedidos")->setText(Q(s.intervaloPedidos));
  Control<QComboBox>("cbIntervaloPedidos")->setCurrentIndex(s.tipoIntervaloPedidos);
  Control<QLineEdit>("edIntervaloActualizarProductos")->setText(Q(s.intervaloProductos));
  Control<QComboBox>("cbIntervaloProductos")->setCurrentIndex(s.tipoIntervaloProductos);
  Control<QComboBox>("cbVersionPrestaShop")->setCurrentIndex(s.versionPrestaShop);
  Control<QLineEdit>("edPedidoMinimo")->setText(Q(s.pedidoMinimo));
  Control<QLineEdit>("edTimeout")->setText(Q(s.timeout));
  Control<QLineEdit>("edIdLang")->setText(Q(s.idLang));
  auto* alm = Control<QComboBox>("cbAlmacenPs");
  // A stored index that the list does not have selects nothing: index 3 with two warehouses gives
  // -1. LeerControles then hands back the stored 3 and its name, so a save made without the
  // database does not lose the choice.
  alm->setCurrentIndex(s.idAlmacen < alm->count() ? s.idAlmacen : -1);
  // The stock options hold the name of the chosen warehouse, so they are built after it is
  // selected; and since building ends with no choice, the stored one is set on the next line.
  CargarOpcionesStock();
  Control<QComboBox>("cbStockExportar")->setCurrentIndex(s.stockExportar);
  Control<QLineEdit>("edWebserviceAPIKey")->setText(Q(s.webserviceApiKey));
  auto* ser = Control<QComboBox>("cbSeriePrestaShop");
  ser->setCurrentIndex(s.idSerie < ser->count() ? s.idSerie : -1);
  Control<QCheckBox>("cbImportStock")->setChecked(s.importarStock);
  Control<QCheckBox>("cbImportarPedidosPendientes")->setChecked(s.importarPedidosPendientes);
  Control<QCheckBox>("cbProductosVisibles")->setChecked(s.productosVisibles);
  Control<QCheckBox>("cbWebserviceUrl")->setChecked(s.urlWebservice);
  Control<QComboBox>("cbTarifaImportacion")->setCurrentIndex(s.tarifaImportar);
  Control<QComboBox>("cbTarifaExportacion")->setCurrentIndex(s.tarifaExportar);
  Control<QCheckBox>("cbNotificaciones")->setChecked(s.notificaciones);
  Control<QLineEdit>("EIPSistema")->setText(Q(s.ipServidor));
  Control<QLineEdit>("EIPEmpresa")->setText(Q(s.ipEmpresa));
  Control<QLineEdit>("edPuertoSistema")->setText(Q(s.puertoServidor));
  Control<QLineEdit>("edPuertoEmpresa")->setText(Q(s.puertoEmpresa));
  Control<QCheckBox>("cbValoresPropiedadAutom")->setChecked(s.automatizarValores);
  Control<QCheckBox>("cbExportImageStream")->setChecked(s.imagenStream);
  Control<QCheckBox>("cbAsociarImgCombinaciones")->setChecked(s.imagenesCombinaciones);
  Control<QCheckBox>("cbActualizarDescripciones")->setChecked(s.actualizarDescripciones);
  Control<QCheckBox>("cbActualizarCategoria")->setChecked(s.actualizarCategoria);
  Control<QCheckBox>("cbSubfamiliaNoAsociada")->setChecked(s.subfamiliaAsociada);
  Control<QLineEdit>("edUserAgent")->setText(Q(s.userAgent));
  Control<QComboBox>("cbSSL")->setCurrentIndex(s.protocoloSSL);
  Control<QCheckBox>("cbRecibirPedidosEstado")->setChecked(s.pedidosEstado);
  Control<QComboBox>("cbPropiedadesDinamicas")->setCurrentIndex(s.propiedadesDinamicas);
  Control<QCheckBox>("cbPedidosServidosTotal")->setChecked(s.pedidosPropiedadesDinamicas);
  Control<QCheckBox>("cbNoServirPedidos")->setChecked(s.noServirPedidos);
  Control<QCheckBox>("cbLitrosObservaciones")->setChecked(s.litrosObservaciones);
  Control<QCheckBox>("cbAplicarTarifaCliente")->setChecked(s.aplicarTarifaCliente);
  Control<QCheckBox>("cbAplicarFormaPago")->setChecked(s.aplicarFormaPago);
  Control<QCheckBox>("cbActualizarIdPedidoMinimo")->setChecked(s.actualizarPedidoMin);
  Control<QCheckBox>("cbEliminarImagenes")->setChecked(s.eliminarImagenes);
  Control<QCheckBox>("cbDebugMode")->setChecked(s.debug);
  Control<QCheckBox>("cbCalcularIVAPedidos")->setChecked(s.calcularIVAPedidos);
  cargando_ = false;
}

void TFPrestaShopConfig::CargarConfiguracionServicio() {
  auto ini = data_.Ini();
  if (!ini) return;
  // Starting from the values on screen means that whatever LoadService leaves alone is written
  // back to its control unchanged.
  PanelSettings s = LeerControles();  // a password that does not decode keeps its edit
  s.LoadService(*ini);
  Control<QLineEdit>("edHttpPort")->setText(Q(s.httpPort));
  Control<QLineEdit>("edMaxMBDoc")->setText(Q(s.maxMBDoc));
  Control<QLineEdit>("edMaxMem")->setText(Q(s.maxMem));
  Control<QCheckBox>("cbnoip")->setChecked(s.habilitarNoIp);
  Control<QLineEdit>("ednoipHost")->setText(Q(s.noIpHost));
  Control<QLineEdit>("ednoipUsuario")->setText(Q(s.noIpUsuario));
  Control<QLineEdit>("ednoipPassword")->setText(Q(s.noIpPassword));
  Control<QCheckBox>("cbEnvioMail")->setChecked(s.habilitarEnvio);
  Control<QLineEdit>("edDestinatarios")->setText(Q(s.destinatarios));
  Control<QLineEdit>("edRemitente")->setText(Q(s.remitente));
  Control<QLineEdit>("edDirRemitente")->setText(Q(s.dirRemitente));
  Control<QLineEdit>("edSMTP")->setText(Q(s.smtp));
  Control<QLineEdit>("edPuerto")->setText(Q(s.smtpPort));
  Control<QLineEdit>("edUsuario")->setText(Q(s.mailUsuario));
  Control<QLineEdit>("edPassword")->setText(Q(s.mailPassword));
  Control<QCheckBox>("cbTLS")->setChecked(s.tls);
  Control<QCheckBox>("cbAutenticacion")->setChecked(s.autenticacion);
  Control<QComboBox>("cbMedidaRepeticion")->setCurrentIndex(s.medida);
  Control<QLineEdit>("edRepeticionMail")->setText(Q(s.cantidad));
  Control<QComboBox>("cbVersionSSL")->setCurrentIndex(s.versionSSL);
  data_.IniciarTareaIPExterna(1);
}

// Gathers the controls into a PanelSettings as they stand, without judging them. The numbers stay
// texts, so that MostrarCampoInvalido can check them afterwards and point to the wrong edit. It
// changes nothing in the dialog, which lets CargarConfiguracionServicio use it as a starting point
// too.
PanelSettings TFPrestaShopConfig::LeerControles() const {
  PanelSettings s;
  auto txt = [this](const char* n) { return S(Control<QLineEdit>(n)->text()); };
  auto chk = [this](const char* n) { return Control<QCheckBox>(n)->isChecked(); };
  auto idx = [this](const char* n) { return Control<QComboBox>(n)->currentIndex(); };
  s.bdOrdalisERP = txt("edRutaBDOrdalisERPPrestaShop");
  s.urlPrestaShop = txt("edURLPrestaShop");
  s.pedidoMinimo = txt("edPedidoMinimo");
  s.intervaloPedidos = txt("edIntervaloPedidos");
  s.tipoIntervaloPedidos = idx("cbIntervaloPedidos");
  s.intervaloProductos = txt("edIntervaloActualizarProductos");
  s.tipoIntervaloProductos = idx("cbIntervaloProductos");
  s.versionPrestaShop = idx("cbVersionPrestaShop");
  s.timeout = txt("edTimeout");
  s.idLang = txt("edIdLang");
  s.webserviceApiKey = txt("edWebserviceAPIKey");
  s.idAlmacen = idx("cbAlmacenPs");
  // The warehouse is kept both by index and by name, as is the series below. The two must come
  // from the same source, which is why the fallback replaces them together.
  s.almacen = S(Control<QComboBox>("cbAlmacenPs")->currentText());
  s.idSerie = idx("cbSeriePrestaShop");
  s.serie = S(Control<QComboBox>("cbSeriePrestaShop")->currentText());
  s.stockExportar = idx("cbStockExportar");
  // A list that shows no choice (it could not be loaded, or does not hold
  // the stored one) keeps the choice as stored: the user cannot clear one.
  if (s.idAlmacen < 0) {
    // Example: the database was down, the list is empty and its index is -1. With 2 stored, the
    // result is 2 with the stored name and not -1 with an empty one.
    s.idAlmacen = guardados_.idAlmacen;
    s.almacen = guardados_.almacen;
  }
  if (s.idSerie < 0) {
    s.idSerie = guardados_.idSerie;
    s.serie = guardados_.serie;
  }
  // The stock list has no name to restore, its index alone is kept. It falls back here after the
  // user changes the warehouse as well, because that rebuilds the list without a choice.
  if (s.stockExportar < 0) s.stockExportar = guardados_.stockExportar;
  s.importarStock = chk("cbImportStock");
  s.importarPedidosPendientes = chk("cbImportarPedidosPendientes");
  s.productosVisibles = chk("cbProductosVisibles");
  s.urlWebservice = chk("cbWebserviceUrl");
  s.tarifaImportar = idx("cbTarifaImportacion");
  s.tarifaExportar = idx("cbTarifaExportacion");
  s.notificaciones = chk("cbNotificaciones");
  s.ipServidor = txt("EIPSistema");
  s.ipEmpresa = txt("EIPEmpresa");
  s.puertoServidor = txt("edPuertoSistema");
  s.puertoEmpresa = txt("edPuertoEmpresa");
  s.automatizarValores = chk("cbValoresPropiedadAutom");
  s.imagenStream = chk("cbExportImageStream");
  s.imagenesCombinaciones = chk("cbAsociarImgCombinaciones");
  s.actualizarDescripciones = chk("cbActualizarDescripciones");
  s.actualizarCategoria = chk("cbActualizarCategoria");
  s.subfamiliaAsociada = chk("cbSubfamiliaNoAsociada");
  s.userAgent = txt("edUserAgent");
  s.protocoloSSL = idx("cbSSL");
  s.pedidosEstado = chk("cbRecibirPedidosEstado");
  s.propiedadesDinamicas = idx("cbPropiedadesDinamicas");
  s.pedidosPropiedadesDinamicas = chk("cbPedidosServidosTotal");
  s.noServirPedidos = chk("cbNoServirPedidos");
  s.litrosObservaciones = chk("cbLitrosObservaciones");
  s.aplicarTarifaCliente = chk("cbAplicarTarifaCliente");
  s.aplicarFormaPago = chk("cbAplicarFormaPago");
  s.actualizarPedidoMin = chk("cbActualizarIdPedidoMinimo");
  s.eliminarImagenes = chk("cbEliminarImagenes");
  s.debug = chk("cbDebugMode");
  s.calcularIVAPedidos = chk("cbCalcularIVAPedidos");
  s.httpPort = txt("edHttpPort");
  s.maxMBDoc = txt("edMaxMBDoc");
  s.maxMem = txt("edMaxMem");
  s.habilitarNoIp = chk("cbnoip");
  s.noIpHost = txt("ednoipHost");
  s.noIpUsuario = txt("ednoipUsuario");
  s.noIpPassword = txt("ednoipPassword");
  s.habilitarEnvio = chk("cbEnvioMail");
  s.destinatarios = txt("edDestinatarios");
  s.remitente = txt("edRemitente");
  s.dirRemitente = txt("edDirRemitente");
  s.smtp = txt("edSMTP");
  s.smtpPort = txt("edPuerto");
  s.mailUsuario = txt("edUsuario");
  s.mailPassword = txt("edPassword");
  s.tls = chk("cbTLS");
  s.autenticacion = chk("cbAutenticacion");
  s.medida = idx("cbMedidaRepeticion");
  s.cantidad = txt("edRepeticionMail");
  s.versionSSL = idx("cbVersionSSL");
  return s;
}

void TFPrestaShopConfig::ActualizarIntervalos() {
  // The number is open for editing only while its unit is "Minutos" (index 0). The arrows beside
  // it follow by themselves through the event filter of UpDown.
  Control<QLineEdit>("edIntervaloPedidos")->setEnabled(Control<QComboBox>("cbIntervaloPedidos")->currentIndex() == 0);
  Control<QLineEdit>("edIntervaloActualizarProductos")
      ->setEnabled(Control<QComboBox>("cbIntervaloProductos")->currentIndex() == 0);
}

// --- Database -------------------------------------------------------------

void TFPrestaShopConfig::AvisarPuertosGuardados() {
  auto ini = data_.Ini();
  if (!ini) return;
  // The bad ports are gathered into one message, a line for each, so that the user is stopped
  // once. This is a notice: the callers go on loading afterwards.
  const auto malos = PuertosGuardadosNoValidos(*ini);
  if (malos.empty()) return;
  QStringList lineas;
  for (const auto& m : malos) lineas << Q(m);
  Dialogs().Error(this, lineas.join(QLatin1Char('\n')));
}

// Replaces the dialog's connection by one to the given server and file. It does not report the
// outcome: after a failure the objects are either gone (no valid port) or present but closed, so
// callers ask BDConectada before they use the query.
void TFPrestaShopConfig::ConectarBD(const QString& address, const QString& path) {
  auto ini = data_.Ini();
  // The port typed in the form; before the settings are shown (the
  // connection of the form's creation), the stored one. A port that is no
  // port asks no server at all (the stored one was told when the form
  // opened; the typed one is told now).
  const QString puerto = Control<QLineEdit>("edPuertoEmpresa")->text().trimmed();
  // The port is sought in three places: the edit, then the stored setting, then 3050, the usual
  // port of Firebird. While the dialog is being created the edit is still empty, so the stored one
  // is taken.
  const std::string texto = !puerto.isEmpty() ? S(puerto) : ini ? ini->ReadString(kSecPrestaShop, "PuertoEmpresa", "3050") : "3050";
  // The old connection goes first, whatever follows. With a port that is not valid the dialog ends
  // without any connection, and so cannot go on reading from the earlier database under a new
  // path.
  query_.reset();
  tr_.reset();
  db_.reset();
  const auto numero = Puerto(texto);
  if (!numero) {
    if (!puerto.isEmpty()) Dialogs().Error(this, Q(TextoPuertoNoValido(texto)));
    return;
  }
  const std::string port = std::to_string(*numero);
  db_ = std::make_unique<qv::db::TIBDatabase>();
  const bool embebido = ini && ini->ReadBool("Base de datos", "Embebido", false);
  // The address is put into one form before it goes into the database name.
  const std::string ip = qv::core::TErpConexiones::NormalizarServidor(S(address));
  db_->SetDatabaseName(embebido ? S(path) : ip + "/" + port + ":" + S(path));
  // The administrator's credentials are settings of the installation, as for the data module.
  db_->SetUser(ini ? ini->ReadString("Base de datos", "Usuario", "SYSDBA") : "SYSDBA");
  db_->SetPassword(ini ? ini->ReadString("Base de datos", "Clave", "quillbrok") : "quillbrok");
  tr_ = std::make_unique<qv::db::TIBTransaction>(db_.get());
  // The transaction belongs to the dialog and is made the default one before the query is created;
  // CargarLista starts it when it is needed.
  db_->SetDefaultTransaction(tr_.get());
  query_ = std::make_unique<qv::db::TIBQuery>(db_.get(), tr_.get());
  try {
    // A server that does not answer is written to the log and not shown here. The user learns of
    // it from CargarLista, which finds no connection and throws.
    db_->Open();
  } catch (const qv::db::EIBError& e) {
    qv::core::EscribirLog(0, true, "Sistema", "-", std::string("Error abriendo BD: ") + e.what());
  }
}

// Fills a list with one column of a query and leaves it without a choice; the caller selects one.
// It throws when there is no connection, and its callers show the text.
void TFPrestaShopConfig::CargarLista(const char* combo, const char* sql, const char* field) {
  auto* c = Control<QComboBox>(combo);
  // The flag is put back to what it was and not simply to false, since this also runs in the
  // middle of a load, where the handlers must stay silent until its end.
  const bool was = cargando_;
  cargando_ = true;
  // Emptied before the connection is tested, so that a failure leaves an empty list and not the
  // entries of another database. LeerControles then keeps the stored choice.
  c->clear();
  cargando_ = was;
  if (!BDConectada()) throw qv::Exception("La base de datos no está conectada");
  // Reading needs a running transaction. It may be open already, because the lists share it with
  // the order states, and it stays open after the query is closed.
  if (!tr_->InTransaction()) tr_->StartTransaction();
  query_->Close();
  query_->SQL().Clear();
  query_->SQL().Add(sql);
  query_->Open();
  cargando_ = true;
  for (; !query_->Eof(); query_->Next()) c->addItem(Q(query_->FieldByName(field).AsString()));
  // An empty QComboBox selects its first entry as soon as one is added. Taking the choice off
  // again keeps that entry from passing for the user's own.
  c->setCurrentIndex(-1);
  cargando_ = was;
  query_->Close();
}

void TFPrestaShopConfig::CargarAlmacenes() { CargarLista("cbAlmacenPs", "SELECT ALMACEN_ FROM ALMACEN", "ALMACEN_"); }

void TFPrestaShopConfig::CargarSeries() { CargarLista("cbSeriePrestaShop", "SELECT SERIE_ FROM SERIE", "SERIE_"); }

// Rebuilds the choices from the selected warehouse: index 0 is the sum of all of them, and index 1
// is the chosen warehouse, present when one is selected. It ends with no choice, so a caller that
// knows the right index has to set it afterwards, as the load does.
void TFPrestaShopConfig::CargarOpcionesStock() {
  auto* c = Control<QComboBox>("cbStockExportar");
  c->clear();
  c->addItem(QStringLiteral("Suma de todos"));
  const QString alm = Control<QComboBox>("cbAlmacenPs")->currentText();
  if (!alm.isEmpty()) c->addItem(alm);
  c->setCurrentIndex(-1);
}

void TFPrestaShopConfig::edRutaChange() {
  // During a load the path is set by the program, the lists are loaded separately and nothing is
  // to be connected again.
  if (cargando_) return;
  auto ini = data_.Ini();
  const QString text = Control<QLineEdit>("edRutaBDOrdalisERPPrestaShop")->text();
  try {
    if (ini && S(text) == ini->ReadString(kSecPrestaShop, "BD Ordalis ERP", "")) return;
  } catch (const std::exception&) {
    // the settings file cannot be read: the path is taken as a new one
  }
  // Takes the quotes off a path pasted with them, as they would become part of the database name.
  const QString path = Q(qv::core::QuitarCaracter(S(text), '"'));
  try {
    if (!path.isEmpty()) ConectarBD(Control<QLineEdit>("EIPEmpresa")->text(), path);
    CargarAlmacenes();
    CargarSeries();
  } catch (const std::exception& e) {
    Dialogs().Error(this, QString::fromUtf8(e.what()));
  }
  // Done after a failure as well: the warehouse list has just been emptied or refilled, and the
  // stock options must not go on naming the old warehouse.
  CargarOpcionesStock();
}

// --- Order states ---------------------------------------------------------

void TFPrestaShopConfig::CargarEstadosPedidosLista() {
  // An empty path means that no database is set up, so there is nothing to list. The load fills
  // this edit first, which is why it has to run before this method.
  if (Control<QLineEdit>("edRutaBDOrdalisERPPrestaShop")->text().isEmpty()) return;
  estados_->clear();
  if (!BDConectada()) return;
  try {
    const auto gate = ComprobarVersionEstados(*query_);
    // Without the table or its version the list stays empty and no message is given on opening.
    // Guardar is stricter about the missing table and tells the user then, when there is something
    // to store.
    if (gate == GateEstados::SinTabla || gate == GateEstados::SinVersion) return;
    if (gate == GateEstados::Antigua) {
      Dialogs().Error(this, QString::fromUtf8(kMensajeVersionEstados));
      return;
    }
    for (const auto& e : CargarEstadosPedidos(*query_)) {
      auto* item = new QTreeWidgetItem(estados_);
      item->setText(0, Q(e.id));
      item->setText(1, Q(e.nombre));
    }
  } catch (const std::exception& e) {
    Dialogs().Error(this, QString::fromUtf8(e.what()));
  }
}

// Adds a state to the list on screen; the database gets it in Guardar. An id already listed is
// refused with a message, so the list holds no id added twice.
void TFPrestaShopConfig::AgregarEstado(int id, const QString& nombre) {
  if (id <= 0) return;  // the lookup gave no choice (no state has the id 0)
  const QString text = QString::number(id);
  // The ids are compared as texts because the list keeps them so: the chosen 5 becomes "5" and is
  // looked for in column 0.
  for (int i = 0; i < estados_->topLevelItemCount(); ++i)
    if (estados_->topLevelItem(i)->text(0) == text) {
      Dialogs().Error(this, QString::fromUtf8("No es posible añadir un estado que ya se encuentra seleccionado!"));
      return;
    }
  auto* item = new QTreeWidgetItem(estados_);
  item->setText(0, text);
  item->setText(1, nombre);
}

void TFPrestaShopConfig::BitBtn1Click() {
  if (ocupado_) return;
  // Type 8 of the lookup is the list of order states, which hands back the name together with the
  // id; both become the new row.
  auto* dlg = new TFPrestaShopBusquedaGenerica(this, data_.Settings(), data_.RutaConfigForms(), 8);
  dlg->setAttribute(Qt::WA_DeleteOnClose, false);
  // The dialog is read after it has closed, so it must not delete itself; it is deleted by hand
  // below. Accepting an empty list gives the id 0, and accepting before any load leaves the first
  // value, -1: AgregarEstado ignores both.
  if (dlg->exec() == QDialog::Accepted) AgregarEstado(dlg->IdSeleccionado(), Q(dlg->TextoSeleccionado()));
  delete dlg;
}

void TFPrestaShopConfig::BitBtn2Click() {
  const auto sel = estados_->selectedItems();
  // Deleting the item also takes it out of the tree. As with adding, the database does not change
  // until Guardar runs, so "Cancelar" leaves the stored states alone.
  if (sel.size() == 1) delete sel.front();
}

// --- Save -----------------------------------------------------------------

bool TFPrestaShopConfig::MostrarCampoInvalido(const PanelSettings& s, bool prestashop, bool service) {
  std::optional<std::string> bad, port;
  // The numbers of both halves come before the ports of either, and each search runs only while
  // nothing has been found. One message is shown at a time; the next wrong field appears at the
  // next attempt.
  if (prestashop) bad = s.InvalidPrestaShopField();
  if (!bad && service) bad = s.InvalidServiceField();
  if (!bad && prestashop) port = s.InvalidPrestaShopPort();
  if (!bad && !port && service) port = s.InvalidServicePort();
  if (!bad && !port) return false;
  // The checks name a field by the object name of its edit. If no edit has that name the message
  // still comes, with an empty value, and the method still returns true.
  QLineEdit* e = findChild<QLineEdit*>(Q(bad ? *bad : *port));
  const QString text = e ? e->text() : QString();
  if (bad) Dialogs().Error(this, QStringLiteral("'%1' no es un valor entero válido").arg(text));
  else Dialogs().Error(this, Q(TextoPuertoNoValido(S(text))));
  if (e) {
    // The wrong edit may be on a page that is not showing, so its page is brought up first and
    // then the edit takes the focus with its text selected, ready to be typed over.
    for (int i = 0; i < stack_->count(); ++i)
      if (stack_->widget(i)->isAncestorOf(e)) stack_->setCurrentIndex(i);
    e->setFocus();
    e->selectAll();
  }
  return true;
}

// Saves everything: first the settings file, then the order states in the database. False means
// that the settings were refused or could not be written, and the dialog then stays open.
bool TFPrestaShopConfig::Guardar() {
  const PanelSettings s = LeerControles();
  // Every field first: nothing is written when one is wrong.
  if (MostrarCampoInvalido(s, true, true)) return false;
  try {
    Escribir(s, true, true);
  } catch (const std::exception& e) {
    Dialogs().Error(this, QString::fromUtf8(e.what()));
    return false;
  }
  // The settings file is already written at this point. Trouble with the states is therefore shown
  // but does not turn the result into false, and without a connection the states are passed over.
  if (!s.bdOrdalisERP.empty() && BDConectada()) {
    try {
      const auto gate = ComprobarVersionEstados(*query_);
      if (gate == GateEstados::SinTabla || gate == GateEstados::Antigua) {
        Dialogs().Error(this, QString::fromUtf8(kMensajeVersionEstados));
      } else if (gate == GateEstados::Correcta) {
        std::vector<EstadoPedido> estados;
        for (int i = 0; i < estados_->topLevelItemCount(); ++i)
          estados.push_back({S(estados_->topLevelItem(i)->text(0)), S(estados_->topLevelItem(i)->text(1))});
        GuardarEstadosPedidos(*query_, estados);
        // Committed at once, since the transaction may have been open from the first list read and
        // would otherwise last as long as the dialog.
        tr_->Commit();
      }
    } catch (const std::exception& e) {
      Dialogs().Error(this, QString::fromUtf8(e.what()));
    }
  }
  // The settings object is read again after the write, so that it matches what has just been
  // stored.
  data_.RecargarIni();
  guardado_ = true;
  return true;
}

// The one place where the dialog writes the settings file; the two flags choose the halves to
// store. It throws when there is no file, and both callers show the text and report failure. The
// protection is applied after the save, to the file as it now stands.
void TFPrestaShopConfig::Escribir(const PanelSettings& s, bool prestashop, bool service) {
  auto ini = data_.Ini();
  if (!ini) throw qv::Exception("No hay fichero de configuración");
  s.Save(*ini, prestashop, service);
  ProtegerFicheroAjustes(ini->FileName());
}

void TFPrestaShopConfig::btnAceptarClick() {
  if (ocupado_) return;
  // After a refusal the dialog stays open, with the wrong field shown by MostrarCampoInvalido.
  if (Guardar()) accept();
}

// Reads the file again over the controls, so edits not yet saved are lost. The database connection
// is kept as it is; the lists are read through it once more.
void TFPrestaShopConfig::btnRefreshClick() {
  if (ocupado_) return;
  try {
    AvisarPuertosGuardados();
    CargarConfiguracionPrestaShop();
    CargarConfiguracionServicio();
  } catch (const std::exception& e) {  // the settings file cannot be read
    // An error in the middle of a load skips the line that clears the flag; left set, it would
    // keep edRutaChange silent from then on.
    cargando_ = false;
    Dialogs().Error(this, QString::fromUtf8(e.what()));
    return;
  }
  CargarEstadosPedidosLista();
  ActualizarIntervalos();
}

// Marks the start and the end of a longer command. The flag stops handlers that are entered all
// the same, and the buttons show it to the user. A new button that starts such work belongs in
// this list and needs the same test at its start.
void TFPrestaShopConfig::Ocupar(bool on) {
  ocupado_ = on;
  for (const char* n : {"btnAceptar", "btnCancelar", "btnRefresh", "bTestWeb", "btnTestConexion", "btSMTPAutoconfig",
                        "btProbar", "btnoip", "BitBtn1", "BitBtn2"})
    if (auto* b = Control<QPushButton>(n)) b->setEnabled(!on);
}

// --- Tests ----------------------------------------------------------------

void TFPrestaShopConfig::btnTestConexionClick() {
  if (ocupado_) return;
  const std::string url = S(Control<QLineEdit>("edURLPrestaShop")->text());
  const std::string key = S(Control<QLineEdit>("edWebserviceAPIKey")->text());
  if (url.empty() || key.empty()) {
    Dialogs().Error(this, QString::fromUtf8("Es necesario el WebserviceKey y la URL de la tienda para realizar el test de conexión"));
    return;
  }
  // Checked before anything is switched to busy, so this exit has nothing to undo.
  const auto timeout = EnteroEstricto(S(Control<QLineEdit>("edTimeout")->text()));
  if (!timeout) {
    Dialogs().Error(this, QStringLiteral("'%1' no es un valor entero válido").arg(Control<QLineEdit>("edTimeout")->text()));
    return;
  }
  Ocupar(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    auto client = qv::core::CrearClientePreautenticado();
    client.SetTlsMethod(MetodoTlsSeguro(Control<QComboBox>("cbSSL")->currentIndex()));
    // A file of certificate authorities can be given from outside; when it is empty the client
    // keeps its own.
    if (!caFile.empty()) client.SetCaFile(caFile);
    qv::core::ShopSettings s;
    s.url = url;
    s.key = key;
    s.keyInUrl = Control<QCheckBox>("cbWebserviceUrl")->isChecked();
    s.timeoutSeconds = *timeout;
    qv::core::PrepararClienteGet(client, s, S(Control<QLineEdit>("edUserAgent")->text()));
    const auto r = qv::core::EnviarGet(client, qv::core::ShopUrl(s, "/api/", "?ws_key="));
    // The cursor is restored before the message opens, since the user would otherwise face it with
    // a wait cursor. The catch does the same for the other way out.
    QApplication::restoreOverrideCursor();
    // Nothing but 200 counts as a good connection; any other answer, a redirect included, is shown
    // as an error.
    if (r.statusCode == 200) Dialogs().Information(this, QString::fromUtf8("Conexión correcta!"));
    else Dialogs().Error(this, QString::fromUtf8("Error de conexión!"));
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    Dialogs().Error(this, QString::fromUtf8(e.what()));
  }
  Ocupar(false);
}

void TFPrestaShopConfig::AgregarLineaTest(const QString& text) {
  auto* memo = Control<QPlainTextEdit>("mTestWeb");
  memo->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + text);
}

// Gathers what the shop test needs, clears the traces of an earlier run and passes control to
// EjecutarTestTienda. That function knows nothing of the dialog: it reports through the callbacks
// given to it.
void TFPrestaShopConfig::bTestWebClick() {
  if (ocupado_) return;
  Ocupar(true);
  auto* pb = Control<QProgressBar>("pbTestWeb");
  pb->setValue(0);
  Control<QPlainTextEdit>("mTestWeb")->clear();
  auto ini = data_.Ini();
  ShopWriteTestInput in;
  in.url = S(Control<QLineEdit>("edURLPrestaShop")->text());
  in.key = S(Control<QLineEdit>("edWebserviceAPIKey")->text());
  in.keyInUrl = Control<QCheckBox>("cbWebserviceUrl")->isChecked();
  in.userAgent = S(Control<QLineEdit>("edUserAgent")->text());
  in.idLangEdit = S(Control<QLineEdit>("edIdLang")->text());
  // The language is passed twice, as typed and as stored, while the version comes from the file
  // alone: a version just picked on screen has no effect on this test until it is saved.
  try {
    in.idLangStored = ini ? ini->ReadString(kSecPrestaShop, "Id lang", "1") : "1";
    in.versionPrestaShop = ini ? ini->ReadInteger(kSecPrestaShop, "Version PrestaShop", 0) : 0;
  } catch (const std::exception& e) {  // the settings file cannot be read
    // The buttons were already disabled, so this early exit has to enable them itself.
    Ocupar(false);
    Dialogs().Error(this, QString::fromUtf8(e.what()));
    return;
  }
  auto client = qv::http::HttpClient(qv::http::ClientKind::Challenged);
  // This test waits a fixed 60 seconds and does not use the timeout of the form, so an edTimeout
  // that is no number does not stop it.
  client.SetConnectTimeout(std::chrono::milliseconds(60000));
  client.SetReadTimeout(std::chrono::milliseconds(60000));
  client.SetTlsMethod(MetodoTlsSeguro(Control<QComboBox>("cbSSL")->currentIndex()));
  if (!caFile.empty()) client.SetCaFile(caFile);
  // The callbacks write a line to the memo, move the bar by one, set it back to 0 and let the
  // event loop run. The last one keeps the window drawn during the test, and it also lets clicks
  // through, which is why the handlers test ocupado_.
  const auto out = EjecutarTestTienda(
      client, in, [this](const std::string& l) { AgregarLineaTest(Q(l)); }, [pb] { pb->setValue(pb->value() + 1); },
      [pb] { pb->setValue(0); }, [] { QCoreApplication::processEvents(); });
  Ocupar(false);
  if (out.exception) Dialogs().Error(this, Q(out.exceptionText));
}

// Fills the SMTP fields from the public autoconfiguration service for the sender's mail domain.
// The values go to the controls alone; saving them is up to the user.
void TFPrestaShopConfig::FAutoConfigSMTP() {
  if (ocupado_) return;
  auto* dir = Control<QLineEdit>("edDirRemitente");
  auto* server = Control<QLineEdit>("edSMTP");
  auto* status = Control<QLabel>("lbSMTPEstado");
  auto* user = Control<QLineEdit>("edUsuario");
  auto* tls = Control<QCheckBox>("cbTLS");
  auto* port = Control<QLineEdit>("edPuerto");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  status->clear();
  status->setVisible(true);
  const std::string address = S(dir->text());
  const auto at = address.find('@');
  if (at == std::string::npos) {
    status->setText(QString::fromUtf8("Dominio incorrecto.\r\nRevise dirección remitente."));
    // This exit comes before Ocupar(true), so the cursor is all there is to undo.
    QApplication::restoreOverrideCursor();
    return;
  }
  const std::string domain = address.substr(at + 1);
  status->setText(QString::fromUtf8("Consultando 'Mozilla ISP database' ...\r\nDominio: ") + Q(domain) + " ...");
  // The request below blocks the window, so the events are handled once here to get the status
  // line drawn first.
  QCoreApplication::processEvents();
  Ocupar(true);
  // Declared outside the try so that the last catch can still see what the server answered.
  int lastCode = 0;
  std::string lastStatus;
  try {
    qv::http::HttpClient client(qv::http::ClientKind::PreAuthenticating);
    client.SetConnectTimeout(std::chrono::milliseconds(30000));
    client.SetReadTimeout(std::chrono::milliseconds(30000));
    client.SetTlsMethod(qv::http::TlsMethod::TLSv1_2);
    if (!caFile.empty()) client.SetCaFile(caFile);
    try {
      const auto r = client.Get(autoconfigBaseUrl + "/isp/v1.1/" + qv::http::UrlEncode(domain));
      lastCode = r.statusCode;
      lastStatus = r.statusText;
      status->setText(Q(r.statusText));
      auto doc = qv::XmlDocument::FromXml(r.body);
      // Walks from the root to the outgoing server. Should the root have another name, the views
      // are null from there on.
      auto out = GetclientConfig(doc).EmailProvider().OutgoingServer();
      server->setText(Q(out.Hostname()));
      port->setText(QString::number(out.Port()));
      const std::string socket = out.SocketType();
      // Both forms of encryption tick the same box; any other value, such as "plain", clears it.
      tls->setChecked(socket == "STARTTLS" || socket == "SSL");
      const std::string u = out.Username();
      // The service gives a pattern and not a name: one stands for the whole address, the other
      // for the part before the @. With any other value the user edit keeps what it had.
      if (u == "%EMAILADDRESS%") user->setText(Q(address));
      else if (u == "%EMAILLOCALPART%") user->setText(Q(address.substr(0, at)));
      status->setVisible(false);
    } catch (const qv::http::EHttpProtocolError& e) {
      // Caught here just to keep the code and text of the answer; it is thrown on so that a single
      // place writes the message.
      lastCode = e.StatusCode();
      lastStatus = e.StatusText();
      throw;
    }
  } catch (const std::exception& e) {
    // A 404 means that the service does not know the domain, so it gets a text of its own.
    // Otherwise the server's status is shown, or the text of the exception when no answer came at
    // all.
    if (lastCode == 404) status->setText(QStringLiteral("Dominio no encontrado"));
    else status->setText(Q(lastStatus.empty() ? std::string(e.what()) : lastStatus));
  }
  Ocupar(false);
  QApplication::restoreOverrideCursor();
}

// Saves the service half alone, so that the mail test can run while a shop field is still wrong.
// Unlike Guardar it leaves the order states and the guardado_ flag alone.
bool TFPrestaShopConfig::GuardarServicio() {
  const PanelSettings s = LeerControles();
  if (MostrarCampoInvalido(s, false, true)) return false;
  try {
    Escribir(s, false, true);
  } catch (const std::exception& e) {
    Dialogs().Error(this, QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

void TFPrestaShopConfig::btProbarClick() {
  if (ocupado_) return;
  // A wrong service field ends the test here, with the message already shown and the field in
  // focus.
  if (!GuardarServicio()) return;
  // The test goes out with the TLS version chosen now, not the one read at start.
  if (Control<QCheckBox>("cbTLS")->isChecked())
    data_.SetMetodoSSLCorreo(qv::core::TPrestaShopServerData::MetodoDeVersionSSL(
        Control<QComboBox>("cbVersionSSL")->currentIndex(), data_.MetodoSSLCorreo()));
  data_.Tareas().SetErrorEnvioCorreo(0);
  // The notice is added before the mail task is started, so that the task finds it waiting.
  qv::core::AgregarAvisoCorreo(
      "Si has recibido este e-mail puedes comenzar a utilizar los avisos por e-mail del Módulo de PrestaShop");
  data_.IniciarTareaCorreo();
}

// Sends the update to the dynamic DNS service at once, with the host, user and password on screen.
// The address sent is the one data_ holds, and the service's answer is what sets it afterwards.
void TFPrestaShopConfig::btnoipClick() {
  if (ocupado_) return;
  Ocupar(true);
  try {
    qv::http::HttpClient client(qv::http::ClientKind::PreAuthenticating);
    client.SetConnectTimeout(std::chrono::milliseconds(30000));
    client.SetReadTimeout(std::chrono::milliseconds(30000));
    client.SetTlsMethod(qv::http::TlsMethod::TLSv1_2);
    if (!caFile.empty()) client.SetCaFile(caFile);
    client.SetUserAgent(data_.UserAgent());
    client.SetCredentials(S(Control<QLineEdit>("ednoipUsuario")->text()),
                          S(Control<QLineEdit>("ednoipPassword")->text()));
    const std::string url =
        UrlActualizacionNoIp(noIpBaseUrl, S(Control<QLineEdit>("ednoipHost")->text()), data_.IpExterna());
    const auto r = client.Get(url);
    std::string reply = r.body;
    if (r.statusCode == 200) {
      auto strip = [&reply](const std::string& word) {
        std::string out;
        for (size_t i = 0; i < reply.size();) {
          if (reply.compare(i, word.size(), word) == 0) i += word.size();
          else out += reply[i++];
        }
        return qv::Trim(out);
      };
      if (reply.find("nochg") != std::string::npos) {
        data_.Tareas().SetIpExterna(strip("nochg "));
        Dialogs().Information(this, QString::fromUtf8("Servidor No-ip actualizado: La IP no ha cambiado."));
      } else if (reply.find("good") != std::string::npos) {
        // Stored before the message is built, because the message reads the address back from
        // data_.
        data_.Tareas().SetIpExterna(strip("good "));
        Dialogs().Information(this, QString::fromUtf8("Servidor No-ip actualizado: La IP ha cambiado a ") +
                                        Q(data_.IpExterna()));
      } else {
        // The service also answers with status 200 when it refuses, with a word such as "badauth"
        // in the body, so the status alone does not tell a success and the reply is shown.
        Dialogs().Information(this, QString::fromUtf8("Servidor No-ip no actualizado.  Error ") + Q(reply));
      }
    } else {
      Dialogs().Information(this, QString::fromUtf8("No se ha podido actualizar la IP. Error: ") + Q(reply));
    }
  } catch (const std::exception& e) {
    Dialogs().Information(this, QString::fromUtf8("Error actualizando ip: ") + QString::fromUtf8(e.what()));
  }
  // Reached after a success and after a caught error alike, so the buttons come back in both
  // cases.
  Ocupar(false);
}

}  // namespace qv::gui
