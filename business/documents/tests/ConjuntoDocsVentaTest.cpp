// The sales document list frees every kind of document it holds, through
// the root class, and skips empty entries.
#include "business/documents/ConjuntoDocsVenta.h"

#include <gtest/gtest.h>

#include "business/documents/EntradaAlmacen.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/FacturaSalidaRectificativa.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/lines/LineaAlmacen.h"

namespace qv::business {
namespace {

void Llenar(TConjuntoDocsVenta& c) {
  auto* s = new TSalidaAlmacen();
  s->Lineas.Add(new TLineaAlmacen());
  c.Lista.Add(s);
  c.Lista.Add(nullptr);
  c.Lista.Add(new TFacturaSalidaAlmacen());
  c.Lista.Add(new TFacturaSalidaRectificativa());
  c.Lista.Add(new TEntradaAlmacen());
  c.Lista.Add(new TFacturaEntradaAlmacen());
}

TEST(ConjuntoDocsVentaTest, LimpiarFreesTheDocumentsAndEmptiesTheList) {
  TConjuntoDocsVenta c;
  EXPECT_TRUE(c.Lista.Empty());
  c.Limpiar();
  EXPECT_TRUE(c.Lista.Empty());
  Llenar(c);
  EXPECT_EQ(c.Lista.Count(), 6);
  c.Limpiar();
  EXPECT_TRUE(c.Lista.Empty());
  c.Limpiar();
  EXPECT_TRUE(c.Lista.Empty());
}

TEST(ConjuntoDocsVentaTest, DestructorFreesWhatIsLeft) {
  auto* c = new TConjuntoDocsVenta();
  Llenar(*c);
  delete c;  // a leak fails the sanitizer run
}

}  // namespace
}  // namespace qv::business
