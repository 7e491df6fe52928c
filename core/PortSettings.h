// Ports kept in the settings file ("PuertoServidor", "PuertoEmpresa",
// "HttpPort", "SMTPPort"): what a port is, and how one that is not a port
// is told, in the same words by the data module, the service and the
// panel's forms.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/IniFile.h"

namespace qv::core {

// The port a text holds: 1 to 65535 in decimal digits (blanks around
// allowed); nothing otherwise.
std::optional<int> Puerto(const std::string& text);

// What refuses a port that is not one: "'5a7' no es un puerto válido (de 1
// a 65535)", the same for every port.
std::string TextoPuertoNoValido(const std::string& value);

// The same for a stored one, naming where it is kept: "'5a7' no es un
// puerto válido (de 1 a 65535): es el valor de "PuertoEmpresa" (sección
// "PrestaShop") en /…/Quiventa.ini".
std::string TextoPuertoGuardadoNoValido(const std::string& value, const std::string& section, const std::string& key,
                                        const std::string& file);

// A port read from the settings file.
struct PuertoGuardado {
  // The port to use: the stored one, or the default when the key is
  // missing or empty; nothing when the stored text is no port.
  std::optional<int> puerto;
  // Empty, or TextoPuertoGuardadoNoValido when the stored text is no port.
  std::string error;
};
PuertoGuardado LeerPuertoGuardado(const qv::IniFile& ini, const std::string& section, const std::string& key,
                                  int def);

}  // namespace qv::core
