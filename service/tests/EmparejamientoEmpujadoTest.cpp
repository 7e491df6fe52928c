// A pushed order and the panel's import of another order of the same new
// shop customer at the same moment, on the database server: the service's
// session and the panel's own connection (in this process, or the panel in
// a second process), many rounds. The customer is imported once, both
// orders take it, and both are imported. The shop stand-in holds the two
// imports' requests for the customer's addresses until both have made
// theirs, so that they overlap.
//
// Rounds: QV_RONDAS_EMPAREJAMIENTO (3 by default, for CI).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/runtime/ErrorReport.h"
#include "service/PushedOrder.h"
#include "service/tests/SweepTestSupport.h"
#include "transform/tests/EscritorImport.h"

namespace qv::service::testing {
namespace {

enum class TPanel { Hilo, Proceso };

int Rondas() {
  const char* v = std::getenv("QV_RONDAS_EMPAREJAMIENTO");
  const int n = v && *v ? std::atoi(v) : 3;
  return n > 0 ? n : 3;
}

class EmparejamientoEmpujadoTest : public OrderEnv, public ::testing::WithParamInterface<TPanel> {
 protected:
  void SetUp() override {
    OrderEnv::SetUp();
    PrepararPedidos(true);
    if (IsSkipped()) return;
    const std::string ini = dataDir_ + "/Quiventa.ini";
    if (GetParam() == TPanel::Hilo)
      panel_ = std::make_unique<qv::transform::test::TEscritorImport>(companyConnection_, serverUser_,
                                                                       serverPassword_, ini);
    else
      proceso_ = std::make_unique<qv::transform::test::TProcesoEscritor>(
          std::vector<std::string>{QV_ESCRITOR_IMPORT, companyConnection_, serverUser_, serverPassword_, ini});
    if (proceso_) {
      ASSERT_EQ(proceso_->Linea(), "listo");
    }
  }
  void TearDown() override {
    proceso_.reset();
    panel_.reset();
    OrderEnv::TearDown();
  }
  // Holds the next two requests for a customer's addresses until both came.
  void Encontrar() {
    struct Encuentro {
      std::mutex m;
      std::condition_variable cv;
      int llegados = 0;
    };
    auto e = std::make_shared<Encuentro>();
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = "/api/addresses/";
    f.times = 2;
    f.hold = [e] {
      std::unique_lock<std::mutex> l(e->m);
      ++e->llegados;
      e->cv.notify_all();
      e->cv.wait_for(l, std::chrono::seconds(10), [&] { return e->llegados >= 2; });
    };
    shop_->ClearFaults();
    shop_->AddFault(f);
  }

  std::unique_ptr<qv::transform::test::TEscritorImport> panel_;
  std::unique_ptr<qv::transform::test::TProcesoEscritor> proceso_;
};

TEST_P(EmparejamientoEmpujadoTest, APushAndThePanelImportOneNewCustomerOnce) {
  if (IsSkipped()) return;
  for (int r = 1; r <= Rondas(); ++r) {
    SCOPED_TRACE("ronda " + std::to_string(r));
    long long cliente = ClienteTienda();
    if (cliente == 3) cliente = ClienteTienda();  // 3 is linked already
    const long long empujado = 300 + 2 * r, delPanel = empujado + 1;
    PedidoEnTienda(empujado, cliente);
    PedidoEnTienda(delPanel, cliente);
    const int clientes = std::stoi(Clientes());
    Encontrar();
    std::string panel, push = "ok";
    const auto empujar = [&] {
      try {
        RecibirPedido(modulo_, std::to_string(empujado));
      } catch (const std::exception& e) {
        push = std::string("error: ") + e.what();
      }
    };
    if (panel_) {
      std::thread otro([&] { panel = panel_->Ejecutar("pedido " + std::to_string(delPanel)); });
      empujar();
      otro.join();
    } else {
      proceso_->Enviar("pedido " + std::to_string(delPanel));
      empujar();
      panel = proceso_->Linea();
    }
    EXPECT_EQ(push, "ok");
    EXPECT_EQ(panel.rfind("ok", 0), 0u) << panel;
    EXPECT_EQ(EnlacesDe(empujado), "1") << MainLog();
    EXPECT_EQ(EnlacesDe(delPanel), "1");
    EXPECT_EQ(std::stoi(Clientes()), clientes + 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(cliente)), "1");
    EXPECT_EQ(One("SELECT COUNT(DISTINCT S.CLIENTE_) || ' ' || COUNT(*) FROM SALIDAALMACEN S JOIN PS_PEDIDO P ON "
                  "P.TIPO = S.TIPO_ AND P.SERIE_ = S.SERIE_ AND P.NUMERO_ = S.NUMEROSALIDA_ WHERE P.ID_ORDER IN (" +
                  std::to_string(empujado) + ", " + std::to_string(delPanel) + ") AND S.CLIENTE_ = (SELECT CLIENTE_ "
                  "FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(cliente) + ")"),
              "1 2");
    EXPECT_EQ(Registros("no se ha importado correctamente"), 0) << MainLog();
  }
}

INSTANTIATE_TEST_SUITE_P(PanelYServicio, EmparejamientoEmpujadoTest, ::testing::Values(TPanel::Hilo, TPanel::Proceso),
                         [](const ::testing::TestParamInfo<TPanel>& i) {
                           return i.param == TPanel::Hilo ? std::string("MismoProceso") : std::string("DosProcesos");
                         });

}  // namespace
}  // namespace qv::service::testing
