// The shop operations (stock, manufacturers, categories, images, element
// reads, product removal, debug dumps) against the shop stand-in over real
// HTTP, with a real ERP company database where they need one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <fstream>
#include <memory>
#include <vector>

#include "business/customers/DireccionEnvio.h"
#include "core/ElementReads.h"
#include "core/ImagesCleanup.h"
#include "core/ShopCatalogue.h"
#include "core/StockUpdates.h"
#include "core/tests/ShopContextFixture.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopServer.h"

namespace qv::core {
namespace {

namespace fs = std::filesystem;
using qv::shop::Fault;
using qv::shop::Store;

constexpr const char* kKey = "QVCORE0123456789QVCORE0123456789";

// A fault for requests of that method and path prefix.
Fault MakeFault(const std::string& method, const std::string& path, int times, int delayMs = 0, int status = 0,
                const std::string& body = {}, bool drop = false) {
  Fault f;
  f.method = method;
  f.pathPrefix = path;
  f.times = times;
  f.delayMs = delayMs;
  f.status = status;
  f.body = body;
  f.drop = drop;
  return f;
}

// "_yyyymmdd.HHmmss.xml" at the end of a name.
bool EndsWithStamp(const std::string& name) {
  const std::string pattern = "_dddddddd.dddddd.xml";
  if (name.size() < pattern.size()) return false;
  const std::string tail = name.substr(name.size() - pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(tail[i])) : tail[i] != pattern[i]) return false;
  return true;
}

class ShopOperationsTest : public testing::ShopContextFixture {
 protected:
  ShopOperationsTest() : ShopContextFixture(kKey, "empty", 4) {}

  void WithStore(const std::function<void(Store&)>& fn) { server_->WithStore(fn); }
  long long StockRow(long long product, long long combination, int quantity) {
    long long id = 0;
    WithStore([&](Store& s) {
      id = s.Insert("stock_availables", {{"id_product", std::to_string(product)},
                                         {"id_product_attribute", std::to_string(combination)},
                                         {"id_shop", "1"}, {"quantity", std::to_string(quantity)}});
    });
    return id;
  }
  std::string Stored(const std::string& resource, long long id, const std::string& field) {
    std::string value;
    WithStore([&](Store& s) {
      const qv::shop::Element* e = s.Find(resource, id);
      value = e ? e->values.at(field) : "<missing>";
    });
    return value;
  }
  std::vector<std::string> Journal() {
    std::vector<std::string> out;
    for (const auto& r : server_->Requests())
      out.push_back(r.method + " " + r.target + " " + r.keySource + " " + std::to_string(r.status));
    return out;
  }

};

// --- Stock ------------------------------------------------------------------

TEST_F(ShopOperationsTest, ProductStockGoesToTheProductsOwnRowWhereverItStands) {
  const long long first = StockRow(10, 5, 1);
  const long long own = StockRow(10, 0, 2);
  const long long last = StockRow(10, 6, 3);
  ASSERT_TRUE(ActualizarStockProducto(Ctx(), "10", 7));
  EXPECT_EQ(Stored("stock_availables", own, "quantity"), "7");
  EXPECT_EQ(Stored("stock_availables", first, "quantity"), "1");
  EXPECT_EQ(Stored("stock_availables", last, "quantity"), "3");
  const std::string row = "/api/stock_availables/" + std::to_string(own);
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "GET /api/stock_availables/?display=full&filter[id_product]=[10] basic 200",
                           "GET " + row + " basic 200", "PUT " + row + " basic 200"}));  // the key at once
  EXPECT_TRUE(records_.empty());
}

TEST_F(ShopOperationsTest, StockQuantitiesAndKeyInUrl) {
  Set("Url webservice", "1");
  const long long combo = StockRow(20, 33, 9);
  struct Case {
    float quantity;
    const char* stored;
  } cases[] = {{7, "7"}, {0, "0"}, {-4, "-4"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(ActualizarStock(Ctx(), "33", c.quantity));
    EXPECT_EQ(Stored("stock_availables", combo, "quantity"), c.stored);
  }
  const std::string row = "/api/stock_availables/" + std::to_string(combo) + "/?ws_key=***";
  const auto journal = Journal();
  ASSERT_EQ(journal.size(), 9u);
  EXPECT_EQ(journal[0], "GET /api/stock_availables/?display=full&filter[id_product_attribute]=[33]&ws_key=*** ws_key 200");
  EXPECT_EQ(journal[1], "GET " + row + " ws_key 200");
  EXPECT_EQ(journal[2], "PUT " + row + " ws_key 200");
  // A single row is taken whatever it belongs to.
  const long long only = StockRow(30, 4, 1);
  EXPECT_TRUE(ActualizarStockProducto(Ctx(), "30", 5));
  EXPECT_EQ(Stored("stock_availables", only, "quantity"), "5");
  EXPECT_EQ(LeerStockCombinacion(Ctx(), "33"), "-4");
  EXPECT_EQ(LeerStockCombinacion(Ctx(), "999"), "");
}

TEST_F(ShopOperationsTest, NoStockRowSendsNothingAndReportsFailure) {
  StockRow(40, 41, 1);
  StockRow(40, 42, 1);
  EXPECT_FALSE(ActualizarStockProducto(Ctx(), "40", 3));  // no row of the product as a whole
  EXPECT_FALSE(ActualizarStockProducto(Ctx(), "77", 3));  // no row at all
  EXPECT_FALSE(ActualizarStock(Ctx(), "78", 3));
  StockRow(45, 46, 1);  // a combination kept per shop: which row is meant is unknown
  StockRow(45, 46, 1);
  EXPECT_FALSE(ActualizarStock(Ctx(), "46", 3));
  EXPECT_EQ(server_->Count("PUT", "stock_availables"), 0);
  for (const std::string& line : Journal()) EXPECT_NE(line.find("filter"), std::string::npos) << line;
  ASSERT_EQ(records_.size(), 4u);
  EXPECT_EQ(records_[0].category, "ActualizarStockProducto");
  EXPECT_EQ(records_[2].category, "ActualizarStock");
  EXPECT_EQ(records_[2].level, kLogError);
  EXPECT_TRUE(records_[2].user);
}

TEST_F(ShopOperationsTest, StockFailuresAreLoggedAndReported) {
  StockRow(50, 0, 1);
  StockRow(60, 61, 1);
  // A refused PUT: one record with the shop's reply.
  server_->AddFault(MakeFault("PUT", "/api/stock_availables", 0, 0, 500, "<err>disk full</err>"));
  EXPECT_FALSE(ActualizarStockProducto(Ctx(), "50", 3));
  EXPECT_FALSE(ActualizarStock(Ctx(), "61", 3));
  server_->ClearFaults();
  ASSERT_EQ(records_.size(), 2u);
  EXPECT_EQ(records_[0].message, "Error actualizando stock del producto 50: <err>disk full</err>");
  EXPECT_EQ(records_[1].message, "Error actualizando el stock de la combinación 61: <err>disk full</err>");
  // A dropped connection and a refused list read.
  records_.clear();
  // (every try dropped: the client may retry on a kept-alive connection)
  server_->AddFault(MakeFault("GET", "/api/stock_availables", 0, 0, 0, {}, true));
  EXPECT_FALSE(ActualizarStock(Ctx(), "61", 3));
  server_->ClearFaults();
  server_->AddFault(MakeFault("GET", "/api/stock_availables", 1, 0, 503, "busy"));
  EXPECT_FALSE(ActualizarStockProducto(Ctx(), "50", 3));
  ASSERT_EQ(records_.size(), 2u);
  EXPECT_EQ(records_[0].message.rfind("Error actualizando stock de la combinación 61: ", 0), 0u);
  EXPECT_EQ(records_[1].message, "Error actualizando stock del producto 50");
  // A shop that stays silent past the read time-out ("Timeout" seconds).
  Set("Timeout", "1");
  server_->AddFault(MakeFault("GET", "/api/stock_availables", 1, 3000));
  EXPECT_FALSE(ActualizarStock(Ctx(), "61", 3));
  EXPECT_EQ(server_->Count("PUT", "stock_availables"), 2);
  // The read raises with the shop's words.
  server_->AddFault(MakeFault("GET", "/api/stock_availables", 1, 0, 500, "oops"));
  EXPECT_THROW(LeerStockCombinacion(Ctx(), "61"), qv::http::EHttpProtocolError);
  server_->AddFault(MakeFault("GET", "/api/stock_availables", 1, 0, 202, "later"));
  try {
    LeerStockCombinacion(Ctx(), "61");
    ADD_FAILURE() << "no error";
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Error obteniendo el stock de la combinación 61: later");
  }
}

// --- Manufacturers and categories --------------------------------------------

class ShopErpTest : public ShopOperationsTest {
 protected:
  void SetUp() override {
    ShopOperationsTest::SetUp();
    erp_ = std::make_unique<qv::testing::ErpTestDb>();
    erp_->Exec("CREATE TABLE PS_MARCA (ID_MANUFACTURER INTEGER, MARCA_ VARCHAR(8) NOT NULL PRIMARY KEY)");
    erp_->Exec("CREATE TABLE PS_ARTICULO (ARTICULO_ VARCHAR(20) NOT NULL, ID_PRODUCT INTEGER, FECHA TIMESTAMP)");
    erp_->Exec("CREATE TABLE PS_IMAGEN_ARTICULO (ID_PRODUCT INTEGER, DECLINATION INTEGER, NOMBRE_IMAGEN VARCHAR(255))");
    erp_->Tr().Commit();
    query_ = erp_->NewQuery();
  }
  void TearDown() override {
    query_.reset();
    erp_.reset();
    ShopOperationsTest::TearDown();
  }
  std::string One(const std::string& sql) {
    auto q = erp_->NewQuery();
    if (!erp_->Tr().Active()) erp_->Tr().StartTransaction();
    q->SQL().Add(sql);
    q->Open();
    return q->IsEmpty() ? "<none>" : q->Fields(0).AsString();
  }
  std::unique_ptr<qv::testing::ErpTestDb> erp_;
  std::unique_ptr<qv::db::TIBQuery> query_;
};

TEST_F(ShopErpTest, BrandBecomesAManufacturerWithItsLink) {
  erp_->Exec("INSERT INTO MARCA (MARCA_, MARCA, DESCRIPCION) VALUES ('ACME', 'Acme Tools', 'Herramientas')");
  Set("Id lang", "1");
  const int id = ExportarMarca(Ctx(), "ACME", *query_);
  ASSERT_GT(id, 0) << (records_.empty() ? "" : records_[0].message);
  EXPECT_FALSE(erp_->Tr().Active());  // committed
  EXPECT_EQ(One("SELECT ID_MANUFACTURER FROM PS_MARCA WHERE MARCA_='ACME'"), std::to_string(id));
  WithStore([&](Store& s) {
    const qv::shop::Element* m = s.Find("manufacturers", id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->values.at("name"), "Acme Tools");
    EXPECT_EQ(m->values.at("active"), "1");
    EXPECT_EQ(m->texts.at("description").at(1), "Herramientas");
  });
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "GET /api/manufacturers?display=[id,name]&filter[name]=[Acme%20Tools] basic 200",
                           "GET /api/manufacturers/?schema=blank basic 200", "POST /api/manufacturers basic 201"}));

  // A manufacturer of that name linked to no other brand (one this brand
  // created before its link was written) is linked, not created again; one
  // linked to another brand is not taken.
  erp_->Exec("DELETE FROM PS_MARCA");
  erp_->Tr().Commit();
  EXPECT_EQ(ExportarMarca(Ctx(), "ACME", *query_), id);
  EXPECT_EQ(One("SELECT ID_MANUFACTURER FROM PS_MARCA WHERE MARCA_='ACME'"), std::to_string(id));
  erp_->Exec("INSERT INTO MARCA (MARCA_, MARCA, DESCRIPCION) VALUES ('ACME2', 'Acme Tools', 'Otra')");
  erp_->Tr().Commit();
  const int otro = ExportarMarca(Ctx(), "ACME2", *query_);
  EXPECT_GT(otro, id);
  int fabricantes = 0;
  WithStore([&](Store& s) { fabricantes = static_cast<int>(s.List("manufacturers").size()); });
  EXPECT_EQ(fabricantes, 2);
}

TEST_F(ShopErpTest, ManufacturerRepliesThatCreateNothing) {
  erp_->Exec("INSERT INTO MARCA (MARCA_, MARCA, DESCRIPCION) VALUES ('ACME', 'Acme Tools', 'x')");
  struct Case {
    int status;
    std::string body;
    int expected;
    std::string log;
  } cases[] = {
      {201, "\t<?xml version=\"1.0\"?><prestashop><manufacturer><id>77</id></manufacturer></prestashop>", 77, ""},
      {200, "<prestashop><manufacturer><id>78</id></manufacturer></prestashop>", 0,
       "No se ha exportado la marca ACME:<prestashop><manufacturer><id>78</id></manufacturer></prestashop>"},
      {201, "<prestashop><manufacturer/></prestashop>", 0,
       "No se ha exportado la marca ACME:<prestashop><manufacturer/></prestashop>"},
      {201, "not xml", 0, "Error al insertar la marca en PS: "},
  };
  for (const Case& c : cases) {
    records_.clear();
    server_->AddFault(MakeFault("POST", "/api/manufacturers", 1, 0, c.status, c.body));
    EXPECT_EQ(ExportarMarca(Ctx(), "ACME", *query_), c.expected) << c.body;
    if (c.log.empty()) {
      EXPECT_TRUE(records_.empty());
      EXPECT_EQ(One("SELECT ID_MANUFACTURER FROM PS_MARCA WHERE MARCA_='ACME'"), "77");
    } else {
      ASSERT_EQ(records_.size(), 1u);
      EXPECT_EQ(records_[0].message.substr(0, c.log.size()), c.log);
      EXPECT_EQ(records_[0].category, "Sistema");
    }
  }
  // An unreachable shop.
  records_.clear();
  net_ = CrearClienteRetado(settings_);  // no kept-alive connection holds the server
  server_->Stop();
  EXPECT_EQ(ExportarMarca(Ctx(), "ACME", *query_), 0);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].message.rfind("Error al exportar marca: ", 0), 0u);
}

TEST(AsignarCategoriaProducto, LeavesExactlyOneCategory) {
  for (const char* xml : {"<prestashop><product><id_category_default>2</id_category_default><associations>"
                          "<categories><category><id>2</id></category><category><id>3</id></category>"
                          "<category><id>4</id></category></categories></associations></product></prestashop>",
                          "<prestashop><product><name>x</name></product></prestashop>"}) {
    qv::XmlDocument doc = qv::XmlDocument::FromXml(xml);
    const qv::XmlNode product = doc.DocumentElement().Child("product");
    AsignarCategoriaProducto(product, "9");
    EXPECT_EQ(product.FindNode("id_category_default").Text(), "9");
    const qv::XmlNode categories = product.FindNode("associations").FindNode("categories");
    ASSERT_EQ(categories.ChildNodes().Count(), 1);
    EXPECT_EQ(categories.ChildNodes()[0].FindNode("id").Text(), "9");
  }
}

// --- Images -----------------------------------------------------------------

class ImagesTest : public ShopErpTest {
 protected:
  void SetUp() override {
    ShopErpTest::SetUp();
    WithStore([&](Store& s) {
      product_ = s.Insert("products", {{"name@1", "Taladro"}});
      for (int i = 0; i < 3; ++i) images_.push_back(s.AddImage(product_, "img", "image/jpeg").id);
    });
    pictures_ = dir_ / "fotos";
    fs::create_directories(pictures_ / "ART1");
    erp_->Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT) VALUES ('ART1', " + std::to_string(product_) + ")");
    for (int i = 0; i < 3; ++i)
      erp_->Exec("INSERT INTO PS_IMAGEN_ARTICULO VALUES (" + std::to_string(product_) + ", " +
                 std::to_string(images_[i]) + ", 'foto" + std::to_string(i) + ".jpg')");
    for (int i : {0, 2}) std::ofstream(pictures_ / "ART1" / ("foto" + std::to_string(i) + ".jpg")) << "jpg";
  }
  void SetFolder(const std::string& folder) {
    erp_->Exec("UPDATE OR INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', '" +
               folder + "') MATCHING (SECTION, OPTIONNAME)");
  }
  int ShopImages() {
    size_t n = 0;
    WithStore([&](Store& s) { n = s.ProductImages(product_).size(); });
    return static_cast<int>(n);
  }
  void Check() { EliminarImagenesBorradas(Ctx(), *query_, erp_->Tr(), "ART1"); }
  // The product's cover image in the shop; 0 when it has none.
  long long Cover() {
    long long cover = 0;
    WithStore([&](Store& s) {
      for (const qv::shop::Image* i : s.ProductImages(product_))
        if (i->cover) cover = i->id;
    });
    return cover;
  }

  long long product_ = 0;
  std::vector<long long> images_;
  fs::path pictures_;
};

TEST_F(ImagesTest, OnlyTheImageWhoseFileWentIsDeleted) {
  SetFolder(pictures_.string());
  Set("Url webservice", "1");
  Check();
  EXPECT_EQ(ShopImages(), 2);
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 2);
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE DECLINATION=" + std::to_string(images_[1])), "0");
  // After a deletion the product is read for its cover, which is still there.
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "DELETE /api/images/products/" + std::to_string(product_) + "/" +
                               std::to_string(images_[1]) + "?ws_key=*** ws_key 200",
                           "GET /api/products/" + std::to_string(product_) + "/?ws_key=*** ws_key 200"}));
  EXPECT_EQ(Cover(), images_[0]);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].level, kLogSuccess);
  EXPECT_EQ(records_[0].message, "Se ha eliminado correctamente la imagen foto1.jpg del artículo ART1 (ID: " +
                                  std::to_string(product_) + ")");
}

// The shop chooses no new cover when its cover image is deleted: a product
// left with images and no cover gets its first remaining image as cover
// (a PUT of the product's id_default_image that changes nothing else), and
// one left without images gets none.
TEST_F(ImagesTest, AProductLeftWithoutItsCoverGetsItsFirstRemainingImage) {
  SetFolder(pictures_.string());
  WithStore([&](Store& s) { s.SetValue("products", product_, "reference", "REF-1"); });
  ASSERT_EQ(Cover(), images_[0]);
  fs::remove(pictures_ / "ART1" / "foto0.jpg");  // the cover's file, beside foto1's
  Check();
  EXPECT_EQ(ShopImages(), 1);
  EXPECT_EQ(Cover(), images_[2]);
  EXPECT_EQ(server_->Count("PUT", "products"), 1);
  EXPECT_EQ(Stored("products", product_, "reference"), "REF-1");
  std::string name;
  WithStore([&](Store& s) { name = s.Find("products", product_)->texts.at("name").at(1); });
  EXPECT_EQ(name, "Taladro");
  ASSERT_FALSE(records_.empty());
  EXPECT_EQ(records_.back().level, kLogSuccess);
  EXPECT_EQ(records_.back().message, "La imagen " + std::to_string(images_[2]) + " es ahora la portada del producto " +
                                         std::to_string(product_) + " en PrestaShop");

  // The last picture goes: no image is left to be the cover.
  fs::remove(pictures_ / "ART1" / "foto2.jpg");
  Check();
  EXPECT_EQ(ShopImages(), 0);
  EXPECT_EQ(server_->Count("PUT", "products"), 1);

  // A refused PUT of the cover reaches the caller, who keeps the product pending.
  WithStore([&](Store& s) {
    for (int i = 0; i < 2; ++i) images_.push_back(s.AddImage(product_, "img", "image/jpeg").id);
  });
  for (size_t i = images_.size() - 2; i < images_.size(); ++i)
    erp_->Exec("INSERT INTO PS_IMAGEN_ARTICULO VALUES (" + std::to_string(product_) + ", " +
               std::to_string(images_[i]) + ", 'nueva" + std::to_string(i) + ".jpg')");
  std::ofstream(pictures_ / "ART1" / ("nueva" + std::to_string(images_.size() - 1) + ".jpg")) << "jpg";
  server_->AddFault(MakeFault("PUT", "/api/products", 1, 0, 500, "<prestashop/>"));
  EXPECT_THROW(Check(), qv::Exception);
  EXPECT_EQ(Cover(), 0);
}

// Nothing is deleted without a complete listing of the article's folder.
// An empty folder setting is said; a folder that is not there (an article
// without pictures of its own, a share that is not plugged in) is no
// fault and says nothing; a folder that is there and cannot be read is
// said, naming it.
TEST_F(ImagesTest, MissingOrEmptyFolderDeletesNothing) {
  for (const std::string& folder : {std::string(), (dir_ / "unplugged").string(), std::string("C:\\Ordalis\\Docs"),
                                    (dir_ / "Quiventa.ini").string()}) {
    records_.clear();
    SetFolder(folder);
    Check();
    EXPECT_EQ(server_->TotalCount(), 0) << folder;
    EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 3);
    ASSERT_EQ(records_.size(), folder.empty() ? 1u : 0u) << folder;
    if (folder.empty()) {
      EXPECT_EQ(records_[0].level, kLogWarning);
    }
  }
  // The picture folder is there but the article's own folder is not.
  records_.clear();
  fs::rename(pictures_ / "ART1", pictures_ / "ART1.moved");
  SetFolder(pictures_.string());
  Check();
  EXPECT_EQ(server_->TotalCount(), 0);
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 3);
  EXPECT_TRUE(records_.empty()) << records_[0].message;
  // The article's folder is there and cannot be read (a loop of links, which
  // no account can follow).
  fs::create_directory_symlink("ART1", pictures_ / "ART1");
  Check();
  EXPECT_EQ(server_->TotalCount(), 0);
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 3);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].level, kLogWarning);
  EXPECT_EQ(records_[0].message.rfind("No se puede leer la ruta de imágenes " + (pictures_ / "ART1").string() +
                                          " del artículo ART1 (",
                                      0),
            0u)
      << records_[0].message;
  EXPECT_EQ(ShopImages(), 3);
}

TEST_F(ImagesTest, ImageTheShopNoLongerHasOnlyLosesItsLink) {
  SetFolder(pictures_.string());
  fs::remove(pictures_ / "ART1" / "foto2.jpg");
  WithStore([&](Store& s) { s.RemoveImage(product_, images_[1]); });
  Check();
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 1);
  EXPECT_EQ(ShopImages(), 1);
  EXPECT_EQ(server_->Count("DELETE", "images/products"), 2);
  // Other failures end the walk and reach the caller, the link kept.
  erp_->Exec("INSERT INTO PS_IMAGEN_ARTICULO VALUES (" + std::to_string(product_) + ", 999, 'gone.jpg')");
  server_->AddFault(MakeFault("DELETE", "/api/images", 1, 0, 500, "boom"));
  EXPECT_THROW(Check(), qv::http::EHttpProtocolError);
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 2);
}

// Links of the marking of pictures already in the shop (DECLINATION 0 or
// below) name no shop image: when their files have gone they are dropped
// without a request; the others are asked for as before.
TEST_F(ImagesTest, MarkedLinksWhoseFilesWentAreDroppedWithoutARequest) {
  SetFolder(pictures_.string());
  std::ofstream(pictures_ / "ART1" / "sigue.jpg") << "jpg";
  for (const char* fila : {"0, 'marcada0.jpg'", "-1, 'marcada1.jpg'", "-2, 'sigue.jpg'"})
    erp_->Exec("INSERT INTO PS_IMAGEN_ARTICULO VALUES (" + std::to_string(product_) + ", " + fila + ")");
  Check();
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "DELETE /api/images/products/" + std::to_string(product_) + "/" +
                               std::to_string(images_[1]) + " basic 200",
                           "GET /api/products/" + std::to_string(product_) + " basic 200"}));
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE DECLINATION <= 0"), "1");  // sigue.jpg
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 3);
  ASSERT_EQ(records_.size(), 3u);
  std::vector<std::string> soltadas;
  for (const auto& r : records_) {
    EXPECT_NE(r.level, kLogError) << r.message;
    if (r.message.find("ya no está en la carpeta") != std::string::npos) soltadas.push_back(r.message);
  }
  EXPECT_EQ(soltadas, (std::vector<std::string>{
                          "La imagen marcada0.jpg del artículo ART1 (ID: " + std::to_string(product_) +
                              ") ya no está en la carpeta de imágenes; se ha eliminado su enlace",
                          "La imagen marcada1.jpg del artículo ART1 (ID: " + std::to_string(product_) +
                              ") ya no está en la carpeta de imágenes; se ha eliminado su enlace"}));
}

// Only the shop's own answer says an image is gone already: a gateway's 404
// page for the DELETE, or for the read of the product's cover, ends the
// walk and reaches the caller, the link kept for the next check.
TEST_F(ImagesTest, AGatewaysNotFoundSaysNothingOfTheImage) {
  SetFolder(pictures_.string());
  const auto pagina = [](const char* method, const char* path) {
    Fault f = MakeFault(method, path, 1, 0, 404, "<html><body><h1>404 Not Found</h1></body></html>");
    f.gateway = true;
    f.contentType = "text/html";
    return f;
  };
  server_->AddFault(pagina("DELETE", "/api/images"));
  EXPECT_THROW(Check(), qv::http::EHttpProtocolError);
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 3);
  EXPECT_EQ(ShopImages(), 3);
  // The shop deletes foto1's image; the read of the cover meets the gateway.
  server_->AddFault(pagina("GET", "/api/products"));
  EXPECT_THROW(Check(), qv::http::EHttpProtocolError);
  EXPECT_EQ(ShopImages(), 2);
}

// The real shop answers an image that is gone with 400 and error code 57:
// like a 404, only the link row is dropped. Another 400 still fails.
TEST_F(ImagesTest, ErrorCode57IsAnImageAlreadyGone) {
  SetFolder(pictures_.string());
  const std::string gone =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
      "<errors><error><code><![CDATA[57]]></code><message><![CDATA[This image id does not exist]]></message>"
      "</error></errors></prestashop>";
  server_->AddFault(MakeFault("DELETE", "/api/images", 1, 0, 400, gone));
  Check();
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 2);
  EXPECT_EQ(ShopImages(), 3);  // the fault answered; the shop kept its image

  erp_->Exec("INSERT INTO PS_IMAGEN_ARTICULO VALUES (" + std::to_string(product_) + ", 999, 'otra.jpg')");
  std::string other = gone;
  other.replace(other.find("[57]"), 4, "[66]");
  server_->AddFault(MakeFault("DELETE", "/api/images", 1, 0, 400, other));
  EXPECT_THROW(Check(), qv::http::EHttpProtocolError);
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 3);
}

// Only a name certainly absent from the folder counts as removed: names
// compare without regard to case, and a stored name that is no plain file
// name (a separator, "..") is never taken as removed.
TEST_F(ImagesTest, NamesCompareWithoutCaseAndPathsAreNeverRemoved) {
  SetFolder(pictures_.string());
  fs::rename(pictures_ / "ART1" / "foto0.jpg", pictures_ / "ART1" / "FOTO0.JPG");
  std::ofstream(pictures_ / "ART1" / "foto1.jpg") << "jpg";
  for (const char* name : {"../fuera.jpg", "sub/dentro.jpg", "sub\\dentro.jpg", ".."}) {
    erp_->Exec("INSERT INTO PS_IMAGEN_ARTICULO VALUES (" + std::to_string(product_) + ", " +
               std::to_string(900 + erp_->Count("PS_IMAGEN_ARTICULO")) + ", '" + name + "')");
  }
  Check();
  EXPECT_EQ(server_->TotalCount(), 0);
  EXPECT_EQ(erp_->Count("PS_IMAGEN_ARTICULO"), 7);
  EXPECT_EQ(ShopImages(), 3);
}

// --- Element reads, product removal, debug dumps ------------------------------

TEST_F(ShopOperationsTest, AddressFieldsAreCutToTheErpLengths) {
  long long id = 0;
  const std::string address1(40, 'a');
  WithStore([&](Store& s) {
    id = s.Insert("addresses", {{"id_country", "6"}, {"alias", "x"}, {"lastname", "L"}, {"firstname", "F"},
                                {"address1", address1}, {"address2", "bbbbbbbbbb"}, {"city", "Ávila"},
                                {"postcode", "05001"}, {"phone", "123"}, {"phone_mobile", "ñ1234567890123456789"}});
  });
  const auto d = ObtenerDireccionEnvio(Ctx(), get_, std::to_string(id));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ENVIO_Direccion, address1 + " bbbb");
  EXPECT_EQ(d->ENVIO_Poblacion, "Ávila");
  EXPECT_EQ(d->ENVIO_CPostal, "05001");
  EXPECT_EQ(d->ENVIO_Telefono1, "123");
  EXPECT_EQ(d->ENVIO_Telefono2, "ñ12345678901234");
  // Province, country and the other texts stay as a new address has them.
  qv::business::TDireccionEnvio nueva;
  EXPECT_EQ(d->ENVIO_Provincia, nueva.ENVIO_Provincia);
  EXPECT_EQ(d->ENVIO_Pais, nueva.ENVIO_Pais);
  EXPECT_EQ(d->ENVIO_Email, "");
  EXPECT_THROW(ObtenerDireccionEnvio(Ctx(), get_, "424242"), qv::http::EHttpProtocolError);
  // A reply that answers 200 without the address is refused, not read as a
  // blank address.
  server_->AddFault(MakeFault("GET", "/api/addresses", 1, 0, 200,
                              "<?xml version=\"1.0\"?><prestashop><addresses/></prestashop>"));
  try {
    ObtenerDireccionEnvio(Ctx(), get_, std::to_string(id));
    ADD_FAILURE() << "a reply without the address was read";
  } catch (const qv::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("address"), std::string::npos) << e.what();
  }
  server_->ClearFaults();
}

TEST_F(ShopOperationsTest, CountryIsoAndOrderStateName) {
  long long country = 0, state = 0;
  WithStore([&](Store& s) {
    country = s.Insert("countries", {{"iso_code", "PT"}, {"id_zone", "1"}, {"name@1", "Portugal"}});
    state = s.Insert("order_states", {{"name@1", "Pagado"}});
  });
  Set("Url webservice", "1");
  EXPECT_EQ(ObtenerISOPais(Ctx(), server_->BaseUrl(), 5, std::to_string(country), kKey), "PT");
  // The caller's password stays as the caller set it; the key is the user.
  get_.SetCredentials("otro", "secreto del llamante");
  EXPECT_EQ(ObtenerNombreEstadoPedido(Ctx(), get_, static_cast<int32_t>(state)), "Pagado");
  ASSERT_TRUE(get_.GetCredentials().has_value());
  EXPECT_EQ(get_.GetCredentials()->user, kKey);
  EXPECT_EQ(get_.GetCredentials()->password, "secreto del llamante");
  Set("Id lang", "7");
  EXPECT_EQ(ObtenerNombreEstadoPedido(Ctx(), get_, static_cast<int32_t>(state)), "");
  const auto journal = Journal();
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0], "GET /api/countries/" + std::to_string(country) + "/?ws_key=*** ws_key 200");
  EXPECT_EQ(journal[1], "GET /api/order_states/" + std::to_string(state) + "?ws_key=*** ws_key 200");
  EXPECT_THROW(ObtenerISOPais(Ctx(), server_->BaseUrl(), 5, "1", "wrong"), qv::http::EHttpProtocolError);
}

TEST_F(ShopErpTest, ProductRemovalClearsTheLinkOnlyWhenTheShopDeleted) {
  long long product = 0;
  WithStore([&](Store& s) { product = s.Insert("products", {{"name@1", "Sierra"}}); });
  const std::string id = std::to_string(product);
  erp_->Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT, FECHA) VALUES ('ART2', " + id + ", CURRENT_TIMESTAMP)");
  EXPECT_TRUE(EliminarProductoTienda(Ctx(), product, *query_));
  EXPECT_EQ(One("SELECT COALESCE(ID_PRODUCT, -1) || '/' || COALESCE(FECHA, 'null') FROM PS_ARTICULO"), "-1/null");
  WithStore([&](Store& s) { EXPECT_EQ(s.Find("products", product), nullptr); });
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].message, "Artículo con ID " + id + " eliminado de la tienda online correctamente.");

  // A product the shop no longer has: false, no record, the link as it was.
  records_.clear();
  erp_->Exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT) VALUES ('ART3', 31337)");
  EXPECT_FALSE(EliminarProductoTienda(Ctx(), 31337, *query_));
  EXPECT_EQ(One("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_='ART3'"), "31337");
  EXPECT_TRUE(records_.empty());
  // No reply at all: false with a record.
  server_->AddFault(MakeFault("DELETE", "/api/products", 0, 0, 0, {}, true));
  EXPECT_FALSE(EliminarProductoTienda(Ctx(), 31337, *query_));
  server_->ClearFaults();
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].message.rfind("Error al eliminar el artículo con el ID 31337: ", 0), 0u);
}

TEST_F(ShopOperationsTest, DebugDumps) {
  const fs::path data = dir_ / "data";
  GuardarFicheroDebug(Ctx(), data.string(), "<prestashop/>", kDebugProducto);
  EXPECT_FALSE(fs::exists(data / "Debug"));
  EXPECT_TRUE(records_.empty());

  Set("Debug", "1");
  struct Case {
    unsigned kind;
    const char* name;
  } cases[] = {{kDebugProducto, "product"},     {kDebugOpcionProducto, "product_option"},
               {kDebugValorOpcion, "product_option_value"}, {kDebugCombinacion, "combination"},
               {kDebugCliente, "client"},       {5, "product"},
               {kDebugPrecioEspecifico, "specific_price"}};
  for (const Case& c : cases) {
    const std::string file = NombreFicheroDebug(c.kind, qv::EncodeDate(2026, 3, 4) + qv::EncodeTime(5, 6, 7, 0));
    EXPECT_EQ(file, std::string(c.name) + "_20260304.050607.xml");
  }
  GuardarFicheroDebug(Ctx(), data.string(), "<prestashop><a>ñ</a></prestashop>", kDebugPrecioEspecifico);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].level, kLogWarning);
  std::vector<fs::path> files(fs::directory_iterator(data / "Debug"), fs::directory_iterator());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.rfind("specific_price_", 0), 0u);
  EXPECT_TRUE(EndsWithStamp(name)) << name;
  std::ifstream in(files[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<prestashop><a>ñ</a></prestashop>");
  EXPECT_NE(records_[0].message.find(name), std::string::npos);

  // A data folder that cannot hold the dump costs one record.
  records_.clear();
  std::ofstream(dir_ / "blocked") << "file";
  GuardarFicheroDebug(Ctx(), (dir_ / "blocked").string(), "<x/>", kDebugProducto);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].message.rfind("Error al generar el fichero de debug: ", 0), 0u);
}

}  // namespace
}  // namespace qv::core
