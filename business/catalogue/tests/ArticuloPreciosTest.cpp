#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// ---- Rate prices ----

class PrecioTarifaTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    articulo.SetCodigo("A1");
    articulo.SetTarifa1(100);
    articulo.SetTarifa2(20);
    articulo.SetTarifa3(30);
    articulo.SetTarifa1s(121);
    articulo.SetTarifa2s(24.2);
    articulo.SetTarifa3s(36.3);
    conTarifas.Codigo = 1;
    conTarifas.SetTarifa1(11);
    conTarifas.SetTarifa2(22);
    conTarifas.SetTarifa3(33);
    conTarifas.SetTarifa1s(13.31);
    conTarifas.SetTarifa2s(26.62);
    conTarifas.SetTarifa3s(39.93);
    sinTarifas.Codigo = 2;  // every rate 0

    db.Exec("INSERT INTO TARIFARTLIN VALUES ('L1', 'A1', NULL, 5, 6.05)");
    db.Exec("INSERT INTO TARIFARTLIN VALUES ('L1', 'A1', 1, 7, 8.47)");
    db.Exec("INSERT INTO TARIFARTLIN VALUES ('PZ', 'A1', NULL, 0, 0)");
    db.Exec("INSERT INTO TARIFARTLIN VALUES ('1S', 'A1', 1, 99, 99.5)");
    // A list that happens to be called like a fixed rate is never read.
    db.Exec("INSERT INTO TARIFARTLIN VALUES ('2', 'A1', NULL, 555, 555)");
    db.Exec("INSERT INTO TARIFARTLIN VALUES ('L1', 'OTRO', NULL, 1, 1)");
    // A list whose row for the variant without rates holds 0.
    db.Exec("INSERT INTO TARIFARTLIN VALUES ('VZ', 'A1', 2, 0, 0)");
    db.Exec("INSERT INTO TARIFARTLIN VALUES ('VZ', 'A1', NULL, 50, 60.5)");
  }

  TArticulo articulo;
  TDesglose conTarifas;
  TDesglose sinTarifas;
};

TEST_F(PrecioTarifaTest, RateCodesGiveTheFixedRateOrThePriceListRow) {
  enum Variante { kNinguna, kConTarifas, kSinTarifas };
  struct Caso {
    const char* tarifa;
    Variante variante;
    bool conIva;
    double porcentaje;
    double esperado;
  };
  const std::vector<Caso> casos = {
      // Fixed rates of the article; the code is trimmed.
      {"1", kNinguna, false, 0, 100},
      {"1", kNinguna, true, 0, 121},
      {" 2 ", kNinguna, false, 0, 20},
      {"2", kNinguna, true, 0, 24.2},
      {"3", kNinguna, false, 0, 30},
      {"3", kNinguna, true, 0, 36.3},
      // "nS" is looked up as a list first, then gives the rate with tax
      // whatever the flag.
      {"1S", kNinguna, false, 0, 121},
      {"1S", kNinguna, true, 0, 121},
      {"2S", kNinguna, false, 0, 24.2},
      {" 3S", kNinguna, false, 0, 36.3},
      {"1S", kConTarifas, false, 0, 99},
      {"1S", kConTarifas, true, 0, 99.5},
      // Codes are case-sensitive: "1s" is an unknown list, hence rate 1.
      {"1s", kNinguna, false, 0, 100},
      // Unknown codes fall back to rate 1.
      {"X", kNinguna, false, 0, 100},
      {"X", kNinguna, true, 0, 121},
      {"12", kNinguna, false, 0, 100},
      // Price-list rows, 0 included.
      {"L1", kNinguna, false, 0, 5},
      {"L1", kNinguna, true, 0, 6.05},
      {"PZ", kNinguna, false, 0, 0},
      {"PZ", kNinguna, true, 10, 0},
      // A variant with a row of its own, and with its own fixed rates.
      {"L1", kConTarifas, false, 0, 7},
      {"L1", kConTarifas, true, 0, 8.47},
      {"2", kConTarifas, false, 0, 22},
      {"3S", kConTarifas, false, 0, 39.93},
      {"X", kConTarifas, true, 0, 13.31},
      // A variant without rates sells at the article's price, the list
      // looked up again for the article itself.
      {"L1", kSinTarifas, false, 0, 5},
      {"2", kSinTarifas, true, 0, 24.2},
      {"1", kSinTarifas, false, 10, 110},
      {"PZ", kSinTarifas, false, 0, 0},
      // A variant's own row counts even at 0; without a row the variant's
      // fixed rate wins over the article's row while it is not 0.
      {"VZ", kSinTarifas, false, 0, 0},
      {"VZ", kSinTarifas, true, 10, 0},
      {"VZ", kNinguna, true, 0, 60.5},
      {"VZ", kConTarifas, true, 0, 13.31},
      // Percentages on top, once.
      {"1", kNinguna, false, -10, 90},
      {"L1", kNinguna, false, 20, 6},
  };
  auto sql = db.NewSQL();
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string("tarifa '") + c.tarifa + "' variante " + std::to_string(c.variante) +
                 (c.conIva ? " con IVA" : " sin IVA") + " % " + std::to_string(c.porcentaje));
    TDesglose* d = c.variante == kConTarifas   ? &conTarifas
                   : c.variante == kSinTarifas ? &sinTarifas
                                               : nullptr;
    EXPECT_NEAR(articulo.GetPrecioTarifa(sql.get(), c.tarifa, d, c.conIva, c.porcentaje),
                c.esperado, 1e-9);
    EXPECT_FALSE(sql->Open());
  }
}

TEST_F(PrecioTarifaTest, FixedRatesNeverTouchTheStatement) {
  auto sql = db.NewSQL();
  EXPECT_EQ(articulo.GetPrecioTarifa(sql.get(), "2", nullptr, false, 0), 20);
  EXPECT_EQ(articulo.GetPrecioTarifa(sql.get(), "3", &conTarifas, true, 0), 39.93);
  EXPECT_EQ(sql->SQL().Count(), 0u);
}

TEST_F(PrecioTarifaTest, ThePriceListIsNotNeededForFixedRatesButItsFailuresReachTheCaller) {
  // A statement on a connection that is not open fails as soon as it runs.
  qv::db::TIBDatabase cerrada;
  qv::db::TIBTransaction tr;
  tr.SetDefaultDatabase(&cerrada);
  qv::db::TIBSQL sql(&cerrada, &tr);
  EXPECT_EQ(articulo.GetPrecioTarifa(&sql, "1", nullptr, true, 0), 121);
  EXPECT_THROW(articulo.GetPrecioTarifa(&sql, "L1", nullptr, false, 0), qv::Exception);
}

// ---- Offers ----

// Builds offer rows directly; dates are "yyyy-mm-dd", times "hh:mm:ss".
class OfertasTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    auto q = db.NewQuery();
    q->SQL().Add("SELECT EXTRACT(WEEKDAY FROM CURRENT_DATE) AS D FROM RDB$DATABASE");
    q->Open();
    // Position of the server's day in a mask that starts on Monday.
    hoy_ = (q->FieldByName("D").AsInteger() + 6) % 7;
    q->Close();

    db.Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M1', 'Marca uno')");
    db.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('S1', 'Sub uno')");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Articulo uno')");

    subfamilia.SetCodigo("S1");
    articulo.SubFamilia = &subfamilia;
    articulo.SetCodigo("A1");
    articulo.Marca->SetCodigo("M1");
  }
  // Only today's day on (or every day but today).
  std::string Mascara(bool hoy) const {
    std::string m(7, hoy ? '0' : '1');
    m[static_cast<size_t>(hoy_)] = hoy ? '1' : '0';
    return m;
  }

  void Oferta(int codigo, const std::string& tabla, int tipo, const std::string& desde,
              const std::string& hasta, const std::string& mascara) {
    const std::string n = std::to_string(codigo);
    db.Exec("INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION) VALUES (" + n + ", " +
            std::to_string(tipo) + ", 'P" + n + "')");
    db.Exec("INSERT INTO " + tabla +
            " (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DIASEMANA) " + "VALUES (" + n +
            ", '" + desde.substr(0, 10) + "', '" + desde.substr(11) + "', '" + hasta.substr(0, 10) +
            "', '" + hasta.substr(11) + "', '" + mascara + "')");
  }
  void Ambito(int codigo, const std::string& tipo, const std::string& columna,
              const std::string& valor, int aplicaDto = 0) {
    db.Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, " + columna + ", APLICADTO) VALUES (" +
            std::to_string(codigo) + ", '" + tipo + "', '" + valor + "', " +
            std::to_string(aplicaDto) + ")");
  }

  std::vector<int32_t> Codigos() const {
    std::vector<int32_t> c;
    for (TOferta* o : articulo.Ofertas) c.push_back(o->Codigo);
    return c;
  }

  TSubFamilia subfamilia;
  TArticulo articulo;
  const qv::TDateTime fecha = qv::EncodeDateTime(2026, 3, 10, 18, 0, 0);

 private:
  int hoy_ = 0;
};

TEST_F(OfertasTest, OffersInForceComeByArticleBrandAndSubfamily) {
  const std::string hoy = Mascara(true);
  // In force: its window ends exactly at the moment asked.
  Oferta(1, "OFERTA_XY", 2, "2026-03-01 09:00:00", "2026-03-10 18:00:00", hoy);
  Ambito(1, "XY", "ARTICULO", "A1");
  // In force: its window starts exactly then; found by brand.
  Oferta(2, "OFERTA_VOL", 3, "2026-03-10 18:00:00", "2026-03-20 10:00:00", hoy);
  Ambito(2, "VOL", "MARCA_", "M1");
  // In force by subfamily.
  Oferta(3, "OFERTA_DTO", 1, "2026-01-01 00:00:00", "2026-12-31 23:59:59", hoy);
  Ambito(3, "DTO", "SUBFAMILIA", "S1");
  // Ended one second before.
  Oferta(4, "OFERTA_DTO", 1, "2026-03-01 00:00:00", "2026-03-10 17:59:59", hoy);
  Ambito(4, "DTO", "ARTICULO", "A1");
  // Not on the server's weekday, whatever the date asked.
  Oferta(5, "OFERTA_XY", 2, "2026-01-01 00:00:00", "2026-12-31 23:59:59", Mascara(false));
  Ambito(5, "XY", "ARTICULO", "A1");
  // An unknown kind is skipped.
  Oferta(6, "OFERTA_DTO", 1, "2026-01-01 00:00:00", "2026-12-31 23:59:59", hoy);
  Ambito(6, "ZZ", "ARTICULO", "A1");
  // Found by article and by subfamily: listed twice.
  Oferta(7, "OFERTA_DTO", 1, "2026-01-01 00:00:00", "2026-12-31 23:59:59", hoy);
  Ambito(7, "DTO", "ARTICULO", "A1");
  Ambito(7, "DTO", "SUBFAMILIA", "S1");
  // Another article, brand and subfamily.
  Oferta(8, "OFERTA_DTO", 1, "2026-01-01 00:00:00", "2026-12-31 23:59:59", hoy);
  Ambito(8, "DTO", "ARTICULO", "A2");
  Ambito(8, "DTO", "MARCA_", "M2");
  Ambito(8, "DTO", "SUBFAMILIA", "S2");

  auto query = db.NewQuery();
  articulo.CargarOfertasVigentes(query.get(), fecha);
  const std::vector<int32_t> codigos = Codigos();
  ASSERT_EQ(codigos.size(), 5u);
  // Article pass, then brand pass, then subfamily pass.
  std::vector<int32_t> porArticulo(codigos.begin(), codigos.begin() + 2);
  std::sort(porArticulo.begin(), porArticulo.end());
  EXPECT_EQ(porArticulo, (std::vector<int32_t>{1, 7}));
  EXPECT_EQ(codigos[2], 2);
  std::vector<int32_t> porSubfamilia(codigos.begin() + 3, codigos.end());
  std::sort(porSubfamilia.begin(), porSubfamilia.end());
  EXPECT_EQ(porSubfamilia, (std::vector<int32_t>{3, 7}));
  EXPECT_FALSE(query->Active());

  // Each is of its kind and loaded.
  for (TOferta* o : articulo.Ofertas) {
    SCOPED_TRACE(o->Codigo);
    EXPECT_EQ(o->CodigoPromocion, "P" + std::to_string(o->Codigo));
    EXPECT_EQ(o->Actualizado, 1);
    switch (o->Codigo) {
      case 1:
        EXPECT_NE(dynamic_cast<TOfertaXY*>(o), nullptr);
        EXPECT_EQ(o->Tipo, 2);
        break;
      case 2:
        EXPECT_NE(dynamic_cast<TOfertaVol*>(o), nullptr);
        ASSERT_EQ(o->Marcas.Count(), 1);
        EXPECT_EQ(o->Marcas[0]->Nombre, "Marca uno");
        break;
      default:
        EXPECT_NE(dynamic_cast<TOfertaDto*>(o), nullptr);
        break;
    }
  }

  // A second load starts afresh.
  articulo.CargarOfertasVigentes(query.get(), qv::EncodeDateTime(2025, 1, 1, 0, 0, 0));
  EXPECT_EQ(articulo.Ofertas.Count(), 0);
}

TEST_F(OfertasTest, AnArticleWithoutSubfamilyStillGetsItsOtherOffers) {
  Oferta(1, "OFERTA_DTO", 1, "2026-01-01 00:00:00", "2026-12-31 23:59:59", Mascara(true));
  Ambito(1, "DTO", "MARCA_", "M1");
  Oferta(2, "OFERTA_DTO", 1, "2026-01-01 00:00:00", "2026-12-31 23:59:59", Mascara(true));
  Ambito(2, "DTO", "SUBFAMILIA", "S1");
  articulo.SubFamilia = nullptr;
  auto query = db.NewQuery();
  articulo.CargarOfertasVigentes(query.get(), fecha);
  EXPECT_EQ(Codigos(), (std::vector<int32_t>{1}));
}

TEST_F(OfertasTest, AFailingLoadReachesTheCallerWithTheOffersAppendedSoFar) {
  Oferta(1, "OFERTA_DTO", 1, "2026-01-01 00:00:00", "2026-12-31 23:59:59", Mascara(true));
  Ambito(1, "DTO", "ARTICULO", "A1");
  Oferta(2, "OFERTA_DTO", 1, "2026-01-01 00:00:00", "2026-12-31 23:59:59", Mascara(true));
  Ambito(2, "DTO", "ARTICULO", "A1");
  // The offer's own load fails once its scope is read (the delete trigger
  // that names the table goes first).
  db.Exec("DROP TRIGGER OFERTA_AD_DEPENDIENTES");
  db.Exec("DROP TABLE OFERTAHORARIO");
  db.Tr().Commit();
  db.Count("ARTICULO");  // a transaction again

  auto query = db.NewQuery();
  EXPECT_THROW(articulo.CargarOfertasVigentes(query.get(), fecha), qv::Exception);
  ASSERT_EQ(articulo.Ofertas.Count(), 1);
  EXPECT_EQ(articulo.Ofertas[0]->Articulos.Count(), 1);
}

TEST_F(OfertasTest, ConsultaOfEachKindReadsTheOfferItsScopeAndItsTimeWindows) {
  Oferta(1, "OFERTA_XY", 2, "2026-03-01 09:00:00", "2026-03-10 18:30:00", "1111100");
  db.Exec("UPDATE OFERTA_XY SET X = 3, Y = 2 WHERE OFERTA_ = 1");
  db.Exec("UPDATE OFERTA SET ACUMULA_POR_ART = 'N', TEXTO_MAILING = 'Hola' WHERE OFERTA_ = 1");
  Ambito(1, "XY", "ARTICULO", "A1", 1);
  Ambito(1, "XY", "SUBFAMILIA", "S1", 0);
  Ambito(1, "XY", "MARCA_", "M1", 1);
  db.Exec("INSERT INTO OFERTAHORARIO VALUES (1, '17:00:00', '20:00:00')");
  db.Exec("INSERT INTO OFERTAHORARIO VALUES (1, '09:00:00', '13:00:00')");
  Oferta(2, "OFERTA_VOL", 3, "2026-03-01 00:00:00", "2026-03-02 00:00:00", "1111111");
  db.Exec("UPDATE OFERTA_VOL SET VOLVENTAMIN = 5, VOLVENTAMAX = 10, DTO = 7.5 WHERE OFERTA_ = 2");
  Ambito(2, "VOL", "ARTICULO", "A1", 1);
  Oferta(3, "OFERTA_DTO", 1, "2026-03-01 00:00:00", "2026-03-02 00:00:00", "1111111");
  db.Exec("UPDATE OFERTA_DTO SET PRECIO = 8 WHERE OFERTA_ = 3");
  // An offer for everything: one scope row without article, brand or
  // subfamily.
  db.Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_) VALUES (3, 'DTO', 1)");
  db.Exec("INSERT INTO OFERTAHORARIO VALUES (3, '09:00:00', '10:00:00')");

  auto query = db.NewQuery();

  TOfertaXY xy;
  xy.SetCodigo(1);
  xy.Horarios.Add(new THorarioOferta);     // replaced by the load
  EXPECT_EQ(xy.Consulta(query.get()), 3);  // the number of scope rows
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(xy.X, 3);
  EXPECT_EQ(xy.Y, 2);
  EXPECT_EQ(xy.FechaIni, qv::EncodeDate(2026, 3, 1));
  EXPECT_NEAR(xy.HoraFin, qv::EncodeTime(18, 30, 0), 1e-9);
  EXPECT_EQ(xy.GetDiaSemana(), "1111100");
  EXPECT_FALSE(xy.AcumulaPorArt);
  EXPECT_EQ(xy.TextoMailing, "Hola");
  ASSERT_EQ(xy.Articulos.Count(), 1);
  EXPECT_EQ(xy.Articulos[0]->Codigo, "A1");
  EXPECT_EQ(xy.Articulos[0]->Nombre, "Articulo uno");
  EXPECT_EQ(xy.Articulos[0]->Dato1, 1u);
  ASSERT_EQ(xy.Subfamilias.Count(), 1);
  EXPECT_EQ(xy.Subfamilias[0]->Nombre, "Sub uno");
  EXPECT_EQ(xy.Subfamilias[0]->Dato1, 0u);
  ASSERT_EQ(xy.Marcas.Count(), 1);
  EXPECT_EQ(xy.Marcas[0]->Dato1, 1u);
  ASSERT_EQ(xy.Horarios.Count(), 2);
  EXPECT_NEAR(xy.Horarios[0]->Desde, qv::EncodeTime(9, 0, 0), 1e-9);
  EXPECT_NEAR(xy.Horarios[1]->Hasta, qv::EncodeTime(20, 0, 0), 1e-9);

  TOfertaVol vol;
  vol.SetCodigo(2);
  EXPECT_EQ(vol.Consulta(query.get()), 1);
  EXPECT_EQ(vol.Tipo, 3);
  EXPECT_EQ(vol.VolVentaMin, 5);
  EXPECT_EQ(vol.VolVentaMax, 10);
  EXPECT_EQ(vol.Dto, 7.5);
  ASSERT_EQ(vol.Articulos.Count(), 1);
  EXPECT_EQ(vol.Articulos[0]->Dato1, 0u);  // only the X-for-Y kind reads it

  TOfertaDto dto;
  dto.SetCodigo(3);
  EXPECT_EQ(dto.Consulta(query.get()), 1);
  EXPECT_EQ(dto.Precio, 8);
  EXPECT_EQ(dto.Articulos.Count() + dto.Marcas.Count() + dto.Subfamilias.Count(), 0);
  EXPECT_EQ(dto.Horarios.Count(), 1);
}

TEST_F(OfertasTest, ConsultaWithoutScopeRowsReturnsOneAndAMissingOfferChangesNothing) {
  Oferta(4, "OFERTA_DTO", 1, "2026-03-01 00:00:00", "2026-03-02 00:00:00", "1111111");
  db.Exec("INSERT INTO OFERTAHORARIO VALUES (4, '09:00:00', '10:00:00')");
  auto query = db.NewQuery();

  TOfertaDto sinAmbito;
  sinAmbito.SetCodigo(4);
  sinAmbito.Horarios.Add(new THorarioOferta);
  EXPECT_EQ(sinAmbito.Consulta(query.get()), 1);
  EXPECT_EQ(sinAmbito.Horarios.Count(), 0);  // windows are not read then
  EXPECT_EQ(sinAmbito.Nuevo, 0);

  TOfertaXY ausente;
  ausente.SetCodigo(99);
  ausente.X = 4;
  auto* a = new TArticulo;
  a->SetCodigo("K");
  ausente.Articulos.Add(a);
  EXPECT_EQ(ausente.Consulta(query.get()), 0);
  EXPECT_EQ(ausente.X, 4);
  EXPECT_EQ(ausente.Articulos.Count(), 1);
  EXPECT_EQ(ausente.Nuevo, 1);
  EXPECT_FALSE(query->Active());
}

}  // namespace
}  // namespace qv::business::testing
