// The pictures of a timed product update against the shop stand-in: a
// picture the shop refuses for good is said once and does not keep its
// product pending, a picture whose answer was lost is never posted twice,
// an article without a picture folder of its own says nothing of it, and
// the stock sent is never older than the pending-order listing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/QuiventaVersion.h"
#include "service/TimedUpdates.h"
#include "service/tests/GatewayProxy.h"
#include "service/tests/UpdatesTestSupport.h"
#include "standins/erp/testing/ErpTestDb.h"

extern char** environ;

namespace fs = std::filesystem;

namespace qv::service::testing {
namespace {

// A BMP of one pixel: a picture the service takes and the shop does not.
void WriteBmp(const std::string& path) {
  const unsigned char bytes[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                                 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
                                 0x20, 0x40, 0x80, 0};  // one pixel and its padding
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A JPEG beyond the shop's size limit (its end marker last, so the service
// takes it as a picture).
void WriteLargeJpeg(const std::string& path, size_t size) {
  WriteJpeg(path);
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 4u);
  bytes.insert(bytes.size() - 2, std::string(size - bytes.size(), '\0'));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ProductPicturesTest : public UpdatesEnv {
 protected:
  void Productos() { ActualizarProductosProgramado(modulo_, {}); }
  // An ERP change of the cap's rate 1: its link goes pending.
  void CambiarGorra(const std::string& tarifa) {
    ExecCompany("UPDATE ARTICULO SET TARIFA1 = " + tarifa + " WHERE ARTICULO_ = 'GOR001'");
    ASSERT_EQ(Sinc("GOR001"), "N");
  }
  std::vector<long long> IdsEnTienda(long long producto) {
    std::vector<long long> ids;
    shop_->WithStore([&](qv::shop::Store& s) {
      for (const auto* i : s.ProductImages(producto)) ids.push_back(i->id);
    });
    return ids;
  }
  static constexpr const char* kGorraEnviada =
      ", 3, ActualizarProductos, -, Artículo 4 (GOR001) actualizado correctamente.";
};

// A picture the shop will not take as it stands (a format it does not
// read, a file over its size limit: a 4xx with its error document; or the
// same refusal at two ticks in a row) is recorded once and lets its product
// go synchronised with its price and stock; the picture is tried again at
// the article's next change.
TEST_F(ProductPicturesTest, APictureTheShopRefusesForGoodIsRecordedOnceAndHoldsNothing) {
  struct Caso {
    const char* nombre;
    const char* fichero;
    std::function<void(const std::string&)> escribir;
    int estado;        // a fault's status; 0: the stand-in answers
    int ticksRetenido; // ticks the product stays pending before the refusal counts as final
  };
  const std::string documento =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
      "<errors>\n<error>\n<code><![CDATA[66]]></code>\n<message><![CDATA[Unable to save this image]]></message>\n"
      "</error>\n</errors>\n</prestashop>\n";
  const std::vector<Caso> casos = {
      {"a format the shop does not read", "foto.bmp", WriteBmp, 0, 0},
      {"a file over the shop's size limit", "grande.jpg",
       [](const std::string& p) { WriteLargeJpeg(p, 8388608 + 4096); }, 0, 0},
      {"a 500 with the shop's error document, twice", "foto.jpg", WriteJpeg, 500, 1},
  };
  int precio = 12;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove_all(PicturesDir() + "/GOR001");
    ExecCompany("DELETE FROM PS_IMAGEN_ARTICULO");
    c.escribir(Carpeta("GOR001") + "/" + c.fichero);
    shop_->ClearFaults();
    if (c.estado != 0) {
      qv::shop::Fault f;
      f.method = "POST";
      f.pathPrefix = "/api/images/products/4";
      f.status = c.estado;
      f.body = documento;
      f.times = 0;
      shop_->AddFault(f);
    }
    const std::string rechazo = ", 0, Sistema, -, La imagen " + std::string(c.fichero) + " no se ha subido correctamente.";
    const std::string final = rechazo + " La tienda no la acepta";
    const int rechazos = LogCount(rechazo), finales = LogCount(final), enviadas = LogCount(kGorraEnviada);
    const int pendientes = LogCount("queda pendiente y se enviará de nuevo");
    CambiarGorra(std::to_string(++precio));
    shop_->ResetCounts();
    for (int tick = 0; tick < c.ticksRetenido; ++tick) {
      Productos();
      EXPECT_EQ(Sinc("GOR001"), "N") << MainLog();
    }
    Productos();
    EXPECT_EQ(Posts(), c.ticksRetenido + 1);
    EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
    EXPECT_EQ(LogCount(kGorraEnviada), enviadas + 1) << MainLog();
    // One record of the refusal that counts; the final one names it as such.
    EXPECT_EQ(LogCount(rechazo), rechazos + c.ticksRetenido + 1) << MainLog();
    EXPECT_EQ(LogCount(final), finales + 1) << MainLog();
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), "0");
    EXPECT_EQ(LogCount("queda pendiente y se enviará de nuevo"), pendientes + c.ticksRetenido);

    // Nothing pending: nothing asked, nothing said.
    shop_->ResetCounts();
    Productos();
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(LogCount(rechazo), rechazos + c.ticksRetenido + 1);

    // The article's next change tries the picture again, once.
    CambiarGorra(std::to_string(++precio));
    shop_->ResetCounts();
    Productos();
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
  }
}

// The price sent with a refused picture is the ERP's.
TEST_F(ProductPicturesTest, ARefusedPictureLetsThePriceAndStockThrough) {
  WriteBmp(Carpeta("GOR001") + "/foto.bmp");
  ExecCompany("UPDATE ARTALMACEN SET STOCK = 40 WHERE ARTICULO_ = 'GOR001' AND ALMACEN_ = '001'");
  CambiarGorra("12.10");
  Productos();
  EXPECT_EQ(ShopField("products", 4, "price"), "10.000000");
  EXPECT_EQ(ShopStock(4, 0), "47");
  EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
}

// A product held back for another reason (its stock not taken) comes again
// with the same change: its refused picture is neither posted nor recorded
// again for it.
TEST_F(ProductPicturesTest, ARefusedPictureGoesOncePerChangeOfItsArticle) {
  WriteBmp(Carpeta("GOR001") + "/foto.bmp");
  const std::string rechazo = ", 0, Sistema, -, La imagen foto.bmp no se ha subido correctamente.";
  qv::shop::Fault f;
  f.method = "PUT";
  f.pathPrefix = "/api/stock_availables";
  f.status = 500;
  f.body = "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>";
  f.times = 0;
  shop_->AddFault(f);
  CambiarGorra("12.10");
  shop_->ResetCounts();
  Productos();
  EXPECT_EQ(Sinc("GOR001"), "N") << MainLog();
  EXPECT_EQ(Posts(), 1);
  EXPECT_EQ(LogCount(rechazo), 1);

  shop_->ClearFaults();
  shop_->ResetCounts();
  Productos();
  EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
  EXPECT_EQ(Posts(), 0);
  EXPECT_EQ(LogCount(rechazo), 1) << MainLog();

  CambiarGorra("12.20");
  Productos();
  EXPECT_EQ(Posts(), 1);
  EXPECT_EQ(LogCount(rechazo), 2);
  EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
}

// A picture whose post reached the shop but whose answer was lost is
// found among the product's images at the next attempt and linked there:
// no second copy goes to the shop.
TEST_F(ProductPicturesTest, APictureWhoseAnswerWasLostIsNotPostedAgain) {
  for (const char* stream : {"0", "1"}) {
    SCOPED_TRACE(std::string("Imagen Stream ") + stream);
    Settings({{"PrestaShop", "Imagen Stream", stream}});
    fs::remove_all(PicturesDir() + "/GOR001");
    ExecCompany("DELETE FROM PS_IMAGEN_ARTICULO");
    WriteJpeg(Carpeta("GOR001") + "/perdida.jpg");
    const std::vector<long long> antes = IdsEnTienda(4);
    qv::shop::Fault f;
    f.method = "POST";
    f.pathPrefix = "/api/images/products/4";
    f.dropAfter = true;
    f.times = 1;
    shop_->ClearFaults();
    shop_->AddFault(f);
    CambiarGorra(std::string(stream) == "0" ? "13" : "14");
    shop_->ResetCounts();
    Productos();
    ASSERT_EQ(Posts(), 1);
    EXPECT_EQ(ImagenesEnTienda(4), static_cast<int>(antes.size()) + 1);  // the shop took it
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), "0");
    EXPECT_EQ(Sinc("GOR001"), "N") << MainLog();

    shop_->ResetCounts();
    Productos();
    EXPECT_EQ(Posts(), 0) << MainLog();
    EXPECT_EQ(ImagenesEnTienda(4), static_cast<int>(antes.size()) + 1);
    const std::vector<long long> despues = IdsEnTienda(4);
    ASSERT_FALSE(despues.empty());
    EXPECT_EQ(One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = 'perdida.jpg'"),
              std::to_string(despues.back()));
    EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
    EXPECT_EQ(LogCount(", 3, Sistema, -, Imagen perdida.jpg añadida correctamente"),
              std::string(stream) == "0" ? 1 : 2);
  }
}

// The shop chooses no new cover when its cover image is deleted: with
// "Eliminar Imagenes" on, a product whose cover's file left the ERP's
// folder gets its first remaining image as cover in the same tick; a PUT
// of the cover that the shop refuses keeps the product pending, and the
// next tick gives it its cover.
TEST_F(ProductPicturesTest, AProductWhoseCoverWasDeletedGetsItsFirstRemainingImage) {
  const auto portada = [&] {
    long long id = 0;
    shop_->WithStore([&](qv::shop::Store& s) {
      for (const auto* i : s.ProductImages(4))
        if (i->cover) id = i->id;
    });
    return id;
  };
  WriteJpeg(Carpeta("GOR001") + "/a.jpg");
  CambiarGorra("12.10");
  Productos();
  WriteJpeg(Carpeta("GOR001") + "/b.jpg");
  CambiarGorra("12.20");
  Productos();
  const std::string a = One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = 'a.jpg'");
  const std::string b = One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = 'b.jpg'");
  ASSERT_EQ(std::to_string(portada()), a) << MainLog();
  ASSERT_NE(b, "<none>");

  Settings({{"PrestaShop", "Eliminar Imagenes", "1"}});
  fs::remove(Carpeta("GOR001") + "/a.jpg");
  CambiarGorra("12.30");
  Productos();
  EXPECT_EQ(IdsEnTienda(4), (std::vector<long long>{std::stoll(b)}));
  EXPECT_EQ(std::to_string(portada()), b) << MainLog();
  EXPECT_EQ(ShopField("products", 4, "id_default_image"), b);
  EXPECT_EQ(ShopField("products", 4, "price"), "10.165289");  // the ERP's price stays
  EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();

  // The cover's PUT refused (the product's own PUT goes through first).
  WriteJpeg(Carpeta("GOR001") + "/c.jpg");
  CambiarGorra("12.40");
  Productos();
  const std::string c = One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = 'c.jpg'");
  ASSERT_NE(c, "<none>");
  fs::remove(Carpeta("GOR001") + "/b.jpg");
  qv::shop::Fault pasa;
  pasa.method = "PUT";
  pasa.pathPrefix = "/api/products/4";
  qv::shop::Fault rechazo = pasa;
  rechazo.status = 500;
  rechazo.body = "<prestashop><errors><error><message>Fallo</message></error></errors></prestashop>";
  shop_->AddFault(pasa);
  shop_->AddFault(rechazo);
  CambiarGorra("12.50");
  Productos();
  EXPECT_EQ(IdsEnTienda(4), (std::vector<long long>{std::stoll(c)}));
  EXPECT_EQ(portada(), 0);
  EXPECT_EQ(Sinc("GOR001"), "N") << MainLog();
  Productos();
  EXPECT_EQ(std::to_string(portada()), c) << MainLog();
  EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), "1");
  EXPECT_EQ(Posts(), 3);
}

// A gateway in front of the shop: only an answer that is the shop's own
// settles a picture's post. A gateway's 502, 503 or 504 after the shop
// took the upload, or a gateway's 404 for the product's image list, says
// nothing of the picture: the product stays pending, and a later tick
// finds the image the shop took and links it. No second copy is posted,
// with either upload client ("Imagen Stream" 1 is the panel's default).
TEST_F(ProductPicturesTest, AGatewaysAnswerNeverHasAPicturePostedTwice) {
  struct Caso {
    const char* nombre;
    const char* stream;
    int estado;        // the gateway's answer to the upload the shop took; 0: the answer lost
    bool listaPerdida; // the next tick's image list answered by the gateway's 404
  };
  const std::vector<Caso> casos = {
      {"a 504 after the upload", "0", 504, false},
      {"a 502 after the upload", "1", 502, false},
      {"a 503 after the upload", "1", 503, false},
      {"a lost answer, then the gateway's 404 for the list", "1", 0, true},
      {"a 504, then the gateway's 404 for the list", "0", 504, true},
  };
  PasarelaTienda pasarela(shop_->Port());
  int precio = 20;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string nombre = "pasarela" + std::to_string(precio) + ".jpg";
    fs::remove_all(PicturesDir() + "/GOR001");
    WriteJpeg(Carpeta("GOR001") + "/" + nombre);
    Settings({{"PrestaShop", "URL PrestaShop", pasarela.BaseUrl()}, {"PrestaShop", "Imagen Stream", c.stream}});
    const std::vector<long long> antes = IdsEnTienda(4);
    shop_->ClearFaults();
    if (c.estado != 0) {
      pasarela.FallarTrasSubida(c.estado, 1);
    } else {
      qv::shop::Fault f;
      f.method = "POST";
      f.pathPrefix = "/api/images/products/4";
      f.dropAfter = true;
      shop_->AddFault(f);
    }
    CambiarGorra(std::to_string(++precio));
    shop_->ResetCounts();
    Productos();
    ASSERT_EQ(Posts(), 1) << MainLog();
    ASSERT_EQ(IdsEnTienda(4).size(), antes.size() + 1);  // the shop took it
    const long long tomada = IdsEnTienda(4).back();
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = '" + nombre + "'"), "0");
    EXPECT_EQ(Sinc("GOR001"), "N") << MainLog();
    if (c.listaPerdida) {
      pasarela.ListaNoEncontrada(1);
      Productos();
      EXPECT_EQ(Posts(), 1) << MainLog();
      EXPECT_EQ(IdsEnTienda(4).size(), antes.size() + 1);
      EXPECT_EQ(Sinc("GOR001"), "N") << MainLog();
    }
    Productos();
    EXPECT_EQ(Posts(), 1) << MainLog();
    EXPECT_EQ(IdsEnTienda(4).size(), antes.size() + 1);
    EXPECT_EQ(One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = '" + nombre + "'"),
              std::to_string(tomada));
    EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
  }
  EXPECT_GT(pasarela.Propias(), 0);
}

// The variable that makes this program the service process of one product
// tick (OneTickOfItsOwn) on the ERP folder it names.
constexpr const char* kTickProcess = "QV_TICK_PROCESS_ERP";

// A service stopped between two ticks: its first tick ran in a process of
// its own, which lost the answer to a picture's post and ended. The service
// started again finds the image the shop took and posts no second copy.
TEST_F(ProductPicturesTest, APictureWhoseAnswerWasLostBeforeARestartIsNotPostedAgain) {
  WriteJpeg(Carpeta("GOR001") + "/reinicio.jpg");
  const int antes = ImagenesEnTienda(4);
  qv::shop::Fault f;
  f.method = "POST";
  f.pathPrefix = "/api/images/products/4";
  f.dropAfter = true;
  f.times = 1;
  shop_->AddFault(f);
  CambiarGorra("15");
  shop_->ResetCounts();
  modulo_.datos.reset();  // the company database is the other process's alone meanwhile
  {
    const std::string salida = dir_ + "/tick.txt";
    const std::string filtro = "--gtest_filter=ProductPicturesProcess.DISABLED_OneTickOfItsOwn";
    const std::string variable = std::string(kTickProcess) + "=" + erpDir_;
    std::vector<std::string> args = {"/proc/self/exe", filtro, "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> entorno{variable};
    for (char** e = environ; *e; ++e) entorno.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : entorno) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&acciones, 1, 2);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", &acciones, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&acciones);
    int estado = 0;
    ASSERT_EQ(waitpid(pid, &estado, 0), pid);
    std::ifstream in(salida);
    const std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << texto;
    ASSERT_NE(texto.find("[  PASSED  ] 1 test"), std::string::npos) << texto;
  }
  StartModule();
  ASSERT_EQ(Posts(), 1) << MainLog();
  ASSERT_EQ(ImagenesEnTienda(4), antes + 1);  // the shop took it; the answer never came
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), "0");
  EXPECT_EQ(Sinc("GOR001"), "N") << MainLog();

  shop_->ResetCounts();
  Productos();
  EXPECT_EQ(Posts(), 0) << MainLog();
  EXPECT_EQ(ImagenesEnTienda(4), antes + 1);
  const std::vector<long long> despues = IdsEnTienda(4);
  ASSERT_FALSE(despues.empty());
  EXPECT_EQ(One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = 'reinicio.jpg'"),
            std::to_string(despues.back()));
  EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
}

// An article's picture folder that cannot be read (a loop of links, which
// no account can follow) keeps its product pending, its price and stock
// sent all the same, and is said once, not at every tick. Once it can be
// read again, that is said once, its pictures go and the product is
// synchronised. So with "Eliminar Imagenes" off (the panel's default) and on.
TEST_F(ProductPicturesTest, AnUnreadableFolderKeepsItsProductPendingAndIsSaidOnce) {
  const std::string ilegible = ", 0, Sistema, -, Error al exportar imagen: no se puede leer la carpeta de imágenes " +
                               PicturesDir() + "/GOR001 del artículo GOR001 (";
  const std::string pendiente = "Artículo 4 (GOR001) no se ha actualizado por completo; queda pendiente";
  const std::string legible = ", 2, Sistema, -, La carpeta de imágenes " + PicturesDir() +
                              "/GOR001 del artículo GOR001 vuelve a poder leerse";
  int precio = 30;
  for (const char* eliminar : {"0", "1"}) {
    SCOPED_TRACE(std::string("Eliminar Imagenes ") + eliminar);
    Settings({{"PrestaShop", "Eliminar Imagenes", eliminar}});
    fs::remove_all(PicturesDir() + "/GOR001");
    fs::create_symlink("GOR001", PicturesDir() + "/GOR001");
    const int ilegibles = LogCount(ilegible), pendientes = LogCount(pendiente), legibles = LogCount(legible);
    const std::string tarifa = std::to_string(++precio) + ".25";
    const std::string antes = ShopField("products", 4, "price");
    CambiarGorra(tarifa);
    shop_->ResetCounts();
    for (int tick = 0; tick < 2; ++tick) {
      Productos();
      EXPECT_EQ(Sinc("GOR001"), "N") << MainLog();
    }
    EXPECT_EQ(shop_->Count("PUT", "products"), 2);  // the product goes out at every tick
    EXPECT_NE(ShopField("products", 4, "price"), antes);  // the ERP's change reached the shop
    EXPECT_EQ(LogCount(ilegible), ilegibles + 1) << MainLog();
    EXPECT_EQ(LogCount(pendiente), pendientes + 1) << MainLog();
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(shop_->Count("DELETE", "images/products"), 0);

    // Readable again, with a picture.
    fs::remove(PicturesDir() + "/GOR001");
    const std::string foto = std::string("vuelta") + eliminar + ".jpg";
    WriteJpeg(Carpeta("GOR001") + "/" + foto);
    Productos();
    EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = '" + foto + "'"), "1");
    EXPECT_EQ(LogCount(legible), legibles + 1) << MainLog();
    CambiarGorra(tarifa + "1");
    Productos();
    EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
    EXPECT_EQ(LogCount(legible), legibles + 1);
    EXPECT_EQ(LogCount(ilegible), ilegibles + 1);
  }
}

// With "Eliminar Imagenes" on, an article without a picture folder of its
// own is no fault: its update says nothing of pictures.
TEST_F(ProductPicturesTest, AnArticleWithoutAPictureFolderSaysNothingOfIt) {
  Settings({{"PrestaShop", "Eliminar Imagenes", "1"}});
  ASSERT_FALSE(fs::exists(PicturesDir() + "/GOR001"));
  CambiarGorra("12.10");
  const size_t desde = MainLog().size();
  Productos();
  EXPECT_EQ(Sinc("GOR001"), "S") << MainLog();
  EXPECT_EQ(LogCount("No se puede leer la ruta de imágenes"), 0) << MainLog();
  EXPECT_EQ(MainLog().find(", Sistema, -, ", desde), std::string::npos) << MainLog();
}

// An order imported while the tick takes its pending-order listing (its
// stock already taken from the ERP) must not let the stock of before the
// import reach the shop: the listing comes first, the stock after it. So
// for products and for combinations.
TEST_F(ProductPicturesTest, TheStockSentIsNeverOlderThanThePendingOrderListing) {
  struct Caso {
    const char* nombre;
    std::string cambio;      // the ERP change that makes the element pending
    std::string stock;       // the ERP stock before the order: 40
    std::string importado;   // the ERP stock once the order is served: 37
    long long producto, combinacion;
    std::string enviado;     // what the shop must show: 37 and the other warehouses
    std::function<void()> actualizar;
    std::function<std::string()> sinc;
  };
  const std::vector<Caso> casos = {
      {"a product", "UPDATE ARTICULO SET TARIFA1 = 12.10 WHERE ARTICULO_ = 'GOR001'",
       "UPDATE ARTALMACEN SET STOCK = 40 WHERE ARTICULO_ = 'GOR001' AND ALMACEN_ = '001'",
       "UPDATE ARTALMACEN SET STOCK = 37 WHERE ARTICULO_ = 'GOR001' AND ALMACEN_ = '001'", 4, 0, "44",
       [this] { ActualizarProductosProgramado(modulo_, {}); }, [this] { return Sinc("GOR001"); }},
      {"a combination", "UPDATE DESGLOSE SET TARIFA1 = 17.70 WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ = 2",
       "UPDATE DESG_ALMACEN SET STOCK = 40 WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ = 2 AND ALMACEN_ = '001'",
       "UPDATE DESG_ALMACEN SET STOCK = 37 WHERE ARTICULO_ = 'CAM001' AND DESGLOSE_ = 2 AND ALMACEN_ = '001'", 1, 2,
       "42", [this] { ActualizarCombinacionesProgramado(modulo_, {}); }, [this] { return SincCombinacion(2); }},
  };
  long long pedido = 3000;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ++pedido;
    ExecCompany(c.stock);
    ExecCompany(c.cambio);
    ASSERT_EQ(c.sinc(), "N");
    shop_->WithStore([&](qv::shop::Store& s) {
      s.Insert("orders", {{"id_customer", "1"}, {"id_address_delivery", "1"}, {"id_address_invoice", "1"},
                          {"id_carrier", "1"}, {"current_state", "2"}, {"module", "ps_wirepayment"}},
               pedido);
      s.Insert("order_details", {{"id_order", std::to_string(pedido)}, {"product_id", std::to_string(c.producto)},
                                 {"product_attribute_id", std::to_string(c.combinacion)}, {"product_quantity", "3"},
                                 {"product_name", "x"}});
    });
    // The order's delivery note, as its import stores it.
    ExecCompany("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 2, " + std::to_string(pedido) +
                ")");
    bool importado = false;
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = "/api/orders";
    f.times = 1;
    f.hold = [&] {
      // The order is imported while the listing is on its way: the ERP's
      // stock goes down by the order's 3 and PS_PEDIDO holds the order.
      ExecCompany(c.importado);
      ExecCompany("INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (" + std::to_string(pedido) +
                  ", 10, 2, " + std::to_string(pedido) + ")");
      importado = true;
    };
    shop_->ClearFaults();
    shop_->AddFault(f);
    c.actualizar();
    ASSERT_TRUE(importado);
    EXPECT_EQ(ShopStock(c.producto, c.combinacion), c.enviado);  // never the stock of before the import
    EXPECT_EQ(c.sinc(), "S") << MainLog();
  }
}

// The service process of one product tick that the restart test starts,
// on the settings and the company database of that test; it does nothing
// in a run of its own.
TEST(ProductPicturesProcess, DISABLED_OneTickOfItsOwn) {
  const char* erp = std::getenv(kTickProcess);
  if (!erp) GTEST_SKIP() << "started by APictureWhoseAnswerWasLostBeforeARestartIsNotPostedAgain";
  qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Service);
  qv::testing::UseEmbeddedEngine();
  ModuloServicio modulo;
  OpcionesArranque o;
  o.datos.programFolder = erp;
  o.migracion.panelEnEjecucion = [] { return false; };
  o.scripts.clear();
  ArrancarModuloDatos(modulo, o);
  ASSERT_TRUE(modulo.datos);
  ActualizarProductosProgramado(modulo, {});
}

}  // namespace
}  // namespace qv::service::testing
