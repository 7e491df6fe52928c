#include "business/catalogue/CodigoBarras.h"

#include <gtest/gtest.h>

namespace qv::business::testing {
namespace {

TEST(CodigoBarrasTest, NewBarcodeIsEmptyAndSettersFillCodeAndType) {
  TCodigoBarras cb;
  EXPECT_EQ(cb.Tipo, "");
  EXPECT_EQ(cb.ArticuloEncontrado, "");
  EXPECT_EQ(cb.DesgloseEncontrado, 0);
  EXPECT_EQ(cb.Desglose, nullptr);
  EXPECT_EQ(cb.Articulo, nullptr);
  EXPECT_EQ(cb.Codigo, "");

  cb.SetCodigo("8412345678905");
  cb.SetTipo("EAN13");
  EXPECT_EQ(cb.Codigo, "8412345678905");
  EXPECT_EQ(cb.Tipo, "EAN13");
  EXPECT_EQ(cb.ArticuloEncontrado, "");
  EXPECT_EQ(cb.DesgloseEncontrado, 0);
}

}  // namespace
}  // namespace qv::business::testing
