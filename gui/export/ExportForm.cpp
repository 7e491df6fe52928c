// The export form's window, its element grid and the grid interaction:
// marking, filtering, sorting, the stored layout and the information memo.
#include "gui/export/ExportForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "core/Lookups.h"
#include "core/PrestaShopServerData.h"
#include "gui/shell/GridForms.h"
#include "gui/shell/WindowPlacement.h"
#include "platform/runtime/IniFile.h"

namespace qv::gui {

namespace {

constexpr const char* kSeccion = "PrestaShop";
// Serves as object name, window key and section prefix in the layout file, so layouts stored under
// it are no longer found if it changes.
constexpr const char* kFormulario = "FPrestaShopExportacion";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Valid rates run from 0 to 5, for example 3 gives "Tarifa 2 especial"; any other number gives an
// empty text.
const char* NombreTarifa(int tarifa) {
  static const char* const nombres[] = {"Tarifa 1", "Tarifa 1 especial", "Tarifa 2",
                                        "Tarifa 2 especial", "Tarifa 3", "Tarifa 3 especial"};
  return tarifa >= 0 && tarifa <= 5 ? nombres[tarifa] : "";
}

}  // namespace

// db and settings point into the data module, which must therefore outlive a form that uses them.
// Without a module the environment comes back as it was default constructed.
TEntornoExportacion EntornoDelModulo() {
  TEntornoExportacion e;
  auto* dm = qv::core::PrestaShopServerData();
  if (!dm) return e;
  e.db = &dm->Conexiones().AlmacenDB;
  e.settings = &dm->Settings();
  e.log = &qv::core::EscribirLog;
  e.carpetaDatos = dm->CarpetaDatos();
  e.layoutFile = dm->RutaConfigForms();
  e.decimales = dm->NumeroDecimales;
  e.userAgentModulo = dm->UserAgent();
  return e;
}

// Settings are read first, then the database objects are made, then the widgets, and last the
// first type change fills the window. entorno.settings must not be null, since it is dereferenced
// in the initialiser list; db may be null, and then no query or transaction exists. net_ reads
// entorno_, so entorno_ has to stay declared before it.
TFPrestaShopExportacion::TFPrestaShopExportacion(QWidget* owner, TEntornoExportacion entorno)
    : QDialog(owner),
      entorno_(std::move(entorno)),
      idHttp_(qv::core::CrearClientePreautenticado()),
      idHttp1_(qv::core::CrearClientePreautenticado()),
      net_(qv::core::CrearClienteRetado(*entorno_.settings)) {
  setObjectName(QString::fromLatin1(kFormulario));
  // Questions and errors go through these two members instead of calling QMessageBox directly, so
  // replacing them replaces the dialogs.
  Preguntar = [this](const QString& titulo, const QString& texto, QMessageBox::StandardButtons botones,
                     QMessageBox::StandardButton porDefecto) {
    return QMessageBox::question(this, titulo, texto, botones, porDefecto);
  };
  MostrarError = [this](const QString& texto) {
    QMessageBox::critical(this, QApplication::applicationName(), texto);
  };
  // settings taken once
  if (auto ini = entorno_.settings->Get()) {
    url_ = ini->ReadString(kSeccion, "URL PrestaShop", "");
    key_ = ini->ReadString(kSeccion, "Webservice API Key", "");
    userAgent_ = ini->ReadString(kSeccion, "UserAgent", qv::core::kUserAgentPorDefecto);
    timeout_ = ini->ReadInteger(kSeccion, "Timeout", 30);
    subfamiliaAsociada_ = ini->ReadInteger(kSeccion, "Subfamilia asociada", 0) != 0;
    productosVisibles_ = ini->ReadInteger(kSeccion, "Productos Visibles", 0) != 0;
    tarifa_ = ini->ReadInteger(kSeccion, "Tarifa exportar", 0);
    // -1 stands for not configured: the stock label stays empty and CargarElementos refuses to
    // load.
    stockExportar_ = ini->ReadInteger(kSeccion, "Stock a Exportar", -1);
    almacen_ = ini->ReadString(kSeccion, "Almacen PrestaShop", "");
  }
  if (entorno_.db) {
    // Each query has its own transaction, so ending one leaves the work of the others alone. With
    // nowait a lock conflict fails at once instead of blocking the window; read_committed with
    // rec_version reads the last committed version of a record.
    tr1_ = std::make_unique<qv::db::TIBTransaction>(entorno_.db);
    tr1_->SetParams({"read_committed", "rec_version", "nowait"});
    tr_ = std::make_unique<qv::db::TIBTransaction>(entorno_.db);
    tr_->SetParams({"read_committed", "rec_version", "nowait"});
    trLecturas_ = std::make_unique<qv::db::TIBTransaction>(entorno_.db);
    trLecturas_->SetParams({"read_committed", "rec_version", "nowait"});
    q1_ = std::make_unique<qv::db::TIBQuery>(entorno_.db, tr1_.get());
    q_ = std::make_unique<qv::db::TIBQuery>(entorno_.db, tr_.get());
    qPedidos_ = std::make_unique<qv::db::TIBQuery>(entorno_.db, trLecturas_.get());
    // A failure here leaves ivaIncluido_ at its earlier value and does not keep the form from
    // opening.
    try {
      ivaIncluido_ = qv::core::IvaIncluidoEnPrecios(*q1_);
      q1_->Close();
      tr1_->Commit();
    } catch (const std::exception&) {
      if (tr1_->InTransaction()) tr1_->Rollback();
    }
  }
  // The labels set below exist only after this call.
  Construir();
  lbTarifaNombre_->setText(QString::fromUtf8(NombreTarifa(tarifa_)));
  if (stockExportar_ == 0)
    lbStock_->setText(QStringLiteral("Suma de todos los almacenes."));
  else if (stockExportar_ >= 1)
    lbStock_->setText(Q(almacen_));
  // Hidden until CrearColumnas meets a type that uses the rate and the stock.
  for (QWidget* w : {static_cast<QWidget*>(lTarifa_), static_cast<QWidget*>(lbTarifaNombre_),
                     static_cast<QWidget*>(lbStock1_), static_cast<QWidget*>(lbStock_)})
    w->setVisible(false);
  // The combo stands on its first entry after being filled, so this first pass computes tipo_ as 0
  // - 1 = -1.
  CambiarTipoElemento();
  cbEnlazados_->setChecked(false);
}

// The members, filas_ among them, are destroyed before the QDialog base deletes its child widgets.
// The grid must let go of the model first, and the model's signals must no longer reach a form
// that is half gone.
TFPrestaShopExportacion::~TFPrestaShopExportacion() {
  filas_.disconnect();
  if (grid_) grid_->setModel(nullptr);
  // Work that was not committed is dropped explicitly before the transaction objects go.
  for (auto* tr : {tr1_.get(), tr_.get(), trLecturas_.get()})
    if (tr && tr->InTransaction()) tr->Rollback();
}

// Creates the widgets from top to bottom and connects the signals at the end, when all the widgets
// that the handlers touch exist. Called once, from the constructor.
void TFPrestaShopExportacion::Construir() {
  setWindowTitle(QStringLiteral("PrestaShop - Exportación / Actualización"));
  resize(923, 663);
  setMinimumSize(923, 663);
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(2);

  raiz->addWidget(CabeceraPrestaShop(this, QStringLiteral("Exportación / Actualización"), QStringLiteral("Exportación")));

  auto* eleccion = new QHBoxLayout;
  eleccion->setContentsMargins(6, 0, 6, 0);
  eleccion->addWidget(new QLabel(QStringLiteral("Tipo de elemento:"), this));
  cbTipo_ = new QComboBox(this);
  cbTipo_->setObjectName(QStringLiteral("cbTipoElemento"));
  // The entry at index i stands for type i - 1, which is why the code converts with tipo + 1 and
  // currentIndex() - 1.
  cbTipo_->addItems(EntradasTipoElemento());
  cbTipo_->installEventFilter(this);
  eleccion->addWidget(cbTipo_);
  bRefresh_ = new QPushButton(QStringLiteral("Refrescar"), this);
  bRefresh_->setObjectName(QStringLiteral("bRefresh"));
  eleccion->addWidget(bRefresh_);
  lTarifa_ = new QLabel(QStringLiteral("Tarifa de venta:"), this);
  lbTarifaNombre_ = new QLabel(this);
  lbStock1_ = new QLabel(QStringLiteral("Stock:"), this);
  lbStock_ = new QLabel(this);
  for (QLabel* l : {lTarifa_, lbTarifaNombre_, lbStock1_, lbStock_}) eleccion->addWidget(l);
  // Puts the gap in front of the stock pair, to separate it from the rate pair.
  eleccion->insertSpacing(eleccion->indexOf(lbStock1_), 12);
  cbEnlazados_ = new QCheckBox(QStringLiteral("Mostrar sólo enlazados"), this);
  cbEnlazados_->setObjectName(QStringLiteral("cbMostrarEnlazados"));
  eleccion->addStretch(1);
  eleccion->addWidget(cbEnlazados_);
  raiz->addLayout(eleccion);

  auto* busqueda = new QHBoxLayout;
  busqueda->setContentsMargins(6, 0, 6, 0);
  busqueda->addWidget(new QLabel(QStringLiteral("Buscar:"), this));
  edFiltro_ = new QLineEdit(this);
  busqueda->addWidget(edFiltro_, 2);
  busqueda->addWidget(new QLabel(QStringLiteral("Campo:"), this));
  cbCampoFiltro_ = new QComboBox(this);
  busqueda->addWidget(cbCampoFiltro_, 1);
  busqueda->addWidget(new QLabel(QStringLiteral("Desde:"), this));
  edDesde_ = new QLineEdit(this);
  busqueda->addWidget(edDesde_, 1);
  busqueda->addWidget(new QLabel(QStringLiteral("Hasta:"), this));
  edHasta_ = new QLineEdit(this);
  busqueda->addWidget(edHasta_, 1);
  busqueda->addWidget(new QLabel(QStringLiteral("Campo:"), this));
  cbCampoRango_ = new QComboBox(this);
  busqueda->addWidget(cbCampoRango_, 1);
  bBuscar_ = new QPushButton(QStringLiteral("Buscar"), this);
  bBuscar_->setObjectName(QStringLiteral("acBuscar"));
  bBuscar_->setAutoDefault(false);
  busqueda->addWidget(bBuscar_);
  raiz->addLayout(busqueda);

  panelGrid_ = new QWidget(this);
  auto* pg = new QVBoxLayout(panelGrid_);
  pg->setContentsMargins(6, 0, 6, 0);
  grid_ = new QTableView(panelGrid_);
  grid_->setObjectName(QStringLiteral("dbgPrestaShop"));
  // The model is a member of the form; the view does not own it, so the destructor detaches it.
  grid_->setModel(&filas_);
  // setItemDelegate does not take ownership; the grid as parent is what deletes the delegate.
  grid_->setItemDelegate(new TDelegadoMarca(grid_));
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells are not edited in place: marks change through CeldaPulsada, TeclaEspacio and
  // TituloPulsado, which apply the rules for each type.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->setDefaultSectionSize(17);
  grid_->horizontalHeader()->setSectionsMovable(true);
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->installEventFilter(this);
  pg->addWidget(grid_, 1);
  auto* leyenda = new QHBoxLayout;
  const auto muestra = [&](const QColor& c, const QString& texto) {
    auto* m = new QLabel(panelGrid_);
    m->setFixedSize(14, 14);
    m->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray; border-radius: 4px;").arg(c.name()));
    leyenda->addWidget(m);
    leyenda->addWidget(new QLabel(texto, panelGrid_));
  };
  muestra(Qt::white, QStringLiteral("Elemento no enlazado"));
  muestra(kColorPendiente, QStringLiteral("Elemento enlazado y no sincronizado"));
  muestra(kColorSincronizado, QStringLiteral("Elemento enlazado y sincronizado"));
  leyenda->addStretch(1);
  pg->addLayout(leyenda);
  bExportar_ = new QPushButton(QStringLiteral("Exportar elementos seleccionados"), panelGrid_);
  bExportar_->setObjectName(QStringLiteral("bExportar"));
  // Keeps Enter from picking this button as the dialog's default and starting an export, as Enter
  // is meant to search.
  bExportar_->setAutoDefault(false);
  pg->addWidget(bExportar_);
  raiz->addWidget(panelGrid_, 1);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("StatusBar1"));
  info_ = std::make_unique<AreaInfo>(this, 51, status_);
  // These pointers are shortcuts to widgets made by info_, so they are valid only after it has
  // been built.
  sbInfo_ = info_->sbInfo();
  pbCarga_ = info_->pbCarga();
  bMaximizar_ = info_->bMaximizarInfo();
  memo_ = info_->mInfo();
  raiz->addWidget(sbInfo_);

  acExport_ = new QAction(QStringLiteral("Exportar"), this);
  acExport_->setObjectName(QStringLiteral("acExport"));
  acExport_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
  // Added to the form so that the shortcut works across the window, and to the grid below so that
  // the action shows in its context menu.
  addAction(acExport_);
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  grid_->addAction(acExport_);

  // activated fires on a user's choice and not on setCurrentIndex, so CambiarTipoElemento can put
  // the combo back without calling itself again.
  connect(cbTipo_, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
    CambiarTipoElemento();
    cbEnlazados_->setVisible(tipo_ != kTipoValores);
  });
  // Refreshing takes the full path of a type change: it asks about pending marks, clears the
  // search boxes and reloads the rows.
  connect(bRefresh_, &QPushButton::clicked, this, [this] { CambiarTipoElemento(); });
  connect(bBuscar_, &QPushButton::clicked, this, [this] { AplicarFiltro(); });
  // clicked, unlike toggled, stays silent on setChecked, so restoring the stored state does not
  // filter by itself.
  connect(cbEnlazados_, &QCheckBox::clicked, this, [this] { AplicarFiltro(); });
  connect(bExportar_, &QPushButton::clicked, this, [this] { bExportarClick(); });
  connect(acExport_, &QAction::triggered, this, [this] { acExportExecute(); });
  // The model gives the field name under Qt::UserRole and the visible title under the default
  // role; the handlers work with field names, which do not depend on the column order.
  connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
    CeldaPulsada(i.row(), filas_.headerData(i.column(), Qt::Horizontal, Qt::UserRole).toString());
  });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
    TituloPulsado(filas_.headerData(logical, Qt::Horizontal, Qt::UserRole).toString());
  });
  // Also emitted when code calls moveSection, which is why ColumnaMovida tests moviendo_.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionMoved, this,
          [this](int, int desde, int hasta) { ColumnaMovida(desde, hasta); });
  // Enter searches, from the search boxes and the grid alike.
  InstalarBusquedaEnter(this, [this] {
    if (!ocupado_) AplicarFiltro();
  });
  // The field list is built on each call because it changes with the element type.
  InstalarSelectorColumnas(grid_, [this] { return std::vector<QString>(filas_.Campos().begin(), filas_.Campos().end()); });
  RecordarVentana(this, entorno_.layoutFile, kFormulario);
  edFiltro_->setFocus();
}

// Shares the rule for the search boxes with MarcarCambiosPendientes: each of the two also tests
// the other's condition, so the boxes come back only when neither work nor pending marks hold
// them, whichever ends last.
void TFPrestaShopExportacion::HabilitarComandos(bool habilitados) {
  // Off as well: every control that changes the row set, so that none
  // changes it under a load or a run.
  for (QWidget* w : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(bExportar_),
                     static_cast<QWidget*>(bBuscar_), static_cast<QWidget*>(bRefresh_),
                     static_cast<QWidget*>(cbTipo_), static_cast<QWidget*>(cbEnlazados_)})
    w->setEnabled(habilitados);
  // The search boxes follow the pending-marks state once the work is done.
  for (QWidget* w : {static_cast<QWidget*>(edFiltro_), static_cast<QWidget*>(edDesde_),
                     static_cast<QWidget*>(edHasta_), static_cast<QWidget*>(cbCampoFiltro_),
                     static_cast<QWidget*>(cbCampoRango_)})
    w->setEnabled(habilitados && !pendientesMarcas_);
  acExport_->setEnabled(habilitados);
}

bool TFPrestaShopExportacion::eventFilter(QObject* o, QEvent* e) {
  if (o == cbTipo_ && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Up || k == Qt::Key_Down) return true;  // the type changes only from the open list
  }
  // Space is consumed even without a current cell, so the grid does nothing of its own with the
  // release.
  if (o == grid_ && e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
    const QModelIndex i = grid_->currentIndex();
    if (i.isValid()) TeclaEspacio(i.row(), filas_.headerData(i.column(), Qt::Horizontal, Qt::UserRole).toString());
    return true;
  }
  return QDialog::eventFilter(o, e);
}

// --- Element type ---------------------------------------------------------------

void TFPrestaShopExportacion::ElegirTipo(int tipo) {
  // setCurrentIndex does not emit activated, so the two steps of that handler are repeated here by
  // hand.
  if (ocupado_) return;
  cbTipo_->setCurrentIndex(tipo + 1);
  CambiarTipoElemento();
  cbEnlazados_->setVisible(tipo_ != kTipoValores);
}

// The order matters. The question comes while the old type is still in place, so Cancel can go
// back to it. The layout is saved before tipo_ changes, because tipo_ names the section it is
// stored in. Columns must exist before rows are loaded and before the search field lists are
// filled, and the stored layout is applied to those lists and columns afterwards.
void TFPrestaShopExportacion::CambiarTipoElemento() {
  if (ocupado_) {  // a load or run is going on: the choice waits
    cbTipo_->setCurrentIndex(tipo_ + 1);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The destructor restores the cursor on each return below and also when an exception passes
  // through.
  struct Cursor {
    ~Cursor() { QApplication::restoreOverrideCursor(); }
  } cursor;
  if (PreguntarGuardarCambios() == QMessageBox::Cancel) {
    cbTipo_->setCurrentIndex(tipo_ + 1);
    return;
  }
  // Search texts typed for the old type must not filter the rows of the new one.
  edFiltro_->clear();
  edDesde_->clear();
  edHasta_->clear();
  GuardarConfiguracionGrid();
  tipo_ = cbTipo_->currentIndex() - 1;
  // (the sort state starts afresh with the row set, CrearDataSet)
  grid_->horizontalHeader()->setSortIndicatorShown(false);
  // The marks disappear with the old row set; this also unlocks the search boxes.
  MarcarCambiosPendientes(false);
  CrearColumnas();
  CargarElementos();
  CargarCamposFiltro();
  LeerConfiguracionGrid();
  // CargarElementos has already filtered, but LeerConfiguracionGrid may since have changed the
  // linked-only box.
  AplicarFiltro();
}

void TFPrestaShopExportacion::CrearColumnas() {
  const bool conTarifa = tipo_ == kTipoProductos || tipo_ == kTipoCombinaciones || tipo_ == kTipoPrecios;
  // Without a chosen type the labels keep the visibility they had.
  if (tipo_ != kTipoNinguno)
    for (QWidget* w : {static_cast<QWidget*>(lTarifa_), static_cast<QWidget*>(lbTarifaNombre_),
                       static_cast<QWidget*>(lbStock1_), static_cast<QWidget*>(lbStock_)})
      w->setVisible(conTarifa);
  // Comes first because the header takes its number of columns from the new row set.
  CrearDataSet();
  QHeaderView* h = grid_->horizontalHeader();
  // moveSection emits sectionMoved, and ColumnaMovida must not treat these moves as the user's.
  moviendo_ = true;  // every column back in its place
  // Going upwards, each column moved to its place leaves the ones before it settled. With columns
  // shown as 2, 0, 1 the first pass gives 0, 2, 1, the second 0, 1, 2, and the third finds nothing
  // to move.
  for (int l = 0; l < h->count(); ++l)
    if (h->visualIndex(l) != l) h->moveSection(h->visualIndex(l), l);
  moviendo_ = false;
  const auto& cols = ColumnasTipo(tipo_);
  for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
    // A column hidden under the previous type would otherwise stay hidden under this one.
    h->setSectionHidden(c, false);
    const auto& col = cols[static_cast<size_t>(c)];
    h->resizeSection(c, AnchoColumna(grid_, QString::fromUtf8(col.titulo), col.ancho));
  }
}

// A rebuilt row set is in load order: the next sort starts ascending.
void TFPrestaShopExportacion::CrearDataSet() {
  filas_.CrearDataSet(tipo_, ColumnasTipo(tipo_));
  ultimoCampo_.clear();
  descendente_ = false;
}

void TFPrestaShopExportacion::CargarElementos() {
  // Starting values for the title clicks: the first click on EXPORTAR marks the rows, the first on
  // ACTIVO sets them to "N".
  toggleExportar_ = false;
  toggleActivo_ = true;
  if (tipo_ == kTipoNinguno) {
    CrearDataSet();
    return;
  }
  Ocupacion ocupado(*this);
  // Painting is off while rows arrive; the local object turns it on again however the function
  // ends.
  grid_->setUpdatesEnabled(false);
  struct Pintar {
    QTableView* g;
    ~Pintar() { g->setUpdatesEnabled(true); }
  } pintar{grid_};
  try {
    // Missing settings and a missing connection are thrown as exceptions so that they share the
    // handling of a failed query. The warehouse is required even when the stock is the sum of all
    // warehouses.
    if (almacen_.empty())
      throw qv::Exception(
          "El código de almacén por defecto no está configurado en el Módulo de PrestaShop. Debes de configurarlo "
          "para continuar...");
    if (stockExportar_ != 0 && stockExportar_ != 1)
      throw qv::Exception(
          "El stock a exportar no está configurado en el Módulo de PrestaShop. Debes de configurarlo para "
          "continuar...");
    if (!q1_) throw qv::Exception("No hay conexión con la base de datos de la empresa");
    CrearDataSet();
    q1_->Close();
    q1_->SQL().Clear();
    for (const std::string& l : SentenciaTipo(tipo_, tarifa_, stockExportar_, productosVisibles_)) q1_->SQL().Add(l);
    // FindParam gives null for a parameter the statement lacks, so the same code serves the
    // statements of all types.
    if (auto* p = q1_->FindParam("DECIMALES")) p->SetInteger(entorno_.decimales);
    if (auto* p = q1_->FindParam("ALMACEN")) p->SetString(almacen_);
    if (!q1_->Prepared()) q1_->Prepare();
    q1_->Open();
    // A progress bar whose range is 0 to 0 shows a busy indicator, so an empty result still gets a
    // maximum of 1.
    pbCarga_->setMaximum(std::max(1, q1_->RecordCount()));
    pbCarga_->setValue(0);
    const QStringList& campos = filas_.Campos();
    while (!q1_->Eof()) {
      // Lets the window repaint and take input between rows. Handlers can therefore run in the
      // middle of a load, which is why they test ocupado_ first.
      QApplication::processEvents();
      QStringList valores;
      for (const QString& campo : campos) {
        qv::db::TField& f = q1_->FieldByName(campo.toStdString());
        // Product stock loses its decimals, not rounded: 7.9 becomes "7", and null becomes "0". In
        // other fields null becomes an empty text and blanks at the ends are trimmed.
        if (tipo_ == kTipoProductos && campo == QLatin1String("STOCK"))
          valores << QString::number(f.IsNull() ? 0 : static_cast<qlonglong>(f.AsFloat()));
        else
          valores << (f.IsNull() ? QString() : Q(f.AsString()).trimmed());
      }
      filas_.AgregarFila(std::move(valores));
      pbCarga_->setValue(pbCarga_->value() + 1);
      QApplication::processEvents();
      q1_->Next();
    }
    // The values are already copied into the model, so the cursor and the transaction need not
    // stay open.
    q1_->Close();
    tr1_->Commit();
  } catch (const std::exception& e) {
    // Both may be null here, as the exception for the missing connection comes this way too.
    if (q1_) q1_->Close();
    if (tr1_ && tr1_->InTransaction()) tr1_->Rollback();
    MostrarInfo(QStringLiteral("Exception: ") + QString::fromUtf8(e.what()));
    MostrarError(QString::fromUtf8(e.what()));
  }
  pbCarga_->setValue(0);
  grid_->viewport()->update();
  // Runs after a failure as well, so that the row count in the status line matches what the grid
  // holds.
  AplicarFiltro();
}

// --- Marking ------------------------------------------------------------------

void TFPrestaShopExportacion::MarcarElemento(int fila, const QString& campo) {
  if (campo != QLatin1String("EXPORTAR") && campo != QLatin1String("ACTIVO")) return;
  // Whatever is not "S", an empty value included, turns into "S"; "S" turns into "N".
  const QString v = filas_.Valor(fila, campo);
  filas_.AsignarValor(fila, campo, v == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S"));
}

void TFPrestaShopExportacion::CeldaPulsada(int fila, const QString& campo) {
  if (ocupado_ || tipo_ == kTipoNinguno || campo != QLatin1String("EXPORTAR")) return;
  // A property's values are marked together: a click on one flips the visible rows that share its
  // PROPIEDAD_. Each row flips from its own state, so with marks S, N, N the result is N, S, S.
  if (tipo_ == kTipoValores) {
    const QString propiedad = filas_.Valor(fila, QStringLiteral("PROPIEDAD_"));
    int ultima = 0;
    for (int r = 0; r < filas_.FilasVisibles(); ++r)
      if (filas_.Valor(r, QStringLiteral("PROPIEDAD_")) == propiedad) {
        MarcarElemento(r, campo);
        ultima = r;
      }
    grid_->setCurrentIndex(filas_.index(ultima, 0));
    return;
  }
  // Rows already synchronised do not take a mark by click.
  if (filas_.Valor(fila, QStringLiteral("PS_SINC")) != QLatin1String("S")) MarcarElemento(fila, campo);
}

// Differs from a click in two ways: for the values type it flips just the current row, and for
// prices it also accepts synchronised rows.
void TFPrestaShopExportacion::TeclaEspacio(int fila, const QString& campo) {
  if (ocupado_ || tipo_ == kTipoNinguno || campo != QLatin1String("EXPORTAR")) return;
  if (tipo_ == kTipoValores || tipo_ == kTipoPrecios || filas_.Valor(fila, QStringLiteral("PS_SINC")) != "S")
    MarcarElemento(fila, campo);
}

void TFPrestaShopExportacion::TituloPulsado(const QString& campo) {
  if (ocupado_ || tipo_ == kTipoNinguno) return;
  if (campo == QLatin1String("EXPORTAR") || campo == QLatin1String("ACTIVO")) {
    // The toggle remembers what the last title click did, not what the rows hold, so marks set one
    // by one do not change what the next click does.
    bool& toggle = campo == QLatin1String("EXPORTAR") ? toggleExportar_ : toggleActivo_;
    for (int r = 0; r < filas_.FilasVisibles(); ++r) {
      // Clearing reaches all visible rows, while marking leaves out synchronised ones except for
      // the values type.
      if (toggle)
        filas_.AsignarValor(r, campo, QStringLiteral("N"));
      else if (tipo_ == kTipoValores || filas_.Valor(r, QStringLiteral("PS_SINC")) != QLatin1String("S"))
        filas_.AsignarValor(r, campo, QStringLiteral("S"));
    }
    toggle = !toggle;
    if (filas_.FilasVisibles() > 0) grid_->setCurrentIndex(filas_.index(0, 0));
    return;
  }
  // Tells ColumnaMovida that a title was clicked; it hands this on to
  // DeshacerMovimientoTrasTitulo.
  tituloPulsado_ = true;
  OrdenarPorCampo(campo);
}

void TFPrestaShopExportacion::ColumnaMovida(int desde, int hasta) {
  if (moviendo_) return;
  DeshacerMovimientoTrasTitulo(grid_->horizontalHeader(), tituloPulsado_, desde, hasta);
}

// While marks are pending the search boxes are locked, so their texts cannot change under the
// marked rows.
void TFPrestaShopExportacion::MarcarCambiosPendientes(bool pendientes) {
  pendientesMarcas_ = pendientes;
  for (QWidget* w : {static_cast<QWidget*>(edFiltro_), static_cast<QWidget*>(edDesde_),
                     static_cast<QWidget*>(edHasta_), static_cast<QWidget*>(cbCampoFiltro_),
                     static_cast<QWidget*>(cbCampoRango_)})
    w->setEnabled(!pendientes && !ocupado_);
}

// Answers No without asking when nothing is pending. A No from the user clears the pending state,
// so the same marks are not asked about again.
QMessageBox::StandardButton TFPrestaShopExportacion::PreguntarGuardarCambios() {
  if (!pendientesMarcas_) return QMessageBox::No;
  const auto r = Preguntar(QApplication::applicationName(),
                           QStringLiteral("Hay elementos marcados para exportar.\n¿Desea exportarlos?"),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
  if (r == QMessageBox::No) MarcarCambiosPendientes(false);
  return r;
}

// --- Filter and sort ----------------------------------------------------------------

void TFPrestaShopExportacion::CargarCamposFiltro() {
  cbCampoFiltro_->clear();
  cbCampoRango_->clear();
  QHeaderView* h = grid_->horizontalHeader();
  // Goes by visual position, so the lists follow the columns as displayed; count() includes hidden
  // columns, which can thus still be searched.
  for (int v = 0; v < h->count(); ++v) {
    const QString t = filas_.headerData(h->logicalIndex(v), Qt::Horizontal).toString();
    cbCampoFiltro_->addItem(t);
    cbCampoRango_->addItem(t);
  }
  // No field is chosen at first; the empty current text makes AplicarFiltro leave that condition
  // out.
  cbCampoFiltro_->setCurrentIndex(-1);
  cbCampoRango_->setCurrentIndex(-1);
}

// Turns a title from the search lists back into its field name. If two columns share a title the
// leftmost wins; an unknown title gives an empty text.
QString TFPrestaShopExportacion::ObtenerCampoColumna(const QString& titulo) const {
  QHeaderView* h = grid_->horizontalHeader();
  for (int v = 0; v < h->count(); ++v) {
    const int l = h->logicalIndex(v);
    if (filas_.headerData(l, Qt::Horizontal).toString() == titulo)
      return filas_.headerData(l, Qt::Horizontal, Qt::UserRole).toString();
  }
  return {};
}

void TFPrestaShopExportacion::AplicarFiltro() {
  if (!filas_.Activo() || corriendo_) return;  // a run keeps the marked rows it began with
  FiltroExportacion f;
  // A condition counts only with both a text and a field that is found; otherwise it stays empty
  // in the filter.
  if (!edFiltro_->text().isEmpty() && !cbCampoFiltro_->currentText().isEmpty()) {
    f.campoBusqueda = ObtenerCampoColumna(cbCampoFiltro_->currentText());
    if (!f.campoBusqueda.isEmpty()) f.texto = edFiltro_->text();
  }
  // The range depends on the upper bound: with just "Desde" filled in no range is set, while an
  // empty "Desde" is passed on as it is.
  if (!edHasta_->text().isEmpty() && !cbCampoRango_->currentText().isEmpty()) {
    f.campoRango = ObtenerCampoColumna(cbCampoRango_->currentText());
    if (!f.campoRango.isEmpty()) {
      f.desde = edDesde_->text();
      f.hasta = edHasta_->text();
    }
  }
  // The box is hidden for the values type but may still be checked, so the type has to be tested
  // too.
  f.soloEnlazados = tipo_ != kTipoValores && cbEnlazados_->isChecked();
  try {
    filas_.AplicarFiltro(f);
  } catch (const std::exception& e) {
    MostrarError(QString::fromUtf8(e.what()));
  }
  status_->setText(QString::number(filas_.FilasVisibles()) + QLatin1Char(' ') + cbTipo_->currentText());
}

void TFPrestaShopExportacion::OrdenarPorCampo(const QString& campo) {
  if (!filas_.TieneCampo(campo)) return;
  // The same field again reverses the order, another field starts ascending: clicking A, A, B
  // sorts A ascending, A descending, B ascending.
  const bool descendente = campo == ultimoCampo_ ? !descendente_ : false;
  filas_.Ordenar(campo, descendente);
  descendente_ = descendente;
  ultimoCampo_ = campo;
}

// --- Layout ---------------------------------------------------------------------

namespace {
// The section is the form name, one backslash and the type's text in the combo, so changing that
// text detaches the layouts already stored under it.
std::string SeccionTipo(int tipo) {
  return std::string(kFormulario) + "\\" + EntradasTipoElemento().at(tipo + 1).toStdString();
}
}  // namespace

// Saving and reading both use this description, so they agree on file, section and field order. It
// is built from the current tipo_ and row set, which must belong together when it is called.
DisposicionGrid TFPrestaShopExportacion::Disposicion() const {
  DisposicionGrid d{entorno_.layoutFile, kFormulario, EntradasTipoElemento().at(tipo_ + 1).toStdString(),
                    grid_, {}, cbCampoFiltro_, cbCampoRango_};
  for (const QString& campo : filas_.Campos()) d.fields.push_back(campo);
  return d;
}

// Errors go to the memo without a dialog, so a layout file that cannot be written stops neither a
// type change nor closing.
void TFPrestaShopExportacion::GuardarConfiguracionGrid() {
  if (tipo_ == kTipoNinguno || entorno_.layoutFile.empty()) return;
  try {
    GuardarDisposicion(Disposicion());
    qv::IniFile ini(entorno_.layoutFile);
    ini.WriteInteger(SeccionTipo(tipo_), "MostrarEnlazados", cbEnlazados_->isChecked() ? 1 : 0);
  } catch (const std::exception& e) {
    MostrarInfo(QStringLiteral("Exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFPrestaShopExportacion::LeerConfiguracionGrid() {
  if (tipo_ == kTipoNinguno || entorno_.layoutFile.empty()) return;
  // Restoring the stored order can move columns, and those moves must not count as the user's.
  moviendo_ = true;
  try {
    LeerDisposicion(Disposicion());
    qv::IniFile ini(entorno_.layoutFile);
    // A missing key leaves the box unchecked. No filter runs from here, so the caller applies it
    // afterwards.
    cbEnlazados_->setChecked(ini.ReadInteger(SeccionTipo(tipo_), "MostrarEnlazados", 0) != 0);
  } catch (const std::exception& e) {
    MostrarInfo(QStringLiteral("Exception: ") + QString::fromUtf8(e.what()));
  }
  moviendo_ = false;
}

// --- Memo --------------------------------------------------------------------------

void TFPrestaShopExportacion::MostrarInfo(const QString& texto) { info_->MostrarInfo(texto); }

void TFPrestaShopExportacion::bMaximizarInfoClick() { info_->Alternar(); }

void TFPrestaShopExportacion::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  info_->Recordar();
}

void TFPrestaShopExportacion::resizeEvent(QResizeEvent* e) { QDialog::resizeEvent(e); }

// Every way out (Esc, the window's close box, a caller's close) ends here.
void TFPrestaShopExportacion::done(int r) {
  // Returning without calling QDialog::done keeps the window open, which is how a running load or
  // a Cancel refuses to close. The layout is saved only once closing is certain.
  if (ocupado_ || PreguntarGuardarCambios() == QMessageBox::Cancel) return;
  GuardarConfiguracionGrid();
  QDialog::done(r);
}

// --- Grid export -----------------------------------------------------------------

bool TFPrestaShopExportacion::ExportarTabla(const QString& ruta, int tipo) {
  const std::vector<QString> campos(filas_.Campos().begin(), filas_.Campos().end());
  const bool ok = ExportarModelo(filas_, campos, ruta, tipo);
  MostrarInfo(ok ? QStringLiteral("La tabla se ha exportado correctamente")
                 : QStringLiteral("Ha ocurrido un error al exportar la tabla"));
  return ok;
}

void TFPrestaShopExportacion::acExportExecute() {
  // Without an active row set there is nothing to write, and during a load the rows are still
  // changing.
  if (ocupado_ || !filas_.Activo()) return;
  int tipo = 0;
  const QString ruta = PedirFicheroExportacion(this, &tipo);
  if (ruta.isEmpty()) return;
  ExportarTabla(ruta, tipo);
}

}  // namespace qv::gui
