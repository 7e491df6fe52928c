// Stored tickets against the stand-in database: numbering, the header's
// columns, lines of every kind stored and loaded back, payments, the due
// date of the amount on account with the customer's balance, deletion,
// stock moves, rebates and totals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Kit.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/Oferta.h"
#include "business/commercial/Pack.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaVenta.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Localizador.h"
#include "business/pos/MenuTPV.h"
#include "business/pos/OperacionesTPV.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/NumberText.h"
#include "platform/runtime/Variant.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// Runs TTicket and its lines, payments and due date against a test database, for closed, parked
// and reserved tickets and for offers. A test typically builds a ticket in memory with Ticket,
// Linea and Pago, calls the method under test with sql for writes or q for reads, and then checks
// the tables through Valor or loads a second ticket under the same key. TicketDbTest holds the
// shared state, and the parked and offer fixtures derive from it to add their own rows. Errors
// that the code reports rather than throws land in the recording sink, where the tests count and
// read them. These three constants are the key parts that Ticket gives the tickets it builds, and
// several SQL texts repeat them as literals, so both have to change together.
constexpr int32_t kSerie = 3;
constexpr int32_t kCaja = 4;
constexpr int32_t kCliente = 77;

class TicketDbTest : public ::testing::Test {
 protected:
  // The error sink is global, so the recording one is installed before anything else runs and the
  // former one is kept for the destructor. Customer 77 starts with DEBE 100, HABER 40 and the
  // matching SALDO 60, the figures from which the booking tests count. The two payment methods
  // carry accounts of their own, which a payment stored without an account falls back on.
  TicketDbTest() {
    sink = std::make_shared<qv::RecordingErrorSink>();
    previo = qv::SetErrorSink(sink);
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (77, 'Ana', 100, 40, 60)");
    db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (1, 'Contado', '5700001')");
    db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (2, 'Tarjeta', '5720001')");
    q = db.NewQuery();
    sql = db.NewSQL();
  }
  // Without this, later tests in the same process would go on reporting into this test's sink.
  ~TicketDbTest() override { qv::SetErrorSink(previo); }

  // A ticket of till 4 (series 3, warehouse A1) for the customer.
  std::unique_ptr<TTicket> Ticket(int32_t numero) {
    auto t = std::make_unique<TTicket>();
    // Nothing is stored at this point: the ticket lives in memory until a test saves it. Tests
    // that let the ticket find its own number, or read it from a row, pass 0.
    t->Numero = numero;
    t->Turno->Caja->Codigo = kCaja;
    t->Turno->Caja->Serie->SERIE_ = kSerie;
    t->Turno->Caja->Almacen->SetCodigo("A1");
    t->Cliente->CLIENTE_ = kCliente;
    t->FECHACIERRE = qv::EncodeDateTime(2026, 3, 4, 12, 0, 0);
    t->FECHAAPERTURA = qv::EncodeDateTime(2026, 3, 4, 11, 0, 0);
    t->Turno->FechaApertura = qv::EncodeDateTime(2026, 3, 4, 8, 0, 0);
    return t;
  }

  // Adds a line in memory and returns it so that a test can adjust it further. BASE is set here as
  // quantity times price, with no tax or discount, since Save is often called without any
  // calculation before it. The line points back to its ticket through DocumentoVenta. The article
  // object gets just a code and a name, so a factor or litres given to the stored article do not
  // reach it by themselves.
  static TLineaVenta* Linea(TTicket& t, const std::string& articulo, double cantidad, double precio) {
    auto* l = new TLineaVenta();
    l->DocumentoVenta = &t;
    l->Articulo->Codigo = articulo;
    l->Articulo->Nombre = articulo;
    l->CONCEPTO = "Concepto " + articulo;
    l->CANTIDAD = cantidad;
    l->PRECIO = precio;
    l->BASE = cantidad * precio;
    t.Lineas->Add(l);
    return l;
  }

  // Stores the article together with its stock in warehouse A1, the one Ticket gives its till. The
  // default stock of 100 is the figure that the stock expectations subtract from.
  void Articulo(const std::string& codigo, double factor = 1, double stock = 100) {
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR) VALUES ('" + codigo + "', '" + codigo + "', " +
            qv::RealToText(factor) + ")");
    db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('" + codigo + "', 'A1', " +
            qv::RealToText(stock) + ")");
  }

  double Stock(const std::string& articulo) { return Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_='" + articulo + "'"); }

  // Runs a select that yields one value, in a query of its own so that q keeps its state. NULL
  // comes back as -999999, a figure no test expects, so a NULL column cannot pass for a stored 0.
  double Valor(const std::string& select) {
    auto c = db.NewQuery();
    c->SQL().Add(select);
    c->Open();
    c->First();
    return c->Fields(0).IsNull() ? -999999 : c->Fields(0).AsDouble();
  }

  static void Pago(TTicket& t, int16_t forma, const std::string& desc, const std::string& cuenta, double importe) {
    auto* item = new TImporteFP();
    item->FormaPago->Codigo = forma;
    item->FormaPago->Descripcion = desc;
    item->FormaPago->CtaContable = cuenta;
    item->Importe = importe;
    t.ImportesFP->Items.Add(item);
    // Total is kept equal to the sum of the items by hand. It is stored as a header figure of its
    // own, in OTRASFP, so a payment added without this would leave header and rows in
    // disagreement.
    t.ImportesFP->Total += importe;
  }

  // Members are destroyed in reverse order, so the query and the statement declared below go
  // before the database they were made from.
  qv::testing::ErpTestDb db;
  std::shared_ptr<qv::RecordingErrorSink> sink;
  std::shared_ptr<qv::ErrorSink> previo;
  std::unique_ptr<qv::db::TIBQuery> q;
  std::unique_ptr<qv::db::TIBSQL> sql;
};

// The new number is the lowest one from 1 up that the series lacks: 1, 2 and 4 give 3, and with no
// gap 1, 2 and 3 give 4. A stored 0 is not a starting point, as 0 and 1 give 2.
TEST_F(TicketDbTest, NumbersTakeTheFirstGapOfTheSeries) {
  struct Caso {
    std::vector<std::pair<int32_t, int32_t>> tickets;  // number, till
    int32_t nuevo;
  };
  const std::vector<Caso> casos = {
      {{}, 1},
      {{{1, 4}, {2, 4}, {4, 4}}, 3},
      {{{1, 4}, {2, 4}, {3, 4}}, 4},
      {{{0, 4}, {1, 4}}, 2},
      {{{1, 9}, {2, 4}}, 3},  // tickets of another till of the series count
  };
  for (const Caso& c : casos) {
    db.Exec("DELETE FROM TICKET");
    for (const auto& [n, caja] : c.tickets) {
      db.Exec("INSERT INTO TICKET (TICKET_, SERIE_, CAJA_) VALUES (" + std::to_string(n) + ", 3, " +
              std::to_string(caja) + ")");
    }
    // This row holds number 1 in series 8, so the first case, with series 3 empty, gives 1 only if
    // the search keeps to its own series.
    db.Exec("INSERT INTO TICKET (TICKET_, SERIE_, CAJA_) VALUES (1, 8, 4)");  // another series
    auto t = Ticket(0);
    EXPECT_EQ(t->NuevoNumero(q.get()).ToInt(), c.nuevo);
    EXPECT_EQ(t->Numero, c.nuevo);
  }
  // The rows of the last case are still stored: in series 3, number 1 belongs to till 9 and number
  // 2 to till 4. UltimoNumero goes by till, unlike NuevoNumero, so till 5 has 0 and till 9 has 1.
  auto t = Ticket(0);
  t->Turno->Caja->Codigo = 5;
  EXPECT_EQ(t->UltimoNumero(q.get()), 0);
  t->Turno->Caja->Codigo = 9;
  EXPECT_EQ(t->UltimoNumero(q.get()), 1);
}

TEST_F(TicketDbTest, HeaderColumnsRoundTripThroughSaveAndUpdate) {
  auto t = Ticket(12);
  t->TICKET_DEF = 0;
  using qv::Variant;
  // The tests give each date column its own day of May, so two columns crossed in the SQL would
  // not match.
  auto fecha = [](int d) { return Variant::FromDateTime(qv::EncodeDateTime(2026, 5, d, 9, 30, 0)); };
  // An entry holds the column, two different values to store, the value that has to be stored as
  // NULL ({} where there is no such case) and the setter that puts a value into the ticket. Column
  // and field names differ in places: BASE comes from SUBTOTAL, IMPORTETOTAL from TOTAL and
  // OTRASFP from the payments' total. MARVINO is a float, and 12.5 and 13.5 are exact in it. For
  // HORAIMPCUENTA the NULL case is 0.5, a time of day without a date.
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"TURNO", 2, 3, {}, [&](const Variant& v) { t->Turno->Numero = v.ToInt(); }},
      {"VENDEDOR_", "V1", "V2", {}, [&](const Variant& v) { t->Vendedor->Vendedor = v.ToString(); }},
      {"NOMVENDEDOR", "Luis", "Eva", {}, [&](const Variant& v) { t->Vendedor->Nombre = v.ToString(); }},
      {"ALMACEN_", "A1", "A2", {}, [&](const Variant& v) { t->Turno->Caja->Almacen->SetCodigo(v.ToString()); }},
      {"FECHA_APERTURA", fecha(1), fecha(2), {}, [&](const Variant& v) { t->Turno->FechaApertura = v.ToDateTime(); }},
      {"LOCALIZADOR", "M01", "M02", "", [&](const Variant& v) { t->Localizador->Codigo = v.ToString(); }},
      {"FECHAAPERTURA", fecha(3), fecha(4), {}, [&](const Variant& v) { t->FECHAAPERTURA = v.ToDateTime(); }},
      {"FECHACIERRE", fecha(5), fecha(6), {}, [&](const Variant& v) { t->FECHACIERRE = v.ToDateTime(); }},
      {"NOMCLI", "Ana", "Ana B", {}, [&](const Variant& v) { t->NOMCLI = v.ToString(); }},
      {"PORDTO", 1.5, 2.5, {}, [&](const Variant& v) { t->PORDTO = v.ToDouble(); }},
      {"IMPORTEDTO", 1.1, 1.2, {}, [&](const Variant& v) { t->IMPORTEDTO = v.ToDouble(); }},
      {"PORCOMI_VENDEDOR", 2.1, 2.2, {}, [&](const Variant& v) { t->PORCOMI_VENDEDOR = v.ToDouble(); }},
      {"BASE", 3.1, 3.2, {}, [&](const Variant& v) { t->SUBTOTAL = v.ToDouble(); }},
      {"CUANTIAIVA", 4.1, 4.2, {}, [&](const Variant& v) { t->CUANTIAIVA = v.ToDouble(); }},
      {"CUANTIARECARGO", 5.1, 5.2, {}, [&](const Variant& v) { t->CUANTIARECARGO = v.ToDouble(); }},
      {"IMPORTETOTAL", 6.1, 6.2, {}, [&](const Variant& v) { t->TOTAL = v.ToDouble(); }},
      {"CONTADO", 7.1, 7.2, {}, [&](const Variant& v) { t->CONTADO = v.ToDouble(); }},
      {"TARJETA", 8.1, 8.2, {}, [&](const Variant& v) { t->TARJETA = v.ToDouble(); }},
      {"VALE", 9.1, 9.2, {}, [&](const Variant& v) { t->VALE = v.ToDouble(); }},
      {"OTRASFP", 10.5, 11.5, {}, [&](const Variant& v) { t->ImportesFP->Total = v.ToDouble(); }},
      {"MARVINO", 12.5, 13.5, {}, [&](const Variant& v) { t->MARVINO = static_cast<float>(v.ToDouble()); }},
      {"HABITACION_MARVINO", "101", "102", {}, [&](const Variant& v) { t->HABITACION_MARVINO = v.ToString(); }},
      {"BASE1", 14.1, 14.2, {}, [&](const Variant& v) { t->BASE1 = v.ToDouble(); }},
      {"BASE2", 15.1, 15.2, {}, [&](const Variant& v) { t->BASE2 = v.ToDouble(); }},
      {"BASE3", 16.1, 16.2, {}, [&](const Variant& v) { t->BASE3 = v.ToDouble(); }},
      {"BASEEXENTA", 17.1, 17.2, {}, [&](const Variant& v) { t->BASEEXENTA = v.ToDouble(); }},
      {"IMPORTEIVA1", 18.1, 18.2, {}, [&](const Variant& v) { t->IMPORTEIVA1 = v.ToDouble(); }},
      {"IMPORTEIVA2", 19.1, 19.2, {}, [&](const Variant& v) { t->IMPORTEIVA2 = v.ToDouble(); }},
      {"IMPORTEIVA3", 20.1, 20.2, {}, [&](const Variant& v) { t->IMPORTEIVA3 = v.ToDouble(); }},
      {"RECARGO1", 21.1, 21.2, {}, [&](const Variant& v) { t->RECARGO1 = v.ToDouble(); }},
      {"RECARGO2", 22.1, 22.2, {}, [&](const Variant& v) { t->RECARGO2 = v.ToDouble(); }},
      {"RECARGO3", 23.1, 23.2, {}, [&](const Variant& v) { t->RECARGO3 = v.ToDouble(); }},
      {"CAMBIO", 24.1, 24.2, {}, [&](const Variant& v) { t->CAMBIO = v.ToDouble(); }},
      {"IMPRESO", "S", "N", {}, [&](const Variant& v) { t->IMPRESO = v.ToString() == "S"; }},
      {"VALIDADO", "N", "S", {}, [&](const Variant& v) { t->VALIDADO = v.ToString() == "S"; }},
      {"BONIFICACION", 25.1, 25.2, {}, [&](const Variant& v) { t->BONIFICACION = v.ToDouble(); }},
      {"APAGAR", 26.1, 26.2, {}, [&](const Variant& v) { t->APAGAR = v.ToDouble(); }},
      {"SINCRONIZADO", "S", "N", {}, [&](const Variant& v) { t->SINCRONIZADO = v.ToString() == "S"; }},
      {"OBSERVACIONES", "nota 1", "nota 2", {}, [&](const Variant& v) { t->OBSERVACIONES = v.ToString(); }},
      {"NUMCOMANDA", 27, 28, {}, [&](const Variant& v) { t->NUMCOMANDA = v.ToInt(); }},
      {"REFERENCIA", "R1", "R2", {}, [&](const Variant& v) { t->REFERENCIA = v.ToString(); }},
      {"HORAIMPCUENTA", fecha(7), fecha(8), Variant::FromDateTime(0.5),
       [&](const Variant& v) { t->HORAIMPCUENTA = v.ToDateTime(); }},
      {"TFIDE_NUMERO_", "T1", "T2", "  ", [&](const Variant& v) { t->TFIDE_NUMERO_ = v.ToString(); }},
      {"TPVPC_CECABANK", "C1", "C2", {}, [&](const Variant& v) { t->TPVPC_CECABANK = v.ToString(); }},
  };
  // Kind and diners go NULL with the locator, the points with the card.
  columnas.push_back({"TIPOLOCALIZADOR", "MESA", "BARRA", "BARRA", [&](const Variant& v) { t->Localizador->Tipo = v.ToString(); }});
  // The third value, 6, is an ordinary number of diners. What makes the column NULL is the empty
  // locator set in the same pass, so a writer that looked only at this field would store 6 and
  // fail.
  columnas.push_back({"NCOMENSALES", 4, 6, 6, [&](const Variant& v) { t->Localizador->NComensales = v.ToInt(); }});
  columnas.push_back({"TFIDE_MOV_PUNTOS", 30, 31, 31, [&](const Variant& v) { t->TFIDE_MOV_PUNTOS = v.ToInt(); }});
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "TICKET", {{"TICKET_", 12}, {"SERIE_", kSerie}});
  // The first function inserts the row and the second rewrites it. Both work on the same t that
  // the setters capture by reference, so each stores the values set just before it.
  trip.Run(columnas, [&] { EXPECT_EQ(t->Save(sql.get()), 1); }, [&] { EXPECT_EQ(t->Update(sql.get()), 1); });

  // The columns only an insert writes.
  auto u = Ticket(13);
  u->ID_TERMINAL = "TERM-1";
  u->ID = "{GUID}";
  // A 0 here has to be stored as 0, not as NULL, which the count below checks together with the
  // other insert-only columns.
  u->TICKETBAI_ID = 0;
  u->Save(sql.get());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE TICKET_=13 AND CAJA_=4 AND ID_TERMINAL='TERM-1' AND "
                  "ID='{GUID}' AND TICKETBAI_ID=0"),
            1);
  auto w = Ticket(14);
  // Blanks count as no terminal, so the column goes NULL, as does the ID that was never set.
  w->ID_TERMINAL = "  ";
  w->Save(sql.get());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE TICKET_=14 AND ID_TERMINAL IS NULL AND ID IS NULL"), 1);
}

TEST_F(TicketDbTest, ATicketOfEveryKindOfLineIsStoredAndLoadedBack) {
  Articulo("CAFE");
  Articulo("CAMI");
  Articulo("MENU1");
  Articulo("SOPA");
  Articulo("CREMA");
  Articulo("FILETE");
  Articulo("PESCADO");
  Articulo("QUESO");
  Articulo("LOTE");
  Articulo("VASO");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')");
  // The article's properties are stored besides the chosen values, because the load has to put the
  // two back together into a variant of CAMI.
  db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMI', 'COLOR')");
  db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMI', 'TALLA')");
  db.Exec("INSERT INTO PACK (PACK_, NOMBRE) VALUES ('LOTE', 'Lote')");
  db.Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('LOTE', 'VASO', 2)");

  auto t = Ticket(20);
  Linea(*t, "CAFE", 2, 1.5);
  TLineaVenta* variante = Linea(*t, "CAMI", 1, 10);
  {
    // A variant is a set of property values. Seleccionado marks it as the one sold, and after the
    // load GetPrimerSeleccionado has to find it again with both values.
    auto* d = new TDesglose();
    d->Codigo = 7;
    d->Nuevo = 0;
    d->Seleccionado = true;
    for (const char* p : {"COLOR", "TALLA"}) {
      auto* v = new TValorPropiedad();
      v->Propiedad = new TPropiedad();
      v->Propiedad->Codigo = p;
      v->Valor = std::string(p) == "COLOR" ? "ROJO" : "XL";
      d->Valores.Add(v);
    }
    variante->Articulo->Desgloses->Anadir(d);
  }
  TLineaVenta* menu = Linea(*t, "MENU1", 1, 12);
  menu->MenuTPV = std::make_unique<TMenuTPV>();
  menu->MenuTPV->SetCodigo("MENU1");
  menu->MenuTPV->SetNombre("Menú del día");
  menu->EsMenu = true;
  // Two courses with two choices each, kept in a table because the checks after the load compare
  // names and articles with it by position.
  const std::vector<std::pair<std::string, std::vector<std::string>>> platos = {
      {"Primero", {"SOPA", "CREMA"}}, {"Segundo", {"FILETE", "PESCADO"}}};
  for (const auto& [nombre, articulos] : platos) {
    auto* g = new TGrupo();
    g->Nombre = nombre;
    g->Menu = menu->MenuTPV.get();
    for (const std::string& a : articulos) {
      TArticulo* art = g->Articulos.Nuevo();
      art->Codigo = a;
      art->Nombre = a;
      art->Factor = 1;
    }
    menu->MenuTPV->Grupos.Add(g);
  }
  TLineaVenta* conExtras = Linea(*t, "CAFE", 1, 1.5);
  // Two extras of the same article with different factors: both have to come back, so they cannot
  // be merged or looked up by article code alone.
  for (double f : {1.0, 2.0}) {
    TExtraArticulo* e = conExtras->Articulo->AnadirExtraArticulo();
    // The new extra may come without an article object, and the lines below write into one, so it
    // is created when absent.
    if (e->GetArticulo() == nullptr) e->CrearArticulo();
    e->GetArticulo()->Codigo = "QUESO";
    e->GetArticulo()->Nombre = "Queso";
    e->Factor = f;
    e->Incremento = 0.5;
  }
  // Nothing in the test marks this line as a pack. The loaded line still has to have EsKit set and
  // a Kit of one component, which rests on the PACK and ARTPACK rows stored above.
  Linea(*t, "LOTE", 1, 5);
  // The first payment has no account, so NULL is stored and the load supplies the method's
  // 5700001. The second has 5729999, which differs from the 5720001 of its method and has to win
  // over it.
  Pago(*t, 1, "Contado", "", 10);
  Pago(*t, 2, "Tarjeta", "5729999", 20);
  t->CUENTA = 30;
  // The due date has to exist before Save, which stores it, links it to the ticket and books it.
  // The amount equals CUENTA, the part left on account.
  t->CrearVencimiento(q.get(), 30);
  ASSERT_EQ(t->Save(sql.get()), 1);

  EXPECT_EQ(Valor("SELECT NUMLINEAS FROM TICKET WHERE TICKET_=20"), 5);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET_FP WHERE TICKET_=20 AND NUMERO=0 AND CTACONTABLEFP IS NULL"), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET_FP WHERE TICKET_=20 AND NUMERO=1 AND CTACONTABLEFP='5729999'"), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON C.VENCIMIENTO_=V.VENCIMIENTO_ "
                  "WHERE C.TICKET_=20 AND V.IMPORTE=30"),
            1);

  // A separate ticket that holds just the key and the builder's defaults, so the lines, payments
  // and due date checked from here on come from the database.
  auto r = Ticket(20);
  ASSERT_EQ(r->Consulta(q.get()), 1);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(sink->Entries().empty()) << sink->Entries().front().text;
  ASSERT_EQ(r->ContarLineas(), 5);
  EXPECT_EQ(r->GetLinea(0)->Articulo->Codigo, "CAFE");
  EXPECT_DOUBLE_EQ(r->GetLinea(0)->CANTIDAD, 2);
  EXPECT_DOUBLE_EQ(r->GetLinea(0)->IMPORTETOTAL, 3);
  TDesglose* d = r->GetLinea(1)->Articulo->Desgloses->GetPrimerSeleccionado();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Valores.Count(), 2);
  // Compared as a set because the order in which the values are loaded is not part of what is
  // checked.
  std::set<std::string> valores = {d->Valores[0]->Valor, d->Valores[1]->Valor};
  EXPECT_EQ(valores, (std::set<std::string>{"ROJO", "XL"}));
  TLineaVenta* m = r->GetLinea(2);
  ASSERT_TRUE(m->EsMenu);
  ASSERT_NE(m->MenuTPV, nullptr);
  ASSERT_EQ(m->MenuTPV->Grupos.Count(), 2);
  for (int32_t g = 0; g < 2; ++g) {
    TGrupo* grupo = m->MenuTPV->GetGrupo(g);
    // No number was given to the groups when the menu was built: they are numbered from 0 in the
    // order in which they were added.
    EXPECT_EQ(grupo->Numero, g);
    EXPECT_EQ(grupo->Nombre, platos[static_cast<size_t>(g)].first);
    ASSERT_EQ(grupo->Articulos.Count(), 2);
    EXPECT_EQ(grupo->GetArticulo(1)->Codigo, platos[static_cast<size_t>(g)].second[1]);
  }
  TLineaVenta* e = r->GetLinea(3);
  ASSERT_EQ(e->Articulo->Extras.Count(), 2);
  EXPECT_DOUBLE_EQ(e->Articulo->Extras[1]->Factor, 2);
  TLineaVenta* k = r->GetLinea(4);
  EXPECT_TRUE(k->EsKit);
  ASSERT_NE(k->Kit, nullptr);
  EXPECT_EQ(k->Kit->NumComponentes(), 1);
  ASSERT_EQ(r->ImportesFP->Items.Count(), 2);
  EXPECT_DOUBLE_EQ(r->ImportesFP->Total, 30);
  EXPECT_EQ(r->ImportesFP->Item(0)->FormaPago->CtaContable, "5700001");  // the method's own account
  EXPECT_EQ(r->ImportesFP->Item(1)->FormaPago->CtaContable, "5729999");
  ASSERT_NE(r->Vencimiento, nullptr);
  EXPECT_DOUBLE_EQ(r->Vencimiento->Importe, 30);
  // The text is made of the ticket number in seven digits, the series in four and the till in
  // three: 20, 3 and 4 give 0000020/0003/004.
  EXPECT_EQ(r->Vencimiento->Concepto, "Vto. Ticket: 0000020/0003/004");

  // Consulta of a number that is not stored finds nothing and keeps no line.
  auto n = Ticket(99);
  EXPECT_EQ(n->Consulta(q.get()), 0);
  EXPECT_EQ(n->ContarLineas(), 0);
}

// The due date's amount reaches the stored balance as an increment: the
// figures the ticket holds may be stale (another till booked meanwhile).
// A record linked to the ticket is stored by the ticket's insert under the
// ticket's own number and till series, flag cleared, origin "platora".
class RegistroPrueba : public TRegistroVinculadoTicket {
 public:
  void Limpiar() override {}
  void LeerCampos(qv::db::TDataSet*) override {}
  int32_t Save(qv::db::TIBSQL*) override {
    // The fields are written down as they are at the moment of the call, which shows that the
    // ticket set the key, flag and origin before it asked the record to store itself, and not
    // after.
    guardado = std::to_string(Serie) + "/" + std::to_string(Numero) + "/" + (Marca ? "S" : "N") + "/" + Origen;
    return 1;
  }
  std::string guardado;
};

TEST_F(TicketDbTest, ALinkedRecordIsStoredUnderTheTicketsKey) {
  Articulo("CAFE");
  auto t = Ticket(0);
  // The number has to be settled before Save, because the linked record is stored under it.
  t->NuevoNumero(q.get());
  Linea(*t, "CAFE", 1, 1.2);
  RegistroPrueba r;
  // Flag and origin start with values opposite to the expected ones, so the result "N/platora"
  // proves that the ticket overwrites both.
  r.Marca = true;
  r.Origen = "otro";
  t->RegistroVinculado = &r;
  ASSERT_EQ(t->Save(sql.get()), 1);
  EXPECT_EQ(r.guardado, std::to_string(kSerie) + "/" + std::to_string(t->Numero) + "/N/platora");
  EXPECT_GT(t->Numero, 0);
}

TEST_F(TicketDbTest, TheDueDateAddsToTheStoredBalanceAndNothingWithoutOne) {
  struct Caso {
    double cuenta;
    double debe, saldo;
  };
  // Without an amount on account the stored figures stay at 100 and 60. With 30 they become 100 +
  // 30 = 130 and 60 + 30 = 90, while HABER stays at 40 in both cases.
  for (const Caso& c : std::vector<Caso>{{0, 100, 60}, {30, 130, 90}}) {
    db.Exec("UPDATE CLIENTE SET DEBE = 100, HABER = 40, SALDO = 60 WHERE CLIENTE_ = 77");
    db.Exec("DELETE FROM TICKET");
    auto t = Ticket(30);
    // Writing the ticket's own figures back would store 5 + 30 = 35 here, far from the expected
    // 130.
    t->Cliente->DEBE = 5;  // stale
    t->Cliente->HABER = 0;
    if (c.cuenta != 0) t->CrearVencimiento(q.get(), c.cuenta);
    t->Save(sql.get());
    EXPECT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), c.debe) << c.cuenta;
    EXPECT_DOUBLE_EQ(Valor("SELECT HABER FROM CLIENTE WHERE CLIENTE_=77"), 40) << c.cuenta;
    EXPECT_DOUBLE_EQ(Valor("SELECT SALDO FROM CLIENTE WHERE CLIENTE_=77"), c.saldo) << c.cuenta;
  }
}

TEST_F(TicketDbTest, AnUpdateReplacesTheDueDateAndItsBooking) {
  auto t = Ticket(40);
  t->CUENTA = 30;
  t->CrearVencimiento(q.get(), 30);
  t->Save(sql.get());
  ASSERT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), 130);

  // CUENTA is the one thing changed and CrearVencimiento is not called again: Update derives the
  // new due date from it. The old booking of 30 is taken back before the new one of 50 is added,
  // so DEBE goes from 130 to 150 and not to 180, and SALDO is 150 - 40 = 110.
  t->CUENTA = 50;
  EXPECT_EQ(t->Update(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE TICKET_=40"), 1);
  EXPECT_DOUBLE_EQ(Valor("SELECT V.IMPORTE FROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON "
                         "C.VENCIMIENTO_=V.VENCIMIENTO_ WHERE C.TICKET_=40"),
                   50);
  EXPECT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), 150);
  EXPECT_DOUBLE_EQ(Valor("SELECT SALDO FROM CLIENTE WHERE CLIENTE_=77"), 110);

  // With nothing left on account the due date goes together with its link row, and the customer is
  // back at the starting 100 and 60.
  t->CUENTA = 0;
  EXPECT_EQ(t->Update(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE TICKET_=40"), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTO"), 0);
  EXPECT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), 100);
  EXPECT_DOUBLE_EQ(Valor("SELECT SALDO FROM CLIENTE WHERE CLIENTE_=77"), 60);
}

TEST_F(TicketDbTest, ACollectedOrRemittedDueDateRefusesUpdateAndDelete) {
  // Two independent reasons to refuse: a collection movement against the due date, or its
  // remittance flag. The tables are emptied first in each round because the ticket of the round
  // before was not deleted.
  for (const std::string& marca : {std::string("cobro"), std::string("remesa")}) {
    db.Exec("DELETE FROM MOVIMIENTOCARTERA");
    db.Exec("DELETE FROM VENCIMIENTOTPV");
    db.Exec("DELETE FROM VENCIMIENTO");
    db.Exec("DELETE FROM TICKET");
    auto t = Ticket(50);
    t->CUENTA = 30;
    t->CrearVencimiento(q.get(), 30);
    t->Save(sql.get());
    // The key is given during Save, so it is read back through the link table before the due date
    // can be marked.
    const int32_t vto = static_cast<int32_t>(Valor("SELECT VENCIMIENTO_ FROM VENCIMIENTOTPV WHERE TICKET_=50"));
    if (marca == "cobro") {
      db.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, HABER) VALUES (" +
              std::to_string(vto) + ", 2, 'C', 0, 30)");
    } else {
      db.Exec("UPDATE VENCIMIENTO SET REMESADO = 'S' WHERE VENCIMIENTO_ = " + std::to_string(vto));
    }
    // Earlier entries are dropped so that the two refusals, first the update's and then the
    // deletion's, are entries 0 and 1.
    sink->Clear();
    // The new amount has to stay out of the database: after the refused update CUENTA is still 30
    // in the stored row.
    t->CUENTA = 10;
    EXPECT_EQ(t->Update(sql.get()), 0) << marca;
    EXPECT_EQ(t->Eliminar(sql.get()), 0) << marca;
    ASSERT_EQ(sink->Entries().size(), 2u) << marca;
    EXPECT_EQ(sink->Entries()[0].caption, "Modificar ticket");
    EXPECT_EQ(sink->Entries()[1].text,
              "No se puede eliminar el ticket 0003/0000050 ya que tiene vencimientos cobrados y/o remesados");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE TICKET_=50"), 1) << marca;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE TICKET_=50"), 1) << marca;
    EXPECT_DOUBLE_EQ(Valor("SELECT CUENTA FROM TICKET WHERE TICKET_=50"), 30) << marca;
    // The loaded due date carries the flags its own guards look at.
    auto r = Ticket(50);
    r->Consulta(q.get());
    ASSERT_NE(r->Vencimiento, nullptr);
    // The flag has to follow the stored column in both rounds: set for the remittance, clear for
    // the collection, which leaves REMESADO alone.
    EXPECT_EQ(r->Vencimiento->Remesado, marca == "remesa");
  }
}

TEST_F(TicketDbTest, DeletingATicketTakesItsRowsAndBookingWithIt) {
  Articulo("CAMI");
  db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
  db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMI', 'TALLA')");
  auto t = Ticket(60);
  TLineaVenta* l = Linea(*t, "CAMI", 1, 10);
  auto* d = new TDesglose();
  d->Nuevo = 0;
  d->Seleccionado = true;
  auto* v = new TValorPropiedad();
  v->Propiedad = new TPropiedad();
  v->Propiedad->Codigo = "TALLA";
  v->Valor = "M";
  d->Valores.Add(v);
  l->Articulo->Desgloses->Anadir(d);
  Pago(*t, 1, "Contado", "", 10);
  t->CrearVencimiento(q.get(), 25);
  t->Save(sql.get());
  // Makes sure that the variant's value was stored, since the zero count after the deletion would
  // prove nothing otherwise.
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM VAL_PROP_LINEAVENTA WHERE TICKET_=60"), 1);

  EXPECT_EQ(t->Eliminar(sql.get()), 1);
  // Whole tables are counted, without a filter by ticket, which works because this is the only
  // ticket stored so far in the test.
  for (const char* tabla : {"TICKET", "LINEAVENTA", "VAL_PROP_LINEAVENTA", "TICKET_FP", "VENCIMIENTOTPV"}) {
    EXPECT_EQ(Valor(std::string("SELECT COUNT(*) FROM ") + tabla), 0) << tabla;
  }
  // The 25 booked by Save is taken back, which returns the customer to the starting figures.
  EXPECT_DOUBLE_EQ(Valor("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=77"), 100);
  EXPECT_DOUBLE_EQ(Valor("SELECT SALDO FROM CLIENTE WHERE CLIENTE_=77"), 60);

  // The next ticket given the freed number inherits nothing.
  auto otro = Ticket(60);
  // Rows left behind under number 60 would show up in this ticket when it is loaded, as it has no
  // lines or payments of its own.
  otro->Save(sql.get());
  auto r = Ticket(60);
  r->Consulta(q.get());
  EXPECT_EQ(r->ImportesFP->Items.Count(), 0);
  EXPECT_EQ(r->ContarLineas(), 0);
}

TEST_F(TicketDbTest, StockMovesAndComesBackExactly) {
  Articulo("CAFE", 2);
  Articulo("AGUA", 2);
  db.Exec("INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES ('CJ', 'Cajas', 'S')");
  Articulo("SOPA", 1);
  Articulo("FILETE", 1.5);
  auto t = Ticket(70);
  TLineaVenta* cafe = Linea(*t, "CAFE", 3, 1);
  // The factor goes on the line's article as well, because Articulo wrote it to the database and
  // the line holds a separate object.
  cafe->Articulo->Factor = 2;
  TLineaVenta* agua = Linea(*t, "AGUA", 3, 1);
  agua->Articulo->Factor = 2;
  agua->Articulo->Magnitud->PorCajas = true;
  // The quantity of 3 makes the difference visible: multiplied by it, the courses would drop to 97
  // and 95.5 instead of 99 and 98.5.
  TLineaVenta* menu = Linea(*t, "MENUX", 3, 12);
  menu->MenuTPV = std::make_unique<TMenuTPV>();
  menu->EsMenu = true;
  auto* g = new TGrupo();
  for (auto [codigo, factor] : {std::pair<const char*, double>{"SOPA", 1}, {"FILETE", 1.5}}) {
    TArticulo* a = g->Articulos.Nuevo();
    a->Codigo = codigo;
    a->Factor = factor;
  }
  menu->MenuTPV->Grupos.Add(g);

  // A plain line moves quantity times factor, 100 - 3 x 2 = 94. By boxes the factor is left out,
  // 100 - 3 = 97. In a menu each course moves by its own factor whatever the quantity, 100 - 1.5 =
  // 98.5 for FILETE.
  t->ActualizarStock(sql.get());
  EXPECT_DOUBLE_EQ(Stock("CAFE"), 94);    // 3 x factor 2
  EXPECT_DOUBLE_EQ(Stock("AGUA"), 97);    // sold by boxes: 3
  EXPECT_DOUBLE_EQ(Stock("SOPA"), 99);    // a menu moves its courses once
  EXPECT_DOUBLE_EQ(Stock("FILETE"), 98.5);
  // Undoing goes by the same rules with the opposite sign. If the two ever differed, for instance
  // in the factor of AGUA, the stock would not return to 100.
  t->DeshacerStock(sql.get());
  for (const char* a : {"CAFE", "AGUA", "SOPA", "FILETE"}) EXPECT_DOUBLE_EQ(Stock(a), 100) << a;

  // For a menu the sign of the quantity gives the direction of the move. The other lines are set
  // to 0 so that this step is about the courses alone.
  menu->CANTIDAD = -1;  // a returned menu gives its courses back once
  cafe->CANTIDAD = 0;
  agua->CANTIDAD = 0;
  t->ActualizarStock(sql.get());
  EXPECT_DOUBLE_EQ(Stock("SOPA"), 101);
  EXPECT_DOUBLE_EQ(Stock("FILETE"), 101.5);
}

// Each line records the rebate's whole amount generated so far (what the
// rebate row holds after that line), always from the same rebate when
// several match.
TEST_F(TicketDbTest, RebatesGiveEachLineTheGeneratedAmountOfTheOldestMatchingRebate) {
  Articulo("CAFE");
  // Rebate 5 is inserted before rebate 3, the reverse of their code order, so the choice of 3
  // cannot come from the order in which the rows were stored.
  db.Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL) "
          "VALUES (5, 'Nuevo', 77, '2026-01-01', '2026-12-31', 'CAFE', 1)");
  db.Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL) "
          "VALUES (3, 'Viejo', 77, '2026-01-01', '2026-12-31', 'CAFE', 1)");
  // The tiers pay 1 and 9 a unit, so the wrong rebate would show in the amount too: 5 units under
  // rebate 5 would give 45 instead of 5.
  for (int r : {3, 5}) {
    db.Exec("INSERT INTO RAPEL_TRAMO (RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA) VALUES (" +
            std::to_string(r) + ", 1, 0, 1000, " + (r == 3 ? "1" : "9") + ")");
  }
  auto t = Ticket(80);
  Linea(*t, "CAFE", 2, 1);
  Linea(*t, "CAFE", 3, 1);
  // Save comes first because the stock move writes the rebate's code and amount into the stored
  // lines.
  t->Save(sql.get());
  t->ActualizarStock(sql.get());
  auto c = db.NewQuery();
  c->SQL().Add("SELECT RAPEL_CODIGO, RAPEL_GENERADO FROM LINEAVENTA WHERE TICKET_=80 ORDER BY NUM_LIN");
  c->Open();
  std::vector<std::pair<int32_t, double>> filas;
  for (c->First(); !c->Eof(); c->Next()) {
    filas.emplace_back(c->Fields(0).AsInteger(), c->Fields(1).AsDouble());
  }
  ASSERT_EQ(filas.size(), 2u);
  EXPECT_EQ(filas[0].first, 3);
  EXPECT_EQ(filas[1].first, 3);
  // The ticket's 5 units sold at 1 a unit; both lines were stored before the
  // stock move, so each sees the whole sale.
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTE_GENERADO FROM RAPEL WHERE RAPEL_=3"), 5);
  EXPECT_DOUBLE_EQ(filas[0].second, 5);
  EXPECT_DOUBLE_EQ(filas[1].second, 5);

  // Undoing the stock move also clears the rebate from the lines, in both rows.
  t->DeshacerStock(sql.get());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_=80 AND RAPEL_CODIGO=0 AND RAPEL_GENERADO=0"), 2);
}

// The generated amount by the rebate's kind: 3 units of an article of 1.5
// litres, base 40 and VAT 8.4, under a tier of amount 2.
TEST_F(TicketDbTest, EachKindOfRebateGivesTheLineTheRebatesGeneratedAmount) {
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, LITROS) VALUES ('VINO', 'VINO', 1, 1.5)");
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('VINO', 'A1', 100)");
  struct Caso {
    int32_t tipo;
    double esperado;
  };
  // Kind 2 pays by litre: 3 x 1.5 x 2 = 9. Kind 3 takes 2 % of the base: 40 x 0.02 = 0.8. Kind 4
  // takes 2 % of base plus VAT: 48.4 x 0.02 = 0.968. Kind 7 generates nothing, yet the line still
  // records the rebate's code.
  const std::vector<Caso> casos = {{2, 9}, {3, 0.8}, {4, 0.968}, {7, 0}};
  int32_t numero = 90;
  for (const Caso& c : casos) {
    SCOPED_TRACE("type " + std::to_string(c.tipo));
    // The rebate is created again under the same code in each round, so the amount generated in
    // the round before has to go first.
    db.Exec("DELETE FROM LINEAVENTA");
    db.Exec("DELETE FROM RAPEL_TRAMO");
    db.Exec("DELETE FROM RAPEL");
    db.Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL) "
            "VALUES (6, 'Vino', 77, '2026-01-01', '2026-12-31', 'VINO', " + std::to_string(c.tipo) + ")");
    // Both limits are 0, and the 3 units are still expected to earn the tier's amount, so an upper
    // limit of 0 does not shut them out.
    db.Exec("INSERT INTO RAPEL_TRAMO (RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA) VALUES (6, 1, 0, 0, 2)");
    auto t = Ticket(++numero);
    TLineaVenta* l = Linea(*t, "VINO", 3, 40.0 / 3);
    // The base is set outright because 3 x (40.0 / 3) need not be exactly 40 in floating point.
    l->BASE = 40;
    l->IMPORTEIVA = 8.4;
    l->Articulo->Litros = 1.5;
    t->Save(sql.get());
    t->ActualizarStock(sql.get());
    // The same amount has to appear in three places: the line in memory, the rebate row and the
    // stored line.
    EXPECT_NEAR(l->RAPEL_GENERADO, c.esperado, 1e-9);
    EXPECT_NEAR(Valor("SELECT IMPORTE_GENERADO FROM RAPEL WHERE RAPEL_=6"), c.esperado, 1e-9);
    EXPECT_NEAR(Valor("SELECT RAPEL_GENERADO FROM LINEAVENTA WHERE TICKET_=" + std::to_string(numero)), c.esperado,
                1e-9);
    EXPECT_EQ(Valor("SELECT RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_=" + std::to_string(numero)), 6);
  }
}

// A stored header that cannot be read in full is reported under the
// document's name and key; what was read before the failing column stays.
TEST_F(TicketDbTest, AnUnreadableStoredHeaderIsReportedUnderTheDocumentsName) {
  db.Exec("INSERT INTO TICKET (TICKET_, SERIE_, TURNO) VALUES (12, 3, 5)");
  db.Exec("INSERT INTO FACTURA (FACTURA_, SERIE_, TURNO) VALUES (125, 3, 5)");
  auto c = db.NewQuery();
  // The select leaves out VENDEDOR_ and what follows it, which makes the read fail after the
  // number and the shift have been taken over.
  c->SQL().Add("SELECT TICKET_, TURNO FROM TICKET");
  c->Open();
  c->First();
  auto t = Ticket(0);
  t->SetDatos(c.get());
  EXPECT_EQ(t->Numero, 12);
  EXPECT_EQ(t->Turno->Numero, 5);
  c->Close();
  // The query is closed and its text cleared first, because Add appends to the SQL already there.
  c->SQL().Clear();
  c->SQL().Add("SELECT FACTURA_, TURNO FROM FACTURA");
  c->Open();
  c->First();
  TFacturaTPV f;
  // The invoice's select has no series column, so the series is set by hand for the key in the
  // message.
  f.Turno->Caja->Serie->SERIE_ = kSerie;
  f.SetDatos(c.get());
  EXPECT_EQ(f.Numero, 125);
  ASSERT_EQ(sink->Count(), 2u);
  EXPECT_EQ(sink->Entries()[0].caption, "Error");
  // A search backwards from position 0 can match just at the start, so this tests that the text
  // begins with the document's name and key.
  EXPECT_EQ(sink->Entries()[0].text.rfind("Consulta - Ticket " + ClaveTPV(*t) + "\n\n", 0), 0u)
      << sink->Entries()[0].text;
  EXPECT_NE(sink->Entries()[0].text.find("VENDEDOR_"), std::string::npos);
  EXPECT_EQ(sink->Entries()[1].text.rfind("Consulta - Factura TPV " + ClaveTPV(f) + "\n\n", 0), 0u)
      << sink->Entries()[1].text;
}

// A cancelled-line reference names a line by the number it was stored with;
// one that names no loaded line leaves no reference and the load goes on.
TEST_F(TicketDbTest, ACancelledLineReferenceIsMappedAndChecked) {
  Articulo("CAFE");
  auto t = Ticket(90);
  TLineaVenta* a = Linea(*t, "CAFE", 1, 1);
  TLineaVenta* b = Linea(*t, "CAFE", -1, 1);
  Linea(*t, "CAFE", 1, 1);
  b->LineaAnulada = a;
  t->Save(sql.get());
  // Stored lines are numbered from 0, so this is the third one, and 7 names no line of the ticket.
  db.Exec("UPDATE LINEAVENTA SET NUM_LIN_ANULADA = 7 WHERE TICKET_=90 AND NUM_LIN=2");
  auto r = Ticket(90);
  r->Consulta(q.get());
  EXPECT_TRUE(sink->Entries().empty());
  ASSERT_EQ(r->ContarLineas(), 3);
  // The stored number has to become a pointer to the line object loaded into r, not to the line a
  // of the ticket that was saved.
  EXPECT_EQ(r->GetLinea(1)->LineaAnulada, r->GetLinea(0));
  EXPECT_EQ(r->GetLinea(2)->LineaAnulada, nullptr);
}

TEST_F(TicketDbTest, TotalsApplyTheCustomersDiscountAndRound) {
  struct Caso {
    std::vector<std::pair<double, double>> lineas;  // base, VAT amount
    double pordto, bonificacion;
    double total, base, iva, apagar;
  };
  // In the second case 10 % comes off both sums: 30 gives 27, 6.3 gives 5.67, together 32.67. In
  // the third 10.006 is rounded to 10.01 before the rebate of 1 leaves 9.01. In the first, a
  // rebate of 2 on an empty ticket leaves -2 to pay, as the amount is not held at zero.
  const std::vector<Caso> casos = {
      {{}, 0, 2, 0, 0, 0, -2},
      {{{10, 2.1}, {20, 4.2}}, 10, 0, 32.67, 27, 5.67, 32.67},
      {{{10.006, 0}}, 0, 1, 10.01, 10.01, 0, 9.01},
  };
  for (const Caso& c : casos) {
    TTicket t;
    t.Cliente->DTO = c.pordto;
    t.BONIFICACION = c.bonificacion;
    for (auto [base, iva] : c.lineas) {
      auto* l = new TLineaVenta();
      l->BASE = base;
      l->IMPORTEIVA = iva;  // an article without code keeps its amounts
      t.Lineas->Add(l);
    }
    // No query is passed: the lines' articles have no code, and the totals come from amounts
    // already in memory.
    t.CalcularTotales(nullptr);
    EXPECT_NEAR(t.TOTAL, c.total, 1e-9);
    EXPECT_NEAR(t.SUBTOTAL, c.base, 1e-9);
    EXPECT_NEAR(t.CUANTIAIVA, c.iva, 1e-9);
    EXPECT_NEAR(t.APAGAR, c.apagar, 1e-9);
  }
}

}  // namespace
}  // namespace qv::business::testing

namespace qv::business::testing {
namespace {

class TicketAparcadoTest : public TicketDbTest {
 protected:
  // A parked header 500 of series 3, till 4, with two lines.
  void Aparcar() {
    // The header goes in by plain SQL so that the flags have known values, while the lines below
    // go through the ticket's own writer.
    db.Exec("INSERT INTO TICKET_APARCADO (TICKET_, SERIE_, CAJA_, CLIENTE_, ALMACEN_, ID, VALIDADO, "
            "IMPRESOBORRADOR, MAXORDENVIADO, NOMCLI) VALUES (500, 3, 4, 77, 'A1', '{G-500}', 'S', 'S', 2, 'Ana')");
    Articulo("CAFE");
    auto t = Ticket(500);
    Linea(*t, "CAFE", 2, 1.5);
    Linea(*t, "CAFE", 1, 1.5)->COMANDAIMPRESA = true;
    // The three parked fields form the key under which InsertarLineasAparcado writes, apart from
    // Numero and the till's own code, so they are set before the call.
    t->TicketAparcado = 500;
    t->SerieAparcado = 3;
    t->CajaAparcado = 4;
    t->InsertarLineasAparcado(sql.get());
  }
};

TEST_F(TicketAparcadoTest, AParkedTicketIsLoadedByNumberOrGuidWithItsKitchenState) {
  Aparcar();
  // The kitchen rows refer to the parked lines by number, 0 and 1. Their states are 1 and 3, and
  // the ticket as a whole reports the higher one, "3".
  db.Exec("INSERT INTO LINEACOMANDA (IDCOMANDA, TICKET_APARCADO, SERIE_APARCADO, CAJA_APARCADO, NUM_LIN, "
          "ESTADO_PREP) VALUES (1, 500, 3, 4, 0, 1)");
  db.Exec("INSERT INTO LINEACOMANDA (IDCOMANDA, TICKET_APARCADO, SERIE_APARCADO, CAJA_APARCADO, NUM_LIN, "
          "ESTADO_PREP) VALUES (1, 500, 3, 4, 1, 3)");
  auto t = Ticket(500);
  // The result is the number of lines loaded, not just a found flag: 2 here, and 1 for the
  // one-line ticket of the rewrite test further down.
  EXPECT_EQ(t->ConsultaAparcado(q.get()), 2);
  EXPECT_TRUE(t->Aparcado);
  EXPECT_EQ(t->ContarLineas(), 2);
  EXPECT_EQ(t->TicketAparcado, 500);
  EXPECT_EQ(t->CajaAparcado, 4);
  // The parked row's VALIDADO column is kept in ValidadoAparcado, so the ticket's own VALIDADO
  // stays false although 'S' was stored.
  EXPECT_TRUE(t->ValidadoAparcado);
  EXPECT_FALSE(t->VALIDADO);
  EXPECT_TRUE(t->IMPRESOBORRADOR);
  EXPECT_EQ(t->MAXORDENVIADO, 2);
  EXPECT_EQ(t->ESTADO_PREP, "3");
  EXPECT_EQ(t->ID, "{G-500}");
  EXPECT_TRUE(t->GetLinea(1)->COMANDAIMPRESA);

  // With number 0 the GUID is the only way to the row, and the load fills in the number found
  // there.
  auto g = Ticket(0);
  g->ID = "{G-500}";
  EXPECT_EQ(g->ConsultaAparcadoPorId(q.get()), 2);
  EXPECT_EQ(g->Numero, 500);
  // The ticket still holds the two lines of the successful load. A failed search has to clear them
  // and the parked mark, or the old content would pass for the result.
  g->ID = "{nadie}";
  EXPECT_EQ(g->ConsultaAparcadoPorId(q.get()), 0);
  EXPECT_FALSE(g->Aparcado);
  EXPECT_EQ(g->ContarLineas(), 0);

  // No kitchen order: state "0". A customer that no longer exists: not found.
  db.Exec("DELETE FROM LINEACOMANDA");
  EXPECT_EQ(t->ConsultaAparcado(q.get()), 2);
  EXPECT_EQ(t->ESTADO_PREP, "0");
  // The header row and its lines are still there, but a parked ticket whose customer is missing
  // counts as not found and is left empty.
  db.Exec("UPDATE TICKET_APARCADO SET CLIENTE_ = 999");
  EXPECT_EQ(t->ConsultaAparcado(q.get()), 0);
  EXPECT_FALSE(t->Aparcado);
  EXPECT_EQ(t->ContarLineas(), 0);
}

TEST_F(TicketAparcadoTest, AParkedTicketIsRewrittenUnderItsParkedKeyAndClosedIntoATicket) {
  Aparcar();
  auto t = Ticket(500);
  ASSERT_EQ(t->ConsultaAparcado(q.get()), 2);
  Linea(*t, "CAFE", 4, 1.5);
  t->Numero = 12;  // the caller renumbers; the parked row keeps its key
  // The link to a definitive ticket is checked when written: as 7 of series 3 does not exist, both
  // columns go NULL and the field in memory returns to 0.
  t->TICKET_DEF = 7;  // no such ticket
  t->SERIE_DEF = 3;
  // The stored order number keeps 16 bits: 70000 - 65536 = 4464, the value expected below.
  t->MAXORDENVIADO = 70000;
  // Half a day with no date part is noon of no particular day, which is stored as NULL.
  t->HORAIMPCUENTA = 0.5;
  EXPECT_EQ(t->ModificarAparcado(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA_APARCADO WHERE TICKET_=500 AND SERIE_=3 AND CAJA_=4"), 3);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET_APARCADO WHERE TICKET_=500 AND TICKET_DEF IS NULL AND SERIE_DEF IS "
                  "NULL AND HORAIMPCUENTA IS NULL AND NUMLINEAS=3"),
            1);
  EXPECT_EQ(Valor("SELECT MAXORDENVIADO FROM TICKET_APARCADO WHERE TICKET_=500"), 4464);
  EXPECT_EQ(t->TICKET_DEF, 0);
  EXPECT_EQ(t->Numero, 12);
  // The count covers the ticket's three lines, including the one already marked as printed when it
  // was parked.
  EXPECT_EQ(t->MarcarComandaImpresa(sql.get()), 3);

  // Saving a parked ticket closes it: the definitive rows are written under the new number 12,
  // while the parked header and lines are removed under their old key 500, which is why that key
  // is kept apart from Numero.
  t->Save(sql.get());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE TICKET_=12"), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_=12"), 3);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET_APARCADO"), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA_APARCADO"), 0);
  EXPECT_FALSE(t->Aparcado);

  auto n = Ticket(0);
  // Two calls in a row differ by one although nothing was stored in between. NuevoNumero, which
  // looks for a gap in the stored rows, would have given the same number twice.
  const int32_t a = n->NuevoIdAparcado(q.get());
  EXPECT_EQ(n->NuevoIdAparcado(q.get()), a + 1);
  EXPECT_EQ(n->Numero, a + 1);
}

// A header that cannot be read is reported, and the load does not pass it
// off as found.
TEST_F(TicketAparcadoTest, AnUnreadableParkedHeaderIsReported) {
  Aparcar();
  auto c = db.NewQuery();
  c->SQL().Add("SELECT TICKET_, TURNO FROM TICKET_APARCADO");
  c->Open();
  c->First();
  auto t = Ticket(0);
  // The select stops short of VENDEDOR_. The reader answers false for it, while the number read
  // before the failure stays in the ticket.
  EXPECT_FALSE(t->LeerCabeceraAparcado(c.get()));
  EXPECT_EQ(t->Numero, 500);
  ASSERT_EQ(sink->Count(), 1u);
  EXPECT_NE(sink->Entries()[0].text.find("VENDEDOR_"), std::string::npos);
}

}  // namespace
}  // namespace qv::business::testing

namespace qv::business::testing {
namespace {

// A header column of the parked and reserved tables: written from the
// ticket by the rewrite (set) and, where the load reads it back, read into
// the ticket (get, null when not read back).
struct ColumnaGuardada {
  std::string columna;
  // a and b differ so that a rewrite which skips the column is noticed. nulo is the value to be
  // stored as NULL and stays empty where the column has none.
  qv::Variant a, b, nulo;
  // The ticket is a parameter and not captured, so the same entry can write into one ticket and
  // read from another that was loaded afterwards.
  std::function<void(TTicket&, const qv::Variant&)> set;
  std::function<qv::Variant(const TTicket&)> get;
};

// The columns the parked and the reserved headers share, then those of one
// table alone (parked true: the parked ones).
std::vector<ColumnaGuardada> ColumnasGuardadas(bool aparcado) {
  using qv::Variant;
  auto fecha = [](int d) { return Variant::FromDateTime(qv::EncodeDateTime(2026, 5, d, 9, 30, 0)); };
  using D = double TTicket::*;
  // Builds an entry for a plain double field from a pointer to member, so that setter and getter
  // cannot refer to different fields. The pointer is captured by value because both functions
  // outlive this call.
  auto real = [](const char* c, double a, double b, D campo) {
    return ColumnaGuardada{c, a, b, {}, [campo](TTicket& t, const Variant& v) { t.*campo = v.ToDouble(); },
                           [campo](const TTicket& t) { return Variant(t.*campo); }};
  };
  std::vector<ColumnaGuardada> c = {
      {"TURNO", 2, 3, {}, [](TTicket& t, const Variant& v) { t.Turno->Numero = v.ToInt(); },
       [](const TTicket& t) { return Variant(t.Turno->Numero); }},
      {"VENDEDOR_", "V1", "V2", {}, [](TTicket& t, const Variant& v) { t.Vendedor->Vendedor = v.ToString(); },
       [](const TTicket& t) { return Variant(t.Vendedor->Vendedor); }},
      {"NOMVENDEDOR", "Luis", "Eva", {}, [](TTicket& t, const Variant& v) { t.Vendedor->Nombre = v.ToString(); },
       [](const TTicket& t) { return Variant(t.Vendedor->Nombre); }},
      {"ALMACEN_", "A1", "A2", {},
       [](TTicket& t, const Variant& v) { t.Turno->Caja->Almacen->SetCodigo(v.ToString()); },
       [](const TTicket& t) { return Variant(t.Turno->Caja->Almacen->GetCodigo()); }},
      {"FECHA_APERTURA", fecha(1), fecha(2), {},
       [](TTicket& t, const Variant& v) { t.Turno->FechaApertura = v.ToDateTime(); },
       [](const TTicket& t) { return Variant::FromDateTime(t.Turno->FechaApertura); }},
      {"CLIENTE_", 77, 78, {}, [](TTicket& t, const Variant& v) { t.Cliente->CLIENTE_ = v.ToInt(); },
       [](const TTicket& t) { return Variant(t.Cliente->CLIENTE_); }},
      {"LOCALIZADOR", "M01", "M02", "", [](TTicket& t, const Variant& v) { t.Localizador->Codigo = v.ToString(); },
       [](const TTicket& t) { return Variant(t.Localizador->Codigo); }},
      // Kind and diners go NULL with the locator.
      {"TIPOLOCALIZADOR", "MESA", "BARRA", "BARRA",
       [](TTicket& t, const Variant& v) { t.Localizador->Tipo = v.ToString(); },
       [](const TTicket& t) { return Variant(t.Localizador->Tipo); }},
      {"NCOMENSALES", 4, 6, 6, [](TTicket& t, const Variant& v) { t.Localizador->NComensales = v.ToInt(); },
       [](const TTicket& t) { return Variant(t.Localizador->NComensales); }},
      {"FECHAAPERTURA", fecha(3), fecha(4), {}, [](TTicket& t, const Variant& v) { t.FECHAAPERTURA = v.ToDateTime(); },
       [](const TTicket& t) { return Variant::FromDateTime(t.FECHAAPERTURA); }},
      {"FECHACIERRE", fecha(5), fecha(6), {}, [](TTicket& t, const Variant& v) { t.FECHACIERRE = v.ToDateTime(); },
       [](const TTicket& t) { return Variant::FromDateTime(t.FECHACIERRE); }},
      {"NOMCLI", "Ana", "Ana B", {}, [](TTicket& t, const Variant& v) { t.NOMCLI = v.ToString(); },
       [](const TTicket& t) { return Variant(t.NOMCLI); }},
      real("PORDTO", 1.5, 2.5, &TTicket::PORDTO),
      real("IMPORTEDTO", 1.1, 1.2, &TTicket::IMPORTEDTO),
      real("PORCOMI_VENDEDOR", 2.1, 2.2, &TTicket::PORCOMI_VENDEDOR),
      real("BASE", 3.1, 3.2, &TTicket::SUBTOTAL),
      real("CUANTIAIVA", 4.1, 4.2, &TTicket::CUANTIAIVA),
      real("CUANTIARECARGO", 5.1, 5.2, &TTicket::CUANTIARECARGO),
      real("IMPORTETOTAL", 6.1, 6.2, &TTicket::TOTAL),
      real("CONTADO", 7.1, 7.2, &TTicket::CONTADO),
      real("CUENTA", 7.3, 7.4, &TTicket::CUENTA),
      real("TARJETA", 8.1, 8.2, &TTicket::TARJETA),
      real("VALE", 9.1, 9.2, &TTicket::VALE),
      {"MARVINO", 12.5, 13.5, {}, [](TTicket& t, const Variant& v) { t.MARVINO = static_cast<float>(v.ToDouble()); },
       [](const TTicket& t) { return Variant(static_cast<double>(t.MARVINO)); }},
      {"HABITACION_MARVINO", "101", "102", {},
       [](TTicket& t, const Variant& v) { t.HABITACION_MARVINO = v.ToString(); },
       [](const TTicket& t) { return Variant(t.HABITACION_MARVINO); }},
      real("BASE1", 14.1, 14.2, &TTicket::BASE1),
      real("BASE2", 15.1, 15.2, &TTicket::BASE2),
      real("BASE3", 16.1, 16.2, &TTicket::BASE3),
      real("BASEEXENTA", 17.1, 17.2, &TTicket::BASEEXENTA),
      real("IMPORTEIVA1", 18.1, 18.2, &TTicket::IMPORTEIVA1),
      real("IMPORTEIVA2", 19.1, 19.2, &TTicket::IMPORTEIVA2),
      real("IMPORTEIVA3", 20.1, 20.2, &TTicket::IMPORTEIVA3),
      real("RECARGO1", 21.1, 21.2, &TTicket::RECARGO1),
      real("RECARGO2", 22.1, 22.2, &TTicket::RECARGO2),
      real("RECARGO3", 23.1, 23.2, &TTicket::RECARGO3),
      {"REFERENCIA", "R1", "R2", {}, [](TTicket& t, const Variant& v) { t.REFERENCIA = v.ToString(); },
       [](const TTicket& t) { return Variant(t.REFERENCIA); }},
  };
  // A reserved row stores the ticket's own till, whereas the parked one below takes it from
  // CajaAparcado. The reserved list ends here.
  if (!aparcado) {
    c.push_back({"CAJA_", 5, 6, {}, [](TTicket& t, const Variant& v) { t.Turno->Caja->Codigo = v.ToInt(); },
                 [](const TTicket& t) { return Variant(t.Turno->Caja->Codigo); }});
    return c;
  }
  // Flags are stored as "S" or "N". The setter takes anything other than "S" as false, and the
  // getter gives the letter back so that it can be compared as text.
  auto sn = [](const char* col, const char* a, const char* b, bool TTicket::*campo) {
    return ColumnaGuardada{col, a, b, {}, [campo](TTicket& t, const Variant& v) { t.*campo = v.ToString() == "S"; },
                           [campo](const TTicket& t) { return Variant(t.*campo ? "S" : "N"); }};
  };
  // The parked row is rewritten under the parked till.
  c.push_back({"CAJA_", 5, 6, {}, [](TTicket& t, const Variant& v) { t.CajaAparcado = v.ToInt(); },
               [](const TTicket& t) { return Variant(t.CajaAparcado); }});
  c.push_back(real("CAMBIO", 24.1, 24.2, &TTicket::CAMBIO));
  c.push_back(sn("IMPRESO", "S", "N", &TTicket::IMPRESO));
  // Runs from N to S, opposite to IMPRESO above, so a rewrite that crossed the two columns would
  // be noticed.
  c.push_back(sn("IMPRESOBORRADOR", "N", "S", &TTicket::IMPRESOBORRADOR));
  // The column takes its value from ValidadoAparcado, so a rewrite does not lose the state in
  // which the ticket was parked.
  c.push_back(sn("VALIDADO", "S", "N", &TTicket::ValidadoAparcado));
  c.push_back({"NUMCOMANDA", 27, 28, {}, [](TTicket& t, const Variant& v) { t.NUMCOMANDA = v.ToInt(); },
               [](const TTicket& t) { return Variant(t.NUMCOMANDA); }});
  // Definitive tickets 7/3 and 8/2 exist; 0 is none.
  c.push_back({"TICKET_DEF", 7, 8, 0, [](TTicket& t, const Variant& v) { t.TICKET_DEF = v.ToInt(); },
               [](const TTicket& t) { return Variant(t.TICKET_DEF); }});
  // Number and series go together as one reference: 7/3, then 8/2, then 0/0 for none. A pair such
  // as 7/2 would name no stored ticket, and both columns would go NULL.
  c.push_back({"SERIE_DEF", 3, 2, 0, [](TTicket& t, const Variant& v) { t.SERIE_DEF = v.ToInt(); },
               [](const TTicket& t) { return Variant(t.SERIE_DEF); }});
  c.push_back({"MAXORDENVIADO", 2, 5, {}, [](TTicket& t, const Variant& v) { t.MAXORDENVIADO = v.ToInt(); },
               [](const TTicket& t) { return Variant(t.MAXORDENVIADO); }});
  c.push_back({"HORAIMPCUENTA", fecha(7), fecha(8), Variant::FromDateTime(0.5),
               [](TTicket& t, const Variant& v) { t.HORAIMPCUENTA = v.ToDateTime(); },
               [](const TTicket& t) { return Variant::FromDateTime(t.HORAIMPCUENTA); }});
  // Written by the rewrite but not read back by the load, hence no getter. As with the time above,
  // 0.25 is a time without a date and is stored as NULL.
  c.push_back({"HORAENVORDEN", fecha(9), fecha(10), Variant::FromDateTime(0.25),
               [](TTicket& t, const Variant& v) { t.HORAENVORDEN = v.ToDateTime(); }, nullptr});
  c.push_back({"TFIDE_NUMERO_", "T1", "T2", "  ", [](TTicket& t, const Variant& v) { t.TFIDE_NUMERO_ = v.ToString(); },
               [](const TTicket& t) { return Variant(t.TFIDE_NUMERO_); }});
  // The points go NULL with the card.
  c.push_back({"TFIDE_MOV_PUNTOS", 30, 31, 31, [](TTicket& t, const Variant& v) { t.TFIDE_MOV_PUNTOS = v.ToInt(); },
               [](const TTicket& t) { return Variant(t.TFIDE_MOV_PUNTOS); }});
  return c;
}

// A ticket that was never parked has no parked row to rewrite: its rewrite
// is refused and reported, and nothing stored under key 0/0 is touched.
TEST_F(TicketDbTest, RewritingATicketNeverParkedIsRefused) {
  // These rows sit under the key that a ticket holds when it was never parked. A rewrite that went
  // ahead would replace the line with one of CAFE, which the two counts below would show.
  db.Exec("INSERT INTO TICKET_APARCADO (TICKET_, SERIE_, CLIENTE_) VALUES (0, 0, 77)");
  db.Exec("INSERT INTO LINEAVENTA_APARCADO (TICKET_, SERIE_, CAJA_, NUM_LIN) VALUES (0, 0, 0, 0)");
  Articulo("CAFE");
  auto t = Ticket(0);
  Linea(*t, "CAFE", 2, 1.5);
  ASSERT_EQ(t->TicketAparcado, 0);
  EXPECT_EQ(t->ModificarAparcado(sql.get()), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA_APARCADO"), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA_APARCADO WHERE ARTICULO_ = 'CAFE'"), 0);
  EXPECT_FALSE(t->Aparcado);
  EXPECT_EQ(sink->Count(), 1u);
}

// Each header column of a parked and of a reserved ticket goes through the
// rewrite, and the load reads back what was written.
TEST_F(TicketDbTest, ParkedAndReservedHeadersKeepEveryColumnThroughRewriteAndLoad) {
  // The second customer has to exist: the list switches CLIENTE_ to 78, and the parked load treats
  // a missing customer as not found.
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (78, 'Berta')");
  db.Exec("INSERT INTO TICKET (TICKET_, SERIE_) VALUES (7, 3)");
  db.Exec("INSERT INTO TICKET (TICKET_, SERIE_) VALUES (8, 2)");
  // The rewrites update an existing header and do not create one, so both rows are put in place
  // beforehand.
  db.Exec("INSERT INTO TICKET_APARCADO (TICKET_, SERIE_, CLIENTE_) VALUES (500, 3, 77)");
  db.Exec("INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (6)");
  Articulo("CAFE");
  for (bool aparcado : {true, false}) {
    SCOPED_TRACE(aparcado ? "parked" : "reserved");
    auto t = Ticket(aparcado ? 500 : 6);
    Linea(*t, "CAFE", 2, 1.5);
    t->TicketAparcado = 500;
    t->SerieAparcado = kSerie;
    const std::vector<ColumnaGuardada> columnas = ColumnasGuardadas(aparcado);
    std::vector<qv::testing::RoundTripColumn> viaje;
    for (const ColumnaGuardada& c : columnas) {
      // The setter is copied into the new function, while the ticket is captured by reference and
      // lives until the end of the round.
      auto set = c.set;
      viaje.push_back({c.columna, c.a, c.b, c.nulo, [set, &t](const qv::Variant& v) { set(*t, v); }});
    }
    // Returns nothing and checks the result itself, so it can serve as both the first and the
    // second writer of the round trip: here both passes rewrite the same row.
    auto reescribir = [&] { EXPECT_EQ(aparcado ? t->ModificarAparcado(sql.get()) : t->ModificarReservado(sql.get()), 1); };
    std::vector<std::pair<std::string, qv::Variant>> clave = {{"TICKET_", aparcado ? 500 : 6}};
    // A reserved ticket is found by its number alone, a parked one by number and series.
    if (aparcado) clave.emplace_back("SERIE_", kSerie);
    qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), aparcado ? "TICKET_APARCADO" : "TICKET_RESERVADO", clave);
    trip.Run(viaje, reescribir, reescribir);

    // The second values once more, then a fresh ticket loads them.
    for (const ColumnaGuardada& c : columnas) c.set(*t, c.b);
    reescribir();
    auto r = Ticket(aparcado ? 500 : 6);
    // Both give 1, for different reasons: the parked load counts its one line, the reserved load
    // tells that the ticket was found.
    EXPECT_EQ(aparcado ? r->ConsultaAparcado(q.get()) : r->ConsultaReservado(q.get()), 1);
    EXPECT_EQ(r->ContarLineas(), 1);
    EXPECT_EQ(sink->Count(), 0u);
    for (const ColumnaGuardada& c : columnas) {
      if (!c.get) continue;
      const qv::Variant leido = c.get(*r);
      // Text has to match exactly. Dates may differ by 1e-8 of a day, a little under a
      // millisecond. Integers go through the last branch as well, compared as doubles.
      if (c.b.IsString()) {
        EXPECT_EQ(leido.ToString(), c.b.ToString()) << c.columna;
      } else if (c.b.Type() == qv::VarType::DateTime) {
        EXPECT_NEAR(leido.ToDateTime(), c.b.ToDateTime(), 1e-8) << c.columna;
      } else {
        EXPECT_NEAR(leido.ToDouble(), c.b.ToDouble(), 1e-9) << c.columna;
      }
    }
  }
}

TEST_F(TicketDbTest, ReservedTicketsAreNumberedRewrittenLoadedAndDeleted) {
  struct Caso {
    std::vector<int> numeros;
    int32_t nuevo;
  };
  // Reserved tickets also take the first gap, in one sequence without series or till: 2 and 3 give
  // 1, while 1, 2, 4 and 5 give 3.
  for (const Caso& c : std::vector<Caso>{{{}, 1}, {{1, 2, 3}, 4}, {{2, 3}, 1}, {{1, 2, 4, 5}, 3}}) {
    db.Exec("DELETE FROM TICKET_RESERVADO");
    for (int n : c.numeros) db.Exec("INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (" + std::to_string(n) + ")");
    auto t = Ticket(0);
    EXPECT_EQ(t->NuevoNumeroReservado(q.get()), c.nuevo);
    EXPECT_EQ(t->Numero, c.nuevo);
  }
  db.Exec("DELETE FROM TICKET_RESERVADO");
  Articulo("CAFE");
  db.Exec("INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (6)");
  auto t = Ticket(6);
  t->REFERENCIA = "Encargo";
  t->NOMCLI = "Ana";
  Linea(*t, "CAFE", 2, 1.5);
  Linea(*t, "CAFE", 1, 1.5);
  EXPECT_EQ(t->ModificarReservado(sql.get()), 1);
  // No locator was set on this ticket, so its code and its kind are both NULL.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET_RESERVADO WHERE TICKET_=6 AND CAJA_=4 AND NUMLINEAS=2 AND "
                  "LOCALIZADOR IS NULL AND TIPOLOCALIZADOR IS NULL AND REFERENCIA='Encargo'"),
            1);
  // A second write without a reset numbers its rows on.
  t->EliminarLineasReservado(sql.get());
  // The rewrite stored its two lines as 0 and 1 and the ticket's count goes on from there.
  // Deleting the rows does not take it back, so these are stored as 2 and 3.
  t->InsertarLineasReservado(sql.get());
  EXPECT_EQ(Valor("SELECT MIN(NUM_LIN) FROM LINEAVENTA_RESERVADO WHERE TICKET_=6"), 2);

  auto r = Ticket(6);
  // The result is 1 although two lines are loaded, unlike the parked load, which returns the
  // number of lines.
  EXPECT_EQ(r->ConsultaReservado(q.get()), 1);
  ASSERT_EQ(r->ContarLineas(), 2);
  EXPECT_DOUBLE_EQ(r->GetLinea(0)->CANTIDAD, 2);
  EXPECT_EQ(r->REFERENCIA, "Encargo");
  EXPECT_EQ(r->Cliente->CLIENTE_, 77);

  auto nadie = Ticket(9);
  Linea(*nadie, "CAFE", 1, 1);
  // A reserved ticket that is not found leaves the lines in memory as they were, where the parked
  // load would have cleared them.
  EXPECT_EQ(nadie->ConsultaReservado(q.get()), 0);
  EXPECT_EQ(nadie->ContarLineas(), 1);

  // Removes the lines along with the header, including those numbered from 2.
  EXPECT_EQ(r->EliminarReservado(sql.get()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA_RESERVADO"), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET_RESERVADO"), 0);
}

TEST_F(TicketDbTest, AnUnreadableReservedHeaderIsReportedAndNotFound) {
  db.Exec("INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (6)");
  auto c = db.NewQuery();
  c->SQL().Add("SELECT TICKET_, TURNO FROM TICKET_RESERVADO");
  c->Open();
  c->First();
  auto t = Ticket(0);
  // Two columns are too few for the reader, so it reports once and answers false, with the number
  // already taken over. A load can then tell this row from one read in full.
  EXPECT_FALSE(t->LeerCabeceraReservado(c.get()));
  EXPECT_EQ(t->Numero, 6);
  EXPECT_EQ(sink->Count(), 1u);
}

}  // namespace
}  // namespace qv::business::testing

namespace qv::business::testing {
namespace {

class OfertasTicketTest : public TicketDbTest {
 protected:
  OfertasTicketTest() { Articulo("CAFE"); }
  // An offer takes three rows: the header with its kind, the conditions in the table of that kind,
  // and the detail that ties it to CAFE. tabla has to match tipo: OFERTA_DTO for 1, OFERTA_XY for
  // 2, OFERTA_VOL for 3. columnas and valores are two lists in the same order. The offer runs
  // through the whole of 2026, all day and on all seven weekdays.
  void Oferta(int codigo, const std::string& tabla, int tipo, const std::string& columnas,
              const std::string& valores) {
    const std::string n = std::to_string(codigo);
    db.Exec("INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION, ACUMULA_POR_ART) VALUES (" + n + ", " +
            std::to_string(tipo) + ", 'P" + n + "', 'S')");
    db.Exec("INSERT INTO " + tabla + " (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DIASEMANA, " + columnas +
            ") VALUES (" + n + ", '2026-01-01', '00:00:00', '2026-12-31', '23:59:59', '1111111', " + valores + ")");
    db.Exec("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, ARTICULO, APLICADTO) VALUES (" + n + ", '" +
            (tipo == 1 ? "DTO" : tipo == 2 ? "XY" : "VOL") + "', 'CAFE', 0)");
  }
};

TEST_F(OfertasTicketTest, AFixedPriceReachesTheOtherLinesOfTheArticle) {
  Oferta(1, "OFERTA_DTO", 1, "PRECIO, DTO", "1.0, 0");
  auto t = Ticket(1);
  Linea(*t, "CAFE", 2, 1.5);
  // This line is already cheaper than the offer, and its price still goes up from 0.8 to 1.0.
  Linea(*t, "CAFE", 1, 0.8);
  TLineaVenta* puntos = Linea(*t, "CAFE", 1, 1.5);
  puntos->TFIDE_PUNTOS_CANJEADOS = 10;
  t->AplicarOfertas(false, false, true, q.get());
  EXPECT_DOUBLE_EQ(t->GetLinea(0)->PRECIO, 1.0);
  EXPECT_DOUBLE_EQ(t->GetLinea(1)->PRECIO, 1.0);  // no comparison with its own price
  EXPECT_DOUBLE_EQ(t->GetLinea(2)->PRECIO, 1.5);  // points redeemed: never in offer
  ASSERT_NE(t->GetLinea(0)->Oferta, nullptr);
  EXPECT_EQ(t->GetLinea(0)->Oferta->Codigo, 1);
  EXPECT_EQ(t->GetLinea(0)->Oferta->CodigoPromocion, "P1");
  EXPECT_EQ(t->GetLinea(2)->Oferta, nullptr);
  EXPECT_EQ(t->BONIFICACION, 0);

  // Applying again gives the same lines.
  t->AplicarOfertas(false, false, true, q.get());
  // A second pass has to start from lines without offers, or it would add or split lines again.
  EXPECT_EQ(t->ContarLineas(), 3);
  // The result counts the lines that lost an offer: the two at the offer's price, not the one with
  // points.
  EXPECT_EQ(t->QuitarOfertas(), 2);
  EXPECT_EQ(t->GetLinea(0)->Oferta, nullptr);
  EXPECT_FALSE(t->GetLinea(0)->AfectadaOferta);
}

TEST_F(OfertasTicketTest, ThreeForTwoSplitsTheLineIntoAFreeUnitAndTwoPaidOnes) {
  // X is the number of units taken and Y the number paid for.
  Oferta(2, "OFERTA_XY", 2, "X, Y", "3, 2");
  auto t = Ticket(1);
  Linea(*t, "CAFE", 3, 2);
  t->AplicarOfertas(false, false, true, q.get());
  // The free unit becomes a line of its own with a 100 % discount, placed before the paid ones.
  // The paid line keeps the reference to the offer too, and the total is 2 x 2 = 4.
  ASSERT_EQ(t->ContarLineas(), 2);
  EXPECT_DOUBLE_EQ(t->GetLinea(0)->CANTIDAD, 1);
  EXPECT_DOUBLE_EQ(t->GetLinea(0)->DTO, 100);
  EXPECT_DOUBLE_EQ(t->GetLinea(1)->CANTIDAD, 2);
  EXPECT_DOUBLE_EQ(t->GetLinea(1)->DTO, 0);
  EXPECT_NE(t->GetLinea(1)->Oferta, nullptr);
  EXPECT_DOUBLE_EQ(t->TOTAL, 4);
}

// Whatever taxes the price holds come out of it as one division by their
// rates, and each tax is then its share of that base; a tax the price does
// not hold is added on the base. A customer who pays no surcharge has none,
// an exempt one no VAT.
TEST_F(OfertasTicketTest, PricesWithTaxesAreDividedOnceByTheRatesTheyHold) {
  TIva iva;
  iva.Iva = 21;
  iva.Recargo = 5.2;
  struct Caso {
    bool conIva, conRecargo;
    bool paga, exento;  // the customer pays the surcharge, is VAT-exempt
    double precio;
    double base, cuotaIva, cuotaRecargo;
  };
  // With both taxes in the price, 126.2 / (1 + 0.21 + 0.052) = 100. With VAT alone in it, 126.2 /
  // 1.21 is the base and 5.2 % of that is added on top. For an exempt customer the VAT rate counts
  // as 0 even when prices include it, so 105.2 / 1.052 = 100.
  const std::vector<Caso> casos = {
      {true, true, true, false, 126.2, 100, 21, 5.2},
      {true, false, true, false, 126.2, 126.2 / 1.21, 126.2 - 126.2 / 1.21, 126.2 / 1.21 * 0.052},
      {false, false, true, false, 126.2, 126.2, 126.2 * 0.21, 126.2 * 0.052},
      // The surcharge in the price, the VAT not: the VAT is taken on the
      // base without the surcharge.
      {false, true, true, false, 105.2, 100, 21, 5.2},
      // A customer without the surcharge: the price holds none of it.
      {false, true, false, false, 105.2, 105.2, 105.2 * 0.21, 0},
      {true, true, false, false, 121, 100, 21, 0},
      // An exempt customer pays no VAT, whatever the price holds.
      {false, true, true, true, 105.2, 100, 0, 5.2},
      {true, true, true, true, 105.2, 100, 0, 5.2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.conIva ? "V" : "-") + (c.conRecargo ? "R" : "-") + (c.paga ? " pays" : "") +
                 (c.exento ? " exempt" : ""));
    auto t = Ticket(1);
    t->Cliente->CONRECARGO = c.paga;
    t->Cliente->EXENTOIVA = c.exento;
    TLineaVenta* l = Linea(*t, "CAFE", 1, c.precio);
    l->Articulo->Iva = &iva;
    t->AplicarOfertas(c.conIva, c.conRecargo, false, q.get());
    EXPECT_NEAR(l->BASE, c.base, 1e-9);
    EXPECT_NEAR(l->IMPORTEIVA, c.cuotaIva, 1e-9);
    EXPECT_NEAR(l->IMPORTERECARGO, c.cuotaRecargo, 1e-9);
    // The rates on the line follow the customer as the amounts do: 0 for a tax that the customer
    // does not pay.
    EXPECT_DOUBLE_EQ(l->IVA, c.exento ? 0 : 21);
    EXPECT_DOUBLE_EQ(l->RECARGO, c.paga ? 5.2 : 0);
    // Base and taxes make up the price the line was sold at.
    EXPECT_NEAR(t->TOTAL, std::round((c.base + c.cuotaIva + c.cuotaRecargo) * 100) / 100, 1e-9);
    // iva is a local object shared by the cases, so the article lets go of it before the ticket is
    // destroyed.
    l->Articulo->Iva = nullptr;
  }
}

TEST_F(OfertasTicketTest, AVolumeOfferCountsTruncatedQuantities) {
  // The offer asks for at least 3 units and gives 10 % off. The upper limit of 0 does not keep the
  // lines out.
  Oferta(3, "OFERTA_VOL", 3, "VOLVENTAMIN, VOLVENTAMAX, DTO, PRECIO", "3, 0, 10, 0");
  auto t = Ticket(1);
  Linea(*t, "CAFE", 2.5, 2);
  Linea(*t, "CAFE", 1, 2);
  t->AplicarOfertas(false, false, true, q.get());
  EXPECT_DOUBLE_EQ(t->GetLinea(0)->DTO, 10);
  EXPECT_DOUBLE_EQ(t->GetLinea(1)->DTO, 10);
  // In whole units 2 + 1 = 3 just reaches the minimum, but the amounts use the full quantities:
  // 2.5 x 2 x 0.9 = 4.5 and 1 x 2 x 0.9 = 1.8, together 6.3.
  EXPECT_NEAR(t->TOTAL, 6.3, 1e-9);
}

}  // namespace
}  // namespace qv::business::testing
