// Offers stored, rewritten, numbered, tested for conflicts and usage, and
// applied to a sales document.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Oferta.h"
#include "business/commercial/OfertaDto.h"
#include "business/commercial/tests/TablasVentaTest.h"
#include "business/documents/DocumentoVenta.h"
#include "business/lines/LineaVenta.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/testing/ScopedLocale.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Builds a scope entry for an offer: an article carrying just a code, with Dato1 holding the mark
// that ends up in APLICADTO. The object is handed over raw, and the callers add it straight to an
// offer's Articulos without deleting it themselves.
TArticulo* EntradaArticulo(const std::string& codigo, uint32_t aplicaDto = 0) {
  auto* a = new TArticulo();
  a->SetCodigo(codigo);
  a->Dato1 = aplicaDto;
  return a;
}

// Fixture for the database tests: it prepares the sales tables and gives each test its own
// statement and query. The tests count rows in whole tables, so they rely on starting without
// offers left by another test.
class OfertaOpsTest : public CatalogueDbTest {
 protected:
  // GoogleTest runs this after the fixture is constructed, so sql and q already exist when the
  // tables are ensured; neither may touch them at creation.
  void SetUp() override { AsegurarTablasVenta(db); }

  // A discount offer on one article over [ini, fin].
  void GuardarDto(int32_t codigo, const std::string& articulo, qv::TDateTime ini,
                  qv::TDateTime fin) {
    // The other fields keep their defaults, since the conflict test depends on number, dates and
    // article alone. The assertion below returns from this helper only: after a failed save the
    // calling test still runs on.
    TOfertaDto o;
    o.SetCodigo(codigo);
    o.FechaIni = ini;
    o.FechaFin = fin;
    o.Articulos.Add(EntradaArticulo(articulo));
    ASSERT_EQ(o.Save(sql.get()), 1);
  }

  // Both are made from the inherited db, and as members of the derived class they are destroyed
  // before the base part of the fixture.
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
};

// The number is shared by the three kinds, so a number used in one kind table is taken for the
// other two as well. Asking through a TOfertaDto must therefore see rows of OFERTA_XY and
// OFERTA_VOL.
TEST_F(OfertaOpsTest, NuevoCodigoTakesTheFirstGapOverTheThreeKindTables) {
  struct Caso {
    std::vector<std::pair<const char*, int>> filas;  // kind table, number
    int esperado;
  };
  // In the third case 1, 2 and 4 are taken, so the answer is the gap 3 and not 5, one past the
  // highest. In the last, 2 alone is taken and the answer is 1, so the scan starts from 1 and not
  // from the lowest stored number.
  const std::vector<Caso> casos = {
      {{}, 1},
      {{{"OFERTA_DTO", 1}, {"OFERTA_XY", 2}, {"OFERTA_VOL", 3}}, 4},
      {{{"OFERTA_XY", 4}, {"OFERTA_DTO", 2}, {"OFERTA_VOL", 1}}, 3},  // unordered rows
      {{{"OFERTA_DTO", 1}, {"OFERTA_XY", 1}, {"OFERTA_VOL", 2}}, 3},  // counted once
      {{{"OFERTA_DTO", 2}}, 1},
  };
  for (const Caso& c : casos) {
    // The cases share one database, so the rows of the previous case must go first or they would
    // fill the gaps this case expects.
    for (const char* t : {"OFERTA_DTO", "OFERTA_XY", "OFERTA_VOL"}) {
      db.Exec(std::string("DELETE FROM ") + t);
    }
    for (const auto& [tabla, n] : c.filas) {
      db.Exec(std::string("INSERT INTO ") + tabla + " (OFERTA_) VALUES (" + std::to_string(n) + ")");
    }
    TOfertaDto o;
    EXPECT_EQ(o.NuevoCodigo(q.get()).ToInt(), c.esperado);
  }
}

// With every number from 1 to 9999 taken there is no free number: the scan
// says so instead of answering 9999.
TEST_F(OfertaOpsTest, NuevoCodigoRaisesWhenTheRangeIsFull) {
  auto bloque = db.NewSQL();
  bloque->SetParamCheck(false);  // :I is the block's own variable
  // A single server-side block inserts the 9999 rows in one execution. They all go into OFERTA_DTO
  // while the number is asked for by a TOfertaXY, so the full range is again seen across kinds.
  bloque->SQL().Add("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 9999) DO BEGIN "
                    "INSERT INTO OFERTA_DTO (OFERTA_) VALUES (:I); I = I + 1; END END");
  bloque->ExecQuery();
  TOfertaXY o;
  EXPECT_THROW(o.NuevoCodigo(q.get()), qv::Exception);
  // Freeing the topmost number shows that 9999 itself can be given out: the upper bound is
  // inclusive, and the exception above came from a full range and not from stopping one number
  // early.
  db.Exec("DELETE FROM OFERTA_DTO WHERE OFERTA_ = 9999");
  EXPECT_EQ(o.NuevoCodigo(q.get()).ToInt(), 9999);
}

// Covers the time windows without a database. An offer with no windows is valid at any hour, which
// the 3:00 check shows before the first window is added.
TEST(OfertaHorarioTest, EnHorarioIncludesBothEndsWhateverTheDate) {
  TOfertaDto o;
  EXPECT_TRUE(o.EnHorario(qv::EncodeDate(2026, 1, 1) + qv::EncodeTime(3, 0, 0)));
  auto* h = new THorarioOferta;
  h->Desde = qv::EncodeTime(9, 0, 0);
  h->Hasta = qv::EncodeTime(13, 0, 0);
  o.Horarios.Add(h);
  struct Caso {
    int h, m, s;
    bool dentro;
  };
  // The date is added to the time, which costs the fraction some low bits: 13:00 is 0.541666...,
  // not exact in a double, so a plain comparison at the end of the window could miss it. The cases
  // one second outside, 8:59:59 and 13:00:01, keep any tolerance below a second.
  for (const Caso& c : std::vector<Caso>{{9, 0, 0, true},   {13, 0, 0, true}, {8, 59, 59, false},
                                          {13, 0, 1, false}, {11, 0, 0, true}}) {
    EXPECT_EQ(o.EnHorario(qv::EncodeDate(2031, 7, 9) + qv::EncodeTime(c.h, c.m, c.s)), c.dentro)
        << c.h << ":" << c.m << ":" << c.s;
  }
  // A window whose end is earlier than its start is not wrapped past midnight. From 22:00 to 2:00
  // neither 23:00 nor 1:00 is inside, so such a window matches neither side of the night.
  TOfertaDto nocturna;
  auto* n = new THorarioOferta;
  n->Desde = qv::EncodeTime(22, 0, 0);
  n->Hasta = qv::EncodeTime(2, 0, 0);
  nocturna.Horarios.Add(n);
  EXPECT_FALSE(nocturna.EnHorario(qv::EncodeTime(23, 0, 0)));
  EXPECT_FALSE(nocturna.EnHorario(qv::EncodeTime(1, 0, 0)));
}

// A conflict takes both conditions at once: date ranges that meet and an entry in common. The
// offers tested are of other kinds than the stored TOfertaDto ones, so the check reaches across
// kinds.
TEST_F(OfertaOpsTest, ConflictsNeedOverlappingDatesAndASharedScopeEntry) {
  const auto d = [](int m, int dia) { return qv::EncodeDate(2026, m, dia); };
  GuardarDto(1, "ART1", d(3, 1), d(3, 10));
  GuardarDto(2, "ART1", d(3, 20), d(3, 25));
  struct Caso {
    const char* nombre;
    std::string articulo;
    qv::TDateTime ini, fin;
    bool conflicto;
  };
  // Stored are 1 to 10 March and 20 to 25 March, both on ART1. The range 12 to 20 March meets the
  // second on its first day and conflicts; 10 to 15 March meets the first on its last day and is
  // expected not to. ART2 overlaps both ranges in time but shares no article.
  const std::vector<Caso> casos = {
      {"starts on the other's last day", "ART1", d(3, 10), d(3, 15), false},
      {"the other starts on this one's last day", "ART1", d(3, 12), d(3, 20), true},
      {"the other runs across this one's first day", "ART1", d(3, 5), d(3, 6), true},
      {"another article", "ART2", d(3, 1), d(3, 31), false},
      {"no overlap", "ART1", d(4, 1), d(4, 30), false},
  };
  for (const Caso& c : casos) {
    TOfertaVol o;
    o.SetCodigo(9);
    o.FechaIni = c.ini;
    o.FechaFin = c.fin;
    o.Articulos.Add(EntradaArticulo(c.articulo));
    EXPECT_EQ(o.EntraEnConflicto(q.get()), c.conflicto) << c.nombre;
  }
  // The offer itself never conflicts with its own rows.
  TOfertaDto propia;
  // Same number, dates and article as stored offer 1, so the number alone keeps it from
  // conflicting. Without that exclusion, saving an existing offer again would clash with itself.
  propia.SetCodigo(1);
  propia.FechaIni = d(3, 1);
  propia.FechaFin = d(3, 10);
  propia.Articulos.Add(EntradaArticulo("ART1"));
  EXPECT_FALSE(propia.EntraEnConflicto(q.get()));

  // A conflicting save raises and writes nothing; an offer for everything is
  // never tested.
  TOfertaXY choca;
  choca.SetCodigo(9);
  choca.FechaIni = d(3, 5);
  choca.FechaFin = d(3, 6);
  choca.Articulos.Add(EntradaArticulo("ART1"));
  // Caught by hand because the message is compared too; ADD_FAILURE covers the path where Save
  // returns normally.
  try {
    choca.Save(sql.get());
    ADD_FAILURE() << "no conflict raised";
  } catch (const qv::Exception& e) {
    EXPECT_EQ(e.Message(),
              "ESTA OFERTA ENTRA EN CONFLICTO CON ALGUNA OTRA.\n"
              "REVISE CONFIGURACIÓN DE ARTÍCULOS, MARCAS, SUBFAMILIAS Y VALIDEZ!");
  }
  // Still the two offers stored at the start: the check comes before the first insert, so neither
  // the OFERTA row nor the kind row is left behind.
  EXPECT_EQ(db.Count("OFERTA"), 2);
  EXPECT_EQ(db.Count("OFERTA_XY"), 0);
  // Has the same dates as the refused offer but no scope entries, so it is stored although offers
  // 1 and 2 exist.
  TOfertaXY todo;
  todo.SetCodigo(10);
  todo.FechaIni = d(3, 5);
  todo.FechaFin = d(3, 6);
  EXPECT_EQ(todo.Save(sql.get()), 1);
}

// What the parameterised test needs for one kind of offer: a label for failure traces, a factory
// that returns a new object on each call, and the table holding the kind's own row.
struct Kind {
  const char* nombre;
  std::function<std::unique_ptr<TOferta>()> crear;
  const char* tabla;
};

// Built once, on first call. The order matters to the save test, which numbers offers from 1 as it
// walks the list: dto is 1, xy is 2 and vol is 3, and number 2 is the one saved without a
// promotion code.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> k = {
      {"dto", [] { return std::make_unique<TOfertaDto>(); }, "OFERTA_DTO"},
      {"xy", [] { return std::make_unique<TOfertaXY>(); }, "OFERTA_XY"},
      {"vol", [] { return std::make_unique<TOfertaVol>(); }, "OFERTA_VOL"},
  };
  return k;
}

// Every column of the three rows an offer writes, with distinct values, read
// back by name and loaded again.
TEST_F(OfertaOpsTest, SaveWritesEveryColumnOfTheOfferItsKindRowScopeAndWindows) {
  // Offers of earlier passes stay stored while later ones are saved with the same dates. The
  // number is built into the subfamily, brand and article codes so that the scopes differ; with
  // equal codes the second Save would raise a conflict.
  int32_t codigo = 1;
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.nombre);
    auto o = k.crear();
    o->SetCodigo(codigo);
    o->SetCodigoPromocion(codigo == 2 ? "" : "PROMO" + std::to_string(codigo));
    o->AcumulaPorArt = false;
    o->TextoMailing = "Mail";
    o->Enviada = true;
    o->Sincronizado = true;
    // The time of day is there to be dropped: FECHAINI is expected back as the bare date, with the
    // hours kept apart in HORAINI and HORAFIN.
    o->FechaIni = qv::EncodeDate(2026, 4, 2) + qv::EncodeTime(8, 0, 0);
    o->FechaFin = qv::EncodeDate(2026, 4, 28);
    o->HoraIni = qv::EncodeTime(9, 15, 0);
    o->HoraFin = qv::EncodeTime(20, 45, 30);
    o->SetDiaSemana("1111100");
    auto* sf = new TSubFamilia();
    sf->SetCodigo("SF" + std::to_string(codigo));
    // Any nonzero value works as the mark: 3 here is stored as 1, which the sum of APLICADTO
    // further down depends on.
    sf->Dato1 = 3;
    o->Subfamilias.Add(sf);
    auto* m = new TMarca();
    m->SetCodigo("MK" + std::to_string(codigo));
    o->Marcas.Add(m);
    o->Articulos.Add(EntradaArticulo("A" + std::to_string(codigo), 1));
    auto* h = new THorarioOferta;
    h->Desde = qv::EncodeTime(10, 0, 0);
    h->Hasta = qv::EncodeTime(12, 30, 0);
    o->Horarios.Add(h);
    if (auto* d = dynamic_cast<TOfertaDto*>(o.get())) {
      d->Dto = 12.5;
      d->Precio = 3.25;
    } else if (auto* v = dynamic_cast<TOfertaVol*>(o.get())) {
      v->VolVentaMin = 5;
      v->VolVentaMax = 50;
      v->Dto = 7.5;
      v->Precio = 1.75;
    } else if (auto* xy = dynamic_cast<TOfertaXY*>(o.get())) {
      xy->X = 3;
      xy->Y = 2;
    }
    EXPECT_EQ(o->Save(sql.get()), 1);
    EXPECT_EQ(o->Nuevo, 0);
    EXPECT_EQ(o->Actualizado, 0);

    const std::string c = std::to_string(codigo);
    auto& f = Abrir("SELECT * FROM OFERTA WHERE OFERTA_ = " + c);
    EXPECT_EQ(f.FieldByName("TIPO_").AsInteger(), o->Tipo);
    // An empty promotion code is stored as NULL, not as an empty string, and must load back as an
    // empty string.
    if (codigo == 2) {
      EXPECT_TRUE(f.FieldByName("CODIGO_PROMOCION").IsNull());
    } else {
      EXPECT_EQ(f.FieldByName("CODIGO_PROMOCION").AsString(), "PROMO" + c);
    }
    EXPECT_EQ(f.FieldByName("ACUMULA_POR_ART").AsString(), "N");
    EXPECT_EQ(f.FieldByName("TEXTO_MAILING").AsString(), "Mail");
    EXPECT_EQ(f.FieldByName("ENVIADA").AsString(), "S");
    f.Close();
    auto& kf = Abrir(std::string("SELECT * FROM ") + k.tabla + " WHERE OFERTA_ = " + c);
    EXPECT_DOUBLE_EQ(kf.FieldByName("FECHAINI").AsDateTime(), qv::EncodeDate(2026, 4, 2));
    EXPECT_DOUBLE_EQ(kf.FieldByName("FECHAFIN").AsDateTime(), qv::EncodeDate(2026, 4, 28));
    EXPECT_NEAR(kf.FieldByName("HORAINI").AsDateTime(), qv::EncodeTime(9, 15, 0), 1e-9);
    EXPECT_NEAR(kf.FieldByName("HORAFIN").AsDateTime(), qv::EncodeTime(20, 45, 30), 1e-9);
    EXPECT_EQ(kf.FieldByName("SINCRONIZADO").AsString(), "S");
    EXPECT_EQ(kf.FieldByName("TIPO_").AsInteger(), o->Tipo);
    EXPECT_EQ(kf.FieldByName("DIASEMANA").AsString(), "1111100");
    kf.Close();
    auto& det = Abrir("SELECT TIPO, SUBFAMILIA, ARTICULO, MARCA_, TIPO_, APLICADTO FROM "
                      "OFERTADETALLE WHERE OFERTA_ = " + c + " ORDER BY SUBFAMILIA, MARCA_");
    EXPECT_EQ(det.RecordCount(), 3);
    // The kinds write the scope rows in order: subfamily, brand, article;
    // only the X for Y kind writes the APLICADTO marks.
    const bool xy = o->Tipo == TOferta::kTipoXY;
    // For the X for Y kind the sum is 2: the subfamily gives 1 (from Dato1 = 3), the article 1 and
    // the unmarked brand 0. The other kinds give 0 although the same marks were set on their
    // entries.
    int aplicadas = 0;
    for (det.First(); !det.Eof(); det.Next()) {
      EXPECT_EQ(det.FieldByName("TIPO").AsString(), o->TextoTipo());
      aplicadas += det.FieldByName("APLICADTO").AsInteger();
    }
    EXPECT_EQ(aplicadas, xy ? 2 : 0);
    det.Close();
    // One window per offer and nothing deleted between passes, so the count equals the number of
    // the current offer: 1, 2, then 3.
    EXPECT_EQ(db.Count("OFERTAHORARIO"), codigo);

    // A new object, so what is checked below can only come from the database.
    auto leida = k.crear();
    leida->SetCodigo(codigo);
    // The answer is the number of scope rows read, one each for subfamily, brand and article, not
    // the number of offers.
    EXPECT_EQ(leida->Consulta(q.get()), 3);
    EXPECT_EQ(leida->CodigoPromocion, codigo == 2 ? "" : "PROMO" + c);
    EXPECT_EQ(leida->GetDiaSemana(), "1111100");
    EXPECT_TRUE(leida->IncluyeMarca("MK" + c));
    EXPECT_TRUE(leida->IncluyeArticulo("A" + c));
    // Article codes are compared with case: "a1" is not covered by an offer on "A1".
    EXPECT_FALSE(leida->IncluyeArticulo("a" + c));
    EXPECT_TRUE(leida->IncluyeSubfamilia("SF" + c));
    ASSERT_EQ(leida->Horarios.Count(), 1);
    if (auto* d = dynamic_cast<TOfertaDto*>(leida.get())) {
      EXPECT_DOUBLE_EQ(d->Dto, 12.5);
      EXPECT_DOUBLE_EQ(d->Precio, 3.25);
    } else if (auto* v = dynamic_cast<TOfertaVol*>(leida.get())) {
      EXPECT_DOUBLE_EQ(v->VolVentaMin, 5);
      EXPECT_DOUBLE_EQ(v->VolVentaMax, 50);
      EXPECT_DOUBLE_EQ(v->Dto, 7.5);
      EXPECT_DOUBLE_EQ(v->Precio, 1.75);
    } else if (auto* x = dynamic_cast<TOfertaXY*>(leida.get())) {
      EXPECT_EQ(x->X, 3);
      EXPECT_EQ(x->Y, 2);
      // The second argument picks entries by their mark: the article was saved marked and is found
      // with true, while the unmarked brand is found with false and not with true.
      EXPECT_TRUE(x->IncluyeArticulo("A" + c, true));
      EXPECT_FALSE(x->IncluyeMarca("MK" + c, true));
      EXPECT_TRUE(x->IncluyeMarca("MK" + c, false));
    }
    ++codigo;
  }
}

// An empty scope still needs one OFERTADETALLE row, with its three code columns NULL, so that the
// offer has a detail row to be read through.
TEST_F(OfertaOpsTest, AnOfferForEverythingStoresOneScopeRowNamingNothing) {
  TOfertaDto o;
  o.SetCodigo(4);
  EXPECT_EQ(o.Save(sql.get()), 1);
  auto& det = Abrir("SELECT * FROM OFERTADETALLE");
  EXPECT_EQ(det.RecordCount(), 1);
  EXPECT_EQ(det.FieldByName("TIPO").AsString(), "DTO");
  EXPECT_TRUE(det.FieldByName("SUBFAMILIA").IsNull());
  EXPECT_TRUE(det.FieldByName("ARTICULO").IsNull());
  EXPECT_TRUE(det.FieldByName("MARCA_").IsNull());
}

// Update takes one of two paths depending on EstaAplicada. Both must leave the same offer, with
// the new discount, the new article and a single kind row; the stored APLICADTO mark tells which
// path ran.
TEST_F(OfertaOpsTest, UpdateRewritesInPlaceWhenLinesCarryTheOfferElseStoresItAfresh) {
  for (bool aplicada : {false, true}) {
    SCOPED_TRACE(aplicada ? "carried by a line" : "unused");
    db.Exec("DELETE FROM OFERTA");
    db.Exec("DELETE FROM LINEAVENTA");
    TOfertaDto o;
    o.SetCodigo(5);
    o.Dto = 10;
    o.Articulos.Add(EntradaArticulo("ART1", 1));
    ASSERT_EQ(o.Save(sql.get()), 1);
    // A single sales line naming offer 5 is enough to make it count as applied.
    if (aplicada) InsertarFila(db, "LINEAVENTA", {{"OFERTA_", "5"}});
    EXPECT_EQ(o.EstaAplicada(q.get()), aplicada);
    o.Dto = 20;
    // Replacing ART1 by ART2 shows that old scope rows are removed on both paths: leftovers would
    // make Consulta answer 2 and ART1 still be included.
    o.LimpiarArticulos();
    o.Articulos.Add(EntradaArticulo("ART2", 1));
    EXPECT_EQ(o.Update(sql.get()), 1);
    EXPECT_EQ(o.Actualizado, 1);
    EXPECT_EQ(o.Nuevo, 0);
    TOfertaDto leida;
    leida.SetCodigo(5);
    ASSERT_EQ(leida.Consulta(q.get()), 1);
    EXPECT_DOUBLE_EQ(leida.Dto, 20);
    EXPECT_TRUE(leida.IncluyeArticulo("ART2"));
    EXPECT_FALSE(leida.IncluyeArticulo("ART1"));
    // In place the scope rows come with their APLICADTO mark; afresh they
    // come from the kind's own insert.
    auto& det = Abrir("SELECT APLICADTO FROM OFERTADETALLE WHERE OFERTA_ = 5");
    EXPECT_EQ(det.FieldByName("APLICADTO").AsInteger(), aplicada ? 1 : 0);
    det.Close();
    EXPECT_EQ(db.Count("OFERTA_DTO"), 1);
  }
}

// Each pass checks the empty state, adds a line to one table and then empties it, so a true answer
// can come from that table alone. A line table left out of the query would fail in its own pass.
TEST_F(OfertaOpsTest, EstaAplicadaLooksAtEveryLineTable) {
  TOfertaXY o;
  o.SetCodigo(6);
  for (const char* t : {"LINEASALIDA", "LINEAVENTA", "LINEAFACTURA", "LINEAVENTA_APARCADO",
                        "LINEAVENTA_RESERVADO", "LINEAVENTA_TEMP", "LINEACOMANDA"}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(o.EstaAplicada(q.get()));
    InsertarFila(db, t, {{"OFERTA_", "6"}});
    EXPECT_TRUE(o.EstaAplicada(q.get()));
    // The query is shared, so EstaAplicada has to close it even when it finds a line.
    EXPECT_FALSE(q->Active());
    db.Exec(std::string("DELETE FROM ") + t);
  }
}

TEST_F(OfertaOpsTest, EliminarAndMarcarEnviada) {
  TOfertaDto o;
  o.SetCodigo(7);
  ASSERT_EQ(o.Save(sql.get()), 1);
  // Writes the stored row and leaves the object as it was, which is why Enviada is still false
  // below while the column reads 'S'.
  EXPECT_EQ(o.MarcarEnviada(sql.get(), true), 1);
  EXPECT_FALSE(o.Enviada);
  auto& f = Abrir("SELECT ENVIADA FROM OFERTA");
  EXPECT_EQ(f.FieldByName("ENVIADA").AsString(), "S");
  f.Close();
  // Answers 1 because this offer has no scope entries and so has the single row that names
  // nothing.
  EXPECT_EQ(o.EliminarDetalle(sql.get()), 1);
  EXPECT_EQ(db.Count("OFERTADETALLE"), 0);
  EXPECT_EQ(o.Eliminar(sql.get()), 1);
  EXPECT_EQ(o.Actualizado, 1);
  EXPECT_EQ(db.Count("OFERTA"), 0);
  EXPECT_EQ(db.Count("OFERTA_DTO"), 0);  // gone with the offer's row
}

// ---- Application to a sales document ----

class DocumentoPrueba : public TDocumentoVenta {
 public:
  // The base class reaches its lines through the Lineas pointer, and Aplicar works on that list.
  // It is set in the constructor body, when lineas_ already exists.
  DocumentoPrueba() { Lineas = &lineas_; }
  void LimpiarLineas() override { lineas_.Clear(); }
  std::string GetDescripcion() override { return "prueba"; }
  int32_t SetDatos(qv::db::TDataSet*) override { return 0; }
  bool ConsultaCabecera(qv::db::TIBQuery*) override { return false; }
  int32_t CargarLineas(qv::db::TIBQuery*) override { return 0; }
  int32_t EliminarLineas(qv::db::TIBSQL*) override { return 0; }

  // Appends a line tied to this document and returns it for later checks; the list keeps it. No
  // total is computed here, so tests that look at SUBTOTAL set it themselves first.
  TLineaVenta* Linea(const std::string& articulo, double cantidad, double precio,
                     const std::string& subfamilia = "") {
    auto* l = new TLineaVenta();
    l->Articulo->SetCodigo(articulo);
    l->Articulo->SubFamilia->SetCodigo(subfamilia);
    l->CONCEPTO = articulo;
    l->CANTIDAD = cantidad;
    l->PRECIO = precio;
    l->DocumentoVenta = this;
    lineas_.Add(l);
    return l;
  }

 private:
  TObjectList<TLineaVenta> lineas_;
};

TEST(OfertaAplicarTest, DiscountOrPriceOnTheLastLine) {
  struct Caso {
    const char* nombre;
    double dto, precio, cantidad;
    double precioLinea, impdto, importedto, subtotal;
    const char* concepto;
    bool enOferta;
  };
  // The last line: price 10; the subtotal starts at 100.
  const std::vector<Caso> casos = {
      {"discount", 10, 0, 3, 10, 1, 3, 97, "B 10.00%", true},
      {"discount 12.5", 12.5, 0, 2, 10, 1.25, 2.5, 97.5, "B 12.50%", true},
      {"discount 0.5", 0.5, 0, 2, 10, 0.05, 0.1, 99.9, "B 0.50%", true},
      {"price", 0, 8, 3, 8, 0, 0, 98, "B", true},
      {"price wins", 10, 8, 3, 8, 0, 0, 98, "B", true},
      {"nothing", 0, 0, 3, 10, 0, 0, 100, "B", false},
      // No units: no discount per unit (not 0/0).
      {"discount without units", 10, 0, 0, 10, 0, 0, 100, "B 10.00%", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Both kinds must give the same figures for the same Dto and Precio, so every case runs once
    // with each. For 12.5 % on 2 units at 10: 1.25 per unit, 2.5 for the line, and the subtotal
    // goes from 100 to 97.5.
    for (bool volumen : {false, true}) {
      DocumentoPrueba doc;
      doc.SetSubtotal(100);
      // A line ahead of the last one, to show that the offer leaves it alone.
      TLineaVenta* primera = doc.Linea("A", 1, 5);
      TLineaVenta* l = doc.Linea("B", c.cantidad, 10);
      std::unique_ptr<TOferta> o;
      if (volumen) {
        auto v = std::make_unique<TOfertaVol>();
        v->Dto = c.dto;
        v->Precio = c.precio;
        o = std::move(v);
      } else {
        auto d = std::make_unique<TOfertaDto>();
        d->Dto = c.dto;
        d->Precio = c.precio;
        o = std::move(d);
      }
      o->Aplicar(&doc);
      EXPECT_DOUBLE_EQ(l->PRECIO, c.precioLinea);
      EXPECT_DOUBLE_EQ(l->IMPDTO, c.impdto);
      EXPECT_DOUBLE_EQ(l->IMPORTEDTO, c.importedto);
      // Compared with a margin because results such as 100 - 0.1 are not exact in binary.
      EXPECT_NEAR(doc.SUBTOTAL, c.subtotal, 1e-9);
      EXPECT_EQ(l->CONCEPTO, c.concepto);
      EXPECT_EQ(l->ENOFERTA, c.enOferta);
      EXPECT_FALSE(primera->ENOFERTA);
    }
  }
  // With no lines there is no last line to work on, and Aplicar must simply return.
  DocumentoPrueba vacio;
  TOfertaDto o;
  o.Dto = 10;
  EXPECT_NO_THROW(o.Aplicar(&vacio));
}

// Under a Spanish locale, formatting that follows the locale would write "12,50%". The text is
// stored in the line, so it must not vary with the machine's settings.
TEST(OfertaAplicarTest, TheDiscountTextKeepsThePointUnderASpanishLocale) {
  QV_UNDER_SPANISH_LOCALE();
  DocumentoPrueba doc;
  doc.SetSubtotal(100);
  TLineaVenta* l = doc.Linea("B", 2, 10);
  TOfertaDto o;
  o.Dto = 12.5;
  o.Aplicar(&doc);
  EXPECT_EQ(l->CONCEPTO, "B 12.50%");
}

// A discount whose amounts fail to compute leaves the line's text alone.
TEST(OfertaAplicarTest, AFailedDiscountLeavesTheLineTextUnchanged) {
  DocumentoPrueba doc;
  doc.SetSubtotal(30);
  TLineaVenta* l = doc.Linea("B", 3, 10);
  // A formula that cannot be parsed, together with a selected breakdown, makes the amounts fail.
  // The text may therefore be changed only after the amounts succeed, or the line would announce a
  // discount it did not get.
  l->Articulo->FormulaStock = "p1 +* (";
  auto* d = new TDesglose();
  d->Articulo = l->Articulo.get();
  d->Seleccionado = true;
  l->Articulo->Desgloses->Anadir(d);
  TOfertaDto o;
  o.Dto = 10;
  o.Aplicar(&doc);
  EXPECT_EQ(l->CONCEPTO, "B");
  EXPECT_DOUBLE_EQ(doc.SUBTOTAL, 30);
}

TEST(OfertaAplicarTest, XForYMergesTheArticleLinesIntoPaidAndFreeUnits) {
  TOfertaXY o;
  o.X = 3;
  o.Y = 2;
  // Free units come from complete groups of X: 7 units hold two groups of 3 with one free each, 5
  // hold one group, and 2 hold none.
  EXPECT_EQ(o.UnidadesGratis(7), 2);
  EXPECT_EQ(o.UnidadesGratis(5), 1);
  EXPECT_EQ(o.UnidadesGratis(2), 0);
  // The target lives on the stack, so the offer may only borrow the pointer.
  TArticulo objetivo;
  objetivo.SetCodigo("ART1");
  o.ArticuloAplicar = &objetivo;

  DocumentoPrueba doc;
  doc.Linea("ART1", 4, 2);
  doc.Linea("OTRO", 1, 9);
  doc.Linea("ART1", 3, 2);
  o.Aplicar(&doc);
  // The two ART1 lines add up to 4 + 3 = 7 units and are replaced, after the untouched OTRO line,
  // by one line of 5 paid units and one of 2 free units at price 0. The total quantity stays at 7.
  ASSERT_EQ(doc.Lineas->Count(), 3);
  EXPECT_EQ((*doc.Lineas)[0]->Articulo->Codigo, "OTRO");
  EXPECT_EQ((*doc.Lineas)[1]->CANTIDAD, 5);
  EXPECT_EQ((*doc.Lineas)[1]->PRECIO, 2);
  EXPECT_EQ((*doc.Lineas)[2]->CANTIDAD, 2);
  EXPECT_EQ((*doc.Lineas)[2]->PRECIO, 0);
  EXPECT_EQ((*doc.Lineas)[2]->CONCEPTO, "ART1 3x2");
  // The line for the free units has to point back to its document like the others.
  EXPECT_EQ((*doc.Lineas)[2]->DocumentoVenta, &doc);

  // Two units do not complete a group of 3, so there is no free line and the quantity stays.
  DocumentoPrueba pocas;
  pocas.Linea("ART1", 2, 2);
  o.Aplicar(&pocas);
  ASSERT_EQ(pocas.Lineas->Count(), 1);
  EXPECT_EQ((*pocas.Lineas)[0]->CANTIDAD, 2);
}

TEST(OfertaAplicarTest, XForYOverASubfamilyGroupsEachArticle) {
  TOfertaXY o;
  o.X = 2;
  o.Y = 1;
  TSubFamilia sf;
  sf.SetCodigo("CAM");
  o.SubfamiliaAplicar = &sf;
  DocumentoPrueba doc;
  doc.Linea("C1", 3, 10, "CAM");
  doc.Linea("X", 1, 1, "OTR");
  doc.Linea("C2", 1, 20, "CAM");
  doc.Linea("C1", 2, 10, "CAM");
  // Units are grouped by article, not over the whole subfamily. C1 has 3 + 2 = 5 units, giving 2
  // free and 3 paid; C2's single unit earns nothing. Pooled together, the 6 units would have given
  // 3 free. The X line, of another subfamily, stays ahead of the regrouped ones, and C2 follows C1
  // as in the original order.
  o.Aplicar(&doc);
  ASSERT_EQ(doc.Lineas->Count(), 4);
  EXPECT_EQ((*doc.Lineas)[0]->Articulo->Codigo, "X");
  EXPECT_EQ((*doc.Lineas)[1]->Articulo->Codigo, "C1");
  EXPECT_EQ((*doc.Lineas)[1]->CANTIDAD, 3);
  EXPECT_EQ((*doc.Lineas)[2]->CANTIDAD, 2);
  EXPECT_EQ((*doc.Lineas)[2]->CONCEPTO, "C1 2x1");
  EXPECT_EQ((*doc.Lineas)[3]->Articulo->Codigo, "C2");
  EXPECT_EQ((*doc.Lineas)[3]->CANTIDAD, 1);
}

}  // namespace
}  // namespace qv::business::testing
