// The fixture of the transform's tests: a fresh stand-in company database
// with the link-table schema installed, a shop stand-in on a loopback port,
// a settings file of its own and the shop clients pointed at that shop.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/ShopWebservice.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopServer.h"
#include "transform/TransformContext.h"

namespace qv::transform::test {

inline constexpr const char* kKey = "QVTRANSFORM0123456789QVTRANSFORM";

// A second writer: another connection to a test's database with a
// transaction of its own (started; read committed, no wait, as the
// programs' own), whose inserts stay uncommitted until it commits.
struct TOtraConexion {
  explicit TOtraConexion(const std::string& path);
  void Exec(const std::string& sql);
  qv::db::TIBDatabase db;
  qv::db::TIBTransaction tr;
};

// Runs `paso` (an import) on a thread of its own while another writer
// holds what it writes, gives it a moment, then lets `terminar` end the
// other writer (its commit or its rollback) and waits for the step. True
// when the step was still waiting for the other writer when it ended.
bool EsperaAlOtro(const std::function<void()>& paso, const std::function<void()>& terminar);

class TransformTest : public ::testing::Test {
 protected:
  TransformTest() = default;
  // With the stand-in's demo rows (series, customers, warehouses, articles
  // with variants, VAT types) under the link tables.
  explicit TransformTest(bool demo) : db_(demo) {}

  void SetUp() override;
  void TearDown() override;

  // A setting of section "PrestaShop".
  void Set(const std::string& key, const std::string& value);
  qv::core::ShopContext Tienda();
  TContextoTransform Ctx(int decimales = 2, bool ivaIncluidoConfig = false);

  // A webservice request through the connector's own shop access: the
  // reply's status and body.
  qv::http::HttpResponse Get(const std::string& pathAndQuery);
  qv::http::HttpResponse Send(const std::string& method, const std::string& pathAndQuery,
                              const std::string& body = {});
  // The blank schema (or fetched element) of a resource as a document.
  qv::XmlDocument Fetch(const std::string& pathAndQuery);

  // A query on the fixture's database and transaction.
  std::unique_ptr<qv::db::TIBQuery> Q() { return db_.NewQuery(); }
  // The first column of the first row as text ("<none>" without rows,
  // "<null>" for NULL).
  std::string One(const std::string& sql);
  void Exec(const std::string& sql) { db_.Exec(sql); }
  // Declares the column anew, empty, as VARCHAR(ancho): an ERP database
  // whose column is narrower than the stand-in's.
  void EstrecharColumna(const std::string& tabla, const std::string& columna, int ancho) {
    Exec("ALTER TABLE " + tabla + " DROP " + columna);
    db_.Tr().Commit();
    Exec("ALTER TABLE " + tabla + " ADD " + columna + " VARCHAR(" + std::to_string(ancho) + ")");
    db_.Tr().Commit();
  }
  // Stores whether the ERP's sales prices include VAT (option IvaIncPrecios
  // 'TRUE' or 'FALSE'; without the option the ERP's prices include VAT).
  void IvaIncluido(bool incluido);

  qv::testing::ErpTestDb db_;
  std::unique_ptr<qv::shop::ShopServer> server_;
  std::filesystem::path dir_;
  std::shared_ptr<qv::IniFile> ini_;
  qv::core::SettingsHolder settings_;
  qv::http::HttpClient get_ = qv::core::CrearClientePreautenticado();
  qv::http::HttpClient del_ = qv::core::CrearClientePreautenticado();
  qv::http::HttpClient net_ = qv::core::CrearClienteRetado(settings_);
  struct LogRecord {
    int level;
    std::string category, message;
  };
  std::vector<LogRecord> logs_;
};

// `t` written `n` times: texts of a given length for the column tests.
inline std::string Veces(const std::string& t, size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += t;
  return r;
}
// The text of a field of an element ("price", or a path "associations/categories/category/id").
std::string Campo(const qv::XmlNode& elemento, const std::string& ruta);
// The text of the language entry of that id of a multi-language field.
std::string CampoIdioma(const qv::XmlNode& elemento, const std::string& campo, const std::string& idioma = "1");

}  // namespace qv::transform::test
