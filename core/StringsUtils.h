// Text and number helpers shared by the business objects and the connector:
// the rounding rule of money amounts, percentages and quantities, the
// zero-padded numbers of document references and the small text helpers
// behind them. All are pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Exception.h"

namespace qv::core {

// An index or range outside what a text allows (Capitalize of "").
class ERangeError : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

// Half away from zero at the given decimal (may be 0 or negative), each
// step in double precision: |x|·10ⁿ, + 0.5, floor, ÷ 10ⁿ, the sign back.
double RedondearDecimales(int decimales, double valor);

// valor · (1 + porcentaje / 100) rounded to the decimals; with aCinco the
// last decimal then goes to the nearer multiple of 5 (ties down). Never
// negative.
double IncrementarPorcentaje(bool aCinco, int16_t decimales, double valor, double porcentaje);

// Blanks removed, leading zeros removed, then zeros in front up to the
// width; a longer result is never cut.
std::string FormatearNumeroConCeros(std::string_view numero, int ancho);

// The text without any byte equal to c.
std::string QuitarCaracter(std::string_view texto, char c);
// The text without its leading occurrences of c (blanks and control
// characters behind them go too).
std::string QuitarCaracterInicial(std::string_view texto, char c);
// Trimmed and without any blank inside.
std::string QuitarEspacios(std::string_view texto);
// '0' in front up to the width.
std::string RellenarConCeros(std::string_view texto, int ancho);
// Lower case with its first character in upper case; ERangeError for "".
std::string Capitalize(std::string_view texto);

}  // namespace qv::core
