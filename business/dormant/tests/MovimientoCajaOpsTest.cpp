// Cash movements and their concepts stored, numbered, loaded and rewritten
// against the stand-in database, inside a shift of a till.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/customers/Cliente.h"
#include "business/dormant/MovimientoCaja.h"
#include "business/framework/Seguimiento.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// Runs cash movements and their concepts through save, update, load and delete, checking the
// stored rows with raw SQL and the loaded objects field by field. The fixture seeds a concept, two
// payment terms and a series, and builds one shift whose till, warehouse and opening time become
// part of a movement's row. A movement reaches those keys through its owner, the shift's movement
// list, so it has to be attached to that list before it is saved or loaded. Reads usually go into
// a second object, so that values left in the saved one can't hide a column that was not stored.
class MovimientoCajaOpsTest : public ::testing::Test {
 protected:
  MovimientoCajaOpsTest() : q_(db_.NewQuery()), sql_(db_.NewSQL()) {
    // Concept 3 is the one given to the fixture's movements, and its type 1 is what a loaded
    // movement is later expected to report.
    db_.Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, TIPOMOVIMIENTO, DESCRIPCIONCONCEPTO, CTACONTABLE) "
             "VALUES (3, 1, 'Entrada de cambio', '5700')");
    db_.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (1, 'Vale', '5720')");
    // The account is two spaces, not NULL, to exercise the rule that a blank account is stored as
    // NULL.
    db_.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (2, 'Cheque', '  ')");
    db_.Exec("INSERT INTO SERIE (SERIE_, SIGMOVIMIENTOCAJA) VALUES (7, 1)");
    turno_.Numero = 4;
    turno_.FechaApertura = qv::EncodeDateTime(2026, 3, 2, 8, 0, 0);
    turno_.Caja->Codigo = 2;
    turno_.Caja->Serie->SetSerie(7);
    turno_.Caja->Almacen->Codigo = "001";
  }

  // A movement of the shift, owned by its list.
  TMovimientoCaja* Movimiento(double importe) {
    auto* m = new TMovimientoCaja();
    m->Limpiar();
    // The list is the movement's only way to its shift and till; without this link Save and
    // Consulta throw, as the last test shows.
    m->Propietario = turno_.MovimientosCaja.get();
    turno_.MovimientosCaja->Movimientos.Add(m);
    m->Concepto->Codigo = 3;
    m->Importe = importe;
    m->FechaHora = qv::EncodeDateTime(2026, 3, 2, 9, 30, 0);
    return m;
  }
  // Adds a payment and keeps the list's Total in step by hand. Total is what ends up in OTRASFP,
  // so adding an item without raising it would store a wrong sum.
  void Pago(TMovimientoCaja& m, int16_t forma, const char* descripcion, const char* cuenta, double importe) {
    auto* item = new TImporteFP();
    item->FormaPago->Codigo = forma;
    item->FormaPago->Descripcion = descripcion;
    item->FormaPago->CtaContable = cuenta;
    item->Importe = importe;
    m.FormasPago->Items.Add(item);
    m.FormasPago->Total += importe;
  }
  // NULL and no row both come back as -1, which is how the tests below recognise a movement stored
  // without a customer.
  int Entero(const std::string& select) {
    qv::db::TIBQuery q(&db_.Db(), &db_.Tr());
    q.SQL().Add(select);
    q.Open();
    const int v = q.IsEmpty() || q.Fields(0).IsNull() ? -1 : q.Fields(0).AsInteger();
    q.Close();
    return v;
  }

  qv::testing::ErpTestDb db_{true};
  std::unique_ptr<qv::db::TIBQuery> q_;
  std::unique_ptr<qv::db::TIBSQL> sql_;
  TTurno turno_;
};

// Follows one concept through its whole life and checks that a new code is the lowest one free,
// not the highest plus one.
TEST_F(MovimientoCajaOpsTest, ConceptsAreStoredLoadedRewrittenAndNumbered) {
  TConceptoMovimientoCaja c;
  c.Limpiar();
  // Only code 3 exists at this point, so the first gap is 1.
  EXPECT_EQ(c.NuevoCodigo(q_.get()).ToInt(), 1);
  c.Codigo = 1;
  c.TipoMovimiento = 2;
  c.Descripcion = "Salida a banco";
  c.CtaContable = "5720";
  EXPECT_EQ(c.Save(sql_.get()), 1);
  EXPECT_EQ(c.NuevoCodigo(q_.get()).ToInt(), 2);  // 1 and 3 taken
  db_.Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_) VALUES (2)");
  // With 1, 2 and 3 taken there is no gap left, and the next code is 4.
  EXPECT_EQ(c.NuevoCodigo(q_.get()).ToInt(), 4);
  c.Descripcion = "Salida";
  c.TipoMovimiento = 5;
  EXPECT_EQ(c.Update(sql_.get()), 1);
  EXPECT_EQ(c.Actualizado, 1);
  // A fresh object holding just the code, so the description, type and account can come only from
  // the table.
  TConceptoMovimientoCaja leido;
  leido.Codigo = 1;
  EXPECT_EQ(leido.Consulta(q_.get()), 1);
  EXPECT_EQ(leido.Descripcion, "Salida");
  EXPECT_EQ(leido.TipoMovimiento, 5);
  EXPECT_EQ(leido.CtaContable, "5720");
  EXPECT_EQ(c.Eliminar(sql_.get()), 1);
  EXPECT_EQ(leido.Consulta(q_.get()), 0);
}

// The movement takes the first free number of its series and moves the
// series' counter past it; its row carries the shift's keys and every
// value; its payment forms are numbered from 0 with a NULL account where
// the payment terms have a blank one.
TEST_F(MovimientoCajaOpsTest, AMovementIsNumberedStoredAndReadBack) {
  // Leaves a gap at 3 in series 7, so that taking the first free number and taking the one after
  // the last would give different answers.
  for (int n : {1, 2, 4}) {
    db_.Exec("INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, ALMACEN_, SERIE_, FECHA_APERTURA_, MOVIMIENTO_, CONCEPTO_) "
             "VALUES (2, 4, '001', 7, '2026-03-02 08:00:00', " + std::to_string(n) + ", 3)");
  }
  TMovimientoCaja* m = Movimiento(150);
  EXPECT_EQ(m->NuevoCodigo(q_.get()).ToInt(), 3);
  m->Descripcion = "Fondo de caja";
  m->Referencia = "R-9";
  m->Contado = 100;
  m->Tarjeta = 20;
  // Differs from the concept's 5700, so reading 5701 back shows that the movement's own account
  // was stored.
  m->CtaContable = "5701";
  m->Contabilizado = true;
  m->TpvPcCecabank = "pc-2";
  m->Recuento->SetCant050C(6);
  m->Recuento->SetCant500E(1);
  m->Cliente = std::make_unique<TCliente>();
  m->Cliente->SetCliente(2);
  Pago(*m, 1, "Vale", "5720", 20);
  Pago(*m, 2, "Cheque", "  ", 10);
  // Save picks the number itself: the counter starts at 1, numbers 1, 2 and 4 are in use, so the
  // movement becomes 3 and the series' counter moves to 4.
  EXPECT_EQ(m->Save(sql_.get()), 1);
  EXPECT_EQ(m->Movimiento, 3);
  EXPECT_EQ(m->Nuevo, 0);
  EXPECT_EQ(Entero("SELECT SIGMOVIMIENTOCAJA FROM SERIE WHERE SERIE_ = 7"), 4);
  const std::string fila = "FROM MOVIMIENTOCAJA WHERE SERIE_ = 7 AND MOVIMIENTO_ = 3";
  EXPECT_EQ(Entero("SELECT CAJA_ " + fila), 2);
  EXPECT_EQ(Entero("SELECT TURNO_ " + fila), 4);
  EXPECT_EQ(Entero("SELECT CLIENTE_ " + fila), 2);
  EXPECT_EQ(Entero("SELECT CANT050C " + fila), 6);
  // The sum of the two payments, 20 + 10, taken from the list's Total.
  EXPECT_EQ(Entero("SELECT CAST(OTRASFP AS INTEGER) " + fila), 30);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM MOVIMIENTOCAJA_FP WHERE SERIE_ = 7 AND MOVIMIENTO_ = 3 AND NUMERO = '1' "
                   "AND CTACONTABLEFP IS NULL"),
            1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM MOVIMIENTOCAJA_FP WHERE SERIE_ = 7 AND MOVIMIENTO_ = 3 AND NUMERO = '0' "
                   "AND CTACONTABLEFP = '5720'"),
            1);

  // Only the series is set on this shift, which shows that series and movement number are enough
  // to find the row.
  TTurno otro;
  otro.Caja->Serie->SetSerie(7);
  auto* leido = new TMovimientoCaja();
  leido->Propietario = otro.MovimientosCaja.get();
  otro.MovimientosCaja->Movimientos.Add(leido);
  leido->Movimiento = 3;
  ASSERT_EQ(leido->Consulta(q_.get()), 1);
  EXPECT_EQ(leido->Descripcion, "Fondo de caja");
  EXPECT_EQ(leido->Referencia, "R-9");
  EXPECT_DOUBLE_EQ(leido->Importe, 150);
  EXPECT_DOUBLE_EQ(leido->Contado, 100);
  EXPECT_DOUBLE_EQ(leido->Tarjeta, 20);
  EXPECT_TRUE(leido->Contabilizado);
  EXPECT_EQ(leido->CtaContable, "5701");
  EXPECT_EQ(leido->TpvPcCecabank, "pc-2");
  // The test gives the movement no type; the 1 matches the type stored with concept 3.
  EXPECT_EQ(leido->TipoMovimiento, 1);
  EXPECT_EQ(leido->Recuento->Cant500E, 1);
  ASSERT_NE(leido->Cliente, nullptr);
  EXPECT_EQ(leido->Cliente->CLIENTE_, 2);
  ASSERT_EQ(leido->FormasPago->Items.Count(), 2);
  // Nobody adds to this Total by hand, so the load itself has to sum the payments to 30.
  EXPECT_DOUBLE_EQ(leido->FormasPago->Total, 30);
  EXPECT_EQ(leido->FormasPago->Item(0)->FormaPago->GetDescripcion(), "Vale");
  EXPECT_DOUBLE_EQ(leido->FormasPago->Item(1)->Importe, 10);

  // The update rewrites the row and the payment forms; without a customer
  // the column is NULL.
  m->Descripcion = "Fondo";
  m->Cliente.reset();
  m->FormasPago->Limpiar();
  Pago(*m, 1, "Vale", "5720", 5);
  EXPECT_EQ(m->Update(sql_.get()), 1);
  EXPECT_EQ(m->Actualizado, 1);
  EXPECT_EQ(Entero("SELECT CLIENTE_ " + fila), -1);
  // The two earlier payment rows are replaced, not added to: three rows here would mean the update
  // had kept the old ones.
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM MOVIMIENTOCAJA_FP WHERE SERIE_ = 7 AND MOVIMIENTO_ = 3"), 1);
  // A customer is put in place first, so the null pointer checked below can come only from
  // Consulta removing it for a NULL column.
  leido->Cliente = std::make_unique<TCliente>();
  EXPECT_EQ(leido->Consulta(q_.get()), 1);
  EXPECT_EQ(leido->Cliente, nullptr);
  EXPECT_EQ(leido->Descripcion, "Fondo");

  // A missing row answers 0 and still empties the payment list.
  leido->Movimiento = 99;
  // The previous load left one payment in the list, so the count of 0 that follows shows it was
  // emptied although no row was found.
  EXPECT_EQ(leido->Consulta(q_.get()), 0);
  EXPECT_EQ(leido->FormasPago->Items.Count(), 0);
}

// The insert and the update give every column of the movement row its own
// value, read back by name; the customer column's NULL rule included.
TEST_F(MovimientoCajaOpsTest, InsertAndUpdateWriteEveryColumn) {
  TMovimientoCaja* m = Movimiento(0);
  m->Cliente = std::make_unique<TCliente>();
  TRecuentoSaldoFinal& r = *m->Recuento;
  using qv::testing::RoundTripColumn;
  using V = qv::Variant;
  // Each entry names a column, gives one value for the insert and a different one for the update,
  // and ends with the setter that puts a value into the movement. The fourth field is filled only
  // for CLIENTE_, where 0 stands for no customer. A column added to the movement's insert or
  // update needs an entry here to be covered.
  std::vector<RoundTripColumn> columnas = {
      {"FECHAHORA", V::FromDateTime(qv::EncodeDateTime(2026, 3, 2, 10, 11, 12)),
       V::FromDateTime(qv::EncodeDateTime(2026, 3, 3, 11, 12, 13)), {}, [&](const V& v) { m->FechaHora = v.ToDouble(); }},
      {"CONCEPTO_", 3, 4, {}, [&](const V& v) { m->Concepto->Codigo = v.ToInt(); }},
      {"DESCRIPCION", "D1", "D2", {}, [&](const V& v) { m->Descripcion = v.ToString(); }},
      {"REFERENCIA", "R1", "R2", {}, [&](const V& v) { m->Referencia = v.ToString(); }},
      {"IMPORTE", 12.5, 13.5, {}, [&](const V& v) { m->Importe = v.ToDouble(); }},
      {"CONTADO", 1.25, 2.25, {}, [&](const V& v) { m->Contado = v.ToDouble(); }},
      {"TARJETA", 3.75, 4.75, {}, [&](const V& v) { m->Tarjeta = v.ToDouble(); }},
      {"OTRASFP", 5.5, 6.5, {}, [&](const V& v) { m->SetTotalFormasPago(v.ToDouble()); }},
      {"CTACONTABLE", "C1", "C2", {}, [&](const V& v) { m->CtaContable = v.ToString(); }},
      {"CONTABILIZADO", "S", "N", {}, [&](const V& v) { m->Contabilizado = v.ToString() == "S"; }},
      {"CLIENTE_", 2, 3, 0, [&](const V& v) {
         // A customer of 0 is expressed by having no customer object, the state that Save and
         // Update turn into NULL.
         if (v.ToInt() == 0) {
           m->Cliente.reset();
         } else {
           if (!m->Cliente) m->Cliente = std::make_unique<TCliente>();
           m->Cliente->SetCliente(v.ToInt());
         }
       }},
      {"TPVPC_CECABANK", "T1", "T2", {}, [&](const V& v) { m->TpvPcCecabank = v.ToString(); }},
  };
  // This list and the one below are matched by position, so both must keep the same order; moving
  // an entry in one alone would pair a column with another denomination's counter.
  const char* nombres[] = {"CANT001C", "CANT002C", "CANT005C", "CANT010C", "CANT020C", "CANT050C", "CANT001E", "CANT002E",
                           "CANT005E", "CANT010E", "CANT020E", "CANT050E", "CANT100E", "CANT200E", "CANT500E"};
  int32_t* cuentas[] = {&r.Cant001C, &r.Cant002C, &r.Cant005C, &r.Cant010C, &r.Cant020C,
                        &r.Cant050C, &r.Cant001E, &r.Cant002E, &r.Cant005E, &r.Cant010E,
                        &r.Cant020E, &r.Cant050E, &r.Cant100E, &r.Cant200E, &r.Cant500E};
  // Each counter gets its own numbers, so two swapped columns show up: CANT050C, at index 5, is
  // written as 105 and then as 205. The bound must match the length of both arrays.
  for (int i = 0; i < 15; ++i) {
    // The setter runs after the loop has ended, so it captures a copy of the pointer rather than a
    // reference to the loop's index.
    int32_t* c = cuentas[i];
    columnas.push_back({nombres[i], 100 + i, 200 + i, {}, [c](const V& v) { *c = v.ToInt(); }});
  }
  // The update switches the movement to concept 4, which the fixture does not create.
  db_.Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_) VALUES (4)");
  // The table is empty and the series' counter is 1, so the row saved by the run is movement 1 of
  // series 7.
  qv::testing::ColumnRoundTrip viaje(db_.Db(), db_.Tr(), "MOVIMIENTOCAJA", {{"SERIE_", 7}, {"MOVIMIENTO_", 1}});
  viaje.Run(columnas, [&] { m->Save(sql_.get()); }, [&] { m->Update(sql_.get()); });
  // These columns come from the shift and not from the setters, so they are checked separately,
  // along with the N that marks the row as not synchronised.
  EXPECT_TRUE(viaje.Expect({{"CAJA_", 2}, {"TURNO_", 4}, {"ALMACEN_", "001"}, {"SINCRONIZADO", "N"},
                            {"FECHA_APERTURA_", V::FromDateTime(turno_.FechaApertura)}},
                           "keys"));
}

// Portfolio movements settled by the cash movement are stored with it and
// loaded back, each with a point-of-sale due date of its own.
TEST_F(MovimientoCajaOpsTest, PortfolioMovementsTravelWithTheCashMovement) {
  // The due date is stored beforehand because the portfolio movement refers to it by its code,
  // 801.
  db_.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (801, 'T', '2026-03-01', "
           "'Ticket', 40)");
  TMovimientoCaja* m = Movimiento(40);
  // Lives on the stack and is only lent to the portfolio movement, so nothing may delete it.
  TVencimientoTPV vto;
  vto.Codigo = 801;
  auto* mc = new TMvtoCarteraCobro();
  mc->Vencimiento = &vto;
  mc->Fecha = qv::EncodeDate(2026, 3, 2);
  mc->Concepto = "Cobro ticket";
  mc->Haber = 40;
  m->MovimientosCartera.Add(mc);
  m->Save(sql_.get());
  // Saving the cash movement also numbers the portfolio movement, which is the first one for this
  // due date.
  EXPECT_EQ(mc->Numero, 1);
  // The link back takes two columns, the movement's number and its series, since a number is
  // unique only within its series.
  EXPECT_EQ(Entero("SELECT MOVIMIENTOCAJA_ FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 801 AND NUMERO = 1"),
            m->Movimiento);
  EXPECT_EQ(Entero("SELECT SERIE_MOV_ FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 801 AND NUMERO = 1"), 7);
  m->MovimientosCartera.Clear();  // the due date above is the test's

  EXPECT_EQ(m->CargarMovimientosCartera(q_.get(), 7), 1);
  ASSERT_EQ(m->MovimientosCartera.Count(), 1);
  const TMovimientoCartera& cargado = *m->MovimientosCartera.Items(0);
  // Has to stop the test on failure, because the lines below dereference the due date.
  ASSERT_NE(cargado.Vencimiento, nullptr);
  EXPECT_NE(cargado.Vencimiento, &vto);  // a due date of its own
  EXPECT_EQ(cargado.Vencimiento->Codigo, 801);
  // The load also sets the pointer back to the cash movement that was asked to load.
  EXPECT_EQ(cargado.MovimientoCaja, m);
  EXPECT_EQ(cargado.Concepto, "Cobro ticket");
  m->LimpiarMovimientosCartera();
  EXPECT_EQ(m->MovimientosCartera.Count(), 0);
}

// A movement outside a shift with a till is refused by name.
TEST_F(MovimientoCajaOpsTest, AMovementWithoutItsShiftIsRefused) {
  // Built without an owner, so there is no shift or till to take keys from. Both calls throw, and
  // the count of 0 afterwards shows that Save wrote nothing before giving up.
  TMovimientoCaja suelto;
  EXPECT_THROW(suelto.Save(sql_.get()), qv::Exception);
  EXPECT_THROW(suelto.Consulta(q_.get()), qv::Exception);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM MOVIMIENTOCAJA"), 0);
}

}  // namespace
}  // namespace qv::business::testing
