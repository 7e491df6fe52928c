/*
 * Reads the text of a shop element's child as an id or a number, and raises an exception quoting
 * the field, the element and the text when it cannot.
 */
#include <charconv>
#include <cmath>

#include "platform/runtime/Exception.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ImportSupport.h"

// The ids and numbers of shop elements, read as outside input.
namespace qv::transform {

namespace {

std::string NombreDe(const qv::XmlNode& elemento) {
  return elemento ? elemento.NodeName() : std::string("(sin elemento)");
}

}  // namespace

// The whole trimmed text must be digits: "12a" stops the conversion early, "+5" does not start it
// and 2147483648 overflows, so all three are refused, as are empty text and negatives. 0 is
// accepted.
int32_t IdDeElemento(const qv::XmlNode& elemento, const std::string& campo) {
  const std::string texto = qv::Trim(elemento.FindNode(campo).Text());
  int32_t valor = 0;
  const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (texto.empty() || ec != std::errc() || fin != texto.data() + texto.size() || valor < 0) {
    throw qv::Exception("El elemento " + campo + " de " + NombreDe(elemento) + " no es un identificador válido: '" +
                        texto + "'");
  }
  return valor;
}

// The parameter que is the subject of the error sentence, so it should name where the text came
// from.
double NumeroDeTexto(const std::string& textoOriginal, const std::string& que) {
  const std::string texto = qv::Trim(textoOriginal);
  double valor = 0;
  if (!qv::TextToReal(texto, valor))
    throw qv::Exception(que + " no es un número: '" + texto + "'");
  return valor;
}

double NumeroDeElemento(const qv::XmlNode& elemento, const std::string& campo) {
  return NumeroDeTexto(elemento.FindNode(campo).Text(), "El elemento " + campo + " de " + NombreDe(elemento));
}

}  // namespace qv::transform
