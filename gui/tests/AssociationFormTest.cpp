// The link-table editor on the stand-in's demo database with the link
// tables and the demo shop over HTTP: the writes of every type read back,
// the refusal of an id another element holds, the product link flag with
// the removal of the shop product (committed, the row refreshed), the
// combinations lookup built for each row's own product, search, sorting
// and export.
#include <QProgressDialog>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/LogFiles.h"
#include "core/Settings.h"
#include "gui/association/AssociationForm.h"
#include "gui/shell/PanelDialogs.h"
#include "gui/tests/GridFormChecks.h"
#include "gui/tests/ShopWorld.h"
#include "service/schema/LinkSchema.h"
#include "standins/shop/ShopServer.h"

using namespace qv::gui;

namespace {

constexpr const char* kKey = "ASSOCKEY0123456789ASSOCKEY012345";

class ScriptedDialogs : public PanelDialogs {
 public:
  void Error(QWidget*, const QString& t) override { texts << t; }
  void Warning(QWidget*, const QString&, const QString& t) override { texts << t; }
  void Information(QWidget*, const QString& t) override { texts << t; }
  int Question(QWidget*, const QString& t) override {
    texts << t;
    return answer;
  }
  QStringList texts;
  int answer = 6;
};

struct Mundo : qv::guitest::ShopWorld {
  Mundo() : ShopWorld("assoc", kKey) {}
  // Two payment forms and two shipping methods, so that each type lists two rows.
  void FormasDePagoYEnvio() {
    for (const char* sql : {"INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (7, 'Transferencia')",
                            "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (8, 'Contado')",
                            "INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajero')",
                            "INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('SEU', 'Correos')"})
      db.Exec(sql);
    db.Tr().Commit();
  }
  // A shop element of that resource and id (the shop answers 404 for an id
  // it does not know).
  void EnTienda(const char* resource, long long id) {
    shop->WithStore([&](qv::shop::Store& st) {
      if (!st.Find(resource, id)) st.Insert(resource, {}, id);
    });
  }
  std::vector<std::pair<int, std::string>> busquedas;
  EleccionTienda respuesta;
  ContextoAsociacion Ctx() {
    ContextoAsociacion c{settings};
    c.database = &db.Db();
    c.layoutFile = dir + "/Quiventa_Config.ini";
    c.tienda = [this] { return Tienda(); };
    c.buscar = [this](int tipo, const std::string& producto) {
      busquedas.push_back({tipo, producto});
      return respuesta;
    };
    return c;
  }
};

void Elegir(TFPrestaShopAsociacionElementos& f, int tipo) {
  f.cbTipoElemento()->setCurrentIndex(tipo + 1);
  f.CambiarTipoElemento();
}

int FilaDe(TFPrestaShopAsociacionElementos& f, const QString& field, const QString& value) {
  for (int r = 0; r < f.Filas().rowCount(); ++r)
    if (f.Campo(r, field) == value) return r;
  return -1;
}

}  // namespace

class AssociationFormTest : public QObject {
  Q_OBJECT
 private:
  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();

 private slots:
  void initTestCase() { SetDialogs(dialogs_); }
  void init() {
    dialogs_->texts.clear();
    dialogs_->answer = 6;
  }

  // The information area: a load leaves the progress bar alone; the button
  // takes 200 pixels from the grid for the memo, shows the other arrow, and
  // gives them back (also after the window was resized while enlarged).
  void InformationAreaEnlargesAndRestores() {
    Mundo m;
    TFPrestaShopAsociacionElementos f(m.Ctx());
    f.resize(820, 680);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Elegir(f, 0);
    QVERIFY(f.Filas().rowCount() > 0);
    QCOMPARE(f.pbCarga()->value(), 0);
    QCOMPARE(f.pbCarga()->height(), 26);
    QCOMPARE(f.bMaximizarInfo()->height(), 28);
    QTRY_COMPARE(f.sbInfo()->height(), 51);
    const int grid = f.dbgPrestaShop()->height(), memo = f.mInfo()->height();
    auto picture = [&](QIcon::Mode mode) { return f.bMaximizarInfo()->icon().pixmap(16, mode).toImage(); };
    const QImage collapsed = picture(QIcon::Normal);
    QVERIFY(!collapsed.isNull());
    QVERIFY(collapsed != picture(QIcon::Disabled));
    QTest::mouseClick(f.bMaximizarInfo(), Qt::LeftButton);
    QTRY_COMPARE(f.sbInfo()->height(), 51 + 200);
    QTRY_COMPARE(f.dbgPrestaShop()->height(), grid - 200);
    QCOMPARE(f.mInfo()->height(), memo + 200);
    QVERIFY(picture(QIcon::Normal) != collapsed);
    f.MostrarInfo("uno");
    QVERIFY(f.bMaximizarInfo()->isEnabled());
    f.resize(860, 700);
    QTRY_COMPARE(f.width(), 860);
    QTest::mouseClick(f.bMaximizarInfo(), Qt::LeftButton);
    QTRY_COMPARE(f.sbInfo()->height(), 51);
    QCOMPARE(f.mInfo()->height(), memo);
    QCOMPARE(picture(QIcon::Normal), collapsed);
    QCOMPARE(f.pbCarga()->value(), 0);
  }

  void ProductsWriteAndRefuse() {
    Mundo m;
    m.EnTienda("products", 11);
    TFPrestaShopAsociacionElementos f(m.Ctx());
    QCOMPARE(f.Filas().columnCount(), 1);
    Elegir(f, 0);
    const int cam = FilaDe(f, "ARTICULO_", "CAM001"), pan = FilaDe(f, "ARTICULO_", "PAN001");
    QVERIFY(cam >= 0 && pan >= 0);
    QCOMPARE(f.Campo(cam, "ID"), QString());
    QVERIFY(f.Asignar(cam, "11"));
    f.AplicarFiltro();  // the reload commits what was posted
    // A row without a link row gets no link flag: its id stays editable.
    QCOMPARE(m.One("SELECT ID_PRODUCT || '/' || COALESCE(ENLAZADO, '-') || '/' || PS_SINC FROM PS_ARTICULO "
                   "WHERE ARTICULO_ = 'CAM001'"),
             std::string("11/-/N"));
    QCOMPARE(f.Campo(cam, "ID"), QStringLiteral("11"));
    QVERIFY(f.Editable(cam, "ID"));
    // Another article with the same id: refused, naming both; the row stays in editing.
    QVERIFY(!f.Asignar(pan, "11"));
    QCOMPARE(dialogs_->texts.last(),
             QString::fromUtf8("El Id 11 que está intentando asociar al elemento PAN001 ya está asociado al elemento "
                               "CAM001.\nDebe asociar el elemento a otro Id."));
    QCOMPARE(f.FilaEditada(), pan);
    f.Cancelar();
    QCOMPARE(f.Campo(pan, "ID"), QString());
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_ = 'PAN001'"), std::string("0"));
    QVERIFY(f.Asignar(cam, "11"));  // its own id again
    // An emptied id skips the check and writes the row without one.
    QVERIFY(f.Asignar(pan, ""));
    f.AplicarFiltro();
    QCOMPARE(m.One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'PAN001'"), std::string("<null>"));
    // A product linked by its flag: the id is read-only.
    m.db.Exec("UPDATE PS_ARTICULO SET ENLAZADO = 'S' WHERE ARTICULO_ = 'CAM001'");
    m.db.Tr().Commit();
    f.AplicarFiltro();
    QVERIFY(!f.Editable(cam, "ID"));
    // Search and sort in the statement, values as parameters.
    f.cbCampoFiltro()->setCurrentIndex(f.cbCampoFiltro()->findText("Nombre"));
    f.edFiltro()->setText("CAMISETA");
    f.AplicarFiltro();
    QCOMPARE(f.Filas().rowCount(), 1);
    QCOMPARE(f.StatusBar1()->currentMessage(), QStringLiteral("1 Productos"));
    f.edFiltro()->setText("it's 100%");
    f.AplicarFiltro();
    QCOMPARE(f.Filas().rowCount(), 0);
    QVERIFY(!f.mInfo()->toPlainText().contains("rror"));
    f.cbCampoFiltro()->setCurrentIndex(f.cbCampoFiltro()->findText("Id"));
    f.edFiltro()->setText("x");  // no number: no condition
    f.AplicarFiltro();
    const int todos = f.Filas().rowCount();
    QVERIFY(todos > 2);
    // Products keep the database's order: the marker moves, the rows stay.
    QStringList orden;
    for (int r = 0; r < todos; ++r) orden << f.Campo(r, "ARTICULO_");
    auto listadas = [&] {
      QStringList l;
      for (int r = 0; r < f.Filas().rowCount(); ++r) l << f.Campo(r, "ARTICULO_");
      return l;
    };
    auto* cabecera = f.dbgPrestaShop()->horizontalHeader();
    f.OrdenarPorCampo("ARTICULO_");
    QCOMPARE(cabecera->sortIndicatorSection(), f.ColumnaDe("ARTICULO_"));
    QCOMPARE(cabecera->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(listadas(), orden);
    f.OrdenarPorCampo("ARTICULO_");
    QCOMPARE(cabecera->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(listadas(), orden);
    f.OrdenarPorCampo("NOMBRE");
    QCOMPARE(cabecera->sortIndicatorSection(), f.ColumnaDe("NOMBRE"));
    QCOMPARE(listadas(), orden);
    QVERIFY(!QString::fromStdString(f.UltimaConsulta()).contains("ORDER BY"));
    // Export of the rows listed.
    const QString csv = QString::fromStdString(m.dir + "/tabla.csv");
    QVERIFY(f.ExportarFichero(csv, 3));
    QVERIFY(QString::fromStdString(qv::guitest::ReadFile(csv.toStdString())).startsWith("Id;"));
    QVERIFY(f.mInfo()->toPlainText().contains("La tabla se ha exportado correctamente"));
  }

  void HeaderColumnMoveAndExportCommand() {
    Mundo m;
    TFPrestaShopAsociacionElementos f(m.Ctx());
    QCOMPARE(qv::guitest::CheckGridHeader(f, QString::fromUtf8("Asociación de elementos"),
                                          QString::fromUtf8("Asociación")),
             QString());
    Elegir(f, 0);
    QVERIFY(f.Filas().columnCount() >= 4);
    QCOMPARE(qv::guitest::CheckMoveUndoneAfterTitleClick(f.dbgPrestaShop(), 1), QString());
    // Ctrl+Alt+E: the save dialog's file and type reach the export
    QCOMPARE(f.acExport()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    QVERIFY(f.dbgPrestaShop()->actions().contains(f.acExport()));
    const QString htm = QString::fromStdString(m.dir + "/tabla.htm");
    QVERIFY(qv::guitest::RunExportCommand(f, htm, 2));
    QVERIFY(QString::fromStdString(qv::guitest::ReadFile(htm.toStdString())).contains("CAM001"));
    QVERIFY(f.mInfo()->toPlainText().contains("La tabla se ha exportado correctamente"));
    // a cancelled dialog writes nothing
    QVERIFY(!qv::guitest::RunExportCommand(f, QString(), 2));
  }

  void UnlinkingCommitsAndRefreshesTheRow() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO, PS_SINC) VALUES ('CAM001', 1, 'S', 'S')");
    m.db.Tr().Commit();
    TFPrestaShopAsociacionElementos f(m.Ctx());
    Elegir(f, 0);
    const int cam = FilaDe(f, "ARTICULO_", "CAM001");
    f.CambiarEnlazado(cam);
    QVERIFY(dialogs_->texts.contains(QString::fromUtf8("Artículo con ID 1 eliminado correctamente de la tienda online!")));
    // Committed at once: another connection sees the emptied link.
    QCOMPARE(m.One("SELECT COALESCE(CAST(ID_PRODUCT AS VARCHAR(20)), '<null>') || '/' || ENLAZADO FROM PS_ARTICULO "
                   "WHERE ARTICULO_ = 'CAM001'"),
             std::string("<null>/N"));
    QCOMPARE(f.Campo(cam, "ID"), QString());
    // A second click finds no id and writes nothing back.
    f.CambiarEnlazado(cam);
    QCOMPARE(m.One("SELECT COALESCE(CAST(ID_PRODUCT AS VARCHAR(20)), '<null>') FROM PS_ARTICULO WHERE ARTICULO_ = 'CAM001'"),
             std::string("<null>"));

    // Cancel changes nothing; No writes the flag 'N' (the product is no
    // longer sent) and keeps the id; neither touches the shop.
    m.db.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = 2, ENLAZADO = 'S', PS_SINC = 'S' WHERE ARTICULO_ = 'CAM001'");
    m.db.Tr().Commit();
    Elegir(f, 0);
    for (const auto& [answer, flag, stored] :
         std::vector<std::tuple<int, const char*, const char*>>{{2, "S", "2/S/S"}, {7, "N", "2/N/N"}}) {
      dialogs_->texts.clear();
      dialogs_->answer = answer;
      const int fila = FilaDe(f, "ARTICULO_", "CAM001");
      f.CambiarEnlazado(fila);
      QCOMPARE(dialogs_->texts.size(), qsizetype(1));
      QVERIFY(dialogs_->texts[0].startsWith(QString::fromUtf8("¿Deseas desvincular el artículo de PrestaShop?")));
      QCOMPARE(f.Campo(fila, "ENLAZADO"), QString::fromLatin1(flag));
      QCOMPARE(f.Campo(fila, "ID"), QStringLiteral("2"));
      QVERIFY(!f.Editando());
      f.AplicarFiltro();
      const std::string v = m.One("SELECT ID_PRODUCT || '/' || ENLAZADO || '/' || PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'CAM001'");
      QVERIFY2(v == stored, (v + " | " + dialogs_->texts.join(" || ").toStdString()).c_str());
    }
    bool enTienda = false;
    m.shop->WithStore([&](qv::shop::Store& st) { enTienda = st.Find("products", 2) != nullptr; });
    QVERIFY(enTienda);
  }

  // A removal the shop refuses (its product is gone: 404) undoes nothing:
  // the rows posted before it (one picked in the lookup, one typed) and the
  // flag 'N' with the id in place are committed by the next reload, and the
  // user is told and the user log has it.
  void UnlinkRefusedByTheShopUndoesNothing() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO, PS_SINC) VALUES ('MOC001', 31337, 'S', 'S')");
    m.db.Tr().Commit();
    TFPrestaShopAsociacionElementos f(m.Ctx());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Elegir(f, 0);
    const int cam = FilaDe(f, "ARTICULO_", "CAM001"), pan = FilaDe(f, "ARTICULO_", "PAN001"),
              moc = FilaDe(f, "ARTICULO_", "MOC001");
    QVERIFY(cam >= 0 && pan >= 0 && moc >= 0);
    f.dbgPrestaShop()->setCurrentIndex(f.Filas().index(cam, 0));
    m.respuesta = {5, "", ""};
    f.BuscarElementoTienda(cam);
    f.dbgPrestaShop()->setCurrentIndex(f.Filas().index(pan, 0));  // leaving the row posts it
    QVERIFY(!f.Editando());
    f.Filas().item(pan, 0)->setText("6");
    f.dbgPrestaShop()->setCurrentIndex(f.Filas().index(moc, 1));
    QVERIFY(!f.Editando());
    dialogs_->texts.clear();
    dialogs_->answer = 6;
    f.CambiarEnlazado(moc);
    const QString aviso = QString::fromUtf8("La tienda online no ha eliminado el artículo con ID 31337.");
    QVERIFY2(dialogs_->texts.size() == 2 && dialogs_->texts[1].startsWith(aviso),
             dialogs_->texts.join(" || ").toUtf8().constData());
    QVERIFY(f.mInfo()->toPlainText().contains(aviso));
    const auto log = m.UserLog();
    QVERIFY(std::find(log.begin(), log.end(), aviso.toStdString()) != log.end());
    QCOMPARE(f.Campo(moc, "ID"), QStringLiteral("31337"));
    QCOMPARE(f.Campo(moc, "ENLAZADO"), QStringLiteral("N"));
    QCOMPARE(f.Campo(cam, "ID"), QStringLiteral("5"));
    QCOMPARE(f.Campo(pan, "ID"), QStringLiteral("6"));
    f.AplicarFiltro();  // the reload commits
    const char* sql = "SELECT ARTICULO_ || '=' || COALESCE(CAST(ID_PRODUCT AS VARCHAR(20)), '-') || '/' || "
                      "COALESCE(ENLAZADO, '-') FROM PS_ARTICULO WHERE ARTICULO_ = '%1'";
    auto fila = [&](const char* a) { return m.One(QString::fromLatin1(sql).arg(a).toStdString()); };
    QCOMPARE(fila("CAM001"), std::string("CAM001=5/-"));
    QCOMPARE(fila("PAN001"), std::string("PAN001=6/-"));
    QCOMPARE(fila("MOC001"), std::string("MOC001=31337/N"));
    QCOMPARE(f.Campo(FilaDe(f, "ARTICULO_", "MOC001"), "ID"), QStringLiteral("31337"));
  }

  // The ellipsis button in the current row's first cell opens the lookup of
  // every type (payment forms have no other way to it); offers refuse it;
  // a row not current shows no button and a click there opens nothing; the
  // empty row of an empty list (id 0) writes nothing.
  void LookupButtonInTheFirstCell() {
    Mundo m;
    m.FormasDePagoYEnvio();
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO) VALUES ('CAM001', 1, 'N')");
    m.db.Exec("INSERT INTO OFERTA_DTO (OFERTA_, DTO, PRECIO) VALUES (9001, 10, 0)");
    for (const char* a : {"CAM001", "PAN001"})
      m.db.Exec(std::string("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, ARTICULO) VALUES (9001, 'ART', '") + a + "')");
    m.db.Tr().Commit();
    TFPrestaShopAsociacionElementos f(m.Ctx());
    f.resize(900, 680);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTableView* grid = f.dbgPrestaShop();
    auto boton = [&](int row) {
      const QRect celda = grid->visualRect(f.Filas().index(row, 0));
      return QRect(celda.right() - TFPrestaShopAsociacionElementos::kAnchoBotonBusqueda + 1, celda.top(),
                   TFPrestaShopAsociacionElementos::kAnchoBotonBusqueda, celda.height());
    };
    QStringList probados;
    for (int tipo = 0; tipo < 11; ++tipo) {
      const char* caption = TFPrestaShopAsociacionElementos::Tipos()[static_cast<size_t>(tipo)].caption;
      Elegir(f, tipo);
      if (f.Filas().rowCount() < 2) continue;
      probados << QString::fromUtf8(caption);
      int row = 0;
      while (row < f.Filas().rowCount() && !f.Editable(row, f.ColumnaDe("MODULE") == 0 ? "MODULE" : "ID")) ++row;
      if (tipo == 8) row = 0;
      QVERIFY2(row + 1 < f.Filas().rowCount(), caption);
      grid->setCurrentIndex(f.Filas().index(row, 1));
      const QImage vista = grid->viewport()->grab().toImage();
      const QRect b = boton(row), otro = boton(row + 1);
      QVERIFY2(vista.copy(b) != vista.copy(otro), caption);  // drawn on the current row only
      m.busquedas.clear();
      dialogs_->texts.clear();
      m.respuesta = tipo == 9 ? EleccionTienda{-1, "ps_checkpayment", ""} : EleccionTienda{4321, "", "1"};
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, otro.center());  // no button there
      QVERIFY2(m.busquedas.empty() && dialogs_->texts.isEmpty(), caption);
      grid->setCurrentIndex(f.Filas().index(row, 1));
      grid->viewport()->repaint();
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, b.center());
      if (tipo == 8) {
        QVERIFY2(m.busquedas.empty(), caption);
        QVERIFY2(dialogs_->texts.size() == 1 && dialogs_->texts[0].startsWith("Solamente se permite"), caption);
        continue;
      }
      QVERIFY2(m.busquedas.size() == 1 && m.busquedas[0].first == tipo, caption);
      QCOMPARE(f.FilaEditada(), row);
      QCOMPARE(f.Campo(row, tipo == 9 ? "MODULE" : "ID"),
               tipo == 9 ? QStringLiteral("ps_checkpayment") : QStringLiteral("4321"));
      f.Cancelar();
      // The empty row of an empty list: nothing written.
      m.respuesta = {0, "", "1"};
      f.BuscarElementoTienda(row);
      QVERIFY2(!f.Editando(), caption);
    }
    QVERIFY2(probados.size() == 11, probados.join(", ").toUtf8().constData());  // every type tried
  }

  void CombinationLookupPerProduct() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO) VALUES ('CAM001', 1, 'S')");
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO) VALUES ('PAN001', 2, 'S')");
    m.db.Tr().Commit();
    TFPrestaShopAsociacionElementos f(m.Ctx());
    Elegir(f, 3);
    const int cam = FilaDe(f, "ARTICULO_", "CAM001"), pan = FilaDe(f, "ARTICULO_", "PAN001");
    QVERIFY(cam >= 0 && pan >= 0);
    QCOMPARE(FilaDe(f, "ARTICULO_", "GOR001"), -1);  // no shop product: not listed
    m.respuesta = {3, "", "1"};
    f.BuscarElementoTienda(cam);  // the choice goes into the row, posted later
    QCOMPARE(f.FilaEditada(), cam);
    QCOMPARE(f.Campo(cam, "ID"), QStringLiteral("3"));
    m.respuesta = {3, "", "1"};  // product 1's combination offered for PAN001's row
    f.BuscarElementoTienda(pan);
    f.AplicarFiltro();  // posts the row and commits
    QCOMPARE(m.busquedas.size(), size_t(2));
    QCOMPARE(m.busquedas[0], (std::pair<int, std::string>{3, "1"}));
    QCOMPARE(m.busquedas[1], (std::pair<int, std::string>{3, "2"}));
    QVERIFY(dialogs_->texts.last().contains(QString::fromUtf8("no pertenece al producto 2")));
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_COMBINACION WHERE ARTICULO_ = 'PAN001'"), std::string("0"));
    QCOMPARE(m.One("SELECT ARTICULO_ FROM PS_COMBINACION WHERE ID_COMBINACION = 3"), std::string("CAM001"));
    // Nothing chosen (-1): nothing written.
    m.respuesta = {};
    f.BuscarElementoTienda(pan);
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_COMBINACION"), std::string("1"));
  }

  void EveryTypeWritesItsLinkRow() {
    Mundo m;
    m.FormasDePagoYEnvio();
    for (const auto& [resource, id] : std::vector<std::pair<const char*, long long>>{
             {"product_options", 9001}, {"product_option_values", 9002}, {"customers", 9004},
             {"tax_rule_groups", 9005}, {"categories", 9006}, {"manufacturers", 9007}, {"carriers", 9010}})
      m.EnTienda(resource, id);
    TFPrestaShopAsociacionElementos f(m.Ctx());
    struct Caso {
      int tipo;
      const char* valor;
      const char* consulta;
    };
    const Caso casos[] = {
        {1, "9001", "SELECT COUNT(*) FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = 9001"},
        {2, "9002", "SELECT COUNT(*) FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = 9002"},
        {4, "9004", "SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = 9004"},
        {5, "9005", "SELECT COUNT(*) FROM PS_IVA WHERE ID_IVA = 9005"},
        {6, "9006", "SELECT COUNT(*) FROM PS_CATEGORIA WHERE ID_CATEGORIA = 9006"},
        {7, "9007", "SELECT COUNT(*) FROM PS_MARCA WHERE ID_MANUFACTURER = 9007"},
        {9, "ps_wirepayment", "SELECT COUNT(*) FROM PS_FORMAPAGO WHERE MODULE = 'ps_wirepayment'"},
        {10, "9010", "SELECT COUNT(*) FROM PS_FORMAENVIO WHERE ID_CARRIER = 9010"},
    };
    for (const Caso& c : casos) {
      Elegir(f, c.tipo);
      QVERIFY2(f.Filas().rowCount() > 0, TFPrestaShopAsociacionElementos::Tipos()[c.tipo].caption);
      QVERIFY2(f.Asignar(0, c.valor), TFPrestaShopAsociacionElementos::Tipos()[c.tipo].caption);
      f.AplicarFiltro();
      QCOMPARE(m.One(c.consulta), std::string("1"));
      QCOMPARE(f.Campo(0, c.tipo == 9 ? "MODULE" : "ID"), QString::fromLatin1(c.valor));
      if (f.Filas().rowCount() > 1) {
        QVERIFY(!f.Asignar(1, c.valor));  // the second element may not take it
        f.Cancelar();
        f.AplicarFiltro();
        QCOMPARE(m.One(c.consulta), std::string("1"));
      }
    }
    // Offers: loaded without error; an id is never set here.
    Elegir(f, 8);
    if (f.Filas().rowCount() > 0) QVERIFY(!f.Asignar(0, "5"));
    QVERIFY(!f.mInfo()->toPlainText().contains("rror"));
  }

  // Edit, post and cancel: typing puts the row into editing and writes
  // nothing; Esc brings the stored value back; leaving the row posts it,
  // committed at the next reload; the question about the unsaved row comes
  // with a change of type, a title click and closing the form.
  void EditPostAndCancel() {
    Mundo m;
    for (long long id = 12; id <= 16; ++id) m.EnTienda("products", id);
    TFPrestaShopAsociacionElementos f(m.Ctx());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Elegir(f, 0);
    const int cam = FilaDe(f, "ARTICULO_", "CAM001"), pan = FilaDe(f, "ARTICULO_", "PAN001");
    auto teclear = [&](int r, const char* v) { f.Filas().item(r, 0)->setText(QString::fromLatin1(v)); };
    auto enlaces = [&] { return m.One("SELECT COUNT(*) FROM PS_ARTICULO"); };
    f.dbgPrestaShop()->setFocus();
    f.dbgPrestaShop()->setCurrentIndex(f.Filas().index(cam, 0));
    teclear(cam, "12");
    QVERIFY(f.Editando());
    QVERIFY(!f.edFiltro()->isEnabled() && !f.cbCampoRango()->isEnabled());
    QCOMPARE(enlaces(), std::string("0"));
    QTest::keyClick(f.dbgPrestaShop(), Qt::Key_Escape);  // the stored value again; the form stays
    QVERIFY(f.isVisible());
    QVERIFY(!f.Editando());
    QCOMPARE(f.Campo(cam, "ID"), QString());
    QVERIFY(f.edFiltro()->isEnabled());
    // Leaving the row posts it (in the form's transaction).
    teclear(cam, "12");
    f.dbgPrestaShop()->setCurrentIndex(f.Filas().index(pan, 1));
    QVERIFY(!f.Editando());
    QCOMPARE(enlaces(), std::string("0"));
    QCOMPARE(f.Campo(cam, "ENLAZADO"), QString());
    QVERIFY(f.Editable(cam, "ID"));
    QTest::keyClick(f.dbgPrestaShop(), Qt::Key_Return);  // the search: the reload commits
    QCOMPARE(m.One("SELECT ID_PRODUCT || '/' || COALESCE(ENLAZADO, '-') FROM PS_ARTICULO WHERE ARTICULO_ = 'CAM001'"),
             std::string("12/-"));

    const QString pregunta = QString::fromUtf8("El último registro editado no se ha guardado.\n¿Desea guardarlo?");
    teclear(pan, "13");
    dialogs_->answer = 2;  // Cancel: type and row kept
    Elegir(f, 1);
    QCOMPARE(dialogs_->texts.last(), pregunta);
    QCOMPARE(f.TipoElemento(), 0);
    QCOMPARE(f.cbTipoElemento()->currentIndex(), 1);
    QCOMPARE(f.FilaEditada(), pan);
    QCOMPARE(f.Campo(pan, "ID"), QStringLiteral("13"));
    dialogs_->texts.clear();
    f.OrdenarPorCampo("NOMBRE");  // a title click asks too
    QCOMPARE(dialogs_->texts, QStringList{pregunta});
    QVERIFY(f.Editando());
    // Yes with an id another article holds: the refusal, and the type stays.
    teclear(pan, "12");
    dialogs_->answer = 6;
    Elegir(f, 1);
    QVERIFY(dialogs_->texts.last().startsWith(
        QString::fromUtf8("El Id 12 que está intentando asociar al elemento PAN001 ya está asociado al elemento CAM001")));
    QCOMPARE(f.TipoElemento(), 0);
    QCOMPARE(f.cbTipoElemento()->currentIndex(), 1);
    QVERIFY(f.Editando());
    // Yes with a free id: posted, and the change of type commits it.
    teclear(pan, "14");
    Elegir(f, 1);
    QCOMPARE(f.TipoElemento(), 1);
    QCOMPARE(m.One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'PAN001'"), std::string("14"));
    // Enter in the cell's editor takes the cell, posts the row and reloads.
    Elegir(f, 0);
    f.dbgPrestaShop()->setCurrentIndex(f.Filas().index(pan, 0));
    f.dbgPrestaShop()->edit(f.Filas().index(pan, 0));
    auto* editor = f.dbgPrestaShop()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText("16");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(m.One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'PAN001'"), std::string("16"));
    QVERIFY(!f.Editando());
    // Closing: Cancel keeps the form open, No closes it and writes nothing.
    teclear(pan, "15");
    dialogs_->answer = 2;
    f.reject();
    QVERIFY(f.isVisible());
    dialogs_->answer = 7;
    f.reject();
    QVERIFY(!f.isVisible());
    QCOMPARE(f.Campo(pan, "ID"), QStringLiteral("16"));
    QCOMPARE(m.One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'PAN001'"), std::string("16"));
  }

  // The id of the current row stays readable beside the lookup button: the
  // first column is wide enough for the widest id listed and the button.
  void CurrentRowIdReadableBesideTheButton() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO) VALUES ('MOC001', 31337, 'N')");
    m.db.Tr().Commit();
    TFPrestaShopAsociacionElementos f(m.Ctx());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Elegir(f, 0);
    QTableView* grid = f.dbgPrestaShop();
    const int moc = FilaDe(f, "ARTICULO_", "MOC001");
    QVERIFY(moc >= 0);
    grid->setCurrentIndex(f.Filas().index(moc, 1));
    QCOMPARE(f.Campo(moc, "ID"), QStringLiteral("31337"));
    const int necesario = grid->fontMetrics().horizontalAdvance(QStringLiteral("31337")) + 8;
    QVERIFY2(grid->columnWidth(0) - TFPrestaShopAsociacionElementos::kAnchoBotonBusqueda >= necesario,
             qPrintable(QString::number(grid->columnWidth(0))));
    // A longer id typed in (not yet posted) stays readable too.
    QVERIFY(f.Editar(moc, QStringLiteral("3133777")));
    const int tecleado = grid->fontMetrics().horizontalAdvance(QStringLiteral("3133777")) + 8;
    QVERIFY2(grid->columnWidth(0) - TFPrestaShopAsociacionElementos::kAnchoBotonBusqueda >= tecleado,
             qPrintable(QString::number(grid->columnWidth(0))));
    f.Cancelar();
  }

  // A typed id is asked of the shop before it is written: an id the shop
  // does not know (404) is refused naming the id and the element type; a
  // combination of another product is refused by name; an id that is no
  // valid shop id says so; a shop that cannot be reached lets the user keep
  // the row (written) or drop it (nothing written).
  void TypedIdsAreAskedOfTheShop() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO) VALUES ('CAM001', 1, 'S')");
    m.db.Tr().Commit();
    TFPrestaShopAsociacionElementos f(m.Ctx());
    Elegir(f, 0);
    const int pan = FilaDe(f, "ARTICULO_", "PAN001");
    QVERIFY(!f.Asignar(pan, "999999"));
    QVERIFY2(dialogs_->texts.last().contains("999999") && dialogs_->texts.last().contains("Productos"),
             qPrintable(dialogs_->texts.last()));
    f.Cancelar();
    f.AplicarFiltro();
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_ = 'PAN001'"), std::string("0"));
    // 3,000,000,000 is no shop id.
    dialogs_->texts.clear();
    QVERIFY(!f.Asignar(pan, "3000000000"));
    QVERIFY2(dialogs_->texts.size() == 1 &&
                 dialogs_->texts[0] == QString::fromUtf8("El Id 3000000000 no es un Id válido."),
             qPrintable(dialogs_->texts.join(" || ")));
    f.Cancelar();
    // An id the shop knows is written.
    QVERIFY(f.Asignar(pan, "2"));
    f.AplicarFiltro();
    QCOMPARE(m.One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'PAN001'"), std::string("2"));
    // The shop cannot be reached: No drops the row, Yes keeps it.
    const int gor = FilaDe(f, "ARTICULO_", "GOR001");
    QVERIFY(gor >= 0);
    for (int respuesta : {7, 6}) {
      m.shop->AddFault({"GET", "/api/products", 0, 0, 0, "", "", true});  // every try dropped
      dialogs_->texts.clear();
      dialogs_->answer = respuesta;
      const bool ok = f.Asignar(gor, "4");
      QVERIFY2(dialogs_->texts.size() == 1 && dialogs_->texts[0].contains("4") &&
                   dialogs_->texts[0].contains("Productos"),
               qPrintable(dialogs_->texts.join(" || ")));
      QCOMPARE(ok, respuesta == 6);
      QVERIFY(!f.Editando());
      QCOMPARE(f.Campo(gor, "ID"), respuesta == 6 ? QStringLiteral("4") : QString());
      f.AplicarFiltro();
      QCOMPARE(m.One("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_ = 'GOR001' AND ID_PRODUCT = 4"),
               std::string(respuesta == 6 ? "1" : "0"));
      m.shop->ClearFaults();
    }
    // Combinations: one of another product is refused by name.
    dialogs_->answer = 6;
    Elegir(f, 3);
    const int cam = FilaDe(f, "ARTICULO_", "CAM001");
    QVERIFY(cam >= 0);
    dialogs_->texts.clear();
    QVERIFY(!f.Asignar(cam, "6"));  // the shop's combination 6 is of product 2
    QCOMPARE(dialogs_->texts.last(),
             QString::fromUtf8("La combinación 6 no pertenece al producto 1 del artículo CAM001."));
    f.Cancelar();
    QVERIFY(f.Asignar(cam, "2"));
    f.AplicarFiltro();
    QCOMPARE(m.One("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_ = 'CAM001'"), std::string("2"));
    // Types the shop is not asked about: payment modules.
    m.FormasDePagoYEnvio();
    const int antes = m.shop->TotalCount();
    Elegir(f, 9);
    QVERIFY(f.Asignar(0, "ps_wirepayment"));
    QCOMPARE(m.shop->TotalCount(), antes);
  }

  // A negative, zero or signed id is no shop id: refused with the id named,
  // before any shop request and before anything is written, also where
  // another article holds it; a text where a number goes is told in Spanish.
  void NegativeZeroAndSignedIdsAreRefused() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO) VALUES ('CAM001', -5, 'S')");
    m.db.Tr().Commit();
    TFPrestaShopAsociacionElementos f(m.Ctx());
    Elegir(f, 0);
    const int pan = FilaDe(f, "ARTICULO_", "PAN001");
    QVERIFY(pan >= 0);
    struct Caso {
      const char* tecleado;
      const char* texto;
    };
    const Caso casos[] = {{"-7", "El Id -7 no es un Id válido."},
                          {"-5", "El Id -5 no es un Id válido."},  // held by CAM001
                          {"0", "El Id 0 no es un Id válido."},
                          {"+3", "El Id +3 no es un Id válido."},
                          {"abc", "'abc' no es un valor entero válido."}};
    for (const Caso& c : casos) {
      dialogs_->texts.clear();
      const int antes = m.shop->TotalCount();
      QVERIFY2(!f.Asignar(pan, QString::fromUtf8(c.tecleado)), c.tecleado);
      QVERIFY2(dialogs_->texts == QStringList{QString::fromUtf8(c.texto)}, qPrintable(dialogs_->texts.join(" || ")));
      QCOMPARE(m.shop->TotalCount(), antes);
      f.Cancelar();
      f.AplicarFiltro();
      QCOMPARE(m.One("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_ = 'PAN001'"), std::string("0"));
    }
    QCOMPARE(m.One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'CAM001'"), std::string("-5"));
  }

  // The shop's check of a typed id keeps the window alive while the shop
  // is silent, and offers "Cancelar": the cancel ends it at once (long
  // before the "Timeout" of the settings) and the row is then kept (Yes)
  // or dropped (No) as after a shop that cannot be reached.
  void TheShopCheckCanBeCancelled() {
    Mundo m;
    m.Set("Timeout", "10");
    std::atomic<bool> soltar{false};
    qv::shop::Fault silencio{"GET", "/api/products/", 0, 0, 0, "", "", false};
    silencio.hold = [&soltar] {
      for (int i = 0; i < 600 && !soltar; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    m.shop->AddFault(silencio);
    TFPrestaShopAsociacionElementos f(m.Ctx());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Elegir(f, 0);
    const int gor = FilaDe(f, "ARTICULO_", "GOR001");
    QVERIFY(gor >= 0);
    for (int respuesta : {7, 6}) {
      dialogs_->texts.clear();
      dialogs_->answer = respuesta;
      int vueltas = 0;  // the window's own timers run meanwhile
      bool avisoVisto = false;
      QTimer sondeo;
      connect(&sondeo, &QTimer::timeout, &f, [&] {
        ++vueltas;
        auto* aviso = f.findChild<QProgressDialog*>(QStringLiteral("dlgComprobacionTienda"));
        if (aviso && aviso->isVisible() && vueltas > 10) {
          auto* boton = aviso->findChild<QPushButton*>();
          avisoVisto = aviso->labelText().contains(QStringLiteral("4")) && aviso->isModal() && boton &&
                       boton->text() == QStringLiteral("Cancelar");
          if (boton) QTest::mouseClick(boton, Qt::LeftButton);
        }
      });
      sondeo.start(50);
      QElapsedTimer reloj;
      reloj.start();
      const bool ok = f.Asignar(gor, "4");
      const qint64 ms = reloj.elapsed();
      sondeo.stop();
      QVERIFY2(avisoVisto, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(vueltas).arg(ms)));
      QVERIFY2(ms < 8000, qPrintable(QString::number(ms)));
      QVERIFY2(dialogs_->texts.size() == 1 && dialogs_->texts[0].contains(QStringLiteral("cancelada")) &&
                   dialogs_->texts[0].contains(QStringLiteral("Productos")),
               qPrintable(dialogs_->texts.join(" || ")));
      QCOMPARE(ok, respuesta == 6);
      QVERIFY(!f.Editando());
      QCOMPARE(f.Campo(gor, "ID"), respuesta == 6 ? QStringLiteral("4") : QString());
      f.AplicarFiltro();
      QCOMPARE(m.One("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_ = 'GOR001' AND ID_PRODUCT = 4"),
               std::string(respuesta == 6 ? "1" : "0"));
    }
    soltar = true;
    m.shop->ClearFaults();
    // A shop that answers at once shows no notice.
    const int pan = FilaDe(f, "ARTICULO_", "PAN001");
    QVERIFY(f.Asignar(pan, "2"));
    QVERIFY(!f.findChild<QProgressDialog*>(QStringLiteral("dlgComprobacionTienda")));
  }

  // Rows posted and then lost with the connection when the form closes:
  // told in a box (and in the log), and the form closes.
  void ClosingAfterALostConnectionTellsTheLostRows() {
    Mundo m;
    auto conexion = m.OtraConexion();
    auto ctx = m.Ctx();
    ctx.database = conexion.get();
    {
      TFPrestaShopAsociacionElementos f(ctx);
      f.show();
      Elegir(f, 0);
      QVERIFY(f.Asignar(FilaDe(f, "ARTICULO_", "CAM001"), "1"));
      QVERIFY(f.Asignar(FilaDe(f, "ARTICULO_", "PAN001"), "2"));
      m.Cortar(*conexion);
      dialogs_->texts.clear();
      f.reject();
      QVERIFY(!f.isVisible());
      QVERIFY2(dialogs_->texts.size() == 1 &&
                   dialogs_->texts[0].contains(QString::fromUtf8("Las filas editadas desde la última recarga (2) no se han guardado")),
               qPrintable(dialogs_->texts.join(" || ")));
    }
    bool enLog = false;
    for (const auto& l : m.UserLog()) enLog = enLog || l.find("Asociación de elementos: No se han podido") == 0;
    QVERIFY(enLog);
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_ARTICULO"), std::string("0"));
  }

  // Keys are used as stored: a value " Verde", a property " P9" and an
  // article " ART9" (leading blanks) get their link rows under those keys.
  void KeysWithLeadingBlanksAreUsedAsStored() {
    Mundo m;
    for (const char* sql : {"INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES (' P9', 'Nueve')",
                            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES (' P9', ' Verde', 'Verde')",
                            "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES (' ART9', 'Nueve')"})
      m.db.Exec(sql);
    m.db.Tr().Commit();
    TFPrestaShopAsociacionElementos f(m.Ctx());
    struct Caso {
      int tipo;
      const char* campo;
      const char* clave;
      const char* id;
      const char* consulta;
    };
    const Caso casos[] = {
        {1, "PROPIEDAD_", " P9", "1", "SELECT '[' || TRIM(TRAILING FROM PROPIEDAD_) || ']' FROM PS_PROPIEDAD "
                                       "WHERE ID_PRODUCT_OPTION = 1"},
        {2, "VALOR", " Verde", "2", "SELECT '[' || VALOR || ']' FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = 2"},
        {0, "ARTICULO_", " ART9", "4", "SELECT '[' || ARTICULO_ || ']' FROM PS_ARTICULO WHERE ID_PRODUCT = 4"},
    };
    for (const Caso& c : casos) {
      Elegir(f, c.tipo);
      const int fila = FilaDe(f, c.campo, QString::fromLatin1(c.clave));
      QVERIFY2(fila >= 0, c.clave);
      QVERIFY2(f.Asignar(fila, c.id), qPrintable(dialogs_->texts.join(" || ") + f.mInfo()->toPlainText()));
      f.AplicarFiltro();
      QCOMPARE(f.Campo(FilaDe(f, c.campo, QString::fromLatin1(c.clave)), "ID"), QString::fromLatin1(c.id));
      QCOMPARE(m.One(c.consulta), std::string("[") + c.clave + "]");
    }
  }

  // The connection drops: the reloads of search, sort and type change say
  // what failed and that the rows posted since the last reload are lost;
  // the form goes on and closes cleanly.
  void ConnectionLostIsReportedAndTheFormCloses() {
    Mundo m;
    auto conexion = m.OtraConexion();
    auto ctx = m.Ctx();
    ctx.database = conexion.get();
    {
      TFPrestaShopAsociacionElementos f(ctx);
      Elegir(f, 0);
      const int cam = FilaDe(f, "ARTICULO_", "CAM001");
      QVERIFY(f.Asignar(cam, "1"));
      m.Cortar(*conexion);
      dialogs_->texts.clear();
      f.AplicarFiltro();
      QVERIFY2(dialogs_->texts.size() == 1 &&
                   dialogs_->texts[0].contains(QString::fromUtf8("no se han guardado")),
               qPrintable(dialogs_->texts.join(" || ")));
      f.OrdenarPorCampo("NOMBRE");
      Elegir(f, 1);
      QVERIFY(f.mInfo()->toPlainText().size() > 0);
      f.reject();
    }
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_ARTICULO"), std::string("0"));
  }

  // The link flag's toggle refused by the check (the id went to another
  // article meanwhile): the flag shows its stored value again.
  void RefusedLinkFlagRevertsOnScreen() {
    Mundo m;
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO, PS_SINC) VALUES ('CAM001', 11, 'N', 'S')");
    m.db.Tr().Commit();
    TFPrestaShopAsociacionElementos f(m.Ctx());
    Elegir(f, 0);
    const int cam = FilaDe(f, "ARTICULO_", "CAM001");
    m.db.Exec("DELETE FROM PS_ARTICULO WHERE ARTICULO_ = 'CAM001'");
    m.db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, ENLAZADO) VALUES ('PAN001', 11, 'N')");
    m.db.Tr().Commit();
    f.CambiarEnlazado(cam);
    QVERIFY(dialogs_->texts.last().contains(QString::fromUtf8("ya está asociado al elemento PAN001")));
    QCOMPARE(f.Campo(cam, "ENLAZADO"), QStringLiteral("N"));
    QCOMPARE(f.Filas().item(cam, f.ColumnaDe("ENLAZADO"))->data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!f.Editando());
    f.AplicarFiltro();
    QCOMPARE(m.One("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_ = 'CAM001'"), std::string("0"));
  }
};

QTEST_MAIN(AssociationFormTest)
#include "AssociationFormTest.moc"
