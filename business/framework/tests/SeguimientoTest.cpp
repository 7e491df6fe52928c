#include <gtest/gtest.h>

#include <memory>

#include "business/framework/Seguimiento.h"
#include "business/framework/tests/TestObjects.h"

namespace qv::business::testing {
namespace {

TEST(SeguimientoTest, NoteReadsOnlyTheColumnsTheRowHas) {
  qv::testing::ErpTestDb db;
  CrearTabla(db, "CREATE TABLE T_NOTAS (FECHA TIMESTAMP, OBSERVACIONES BLOB SUB_TYPE TEXT)");
  db.Exec("INSERT INTO T_NOTAS VALUES ('2026-03-14 10:30:00', 'Llamar el lunes')");
  db.Exec("INSERT INTO T_NOTAS VALUES ('2026-03-15 00:00:00', 'Pedido confirmado')");

  TObservacionSeguimiento nota;
  EXPECT_EQ(nota.Fecha, 0);
  EXPECT_EQ(nota.Observaciones, nullptr);
  EXPECT_EQ(nota.Cliente, nullptr);

  auto q = db.NewQuery();
  q->SQL().Add("SELECT OBSERVACIONES FROM T_NOTAS ORDER BY FECHA");
  q->Open();
  nota.LeerCampos(q.get());
  EXPECT_EQ(nota.Fecha, 0);  // no FECHA column: the date stays
  ASSERT_NE(nota.Observaciones, nullptr);
  EXPECT_EQ(*nota.Observaciones, "Llamar el lunes");

  q->Close();
  q->SQL().Clear();
  q->SQL().Add("SELECT FECHA FROM T_NOTAS ORDER BY FECHA");
  q->Open();
  TObservacionSeguimiento sinTexto;
  sinTexto.LeerCampos(q.get());
  EXPECT_EQ(sinTexto.Fecha, qv::EncodeDateTime(2026, 3, 14, 10, 30, 0));
  EXPECT_EQ(sinTexto.Observaciones, nullptr);

  // A second row replaces the text.
  q->Close();
  q->SQL().Clear();
  q->SQL().Add("SELECT * FROM T_NOTAS ORDER BY FECHA DESC");
  q->Open();
  nota.LeerCampos(q.get());
  EXPECT_EQ(*nota.Observaciones, "Pedido confirmado");
  EXPECT_EQ(nota.Fecha, qv::EncodeDate(2026, 3, 15));
}

TEST(SeguimientoTest, CashCountStartsAndResetsAtZero) {
  TRecuentoSaldoFinal r;
  using Setter = void (TRecuentoSaldoFinal::*)(int32_t);
  const Setter setters[] = {
      &TRecuentoSaldoFinal::SetCant001C, &TRecuentoSaldoFinal::SetCant002C,
      &TRecuentoSaldoFinal::SetCant005C, &TRecuentoSaldoFinal::SetCant010C,
      &TRecuentoSaldoFinal::SetCant020C, &TRecuentoSaldoFinal::SetCant050C,
      &TRecuentoSaldoFinal::SetCant001E, &TRecuentoSaldoFinal::SetCant002E,
      &TRecuentoSaldoFinal::SetCant005E, &TRecuentoSaldoFinal::SetCant010E,
      &TRecuentoSaldoFinal::SetCant020E, &TRecuentoSaldoFinal::SetCant050E,
      &TRecuentoSaldoFinal::SetCant100E, &TRecuentoSaldoFinal::SetCant200E,
      &TRecuentoSaldoFinal::SetCant500E};
  const int32_t* counts[] = {&r.Cant001C, &r.Cant002C, &r.Cant005C, &r.Cant010C, &r.Cant020C,
                             &r.Cant050C, &r.Cant001E, &r.Cant002E, &r.Cant005E, &r.Cant010E,
                             &r.Cant020E, &r.Cant050E, &r.Cant100E, &r.Cant200E, &r.Cant500E};
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(*counts[i], 0);
    (r.*setters[i])(i + 1);
  }
  for (int i = 0; i < 15; ++i) EXPECT_EQ(*counts[i], i + 1) << "denomination " << i;
  r.Importe = 12.5;
  r.Dato = 3;
  r.Limpiar();
  for (int i = 0; i < 15; ++i) EXPECT_EQ(*counts[i], 0);
  EXPECT_EQ(r.Importe, 0);
  EXPECT_EQ(r.Dato, 0);
}

}  // namespace
}  // namespace qv::business::testing
