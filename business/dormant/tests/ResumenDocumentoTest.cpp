// The summary of Office Open XML documents the test writes with libzip.
#include "business/dormant/ResumenDocumento.h"

#include <stdlib.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder of its own, which is removed with its contents afterwards.
class ResumenDocumentoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array and not a string literal, because mkdtemp replaces the X characters in
    // place with the name it chose.
    char plantilla[] = "/tmp/qv-resumen-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    carpeta_ = plantilla;
  }
  void TearDown() override { fs::remove_all(carpeta_); }

  // A zip holding the entry with that text (no entry when nombre is empty).
  std::string Zip(const std::string& nombre, const std::string& texto) {
    const std::string ruta = carpeta_ + "/doc" + std::to_string(n_++) + ".docx";
    int error = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    // The text is stored in the fixture because zip_source_buffer does not copy it: libzip reads
    // the bytes when zip_close writes the archive. The final 0 leaves the memory with the fixture.
    contenidos_.push_back(texto);
    const std::string& datos = contenidos_.back();
    zip_source_t* s = zip_source_buffer(z, datos.data(), datos.size(), 0);
    // An empty nombre falls back to word/document.xml, which gives a readable archive without the
    // core properties part.
    zip_file_add(z, nombre.empty() ? "word/document.xml" : nombre.c_str(), s, ZIP_FL_ENC_UTF_8);
    EXPECT_EQ(zip_close(z), 0);
    return ruta;
  }

  std::string carpeta_;
  int n_ = 0;
  std::vector<std::string> contenidos_;
};

std::vector<std::string> Lineas(const qv::TStringList& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  return v;
}

// The result has five lines in a fixed order, with an empty value for a property that is not
// found. Author comes from dc:creator and Comments from dc:description.
TEST_F(ResumenDocumentoTest, ReadsTheFiveSummaryLinesFromTheCoreProperties) {
  struct Caso {
    const char* nombre;
    std::string xml;
    std::vector<std::string> lineas;
  };
  const std::string cabecera =
      "<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"x\" xmlns:dc=\"y\">";
  const std::vector<Caso> casos = {
      {"every field",
       cabecera + "<dc:title>Informe</dc:title><dc:subject>Ventas</dc:subject>"
                  "<dc:creator>Ana Pérez</dc:creator><dc:description>Notas</dc:description>"
                  "<cp:keywords>a, b</cp:keywords></cp:coreProperties>",
       {"Title=Informe", "Subject=Ventas", "Author=Ana Pérez", "Comments=Notas", "KeyWords=a, b"}},
      {"entities kept, blanks kept, tags in capitals",
       cabecera + "<DC:TITLE> A &amp; B </DC:TITLE></cp:coreProperties>",
       {"Title= A &amp; B ", "Subject=", "Author=", "Comments=", "KeyWords="}},
      {"an attribute on the title hides it",
       cabecera + "<dc:title xml:lang=\"es\">T</dc:title></cp:coreProperties>",
       {"Title=", "Subject=", "Author=", "Comments=", "KeyWords="}},
      {"a missing closing tag runs to the end", cabecera + "<cp:keywords>k1",
       {"Title=", "Subject=", "Author=", "Comments=", "KeyWords=k1"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    qv::TStringList lista;
    // An old line in the list shows that the result replaces the contents and is not appended.
    lista.Add("viejo");
    Office_GetSummary(Zip("docProps/core.xml", c.xml), lista);
    EXPECT_EQ(Lineas(lista), c.lineas);
  }
}

TEST_F(ResumenDocumentoTest, NoArchiveOrNoCorePartRaisesWithTheListCleared) {
  // The unnamed stream is closed at the end of its statement, so the text is on disk before the
  // loop reads it.
  const std::string texto = carpeta_ + "/no.docx";
  { std::ofstream(texto) << "no es un zip"; }
  // Three ways to fail: a file that is no zip, a zip without the core part, and a path that does
  // not exist.
  for (const std::string& ruta : {texto, Zip("", "<x/>"), carpeta_ + "/no-existe.docx"}) {
    SCOPED_TRACE(ruta);
    qv::TStringList lista;
    lista.Add("viejo");
    EXPECT_THROW(Office_GetSummary(ruta, lista), qv::Exception);
    // The list is emptied even though the call fails, so a caller can't count on its old lines
    // after the exception.
    EXPECT_EQ(lista.Count(), 0);
  }
}

}  // namespace
}  // namespace qv::business::testing
