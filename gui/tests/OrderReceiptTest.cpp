// Receiving the pending shop orders through the transform's order import,
// on the stand-in's demo database with the link tables and over HTTP to the
// demo shop: the linked order lands in the ERP with its delivery note and
// link row, the others fail one by one, and an order that the service took
// in the meantime is refused without a write.
#include <QtTest>
#include <filesystem>

#include "core/LogFiles.h"
#include "core/Settings.h"
#include "gui/shell/OrderReceipt.h"
#include "gui/shell/PendingOrders.h"
#include "gui/tests/GuiTestSupport.h"
#include "service/schema/LinkSchema.h"
#include "standins/shop/ShopServer.h"

using namespace qv::gui;

class OrderReceiptTest : public QObject {
  Q_OBJECT
 private:
  std::string dir_ = qv::guitest::TempDir("orders");

  std::string One(qv::testing::ErpTestDb& db, const std::string& sql) {
    auto q = db.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    const std::string v = q->IsEmpty() ? "<none>" : q->Fields(0).AsString();
    q->Close();
    if (db.Tr().InTransaction()) db.Tr().Commit();
    return v;
  }

 private slots:
  void ReceivesListedOrdersThroughTheImport() {
    try {
    std::filesystem::create_directories(dir_ + "/Log");
    auto logs = std::make_shared<qv::core::LogFiles>(dir_ + "/Log/QXPV.log", dir_ + "/Log/user_QXPV.log",
                                                     dir_ + "/spool.eml");
    qv::core::LogFiles::Install(logs);
    qv::shop::ShopOptions so;
    so.key = "RECEIPTKEY0123456789RECEIPTKEY01";
    qv::shop::ShopServer shop(so);
    shop.Start(0);

    qv::testing::ErpTestDb db(true);
    db.Tr().Commit();
    qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), db.Db(), db.Tr());
    for (const auto& s : qv::schema::SchemaScripts()) qv::schema::RunSchemaScript(s, db.Db(), db.Tr());
    // Shop products 1 and 3 are CAM001 and MOC001, combination 1 is CAM001's
    // variant 1; the three tax rule groups are VAT types 1 to 3. Orders 2 and
    // 3 hold unlinked products.
    db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('CAM001', 1, 'N', '2024-01-01')");
    db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('MOC001', 3, 'N', '2024-01-01')");
    db.Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (1, 1, 'CAM001', 'S')");
    for (int i = 1; i <= 3; ++i)
      db.Exec("INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ")");
    db.Tr().Commit();
    const std::string notas = One(db, "SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10");

    qv::core::SettingsHolder settings;
    settings.Load(dir_ + "/Quiventa.ini");
    auto ini = settings.Get();
    ini->WriteString("PrestaShop", "URL PrestaShop", shop.BaseUrl());
    ini->WriteString("PrestaShop", "Webservice API Key", so.key);
    ini->WriteString("PrestaShop", "Serie PrestaShop", "1");
    ini->WriteString("PrestaShop", "Almacen PrestaShop", "001");
    auto c1 = qv::core::CrearClientePreautenticado();
    auto c2 = qv::core::CrearClientePreautenticado();
    auto c3 = qv::core::CrearClienteRetado(settings);
    const qv::core::ShopContext ctx{settings, "ua", c1, c2, c3, &qv::core::EscribirLog};
    const OrderImporter importer = ImportadorPedidos([&] { return ctx; },
                                                     [&] { return qv::transform::TContextoTransform{settings}; });

    auto query = db.NewQuery();
    auto client = qv::core::CrearClientePreautenticado();
    PendingOrders orders(ctx, client, *query, 30);
    auto r = orders.Refresh();
    QVERIFY(!r.failed);
    QCOMPARE(r.rows.size(), size_t(3));
    orders.Receive(r.rows, importer, {});
    if (db.Tr().InTransaction()) db.Tr().Commit();

    // Order 1: the sales order, its delivery note and the link row together.
    QCOMPARE(One(db, "SELECT COUNT(*) FROM PS_PEDIDO"), std::string("1"));
    QCOMPARE(One(db, "SELECT ID_ORDER FROM PS_PEDIDO"), std::string("1"));
    const std::string numero = One(db, "SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = 1");
    QCOMPARE(One(db, "SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = " + numero),
             std::string("1"));
    QCOMPARE(One(db, "SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " + numero),
             std::string("2"));
    QCOMPARE(std::stoi(One(db, "SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10")), std::stoi(notas) + 1);
    auto msgs = qv::guitest::LogMessages(logs->UserLogPath());
    const std::string ok = "Pedido 1 importado correctamente a Ordalis ERP. (01/" +
                           std::string(7 - numero.size(), '0') + numero + ")";
    QVERIFY(std::find(msgs.begin(), msgs.end(), ok) != msgs.end());
    // Orders 2 and 3 failed, each with its own record, and left nothing.
    QCOMPARE(One(db, "SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"), std::string("1"));

    // The list no longer shows order 1.
    r = orders.Refresh();
    QCOMPARE(r.rows.size(), size_t(2));
    QCOMPARE(r.rows[0].id, std::string("2"));

    // An order the service recorded after the list was made: refused before
    // any write, with the import's own text.
    db.Exec("UPDATE PS_PEDIDO SET ID_ORDER = 2 WHERE ID_ORDER = 1");
    db.Tr().Commit();
    const int antes = shop.TotalCount();
    orders.Receive({r.rows[0]}, importer, {});
    if (db.Tr().InTransaction()) db.Tr().Commit();
    msgs = qv::guitest::LogMessages(logs->UserLogPath());
    QCOMPARE(msgs.back(), std::string("El pedido 2 ya ha sido importado a Ordalis ERP con anterioridad."));
    QCOMPARE(shop.TotalCount(), antes + 1);  // the order's own GET only
    QCOMPARE(One(db, "SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"), std::string("1"));
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }
};

QTEST_MAIN(OrderReceiptTest)
#include "OrderReceiptTest.moc"
