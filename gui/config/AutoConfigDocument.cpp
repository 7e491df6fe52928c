/*
 * Reads a server entry's port strictly and opens a parsed document at its root, giving a null view
 * when the root has another name.
 */
#include "gui/config/AutoConfigDocument.h"

#include "platform/runtime/Exception.h"

namespace qv::gui {

int IXMLServerType::Port() const {
  const std::string t = Text("port");
  size_t pos = 0;
  int v = 0;
  try {
    v = std::stoi(t, &pos);
  } catch (const std::exception&) {
    pos = std::string::npos;
  }
  // "587x" stops at 3 of 4 characters and is refused; "465" passes.
  if (t.empty() || pos != t.size()) throw qv::EConvertError("'" + t + "' no es un valor entero válido");
  return v;
}

IXMLclientConfigType GetclientConfig(const qv::XmlDocument& doc) {
  auto root = doc.DocumentElement();
  return IXMLclientConfigType(root.NodeName() == "clientConfig" ? root : qv::XmlNode());
}

}  // namespace qv::gui
