// The sales line's database operations: the comments used before, the
// extras rebuilt from stored rows and the rebate of a ticket line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/lines/LineaVenta.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// googletest builds a new fixture object for each test, so the rows one test inserts go through
// its own db member and not through one shared with its neighbours.
class LineaVentaOpsTest : public ::testing::Test {
 protected:
  qv::testing::ErpTestDb db;
};

// The rows are chosen so that each filter shows: BEB holds 'sin hielo' twice, under tickets 1 and
// 2, plus one empty and one NULL comment. Of its five rows two comments must remain, sorted by
// text.
TEST_F(LineaVentaOpsTest, CommentsOfTheFamilyOrOfEveryFamilyOnceEachInOrder) {
  const char* filas[] = {"1, 1, 0, 'BEB', 'sin hielo'", "1, 1, 1, 'BEB', 'con limón'",
                         "2, 1, 0, 'BEB', 'sin hielo'", "2, 1, 1, 'BEB', ''",
                         "2, 1, 2, 'BEB', NULL",        "3, 1, 0, 'POS', 'templado'"};
  for (const char* f : filas) {
    // Each string is a complete VALUES list, so its order has to follow the column list here; the
    // first three values tell the rows apart.
    db.Exec(std::string("INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN, FAMILIA_, COMENTARIO) VALUES (") + f +
            ")");
  }
  struct Caso {
    const char* familia;
    std::vector<std::string> comentarios;
  };
  // An empty family code drops the family filter and yields the three distinct comments of BEB and
  // POS together. The unknown code XYZ must give a count of 0 and still leave the query open.
  for (const Caso& c : std::vector<Caso>{{"BEB", {"con limón", "sin hielo"}},
                                         {"POS", {"templado"}},
                                         {"", {"con limón", "sin hielo", "templado"}},
                                         {"XYZ", {}}}) {
    TLineaVenta l;
    l.Articulo->Familia->Codigo = c.familia;
    auto q = db.NewQuery();
    ASSERT_EQ(l.ConsultaComentarios(q.get()), static_cast<int32_t>(c.comentarios.size())) << c.familia;
    ASSERT_TRUE(q->Active()) << "the caller reads the comments from the open query";
    std::vector<std::string> leidos;
    for (q->First(); !q->Eof(); q->Next()) leidos.push_back(q->FieldByName("COMENTARIO").AsString());
    EXPECT_EQ(leidos, c.comentarios) << c.familia;
  }
}

TEST_F(LineaVentaOpsTest, RebateOfATicketLine) {
  db.Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN) VALUES (7, 2, 3)");
  db.Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN) VALUES (7, 2, 4)");
  TLineaVenta l;
  l.NUM_TICKET = 7;
  l.SERIE_TICKET = 2;
  l.NUM_LIN = 3;
  l.RAPEL_GENERADO = 2.75;
  l.RAPEL_CODIGO = 9;
  auto sql = db.NewSQL();
  EXPECT_EQ(l.ActualizarRapel(sql.get()), 1);
  auto q = db.NewQuery();
  q->SQL().Add("SELECT NUM_LIN, RAPEL_GENERADO, RAPEL_CODIGO FROM LINEAVENTA ORDER BY NUM_LIN");
  q->Open();
  q->First();
  EXPECT_EQ(q->FieldByName("RAPEL_GENERADO").AsFloat(), 2.75);
  EXPECT_EQ(q->FieldByName("RAPEL_CODIGO").AsInteger(), 9);
  q->Next();
  EXPECT_TRUE(q->FieldByName("RAPEL_CODIGO").IsNull());
  l.NUM_LIN = 8;
  EXPECT_EQ(l.ActualizarRapel(sql.get()), 0);
}

TEST_F(LineaVentaOpsTest, ExtrasComeBackAsCommentsOrArticles) {
  // Only the third case reads this row, through SELECT A.*, which gives the article its full set
  // of columns.
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('QUESO', 'Queso extra')");
  struct Caso {
    const char* select;
    size_t extras;
    bool esComentario;
    const char* descripcion;
    double factor, incremento;
    const char* grupo;
  };
  // RDB$DATABASE is Firebird's system table with a single row, so a SELECT of constants from it
  // returns exactly one row. A NULL article with a concept makes a comment, both NULL make
  // nothing, and an article code makes an article whose own name wins over the concept 'x'.
  const std::vector<Caso> casos = {
      {"SELECT CAST(NULL AS VARCHAR(14)) AS ARTICULO_, CAST('sin sal' AS VARCHAR(40)) AS CONCEPTO, "
       "2.0 AS FACTORV, 0.5 AS INCEXTRA, 'G1' AS GRUPOEXTRA_ FROM RDB$DATABASE",
       1, true, "sin sal", 2, 0.5, "G1"},
      {"SELECT CAST(NULL AS VARCHAR(14)) AS ARTICULO_, CAST(NULL AS VARCHAR(40)) AS CONCEPTO, "
       "2.0 AS FACTORV, 0.5 AS INCEXTRA, 'G1' AS GRUPOEXTRA_ FROM RDB$DATABASE",
       0, false, "", 0, 0, ""},
      {"SELECT A.*, CAST('x' AS VARCHAR(40)) AS CONCEPTO, 1.5 AS FACTORV, 0.25 AS INCEXTRA, 'G2' AS "
       "GRUPOEXTRA_ FROM ARTICULO A WHERE A.ARTICULO_ = 'QUESO'",
       1, false, "Queso extra", 1.5, 0.25, "G2"},
      // A row the article cannot read from: the extra stays, unread.
      {"SELECT 'QUESO' AS ARTICULO_, CAST('x' AS VARCHAR(40)) AS CONCEPTO, 1.5 AS FACTORV, 0.25 AS INCEXTRA, "
       "'G3' AS GRUPOEXTRA_ FROM RDB$DATABASE",
       1, false, "", 1.5, 0.25, "G3"},
  };
  for (const auto& c : casos) {
    TLineaVenta l;
    auto q = db.NewQuery();
    q->SQL().Add(c.select);
    q->Open();
    q->First();
    // The result is 1 even for the row that adds no extra, so callers cannot use it to count
    // extras.
    EXPECT_EQ(l.AgregarExtra(q.get(), l.Articulo.get()), 1) << c.select;
    ASSERT_EQ(static_cast<size_t>(l.Articulo->Extras.Count()), c.extras) << c.select;
    // Without an extra there is no element 0 to read, so the loop must leave before the index
    // below.
    if (c.extras == 0) continue;
    const TExtraArticulo* e = l.Articulo->Extras[0];
    // An extra is either a comment or an article: exactly one of the two pointers is set, hence
    // the opposite conditions.
    EXPECT_EQ(e->Comentario != nullptr, c.esComentario) << c.select;
    EXPECT_EQ(e->GetArticulo() != nullptr, !c.esComentario) << c.select;
    EXPECT_EQ(e->GetDescripcion(), c.descripcion) << c.select;
    EXPECT_EQ(e->Factor, c.factor) << c.select;
    EXPECT_EQ(e->Incremento, c.incremento) << c.select;
    EXPECT_EQ(e->GrupoExtra, c.grupo) << c.select;
  }
}

}  // namespace
}  // namespace qv::business::testing
