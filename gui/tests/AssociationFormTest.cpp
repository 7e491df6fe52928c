// The link-table editor on the stand-in's demo database with the link
// tables and the demo shop over HTTP: the writes of every type read back,
// the refusal of an id another element holds, the product link flag with
// the removal of the shop product (committed, the row refreshed), the
// combinations lookup built for each row's own product, search, sorting
// and export.
#include <QtTest>
#include <filesystem>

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
    f.OrdenarPorCampo("ARTICULO_");
    const QString primero = f.Campo(0, "ARTICULO_");
    f.OrdenarPorCampo("ARTICULO_");
    QCOMPARE(f.Campo(todos - 1, "ARTICULO_"), primero);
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

    // Answered No: the flag is written, the shop product stays.
    m.db.Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = 2, ENLAZADO = 'S' WHERE ARTICULO_ = 'CAM001'");
    m.db.Tr().Commit();
    Elegir(f, 0);
    dialogs_->answer = 7;
    f.CambiarEnlazado(FilaDe(f, "ARTICULO_", "CAM001"));
    f.AplicarFiltro();
    const std::string v = m.One("SELECT ID_PRODUCT || '/' || ENLAZADO FROM PS_ARTICULO WHERE ARTICULO_ = 'CAM001'");
    QVERIFY2(v == "2/N", (v + " | " + dialogs_->texts.join(" || ").toStdString()).c_str());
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
    for (const char* sql : {"INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (7, 'Transferencia')",
                            "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (8, 'Contado')",
                            "INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajero')",
                            "INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('SEU', 'Correos')"})
      m.db.Exec(sql);
    m.db.Tr().Commit();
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
