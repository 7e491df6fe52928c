/*
 * Checks that a permission set owns the objects in its Elementos list, using a counter outside the
 * objects that grows with each destruction, whether by emptying the set or by destroying it.
 */
#include <gtest/gtest.h>

#include "business/framework/ConjuntoBase.h"
#include "business/framework/tests/TestObjects.h"

namespace qv::business::testing {
namespace {

class TPermisoPrueba : public TObjetoTexto {
 public:
  explicit TPermisoPrueba(int* liberados) : liberados_(liberados) {}
  ~TPermisoPrueba() override { ++*liberados_; }

 private:
  // Points to the test's own variable, which must outlive the set because the destructor writes
  // through it.
  int* liberados_;
};

TEST(ConjuntoPermisosTest, OwnsAndFreesItsPermissions) {
  int liberados = 0;
  {
    TConjuntoPermisos set;
    EXPECT_EQ(set.Perfil, nullptr);
    EXPECT_EQ(set.NumElementos(), 0);
    EXPECT_EQ(set.Vaciar(), 0);
    EXPECT_EQ(set.Cargar(nullptr), 0);

    for (int i = 0; i < 3; ++i) set.Elementos.Add(new TPermisoPrueba(&liberados));
    set.Elementos.Add(nullptr);  // empty slots are skipped, but counted
    EXPECT_EQ(set.NumElementos(), 4);
    EXPECT_NE(set.GetElemento(0), nullptr);
    EXPECT_THROW(set.GetElemento(4), qv::EListError);
    EXPECT_THROW(set.GetElemento(-1), qv::EListError);
    EXPECT_EQ(set.Cargar(nullptr), 0);
    EXPECT_EQ(set.NumElementos(), 4);  // loading leaves the set as it was

    // The result counts slots, not objects: three permissions and one null give 4, while the
    // counter reaches 3.
    EXPECT_EQ(set.Vaciar(), 4);
    EXPECT_EQ(liberados, 3);
    EXPECT_EQ(set.NumElementos(), 0);

    set.Elementos.Add(new TPermisoPrueba(&liberados));
    set.Elementos.Add(new TPermisoPrueba(&liberados));
  }
  EXPECT_EQ(liberados, 5);  // the destructor frees what was left
}

TEST(ConjuntoPermisosTest, UsableThroughTheCollectionInterface) {
  int liberados = 0;
  TConjuntoBaseClass* c = new TConjuntoPermisos();
  static_cast<TConjuntoPermisos*>(c)->Elementos.Add(new TPermisoPrueba(&liberados));
  EXPECT_EQ(c->NumElementos(), 1);
  // Deleting through the base pointer needs a virtual destructor there; the counter shows that the
  // set's own cleanup ran.
  delete c;
  EXPECT_EQ(liberados, 1);
}

}  // namespace
}  // namespace qv::business::testing
