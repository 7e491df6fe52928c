/*
 * Checks that a new TPedidoCliente starts with zero dates and states and a PosibleCliente of code
 * 0, then that two setters write their fields.
 */
#include "business/documents/PedidoCliente.h"

#include <gtest/gtest.h>

#include "business/catalogue/PosibleCliente.h"
#include "platform/runtime/DateTime.h"

namespace qv::business::testing {
namespace {

TEST(PedidoClienteTest, NewOrderHasNoDatesNothingBoughtAndAnEmptyLead) {
  TPedidoCliente p;
  EXPECT_EQ(p.FECHAPREVENTREGA, 0);
  EXPECT_EQ(p.FECHAREALENTREGA, 0);
  EXPECT_EQ(p.COMPRADO, 0);
  EXPECT_EQ(p.GetServido(), 0);
  // ASSERT stops the test on null, since the next line dereferences the pointer.
  ASSERT_NE(p.PosibleCliente, nullptr);
  EXPECT_EQ(p.PosibleCliente->Codigo, 0);
  p.SetFechaPrevEntrega(qv::EncodeDate(2026, 3, 1));
  p.SetComprado(2);
  EXPECT_EQ(p.FECHAPREVENTREGA, qv::EncodeDate(2026, 3, 1));
  EXPECT_EQ(p.COMPRADO, 2);
}

}  // namespace
}  // namespace qv::business::testing
