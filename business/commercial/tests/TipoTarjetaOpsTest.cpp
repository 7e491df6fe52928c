// Loyalty card types stored, loaded and deleted with their detail rules, and
// the search of the rule that applies to a line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/customers/DetalleTjtaFidelizacion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business::testing {
namespace {

// Checks that a card type is stored, loaded and deleted together with its rules, and that
// BuscarDetalle picks the right rule for an article, subfamily, brand and date. SetUp provides one
// article, one brand and one subfamily for the rules to name. Regla writes rule rows by SQL and
// Buscar runs the search, so the ranking is tested apart from the code that saves rules. The save
// tests go the other way: they build a type in memory, save it and compare the columns. Types made
// by NuevoTipo and rules made by Regla both use code 5, which is how they meet in the tables.
class TipoTarjetaOpsTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('ART1', 'Camisa')");
    db.Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('MK', 'Marca K')");
    db.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('SF1', 'Camisas')");
  }

  // A rule row of type 5; empty codes and dates are NULL.
  void Regla(const std::string& art, const std::string& marca, const std::string& subf,
             const std::string& inicio, const std::string& fin, int puntos) {
    // The text is quoted as it stands, so test values must not contain an apostrophe.
    auto v = [](const std::string& s) { return s.empty() ? std::string("NULL") : "'" + s + "'"; };
    // The insert names no columns, so the order of the values must follow the table: type,
    // article, subfamily, brand, start, end, points and a last value fixed at 10. Subfamily comes
    // before brand here, the reverse of the parameters.
    db.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA VALUES (5, " + v(art) + ", " + v(subf) + ", " +
            v(marca) + ", " + v(inicio) + ", " + v(fin) + ", " + std::to_string(puntos) + ", 10)");
  }

  // Searches type 5 at 18:30 on the given day, written as year-month-day. The type object is local
  // and dies on return, so the rule handed back must not point to it; the ranking test checks that
  // TipoTarjeta is null. The query must also be closed again by the search.
  std::unique_ptr<TDetalleTjtaFidelizacion> Buscar(const std::string& fecha) {
    auto q = db.NewQuery();
    TTipoTarjetaFidelizacion tipo;
    tipo.Codigo = 5;
    int y, m, d;
    std::sscanf(fecha.c_str(), "%d-%d-%d", &y, &m, &d);
    auto r = tipo.BuscarDetalle(q.get(), "ART1", "SF1", "MK",
                                qv::EncodeDate(y, m, d) + qv::EncodeTime(18, 30, 0));
    EXPECT_FALSE(q->Active());
    return r;
  }
};

// Each case stores its rules and names the points of the rule that must come
// back (0: none).
TEST_F(TipoTarjetaOpsTest, BuscarDetalleRanksWindowedRulesFirstAndBrandOverSubfamilyInThem) {
  struct R {
    std::string art, marca, subf, inicio, fin;
    int puntos;
  };
  struct Caso {
    const char* nombre;
    std::vector<R> reglas;
    std::string fecha;
    int esperado;
  };
  // Where two rules compete, the loser is inserted first and has the higher points, so neither the
  // stored order nor the largest value can give the expected answer by chance. In the third case
  // the article rule with 4 points loses to the brand rule with 2, because a rule with a date
  // window beats one without.
  const std::vector<Caso> casos = {
      {"no rule", {}, "2026-05-10", 0},
      {"article without window",
       {{"ART1", "", "", "", "", 4}}, "2026-05-10", 4},
      {"windowed brand over unwindowed article",
       {{"ART1", "", "", "", "", 4}, {"", "MK", "", "2026-05-01", "2026-05-31", 2}},
       "2026-05-10", 2},
      {"windowed article over windowed brand",
       {{"", "MK", "", "2026-05-01", "2026-05-31", 2}, {"ART1", "", "", "2026-05-01", "2026-05-31", 1}},
       "2026-05-10", 1},
      {"windowed brand over windowed subfamily",
       {{"", "", "SF1", "2026-05-01", "2026-05-31", 3}, {"", "MK", "", "2026-05-01", "2026-05-31", 2}},
       "2026-05-10", 2},
      {"unwindowed subfamily over unwindowed brand",
       {{"", "MK", "", "", "", 6}, {"", "", "SF1", "", "", 5}}, "2026-05-10", 5},
      {"the window's last day matches at any time",
       {{"ART1", "", "", "2026-05-01", "2026-05-10", 7}}, "2026-05-10", 7},
      {"outside the window", {{"ART1", "", "", "2026-05-01", "2026-05-09", 7}}, "2026-05-10", 0},
      {"a start without an end never matches",
       {{"ART1", "", "", "2026-05-01", "", 8}}, "2026-05-10", 0},
      {"an end without a start never matches",
       {{"ART1", "", "", "", "2026-06-01", 8}}, "2026-05-10", 0},
      {"a rule naming nothing never matches", {{"", "", "", "", "", 9}}, "2026-05-10", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Rules of the previous case would otherwise compete in this one.
    db.Exec("DELETE FROM FIDE_DETALLE_TIPO_TARJETA");
    for (const R& r : c.reglas) Regla(r.art, r.marca, r.subf, r.inicio, r.fin, r.puntos);
    // Buscar asks at 18:30, so a window ending on 2026-05-10 matches that day only if the time is
    // left out of the comparison; the one ending on 2026-05-09 must not match.
    auto detalle = Buscar(c.fecha);
    if (c.esperado == 0) {
      EXPECT_EQ(detalle, nullptr);
    } else {
      // ASSERT ends the test here, which keeps the next lines from reading through a null pointer.
      ASSERT_NE(detalle, nullptr);
      EXPECT_EQ(detalle->FIDE_TT_PTOS_ACUM, c.esperado);
      EXPECT_EQ(detalle->TipoTarjeta, nullptr);
    }
  }
}

TEST_F(TipoTarjetaOpsTest, BuscarDetalleReadsTheJoinedNames) {
  Regla("ART1", "", "", "", "", 4);
  auto detalle = Buscar("2026-05-10");
  ASSERT_NE(detalle, nullptr);
  ASSERT_NE(detalle->Articulo, nullptr);
  EXPECT_EQ(detalle->Articulo->Codigo, "ART1");
  // The rule row holds only the code ART1; the name can come only from the joined ARTICULO row.
  EXPECT_EQ(detalle->Articulo->Nombre, "Camisa");
}

// Fills type 5 with values that exercise the binding rules: text with outer blanks, text of blanks
// alone, zeros and a negative number. It changes the caller's object and returns its address, so
// nothing new is allocated.
TTipoTarjetaFidelizacion* NuevoTipo(TTipoTarjetaFidelizacion& t) {
  t.Codigo = 5;
  t.Descripcion = "  Oro ";
  t.CtaContable = "   ";
  t.Observaciones = "Notas";
  t.PuntosAcum = 3;
  t.ImporteAcum = 10.5;
  t.ImpMinVenta = 0;
  t.TodosArt = false;
  t.PuntosMeta = -1;
  t.CanjeDto = false;
  t.PuntosDto = 40;
  t.ImpDto = 2.5;
  t.CanjeArt = true;
  t.SupSaldoCanje = false;
  t.EquivPuntos = 0;
  t.EquivImporte = 1.25;
  t.TodosArtCanj = true;
  t.AplicarCosteArt = false;
  t.EquivCostePtos = 7;
  t.EquivCosteImp = 0.75;
  t.Sincronizado = true;
  return &t;
}

TEST_F(TipoTarjetaOpsTest, SaveWritesEveryColumnByTheBindingRulesAndTheRules) {
  auto sql = db.NewSQL();
  TTipoTarjetaFidelizacion t;
  NuevoTipo(t);
  // The test does not delete this rule; it is handed to the Detalles list below.
  auto* d = new TDetalleTjtaFidelizacion();
  d->Marca = std::make_unique<TMarca>();
  d->Marca->SetCodigo("MK");
  d->SetPuntos(2);
  d->SetImporte(5);
  d->TipoTarjeta = &t;
  t.Detalles.Add(d);
  Regla("ART1", "", "", "", "", 9);  // a stored rule that the save replaces
  EXPECT_EQ(t.Save(sql.get()), 1);
  // After a save both flags are 0, whereas a load sets Actualizado to 1.
  EXPECT_EQ(t.Nuevo, 0);
  EXPECT_EQ(t.Actualizado, 0);

  auto& f = Abrir("SELECT * FROM FIDE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 5");
  EXPECT_EQ(f.FieldByName("FIDE_TT_DESCRIPCION").AsString(), "  Oro ");
  // Three blanks count as empty and become NULL, while the blanks around "  Oro " are kept.
  EXPECT_TRUE(f.FieldByName("FIDE_TT_CTA_CONTABLE").IsNull());
  EXPECT_EQ(f.FieldByName("FIDE_TT_OBSERVACIONES").AsString(), "Notas");
  EXPECT_EQ(f.FieldByName("FIDE_TT_PUNTOS_ACUM").AsInteger(), 3);
  EXPECT_DOUBLE_EQ(f.FieldByName("FIDE_TT_IMPORTE_ACUM").AsFloat(), 10.5);
  EXPECT_TRUE(f.FieldByName("FIDE_TT_IMP_MIN_VENTA").IsNull());
  EXPECT_EQ(f.FieldByName("FIDE_TT_TODOS_ART").AsString(), "N");
  // The -1 is stored as NULL just like the zeros, so it is not recovered: the load below reads
  // PuntosMeta as 0.
  EXPECT_TRUE(f.FieldByName("FIDE_TT_PUNTOS_META").IsNull());
  EXPECT_EQ(f.FieldByName("FIDE_TT_CANJE_DTO").AsString(), "N");
  EXPECT_DOUBLE_EQ(f.FieldByName("FIDE_TT_PUNTOS_DTO").AsFloat(), 40);
  EXPECT_DOUBLE_EQ(f.FieldByName("FIDE_TT_IMP_DTO").AsFloat(), 2.5);
  EXPECT_EQ(f.FieldByName("FIDE_TT_CANJE_ART").AsString(), "S");
  EXPECT_EQ(f.FieldByName("FIDE_TT_SUP_SALDO_CANJE").AsString(), "N");
  EXPECT_TRUE(f.FieldByName("FIDE_TT_EQUIV_PUNTOS").IsNull());
  EXPECT_DOUBLE_EQ(f.FieldByName("FIDE_TT_EQUIV_IMPORTE").AsFloat(), 1.25);
  EXPECT_EQ(f.FieldByName("FIDE_TT_TODOS_ART_CANJ").AsString(), "S");
  EXPECT_EQ(f.FieldByName("FIDE_TT_APLI_COSTE_ART").AsString(), "N");
  EXPECT_DOUBLE_EQ(f.FieldByName("FIDE_TT_EQUIV_COSTE_PTOS").AsFloat(), 7);
  EXPECT_DOUBLE_EQ(f.FieldByName("FIDE_TT_EQUIV_COSTE_IMP").AsFloat(), 0.75);
  EXPECT_EQ(f.FieldByName("FIDE_TT_SINCRONIZADO").AsString(), "S");
  f.Close();
  // One row means that the stored ART1 rule was deleted before the MK rule was inserted; without
  // the delete there would be two.
  EXPECT_EQ(db.Count("FIDE_DETALLE_TIPO_TARJETA"), 1);

  // Loaded back: NULLs read as 0, the rule points to its type.
  auto q = db.NewQuery();
  TTipoTarjetaFidelizacion leido;
  leido.Codigo = 5;
  EXPECT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Descripcion, "  Oro ");
  EXPECT_EQ(leido.PuntosMeta, 0);
  EXPECT_EQ(leido.EquivCostePtos, 7);
  EXPECT_FALSE(leido.TodosArt);
  ASSERT_EQ(leido.Detalles.Count(), 1);
  // A loaded type links its rules back to itself, unlike the lone rule that BuscarDetalle returns.
  EXPECT_EQ(leido.Detalles[0]->TipoTarjeta, &leido);
  ASSERT_NE(leido.Detalles[0]->Marca, nullptr);
  EXPECT_EQ(leido.Detalles[0]->Marca->Nombre, "Marca K");
  EXPECT_EQ(leido.Actualizado, 1);
  EXPECT_FALSE(q->Active());

  // Update with no rules clears the stored ones; Eliminar keeps the rules'
  // rows of a type.
  leido.LimpiarDetalles();
  leido.Descripcion = "Plata";
  // Update takes the list in memory as the whole set of rules. An empty list therefore deletes the
  // stored ones, so the rules must be loaded before a type is updated if they are to be kept.
  EXPECT_EQ(leido.Update(sql.get()), 1);
  EXPECT_EQ(db.Count("FIDE_DETALLE_TIPO_TARJETA"), 0);
  Regla("ART1", "", "", "", "", 9);
  EXPECT_EQ(leido.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("FIDE_TIPO_TARJETA"), 0);
  EXPECT_EQ(db.Count("FIDE_DETALLE_TIPO_TARJETA"), 1);

  // No row: nothing changes.
  TTipoTarjetaFidelizacion ausente;
  ausente.Codigo = 5;
  ausente.Descripcion = "x";
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(ausente.Descripcion, "x");
  EXPECT_EQ(ausente.Nuevo, 1);
}

// A failed insert of the type, or of any of its rules, is reported and the
// save answers 0, not success.
TEST_F(TipoTarjetaOpsTest, SaveReportsAFailedInsertOfTheTypeOrOfARule) {
  // The test shares the sink with the scope so that it can count the reports made while the scope
  // is alive.
  auto sink = std::make_shared<qv::RecordingErrorSink>();
  qv::ScopedErrorSink scope(sink);
  auto sql = db.NewSQL();

  TTipoTarjetaFidelizacion t;
  NuevoTipo(t);
  ASSERT_EQ(t.Save(sql.get()), 1);
  EXPECT_EQ(sink->Count(), 0u);
  TTipoTarjetaFidelizacion repetido;
  NuevoTipo(repetido);
  EXPECT_EQ(repetido.Save(sql.get()), 0);  // the key exists already
  EXPECT_EQ(sink->Count(), 1u);
  // Nuevo drops to 0 even though the insert failed, so a caller has to judge the save by its
  // return value, not by this flag.
  EXPECT_EQ(repetido.Nuevo, 0);

  TTipoTarjetaFidelizacion conRegla;
  NuevoTipo(conRegla);
  // Code 6 is free, so the type row itself can be inserted and the failure comes from the rule.
  conRegla.Codigo = 6;
  auto* d = new TDetalleTjtaFidelizacion();
  d->Articulo = std::make_unique<TArticulo>();
  d->Articulo->SetCodigo(std::string(40, 'X'));  // longer than the column
  d->TipoTarjeta = &conRegla;
  conRegla.Detalles.Add(d);
  EXPECT_EQ(conRegla.Save(sql.get()), 0);
  EXPECT_EQ(sink->Count(), 2u);
  // The rule that does not fit is still in the list, so Update fails on it as well.
  EXPECT_EQ(conRegla.Update(sql.get()), 0);
}

}  // namespace
}  // namespace qv::business::testing
