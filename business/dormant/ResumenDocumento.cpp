/*
 * Extracts five descriptive properties from an Office document, which is a zip archive, into a
 * list of key=value lines. The core properties entry is read whole into memory, and each value is
 * then cut out by plain text search for its tags, not by an XML parser. Entities such as &amp;
 * therefore stay as written, and an opening tag carrying attributes is not matched.
 */
#include "business/dormant/ResumenDocumento.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// Changes bytes one for one, so a position found in the lowered copy is also valid in the original
// text. The unsigned char parameter matters because tolower is undefined for negative values.
std::string Minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The text before the closing tag (all of it without one), then the part of
// that after the opening tag (nothing without one); tags in any case.
std::string Valor(const std::string& texto, const std::string& abre, const std::string& cierra) {
  // For "<dc:title>Plan</dc:title>", the closing tag is found at 14, the text before it is
  // "<dc:title>Plan", and skipping the 10 characters of the opening tag leaves "Plan" in its
  // original case.
  const std::string bajo = Minusculas(texto);
  const size_t fin = bajo.find(Minusculas(cierra));
  const std::string antes = texto.substr(0, fin);
  const size_t inicio = Minusculas(antes).find(Minusculas(abre));
  if (inicio == std::string::npos) return std::string();
  return antes.substr(inicio + abre.size());
}

// Discarding closes the archive without writing anything back.
struct CerrarZip {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct CerrarEntrada {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string LeerEntrada(const std::string& fichero, const char* entrada) {
  int error = 0;
  std::unique_ptr<zip_t, CerrarZip> zip(zip_open(fichero.c_str(), ZIP_RDONLY, &error));
  if (!zip) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    // The message is copied into a string first because zip_error_fini releases the text it points
    // to.
    const std::string mensaje = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw qv::Exception(fichero + ": " + mensaje);
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip.get(), entrada, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
    throw qv::Exception(fichero + ": " + zip_strerror(zip.get()));
  }
  // Declared after the archive, so it is destroyed first and the entry closes before its archive
  // does.
  std::unique_ptr<zip_file_t, CerrarEntrada> f(zip_fopen(zip.get(), entrada, 0));
  if (!f) throw qv::Exception(fichero + ": " + zip_strerror(zip.get()));
  std::string datos(static_cast<size_t>(st.size), '\0');
  zip_uint64_t leidos = 0;
  // One read may return fewer bytes than asked, so reading continues until the declared size is
  // reached; an entry of size 0 skips the loop and gives an empty string.
  while (leidos < st.size) {
    const zip_int64_t n = zip_fread(f.get(), datos.data() + leidos, st.size - leidos);
    if (n <= 0) throw qv::Exception(fichero + ": " + zip_file_strerror(f.get()));
    leidos += static_cast<zip_uint64_t>(n);
  }
  return datos;
}

}  // namespace

void Office_GetSummary(const std::string& fichero, qv::TStringList& lista) {
  // Cleared before the file is opened, so a failed read leaves the list empty rather than holding
  // an earlier document's values.
  lista.Clear();
  const std::string xml = LeerEntrada(fichero, "docProps/core.xml");
  static const struct {
    const char* clave;
    const char* abre;
    const char* cierra;
  } kCampos[] = {
      {"Title=", "<dc:title>", "</dc:title>"},
      {"Subject=", "<dc:subject>", "</dc:subject>"},
      {"Author=", "<dc:creator>", "</dc:creator>"},
      {"Comments=", "<dc:description>", "</dc:description>"},
      {"KeyWords=", "<cp:keywords>", "</cp:keywords>"},
  };
  // The list always gets five lines in table order; a missing property still adds its key with
  // nothing after the equals sign.
  for (const auto& c : kCampos) lista.Add(c.clave + Valor(xml, c.abre, c.cierra));
}

}  // namespace qv::business
