// Loads and writes of the kits (combined articles, voucher types, customer
// vouchers) and the price list's reading of its lines, on a real stand-in
// company database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/LineaTarifaVenta.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/TarifaVenta.h"
#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Checks how TCombinado and TBono are saved, updated and loaded, and how TTarifaVenta rebuilds its
// lines from one joined result set, by comparing the state of the objects with rows read straight
// from the tables. KitOpsTest seeds two articles with different VAT types and cost prices, which
// serve as components; TarifaLineasTest seeds one price list with three contrasting lines. Writes
// go through a TIBSQL handed to Save, Update or InsertarCliBono, and kit loads through a TIBQuery
// handed to Consulta or ConsultaCliBono. Expected costs and row counts follow from the seeds, so a
// changed seed means changed expectations in the tests.
class KitOpsTest : public CatalogueDbTest {
 protected:
  // Leaves ARTICULO with two rows, which the counts in later tests build on: 2 means that no
  // article was added, 3 that the kit's own article was. The cost prices 1.5 and 3 feed the
  // expected kit costs.
  void SetUp() override {
    db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (10, 10, 1.4)");
    db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)");
    db.Exec(
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, TARIFA1) "
        "VALUES ('C1', 'Cafe', 10, 1.5, 2)");
    db.Exec(
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, PRECIOCOSTE, TARIFA1) "
        "VALUES ('C2', 'Bolleria', 21, 3, 4)");
    // One query and one statement object serve all the loads and writes of a test, so a load that
    // left the query open would carry over into the next one. The fixture keeps ownership; tests
    // pass the raw pointer.
    query = db.NewQuery();
    sql = db.NewSQL();
  }

  // Adds a component with a code, cost price and factor.
  static TArticulo* Componente(TKit& kit, const std::string& codigo, double coste,
                               double factor) {
    // The new component already belongs to the kit when it is returned, so callers neither add nor
    // free it, and most ignore the pointer they get back.
    TArticulo* c = kit.NuevoComponente();
    c->SetCodigo(codigo);
    c->SetPrecioCoste(coste);
    c->SetFactor(factor);
    return c;
  }

  // The components stored for a kit, as "code*factor" in code order.
  std::vector<std::string> Filas(const std::string& tabla, const std::string& clave,
                                 const std::string& codigo) {
    auto q = db.NewQuery();
    // Table and key column are identifiers and cannot be bound as parameters, so they are joined
    // into the text; the kit code is a value and is bound as :c.
    q->SQL().Add("SELECT ARTICULO_, FACTOR FROM " + tabla + " WHERE " + clave +
                 " = :c ORDER BY ARTICULO_");
    q->ParamByName("c").SetString(codigo);
    q->Open();
    std::vector<std::string> filas;
    for (q->First(); !q->Eof(); q->Next()) {
      // The factor is cut to a whole number, so 2.5 would show as "2". Tests that compare through
      // this helper need whole factors.
      filas.push_back(q->FieldByName("ARTICULO_").AsString() + "*" +
                      std::to_string(static_cast<int>(q->FieldByName("FACTOR").AsFloat())));
    }
    return filas;
  }

  std::unique_ptr<qv::db::TIBQuery> query;
  std::unique_ptr<qv::db::TIBSQL> sql;
};

// ---- Combined article: writes ----

TEST_F(KitOpsTest, CombinadoSaveWritesHeaderWithNullRulesAndComponents) {
  // propiedadNula covers PROPIEDAD_ and VALOR_PROP together, because the header stores either both
  // or neither.
  struct Caso {
    const char* nombre;
    std::string articulo, propiedad, valor;
    bool articuloNulo, propiedadNula;
  };
  // A code of blanks counts as no code, so "  " must end up as NULL just like "". Property and
  // value depend on each other: TALLA with a blank value stores neither, and XL without a property
  // stores neither.
  const std::vector<Caso> casos = {
      {"todo", "C1", "TALLA", "XL", false, false},
      {"sin articulo", "", "TALLA", "XL", true, false},
      {"articulo en blanco", "  ", "TALLA", "XL", true, false},
      {"valor en blanco", "C1", "TALLA", "  ", false, true},
      {"sin propiedad", "C1", "", "XL", false, true},
  };
  int n = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Gives CB0 to CB4, one code per case, so that the rows of an earlier case neither clash with
    // nor mix into the current one.
    const std::string codigo = "CB" + std::to_string(n++);
    TCombinado c;
    c.SetCodigo(codigo);
    c.SetNombre("Desayuno");
    c.GetArticulo()->SetCodigo(caso.articulo);
    c.Propiedad.SetCodigo(caso.propiedad);
    c.ValorPropiedad.SetValor(caso.valor);
    // C2 is added before C1, while Filas sorts by code; the expected list therefore starts with
    // C1.
    Componente(c, "C2", 3, 1);
    Componente(c, "C1", 1.5, 2);
    // Both flags are raised beforehand so that the zeros after Save show that it cleared them.
    c.SetModificado(1);
    c.SetActualizado(1);
    EXPECT_EQ(c.Save(sql.get()), 1);
    EXPECT_EQ(c.Nuevo, 0);
    EXPECT_EQ(c.Modificado, 0);
    EXPECT_EQ(c.Actualizado, 0);
    // After Save the kit's article object carries the sum of cost price times factor, also in the
    // cases where the article code is blank and no ARTICULO row is involved.
    EXPECT_DOUBLE_EQ(c.GetArticulo()->PrecioCoste, 6);  // 3*1 + 1.5*2

    auto& f = Abrir("SELECT * FROM COMBINADO WHERE COMBINADO_ = '" + codigo + "'");
    EXPECT_EQ(f.FieldByName("NOMBRE").AsString(), "Desayuno");
    EXPECT_EQ(f.FieldByName("ARTICULO_").IsNull(), caso.articuloNulo);
    if (!caso.articuloNulo) {
      EXPECT_EQ(f.FieldByName("ARTICULO_").AsString(), caso.articulo);
    }
    EXPECT_EQ(f.FieldByName("PROPIEDAD_").IsNull(), caso.propiedadNula);
    EXPECT_EQ(f.FieldByName("VALOR_PROP").IsNull(), caso.propiedadNula);
    if (!caso.propiedadNula) {
      EXPECT_EQ(f.FieldByName("VALOR_PROP").AsString(), "XL");
    }
    EXPECT_EQ(Filas("ARTCOMBINADO", "COMBINADO_", codigo),
              (std::vector<std::string>{"C1*2", "C2*1"}));
  }
  // Existing and blank article codes never give a new ARTICULO row.
  EXPECT_EQ(db.Count("ARTICULO"), 2);
}

TEST_F(KitOpsTest, CombinadoSaveInsertsTheKitArticleOnlyWhenItIsMissing) {
  // No article code is set here, yet the row expected below is MENU1: the kit's code, name and
  // price reach its article. TARIFA1 comes from the price 9.5, and PRECIOCOSTE from the component,
  // 1.5*2 = 3.
  TCombinado c;
  c.SetCodigo("MENU1");
  c.SetNombre("Menu del dia");
  c.SetPrecio(9.5);
  // A raised flag and an old date are set first, so that it shows when inserting the article
  // clears the one and renews the other.
  c.GetArticulo()->SetSincronizado(true);
  c.GetArticulo()->SetFechaAlta(qv::EncodeDate(2001, 1, 1));
  Componente(c, "C1", 1.5, 2);
  const qv::TDateTime antes = qv::Now();
  EXPECT_EQ(c.Save(sql.get()), 1);
  EXPECT_FALSE(c.GetArticulo()->Sincronizado);
  // TDateTime counts in days, so 1.0 / 86400 is one second of slack for a stamp that has lost its
  // fraction of a second.
  EXPECT_GE(c.GetArticulo()->FechaAlta, antes - 1.0 / 86400);

  auto& f = Abrir("SELECT * FROM ARTICULO WHERE ARTICULO_ = 'MENU1'");
  ASSERT_EQ(f.RecordCount(), 1);
  EXPECT_EQ(f.FieldByName("NOMBRE").AsString(), "Menu del dia");
  EXPECT_DOUBLE_EQ(f.FieldByName("TARIFA1").AsFloat(), 9.5);
  EXPECT_DOUBLE_EQ(f.FieldByName("PRECIOCOSTE").AsFloat(), 3);
  EXPECT_EQ(f.FieldByName("SINCRONIZADO").AsString(), "N");

  // An article of that code exists already: it is left as it is.
  TCombinado otro;
  otro.SetCodigo("MENU2");
  otro.GetArticulo()->SetCodigo("C1");
  otro.GetArticulo()->SetNombre("Renombrado");
  otro.GetArticulo()->SetSincronizado(true);
  EXPECT_EQ(otro.Save(sql.get()), 1);
  // The flag is still raised, unlike for MENU1 above: the path that writes the article, and clears
  // the flag in doing so, was not taken.
  EXPECT_TRUE(otro.GetArticulo()->Sincronizado);
  EXPECT_EQ(Abrir("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'C1'")
                .FieldByName("NOMBRE")
                .AsString(),
            "Cafe");
  // The two seeded articles and MENU1; MENU2 added none because its article is C1.
  EXPECT_EQ(db.Count("ARTICULO"), 3);
}

TEST_F(KitOpsTest, CombinadoUpdateRewritesHeaderAndReplacesComponents) {
  db.Exec(
      "INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE, PROPIEDAD_, VALOR_PROP) "
      "VALUES ('CB1', 'C1', 'Viejo', 'TALLA', 'S')");
  db.Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CB1', 'C1', 5)");
  // A component of another kit, which must survive: replacing the components of CB1 may not reach
  // beyond its own code.
  db.Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CB9', 'C1', 1)");

  TCombinado c;
  c.SetCodigo("CB1");
  c.SetNombre("Nuevo");
  c.GetArticulo()->SetCodigo("C2");  // another code than the kit's: not written
  c.GetArticulo()->SetNombre("Nunca");
  Componente(c, "C2", 3, 4);
  // Raised so that the zeros after Update prove something. Note the difference in Actualizado:
  // Update leaves it at 1, Save at 0.
  c.SetNuevo(1);
  c.SetModificado(1);
  EXPECT_EQ(c.Update(sql.get()), 1);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Modificado, 0);
  EXPECT_EQ(c.Actualizado, 1);

  auto& f = Abrir("SELECT * FROM COMBINADO WHERE COMBINADO_ = 'CB1'");
  EXPECT_EQ(f.FieldByName("NOMBRE").AsString(), "Nuevo");
  EXPECT_EQ(f.FieldByName("ARTICULO_").AsString(), "C2");
  EXPECT_TRUE(f.FieldByName("PROPIEDAD_").IsNull());  // no property any more
  EXPECT_TRUE(f.FieldByName("VALOR_PROP").IsNull());
  EXPECT_EQ(Filas("ARTCOMBINADO", "COMBINADO_", "CB1"), (std::vector<std::string>{"C2*4"}));
  EXPECT_EQ(Filas("ARTCOMBINADO", "COMBINADO_", "CB9"), (std::vector<std::string>{"C1*1"}));
  EXPECT_EQ(Abrir("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'C2'")
                .FieldByName("NOMBRE")
                .AsString(),
            "Bolleria");

  // Without components no ARTCOMBINADO row is left; without a header row
  // nothing is updated.
  c.LimpiarComponentes();
  EXPECT_EQ(c.Update(sql.get()), 1);
  EXPECT_TRUE(Filas("ARTCOMBINADO", "COMBINADO_", "CB1").empty());
  TCombinado ninguno;
  ninguno.SetCodigo("NADA");
  ninguno.GetArticulo()->SetCodigo("");
  EXPECT_EQ(ninguno.Update(sql.get()), 0);
  // The flag becomes 1 even though no header row matched. Whether anything was stored can be told
  // from the returned count, not from the flag.
  EXPECT_EQ(ninguno.Actualizado, 1);
}

TEST_F(KitOpsTest, CombinadoUpdateWritesTheKitArticle) {
  // Update changes an existing header and does not create one, so both kits get a row first. In
  // both, the article code equals the kit code, which is what makes Update write the article; in
  // the test above the codes were CB1 and C2, and the article was left alone.
  db.Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('C1', 'C1', 'x')");
  db.Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('NUEVO', 'NUEVO', 'x')");

  // The kit's code equals the existing article's: the article is rewritten.
  TCombinado c;
  c.SetCodigo("C1");
  // The article is loaded before it is changed, so that Update starts from its stored fields. If
  // nothing were found, the checks below would say nothing about rewriting an existing article.
  ASSERT_GT(c.GetArticulo()->Consulta(query.get()), 0);
  c.SetNombre("Cafe doble");
  c.GetArticulo()->SetSincronizado(true);
  Componente(c, "C2", 3, 2);
  EXPECT_EQ(c.Update(sql.get()), 1);
  EXPECT_FALSE(c.GetArticulo()->Sincronizado);
  auto& f = Abrir("SELECT * FROM ARTICULO WHERE ARTICULO_ = 'C1'");
  EXPECT_EQ(f.FieldByName("NOMBRE").AsString(), "Cafe doble");
  // 3*2 = 6 from the single component, replacing the seeded 1.5.
  EXPECT_DOUBLE_EQ(f.FieldByName("PRECIOCOSTE").AsFloat(), 6);
  EXPECT_EQ(f.FieldByName("SINCRONIZADO").AsString(), "N");

  // A missing article is inserted.
  TCombinado nuevo;
  nuevo.SetCodigo("NUEVO");
  nuevo.SetNombre("Recien");
  EXPECT_EQ(nuevo.Update(sql.get()), 1);
  EXPECT_EQ(Abrir("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'NUEVO'").RecordCount(), 1);
}

// ---- Combined article: full load ----

TEST_F(KitOpsTest, CombinadoConsultaLoadsArticleHeaderAndFullComponents) {
  // The base article has a code different from the kit's, so the load has to take the article code
  // from the ARTICULO_ column and may not assume CB1.
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, TARIFA1) VALUES ('BASE', 'Base', 7)");
  db.Exec(
      "INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE, PROPIEDAD_, VALOR_PROP) "
      "VALUES ('CB1', 'BASE', 'Desayuno', 'TALLA', 'XL')");
  db.Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CB1', 'C1', 2)");
  db.Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('CB1', 'C2', 3)");
  db.Exec("INSERT INTO COMBINADO (COMBINADO_, NOMBRE) VALUES ('CB2', 'Vacio')");

  TCombinado c;
  c.SetCodigo("CB1");
  // A leftover component that the load must throw away; otherwise the count below would be 3.
  c.NuevoComponente()->SetCodigo("VIEJO");
  // The result counts rows read, not kits: CB1 has two components and gives 2, CB2 has none and
  // still gives 1, and 0 means that the kit was not found.
  EXPECT_EQ(c.Consulta(query.get()), 2);
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(c.Codigo, "CB1");
  EXPECT_EQ(c.Nombre, "Desayuno");
  EXPECT_EQ(c.GetArticulo()->Codigo, "BASE");  // from the base article column
  EXPECT_EQ(c.Propiedad.Codigo, "TALLA");
  EXPECT_EQ(c.ValorPropiedad.Valor, "XL");
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Actualizado, 1);
  ASSERT_EQ(c.NumComponentes(), 2);
  // The order in which components are loaded is left open: codes are sorted before the comparison,
  // and the loop after it picks the expected values by code and not by position.
  std::vector<std::string> codigos;
  for (int32_t i = 0; i < 2; ++i) codigos.push_back(c.GetComponente(i)->Codigo);
  std::sort(codigos.begin(), codigos.end());
  EXPECT_EQ(codigos, (std::vector<std::string>{"C1", "C2"}));
  for (int32_t i = 0; i < 2; ++i) {
    const TArticulo* a = c.GetComponente(i);
    SCOPED_TRACE(a->Codigo);
    const bool cafe = a->Codigo == "C1";
    EXPECT_EQ(a->Nombre, cafe ? "Cafe" : "Bolleria");
    EXPECT_DOUBLE_EQ(a->Factor, cafe ? 2 : 3);  // the kit's quantity, not the article's
    EXPECT_DOUBLE_EQ(a->PrecioCoste, cafe ? 1.5 : 3);
    EXPECT_EQ(a->Iva->Codigo, cafe ? 10 : 21);
    EXPECT_DOUBLE_EQ(a->Iva->Iva, cafe ? 10 : 21);
  }

  // One row and no component for a combined article without components; a
  // missing one gives 0 with the components emptied.
  TCombinado vacio;
  vacio.SetCodigo("CB2");
  EXPECT_EQ(vacio.Consulta(query.get()), 1);
  EXPECT_EQ(vacio.Nombre, "Vacio");
  EXPECT_EQ(vacio.NumComponentes(), 0);
  TCombinado falta;
  falta.SetCodigo("CB3");
  falta.NuevoComponente();
  EXPECT_EQ(falta.Consulta(query.get()), 0);
  EXPECT_EQ(falta.NumComponentes(), 0);
  // A kit that was not found still counts as new, whereas a successful load sets Nuevo to 0.
  EXPECT_EQ(falta.Nuevo, 1);
}

// ---- Voucher type ----

TEST_F(KitOpsTest, BonoSaveUpdateAndConsultaRoundTrip) {
  // The same object is saved and then updated, and a second one loads the result. The cost after
  // Save is 1.5*10 = 15.
  TBono b;
  b.SetCodigo("BONO10");
  b.SetNombre("Diez cafes");
  b.SetDiasCaducidad(90);
  Componente(b, "C1", 1.5, 10);
  b.SetModificado(1);
  EXPECT_EQ(b.Save(sql.get()), 1);
  EXPECT_EQ(b.Nuevo, 0);
  EXPECT_EQ(b.Modificado, 0);
  EXPECT_EQ(b.Actualizado, 0);
  EXPECT_DOUBLE_EQ(b.GetArticulo()->PrecioCoste, 15);
  auto& f = Abrir("SELECT * FROM BONO WHERE BONO_ = 'BONO10'");
  EXPECT_EQ(f.FieldByName("NOMBRE").AsString(), "Diez cafes");
  EXPECT_EQ(f.FieldByName("DIASCADUCIDAD").AsInteger(), 90);
  EXPECT_EQ(Filas("ARTBONO", "BONO_", "BONO10"), (std::vector<std::string>{"C1*10"}));

  b.SetNombre("Cafe y bolleria");
  b.SetDiasCaducidad(30);
  // The old list has to go before the new one is built. Without this the kit would hold C1 twice,
  // with factors 10 and 5.
  b.LimpiarComponentes();
  Componente(b, "C2", 3, 5);
  Componente(b, "C1", 1.5, 5);
  EXPECT_EQ(b.Update(sql.get()), 1);
  EXPECT_EQ(b.Actualizado, 1);
  EXPECT_EQ(Filas("ARTBONO", "BONO_", "BONO10"), (std::vector<std::string>{"C1*5", "C2*5"}));

  // A fresh object, so that the values checked come from the database and not from what b still
  // holds in memory.
  TBono leido;
  leido.SetCodigo("BONO10");
  EXPECT_EQ(leido.Consulta(query.get()), 2);
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(leido.Nombre, "Cafe y bolleria");
  EXPECT_EQ(leido.DiasCaducidad, 30);
  ASSERT_EQ(leido.NumComponentes(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const TArticulo* a = leido.GetComponente(i);
    EXPECT_EQ(a->Nombre, a->Codigo == "C1" ? "Cafe" : "Bolleria");
    EXPECT_DOUBLE_EQ(a->Factor, 5);
  }

  TBono falta;
  falta.SetCodigo("NADA");
  falta.NuevoComponente();
  EXPECT_EQ(falta.Consulta(query.get()), 0);
  EXPECT_EQ(falta.NumComponentes(), 0);
  TBono ninguno;
  ninguno.SetCodigo("NADA");
  EXPECT_EQ(ninguno.Update(sql.get()), 0);
}

TEST_F(KitOpsTest, BonoWritesTheKitArticleWhenMissingAndUpdatesItOtherwise) {
  // The voucher type takes the same path as a combined article: without an article code of its own
  // it gets article BONO5, with price 8 and cost 3*5 = 15.
  TBono b;
  b.SetCodigo("BONO5");
  b.SetNombre("Cinco");
  b.SetPrecio(8);
  Componente(b, "C2", 3, 5);
  EXPECT_EQ(b.Save(sql.get()), 1);
  auto& f = Abrir("SELECT * FROM ARTICULO WHERE ARTICULO_ = 'BONO5'");
  ASSERT_EQ(f.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(f.FieldByName("TARIFA1").AsFloat(), 8);
  EXPECT_DOUBLE_EQ(f.FieldByName("PRECIOCOSTE").AsFloat(), 15);

  b.SetNombre("Cinco bollos");
  // Save has created the article, so this Update finds it and rewrites it. The final count of 3
  // shows that no second row was added.
  EXPECT_EQ(b.Update(sql.get()), 1);
  EXPECT_EQ(Abrir("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'BONO5'")
                .FieldByName("NOMBRE")
                .AsString(),
            "Cinco bollos");
  EXPECT_EQ(db.Count("ARTICULO"), 3);
}

// ---- Customer voucher ----

TEST_F(KitOpsTest, ConsultaCliBonoLoadsTheIssuedVoucherWithItsUnits) {
  // Issues voucher 41 of this type, so that the load is tested on rows made by the real write and
  // not by hand.
  TBono tipo;
  tipo.SetCodigo("BONO10");
  tipo.SetNombre("Diez cafes");
  Componente(tipo, "C1", 1.5, 10);
  Componente(tipo, "C2", 3, 2);
  tipo.SetIdCliBono(41);
  // Given in lower case with a trailing underscore, the document field comes back as "FACTURA".
  // Voucher 42 shows the other side: its row has a number in TICKET_, and the load reports
  // "TICKET" with number 9.
  tipo.SetCampoDocumento("factura_");
  tipo.SetSerie(3);
  tipo.SetNumeroDocumento(120);
  tipo.SetDelegacion(7);
  tipo.SetObservaciones("Factura 3/120");
  tipo.SetFechaCaducidad(qv::EncodeDate(2030, 6, 1));
  tipo.Fecha = qv::EncodeDate(2030, 3, 1);
  ASSERT_EQ(tipo.InsertarCliBono(sql.get(), 55), 2);
  // Units are used up on C1 alone, 4 of 10, so a load that mixed up the components or applied one
  // figure to both would show. C2 must stay at 0.
  db.Exec("UPDATE ARTCLIBONO SET UDS_CONSUMIDAS = 4 WHERE IDCLIBONO_ = 41 AND ARTICULO_ = 'C1'");
  db.Exec("UPDATE CLIBONO SET CONSUMIDO = 1 WHERE IDCLIBONO_ = 41");
  db.Exec(
      "INSERT INTO CLIBONO (IDCLIBONO_, BONO_, NOMBRE, TICKET_, SERIE_) "
      "VALUES (42, 'BONO10', 'Sin lineas', 9, 1)");

  TBono b;
  b.SetCodigo("BONO10");
  b.SetIdCliBono(41);
  // Another leftover that the load has to replace, as the count of 2 below confirms.
  b.NuevoComponente();
  EXPECT_EQ(b.ConsultaCliBono(query.get(), 0), 2);  // 0: its own number
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(b.IdCliBono, 41);
  EXPECT_EQ(b.Codigo, "BONO10");
  EXPECT_EQ(b.Nombre, "Diez cafes");
  EXPECT_TRUE(b.Consumido);
  EXPECT_EQ(b.CampoDocumento, "FACTURA");
  EXPECT_EQ(b.NumeroDocumento, 120);
  EXPECT_EQ(b.Serie, 3);
  EXPECT_EQ(b.Delegacion, 7);
  EXPECT_EQ(b.Observaciones, "Factura 3/120");
  EXPECT_EQ(b.FechaCaducidad, qv::EncodeDate(2030, 6, 1));
  EXPECT_EQ(b.Fecha, qv::EncodeDate(2030, 3, 1));
  EXPECT_EQ(b.Actualizado, 1);
  ASSERT_EQ(b.NumComponentes(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const TArticulo* a = b.GetComponente(i);
    SCOPED_TRACE(a->Codigo);
    const bool cafe = a->Codigo == "C1";
    EXPECT_EQ(a->Nombre, cafe ? "Cafe" : "Bolleria");
    EXPECT_DOUBLE_EQ(a->Factor, cafe ? 10 : 2);
    EXPECT_DOUBLE_EQ(a->UdsConsumidas, cafe ? 4 : 0);
  }

  // A voucher without ARTCLIBONO rows: one row, the header, no component.
  TBono sinLineas;
  sinLineas.SetCodigo("BONO10");
  // The number passed in is enough: the object has no voucher number of its own, and the load sets
  // it to 42.
  EXPECT_EQ(sinLineas.ConsultaCliBono(query.get(), 42), 1);
  EXPECT_EQ(sinLineas.IdCliBono, 42);
  EXPECT_EQ(sinLineas.Nombre, "Sin lineas");
  EXPECT_EQ(sinLineas.CampoDocumento, "TICKET");
  EXPECT_EQ(sinLineas.NumeroDocumento, 9);
  // This voucher was inserted without an expiry date, which reads as 0, so callers have to treat 0
  // as no date.
  EXPECT_EQ(sinLineas.FechaCaducidad, 0);
  EXPECT_EQ(sinLineas.NumComponentes(), 0);

  TBono falta;
  falta.NuevoComponente();
  EXPECT_EQ(falta.ConsultaCliBono(query.get(), 99), 0);
  EXPECT_EQ(falta.NumComponentes(), 0);
  // The number stays 0 and does not become the 99 asked for, so a failed load does not leave the
  // object looking like an issued voucher.
  EXPECT_EQ(falta.IdCliBono, 0);
}

// ---- A failure in the middle of a write reaches the caller ----

TEST_F(KitOpsTest, AFailedComponentRowAbortsTheKitWriteWithTheDatabaseError) {
  // Headers for the two update cases; the two save cases create their own.
  db.Exec("INSERT INTO COMBINADO (COMBINADO_, NOMBRE) VALUES ('CB1', 'x')");
  db.Exec("INSERT INTO BONO (BONO_, NOMBRE) VALUES ('B1', 'x')");
  // A component code longer than the column takes: its insert fails after
  // the header row is written.
  const std::string demasiadoLargo(20, 'Z');
  struct Caso {
    const char* nombre;
    // A common signature lets Save and Update of both kit classes run through one loop, each with
    // the query that finds its header.
    std::function<int32_t(qv::db::TIBSQL*)> escribir;
    const char* cabecera;
  };
  // The lambdas in casos hold references to these four objects, so they must be declared before it
  // and outlive it.
  TCombinado nuevoC, viejoC;
  nuevoC.SetCodigo("CB2");
  viejoC.SetCodigo("CB1");
  TBono nuevoB, viejoB;
  nuevoB.SetCodigo("B2");
  viejoB.SetCodigo("B1");
  for (TKit* k : std::vector<TKit*>{&nuevoC, &viejoC, &nuevoB, &viejoB}) {
    // An article that exists and whose code differs from the kit's is not written, so the article
    // step cannot be what fails; the error has to come from the components.
    k->GetArticulo()->SetCodigo("C1");
    // The valid component goes first, so that one row is stored before the second insert fails.
    // The last check of the test relies on this order.
    Componente(*k, "C2", 3, 1);
    Componente(*k, demasiadoLargo, 1, 1);
    k->SetNuevo(1);
  }
  const std::vector<Caso> casos = {
      {"combinado save", [&](qv::db::TIBSQL* s) { return nuevoC.Save(s); },
       "SELECT * FROM COMBINADO WHERE COMBINADO_ = 'CB2'"},
      {"combinado update", [&](qv::db::TIBSQL* s) { return viejoC.Update(s); },
       "SELECT * FROM COMBINADO WHERE COMBINADO_ = 'CB1'"},
      {"bono save", [&](qv::db::TIBSQL* s) { return nuevoB.Save(s); },
       "SELECT * FROM BONO WHERE BONO_ = 'B2'"},
      {"bono update", [&](qv::db::TIBSQL* s) { return viejoB.Update(s); },
       "SELECT * FROM BONO WHERE BONO_ = 'B1'"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EXPECT_THROW(caso.escribir(sql.get()), qv::db::EIBError);
    // The rows written before the failure stay for the caller to roll back.
    EXPECT_EQ(Abrir(caso.cabecera).RecordCount(), 1);
  }
  // The flags stay those of an object not yet written.
  EXPECT_EQ(nuevoC.Nuevo, 1);
  EXPECT_EQ(viejoB.Nuevo, 1);
  EXPECT_EQ(Filas("ARTCOMBINADO", "COMBINADO_", "CB2"), (std::vector<std::string>{"C2*1"}));
}

TEST_F(KitOpsTest, AFailedKitArticleInsertStopsTheKitWriteBeforeItsRows) {
  // A name longer than ARTICULO takes (but not the kit's own table): the
  // article insert fails first.
  const std::string nombreLargo(80, 'n');
  // No article code is set, so the kit's article is a new one and takes the long name with it. The
  // article is written before the header, which is why this failure, unlike the one above, leaves
  // no rows behind.
  TCombinado c;
  c.SetCodigo("CBX");
  c.SetNombre(nombreLargo);
  Componente(c, "C1", 1, 1);
  EXPECT_THROW(c.Save(sql.get()), qv::db::EIBError);
  TBono b;
  b.SetCodigo("BX");
  b.SetNombre(nombreLargo);
  Componente(b, "C1", 1, 1);
  EXPECT_THROW(b.Save(sql.get()), qv::db::EIBError);
  // BX has no header row, yet Update throws and does not return 0, because it tries to insert the
  // absent article before it touches BONO.
  EXPECT_THROW(b.Update(sql.get()), qv::db::EIBError);
  EXPECT_EQ(db.Count("COMBINADO"), 0);
  EXPECT_EQ(db.Count("ARTCOMBINADO"), 0);
  EXPECT_EQ(db.Count("BONO"), 0);
  EXPECT_EQ(db.Count("ARTBONO"), 0);
  EXPECT_EQ(db.Count("ARTICULO"), 2);
}

// ---- Price-list lines ----

class TarifaLineasTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4)");
    db.Exec("INSERT INTO TARIFAVENTA VALUES (3, 'Mayoristas')");
    db.Exec(
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV, DTO, IMPDTO, FECHAALTA, "
        "FECHAINICIAL, FECHAFINAL, PERIODOACTIVO, DESGLOSE_, CONCEPTO, IVA_) VALUES (3, 0, "
        "'ART1', 12.5, 10, 1.25, '2024-03-05', '2024-04-01', '2024-04-30', 'S', 1, "
        "'Primavera', 2)");
    db.Exec(
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, SUBFAMILIA_, PTV, PERIODOACTIVO, "
        "DESGLOSE_, CONCEPTO) VALUES (3, 1, 'FAM', 'SUBF', 4, 'N', 0, '')");
    db.Exec(
        "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV, PERIODOACTIVO, DESGLOSE_) "
        "VALUES (3, 2, 'ART2', 5, 'X', 3)");
  }
  // The outer joins keep lines without a VAT type, and a list without lines as well. Sorting by
  // NUMLIN_ matters because the tests fetch lines by position.
  static constexpr const char* kConsulta =
      "SELECT * FROM TARIFAVENTA T LEFT OUTER JOIN TARIFASVENTA L ON T.TARIFA_ = L.TARIFA_ "
      "LEFT OUTER JOIN IVA I ON L.IVA_ = I.IVA_ WHERE T.TARIFA_ = 3 ORDER BY L.NUMLIN_";
};

TEST_F(TarifaLineasTest, ThePriceListReadsItsHeaderAndEveryLine) {
  TTarifaVenta t;
  t.NuevaLinea();  // freed by the read
  // One call reads the whole result set: the header, then a line for each row. The count of 3 also
  // shows that the line added beforehand is gone.
  t.LeerCampos(&Abrir(kConsulta));
  EXPECT_EQ(t.Codigo, 3);
  EXPECT_EQ(t.Descripcion, "Mayoristas");
  EXPECT_EQ(t.Actualizado, 1);
  ASSERT_EQ(t.Lineas.Count(), 3);

  const TLineaTarifaVenta* l0 = t.GetLinea(0);
  // Each line points back to the list it belongs to; Save relies on this link for the list number.
  EXPECT_EQ(l0->Tarifa, &t);
  EXPECT_EQ(l0->NumLinea, 0);
  EXPECT_EQ(l0->Articulo->Codigo, "ART1");
  EXPECT_EQ(l0->Familia.Codigo, "");
  EXPECT_EQ(l0->Ptv, 12.5);
  EXPECT_EQ(l0->Dto, 10);
  EXPECT_EQ(l0->ImpDto, 1.25);
  EXPECT_EQ(l0->FechaAlta, qv::EncodeDate(2024, 3, 5));
  EXPECT_EQ(l0->FechaInicial, qv::EncodeDate(2024, 4, 1));
  EXPECT_EQ(l0->FechaFinal, qv::EncodeDate(2024, 4, 30));
  EXPECT_TRUE(l0->PeriodoActivo);
  EXPECT_EQ(l0->Concepto, "Primavera");
  EXPECT_EQ(l0->Iva.Codigo, 2);
  EXPECT_DOUBLE_EQ(l0->Iva.Iva, 10);
  EXPECT_DOUBLE_EQ(l0->Iva.Recargo, 1.4);
  // DESGLOSE_ 1 for an article without variants: variant 1, selected.
  ASSERT_EQ(l0->Articulo->Desgloses->NumDesgloses(), 1);
  EXPECT_EQ(l0->Articulo->GetDesglose(0)->Codigo, 1);
  EXPECT_TRUE(l0->Articulo->GetDesglose(0)->Seleccionado);
  EXPECT_EQ(l0->Articulo->GetDesglose(0)->Articulo, l0->Articulo);
  EXPECT_EQ(l0->Nuevo, 0);
  EXPECT_EQ(l0->Modificado, 0);
  EXPECT_EQ(l0->Actualizado, 1);

  const TLineaTarifaVenta* l1 = t.GetLinea(1);
  EXPECT_EQ(l1->Articulo->Codigo, "");
  EXPECT_EQ(l1->Familia.Codigo, "FAM");
  EXPECT_EQ(l1->SubFamilia.Codigo, "SUBF");
  EXPECT_FALSE(l1->PeriodoActivo);
  EXPECT_EQ(l1->FechaInicial, 0);
  EXPECT_EQ(l1->Iva.Codigo, 0);  // NULL IVA_: the VAT type is reset
  EXPECT_EQ(l1->Articulo->Desgloses->NumDesgloses(), 0);

  const TLineaTarifaVenta* l2 = t.GetLinea(2);
  EXPECT_FALSE(l2->PeriodoActivo);  // only "S" is true
  // No variant of that number: none is made and none selected.
  EXPECT_EQ(l2->Articulo->Desgloses->NumDesgloses(), 0);
}

TEST_F(TarifaLineasTest, ReadLinesAreWrittenBackUnderAnotherListAsTheyWereRead) {
  TTarifaVenta t;
  t.LeerCampos(&Abrir(kConsulta));
  TTarifaVenta otra;
  otra.SetCodigo(4);
  otra = t;
  // Set again after the assignment, so that the lines go to list 4 whatever code the assignment
  // left in the list.
  otra.SetCodigo(4);
  auto sql = db.NewSQL();
  // The rows turn up under list 4, so the copied lines take their number from otra and not from t,
  // the list they were copied from.
  for (TLineaTarifaVenta* l : otra.Lineas) EXPECT_EQ(l->Save(sql.get()), 1);
  auto& f = Abrir(
      "SELECT NUMLIN_, ARTICULO_, DESGLOSE_, IVA_, PERIODOACTIVO FROM TARIFASVENTA "
      "WHERE TARIFA_ = 4 ORDER BY NUMLIN_");
  ASSERT_EQ(f.RecordCount(), 3);
  struct Esperado {
    const char* articulo;
    int32_t desglose;
    bool ivaNulo;
    const char* periodo;
  };
  // The lines go back as the objects hold them, not as the source rows had them: ART2 was stored
  // with period 'X' and variant 3, was read as false and no variant, and is therefore written as
  // 'N' and 0.
  const Esperado esperados[] = {{"ART1", 1, false, "S"}, {"", 0, true, "N"}, {"ART2", 0, true, "N"}};
  for (const Esperado& e : esperados) {
    SCOPED_TRACE(e.articulo);
    EXPECT_EQ(f.FieldByName("ARTICULO_").AsString(), e.articulo);
    EXPECT_EQ(f.FieldByName("DESGLOSE_").AsInteger(), e.desglose);
    EXPECT_EQ(f.FieldByName("IVA_").IsNull(), e.ivaNulo);
    EXPECT_EQ(f.FieldByName("PERIODOACTIVO").AsString(), e.periodo);
    // The cursor has to move along with the expected entries, which are listed in NUMLIN_ order.
    f.Next();
  }
}

TEST_F(TarifaLineasTest, ALineOfAnArticleWithVariantsSelectsItsStoredVariant) {
  // Builds an article with one property and two variants, number 1 for S and number 2 for M. The
  // price-list line then stores number 2, so the second variant has to come out selected.
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM', 'Camiseta')");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
  db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1)");
  db.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'M', 2)");
  db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'TALLA')");
  int32_t n = 1;
  for (const char* valor : {"S", "M"}) {
    const std::string d = std::to_string(n++);
    db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (" + d + ", 'CAM')");
    db.Exec("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES "
            "('TALLA', '" + std::string(valor) + "', " + d + ", 'CAM')");
  }
  db.Exec("INSERT INTO TARIFAVENTA VALUES (6, 'Ropa')");
  db.Exec(
      "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, PTV, PERIODOACTIVO, DESGLOSE_) "
      "VALUES (6, 0, 'CAM', 15, 'N', 2)");

  TTarifaVenta t;
  t.LeerCampos(&Abrir(
      "SELECT * FROM TARIFAVENTA T LEFT OUTER JOIN TARIFASVENTA L ON T.TARIFA_ = L.TARIFA_ "
      "LEFT OUTER JOIN IVA I ON L.IVA_ = I.IVA_ WHERE T.TARIFA_ = 6 ORDER BY L.NUMLIN_"));
  ASSERT_EQ(t.Lineas.Count(), 1);
  // The joined query brings no more than a variant number, so the two variants found here were
  // loaded while the line was being read.
  const TConjuntoDesgloses& desgloses = *t.GetLinea(0)->Articulo->Desgloses;
  ASSERT_EQ(desgloses.NumDesgloses(), 2);
  EXPECT_FALSE(desgloses.GetDesglose(0)->Seleccionado);
  EXPECT_TRUE(desgloses.GetDesglose(1)->Seleccionado);
  EXPECT_EQ(desgloses.GetCodigoSeleccionado(), 2);

  // Saved again (as the list does when it is stored), the line keeps its
  // variant.
  db.Exec("DELETE FROM TARIFASVENTA WHERE TARIFA_ = 6");
  auto sql = db.NewSQL();
  EXPECT_EQ(t.GetLinea(0)->Save(sql.get()), 1);
  EXPECT_EQ(Abrir("SELECT DESGLOSE_ FROM TARIFASVENTA WHERE TARIFA_ = 6")
                .FieldByName("DESGLOSE_")
                .AsInteger(),
            2);
}

TEST_F(TarifaLineasTest, AMissingColumnRaisesAndStillMarksTheLineRead) {
  TLineaTarifaVenta l;
  // Raised so that the reset shows. The query below offers three columns, so the read runs into an
  // absent one and throws.
  l.Nuevo = 1;
  EXPECT_THROW(l.LeerCampos(&Abrir("SELECT TARIFA_, NUMLIN_, ARTICULO_ FROM TARIFASVENTA")),
               qv::db::EIBFieldNotFound);
  // The flags are set even when the exception leaves the method, so a line marked as read is no
  // proof that all its fields were filled.
  EXPECT_EQ(l.Nuevo, 0);
  EXPECT_EQ(l.Modificado, 0);
  EXPECT_EQ(l.Actualizado, 1);

  // A row without lines ends the price list's read at once.
  db.Exec("INSERT INTO TARIFAVENTA VALUES (8, 'Sin lineas')");
  TTarifaVenta t;
  t.LeerCampos(&Abrir(
      "SELECT * FROM TARIFAVENTA T LEFT OUTER JOIN TARIFASVENTA L ON T.TARIFA_ = L.TARIFA_ "
      "LEFT OUTER JOIN IVA I ON L.IVA_ = I.IVA_ WHERE T.TARIFA_ = 8 ORDER BY L.NUMLIN_"));
  EXPECT_EQ(t.Lineas.Count(), 0);
  EXPECT_EQ(t.Descripcion, "Sin lineas");
}

}  // namespace
}  // namespace qv::business::testing
