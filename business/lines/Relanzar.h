// How the lines and the series hand a failure on: the caller gets the
// failure with the operation's own text in front ("Update - Línea: ", two
// line breaks, then the original message), of the same kind it was raised
// as, so that a database error keeps Firebird's codes.
#pragma once

#include <string>

namespace qv::business {

// Call inside a catch block: raises the exception being handled again with
// the prefix before its message. Exceptions outside the class library's
// hierarchy pass on unchanged.
[[noreturn]] void RelanzarConTexto(const std::string& prefijo);

}  // namespace qv::business
