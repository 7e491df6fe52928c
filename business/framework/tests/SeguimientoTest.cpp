/*
 * Tests two small data holders: a follow-up note that fills itself from the current row of a
 * query, and a cash count with one quantity per coin or note. The note is read from queries with
 * different column lists, because it must cope with columns that are absent. The cash count is
 * checked through a table that pairs each setter with its field.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
  // LeerCampos reads the row the query stands on, here the earliest note, so the query must be
  // open first.
  nota.LeerCampos(q.get());
  EXPECT_EQ(nota.Fecha, 0);  // no FECHA column: the date stays
  // A fatal check, as the next line dereferences the pointer.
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
  // Descending order puts the note of 15 March first, so its text differs from the one already
  // held.
  q->SQL().Add("SELECT * FROM T_NOTAS ORDER BY FECHA DESC");
  q->Open();
  nota.LeerCampos(q.get());
  EXPECT_EQ(*nota.Observaciones, "Pedido confirmado");
  EXPECT_EQ(nota.Fecha, qv::EncodeDate(2026, 3, 15));
}

TEST(SeguimientoTest, CashCountStartsAndResetsAtZero) {
  TRecuentoSaldoFinal r;
  using Setter = void (TRecuentoSaldoFinal::*)(int32_t);
  using Count = int32_t TRecuentoSaldoFinal::*;
  struct Denomination {
    Setter set;
    Count count;
  };
  using R = TRecuentoSaldoFinal;
  // Pointers to members let one loop cover all fifteen denominations; a new one needs only another
  // pair here.
  const std::vector<Denomination> denominations = {
      {&R::SetCant001C, &R::Cant001C}, {&R::SetCant002C, &R::Cant002C}, {&R::SetCant005C, &R::Cant005C},
      {&R::SetCant010C, &R::Cant010C}, {&R::SetCant020C, &R::Cant020C}, {&R::SetCant050C, &R::Cant050C},
      {&R::SetCant001E, &R::Cant001E}, {&R::SetCant002E, &R::Cant002E}, {&R::SetCant005E, &R::Cant005E},
      {&R::SetCant010E, &R::Cant010E}, {&R::SetCant020E, &R::Cant020E}, {&R::SetCant050E, &R::Cant050E},
      {&R::SetCant100E, &R::Cant100E}, {&R::SetCant200E, &R::Cant200E}, {&R::SetCant500E, &R::Cant500E}};
  for (size_t i = 0; i < denominations.size(); ++i) {
    EXPECT_EQ(r.*denominations[i].count, 0);
    (r.*denominations[i].set)(static_cast<int32_t>(i + 1));
  }
  // The check runs in a second loop, after every setter was called. The values 1 to 15 are all
  // different, so a setter that writes to another denomination's field leaves a wrong number
  // somewhere.
  for (size_t i = 0; i < denominations.size(); ++i) {
    EXPECT_EQ(r.*denominations[i].count, static_cast<int32_t>(i + 1)) << "denomination " << i;
  }
  r.Importe = 12.5;
  r.Dato = 3;
  // The reset must cover the amount and the extra value as well as the quantities, so both are
  // given nonzero values first.
  r.Limpiar();
  for (const auto& d : denominations) EXPECT_EQ(r.*d.count, 0);
  EXPECT_EQ(r.Importe, 0);
  EXPECT_EQ(r.Dato, 0);
}

}  // namespace
}  // namespace qv::business::testing
