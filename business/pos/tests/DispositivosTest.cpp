// Printers and kitchen monitors: defaults, resets, copies (which never take
// the routed articles) and row readers.
#include <gtest/gtest.h>

#include "standins/erp/testing/ColumnRoundTrip.h"

#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ArticuloPropio.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/pos/DispositivoSalida.h"
#include "business/pos/MonitorCocina.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Checks printers and kitchen monitors first as plain objects, then against rows of a test
// database. Formatos lists the fifteen format strings of a printer in one fixed order, and the
// fill helper, the copy test and the row test number or pair the strings by that order, so moving
// an entry changes what they expect. The pointers lead into the printer passed in and are good
// only while it lives. The in-memory tests set values that differ from the defaults and then reset
// or copy; the database tests insert rows with plain SQL and let LeerCampos read them, and the
// last one goes the other way through Save and Update.
std::vector<std::string*> Formatos(TImpresora& i) {
  return {&i.FmtTicket,        &i.FmtTicketBorrador,    &i.FmtTicketRegalo,
          &i.FmtResumenTicket, &i.FmtVale,              &i.FmtFactura,
          &i.FmtMvtoCaja,      &i.FmtComanda,           &i.FmtComandaEnvioOrden,
          &i.FmtComandaCambioLoc, &i.FmtBonoCliente,    &i.FmtResumenCierreTurno,
          &i.FmtResumenCierreCaja, &i.FmtResumenIVA,    &i.FmtCita};
}

// Gives each field a value other than its constructor default, for example 3 copies against 1 and
// room 4 against 0. A field that a copy forgets, or that a reset puts back, therefore shows up in
// the checks.
void LlenarImpresora(TImpresora& i) {
  i.Codigo = "COCINA";
  i.Descripcion = "Impresora cocina";
  i.ImpSistema = "EPSON TM-T20";
  i.PuertoCajon = "COM2";
  int n = 0;
  // The counter is raised before use, so the strings run from "fmt1" for FmtTicket to "fmt15" for
  // FmtCita. With no two alike, a copy that swapped two formats would fail.
  for (std::string* f : Formatos(i)) *f = "fmt" + std::to_string(++n);
  i.CopiasTicket = 3;
  i.SecuenciaCajon = "27,112,0,50,250";
  i.AbrirCajonCierreTicket = true;
  i.SecuenciaCortePapel = "29,86,1";
  i.CortarPapelFinTicket = true;
  i.FmtCecabank = "ceca";
  i.Salon = 4;
}

// The table, key and route names are fixed by construction, before a code is set or a row is read.
TEST(ImpresoraTest, NewPrinterHasTheDefaultsAndRoutesThroughArtimpre) {
  TImpresora i;
  EXPECT_EQ(i.Tabla, "IMPRESORA");
  EXPECT_EQ(i.CamposClave, "CODIMPRE_");
  EXPECT_EQ(i.ClaveNumerica, 0);
  EXPECT_EQ(i.LongitudCodigo, 8);
  EXPECT_EQ(i.NombreObjeto, "Impresora");
  EXPECT_EQ(i.CodigoObjeto, "IMPRE");
  EXPECT_EQ(i.TablaRutas, "ARTIMPRE");
  EXPECT_EQ(i.Codigo, "");
  EXPECT_EQ(i.Descripcion, "");
  EXPECT_EQ(i.ImpSistema, "");
  EXPECT_EQ(i.PuertoCajon, "");
  for (std::string* f : Formatos(i)) EXPECT_EQ(*f, "");
  EXPECT_EQ(i.CopiasTicket, 1);
  EXPECT_EQ(i.SecuenciaCajon, "27,112,48,25,255");
  EXPECT_FALSE(i.AbrirCajonCierreTicket);
  EXPECT_EQ(i.SecuenciaCortePapel, "29,86,48");
  EXPECT_FALSE(i.CortarPapelFinTicket);
  EXPECT_EQ(i.FmtCecabank, "");
  EXPECT_EQ(i.Salon, 0);
  // The list is dereferenced without a null check, so the constructor has to create it, empty.
  EXPECT_EQ(i.Articulos->Count(), 0);
  EXPECT_EQ(i.Nuevo, 1);
}

// Limpiar splits the fields in two groups: code, description, system printer, room, articles and
// state flags go back to their start, while the drawer, the paper cut, the copies and the formats
// stay as they were set. A caller that reuses one printer object for another device carries those
// settings along.
TEST(ImpresoraTest, LimpiarClearsKeyNameAndRoomButKeepsTheSetup) {
  TImpresora i;
  LlenarImpresora(i);
  i.Articulos->Nuevo()->Codigo = "A1";
  // Both flags are turned away from their reset values first; a new printer already has Nuevo at
  // 1, so without this the check after the reset would prove nothing.
  i.SetNuevo(0);
  i.SetActualizado(1);
  i.Limpiar();
  EXPECT_EQ(i.Codigo, "");
  EXPECT_EQ(i.Descripcion, "");
  EXPECT_EQ(i.ImpSistema, "");
  EXPECT_EQ(i.Salon, 0);
  EXPECT_EQ(i.Articulos->Count(), 0);
  EXPECT_EQ(i.Nuevo, 1);
  EXPECT_EQ(i.Actualizado, 0);
  // PuertoCajon stays although ImpSistema, which is set beside it in the helper, was cleared.
  EXPECT_EQ(i.PuertoCajon, "COM2");
  EXPECT_EQ(i.FmtTicket, "fmt1");
  EXPECT_EQ(i.FmtCita, "fmt15");
  EXPECT_EQ(i.CopiasTicket, 3);
  EXPECT_EQ(i.SecuenciaCajon, "27,112,0,50,250");
  EXPECT_TRUE(i.AbrirCajonCierreTicket);
  EXPECT_EQ(i.SecuenciaCortePapel, "29,86,1");
  EXPECT_TRUE(i.CortarPapelFinTicket);
}

// Assignment copies the stored fields, empties the target's article list and leaves the state
// flags of the target alone.
TEST(ImpresoraTest, CopyTakesTheStoredFieldsAndLeavesTheRoutedArticlesEmpty) {
  TImpresora origen;
  LlenarImpresora(origen);
  origen.Articulos->Nuevo()->Codigo = "A1";
  TImpresora copia;
  // The target starts with two articles of its own. A count of 0 afterwards shows that assignment
  // clears the list, and does not merely skip it.
  copia.Articulos->Nuevo()->Codigo = "B1";
  copia.Articulos->Nuevo()->Codigo = "B2";
  // The source still has Nuevo at 1, so finding 0 in the copy at the end shows that this flag was
  // not taken over.
  copia.SetNuevo(0);
  copia.SetModificado(1);
  copia = origen;
  EXPECT_EQ(copia.Codigo, "COCINA");
  EXPECT_EQ(copia.GetDescripcion(), "Impresora cocina");
  EXPECT_EQ(copia.GetClave().ToString(), "COCINA");
  EXPECT_EQ(copia.ImpSistema, "EPSON TM-T20");
  EXPECT_EQ(copia.PuertoCajon, "COM2");
  auto fo = Formatos(origen);
  auto fc = Formatos(copia);
  // Compares the formats pair by pair; both vectors come from the same helper, so equal positions
  // mean equal fields.
  for (size_t k = 0; k < fo.size(); ++k) EXPECT_EQ(*fc[k], *fo[k]);
  EXPECT_EQ(copia.CopiasTicket, 3);
  EXPECT_EQ(copia.SecuenciaCajon, origen.SecuenciaCajon);
  EXPECT_TRUE(copia.AbrirCajonCierreTicket);
  EXPECT_EQ(copia.SecuenciaCortePapel, origen.SecuenciaCortePapel);
  EXPECT_TRUE(copia.CortarPapelFinTicket);
  EXPECT_EQ(copia.FmtCecabank, "ceca");
  EXPECT_EQ(copia.Salon, 4);
  EXPECT_EQ(copia.Articulos->Count(), 0);
  EXPECT_EQ(origen.Articulos->Count(), 1);
  EXPECT_EQ(copia.Nuevo, 0);
  EXPECT_EQ(copia.Modificado, 1);
  // The source keeps its single article, at index 0. Index 1 is already past the end and throws
  // instead of returning null.
  EXPECT_EQ(origen.GetArticulo(0)->Codigo, "A1");
  EXPECT_THROW(origen.GetArticulo(1), EListError);
}

// Adds no state to CatalogueDbTest; it gives the device tests a suite name of their own.
class DispositivosDbTest : public CatalogueDbTest {};

TEST_F(DispositivosDbTest, ImpresoraReadsEveryColumnWithANullRoomAsZero) {
  // The INSERT names no columns, so its values must follow the column order of the table, and a
  // new column there means a new value here. The formats are written as f1 to f15 in the order
  // that Formatos uses. The two flags are stored as 5 and -1, since any non-zero number has to
  // read as true.
  db.Exec(
      "INSERT INTO IMPRESORA VALUES ('BARRA', 'Barra', 'POS-80', 'LPT1', 'f1', 'f2', 'f3', 'f4', "
      "'f5', 'f6', 'f7', 'f8', 'f9', 'f10', 'f11', 'f12', 'f13', 'f14', 'f15', 2, '27,112', 5, "
      "'29,86', -1, 'ceca', NULL)");
  // Leaves most columns out, to be read into an object that already holds values from the first
  // row.
  db.Exec("INSERT INTO IMPRESORA (CODIMPRE_, SALON_, ABRIRCAJONCIERRETICKET) VALUES ('SALA', 3, 0)");
  TImpresora i;
  i.Articulos->Nuevo();
  i.LeerCampos(&Abrir("SELECT * FROM IMPRESORA WHERE CODIMPRE_ = 'BARRA'"));
  EXPECT_EQ(i.Codigo, "BARRA");
  EXPECT_EQ(i.Descripcion, "Barra");
  EXPECT_EQ(i.ImpSistema, "POS-80");
  EXPECT_EQ(i.PuertoCajon, "LPT1");
  int n = 0;
  // Counts in step with the list, so the ninth entry, FmtComandaEnvioOrden, must hold "f9".
  for (std::string* f : Formatos(i)) EXPECT_EQ(*f, "f" + std::to_string(++n));
  EXPECT_EQ(i.CopiasTicket, 2);
  EXPECT_EQ(i.SecuenciaCajon, "27,112");
  EXPECT_TRUE(i.AbrirCajonCierreTicket);
  EXPECT_EQ(i.SecuenciaCortePapel, "29,86");
  EXPECT_TRUE(i.CortarPapelFinTicket);
  EXPECT_EQ(i.FmtCecabank, "ceca");
  EXPECT_EQ(i.Salon, 0);
  EXPECT_EQ(i.Articulos->Count(), 1);  // the reader leaves them alone
  // Reading a row marks the object as up to date and no longer new.
  EXPECT_EQ(i.Actualizado, 1);
  EXPECT_EQ(i.Nuevo, 0);

  // The same object is read again without a Limpiar in between. The second row must overwrite what
  // the first one left: the room goes from 0 to 3, the drawer flag from true to false and
  // FmtTicket from "f1" to empty.
  i.LeerCampos(&Abrir("SELECT * FROM IMPRESORA WHERE CODIMPRE_ = 'SALA'"));
  EXPECT_EQ(i.Salon, 3);
  EXPECT_FALSE(i.AbrirCajonCierreTicket);
  EXPECT_EQ(i.FmtTicket, "");
}

// ---- TMonitorCocina ----

void ExpectFuenteDefecto(const qv::TFont& f) {
  EXPECT_EQ(f.Name, "Arial");
  EXPECT_EQ(f.Size, 11);
  // The same value as TMonitorCocina::kColorTextoVentana, as the row test below shows by reading
  // this number and comparing with the constant.
  EXPECT_EQ(f.Color, -16777208);
  EXPECT_TRUE(f.Style.Empty());
}

// Both fonts start from the same defaults, and the ticket width starts at 270, not at zero.
TEST(MonitorCocinaTest, NewMonitorHasTheDefaults) {
  TMonitorCocina m;
  EXPECT_EQ(m.Tabla, "MONITORCOCINA");
  EXPECT_EQ(m.CamposClave, "CODMON_");
  EXPECT_EQ(m.LongitudCodigo, 8);
  EXPECT_EQ(m.NombreObjeto, "Monitor Cocina");
  EXPECT_EQ(m.CodigoObjeto, "MONCOC");
  EXPECT_EQ(m.TablaRutas, "ARTMONITOR");
  EXPECT_EQ(m.Codigo, "");
  EXPECT_EQ(m.Modo, 0);
  EXPECT_EQ(m.AnchoComanda, 270);
  EXPECT_EQ(m.TipoAviso, 1);
  EXPECT_EQ(m.PathSonidoAviso, "");
  EXPECT_EQ(m.TextoTtsAviso, "");
  EXPECT_EQ(m.MaxTiempoPreparacion, 0);
  EXPECT_EQ(m.IdxVoice, 0);
  // This 4 is also what the row reader falls back to when the stored hour is missing or not
  // positive.
  EXPECT_EQ(m.UltHoraFinal, 4);
  ExpectFuenteDefecto(m.FuenteCabecera);
  ExpectFuenteDefecto(m.FuenteContenido);
  EXPECT_EQ(m.Nuevo, 1);
  EXPECT_EQ(m.Actualizado, 0);
}

// Unlike the defaults test, this one starts from a filled monitor. The width, the preparation time
// and the voice keep their values of 300, 15 and 2; the remaining fields checked here return to
// what a new monitor has.
TEST(MonitorCocinaTest, LimpiarResetsAlertAndFontsButKeepsWidthTimeAndVoice) {
  TMonitorCocina m;
  m.Codigo = "M1";
  m.Descripcion = "Caliente";
  m.Modo = 2;
  m.AnchoComanda = 300;
  m.TipoAviso = 3;
  m.PathSonidoAviso = "bell.wav";
  m.TextoTtsAviso = "Marchando";
  m.MaxTiempoPreparacion = 15;
  m.IdxVoice = 2;
  m.UltHoraFinal = 6;
  m.FuenteCabecera.Name = "Tahoma";
  // Name and style are changed on one font and only the size on the other, so the reset has to
  // restore the whole font, style included.
  m.FuenteCabecera.Style.Include(qv::TFontStyle::fsBold);
  m.FuenteContenido.Size = 20;
  m.Articulos->Nuevo();
  m.SetNuevo(0);
  m.Limpiar();
  EXPECT_EQ(m.Codigo, "");
  EXPECT_EQ(m.Descripcion, "");
  EXPECT_EQ(m.Modo, 0);
  EXPECT_EQ(m.TipoAviso, 1);
  EXPECT_EQ(m.PathSonidoAviso, "");
  EXPECT_EQ(m.TextoTtsAviso, "");
  EXPECT_EQ(m.UltHoraFinal, 4);
  ExpectFuenteDefecto(m.FuenteCabecera);
  ExpectFuenteDefecto(m.FuenteContenido);
  EXPECT_EQ(m.Articulos->Count(), 0);
  EXPECT_EQ(m.Nuevo, 1);
  EXPECT_EQ(m.AnchoComanda, 300);
  EXPECT_EQ(m.MaxTiempoPreparacion, 15);
  EXPECT_EQ(m.IdxVoice, 2);
}

// MaxTiempoPreparacion and IdxVoice do not travel with an assignment, although both are stored
// columns. Code that duplicates a monitor has to set them itself.
TEST(MonitorCocinaTest, CopyLeavesPreparationTimeVoiceAndRoutedArticles) {
  TMonitorCocina origen;
  origen.Codigo = "M2";
  origen.Descripcion = "Fríos";
  origen.Modo = 1;
  origen.AnchoComanda = 250;
  origen.TipoAviso = 2;
  origen.PathSonidoAviso = "a.wav";
  origen.TextoTtsAviso = "Nueva comanda";
  origen.MaxTiempoPreparacion = 20;
  origen.IdxVoice = 3;
  origen.UltHoraFinal = 7;
  // The font is given as name, size, colour and style, in that order.
  origen.FuenteCabecera = qv::TFont{"Courier", 14, 255, {qv::TFontStyle::fsItalic}};
  origen.FuenteContenido.Color = 0x00FF00;
  origen.Articulos->Nuevo();
  TMonitorCocina copia;
  copia.Articulos->Nuevo();
  copia.SetModificado(1);
  copia = origen;
  EXPECT_EQ(copia.Codigo, "M2");
  EXPECT_EQ(copia.Descripcion, "Fríos");
  EXPECT_EQ(copia.Modo, 1);
  EXPECT_EQ(copia.AnchoComanda, 250);
  EXPECT_EQ(copia.TipoAviso, 2);
  EXPECT_EQ(copia.PathSonidoAviso, "a.wav");
  EXPECT_EQ(copia.TextoTtsAviso, "Nueva comanda");
  EXPECT_EQ(copia.UltHoraFinal, 7);
  EXPECT_EQ(copia.FuenteCabecera, origen.FuenteCabecera);
  EXPECT_EQ(copia.FuenteContenido, origen.FuenteContenido);
  // The source holds 20 and 3; the copy shows the 0 it had from its constructor.
  EXPECT_EQ(copia.MaxTiempoPreparacion, 0);
  EXPECT_EQ(copia.IdxVoice, 0);
  EXPECT_EQ(copia.Articulos->Count(), 0);
  EXPECT_EQ(copia.Modificado, 1);
}

TEST_F(DispositivosDbTest, MonitorCocinaReadsItsRowWithTheHourAndFontRules) {
  db.Exec(
      "INSERT INTO MONITORCOCINA VALUES ('CAL', 'Calientes', 2, 300, 3, 'bell.wav', 'Marchando', "
      "25, 1, 6, 'Verdana', -16777208, 14, 'Consolas', 255, 9)");
  // ulthorafinal is text because it goes into the SQL without quotes, which lets one case write
  // the word NULL as a real null.
  struct Caso {
    const char* codigo;
    const char* ulthorafinal;
    int16_t esperado;
  };
  // Zero, null and negative hours all become 4, while 1 and 9 pass unchanged, so 1 is the lowest
  // hour that is kept.
  const std::vector<Caso> casos = {{"H0", "0", 4}, {"HN", "NULL", 4}, {"HM", "-2", 4},
                                   {"H1", "1", 1}, {"H9", "9", 9}};
  for (const auto& c : casos) {
    db.Exec(std::string("INSERT INTO MONITORCOCINA (CODMON_, ULTHORAFINAL, HEADERFONTNAME, "
                        "HEADERFONTCOLOR, HEADERFONTSIZE, CONTENTFONTCOLOR) VALUES ('") +
            c.codigo + "', " + c.ulthorafinal + ", '', 255, 30, 128)");
  }

  TMonitorCocina m;
  // Bold is set beforehand because the row has no style column; the reader must still end with an
  // empty style.
  m.FuenteCabecera.Style.Include(qv::TFontStyle::fsBold);
  m.Articulos->Nuevo();
  m.LeerCampos(&Abrir("SELECT * FROM MONITORCOCINA WHERE CODMON_ = 'CAL'"));
  EXPECT_EQ(m.Codigo, "CAL");
  EXPECT_EQ(m.Descripcion, "Calientes");
  EXPECT_EQ(m.Modo, 2);
  EXPECT_EQ(m.AnchoComanda, 300);
  EXPECT_EQ(m.TipoAviso, 3);
  EXPECT_EQ(m.PathSonidoAviso, "bell.wav");
  EXPECT_EQ(m.TextoTtsAviso, "Marchando");
  EXPECT_EQ(m.MaxTiempoPreparacion, 25);
  EXPECT_EQ(m.IdxVoice, 1);
  EXPECT_EQ(m.UltHoraFinal, 6);
  // The row lists name, colour and size, but the font takes name, size and colour, so 14 is the
  // size here.
  EXPECT_EQ(m.FuenteCabecera, (qv::TFont{"Verdana", 14, TMonitorCocina::kColorTextoVentana, {}}));
  EXPECT_EQ(m.FuenteContenido, (qv::TFont{"Consolas", 9, 255, {}}));
  // The monitor's reader empties the routed articles, where the printer's reader keeps them.
  EXPECT_EQ(m.Articulos->Count(), 0);
  EXPECT_EQ(m.Actualizado, 1);
  EXPECT_EQ(m.Nuevo, 0);

  // One object reads all five rows after 'CAL', so the Verdana and Consolas fonts must give way to
  // the defaults.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    m.LeerCampos(&Abrir(std::string("SELECT * FROM MONITORCOCINA WHERE CODMON_ = '") + c.codigo + "'"));
    EXPECT_EQ(m.UltHoraFinal, c.esperado);
    // Empty font names keep the defaults whatever colour and size say.
    ExpectFuenteDefecto(m.FuenteCabecera);
    ExpectFuenteDefecto(m.FuenteContenido);
    EXPECT_EQ(m.Descripcion, "");
    // A column left out of the INSERT reads as 0; the constructor's 270 does not come back.
    EXPECT_EQ(m.AnchoComanda, 0);
  }
}


// A kitchen monitor is found by its description or by its code; through
// the device's interface as well.
TEST_F(DispositivosDbTest, AMonitorIsFoundByDescriptionOrCode) {
  db.Exec("INSERT INTO MONITORCOCINA (CODMON_, DESCMON) VALUES ('FRI', 'Frios')");
  db.Exec("INSERT INTO MONITORCOCINA (CODMON_, DESCMON) VALUES ('CAL', 'Calientes')");
  auto q = db.NewQuery();
  TMonitorCocina m;
  // The searches below run through the base reference, while the results are read from the monitor
  // itself.
  TDispositivoSalida& d = m;
  m.Descripcion = "Calientes";
  // With true the search goes by description and writes the code it finds into the object.
  EXPECT_TRUE(d.BuscarCodigo(q.get(), true));
  EXPECT_EQ(m.Codigo, "CAL");
  m.Descripcion = "Postres";
  EXPECT_FALSE(d.BuscarCodigo(q.get(), true));
  // A failed search leaves the earlier code in place, so the return value is the only sign that
  // nothing was found.
  EXPECT_EQ(m.Codigo, "CAL");
  m.Codigo = "FRI";
  // With false the object's own code is looked up.
  EXPECT_TRUE(d.BuscarCodigo(q.get(), false));
  m.Codigo = "NADA";
  EXPECT_FALSE(d.BuscarCodigo(q.get(), false));
  EXPECT_EQ(m.Codigo, "NADA");
}

TEST_F(DispositivosDbTest, PrinterAndMonitorRoundTripTheirColumns) {
  using qv::Variant;
  TImpresora i;
  i.Codigo = "IMP1";
  // Each entry names a column, gives two differing sample values and has a lambda that puts a
  // value into the printer. The two flags change in opposite directions, 1 to 0 and 0 to 1. The
  // lambdas capture by reference, so the printer must outlive the run.
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"DESCICOM", "Barra", "Cocina", {}, [&](const Variant& v) { i.Descripcion = v.ToString(); }},
      {"IMPSISTEMA", "EPSON1", "EPSON2", {}, [&](const Variant& v) { i.ImpSistema = v.ToString(); }},
      {"FMTTICKET", "t1.fr3", "t2.fr3", {}, [&](const Variant& v) { i.FmtTicket = v.ToString(); }},
      {"FMTCITA", "c1.fr3", "c2.fr3", {}, [&](const Variant& v) { i.FmtCita = v.ToString(); }},
      {"FMTCECABANK", "k1", "k2", {}, [&](const Variant& v) { i.FmtCecabank = v.ToString(); }},
      {"COPIASTICKET", 2, 3, {}, [&](const Variant& v) { i.CopiasTicket = static_cast<int16_t>(v.ToInt()); }},
      {"SECUENCIACAJON", "27,1", "27,2", {}, [&](const Variant& v) { i.SecuenciaCajon = v.ToString(); }},
      {"ABRIRCAJONCIERRETICKET", 1, 0, {}, [&](const Variant& v) { i.AbrirCajonCierreTicket = v.ToInt() != 0; }},
      {"SECUENCIACORTEPAPEL", "29,1", "29,2", {}, [&](const Variant& v) { i.SecuenciaCortePapel = v.ToString(); }},
      {"CORTARPAPELFINTICKET", 0, 1, {}, [&](const Variant& v) { i.CortarPapelFinTicket = v.ToInt() != 0; }},
      {"SALON_", 4, 5, 0, [&](const Variant& v) { i.Salon = v.ToInt(); }},
  };
  auto sql = db.NewSQL();
  // The key has to match the Codigo set above, or the row written by Save would not be the one
  // looked at.
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "IMPRESORA", {{"CODIMPRE_", "IMP1"}});
  trip.Run(columnas, [&] { EXPECT_EQ(i.Save(sql.get()), 1); }, [&] { EXPECT_EQ(i.Update(sql.get()), 1); });
  TImpresora b;
  // For a printer the search with true goes by the system printer, not by the description.
  // "EPSON2" is the second sample value, so finding it shows that the update reached the table.
  b.ImpSistema = "EPSON2";
  auto q = db.NewQuery();
  EXPECT_TRUE(b.BuscarCodigo(q.get(), true));
  EXPECT_EQ(b.Codigo, "IMP1");
  EXPECT_EQ(b.Consulta(q.get()), 1);
  EXPECT_EQ(b.Descripcion, "Cocina");
  b.Codigo = "NADA";
  EXPECT_FALSE(b.BuscarCodigo(q.get(), false));
  b.Codigo = "IMP1";
  // The code is put back first, because the failed search before left "NADA" in the object.
  EXPECT_EQ(b.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("IMPRESORA"), 0);

  TMonitorCocina m;
  m.Codigo = "MON1";
  std::vector<qv::testing::RoundTripColumn> monitor = {
      {"DESCMON", "Cocina", "Barra", {}, [&](const Variant& v) { m.Descripcion = v.ToString(); }},
      {"MODO", 1, 2, {}, [&](const Variant& v) { m.Modo = static_cast<int16_t>(v.ToInt()); }},
      {"ANCHOCOMANDA", 300, 310, {}, [&](const Variant& v) { m.AnchoComanda = static_cast<int16_t>(v.ToInt()); }},
      {"TIPOAVISO", 2, 3, {}, [&](const Variant& v) { m.TipoAviso = static_cast<int16_t>(v.ToInt()); }},
      {"PATHSONIDOAVISO", "a.wav", "b.wav", {}, [&](const Variant& v) { m.PathSonidoAviso = v.ToString(); }},
      {"TEXTOTTSAVISO", "hola", "adios", {}, [&](const Variant& v) { m.TextoTtsAviso = v.ToString(); }},
      {"MAXTIEMPOPREPARACION", 15, 20, {}, [&](const Variant& v) { m.MaxTiempoPreparacion = static_cast<int16_t>(v.ToInt()); }},
      {"IDXVOICE", 1, 2, {}, [&](const Variant& v) { m.IdxVoice = static_cast<int16_t>(v.ToInt()); }},
      {"ULTHORAFINAL", 5, 6, {}, [&](const Variant& v) { m.UltHoraFinal = static_cast<int16_t>(v.ToInt()); }},
      {"HEADERFONTNAME", "Arial", "Verdana", {}, [&](const Variant& v) { m.FuenteCabecera.Name = v.ToString(); }},
      {"HEADERFONTCOLOR", 255, 65280, {}, [&](const Variant& v) { m.FuenteCabecera.Color = v.ToInt(); }},
      {"HEADERFONTSIZE", 12, 14, {}, [&](const Variant& v) { m.FuenteCabecera.Size = v.ToInt(); }},
      {"CONTENTFONTNAME", "Tahoma", "Courier", {}, [&](const Variant& v) { m.FuenteContenido.Name = v.ToString(); }},
      {"CONTENTFONTCOLOR", 16, 32, {}, [&](const Variant& v) { m.FuenteContenido.Color = v.ToInt(); }},
      {"CONTENTFONTSIZE", 9, 10, {}, [&](const Variant& v) { m.FuenteContenido.Size = v.ToInt(); }},
  };
  // The same steps for the monitor, with a key of its own. The preparation time and the voice are
  // in the list, so Save and Update write them even though assignment leaves them out.
  qv::testing::ColumnRoundTrip viaje(db.Db(), db.Tr(), "MONITORCOCINA", {{"CODMON_", "MON1"}});
  viaje.Run(monitor, [&] { EXPECT_EQ(m.Save(sql.get()), 1); }, [&] { EXPECT_EQ(m.Update(sql.get()), 1); });
}

}  // namespace
}  // namespace qv::business::testing
