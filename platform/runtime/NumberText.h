// Numbers as text for machines: SQL, XML, settings files, logs, replies to
// and from other programs. Always '.' as the decimal separator and no
// thousand separators, whatever the C library's locale, the C++ global
// locale or the process's format settings say. What a person reads in the
// ERP's format goes through FloatToStr/FormatFloat (Format.h) instead.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace qv {

// The shortest text that reads back as the same double: "0.1", "15.5",
// "-3", "1e+20"; "inf", "-inf", "nan".
std::string RealToText(double value);

// As printf's "%.*f", "%.*e" and "%.*g" write in the C locale:
// RealToText(15.5, std::chars_format::fixed, 6) is "15.500000",
// RealToText(v, std::chars_format::general, 15) is "%.15g". Precision
// goes up to 60.
std::string RealToText(double value, std::chars_format format, int precision);

// Reads a real written with '.': an optional sign, digits with an optional
// fraction, an optional exponent, blanks around it allowed. The whole text
// must be the number: no thousand separators, no ',' for the point, no
// hexadecimal, "inf" or "nan". A value too small for a double reads as 0; one
// too large is no value.
bool TextToReal(std::string_view text, double& value);

// The same, raising EConvertError ("'abc' no es un valor de coma flotante
// válido") on anything else.
double TextToReal(std::string_view text);

}  // namespace qv
