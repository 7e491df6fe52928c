// The point-of-sale writes of the sales line: the line's row in each ticket
// table, the course and extra rows after it, the property values of the
// variants, the customer vouchers sold, and the kitchen-order rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/OfertaDto.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaVenta.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/MenuTPV.h"
#include "business/pos/MonitorCocina.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Variant.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// These are the tables that the menu test writes the same line to, expecting identical numbering
// and references in each.
constexpr const char* kTablas[] = {"LINEAVENTA", "LINEAFACTURA", "LINEAVENTA_TEMP",
                                   "LINEAVENTA_APARCADO", "LINEAVENTA_RESERVADO"};

// The till 4 of series 3; the ticket number 10.
template <class Doc>
void PonerCaja(Doc& d) {
  // A template lets TTicket and TFacturaTPV share these values. Till and series hang from the
  // shift, so the tests expect CAJA_ 4 and SERIE_ 3 to be reached through Turno.
  d.Numero = 10;
  d.Turno->Caja->Codigo = 4;
  d.Turno->Caja->Serie->SERIE_ = 3;
}

// Fills an article with values derived from its code where possible, so a row can be traced back
// to its article. The linked objects are tested for null first, because this also serves dishes
// and extras; one that is absent is skipped.
void PonerArticulo(TArticulo& a, const std::string& codigo) {
  a.Codigo = codigo;
  a.Nombre = "Nombre " + codigo;
  if (a.Magnitud) a.Magnitud->Codigo = "U";
  if (a.Iva) a.Iva->Codigo = 2;
  if (a.SubFamilia) a.SubFamilia->Codigo = "SUB";
  if (a.Familia) a.Familia->Codigo = "FAM";
  if (a.Proveedor) a.Proveedor->PROVEEDOR_ = "PRV";
  a.PrecioCoste = 1.5;
  a.OrdArt = 7;
}

// Adds an article extra with increment 0.5 and factor 2. The article must exist before
// PonerArticulo gets a reference to it, so it is created when the new extra comes without one.
void AnadirExtra(TArticulo& a, const std::string& codigo, const std::string& grupo) {
  TExtraArticulo* e = a.AnadirExtraArticulo();
  if (e->GetArticulo() == nullptr) e->CrearArticulo();
  PonerArticulo(*e->GetArticulo(), codigo);
  e->GrupoExtra = grupo;
  e->Incremento = 0.5;
  e->Factor = 2;
}

// A selected variant of the article with one value per property code.
TDesglose* Variante(TArticulo& a, int32_t codigo, const std::vector<std::string>& propiedades) {
  // The variant is marked as selected and has factor 3, which differs from what the article itself
  // is given. The pointer is both added to the article and returned, so a test can still change
  // the variant before writing the line.
  auto* d = new TDesglose();
  d->Codigo = codigo;
  d->Seleccionado = true;
  d->Factor = 3;
  for (const std::string& p : propiedades) {
    auto* v = new TValorPropiedad();
    v->Propiedad = new TPropiedad();
    v->Propiedad->Codigo = p;
    // Value and description derive from the property code: SAB gives 'VSAB' and 'Valor SAB'. A
    // test can therefore check a stored row from its PROPIEDAD_ alone.
    v->Valor = "V" + p;
    v->Descripcion = "Valor " + p;
    d->Valores.Add(v);
  }
  a.Desgloses->Anadir(d);
  return d;
}

// Prepares a sale of two units of CAFE on ticket 10. Tests change only what they are about and
// then write the line through the shared statement. The line reaches key, till and row counter
// through DocumentoVenta, which is why the ticket is filled and linked first.
class LineaVentaTPVTest : public ::testing::Test {
 protected:
  LineaVentaTPVTest() {
    PonerCaja(ticket);
    linea.DocumentoVenta = &ticket;
    PonerArticulo(*linea.Articulo, "CAFE");
    linea.Vendedor->Vendedor = "VEN1";
    linea.CANTIDAD = 2;
    linea.HORA = qv::EncodeDateTime(2026, 3, 4, 10, 20, 30);
    linea.NUM_LIN = 0;
  }

  // The values of the columns of the rows of table, in NUM_LIN order.
  std::vector<std::vector<qv::Variant>> Filas(const std::string& tabla,
                                              const std::vector<std::string>& columnas,
                                              const std::string& orden = "NUM_LIN") {
    // Table, column and order names are joined straight into the SQL text, so they must be valid
    // identifiers of the test schema. Each returned row keeps the order of columnas, and the tests
    // index it by that position.
    std::string lista;
    for (const auto& c : columnas) lista += (lista.empty() ? "" : ", ") + c;
    auto q = db.NewQuery();
    q->SQL().Add("SELECT " + lista + " FROM " + tabla + " ORDER BY " + orden);
    q->Open();
    std::vector<std::vector<qv::Variant>> filas;
    for (q->First(); !q->Eof(); q->Next()) {
      std::vector<qv::Variant> f;
      for (const auto& c : columnas) {
        // A NULL field becomes a null Variant, so that tests can tell it from 0 or an empty text.
        f.push_back(q->FieldByName(c).IsNull() ? qv::Variant::Null() : q->FieldByName(c).AsVariant());
      }
      filas.push_back(f);
    }
    return filas;
  }

  // Members are built in this order and destroyed in reverse: the statement is made from db and
  // goes before it, and the line goes before the ticket it points to.
  qv::testing::ErpTestDb db;
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  TTicket ticket;
  TLineaVenta linea;
};

// Each entry pairs a column with sample values and a setter that puts a value into the part of the
// line it comes from, be it the line itself, its article or a linked object. A new column of
// LINEAVENTA needs an entry here to be covered.
TEST_F(LineaVentaTPVTest, TicketLineRowColumnByColumn) {
  TLineaVenta anulada;
  anulada.NUM_LIN = 0;
  // Code 0 stands for no offer and removes the object; any other code replaces it with a new offer
  // that has that code.
  auto oferta = [&](int32_t c) {
    if (c == 0) {
      linea.Oferta.reset();
    } else {
      linea.Oferta = std::make_unique<TOfertaDto>();
      linea.Oferta->Codigo = c;
    }
  };
  // The empty code plays the same part for the kit: it leaves the line without one instead of with
  // a kit whose code is empty.
  auto combinado = [&](const std::string& c) {
    if (c.empty()) {
      linea.Kit.reset();
    } else {
      auto k = std::make_unique<TCombinado>();
      k->SetCodigo(c);
      linea.Kit = std::move(k);
    }
  };
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"VENDEDOR_", "V1", "V2", {}, [&](const qv::Variant& v) { linea.Vendedor->Vendedor = v.ToString(); }},
      {"ARTICULO_", "A1", "A2", {}, [&](const qv::Variant& v) { linea.Articulo->Codigo = v.ToString(); }},
      {"MAGNITUD_", "KG", "LT", {}, [&](const qv::Variant& v) { linea.Articulo->Magnitud->Codigo = v.ToString(); }},
      {"IVA_", 5, 6, {}, [&](const qv::Variant& v) { linea.Articulo->Iva->Codigo = v.ToInt(); }},
      {"SUBFAMILIA_", "SF1", "SF2", {}, [&](const qv::Variant& v) { linea.Articulo->SubFamilia->Codigo = v.ToString(); }},
      {"FAMILIA_", "F1", "F2", {}, [&](const qv::Variant& v) { linea.Articulo->Familia->Codigo = v.ToString(); }},
      {"PROVEEDOR_", "P1", "P2", {}, [&](const qv::Variant& v) { linea.Articulo->Proveedor->PROVEEDOR_ = v.ToString(); }},
      {"COMENTARIO", "sin azúcar", "con hielo", {}, [&](const qv::Variant& v) { linea.COMENTARIO = v.ToString(); }},
      {"PARTEDEMENU", "S", "N", {}, [&](const qv::Variant& v) { linea.PARTEDEMENU = v.ToString() == "S"; }},
      {"CONCEPTO", "Café", "Té", {}, [&](const qv::Variant& v) { linea.CONCEPTO = v.ToString(); }},
      {"DTO", 1.25, 2.25, {}, [&](const qv::Variant& v) { linea.DTO = v.ToDouble(); }},
      {"CANTIDAD", -3.0, -4.0, {}, [&](const qv::Variant& v) { linea.CANTIDAD = v.ToDouble(); }},
      {"INVITACION", "S", "N", {}, [&](const qv::Variant& v) { linea.INVITACION = v.ToString() == "S"; }},
      {"PRECIO", 3.5, 4.5, {}, [&](const qv::Variant& v) { linea.PRECIO = v.ToDouble(); }},
      {"BASE", 10.5, 11.5, {}, [&](const qv::Variant& v) { linea.BASE = v.ToDouble(); }},
      {"PRECIOCOSTE", 0.75, 0.85, {}, [&](const qv::Variant& v) { linea.Articulo->PrecioCoste = v.ToDouble(); }},
      {"IVA", 21.0, 10.0, {}, [&](const qv::Variant& v) { linea.IVA = v.ToDouble(); }},
      {"CUANTIAIVA", 2.1, 1.1, {}, [&](const qv::Variant& v) { linea.IMPORTEIVA = v.ToDouble(); }},
      {"HORA", qv::Variant::FromDateTime(qv::EncodeDateTime(2026, 1, 2, 3, 4, 5)),
       qv::Variant::FromDateTime(qv::EncodeDateTime(2026, 2, 3, 4, 5, 6)), {},
       [&](const qv::Variant& v) { linea.HORA = v.ToDateTime(); }},
      {"RECARGO", 0.52, 0.62, {}, [&](const qv::Variant& v) { linea.IMPORTERECARGO = v.ToDouble(); }},
      {"ENOFERTA", "S", "N", {}, [&](const qv::Variant& v) { linea.ENOFERTA = v.ToString() == "S"; }},
      {"CUANTIADTO", 0.31, 0.41, {}, [&](const qv::Variant& v) { linea.IMPORTEDTO = v.ToDouble(); }},
      {"PORCOMISION", 10.0, 20.0, {}, [&](const qv::Variant& v) { linea.PORCOMI = v.ToDouble(); }},
      {"CODBARRAS", "8400001", "8400002", "", [&](const qv::Variant& v) { linea.CODBARRAS = v.ToString(); }},
      {"CAJAS", 1.5, 2.5, {}, [&](const qv::Variant& v) { linea.CAJAS = v.ToDouble(); }},
      {"LORDART", 8, 9, {}, [&](const qv::Variant& v) { linea.Articulo->OrdArt = static_cast<int16_t>(v.ToInt()); }},
      {"FACTORV", 1.75, 2.75, {}, [&](const qv::Variant& v) { linea.Articulo->Factor = v.ToDouble(); }},
      {"LIN_ANULADA", 1, 2, {}, [&](const qv::Variant& v) { linea.LIN_ANULADA = static_cast<uint8_t>(v.ToInt()); }},
      {"NUM_LIN_ANULADA", 41, 42, 0, [&](const qv::Variant& v) {
         // The column stores the number of another line, which the sales line knows by pointer.
         // The number is therefore set on anulada, and 0 becomes a null pointer.
         anulada.NUM_LIN = v.ToInt();
         linea.LineaAnulada = v.ToInt() == 0 ? nullptr : &anulada;
       }},
      {"COMBINADO_", "COMB1", "COMB2", "", [&](const qv::Variant& v) { combinado(v.ToString()); }},
      {"UDS_COMANDA", 1.0, 2.0, {}, [&](const qv::Variant& v) { linea.UDS_COMANDA = v.ToDouble(); }},
      {"NUM_LIN_ART", 5, 6, {}, [&](const qv::Variant& v) { linea.NUM_LIN = v.ToInt(); }},
      {"ID_TERMINAL_LIN", "T1", "T2", "", [&](const qv::Variant& v) { linea.ID_TERMINAL_LIN = v.ToString(); }},
      {"OFERTA_", 71, 72, 0, [&](const qv::Variant& v) { oferta(v.ToInt()); }},
      {"TFIDE_PUNTOS_CANJEADOS", 15, 16, {}, [&](const qv::Variant& v) { linea.TFIDE_PUNTOS_CANJEADOS = v.ToInt(); }},
      {"CITA_", 81, 82, 0, [&](const qv::Variant& v) { linea.CITA_ = v.ToInt(); }},
  };
  // Empties the table and sets the counter back to 0, so the row written has NUM_LIN 0, the key
  // that the round trip looks up. A failed ASSERT inside the lambda leaves just the lambda, not
  // the test.
  auto escribir = [&] {
    db.Exec("DELETE FROM LINEAVENTA");
    ticket.ContadorLineas = 0;
    ticket.Nuevo = false;
    ASSERT_EQ(linea.InsertarLineaVenta(sql.get(), "LINEAVENTA"), 1);
  };
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "LINEAVENTA",
                                    {{"TICKET_", 10}, {"SERIE_", 3}, {"NUM_LIN", 0}});
  // The same function fills both write arguments; it can run repeatedly because it deletes the
  // earlier row before inserting.
  trip.Run(columnas, escribir, escribir);
  // The rest of the row: key, commission, the menu code of a plain line and
  // the course group left NULL.
  linea.BASE = 50;
  // A base of 50 at 10 percent gives the commission of 5 expected in the row, and the write also
  // leaves it in IMPCOMI of the line.
  linea.PORCOMI = 10;
  escribir();
  EXPECT_TRUE(trip.Expect({{"CAJA_", 4}, {"COMISION", 5.0}, {"CODIGOMENU", "0"}, {"GRUPO", qv::Variant::Null()}},
                          "key and computed columns"));
  EXPECT_DOUBLE_EQ(linea.IMPCOMI, 5.0);
}

// What each table takes of the same line: its key, the columns it has and
// the numbering of its row.
TEST_F(LineaVentaTPVTest, EachTableTakesTheLineWithItsOwnColumns) {
  struct Caso {
    const char* tabla;
    const char* clave;
    bool serie;
    bool udsComanda;
    const char* codBarras;  // what CODBARRAS holds for an empty barcode
  };
  // The reserved table is read without SERIE_ and UDS_COMANDA, while the scratch table is the one
  // that replaces an empty barcode with the article code.
  const std::vector<Caso> casos = {
      {"LINEAVENTA", "TICKET_", true, true, nullptr},
      {"LINEAFACTURA", "FACTURA_", true, true, nullptr},
      {"LINEAVENTA_TEMP", "TICKET_", true, true, "CAFE"},
      {"LINEAVENTA_APARCADO", "TICKET_", true, true, nullptr},
      {"LINEAVENTA_RESERVADO", "TICKET_", false, false, nullptr},
  };
  linea.UDS_COMANDA = 1;
  linea.NUM_LIN = 2;
  linea.COMANDAIMPRESA = true;
  linea.ORDENVIADO = 3;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabla);
    // Two numbers are at work: the counter value 5 becomes NUM_LIN of the row and then moves on to
    // 6, whereas the line's own NUM_LIN, 2, goes to NUM_LIN_ART.
    ticket.ContadorLineas = 5;
    EXPECT_EQ(linea.InsertarLineaVenta(sql.get(), c.tabla), 1);
    EXPECT_EQ(ticket.ContadorLineas, 6) << "one row, one number";
    EXPECT_FALSE(sql->Open()) << "the statement is left closed";
    std::vector<std::string> columnas = {c.clave, "CAJA_", "NUM_LIN", "NUM_LIN_ART", "CODBARRAS"};
    // The optional columns are appended in this order, so SERIE_ is at index 5 and UDS_COMANDA is
    // the last one, read below with back().
    if (c.serie) columnas.push_back("SERIE_");
    if (c.udsComanda) columnas.push_back("UDS_COMANDA");
    const auto filas = Filas(c.tabla, columnas);
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0][0].ToInt(), 10);
    EXPECT_EQ(filas[0][1].ToInt(), 4);
    EXPECT_EQ(filas[0][2].ToInt(), 5);
    EXPECT_EQ(filas[0][3].ToInt(), 2);
    if (c.codBarras) {
      EXPECT_EQ(filas[0][4].ToString(), c.codBarras);
    } else {
      EXPECT_TRUE(filas[0][4].IsNull());
    }
    if (c.serie) {
      EXPECT_EQ(filas[0][5].ToInt(), 3);
    }
    if (c.udsComanda) {
      EXPECT_DOUBLE_EQ(filas[0].back().ToDouble(), 1.0);
    }
  }
  // The kitchen flags of the scratch and parked lines.
  for (const char* t : {"LINEAVENTA_TEMP", "LINEAVENTA_APARCADO"}) {
    // Reads the rows that the loop above left in these two tables.
    const auto f = Filas(t, {"COMANDAIMPRESA", "ORDENVIADO"});
    EXPECT_EQ(f[0][0].ToString(), "S") << t;
    EXPECT_EQ(f[0][1].ToInt(), 3) << t;
  }
}

// Series and number of the ticket are set in both rounds, so TieneTicket alone decides whether
// they are stored. The two columns are NULL together or filled together.
TEST_F(LineaVentaTPVTest, InvoiceLineNamesTheTicketItCameFromOrNothing) {
  TFacturaTPV factura;
  PonerCaja(factura);
  linea.DocumentoVenta = &factura;
  for (bool tieneTicket : {false, true}) {
    SCOPED_TRACE(tieneTicket);
    // The line is written twice to the same table; without this the second round would find the
    // row of the first.
    db.Exec("DELETE FROM LINEAFACTURA");
    linea.TieneTicket = tieneTicket;
    linea.SERIE_TICKET = 8;
    linea.NUM_TICKET = 99;
    linea.InsertarLineaVenta(sql.get(), "LINEAFACTURA");
    const auto f = Filas("LINEAFACTURA", {"SERIE_TICKET", "NUM_TICKET"});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0][0].IsNull(), !tieneTicket);
    EXPECT_EQ(f[0][1].IsNull(), !tieneTicket);
    if (tieneTicket) {
      EXPECT_EQ(f[0][1].ToInt(), 99);
    }
  }
}

// LINEASALIDA is refused although the line is complete, and suelta is refused for a valid table
// because it has no document.
TEST_F(LineaVentaTPVTest, UnknownTableOrMissingDocumentWritesNothing) {
  EXPECT_THROW(linea.InsertarLineaVenta(sql.get(), "LINEASALIDA"), qv::Exception);
  TLineaVenta suelta;
  EXPECT_THROW(suelta.InsertarLineaVenta(sql.get(), "LINEAVENTA"), qv::Exception);
  // The rejected table must not use up a row number, or the next line of the ticket would leave a
  // gap.
  EXPECT_EQ(ticket.ContadorLineas, 0);
  EXPECT_EQ(db.Count("LINEAVENTA"), 0);
}

// A menu of two courses with two dishes each; the second dish of the first
// course has two extras, and the line's own article one. Every table takes
// the course and extra rows (their statements are complete in each).
TEST_F(LineaVentaTPVTest, MenuCoursesAndExtrasFollowTheLineInEveryTable) {
  // From here on the line is a menu whose code is its own article, CAFE. The dishes are named by
  // course and position, so PL01 is the second dish of the first course.
  linea.MenuTPV = std::make_unique<TMenuTPV>();
  linea.NUM_LIN = 1;
  linea.UDS_COMANDA = 2;
  for (int g = 0; g < 2; ++g) {
    auto* grupo = new TGrupo();
    grupo->Nombre = g == 0 ? "Primeros" : "Segundos";
    grupo->Menu = linea.MenuTPV.get();
    for (int p = 0; p < 2; ++p) {
      TArticulo* plato = grupo->Articulos.Nuevo();
      PonerArticulo(*plato, "PL" + std::to_string(g) + std::to_string(p));
      // The increments are 0, 0.5, 1 and 1.5 for PL00, PL01, PL10 and PL11, which makes each dish
      // recognisable by its INCEXTRA.
      plato->IncPrecio = g + p * 0.5;
      // The second dish of each course counts as already sent to the kitchen; the check of
      // UDS_COMANDA below relies on it.
      plato->ComandaImpresa = p == 1;
    }
    linea.MenuTPV->Grupos.Add(grupo);
  }
  TArticulo* conExtras = linea.MenuTPV->Grupos[0]->Articulos[1];
  AnadirExtra(*conExtras, "EX1", "G1");
  AnadirExtra(*conExtras, "EX2", "G1");
  AnadirExtra(*linea.Articulo, "EXL", "GL");

  struct Esperada {
    int numLin;
    const char* articulo;
    const char* grupo;  // GRUPO
    const char* partedemenu;
    int esExtra;
    int numLinRef;  // -1: NULL
  };
  // The rows come in a fixed order: the line, then each course dish with its extras right behind
  // it, and the extras of the line's own article last. NUM_LIN_REF names the row an extra belongs
  // to: EX1 and EX2 point to row 2, PL01, and EXL to row 0, the line.
  const std::vector<Esperada> esperadas = {
      {0, "CAFE", nullptr, "N", 0, -1},    {1, "PL00", "Primeros", "S", 0, -1},
      {2, "PL01", "Primeros", "S", 0, -1}, {3, "EX1", "Primeros", "N", 1, 2},
      {4, "EX2", "Primeros", "N", 1, 2},   {5, "PL10", "Segundos", "S", 0, -1},
      {6, "PL11", "Segundos", "S", 0, -1}, {7, "EXL", "", "N", 1, 0},
  };
  for (const char* tabla : kTablas) {
    SCOPED_TRACE(tabla);
    // Starting again from 0 lets one list of expected numbers serve all the tables; the eight rows
    // then leave the counter at 8.
    ticket.ContadorLineas = 0;
    ASSERT_EQ(linea.InsertarLineaVenta(sql.get(), tabla), 1);
    EXPECT_EQ(ticket.ContadorLineas, 8);
    const auto f = Filas(tabla, {"NUM_LIN", "ARTICULO_", "GRUPO", "PARTEDEMENU", "ESEXTRA",
                                 "NUM_LIN_REF", "NUM_LIN_ART", "CODIGOMENU", "CANTIDAD"});
    ASSERT_EQ(f.size(), esperadas.size());
    for (size_t i = 0; i < f.size(); ++i) {
      const Esperada& e = esperadas[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(f[i][0].ToInt(), e.numLin);
      EXPECT_EQ(f[i][1].ToString(), e.articulo);
      if (e.grupo) {
        EXPECT_EQ(f[i][2].ToString(), e.grupo);
      } else {
        // Only the line's own row has a NULL group; the extra of its article stores an empty text
        // instead.
        EXPECT_TRUE(f[i][2].IsNull());
      }
      EXPECT_EQ(f[i][3].ToString(), e.partedemenu);
      EXPECT_EQ(f[i][4].ToInt(), e.esExtra);
      if (e.numLinRef < 0) {
        EXPECT_TRUE(f[i][5].IsNull());
      } else {
        EXPECT_EQ(f[i][5].ToInt(), e.numLinRef);
      }
      EXPECT_EQ(f[i][6].ToInt(), 1) << "every row names the line";
      EXPECT_EQ(f[i][7].ToString(), "CAFE") << "the menu's code";
      // The line sells 2, so its own row and the extras hold 2, also those of PL01, while a dish
      // row holds 1.
      EXPECT_DOUBLE_EQ(f[i][8].ToDouble(), std::string(e.partedemenu) == "S" ? 1 : 2)
          << "courses sell one, extras the line's units";
    }
  }
  // Course rows keep the dish's increment and factor; the kitchen units only
  // for a dish already sent.
  const auto cursos = Filas("LINEAVENTA", {"INCEXTRA", "UDS_COMANDA", "PRECIOCOSTE", "IVA_"});
  // The index is the row number, as the rows start at 0. Row 2 is PL01: increment 0.5, and kitchen
  // units 2, taken from the line because the dish was sent. Row 1 is PL00, not sent, so its units
  // are 0.
  EXPECT_DOUBLE_EQ(cursos[2][0].ToDouble(), 0.5);
  EXPECT_DOUBLE_EQ(cursos[1][1].ToDouble(), 0);
  EXPECT_DOUBLE_EQ(cursos[2][1].ToDouble(), 2);
  EXPECT_DOUBLE_EQ(cursos[3][0].ToDouble(), 0.5) << "the extra's increment";
  // A dish row stores tax code 0 and does not take over the code of an article.
  EXPECT_EQ(cursos[1][3].ToInt(), 0);
  // The scratch rows count the course rows and the extra rows of each call.
  const auto temp = Filas("LINEAVENTA_TEMP", {"CAJAS", "CODBARRAS", "SUBFAMILIA_"});
  // CAJAS works as a position here. The dishes count on across both courses, 0, 1, 2, 3, while the
  // extras start again at 0 for each article: EX1 is 0, EX2 is 1 and EXL is 0. The first 0 is the
  // line's own row.
  const std::vector<double> cajas = {0, 0, 1, 0, 1, 2, 3, 0};
  for (size_t i = 0; i < temp.size(); ++i) EXPECT_DOUBLE_EQ(temp[i][0].ToDouble(), cajas[i]) << i;
  EXPECT_EQ(temp[3][1].ToString(), "PL01") << "an extra's barcode is the article it belongs to";
}

// The course takes the sign of the line but not its amount: a line of -2 gives a dish of -1.
TEST_F(LineaVentaTPVTest, ReturnedMenuSellsCoursesOfMinusOne) {
  linea.MenuTPV = std::make_unique<TMenuTPV>();
  linea.CANTIDAD = -2;
  auto* grupo = new TGrupo();
  grupo->Nombre = "Postres";
  PonerArticulo(*grupo->Articulos.Nuevo(), "FLAN");
  linea.MenuTPV->Grupos.Add(grupo);
  linea.InsertarLineaVenta(sql.get(), "LINEAVENTA");
  const auto f = Filas("LINEAVENTA", {"CANTIDAD"});
  ASSERT_EQ(f.size(), 2u);
  // Row 0 is the menu line itself, so the dish FLAN is row 1.
  EXPECT_DOUBLE_EQ(f[1][0].ToDouble(), -1);
}

// The variant's values go to their own table, one row per property, linked to the line by till,
// series, ticket and row number.
TEST_F(LineaVentaTPVTest, VariantValuesFollowTheLineAndANewVariantIsStoredFirst) {
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAFE', 'Café')");
  TDesglose* d = Variante(*linea.Articulo, 4, {"TAM", "COL", "SAB"});
  // This flag makes the write store the variant in DESGLOSE too. It is back at 0 afterwards, so
  // the same variant does not count as new the next time.
  d->Nuevo = 1;
  // A counter that does not start at 0 shows that the values carry the number of the row written,
  // 3, and not the line's own NUM_LIN, 0.
  ticket.ContadorLineas = 3;
  linea.InsertarLineaVenta(sql.get(), "LINEAVENTA");
  const auto valores = Filas("VAL_PROP_LINEAVENTA",
                             {"CAJA_", "SERIE_", "TICKET_", "NUM_LIN", "PROPIEDAD_", "DESGLOSE_",
                              "ARTICULO_", "VALOR_", "VALOR_LIN"},
                             "PROPIEDAD_");
  ASSERT_EQ(valores.size(), 3u);
  // The properties were added as TAM, COL, SAB; sorting by code brings COL to the front.
  EXPECT_EQ(valores[0][4].ToString(), "COL");
  for (const auto& v : valores) {
    EXPECT_EQ(v[0].ToInt(), 4);
    EXPECT_EQ(v[1].ToInt(), 3);
    EXPECT_EQ(v[2].ToInt(), 10);
    EXPECT_EQ(v[3].ToInt(), 3) << "the line's row";
    EXPECT_EQ(v[5].ToInt(), 4);
    EXPECT_EQ(v[6].ToString(), "CAFE");
    EXPECT_EQ(v[7].ToString(), "V" + v[4].ToString());
    EXPECT_EQ(v[8].ToString(), "Valor " + v[4].ToString());
  }
  EXPECT_EQ(Filas("DESGLOSE", {"DESGLOSE_"}, "DESGLOSE_").size(), 1u);
  EXPECT_EQ(d->Nuevo, 0);
  EXPECT_DOUBLE_EQ(Filas("LINEAVENTA", {"FACTORV"})[0][0].ToDouble(), 3) << "the variant's factor";
}

// Writing to the reserved table also moves the variant values to a reserved table of their own.
// The variant belongs to the dish, so its row names REFRESCO and number 1, after the menu line in
// row 0.
TEST_F(LineaVentaTPVTest, ReservedCourseVariantGoesToTheReservedValues) {
  linea.MenuTPV = std::make_unique<TMenuTPV>();
  auto* grupo = new TGrupo();
  grupo->Nombre = "Bebida";
  TArticulo* plato = grupo->Articulos.Nuevo();
  PonerArticulo(*plato, "REFRESCO");
  Variante(*plato, 2, {"SAB"});
  linea.MenuTPV->Grupos.Add(grupo);
  linea.InsertarLineaVenta(sql.get(), "LINEAVENTA_RESERVADO");
  const auto v = Filas("VAL_PROP_LINEAVENTA_RESERVADO", {"NUM_LIN", "ARTICULO_"});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0][0].ToInt(), 1) << "the course row";
  EXPECT_EQ(v[0][1].ToString(), "REFRESCO");
  EXPECT_EQ(Filas("DESGLOSE", {"DESGLOSE_"}, "DESGLOSE_").size(), 0u)
      << "a course's variant is not stored here";
}

TEST_F(LineaVentaTPVTest, VouchersSoldOnANewTicketOrInvoiceOnly) {
  struct Caso {
    const char* tabla;
    bool nuevo;
    double cantidad;
    int bonos;
  };
  // Vouchers need a new ticket, a positive quantity and the final table. A quantity of 2.5 gives 3
  // vouchers, a return gives none, and neither do parked or reserved lines.
  const std::vector<Caso> casos = {
      {"LINEAVENTA", true, 2, 2},          {"LINEAVENTA", true, 2.5, 3},
      {"LINEAVENTA", false, 2, 0},         {"LINEAVENTA_APARCADO", true, 2, 0},
      {"LINEAVENTA_RESERVADO", true, 2, 0}, {"LINEAVENTA", true, -1, 0},
  };
  ticket.Cliente->CLIENTE_ = 77;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tabla) + " " + std::to_string(c.cantidad));
    // Voucher numbers are the first free ones, so the table is emptied for each case to make them
    // start at 1 again.
    db.Exec("DELETE FROM CLIBONO");
    db.Exec(std::string("DELETE FROM ") + c.tabla);
    auto bono = std::make_unique<TBono>();
    bono->SetCodigo("BONO10");
    bono->DiasCaducidad = 30;
    // The line takes over the voucher, which is why each case builds a new one; the previous one
    // goes with the assignment.
    linea.Kit = std::move(bono);
    linea.CANTIDAD = c.cantidad;
    ticket.Nuevo = c.nuevo;
    ticket.ContadorLineas = 0;
    linea.InsertarLineaVenta(sql.get(), c.tabla);
    const auto f = Filas("CLIBONO", {"IDCLIBONO_", "CLIENTE_", "TICKET_", "SERIE_", "OBSERVACIONES",
                                     "FECHACADUCIDAD"},
                         "IDCLIBONO_");
    ASSERT_EQ(static_cast<int>(f.size()), c.bonos);
    for (size_t i = 0; i < f.size(); ++i) {
      EXPECT_EQ(f[i][0].ToInt(), static_cast<int>(i) + 1) << "first free numbers";
      EXPECT_EQ(f[i][1].ToInt(), 77);
      EXPECT_EQ(f[i][2].ToInt(), 10);
      EXPECT_EQ(f[i][3].ToInt(), 3);
      EXPECT_EQ(f[i][4].ToString(), "Ticket 3/10");
      // The expiry is today plus the 30 days of the voucher. The margin of one day covers a run
      // that passes midnight between the write and this check.
      EXPECT_NEAR(f[i][5].ToDouble(), qv::Date() + 30, 1);
    }
  }
}

// Adds the key under which the ticket was parked. Its number 21 differs from the ticket number 10,
// so a kitchen row that took the wrong one would show.
class ComandaTest : public LineaVentaTPVTest {
 protected:
  ComandaTest() {
    ticket.TicketAparcado = 21;
    ticket.SerieAparcado = 3;
    ticket.CajaAparcado = 4;
  }
  static void PonerMonitor(TArticulo& a, const std::string& monitor) {
    // Links an article to a kitchen monitor by code; the menu test uses this to decide which
    // dishes a monitor receives.
    auto* m = new TMonitorCocina();
    m->Codigo = monitor;
    a.Monitores.Add(m);
  }
};

// The line sells 3 and 1 was already sent, so the row asks the kitchen for 2. The extras have rows
// of their own, marked with ESEXTRA, that repeat the row id and line number of the article.
TEST_F(ComandaTest, KitchenRowSendsTheUnitsNotSentYetAndItsExtrasShareItsId) {
  linea.CANTIDAD = 3;
  linea.UDS_COMANDA = 1;
  linea.NUM_LIN = 4;
  AnadirExtra(*linea.Articulo, "EX1", "G1");
  AnadirExtra(*linea.Articulo, "EX2", "G1");
  // The second argument ends up in CODMON_ and the third in IDENVIO_COMANDA. The result is 1
  // although three rows are written.
  EXPECT_EQ(linea.InsertarComanda(sql.get(), "M1", 6), 1);
  const auto f = Filas("LINEACOMANDA",
                       {"IDCOMANDA", "IDENVIO_COMANDA", "IDLIN_COMANDA", "TICKET_APARCADO",
                        "SERIE_APARCADO", "CAJA_APARCADO", "NUM_LIN", "ARTICULO_", "CANTIDAD",
                        "ESEXTRA", "CODMON_", "CODIMPRE_", "GRUPOEXTRA_"},
                       "IDLIN_COMANDA, ESEXTRA, ARTICULO_");
  // The query sorts by row id and then ESEXTRA, so with a shared id the article comes first and
  // the extras follow at 1 and 2.
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0][0].ToInt(), 21);
  EXPECT_EQ(f[0][1].ToInt(), 6);
  EXPECT_EQ(f[0][3].ToInt(), 21);
  EXPECT_EQ(f[0][4].ToInt(), 3);
  EXPECT_EQ(f[0][5].ToInt(), 4);
  EXPECT_EQ(f[0][6].ToInt(), 4);
  EXPECT_EQ(f[0][7].ToString(), "CAFE");
  EXPECT_DOUBLE_EQ(f[0][8].ToDouble(), 2);
  EXPECT_EQ(f[0][9].ToInt(), 0);
  EXPECT_EQ(f[0][10].ToString(), "M1");
  // An order for a monitor leaves the CODIMPRE_ column NULL.
  EXPECT_TRUE(f[0][11].IsNull());
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(f[i][2].ToInt(), f[0][2].ToInt()) << "the id of the row before";
    EXPECT_EQ(f[i][9].ToInt(), 1);
    EXPECT_EQ(f[i][12].ToString(), "G1");
    EXPECT_EQ(f[i][6].ToInt(), 4);
  }
}

// Each dish fails or passes on one condition: SOPA belongs to M1 but was printed, PIZZA belongs to
// M2, and only ENSALADA is both for M1 and still to be sent.
TEST_F(ComandaTest, MenuSendsOnlyTheCoursesTheMonitorPreparesAndNotPrinted) {
  linea.MenuTPV = std::make_unique<TMenuTPV>();
  linea.CONCEPTO = "Menú del día";
  auto* grupo = new TGrupo();
  grupo->Nombre = "Primeros";
  struct Plato {
    const char* codigo;
    const char* monitor;
    bool impreso;
  };
  for (const Plato& p : {Plato{"SOPA", "M1", true}, Plato{"ENSALADA", "M1", false},
                         Plato{"PIZZA", "M2", false}}) {
    TArticulo* a = grupo->Articulos.Nuevo();
    PonerArticulo(*a, p.codigo);
    PonerMonitor(*a, p.monitor);
    a->ComandaImpresa = p.impreso;
  }
  linea.MenuTPV->Grupos.Add(grupo);
  EXPECT_EQ(linea.InsertarComanda(sql.get(), "M1", 1), 1);
  const auto f = Filas("LINEACOMANDA", {"ARTICULO_", "GRUPO", "CONCEPTOMENU", "CODIGOMENU"}, "ARTICULO_");
  // A single row also means that the menu line gets none for itself; its concept and code travel
  // in the CONCEPTOMENU and CODIGOMENU columns of the dish.
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][0].ToString(), "ENSALADA");
  EXPECT_EQ(f[0][1].ToString(), "Primeros");
  EXPECT_EQ(f[0][2].ToString(), "Menú del día");
  EXPECT_EQ(f[0][3].ToString(), "CAFE");
}

// The invoice has the same till, series and number as the ticket, so it is the kind of document
// that makes the call throw, before any row is written.
TEST_F(ComandaTest, OnlyATicketHasKitchenOrders) {
  TFacturaTPV factura;
  PonerCaja(factura);
  linea.DocumentoVenta = &factura;
  EXPECT_THROW(linea.InsertarComanda(sql.get(), "M1", 1), qv::Exception);
  EXPECT_EQ(db.Count("LINEACOMANDA"), 0);
}

}  // namespace
}  // namespace qv::business::testing
