// Line texts: the copies of a text and of a set, and the set's ownership.
#include "business/documents/Texto.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/lines/LineaAlmacen.h"

namespace qv::business {
namespace {

std::vector<std::string> Textos(const TConjuntoTextos& c) {
  std::vector<std::string> r;
  for (const TTexto* t : c.Lista) r.push_back(t->TEXTO);
  return r;
}

TEST(TextoTest, NewObjectsAreEmptyAndATextCopiesBothFields) {
  TTexto t;
  EXPECT_TRUE(t.TEXTO.empty());
  EXPECT_EQ(t.Conjunto, nullptr);
  TConjuntoTextos c;
  EXPECT_TRUE(c.Lista.Empty());
  EXPECT_EQ(c.Linea, nullptr);

  TTexto o;
  o.TEXTO = "Color rojo";
  o.Conjunto = &c;
  t = o;
  EXPECT_EQ(t.TEXTO, "Color rojo");
  EXPECT_EQ(t.Conjunto, &c);
}

TEST(TextoTest, SetCopyIsDeepAndKeepsTheTargetsLine) {
  TLineaAlmacen lineaOrigen, lineaDestino;
  auto origen = std::make_unique<TConjuntoTextos>();
  origen->Linea = &lineaOrigen;
  for (const char* s : {"uno", "dos", "tres"}) {
    auto* t = new TTexto();
    t->TEXTO = s;
    t->Conjunto = origen.get();
    origen->Lista.Add(t);
  }
  TConjuntoTextos destino;
  destino.Linea = &lineaDestino;
  auto* viejo = new TTexto();
  viejo->TEXTO = "viejo";
  destino.Lista.Add(viejo);

  destino = *origen;
  EXPECT_EQ(Textos(destino), (std::vector<std::string>{"uno", "dos", "tres"}));
  EXPECT_EQ(destino.Linea, &lineaDestino);
  for (int i = 0; i < destino.Lista.Count(); ++i) {
    EXPECT_NE(destino.Lista[i], origen->Lista[i]);
    EXPECT_EQ(destino.Lista[i]->Conjunto, &destino);
  }
  // Freeing the source leaves the copy whole (the sanitizer watches).
  origen.reset();
  EXPECT_EQ(Textos(destino), (std::vector<std::string>{"uno", "dos", "tres"}));

  // Copying onto itself keeps the texts.
  TConjuntoTextos& mismo = destino;
  destino = mismo;
  EXPECT_EQ(destino.Lista.Count(), 3);

  destino.Limpiar();
  EXPECT_TRUE(destino.Lista.Empty());
  destino.Limpiar();
  EXPECT_TRUE(destino.Lista.Empty());
}

TEST(TextoTest, PointOfSaleModes) {
  EXPECT_EQ(ModosTPV[0], "Modo Restaurante");
  EXPECT_EQ(ModosTPV[1], "Modo Fastfood");
  EXPECT_EQ(ModosTPV[2], "Modo Comanda sin Orden");
  EXPECT_EQ(ModosTPV[3], "Modo Comanda con Orden");
}

}  // namespace
}  // namespace qv::business
