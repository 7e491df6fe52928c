/*
 * Gives the XML builders their settings reads, a text cut that respects UTF-8, and the clean-up of
 * unused associations. The settings are fetched anew on each call, and the defaults apply when no
 * settings object is available.
 */
#include "transform/TransformContext.h"

#include <vector>

namespace qv::transform {

int32_t TContextoTransform::Entero(const std::string& clave, int32_t defecto) const {
  const auto ini = settings.Get();
  return ini ? ini->ReadInteger(qv::core::kSeccionPrestaShop, clave, defecto) : defecto;
}

std::string TContextoTransform::IdIdioma() const {
  const auto ini = settings.Get();
  return ini ? ini->ReadString(qv::core::kSeccionPrestaShop, "Id lang", "1") : "1";
}

std::string PrimerosCaracteres(const std::string& texto, size_t n) {
  size_t caracteres = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted. With "año" and n 2, the
  // cut falls at the "o", byte 3, so the "ñ" keeps both its bytes.
  for (size_t i = 0; i < texto.size(); ++i)
    if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80 && caracteres++ == n) return texto.substr(0, i);
  return texto;
}

qv::XmlNode ElementoRecurso(const qv::XmlNode& root, const std::string& nombre) { return root.Child(nombre); }

namespace {

// True when no text below the node holds anything but blanks.
bool SinValor(const pugi::xml_node& n) {
  // Attributes are not looked at, so an element with attributes but no text is still without
  // value.
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      for (const char* p = c.value(); *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    } else if (c.type() == pugi::node_element && !SinValor(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void QuitarAsociacionesVacias(const qv::XmlNode& recurso) {
  const qv::XmlNode asociaciones = recurso.FindNode("associations");
  if (!asociaciones) return;
  // Nodes are gathered first and removed after each loop, because removing the current node would
  // break the step to its next sibling.
  std::vector<pugi::xml_node> vacias;
  for (pugi::xml_node a = asociaciones.Raw().first_child(); a; a = a.next_sibling()) {
    if (a.type() != pugi::node_element) continue;
    std::vector<pugi::xml_node> entradas;
    for (pugi::xml_node e = a.first_child(); e; e = e.next_sibling())
      if (e.type() == pugi::node_element && SinValor(e)) entradas.push_back(e);
    for (const pugi::xml_node& e : entradas) a.remove_child(e);
    // This also catches an association that had no entries from the start. One filled entry is
    // enough to keep it.
    if (!a.find_child([](const pugi::xml_node& c) { return c.type() == pugi::node_element; }))
      vacias.push_back(a);
  }
  for (const pugi::xml_node& a : vacias) asociaciones.Raw().remove_child(a);
  // With no association left, the enclosing element goes too.
  if (!asociaciones.Raw().find_child([](const pugi::xml_node& c) { return c.type() == pugi::node_element; }))
    recurso.RemoveChild(asociaciones);
}

}  // namespace qv::transform
