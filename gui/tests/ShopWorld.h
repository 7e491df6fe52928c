// The world of the panel's tests that work on the link tables: a private
// folder with the log files installed, the demo shop on a loopback port, a
// fresh copy of the stand-in's demo database with the link-table schema,
// settings pointing at that shop and the shop clients of a data module.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/LogFiles.h"
#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "gui/tests/GuiTestSupport.h"
#include "service/schema/LinkSchema.h"
#include "standins/shop/ShopServer.h"

namespace qv::guitest {

struct ShopWorld {
  ShopWorld(const char* tag, const std::string& key) : dir(TempDir(tag)) {
    std::filesystem::create_directories(dir + "/Log");
    logs = std::make_shared<qv::core::LogFiles>(dir + "/Log/QXPV.log", dir + "/Log/user_QXPV.log", dir + "/spool.eml");
    qv::core::LogFiles::Install(logs);
    qv::shop::ShopOptions so;
    so.key = key;
    shop = std::make_unique<qv::shop::ShopServer>(so);
    shop->Start(0);
    db.Tr().Commit();
    qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), db.Db(), db.Tr());
    for (const auto& s : qv::schema::SchemaScripts()) qv::schema::RunSchemaScript(s, db.Db(), db.Tr());
    settings.Load(dir + "/Quiventa.ini");
    Set("URL PrestaShop", shop->BaseUrl());
    Set("Webservice API Key", key);
  }
  void Set(const std::string& k, const std::string& v) { settings.Get()->WriteString("PrestaShop", k, v); }
  qv::core::ShopContext Tienda() { return qv::core::ShopContext{settings, "ua", c1, c2, c3, &qv::core::EscribirLog}; }
  // The first column of the first row ("<none>" without rows, "<null>").
  std::string One(const std::string& sql) {
    auto q = db.NewQuery();
    q->SQL().Add(sql);
    q->Open();
    const std::string v = q->IsEmpty() ? "<none>" : q->Fields(0).IsNull() ? "<null>" : q->Fields(0).AsString();
    q->Close();
    if (db.Tr().InTransaction()) db.Tr().Commit();
    return v;
  }
  // What the demo shop's first order needs to be imported: shop products 1
  // and 3 are CAM001 and MOC001, combination 1 is CAM001's variant 1, the
  // three tax rule groups are VAT types 1 to 3 (orders 2 and 3 hold
  // unlinked products); series 1 and warehouse 001 are the defaults.
  void EnlazarPrimerPedido() {
    db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('CAM001', 1, 'N', '2024-01-01')");
    db.Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, PS_SINC, FECHA) VALUES ('MOC001', 3, 'N', '2024-01-01')");
    db.Exec("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (1, 1, 'CAM001', 'S')");
    for (int i = 1; i <= 3; ++i)
      db.Exec("INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ")");
    db.Tr().Commit();
    Set("Serie PrestaShop", "1");
    Set("Almacen PrestaShop", "001");
  }
  std::vector<std::string> UserLog() { return LogMessages(logs->UserLogPath()); }
  // A connection of its own to the test's database, which the test can cut
  // (its attachment removed, as when the server ends it).
  std::unique_ptr<qv::db::TIBDatabase> OtraConexion() {
    auto c = std::make_unique<qv::db::TIBDatabase>();
    c->SetDatabaseName(db.Path());
    c->SetUser(qv::testing::TestUser());
    c->SetPassword(qv::testing::TestPassword());
    c->Open();
    return c;
  }
  void Cortar(qv::db::TIBDatabase& c) {
    std::string id;
    {
      qv::db::TIBTransaction t(&c);
      t.StartTransaction();
      qv::db::TIBQuery q(&c, &t);
      q.SQL().Add("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
      q.Open();
      id = q.Fields(0).AsString();
      q.Close();
      t.Commit();
    }
    db.Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + id);
    db.Tr().Commit();
  }

  std::string dir;
  std::shared_ptr<qv::core::LogFiles> logs;
  std::unique_ptr<qv::shop::ShopServer> shop;
  qv::testing::ErpTestDb db{true};
  qv::core::SettingsHolder settings;
  qv::http::HttpClient c1 = qv::core::CrearClientePreautenticado();
  qv::http::HttpClient c2 = qv::core::CrearClientePreautenticado();
  qv::http::HttpClient c3 = qv::core::CrearClienteRetado(settings);
};

}  // namespace qv::guitest
