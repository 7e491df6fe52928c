/*
 * Builds the surroundings each transform test runs in and the helpers that read results back.
 * SetUp installs the schema, starts the shop server and writes its address and key into an ini
 * object handed to settings_, from which the request helpers take their target. Requests go out
 * through get_ and net_, while log records made through Tienda's context collect in logs_. A
 * second connection, paired with a timed wait, lets a test check how a step behaves while another
 * transaction is open.
 */
#include "transform/tests/TransformTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service/schema/LinkSchema.h"

namespace qv::transform::test {

namespace fs = std::filesystem;

TOtraConexion::TOtraConexion(const std::string& path) {
  db.SetDatabaseName(path);
  db.SetUser(qv::testing::TestUser());
  db.SetPassword(qv::testing::TestPassword());
  db.Open();
  tr.SetDefaultDatabase(&db);
  // The parameters have to be in place before StartTransaction. With nowait, a conflicting write
  // here fails at once instead of blocking.
  tr.SetParams({"read_committed", "rec_version", "nowait"});
  tr.StartTransaction();
}

// Samples a flag that is set only after `paso` returns: a step finished in 20 ms gives false, one
// still running at 500 ms gives true. An exception leaving `paso` would end the whole process, as
// it runs in a bare thread.
bool EsperaAlOtro(const std::function<void()>& paso, const std::function<void()>& terminar) {
  std::atomic<bool> hecho{false};
  std::thread hilo([&] {
    paso();
    hecho = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Read before terminar(), since ending the other writer may release the step and set the flag.
  const bool esperaba = !hecho;
  terminar();
  hilo.join();
  return esperaba;
}

void TOtraConexion::Exec(const std::string& sql) {
  qv::db::TIBSQL s(&db, &tr);
  s.SQL().Add(sql);
  s.ExecQuery();
  s.Close();
}

void TransformTest::SetUp() {
  db_.Tr().Commit();
  qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), db_.Db(), db_.Tr());
  for (const auto& s : qv::schema::SchemaScripts()) qv::schema::RunSchemaScript(s, db_.Db(), db_.Tr());

  qv::shop::ShopOptions options;
  options.key = kKey;
  options.dataSet = "empty";
  options.threads = 4;
  server_ = std::make_unique<qv::shop::ShopServer>(options);
  server_->Start(0);
  // Process id plus test name keeps parallel runs apart; the removal below clears leftovers if an
  // id comes round again.
  dir_ = fs::temp_directory_path() / ("qv-transform-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  ini_ = std::make_shared<qv::IniFile>((dir_ / "Quiventa.ini").string());
  settings_.Replace(ini_);
  // BaseUrl is read only once the server has started.
  Set("URL PrestaShop", server_->BaseUrl());
  Set("Webservice API Key", kKey);
}

void TransformTest::TearDown() {
  // Assigning new clients discards the used ones while the server is still running.
  get_ = qv::core::CrearClientePreautenticado();
  del_ = qv::core::CrearClientePreautenticado();
  net_ = qv::core::CrearClienteRetado(settings_);
  server_->Stop();
  fs::remove_all(dir_);
}

void TransformTest::Set(const std::string& key, const std::string& value) {
  ini_->WriteString("PrestaShop", key, value);
}

qv::core::ShopContext TransformTest::Tienda() {
  return qv::core::ShopContext{settings_, "QuiventaTest/1.0", get_, del_, net_,
                               [this](uint8_t l, bool, const std::string& c, const std::string&,
                                      const std::string& m) { logs_.push_back({l, c, m}); }};
}

TContextoTransform TransformTest::Ctx(int decimales, bool ivaIncluidoConfig) {
  TContextoTransform ctx{settings_};
  ctx.decimales = decimales;
  ctx.ivaIncluidoConfig = ivaIncluidoConfig;
  return ctx;
}

qv::http::HttpResponse TransformTest::Get(const std::string& pathAndQuery) {
  // Settings are read anew for each request, so a Set between two calls counts for the second.
  const auto s = qv::core::ShopSettings::Read(settings_);
  qv::core::PrepararClienteGet(get_, s, "QuiventaTest/1.0");
  return qv::core::EnviarGet(get_, qv::core::ShopUrl(s, pathAndQuery, "&ws_key="));
}

qv::http::HttpResponse TransformTest::Send(const std::string& method, const std::string& pathAndQuery,
                                           const std::string& body) {
  const auto s = qv::core::ShopSettings::Read(settings_);
  qv::core::PrepararClienteRetado(net_, "QuiventaTest/1.0");
  return qv::core::EnviarXml(net_, method, qv::core::ShopUrl(s, pathAndQuery, "?ws_key="), body);
}

qv::XmlDocument TransformTest::Fetch(const std::string& pathAndQuery) {
  const auto r = Get(pathAndQuery);
  // A non-fatal check: on another status the test is marked failed, but the body is still parsed.
  EXPECT_EQ(r.statusCode, 200) << pathAndQuery << "\n" << r.body;
  return qv::core::LeerRespuestaXml(r.body);
}

void TransformTest::IvaIncluido(bool incluido) {
  Exec(std::string("UPDATE OR INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', "
                   "'IvaIncPrecios', '") + (incluido ? "TRUE" : "FALSE") + "') MATCHING (SECTION, OPTIONNAME)");
}

std::string TransformTest::One(const std::string& sql) {
  auto q = Q();
  q->SQL().Add(sql);
  q->Open();
  const std::string v = q->IsEmpty() ? "<none>" : q->Fields(0).IsNull() ? "<null>" : q->Fields(0).AsString();
  q->Close();
  return v;
}

std::string Campo(const qv::XmlNode& elemento, const std::string& ruta) {
  qv::XmlNode n = elemento;
  size_t inicio = 0;
  // For "associations/categories/category/id" this makes four descents; "price" takes one. A
  // missing step leaves n empty and ends the loop.
  while (n) {
    const size_t fin = ruta.find('/', inicio);
    n = n.FindNode(ruta.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio));
    if (fin == std::string::npos) break;
    inicio = fin + 1;
  }
  return n ? n.Text() : "<missing>";
}

std::string CampoIdioma(const qv::XmlNode& elemento, const std::string& campo, const std::string& idioma) {
  const qv::XmlNode f = elemento.FindNode(campo);
  if (!f) return "<missing>";
  for (pugi::xml_node l = f.Raw().child("language"); l; l = l.next_sibling("language"))
    if (std::string(l.attribute("id").value()) == idioma) return qv::XmlNode(l).Text();
  return "<no language>";
}

}  // namespace qv::transform::test
