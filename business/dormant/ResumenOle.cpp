/*
 * Extracts the text properties of an OLE compound file's summary. CRPEGetSummaryInfo reads the
 * whole file into memory and hands the bytes to Compuesto, whose constructor builds the sector
 * tables, the directory and the mini stream; Flujo then looks up one stream by name. Propiedades
 * parses that stream into texts by identifier and passes them through AUtf8. CRPEGetSummary turns
 * the result into labelled lines. Structural damage surfaces as qv::Exception, while a missing
 * summary stream is an ordinary null result.
 */
#include "business/dormant/ResumenOle.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// Ends a sector chain. Loops stop at any value from here up, which takes in kLibre; a smaller
// number outside the table is an error, not an end.
constexpr uint32_t kFinCadena = 0xFFFFFFFE;
constexpr uint32_t kLibre = 0xFFFFFFFF;

class Compuesto {
 public:
  // The order of the steps matters: the shifts give Tamano and Posicion their values, LeerCadena
  // needs the finished fat_, and the mini stream is located through the root entry of directorio_.
  explicit Compuesto(std::vector<uint8_t> datos) : d_(std::move(datos)) {
    static const uint8_t kFirma[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The 512-byte minimum also covers the header reads below, as U16 checks no bounds: the last
    // of the 109 FAT entries ends at 0x4C + 4 * 109 = 512.
    if (d_.size() < 512 || std::memcmp(d_.data(), kFirma, 8) != 0) Error();
    desplazamiento_ = U16(0x1E);
    miniDesplazamiento_ = U16(0x20);
    // Both are powers of two: 9 means 512-byte sectors. At least 7 lets a sector hold a whole
    // 128-byte directory entry.
    if (desplazamiento_ < 7 || desplazamiento_ > 16 || miniDesplazamiento_ > desplazamiento_) Error();
    corte_ = U32(0x38);
    // The FAT sectors: the first 109 in the header, the rest in the DIFAT.
    const uint32_t numFat = U32(0x2C);
    std::vector<uint32_t> sectoresFat;
    for (uint32_t i = 0; i < 109 && sectoresFat.size() < numFat; ++i) sectoresFat.push_back(U32(0x4C + 4 * i));
    uint32_t difat = U32(0x44);
    const uint32_t porSector = Tamano() / 4;
    // A DIFAT sector holds FAT sector numbers and, in its last word, the next DIFAT sector: 127
    // numbers and a link for 512 bytes. The limit on n ends a chain that loops.
    for (uint32_t n = 0; difat < kFinCadena && sectoresFat.size() < numFat && n < 1u << 20; ++n) {
      const size_t base = Posicion(difat);
      for (uint32_t i = 0; i + 1 < porSector && sectoresFat.size() < numFat; ++i) {
        sectoresFat.push_back(U32(base + 4 * i));
      }
      difat = U32(base + 4 * (porSector - 1));
    }
    // Joined in list order, because fat_ is indexed by sector number: with 512-byte sectors, the
    // second FAT sector describes sectors 128 to 255.
    for (uint32_t s : sectoresFat) {
      const size_t base = Posicion(s);
      for (uint32_t i = 0; i < porSector; ++i) fat_.push_back(U32(base + 4 * i));
    }
    // The directory is read to the end of its chain, so the total of 0 passed here is ignored.
    directorio_ = LeerCadena(U32(0x30), fat_, Tamano(), 0, false);
    if (directorio_.size() < 128) Error();
    miniFat_ = Palabras(LeerCadena(U32(0x3C), fat_, Tamano(), 0, false));
    // The first entry is the root, whose start and size describe the mini stream that holds the
    // small streams.
    const uint64_t tamanoRaiz = U32(120, directorio_);
    miniStream_ = LeerCadena(U32(116, directorio_), fat_, Tamano(), tamanoRaiz, true);
  }

  // The stream of that name (compared as stored), or nothing.
  std::optional<std::vector<uint8_t>> Flujo(const std::u16string& nombre) const {
    // Scans the entries in stored order from the second one, without following the directory's
    // tree links.
    for (size_t e = 128; e + 128 <= directorio_.size(); e += 128) {
      if (directorio_[e + 66] != 2) continue;  // streams only
      const uint16_t largo = static_cast<uint16_t>(directorio_[e + 64] | directorio_[e + 65] << 8);
      if (largo < 2 || largo > 64) continue;
      std::u16string n;
      // The stored length counts bytes including the two-byte terminator, which this bound leaves
      // out: a length of 40 gives 19 characters.
      for (size_t i = 0; i + 2 < largo; i += 2) {
        n += static_cast<char16_t>(directorio_[e + i] | directorio_[e + i + 1] << 8);
      }
      if (n != nombre) continue;
      const uint32_t inicio = U32(e + 116, directorio_);
      const uint64_t tamano = U32(e + 120, directorio_);
      // Size decides where the start number points: with a cutoff of 4096, a 4095-byte stream lies
      // in the mini stream and a 4096-byte one in ordinary sectors.
      if (tamano < corte_) {
        return LeerMini(inicio, tamano);
      }
      return LeerCadena(inicio, fat_, Tamano(), tamano, true);
    }
    return std::nullopt;
  }

 private:
  [[noreturn]] static void Error() { throw qv::Exception("No es un documento compuesto válido"); }
  uint32_t Tamano() const { return 1u << desplazamiento_; }
  // The header takes the place of one sector, hence the + 1: with 512-byte sectors, sector 0
  // starts at 512 and sector 2 at 1536. A sector that runs past the end of the file raises.
  size_t Posicion(uint32_t sector) const {
    const size_t p = (static_cast<size_t>(sector) + 1) << desplazamiento_;
    if (p + Tamano() > d_.size()) Error();
    return p;
  }
  uint16_t U16(size_t p) const { return static_cast<uint16_t>(d_[p] | d_[p + 1] << 8); }
  uint32_t U32(size_t p) const { return U32(p, d_); }
  static uint32_t U32(size_t p, const std::vector<uint8_t>& v) {
    if (p + 4 > v.size()) Error();
    return static_cast<uint32_t>(v[p]) | static_cast<uint32_t>(v[p + 1]) << 8 |
           static_cast<uint32_t>(v[p + 2]) << 16 | static_cast<uint32_t>(v[p + 3]) << 24;
  }
  static std::vector<uint32_t> Palabras(const std::vector<uint8_t>& v) {
    std::vector<uint32_t> w;
    for (size_t p = 0; p + 4 <= v.size(); p += 4) w.push_back(U32(p, v));
    return w;
  }
  // The sectors of a chain, in the file (or in the mini stream), joined; cut
  // to the size when conTamano.
  std::vector<uint8_t> LeerCadena(uint32_t s, const std::vector<uint32_t>& fat, uint32_t tamano,
                                  uint64_t total, bool conTamano) const {
    std::vector<uint8_t> out;
    for (size_t pasos = 0; s < kFinCadena && s != kLibre; ++pasos) {
      // A chain with more steps than the table has entries must be looping, so it raises instead
      // of growing out without end.
      if (pasos > fat.size() || s >= fat.size()) Error();
      const size_t p = Posicion(s);
      out.insert(out.end(), d_.begin() + static_cast<std::ptrdiff_t>(p),
                 d_.begin() + static_cast<std::ptrdiff_t>(p + tamano));
      s = fat[s];
    }
    if (conTamano) {
      // A chain shorter than the declared size raises; a longer one loses its padding. For 5000
      // bytes, ten 512-byte sectors give 5120, cut to 5000.
      if (out.size() < total) Error();
      out.resize(static_cast<size_t>(total));
    }
    return out;
  }
  // Mini sectors are counted from the start of miniStream_, with no header to skip: with 64-byte
  // ones, number 3 starts at 192. Reading stops once total is reached, so a total of 0 gives an
  // empty stream.
  std::vector<uint8_t> LeerMini(uint32_t s, uint64_t total) const {
    const size_t tamano = size_t{1} << miniDesplazamiento_;
    std::vector<uint8_t> out;
    for (size_t pasos = 0; s < kFinCadena && s != kLibre && out.size() < total; ++pasos) {
      const size_t p = static_cast<size_t>(s) * tamano;
      if (pasos > miniFat_.size() || s >= miniFat_.size() || p + tamano > miniStream_.size()) Error();
      out.insert(out.end(), miniStream_.begin() + static_cast<std::ptrdiff_t>(p),
                 miniStream_.begin() + static_cast<std::ptrdiff_t>(p + tamano));
      s = miniFat_[s];
    }
    if (out.size() < total) Error();
    out.resize(static_cast<size_t>(total));
    return out;
  }

  std::vector<uint8_t> d_;
  uint16_t desplazamiento_ = 9;
  uint16_t miniDesplazamiento_ = 6;
  uint32_t corte_ = 4096;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> miniFat_;
  std::vector<uint8_t> directorio_;
  std::vector<uint8_t> miniStream_;
};

uint32_t Leer32(const std::vector<uint8_t>& v, size_t p) {
  if (p + 4 > v.size()) throw qv::Exception("Conjunto de propiedades dañado");
  return static_cast<uint32_t>(v[p]) | static_cast<uint32_t>(v[p + 1]) << 8 |
         static_cast<uint32_t>(v[p + 2]) << 16 | static_cast<uint32_t>(v[p + 3]) << 24;
}

// Returns the text unchanged when iconv does not know the code page. Page 0 is taken as 1252.
std::string AUtf8(const std::string& texto, uint32_t paginaCodigos) {
  if (paginaCodigos == 65001 || texto.empty()) return texto;
  const std::string origen = "CP" + std::to_string(paginaCodigos == 0 ? 1252 : paginaCodigos);
  iconv_t cd = iconv_open("UTF-8", origen.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return texto;
  // Four bytes of room per input byte suffice, as a UTF-8 character takes at most four.
  std::string out(texto.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(texto.data());
  size_t quedan = texto.size();
  char* dst = out.data();
  size_t libre = out.size();
  iconv(cd, &in, &quedan, &dst, &libre);
  iconv_close(cd);
  // iconv has lowered libre by what it wrote: byte 0xE9 in CP1252 gets 8 bytes of room, uses 2 and
  // leaves a size of 2.
  out.resize(out.size() - libre);
  return out;
}

// The 8-bit text properties of the first section, by identifier.
std::map<uint32_t, std::string> Propiedades(const std::vector<uint8_t>& s) {
  std::map<uint32_t, std::string> textos;
  // The first section's offset follows the 28-byte header and a 16-byte format identifier.
  // Property offsets count from the section's start, not the stream's.
  const size_t seccion = Leer32(s, 28 + 16);
  const uint32_t numero = Leer32(s, seccion + 4);
  uint32_t pagina = 1252;
  for (uint32_t i = 0; i < numero && i < 4096; ++i) {
    const uint32_t id = Leer32(s, seccion + 8 + 8 * i);
    const size_t p = seccion + Leer32(s, seccion + 12 + 8 * i);
    const uint32_t tipo = Leer32(s, p) & 0xFFFF;
    // The mask reads the 16-bit value as unsigned, so UTF-8's 65001 (0xFDE9) does not turn
    // negative.
    if (id == 1 && tipo == 2) pagina = Leer32(s, p + 4) & 0xFFFF;  // VT_I2 code page
    if (tipo != 30) continue;                                    // VT_LPSTR
    const uint32_t largo = Leer32(s, p + 4);
    if (p + 8 + largo > s.size()) throw qv::Exception("Conjunto de propiedades dañado");
    std::string t(reinterpret_cast<const char*>(s.data() + p + 8), largo);
    // The stored length may include the terminator and padding, so the text ends at its first zero
    // byte.
    const size_t cero = t.find('\0');
    if (cero != std::string::npos) t.resize(cero);
    textos[id] = t;
  }
  // Converted after the loop because the code page property may come later in the table than the
  // texts.
  for (auto& [id, t] : textos) t = AUtf8(t, pagina);
  return textos;
}

}  // namespace

std::string TResumenOle::Texto(uint32_t id) const {
  const auto it = textos_.find(id);
  return it == textos_.end() ? std::string() : it->second;
}

std::unique_ptr<TResumenOle> CRPEGetSummaryInfo(const std::string& fichero) {
  std::ifstream in(fichero, std::ios::binary);
  if (!in) throw qv::Exception("No se puede abrir " + fichero);
  std::vector<uint8_t> datos((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Compuesto compuesto(std::move(datos));
  const auto flujo = compuesto.Flujo(u"\u0005SummaryInformation");
  if (!flujo) return nullptr;
  return std::make_unique<TResumenOle>(Propiedades(*flujo));
}

void CRPEGetSummary(const std::string& fichero, qv::TStringList& lista) {
  // Read before the list is cleared, so a file that raises leaves the caller's list as it was.
  const std::unique_ptr<TResumenOle> resumen = CRPEGetSummaryInfo(fichero);
  lista.Clear();
  if (!resumen) return;
  lista.Add("Title=" + resumen->Texto(2));
  lista.Add("Subject=" + resumen->Texto(3));
  lista.Add("Author=" + resumen->Texto(4));
  lista.Add("Comments=" + resumen->Texto(6));
  lista.Add("KeyWords=" + resumen->Texto(5));
}

}  // namespace qv::business
