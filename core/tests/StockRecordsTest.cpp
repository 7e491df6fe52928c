// The records of the two stock updates, each failure of each update, over
// real HTTP against the shop stand-in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/StockUpdates.h"
#include "core/tests/ShopContextFixture.h"

namespace qv::core {
namespace {

// Adds only a row helper to the shared fixture, whose server_, records_ and Ctx() the test uses.
// The shop starts on the "empty" data set, so the only stock rows are those the test inserts.
class StockRecordsTest : public testing::ShopContextFixture {
 protected:
  StockRecordsTest() : ShopContextFixture("QVSTOCK0123456789QVSTOCK01234567", "empty") {}

  // Puts one stock row into the shop's store; combination 0 makes it the row of the product as a
  // whole. The stored quantity is 1 while the updates ask for 3.
  void StockRow(long long product, long long combination) {
    server_->WithStore([&](qv::shop::Store& s) {
      s.Insert("stock_availables", {{"id_product", std::to_string(product)},
                                    {"id_product_attribute", std::to_string(combination)},
                                    {"id_shop", "1"}, {"quantity", "1"}});
    });
  }
};

// Builds a one-time fault for a single HTTP method. The method decides which step fails: a GET
// fault hits the reading of the rows, a PUT fault lets that reading pass and hits the write after
// it.
qv::shop::Fault Refused(const std::string& method, int status, const std::string& body) {
  qv::shop::Fault f;
  f.method = method;
  f.pathPrefix = "/api/stock_availables";
  f.times = 1;
  f.status = status;
  f.body = body;
  return f;
}

// Each failure gives one error record for the user log, in the update's
// category, with the update's own text; nothing raises.
TEST_F(StockRecordsTest, EachFailureOfEachUpdateHasItsRecord) {
  // Product 10 has its own row and combination 33 belongs to product 20. Ids 11 and 34 stay
  // without a row, which the "no row" cases rely on.
  StockRow(10, 0);
  StockRow(20, 33);
  // Both lambdas fix the quantity at 3 and share one signature, so the table can hold either
  // update in the same field.
  const auto producto = [this](const std::string& id) { return ActualizarStockProducto(Ctx(), id, 3); };
  const auto combinacion = [this](const std::string& id) { return ActualizarStock(Ctx(), id, 3); };
  struct Case {
    const char* nombre;
    std::function<void()> preparar;
    std::function<bool(const std::string&)> actualizar;
    std::string id, category, message;
    bool prefix;  // the message only starts so (the client's words follow)
  };
  // The 202 replies show that a success status other than 200 also counts as a failed read. A
  // refused PUT must carry the reply body, here <e>no</e>, into the message.
  const std::vector<Case> cases = {
      {"product: rows reply not 200", [this] { server_->AddFault(Refused("GET", 202, "later")); }, producto, "10",
       "ActualizarStockProducto", "Error recibiendo la plantilla XML para modificar el stock del artículo", false},
      {"combination: rows reply not 200", [this] { server_->AddFault(Refused("GET", 202, "later")); }, combinacion,
       "33", "ActualizarStock",
       "Error recibiendo la plantilla XML para modificar el stock de la combinación 33", false},
      {"product: no row", [] {}, producto, "11", "ActualizarStockProducto",
       "Error actualizando stock del producto 11: la tienda no tiene fila de stock para el producto", false},
      {"combination: no row", [] {}, combinacion, "34", "ActualizarStock",
       "Error actualizando el stock de la combinación 34: la tienda no tiene una única fila de stock para la "
       "combinación",
       false},
      {"product: put refused", [this] { server_->AddFault(Refused("PUT", 500, "<e>no</e>")); }, producto, "10",
       "ActualizarStockProducto", "Error actualizando stock del producto 10: <e>no</e>", false},
      {"combination: put refused", [this] { server_->AddFault(Refused("PUT", 500, "<e>no</e>")); }, combinacion,
       "33", "ActualizarStock", "Error actualizando el stock de la combinación 33: <e>no</e>", false},
      {"product: an id the webservice refuses", [] {}, producto, "10]&x=[1", "ActualizarStockProducto",
       "Error actualizando stock del producto 10]&x=[1", false},
      {"combination: an id the webservice refuses", [] {}, combinacion, "33]&x=[1", "ActualizarStock",
       "Error actualizando stock de la combinación 33]&x=[1: Identificador no válido para el servicio web: "
       "'33]&x=[1'",
       false},
      {"combination: the rows read fails", [this] { server_->AddFault(Refused("GET", 503, "busy")); }, combinacion,
       "33", "ActualizarStock", "Error actualizando stock de la combinación 33: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nombre);
    // Records and faults are emptied before each case, so the count of one below belongs to this
    // case alone and no fault left over from an earlier case can reach it.
    records_.clear();
    server_->ClearFaults();
    c.preparar();
    EXPECT_FALSE(c.actualizar(c.id));
    // An assertion that ends the test, since the lines below index records_[0].
    ASSERT_EQ(records_.size(), 1u);
    EXPECT_EQ(records_[0].level, kLogError);
    EXPECT_TRUE(records_[0].user);
    EXPECT_EQ(records_[0].category, c.category);
    if (c.prefix) {
      EXPECT_EQ(records_[0].message.rfind(c.message, 0), 0u) << records_[0].message;
      // The prefix alone is not enough: some text about the cause has to follow it.
      EXPECT_GT(records_[0].message.size(), c.message.size());
    } else {
      EXPECT_EQ(records_[0].message, c.message);
    }
  }
}

}  // namespace
}  // namespace qv::core
