/*
 * Checks the offer kinds TOfertaDto, TOfertaXY and TOfertaVol, both in what they share through
 * TOferta and in what each one adds. The in-memory tests take a kind from the factory table in
 * Clases, fill it with Llenar, reset or empty it, and compare it with the state of a new offer.
 * The database tests insert an OFERTA row, with or without the row in its kind's table, open a
 * query and pass the dataset to LeerCampos. Scope entries and time windows belong to the offer, so
 * the tests add heap objects and never delete them.
 */
#include "business/commercial/Oferta.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/OfertaDto.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// The object made by crear is held and destroyed through a TOferta pointer, so the loops rely on
// TOferta having a virtual destructor.
struct Clase {
  const char* nombre;
  std::function<std::unique_ptr<TOferta>()> crear;
  int32_t tipo;
  const char* nombreObjeto;
  const char* codigoObjeto;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A kind added here is covered by both looping tests, but fields of its own need
// separate checks, since the loops see only TOferta.
const std::vector<Clase>& Clases() {
  static const std::vector<Clase> clases = {
      {"TOfertaDto", [] { return std::make_unique<TOfertaDto>(); }, 1, "Oferta Descuento", "OFEDTO"},
      {"TOfertaXY", [] { return std::make_unique<TOfertaXY>(); }, 2, "Oferta X por Y", "OFEXY"},
      {"TOfertaVol", [] { return std::make_unique<TOfertaVol>(); }, 3, "Oferta Volumen", "OFEVOL"},
  };
  return clases;
}

// The common fields of a new or reset offer; the dates lie between the two
// clock readings.
void ExpectOfertaNueva(const TOferta& o, double antes, double despues) {
  EXPECT_FALSE(o.Sincronizado);
  EXPECT_EQ(o.CodigoPromocion, "");
  EXPECT_TRUE(o.AcumulaPorArt);
  EXPECT_EQ(o.TextoMailing, "");
  EXPECT_FALSE(o.Enviada);
  EXPECT_EQ(o.GetDiaSemana(), "1111111");
  EXPECT_EQ(o.Subfamilias.Count(), 0);
  EXPECT_EQ(o.Articulos.Count(), 0);
  EXPECT_EQ(o.Marcas.Count(), 0);
  EXPECT_EQ(o.Horarios.Count(), 0);
  EXPECT_EQ(o.Codigo, 0);
  // Both dates carry the time of day: a value cut back to midnight would fall below antes.
  EXPECT_GE(o.FechaIni, antes);
  EXPECT_LE(o.FechaIni, despues);
  EXPECT_GE(o.FechaFin, antes);
  EXPECT_LE(o.FechaFin, despues);
  EXPECT_EQ(o.HoraIni, 0);
  // Together with HoraIni at 0, the daily window runs from midnight to the last second of the day.
  EXPECT_DOUBLE_EQ(o.HoraFin, qv::EncodeTime(23, 59, 59));
  EXPECT_EQ(o.Nuevo, 1);
  EXPECT_EQ(o.Modificado, 0);
  EXPECT_EQ(o.Actualizado, 0);
}

// Fills every common field and gives the offer one entry of each scope
// list and two time windows.
void Llenar(TOferta& o) {
  // Each value set here differs from the one ExpectOfertaNueva asks for, so a field that Limpiar
  // skipped would fail there.
  o.Sincronizado = true;
  // 7 is none of the kind numbers 1 to 3, so a Tipo that Limpiar did not restore would show.
  o.SetTipo(7);
  o.SetCodigoPromocion("PROMO");
  o.AcumulaPorArt = false;
  o.TextoMailing = "texto";
  o.Enviada = true;
  o.SetDiaSemana("0000000");
  auto* sf = new TSubFamilia();
  sf->SetCodigo("SF1");
  sf->Dato1 = 1;
  o.Subfamilias.Add(sf);
  auto* a = new TArticulo();
  a->SetCodigo("ART1");
  o.Articulos.Add(a);
  auto* m = new TMarca();
  m->SetCodigo("M1");
  o.Marcas.Add(m);
  o.Horarios.Add(new THorarioOferta{qv::EncodeTime(9, 0, 0), qv::EncodeTime(13, 0, 0)});
  o.Horarios.Add(new THorarioOferta{qv::EncodeTime(16, 0, 0), qv::EncodeTime(20, 0, 0)});
  o.SetCodigo(42);
  o.FechaIni = qv::EncodeDate(2020, 1, 1);
  o.FechaFin = qv::EncodeDate(2020, 2, 1);
  o.HoraIni = qv::EncodeTime(8, 0, 0);
  o.HoraFin = qv::EncodeTime(9, 0, 0);
  // The flags come last, so the offer ends with 0, 1, 1 whatever the setters above do to them.
  o.SetNuevo(0);
  o.SetModificado(1);
  o.SetActualizado(1);
}

TEST(OfertaTest, EachKindIsBuiltAsANewOfferOfItsKind) {
  for (const auto& c : Clases()) {
    SCOPED_TRACE(c.nombre);
    const double antes = qv::Now();
    auto o = c.crear();
    const double despues = qv::Now();
    ExpectOfertaNueva(*o, antes, despues);
    EXPECT_EQ(o->Tipo, c.tipo);
    EXPECT_EQ(o->NombreObjeto, c.nombreObjeto);
    EXPECT_EQ(o->CodigoObjeto, c.codigoObjeto);
    EXPECT_EQ(o->Tabla, "OFERTA");
    EXPECT_EQ(o->CamposClave, "OFERTA_");
    EXPECT_EQ(o->ClaveNumerica, 1);
    EXPECT_EQ(o->ArticuloAplicar, nullptr);
    EXPECT_EQ(o->SubfamiliaAplicar, nullptr);
  }
  // Discounts, prices and quantities are not reached through TOferta, so they are checked on
  // concrete objects outside the loop.
  TOfertaDto dto;
  EXPECT_EQ(dto.Dto, 0);
  EXPECT_EQ(dto.Precio, 0);
  TOfertaVol vol;
  EXPECT_EQ(vol.VolVentaMin, 0);
  EXPECT_EQ(vol.VolVentaMax, 0);
  EXPECT_EQ(vol.Dto, 0);
  EXPECT_EQ(vol.Precio, 0);
  TOfertaXY xy;
  EXPECT_EQ(xy.X, 0);
  EXPECT_EQ(xy.Y, 0);
  EXPECT_FALSE(xy.Tipo2x1DtoArt);
}

TEST(OfertaTest, LimpiarFreesScopeAndWindowsAndRestoresTheKind) {
  // Both objects live on the stack and outlast every offer of the loop. The offer only refers to
  // them: if Limpiar or the destructor deleted them, the test would free memory that was never
  // allocated.
  TArticulo agrupar;
  TSubFamilia agruparSf;
  for (const auto& c : Clases()) {
    SCOPED_TRACE(c.nombre);
    auto o = c.crear();
    Llenar(*o);
    o->ArticuloAplicar = &agrupar;
    o->SubfamiliaAplicar = &agruparSf;
    const double antes = qv::Now();
    o->Limpiar();
    const double despues = qv::Now();
    ExpectOfertaNueva(*o, antes, despues);
    // Llenar left 7 here, so Limpiar has to put back the kind's own number: 1, 2 or 3.
    EXPECT_EQ(o->Tipo, c.tipo);
    // Grouping references are not the offer's to reset.
    EXPECT_EQ(o->ArticuloAplicar, &agrupar);
    EXPECT_EQ(o->SubfamiliaAplicar, &agruparSf);
  }

  TOfertaDto dto;
  dto.Dto = 10;
  dto.Precio = 8;
  dto.Limpiar();
  EXPECT_EQ(dto.Dto, 0);
  EXPECT_EQ(dto.Precio, 0);
  TOfertaVol vol;
  vol.VolVentaMin = 1;
  vol.VolVentaMax = 5;
  vol.Dto = 3;
  vol.Precio = 4;
  vol.Limpiar();
  EXPECT_EQ(vol.VolVentaMin, 0);
  EXPECT_EQ(vol.VolVentaMax, 0);
  EXPECT_EQ(vol.Dto, 0);
  EXPECT_EQ(vol.Precio, 0);
  TOfertaXY xy;
  xy.X = 3;
  xy.Y = 2;
  xy.Tipo2x1DtoArt = true;
  xy.Limpiar();
  EXPECT_EQ(xy.X, 0);
  EXPECT_EQ(xy.Y, 0);
  EXPECT_FALSE(xy.Tipo2x1DtoArt);
}

TEST(OfertaTest, ScopeListsAreFreedOneByOneAndWithTheOffer) {
  TOfertaXY o;
  Llenar(o);
  // Each call may empty only its own list, so the count of a neighbouring list is checked between
  // the calls.
  o.LimpiarArticulos();
  EXPECT_EQ(o.Articulos.Count(), 0);
  EXPECT_EQ(o.Subfamilias.Count(), 1);
  o.LimpiarSubfamilias();
  EXPECT_EQ(o.Subfamilias.Count(), 0);
  EXPECT_EQ(o.Marcas.Count(), 1);
  o.LimpiarMarcas();
  EXPECT_EQ(o.Marcas.Count(), 0);
  EXPECT_EQ(o.Horarios.Count(), 2);
  o.LimpiarHorario();
  EXPECT_EQ(o.Horarios.Count(), 0);
  Llenar(o);  // and what is left is freed by the destructor
}

TEST(OfertaTest, WeekdayTextAndKey) {
  // The text is applied on top of a known pattern, because a short text changes only the days it
  // reaches and the result depends on what was there before.
  struct Caso {
    const char* antes;
    const char* texto;
    const char* despues;
  };
  // Position by position, "1X 0101" over all ones gives on, off, off, off, on, off, on: the letter
  // and the space switch their day off just as '0' does. "11" over all zeros sets the first two
  // days and leaves five zeros.
  const std::vector<Caso> casos = {
      {"1111111", "1111100", "1111100"},     // Monday to Friday
      {"0000000", "11", "1100000"},          // a shorter text leaves the rest
      {"1111111", "11", "1111111"},
      {"1111111", "1X 0101", "1000101"},     // anything but '1' is off
      {"0000000", "111111111", "1111111"},   // past the seventh is ignored
      {"1010101", "", "1010101"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    TOfertaDto o;
    o.SetDiaSemana(c.antes);
    ASSERT_EQ(o.GetDiaSemana(), c.antes);
    o.SetDiaSemana(c.texto);
    EXPECT_EQ(o.GetDiaSemana(), c.despues);
  }
  TOfertaDto o;
  o.SetDiaSemana("1111100");
  // The array counts from 0 with Monday first, so index 4 is Friday and 5 and 6 are the weekend.
  EXPECT_TRUE(o.DiaSemana[4]);
  EXPECT_FALSE(o.DiaSemana[5]);
  EXPECT_FALSE(o.DiaSemana[6]);

  o.SetCodigo(17);
  EXPECT_EQ(o.GetClave().ToInt(), 17);
  // The key arrives as a Variant holding either a number or text; the text "31" must end up as the
  // number 31.
  o.SetClave(Variant(int32_t{23}));
  EXPECT_EQ(o.Codigo, 23);
  o.SetClave(Variant("31"));
  EXPECT_EQ(o.Codigo, 31);
}

using OfertaDbTest = CatalogueDbTest;

TEST_F(OfertaDbTest, EachKindReadsTheOfferJoinedWithItsKindRow) {
  // The flags are stored as 'S' or 'N'. In this row the 'N' is AcumulaPorArt and the 'S' is
  // Enviada; the days and the synchronised flag sit in the kind's table.
  db.Exec("INSERT INTO OFERTA VALUES (5, 1, 'VERANO', 'N', 'Mailing', 'S')");
  db.Exec("INSERT INTO OFERTA_DTO VALUES (5, '2026-03-01', '09:30:00', '2026-03-31', '21:15:30', "
          "12.5, 8.25, 'S', 1, '1111100')");
  db.Exec("INSERT INTO OFERTA VALUES (6, 3, NULL, 'S', NULL, 'N')");
  db.Exec("INSERT INTO OFERTA_VOL VALUES (6, '2026-04-01', '00:00:00', '2026-04-30', '23:59:59', "
          "10, 20, 5, 0, 'N', 3, '0000011')");
  db.Exec("INSERT INTO OFERTA VALUES (7, 2, 'TRESXDOS', 'S', 'x', 'N')");
  db.Exec("INSERT INTO OFERTA_XY VALUES (7, '2026-05-01', '10:00:00', '2026-05-02', '11:00:00', "
          "3, 2, 'S', 2, 0, '1010101')");

  TOfertaDto dto;
  dto.LeerCampos(&Abrir(
      "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_DTO OD ON OD.OFERTA_=O.OFERTA_ "
      "WHERE O.OFERTA_=5"));
  EXPECT_EQ(dto.Codigo, 5);
  EXPECT_EQ(dto.Tipo, 1);
  EXPECT_DOUBLE_EQ(dto.FechaIni, qv::EncodeDate(2026, 3, 1));
  // A time is a fraction of a day, so the parsed value is compared with a tolerance; 1e-9 of a day
  // is less than a tenth of a millisecond.
  EXPECT_NEAR(dto.HoraIni, qv::EncodeTime(9, 30, 0), 1e-9);
  EXPECT_DOUBLE_EQ(dto.FechaFin, qv::EncodeDate(2026, 3, 31));
  EXPECT_NEAR(dto.HoraFin, qv::EncodeTime(21, 15, 30), 1e-9);
  EXPECT_EQ(dto.CodigoPromocion, "VERANO");
  EXPECT_DOUBLE_EQ(dto.Dto, 12.5);
  EXPECT_DOUBLE_EQ(dto.Precio, 8.25);
  EXPECT_TRUE(dto.Sincronizado);
  EXPECT_FALSE(dto.AcumulaPorArt);
  EXPECT_EQ(dto.TextoMailing, "Mailing");
  EXPECT_TRUE(dto.Enviada);
  EXPECT_EQ(dto.GetDiaSemana(), "1111100");
  // Reading a row marks the offer as loaded: Actualizado goes to 1 while Nuevo and Modificado are
  // 0.
  EXPECT_EQ(dto.Actualizado, 1);
  EXPECT_EQ(dto.Nuevo, 0);
  EXPECT_EQ(dto.Modificado, 0);

  TOfertaVol vol;
  // A text is set first, so the check below proves that NULL overwrites the old value and does not
  // just leave a new offer's empty one.
  vol.SetCodigoPromocion("antes");
  vol.LeerCampos(&Abrir(
      "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_VOL OV ON OV.OFERTA_=O.OFERTA_ "
      "WHERE O.OFERTA_=6"));
  EXPECT_EQ(vol.Codigo, 6);
  EXPECT_EQ(vol.Tipo, 3);
  EXPECT_EQ(vol.CodigoPromocion, "");  // NULL reads as empty
  EXPECT_DOUBLE_EQ(vol.VolVentaMin, 10);
  EXPECT_DOUBLE_EQ(vol.VolVentaMax, 20);
  EXPECT_DOUBLE_EQ(vol.Dto, 5);
  EXPECT_DOUBLE_EQ(vol.Precio, 0);
  EXPECT_FALSE(vol.Sincronizado);
  EXPECT_TRUE(vol.AcumulaPorArt);
  EXPECT_EQ(vol.TextoMailing, "");
  EXPECT_FALSE(vol.Enviada);
  EXPECT_EQ(vol.GetDiaSemana(), "0000011");

  TOfertaXY xy;
  xy.LeerCampos(&Abrir(
      "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_XY OXY ON OXY.OFERTA_=O.OFERTA_ "
      "WHERE O.OFERTA_=7"));
  EXPECT_EQ(xy.Codigo, 7);
  EXPECT_EQ(xy.Tipo, 2);
  EXPECT_EQ(xy.X, 3);
  EXPECT_EQ(xy.Y, 2);
  EXPECT_FALSE(xy.Tipo2x1DtoArt);
  EXPECT_EQ(xy.GetDiaSemana(), "1010101");

  // The 2-for-1 switch overrides the stored quantities.
  db.Exec("UPDATE OFERTA_XY SET TIPO2X1DTOARTCHECKED = 1 WHERE OFERTA_ = 7");
  // The row still holds 3 and 2; only the switch was changed, so the 2 and 1 read below come from
  // LeerCampos and not from the stored quantities.
  TOfertaXY dosPorUno;
  dosPorUno.LeerCampos(&Abrir(
      "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_XY OXY ON OXY.OFERTA_=O.OFERTA_ "
      "WHERE O.OFERTA_=7"));
  EXPECT_TRUE(dosPorUno.Tipo2x1DtoArt);
  EXPECT_EQ(dosPorUno.X, 2);
  EXPECT_EQ(dosPorUno.Y, 1);
}

TEST_F(OfertaDbTest, MissingColumnsKeepTheirFieldsAndTheCodeIsRequired) {
  db.Exec("INSERT INTO OFERTA VALUES (9, 3, 'P', 'N', 'm', 'S')");
  // Only the code: Tipo becomes the kind's own number, everything else stays.
  TOfertaDto o;
  Llenar(o);
  o.Dto = 4;
  // There is no WHERE clause, so the test counts on offer 9 being the row the query stands on.
  o.LeerCampos(&Abrir("SELECT OFERTA_ FROM OFERTA"));
  EXPECT_EQ(o.Codigo, 9);
  // Llenar had set 7, and the row's own 3 is not in the result, so the number comes from
  // TOfertaDto itself.
  EXPECT_EQ(o.Tipo, 1);
  EXPECT_EQ(o.CodigoPromocion, "PROMO");
  EXPECT_DOUBLE_EQ(o.FechaIni, qv::EncodeDate(2020, 1, 1));
  EXPECT_DOUBLE_EQ(o.HoraFin, qv::EncodeTime(9, 0, 0));
  EXPECT_EQ(o.Dto, 4);
  EXPECT_TRUE(o.Sincronizado);
  EXPECT_EQ(o.GetDiaSemana(), "0000000");
  EXPECT_EQ(o.Articulos.Count(), 1);  // the scope is not the reader's
  EXPECT_EQ(o.Actualizado, 1);
  EXPECT_EQ(o.Nuevo, 0);

  // A row's TIPO_ wins over the kind's number; an offer row without its kind
  // row reads the kind's columns as NULL.
  TOfertaDto sinFila;
  sinFila.SetDiaSemana("0101010");
  sinFila.LeerCampos(&Abrir(
      "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_DTO OD ON OD.OFERTA_=O.OFERTA_ "
      "WHERE O.OFERTA_=9"));
  // The object is a TOfertaDto, yet it takes the 3 of the stored row.
  EXPECT_EQ(sinFila.Tipo, 3);
  EXPECT_EQ(sinFila.CodigoPromocion, "P");
  // A NULL date reads as 0 and replaces the clock value from construction, unlike a column absent
  // from the result, which leaves the field alone.
  EXPECT_EQ(sinFila.FechaIni, 0);
  EXPECT_EQ(sinFila.Dto, 0);
  EXPECT_FALSE(sinFila.Sincronizado);
  EXPECT_TRUE(sinFila.Enviada);
  EXPECT_EQ(sinFila.GetDiaSemana(), "0101010");  // a NULL weekday text changes no day

  TOfertaXY sinCodigo;
  EXPECT_THROW(sinCodigo.LeerCampos(&Abrir("SELECT TIPO_ FROM OFERTA")), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
