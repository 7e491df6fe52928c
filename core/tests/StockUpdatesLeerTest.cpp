/*
 * Checks, on XML built in memory and without a server, how a stock update picks a row out of the
 * shop's reply, reads a quantity and writes a new one. Two small builders make the replies: one
 * gives a row, the other wraps rows in the list element. The choice of row is run as a table in
 * which an empty id means that no row qualifies; reading and writing are checked on single
 * documents.
 */
#include "core/StockUpdatesLeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::core {
namespace {

// The quantity is fixed at 3, so tests vary only the row id and the combination, where "0" stands
// for the product as a whole.
std::string Fila(const char* id, const char* combinacion) {
  return std::string("<stock_available><id>") + id + "</id><id_product_attribute>" + combinacion +
         "</id_product_attribute><quantity>3</quantity></stock_available>";
}

std::string Respuesta(const std::string& filas) {
  return "<prestashop><stock_availables>" + filas + "</stock_availables></prestashop>";
}

// Which row a stock update changes: the only row whatever it belongs to;
// among several, the last one of the product as a whole; none otherwise.
TEST(StockUpdatesLeerTest, TheRowAnUpdateChanges) {
  struct Case {
    const char* nombre;
    std::string xml;
    std::string fila;
  };
  // With rows 1 (combination 0), 2 (combination 5) and 3 (combination 0) the answer is 3, the last
  // with combination 0. A single row is taken even when it belongs to combination 12.
  const std::vector<Case> cases = {
      {"only row", Respuesta(Fila("7", "12")), "7"},
      {"several rows, product row first", Respuesta(Fila("1", "0") + Fila("2", "5")), "1"},
      {"several product rows: the last", Respuesta(Fila("1", "0") + Fila("2", "5") + Fila("3", "0")), "3"},
      {"several rows, none of the product", Respuesta(Fila("1", "4") + Fila("2", "5")), ""},
      {"no rows", Respuesta(""), ""},
      {"no list", "<prestashop/>", ""},
      {"text between the rows", Respuesta("x" + Fila("9", "3") + "y"), "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(FilaStockElegida(qv::XmlDocument::FromXml(c.xml)), c.fila);
  }
}

TEST(StockUpdatesLeerTest, TheQuantityReadAndWritten) {
  EXPECT_EQ(CantidadPrimeraFilaStock(qv::XmlDocument::FromXml(Respuesta(Fila("1", "0") + Fila("2", "0")))), "3");
  EXPECT_EQ(CantidadPrimeraFilaStock(qv::XmlDocument::FromXml("<prestashop/>")), "");

  // Here the row sits directly under the root, without the list element around it, which is the
  // shape the writing function works on.
  qv::XmlDocument fila = qv::XmlDocument::FromXml("<prestashop>" + Fila("4", "0") + "</prestashop>");
  FijarCantidadFilaStock(fila, "-2.500000");
  EXPECT_EQ(fila.DocumentElement().FindNode("stock_available").FindNode("quantity").Text(), "-2.500000");
  EXPECT_EQ(fila.DocumentElement().FindNode("stock_available").FindNode("id").Text(), "4");
  // A row without the elements gets them.
  qv::XmlDocument vacia = qv::XmlDocument::FromXml("<prestashop/>");
  FijarCantidadFilaStock(vacia, "5.000000");
  EXPECT_EQ(vacia.DocumentElement().FindNode("stock_available").FindNode("quantity").Text(), "5.000000");
}

}  // namespace
}  // namespace qv::core
