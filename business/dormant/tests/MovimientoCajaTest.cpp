/*
 * Checks how cash movements and their concepts are built, cleared and filled from database rows.
 * The first two tests work on objects in memory, while the fixture's tests insert a concept, a
 * customer and two movements, open a query and hand it to LeerCampos. A movement takes its
 * concept, recount and customer from that one row, which is why the main query joins the three
 * tables. One movement object is read twice, to show what a second row replaces and what it leaves
 * alone.
 */
#include "business/dormant/MovimientoCaja.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/customers/Cliente.h"
#include "business/framework/Seguimiento.h"
#include "business/pos/Caja.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/MovimientoCartera.h"
#include "platform/runtime/DateTime.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

TEST(MovimientoCajaTest, NewObjectsOwnWhatTheyNeed) {
  TConceptoMovimientoCaja c;
  EXPECT_EQ(c.NombreObjeto, "Concepto Mvto Caja");
  EXPECT_EQ(c.CodigoObjeto, "CMTOCJ");
  EXPECT_EQ(c.Tabla, "CONCEPTOMOVIMIENTOCAJA");
  EXPECT_EQ(c.CamposClave, "CONCEPTO_");
  EXPECT_EQ(c.Codigo, 0);
  EXPECT_EQ(c.TipoMovimiento, 0);

  // Concepto, Recuento and FormasPago exist from construction and can be used straight away,
  // whereas Cliente stays null until a customer is set or read.
  TMovimientoCaja m;
  EXPECT_EQ(m.Tabla, "MOVIMIENTOCAJA");
  EXPECT_EQ(m.Nuevo, 1);
  ASSERT_NE(m.Concepto, nullptr);
  ASSERT_NE(m.Recuento, nullptr);
  ASSERT_NE(m.FormasPago, nullptr);
  EXPECT_EQ(m.Cliente, nullptr);
  EXPECT_EQ(m.Propietario, nullptr);
  EXPECT_EQ(m.MovimientosCartera.Count(), 0);
  EXPECT_EQ(m.Movimiento, 0);
  EXPECT_EQ(m.Importe, 0);
  EXPECT_FALSE(m.Contabilizado);
  // The setter reaches through the movement to the owned FormasPago, whose Total then holds 12.5.
  m.SetTotalFormasPago(12.5);
  EXPECT_EQ(m.FormasPago->Total, 12.5);
}

TEST(MovimientoCajaTest, LimpiarResetsAllButAmountsByFormCustomerAndFlags) {
  TConjuntoMovimientosCaja lista;
  TMovimientoCaja m;
  m.Propietario = &lista;
  // The fields first get values unlike their cleared state, so one that Limpiar skips shows up in
  // the checks below.
  m.Movimiento = 8;
  m.Concepto->Codigo = 3;
  m.Concepto->Descripcion = "Cambio";
  m.Descripcion = "d";
  m.Referencia = "r";
  m.Importe = 10;
  m.TipoMovimiento = 2;
  m.Contado = 6;
  m.Tarjeta = 4;
  m.CtaContable = "570";
  m.Contabilizado = true;
  m.TpvPcCecabank = "tpv";
  m.Cliente = std::make_unique<TCliente>();
  m.Cliente->SetCliente(5);
  m.Recuento->SetCant050E(2);
  m.MovimientosCartera.Add(new TMvtoCarteraCobro());
  m.FormasPago->SetTotal(3);
  m.SetNuevo(0);
  // Taken just before the call because Limpiar stamps FechaHora with the current time. The exact
  // moment can't be known, so the check is a lower bound.
  const TDateTime antes = qv::Now();
  m.Limpiar();
  // A cleared movement is numbered -1, while a newly built one starts at 0.
  EXPECT_EQ(m.Movimiento, -1);
  EXPECT_GE(m.FechaHora, antes);
  EXPECT_EQ(m.Concepto->Codigo, 0);
  EXPECT_EQ(m.Concepto->Descripcion, "");
  EXPECT_EQ(m.Descripcion, "");
  EXPECT_EQ(m.Referencia, "");
  EXPECT_EQ(m.CtaContable, "");
  EXPECT_EQ(m.TpvPcCecabank, "");
  EXPECT_EQ(m.Importe, 0);
  EXPECT_EQ(m.TipoMovimiento, 0);
  EXPECT_FALSE(m.Contabilizado);
  EXPECT_EQ(m.MovimientosCartera.Count(), 0);
  EXPECT_EQ(m.Recuento->Cant050E, 0);
  EXPECT_EQ(m.FormasPago->Total, 0);
  // Kept as they were.
  EXPECT_EQ(m.Contado, 6);
  EXPECT_EQ(m.Tarjeta, 4);
  ASSERT_NE(m.Cliente, nullptr);
  EXPECT_EQ(m.Cliente->CLIENTE_, 5);
  EXPECT_EQ(m.Nuevo, 0);
  EXPECT_EQ(m.Propietario, &lista);
}

class MovimientoCajaDbTest : public ::testing::Test {
 protected:
  // Movement 5 has a value in each column its insert names; movement 6 gives just its key columns
  // and the concept. The counts of movement 5 run from 1 to 15 in column order, so two swapped
  // columns would give a wrong number.
  void SetUp() override {
    db.Exec("INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, TIPOMOVIMIENTO, DESCRIPCIONCONCEPTO, "
            "CTACONTABLE) VALUES (3, 1, 'Entrada de cambio', '5700')");
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NIF) VALUES (41, 'Rosa', '41R')");
    db.Exec(
        "INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, ALMACEN_, SERIE_, FECHA_APERTURA_, "
        "MOVIMIENTO_, FECHAHORA, CONCEPTO_, DESCRIPCION, REFERENCIA, IMPORTE, CONTADO, TARJETA, "
        "CTACONTABLE, CONTABILIZADO, CLIENTE_, TPVPC_CECABANK, CANT001C, CANT002C, CANT005C, "
        "CANT010C, CANT020C, CANT050C, CANT001E, CANT002E, CANT005E, CANT010E, CANT020E, "
        "CANT050E, CANT100E, CANT200E, CANT500E) VALUES (1, 2, 'A1', 1, '2025-06-01 08:00:00', "
        "5, '2025-06-01 09:15:00', 3, 'Fondo', 'R-5', 100, 60, 40, '5701', 'S', 41, 'pc1', 1, 2, "
        "3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)");
    db.Exec(
        "INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, ALMACEN_, SERIE_, FECHA_APERTURA_, "
        "MOVIMIENTO_, CONCEPTO_) VALUES (1, 2, 'A1', 1, '2025-06-01 08:00:00', 6, 3)");
  }

  // LeerCampos reads the current row, so the query is opened and placed on its first row here. The
  // reference stays valid when later calls grow queries_, since the vector moves the pointers and
  // not the queries they own.
  qv::db::TIBQuery& Abrir(const std::string& sql) {
    queries_.push_back(db.NewQuery());
    auto& q = *queries_.back();
    q.SQL().Add(sql);
    q.Open();
    q.First();
    return q;
  }

  // Ends in an open comparison, so a test appends the movement number, as in consulta_ + "5". The
  // left join keeps a movement without customer, which an inner join would drop.
  const std::string consulta_ =
      "SELECT * FROM MOVIMIENTOCAJA M JOIN CONCEPTOMOVIMIENTOCAJA CM ON (M.CONCEPTO_=CM.CONCEPTO_) "
      "LEFT JOIN CLIENTE C ON C.CLIENTE_=M.CLIENTE_ WHERE SERIE_ = 1 AND MOVIMIENTO_ = ";
  qv::testing::ErpTestDb db;

 private:
  // Declared after db, so the queries are destroyed before the database they came from.
  std::vector<std::unique_ptr<qv::db::TIBQuery>> queries_;
};

TEST_F(MovimientoCajaDbTest, ConceptoLeerCampos) {
  TConceptoMovimientoCaja c;
  c.LeerCampos(&Abrir("SELECT * FROM CONCEPTOMOVIMIENTOCAJA"));
  EXPECT_EQ(c.Codigo, 3);
  EXPECT_EQ(c.TipoMovimiento, 1);
  EXPECT_EQ(c.Descripcion, "Entrada de cambio");
  EXPECT_EQ(c.GetDescripcion(), "Entrada de cambio");
  EXPECT_EQ(c.CtaContable, "5700");
  // Reading a concept sets its flags, whereas reading a movement leaves them alone.
  EXPECT_EQ(c.Actualizado, 1);
  EXPECT_EQ(c.Nuevo, 0);
}

TEST_F(MovimientoCajaDbTest, LeerCamposReadsTheJoinedRow) {
  TMovimientoCaja m;
  m.LeerCampos(&Abrir(consulta_ + "5"));
  EXPECT_EQ(m.Movimiento, 5);
  EXPECT_NEAR(m.FechaHora, qv::EncodeDateTime(2025, 6, 1, 9, 15, 0), 1e-6);
  EXPECT_EQ(m.Concepto->Codigo, 3);
  EXPECT_EQ(m.Concepto->Descripcion, "Entrada de cambio");
  // The first CTACONTABLE of the joined row is the movement's.
  EXPECT_EQ(m.Concepto->CtaContable, "5701");
  // The movement's insert gives no type, so this 1 is the TIPOMOVIMIENTO of the joined concept.
  EXPECT_EQ(m.TipoMovimiento, 1);
  EXPECT_EQ(m.Descripcion, "Fondo");
  EXPECT_EQ(m.Referencia, "R-5");
  EXPECT_EQ(m.Importe, 100);
  EXPECT_EQ(m.Contado, 60);
  EXPECT_EQ(m.Tarjeta, 40);
  // The column holds text: 'S' reads as true, and the value that movement 6 lacks reads as false
  // further down.
  EXPECT_TRUE(m.Contabilizado);
  EXPECT_EQ(m.CtaContable, "5701");
  EXPECT_EQ(m.TpvPcCecabank, "pc1");
  const TRecuentoSaldoFinal& r = *m.Recuento;
  const std::vector<int32_t> cuentas = {r.Cant001C, r.Cant002C, r.Cant005C, r.Cant010C, r.Cant020C,
                                        r.Cant050C, r.Cant001E, r.Cant002E, r.Cant005E, r.Cant010E,
                                        r.Cant020E, r.Cant050E, r.Cant100E, r.Cant200E, r.Cant500E};
  // Position i must hold i + 1, so Cant001C is 1 and Cant500E is 15.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(cuentas[static_cast<size_t>(i)], i + 1);
  ASSERT_NE(m.Cliente, nullptr);
  EXPECT_EQ(m.Cliente->CLIENTE_, 41);
  EXPECT_EQ(m.Cliente->NIF, "41R");
  EXPECT_EQ(m.Cliente->NOMBRE, "Rosa");
  EXPECT_EQ(m.Nuevo, 1);  // a read leaves the flags
  EXPECT_EQ(m.Actualizado, 0);

  // A row without customer frees the one held; a row without the terminal
  // column keeps its text.
  m.LeerCampos(&Abrir(
      "SELECT M.MOVIMIENTO_, M.FECHAHORA, M.CONCEPTO_, CM.TIPOMOVIMIENTO, "
      "CM.DESCRIPCIONCONCEPTO, M.CTACONTABLE, M.DESCRIPCION, M.REFERENCIA, M.IMPORTE, M.CONTADO, "
      "M.TARJETA, M.CONTABILIZADO, M.CLIENTE_, M.CANT001C, M.CANT002C, M.CANT005C, M.CANT010C, "
      "M.CANT020C, M.CANT050C, M.CANT001E, M.CANT002E, M.CANT005E, M.CANT010E, M.CANT020E, "
      "M.CANT050E, M.CANT100E, M.CANT200E, M.CANT500E FROM MOVIMIENTOCAJA M "
      "JOIN CONCEPTOMOVIMIENTOCAJA CM ON M.CONCEPTO_ = CM.CONCEPTO_ WHERE MOVIMIENTO_ = 6"));
  EXPECT_EQ(m.Movimiento, 6);
  EXPECT_EQ(m.Cliente, nullptr);
  EXPECT_EQ(m.TpvPcCecabank, "pc1");
  EXPECT_FALSE(m.Contabilizado);
  // Goes from 15 to 0: a count without a value is set to zero and does not keep the previous row's
  // number.
  EXPECT_EQ(m.Recuento->Cant500E, 0);
}

}  // namespace
}  // namespace qv::business::testing
