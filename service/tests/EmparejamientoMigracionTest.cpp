// The service's migration of a company database whose brand and category
// links pair one shop element with several ERP elements (what imports at
// once left before the link tables were keyed by the shop id): it completes
// on the service's own connections, keeps one pairing of each element and
// tells what it did with the others in the log.
#include <gtest/gtest.h>

#include "core/PrestaShopServerData.h"
#include "service/SchemaMigration.h"
#include "service/ServiceStartup.h"
#include "service/ServiceVersions.h"
#include "service/tests/ServiceTestSupport.h"

namespace qv::service::testing {
namespace {

using qv::core::TVersion;

class EmparejamientoMigracionTest : public ServiceEnv {};

// Two starts of one database: the first stops at an older schema, where a shop id can still be
// inserted twice in a link table, and the second applies the remaining scripts over those repeated
// rows.
TEST_F(EmparejamientoMigracionTest, RepeatedPairingsAreBroughtIntoTheNewKeysAndTold) {
  WriteSettings();
  ModuloServicio modulo;
  OpcionesArranque o = Arranque();
  const auto todos = o.scripts;
  o.scripts = ScriptsHasta(todos, TVersion(1, 6, 5, 0));
  ArrancarModuloDatos(modulo, o);
  auto& cx = modulo.datos->Conexiones();
  // Each statement gets its own query, but all share TranSIS, so the rows stay pending until the
  // single commit after the loop.
  const auto ejecutar = [&](const std::string& sql) {
    qv::db::TIBQuery q(&cx.AlmacenDB, &cx.TranSIS);
    q.SQL().Add(sql);
    q.ExecSQL();
  };
  // Shop brand 5 is linked to QV1, with one article, and to QV2, with two; both have the same
  // name. Shop category 12 is linked to QS1 and QS2, also namesakes, and no article inserted here
  // uses either.
  for (const char* sql : {"INSERT INTO MARCA (MARCA_, MARCA) VALUES ('QV1', 'Orvalde Textil')",
                          "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('QV2', 'Orvalde Textil')",
                          "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MARCA_) VALUES ('QVA1', 'Uno', 'QV1')",
                          "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MARCA_) VALUES ('QVA2', 'Dos', 'QV2')",
                          "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MARCA_) VALUES ('QVA3', 'Tres', 'QV2')",
                          "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (5, 'QV1')",
                          "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (5, 'QV2')",
                          "INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('QS1', 'Camisetas')",
                          "INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('QS2', 'Camisetas')",
                          "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (12, 'QS1')",
                          "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (12, 'QS2')"})
    ejecutar(sql);
  // Other transactions cannot see these rows until they are committed.
  cx.TranSIS.Commit();
  o.scripts = todos;
  EXPECT_EQ(ActualizarDesdeRemoto(modulo, o), "");
  EXPECT_EQ(One("SELECT V_MAYOR || '.' || V_MENOR || '.' || V_RELEASE || '.' || V_COMPILACION FROM PS_APP_VERSION"),
            "1.6.6.0")
      << UserLog();
  // QV2 stays although QV1 was linked first.
  EXPECT_EQ(One("SELECT LIST(MARCA_) FROM PS_MARCA WHERE ID_MANUFACTURER = 5"), "QV2");
  // QVA2 and QVA3 had this brand already and QVA1 moves over from QV1, which makes 3. The prefix
  // keeps other articles out of the count.
  EXPECT_EQ(One("SELECT COUNT(*) FROM ARTICULO WHERE MARCA_ = 'QV2' AND ARTICULO_ STARTING WITH 'QVA'"), "3");
  EXPECT_EQ(One("SELECT LIST(TRIM(SUBFAMILIA_)) FROM PS_CATEGORIA WHERE ID_CATEGORIA = 12"), "QS1");
  const std::string log = UserLog();
  // The search starts after the beginning of the log line, so that part is not compared. The kept
  // brand is named first in the brackets, and "su artículo" is singular because only QVA1 moves.
  EXPECT_NE(log.find(", 2, Sistema, -, Ajuste de datos antes del script V_1_06_06_000: El fabricante 5 de la tienda "
                     "estaba enlazado a 2 marcas (QV2, QV1): queda enlazado solo a la marca QV2. La marca QV1 es una "
                     "copia de la QV2 (Orvalde Textil): su artículo pasa a la marca QV2 y ella deja de usarse."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(", 2, Sistema, -, Ajuste de datos antes del script V_1_06_06_000: La categoría 12 de la tienda "
                     "estaba enlazada a 2 subfamilias (QS1, QS2): queda enlazada solo a la subfamilia QS1."),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace qv::service::testing
