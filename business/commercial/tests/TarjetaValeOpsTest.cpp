// Loyalty cards loaded and written in their customer's row, and vouchers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/TarjetaFidelizacion.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/commercial/Vale.h"
#include "business/customers/Cliente.h"
#include "business/pos/Caja.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Checks loyalty cards and vouchers against a real database: each test sets the fields of an
// object, calls its load or store method and reads the row back with Abrir. A card has no table of
// its own; it lives in the TFIDE_ columns of a CLIENTE row, so it is loaded by its number but
// written through a customer. SetUp seeds card type 2 and the customers 40 and 41 that the card
// tests start from. Writes go through sql and loads through q, and a cursor opened with Abrir is
// closed before the test changes the data again.
class TarjetaValeOpsTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_DESCRIPCION) VALUES (2, 'Oro')");
    db.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_MARCA_) VALUES (2, 'MK')");
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, "
            "TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL, TFIDE_ACTIVA, SINCRONIZADO) VALUES "
            "(40, 'Ana', 'T-40', 2, 120, 100, '2026-02-03 10:00', 'S', 'S')");
    // Type 9 has no row in FIDE_TIPO_TARJETA and TFIDE_ACTIVA is NULL, so this customer covers a
    // card whose type lookup finds nothing.
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_ACTIVA, "
            "SINCRONIZADO) VALUES (41, 'Luis', 'T-41', 9, NULL, 'S')");
  }

  // Both initialisers run after the base class is built, so db already exists, and before SetUp.
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
};

TEST_F(TarjetaValeOpsTest, ConsultaLoadsTheCardWithItsTypeAndRules) {
  TTarjetaFidelizacion t;
  t.Numero = "T-40";
  EXPECT_EQ(t.Consulta(q.get()), 1);
  EXPECT_EQ(t.Saldo, 120);
  EXPECT_EQ(t.SaldoConsol, 100);
  EXPECT_NEAR(t.FechaConsol, qv::EncodeDate(2026, 2, 3) + qv::EncodeTime(10, 0, 0), 1e-6);
  EXPECT_TRUE(t.Activa);
  EXPECT_EQ(t.CodigoCliente, 40);
  EXPECT_EQ(t.TipoTarjeta->Codigo, 2);
  EXPECT_EQ(t.TipoTarjeta->Descripcion, "Oro");
  EXPECT_EQ(t.TipoTarjeta->Detalles.Count(), 1);
  EXPECT_EQ(t.Actualizado, 1);

  TTarjetaFidelizacion sinTipo;
  sinTipo.Numero = "T-41";
  EXPECT_EQ(sinTipo.Consulta(q.get()), 1);
  EXPECT_EQ(sinTipo.TipoTarjeta->Codigo, 0);  // no type row joined
  EXPECT_FALSE(sinTipo.Activa);               // NULL is inactive

  TTarjetaFidelizacion ausente;
  ausente.Numero = "NADA";
  ausente.Saldo = 5;
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  // A load that finds no row must leave the fields alone; the 5 set by hand survives.
  EXPECT_EQ(ausente.Saldo, 5);
  EXPECT_EQ(ausente.Save(sql.get()), 0);
}

TEST_F(TarjetaValeOpsTest, UpdateWritesTheOwnersRowOnlyWhenItHoldsTheNumber) {
  TCliente cliente;
  cliente.SetCliente(40);
  TTarjetaFidelizacion t;
  t.Cliente = &cliente;
  t.Numero = "T-40";
  // Only type 2 has a row, yet 3 is stored: the update writes the code without needing the type to
  // exist.
  t.TipoTarjeta->Codigo = 3;
  t.Saldo = 7;
  t.SaldoConsol = 6;
  // A zero date stands for no date and is written as NULL.
  t.FechaConsol = 0;
  t.Activa = false;
  EXPECT_EQ(t.Update(sql.get()), 1);
  EXPECT_EQ(t.Actualizado, 1);
  auto& f = Abrir("SELECT * FROM CLIENTE WHERE CLIENTE_ = 40");
  EXPECT_EQ(f.FieldByName("TFIDE_TIPO_").AsInteger(), 3);
  EXPECT_EQ(f.FieldByName("TFIDE_SALDO").AsInteger(), 7);
  EXPECT_EQ(f.FieldByName("TFIDE_SALDO_CONSOL").AsInteger(), 6);
  EXPECT_TRUE(f.FieldByName("TFIDE_FECHA_CONSOL").IsNull());
  EXPECT_EQ(f.FieldByName("TFIDE_ACTIVA").AsString(), "N");
  EXPECT_EQ(f.FieldByName("SINCRONIZADO").AsString(), "N");
  f.Close();

  // Row 40 still holds T-40, so the update, which also matches on the number, touches nothing and
  // answers 0. Actualizado keeps the 1 left by the earlier update.
  t.Numero = "OTRA";
  EXPECT_EQ(t.Update(sql.get()), 0);
  EXPECT_EQ(t.Actualizado, 1);

  // Unlike Update, Eliminar does not compare the number: it answers 1 although the object says
  // OTRA. It empties the card columns and keeps the customer's row.
  EXPECT_EQ(t.Eliminar(sql.get()), 1);
  EXPECT_EQ(t.Numero, "OTRA");  // the object keeps its values
  auto& g = Abrir("SELECT TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_ACTIVA FROM CLIENTE WHERE CLIENTE_ = 40");
  EXPECT_TRUE(g.FieldByName("TFIDE_NUMERO_").IsNull());
  EXPECT_TRUE(g.FieldByName("TFIDE_TIPO_").IsNull());
  EXPECT_TRUE(g.FieldByName("TFIDE_ACTIVA").IsNull());
}

// A card nobody owns writes the row of the customer it was read from, and a
// card with no customer at all is refused instead of dereferenced.
TEST_F(TarjetaValeOpsTest, ACardWithoutOwnerUsesItsOwnCustomerCodeOrIsRefused) {
  TTarjetaFidelizacion t;
  t.Numero = "T-41";
  ASSERT_EQ(t.Consulta(q.get()), 1);
  ASSERT_EQ(t.Cliente, nullptr);
  // No Cliente is attached, so the update can find row 41 only through the customer code that
  // Consulta stored in the card.
  t.Saldo = 33;
  EXPECT_EQ(t.Update(sql.get()), 1);
  auto& f = Abrir("SELECT TFIDE_SALDO FROM CLIENTE WHERE CLIENTE_ = 41");
  EXPECT_EQ(f.FieldByName("TFIDE_SALDO").AsInteger(), 33);
  f.Close();
  EXPECT_EQ(t.Eliminar(sql.get()), 1);

  TTarjetaFidelizacion huerfana;
  // The number alone is not enough to write: without Consulta there is no customer code and
  // without Cliente no owner, so both calls throw and row 40 keeps its card.
  huerfana.Numero = "T-40";
  EXPECT_THROW(huerfana.Update(sql.get()), qv::Exception);
  EXPECT_THROW(huerfana.Eliminar(sql.get()), qv::Exception);
  EXPECT_EQ(huerfana.Nuevo, 1);
  auto& g = Abrir("SELECT TFIDE_NUMERO_ FROM CLIENTE WHERE CLIENTE_ = 40");
  EXPECT_EQ(g.FieldByName("TFIDE_NUMERO_").AsString(), "T-40");
}

TEST_F(TarjetaValeOpsTest, VoucherStoresEveryColumnAndNumbersTheGaps) {
  TVale v;
  v.Limpiar();
  v.Numero = 3;
  v.Cliente = 40;
  v.Importe = 12.75;
  // The 17:00 is there to be dropped: FECHAEXPED is expected back as the bare date, while
  // TIMEUPDATE keeps its time.
  v.FechaExped = qv::EncodeDate(2026, 5, 6) + qv::EncodeTime(17, 0, 0);
  // This date and FechaCancelacion are set although Save does not write them; both columns must
  // come back NULL.
  v.Caducidad = qv::EncodeDate(2027, 1, 1);
  v.FechaCancelacion = qv::EncodeDate(2026, 6, 1);
  v.Caja->SetCodigo(2);
  v.Sincronizado = true;
  v.TimeUpdate = qv::EncodeDate(2026, 5, 6) + qv::EncodeTime(17, 5, 9);
  v.Delegacion = 8;
  v.Observaciones = "Devolución";
  EXPECT_EQ(v.Save(sql.get()), 1);
  auto& f = Abrir("SELECT * FROM VALE");
  EXPECT_EQ(f.FieldByName("VALE_").AsInteger(), 3);
  EXPECT_EQ(f.FieldByName("CLIENTE_").AsInteger(), 40);
  EXPECT_DOUBLE_EQ(f.FieldByName("IMPORTE").AsFloat(), 12.75);
  EXPECT_DOUBLE_EQ(f.FieldByName("FECHAEXPED").AsDateTime(), qv::EncodeDate(2026, 5, 6));
  EXPECT_TRUE(f.FieldByName("CADUCIDAD").IsNull());
  EXPECT_TRUE(f.FieldByName("FECHACANCELACION").IsNull());
  EXPECT_EQ(f.FieldByName("CAJA_").AsInteger(), 2);
  EXPECT_EQ(f.FieldByName("SINCRONIZADO").AsString(), "S");
  EXPECT_NEAR(f.FieldByName("TIMEUPDATE").AsDateTime(), v.TimeUpdate, 1e-6);
  EXPECT_EQ(f.FieldByName("DELEGACION").AsInteger(), 8);
  EXPECT_EQ(f.FieldByName("OBSERVACIONES").AsString(), "Devolución");
  f.Close();

  // The column is filled by SQL because Save leaves it empty. v still holds 2027-01-01, so an
  // Update that wrote the field would replace 2027-02-02 and the load below would show it.
  db.Exec("UPDATE VALE SET CADUCIDAD = '2027-02-02'");
  v.Importe = 5;
  EXPECT_EQ(v.Update(sql.get()), 1);
  TVale leido;
  leido.Numero = 3;
  EXPECT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_DOUBLE_EQ(leido.Importe, 5);
  EXPECT_DOUBLE_EQ(leido.Caducidad, qv::EncodeDate(2027, 2, 2));  // left as it was
  EXPECT_EQ(leido.Actualizado, 1);

  struct Caso {
    std::vector<int> numeros;
    int esperado;
  };
  // The answer is the lowest free number from 1 up: 1, 2, 4 gives 3, and 1, 2, 3 gives 4. With 0,
  // -3, 2 it is 1, because numbers below 1 do not count.
  for (const Caso& c : std::vector<Caso>{{{}, 1}, {{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{0, -3, 2}, 1}}) {
    db.Exec("DELETE FROM VALE");
    for (int n : c.numeros) db.Exec("INSERT INTO VALE (VALE_) VALUES (" + std::to_string(n) + ")");
    TVale nuevo;
    EXPECT_EQ(nuevo.NuevoCodigo(q.get()).ToInt(), c.esperado);
  }
  // The last case left the numbers 0, -3 and 2, so voucher 3 has no row to delete until the next
  // line inserts it.
  EXPECT_EQ(leido.Eliminar(sql.get()), 0);
  db.Exec("INSERT INTO VALE (VALE_) VALUES (3)");
  EXPECT_EQ(leido.Eliminar(sql.get()), 1);
  EXPECT_EQ(leido.Actualizado, 1);
}

// With every number from 1 to 9999 in use the voucher scan says so instead
// of answering 9999.
TEST_F(TarjetaValeOpsTest, VoucherNuevoCodigoRaisesWhenTheRangeIsFull) {
  auto bloque = db.NewSQL();
  bloque->SetParamCheck(false);
  bloque->SQL().Add("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 9999) DO BEGIN "
                    "INSERT INTO VALE (VALE_) VALUES (:I); I = I + 1; END END");
  bloque->ExecQuery();
  TVale v;
  EXPECT_THROW(v.NuevoCodigo(q.get()), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
