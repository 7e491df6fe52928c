/*
 * Prepares a company database, a running shop, settings and a started data module for each update
 * test, and offers helpers that read back what the module did. SetUp's order matters: the settings
 * carry the shop's address, so the shop starts before they are written, and the module starts
 * last, on finished settings. Results are read from three sides: link flags by SQL, shop data over
 * HTTP or straight from its store, and lines of the main log. Shop and module live in shop_ and
 * modulo_, which tests may restart through the same methods that SetUp uses.
 */
#include "service/tests/UpdatesTestSupport.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/LogFiles.h"
#include "core/ShopWebservice.h"
#include "platform/http/Url.h"
#include "platform/picture/Picture.h"
#include "platform/xml/XmlDocument.h"

namespace fs = std::filesystem;

namespace qv::service::testing {

void UpdatesEnv::SetUp() {
  ServiceEnv::SetUp();
  // The link tables and links are made once per test program; each test
  // starts from a copy of that database.
  static const std::string plantilla = *ServiceEnvRoot() + "/updates-template.fdb";
  if (fs::exists(plantilla)) {
    // copy_file throws on an existing target unless told to overwrite it.
    fs::copy_file(plantilla, company_, fs::copy_options::overwrite_existing);
  } else {
    InstallLinkTables();
    for (const char* sql : {
             "INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1)",
             // The brands of the linked articles (CAM001's '2', GOR001's
             // '3'), each paired with the manufacturer of its shop product.
             "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (2, '2')",
             "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (1, '3')",
             "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA, PS_SINC) VALUES (4, 'GOR001', '2020-01-01', 'S')",
             "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA, PS_SINC) VALUES (1, 'CAM001', '2020-01-01', 'S')",
             "INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (1, 1, 'CAM001', 'S')",
             "INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (2, 2, 'CAM001', 'S')",
         })
      ExecCompany(sql);
    // Saved before the CONFIG row below is inserted, so the template holds no picture path and
    // each test adds that row exactly once.
    fs::copy_file(company_, plantilla);
  }
  fs::create_directories(PicturesDir());
  ExecCompany("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', '" +
              PicturesDir() + "')");

  StartShop(kUpdatesKey);
  Settings();
  // StartModule's ASSERT ends only StartModule itself, but a fatal failure during SetUp also makes
  // googletest skip the test body.
  StartModule();
}

// After a restart the settings still hold the former shop's address, so call Settings and then
// StartModule to move the module over. ShopGet logs in with kUpdatesKey whatever key is given
// here.
void UpdatesEnv::StartShop(const std::string& key) {
  if (shop_) shop_->Stop();
  qv::shop::ShopOptions options;
  options.key = key;
  options.dataSet = "demo";
  options.threads = 4;
  shop_ = std::make_unique<qv::shop::ShopServer>(options);
  shop_->Start(0);
}

// The module goes first, while its shop and database still exist. The null check matters because
// googletest runs TearDown even when SetUp failed before a shop was made.
void UpdatesEnv::TearDown() {
  modulo_.datos.reset();
  if (shop_) shop_->Stop();
  shop_.reset();
  ServiceEnv::TearDown();
}

// Needs a started shop for BaseUrl. The given values follow the six defaults: one extra "Timeout"
// makes seven entries, with the extra one after the default of 5.
void UpdatesEnv::Settings(const std::vector<std::tuple<std::string, std::string, std::string>>& values) {
  std::vector<std::tuple<std::string, std::string, std::string>> all = {
      {"PrestaShop", "URL PrestaShop", shop_->BaseUrl()},
      {"PrestaShop", "Webservice API Key", kUpdatesKey},
      {"PrestaShop", "Stock a Exportar", "0"},
      {"PrestaShop", "Almacen PrestaShop", "001"},
      {"PrestaShop", "Pedido minimo", "1000"},
      {"PrestaShop", "Timeout", "5"}};
  all.insert(all.end(), values.begin(), values.end());
  WriteSettings(all);
}

void UpdatesEnv::StartModule() {
  // Frees the former data module before the new one starts, so two never work on the same database
  // at once.
  modulo_.datos.reset();
  OpcionesArranque o = Arranque();
  o.scripts.clear();  // installed by SetUp
  ArrancarModuloDatos(modulo_, o);
  ASSERT_TRUE(modulo_.datos);
}

std::string UpdatesEnv::Carpeta(const std::string& articulo) {
  const std::string d = PicturesDir() + "/" + articulo;
  fs::create_directories(d);
  return d;
}

int UpdatesEnv::Posts() const { return shop_->Count("POST", "images/products"); }

int UpdatesEnv::ImagenesEnTienda(long long producto) {
  int n = 0;
  // Only the number leaves the callback, so no reference into the store outlives the call.
  shop_->WithStore([&](qv::shop::Store& s) { n = static_cast<int>(s.ProductImages(producto).size()); });
  return n;
}

std::string UpdatesEnv::Sinc(const std::string& articulo) {
  return One("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = '" + articulo + "'");
}

std::string UpdatesEnv::SincCombinacion(long long idCombinacion) {
  return One("SELECT PS_SINC FROM PS_COMBINACION WHERE ID_COMBINACION = " + std::to_string(idCombinacion));
}

namespace {

// Gives "<error>" both when no answer came and for a status other than 200, so callers cannot tell
// a missing element from an unreachable shop.
std::string ShopGet(const qv::shop::ShopServer& shop, const std::string& target) {
  httplib::Client cli("127.0.0.1", shop.Port());
  cli.set_basic_auth(kUpdatesKey, "");
  auto r = cli.Get(target);
  if (!r || r->status != 200) return "<error>";
  return r->body;
}

}  // namespace

std::string UpdatesEnv::ShopField(const std::string& resource, long long id, const std::string& field) {
  const std::string body = ShopGet(*shop_, "/api/" + resource + "/" + std::to_string(id));
  if (body == "<error>") return body;
  const qv::XmlDocument doc = qv::core::LeerRespuestaXml(body);
  // The element is named after the resource without its last letter: "products" gives "product".
  // Resources with another kind of plural, such as "categories", cannot be read this way.
  const qv::XmlNode element = doc.DocumentElement().FindNode(resource.substr(0, resource.size() - 1));
  const qv::XmlNode f = element ? element.FindNode(field) : qv::XmlNode();
  return f ? f.Text() : "<none>";
}

std::string UpdatesEnv::ShopStock(long long product, long long combination) {
  // Only the bracketed names are percent-encoded; the "=" and "&" between them must stay plain to
  // separate the parameters.
  const std::string body =
      ShopGet(*shop_, "/api/stock_availables?display=" + qv::http::UrlEncode("[quantity]") + "&" +
                          qv::http::UrlEncode("filter[id_product]") + "=" + std::to_string(product) + "&" +
                          qv::http::UrlEncode("filter[id_product_attribute]") + "=" + std::to_string(combination));
  if (body == "<error>") return body;
  const qv::XmlDocument doc = qv::core::LeerRespuestaXml(body);
  const qv::XmlNode rows = doc.DocumentElement().FindNode("stock_availables");
  const qv::XmlNode row = rows ? rows.FindNode("stock_available") : qv::XmlNode();
  const qv::XmlNode q = row ? row.FindNode("quantity") : qv::XmlNode();
  return q ? q.Text() : "<none>";
}

// Counts lines, not occurrences: a line holding the text twice adds one.
int UpdatesEnv::LogCount(const std::string& text) const {
  std::istringstream in(MainLog());
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

void WriteJpeg(const std::string& path) {
  // The temporary stream closes at the end of its statement, so the file is complete on return.
  // This picture is 4 by 3 and the PNG 3 by 3, so their sizes differ too.
  const auto bytes = qv::EncodeJpeg(qv::Bitmap(4, 3, {200, 30, 30, 255}));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void WritePng(const std::string& path) {
  const auto bytes = qv::EncodePng(qv::Bitmap(3, 3, {20, 30, 200, 255}));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qv::service::testing
