// The lookup dialog of shop elements against the shop stand-in: loading in
// the background, the results, cancelling and reloading, a dialog freed
// during a load, the local filter and the sort.
#include <QtTest>

#include "core/Settings.h"
#include "gui/association/LookupDialog.h"
#include "gui/shell/GridForms.h"
#include "gui/tests/GuiTestSupport.h"
#include "standins/shop/ShopSchema.h"
#include "standins/shop/ShopServer.h"
#include "standins/shop/ShopStore.h"

#include <atomic>
#include <thread>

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
    // "Aceptar" with the row the load left current: the first one listed.
    QCOMPARE(d.dbgPrestaShop()->currentIndex().row(), 0);
    d.bAceptar()->click();
    QCOMPARE(d.IdSeleccionado(), d.Vista().index(0, 0).data().toInt());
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

  // "Aceptar" before any load changes nothing (on a held dialog: the
  // previous choice stays); on an empty list it answers the empty row's
  // id 0 and an empty name.
  void AcceptBeforeALoadAndOnAnEmptyList() {
    TFPrestaShopBusquedaGenerica modulos(nullptr, settings_, Layout(), 9);
    modulos.show();
    modulos.bAceptar()->click();
    QCOMPARE(modulos.IdSeleccionado(), -1);
    QCOMPARE(modulos.TextoSeleccionado(), std::string());
    TFPrestaShopBusquedaGenerica d(nullptr, settings_, Layout(), 8);
    d.show();
    d.bAceptar()->click();
    QCOMPARE(d.IdSeleccionado(), -1);
    d.show();
    QVERIFY(Load(d));
    d.dbgPrestaShop()->setCurrentIndex(d.Vista().index(2, 0));
    const int elegido = d.Vista().index(2, 0).data().toInt();
    d.bAceptar()->click();
    QCOMPARE(d.IdSeleccionado(), elegido);
    // A load the shop filters down to nothing.
    d.show();
    d.cbCampoFiltro()->setCurrentIndex(d.cbCampoFiltro()->findText(QStringLiteral("Id")));
    d.edFiltro()->setText("987654");
    QVERIFY(Load(d));
    QCOMPARE(d.Filas().rowCount(), 0);
    d.bAceptar()->click();
    QCOMPARE(d.IdSeleccionado(), 0);
    QCOMPARE(d.TextoSeleccionado(), std::string());
    // Rows loaded but all filtered out locally: the empty row again.
    d.show();
    d.edFiltro()->clear();
    QVERIFY(Load(d));
    QVERIFY(d.Vista().rowCount() > 0);
    d.edFiltro()->setText("987654");
    QCOMPARE(d.Vista().rowCount(), 0);
    d.bAceptar()->click();
    QCOMPARE(d.IdSeleccionado(), 0);
  }

  // The column chooser opens from the grid's corner cell; what it hides,
  // the columns moved and resized, and the window's place, size and state
  // are kept per resource for the next dialog of that resource.
  void ColumnChooserLayoutAndWindowKept() {
    {
      TFPrestaShopBusquedaGenerica d(nullptr, settings_, Layout(), 0);
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      QTableView* grid = d.dbgPrestaShop();
      auto* esquina = grid->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
      QVERIFY(esquina);
      QVERIFY(esquina->isVisible());
      QVERIFY(esquina->width() > 0 && esquina->height() > 0);
      QStringList listadas;
      QTimer::singleShot(0, &d, [&] {
        auto* selector = d.findChild<SelectorColumnas*>();
        if (!selector) return;
        for (int i = 0; i < selector->lista()->count(); ++i) {
          auto* item = selector->lista()->item(i);
          listadas << item->text();
          if (item->text() == QStringLiteral("Referencia")) item->setCheckState(Qt::Unchecked);
        }
        selector->Aceptar();
      });
      esquina->click();
      QCOMPARE(listadas, (QStringList{"Id", "Nombre", "Referencia"}));
      QVERIFY(grid->isColumnHidden(2));
      grid->setColumnWidth(0, 77);  // "Id" (the last column shown stretches)
      d.setWindowState(Qt::WindowMaximized);
      QTRY_VERIFY(d.isMaximized());
      d.reject();
    }
    qv::IniFile layout(Layout());
    const std::string columnas = "FPrestaShopBusquedaGenerica\\products\\TFPrestaShopBusquedaGenericadbgPrestaShop";
    QCOMPARE(layout.ReadString(columnas, "dbgPrestaShop.reference", ""), std::string("2,-1"));
    QCOMPARE(layout.ReadString(columnas, "dbgPrestaShop.id", ""), std::string("0,77"));
    QCOMPARE(layout.ReadInteger("FPrestaShopBusquedaGenerica\\products", "WindowState", 0), 2);
    {
      TFPrestaShopBusquedaGenerica again(nullptr, settings_, Layout(), 0);
      again.show();
      QVERIFY(again.dbgPrestaShop()->isColumnHidden(2));
      QCOMPARE(again.dbgPrestaShop()->columnWidth(0), 77);
      QTRY_VERIFY(again.isMaximized());
      again.dbgPrestaShop()->horizontalHeader()->moveSection(1, 0);  // "Nombre" first
      again.reject();
    }
    QCOMPARE(qv::IniFile(Layout()).ReadString(columnas, "dbgPrestaShop.name", "").substr(0, 2), std::string("0,"));
    TFPrestaShopBusquedaGenerica third(nullptr, settings_, Layout(), 0);
    third.show();
    QCOMPARE(third.dbgPrestaShop()->horizontalHeader()->logicalIndex(0), 1);
    third.reject();
    // Another resource keeps its own.
    TFPrestaShopBusquedaGenerica otra(nullptr, settings_, Layout(), 7);
    otra.show();
    QVERIFY(!otra.isMaximized());
    QCOMPARE(otra.dbgPrestaShop()->horizontalHeader()->logicalIndex(0), 0);
    otra.reject();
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

  // The lookup of one article lists that product's combinations from its
  // first opening, with no range field stored yet.
  void ArticleLookupListsItsProductFromTheFirstOpening() {
    const std::string layout = dir_ + "/fresh_Quiventa_Config.ini";
    TFPrestaShopBusquedaGenerica d(nullptr, settings_, layout, "2", 3);
    d.show();
    QVERIFY(Load(d));
    size_t delProducto = 0;
    shop_->WithStore([&](qv::shop::Store& s) {
      for (const auto* e : s.List("combinations"))
        if (s.Value(*qv::shop::FindResource("combinations"), *e,
                    *qv::shop::FindResource("combinations")->field("id_product")) == "2")
          ++delProducto;
    });
    QVERIFY(delProducto > 0);
    QCOMPARE(size_t(d.Filas().rowCount()), delProducto);
    for (int i = 0; i < d.Filas().rowCount(); ++i) QCOMPARE(d.Filas().item(i, 1)->text(), QStringLiteral("2"));
  }

  // Cancelling ends the request in flight: two loads cancelled while the
  // shop holds their requests leave no thread waiting, so the next load of
  // another lookup is served while those requests are still held.
  void CancelEndsTheRequestInFlight() {
    struct Retencion {
      std::atomic<bool> soltar{false};
      std::atomic<int> retenidas{0};
    };
    auto r = std::make_shared<Retencion>();
    qv::shop::Fault lento{"GET", "/api/carriers", 2, 0, 0, "", "", false};
    lento.hold = [r] {
      ++r->retenidas;
      for (int i = 0; i < 1200 && !r->soltar; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    shop_->AddFault(lento);
    settings_.Get()->WriteString("PrestaShop", "Timeout", "60");
    TFPrestaShopBusquedaGenerica a(nullptr, settings_, Layout(), 10), b(nullptr, settings_, Layout(), 10);
    a.bCargarDatosClick();
    b.bCargarDatosClick();
    QTRY_VERIFY_WITH_TIMEOUT(r->retenidas == 2, 10000);
    a.bCargarDatosClick();
    b.bCargarDatosClick();
    QVERIFY(!a.Cargando() && !b.Cargando());
    TFPrestaShopBusquedaGenerica c(nullptr, settings_, Layout(), 8);
    c.bCargarDatosClick();
    QTRY_VERIFY_WITH_TIMEOUT(!c.Cargando(), 20000);
    const bool aunRetenidas = !r->soltar;
    r->soltar = true;
    shop_->ClearFaults();
    settings_.Get()->WriteString("PrestaShop", "Timeout", "30");
    QVERIFY(aunRetenidas);
    QVERIFY(c.mInfo()->toPlainText().contains("Datos cargados correctamente."));
    QCOMPARE(size_t(c.Filas().rowCount()), Count("order_states"));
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
    // No range field stored yet: the article's product is the range from
    // the first opening.
    QCOMPARE(d.cbCampoRango()->currentText(), QStringLiteral("ID Producto"));
    QVERIFY(!d.edFiltro()->isEnabled());
    QVERIFY(Load(d));
    QVERIFY(d.Filas().rowCount() > 0);
    for (int i = 0; i < d.Filas().rowCount(); ++i) QCOMPARE(d.Filas().item(i, 1)->text(), QStringLiteral("1"));
    QVERIFY(!d.Filas().item(0, 3)->text().isEmpty());  // the first option value's name
    QVERIFY(shop_->Requests().back().target.find("product_option_values") != std::string::npos);
  }
};

QTEST_MAIN(LookupDialogTest)
#include "LookupDialogTest.moc"
