/*
 * Reads ports out of text and words the refusal of those that are not valid. LeerPuertoGuardado
 * joins the two for a stored setting and returns either a port or an error, never both.
 */
#include "core/PortSettings.h"

#include <charconv>
#include <string_view>

namespace qv::core {

std::optional<int> Puerto(const std::string& text) {
  std::string_view t(text);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // Digits only, so "-80", "+80" and "80 81" are refused, as is a tab, since only spaces are
  // trimmed above.
  if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Leading zeros read as the number they pad; a run of digits too long
  // for an int is no port either.
  int v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || v < 1 || v > 65535) return std::nullopt;
  return v;
}

std::string TextoPuertoNoValido(const std::string& value) {
  return "'" + value + "' no es un puerto válido (de 1 a 65535)";
}

std::string TextoPuertoGuardadoNoValido(const std::string& value, const std::string& section, const std::string& key,
                                        const std::string& file) {
  return TextoPuertoNoValido(value) + ": es el valor de \"" + key + "\" (sección \"" + section + "\") en " + file;
}

PuertoGuardado LeerPuertoGuardado(const qv::IniFile& ini, const std::string& section, const std::string& key,
                                  int def) {
  const std::string value = ini.ReadString(section, key, "");
  // The default is returned as given, without a range check.
  if (value.find_first_not_of(' ') == std::string::npos) return {def, {}};
  if (const auto p = Puerto(value)) return {*p, {}};
  // Quotes the stored text untrimmed, just as it stands in the file.
  return {std::nullopt, TextoPuertoGuardadoNoValido(value, section, key, ini.FileName())};
}

}  // namespace qv::core
