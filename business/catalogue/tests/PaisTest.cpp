/*
 * Checks countries (TPais) and their provinces (TProvincia): defaults, reset, copy and loading. A
 * country holds a list of provinces and a province owns a country object, so many checks look at
 * which side a load or copy touches. PaisDbTest::SetUp stores the rows, and the load tests either
 * pass joined rows from the two SELECT constants to LeerCampos or set the code first and call
 * Consulta. Neither class changes its state flags when it loads, so they still read as new
 * afterwards.
 */
#include "business/catalogue/Pais.h"

#include <gtest/gtest.h>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// The country's load: the country with its provinces, one row per province.
const char* const kPaisConProvincias =
    "SELECT P.PAIS_, P.ISO3166_3, P.ISO3166_2, PAIS, R.PROVINCIA_, R.PROVINCIA, R.AUTONOMIA_, "
    "R.NUT_III FROM PAIS P LEFT OUTER JOIN PROVINCIA R ON P.PAIS_=R.PAIS_ ";

// The province's load: the country comes from the province's region.
const char* const kProvincia =
    "SELECT PR.PROVINCIA_, PR.PROVINCIA, A.AUTONOMIA_, A.AUTONOMIA, P.PAIS_, P.PAIS, PR.NUT_III "
    "FROM PROVINCIA PR LEFT OUTER JOIN AUTONOMIA A ON PR.AUTONOMIA_=A.AUTONOMIA_ "
    "LEFT OUTER JOIN PAIS P ON P.PAIS_=A.PAIS_ ";

void ExpectEspana(const TPais& p) {
  EXPECT_EQ(p.Codigo, 724);
  EXPECT_EQ(p.Iso3166_3, "ESP");
  EXPECT_EQ(p.Iso3166_2, "ES");
  EXPECT_EQ(p.Nombre, "España");
}

// Holds after a successful load as well, because these classes leave the flags at 1, 0, 0. Nuevo
// cannot be used to tell a loaded country or province from an unread one.
void ExpectFlagsDeNuevo(const TObjetoGestion& o) {
  EXPECT_EQ(o.Nuevo, 1);
  EXPECT_EQ(o.Modificado, 0);
  EXPECT_EQ(o.Actualizado, 0);
}

TEST(PaisTest, NewCountryIsSpainAndLimpiarRestoresItAndFreesTheProvinces) {
  TPais p;
  ExpectEspana(p);
  EXPECT_EQ(p.Provincias.Count(), 0);
  // The key is empty and so is the description, although the code is 724 and the name is filled
  // in; callers must read Codigo and Nombre directly.
  EXPECT_TRUE(p.GetClave().IsEmpty());
  EXPECT_EQ(p.GetDescripcion(), "");

  p.SetCodigo(250);
  p.SetNombre("Francia");
  p.Iso3166_2 = "FR";
  p.Iso3166_3 = "FRA";
  // The list takes over these raw pointers: the test does not delete them, and Limpiar releases
  // them when it empties the list.
  p.Provincias.Add(new TProvincia());
  p.Provincias.Add(new TProvincia());
  p.SetNuevo(0);
  p.Limpiar();
  ExpectEspana(p);
  EXPECT_EQ(p.Provincias.Count(), 0);
  EXPECT_EQ(p.Nuevo, 0);  // the flags are not the country's business
}

// After b = a the code and name are those of France, but the ISO codes remain b's own ES and ESP,
// and its list still has two provinces, not the single one of a.
TEST(PaisTest, CopyTakesCodeAndNameOnly) {
  TPais a;
  a.SetCodigo(250);
  a.SetNombre("Francia");
  a.Iso3166_2 = "FR";
  a.Iso3166_3 = "FRA";
  a.Provincias.Add(new TProvincia());
  TPais b;
  b.Provincias.Add(new TProvincia());
  b.Provincias.Add(new TProvincia());
  b = a;
  EXPECT_EQ(b.Codigo, 250);
  EXPECT_EQ(b.Nombre, "Francia");
  EXPECT_EQ(b.Iso3166_2, "ES");
  EXPECT_EQ(b.Iso3166_3, "ESP");
  EXPECT_EQ(b.Provincias.Count(), 2);
}

TEST(ProvinciaTest, NewProvinceOwnsASpanishCountryAndLimpiarResetsBoth) {
  TProvincia p;
  EXPECT_EQ(p.Codigo, 0);
  EXPECT_EQ(p.Autonomia, 0);
  EXPECT_EQ(p.Nombre, "");
  EXPECT_EQ(p.NutIII, "");
  ASSERT_NE(p.Pais, nullptr);
  ExpectEspana(*p.Pais);
  EXPECT_TRUE(p.GetClave().IsEmpty());
  EXPECT_EQ(p.GetDescripcion(), "");

  p.SetCodigo(28);
  p.Autonomia = 13;
  p.Nombre = "Madrid";
  p.NutIII = "ES300";
  p.Pais->SetCodigo(250);
  p.Pais->SetNombre("Francia");
  // Kept to show that Limpiar resets the owned country in place. The address is the same
  // afterwards, so a pointer taken from p.Pais outlasts the reset.
  TPais* pais = p.Pais.get();
  p.Limpiar();
  EXPECT_EQ(p.Codigo, 0);
  EXPECT_EQ(p.Autonomia, 0);
  EXPECT_EQ(p.Nombre, "");
  EXPECT_EQ(p.NutIII, "");
  EXPECT_EQ(p.Pais.get(), pais);
  ExpectEspana(*p.Pais);
  ExpectFlagsDeNuevo(p);
}

// b takes the province's own four fields while its country stays the same object with code 724,
// even though the country of a is 250. Code that copies a province across countries must set the
// country separately.
TEST(ProvinciaTest, CopyLeavesTheCountryAlone) {
  TProvincia a;
  a.SetCodigo(8);
  a.Autonomia = 9;
  a.Nombre = "Barcelona";
  a.NutIII = "ES511";
  a.Pais->SetCodigo(250);
  TProvincia b;
  TPais* pais = b.Pais.get();
  b = a;
  EXPECT_EQ(b.Codigo, 8);
  EXPECT_EQ(b.Autonomia, 9);
  EXPECT_EQ(b.Nombre, "Barcelona");
  EXPECT_EQ(b.NutIII, "ES511");
  EXPECT_EQ(b.Pais.get(), pais);
  EXPECT_EQ(b.Pais->Codigo, 724);
}

// Three countries cover the shapes a load can meet: Spain with three provinces in two regions,
// Portugal with two provinces, one of them mostly NULL, and France with none. The INSERTs name no
// columns, so values follow table order: a region is code, name, country, and a province is code,
// country, name, region, NUT code.
class PaisDbTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec("INSERT INTO PAIS VALUES (724, 'ESP', 'ES', 'España')");
    db.Exec("INSERT INTO PAIS VALUES (250, 'FRA', 'FR', 'Francia')");
    db.Exec("INSERT INTO PAIS VALUES (620, 'PRT', 'PT', 'Portugal')");
    db.Exec("INSERT INTO AUTONOMIA VALUES (13, 'Madrid', 724)");
    db.Exec("INSERT INTO AUTONOMIA VALUES (9, 'Cataluña', 724)");
    db.Exec("INSERT INTO AUTONOMIA VALUES (50, 'Norte', 620)");
    db.Exec("INSERT INTO PROVINCIA VALUES (28, 724, 'Madrid', 13, 'ES300')");
    db.Exec("INSERT INTO PROVINCIA VALUES (8, 724, 'Barcelona', 9, 'ES511')");
    db.Exec("INSERT INTO PROVINCIA VALUES (17, 724, 'Girona', 9, NULL)");
    db.Exec("INSERT INTO PROVINCIA VALUES (1, 620, 'Porto', 50, 'PT11A')");
    db.Exec("INSERT INTO PROVINCIA VALUES (2, 620, NULL, NULL, NULL)");
  }
};

// Two countries come from one cursor. The rows arrive as 724 with 8, 17 and 28, then 620 with 1
// and 2; the first read takes three rows and stops where the country code changes. This depends on
// the ORDER BY keeping a country's rows together.
TEST_F(PaisDbTest, CountryReadsItsProvincesInOrderAndStopsPastThem) {
  TPais p;
  p.Provincias.Add(new TProvincia());  // freed by the read
  auto& q = Abrir(std::string(kPaisConProvincias) +
                  "WHERE P.PAIS_ IN (724, 620) ORDER BY P.PAIS_ DESC, R.PROVINCIA_ ASC");
  p.LeerCampos(&q);
  ExpectEspana(p);
  struct Esperada {
    int32_t codigo;
    const char* nombre;
    int32_t autonomia;
    const char* nut;
  };
  const Esperada esperadas[] = {
      {8, "Barcelona", 9, "ES511"}, {17, "Girona", 9, ""}, {28, "Madrid", 13, "ES300"}};
  ASSERT_EQ(p.Provincias.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The query returns no country per province; code and name are passed down from the country
    // being read.
    const TProvincia* r = p.Provincias[i];
    EXPECT_EQ(r->Codigo, esperadas[i].codigo);
    EXPECT_EQ(r->Nombre, esperadas[i].nombre);
    EXPECT_EQ(r->Autonomia, esperadas[i].autonomia);
    EXPECT_EQ(r->NutIII, esperadas[i].nut);
    EXPECT_EQ(r->Pais->Codigo, 724);
    EXPECT_EQ(r->Pais->Nombre, "España");
  }
  ExpectFlagsDeNuevo(p);

  // The cursor stands on the next country, which reads on from there.
  ASSERT_FALSE(q.Eof());
  TPais siguiente;
  siguiente.LeerCampos(&q);
  EXPECT_EQ(siguiente.Codigo, 620);
  EXPECT_EQ(siguiente.Nombre, "Portugal");
  EXPECT_EQ(siguiente.Iso3166_2, "PT");
  EXPECT_EQ(siguiente.Iso3166_3, "PRT");
  ASSERT_EQ(siguiente.Provincias.Count(), 2);
  EXPECT_EQ(siguiente.Provincias[1]->Codigo, 2);
  EXPECT_EQ(siguiente.Provincias[1]->Nombre, "");
  EXPECT_TRUE(q.Eof());
}

// The outer join returns one row for France with NULL province columns, and the load turns it into
// a province with code 0. A count of 1 therefore does not prove that the country has a province.
TEST_F(PaisDbTest, CountryWithoutProvincesGetsOneEmptyProvinceFromTheOuterJoin) {
  TPais p;
  p.LeerCampos(&Abrir(std::string(kPaisConProvincias) + "WHERE P.PAIS_=250"));
  EXPECT_EQ(p.Codigo, 250);
  EXPECT_EQ(p.Nombre, "Francia");
  ASSERT_EQ(p.Provincias.Count(), 1);
  EXPECT_EQ(p.Provincias[0]->Codigo, 0);
  EXPECT_EQ(p.Provincias[0]->Autonomia, 0);
  EXPECT_EQ(p.Provincias[0]->Nombre, "");
  EXPECT_EQ(p.Provincias[0]->Pais->Codigo, 250);

  // The query lacks the ISO columns, and the country's load throws when a column it reads is
  // absent.
  TPais sinIso;
  EXPECT_THROW(sinIso.LeerCampos(&Abrir("SELECT PAIS_, PAIS FROM PAIS")), qv::Exception);
}

// The country comes through the region, not from the province's own PAIS_ column. Province 99 is
// stored under 724, but with no region to join it reads country 0 with an empty name.
TEST_F(PaisDbTest, ProvinceTakesItsCountryFromItsRegion) {
  db.Exec("INSERT INTO PROVINCIA VALUES (99, 724, 'Sin region', NULL, 'X')");
  struct Caso {
    int32_t provincia;
    int32_t pais;
    const char* nombre;
    int32_t autonomia;
    const char* nut;
    int32_t paisLeido;
    const char* nombrePais;
  };
  const std::vector<Caso> casos = {
      {28, 724, "Madrid", 13, "ES300", 724, "España"},
      {1, 620, "Porto", 50, "PT11A", 620, "Portugal"},
      {2, 620, "", 0, "", 0, ""},          // NULLs read as 0 and empty
      {99, 724, "Sin region", 0, "X", 0, ""},  // no region: no country
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.provincia);
    TProvincia p;
    // The kProvincia query has no ISO columns, so ES can return here just through a reset of the
    // owned country before the read.
    p.Pais->Iso3166_2 = "XX";
    p.Nombre = "vieja";
    // The filter uses the province's own country column, so rows 2 and 99 are still found although
    // the country they read is 0.
    p.LeerCampos(&Abrir(std::string(kProvincia) + "WHERE PR.PROVINCIA_=" +
                        std::to_string(c.provincia) + " AND PR.PAIS_=" + std::to_string(c.pais)));
    EXPECT_EQ(p.Codigo, c.provincia);
    EXPECT_EQ(p.Nombre, c.nombre);
    EXPECT_EQ(p.Autonomia, c.autonomia);
    EXPECT_EQ(p.NutIII, c.nut);
    EXPECT_EQ(p.Pais->Codigo, c.paisLeido);
    EXPECT_EQ(p.Pais->Nombre, c.nombrePais);
    EXPECT_EQ(p.Pais->Iso3166_2, "ES");  // the country was reset first
    ExpectFlagsDeNuevo(p);
  }
  TProvincia sinNut;
  EXPECT_THROW(sinNut.LeerCampos(&Abrir("SELECT PROVINCIA_, PROVINCIA, AUTONOMIA_, PAIS_ FROM PROVINCIA")),
               qv::Exception);
}

TEST_F(PaisDbTest, CountryLoadsWithItsProvincesOrderedByCode) {
  auto q = db.NewQuery();
  TPais p;
  p.SetCodigo(724);
  p.Iso3166_2 = "??";
  // The result counts the joined rows, which here equals the number of provinces.
  EXPECT_EQ(p.Consulta(q.get()), 3);
  EXPECT_FALSE(q->Active());
  ExpectEspana(p);
  ASSERT_EQ(p.Provincias.Count(), 3);
  // The provinces were inserted as 28, 8, 17, so this order comes from the load's own sorting.
  const int32_t codigos[] = {8, 17, 28};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.Provincias[i]->Codigo, codigos[i]);
    EXPECT_EQ(p.Provincias[i]->Pais->Codigo, 724);
    EXPECT_EQ(p.Provincias[i]->Pais->Nombre, "España");
  }
  ExpectFlagsDeNuevo(p);

  // A second load replaces the provinces.
  p.SetCodigo(620);
  EXPECT_EQ(p.Consulta(q.get()), 2);
  EXPECT_EQ(p.Codigo, 620);
  EXPECT_EQ(p.Nombre, "Portugal");
  EXPECT_EQ(p.Iso3166_3, "PRT");
  ASSERT_EQ(p.Provincias.Count(), 2);
  EXPECT_EQ(p.Provincias[0]->Codigo, 1);

  // Without provinces the outer join still gives one empty province.
  TPais francia;
  francia.SetCodigo(250);
  // The single row counted here is the empty one from the join, so a result above 0 means that the
  // country exists, not that it has provinces.
  EXPECT_EQ(francia.Consulta(q.get()), 1);
  EXPECT_EQ(francia.Nombre, "Francia");
  EXPECT_EQ(francia.Iso3166_2, "FR");
  ASSERT_EQ(francia.Provincias.Count(), 1);
  EXPECT_EQ(francia.Provincias[0]->Codigo, 0);
}

// The load for holders that need the country alone: the same code, name and
// ISO codes as the full load, no province read (those held are freed), and
// the same fallback to Spain for an unknown code.
TEST_F(PaisDbTest, CountryAloneLoadsAsTheFullLoadWithoutItsProvinces) {
  auto q = db.NewQuery();
  for (const int32_t codigo : {724, 620, 250, 999}) {
    SCOPED_TRACE(codigo);
    TPais completo;
    completo.SetCodigo(codigo);
    const int32_t filas = completo.Consulta(q.get());
    TPais solo;
    solo.Provincias.Add(new TProvincia());
    solo.Iso3166_2 = "??";
    solo.SetCodigo(codigo);
    // The full load returns 3, 2, 1 and 0 rows for the four codes, so the short one must return 1,
    // 1, 1 and 0. Its results are compared with the full load field by field, which keeps the two
    // from drifting apart.
    EXPECT_EQ(solo.ConsultaSinProvincias(q.get()), filas > 0 ? 1 : 0);
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(solo.Codigo, completo.Codigo);
    EXPECT_EQ(solo.Nombre, completo.Nombre);
    EXPECT_EQ(solo.Iso3166_2, completo.Iso3166_2);
    EXPECT_EQ(solo.Iso3166_3, completo.Iso3166_3);
    // The province added above is gone for 999 too, a case in which the full load keeps the
    // provinces already held.
    EXPECT_EQ(solo.Provincias.Count(), 0);
    ExpectFlagsDeNuevo(solo);
  }
}

// An unknown country falls back to Spain; the provinces already held stay.
TEST_F(PaisDbTest, UnknownCountryFallsBackToSpainAndKeepsItsProvinces) {
  auto q = db.NewQuery();
  TPais p;
  p.SetCodigo(620);
  ASSERT_EQ(p.Consulta(q.get()), 2);
  // After this miss the object is Spain by its own fields but still lists two provinces of country
  // 620. The result 0 is the sign that the list does not belong to the country shown.
  p.SetCodigo(999);
  EXPECT_EQ(p.Consulta(q.get()), 0);
  ExpectEspana(p);
  ASSERT_EQ(p.Provincias.Count(), 2);
  EXPECT_EQ(p.Provincias[0]->Pais->Codigo, 620);
  EXPECT_FALSE(q->Active());
}

// Province codes repeat between countries, so Consulta searches by the province code together with
// p.Pais->Codigo. The country has to be set before the call; left alone it is 724, and code 1 then
// finds nothing although 620 has a province 1.
TEST_F(PaisDbTest, ProvinceLoadsWithinItsCountryCode) {
  db.Exec("INSERT INTO PROVINCIA VALUES (99, 724, 'Sin region', NULL, 'X')");
  // Porto's number 1 in Spain: the same code, another country.
  struct Caso {
    const char* nombreCaso;
    int32_t provincia;
    int32_t pais;  // 0: the country object left as constructed (724)
    int esperado;
    const char* nombre;
    int32_t autonomia;
    int32_t paisLeido;
    const char* nombrePais;
  };
  const std::vector<Caso> casos = {
      {"Madrid en 724 por omision", 28, 0, 1, "Madrid", 13, 724, "España"},
      {"Porto en 620", 1, 620, 1, "Porto", 50, 620, "Portugal"},
      {"codigo 1 no existe en 724", 1, 0, 0, "", 0, 724, "España"},
      {"sin region: sin pais", 99, 724, 1, "Sin region", 0, 0, ""},
      {"codigo inexistente en 620", 28, 620, 0, "", 0, 620, "Vieja"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombreCaso);
    auto q = db.NewQuery();
    TProvincia p;
    if (c.pais != 0) {
      p.Pais->SetCodigo(c.pais);
      // A hit replaces this name, as with Portugal, while a miss keeps the country as the caller
      // left it, so code 28 in 620 ends with "Vieja".
      p.Pais->SetNombre("Vieja");
    }
    p.SetCodigo(c.provincia);
    p.Nombre = "vieja";
    p.NutIII = "vieja";
    p.Autonomia = 77;
    EXPECT_EQ(p.Consulta(q.get()), c.esperado);
    EXPECT_FALSE(q->Active());
    // A miss resets the province's own fields, the code included, so a caller that needs the
    // number it searched for must keep it elsewhere.
    EXPECT_EQ(p.Codigo, c.esperado == 0 ? 0 : c.provincia);
    EXPECT_EQ(p.Nombre, c.nombre);
    EXPECT_EQ(p.Autonomia, c.autonomia);
    if (c.esperado == 0) {
      EXPECT_EQ(p.NutIII, "");
    }
    EXPECT_EQ(p.Pais->Codigo, c.paisLeido);
    EXPECT_EQ(p.Pais->Nombre, c.nombrePais);
    ExpectFlagsDeNuevo(p);
  }
}

TEST_F(PaisDbTest, LoadFailuresReachTheCaller) {
  // Dropping this one table breaks both loads, since the country's load joins its provinces.
  db.Exec("DROP TABLE PROVINCIA");
  auto q = db.NewQuery();
  TPais p;
  EXPECT_THROW(p.Consulta(q.get()), qv::Exception);
  TProvincia r;
  EXPECT_THROW(r.Consulta(q.get()), qv::Exception);
}

TEST(PaisTest, NavigationKeyAndDescriptionDoNothing) {
  TPais p;
  TProvincia r;
  r.SetCodigo(28);
  // The casts give the braced list one element type, which the loop needs to deduce it. Calling
  // through the base pointer shows what generic code sees: no movement, an empty key and no
  // description, even though the province has code 28.
  for (TObjetoGestion* o : {static_cast<TObjetoGestion*>(&p), static_cast<TObjetoGestion*>(&r)}) {
    o->Localizar();
    EXPECT_FALSE(o->BuscarPrimero());
    EXPECT_FALSE(o->Siguiente());
    EXPECT_FALSE(o->Anterior());
    EXPECT_FALSE(o->Primero());
    EXPECT_FALSE(o->Ultimo());
    EXPECT_TRUE(o->GetClave().IsEmpty());
    EXPECT_EQ(o->GetDescripcion(), "");
    EXPECT_EQ(o->GetImagen(), "");
    ExpectFlagsDeNuevo(*o);
  }
  ExpectEspana(p);
  EXPECT_EQ(r.Codigo, 28);
}

}  // namespace
}  // namespace qv::business::testing
