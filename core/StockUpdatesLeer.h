// The readers of the shop's stock replies that the stock updates use: which
// row of a stock rows reply they change, the quantity of a combination's
// first row, and the quantity written into a stock row before it is put
// back. They read outside input: a reply without the elements they look
// for reads as empty text, and only a change of a document without a root
// element raises (qv::EXmlError). Kept in this header, without other
// dependencies than the XML layer, so that the fuzz targets run them as
// they are.
#pragma once

#include <string>
#include <string_view>

#include "platform/xml/XmlDocument.h"

namespace qv::core {

// The number of child elements of a node (a null node has none).
inline int ContarElementosHijos(const qv::XmlNode& nodo) {
  int n = 0;
  for (const qv::XmlNode hijo : nodo.ChildNodes())
    if (hijo.NodeType() == qv::XmlNodeType::Element) ++n;
  return n;
}

// The id of the stock row to change in a stock rows reply
// (prestashop/stock_availables): the only row, or, among several, the last
// one that belongs to the product as a whole (id_product_attribute "0");
// empty text when there is none.
inline std::string FilaStockElegida(const qv::XmlDocument& respuesta) {
  const qv::XmlNode lista = respuesta.DocumentElement().FindNode("stock_availables");
  if (ContarElementosHijos(lista) < 2) return lista.FindNode("stock_available").FindNode("id").Text();
  std::string id;
  for (const qv::XmlNode fila : lista.ChildNodes())
    if (fila.NodeType() == qv::XmlNodeType::Element && fila.FindNode("id_product_attribute").Text() == "0")
      id = fila.FindNode("id").Text();
  return id;
}

// The quantity of the first stock row of a reply, as the shop writes it;
// empty text when the reply has none.
inline std::string CantidadPrimeraFilaStock(const qv::XmlDocument& respuesta) {
  return respuesta.DocumentElement().FindNode("stock_availables").FindNode("stock_available").FindNode("quantity").Text();
}

// Writes the quantity text into a stock row document
// (prestashop/stock_available/quantity, made when missing).
inline void FijarCantidadFilaStock(qv::XmlDocument& fila, std::string_view cantidad) {
  fila.DocumentElement().Child("stock_available").Child("quantity").SetText(cantidad);
}

}  // namespace qv::core
