// The update-readiness checks over real HTTP against the shop stand-in (its
// demo orders), with the link tables in a real company database.
//
// Demo orders: 1 in state 2 with product 1 / combination 1 and product 3;
// 2 in state 1 with product 2 / combination 7 and product 6; 3 in state 10
// with product 4 and product 1 / combination 5.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ShopWebservice.h"
#include "core/UpdateReadiness.h"
#include "core/tests/LinkTables.h"
#include "platform/runtime/IniFile.h"
#include "standins/shop/ShopServer.h"

namespace qv::core {
namespace {

namespace fs = std::filesystem;

// Given both to the server and to the settings file, so that requests carry a key the server
// accepts.
constexpr const char* kKey = "QVREADY0123456789QVREADY01234567";

struct LogRecord {
  uint8_t level;
  bool user;
  std::string category, origin, message;
};

// Gives each test its own shop server, settings file and link tables, and collects what the checks
// log. Tests change the outcome through settings, imported orders, accepted states and server
// faults, then call the checks through the short helpers.
class UpdateReadinessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::shop::ShopOptions options;
    options.key = kKey;
    options.dataSet = "demo";
    options.threads = 2;
    server_ = std::make_unique<qv::shop::ShopServer>(options);
    // The server has to be started before BaseUrl() is written to the settings below, because port
    // 0 leaves the choice of a free port to the system.
    server_->Start(0);
    // Process id and test name keep tests that run at the same time out of each other's directory;
    // remove_all then clears what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("qv-ready-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ini_ = std::make_shared<qv::IniFile>((dir_ / "Quiventa.ini").string());
    // The holder shares ini_ with the fixture, so values a test writes later through ini_ reach
    // the code under test.
    settings_.Replace(ini_);
    ini_->WriteString("PrestaShop", "URL PrestaShop", server_->BaseUrl());
    ini_->WriteString("PrestaShop", "Webservice API Key", kKey);
    qv::testing::CrearTablasEnlace(db_);
    query_ = db_.NewQuery();
    queryPedidos_ = db_.NewQuery();
  }
  void TearDown() override {
    // Replacing the client lets go of its connection, so that Stop() does not have to wait for it.
    get_ = CrearClientePreautenticado();
    server_->Stop();
    fs::remove_all(dir_);
  }

  ShopContext Ctx() {
    // Log calls are stored in logs_ in the order they come, which the tests that expect several
    // records depend on.
    return ShopContext{settings_, "QuiventaTest/1.0", get_, del_, net_,
                       [this](uint8_t l, bool u, const std::string& c, const std::string& o, const std::string& m) {
                         logs_.push_back({l, u, c, o, m});
                       }};
  }
  // Replaces the whole set of imported orders, so one table case does not inherit from the one
  // before.
  void Imported(const std::vector<int>& orders) {
    db_.Exec("DELETE FROM PS_PEDIDO");
    for (int id : orders) db_.Exec("INSERT INTO PS_PEDIDO (ID_ORDER) VALUES (" + std::to_string(id) + ")");
  }
  // Also a full replacement: one PS_CONFIG row for each value, all under the same option name. An
  // empty list leaves no accepted state at all.
  void Accepted(const std::vector<std::string>& values) {
    db_.Exec("DELETE FROM PS_CONFIG");
    for (const std::string& v : values)
      db_.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '" + v + "')");
  }
  bool Producto(const std::string& id) { return ProductoListoParaActualizar(Ctx(), *query_, *queryPedidos_, id); }
  bool Combinacion(const std::string& id) {
    return CombinacionListaParaActualizar(Ctx(), *query_, *queryPedidos_, id);
  }

  std::unique_ptr<qv::shop::ShopServer> server_;
  fs::path dir_;
  std::shared_ptr<qv::IniFile> ini_;
  SettingsHolder settings_;
  qv::testing::ErpTestDb db_;
  // Declared after db_, so the queries are destroyed before the database they came from.
  std::unique_ptr<qv::db::TIBQuery> query_, queryPedidos_;
  qv::http::HttpClient get_ = CrearClientePreautenticado();
  qv::http::HttpClient del_ = CrearClientePreautenticado();
  qv::http::HttpClient net_ = CrearClientePreautenticado();
  std::vector<LogRecord> logs_;
};

// One line of the readiness table: two settings, the contents of the two link tables, the element
// asked about and the expected answer.
struct ReadyCase {
  const char* what;
  int pedidoMinimo;
  int pedidosEstado;
  std::vector<int> imported;
  std::vector<std::string> accepted;
  bool combination;
  std::string id;
  bool ready;
};

TEST_F(UpdateReadinessTest, PendingCountedOrdersHoldTheUpdateBack) {
  // Product 1 is in orders 1 and 3, so importing only order 1 still holds it back. Product 3 is in
  // order 1, whose state 2 is missing from an accepted list of only state 3: it counts with the
  // state test off and not with it on. From order 2 on, product 1 appears only with combination 5,
  // so combination 1 is ready while the product is not.
  const std::vector<ReadyCase> cases = {
      {"product in a pending order", 1, 0, {}, {}, false, "1", false},
      {"product in no order", 1, 0, {}, {}, false, "5", true},
      {"no order from the minimum on", 4, 0, {}, {}, false, "1", true},
      {"every order with the product imported", 1, 0, {1, 3}, {}, false, "1", true},
      {"one of them still pending", 1, 0, {1}, {}, false, "1", false},
      {"state test off: a state not accepted counts", 1, 0, {}, {"3-Enviado"}, false, "3", false},
      {"state test on: a state not accepted does not count", 1, 1, {}, {"3-Enviado"}, false, "3", true},
      {"state test on: accepted in the second row", 1, 1, {}, {"1-Pendiente", "2-Pago aceptado"}, false, "3", false},
      {"state test on: no accepted states", 1, 1, {}, {}, false, "1", true},
      {"product id compared as exact text", 1, 0, {}, {}, false, "01", true},
      {"combination in a pending order", 1, 0, {}, {}, true, "1", false},
      {"combination 5 in order 3", 1, 0, {}, {}, true, "5", false},
      {"another combination of the same product does not hold it", 2, 0, {}, {}, true, "1", true},
      {"the product itself is held by that other combination", 2, 0, {}, {}, false, "1", false},
      {"combination in no order", 1, 0, {}, {}, true, "2", true},
  };
  for (const ReadyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both settings and both tables are rewritten for every case, so the cases do not depend on
    // their order.
    ini_->WriteInteger("PrestaShop", "Pedido minimo", c.pedidoMinimo);
    ini_->WriteInteger("PrestaShop", "Pedidos estado", c.pedidosEstado);
    Imported(c.imported);
    Accepted(c.accepted);
    // Clears the request journal too, so the single request expected below is the one from this
    // case.
    server_->ResetCounts();
    EXPECT_EQ(c.combination ? Combinacion(c.id) : Producto(c.id), c.ready);

    const auto requests = server_->Requests();
    // One listing is enough whatever the answer. The order minimum is applied by the shop through
    // the id filter, and the key travels in the basic authentication header, not in the URL.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target,
              "/api/orders/?display=full&filter[id]=[" + std::to_string(c.pedidoMinimo) + ",50000000]");
    EXPECT_EQ(requests[0].keySource, "basic");
    EXPECT_TRUE(requests[0].keyValid);
    EXPECT_EQ(requests[0].status, 200);
  }
  EXPECT_TRUE(logs_.empty());
}

// With "Url webservice" set to 1 the key moves from the header into the ws_key parameter. Product
// 6 is in order 2, so it is held back only if the range starts low enough.
TEST_F(UpdateReadinessTest, DefaultsAndKeyInUrl) {
  // No "Pedido minimo": from order 1 on.
  ini_->WriteInteger("PrestaShop", "Url webservice", 1);
  EXPECT_FALSE(Producto("6"));
  const auto requests = server_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].keyValid);
  EXPECT_EQ(requests[0].target.rfind("/api/orders/?display=full&filter[id]=[1,50000000]&ws_key=", 0), 0u)
      << requests[0].target;
  EXPECT_EQ(requests[0].target.find(kKey), std::string::npos) << "the journal masks the key";
}

TEST_F(UpdateReadinessTest, FailuresAnswerNotReadyAndLogOnce) {
  struct FailCase {
    const char* what;
    qv::shop::Fault fault;
    bool combination;
    bool stopped;
  };
  // The base for the two faults after it, which copy its method and path and change only the
  // reply.
  qv::shop::Fault status500;
  status500.method = "GET";
  status500.pathPrefix = "/api/orders";
  status500.status = 500;
  status500.body = "<prestashop><errors/></prestashop>";
  // Status 200 gets the reply past the status check, so the failure has to come from the parsing
  // of the cut-off XML.
  qv::shop::Fault garbage = status500;
  garbage.status = 200;
  garbage.body = "<prestashop><orders><order>";
  // Well-formed XML this time, but "dos" cannot be converted to an integer state.
  qv::shop::Fault badState = garbage;
  badState.body =
      "<prestashop><orders><order><id>9</id><current_state>dos</current_state></order></orders></prestashop>";

  // The unreachable case must stay last, because it stops the server and nothing starts it again.
  const std::vector<FailCase> cases = {
      {"refused request", status500, false, false},
      {"unparsable reply", garbage, true, false},
      {"state that is no integer", badState, true, false},
      {"shop unreachable", {}, false, true},
  };
  // The state test is switched on for the whole table, so that the state of an order matters in
  // the case with the bad one.
  ini_->WriteInteger("PrestaShop", "Pedidos estado", 1);
  Accepted({"9-Aceptado"});
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.what);
    logs_.clear();
    if (c.stopped) {
      get_ = CrearClientePreautenticado();  // lets the server stop at once
      server_->Stop();
    } else {
      server_->ClearFaults();
      server_->AddFault(c.fault);
    }
    EXPECT_FALSE(c.combination ? Combinacion("1") : Producto("1"));
    ASSERT_EQ(logs_.size(), 1u);
    // The prefix names the check that failed, so the record shows which kind of element was being
    // tested.
    const std::string prefix =
        c.combination ? "Error en CombinacionListaParaActualizar: " : "Error en ProductoListoParaActualizar: ";
    EXPECT_EQ(logs_[0].message.rfind(prefix, 0), 0u) << logs_[0].message;
    // Text about the cause must follow the prefix.
    EXPECT_GT(logs_[0].message.size(), prefix.size());
    EXPECT_EQ(logs_[0].level, 0);
    EXPECT_TRUE(logs_[0].user);
    EXPECT_EQ(logs_[0].category, "Sistema");
    EXPECT_EQ(logs_[0].origin, "-");
  }
}

// One order listing serves every product and combination of a round: one
// GET of the orders for all the checks, the imported-order lookup prepared
// once for all the orders, and the answers of the single-element checks.
TEST_F(UpdateReadinessTest, OneListingServesEveryCheckOfARound) {
  // Only order 1 holds anything back here: its state 2 is accepted, order 2 has state 1, which is
  // not, and order 3 is already imported. So products 1 and 3 and combination 1 are not ready and
  // the other elements are.
  ini_->WriteInteger("PrestaShop", "Pedidos estado", 1);
  Accepted({"2-Pago aceptado", "10-Enviado"});
  Imported({3});
  struct Check {
    bool combination;
    std::string id;
  };
  const std::vector<Check> checks = {{false, "1"}, {false, "2"}, {false, "3"}, {false, "4"}, {false, "6"},
                                     {true, "1"},  {true, "5"},  {true, "7"},  {false, "9"}};
  // The single-element checks run first and serve as the reference. Each one reads the orders
  // itself, so the counters are reset only afterwards.
  std::vector<bool> single;
  for (const Check& c : checks) single.push_back(c.combination ? Combinacion(c.id) : Producto(c.id));

  server_->ResetCounts();
  qv::db::ResetStatementCounters();
  // This round is const, and its checks answer from the listing alone, as the request count at the
  // end confirms. The round in the next test is not const and does ask for newer orders.
  const TPedidosPendientes round = TPedidosPendientes::Leer(Ctx(), *query_, *queryPedidos_);
  EXPECT_FALSE(round.Fallo());
  // The counters are global to the database layer; reset just before, they hold only what this
  // reading prepared.
  EXPECT_LE(qv::db::StatementCounters().Prepared, 2u);  // PS_CONFIG once, PS_PEDIDO once
  for (size_t i = 0; i < checks.size(); ++i) {
    const Check& c = checks[i];
    SCOPED_TRACE((c.combination ? "combination " : "product ") + c.id);
    EXPECT_EQ(c.combination ? CombinacionListaParaActualizar(Ctx(), round, c.id)
                            : ProductoListoParaActualizar(Ctx(), round, c.id),
              single[i]);
  }
  EXPECT_EQ(server_->Count("GET", "orders"), 1);
  EXPECT_EQ(server_->TotalCount(), 1);
  EXPECT_TRUE(logs_.empty());
}

// An order placed in the shop while a round runs holds its product back
// from the next element on: before each element after the first the shop
// is asked only for the orders above the highest id seen (a filter on id),
// which is usually an empty reply; the full listing stays one per round.
TEST_F(UpdateReadinessTest, AnOrderPlacedDuringTheRoundHoldsItsProductBack) {
  // Not const, because the checks move the round on: they add newly found orders and raise the
  // highest id seen.
  TPedidosPendientes round = TPedidosPendientes::Leer(Ctx(), *query_, *queryPedidos_);
  ASSERT_FALSE(round.Fallo()) << round.Error();
  EXPECT_EQ(round.UltimoPedido(), 3);
  server_->ResetCounts();
  EXPECT_TRUE(ProductoListoParaActualizar(Ctx(), round, "5"));  // right after the listing: no request
  EXPECT_EQ(server_->Count("GET", "orders"), 0);

  // Between two elements, a customer orders product 5.
  server_->WithStore([](qv::shop::Store& s) {
    // The new order gets id 4, one above the highest seen, and its detail line has product 5
    // without a combination.
    s.Insert("orders", {{"id_customer", "1"}, {"id_address_delivery", "1"}, {"id_address_invoice", "1"},
                        {"id_carrier", "1"}, {"current_state", "2"}, {"module", "ps_wirepayment"},
                        {"id_currency", "1"}, {"id_lang", "1"}, {"id_cart", "4"}},
             4);
    s.Insert("order_details", {{"id_order", "4"}, {"product_id", "5"}, {"product_attribute_id", "0"},
                               {"product_quantity", "1"}, {"product_name", "Nuevo"}, {"product_price", "1"}});
  });
  // The same question as before now gets the opposite answer, since the request from id 4 on finds
  // the new order.
  EXPECT_FALSE(ProductoListoParaActualizar(Ctx(), round, "5"));
  // Product 9 is in no order and stays ready, yet its check still asks the shop, now from 5 on
  // because order 4 is known.
  EXPECT_TRUE(ProductoListoParaActualizar(Ctx(), round, "9"));
  EXPECT_EQ(round.UltimoPedido(), 4);
  const auto requests = server_->Requests();
  // Three checks but two requests: the one right after the listing sent none.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].target.find("filter[id]=[4,50000000]"), std::string::npos) << requests[0].target;
  EXPECT_NE(requests[1].target.find("filter[id]=[5,50000000]"), std::string::npos) << requests[1].target;
  EXPECT_TRUE(logs_.empty());
}

// A failed listing answers "not ready" to every check of the round, each
// with its own record.
TEST_F(UpdateReadinessTest, AFailedListingHoldsBackEveryCheckOfTheRound) {
  server_->AddFault([] {
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = "/api/orders";
    f.status = 500;
    f.body = "<prestashop><errors/></prestashop>";
    return f;
  }());
  // A failed reading does not throw and writes no record; it is kept in the round, and each check
  // reports it when asked.
  const TPedidosPendientes round = TPedidosPendientes::Leer(Ctx(), *query_, *queryPedidos_);
  EXPECT_TRUE(round.Fallo());
  // Product 5 and combination 2 are in no demo order, so with a good listing both would be ready;
  // only the failure makes them false.
  EXPECT_FALSE(ProductoListoParaActualizar(Ctx(), round, "5"));
  EXPECT_FALSE(CombinacionListaParaActualizar(Ctx(), round, "2"));
  ASSERT_EQ(logs_.size(), 2u);
  EXPECT_EQ(logs_[0].message.rfind("Error en ProductoListoParaActualizar: ", 0), 0u);
  EXPECT_EQ(logs_[1].message.rfind("Error en CombinacionListaParaActualizar: ", 0), 0u);
  // The checks do not repeat the failed listing: one request in all.
  EXPECT_EQ(server_->Count("GET", "orders"), 1);
}

// A shop that accepts the request and does not answer fails it after the
// read time-out ("Timeout" seconds) instead of holding the caller.
TEST_F(UpdateReadinessTest, AShopThatNeverAnswersFailsAfterTheTimeout) {
  ini_->WriteInteger("PrestaShop", "Timeout", 1);
  qv::shop::Fault slow;
  slow.method = "GET";
  slow.pathPrefix = "/api/orders";
  // The limit of 5 seconds below lies between the time-out of 1 second and this delay of 6, so the
  // test passes only if the caller gives up before the reply comes.
  slow.delayMs = 6000;
  server_->AddFault(slow);
  // A steady clock, so a change of the system time cannot alter the measured span.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Producto("1"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(logs_.size(), 1u);
  EXPECT_EQ(logs_[0].message.rfind("Error en ProductoListoParaActualizar: ", 0), 0u);
}

// Calls the state lookup directly, without the shop, with the accepted values in the database.
TEST_F(UpdateReadinessTest, AcceptedStatesComparedAsText) {
  struct StateCase {
    std::vector<std::string> stored;
    int32_t state;
    bool accepted;
  };
  // The text before the first dash must equal the state written in decimal: "12-3-compuesto"
  // accepts 12, while "012", " 12" and "12abc" do not. "-12" has nothing before its dash, so it
  // matches no state. One matching row among several is enough.
  const std::vector<StateCase> cases = {
      {{"2-Pago aceptado", "3-En preparación"}, 3, true},
      {{"2-Pago aceptado", "3-En preparación"}, 2, true},
      {{"2-Pago aceptado", "3-En preparación"}, 4, false},
      {{"12"}, 12, true},
      {{"012-Entregado"}, 12, false},
      {{" 12-Entregado"}, 12, false},
      {{"", "-12", "abc-12", "12abc"}, 12, false},
      {{"12-3-compuesto"}, 12, true},
      {{}, 1, false},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.stored) + " state " + std::to_string(c.state));
    Accepted(c.stored);
    EXPECT_EQ(EstadoPedidoAceptado(*queryPedidos_, c.state), c.accepted);
    // The query is left open after the answer, whether or not the state was found, and the next
    // call has to cope with that.
    EXPECT_TRUE(queryPedidos_->Active());
  }
  // Other option names do not count.
  db_.Exec("DELETE FROM PS_CONFIG");
  db_.Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('OTRA', '5-x')");
  EXPECT_FALSE(EstadoPedidoAceptado(*queryPedidos_, 5));
}

}  // namespace
}  // namespace qv::core
