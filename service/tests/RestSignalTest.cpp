// The service program sent SIGTERM around the start of its REST server, on
// a loaded machine: it always ends, at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "service/tests/RestTestSupport.h"
#include "service/tests/ServiceTestSupport.h"
#include "service/tests/SweepTestSupport.h"

namespace qv::service::testing {
namespace {

using RelojLento = std::chrono::steady_clock;

class RestSignalTest : public OrderEnv {};

// The program sent SIGTERM at moments around its server's start (just
// before, as it starts, just after): it always ends, at once, with 0 (or
// the signal's own end when it came before the program listened for it).
TEST_F(RestSignalTest, SigtermDuringTheStartEndsTheProgram) {
  const int puerto = FreePort();
  PrepararPedidos(true, AjustesDelPanelEnPuerto(puerto), false);
  if (IsSkipped()) return;
  Carga carga(120);
  const std::string iniciando = "Iniciando servicio Módulo PrestaShop en el puerto " + std::to_string(puerto);
  const std::string iniciado = "Módulo PrestaShop se ha iniciado en el puerto " + std::to_string(puerto);
  for (int vez = 0; vez < 6; ++vez) {
    SCOPED_TRACE(vez);
    ProgramaServicio programa(erpDir_);
    const int antes = Registros(iniciando);
    ASSERT_TRUE(programa.Start());
    // Sent as soon as the start of the server is logged, after a few
    // hundred microseconds more at each try.
    const auto lanzado = RelojLento::now();
    while (Registros(iniciando) <= antes && MsDesde(lanzado) < 60000)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_GT(Registros(iniciando), antes) << MainLog();
    std::this_thread::sleep_for(std::chrono::microseconds(300 * vez));
    programa.Signal(SIGTERM);
    const auto senal = RelojLento::now();
    const int codigo = programa.Wait(20000);
    EXPECT_TRUE(codigo == 0 || codigo == 128 + SIGTERM) << codigo;
    EXPECT_LT(MsDesde(senal), 10000);
    if (codigo < 0) {
      programa.Signal(SIGKILL);
      programa.Wait();
    }
  }
  EXPECT_GE(Registros(iniciado), 1) << MainLog();
}

}  // namespace
}  // namespace qv::service::testing
