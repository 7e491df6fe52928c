// The upload of an article's pictures to its shop product over loopback
// HTTP against the shop stand-in: which files go, that none goes twice,
// the shop's answers, the folder taken from the article code, and the
// webservice key encoded in the URL and never written to a log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/LogFiles.h"
#include "platform/db/IBX.h"
#include "service/ImageUpload.h"
#include "service/PictureFolders.h"
#include "service/TimedUpdates.h"
#include "service/tests/UpdatesTestSupport.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace fs = std::filesystem;

namespace qv::service::testing {
namespace {

class ImageUploadTest : public UpdatesEnv {
 protected:
  // The upload of the article's pictures on a work query of its own.
  void Subir(const std::string& articulo) {
    qv::db::TIBDatabase db;
    db.SetDatabaseName(company_);
    db.SetUser(qv::testing::TestUser());
    db.Open();
    qv::db::TIBTransaction tr(&db);
    tr.SetParams({"read_committed", "rec_version", "nowait"});
    qv::db::TIBQuery q(&db, &tr);
    SubirImagenesProducto(*modulo_.datos, q, articulo);
    if (tr.InTransaction()) tr.Rollback();  // whatever is recorded was committed at once
    db.Close();
  }
};

TEST_F(ImageUploadTest, OnlyNewPicturesOfTheirKindGoAndNoneGoesTwice) {
  const std::string d = Carpeta("GOR001");
  WriteJpeg(d + "/a.jpg");
  WritePng(d + "/b.PNG");
  std::ofstream(d + "/notas.txt") << "notas";
  WriteJpeg(d + "/th_fdra_a.jpg");
  std::ofstream(d + "/falsa.jpg") << "not a picture";
  fs::create_directories(d + "/sub");
  WriteJpeg(d + "/sub/dentro.jpg");
  const int antes = ImagenesEnTienda(4);
  shop_->ResetCounts();
  Subir("GOR001");
  EXPECT_EQ(Posts(), 1) << MainLog();
  EXPECT_EQ(ImagenesEnTienda(4), antes + 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 4"), "1");
  EXPECT_EQ(One("SELECT NOMBRE_IMAGEN FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 4"), "a.jpg");
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 4 AND DECLINATION > 0 AND "
                "FECHA_ARCHIVO IS NOT NULL"),
            "1");
  EXPECT_EQ(LogCount(", 3, Sistema, -, Imagen a.jpg añadida correctamente"), 1) << MainLog();
  EXPECT_EQ(LogCount(", 2, Sistema, -, La extensión de la imagen no es compatible. Solo se aceptan imágenes con "
                     "extensión jpg,jpeg,bmp o png"),
            2);  // b.PNG and notas.txt
  EXPECT_EQ(LogCount(", 1, Sistema, -, La imagen th_fdra_a.jpg no se traspasa."), 1);
  EXPECT_EQ(UserLog().find("th_fdra_a.jpg"), std::string::npos);
  EXPECT_EQ(LogCount(", 2, Sistema, -, La imagen falsa.jpg no es una imagen válida."), 1);

  // Again, and with the picture changed since: nothing goes, nothing said.
  WriteJpeg(d + "/a.jpg");
  shop_->ResetCounts();
  const int registros = LogCount(" a.jpg");
  Subir("GOR001");
  EXPECT_EQ(Posts(), 0);
  EXPECT_EQ(LogCount(" a.jpg"), registros);
  // A row of the marking after the migration (no shop image) counts as sent.
  ExecCompany("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (4, -3, 'c.jpg')");
  WriteJpeg(d + "/c.jpg");
  WriteJpeg(d + "/d.jpeg");
  Subir("GOR001");
  EXPECT_EQ(Posts(), 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 4 AND NOMBRE_IMAGEN = 'd.jpeg'"), "1");
}

TEST_F(ImageUploadTest, TheSameNameInTwoArticlesGoesToEachProduct) {
  WriteJpeg(Carpeta("GOR001") + "/foto.jpg");
  WriteJpeg(Carpeta("CAM001") + "/foto.jpg");
  shop_->ResetCounts();
  Subir("GOR001");
  Subir("CAM001");
  EXPECT_EQ(Posts(), 2);
  EXPECT_EQ(One("SELECT LIST(ID_PRODUCT) FROM (SELECT ID_PRODUCT FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = "
                "'foto.jpg' ORDER BY ID_PRODUCT)"),
            "1,4");
}

// The shop's answers: an id after a tab is taken; an error document, a
// reply that is no XML and a failed request record nothing, so the picture
// goes again at the next update.
TEST_F(ImageUploadTest, TheShopsAnswersDecideWhatIsRecorded) {
  struct Caso {
    const char* nombre;
    int estado;
    std::string cuerpo;
    bool cortar;
    std::string registro;
    bool guardada;
  };
  const Caso casos[] = {
      {"tab before the XML", 200,
       "\t<?xml version=\"1.0\" encoding=\"UTF-8\"?><prestashop><image><id>77</id></image></prestashop>", false,
       ", 3, Sistema, -, Imagen uno.jpg añadida correctamente", true},
      {"error document", 500,
       "<?xml version=\"1.0\"?><prestashop><errors><error><message>x</message></error></errors></prestashop>", false,
       ", 0, Sistema, -, La imagen uno.jpg no se ha subido correctamente.", false},
      {"no XML", 502, "Bad gateway", false, ", 0, Sistema, -, Error al subir la imagen uno.jpg: Bad gateway", false},
      {"dropped", 0, "", true, ", 2, Sistema, -, Error al añadir la imagen uno.jpg: ", false},
  };
  const std::string d = Carpeta("GOR001");
  WriteJpeg(d + "/uno.jpg");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ExecCompany("DELETE FROM PS_IMAGEN_ARTICULO");
    qv::shop::Fault f;
    f.method = "POST";
    f.pathPrefix = "/api/images/products/4";
    f.status = c.estado;
    f.body = c.cuerpo;
    f.drop = c.cortar;
    f.times = c.cortar ? 2 : 1;
    shop_->ClearFaults();
    shop_->AddFault(f);
    const int antes = LogCount(c.registro);
    Subir("GOR001");
    EXPECT_EQ(LogCount(c.registro), antes + 1) << MainLog();
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), c.guardada ? "1" : "0");
    if (c.guardada) {
      EXPECT_EQ(One("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO"), "77");
    }
    // The next update sends what was not recorded.
    shop_->ClearFaults();
    shop_->ResetCounts();
    Subir("GOR001");
    EXPECT_EQ(Posts(), c.guardada ? 0 : 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), "1");
  }
}

// A code that could lead out of the picture folder is refused before any
// file is looked at; an unlinked article, an empty folder setting and a
// missing folder send nothing.
TEST_F(ImageUploadTest, ArticleCodesThatLeaveThePictureFolderAreRefused) {
  // A picture where "../x" and "x/.." would lead.
  fs::create_directories(dir_ + "/x");
  WriteJpeg(dir_ + "/x/fuera.jpg");
  WriteJpeg(PicturesDir() + "/suelta.jpg");
  shop_->ResetCounts();
  for (const char* codigo : {"..", "../x", "x/..", "a\\b", "."}) {
    SCOPED_TRACE(codigo);
    const int antes = LogCount(", 0, Sistema, -, Error al exportar imagen: ");
    Subir(codigo);
    EXPECT_EQ(LogCount(", 0, Sistema, -, Error al exportar imagen: "), antes + 1) << MainLog();
  }
  EXPECT_EQ(shop_->TotalCount(), 0);
  // Not linked: one error record, nothing sent.
  WriteJpeg(Carpeta("PAN001") + "/p.jpg");
  Subir("PAN001");
  EXPECT_EQ(LogCount(", 0, Sistema, -, Error al exportar imagen: el artículo PAN001 no está enlazado"), 1);
  // No folder for the article: nothing at all.
  const std::string antes = MainLog();
  Subir("MOC001");
  EXPECT_EQ(MainLog(), antes);
  // No picture folder in the ERP: one warning.
  ExecCompany("DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath'");
  Subir("GOR001");
  EXPECT_EQ(LogCount(", 1, Sistema, -, La ruta por defecto de imágenes se encuentra vacía. Vuelve a seleccionarla "
                     "en Ordalis ERP"),
            1);
  EXPECT_EQ(shop_->TotalCount(), 0);
}

// A picture folder the service cannot read (here a loop of links, which no
// account can follow, root included; without root, also a picture folder
// without permission) is said once, as what it is, and nothing is posted.
// A product update with "Eliminar Imagenes" says nothing more of the same
// folder (neither the upload nor the clean-up), and the product itself is
// sent but stays pending until its pictures can go.
TEST_F(ImageUploadTest, AnUnreadableFolderIsSaidOnceAsSuch) {
  const std::string ilegible = ", 0, Sistema, -, Error al exportar imagen: no se puede leer la carpeta de imágenes ";
  const auto comprobar = [&](const std::string& articulo, int veces) {
    EXPECT_EQ(LogCount(ilegible + PicturesDir() + "/" + articulo + " del artículo " + articulo + " ("), veces)
        << MainLog();
    EXPECT_EQ(LogCount("no es un nombre de carpeta válido"), 0);
    EXPECT_EQ(LogCount("No se puede leer la ruta de imágenes"), 0);
    EXPECT_EQ(Posts(), 0);
  };
  fs::create_symlink("GOR001", PicturesDir() + "/GOR001");
  shop_->ResetCounts();
  Subir("GOR001");
  comprobar("GOR001", 1);

  Settings({{"PrestaShop", "Eliminar Imagenes", "1"}});
  ExecCompany("UPDATE ARTICULO SET TARIFA1 = 12.10 WHERE ARTICULO_ = 'GOR001'");
  ActualizarProductosProgramado(modulo_, {});
  comprobar("GOR001", 1);
  EXPECT_EQ(Sinc("GOR001"), "N");
  EXPECT_EQ(shop_->Count("PUT", "products"), 1);
  EXPECT_EQ(shop_->Count("DELETE", "images/products"), 0);

  if (::geteuid() != 0) {
    // No search permission on the picture folder itself.
    WriteJpeg(Carpeta("CAM001") + "/c.jpg");
    fs::permissions(PicturesDir(), fs::perms::none);
    Subir("CAM001");
    fs::permissions(PicturesDir(), fs::perms::owner_all);
    comprobar("CAM001", 1);
  }
}

// The key goes as the basic-authentication user with the first request, and
// in the upload's URL (percent-encoded, so that a key with reserved
// characters reaches the shop whole) only where "Url webservice" asks for
// it: a key in a URL lands in access logs. No log record shows it.
TEST_F(ImageUploadTest, TheKeyGoesAsBasicUserInTheUrlOnlyWhenAskedAndIsNeverLogged) {
  const std::string clave = "K3y+with/odd=chars&more?#";
  StartShop(clave);
  WriteJpeg(Carpeta("GOR001") + "/k.jpg");
  for (const char* stream : {"0", "1"})
    for (const char* enUrl : {"0", "1"}) {
      SCOPED_TRACE(std::string(stream) + "/" + enUrl);
      ExecCompany("DELETE FROM PS_IMAGEN_ARTICULO");
      Settings({{"PrestaShop", "URL PrestaShop", shop_->BaseUrl()}, {"PrestaShop", "Webservice API Key", clave},
                {"PrestaShop", "Imagen Stream", stream}, {"PrestaShop", "Url webservice", enUrl}});
      shop_->ResetCounts();
      Subir("GOR001");
      ASSERT_EQ(Posts(), 1) << MainLog();  // no 401 round trip
      for (const auto& r : shop_->Requests()) {
        if (r.method != "POST") continue;
        EXPECT_TRUE(r.keyValid);
        EXPECT_EQ(r.keySource, std::string(enUrl) == "1" ? "ws_key" : "basic");
        EXPECT_EQ(r.target.find("ws_key") != std::string::npos, std::string(enUrl) == "1") << r.target;
      }
      EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), "1");
    }
  // A failed request and a refused key: the records carry no key.
  ExecCompany("DELETE FROM PS_IMAGEN_ARTICULO");
  qv::shop::Fault f;
  f.method = "POST";
  f.drop = true;
  f.times = 2;
  shop_->AddFault(f);
  Subir("GOR001");
  Settings({{"PrestaShop", "URL PrestaShop", shop_->BaseUrl()}, {"PrestaShop", "Webservice API Key", clave + "x"},
            {"PrestaShop", "Imagen Stream", "1"}});
  shop_->ClearFaults();
  Subir("GOR001");
  EXPECT_EQ(LogCount(", 2, Sistema, -, Error al añadir la imagen k.jpg: HTTP/1.1 401 Unauthorized"), 1) << MainLog();
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO"), "0");
  for (const std::string& log : {MainLog(), UserLog()}) {
    EXPECT_EQ(log.find("K3y"), std::string::npos);
    EXPECT_EQ(log.find("K3y%2Bwith"), std::string::npos);
  }
}

TEST(PictureNames, ExtensionsAreComparedExactly) {
  for (const char* si : {"a.jpg", "a.b.png", "x.jpeg", "y.bmp"}) EXPECT_TRUE(EsExtensionImagen(si)) << si;
  for (const char* no : {"FOTO.JPG", "a.Png", "a.jpg.txt", "jpg", "a.", "a.gif"}) EXPECT_FALSE(EsExtensionImagen(no)) << no;
}

}  // namespace
}  // namespace qv::service::testing
