// Rebates stored, loaded and computed over the customer's delivery notes,
// tickets and invoices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Rapel.h"
#include "business/commercial/tests/TablasVentaTest.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaAlmacen.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/NumberText.h"

namespace qv::business::testing {
namespace {

// Arguments are lower bound, upper bound and amount; an upper bound of 0 leaves the tier open. The
// tests hand the new tier straight to Tramos.Add and do not delete it.
TRapelTramo* Tramo(double ini, double fin, double cuantia) {
  auto* t = new TRapelTramo();
  t->SetUdsInicial(ini);
  t->SetUdsFinal(fin);
  t->SetCuantia(cuantia);
  return t;
}

TEST(RapelCuantiaTest, TheFirstTierOverTheLowerBoundAndUpToTheUpperOneGivesTheAmount) {
  struct Caso {
    std::vector<std::vector<double>> tramos;  // lower, upper, amount
    double total;
    double cuantia;
  };
  // A tier matches when the total is above its lower bound and, unless the upper bound is 0, not
  // above that one. 100 therefore stays in the first tier and gives 1, while 100.5 falls to the
  // open one and gives 2. A total that no tier covers, such as 25 against 10 to 20, gives 0.
  const std::vector<Caso> casos = {
      {{{0, 100, 1}, {100, 0, 2}}, 100, 1},    // the upper bound belongs to the tier
      {{{0, 100, 1}, {100, 0, 2}}, 100.5, 2},  // open upper bound
      {{{0, 100, 1}, {100, 0, 2}}, 0, 0},      // the lower bound does not
      {{{0, 100, 1}, {50, 200, 3}}, 60, 1},    // overlapping: the first in list order
      {{{50, 200, 3}, {0, 100, 1}}, 60, 3},
      {{{10, 20, 4}}, 25, 0},
      {{}, 5, 0},
  };
  for (const Caso& c : casos) {
    TRapel r;
    for (const auto& t : c.tramos) r.Tramos.Add(Tramo(t[0], t[1], t[2]));
    EXPECT_DOUBLE_EQ(r.CuantiaTramo(c.total), c.cuantia) << "total " << c.total;
  }
}

TEST(RapelCuantiaTest, TheLineShareFollowsTheRebateType) {
  // Units and litres multiply the amount, net and gross take it as a percentage: 3 × 2 = 6, 3 ×
  // 1.5 × 2 = 9, 40 × 2 / 100 = 0.8 and (40 + 8.4) × 2 / 100 = 0.968. Type numbers outside the
  // four constants give 0.
  struct Caso {
    int32_t tipo;
    double esperado;
  };
  // Tier amount 2 for the quantity sold 50; the line: 3 units of an article
  // of 1.5 litres, base 40, VAT 8.4.
  const std::vector<Caso> casos = {
      {TRapel::kTipoUnidades, 6}, {TRapel::kTipoLitros, 9},  {TRapel::kTipoNeto, 0.8},
      {TRapel::kTipoBruto, 0.968}, {7, 0},                     {0, 0},
  };
  TLineaAlmacen linea;
  linea.SetCantidad(3);
  linea.BASE = 40;
  linea.SetImporteIva(8.4);
  linea.Articulo->SetLitros(1.5);
  for (const Caso& c : casos) {
    TRapel r;
    r.Tramos.Add(Tramo(0, 0, 2));
    r.TipoRapel = c.tipo;
    // The tier is chosen by the total quantity sold, not by the quantity of the line, so it has to
    // be set before ImporteLinea is asked.
    r.SetCantidadVendida(50);
    EXPECT_NEAR(r.ImporteLinea(linea), c.esperado, 1e-9) << "type " << c.tipo;
  }
}

// The customer's sales over the three sources of the rebate calculation.
class RapelCalculoTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    // The sales tables must exist before the first insert below.
    AsegurarTablasVenta(db);
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (77, 'Bodegas Sur')");
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (78, 'Otro')");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FAMILIA_, SUBFAMILIA_, LITROS) VALUES "
            "('VINO', 'Vino', 'BEB', 'TINT', 0.75)");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FAMILIA_, SUBFAMILIA_, LITROS) VALUES "
            "('AGUA', 'Agua', 'BEB', 'AGUA', 1.5)");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FAMILIA_, SUBFAMILIA_, LITROS) VALUES "
            "('PAN', 'Pan', 'ALI', 'PANE', 0)");
    // Delivery notes: one in the period that moved stock, one that did not,
    // one outside the period, one order, one of another customer.
    db.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
            "VALUES (10, 1, 1, 77, '2026-03-01 10:00', 'S')");
    db.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
            "VALUES (10, 1, 2, 77, '2026-03-02', 'N')");
    db.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
            "VALUES (10, 1, 3, 77, '2027-01-02', 'S')");
    db.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
            "VALUES (9, 1, 1, 77, '2026-03-01', 'S')");
    db.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, STOCK) "
            "VALUES (10, 1, 4, 78, '2026-03-01', 'S')");
    // Inserts one line into any of the three line tables. Key names and key values are matched by
    // position, so both lists need the same length, and the values go into the SQL unquoted. The
    // VAT column is a parameter because delivery note lines call it IMPORTEIVA while ticket and
    // invoice lines call it CUANTIAIVA.
    const auto linea = [this](const char* tabla, std::vector<std::string> claves,
                              std::vector<std::string> valores, const char* articulo,
                              const char* familia, const char* subfamilia, double cantidad,
                              double base, double iva, const char* columnaIva) {
      std::vector<std::pair<std::string, std::string>> filas;
      for (size_t i = 0; i < claves.size(); ++i) filas.emplace_back(claves[i], valores[i]);
      filas.emplace_back("ARTICULO_", std::string("'") + articulo + "'");
      filas.emplace_back("FAMILIA_", std::string("'") + familia + "'");
      filas.emplace_back("SUBFAMILIA_", std::string("'") + subfamilia + "'");
      filas.emplace_back("CANTIDAD", qv::RealToText(cantidad));
      filas.emplace_back("BASE", qv::RealToText(base));
      filas.emplace_back(columnaIva, qv::RealToText(iva));
      InsertarFila(db, tabla, filas);
    };
    // The type and number tie the line to its SALIDAALMACEN header; the series is 1 throughout.
    const auto salida = [&linea](int tipo, int numero, int lin, const char* art, const char* fam,
                                 const char* sub, double cantidad, double base, double iva) {
      linea("LINEASALIDA", {"TIPO_", "SERIE_", "NUMERO_", "NUM_LIN"},
            {std::to_string(tipo), "1", std::to_string(numero), std::to_string(lin)}, art, fam,
            sub, cantidad, base, iva, "IMPORTEIVA");
    };
    // All four notes get the same wine line but only note 1 may count. Each filter that failed, on
    // stock, period or customer, would add 10 units to the expected sum.
    for (int n : {1, 2, 3, 4}) salida(10, n, 0, "VINO", "BEB", "TINT", 10, 100, 21);
    // The order carries 1000 units, so counting type 9 together with the delivery notes would be
    // obvious in the result.
    salida(9, 1, 0, "VINO", "BEB", "TINT", 1000, 1, 1);
    salida(10, 1, 1, "AGUA", "BEB", "AGUA", 4, 8, 0.8);
    salida(10, 1, 2, "PAN", "ALI", "PANE", 2, 3, 0.3);
    // A ticket in the period, one outside it.
    InsertarFila(db, "TICKET", {{"TICKET_", "1"}, {"SERIE_", "2"}, {"CAJA_", "1"},
                                {"CLIENTE_", "77"}, {"FECHA_APERTURA", "'2026-06-30 23:00'"}});
    InsertarFila(db, "TICKET", {{"TICKET_", "2"}, {"SERIE_", "2"}, {"CAJA_", "1"},
                                {"CLIENTE_", "77"}, {"FECHA_APERTURA", "'2025-12-31'"}});
    const std::vector<std::string> claveVenta = {"TICKET_", "SERIE_", "CAJA_", "NUM_LIN"};
    linea("LINEAVENTA", claveVenta, {"1", "2", "1", "0"}, "VINO", "BEB", "TINT", 6, 60, 12.6,
          "CUANTIAIVA");
    // This ticket is dated the day before the period begins, and its 500 units must stay out.
    linea("LINEAVENTA", claveVenta, {"2", "2", "1", "0"}, "VINO", "BEB", "TINT", 500, 1, 1,
          "CUANTIAIVA");
    // An invoice in the period.
    db.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_, FECHA_APERTURA) VALUES "
            "(3, 1, 77, '2026-12-31')");
    // The invoice dated 31 December falls on the last day of the period, so its lines also prove
    // that the end date is included.
    const std::vector<std::string> claveFactura = {"FACTURA_", "SERIE_", "NUM_LIN"};
    linea("LINEAFACTURA", claveFactura, {"1", "3", "0"}, "VINO", "BEB", "TINT", 4, 40, 8.4,
          "CUANTIAIVA");
    linea("LINEAFACTURA", claveFactura, {"1", "3", "1"}, "AGUA", "BEB", "AGUA", 2, 4, 0.4,
          "CUANTIAIVA");
  }

  // Stores a rebate of customer 77 for the year 2026 with two tiers: amount 1 above 0 and up to
  // 20, amount 2 above 20 with no upper limit.
  void GuardarRapel(int codigo, int tipo, const std::string& articulo, const std::string& familia,
                    const std::string& subfamilia) {
    // An empty code is stored as NULL, which means no restriction on that level.
    auto cod = [](const std::string& s) { return s.empty() ? std::string("NULL") : "'" + s + "'"; };
    // The insert is positional, and the table has the subfamily before the family, the reverse of
    // the parameter order. The paid amount 5 is a fixed value that a later test expects to find
    // untouched.
    db.Exec("INSERT INTO RAPEL VALUES (" + std::to_string(codigo) +
            ", 'Anual', 77, '2026-01-01', '2026-12-31', 'ANUAL', " + cod(articulo) + ", " +
            cod(subfamilia) + ", " + cod(familia) + ", " + std::to_string(tipo) +
            ", 0, 5, 'REF', 0, 'N')");
    db.Exec("INSERT INTO RAPEL_TRAMO VALUES (" + std::to_string(codigo) + ", 1, 0, 20, 1)");
    db.Exec("INSERT INTO RAPEL_TRAMO VALUES (" + std::to_string(codigo) + ", 2, 20, 0, 2)");
  }
};

TEST_F(RapelCalculoTest, MeasuresTheCustomersSalesInThePeriodOverTheThreeSources) {
  // The narrowest wins between article and family: the first case names VINO and also ALI and
  // PANE, and still counts the wine only. A family in turn wins over a subfamily, since BEB with
  // TINT also counts the water. The amount comes from the tier the total falls in: 20 units × 1 =
  // 20, 26 × 2 = 52, and 200 net at 2 per cent = 4.
  struct Caso {
    const char* nombre;
    int tipo;
    std::string articulo, familia, subfamilia;
    double cantidadVendida;
    double importe;
  };
  // Wine in the period: note 10 (base 100, VAT 21), ticket 6 (60, 12.6),
  // invoice 4 (40, 8.4) = 20 units, 15 litres, net 200, gross 242.
  const std::vector<Caso> casos = {
      {"units of the article", TRapel::kTipoUnidades, "VINO", "ALI", "PANE", 20, 20},
      {"litres of the article", TRapel::kTipoLitros, "VINO", "", "", 15, 15},
      {"net of the article", TRapel::kTipoNeto, "VINO", "", "", 200, 4},
      {"gross of the article", TRapel::kTipoBruto, "VINO", "", "", 242, 4.84},
      // Family BEB: the wine plus water (note 4 and invoice 2) = 26 units.
      {"units of the family", TRapel::kTipoUnidades, "", "BEB", "TINT", 26, 52},
      {"units of the subfamily", TRapel::kTipoUnidades, "", "", "AGUA", 6, 6},
      // Everything: 26 units and 2 of bread.
      {"all sales", TRapel::kTipoUnidades, "", "", "", 28, 56},
  };
  int codigo = 1;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each case stores its rebate under a new code, because the earlier ones stay in the table.
    GuardarRapel(codigo, c.tipo, c.articulo, c.familia, c.subfamilia);
    auto q = db.NewQuery();
    TRapel r;
    r.SetCodigo(codigo);
    ASSERT_EQ(r.Consulta(q.get()), 1);
    ASSERT_EQ(r.Tramos.Count(), 2);
    r.CalcularImporteGenerado(q.get());
    EXPECT_NEAR(r.CantidadVendida, c.cantidadVendida, 1e-6);
    EXPECT_NEAR(r.ImporteGenerado, c.importe, 1e-6);

    // A second object reads the row again, which shows that the calculation stored its results and
    // did not only set them in memory.
    TRapel leido;
    leido.SetCodigo(codigo);
    ASSERT_EQ(leido.Consulta(q.get()), 1);
    EXPECT_NEAR(leido.CantidadVendida, c.cantidadVendida, 1e-4);
    EXPECT_NEAR(leido.ImporteGenerado, c.importe, 1e-4);
    ++codigo;
  }
}

TEST_F(RapelCalculoTest, AnUnknownTypeGeneratesNothingAndKeepsTheQuantitySold) {
  // 9 is not one of the four rebate types.
  GuardarRapel(1, 9, "VINO", "", "");
  auto q = db.NewQuery();
  TRapel r;
  r.SetCodigo(1);
  ASSERT_EQ(r.Consulta(q.get()), 1);
  r.SetCantidadVendida(33);
  r.SetImporteGenerado(12);
  r.CalcularImporteGenerado(q.get());
  // The 12 set before is replaced by 0, while the 33 stays, as no quantity can be measured for
  // such a type.
  EXPECT_EQ(r.ImporteGenerado, 0);
  EXPECT_EQ(r.CantidadVendida, 33);
}

// The calculation writes only its two results: the header's other columns
// keep their stored values and the tiers stay.
TEST_F(RapelCalculoTest, WritesOnlyTheAmountGeneratedAndTheQuantitySold) {
  GuardarRapel(1, TRapel::kTipoUnidades, "VINO", "", "");
  auto q = db.NewQuery();
  TRapel r;
  r.SetCodigo(1);
  ASSERT_EQ(r.Consulta(q.get()), 1);
  // Name, paid amount and tiers are now different in memory from what is stored, so anything
  // written beyond the two results would show when the rebate is read again.
  r.Nombre = "cambiado en memoria";
  r.ImportePagado = 99;
  r.Tramos.Clear();
  r.Tramos.Add(Tramo(0, 0, 3));
  r.CalcularImporteGenerado(q.get());
  // The tiers in memory are the ones used: 20 units × 3 = 60. The stored first tier would have
  // given 20.
  EXPECT_DOUBLE_EQ(r.ImporteGenerado, 60);
  EXPECT_EQ(db.Count("RAPEL_TRAMO"), 2);

  TRapel leido;
  leido.SetCodigo(1);
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Nombre, "Anual");
  EXPECT_DOUBLE_EQ(leido.ImportePagado, 5);
  EXPECT_DOUBLE_EQ(leido.ImporteGenerado, 60);
  ASSERT_EQ(leido.Tramos.Count(), 2);
  EXPECT_DOUBLE_EQ(leido.Tramos[1]->Cuantia, 2);
}

// The headers and the article of the ERP may carry columns named as the line
// columns the sums read; every sum names its line table, so such a column
// neither makes the query ambiguous nor gets summed in place of the line's.
TEST_F(RapelCalculoTest, HeaderColumnsNamedAsTheLineColumnsDoNotDisturbTheSums) {
  // Ends the transaction of the setup, so the table changes below start without pending work on
  // those tables.
  db.Tr().Commit();
  for (const char* tabla : {"SALIDAALMACEN", "TICKET", "FACTURA", "ARTICULO", "CLIENTE"}) {
    for (const char* columna : {"CANTIDAD", "BASE", "IMPORTEIVA", "CUANTIAIVA"}) {
      auto q = db.NewQuery();
      // RDB$RELATION_FIELDS is Firebird's own catalogue with one row per table column. It is asked
      // first because adding a column that is already there would fail.
      q->SQL().Add("SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T "
                   "AND RDB$FIELD_NAME = :C");
      q->ParamByName("T").SetString(tabla);
      q->ParamByName("C").SetString(columna);
      q->Open();
      const bool existe = q->FieldByName("N").AsInteger() > 0;
      q->Close();
      if (!existe) {
        db.Exec(std::string("ALTER TABLE ") + tabla + " ADD " + columna +
                " DOUBLE PRECISION DEFAULT 1000");
      }
    }
  }
  // Firebird puts table changes into effect on commit, so the new columns cannot be used in the
  // update below before this.
  db.Tr().Commit();
  for (const char* tabla : {"SALIDAALMACEN", "TICKET", "FACTURA", "ARTICULO", "CLIENTE"}) {
    // The default serves rows inserted later; the update reaches the rows already present, and
    // also columns that existed before. With 1000 in each of them, a sum over the wrong table
    // would be far from the expected figures.
    db.Exec(std::string("UPDATE ") + tabla +
            " SET CANTIDAD = 1000, BASE = 1000, IMPORTEIVA = 1000, CUANTIAIVA = 1000");
  }
  struct Caso {
    int tipo;
    double cantidadVendida;
  };
  // Wine in the period: 20 units, 15 litres, net 200, gross 242.
  const std::vector<Caso> casos = {{TRapel::kTipoUnidades, 20},
                                   {TRapel::kTipoLitros, 15},
                                   {TRapel::kTipoNeto, 200},
                                   {TRapel::kTipoBruto, 242}};
  int codigo = 1;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    GuardarRapel(codigo, c.tipo, "VINO", "", "");
    auto q = db.NewQuery();
    TRapel r;
    r.SetCodigo(codigo);
    ASSERT_EQ(r.Consulta(q.get()), 1);
    // An ambiguous column name would appear here as a database error, a wrongly chosen one in the
    // quantity checked next.
    ASSERT_NO_THROW(r.CalcularImporteGenerado(q.get()));
    EXPECT_NEAR(r.CantidadVendida, c.cantidadVendida, 1e-6);
    ++codigo;
  }
}

// A failing write reaches the caller and leaves the stored rebate, tiers
// included, as it was.
TEST_F(RapelCalculoTest, AFailureReachesTheCallerAndLeavesTheRebateStored) {
  GuardarRapel(1, TRapel::kTipoUnidades, "VINO", "", "");
  db.Exec("CREATE EXCEPTION E_RAPEL_CERRADO 'rapel cerrado'");
  // The trigger makes every UPDATE of RAPEL fail. The calculation can still read the sales and
  // compute, and breaks only when it stores the result.
  db.Exec("CREATE TRIGGER RAPEL_BU_TEST FOR RAPEL BEFORE UPDATE AS BEGIN EXCEPTION "
          "E_RAPEL_CERRADO; END");
  // The trigger takes effect with this commit, which also makes the stored rebate and its tiers
  // permanent before the failing call.
  db.Tr().Commit();
  auto q = db.NewQuery();
  TRapel r;
  r.SetCodigo(1);
  ASSERT_EQ(r.Consulta(q.get()), 1);
  EXPECT_THROW(r.CalcularImporteGenerado(q.get()), qv::db::EIBError);
  EXPECT_EQ(db.Count("RAPEL_TRAMO"), 2);

  // A rebate without a customer has no sales to measure, so the call throws instead of storing a
  // zero.
  TRapel sinCliente;
  EXPECT_THROW(sinCliente.CalcularImporteGenerado(q.get()), qv::Exception);
}

TEST_F(RapelCalculoTest, SaveAndConsultaRoundTripEveryColumnAndRenumberTheTiers) {
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TRapel r;
  r.Limpiar();
  r.SetCodigo(8);
  r.Nombre = "Rappel vino";
  // The customer is given by code only. Article and subfamily are not set, and must be stored as
  // NULL.
  r.Cliente = std::make_unique<TCliente>();
  r.Cliente->SetCliente(77);
  r.FechaIni = qv::EncodeDate(2026, 2, 1);
  r.FechaFin = qv::EncodeDate(2026, 11, 30);
  r.Periodicidad = "TRIMESTRAL";
  r.Familia = std::make_unique<TFamilia>();
  r.Familia->SetCodigo("BEB");
  r.TipoRapel = TRapel::kTipoLitros;
  r.ImporteGenerado = 12.5;
  r.ImportePagado = 7.25;
  r.ReferenciaPago = "TRF-9";
  r.CantidadVendida = 321;
  r.Cerrado = true;
  // The list is emptied so that it holds exactly the two tiers added next.
  r.Tramos.Clear();
  r.Tramos.Add(Tramo(0, 10.9, 1.5));
  r.Tramos.Add(Tramo(10.9, 0, 2.5));
  // The numbers 7 and 3 are neither consecutive nor in list order. Saving replaces them with the
  // position in the list, so they must come back as 1 and 2.
  r.Tramos[0]->SetTramo(7);
  r.Tramos[1]->SetTramo(3);
  EXPECT_EQ(r.Save(sql.get()), 1);
  EXPECT_EQ(r.Nuevo, 0);

  auto& fila = Abrir("SELECT * FROM RAPEL WHERE RAPEL_ = 8");
  EXPECT_EQ(fila.FieldByName("NOMBRE").AsString(), "Rappel vino");
  EXPECT_EQ(fila.FieldByName("CLIENTE_").AsInteger(), 77);
  EXPECT_DOUBLE_EQ(fila.FieldByName("FECHAINI").AsDateTime(), qv::EncodeDate(2026, 2, 1));
  EXPECT_DOUBLE_EQ(fila.FieldByName("FECHAFIN").AsDateTime(), qv::EncodeDate(2026, 11, 30));
  EXPECT_EQ(fila.FieldByName("PERIODICIDAD").AsString(), "TRIMESTRAL");
  EXPECT_TRUE(fila.FieldByName("ARTICULO_").IsNull());
  EXPECT_TRUE(fila.FieldByName("SUBFAMILIA_").IsNull());
  EXPECT_EQ(fila.FieldByName("FAMILIA_").AsString(), "BEB");
  // 2 is the stored number of kTipoLitros, so changing that constant would give existing rows
  // another meaning.
  EXPECT_EQ(fila.FieldByName("TIPO_RAPEL").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(fila.FieldByName("IMPORTE_GENERADO").AsFloat(), 12.5);
  EXPECT_DOUBLE_EQ(fila.FieldByName("IMPORTE_PAGADO").AsFloat(), 7.25);
  EXPECT_EQ(fila.FieldByName("REFERENCIA_PAGO").AsString(), "TRF-9");
  EXPECT_DOUBLE_EQ(fila.FieldByName("CANTIDAD_VENDIDA").AsFloat(), 321);
  EXPECT_EQ(fila.FieldByName("CERRADO").AsString(), "S");
  fila.Close();

  TRapel leido;
  leido.SetCodigo(8);
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  ASSERT_NE(leido.Cliente, nullptr);
  EXPECT_EQ(leido.Cliente->NOMBRE, "Bodegas Sur");  // loaded, not only coded
  ASSERT_EQ(leido.Tramos.Count(), 2);
  EXPECT_EQ(leido.Tramos[0]->Tramo, 1);
  EXPECT_EQ(leido.Tramos[0]->Rapel, 8);
  EXPECT_DOUBLE_EQ(leido.Tramos[0]->UdsFinal, 10);  // the fraction dropped
  // The second tier had the lower number, 3 against 7, yet it stays second with its amount 2.5:
  // the list order decides, not the old numbers.
  EXPECT_EQ(leido.Tramos[1]->Tramo, 2);
  EXPECT_DOUBLE_EQ(leido.Tramos[1]->Cuantia, 2.5);

  // Update rewrites the header and the tiers; Eliminar removes both.
  leido.Nombre = "Otro nombre";
  // Two tiers are stored and one is left in memory, so Update has to delete the surplus row as
  // well as write the new one.
  leido.Tramos.Clear();
  leido.Tramos.Add(Tramo(0, 0, 4));
  EXPECT_EQ(leido.Update(sql.get()), 1);
  EXPECT_EQ(leido.Actualizado, 1);
  TRapel otra;
  // The rebate is read into a fresh object, so the checks see the database and not what leido
  // still holds.
  otra.SetCodigo(8);
  ASSERT_EQ(otra.Consulta(q.get()), 1);
  EXPECT_EQ(otra.Nombre, "Otro nombre");
  ASSERT_EQ(otra.Tramos.Count(), 1);
  EXPECT_DOUBLE_EQ(otra.Tramos[0]->Cuantia, 4);
  EXPECT_EQ(otra.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("RAPEL"), 0);
  EXPECT_EQ(db.Count("RAPEL_TRAMO"), 0);

  // A rebate without stored tiers keeps the ones it had.
  TRapel vacio;
  vacio.SetCodigo(8);
  EXPECT_EQ(vacio.CargarTramos(q.get(), 8), 0);
  EXPECT_EQ(vacio.Tramos.Count(), 0);
}

// A tier can be stored, read and deleted without its rebate object. Its key is the rebate code
// together with the tier number.
TEST_F(RapelCalculoTest, TierSaveConsultaAndEliminar) {
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TRapelTramo t;
  t.SetRapel(4);
  t.SetTramo(2);
  // The bounds lose their fraction when stored: 5.7 becomes 5 and -3.9 becomes -3. Rounding would
  // give 6 and -4, and the amount keeps its decimals.
  t.SetUdsInicial(5.7);
  t.SetUdsFinal(-3.9);
  t.SetCuantia(1.25);
  EXPECT_EQ(t.Save(sql.get()), 1);
  TRapelTramo leido;
  leido.SetRapel(4);
  leido.SetTramo(2);
  EXPECT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_DOUBLE_EQ(leido.UdsInicial, 5);
  EXPECT_DOUBLE_EQ(leido.UdsFinal, -3);  // toward zero
  EXPECT_DOUBLE_EQ(leido.Cuantia, 1.25);
  EXPECT_EQ(leido.Nuevo, 0);
  // The rebate has no tier 3, so Consulta finds no row and answers 0.
  leido.SetTramo(3);
  EXPECT_EQ(leido.Consulta(q.get()), 0);
  // Eliminar goes by the key held in the object, so the number must be set back to that of the
  // stored tier first.
  leido.SetTramo(2);
  EXPECT_EQ(leido.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("RAPEL_TRAMO"), 0);
}

}  // namespace
}  // namespace qv::business::testing
