// The holder of an owned sub-object made on first use: when it makes the
// object, in which state, and what a copy between two holders does.
#include "business/framework/AlUsar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::business::testing {
namespace {

// Records every construction, clearing and preparation in one log.
std::vector<std::string>* registroAlUsar = nullptr;

// Valor shows which steps the object went through: \"nuevo\" when only constructed, \"limpio\"
// once cleared. Preparado stays 0 until the owner's preparation runs.
struct TObjetoAlUsar {
  TObjetoAlUsar() {
    if (registroAlUsar != nullptr) registroAlUsar->push_back("nuevo");
  }
  void Limpiar() {
    Valor = "limpio";
    if (registroAlUsar != nullptr) registroAlUsar->push_back("limpiar");
  }
  std::string Valor = "nuevo";
  int Preparado = 0;
};

// The preparation receives its owner as an untyped pointer and reads Marca when it runs, so a test
// can change Marca after building the owner and see which value arrives.
struct TDuenioAlUsar {
  int Marca = 7;
  TAlUsar<TObjetoAlUsar> Objeto{this, [](void* d, TObjetoAlUsar& o) {
                            o.Preparado = static_cast<TDuenioAlUsar*>(d)->Marca;
                            if (registroAlUsar != nullptr) registroAlUsar->push_back("preparar");
                          }};
};

class AlUsarTest : public ::testing::Test {
 protected:
  void SetUp() override { registroAlUsar = &log; }
  // The log dies with the fixture, so the global pointer is cleared before an object could write
  // to it again.
  void TearDown() override { registroAlUsar = nullptr; }
  std::vector<std::string> log;
};

TEST_F(AlUsarTest, MakesTheObjectOnFirstUseAndIsNeverNullBeforeIt) {
  TDuenioAlUsar d;
  // Building the owner must not build the object. The checks that follow must not either, though
  // the holder already compares as non-null.
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(static_cast<bool>(d.Objeto));
  EXPECT_FALSE(d.Objeto == nullptr);
  EXPECT_TRUE(d.Objeto != nullptr);
  EXPECT_FALSE(d.Objeto.Creado());

  d.Marca = 9;  // the preparation runs when the object is made
  const TDuenioAlUsar& constante = d;
  // Access through a const holder is the first use here, so it has to make the object too.
  EXPECT_EQ(constante.Objeto->Valor, "nuevo");
  EXPECT_EQ(d.Objeto->Preparado, 9);
  EXPECT_TRUE(d.Objeto.Creado());
  TObjetoAlUsar* primero = d.Objeto.get();
  EXPECT_EQ(&*d.Objeto, primero);
  // A single \"nuevo\" shows that the const access, the arrow, get() and the dereference all
  // reached one object.
  EXPECT_EQ((std::vector<std::string>{"nuevo", "preparar"}), log);
}

TEST_F(AlUsarTest, LimpiarBeforeTheObjectExistsClearsItWhenMadeBeforeThePreparation) {
  TDuenioAlUsar d;
  d.Objeto.Limpiar();
  // A clearing asked for twice is still one pending state: the log below holds a single
  // \"limpiar\".
  d.Objeto.Limpiar();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(d.Objeto->Valor, "limpio");
  // The clearing comes before the preparation; the other way round it could wipe what the owner
  // had just set.
  EXPECT_EQ((std::vector<std::string>{"nuevo", "limpiar", "preparar"}), log);

  d.Objeto->Valor = "otro";
  d.Objeto.Limpiar();  // made: cleared at once
  EXPECT_EQ(d.Objeto->Valor, "limpio");
}

TEST_F(AlUsarTest, ResetLeavesItNullForGood) {
  TDuenioAlUsar d;
  d.Objeto.Limpiar();
  // The reset also discards the clearing still pending from the line above, and later calls
  // neither make an object nor log anything.
  d.Objeto.reset();
  EXPECT_FALSE(static_cast<bool>(d.Objeto));
  EXPECT_TRUE(d.Objeto == nullptr);
  EXPECT_EQ(d.Objeto.get(), nullptr);
  d.Objeto.Limpiar();
  EXPECT_EQ(d.Objeto.get(), nullptr);
  EXPECT_TRUE(log.empty());
}

// Which sides a copy makes, for each state of source and target.
TEST_F(AlUsarTest, CopyMakesNothingOnlyBetweenTwoUnmadeObjectsInTheSameState) {
  struct Caso {
    const char* nombre;
    bool origenCreado, origenLimpio, destinoCreado, destinoLimpio;
    bool copia;           // CopiarDe's result
    const char* valor;    // the target's value afterwards
  };
  const Caso casos[] = {
      {"both new", false, false, false, false, false, "nuevo"},
      {"both cleared", false, true, false, true, false, "limpio"},
      {"new over cleared", false, false, false, true, true, "nuevo"},
      {"cleared over new", false, true, false, false, true, "limpio"},
      {"made over unmade", true, false, false, false, true, "dato"},
      {"unmade over made", false, false, true, false, true, "nuevo"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TDuenioAlUsar origen;
    TDuenioAlUsar destino;
    if (c.origenLimpio) origen.Objeto.Limpiar();
    if (c.destinoLimpio) destino.Objeto.Limpiar();
    // The arrow makes the object, and \"dato\" marks it so that the copy's result can be told from
    // a fresh or cleared value.
    if (c.origenCreado) origen.Objeto->Valor = "dato";
    if (c.destinoCreado) destino.Objeto->Valor = "dato";
    EXPECT_EQ(destino.Objeto.CopiarDe(origen.Objeto), c.copia);
    // Must come before the Valor check, whose arrow would make an unmade target. For \"both
    // cleared\" the copy makes nothing, and that later access then applies the pending clearing
    // and reads \"limpio\".
    EXPECT_EQ(destino.Objeto.Creado(), c.copia);
    EXPECT_EQ(destino.Objeto->Valor, c.valor);
  }
}

}  // namespace
}  // namespace qv::business::testing
