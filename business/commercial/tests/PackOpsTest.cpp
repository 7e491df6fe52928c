// Packs stored with their article and components, rewritten, loaded and
// deleted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Pack.h"

namespace qv::business::testing {
namespace {

// Every test starts from one VAT rate and two articles. CAFE affects stock and BOLLO does not,
// which lets the component loading show that the flag is taken from the article row.
class PackOpsTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, PRECIOCOSTE, IVA_, AFECTA_STOCK) VALUES "
            "('CAFE', 'Café', 0.4, 21, 'S')");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, PRECIOCOSTE, IVA_, AFECTA_STOCK) VALUES "
            "('BOLLO', 'Bollo', 0.25, 21, 'N')");
  }

  // The pack PK1 with two coffees and one bun.
  void Llenar(TPack& p) {
    // The components carry their cost and factor in memory, so the pack's cost can be worked out
    // from them: 2 × 0.4 + 1 × 0.25 = 1.05.
    p.SetCodigo("PK1");
    p.SetNombre("Desayuno");
    p.SetPrecio(2.5);
    TArticulo* c = p.NuevoComponente();
    c->SetCodigo("CAFE");
    c->SetPrecioCoste(0.4);
    c->SetFactor(2);
    TArticulo* b = p.NuevoComponente();
    b->SetCodigo("BOLLO");
    b->SetPrecioCoste(0.25);
    b->SetFactor(1);
  }

  // Both are created from the db of the base class, which is constructed before these members and
  // destroyed after them. Writes go through sql and reads through q.
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
};

TEST_F(PackOpsTest, SaveInsertsTheMissingArticleThePackAndItsComponents) {
  TPack p;
  Llenar(p);
  EXPECT_EQ(p.Save(sql.get()), 1);
  EXPECT_EQ(p.Nuevo, 0);
  // Saving also puts the summed component cost into the pack's own article in memory, and the row
  // read below holds the same figure.
  EXPECT_DOUBLE_EQ(p.GetArticulo()->PrecioCoste, 1.05);
  auto& a = Abrir("SELECT NOMBRE, PRECIOCOSTE, FAMILIA_, SUBFAMILIA_ FROM ARTICULO WHERE ARTICULO_ = 'PK1'");
  EXPECT_EQ(a.FieldByName("NOMBRE").AsString(), "Desayuno");
  EXPECT_DOUBLE_EQ(a.FieldByName("PRECIOCOSTE").AsFloat(), 1.05);
  EXPECT_EQ(a.FieldByName("FAMILIA_").AsString(), "PAC");
  EXPECT_EQ(a.FieldByName("SUBFAMILIA_").AsString(), "PACK");
  a.Close();
  auto& c = Abrir("SELECT ARTICULO_, FACTOR FROM ARTPACK WHERE PACK_ = 'PK1' ORDER BY ARTICULO_");
  EXPECT_EQ(c.RecordCount(), 2);
  // BOLLO sorts before CAFE, so the first row is the bun and the next one the coffee with factor
  // 2.
  EXPECT_EQ(c.FieldByName("ARTICULO_").AsString(), "BOLLO");
  c.Next();
  EXPECT_DOUBLE_EQ(c.FieldByName("FACTOR").AsFloat(), 2);
  c.Close();

  // A second save keeps the existing article and adds the rows again.
  db.Exec("UPDATE ARTICULO SET NOMBRE = 'a mano' WHERE ARTICULO_ = 'PK1'");
  // The pack row goes away so that PK1 can be inserted again, while the two component rows stay.
  // The second save adds two more, which makes the 4 counted below.
  db.Exec("DELETE FROM PACK");
  EXPECT_EQ(p.Save(sql.get()), 1);
  auto& a2 = Abrir("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'PK1'");
  EXPECT_EQ(a2.FieldByName("NOMBRE").AsString(), "a mano");
  a2.Close();
  EXPECT_EQ(db.Count("ARTPACK"), 4);
}

TEST_F(PackOpsTest, ConsultaUpdateCargarComponentesAndEliminar) {
  TPack p;
  Llenar(p);
  ASSERT_EQ(p.Save(sql.get()), 1);

  TPack leido;
  // The code is all Consulta needs: name, components and cost are filled from the database.
  leido.SetCodigo("PK1");
  EXPECT_TRUE(leido.Existe(q.get()));
  EXPECT_EQ(leido.Consulta(q.get()), 2);
  EXPECT_EQ(leido.Nombre, "Desayuno");
  ASSERT_EQ(leido.NumComponentes(), 2);
  EXPECT_EQ(leido.GetComponente(0)->Nombre.empty(), false);
  EXPECT_DOUBLE_EQ(leido.GetArticulo()->PrecioCoste, 1.05);

  // Update rewrites the article and replaces the component rows.
  leido.SetNombre("Merienda");
  // Without this the bun added next would join the two components already loaded, and Update would
  // store three.
  leido.LimpiarComponentes();
  TArticulo* c = leido.NuevoComponente();
  c->SetCodigo("BOLLO");
  c->SetPrecioCoste(0.25);
  c->SetFactor(3);
  EXPECT_EQ(leido.Update(sql.get()), 1);
  EXPECT_EQ(leido.Actualizado, 1);
  EXPECT_EQ(db.Count("ARTPACK"), 1);
  auto& a = Abrir("SELECT NOMBRE, PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'PK1'");
  EXPECT_EQ(a.FieldByName("NOMBRE").AsString(), "Merienda");
  // The cost follows the new components: 3 × 0.25 = 0.75.
  EXPECT_DOUBLE_EQ(a.FieldByName("PRECIOCOSTE").AsFloat(), 0.75);
  a.Close();

  // NOEXISTE has no row in ARTICULO, so PK1 now has three component rows, BOLLO from the update
  // included, of which two can be loaded.
  db.Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PK1', 'NOEXISTE', 1)");
  db.Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PK1', 'CAFE', 2)");
  TPack ligero;
  ligero.SetCodigo("PK1");
  ligero.CargarComponentes(q.get());
  ASSERT_EQ(ligero.NumComponentes(), 2);  // the unknown article does not count
  EXPECT_EQ(ligero.GetComponente(0)->Codigo, "BOLLO");
  EXPECT_FALSE(ligero.GetComponente(0)->AfectaStock);
  EXPECT_EQ(ligero.GetComponente(1)->Codigo, "CAFE");
  EXPECT_TRUE(ligero.GetComponente(1)->AfectaStock);
  EXPECT_DOUBLE_EQ(ligero.GetComponente(1)->Factor, 2);

  // One call empties the components in memory and removes the pack with all its ARTPACK rows, even
  // the one for the unknown article.
  EXPECT_EQ(leido.Eliminar(sql.get()), 1);
  EXPECT_EQ(leido.NumComponentes(), 0);
  EXPECT_EQ(db.Count("PACK"), 0);
  EXPECT_EQ(db.Count("ARTPACK"), 0);
  EXPECT_FALSE(leido.Existe(q.get()));

  // An article that is no pack: Consulta loads the article and answers 0.
  TPack noPack;
  noPack.SetCodigo("CAFE");
  EXPECT_FALSE(noPack.Existe(q.get()));
  // The 0 means that no pack was found; it does not mean that nothing was loaded, as the article's
  // name shows.
  EXPECT_EQ(noPack.Consulta(q.get()), 0);
  EXPECT_EQ(noPack.GetArticulo()->Nombre, "Café");
  EXPECT_EQ(noPack.NumComponentes(), 0);
}

}  // namespace
}  // namespace qv::business::testing
