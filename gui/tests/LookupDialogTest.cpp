// The lookup dialog of shop elements against the shop stand-in: loading in
// the background, the results, cancelling and reloading, a dialog freed
// during a load, the local filter and the sort.
#include <QtTest>

#include "core/Settings.h"
#include "gui/association/LookupDialog.h"
#include "gui/tests/GuiTestSupport.h"
#include "standins/shop/ShopServer.h"

using namespace qv::gui;

class LookupDialogTest : public QObject {
  Q_OBJECT
 private:
  std::string dir_ = qv::guitest::TempDir("lookup");
  std::unique_ptr<qv::shop::ShopServer> shop_;
  qv::core::SettingsHolder settings_;
  std::string Layout() const { return dir_ + "/Quiventa_Config.ini"; }
  static bool Load(TFPrestaShopBusquedaGenerica& d) {
    d.bCargarDatosClick();
    QElapsedTimer t;
    t.start();
    while (d.Cargando() && t.elapsed() < 10000) QTest::qWait(20);
    return !d.Cargando();
  }
  size_t Count(const char* resource) {
    size_t n = 0;
    shop_->WithStore([&](qv::shop::Store& s) { n = s.List(resource).size(); });
    return n;
  }

 private slots:
  void initTestCase() {
    qv::shop::ShopOptions so;
    so.key = "LOOKKEY";
    shop_ = std::make_unique<qv::shop::ShopServer>(so);
    shop_->Start(0);
    settings_.Load(dir_ + "/Quiventa.ini");
    auto ini = settings_.Get();
    ini->WriteString("PrestaShop", "URL PrestaShop", shop_->BaseUrl());
    ini->WriteString("PrestaShop", "Webservice API Key", "LOOKKEY");
    ini->WriteString("PrestaShop", "Url webservice", "1");
  }
  void cleanupTestCase() {
    shop_.reset();
    std::filesystem::remove_all(dir_);
  }

  void OrderStatesWithIdAndName() {
    TFPrestaShopBusquedaGenerica d(nullptr, settings_, Layout(), 8);
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("Buscar Estado de pedidos"));
    QVERIFY(Load(d));
    QCOMPARE(size_t(d.Filas().rowCount()), Count("order_states"));
    QVERIFY(d.mInfo()->toPlainText().contains("Datos cargados correctamente."));
    QVERIFY(d.mInfo()->toPlainText().contains("ws_key="));
    QVERIFY(!d.mInfo()->toPlainText().contains("LOOKKEY"));
    // "Aceptar" without a current row: no choice.
    d.bAceptar()->click();
    QCOMPARE(d.IdSeleccionado(), -1);
    d.show();
    d.dbgPrestaShop()->setCurrentIndex(d.Vista().index(1, 0));
    d.bAceptar()->click();
    QCOMPARE(d.IdSeleccionado(), d.Vista().index(1, 0).data().toInt());
    QCOMPARE(QString::fromStdString(d.TextoSeleccionado()), d.Vista().index(1, 1).data().toString());
    QVERIFY(!d.TextoSeleccionado().empty());
    // Closing another way: -1.
    d.show();
    d.reject();
    QCOMPARE(d.IdSeleccionado(), -1);
  }

  void PaymentModulesOncePerModule() {
    TFPrestaShopBusquedaGenerica d(nullptr, settings_, Layout(), 9);
    d.show();
    QVERIFY(Load(d));
    QCOMPARE(d.Filas().rowCount(), 2);  // the demo orders use two modules
    d.dbgPrestaShop()->setCurrentIndex(d.Vista().index(0, 0));
    d.bAceptar()->click();
    QCOMPARE(d.IdSeleccionado(), -1);
    QCOMPARE(d.TextoSeleccionado(), std::string("ps_wirepayment"));
  }

  void FilterAndSortOnTheLoadedRows() {
    TFPrestaShopBusquedaGenerica d(nullptr, settings_, Layout(), 0);
    d.show();
    QVERIFY(Load(d));
    const int all = d.Vista().rowCount();
    QVERIFY(all > 3);
    d.cbCampoFiltro()->setCurrentIndex(0);  // "Id"
    d.edFiltro()->setText("abc");           // not a number: filters nothing
    QCOMPARE(d.Vista().rowCount(), all);
    d.edFiltro()->setText("2");
    QCOMPARE(d.Vista().rowCount(), 1);
    d.edFiltro()->clear();
    d.edRangoDesde()->clear();
    d.edRangoHasta()->setText("3");
    d.cbCampoRango()->setCurrentIndex(0);
    QCOMPARE(d.Vista().rowCount(), 3);
    d.edRangoHasta()->clear();
    d.cbCampoRango()->setCurrentIndex(-1);
    QCOMPARE(d.Vista().rowCount(), all);
    d.OrdenarPorCampo("id");
    QCOMPARE(d.Vista().index(0, 0).data().toInt(), 1);
    d.OrdenarPorCampo("id");
    QCOMPARE(d.Vista().index(0, 0).data().toInt(), all);
    d.OrdenarPorCampo("id");
    QCOMPARE(d.Vista().index(0, 0).data().toInt(), 1);
    // The field choices are kept per resource.
    d.cbCampoFiltro()->setCurrentIndex(1);
    d.reject();
    qv::IniFile layout(Layout());
    QCOMPARE(layout.ReadString("FPrestaShopBusquedaGenerica\\products", "ComboCampoFiltro", ""), std::string("Nombre"));
  }

  // A cancelled load hands nothing over; a new one starts at once.
  void CancelAndLoadAgain() {
    TFPrestaShopBusquedaGenerica d(nullptr, settings_, Layout(), 10);
    d.show();
    shop_->AddFault({"GET", "/api/carriers", 1, 1500, 0, "", "", false});
    d.bCargarDatosClick();
    QVERIFY(d.Cargando());
    QCOMPARE(d.bCargarDatos()->text(), QStringLiteral("Cancelar"));
    d.bCargarDatosClick();
    QVERIFY(!d.Cargando());
    QCOMPARE(d.bCargarDatos()->text(), QStringLiteral("Cargar datos"));
    QVERIFY(d.mInfo()->toPlainText().contains("Carga de datos cancelada por el usuario"));
    QVERIFY(Load(d));
    QTest::qWait(1800);  // the cancelled fetch ends meanwhile
    QCOMPARE(size_t(d.Filas().rowCount()), Count("carriers"));
    QCOMPARE(d.mInfo()->toPlainText().count("Datos cargados correctamente."), 1);
    shop_->ClearFaults();
  }

  void DialogFreedDuringALoad() {
    shop_->AddFault({"GET", "/api/customers", 1, 800, 0, "", "", false});
    {
      TFPrestaShopBusquedaGenerica d(nullptr, settings_, Layout(), 4);
      d.bCargarDatosClick();
      QVERIFY(d.Cargando());
    }
    QTest::qWait(1200);  // the fetch ends and applies nothing
    shop_->ClearFaults();
  }

  void ShopFailureAndMissingKey() {
    TFPrestaShopBusquedaGenerica d(nullptr, settings_, Layout(), 7);
    shop_->AddFault({"GET", "/api/manufacturers", 1, 0, 500, "caido", "text/plain", false});
    QVERIFY(Load(d));
    shop_->ClearFaults();
    QVERIFY(d.mInfo()->toPlainText().contains(QString::fromUtf8("Excepción enviando petición al servicio web: ")));
    QCOMPARE(d.bCargarDatos()->text(), QStringLiteral("Cargar datos"));
    qv::core::SettingsHolder empty;
    empty.Load(dir_ + "/empty.ini");
    TFPrestaShopBusquedaGenerica e(nullptr, empty, Layout(), 7);
    e.bCargarDatosClick();
    QVERIFY(!e.Cargando());
    QCOMPARE(e.bCargarDatos()->text(), QStringLiteral("Cargar datos"));
    QVERIFY(e.mInfo()->toPlainText().isEmpty());
  }

  void CombinationsOfOneProduct() {
    TFPrestaShopBusquedaGenerica d(nullptr, settings_, Layout(), "1", 3);
    d.show();
    // No range field stored yet: none chosen at show; the user picks one.
    QCOMPARE(d.cbCampoRango()->currentIndex(), -1);
    QVERIFY(!d.edFiltro()->isEnabled());
    d.cbCampoRango()->setCurrentIndex(d.cbCampoRango()->findText(QStringLiteral("ID Producto")));
    QVERIFY(Load(d));
    QVERIFY(d.Filas().rowCount() > 0);
    for (int i = 0; i < d.Filas().rowCount(); ++i) QCOMPARE(d.Filas().item(i, 1)->text(), QStringLiteral("1"));
    QVERIFY(!d.Filas().item(0, 3)->text().isEmpty());  // the first option value's name
    QVERIFY(shop_->Requests().back().target.find("product_option_values") != std::string::npos);
  }
};

QTEST_MAIN(LookupDialogTest)
#include "LookupDialogTest.moc"
