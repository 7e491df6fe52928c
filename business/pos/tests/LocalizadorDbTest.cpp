// Locators store, load and number themselves against the stand-in database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/pos/Localizador.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Font.h"
#include "platform/runtime/Variant.h"
#include "standins/erp/testing/ColumnRoundTrip.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// Drives a locator through NuevoCodigo, Save, Update, Consulta, Existe and Eliminar, checking both
// the returned values and the rows left in LOCALIZADOR. googletest builds a new fixture for each
// test, so the database, the statement and the query are not shared between tests. Rows come in
// either through Guardar, which seeds bare keys for the numbering tests, or through the locator's
// own writes.
class LocalizadorDbTest : public ::testing::Test {
 protected:
  void Guardar(const std::string& codigo) {
    db.Exec("INSERT INTO LOCALIZADOR (LOCALIZADOR_) VALUES ('" + codigo + "')");
  }
  // Must stay declared before sql and q: both are created from it, and members are destroyed in
  // reverse order, so they go before their database.
  qv::testing::ErpTestDb db;
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
};

TEST_F(LocalizadorDbTest, NewCodeIsTheFirstGapOfTheKindOutsideTheRoom) {
  struct Caso {
    const char* tipo;
    std::vector<std::string> guardados;
    std::vector<std::string> enSalon;
    const char* esperado;
  };
  // With M01, M02 and M04 stored the first gap is M03. B codes and MX1 do not count for MESA, and
  // a code held in the room counts as taken even without a row: B01 stored plus B02 in the room
  // gives B03. Kinds match by exact case, and an unknown kind yields an empty code.
  const std::vector<Caso> casos = {
      {"MESA", {}, {}, "M01"},
      {"MESA", {"M01", "M02", "M04"}, {}, "M03"},
      {"MESA", {"B01", "B02", "MX1"}, {}, "M01"},
      {"BARRA", {"B01"}, {"B02"}, "B03"},
      {"BARRA", {}, {"B01"}, "B01"},
      {"mesa", {}, {}, ""},
      {"TERRAZA", {"T01"}, {}, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " -> " + c.esperado);
    db.Exec("DELETE FROM LOCALIZADOR");
    for (const auto& g : c.guardados) Guardar(g);
    TSalon salon;
    TLocalizador l;
    l.Tipo = c.tipo;
    // Cases without room codes leave Salon null, so numbering without a room is covered too.
    if (!c.enSalon.empty()) {
      l.Salon = &salon;
      for (const auto& s : c.enSalon) {
        auto* otro = new TLocalizador();
        otro->Codigo = s;
        salon.Localizadores.Add(otro);
      }
    }
    EXPECT_EQ(l.NuevoCodigo(q.get()).ToString(), c.esperado);
    // The query is shared by the whole loop, so NuevoCodigo has to hand it back closed.
    EXPECT_FALSE(q->Active());
  }
}

// Codes from 100 on do not fit the 3-character key.
TEST_F(LocalizadorDbTest, NoFreeCodeWhenEveryTwoDigitCodeIsTaken) {
  for (int i = 1; i <= 99; ++i) Guardar((i < 10 ? "M0" : "M") + std::to_string(i));
  TLocalizador l;
  l.Tipo = "MESA";
  EXPECT_THROW(l.NuevoCodigo(q.get()), qv::Exception);
  l.Tipo = "BARRA";
  EXPECT_EQ(l.NuevoCodigo(q.get()).ToString(), "B01");
}

TEST_F(LocalizadorDbTest, RowRoundTripsColumnByColumn) {
  db.Exec("INSERT INTO SALON (SALON_, NOMBRE) VALUES (5, 'Terraza')");
  TSalon salon;
  TLocalizador l;
  l.Codigo = "M07";
  // Bit b stands for style number b: 5 is binary 0101, bold and underline, and 10 is 1010, the
  // other two. Clearing first drops the styles of the previous value.
  auto estilo = [&](int32_t bits) {
    l.Fuente.Style.Clear();
    for (uint8_t b = 0; b < 4; ++b) {
      if ((bits & (1 << b)) != 0) l.Fuente.Style.Include(static_cast<qv::TFontStyle>(b));
    }
  };
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"CODIMAGEN_", 3, 4, {}, [&](const qv::Variant& v) { l.CodImagen = v.ToInt(); }},
      {"TIPO", "MESA", "BARRA", {}, [&](const qv::Variant& v) { l.Tipo = v.ToString(); }},
      {"DESCLOC", "Mesa 7", "Barra 7", {}, [&](const qv::Variant& v) { l.Descripcion = v.ToString(); }},
      {"SALON", 5, 6, 0, [&](const qv::Variant& v) {
         salon.Codigo = v.ToInt();
         l.Salon = &salon;
       }},
      {"TARIFA", "2", "3", {}, [&](const qv::Variant& v) { l.Tarifa = v.ToString(); }},
      {"NCOMENSALES", 4, 6, {}, [&](const qv::Variant& v) { l.NComensales = v.ToInt(); }},
      {"PIXELS_LEFT", 10, 11, {}, [&](const qv::Variant& v) { l.PixelsLeft = v.ToInt(); }},
      {"PIXELS_TOP", 20, 21, {}, [&](const qv::Variant& v) { l.PixelsTop = v.ToInt(); }},
      {"PIXELS_WIDTH", 30, 31, {}, [&](const qv::Variant& v) { l.PixelsWidth = v.ToInt(); }},
      {"PIXELS_HEIGHT", 40, 41, {}, [&](const qv::Variant& v) { l.PixelsHeight = v.ToInt(); }},
      {"FONT_NAME", "Arial", "Verdana", {}, [&](const qv::Variant& v) { l.Fuente.Name = v.ToString(); }},
      {"FONT_COLOR", 255, 65280, {}, [&](const qv::Variant& v) { l.Fuente.Color = v.ToInt(); }},
      {"FONT_SIZE", 9, 12, {}, [&](const qv::Variant& v) { l.Fuente.Size = v.ToInt(); }},
      {"FONT_STYLE", 5, 10, {}, [&](const qv::Variant& v) { estilo(v.ToInt()); }},
      {"LOCVISIBLE", 0, 1, {}, [&](const qv::Variant& v) { l.Visible = v.ToInt() != 0; }},
      {"LOCANGLE", 45, 90, {}, [&](const qv::Variant& v) { l.Angulo = static_cast<int16_t>(v.ToInt()); }},
  };
  // The key has to equal l.Codigo, or the trip would look at a different row from the one written.
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "LOCALIZADOR", {{"LOCALIZADOR_", "M07"}});
  trip.Run(columnas, [&] { ASSERT_EQ(l.Save(sql.get()), 1); },
           [&] { ASSERT_EQ(l.Update(sql.get()), 1); });

  // The style set stored is the one the load reads back.
  estilo(5);
  // SALON holds room 5 and no other, so the locator must point there for the load to find the name
  // Terraza.
  salon.Codigo = 5;
  ASSERT_EQ(l.Update(sql.get()), 1);
  TSalon leidoSalon;
  TLocalizador leido;
  leido.Codigo = "M07";
  leido.Salon = &leidoSalon;
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Fuente.Style, (qv::TFontStyles{qv::TFontStyle::fsBold, qv::TFontStyle::fsUnderline}));
  EXPECT_EQ(leido.CodImagen, 4);
  EXPECT_EQ(leidoSalon.Nombre, "Terraza");
  EXPECT_TRUE(leido.Existe(q.get()));
  EXPECT_EQ(leido.Eliminar(sql.get()), 1);
  EXPECT_FALSE(leido.Existe(q.get()));
}

TEST_F(LocalizadorDbTest, CodeIsStoredUpperCaseAndNoRoomIsNull) {
  TLocalizador l;
  l.Codigo = "b05";
  // Salon is still null here, which the write turns into a NULL column rather than a 0.
  ASSERT_EQ(l.Save(sql.get()), 1);
  q->SQL().Add("SELECT LOCALIZADOR_, SALON FROM LOCALIZADOR");
  q->Open();
  EXPECT_EQ(q->FieldByName("LOCALIZADOR_").AsString(), "B05");
  EXPECT_TRUE(q->FieldByName("SALON").IsNull());
}

}  // namespace
}  // namespace qv::business::testing
