// Line texts: the copies of a text and of a set, and the set's ownership.
#include "business/documents/Texto.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/documents/SalidaAlmacen.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business {
namespace {

// Takes the texts out in list order, so that one vector comparison checks content, order and count
// together.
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
  // Held by pointer so that the source can be destroyed in mid-test, before the copy is read
  // again.
  auto origen = std::make_unique<TConjuntoTextos>();
  origen->Linea = &lineaOrigen;
  for (const char* s : {"uno", "dos", "tres"}) {
    auto* t = new TTexto();
    t->TEXTO = s;
    t->Conjunto = origen.get();
    // The list takes the text over: nothing here deletes it, and it goes when the set is
    // destroyed.
    origen->Lista.Add(t);
  }
  TConjuntoTextos destino;
  destino.Linea = &lineaDestino;
  auto* viejo = new TTexto();
  viejo->TEXTO = "viejo";
  // A text already in the target, which the copy must drop: the expected result holds just the
  // three from the source.
  destino.Lista.Add(viejo);

  destino = *origen;
  EXPECT_EQ(Textos(destino), (std::vector<std::string>{"uno", "dos", "tres"}));
  EXPECT_EQ(destino.Linea, &lineaDestino);
  for (int i = 0; i < destino.Lista.Count(); ++i) {
    // Distinct objects at the same position, each pointing back at the target, are what lets the
    // copy outlive its source.
    EXPECT_NE(destino.Lista[i], origen->Lista[i]);
    EXPECT_EQ(destino.Lista[i]->Conjunto, &destino);
  }
  // Freeing the source leaves the copy whole (the sanitizer watches).
  origen.reset();
  EXPECT_EQ(Textos(destino), (std::vector<std::string>{"uno", "dos", "tres"}));

  // Copying onto itself keeps the texts.
  TConjuntoTextos& mismo = destino;
  // Both sides are the same set, so an assignment that emptied the target before reading the
  // source would lose the three texts here.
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
// The texts of a sales line go to TEXTOS_SALIDA under the line's key and
// come back in LIN order, numbered again from 0 when stored; a line without
// a document touches no table.
TEST(TextoTest, TheTextsOfALineAreStoredLoadedAndDeleted) {
  qv::testing::ErpTestDb db;
  auto sql = db.NewSQL();
  auto q = db.NewQuery();
  // The rows go in with LIN 7, 3 and 9, so only a load that sorts gives a before b; the third
  // holds NULL, which must come back as an empty text.
  db.Exec("INSERT INTO TEXTOS_SALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, LIN, TEXTO) VALUES (9, 1, 5, 2, 7, 'b')");
  db.Exec("INSERT INTO TEXTOS_SALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, LIN, TEXTO) VALUES (9, 1, 5, 2, 3, 'a')");
  db.Exec("INSERT INTO TEXTOS_SALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, LIN, TEXTO) VALUES (9, 1, 5, 2, 9, NULL)");
  TSalidaAlmacen doc;
  doc.TIPO_ = 9;
  doc.Serie->SERIE_ = 1;
  doc.Numero = 5;
  TLineaAlmacen linea;
  linea.SalidaAlmacen = &doc;
  linea.NUM_LIN = 2;
  TConjuntoTextos& t = *linea.Textos;
  t.Cargar(q.get());
  ASSERT_EQ(t.Lista.Count(), 3);
  EXPECT_EQ(t.Lista[0]->TEXTO, "a");
  EXPECT_EQ(t.Lista[1]->TEXTO, "b");
  EXPECT_EQ(t.Lista[2]->TEXTO, "");
  // Removes the rows but not the loaded list, which Save then writes: LIN 3, 7 and 9 become 0, 1
  // and 2.
  t.Eliminar(sql.get());
  t.Save(sql.get());
  q->SQL().Clear();
  q->SQL().Add("SELECT LIN, TEXTO FROM TEXTOS_SALIDA ORDER BY LIN");
  q->Open();
  std::vector<std::string> leidos;
  for (q->First(); !q->Eof(); q->Next()) {
    leidos.push_back(q->FieldByName("LIN").AsString() + ":" + q->FieldByName("TEXTO").AsString());
  }
  q->Close();
  EXPECT_EQ(leidos, (std::vector<std::string>{"0:a", "1:b", "2:"}));
  TLineaAlmacen suelta;
  suelta.Textos->Cargar(q.get());
  EXPECT_TRUE(suelta.Textos->Lista.Empty());
  // With no document there is no key to delete under, so the three rows stored above must remain.
  suelta.Textos->Eliminar(sql.get());
  EXPECT_EQ(db.Count("TEXTOS_SALIDA"), 3);
}

}  // namespace qv::business
