/*
 * Rounds numbers and cleans, pads or capitalizes texts. RedondearDecimales scales up and floors,
 * while IncrementarPorcentaje rounds through SimpleRound. The text helpers build on each other,
 * FormatearNumeroConCeros chaining three of them.
 */
#include "core/StringsUtils.h"

#include <cmath>

#include "platform/runtime/StrUtils.h"

namespace qv::core {

namespace {

// The simple rounding of the class library: g·trunc(v/g ± 0.5), g = 10⁻ⁿ.
double SimpleRound(double v, int decimales) {
  const double g = std::pow(10.0, -decimales);
  if (v >= 0) return g * std::trunc(v / g + 0.5);
  return g * std::trunc(v / g - 0.5);
}

// Bytes of the UTF-8 character that starts the text.
size_t FirstCharLength(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  // An invalid lead byte or a cut sequence counts as one byte, keeping the caller's substr in
  // range.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  return n <= s.size() ? n : 1;
}

}  // namespace

double RedondearDecimales(int decimales, double valor) {
  const double f = std::pow(10.0, decimales);
  const bool negativo = valor < 0;
  // The sign comes off first because floor would take -2.5 + 0.5 to -2; this way -2.5 gives -3.
  const double a = std::fabs(valor) * f;
  const double b = a + 0.5;
  const double c = std::floor(b);
  double r = c / f;
  if (negativo) r = r * -1.0;
  return r;
}

double IncrementarPorcentaje(bool aCinco, int16_t decimales, double valor, double porcentaje) {
  double v = SimpleRound(valor * (1 + porcentaje / 100), decimales);
  if (aCinco) {
    const double escala = std::pow(10.0, decimales);
    const double s = escala * v;
    // For s = 12, lo is 10 and hi is 15, and 12 goes to 10; 13 goes to 15.
    const double lo = 5 * SimpleRound((s - 1) / 5, 0);
    const double hi = 5 * SimpleRound((s + 1) / 5, 0);
    v = (s - lo <= hi - s ? lo : hi) / escala;
  }
  return std::fabs(v);
}

std::string QuitarCaracter(std::string_view texto, char c) {
  std::string out;
  out.reserve(texto.size());
  for (char ch : texto)
    if (ch != c) out += ch;
  return out;
}

std::string QuitarCaracterInicial(std::string_view texto, char c) {
  std::string s(texto);
  while (!s.empty() && s[0] == c) {
    // Blanking then trimming also removes blanks between the leading characters: "0 07" without
    // '0' becomes "7".
    s[0] = ' ';
    s = qv::TrimLeft(s);
  }
  return s;
}

std::string QuitarEspacios(std::string_view texto) { return QuitarCaracter(qv::Trim(texto), ' '); }

std::string RellenarConCeros(std::string_view texto, int ancho) {
  std::string out;
  // The sign is tested first, since a negative width cast to size_t would be huge.
  if (ancho > 0 && static_cast<size_t>(ancho) > texto.size()) out.assign(ancho - texto.size(), '0');
  out += texto;
  return out;
}

std::string FormatearNumeroConCeros(std::string_view numero, int ancho) {
  // " 0 012" at width 5 becomes "0012", "12", then "00012"; "000" is emptied and padded back to
  // zeros.
  return RellenarConCeros(QuitarCaracterInicial(QuitarEspacios(numero), '0'), ancho);
}

std::string Capitalize(std::string_view texto) {
  if (texto.empty()) throw ERangeError("Range check error");
  std::string lower = qv::AnsiLowerCase(texto);
  // Measured on the lower-cased text, whose byte lengths may differ from the original's.
  const size_t n = FirstCharLength(lower);
  return qv::AnsiUpperCase(std::string_view(lower).substr(0, n)) + lower.substr(n);
}

}  // namespace qv::core
