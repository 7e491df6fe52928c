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
#include "gui/tests/ShopWorld.h"
#include "platform/db/IBX.h"
#include "standins/erp/testing/ErpTestDb.h"

using namespace qv::gui;

class OrderReceiptTest : public QObject {
  Q_OBJECT
 private slots:
  void ReceivesListedOrdersThroughTheImport() {
    try {
      qv::guitest::ShopWorld w("orders", "RECEIPTKEY0123456789RECEIPTKEY01");
      auto& db = w.db;
      auto& shop = *w.shop;
      auto& settings = w.settings;
      auto logs = w.logs;
      w.EnlazarPrimerPedido();
      const std::string notas = w.One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10");
      const qv::core::ShopContext ctx = w.Tienda();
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
      QCOMPARE(w.One("SELECT COUNT(*) FROM PS_PEDIDO"), std::string("1"));
      QCOMPARE(w.One("SELECT ID_ORDER FROM PS_PEDIDO"), std::string("1"));
      const std::string numero = w.One("SELECT NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = 1");
      QCOMPARE(w.One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMEROSALIDA_ = " + numero),
               std::string("1"));
      QCOMPARE(w.One("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " + numero),
               std::string("2"));
      QCOMPARE(std::stoi(w.One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10")), std::stoi(notas) + 1);
      auto msgs = qv::guitest::LogMessages(logs->UserLogPath());
      const std::string ok = "Pedido 1 importado correctamente a Ordalis ERP. (01/" +
                             std::string(7 - numero.size(), '0') + numero + ")";
      QVERIFY(std::find(msgs.begin(), msgs.end(), ok) != msgs.end());
      // Orders 2 and 3 failed, each with its own record, and left nothing.
      QCOMPARE(w.One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"), std::string("1"));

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
      QCOMPARE(w.One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"), std::string("1"));
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }

  // A push imported by the service between the receive's own tests of
  // PS_PEDIDO and its link row (here while the import asks the shop for the
  // delivery address): the receive says the order is already imported, not
  // the key violation of the link table, and keeps nothing of its own.
  void AnOrderAPushImportedMeanwhileIsSaidToBeImported() {
    try {
      qv::guitest::ShopWorld w("orders-meanwhile", "RECEIPTKEY0123456789RECEIPTKEY01");
      auto& db = w.db;
      w.EnlazarPrimerPedido();
      const qv::core::ShopContext ctx = w.Tienda();
      bool servicio = false;
      qv::shop::Fault f;
      f.method = "GET";
      f.pathPrefix = "/api/addresses/";
      f.times = 0;
      f.hold = [&] {
        if (servicio) return;
        // The service's import, on a connection of its own, committed.
        servicio = true;
        qv::db::TIBDatabase otra;
        otra.SetDatabaseName(db.Path());
        otra.SetUser(qv::testing::TestUser());
        otra.Open();
        qv::db::TIBTransaction tr(&otra);
        tr.StartTransaction();
        qv::db::TIBQuery q(&otra, &tr);
        q.SQL().Add("INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_) VALUES (999, 1, 9)");
        q.ExecSQL();
        q.SQL().Clear();
        q.SQL().Add("INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (1, 9, 1, 999)");
        q.ExecSQL();
        tr.Commit();
        otra.Close();
      };
      w.shop->AddFault(f);
      const OrderImporter importer =
          ImportadorPedidos([&] { return ctx; }, [&] { return qv::transform::TContextoTransform{w.settings}; });
      auto query = db.NewQuery();
      auto client = qv::core::CrearClientePreautenticado();
      PendingOrders orders(ctx, client, *query, 30);
      auto r = orders.Refresh();
      QVERIFY(!r.failed);
      QVERIFY(!r.rows.empty());
      QCOMPARE(r.rows[0].id, std::string("1"));
      orders.Receive({r.rows[0]}, importer, {});
      if (db.Tr().InTransaction()) db.Tr().Commit();
      QVERIFY(servicio);
      const auto msgs = qv::guitest::LogMessages(w.logs->UserLogPath());
      QVERIFY(!msgs.empty());
      QVERIFY2(msgs.back() == "El pedido 1 ya ha sido importado a Ordalis ERP con anterioridad.", msgs.back().c_str());
      // The service's order alone.
      QCOMPARE(w.One("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"), std::string("1"));
      QCOMPARE(w.One("SELECT COUNT(*) FROM PS_PEDIDO"), std::string("1"));
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }
};

QTEST_MAIN(OrderReceiptTest)
#include "OrderReceiptTest.moc"
