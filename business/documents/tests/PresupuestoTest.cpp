/*
 * Checks the zero defaults of a new TPresupuesto, its PosibleCliente of code 0, and that
 * SetEstadoPresupuesto writes ESTADOPRESUPUESTO.
 */
#include "business/documents/Presupuesto.h"

#include <gtest/gtest.h>

#include "business/catalogue/PosibleCliente.h"
#include "platform/runtime/DateTime.h"

namespace qv::business::testing {
namespace {

TEST(PresupuestoTest, NewQuoteHasNoDatesStateZeroAndAnEmptyLead) {
  TPresupuesto q;
  EXPECT_EQ(q.FECHAVIGENCIA, 0);
  EXPECT_EQ(q.FECHAENTREGA, 0);
  EXPECT_EQ(q.ESTADOPRESUPUESTO, 0);
  EXPECT_EQ(q.GetPedido(), 0);
  // A null here ends the test before the dereference below.
  ASSERT_NE(q.PosibleCliente, nullptr);
  EXPECT_EQ(q.PosibleCliente->Codigo, 0);
  q.SetEstadoPresupuesto(1);
  EXPECT_EQ(q.ESTADOPRESUPUESTO, 1);
}

}  // namespace
}  // namespace qv::business::testing
