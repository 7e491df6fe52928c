// The summary of OLE compound files the test writes: a small compound file
// with the summary-information property set in the mini stream, or (when it
// is large) in sectors of its own.
#include "business/dormant/ResumenOle.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Writes little-endian and grows the buffer when needed, so passing b.size() as the position
// appends the value.
void Pon32(Bytes& b, size_t p, uint32_t v) {
  if (b.size() < p + 4) b.resize(p + 4);
  for (int i = 0; i < 4; ++i) b[p + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Unlike Pon32 it does not grow the buffer: both bytes must already exist.
void Pon16(Bytes& b, size_t p, uint16_t v) {
  b[p] = static_cast<uint8_t>(v);
  b[p + 1] = static_cast<uint8_t>(v >> 8);
}

// A property set with a code page (1252) and the 8-bit texts by identifier.
Bytes ConjuntoPropiedades(const std::map<uint32_t, std::string>& textos) {
  Bytes props;  // the section's property values
  std::vector<std::pair<uint32_t, uint32_t>> indice;
  // The section starts with its size and property count, 8 bytes, then 8 bytes of index per
  // property, the code page included. Two texts give 8 + 8 * 3 = 32, so the code page value sits
  // at offset 32 and the first text at 40.
  const size_t cabeceraSeccion = 8 + 8 * (textos.size() + 1);
  indice.emplace_back(1, static_cast<uint32_t>(cabeceraSeccion + props.size()));
  Pon32(props, props.size(), 2);
  Pon32(props, props.size(), 1252);
  for (const auto& [id, t] : textos) {
    indice.emplace_back(id, static_cast<uint32_t>(cabeceraSeccion + props.size()));
    Pon32(props, props.size(), 30);
    // The length counts the closing zero, so "T" is stored with length 2.
    Pon32(props, props.size(), static_cast<uint32_t>(t.size() + 1));
    for (char c : t) props.push_back(static_cast<uint8_t>(c));
    // After the closing zero come more zeros up to a multiple of four, so the next value starts
    // aligned. They are not part of the stored length.
    props.push_back(0);
    while (props.size() % 4) props.push_back(0);
  }
  Bytes s(48, 0);
  Pon16(s, 0, 0xFFFE);
  Pon32(s, 24, 1);
  // The section begins at byte 48, right after this header; the offsets in the index count from
  // there and not from the start of the stream.
  Pon32(s, 44, 48);
  Pon32(s, 48, static_cast<uint32_t>(cabeceraSeccion + props.size()));
  Pon32(s, 52, static_cast<uint32_t>(indice.size()));
  // The index must be complete before the values are appended: it ends at 48 + cabeceraSeccion,
  // exactly where the offsets expect the first value.
  for (size_t i = 0; i < indice.size(); ++i) {
    Pon32(s, 56 + 8 * i, indice[i].first);
    Pon32(s, 60 + 8 * i, indice[i].second);
  }
  s.insert(s.end(), props.begin(), props.end());
  return s;
}

// A compound file of 512-byte sectors with one stream of that name.
Bytes Compuesto(const std::u16string& nombre, Bytes flujo) {
  constexpr uint32_t kFin = 0xFFFFFFFE;
  // A stream under 4096 bytes goes into the mini stream. The same limit is written into the header
  // at 0x38, and the two must agree or a reader would look in the wrong place.
  const bool mini = flujo.size() < 4096;
  Bytes f(512, 0);
  const uint8_t firma[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(firma, firma + 8, f.begin());
  Pon16(f, 0x18, 0x3E);
  Pon16(f, 0x1A, 3);
  Pon16(f, 0x1C, 0xFFFE);
  // Sector sizes are stored as powers of two: 9 gives 512-byte sectors and 6 gives 64-byte mini
  // sectors.
  Pon16(f, 0x1E, 9);
  Pon16(f, 0x20, 6);
  Pon32(f, 0x2C, 1);
  Pon32(f, 0x30, 1);
  Pon32(f, 0x38, 4096);
  Pon32(f, 0x3C, mini ? 2 : kFin);
  Pon32(f, 0x40, mini ? 1 : 0);
  Pon32(f, 0x44, kFin);
  // The first slot says that the allocation table is in sector 0; the other 108 are marked unused.
  Pon32(f, 0x4C, 0);
  for (int i = 1; i < 109; ++i) Pon32(f, 0x4C + 4 * i, 0xFFFFFFFF);

  // Sector 0 holds the allocation table, 1 the directory and 2 the mini allocation table, so data
  // starts at 3. Sector 2 is written even for a large stream, which keeps this number the same in
  // both cases.
  const uint32_t primeroDatos = 3;
  // Rounds up to whole sectors: 5000 bytes take 10 of 512, while 100 bytes take 2 mini sectors,
  // which fit in one normal sector.
  const size_t sectoresDatos = (flujo.size() + (mini ? 63 : 511)) / (mini ? 64 : 512);
  const size_t sectoresContenedor = mini ? (sectoresDatos * 64 + 511) / 512 : sectoresDatos;
  Bytes fat(512, 0xFF);
  Pon32(fat, 0, 0xFFFFFFFD);
  Pon32(fat, 4, kFin);
  Pon32(fat, 8, kFin);
  // Links each data sector to the next and closes the chain at the last. Ten sectors run from 3 to
  // 12, with the end mark in the entry for 12.
  for (size_t i = 0; i < sectoresContenedor; ++i) {
    Pon32(fat, 4 * (primeroDatos + i), i + 1 < sectoresContenedor ? primeroDatos + i + 1 : kFin);
  }
  Bytes dir(512, 0);
  const auto entrada = [&dir](size_t n, const std::u16string& nom, uint8_t tipo, uint32_t inicio,
                              uint32_t tamano) {
    const size_t e = n * 128;
    for (size_t i = 0; i < nom.size(); ++i) Pon16(dir, e + 2 * i, nom[i]);
    // The name length is in bytes and includes the closing zero, so the 8 letters of "Contents"
    // give 18.
    Pon16(dir, e + 64, static_cast<uint16_t>(2 * (nom.size() + 1)));
    dir[e + 66] = tipo;
    Pon32(dir, e + 68, 0xFFFFFFFF);
    Pon32(dir, e + 72, 0xFFFFFFFF);
    // The root points to entry 1 as its child; without this link the stream could not be found
    // from the root.
    Pon32(dir, e + 76, n == 0 ? 1 : 0xFFFFFFFF);
    Pon32(dir, e + 116, inicio);
    Pon32(dir, e + 120, tamano);
  };
  // For a small stream the root entry holds the start and size of the mini stream container, and
  // the stream's own start counts mini sectors inside it.
  entrada(0, u"Root Entry", 5, mini ? primeroDatos : kFin,
          mini ? static_cast<uint32_t>(sectoresDatos * 64) : 0);
  entrada(1, nombre, 2, mini ? 0 : primeroDatos, static_cast<uint32_t>(flujo.size()));
  Bytes miniFat(512, 0xFF);
  for (size_t i = 0; mini && i < sectoresDatos; ++i) {
    Pon32(miniFat, 4 * i, i + 1 < sectoresDatos ? static_cast<uint32_t>(i + 1) : kFin);
  }
  // Padding to full sectors must wait until the directory entry has recorded the real stream size.
  flujo.resize(sectoresContenedor * 512, 0);
  // The order of these inserts is what gives the sectors their numbers.
  f.insert(f.end(), fat.begin(), fat.end());
  f.insert(f.end(), dir.begin(), dir.end());
  f.insert(f.end(), miniFat.begin(), miniFat.end());
  f.insert(f.end(), flujo.begin(), flujo.end());
  return f;
}

class ResumenOleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char plantilla[] = "/tmp/qv-ole-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    carpeta_ = plantilla;
  }
  void TearDown() override { fs::remove_all(carpeta_); }
  std::string Escribir(const Bytes& b) {
    const std::string ruta = carpeta_ + "/f" + std::to_string(n_++) + ".rpt";
    std::ofstream(ruta, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                               static_cast<std::streamsize>(b.size()));
    return ruta;
  }
  // Starts from a list with an old line, so a result that merely added to it would differ from the
  // expected lines.
  std::vector<std::string> Leer(const std::string& ruta) {
    qv::TStringList l;
    l.Add("viejo");
    CRPEGetSummary(ruta, l);
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
    return v;
  }
  std::string carpeta_;
  int n_ = 0;
};

TEST_F(ResumenOleTest, ReadsTheSummaryFromTheMiniStreamAndFromSectors) {
  const std::map<uint32_t, std::string> textos = {
      {2, "Ventas"}, {3, "Resumen"}, {4, "Jos\xe9"}, {5, "clave"}, {6, "Notas"}};
  const std::vector<std::string> esperado = {"Title=Ventas", "Subject=Resumen",
                                             "Author=José", "Comments=Notas", "KeyWords=clave"};
  const Bytes conjunto = ConjuntoPropiedades(textos);
  EXPECT_EQ(Leer(Escribir(Compuesto(u"\u0005SummaryInformation", conjunto))), esperado);
  Bytes grande = conjunto;
  // The added zeros push the stream past 4096 bytes and so into normal sectors. The sizes and
  // offsets in the set are unchanged, so the same lines are expected.
  grande.resize(5000, 0);
  EXPECT_EQ(Leer(Escribir(Compuesto(u"\u0005SummaryInformation", grande))), esperado);

  // A property the set lacks gives an empty value.
  EXPECT_EQ(Leer(Escribir(Compuesto(u"\u0005SummaryInformation", ConjuntoPropiedades({{2, "T"}})))),
            (std::vector<std::string>{"Title=T", "Subject=", "Author=", "Comments=", "KeyWords="}));
}

TEST_F(ResumenOleTest, WithoutSummaryTheListIsEmptyAndAnUnreadableFileRaises) {
  // A valid compound file without the summary stream is no error: the old line goes and nothing is
  // added.
  EXPECT_TRUE(Leer(Escribir(Compuesto(u"Contents", Bytes(100, 7)))).empty());
  qv::TStringList l;
  l.Add("viejo");
  // 600 bytes of value 1 lack the signature of a compound file.
  EXPECT_THROW(CRPEGetSummary(Escribir(Bytes(600, 1)), l), qv::Exception);
  EXPECT_THROW(CRPEGetSummary(carpeta_ + "/no-existe", l), qv::Exception);
  EXPECT_EQ(l.Count(), 1);  // the list is left as it was before the failure
}

// The property set itself: the caller's own, or none without summary; an
// unreadable file raises.
TEST_F(ResumenOleTest, TheSummaryPropertySetIsHandedToTheCaller) {
  const auto resumen =
      CRPEGetSummaryInfo(Escribir(Compuesto(u"\u0005SummaryInformation", ConjuntoPropiedades({{2, "T"}, {4, "A"}}))));
  ASSERT_NE(resumen, nullptr);
  EXPECT_EQ(resumen->Texto(2), "T");
  EXPECT_EQ(resumen->Texto(4), "A");
  // Identifier 3 was not written, and a missing text reads as empty.
  EXPECT_EQ(resumen->Texto(3), "");
  // Null means a readable file without summary, so callers must test for it as well as handle the
  // exception.
  EXPECT_EQ(CRPEGetSummaryInfo(Escribir(Compuesto(u"Contents", Bytes(100, 7)))), nullptr);
  EXPECT_THROW(CRPEGetSummaryInfo(carpeta_ + "/no-existe"), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
