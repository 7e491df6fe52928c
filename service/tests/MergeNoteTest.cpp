// A script whose merge of the rows its new key refuses is committed, and
// which then fails: the merge is in the log all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PrestaShopServerData.h"
#include "service/SchemaMigration.h"
#include "service/ServiceStartup.h"
#include "service/ServiceVersions.h"
#include "service/schema/LinkSchema.h"
#include "service/tests/ServiceTestSupport.h"

using namespace qv::service;
using qv::core::TVersion;

namespace {

class MergeNoteTest : public qv::service::testing::ServiceEnv {};

}  // namespace

TEST_F(MergeNoteTest, AMergeIsLoggedWhenTheScriptAfterItFails) {
  WriteSettings();
  ModuloServicio modulo;
  OpcionesArranque o = Arranque();
  const auto todos = o.scripts;
  // A database at 1.6.0.0 with two payment modules linked to one ERP
  // payment form, legal under that version's key.
  o.scripts = qv::service::testing::ScriptsHasta(todos, TVersion(1, 6, 0, 0));
  ArrancarModuloDatos(modulo, o);
  ASSERT_EQ(One("SELECT V_MAYOR || '.' || V_MENOR || '.' || V_RELEASE || '.' || V_COMPILACION FROM PS_APP_VERSION"),
            "1.6.0.0");
  ExecCompany("INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('cheque', 3)");
  ExecCompany("INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('transfer', 3)");

  // 1.6.1.0 with its real merge, and a script that fails after it.
  std::vector<ScriptEsquema> scripts;
  for (const auto& s : qv::schema::SchemaScripts()) {
    if (s.Name != "V_1_06_01_000") continue;
    qv::schema::TSchemaScript roto = s;
    roto.Text = "INSERT INTO TABLA_QUE_NO_EXISTE (X) VALUES (1);\n";
    scripts = qv::service::testing::ScriptsHasta(todos, TVersion(1, 6, 0, 0));
    scripts.push_back(ScriptDe(roto));
  }
  ASSERT_EQ(scripts.back().nombre, "V_1_06_01_000");
  o.scripts = scripts;
  const std::string error = ActualizarDesdeRemoto(modulo, o);
  EXPECT_NE(error.find("TABLA_QUE_NO_EXISTE"), std::string::npos) << error;

  // The merge stays (it was committed), the version does not move, and the
  // log says what was merged.
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_FORMAPAGO WHERE FORMAPAGO_ = 3"), "1");
  EXPECT_EQ(One("SELECT V_MAYOR || '.' || V_MENOR || '.' || V_RELEASE || '.' || V_COMPILACION FROM PS_APP_VERSION"),
            "1.6.0.0");
  const std::string log = UserLog();
  const size_t nota = log.find(", 2, Sistema, -, Ajuste de datos antes del script V_1_06_01_000: La forma de pago 3 "
                               "estaba enlazada a 2 módulos de pago (cheque, transfer): queda enlazada solo a cheque.");
  ASSERT_NE(nota, std::string::npos) << log;
  // Told before the failure of the script.
  EXPECT_LT(nota, log.find("Ha habido un problema actualizando la Base de Datos"));

  // The next migration, with the script as it is, has nothing more to merge.
  o.scripts = todos;
  EXPECT_EQ(ActualizarDesdeRemoto(modulo, o), "");
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_FORMAPAGO WHERE FORMAPAGO_ = 3"), "1");
}
