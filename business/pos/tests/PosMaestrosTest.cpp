// Departments, sale types, TicketBAI records, tills, shifts and locators:
// defaults, resets, copies and row readers over the stand-in schema.
#include <gtest/gtest.h>

#include "standins/erp/testing/ColumnRoundTrip.h"

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/documents/ConjuntoDocsVenta.h"
#include "business/dormant/MovimientoCaja.h"
#include "business/framework/Seguimiento.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/Departamento.h"
#include "business/pos/Localizador.h"
#include "business/pos/Ticket.h"
#include "business/pos/TicketBai.h"
#include "business/pos/TipoVenta.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Checks the point-of-sale master classes one after another, first in memory and then on rows of
// the test database. Two flag states recur: ExpectNuevo describes an object just built or reset,
// ExpectLeido one just filled by LeerCampos, while Ensuciar sets a mix matching neither. Tests
// therefore dirty an object, run the operation and compare. Ownership is covered by filling lists
// with heap objects and letting a reset or a destructor release them. The last tests write through
// Save, Update and Eliminar.
void ExpectNuevo(const TObjetoGestion& o) {
  EXPECT_EQ(o.Nuevo, 1);
  EXPECT_EQ(o.Modificado, 0);
  EXPECT_EQ(o.Actualizado, 0);
}

void ExpectLeido(const TObjetoGestion& o) {
  EXPECT_EQ(o.Nuevo, 0);
  EXPECT_EQ(o.Modificado, 0);
  EXPECT_EQ(o.Actualizado, 1);
}

// Leaves 0, 1, 1, which differs from both the new state (1, 0, 0) and the read state (0, 0, 1), so
// an operation that resets the flags, or fails to, is visible.
void Ensuciar(TObjetoGestion& o) {
  o.SetNuevo(0);
  o.SetModificado(1);
  o.SetActualizado(1);
}

// One object together with the identity its constructor is expected to have set.
struct Identidad {
  std::unique_ptr<TObjetoGestion> objeto;
  const char* tabla;
  const char* clave;
  uint8_t numerica;
  // Goes with numerica: in the table below the text keys give their length in characters, such as
  // 4 for DEPARTAMENTO, and the numeric keys give 0.
  uint16_t longitud;
  const char* nombre;
  const char* codigo;
};

TEST(PosMaestrosTest, EachClassSetsItsIdentityAndStartsNew) {
  std::vector<Identidad> casos;
  // Rows are pushed one by one because an initializer list copies its elements and a unique_ptr
  // cannot be copied.
  casos.push_back({std::make_unique<TDepartamento>(), "DEPARTAMENTO", "DEPARTAMENTO_", 0, 4,
                   "Departamento", "DPTO"});
  casos.push_back(
      {std::make_unique<TTipoVenta>(), "TIPOVENTA", "TIPOVENTA_", 0, 8, "Tipo venta", "TIPVEN"});
  casos.push_back(
      {std::make_unique<TTicketBai>(), "TICKETBAI", "TICKETBAI_ID", 1, 0, "TicketBai", "TICKETBAI"});
  casos.push_back({std::make_unique<TCaja>(), "CAJA", "CAJA_", 1, 0, "Caja", "CAJA"});
  casos.push_back({std::make_unique<TLocalizador>(), "LOCALIZADOR", "LOCALIZADOR_", 0, 3,
                   "Localizador", "LOCAL"});
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tabla);
    EXPECT_EQ(c.objeto->Tabla, c.tabla);
    EXPECT_EQ(c.objeto->CamposClave, c.clave);
    EXPECT_EQ(c.objeto->ClaveNumerica, c.numerica);
    EXPECT_EQ(c.objeto->LongitudCodigo, c.longitud);
    EXPECT_EQ(c.objeto->NombreObjeto, c.nombre);
    EXPECT_EQ(c.objeto->CodigoObjeto, c.codigo);
    ExpectNuevo(*c.objeto);
  }
}

// ---- TDepartamento ----

TEST(DepartamentoTest, LimpiarEmptiesAndCopyKeepsTheTargetFlags) {
  TDepartamento d;
  EXPECT_EQ(d.Codigo, "");
  EXPECT_EQ(d.GetDescripcion(), "");
  d.SetCodigo("COC");
  d.SetDescripcion("Cocina");
  d.SetObservaciones("Turno de noche");
  EXPECT_EQ(d.GetClave().ToString(), "COC");
  EXPECT_EQ(d.GetDescripcion(), "Cocina");

  TDepartamento copia;
  // The copy must bring over the three texts and leave the target's own flags, so 0, 1, 1 is still
  // expected after the assignment.
  Ensuciar(copia);
  copia = d;
  EXPECT_EQ(copia.Codigo, "COC");
  EXPECT_EQ(copia.Descripcion, "Cocina");
  EXPECT_EQ(copia.Observaciones, "Turno de noche");
  EXPECT_EQ(copia.Nuevo, 0);
  EXPECT_EQ(copia.Modificado, 1);
  EXPECT_EQ(copia.Actualizado, 1);

  Ensuciar(d);
  d.Limpiar();
  EXPECT_EQ(d.Codigo, "");
  EXPECT_EQ(d.Descripcion, "");
  EXPECT_EQ(d.Observaciones, "");
  ExpectNuevo(d);
  // The key arrives as a Variant; a class with a text key converts it, so the number 12 becomes
  // the text "12".
  d.SetClave(Variant(int32_t{12}));
  EXPECT_EQ(d.Codigo, "12");
}

class PosDbTest : public CatalogueDbTest {};

TEST_F(PosDbTest, DepartamentoReadsItsRowWithNullsAsEmptyTexts) {
  db.Exec("INSERT INTO DEPARTAMENTO VALUES ('SAL', 'Sala', 'Planta baja')");
  // The columns not named stay NULL in this row.
  db.Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_) VALUES ('BAR')");
  TDepartamento d;
  d.LeerCampos(&Abrir("SELECT * FROM DEPARTAMENTO WHERE DEPARTAMENTO_ = 'SAL'"));
  EXPECT_EQ(d.Codigo, "SAL");
  EXPECT_EQ(d.Descripcion, "Sala");
  EXPECT_EQ(d.Observaciones, "Planta baja");
  ExpectLeido(d);
  // Reuses the object filled from SAL, so a NULL has to overwrite Sala and Planta baja with empty
  // texts; skipping NULL columns would leave the previous row's data in place.
  d.LeerCampos(&Abrir("SELECT * FROM DEPARTAMENTO WHERE DEPARTAMENTO_ = 'BAR'"));
  EXPECT_EQ(d.Codigo, "BAR");
  EXPECT_EQ(d.Descripcion, "");
  EXPECT_EQ(d.Observaciones, "");
}

// ---- TTipoVenta ----

TEST(TipoVentaTest, ComparesCodesExactlyAndDescriptionsTrimmed) {
  struct Caso {
    const char *codigo1, *desc1, *codigo2, *desc2;
    bool iguales;
  };
  // Outer blanks and tabs in a description are ignored, so " Mayorista\t" equals "Mayorista  ".
  // The code gets no such treatment: a trailing blank or a change of case makes two sale types
  // different.
  const std::vector<Caso> casos = {
      {"MAY", "Mayorista", "MAY", "Mayorista", true},
      {"MAY", "Mayorista  ", "MAY", " Mayorista\t", true},
      {"MAY", "Mayorista", "may", "Mayorista", false},
      {"MAY ", "Mayorista", "MAY", "Mayorista", false},
      {"MAY", "Mayorista", "MAY", "Minorista", false},
      {"", "", "", "", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.codigo1) + "/" + c.desc1 + " vs " + c.codigo2 + "/" + c.desc2);
    TTipoVenta a, b;
    a.Codigo = c.codigo1;
    a.Descripcion = c.desc1;
    b.Codigo = c.codigo2;
    b.Descripcion = c.desc2;
    EXPECT_EQ(a == b, c.iguales);
    // Both operators are checked on the same pair, since they must stay exact opposites.
    EXPECT_EQ(a != b, !c.iguales);
  }
}

TEST(TipoVentaTest, CopyTakesTheTwoTextsOnlyAndLimpiarEmptiesThem) {
  TTipoVenta a, b;
  a.Codigo = "tpv";
  a.Descripcion = "Venta en tienda";
  Ensuciar(b);
  b = a;
  EXPECT_EQ(b.Codigo, "tpv");
  EXPECT_EQ(b.GetDescripcion(), "Venta en tienda");
  // The flags are still those from Ensuciar, so the assignment did not take those of the source.
  EXPECT_EQ(b.Nuevo, 0);
  EXPECT_EQ(b.Modificado, 1);
  EXPECT_EQ(b.Tabla, "TIPOVENTA");
  b.Limpiar();
  EXPECT_EQ(b.Codigo, "");
  EXPECT_EQ(b.Descripcion, "");
  ExpectNuevo(b);
  b.SetClave(Variant(int32_t{7}));
  EXPECT_EQ(b.GetClave().ToString(), "7");
}

TEST_F(PosDbTest, TipoVentaReadsItsRow) {
  db.Exec("INSERT INTO TIPOVENTA VALUES ('WEB', 'Tienda online')");
  TTipoVenta t;
  t.LeerCampos(&Abrir("SELECT * FROM TIPOVENTA"));
  EXPECT_EQ(t.Codigo, "WEB");
  EXPECT_EQ(t.Descripcion, "Tienda online");
  ExpectLeido(t);
}

// ---- TTicketBai ----

TEST(TicketBaiTest, LimpiarResetsAllButTheSendingOutcome) {
  TTicketBai t;
  EXPECT_EQ(t.TICKETBAI_ID, 0);
  EXPECT_EQ(t.QR, nullptr);
  t.SetId(5);
  t.FECHA_TICKETBAI = 45000.5;
  t.TIPO_DOC = "TICKET";
  t.SERIE_ = 2;
  t.NUMERO_ = 9;
  t.FECHA_DOC = 45000;
  t.SIGNATURE_VALUE = "firma";
  // The picture is owned by the record, and a null pointer means that there is none, which is the
  // state Limpiar must return to.
  t.QR = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  t.QR_DATA = "https://x";
  t.IDTBAI = "TBAI-1";
  t.RESULTADO_ENVIO = "OK";
  t.ESTADO_ENVIO = "ENVIADO";
  t.FECHA_ENVIO = 45001;
  Ensuciar(t);
  t.Limpiar();
  EXPECT_EQ(t.GetId(), 0);
  EXPECT_EQ(t.FECHA_TICKETBAI, 0);
  EXPECT_EQ(t.TIPO_DOC, "");
  EXPECT_EQ(t.SERIE_, 0);
  EXPECT_EQ(t.NUMERO_, 0);
  EXPECT_EQ(t.FECHA_DOC, 0);
  EXPECT_EQ(t.SIGNATURE_VALUE, "");
  EXPECT_EQ(t.QR, nullptr);
  EXPECT_EQ(t.QR_DATA, "");
  EXPECT_EQ(t.IDTBAI, "");
  // The three sending fields outlive the reset. Whoever reuses a record after Limpiar still sees
  // the earlier outcome until something assigns these fields or a row is read into them.
  EXPECT_EQ(t.RESULTADO_ENVIO, "OK");
  EXPECT_EQ(t.ESTADO_ENVIO, "ENVIADO");
  EXPECT_EQ(t.FECHA_ENVIO, 45001);
  ExpectNuevo(t);
}

TEST_F(PosDbTest, TicketBaiReadsItsRowAndKeepsThePictureOnANullQr) {
  db.Exec(
      "INSERT INTO TICKETBAI (TICKETBAI_ID, FECHA_TICKETBAI, TIPO_DOC, SERIE_, NUMERO_, FECHA_DOC, "
      "SIGNATURE_VALUE, QR_DATA, IDTBAI, QR, FECHA_ENVIO, ESTADO_ENVIO, RESULTADO_ENVIO) VALUES "
      "(3, '2023-03-15 10:30:00', 'FACTURA', 1, 125, '2023-03-14', 'abc', 'qr', 'TBAI-X', "
      "X'89504E470D0A', '2023-03-16', 'E', 'Correcto')");
  // Everything but the key and the document type is NULL, the QR picture included.
  db.Exec("INSERT INTO TICKETBAI (TICKETBAI_ID, TIPO_DOC) VALUES (4, 'TICKET')");
  TTicketBai t;
  t.LeerCampos(&Abrir("SELECT * FROM TICKETBAI WHERE TICKETBAI_ID = 3"));
  EXPECT_EQ(t.TICKETBAI_ID, 3);
  // Dates are day numbers with the time as a fraction, so 10:30 adds 10.5 / 24 = 0.4375 of a day.
  EXPECT_DOUBLE_EQ(t.FECHA_TICKETBAI, EncodeDate(2023, 3, 15) + 10.5 / 24);
  EXPECT_EQ(t.TIPO_DOC, "FACTURA");
  EXPECT_EQ(t.SERIE_, 1);
  EXPECT_EQ(t.NUMERO_, 125);
  EXPECT_DOUBLE_EQ(t.FECHA_DOC, EncodeDate(2023, 3, 14));
  EXPECT_EQ(t.SIGNATURE_VALUE, "abc");
  EXPECT_EQ(t.QR_DATA, "qr");
  EXPECT_EQ(t.IDTBAI, "TBAI-X");
  ASSERT_NE(t.QR, nullptr);
  EXPECT_EQ(*t.QR, (std::vector<uint8_t>{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}));
  EXPECT_DOUBLE_EQ(t.FECHA_ENVIO, EncodeDate(2023, 3, 16));
  EXPECT_EQ(t.ESTADO_ENVIO, "E");
  EXPECT_EQ(t.RESULTADO_ENVIO, "Correcto");

  // Reads over the object already filled from row 3. Numbers and dates go to 0 and texts to empty
  // on NULL, in contrast to the picture.
  t.LeerCampos(&Abrir("SELECT * FROM TICKETBAI WHERE TICKETBAI_ID = 4"));
  EXPECT_EQ(t.TICKETBAI_ID, 4);
  EXPECT_EQ(t.NUMERO_, 0);
  EXPECT_EQ(t.FECHA_DOC, 0);
  EXPECT_EQ(t.RESULTADO_ENVIO, "");
  ASSERT_NE(t.QR, nullptr);  // a null blob leaves the picture held
  EXPECT_EQ(t.QR->size(), 6u);
}

TEST_F(PosDbTest, TicketBaiNeverDeletesNorRewritesItsRow) {
  db.Exec("INSERT INTO TICKETBAI (TICKETBAI_ID, TIPO_DOC) VALUES (8, 'TICKET')");
  TTicketBai t;
  t.SetId(8);
  auto sql = db.NewSQL();
  // Both calls report 0 rows and leave the table alone, so a caller must not take 0 here for a
  // missing record: row 8 is there.
  EXPECT_EQ(t.Eliminar(sql.get()), 0);
  EXPECT_EQ(t.Update(sql.get()), 0);
  EXPECT_EQ(db.Count("TICKETBAI"), 1);
}

// ---- TCaja, TConjuntoMovimientosCaja, TTurno ----

void LlenarCaja(TCaja& c) {
  // Gives the stored fields values other than their defaults, including Activo, which defaults to
  // true, and NumIniCierre, which defaults to 1. A field left at its default here would make the
  // reset check pass without proving anything.
  c.SetCodigo(3);
  c.Nombre = "Barra";
  c.CtaContable = "570003";
  c.Serie->SetSerie(2);
  c.Almacen->SetCodigo("A01");
  c.Activo = false;
  c.NumIniCierre = 40;
  // Holds the same 18 texts as the list in ExpectCajaVacia; a text added to one belongs in the
  // other too.
  for (std::string* s :
       {&c.FmtTicket, &c.FmtTicketBorrador, &c.FmtTicketRegalo, &c.FmtResumenTicket,
        &c.FmtResumenCierre, &c.FmtResumenCierreTurno, &c.FmtVale, &c.FmtFactura, &c.FmtComanda,
        &c.FmtResumenIVA, &c.FmtCita, &c.CCContado_Fac, &c.CCTarjeta_Fac, &c.CCContado_Tic,
        &c.CCTarjeta_Tic, &c.CCContado_Ing, &c.CCTarjeta_Ing, &c.CCContado_Ret}) {
    *s = "x";
  }
}

// Takes a non-const reference because the loop gathers plain pointers to the till's strings.
void ExpectCajaVacia(TCaja& c) {
  EXPECT_EQ(c.Codigo, 0);
  EXPECT_EQ(c.Nombre, "");
  EXPECT_EQ(c.CtaContable, "");
  EXPECT_EQ(c.Serie->SERIE_, 0);
  EXPECT_EQ(c.Almacen->Codigo, "");
  EXPECT_TRUE(c.Activo);
  EXPECT_EQ(c.NumIniCierre, 1);
  for (std::string* s :
       {&c.FmtTicket, &c.FmtTicketBorrador, &c.FmtTicketRegalo, &c.FmtResumenTicket,
        &c.FmtResumenCierre, &c.FmtResumenCierreTurno, &c.FmtVale, &c.FmtFactura, &c.FmtComanda,
        &c.FmtResumenIVA, &c.FmtCita, &c.CCContado_Fac, &c.CCTarjeta_Fac, &c.CCContado_Tic,
        &c.CCTarjeta_Tic, &c.CCContado_Ing, &c.CCTarjeta_Ing, &c.CCContado_Ret}) {
    EXPECT_EQ(*s, "");
  }
  EXPECT_EQ(c.GetDescripcion(), "");
  EXPECT_EQ(c.GetImagen(), "");
  ExpectNuevo(c);
}

TEST(CajaTest, LimpiarResetsTheStoredFieldsButKeepsShiftsAndMovements) {
  TCaja c;
  ExpectCajaVacia(c);
  ASSERT_NE(c.Vendedor, nullptr);
  ASSERT_NE(c.MovimientosCaja, nullptr);
  // A till's own movement list belongs to no shift, unlike the list that a TTurno creates, which
  // points back to its shift.
  EXPECT_EQ(c.MovimientosCaja->Turno, nullptr);
  for (auto* fp : {c.ImportesFP1.get(), c.ImportesFP2.get(), c.ImportesFP3.get(), c.ImportesFP4.get()}) {
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fp->Items.Count(), 0);
  }

  LlenarCaja(c);
  // The payment totals are separate objects held by the till, so this shows that the reset reaches
  // into them.
  c.ImportesFP2->SetTotal(12.5);
  // The list takes ownership of the shifts added to it, hence the bare new.
  c.Turnos.Add(new TTurno());
  c.Turnos.Add(new TTurno());
  c.MovimientosCaja->Movimientos.Add(new TMovimientoCaja());
  Ensuciar(c);
  c.Limpiar();
  ExpectCajaVacia(c);
  EXPECT_EQ(c.ImportesFP2->Total, 0);
  // Limpiar leaves the shifts and movements where they are; reusing a till for another one also
  // needs LimpiarTurnos to drop the shifts.
  EXPECT_EQ(c.Turnos.Count(), 2);
  EXPECT_EQ(c.MovimientosCaja->Movimientos.Count(), 1);

  c.LimpiarTurnos();
  EXPECT_EQ(c.Turnos.Count(), 0);
  // The reverse of the text-keyed classes: the till's key is a number, so the text "17" is
  // converted to 17.
  c.SetClave(Variant(std::string("17")));
  EXPECT_EQ(c.Codigo, 17);
  EXPECT_EQ(c.GetClave().ToInt(), 17);
  c.Turnos.Add(new TTurno());  // freed with the till
}

TEST(CajaTest, MovementListFreesOnlyItsOwnMovements) {
  // Stack objects declared before the list, so they outlive it. Deleting them from the list would
  // be an error, which is how the test tells borrowed pointers from owned ones.
  TMovimientoCaja ajeno1, ajeno2;
  TConjuntoMovimientosCaja m;
  m.Movimientos.Add(new TMovimientoCaja());
  m.Movimientos.Add(new TMovimientoCaja());
  // Lista2 and Lista3 merely refer to movements; Limpiar empties them without freeing what they
  // point to.
  m.Lista2.push_back(&ajeno1);
  m.Lista3.push_back(&ajeno2);
  m.Limpiar();
  EXPECT_EQ(m.Movimientos.Count(), 0);
  EXPECT_TRUE(m.Lista2.empty());
  EXPECT_TRUE(m.Lista3.empty());
  // Filled again so that the destructor, and not just Limpiar, has one owned and one borrowed
  // movement to handle.
  m.Movimientos.Add(new TMovimientoCaja());
  m.Lista2.push_back(&ajeno1);  // not freed on destruction
}

TEST(TurnoTest, NewShiftHasANewTillAndItsListPointsBack) {
  TTurno t;
  EXPECT_EQ(t.Numero, 0);
  EXPECT_EQ(t.FechaApertura, 0);
  EXPECT_EQ(t.HoraTurno, 0);
  EXPECT_EQ(t.FechaCierre, 0);
  EXPECT_EQ(t.HoraCierre, 0);
  EXPECT_EQ(t.FechaArqueo, 0);
  ASSERT_NE(t.Caja, nullptr);
  // Each shift builds a till of its own. This can end only because a new till starts without
  // shifts; if it created one, construction would never finish.
  ExpectCajaVacia(*t.Caja);
  ASSERT_NE(t.VendedorApertura, nullptr);
  ASSERT_NE(t.VendedorCierre, nullptr);
  ASSERT_NE(t.RecuentoApertura, nullptr);
  ASSERT_NE(t.RecuentoCierre, nullptr);
  // Opening and closing counts must be two objects, or entering one would change the other.
  EXPECT_NE(t.RecuentoApertura.get(), t.RecuentoCierre.get());
  EXPECT_EQ(t.RecuentoApertura->Importe, 0);
  ASSERT_NE(t.MovimientosCaja, nullptr);
  EXPECT_EQ(t.MovimientosCaja->Turno, &t);
  t.SetNumero(4);
  EXPECT_EQ(t.Numero, 4);
  // SetNumero and SetTurno write the same field, so the later call wins.
  t.SetTurno(5);
  EXPECT_EQ(t.Numero, 5);
  t.SetFechaApertura(45000.25);
  EXPECT_EQ(t.FechaApertura, 45000.25);
  t.MovimientosCaja->Movimientos.Add(new TMovimientoCaja());
  t.Caja->Turnos.Add(new TTurno());  // a shift of the shift's till: all freed
}

TEST_F(PosDbTest, CajaReadsItsRowTakingOnlyTheCodesOfWarehouseAndSeries) {
  // The values carry no column names, so they follow the column order of the table and must change
  // with it.
  db.Exec(
      "INSERT INTO CAJA VALUES (2, 'A1', 7, 'Terraza', '57000002', 101, 't', 'tb', 'tr', 'rt', "
      "'rc', 'rct', 'v', 'f', 'c', 'ri', 'ci', 'ccf', 'ctf', 'cct', 'ctt', 'cci', 'cti', 'ccr', 1)");
  TCaja c;
  // Set beforehand to show that the read replaces the warehouse's code but not its name:
  // afterwards the warehouse has code A1 and is still called Central.
  c.Almacen->Nombre = "Central";
  c.LeerCampos(&Abrir("SELECT * FROM CAJA"));
  EXPECT_EQ(c.Codigo, 2);
  EXPECT_EQ(c.Almacen->Codigo, "A1");
  EXPECT_EQ(c.Almacen->Nombre, "Central");
  EXPECT_EQ(c.Serie->SERIE_, 7);
  EXPECT_EQ(c.Nombre, "Terraza");
  EXPECT_EQ(c.GetDescripcion(), "Terraza");
  EXPECT_EQ(c.CtaContable, "57000002");
  EXPECT_EQ(c.NumIniCierre, 101);
  // Each text column was given a different value, so two columns swapped in the reader would show
  // up here.
  const std::vector<std::pair<std::string*, const char*>> textos = {
      {&c.FmtTicket, "t"},          {&c.FmtTicketBorrador, "tb"},   {&c.FmtTicketRegalo, "tr"},
      {&c.FmtResumenTicket, "rt"},  {&c.FmtResumenCierre, "rc"},    {&c.FmtResumenCierreTurno, "rct"},
      {&c.FmtVale, "v"},            {&c.FmtFactura, "f"},           {&c.FmtComanda, "c"},
      {&c.FmtResumenIVA, "ri"},     {&c.FmtCita, "ci"},             {&c.CCContado_Fac, "ccf"},
      {&c.CCTarjeta_Fac, "ctf"},    {&c.CCContado_Tic, "cct"},      {&c.CCTarjeta_Tic, "ctt"},
      {&c.CCContado_Ing, "cci"},    {&c.CCTarjeta_Ing, "cti"},      {&c.CCContado_Ret, "ccr"}};
  for (const auto& [campo, valor] : textos) EXPECT_EQ(*campo, valor);
  EXPECT_TRUE(c.Activo);
  ExpectLeido(c);
}

TEST_F(PosDbTest, CajaIsActiveExactlyWhenActivoIsAboveZero) {
  // Any value above zero means active, not just 1, while a negative number or NULL means inactive.
  const std::vector<std::pair<const char*, bool>> casos = {
      {"1", true}, {"2", true}, {"0", false}, {"-1", false}, {"NULL", false}};
  int caja = 0;
  for (const auto& [activo, esperado] : casos) {
    SCOPED_TRACE(activo);
    ++caja;
    db.Exec("INSERT INTO CAJA (CAJA_, ACTIVO) VALUES (" + std::to_string(caja) + ", " + activo + ")");
    TCaja c;
    // Starts from the opposite of what is expected, so the result has to come from the row and not
    // from the default.
    c.Activo = !esperado;
    c.LeerCampos(&Abrir("SELECT * FROM CAJA WHERE CAJA_ = " + std::to_string(caja)));
    EXPECT_EQ(c.Activo, esperado);
    EXPECT_EQ(c.Nombre, "");
  }
}

TEST_F(PosDbTest, CajaWithoutAColumnRaises) {
  TCaja c;
  db.Exec("INSERT INTO CAJA (CAJA_) VALUES (1)");
  // A column absent from the result raises, whereas a NULL in a present column is accepted;
  // queries meant for LeerCampos must therefore select the full row.
  EXPECT_ANY_THROW(c.LeerCampos(&Abrir("SELECT CAJA_, ALMACEN_, SERIE_ FROM CAJA")));
}

// ---- TLocalizador ----

void ExpectLocalizadorLimpio(TLocalizador& l) {
  EXPECT_EQ(l.Descripcion, "");
  // The rate goes back to "1" and not to an empty text.
  EXPECT_EQ(l.Tarifa, "1");
  EXPECT_EQ(l.NComensales, 0);
  EXPECT_EQ(l.PixelsLeft, 0);
  EXPECT_EQ(l.PixelsTop, 0);
  EXPECT_EQ(l.PixelsWidth, 0);
  EXPECT_EQ(l.PixelsHeight, 0);
  EXPECT_EQ(l.CodImagen, 0);
  EXPECT_EQ(l.Fuente, qv::TFont());
  EXPECT_TRUE(l.Visible);
  EXPECT_EQ(l.Angulo, 0);
  EXPECT_EQ(l.Salon, nullptr);
  EXPECT_EQ(l.Imagen, "");
  ASSERT_NE(l.DocsVenta, nullptr);
  EXPECT_EQ(l.DocsVenta->Lista.Count(), 0);
  // GetImagen gives the image code as text, not the Imagen field: 0 yields "0" while Imagen is
  // empty, and later 12 yields "12" although Imagen holds PNG.
  EXPECT_EQ(l.GetImagen(), "0");
  ExpectNuevo(l);
}

TEST(LocalizadorTest, LimpiarKeepsCodeAndKindAndFreesTheOpenDocuments) {
  TLocalizador l;
  EXPECT_EQ(l.Codigo, "");
  EXPECT_EQ(l.Tipo, "");
  ExpectLocalizadorLimpio(l);

  TSalon salon;
  l.SetCodigo("M01");
  l.SetTipo("MESA");
  l.SetNComensales(4);
  l.Descripcion = "Mesa ventana";
  l.Tarifa = "2";
  l.PixelsLeft = l.PixelsTop = l.PixelsWidth = l.PixelsHeight = 9;
  l.CodImagen = 12;
  l.Fuente.Name = "Arial";
  l.Fuente.Style.Include(qv::TFontStyle::fsBold);
  l.Visible = false;
  l.Angulo = 45;
  l.Salon = &salon;
  l.Imagen = "PNG";
  // The locator's document set owns these tickets, and Limpiar must free them while keeping the
  // set itself, which ExpectLocalizadorLimpio then finds present but empty.
  l.DocsVenta->Lista.Add(new TTicket());
  l.DocsVenta->Lista.Add(new TTicket());
  Ensuciar(l);
  EXPECT_EQ(l.GetDescripcion(), "Mesa ventana");
  EXPECT_EQ(l.GetImagen(), "12");

  l.Limpiar();
  EXPECT_EQ(l.Codigo, "M01");
  EXPECT_EQ(l.Tipo, "MESA");
  ExpectLocalizadorLimpio(l);
  // With the description emptied, GetDescripcion falls back to the code.
  EXPECT_EQ(l.GetDescripcion(), "M01");
  EXPECT_EQ(l.GetClave().ToString(), "M01");
  l.SetClave(Variant(std::string("B02")));
  EXPECT_EQ(l.Codigo, "B02");
  l.DocsVenta->Lista.Add(new TTicket());  // freed with the locator
}

TEST(LocalizadorTest, RoomOwnsItsLocatorsThatOnlyReferToIt) {
  auto salon = std::make_unique<TSalon>();
  auto* l = new TLocalizador();
  // The pointer to the room is a plain reference. If locators owned their room, freeing the room
  // would free it a second time through them.
  l->Salon = salon.get();
  salon->Localizadores.Add(l);
  // Changed after the locator was added, and still seen through it, because both refer to the same
  // room object.
  salon->Codigo = 3;
  EXPECT_EQ(salon->Localizadores[0]->Salon->Codigo, 3);
  salon.reset();  // frees its locator, which frees nothing of the room
}

TEST_F(PosDbTest, LocalizadorReadsItsRow) {
  db.Exec("INSERT INTO SALON VALUES (5, 'Comedor', 77)");
  db.Exec(
      "INSERT INTO LOCALIZADOR VALUES ('M07', 33, 'MESA', 'Junto a la ventana', 5, '2', 6, 10, 20, "
      "30, 40, 'Verdana', 255, 12, 5, 0, 90)");
  db.Exec(
      "INSERT INTO LOCALIZADOR (LOCALIZADOR_, TIPO, TARIFA, LOCVISIBLE, FONT_STYLE) VALUES "
      "('B01', 'BARRA', '1', 3, 266)");
  // Both tables have a CODIMAGEN_ column, so the aliases keep the locator's image apart from the
  // room's. The outer join keeps locators that have no room. The text ends at the equals sign and
  // each use appends a quoted key.
  const std::string conSalon =
      "SELECT L.*, L.CODIMAGEN_ AS IMAGENLOC, S.NOMBRE AS NOMBRESALON, S.CODIMAGEN_ AS IMAGENSALON "
      "FROM LOCALIZADOR L LEFT OUTER JOIN SALON S ON L.SALON = S.SALON_ WHERE L.LOCALIZADOR_ = ";

  TSalon salon;
  TLocalizador l;
  // The caller supplies the room; the reader fills that object in and does not create one.
  l.Salon = &salon;
  l.LeerCampos(&Abrir(conSalon + "'M07'"));
  EXPECT_EQ(l.Codigo, "M07");
  // 33 is the locator's own image; the room's 77 has to land in salon.CodImagen.
  EXPECT_EQ(l.CodImagen, 33);
  EXPECT_EQ(l.Tipo, "MESA");
  EXPECT_EQ(l.Descripcion, "Junto a la ventana");
  EXPECT_EQ(l.Tarifa, "2");
  EXPECT_EQ(l.NComensales, 6);
  EXPECT_EQ(l.PixelsLeft, 10);
  EXPECT_EQ(l.PixelsTop, 20);
  EXPECT_EQ(l.PixelsWidth, 30);
  EXPECT_EQ(l.PixelsHeight, 40);
  EXPECT_EQ(l.Fuente.Name, "Verdana");
  EXPECT_EQ(l.Fuente.Color, 255);
  EXPECT_EQ(l.Fuente.Size, 12);
  EXPECT_EQ(l.Fuente.Style, (qv::TFontStyles{qv::TFontStyle::fsBold, qv::TFontStyle::fsUnderline}));
  EXPECT_FALSE(l.Visible);
  EXPECT_EQ(l.Angulo, 90);
  EXPECT_EQ(salon.Codigo, 5);
  EXPECT_EQ(salon.Nombre, "Comedor");
  EXPECT_EQ(salon.CodImagen, 77);
  ExpectLeido(l);

  // A plain row: no image alias (the image code stays) and, without a room,
  // no room columns are needed.
  TLocalizador sinSalon;
  // Preset so that the missing IMAGENLOC alias can be seen to leave the value untouched.
  sinSalon.CodImagen = 9;
  sinSalon.LeerCampos(&Abrir("SELECT * FROM LOCALIZADOR WHERE LOCALIZADOR_ = 'B01'"));
  EXPECT_EQ(sinSalon.Codigo, "B01");
  EXPECT_EQ(sinSalon.CodImagen, 9);
  EXPECT_EQ(sinSalon.Descripcion, "");
  EXPECT_EQ(sinSalon.GetDescripcion(), "B01");
  // LOCVISIBLE is 3 in this row, so a value other than 1 also counts as visible.
  EXPECT_TRUE(sinSalon.Visible);
  EXPECT_EQ(sinSalon.NComensales, 0);
  // Only the low byte holds styles: 266 = 0x10A, italic and struck out.
  EXPECT_EQ(sinSalon.Fuente.Style,
            (qv::TFontStyles{qv::TFontStyle::fsItalic, qv::TFontStyle::fsStrikeOut}));

  // With a room, a row without the room's columns raises.
  EXPECT_ANY_THROW(l.LeerCampos(&Abrir("SELECT * FROM LOCALIZADOR WHERE LOCALIZADOR_ = 'B01'")));
}


TEST_F(PosDbTest, CajaColumnsRoundTripThroughSaveAndUpdate) {
  TCaja c;
  // Must match the key given to the trip, which reads the row with CAJA_ 4.
  c.Codigo = 4;
  using qv::Variant;
  // These four need a conversion or live in a nested object; the plain text columns are appended
  // by the loop further down.
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"ALMACEN_", "A1", "A2", {}, [&](const Variant& v) { c.Almacen->SetCodigo(v.ToString()); }},
      {"SERIE_", 3, 5, {}, [&](const Variant& v) { c.Serie->SERIE_ = v.ToInt(); }},
      {"NUMINICIERRE", 7, 8, {}, [&](const Variant& v) { c.NumIniCierre = v.ToInt(); }},
      {"ACTIVO", 1, 0, {}, [&](const Variant& v) { c.Activo = v.ToInt() != 0; }},
  };
  std::vector<std::pair<const char*, std::string*>> textos = {
      {"NOMBRE", &c.Nombre}, {"CTACONTABLE", &c.CtaContable}, {"FMTTICKET", &c.FmtTicket},
      {"FMTTICKETBORRADOR", &c.FmtTicketBorrador}, {"FMTTICKETREGALO", &c.FmtTicketRegalo},
      {"FMTRESUMENTICKET", &c.FmtResumenTicket}, {"FMTRESUMENCIERRE", &c.FmtResumenCierre},
      {"FMTRESUMENCIERRETURNO", &c.FmtResumenCierreTurno}, {"FMTVALE", &c.FmtVale},
      {"FMTFACTURA", &c.FmtFactura}, {"FMTCOMANDA", &c.FmtComanda}, {"FMTRESUMENIVA", &c.FmtResumenIVA},
      {"FMTCITA", &c.FmtCita}, {"CCCONTADO_FAC", &c.CCContado_Fac}, {"CCTARJETA_FAC", &c.CCTarjeta_Fac},
      {"CCCONTADO_TIC", &c.CCContado_Tic}, {"CCTARJETA_TIC", &c.CCTarjeta_Tic},
      {"CCCONTADO_ING", &c.CCContado_Ing}, {"CCTARJETA_ING", &c.CCTarjeta_Ing},
      {"CCCONTADO_RET", &c.CCContado_Ret}};
  for (const auto& [columna, campo] : textos) {
    // Copied to a named local because a lambda cannot capture a structured binding before C++20.
    // The lambda then keeps the pointer by value, as it runs after this loop has ended.
    std::string* destino = campo;
    // The list already has four entries, so NOMBRE gets NOMBRa4 and NOMBRb4, and CTACONTABLE gets
    // CTACOa5. The running number separates columns that share their first five letters, such as
    // the FMTTICKET ones, so a mix-up between them cannot go unnoticed.
    columnas.push_back({columna, std::string(columna).substr(0, 5) + "a" + std::to_string(columnas.size()),
                        std::string(columna).substr(0, 5) + "b" + std::to_string(columnas.size()), {},
                        [destino](const Variant& v) { *destino = v.ToString(); }});
  }
  auto sql = db.NewSQL();
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "CAJA", {{"CAJA_", 4}});
  trip.Run(columnas, [&] { EXPECT_EQ(c.Save(sql.get()), 1); }, [&] { EXPECT_EQ(c.Update(sql.get()), 1); });
  EXPECT_EQ(c.Actualizado, 1);
}

// Every master leaves a store and a delete with all three flags 0, and an
// update with updated 1 (the locator's delete keeps its updated flag).
TEST_F(PosDbTest, WritesLeaveTheFlagsOfTheirKind) {
  struct Caso {
    std::unique_ptr<TObjetoGestion> objeto;
    // The expected Actualizado flag after Eliminar, or 2 to skip the delete step for that class.
    uint8_t actualizadoTrasEliminar;
  };
  std::vector<Caso> casos;
  auto departamento = std::make_unique<TDepartamento>();
  departamento->Codigo = "SAL";
  casos.push_back({std::move(departamento), 0});
  auto tipo = std::make_unique<TTipoVenta>();
  tipo->Codigo = "MESA";
  casos.push_back({std::move(tipo), 0});
  auto caja = std::make_unique<TCaja>();
  caja->Codigo = 9;
  caja->Almacen->SetCodigo("A1");
  casos.push_back({std::move(caja), 2});  // no delete of its own: not checked
  auto localizador = std::make_unique<TLocalizador>();
  localizador->Codigo = "M01";
  localizador->Tipo = "MESA";
  casos.push_back({std::move(localizador), 1});
  auto sql = db.NewSQL();
  // Unlike Ensuciar, this raises all three flags, so a 0 found afterwards was written by the
  // operation and was not there before. It runs again before each operation, because the previous
  // one has already changed the flags.
  auto sucio = [](TObjetoGestion& o) {
    o.SetNuevo(1);
    o.SetModificado(1);
    o.SetActualizado(1);
  };
  for (Caso& c : casos) {
    // The calls go through the base class, so one loop serves all the masters.
    TObjetoGestion& o = *c.objeto;
    SCOPED_TRACE(o.NombreObjeto);
    sucio(o);
    EXPECT_EQ(o.Save(sql.get()), 1);
    // The flags are 0 or 1 and cannot cancel out, so a sum of 0 means that all three are 0.
    EXPECT_EQ(o.Nuevo + o.Modificado + o.Actualizado, 0);
    sucio(o);
    EXPECT_EQ(o.Update(sql.get()), 1);
    EXPECT_EQ(o.Nuevo + o.Modificado, 0);
    EXPECT_EQ(o.Actualizado, 1);
    if (c.actualizadoTrasEliminar == 2) continue;
    sucio(o);
    EXPECT_EQ(o.Eliminar(sql.get()), 1);
    EXPECT_EQ(o.Nuevo + o.Modificado, 0);
    EXPECT_EQ(o.Actualizado, c.actualizadoTrasEliminar);
  }
}

TEST_F(PosDbTest, TipoVentaStoresItsCodeUpperCaseAndKeepsItsOwn) {
  TTipoVenta t;
  t.Codigo = "mesa";
  t.Descripcion = "En mesa";
  auto sql = db.NewSQL();
  EXPECT_EQ(t.Save(sql.get()), 1);
  // Only the stored key is upper-cased; the object in memory keeps mesa. Code that compares it
  // with a loaded one must allow for this, since the comparison of sale types is case-sensitive.
  EXPECT_EQ(t.Codigo, "mesa");
  EXPECT_EQ(Abrir("SELECT TIPOVENTA_ FROM TIPOVENTA").Fields(0).AsString(), "MESA");
  TTipoVenta r;
  // A second object loads by the stored form of the key, which shows that the row can be found
  // under MESA.
  r.Codigo = "MESA";
  auto q = db.NewQuery();
  EXPECT_EQ(r.Consulta(q.get()), 1);
  EXPECT_EQ(r.Descripcion, "En mesa");
  r.Descripcion = "Terraza";
  EXPECT_EQ(r.Update(sql.get()), 1);
  TTipoVenta nadie;
  nadie.Codigo = "NADA";
  nadie.Descripcion = "sigue";
  // When no row matches, Consulta returns 0 and leaves the fields as they were, so callers have to
  // check the result before using the description.
  EXPECT_EQ(nadie.Consulta(q.get()), 0);
  EXPECT_EQ(nadie.Descripcion, "sigue");
  EXPECT_EQ(r.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("TIPOVENTA"), 0);
}

}  // namespace
}  // namespace qv::business::testing
