/*
 * Runs one table of file names through EsExtensionImagen and compares the verdict with the one
 * each rule expects, so a name that the two rules judge differently shows up in a single row.
 */
#include "core/PictureFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::core {
namespace {

// The two rules side by side: the service's (four extensions, as written)
// and the export's (three, in any case).
TEST(PictureFilesTest, TheServiceAndTheExportRules) {
  struct Case {
    const char* nombre;
    bool servicio, exportacion;
  };
  // The odd rows fix what an extension is: it starts at the last dot (a.b.png passes, a.jpg.txt
  // fails), and a dot in a folder's name does not count.
  const std::vector<Case> cases = {
      {"a.jpg", true, true},       {"a.b.png", true, true},    {"x.jpeg", true, true},
      {"y.bmp", true, false},      {"FOTO.JPG", false, true},  {"foto.JPEG", false, true},
      {"a.Png", false, true},      {"Y.BMP", false, false},    {"a.jpg.txt", false, false},
      {"jpg", false, false},       {"a.", false, false},       {"a.gif", false, false},
      {".jpg", true, true},        {"", false, false},         {"a.jpgx", false, false},
      {"carpeta.jpg/a", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(EsExtensionImagen(c.nombre), c.servicio);
    // The short call above must mean exactly this list and this comparison.
    EXPECT_EQ(EsExtensionImagen(c.nombre, kExtensionesImagenServicio, TComparacionExtension::Exacta), c.servicio);
    EXPECT_EQ(EsExtensionImagen(c.nombre, kExtensionesImagenExportacion, TComparacionExtension::SinMayusculas),
              c.exportacion);
  }
}

}  // namespace
}  // namespace qv::core
